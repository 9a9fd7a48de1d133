/*
 * Builds a modal dialog with two tab pages over one OK and Cancel row; the caller reads the line
 * edits after it closes.
 */
#include "charts/limits_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QVBoxLayout>

TOKBottomDlg::TOKBottomDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Limites dialog ");
  setModal(true);
  Pages = new QTabWidget(this);

  auto* range = new QWidget(Pages);
  auto* rangeForm = new QFormLayout(range);
  Title = new QLabel(range);
  rangeForm->addRow(Title);
  Minimum = new QLineEdit(range);
  Maximum = new QLineEdit(range);
  rangeForm->addRow("Minimum", Minimum);
  rangeForm->addRow("Maximum", Maximum);
  // This page must be added first: PercentPage() takes tab index 1 for the percent page.
  Pages->addTab(range, "Range");

  auto* percent = new QWidget(Pages);
  auto* percentForm = new QFormLayout(percent);
  Percent = new QLineEdit("5", percent);
  percentForm->addRow("Percent", Percent);
  Pages->addTab(percent, "Percent");

  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton("OK", QDialogButtonBox::AcceptRole);
  buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
  // OK closes the dialog without checking the text, so the caller gets the entries exactly as
  // typed.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Pages);
  layout->addWidget(buttons);
}

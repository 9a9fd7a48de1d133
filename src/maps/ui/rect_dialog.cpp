/*
 * Builds a form of four text fields and a check box and turns the fields into numbers only when
 * the caller asks for them. OK checks nothing, so the caller reads the fields after the dialog has
 * ended and must be ready for one that holds no number.
 */
#include "maps/ui/rect_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>

#include "core/number_text.h"

Trectfrm::Trectfrm(QWidget* parent) : QDialog(parent) {
  setObjectName("rectfrm");
  setWindowTitle("Set rectangle");
  auto* form = new QFormLayout(this);
  Edit1 = new QLineEdit("0");
  Edit2 = new QLineEdit("0");
  Edit3 = new QLineEdit("0");
  Edit4 = new QLineEdit("0");
  form->addRow("  Left", Edit1);
  form->addRow("  Top", Edit2);
  form->addRow("  Right", Edit3);
  form->addRow("  Bottom", Edit4);
  CheckBox1 = new QCheckBox("  Insert topography");
  form->addRow(CheckBox1);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  form->addRow(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void Trectfrm::SetValues(const QString& left, const QString& top, const QString& right, const QString& bottom) {
  Edit1->setText(left);
  Edit2->setText(top);
  Edit3->setText(right);
  Edit4->setText(bottom);
}

// Parses each field on its own, so one unreadable text leaves the other three numbers usable.
void Trectfrm::Values(double& x1, double& y1, double& x2, double& y2) const {
  const auto v = [](const QLineEdit* e) { return StrToFloatOrMissing(e->text().toStdString(), false, 0, 0); };
  x1 = v(Edit1);
  y1 = v(Edit2);
  x2 = v(Edit3);
  y2 = v(Edit4);
}

#include "chartkit/numeric_format_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

#include "chartkit/chart_axis.h"

std::string BuildValueFormat(int decimals, bool fixedDecimals, bool thousands, bool scientific) {
  decimals = std::clamp(decimals, 0, 15);
  const std::string digits(decimals, fixedDecimals || scientific ? '0' : '#');
  std::string f = scientific ? "0" : thousands ? "#,##0" : "0";
  if (decimals > 0) f += "." + digits;
  if (scientific) f += "e-0";
  return f;
}

NumericFormatDialog::NumericFormatDialog(const std::string& format, double sample, QWidget* parent)
    : QDialog(parent), sample_(sample) {
  setWindowTitle("Numeric Format");
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  layout->addLayout(form);
  formatText = new QLineEdit(QString::fromStdString(format));
  form->addRow("Format", formatText);
  decimals = new QSpinBox;
  decimals->setRange(0, 15);
  form->addRow("Decimals", decimals);
  fixedDecimals = new QCheckBox("Fixed decimals");
  thousands = new QCheckBox("Thousands separator");
  scientific = new QCheckBox("Exponent");
  form->addRow(fixedDecimals);
  form->addRow(thousands);
  form->addRow(scientific);
  preview = new QLabel;
  form->addRow("Sample", preview);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(formatText, &QLineEdit::textChanged, this, [this]() {
    ToParts();
    ShowPreview();
  });
  connect(decimals, &QSpinBox::valueChanged, this, [this]() { FromParts(); });
  for (QCheckBox* box : {fixedDecimals, thousands, scientific})
    connect(box, &QCheckBox::toggled, this, [this]() { FromParts(); });
  ToParts();
  ShowPreview();
}

std::string NumericFormatDialog::Format() const { return formatText->text().trimmed().toStdString(); }

void NumericFormatDialog::ToParts() {
  if (updating_) return;
  updating_ = true;
  const std::string f = Format();
  const auto point = f.find('.');
  decimals->setValue(ValueFormatDecimals(f));
  fixedDecimals->setChecked(point != std::string::npos && point + 1 < f.size() && f[point + 1] == '0');
  thousands->setChecked(f.find(',') != std::string::npos);
  scientific->setChecked(f.find_first_of("eE") != std::string::npos);
  updating_ = false;
}

void NumericFormatDialog::FromParts() {
  if (updating_) return;
  updating_ = true;
  thousands->setEnabled(!scientific->isChecked());
  formatText->setText(QString::fromStdString(BuildValueFormat(
      decimals->value(), fixedDecimals->isChecked(), thousands->isChecked(), scientific->isChecked())));
  updating_ = false;
  ShowPreview();
}

void NumericFormatDialog::ShowPreview() { preview->setText(FormatAxisValue(sample_, Format())); }

bool EditNumericFormat(std::string& format, double sample, QWidget* parent) {
  NumericFormatDialog dialog(format, sample, parent);
  if (dialog.exec() != QDialog::Accepted || dialog.Format().empty()) return false;
  format = dialog.Format();
  return true;
}

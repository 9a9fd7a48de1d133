#pragma once
// The "Numeric Format" dialog: edits a value format ("#,##0.###", "0.00",
// "0.0e-0") either as text or through its parts (decimals, fixed or
// optional decimals, thousands separator, exponent form) with a preview.

#include <QDialog>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QSpinBox;

class NumericFormatDialog : public QDialog {
  Q_OBJECT
 public:
  explicit NumericFormatDialog(const std::string& format, double sample = 1234.5678,
                               QWidget* parent = nullptr);

  std::string Format() const;

  QLineEdit* formatText;
  QSpinBox* decimals;
  QCheckBox* fixedDecimals;
  QCheckBox* thousands;
  QCheckBox* scientific;
  QLabel* preview;

 private:
  void FromParts();  // the parts write the format text
  void ToParts();    // the format text sets the parts
  void ShowPreview();
  double sample_;
  bool updating_ = false;
};

// The format a set of parts stands for.
std::string BuildValueFormat(int decimals, bool fixedDecimals, bool thousands, bool scientific);

// Modal dialog; true and the new format when the user accepts.
bool EditNumericFormat(std::string& format, double sample, QWidget* parent);

#pragma once

#include <QDialog>

class QLineEdit;
class QCheckBox;

// The "Set rectangle" dialog: Left, Top, Right and Bottom of a picture or a
// line in map units. The values are read however the dialog is closed; text
// that does not parse gives MissingValue.
class Trectfrm : public QDialog {
  Q_OBJECT
 public:
  explicit Trectfrm(QWidget* parent = nullptr);
  void SetValues(const QString& left, const QString& top, const QString& right, const QString& bottom);
  // x1 = Left, y1 = Top, x2 = Right, y2 = Bottom.
  void Values(double& x1, double& y1, double& x2, double& y2) const;
  QLineEdit* Edit1;  // "  Left"
  QLineEdit* Edit2;  // "  Top"
  QLineEdit* Edit3;  // "  Right"
  QLineEdit* Edit4;  // "  Bottom"
  QCheckBox* CheckBox1;  // "  Insert topography"
};

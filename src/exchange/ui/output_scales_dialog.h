#pragma once

#include <QDialog>

class QLineEdit;

// "Output scales": the three scales of the DXF section export, each "1"
// at first. The export reads the three texts after the dialog closes.
class Tcadoutp : public QDialog {
  Q_OBJECT
 public:
  explicit Tcadoutp(QWidget* parent = nullptr);
  QLineEdit* Edit1 = nullptr;  // "Horizontal scale      1 unit : "
  QLineEdit* Edit2 = nullptr;  // "Vertical scale          1 unit : "
  QLineEdit* Edit3 = nullptr;  // "Scale                      1 meter : "
};

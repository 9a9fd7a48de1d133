#pragma once

#include <QDialog>
#include <optional>

class QLineEdit;

// "Output scales": the three scales of the DXF section export, each "1"
// at first. OK takes them only when each is a positive number (a word typed
// by mistake would scale the drawing by the missing-value mark); Cancel and
// closing the window export nothing.
class Tcadoutp : public QDialog {
  Q_OBJECT
 public:
  explicit Tcadoutp(QWidget* parent = nullptr);
  QLineEdit* Edit1 = nullptr;  // "Horizontal scale      1 unit : "
  QLineEdit* Edit2 = nullptr;  // "Vertical scale          1 unit : "
  QLineEdit* Edit3 = nullptr;  // "Scale                      1 meter : "

  // The number of an edit's text when it is a scale the drawing can take
  // (above 0, at most 1e6), else nothing.
  static std::optional<double> ScaleOf(const QLineEdit* Edit);
  // The three scales as accepted.
  double Horizontal() const;
  double Vertical() const;
  double Metre() const;

  void accept() override;
};

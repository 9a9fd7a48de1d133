#pragma once
// The limits dialog of the model table: a "Range" page with the lower and
// upper value of a cell and a "Percent" page with a spread around the value.

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

class TOKBottomDlg : public QDialog {
  Q_OBJECT

 public:
  explicit TOKBottomDlg(QWidget* parent = nullptr);

  QTabWidget* Pages = nullptr;
  QLabel* Title = nullptr;
  QLineEdit* Minimum = nullptr;
  QLineEdit* Maximum = nullptr;
  QLineEdit* Percent = nullptr;

  bool PercentPage() const { return Pages->currentIndex() == 1; }
};

#pragma once
// The "Graphics setup" dialog: edits one curve set with a live preview. Every
// change is stored into the set and the set rebuilt at once while the dialog
// is visible, so closing it by the window's close box keeps every change.

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QToolButton;
class TColorButton;
class multigraph;

class TsetMG : public QDialog {
  Q_OBJECT

 public:
  explicit TsetMG(multigraph* set, QWidget* parent = nullptr);

  multigraph* mg;
  QComboBox* ComboBox1;
  QGroupBox* GroupBox9;
  QLabel* KeyLabels[4];
  TColorButton *abcColorComboBox1, *abcColorComboBox2, *abcColorComboBox3, *abcColorComboBox4;
  TColorButton *abcColorComboBox5, *abcColorComboBox6, *abcColorComboBox7, *abcColorComboBox8;
  QCheckBox *CheckBox1, *CheckBox2, *CheckBox3, *CheckBox4;
  QSpinBox* SpinEdit1;
  QToolButton* SpeedButton1;
  QPushButton* Button2;  // "Default"
  QPushButton* Button3;  // "Close"

  void LoadFromMultigraph();
  void StoreToMultigraph();
  void ComboBox1Change();
  void CheckBoxChange();
  void Button2Click();
  void SpeedButton1Click();

 private:
  // Store and rebuild, only while the dialog is shown (loading never writes back).
  void StoreAndRebuild();
  // Rebuilds the set and lets its owner refill the curves.
  void Rebuild();
  bool loading_ = false;
};

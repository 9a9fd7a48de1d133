#pragma once

#include <QWidget>

class QCheckBox;
class QPushButton;
class QComboBox;
class QFontComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTableWidget;
class QTabWidget;

// "Program setup": the program-wide settings on four pages. Load fills the
// controls from the settings globals; Apply takes back every value that
// reads as a number within its range and leaves the others unchanged.
class TSetupWindow : public QWidget {
  Q_OBJECT
 public:
  explicit TSetupWindow(QWidget* parent = nullptr);

  void LoadSetupWindow();
  void ApplySetupWindow();

  // The controls, named as the settings they edit.
  QTabWidget* Pages;
  // "Options"
  QCheckBox* CheckBox1;  // Autosave
  QSpinBox* SpinEdit2;   // Time interval (min)
  QGroupBox* LabelsGroup;
  QFontComboBox* FontComboBox1;
  QSpinBox* SpinEdit4;  // label size
  QSpinBox* SpinEdit6;  // legend size
  QLineEdit* Edit4;     // alarm if error >
  QLineEdit* Edit2;     // linear axis step (hidden)
  // "Defaults"
  QTableWidget* StringGrid1;
  // "Start model"
  QComboBox* ComboBox2;
  QLabel* LayersLabel;
  QSpinBox* SpinEdit3;
  QLineEdit* Edit5;
  QGroupBox* ConstructorGroup;
  QLineEdit* Edit6;
  // "Inversion"
  QLineEdit* Edit1;  // smoothing factor
  QComboBox* ComboBox5;
  QCheckBox* CheckBox7;
  QLineEdit* Edit9;
  QCheckBox* CheckBox10;
  QComboBox* ComboBox1;
  QLineEdit* Edit8;
  QCheckBox* CheckBox6;
  QComboBox* ComboBox4;
  QCheckBox* CheckBox2;
  QSpinBox* SpinEdit1;
  QLineEdit* Edit3;
  QLineEdit* Edit7;
  QCheckBox* CheckBox3;
  QPushButton* SpeedButton2;  // "1.5D": the 1.5D inversion options dialog

 signals:
  // The autosave period may have changed (minutes).
  void AutosavePeriodChanged(int minutes);

 private:
  void ComboBox2Change();
  void FillGrid();
  void ApplyGrid();
};

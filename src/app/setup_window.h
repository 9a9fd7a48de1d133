#pragma once

#include <QWidget>

class QCheckBox;
class QPushButton;
class QComboBox;
class QDialogButtonBox;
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
  // The maximal depth of the start-model grid from the page's current texts:
  // the default thickness (defaults grid, row 6), the layer count and the
  // thickness factor. A layer count that is no number leaves the label.
  void UpdateMaxDepthLabel();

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
  QLabel* MaxDepthLabel;      // "   Maximal depth : " ... " meters"
  QPushButton* SpeedButton1;  // "Rebuild  all models"
  QPushButton* SpeedButton3;  // "User model"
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
  QCheckBox* CheckBox4;  // "Layers minimize": merge similar layers after a focused inversion
  QPushButton* SpeedButton2;  // "1.5D": the 1.5D inversion options dialog
  QDialogButtonBox* Buttons;  // OK, Apply, Cancel

 signals:
  // The autosave period may have changed (minutes).
  void AutosavePeriodChanged(int minutes);
  // The "Start model" page's commands; the main window runs them.
  void RebuildAllModelsClicked();
  void UserModelClicked();
  // OK (take the values and close) and Cancel (close, values unchanged).
  void OkClicked();
  void CancelClicked();

 private:
  // The settings the window's boxes change at once, as they were when the
  // window was filled: Cancel puts them back.
  struct Kept {
    bool MinimizeLayers = false;
    int InversionStyle = 0;
    int ReferenceModelKind = 0;
    bool Optimization = false;
  } kept_;
  void ComboBox2Change();
  void FillGrid();
  void ApplyGrid();
};

#pragma once

#include <QDialog>

#include "core/station_data.h"
#include "exchange/nemfis_export.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QTableWidget;

// "Export nemfis results": the frequencies to write (check boxes), the kinds
// of values, the depths at which the model is sampled and the parameter;
// "Save" writes the Nemfis database.
class Tnemfrm : public QDialog {
  Q_OBJECT
 public:
  explicit Tnemfrm(const ProfileData& Profile, QWidget* parent = nullptr);

  // Fills the tables and boxes from the project (each time it is shown).
  void FormShow();
  // The choices of the window as export options.
  NemfisExportOptions Options() const;
  bool WriteChosen(const QString& FileName);

  QTableWidget* AdvStringGrid1 = nullptr;  // "#", "frq", "write"
  QTableWidget* AdvStringGrid2 = nullptr;  // "#", "depth"
  QCheckBox* CheckBox1 = nullptr;          // "app.res"
  QCheckBox* CheckBox2 = nullptr;          // "phase"
  QCheckBox* CheckBox3 = nullptr;          // "Re"
  QCheckBox* CheckBox4 = nullptr;          // "Im"
  QComboBox* ComboBox1 = nullptr;          // the parameter

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  void DepthEdited(int row, int column);
  const ProfileData& profile_;
  bool filling_ = false;
};

// "Nemfis converter": a Nemfis inversion file and a pair of in-phase and
// quadrature tables (ppm) into a new inversion file.
class Tnemfconv : public QDialog {
  Q_OBJECT
 public:
  explicit Tnemfconv(QWidget* parent = nullptr);
  // Converts into the chosen file; false (with the reason shown) when a file
  // is missing or the tables do not fit.
  bool ConvertTo(const QString& FileName);

  QLineEdit* abcFileOpenEdit1 = nullptr;  // "NEMPR MOD"
  QLineEdit* abcFileOpenEdit2 = nullptr;  // "IN-PHASE PPM"
  QLineEdit* abcFileOpenEdit3 = nullptr;  // "QUADRATURE PPM"
  QComboBox* ComboBox1 = nullptr;         // "ABS type"
  QCheckBox* CheckBox2 = nullptr;         // "Correct Q"
  QCheckBox* CheckBox1 = nullptr;         // "With phases"

 private:
  void Button1Click();
};

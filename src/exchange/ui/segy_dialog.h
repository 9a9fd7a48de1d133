#pragma once

#include <QDialog>

#include "core/station_data.h"
#include "exchange/segy_export.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

// "SegY export": the depth step, logarithms, coordinates and the model
// parameter of the SEG-Y section of the current line. "Ok" checks the step,
// then asks for the file, writes it and closes; a refused step or a
// cancelled file dialog leaves it open.
class Tsgyfrm : public QDialog {
  Q_OBJECT
 public:
  // Stations: the current line's working copies (read only).
  Tsgyfrm(const arStationData& Stations, QWidget* parent = nullptr);

  QLineEdit* Edit1 = nullptr;      // "Depth step, meters"
  QCheckBox* CheckBox1 = nullptr;  // "Logarithms"
  QCheckBox* CheckBox2 = nullptr;  // "XY coordinates"
  QComboBox* ComboBox1 = nullptr;  // "Parameter"

  // Writes the file under the chosen name (extension ".sgy") and closes the
  // dialog; false, with the reason shown, when the step is refused or the
  // file cannot be written (the dialog stays open).
  bool WriteChosen(const QString& FileName);
  QString LastWritten() const { return written_; }
  // The dialog's choices as the export takes them.
  SegyOptions Options() const;

 private:
  void Button1Click();
  const arStationData& stations_;
  QString written_;
};

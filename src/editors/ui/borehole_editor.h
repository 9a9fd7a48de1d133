#pragma once
// Tbhfrm1, "Add borehole data": the boreholes of the project edited over a
// picture of the model section. Lithological columns are edited layer by layer
// in the table, logging curves come from text or LAS files; the position,
// caption and angle of every borehole are edited beside the table.

#include <QDialog>
#include <QImage>
#include <array>
#include <functional>
#include <string>

#include "chartkit/chart.h"
#include "core/borehole_records.h"

class QLineEdit;
class QSpinBox;
class QTableWidget;

class Tbhfrm1 : public QDialog {
  Q_OBJECT

 public:
  explicit Tbhfrm1(QWidget* parent = nullptr);

  arcar EditorBoreholes;  // columns in editor form
  int CurrentBorehole = 0;
  int CurrentLine = 0;
  // (position, top depth) of the current line's stations.
  arofcomplexM SurfaceLine;
  QImage Background;
  std::array<double, 4> BackgroundCorners{};

  // Tests stand in for the user of the modal window.
  static std::function<void(Tbhfrm1&)> ModalRun;

  Chart* Chart1 = nullptr;
  QTableWidget* AdvStringGrid1 = nullptr;
  QLineEdit* Edit1 = nullptr;  // position
  QSpinBox* SpinEdit1 = nullptr;
  QLineEdit* Edit2 = nullptr;  // caption
  QLineEdit* Edit3 = nullptr;  // angle

  // Fills the table and the edits for one borehole.
  void ShowBorehole(int index);
  // The borehole may be edited: on the current line or on every line.
  bool Editable(int index) const;
  void AddBorehole();
  void RemoveBorehole();
  void AddLayer();
  void DeleteLayer();
  void LithologicalMode();
  // Logging data of a file for the current borehole (LAS through the column
  // picker); false when nothing was imported.
  bool ImportLoggingFile(const std::string& fileName);
  bool OpenFile(const std::string& fileName, std::string* error = nullptr);
  bool SaveFile(const std::string& fileName, std::string* error = nullptr);
  // Redraws the boreholes; the depth range follows them.
  void Repaint();

 private:
  void CellChanged(int row, int column);
  void DrawBoreholes(QPainter& p);
  void EditLayerLook(int layer);
  bool filling_ = false;
};

// Tests stand in for the curve settings dialog (the borehole and the depth
// factor of a text file are theirs to change).
extern std::function<void(carotagedata&, double&)> CurveSettingsRun;

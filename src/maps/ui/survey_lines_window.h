#pragma once

#include <QDialog>
#include <QImage>
#include <functional>

#include "maps/survey_lines_editor.h"

class Chart;
class ChartSeries;
class ChartSettingsStore;
class QLabel;
class QLineEdit;
class QMenu;
class QSpinBox;
class QStatusBar;
class QToolButton;
class QWidget;

// A picture under a plan chart, stretched between two corners in map units.
// Hiding keeps the picture and its extent.
struct MapBackground {
  QImage Picture;
  double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
  bool Active = false;
  // Draws the picture into the chart's plot rectangle (before the series).
  void Draw(class QPainter& painter, Chart& chart) const;
};

// The "Line settings" window: the stations on a plan, the lines drawn over
// them and the commands of the survey-lines editor.
class TFormsurv : public QDialog, public SurveyLinesEditor {
  Q_OBJECT
 public:
  explicit TFormsurv(QWidget* parent = nullptr);
  ~TFormsurv() override;

  bool ShowModal(alinedata& Lines) override;
  // Closing without OK: refused while no line holds a station.
  void reject() override;
  // The window's part of "Set lines survey": no time window, drawing off.
  void SetTimeWindowVisible(bool Visible);

  Chart* Chart1 = nullptr;
  QToolButton* SpeedButton1 = nullptr;   // "Add new line"
  QToolButton* SpeedButton3 = nullptr;   // corridor selection
  QToolButton* SpeedButton4 = nullptr;   // "Goto Interpretation mode"
  QToolButton* SpeedButton2 = nullptr;   // "Remove all lines"
  QToolButton* SpeedButton5 = nullptr;   // BL -> XY
  QToolButton* SpeedButton6 = nullptr;   // 1:1
  QToolButton* SpeedButton7 = nullptr;   // "Remove active line"
  QToolButton* SpeedButton8 = nullptr;   // background picture
  QToolButton* SpeedButton9 = nullptr;   // coordinates table
  QToolButton* SpeedButton10 = nullptr;  // map imagery
  QSpinBox* SpinEdit1 = nullptr;         // corridor width
  QSpinBox* SpinEdit2 = nullptr;         // active line, 1-based
  QWidget* Panel1 = nullptr;             // time window
  QLineEdit* Edit1 = nullptr;
  QLineEdit* Edit2 = nullptr;
  QStatusBar* StatusBar1 = nullptr;
  QMenu* PopupMenu1 = nullptr;
  QMenu* PopupMenu2 = nullptr;
  MapBackground Background;
  // Where no one can answer the window (tests), this runs instead of the
  // modal loop and says whether the editor closed with OK.
  static std::function<bool(TFormsurv&)> ModalRun;
  // The lines the window edits while it is shown.
  alinedata& BoundLines() { return *lines_; }
  // Station charts exist: "Transform BL coordinates" is refused then.
  std::function<bool()> HasStationCharts;
  // Where the map keeps the look of its axes and series ("lineselector");
  // setting it loads the look kept there. None: nothing is kept.
  void SetSettingsStore(ChartSettingsStore* Store);
  // Keeps the look of the map's axes and series (the window closing).
  void SaveChartLook();

  // Map position of a chart pixel, and the station nearest to a pixel (-1 none).
  Complex MapAt(int x, int y) const;
  int NearestStation(int x, int y) const;
  // The line node (running index) or station under a pixel, -1 for none.
  int NodeAt(int x, int y) const;
  int StationAt(int x, int y) const;
  // Mouse protocol of the map, callable from tests.
  void MapMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Mods, int x, int y);
  void MapMouseMove(Qt::KeyboardModifiers Mods, int x, int y);
  void MapMouseUp(Qt::MouseButton Button, int x, int y);
  // The commands of the buttons, callable from tests.
  void ToggleAddLineCommand();
  void FinishCommand();
  void LoadMapImagery();
  void LoadBackgroundCommand();
  void DrawTopography();
  // Alt + right click on a station: its X, Y and Z from an input box.
  void EditStationPosition(int Station);
  // An arrow key scrolls the map by 3 % of its axes' ranges while the map may
  // be panned (not while a line is drawn); true when the key was one of them.
  bool ScrollMapKey(int Key);

 protected:
  void Redraw() override;
  void ShowCoordinatesTable() override;
  void closeEvent(class QCloseEvent* e) override;
  void keyPressEvent(class QKeyEvent* e) override;

 private:
  void BuildUi();
  void UpdateSpinRange();
  void RescaleAxes();
  double CorridorWidth() const;
  std::vector<int> StationsUnderCursor(int x, int y) const;

  alinedata* lines_ = nullptr;
  alinedata scratch_;
  ChartSettingsStore* store_ = nullptr;  // before the project hands its lines over
  ChartSeries* Series1 = nullptr;  // stations
  ChartSeries* Series2 = nullptr;  // lines
  ChartSeries* Series3 = nullptr;  // projected points
  ChartSeries* Series4 = nullptr;  // rubber band
  ChartSeries* Series5 = nullptr;  // corridor
  QAction* cursorToNear_ = nullptr;
  int cursorRadius_ = 20;
  int dragNode_ = -1;  // running index of the line node being dragged
  QPoint sweepPixel_;
};

#pragma once
// The curves plot: every receiver's observed and calculated curve of one
// station, for the data kind on each value axis (red left, blue right),
// against time on a logarithmic axis; the curves of successive receivers
// shifted to the right by a fraction of a decade. It is also an editor of the
// station's data: Alt-clicks change the weights of the points inside a
// circle around the mouse (left: down, right: up) or remove them (middle), a
// Ctrl-drag moves a whole observed curve, and the point menu sets weights and
// deletes points over ranges. Linked plots (up to three in a window) show
// consecutive stations and share their axis ranges. The plot reads and
// edits the one project state it was given.

#include <QMenu>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "chartkit/chart.h"
#include "core/project_state.h"

class TMultiCurvePlot : public Chart {
  Q_OBJECT

 public:
  TMultiCurvePlot(po& project, QWidget* parent = nullptr);
  ~TMultiCurvePlot() override;

  po& Proj() { return project_; }

  // ---- state ----
  bool HasData = false;
  int Station = -1;
  int PlotIndex = -1;  // place in the window's pane group; only plot 0 stores settings
  std::array<std::vector<ChartSeries*>, 2> ObservedSeries;
  std::array<std::vector<ChartSeries*>, 2> CalculatedSeries;
  std::array<TMultiCurvePlot*, 2> LinkedPlots{};
  bool JoinedScales = true;
  int CurveShiftPercent = 30;  // per receiver, percent of a decade
  bool ShowWeights = false;
  int LabelStyle = 2;
  QMenu* ChartMenu = nullptr;
  QMenu* WeightMenu = nullptr;
  std::string StatusText;
  // Raised after a Ctrl-drag and after an "Edit data" write-back, before the
  // windows are redrawn.
  std::function<void(TMultiCurvePlot&)> OnDataEdited;
  double MouseTime = 0.0, MouseLeft = 0.0, MouseRight = 0.0;

  // ---- edit state ----
  int HitRadius = 10;  // pixels, 4..100
  bool CursorActive = false;
  QPoint MousePos;
  ChartSeries* Picked = nullptr;
  int PickedKind = -1, PickedReceiver = -1, PickedChannel = -1, PickedIndex = -1;
  bool Dragged = false;

  // ---- operations ----
  void SetProfileData();
  void SetStation(int N, bool Rebuild);
  void FillObservedCurves(int Kind);
  void FillCalculatedCurves(int Kind, bool Clear);
  // Axis 0 bottom, 1 left, 2 right; jointly with the linked plots.
  void ScaleAxis(int Axis);
  void SyncLinkedPlots();
  static void CopyLinkedSettings(TMultiCurvePlot& From, TMultiCurvePlot& To);
  double ShiftedTime(int Receiver, double T) const;
  void SaveSettings();
  void LoadSettings();
  QString MarksTipText(ChartSeries& series, int index) const;

  // ---- mouse, keys, menus ----
  void ChartMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
  void ChartMouseMove(Qt::KeyboardModifiers Shift, int X, int Y);
  void ChartMouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
  void SeriesClick(ChartSeries& Series, int ValueIndex, Qt::MouseButton Button, Qt::KeyboardModifiers Shift,
                   int X, int Y);
  void TitleClick();
  bool KeyDown(int Key, Qt::KeyboardModifiers Shift);
  bool Wheel(int Delta, Qt::KeyboardModifiers Shift);
  // The Alt-click edit of the points within HitRadius of (X, Y).
  void AltClickEdit(Qt::MouseButtons Buttons, int X, int Y);
  void WeightMenuClick(int Item);
  void ChartMenuClick(int Item);
  // Popups open through this hook so that tests can run the items directly.
  std::function<void(QMenu*, QPoint)> PopupMenu;
  // "Edit data" of the point menu; installed by the application (the dialog
  // lives there). Without it the item is disabled.
  static std::function<void(TMultiCurvePlot&)> EditDataHook;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;

 private:
  void BuildMenus();
  void Popup(QMenu* menu, QPoint global);
  void RebuildAxisSeries(int Axis, int Kind, int Receivers);
  ChartSeries* NewCurve(int Axis, bool Observed, int Receiver, int Receivers, int Kind);
  void SetupAxes();
  StationData* ShownStation();
  std::string StyleName(const char* part, int axis, int index) const;
  bool AxisRange(int Axis, double& lo, double& hi);
  ChartAxis& AxisOf(int Axis);

  po& project_;
  bool inMove_ = false;
};

// Edits of one station's data that the plots share: the removal of a point
// also takes the values of every derived data kind at the same receiver and
// channel (observed and calculated); ClearCalc takes the calculated value of
// the point's own kind as well.
void RemoveDataPoint(StationData& S, int Kind, int Receiver, int Channel, bool ClearCalc);
// w / 1.2 (not below 0) for the left button, w * 1.2 (not above 1) for the right.
double StepWeight(double W, bool Up);

#pragma once
// The station chart: one station's observed and calculated curves of up to
// two data kinds against time (top axis) and its layered model as stairs of
// up to two parameters against depth (bottom axis), on a red left and a blue
// right value axis. It is the mouse editor of the model (drag a step, layer
// menu) and of the data weights (point menu). The chart reads and edits the
// one project state it was given; it never keeps a copy of the stations.

#include <QMenu>
#include <array>
#include <string>
#include <vector>

#include "chartkit/chart.h"
#include "core/borehole_records.h"
#include "core/project_state.h"

class TModelChart : public Chart {
  Q_OBJECT

 public:
  TModelChart(po& project, QWidget* parent = nullptr);
  ~TModelChart() override;

  po& Proj() { return project_; }

  // ---- fields ----
  int ClickedAxis = -1, ClickedReceiver = -1, ClickedIndex = -1;
  QMenu* ChartMenu = nullptr;
  QMenu* LayerMenu = nullptr;
  QMenu* PointMenu = nullptr;
  bool Busy = false;
  int DragMode = 0;  // 0 none, 1 value, 2 thickness, 3 boundary depth
  bool HasProfile = false;
  TChangeLayerParameterEvent OnChangeLayerParameter;
  std::function<void(TModelChart&)> OnStatusText;  // the window shows StatusText
  bool JoinedLegend = false;
  int MouseX = 0, MouseY = 0;
  int ClickedKind = -1, ClickedReceiverIndex = -1, ClickedChannel = -1;
  int ClickX = 0, ClickY = 0;
  ChartSeries* ClickedSeries = nullptr;
  int ClickedPoint = -1;
  std::string StatusText;
  int LabelStyle = 2;
  ChartSeries* CursorSeries = nullptr;
  std::array<std::vector<ChartSeries*>, 2> ObservedSeries;
  std::array<std::vector<ChartSeries*>, 2> CalculatedSeries;
  std::array<ChartSeries*, 2> ModelSeries{};
  std::vector<ChartSeries*> AppResCalculatedSeries, AppResObservedSeries;
  double MouseDepth = 0.0, MouseLeftValue = 0.0, MouseRightValue = 0.0;
  std::array<TModelChart*, 2> LinkedCharts{};
  int PaneIndex = 0;
  int Station = -1;
  int ShownBorehole = -1;  // index in Boreholes of the column drawn; -1 none
  carotagedata BoreholeCopy;
  bool BoreholeOn = false;
  int LastWidth = 0, LastHeight = 0;
  int HitKind = -1, HitLayer = -1, DragKind = -1, DragLayer = -1, HitParam = -1, DragParam = -1;
  bool ShowWeights = true;
  int HitAxis = 0;

  // ---- construction and drawing ----
  void SetProfileData();
  void SetStation(int N);
  // The curve series of the shown station made anew (after a change of the
  // label style), filled again for the data kinds in use.
  void RebuildCurves();
  void FillObservedCurves(int Kind);
  void FillCalculatedCurves(int Kind, bool Force = true);
  void DrawModel(int Param, bool Clear);
  void UpdateModelLayer(int Field, int EditKind, int Layer);
  void ShowLayerCursor(int Param, int Layer);
  void SetupValueAxes();
  // Runs SetupValueAxes when a value axis is not on the scale its contents
  // take (a view or stored look made for the other domain, or for another
  // parameter, brought a logarithmic phase axis); true when it did.
  bool KeepValueAxisScales();
  void SaveSettings();
  void LoadSettings();
  QString MarksTipText(ChartSeries& series, int index);
  // Hover text of the point under the pixel (empty where there is none).
  QString MarksTipAt(QPoint p);
  QString MarksTip;  // the hover text shown last

  // ---- borehole column ----
  bool FindNearBorehole();
  void RefreshBoreholeColumn(QPainter& p);
  void DrawBoreholeColumn(QPainter& p);
  // The strip the column covers in the last layout (empty when none is shown).
  QRect BoreholeStrip() const;

  // ---- mouse, menus and edits ----
  bool HitTestModel(int X, int Y, int& Layer, int& Kind, int& Param);
  void SetEditCursor(int Kind);
  void ReportLayerEdit(int StationIndex, int Field, EditMode Mode, int Layer, arofdoubleM& Values);
  void ChartMouseMove(Qt::KeyboardModifiers Shift, int X, int Y);
  void ChartMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
  void ChartMouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
  void SeriesClick(ChartSeries& Series, int ValueIndex, Qt::MouseButton Button, Qt::KeyboardModifiers Shift,
                   int X, int Y);
  void TitleClick();
  void ChartMenuClick(int Item);
  void LayerMenuClick(int Item);
  void PointMenuClick(int Item);
  void ShowChartMenu(QPoint global);
  void ScaleAxis(int Group);
  void SyncLinkedCharts();
  static void CopyChartLook(TModelChart& Source, TModelChart& Target);

  // Popups open through this hook so that tests can run the items directly.
  std::function<void(QMenu*, QPoint)> PopupMenu;
  // The print preview of the chart menu; the dialog opens through this hook
  // when it is set (tests), else as a modal preview window.
  std::function<void(TModelChart&)> PrintPreviewHook;
  void PrintPreview();

  // Depth at the plot's left and right edge (1e-10 / 1e10 before a layout).
  double LeftEdgeDepth() const;
  double RightEdgeDepth() const;

  // The misfit of a data kind's calculated curves as the title shows it
  // ("U misfit 9%"; one figure per receiver); empty before a response.
  const QString& MisfitText(int kind) const { return misfitTexts_[kind]; }

 protected:
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;

 private:
  // The title: the station's name and the misfits of the kinds shown.
  void RefreshTitle();
  QString stationTitle_;
  QString misfitTexts_[2];
  void BuildMenus();
  void RebuildReceiverSeries(int axis, int kind, int receivers);
  ChartSeries* NewCurveSeries(int axis, bool observed, int receiver, int receivers, int kind);
  void CreateModelSeries(int axis);
  void CreateCursorSeries();
  StationData* ShownStation();
  void StoreAxesAndStyles();
  std::string SeriesName(const char* part, int index) const;
  bool AxisRange(int Group, double& lo, double& hi);
  ChartAxis& GroupAxis(int Group);
  void Popup(QMenu* menu, QPoint global);

  po& project_;
  bool loadedStyles_ = false;
};

// Plain short names of a data kind ("ρa", "U") and of a model parameter
// ("ρ", "η", ...) for the legend and the status bar.
QString DataKindLegendName(int kind);
QString ParamLegendName(int param);

// Colour of receiver i's curves: the green byte raised by 60 per receiver.
std::uint32_t ReceiverColor(std::uint32_t Color, int i);
// Title of receiver i's curve on the right axis.
std::string ReceiverSeriesTitle(const po& P, bool Observed, int i);
// 0xRRGGBB to the chart kit's colour.
ChartColor RgbToChart(std::uint32_t rgb);

/*
 * Draws one station as data curves over the time channels (top axis) and as model stairs over
 * depth (bottom axis), with up to two quantities on the left and right value axes. SetStation
 * picks the station and makes the series it needs; the Fill methods, DrawModel and ShowLayerCursor
 * then put points into them, so they do nothing useful before it. Index 0 means the left axis and
 * 1 the right one throughout, in the view-state arrays as well as in the series lists. Styles and
 * options go to the program's settings store under keys that begin with the program style.
 */
#include "charts/model_chart.h"

#include <QMouseEvent>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QStringList>
#include <QToolTip>
#include <algorithm>
#include <cmath>

#include "charts/curve_series.h"
#include "charts/ini_chart_store.h"
#include "charts/view_state.h"
#include "core/command_failure.h"
#include "core/globals.h"
#include "core/missing_value.h"
#include "core/number_text.h"
#include "core/settings.h"
#include "core/settings_keys.h"
#include "core/station_ops.h"
#include "sections/ui/section_common.h"
#include "uikit/widget_text.h"

namespace {

constexpr double kMu0 = 4.0 * M_PI * 1e-7;


// "0"0"e-0": a decade reads as 10 with the exponent raised.
const char* kLogFormat = "0\"0\"e-0";

// A value axis on its scale with the label format and minor ticks of that
// scale: a logarithmic format on a linear axis would print decades.
void ApplyValueAxisScale(ChartAxis& a, bool logarithmic) {
  a.SetLogarithmic(logarithmic);
  a.ValueFormat = logarithmic ? kLogFormat : "#0.#";
  a.LabelsExponent = logarithmic;
  // Eight minor ticks mark 2 to 9 inside a decade; a linear step gets a single one.
  a.MinorTickCount = logarithmic ? 8 : 1;
}

void SetupTimeDepthAxis(ChartAxis& a) {
  a.Automatic = true;
  a.AutomaticMinimum = a.AutomaticMaximum = true;
  a.Labels = true;
  a.RoundedLimits = true;
  a.UseSavedRange = true;
  a.ResetLogFormat = true;
  a.AxisPen.Width = 1;
  a.Grid.Style = 0;
  a.Grid.Visible = false;
  a.LabelsFont.Color = kColorBlack;
  a.LabelsFont.Name = DefaultFontName;
  a.LabelsFont.Size = DefaultFontSize + 1;
  a.SetLogarithmic(true);
  a.Maximum = 25;
  a.MinorTickCount = 8;
  a.StartPosition = 5;
  a.EndPosition = 95;
  a.TickInnerLength = 2;
  a.TickLength = 5;
  a.Ticks.Color = kColorBlack;
  a.ValueFormat = kLogFormat;
  a.LabelsExponent = true;
}

// Distance between receiver i and the transmitter (first points).
double ReceiverDistance(const StationData& st, int i) {
  // Without geometry the distance counts as 1, so that the division by r * r in MeterValue leaves
  // the value unscaled.
  if (i >= static_cast<int>(st.Setup.Receivers.size()) || st.Setup.Receivers[i].RxGeometry.empty() ||
      st.Setup.TxGeometry.empty())
    return 1.0;
  const Complex a = st.Setup.Receivers[i].RxGeometry[0], b = st.Setup.TxGeometry[0];
  // The complex numbers serve as plane coordinates: points (0, 0) and (3, 4) are 5 apart.
  return std::hypot(a.Re - b.Re, a.Im - b.Im);
}

// A data kind's value-axis title with its unit. The time-domain signal is
// kept in microvolts: "U, µV" says so in one piece, where a scale factor
// written as a raised exponent reads apart from its letter on a turned title.
QString DataKindAxisTitle(int kind) {
  const QString caption = DataKindCaption(kind);
  return caption.isEmpty() ? QText(DataKindLabelsScaled[kind]) : caption;
}

// The conductivity-meter form of a frequency-domain loop value.
double MeterValue(double v, double t, double r) { return 1.0 / (v * 4.0 * t / 2.0 / M_PI / kMu0 / (r * r)); }

}  // namespace

QString DataKindLegendName(int kind) {
  if (TimeDomain) return QString::fromUtf8(kind == 0 ? "\u03c1a" : "U");
  return QText(DataKindNames[kind]);
}
namespace {
// The data kind as a symbol: the title holds two misfits and the station's
// name, and must fit a narrow chart in either domain.
QString DataKindSymbol(int kind) {
  if (TimeDomain || kind < 0 || kind > 1) return DataKindLegendName(kind);
  if (kind == 1) return QString::fromUtf8("\u03c6");
  return QString::fromUtf8(DataKindShortNames[0] == "ra" ? "\u03c1a" : "M");
}
}  // namespace
QString ParamLegendName(int param) {
  static const char* const names[5] = {"\u03c1", "\u03b7", "\u03c4", "c", "\u03bc"};
  return QString::fromUtf8(param >= 0 && param < 5 ? names[param] : "");
}

// Red sits in bits 16 to 23, green in 8 to 15 and blue in 0 to 7: 0xFF8000 becomes 255, 128, 0.
ChartColor RgbToChart(std::uint32_t rgb) {
  return ChartRgb(static_cast<int>(rgb >> 16 & 255), static_cast<int>(rgb >> 8 & 255),
                  static_cast<int>(rgb & 255));
}

// Only green changes, by 60 for each receiver index, and it stops at 255 so that it cannot spill
// into red. A green of 64 gives 184 for index 2, and for index 4 the sum 304 is cut to 255. Index
// 0 keeps the base colour.
std::uint32_t ReceiverColor(std::uint32_t Color, int i) {
  const int g = std::min(255, static_cast<int>(Color >> 8 & 255) + 60 * i);
  return (Color & 0xFF00FFu) | static_cast<std::uint32_t>(g) << 8;
}

std::string ReceiverSeriesTitle(const po& P, bool Observed, int i) {
  static const char* sums[6] = {"dU1", "d2U1", "dU2", "d2U2", "dU3", "d2U3"};
  const char* end = Observed ? "_o" : "_c";
  if (!P.Profile.Stations.empty() && P.Profile.Stations[0].Setup.Mode == 65 && i >= 0 && i < 6)
    return std::string(sums[i]) + end;
  // The label comes from the right axis' data kind, or from kind 0 when that axis shows none.
  // Receivers are numbered from 1 in the title, so index 0 of an observed curve ends in "_o1".
  const int k = ModelChartDataKinds[1] < 0 ? 0 : ModelChartDataKinds[1];
  return DataKindLabels[k] + end + std::to_string(i + 1);
}

// The order matters: built-in defaults first, then the stored options and axes over them, and last
// the captions and scales that must fit the present data rather than the stored look.
TModelChart::TModelChart(po& project, QWidget* parent) : Chart(parent), project_(project) {
  JoinedLegend = false;
  ShowWeights = true;
  LeftAxis().EqualScale = TopAxis().EqualScale = BiLogEqualScale;
  for (auto side : {AxisSide::Left, AxisSide::Right, AxisSide::Top, AxisSide::Bottom}) {
    Axis(side).LabelsSeparation = 50;
    Axis(side).RoundToLabelStep = true;
  }
  Legend.MaxRows = 12;
  LabelStyle = 2;
  resize(783, 324);
  AllowPanning = false;
  AllowZoom = false;
  PlotColor = kColorNone;
  MarginLeft = MarginRight = 1;
  MarginTop = MarginBottom = 0;
  // The legend names the curves (observed and calculated, of each data kind)
  // and the model; a chart too narrow for it and a plot leaves it out.
  Legend.Visible = true;
  Legend.CheckBoxes = true;
  Legend.Font.Size = 9;
  Legend.HideBelowWidth = 420;

  SetupTimeDepthAxis(BottomAxis());
  SetupTimeDepthAxis(TopAxis());
  TopAxis().Visible = true;
  // Titles run along their axes, outside the tick labels: a title in a corner
  // of the plot would share the row of the neighbouring axis' end labels.
  TopAxis().TitleCaption = ChannelAxisCaption();
  TopAxis().TitleCorner = false;
  // Depth axis titled so that a person reading the picture knows the stairs' scale.
  BottomAxis().TitleCaption = "H, m";

  for (int j = 0; j < 2; ++j) {
    ChartAxis& a = j == 0 ? LeftAxis() : RightAxis();
    const ChartColor c = RgbToChart(AxisCurveColors[j]);
    a.Automatic = true;
    a.RoundedLimits = a.UseSavedRange = a.ResetLogFormat = true;
    a.AxisPen.Color = c;
    a.AxisPen.Width = 1;
    a.Grid.Visible = false;
    a.LabelsFont.Color = c;
    a.LabelsFont.Name = DefaultFontName;
    a.LabelsFont.Size = DefaultFontSize + 1;
    a.Maximum = 10;
    a.Minimum = 1;
    a.SavedMinimum = 1;
    a.SavedMaximum = 10;
    a.MinorTicks.Color = a.Ticks.Color = a.TicksInner.Color = c;
    a.StartPosition = 5;
    a.EndPosition = 95;
    a.TickInnerLength = 0;
    a.TickLength = 5;
    a.TitleAngle = 0;
    a.TitleFont.Color = c;
    a.TitleFont.Size = LegendFontSize;
    a.TitleCorner = false;
  }
  SetupValueAxes();

  Title.Visible = true;
  BackColor = kColorWhite;
  // The handlers capture this, so they live in the chart's own members and go with it.
  OnBeforeDrawSeries = [this](QPainter& p) { RefreshBoreholeColumn(p); };
  OnMouseDown = [this](Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y) {
    ChartMouseDown(b, m, x, y);
  };
  OnMouseMove = [this](Qt::KeyboardModifiers m, int x, int y) { ChartMouseMove(m, x, y); };
  OnSeriesIndexClick = [this](Chart&, ChartSeries& s, int i, Qt::MouseButton b, Qt::KeyboardModifiers m,
                              int x, int y) { SeriesClick(s, i, b, m, x, y); };
  OnClickTitle = [this] { TitleClick(); };
  OnAxisMenuAction = [this](ChartAxis&) { SyncLinkedCharts(); };
  OnSeriesMenuAction = [this](ChartSeries&) { SyncLinkedCharts(); };
  BuildMenus();

  LoadSettings();
  RememberAxes();
  // The stored axis settings may replace anything set above, which is why the top caption and the
  // value-axis scales are checked again after this call.
  LoadAxesSettings(ProgramChartStore(), std::to_string(ProgramStyle) + "_mc");
  RightAxis().UseSavedRange = true;
  TopAxis().TitleCaption = ChannelAxisCaption();
  // The stored look may come from the other domain or another parameter.
  KeepValueAxisScales();
  // Decay voltages span decades; frequency-domain phases are degrees on a
  // linear axis.
  if (RightAxis().Logarithmic() != TimeDomain) ApplyValueAxisScale(RightAxis(), TimeDomain);
}

// An exception that leaves a destructor ends the program, so the saving is wrapped.
TModelChart::~TModelChart() {
  WithoutThrowing("saving the model chart's settings", [this] {
    SaveSettings();
    // Only pane 0 stores its look, so that several panes do not overwrite each other under the
    // same keys; a chart that never got a profile has no curves worth storing.
    if (PaneIndex == 0 && HasProfile) StoreAxesAndStyles();
  });
}

// Builds a settings key: style 2, part "MC_os0_" and index 3 give "2MC_os0_3". A negative index
// adds no number, which suits the single cursor series.
std::string TModelChart::SeriesName(const char* part, int index) const {
  std::string s = std::to_string(ProgramStyle) + part;
  if (index >= 0) s += std::to_string(index);
  return s;
}

void TModelChart::StoreAxesAndStyles() {
  ChartSettingsStore& store = ProgramChartStore();
  SaveAxesSettings(store, std::to_string(ProgramStyle) + "_mc");
  for (int j = 0; j < 2; ++j)
    if (ModelSeries[j]) SaveSeriesStyle(store, SeriesName("MC_ms_", j), ModelSeries[j]);
  for (int j = 0; j < 2; ++j) {
    const char* os = j == 0 ? "MC_os0_" : "MC_os1_";
    const char* ts = j == 0 ? "MC_ts0_" : "MC_ts1_";
    // One index runs over both lists. RebuildReceiverSeries gives the observed and calculated
    // lists the same length, and this loop relies on that.
    for (size_t i = 0; i < ObservedSeries[j].size(); ++i) {
      SaveSeriesStyle(store, SeriesName(os, static_cast<int>(i)), ObservedSeries[j][i]);
      SaveSeriesStyle(store, SeriesName(ts, static_cast<int>(i)), CalculatedSeries[j][i]);
    }
  }
  if (CursorSeries) SaveSeriesStyle(store, SeriesName("MC_curs_", -1), CursorSeries);
}

namespace {

// The chart's options in the settings file, the same keys both ways.
void OptionKeys(TModelChart& C, SettingsKeys& K) {
  K.Int("LabelStyle", C.LabelStyle);
  K.Bool("ShowWeights", C.ShowWeights);
  K.Bool("jleg", C.JoinedLegend);
}

}  // namespace

void TModelChart::SaveSettings() {
  if (PaneIndex != 0) return;
  // The flag selects the direction: true writes the options, false in LoadSettings reads them.
  ExchangeSettings("MCoptions" + std::to_string(ProgramStyle), true, [this](SettingsKeys& k) { OptionKeys(*this, k); });
}

void TModelChart::LoadSettings() {
  if (IgnoreStoredSettings) return;
  ExchangeSettings("MCoptions" + std::to_string(ProgramStyle), false, [this](SettingsKeys& k) { OptionKeys(*this, k); });
}

// Returns null for a station index outside the list, and callers must test for it. The pointer
// leads into the project's own list, so each method fetches it anew instead of keeping it while
// stations may be added or removed.
StationData* TModelChart::ShownStation() {
  auto& st = project_.Profile.Stations;
  if (Station < 0 || Station >= static_cast<int>(st.size())) return nullptr;
  return &st[Station];
}

// HasProfile also lets the destructor store the styles and the mouse handler set the edit cursors.
void TModelChart::SetProfileData() {
  HasProfile = true;
  BuildMenus();
  // Data of the other domain may have come in since the chart was made.
  if (!KeepValueAxisScales()) TopAxis().TitleCaption = ChannelAxisCaption();
}

// Returns true when an axis had the wrong scale and the axes were set up again. SetupValueAxes
// treats both axes, so the first mismatch ends the loop. A scale setting of 1 means linear and any
// other value logarithmic.
bool TModelChart::KeepValueAxisScales() {
  for (int j = 0; j < 2; ++j) {
    const ChartAxis& a = j == 0 ? LeftAxis() : RightAxis();
    if (ModelChartParams[j] < 0 && ModelChartDataKinds[j] < 0) continue;
    if (a.Logarithmic() != (ModelChartAxisScale[j] != 1)) {
      SetupValueAxes();
      return true;
    }
  }
  return false;
}

void TModelChart::SetupValueAxes() {
  // Data loaded since the chart was made may be of the other domain.
  TopAxis().TitleCaption = ChannelAxisCaption();
  for (int j = 0; j < 2; ++j) {
    ChartAxis& a = j == 0 ? LeftAxis() : RightAxis();
    const int param = ModelChartParams[j], kind = ModelChartDataKinds[j];
    // An axis with neither a parameter nor a data kind is hidden and gives its margin back to the
    // plot.
    if (param < 0 && kind < 0) {
      a.Visible = false;
      (j == 0 ? MarginLeft : MarginRight) = 0;
      continue;
    }
    a.Visible = true;
    ApplyValueAxisScale(a, ModelChartAxisScale[j] != 1);
    // A parameter goes before a data kind: an axis that has both is titled for the parameter.
    if (param >= 0) {
      a.TitleCaption = QText(SymbolFontText(ParamShortNames[param], ParamFonts[param])) + ParamUnitSuffix(param);
      a.TitleFont.Name = ParamFonts[param];
    } else {
      a.TitleCaption = DataKindAxisTitle(kind);
      a.TitleFont.Name = DataKindFonts[kind].empty() ? DefaultFontName : DataKindFonts[kind];
    }
    // The Greek letters come as Unicode; a "symbol" font name would only hide them.
    if (a.TitleFont.Name == "symbol" || a.TitleFont.Name == "Symbol") a.TitleFont.Name = DefaultFontName;
  }
}

// Makes one empty curve with its default look and then lays the stored style over it. The receiver
// index selects the colour, the title and the settings key, so the same receiver finds its own
// style again after a rebuild.
ChartSeries* TModelChart::NewCurveSeries(int axis, bool observed, int receiver, int receivers, int kind) {
  ChartSeries* s = AddSeries(SeriesKind::Line);
  if (observed) AddObservedPointLists(*s);
  std::uint32_t rgb = AxisCurveColors[axis];
  // Curve mode 2 tells the receivers apart by colour; in the other modes they share the axis
  // colour.
  if (DataKindCurveMode[kind] == 2) rgb = ReceiverColor(rgb, receiver);
  s->SeriesColor = RgbToChart(rgb);
  s->Cursor = observed && axis == 0 ? kCursorHandPoint : 0;
  s->Pointer.Style = psCircle;
  s->Pointer.HorizSize = s->Pointer.VertSize = 2;
  s->Pointer.Pen.Color = s->SeriesColor;
  s->Pointer.Color = observed ? kColorDefault : kColorWhite;
  s->Pointer.Visible = true;
  s->Pointer.InflateMargins = true;
  s->Pen.Width = 1;
  s->Pen.Color = s->SeriesColor;
  s->HorizAxis = AxisSide::Top;
  s->VertAxis = axis == 0 ? AxisSide::Left : AxisSide::Right;
  s->Marks.Visible = true;
  s->Marks.Style = kMarksLabel;
  s->Marks.Transparent = true;
  s->Marks.Frame.Visible = false;
  s->Marks.ArrowLength = 0;
  s->Marks.KeepInside = true;
  s->Marks.Font.Color = kColorBlack;
  s->Marks.Font.Name = DefaultFontName;
  s->Marks.Font.Size = DefaultFontSize;
  s->ColorEachPoint = false;
  std::string title;
  // On the left axis, or with a single receiver, the data kind names the curve: with the label "U"
  // the calculated curve of receiver index 1 is "U_c2" among three and plain "U_c" when alone.
  if (axis == 0 || receivers == 1)
    title =
        DataKindLabels[kind] + (observed ? "_o" : "_c") + (receivers > 1 ? std::to_string(receiver + 1) : "");
  else
    title = ReceiverSeriesTitle(project_, observed, receiver);
  s->Title = QText(title);
  s->LegendText = DataKindLegendName(kind) + (observed ? " observed" : " calculated") +
                  (receivers > 1 ? " " + QString::number(receiver + 1) : QString());
  // Remembered before the stored style is loaded, so that what is remembered is the built-in look
  // and not the user's.
  s->RememberStyle();
  const char* part = axis == 0 ? (observed ? "MC_os0_" : "MC_ts0_") : (observed ? "MC_os1_" : "MC_ts1_");
  LoadSeriesStyle(ProgramChartStore(), SeriesName(part, receiver), s);
  return s;
}

// Replaces all receiver curves of one axis. The old styles are saved before their series are
// removed, because NewCurveSeries reads them back under the same keys; without that, style changes
// made since the last save would be lost.
void TModelChart::RebuildReceiverSeries(int axis, int kind, int receivers) {
  ChartSettingsStore& store = ProgramChartStore();
  auto& obs = ObservedSeries[axis];
  auto& calc = CalculatedSeries[axis];
  const char* os = axis == 0 ? "MC_os0_" : "MC_os1_";
  const char* ts = axis == 0 ? "MC_ts0_" : "MC_ts1_";
  for (size_t i = 0; i < obs.size(); ++i) {
    SaveSeriesStyle(store, SeriesName(os, static_cast<int>(i)), obs[i]);
    SaveSeriesStyle(store, SeriesName(ts, static_cast<int>(i)), calc[i]);
    RemoveSeries(obs[i]);
    RemoveSeries(calc[i]);
    // Only the left axis has the additional apparent-resistivity pair, so these two lists are
    // handled for axis 0 alone.
    if (axis == 0) {
      if (i < AppResObservedSeries.size()) RemoveSeries(AppResObservedSeries[i]);
      if (i < AppResCalculatedSeries.size()) RemoveSeries(AppResCalculatedSeries[i]);
    }
  }
  // The lists are refilled with null first, so that no pointer to a removed series stays behind.
  obs.assign(receivers, nullptr);
  calc.assign(receivers, nullptr);
  if (axis == 0) {
    AppResObservedSeries.assign(receivers, nullptr);
    AppResCalculatedSeries.assign(receivers, nullptr);
  }
  for (int i = 0; i < receivers; ++i) {
    obs[i] = NewCurveSeries(axis, true, i, receivers, kind);
    calc[i] = NewCurveSeries(axis, false, i, receivers, kind);
    if (axis == 0) {
      // The companion curves start empty and stay out of the legend. They copy their look from the
      // curves just made, which by now carry the stored style.
      for (int k = 0; k < 2; ++k) {
        ChartSeries* src = k == 0 ? obs[i] : calc[i];
        ChartSeries* a = AddSeries(SeriesKind::Line);
        a->SeriesColor = src->SeriesColor;
        a->Pen = src->Pen;
        a->Pointer = src->Pointer;
        a->HorizAxis = src->HorizAxis;
        a->VertAxis = src->VertAxis;
        a->Title = QString::fromUtf8(k == 0 ? "\u03c1a_o" : "\u03c1a_c") + QString::number(i + 1);
        a->ShowInLegend = false;
        (k == 0 ? AppResObservedSeries : AppResCalculatedSeries)[i] = a;
      }
    }
    // A joined legend (also one restored from the settings) ties the new
    // curves as the menu ties the old ones.
    if (JoinedLegend) {
      obs[i]->LinkedSeries = calc[i];
      if (axis == 0) AppResObservedSeries[i]->LinkedSeries = AppResCalculatedSeries[i];
    }
  }
}

// Needs a valid parameter for axis j and an empty ModelSeries[j]: the parameter indexes the label
// table, and an earlier series would be left in the chart without an owner. SetStation checks both
// before the call.
void TModelChart::CreateModelSeries(int j) {
  const int param = ModelChartParams[j];
  ChartSeries* s = AddSeries(SeriesKind::Line);
  s->SeriesColor = RgbToChart(AxisCurveColors[j]);
  s->Pen.Color = s->SeriesColor;
  s->Pen.Width = 3;
  s->Stairs = true;
  s->Pointer.Visible = true;
  s->Pointer.Style = psRectangle;
  s->Pointer.HorizSize = s->Pointer.VertSize = 2;
  s->Pointer.Color = ChartRgb(255, 255, 0);
  s->Pointer.Pen.Color = ChartRgb(128, 128, 128);
  s->Pointer.InflateMargins = true;
  s->VertAxis = j == 0 ? AxisSide::Left : AxisSide::Right;
  s->HorizAxis = AxisSide::Bottom;
  s->Title = QText(ParamLabels[param]);
  s->LegendText = ParamLegendName(param) + " model";
  // The stairs run to the plot's edges; they stop at the frame of the axes,
  // on the screen and on paper.
  s->ClipToAxes = true;
  // The first and last points are placed at the plot's edges, which come from the depth axis
  // itself. If they counted in its automatic range, the range would depend on its own result.
  s->ExcludeFromAutoX = true;
  s->RememberStyle();
  LoadSeriesStyle(ProgramChartStore(), SeriesName("MC_ms_", j), s);
  ModelSeries[j] = s;
}

// The old marker is removed first, so there is one at most. SetStation calls this again whenever
// it has made other series.
void TModelChart::CreateCursorSeries() {
  if (CursorSeries) RemoveSeries(CursorSeries);
  ChartSeries* s = AddSeries(SeriesKind::Point);
  s->SeriesColor = ChartRgb(0, 255, 0);
  s->VertAxis = AxisSide::Left;
  s->HorizAxis = AxisSide::Bottom;
  s->Pointer.Style = psCircle;
  s->Pointer.HorizSize = s->Pointer.VertSize = 4;
  s->Pointer.Pen.Color = kColorBlack;
  s->Pointer.InflateMargins = true;
  // The marker stays off until ShowLayerCursor finds a curve to put it on.
  s->SetActive(false);
  s->ShowInLegend = false;
  s->ExcludeFromAutoX = s->ExcludeFromAutoY = true;
  s->NotClickable = true;
  // ShowLayerCursor moves point 0 instead of adding one, so a point must exist. The coordinates 1,
  // 1 are positive and therefore valid on logarithmic axes.
  s->AddXY(1, 1);
  s->RememberStyle();
  LoadSeriesStyle(ProgramChartStore(), SeriesName("MC_curs_", -1), s);
  CursorSeries = s;
}

// Unlike SetStation, this replaces the curves even when the number of receivers is unchanged, and
// it fills them at once. The model stairs are left as they are.
void TModelChart::RebuildCurves() {
  StationData* st = ShownStation();
  if (!st) return;
  for (int j = 0; j < 2; ++j) {
    const int k = ModelChartDataKinds[j];
    if (k >= 0) RebuildReceiverSeries(j, k, static_cast<int>(st->Data[k].size()));
  }
  if (!CursorSeries) CreateCursorSeries();
  for (int k : ModelChartDataKinds)
    if (k >= 0) {
      FillObservedCurves(k);
      FillCalculatedCurves(k, true);
    }
}

// Switches to a station and makes its series match, but fills in no data: the observed curves,
// calculated curves and stairs must be drawn afterwards. A negative index is ignored and leaves
// the former station. The misfit texts are cleared here, so the title shows the bare name until
// FillCalculatedCurves runs.
void TModelChart::SetStation(int N) {
  if (N < 0) return;
  Station = N;
  StationData* st = ShownStation();
  if (!st) return;
  stationTitle_ = QText(st->Title);
  misfitTexts_[0].clear();
  misfitTexts_[1].clear();
  RefreshTitle();
  bool created = false;
  for (int j = 0; j < 2; ++j) {
    const int k = ModelChartDataKinds[j];
    if (k < 0) continue;
    const int R = static_cast<int>(st->Data[k].size());
    // The curves are rebuilt only when the number of receivers differs; otherwise the existing
    // series and their styles are used again.
    if (R != static_cast<int>(ObservedSeries[j].size())) {
      RebuildReceiverSeries(j, k, R);
      created = true;
    }
  }
  for (int j = 0; j < 2; ++j) {
    // A chart that was hidden when its axis' parameter was switched off still
    // holds the stairs of the old parameter; they would be drawn stale.
    if (ModelChartParams[j] < 0 && ModelSeries[j]) {
      RemoveSeries(ModelSeries[j]);
      ModelSeries[j] = nullptr;
    }
    if (ModelChartParams[j] >= 0 && !ModelSeries[j]) {
      CreateModelSeries(j);
      created = true;
    }
  }
  if (created || !CursorSeries) CreateCursorSeries();
  // The old marker position belongs to the previous station; ShowLayerCursor adds the point again.
  CursorSeries->Clear();
}

void TModelChart::FillObservedCurves(int Kind) {
  StationData* st = ShownStation();
  if (!st || Kind < 0 || Kind > 1) return;
  const auto& P = project_.Profile;
  // In mode 98 both data kinds are converted by MeterValue, in mode 99 only kind 0, and in the
  // time domain none. FillCalculatedCurves uses the same condition, so that both curves of a pair
  // stay in the same unit.
  const bool transform = !TimeDomain && (st->Setup.Mode == 98 || (st->Setup.Mode == 99 && Kind == 0));
  for (int j = 0; j < 2; ++j) {
    if (ModelChartDataKinds[j] != Kind) continue;
    auto& obs = ObservedSeries[j];
    // Cleared before the check below, so a component that is switched off leaves empty curves and
    // not old ones.
    for (auto* s : obs) s->Clear();
    if (!st->ComponentUsed[Kind]) continue;
    const int R = std::min(static_cast<int>(obs.size()), static_cast<int>(st->Data[Kind].size()));
    for (int i = 0; i < R; ++i) {
      ChartSeries* s = obs[i];
      const double r = transform ? ReceiverDistance(*st, i) : 1.0;
      const auto& row = st->Data[Kind][i];
      // Values and times may differ in number, and the shorter list decides: 20 values with 18
      // times give 18 channels.
      const int C = std::min(row.size(), P.Times.size());
      for (int c = 0; c < C; ++c) {
        const double v = row[c];
        // Missing channels are left out, so a point's index in the series can be lower than its
        // channel number. The channel, receiver and kind are therefore stored with each point
        // below.
        if (v == MissingValue) continue;
        double y = v;
        if (transform) y = MeterValue(v, P.Times[c], r);
        double up = y, lo = y;
        // A channel beyond the end of the weight list counts with weight 1.
        const double w = c < static_cast<int>(st->Weights[Kind][i].size()) ? st->Weights[Kind][i][c] : 1.0;
        ErrorBarBounds(Kind, up, lo, y, w);
        ChartColor color = kColorDefault;
        if (P.HasCurrents && c + 1 < C) {
          // Compares the current with that of the next channel that has a value. With currents 1,
          // 1, 1, 5 and channel 2 missing, channel 1 is compared with channel 3 and gets the break
          // colour. A look at channel 2 alone would find equal currents, and channel 2 has no
          // point that could carry the break.
          int n = c + 1;
          while (n < C && row[n] == MissingValue) ++n;
          if (n < C && n < static_cast<int>(P.Currents.size()) && P.Currents[n] != P.Currents[c])
            color = kColorNone;
        }
        AppendObservedPoint(*s, P.Times[c], y, color, QString(),
                            {up, lo, static_cast<double>(Kind), static_cast<double>(i), static_cast<double>(c)});
      }
      // The last point carries the receiver's number, counted from 1, since in this mode several
      // curves share the axis.
      if (R > 1 && DataKindCurveMode[Kind] == 2 && s->Count() > 0)
        s->SetLabel(s->Count() - 1, QText(std::string(ChannelAxisNames[1]) + std::to_string(i + 1)));
    }
  }
  for (int j = 0; j < 2; ++j)
    for (auto* s : ObservedSeries[j]) s->ShowInLegend = s->Count() > 0;
  Repaint();
}

// Refills the calculated curves of one data kind and works out the misfit shown in the title. The
// second argument is not used. Where both axes show the kind, each gets its own curves.
void TModelChart::FillCalculatedCurves(int Kind, bool) {
  StationData* st = ShownStation();
  if (!st || Kind < 0 || Kind > 1) return;
  const auto& P = project_.Profile;
  const bool transform = !TimeDomain && (st->Setup.Mode == 98 || (st->Setup.Mode == 99 && Kind == 0));
  for (int j = 0; j < 2; ++j) {
    if (ModelChartDataKinds[j] != Kind) continue;
    auto& calc = CalculatedSeries[j];
    for (auto* s : calc) s->Clear();
    QStringList misfits;  // one per receiver
    const int R = std::min({static_cast<int>(calc.size()), static_cast<int>(st->Data[Kind].size()),
                            static_cast<int>(st->Calc[Kind].size())});
    for (int i = 0; i < R; ++i) {
      ChartSeries* s = calc[i];
      const double r = transform ? ReceiverDistance(*st, i) : 1.0;
      const auto& d = st->Data[Kind][i];
      const auto& cv = st->Calc[Kind][i];
      const int C = std::min({d.size(), cv.size(), P.Times.size()});
      // A calculated point is drawn only where the observed value exists as well, so both curves
      // cover the same channels.
      auto both = [&](int c) { return d[c] != MissingValue && cv[c] != MissingValue; };
      // The misfit is a mean relative difference, taken from the stored values and not from the
      // converted ones. Observed 10 and calculated 8 give 2 / 10 = 0.2; with a second channel that
      // fits exactly the mean is 0.1, shown as 10%. Values of opposite sign can bring a channel up
      // to 2, so the figure may pass 100%.
      double misfit = 0.0;
      int drawn = 0;
      for (int c = 0; c < C; ++c) {
        if (!both(c)) continue;
        double y = cv[c];
        if (transform) y = MeterValue(cv[c], P.Times[c], r);
        ChartColor color = kColorDefault;
        if (P.HasCurrents && c + 1 < C) {
          int n = c + 1;
          while (n < C && !both(n)) ++n;
          if (n < C && n < static_cast<int>(P.Currents.size()) && P.Currents[n] != P.Currents[c])
            color = kColorNone;
        }
        s->AddXY(P.Times[c], y, QString(), color);
        // Relative to the larger magnitude: a negative or tiny observed
        // value (induced polarisation, noise) cannot blow the figure up.
        misfit += std::fabs(d[c] - cv[c]) / (std::max(std::fabs(cv[c]), std::fabs(d[c])) + 1e-15);
        ++drawn;
      }
      // A receiver with fewer than two points adds no figure, so the list in the title can be
      // shorter than the number of receivers.
      if (drawn > 0 && s->Count() > 1) misfits << QText(FloatToStrFixed(misfit / drawn * 100.0, 0, true)) + "%";
      if (R > 1 && DataKindCurveMode[Kind] == 2 && s->Count() > 0)
        s->SetLabel(s->Count() - 1, QText(std::string(ChannelAxisNames[1]) + std::to_string(i + 1)));
      // With a joined legend the observed curve's entry stands for the pair: the calculated curve
      // gets no entry of its own and takes over the visible state of its partner.
      s->ShowInLegend = s->Count() > 0 && !JoinedLegend;
      if (JoinedLegend && i < static_cast<int>(ObservedSeries[j].size()))
        s->SetActive(ObservedSeries[j][i]->Active());
    }
    // The misfit names its data kind (each value axis has its own) and
    // stands in the title, where no curve runs.
    misfitTexts_[Kind] = misfits.isEmpty() ? QString() : DataKindSymbol(Kind) + " misfit " + misfits.join(" ");
    RefreshTitle();
  }
  // The selected row and layer belong to the project's current station, so a chart that shows
  // another station leaves its marker alone.
  if (Station == project_.CurrentStation) ShowLayerCursor(project_.TableRow, project_.CurrentLayer);
  Repaint();
}

void TModelChart::RefreshTitle() {
  QString text = stationTitle_;
  // The misfits follow the order of the axes, left before right, and not that of the data kinds.
  for (int j = 0; j < 2; ++j) {
    const int k = ModelChartDataKinds[j];
    if (k >= 0 && !misfitTexts_[k].isEmpty()) text += "     " + misfitTexts_[k];
  }
  Title.Text = text;
}

double TModelChart::LeftEdgeDepth() const {
  // A chart without width cannot turn pixels into depths. This value and the 1e10 of
  // RightEdgeDepth stand in as far ends, both positive so that a logarithmic axis accepts them.
  if (const_cast<TModelChart*>(this)->PlotRect().width() <= 0) return 1e-10;
  auto& a = const_cast<TModelChart*>(this)->BottomAxis();
  return a.CalcPosPoint(PlotRect().left());
}

double TModelChart::RightEdgeDepth() const {
  if (PlotRect().width() <= 0) return 1e10;
  auto& a = const_cast<TModelChart*>(this)->BottomAxis();
  return a.CalcPosPoint(PlotRect().right());
}

// Draws n layers as n + 1 points: the first at the left plot edge, one at the top of each deeper
// layer, and the last at the right edge repeating the deepest value. Values 100, 20, 50 with tops
// at 0, 10, 30 give (left, 100), (10, 20), (30, 50), (right, 50). If both axes show the parameter,
// the right one is drawn.
void TModelChart::DrawModel(int Param, bool Clear) {
  int j = -1;
  for (int k = 0; k < 2; ++k)
    if (ModelChartParams[k] == Param && Param >= 0) j = k;
  if (j < 0 || !ModelSeries[j]) return;
  ChartSeries* s = ModelSeries[j];
  // Cleared before the station and parameter are checked, so that nothing old stays when there is
  // nothing to draw.
  if (Clear) s->Clear();
  StationData* st = ShownStation();
  if (!st || !st->ParamActive[Param]) return;
  const auto& p = st->Params[Param];
  const int n = static_cast<int>(p.size());
  if (n == 0) return;
  const double t = st->TopDepth;
  // Depths are drawn relative to the top of the model: with TopDepth 5, a stored depth of 15 is
  // drawn at 10.
  auto depth = [&](int k) { return k < static_cast<int>(st->Depth.size()) ? st->Depth[k] - t : 0.0; };
  // A different layer count needs new points; with the same count the existing ones are moved in
  // place. The zeros given to the end points are placeholders, replaced by the edge depths below
  // in both cases.
  if (s->Count() != n + 1) {
    s->Clear();
    s->AddXY(0.0, p[0]);
    for (int k = 1; k < n; ++k) s->AddXY(depth(k), p[k]);
    s->AddXY(0.0, p[n - 1]);
  } else {
    for (int k = 0; k < n; ++k) s->SetYValue(k, p[k]);
    for (int k = 1; k < n; ++k) s->SetXValue(k, depth(k));
    s->SetYValue(n, s->YValue(n - 1));
  }
  s->SetXValue(0, LeftEdgeDepth());
  s->SetXValue(n, RightEdgeDepth());
  Repaint();
}

// Moves only the points touched by one edit, instead of redrawing the stairs. The station must
// already hold the new numbers, as they are read from it here. Kind 0 is a value, kind 1 a
// thickness and any other kind a depth; Field must be an active parameter even for the last two.
void TModelChart::UpdateModelLayer(int Field, int EditKind, int Layer) {
  StationData* st = ShownStation();
  if (!st || Field < 0 || Field >= ParamKindCount || !st->ParamActive[Field]) return;
  const double t = st->TopDepth;
  const int n = static_cast<int>(st->Params[0].size());
  if (EditKind == 0) {
    for (int j = 0; j < 2; ++j) {
      ChartSeries* s = ModelSeries[j];
      if (ModelChartParams[j] != Field || !s || Layer >= s->Count()) continue;
      s->SetYValue(Layer, st->Params[Field][Layer]);
      // The deepest layer's value is held by two points. With 3 layers there are 4 points, so an
      // edit of layer 2 also sets point 3 and keeps the last step level.
      if (Layer == s->Count() - 2) s->SetYValue(Layer + 1, st->Params[Field][Layer]);
    }
  } else {
    // Layer boundaries are common to all parameters, so a thickness or depth edit moves the stairs
    // on both axes.
    for (int j = 0; j < 2; ++j) {
      ChartSeries* s = ModelSeries[j];
      if (ModelChartParams[j] < 0 || !s || !st->ParamActive[ModelChartParams[j]]) continue;
      if (EditKind == 1) {
        // A new thickness shifts the top of every deeper layer, while the edited layer's own top
        // stays where it is.
        for (int k = Layer + 1; k < n && k < s->Count() && k < static_cast<int>(st->Depth.size()); ++k)
          s->SetXValue(k, st->Depth[k] - t);
      } else if (Layer > 0 && Layer < s->Count() - 1 && Layer < static_cast<int>(st->Depth.size())) {
        // A depth edit moves a single boundary. The first and last points are excluded because
        // they belong to the plot's edges.
        s->SetXValue(Layer, st->Depth[Layer] - t);
      }
    }
  }
  Repaint();
}

// Puts the marker in the middle of a layer's step. It needs stairs on the left axis even when the
// parameter is drawn on the right one. A parameter shown on neither axis leaves the marker where
// it was.
void TModelChart::ShowLayerCursor(int Param, int Layer) {
  if (Param < 0 || !CursorSeries || !ModelSeries[0] || ModelSeries[0]->Count() < 2) return;
  if (CursorSeries->Count() == 0) CursorSeries->AddXY(1, 1);
  for (int j = 0; j < 2; ++j) {
    ChartSeries* s = ModelSeries[j];
    if (ModelChartParams[j] != Param || !s || !s->Active()) continue;
    // The last point only closes the stairs, so 4 points allow layers 0 to 2; a layer outside this
    // range moves to the nearest end.
    const int L = std::clamp(Layer, 0, s->Count() - 2);
    CursorSeries->VertAxis = s->VertAxis;
    CursorSeries->SetActive(true);
    const double a = L == 0 ? LeftEdgeDepth() : s->XValue(L);
    const double b = L + 1 == s->Count() - 1 ? RightEdgeDepth() : s->XValue(L + 1);
    // The geometric mean is the visual middle on a logarithmic axis: between 10 and 1000 it gives
    // 100, where the arithmetic mean 505 would sit far to the right.
    const double x = BottomAxis().Logarithmic() && a > 0 && b > 0 ? std::sqrt(a * b) : (a + b) / 2;
    CursorSeries->SetXValue(0, x);
    CursorSeries->SetYValue(0, s->YValue(L));
  }
  Repaint();
}

QString TModelChart::MarksTipText(ChartSeries& series, int index) {
  if (&series == CursorSeries || index < 0 || index >= series.Count()) return {};
  // For the model the text follows the layer last hit by the mouse (HitLayer, HitParam) and not
  // the point index. It appears only for a hit of kind 0.
  if (&series == ModelSeries[0] || &series == ModelSeries[1]) {
    StationData* st = ShownStation();
    if (!st || HitLayer < 0 || HitKind != 0 || HitParam < 0) return {};
    const auto& p = st->Params[HitParam];
    if (HitLayer >= static_cast<int>(p.size())) return {};
    std::string t = "par= " + FloatToStrFixed(p[HitLayer], 0, true);
    // The thickness is added only where the station has one for this layer.
    if (HitLayer < static_cast<int>(st->Thickness.size()))
      t += "  H= " + FloatToStrFixed(st->Thickness[HitLayer], 0, true);
    return QText(t);
  }
  return QText(FloatToStrFixed(series.XValue(index), 0, true) + " " + FloatToStrGeneral(series.YValue(index), 3));
}

QString TModelChart::MarksTipAt(QPoint p) {
  const ChartPart part = PartAt(p);
  if (part.kind != ChartPart::Series || !part.series || part.index < 0) return {};
  return MarksTipText(*part.series, part.index);
}

void TModelChart::mouseMoveEvent(QMouseEvent* e) {
  // The kit's own move handling runs ChartMouseMove and then sets the cursor
  // for the parts it knows; the model's edit cursor is put back over it.
  Chart::mouseMoveEvent(e);
  if (!HasProfile) return;
  // During a drag the cursor stays with what is being dragged, whatever the mouse passes over.
  if (DragMode != 0)
    SetEditCursor(DragKind);
  else if (HitKind >= 0)
    SetEditCursor(HitKind);
  if (HintText().contains("Shift")) return;  // the axis hint has the tooltip
  const QPoint p = e->position().toPoint();
  const QString text = MarksTipAt(p);
  // An unchanged text leaves the tooltip alone, so it is not shown anew at every mouse step.
  if (text == MarksTip) return;
  MarksTip = text;
  if (text.isEmpty())
    QToolTip::hideText();
  else
    QToolTip::showText(mapToGlobal(p), text, this);
}

void TModelChart::PrintPreview() {
  if (PrintPreviewHook) {
    PrintPreviewHook(*this);
    return;
  }
  QPrinter printer(QPrinter::ScreenResolution);
  printer.setPageOrientation(QPageLayout::Landscape);
  QPrintPreviewDialog preview(&printer, this);
  preview.setWindowTitle("Print preview");
  // The preview can ask for the pages again, for instance after a change of paper layout, so each
  // request prints the chart afresh. The printer outlives the dialog because exec() returns before
  // either goes out of scope.
  connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* target) { Print(*target); });
  preview.exec();
}

void TModelChart::mouseReleaseEvent(QMouseEvent* e) {
  // The chart's own release handling (zoom) is not wanted on the station chart.
  ChartMouseUp(e->button(), e->modifiers(), static_cast<int>(e->position().x()),
               static_cast<int>(e->position().y()));
}

/*
 * Turns one station's data into chart series: for both value axes, an observed and a calculated
 * curve per receiver, with the receiver as the index in both lists. CurvePlotKinds says which data
 * kind an axis carries, a negative entry meaning none. SetProfileData opens the plot for scaling,
 * SetStation picks the station and makes the series, the two fill methods put points into them,
 * and ScaleAxis then fits the ranges to those points, so the calls belong in that order. Axis
 * looks, curve styles and options go through the settings store, and linked plots receive copies
 * of looks and ranges.
 */
#include "charts/setup_objects_dialog.h"
#include "charts/multi_curve_plot.h"

#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <algorithm>
#include <cmath>

#include "chartkit/chart_text.h"
#include "charts/curve_series.h"
#include "charts/ini_chart_store.h"
#include "charts/model_chart.h"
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

std::function<void(TMultiCurvePlot&)> TMultiCurvePlot::EditDataHook;

namespace {


// "0"0"e-0": a decade reads as 10 with the exponent raised.
const char* kPlotLogFormat = "0\"0\"e-0";

// The chart kit's colour with its green component raised, limited to 255.
ChartColor RaiseGreen(ChartColor c, int by) {
  const QColor q = ToQColor(c);
  return ChartRgb(q.red(), std::min(255, q.green() + by), q.blue());
}

// The common base of the time axis and the value axes. It overwrites grid, font and tick settings,
// so whatever differs per axis has to be set after this call.
void LogAxisLook(ChartAxis& a, ChartColor color) {
  a.Automatic = a.AutomaticMinimum = a.AutomaticMaximum = true;
  a.SetLogarithmic(true);
  a.ValueFormat = kPlotLogFormat;
  a.LabelsExponent = true;
  a.LabelsOnAxis = true;
  a.LabelsSeparation = 10;
  a.MinorTickCount = 8;
  a.StartPosition = 5;
  a.EndPosition = 95;
  a.TickLength = 5;
  a.AxisPen.Color = color;
  a.Ticks.Color = a.MinorTicks.Color = a.TicksInner.Color = color;
  a.LabelsFont.Color = color;
  a.LabelsFont.Name = DefaultFontName;
  a.LabelsFont.Size = DefaultFontSize;
  a.RoundedLimits = a.UseSavedRange = a.ResetLogFormat = true;
  a.Grid.Visible = true;
  a.Grid.Color = ChartRgb(128, 128, 128);
  a.Grid.Style = 2;
  a.MinorGrid.Visible = true;
  a.MinorGrid.Color = ChartRgb(192, 192, 192);
  a.MinorGrid.Style = 2;
}

// The colour of the point of channel j of a curve: a gap (kColorNone) when
// the next channel with a value belongs to another sweep, which also makes
// the running colour of the following sweep lighter; else the running colour.
ChartColor SweepColor(const ProfileData& prof, const arofdoubleM& row, int j, int n, ChartColor& running) {
  // Currents holds a value per channel, and a change of that value marks a new sweep. Without
  // currents, or at the last channel, no boundary can follow and the running colour stands.
  const int keys = static_cast<int>(prof.Currents.size());
  if (!prof.HasCurrents || j + 1 >= static_cast<int>(prof.Times.size())) return running;
  // Missing channels draw no point, so the boundary has to be looked for at the next channel that
  // does. If none is left, next ends at n and no gap is made.
  int next = j + 1;
  while (next < n && row[next] == MissingValue) ++next;
  // With currents 1, 1, 1, 5, 5 channel 2 gets kColorNone and the running colour becomes lighter
  // by 100 in green, which channels 3 and 4 then use. The bounds on keys cover a current list
  // shorter than the time list.
  if (next < n && next < keys && j < keys && prof.Currents[next] != prof.Currents[j]) {
    running = RaiseGreen(running, 100);
    return kColorNone;
  }
  return running;
}

}  // namespace

// Up takes 0.5 to 0.6 and 0.9 to 1.0, since 1.08 is cut off; down takes 0.6 to 0.5. A weight of 0
// stays 0 in both directions, because the step is a factor.
double StepWeight(double W, bool Up) { return Up ? std::min(W * 1.2, 1.0) : std::max(W / 1.2, 0.0); }

// A point is removed by writing MissingValue into its place, not by shortening the row, so channel
// indexes still match the times and weights.
void RemoveDataPoint(StationData& S, int Kind, int Receiver, int Channel, bool ClearCalc) {
  auto clear = [&](CurveSet& set, int k) {
    // Rows of the two sets can differ in length, so an index outside one of them is passed over
    // there while the other is still cleared.
    if (k < 0 || k > 1 || Receiver < 0 || Receiver >= static_cast<int>(set[k].size())) return;
    auto& row = set[k][Receiver];
    if (Channel >= 0 && Channel < static_cast<int>(row.size())) row[Channel] = MissingValue;
  };
  clear(S.Data, Kind);
  if (ClearCalc) clear(S.Calc, Kind);
  // Kinds that are not measured lose both values at this place, whatever Kind was given. For such
  // a kind the calculated value therefore goes even when ClearCalc is false.
  for (int k = 0; k < 2; ++k)
    if (!DataKindMeasured[k]) {
      clear(S.Data, k);
      clear(S.Calc, k);
    }
}

TMultiCurvePlot::TMultiCurvePlot(po& project, QWidget* parent) : Chart(parent), project_(project) {
  LeftAxis().EqualScale = BottomAxis().EqualScale = BiLogEqualScale;
  resize(783, 324);
  AllowZoom = true;
  AllowPanning = true;
  PlotColor = kColorWhite;
  MarginLeft = MarginRight = 1;
  MarginTop = MarginBottom = 0;
  Legend.Visible = false;
  Legend.CheckBoxes = true;
  Legend.Font.Size = 9;
  Legend.MaxRows = 12;
  // A line has more curves than twelve rows: the legend scrolls.
  Legend.ScrollBar.Visible = true;
  Legend.ScrollBar.Pen.Color = ChartRgb(100, 100, 100);
  Title.Visible = true;
  BackColor = kColorWhite;
  TopAxis().Visible = false;
  // Qt sends key events only to a widget with focus; this policy lets a click or the Tab key give
  // it.
  setFocusPolicy(Qt::StrongFocus);
  // Without tracking Qt reports mouse moves only while a button is held down.
  setMouseTracking(true);
  SetupAxes();

  // The chart reports input through these callbacks and the methods do the work. They capture this
  // plot, so they must not be copied to an object that outlives it.
  OnMouseDown = [this](Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y) { ChartMouseDown(b, m, x, y); };
  OnMouseMove = [this](Qt::KeyboardModifiers m, int x, int y) { ChartMouseMove(m, x, y); };
  OnSeriesIndexClick = [this](Chart&, ChartSeries& s, int i, Qt::MouseButton b, Qt::KeyboardModifiers m, int x,
                              int y) { SeriesClick(s, i, b, m, x, y); };
  OnClickTitle = [this] { TitleClick(); };
  OnMouseUp = [this](Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y) { ChartMouseUp(b, m, x, y); };
  OnKey = [this](int key, Qt::KeyboardModifiers m) { return KeyDown(key, m); };
  OnWheel = [this](int delta, Qt::KeyboardModifiers m, int, int) { return Wheel(delta, m); };
  // A change made in an axis or series menu reaches this plot alone, so both callbacks pass it on
  // to the linked plots.
  OnAxisMenuAction = [this](ChartAxis&) { SyncLinkedPlots(); };
  OnSeriesMenuAction = [this](ChartSeries&) { SyncLinkedPlots(); };
  BuildMenus();
  RememberAxes();
  // Stored looks are read after SetupAxes, which would otherwise overwrite them with the defaults.
  LoadAxesSettings(ProgramChartStore(), std::to_string(ProgramStyle) + "_mcp");
  LoadSettings();
}

TMultiCurvePlot::~TMultiCurvePlot() {
  // PlotIndex starts at -1, so a plot that was never given place 0 in a window writes nothing
  // here.
  if (PlotIndex != 0) return;
  // A destructor is noexcept, so an exception from writing the settings would end the program if
  // it got out of here.
  WithoutThrowing("saving the curves plot's settings", [this] {
    SaveAxesSettings(ProgramChartStore(), std::to_string(ProgramStyle) + "_mcp");
    SaveSettings();
    if (HasData && Station >= 0) {
      ChartSettingsStore& store = ProgramChartStore();
      // One index serves both lists: RebuildAxisSeries gives the observed and the calculated list
      // of an axis the same length.
      for (int k = 0; k < 2; ++k)
        for (size_t i = 0; i < ObservedSeries[k].size(); ++i) {
          SaveSeriesStyle(store, StyleName("MCP_os", k, static_cast<int>(i)), ObservedSeries[k][i]);
          SaveSeriesStyle(store, StyleName("MCP_ts", k, static_cast<int>(i)), CalculatedSeries[k][i]);
        }
    }
  });
}

// Puts the bottom, left and right axis back to their default look for the current CurvePlotKinds.
// Callers load the stored look afterwards.
void TMultiCurvePlot::SetupAxes() {
  ChartAxis& b = BottomAxis();
  LogAxisLook(b, kColorBlack);
  b.TickInnerLength = 2;
  b.TitleCaption = ChannelAxisCaption();
  b.TitleCorner = true;
  b.TitlePosition = 4;
  for (int k = 0; k < 2; ++k) {
    ChartAxis& a = k == 0 ? LeftAxis() : RightAxis();
    const int kind = CurvePlotKinds[k];
    // An axis without a data kind is hidden and gives up its margin; the rest of its settings are
    // left alone.
    if (kind < 0) {
      a.Visible = false;
      (k == 0 ? MarginLeft : MarginRight) = 0;
      continue;
    }
    const ChartColor c = RgbToChart(AxisCurveColors[k]);
    a.Visible = true;
    LogAxisLook(a, c);
    a.TickInnerLength = 0;
    // A starting range of one decade until ScaleAxis has points to go by. The lower end must be
    // above 0 on a logarithmic axis.
    a.Minimum = a.SavedMinimum = 1;
    a.Maximum = a.SavedMaximum = 10;
    // LogAxisLook has just switched the grids on. The right axis drops its own, so that two sets
    // of horizontal lines with different spacing do not cross the plot.
    if (k == 1) a.Grid.Visible = a.MinorGrid.Visible = false;
    a.TitleCaption = QText(DataKindLabelsScaled[kind]);
    a.TitleFont.Color = c;
    a.TitleFont.Size = LegendFontSize;
    a.TitleFont.Name = DataKindFonts[kind].empty() || DataKindFonts[kind] == "symbol" ? DefaultFontName
                                                                                       : DataKindFonts[kind];
    a.TitleAngle = 0;
    a.TitleCorner = true;
    a.TitlePosition = k == 0 ? 1 : 2;
  }
}

void TMultiCurvePlot::Popup(QMenu* menu, QPoint global) {
  if (PopupMenu)
    PopupMenu(menu, global);
  else
    menu->popup(global);
}

// Can be called repeatedly: the chart menu is emptied and filled again, the point menu is made
// once. The plot is the parent of both and deletes them.
void TMultiCurvePlot::BuildMenus() {
  if (!ChartMenu)
    ChartMenu = new QMenu(this);
  else
    ChartMenu->clear();
  // The numbers handed to ChartMenuClick are the values its branches test, so an item and its
  // branch have to be changed together.
  AddMenuItem(ChartMenu, "Print preview", "", [this] { ChartMenuClick(0); });
  ChartMenu->addSeparator();
  AddMenuItem(ChartMenu, "Display weights", "Shows error gates", [this] { ChartMenuClick(2); })->setCheckable(true);
  AddMenuItem(ChartMenu, "Display legend", "Shows graphics legend", [this] { ChartMenuClick(3); })
      ->setCheckable(true);
  // The chart settings dialog is not part of this build yet: the item stays
  // in its place, disabled.
  AddMenuItem(ChartMenu, "Setup", "Settings for multi-curve plot", [this] { ChartMenuClick(4); });
  // SetProfileData comes through here again; without this return each call would leave another
  // point menu behind until the plot is destroyed.
  if (WeightMenu) return;
  WeightMenu = new QMenu(this);
  AddPointMenuItems(WeightMenu, [this](int i) { WeightMenuClick(i); });
  WeightMenu->addSeparator();
  AddMenuItem(WeightMenu, "Edit data", "Edit clicked graphic in separate window", [this] { WeightMenuClick(16); });
}

void TMultiCurvePlot::SetProfileData() {
  // AxisRange and ScaleAxis do nothing until this is set, also when a linked plot asks for the
  // range.
  HasData = true;
  // The axes follow the kinds of the layout; a look the user stored wins.
  SetupAxes();
  LoadAxesSettings(ProgramChartStore(), std::to_string(ProgramStyle) + "_mcp");
  BuildMenus();
}

// The pointer leads into the project's station list, so fetch it anew after that list may have
// changed. It is null for an index outside the list, including the initial -1.
StationData* TMultiCurvePlot::ShownStation() {
  auto& st = project_.Profile.Stations;
  if (Station < 0 || Station >= static_cast<int>(st.size())) return nullptr;
  return &st[Station];
}

// With ProgramStyle 1, part "MCP_os", axis 0 and index 2 the name is "1MCP_os0_2". Saving and
// loading must build it alike, or a stored style is not found.
std::string TMultiCurvePlot::StyleName(const char* part, int axis, int index) const {
  return std::to_string(ProgramStyle) + part + std::to_string(axis) + "_" + std::to_string(index);
}

double TMultiCurvePlot::ShiftedTime(int Receiver, double T) const {
  // A time that is not above 0 has no logarithm and is returned unchanged. Receiver 0 is the
  // reference and is not shifted.
  if (CurveShiftPercent == 0 || Receiver == 0 || !(T > 0)) return T;
  // The shift is added to the logarithm, so it is the same distance on the axis at any time.
  // Receiver 2 at 30 percent moves by 0.6 decade: a time of 1 is drawn at about 3.98.
  return std::pow(10.0, std::log10(T) + Receiver * CurveShiftPercent / 100.0);
}

ChartSeries* TMultiCurvePlot::NewCurve(int axis, bool observed, int receiver, int receivers, int kind) {
  ChartSeries* s = AddSeries(SeriesKind::Line);
  // Observed curves carry extra lists beside X and Y, which FillObservedCurves fills with the bar
  // bounds, kind, receiver and channel of a point.
  if (observed) AddObservedPointLists(*s);
  std::uint32_t rgb = AxisCurveColors[axis];
  // In curve mode 2 the receivers get different colours derived from the axis colour; otherwise
  // they share the axis colour.
  if (DataKindCurveMode[kind] == 2) rgb = ReceiverColor(rgb, receiver);
  s->SeriesColor = RgbToChart(rgb);
  s->Cursor = observed ? kCursorHandPoint : 0;
  s->Pointer.Style = psCircle;
  s->Pointer.HorizSize = s->Pointer.VertSize = 2;
  s->Pointer.InflateMargins = true;
  // Lines and frames take each point's colour: the sweeps of a curve are shaded.
  s->Pointer.Pen.Color = kColorDefault;
  // Observed markers are filled in the point's colour and calculated ones in white, which tells
  // the two apart where they overlap.
  s->Pointer.Color = observed ? kColorDefault : kColorWhite;
  s->Pointer.Visible = true;
  s->Pen.Width = 1;
  s->Pen.Color = kColorDefault;
  s->Pen.Style = !observed && axis == 0 ? psDot : psSolid;
  s->ColorEachPoint = true;
  s->HorizAxis = AxisSide::Bottom;
  s->VertAxis = axis == 0 ? AxisSide::Left : AxisSide::Right;
  s->Marks.Visible = true;
  s->Marks.Style = kMarksLabel;
  s->Marks.Transparent = true;
  s->Marks.Frame.Visible = false;
  s->Marks.ArrowLength = 0;
  s->Marks.Font.Color = kColorBlack;
  s->Marks.Font.Name = DefaultFontName;
  s->Marks.Font.Size = DefaultFontSize;
  static const char* sums[6] = {"dU1", "d2U1", "dU2", "d2U2", "dU3", "d2U3"};
  const auto& st = project_.Profile.Stations;
  std::string title;
  // In mode 65 the first six curves of the right axis take fixed names; later ones fall back to
  // the label of the data kind.
  if (axis == 1 && !st.empty() && st[0].Setup.Mode == 65 && receiver < 6)
    title = sums[receiver];
  else
    title = DataKindLabels[kind];
  title += observed ? "_o" : "_c";
  // Fixed names are already distinct and get no number. The second of three receivers otherwise
  // ends in "_o2" or "_c2", while a single receiver has no number.
  if (receivers > 1 && !(axis == 1 && !st.empty() && st[0].Setup.Mode == 65 && receiver < 6))
    title += std::to_string(receiver + 1);
  s->Title = QText(title);
  s->RememberStyle();
  // Loaded last, so that a stored style replaces the defaults set above.
  LoadSeriesStyle(ProgramChartStore(), StyleName(observed ? "MCP_os" : "MCP_ts", axis, receiver), s);
  return s;
}

void TMultiCurvePlot::RebuildAxisSeries(int axis, int kind, int receivers) {
  ChartSettingsStore& store = ProgramChartStore();
  auto& obs = ObservedSeries[axis];
  auto& calc = CalculatedSeries[axis];
  // Styles are saved under axis and receiver before the series go, and NewCurve reads them back
  // under the same names. A rebuild thus keeps the look of the curves.
  for (size_t i = 0; i < obs.size(); ++i) {
    SaveSeriesStyle(store, StyleName("MCP_os", axis, static_cast<int>(i)), obs[i]);
    SaveSeriesStyle(store, StyleName("MCP_ts", axis, static_cast<int>(i)), calc[i]);
    RemoveSeries(obs[i]);
    RemoveSeries(calc[i]);
  }
  // Picked may point at a series just removed. It is dropped without checking which axis it
  // belonged to.
  if (Picked) Picked = nullptr;
  obs.assign(receivers, nullptr);
  calc.assign(receivers, nullptr);
  for (int i = 0; i < receivers; ++i) {
    obs[i] = NewCurve(axis, true, i, receivers, kind);
    calc[i] = NewCurve(axis, false, i, receivers, kind);
  }
}

void TMultiCurvePlot::SetStation(int N, bool Rebuild) {
  if (N < 0) return;
  // The index is stored before it is checked. If no such station exists, title and series stay as
  // they were, and the fill methods return early.
  Station = N;
  StationData* st = ShownStation();
  if (!st) return;
  Title.Text = QText(st->Title + " " + FloatToStrFixed(st->Position, 0, true) + "/" + std::to_string(N));
  for (int k = 0; k < 2; ++k) {
    const int kind = CurvePlotKinds[k];
    if (kind < 0) continue;
    const int R = static_cast<int>(st->Data[kind].size());
    // With an unchanged receiver count the series are reused and keep their old points until the
    // next fill. Pass Rebuild when the kind on an axis changes, since title and colours are set
    // when a series is made.
    if (!Rebuild && static_cast<int>(ObservedSeries[k].size()) == R) continue;
    RebuildAxisSeries(k, kind, R);
  }
}

void TMultiCurvePlot::FillObservedCurves(int Kind) {
  StationData* st = ShownStation();
  if (!st || Kind < 0 || Kind > 1) return;
  const ProfileData& prof = project_.Profile;
  const int C = static_cast<int>(prof.Times.size());
  for (int k = 0; k < 2; ++k) {
    // Both axes may carry the same kind, so the search goes on after a match.
    if (CurvePlotKinds[k] != Kind) continue;
    auto& obs = ObservedSeries[k];
    for (ChartSeries* s : obs) s->Clear();
    // Tested after the clearing, so switching a component off leaves empty curves and not stale
    // ones.
    if (!st->ComponentUsed[Kind]) continue;
    const int R = std::min(static_cast<int>(obs.size()), static_cast<int>(st->Data[Kind].size()));
    for (int i = 0; i < R; ++i) {
      ChartSeries* s = obs[i];
      const arofdoubleM& row = st->Data[Kind][i];
      const int n = std::min(C, static_cast<int>(row.size()));
      // The shading starts again from the series colour for each receiver; SweepColor changes this
      // copy as sweeps pass.
      ChartColor running = s->SeriesColor;
      for (int j = 0; j < n; ++j) {
        const double v = row[j];
        // Missing channels add no point, so a point's index in the series can be lower than its
        // channel. The channel stored with the point is the one to use for edits.
        if (v == MissingValue) continue;
        const ChartColor color = SweepColor(prof, row, j, n, running);
        const double y = StationDisplayValue(Station, Kind, i, j, v, project_);
        const auto& wrow = st->Weights[Kind];
        // A point without a stored weight counts as full weight 1, and therefore gets no weight
        // label below.
        const double w = i < static_cast<int>(wrow.size()) && j < static_cast<int>(wrow[i].size()) ? wrow[i][j] : 1.0;
        double up = y, lo = y;
        ErrorBarBounds(Kind, up, lo, y, w);
        QString label;
        if (w != 1.0 && ShowWeights) label = QText(FractionToLabel(w));
        AppendObservedPoint(*s, ShiftedTime(i, prof.Times[j]), y, color, label,
                            {up, lo, static_cast<double>(Kind), static_cast<double>(i), static_cast<double>(j)});
      }
    }
    // The last point of each curve names its receiver. This replaces a weight label that the point
    // may have been given above.
    if (obs.size() > 1 && DataKindCurveMode[Kind] == 2)
      for (size_t i = 0; i < obs.size(); ++i)
        if (obs[i]->Count() > 0) obs[i]->SetLabel(obs[i]->Count() - 1, QText("chn" + std::to_string(i + 1)));
  }
  // Runs over both axes, so that curves left without points drop out of the legend.
  for (int k = 0; k < 2; ++k)
    for (ChartSeries* s : ObservedSeries[k]) s->ShowInLegend = s->Count() > 0;
  Repaint();
}

// With Clear the curves are drawn afresh; without it existing points only get new heights. Time,
// colour and point count then stay, so use Clear after a change of shift or of the missing
// channels.
void TMultiCurvePlot::FillCalculatedCurves(int Kind, bool Clear) {
  StationData* st = ShownStation();
  if (!st || Kind < 0 || Kind > 1) return;
  const ProfileData& prof = project_.Profile;
  const int C = static_cast<int>(prof.Times.size());
  for (int k = 0; k < 2; ++k) {
    if (CurvePlotKinds[k] != Kind) continue;
    auto& calc = CalculatedSeries[k];
    if (Clear)
      for (ChartSeries* s : calc) s->Clear();
    if (!st->ComponentUsed[Kind]) continue;
    const int R = std::min({static_cast<int>(calc.size()), static_cast<int>(st->Data[Kind].size()),
                            static_cast<int>(st->Calc[Kind].size())});
    for (int i = 0; i < R; ++i) {
      ChartSeries* s = calc[i];
      const arofdoubleM& d = st->Data[Kind][i];
      const arofdoubleM& cv = st->Calc[Kind][i];
      const int n = std::min({C, static_cast<int>(d.size()), static_cast<int>(cv.size())});
      // A calculated value is drawn and counted only where a measured one exists to compare it
      // with.
      auto both = [&](int j) { return d[j] != MissingValue && cv[j] != MissingValue; };
      ChartColor running = s->SeriesColor;
      double sum = 0.0;
      int count = 0, p = -1;
      for (int j = 0; j < n; ++j) {
        if (!both(j)) continue;
        // The relative misfit uses the larger of the two sizes: 10 against 8 gives 2 / 10 = 0.2.
        // The tiny addend avoids 0 / 0 when both are zero. It works on the stored values, not on
        // the display values.
        sum += std::fabs(d[j] - cv[j]) / (std::max(std::fabs(d[j]), std::fabs(cv[j])) + 1e-15);
        ++count;
        // The gaps and shades follow the observed curve.
        const ChartColor color = SweepColor(prof, d, j, std::min(C, static_cast<int>(d.size())), running);
        ++p;
        const double v = StationDisplayValue(Station, Kind, i, j, cv[j], project_);
        // Here p counts drawn points, not channels: with values at channels 0, 2 and 3 it runs 0,
        // 1, 2. Points beyond the present count are appended even without Clear.
        if (Clear || p >= s->Count())
          s->AddXY(ShiftedTime(i, prof.Times[j]), v, QString(), color);
        else
          s->SetYValue(p, v);
      }
      // The first point shows the mean misfit in percent: misfits of 0.2 and 0 give 10. From two
      // points on it cannot collide with the receiver name on the last point.
      if (count > 0 && s->Count() >= 2) s->SetLabel(0, QText(FloatToStrFixed(100.0 * sum / count, 0, true)));
    }
    if (calc.size() > 1 && DataKindCurveMode[Kind] == 2)
      for (size_t i = 0; i < calc.size(); ++i)
        if (calc[i]->Count() > 0) calc[i]->SetLabel(calc[i]->Count() - 1, QText("chn" + std::to_string(i + 1)));
  }
  for (int k = 0; k < 2; ++k)
    for (ChartSeries* s : CalculatedSeries[k]) s->ShowInLegend = s->Count() > 0;
  Repaint();
}

ChartAxis& TMultiCurvePlot::AxisOf(int Axis) {
  return Axis == 0 ? BottomAxis() : Axis == 1 ? LeftAxis() : RightAxis();
}

// lo and hi are written only when a usable point is found; on false the caller's values are
// untouched.
bool TMultiCurvePlot::AxisRange(int Axis, double& lo, double& hi) {
  if (!HasData) return false;
  ChartAxis& a = AxisOf(Axis);
  bool any = false;
  for (int i = 0; i < SeriesCount(); ++i) {
    ChartSeries* s = Series(i);
    if (!s->Active() || s->Count() == 0) continue;
    // A value axis looks at the curves attached to its own side, the time axis at those of both
    // sides.
    if (Axis != 0 && s->VertAxis != a.Side()) continue;
    if (Axis == 0 ? s->ExcludeFromAutoX : s->ExcludeFromAutoY) continue;
    for (int k = 0; k < s->Count(); ++k) {
      const double v = Axis == 0 ? s->XValue(k) : s->YValue(k);
      // Zero and negative values have no place on a logarithmic axis and would spoil its lower
      // end.
      if (!std::isfinite(v) || (a.Logarithmic() && v <= 0)) continue;
      if (!any) lo = hi = v;
      lo = std::min(lo, v);
      hi = std::max(hi, v);
      any = true;
    }
  }
  return any;
}

void TMultiCurvePlot::ScaleAxis(int Axis) {
  if (Axis < 0 || Axis > 2 || !HasData) return;
  double lo = 0, hi = 0;
  bool any = AxisRange(Axis, lo, hi);
  if (JoinedScales)
    for (TMultiCurvePlot* l : LinkedPlots) {
      double a, b;
      if (l && l->HasData && l->AxisRange(Axis, a, b)) {
        // If this plot has no points, the linked range is the start; otherwise the initial zeros
        // would enter the minimum.
        if (!any) lo = a, hi = b;
        lo = std::min(lo, a);
        hi = std::max(hi, b);
        any = true;
      }
    }
  if (!any) return;
  auto apply = [&](TMultiCurvePlot* c) {
    ChartAxis& a = c->AxisOf(Axis);
    a.SavedMinimum = lo;
    a.SavedMaximum = hi;
    a.UseSavedRange = true;
    a.AdjustRange();
    c->Repaint();
  };
  apply(this);
  if (JoinedScales)
    for (TMultiCurvePlot* l : LinkedPlots)
      if (l && l->HasData) apply(l);
}

void TMultiCurvePlot::CopyLinkedSettings(TMultiCurvePlot& From, TMultiCurvePlot& To) {
  for (auto side : {AxisSide::Left, AxisSide::Right, AxisSide::Top, AxisSide::Bottom})
    CopyAxisSettings(From.Axis(side), To.Axis(side));
  for (int k = 0; k < 2; ++k) {
    // Linked stations can have different receiver counts. Curves are paired by index, and those
    // beyond the shorter list keep their look.
    for (size_t i = 0; i < From.ObservedSeries[k].size() && i < To.ObservedSeries[k].size(); ++i)
      CopySeriesStyle(From.ObservedSeries[k][i], To.ObservedSeries[k][i]);
    for (size_t i = 0; i < From.CalculatedSeries[k].size() && i < To.CalculatedSeries[k].size(); ++i)
      CopySeriesStyle(From.CalculatedSeries[k][i], To.CalculatedSeries[k][i]);
  }
}

void TMultiCurvePlot::SyncLinkedPlots() {
  for (TMultiCurvePlot* l : LinkedPlots)
    if (l) CopyLinkedSettings(*this, *l);
  // Scaling comes after the copying, so the ranges fitted to the points are what the axes end up
  // with.
  for (int a = 0; a < 3; ++a) ScaleAxis(a);
  Repaint();
  for (TMultiCurvePlot* l : LinkedPlots)
    if (l) l->Repaint();
}

namespace {

// The plot's options in the settings file, the same keys both ways (the
// label style under its old and its newer key; the newer one wins on loading).
void OptionKeys(TMultiCurvePlot& P, SettingsKeys& K) {
  K.Int("labelstyle", P.LabelStyle);
  K.Int("percentdivision", P.CurveShiftPercent);
  K.Int("LabelStyle" + std::to_string(ProgramStyle), P.LabelStyle);
  K.Bool("ShowWeights", P.ShowWeights);
}

}  // namespace

void TMultiCurvePlot::SaveSettings() {
  if (PlotIndex != 0) return;
  // The group name contains ProgramStyle, so each style has its own options. The flag true writes;
  // LoadSettings passes false to read with the same key list.
  ExchangeSettings("MCPoptions" + std::to_string(ProgramStyle), true, [this](SettingsKeys& k) { OptionKeys(*this, k); });
}

void TMultiCurvePlot::LoadSettings() {
  // The defaults from the class declaration then stay in force.
  if (IgnoreStoredSettings) return;
  ExchangeSettings("MCPoptions" + std::to_string(ProgramStyle), false,
                   [this](SettingsKeys& k) { OptionKeys(*this, k); });
}

QString TMultiCurvePlot::MarksTipText(ChartSeries& series, int index) const {
  if (index < 0 || index >= series.Count()) return {};
  // X is the time as drawn, including the receiver's shift.
  return QText(FloatToStrFixed(series.XValue(index), 0, true) + " " + FloatToStrFixed(series.YValue(index), 0, true));
}

void TMultiCurvePlot::paintEvent(QPaintEvent* e) {
  // The chart is painted first so that the circle lies on top. Our own painter is opened after
  // that, as Qt allows one active painter on a widget at a time.
  Chart::paintEvent(e);
  if (!CursorActive) return;
  // The circle of the Alt-click edits.
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(Qt::NoBrush);
  // HitRadius is the radius in both directions, so a value of 10 draws a circle 20 pixels wide.
  p.drawEllipse(MousePos, HitRadius, HitRadius);
}

void TMultiCurvePlot::ChartMenuClick(int Item) {
  auto& plots = project_.CurvePlots;
  const int count = std::clamp(project_.CurvePlotCount, 0, 3);
  // Runs an action on the window's plots, and on this plot as well if it is not among them, so a
  // plot outside the window still obeys its own menu.
  auto each = [&](auto f) {
    bool any = false;
    for (int i = 0; i < count; ++i)
      if (plots[i]) {
        f(*plots[i]);
        any = any || plots[i] == this;
      }
    if (!any) f(*this);
  };
  if (Item == 0) {
    ChartPrintPreview(*this);
  } else if (Item == 4) {
    ShowChartSetup(project_, this);
  } else if (Item == 2) {
    // The new state is worked out once, from the plot whose menu was used. Toggling plot by plot
    // would keep unequal plots unequal.
    const bool on = !ShowWeights;
    each([&](TMultiCurvePlot& c) {
      c.ShowWeights = on;
      // Weight labels are made while the observed points are filled in, so a repaint alone would
      // not show or hide them.
      for (int k = 0; k < 2; ++k)
        if (CurvePlotKinds[k] >= 0) c.FillObservedCurves(CurvePlotKinds[k]);
    });
  } else if (Item == 3) {
    const bool on = !Legend.Visible;
    each([&](TMultiCurvePlot& c) {
      c.Legend.Visible = on;
      c.Repaint();
    });
  }
}

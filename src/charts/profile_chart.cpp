/*
 * Draws one kind of data along the profile, with station position on the X axis and one graph for
 * each time, or for each receiver when there is at most one time. The constructor sets up axes,
 * mouse hooks, menus and stored styles; SetProfileData then marks the data as present, and without
 * it Rebuild and RedrawGraphs return at once. Rebuild makes the graphs and RedrawGraphs fills them
 * from the project. Observed and calculated graphs are parallel lists, so one index means the same
 * time or receiver in both, and remembered_ holds which of them the legend shows.
 */
#include "charts/profile_chart.h"

#include <QColor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QToolTip>
#include <algorithm>
#include <cmath>

#include "chartkit/chart_text.h"
#include "charts/curve_series.h"
#include "charts/ini_chart_store.h"
#include "charts/multi_curve_plot.h"
#include "charts/view_refresh.h"
#include "charts/view_state.h"
#include "core/command_failure.h"
#include "core/globals.h"
#include "core/missing_value.h"
#include "core/number_text.h"
#include "core/prompt.h"
#include "core/services.h"
#include "core/settings.h"
#include "core/settings_keys.h"
#include "core/station_ops.h"
#include "core/undo.h"
#include "uikit/widget_text.h"

namespace {


// Graph colours run from red (first channel) through the spectrum to blue.
const char* kSums[6] = {"dU1", "d2U1", "dU2", "d2U2", "dU3", "d2U3"};

}  // namespace

// The order matters here: defaults are set and remembered first, and the stored settings are
// loaded over them. Kind 1 is preferred when the profile has it, and Kind has to be set before
// LoadSettings, since it is part of the section name.
TProfileChart::TProfileChart(po& project, QWidget* parent) : Chart(parent), project_(project) {
  Kind = project_.Profile.DataKindPresent[1] ? 1 : 0;
  resize(783, 324);
  AllowZoom = AllowPanning = true;
  PlotColor = kColorWhite;
  BackColor = kColorWhite;
  MarginLeft = 4;
  MarginRight = 9;
  MarginTop = 3;
  MarginBottom = 1;
  Legend.Visible = true;
  Legend.CheckBoxes = true;
  Legend.Font.Size = 7;
  // Many gates or frequencies give more graphs than the legend can hold.
  Legend.ScrollBar.Visible = true;
  Legend.ScrollBar.Pen.Color = ChartRgb(100, 100, 100);
  Title.Visible = true;
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  ChartAxis& b = BottomAxis();
  b.Automatic = true;
  b.SetLogarithmic(false);
  b.AxisPen.Color = kColorBlack;
  b.LabelsFont.Name = DefaultFontName;
  b.LabelsFont.Size = DefaultFontSize;
  b.MinorTickCount = 1;
  b.TickLength = 5;
  b.TickInnerLength = 2;
  b.LabelsOnAxis = false;
  b.RoundedLimits = b.ResetLogFormat = true;
  b.Grid.Visible = false;
  b.StartPosition = 1;
  b.EndPosition = 99;
  b.TitleCaption = "<font name=arial>X<font name=arial size=-2>m";
  b.TitleCorner = true;
  b.TitlePosition = 3;
  b.TitleAngle = 0;
  ChartAxis& l = LeftAxis();
  l.Automatic = true;
  l.RoundedLimits = l.ResetLogFormat = true;
  l.AxisPen.Color = kColorBlack;
  l.MinorTickCount = 0;
  l.StartPosition = 5;
  l.EndPosition = 95;
  l.Grid.Visible = false;
  l.TickLength = 5;
  l.TickInnerLength = 2;
  l.TitleAngle = 0;
  l.Increment = 0;
  l.LabelsFont.Name = DefaultFontName;
  l.LabelsFont.Size = DefaultFontSize;
  RightAxis().Visible = TopAxis().Visible = false;

  StationSeries = AddSeries(SeriesKind::Point);
  StationSeries->ShowInLegend = false;
  StationSeries->Cursor = kCursorHandPoint;
  StationSeries->Pointer.Style = psDownTriangle;
  StationSeries->Pointer.HorizSize = StationSeries->Pointer.VertSize = 3;
  StationSeries->Pointer.Color = kColorWhite;
  StationSeries->Pointer.Pen.Color = kColorDefault;
  StationSeries->ColorEachPoint = true;
  // The triangles sit at the axis maximum, so letting them take part in the automatic scale would
  // tie the scale to its own result.
  StationSeries->ExcludeFromAutoY = true;
  StationSeries->Marks.Visible = true;
  StationSeries->Marks.Transparent = true;
  StationSeries->Marks.Frame.Visible = false;
  StationSeries->Marks.Font.Size = 6;
  StationSeries->Marks.ArrowLength = 4;
  StationSeries->Marks.Thin = true;
  StationSeries->AddValueList("ind1");
  // The built-in look is remembered before the stored style replaces it.
  StationSeries->RememberStyle();
  LoadSeriesStyle(ProgramChartStore(), std::to_string(ProgramStyle) + "PC_ss", StationSeries);
  // Set again because the style just loaded may have switched it off; RedrawGraphs relies on
  // thinning, as it labels stations with their full names.
  StationSeries->Marks.Thin = true;

  OnMouseDown = [this](Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y) { ChartMouseDown(b, m, x, y); };
  OnMouseMove = [this](Qt::KeyboardModifiers m, int x, int y) { ChartMouseMove(m, x, y); };
  OnMouseUp = [this](Qt::MouseButton b, Qt::KeyboardModifiers m, int x, int y) { ChartMouseUp(b, m, x, y); };
  OnSeriesIndexClick = [this](Chart&, ChartSeries& s, int i, Qt::MouseButton b, Qt::KeyboardModifiers m, int x,
                              int y) { SeriesClick(s, i, b, m, x, y); };
  OnKey = [this](int key, Qt::KeyboardModifiers m) { return KeyDown(key, m); };
  OnWheel = [this](int delta, Qt::KeyboardModifiers m, int x, int y) { return Wheel(delta, m, x, y); };
  OnAxisMenuAction = [this](ChartAxis&) { RedrawGraphs(); };
  // The legend's check boxes choose the graphs shown; the calculated partner follows.
  OnLegendToggle = [this](Chart&) {
    // While one channel is shown alone, or the observed graphs are hidden, the active flags do not
    // reflect the user's choice. Copying them then would overwrite the remembered selection.
    if (ChannelSolo || !DrawObserved) return;
    remembered_.resize(ObservedGraphs.size(), true);
    for (size_t g = 0; g < ObservedGraphs.size(); ++g) remembered_[g] = ObservedGraphs[g]->Active();
    ApplyVisibility();
  };
  BuildMenus();
  SetupFamilies();
  RememberAxes();
  LoadAxesSettings(ProgramChartStore(), std::to_string(ProgramStyle) + "_pc");
  LoadSettings();
  // A starting value only: SetupLeftAxis sets the scale again from the data kind when
  // SetProfileData runs.
  LeftAxis().SetLogarithmic(TimeDomain);
}

TProfileChart::~TProfileChart() {
  // An exception that leaves a destructor ends the program, so a failed save is kept inside. The
  // key endings must match those used for loading in the constructor and in SetupFamilies.
  WithoutThrowing("saving the profile chart's settings", [this] {
    SaveSettings();
    ObservedFamily.SaveSettings(ProgramChartStore(), std::to_string(ProgramStyle) + "PC_os");
    CalculatedFamily.SaveSettings(ProgramChartStore(), std::to_string(ProgramStyle) + "PC_ts");
    SaveAxesSettings(ProgramChartStore(), std::to_string(ProgramStyle) + "_pc");
    SaveSeriesStyle(ProgramChartStore(), std::to_string(ProgramStyle) + "PC_ss", StationSeries);
  });
}

// Each pair of program style and data kind has its own section: style 2 with kind 1 gives
// "ProfGr2_1". A change of Kind therefore changes where the options are read and written.
std::string TProfileChart::SettingsSection() const {
  return "ProfGr" + std::to_string(ProgramStyle) + "_" + std::to_string(Kind);
}

namespace {

// The chart's options in the settings file, the same keys both ways.
void OptionKeys(TProfileChart& C, SettingsKeys& K) {
  K.Int("LabelStyle", C.LabelStyle);
  K.Bool("drawobs", C.DrawObserved);
  K.Bool("drawth", C.DrawCalculated);
}

}  // namespace

void TProfileChart::SaveSettings() {
  ExchangeSettings(SettingsSection(), true, [this](SettingsKeys& k) { OptionKeys(*this, k); });
}

void TProfileChart::LoadSettings() {
  // The options then keep the values they already have.
  if (IgnoreStoredSettings) return;
  ExchangeSettings(SettingsSection(), false, [this](SettingsKeys& k) { OptionKeys(*this, k); });
}

void TProfileChart::Popup(QMenu* menu, QPoint global) {
  // A PopupMenu hook, when set, takes over the showing of menus; otherwise Qt opens the menu and
  // returns without waiting for a choice.
  if (PopupMenu)
    PopupMenu(menu, global);
  else
    menu->popup(global);
}

// Runs from the constructor and again from SetProfileData. The weight menu is fixed and built
// once, while the chart menu is emptied and refilled, because its kind entries depend on the
// profile.
void TProfileChart::BuildMenus() {
  const auto add = AddMenuItem;
  if (!WeightMenu) {
    WeightMenu = new QMenu(this);
    const char* items[8][2] = {
        {"Set weight level", "Set user defined weight(0..1) for clicked graphic"},
        {"Set weight >>", "Set user defined weight(0..1) for all points lefter clicked point"},
        {"Set weight <<", "Set user defined weight(0..1) for all points righter clicked point"},
        {"-", ""},
        {"Delete level", "Remove clicked graphic"},
        {"Delete >>", "Remove all points lefter clicked point"},
        {"Delete <<", "Remove all points righter clicked point"},
        {"Set weight visible levels", "Set user defined weight(0..1) for all visible graphics"}};
    // The command number is the place in the table, and the separator uses up number 3. Moving a
    // row changes what WeightMenuClick receives.
    for (int i = 0; i < 8; ++i) {
      if (std::string(items[i][0]) == "-")
        WeightMenu->addSeparator();
      else
        add(WeightMenu, items[i][0], items[i][1], [this, i] { WeightMenuClick(i); });
    }
  }
  if (!ChartMenu)
    ChartMenu = new QMenu(this);
  else
    ChartMenu->clear();
  add(ChartMenu, "Setup", "Graphic settings for profile plot", [this] { ChartMenuClick(0); });
  add(ChartMenu, "Print preview", "", [this] { ChartMenuClick(1); });
  ChartMenu->addSeparator();
  // Clearing the menu deletes the actions it owns, so the kept pointer has to be renewed on each
  // build.
  calculatedItem_ = add(ChartMenu, "Display calculated", "Plots calculated data", [this] { ChartMenuClick(3); });
  calculatedItem_->setCheckable(true);
  add(ChartMenu, "Delete invisible", "Remove invisible graphics from project", [this] { ChartMenuClick(4); });
  ChartMenu->addSeparator();
  ChartMenu->addSeparator();
  kindItems_.clear();
  for (int j = 0; j < 2; ++j)
    if (ProfileChartEnabled[j] && project_.Profile.DataKindPresent[j]) {
      // Kind entries are numbered from 7 in the order they are added, and kindItems_ turns the
      // position back into a kind. If only kind 1 is available it gets item 7 and kindItems_[0] is
      // 1, so the item number alone does not tell the kind.
      const int item = 7 + static_cast<int>(kindItems_.size());
      add(ChartMenu, QText(DataKindNames[j] + " display"), "", [this, item] { ChartMenuClick(item); })
          ->setCheckable(true);
      kindItems_.push_back(j);
    }
  ChartMenu->addSeparator();
  receiverItem_ = add(ChartMenu, "Set active chn", "", [this] { ChartMenuClick(100); });
}

// Decides what a graph stands for. Twenty times give a graph for each time; one time with four
// receivers gives a graph for each receiver; one time with a single receiver stays in time mode,
// with one graph.
bool TProfileChart::ReceiverMode() const {
  const auto& prof = project_.Profile;
  return prof.Times.size() <= 1 && prof.ReceiverAbscissas.size() != 1;
}

// This must agree with the way RedrawGraphs numbers its graphs: points for a graph number beyond
// this count are dropped there.
int TProfileChart::GraphCount() const {
  const auto& prof = project_.Profile;
  return static_cast<int>(ReceiverMode() ? prof.ReceiverAbscissas.size() : prof.Times.size());
}

std::string TProfileChart::LeftAxisTitle(int Rx) const {
  const auto& st = project_.Profile.Stations;
  // With Setup.Mode 65 at the first station and kind 1, indexes 0 to 5 take their names from
  // kSums, so Rx 2 gives "dU2". Other cases use the kind's own label, with Kind clamped to a valid
  // index.
  if (!st.empty() && st[0].Setup.Mode == 65 && Kind == 1 && Rx >= 0 && Rx < 6) return kSums[Rx];
  return DataKindLabelsScaled[std::clamp(Kind, 0, 1)];
}

// Follows the same rule as LeftAxisTitle, but otherwise falls back to a number counted from 1, so
// index 0 reads "1".
std::string TProfileChart::ChannelName(int Rx) const {
  const auto& st = project_.Profile.Stations;
  if (!st.empty() && st[0].Setup.Mode == 65 && Kind == 1 && Rx >= 0 && Rx < 6) return kSums[Rx];
  return std::to_string(Rx + 1);
}

// Takes title, font and scale from the current kind, so it has to run again after Kind changes.
void TProfileChart::SetupLeftAxis() {
  ChartAxis& l = LeftAxis();
  l.TitleCaption = QText(LeftAxisTitle(Receiver));
  const std::string& font = DataKindFonts[std::clamp(Kind, 0, 1)];
  // Neither an empty font name nor "symbol" is used for the title; both give way to the default
  // font.
  l.TitleFont.Name = font.empty() || font == "symbol" ? DefaultFontName : font;
  l.TitleFont.Size = LegendFontSize;
  l.TitleCorner = true;
  l.TitlePosition = 4;
  const int scale = DataKindScale[std::clamp(Kind, 0, 1)];
  // Scale codes 0 and 2 mean a logarithmic axis, and the number format and exponent labels below
  // follow that choice.
  l.SetLogarithmic(scale == 0 || scale == 2);
  l.ValueFormat = l.Logarithmic() ? "0\"0\"e-0" : "#,##0.###";
  l.LabelsExponent = l.Logarithmic();
}

// Prepares the chart for the project's data but does not fill the graphs; that takes a Rebuild
// afterwards. If the profile lacks the current kind, kind 0 is used, and this comes first because
// the axis depends on it.
void TProfileChart::SetProfileData() {
  if (!project_.Profile.DataKindPresent[std::clamp(Kind, 0, 1)]) Kind = 0;
  HasData = true;
  SetupLeftAxis();
  BuildMenus();
}

// Finds the value list that holds a calculated point's station number. A negative search result
// becomes 0, so the returned index is never negative; DressGraph adds the list to graphs that lack
// it.
int CalculatedStationList(const ChartSeries& s) { return std::max(0, s.FindValueList("ind1")); }

// Gives both graph families their defaults first and lets the stored settings replace them at the
// end.
void TProfileChart::SetupFamilies() {
  for (multigraph* f : {&ObservedFamily, &CalculatedFamily}) {
    f->chart = this;
    f->SetDefaults();
    // A change in "Graphics setup" empties the graphs: the whole plot again.
    f->OnSetupChanged = [this] { Rebuild(); };
  }
  // The calculated graphs fill their pointers in the graph colour and are
  // drawn dotted, so that they read apart from the observed ones.
  CalculatedFamily.UsePointerColor = false;
  // A series without a chart serves as a scratch object: the style text is read into it, the pen
  // is made dotted, and the result is turned back into text.
  ChartSeries t(nullptr, SeriesKind::Line);
  SeriesStyleFromText(&t, CalculatedFamily.SeriesStyle);
  t.Pen.Style = psDot;
  // The dotted style becomes the default as well, so a return to the defaults does not make
  // calculated graphs look like observed ones.
  CalculatedFamily.SeriesStyle = CalculatedFamily.DefaultSeriesStyle = SeriesStyleToText(t);
  // Taken after the changes above, so that the default parameters include them.
  CalculatedFamily.DefaultParams = CalculatedFamily.ParamsToText();
  if (IgnoreStoredStyles) return;
  const std::string style = std::to_string(ProgramStyle);
  ObservedFamily.LoadSettings(ProgramChartStore(), style + "PC_os");
  CalculatedFamily.LoadSettings(ProgramChartStore(), style + "PC_ts");
}

// Applies what the chart needs whatever the family's style says. The checks before adding a list
// make repeated calls harmless to a series that already has it.
void TProfileChart::DressGraph(ChartSeries* s, bool observed) {
  s->ColorEachPoint = true;
  s->Pen.Color = kColorDefault;
  s->Cursor = observed ? kCursorHandPoint : 0;
  s->NoMenu = true;
  if (observed) {
    // RedrawGraphs stores five extra values with an observed point: upper and lower error bound,
    // station, receiver and channel. Lists are added only while there are fewer than five.
    for (const char* name : {"ind1", "ind2", "ind3"})
      if (s->ValueListCount() < 5 && s->FindValueList(name) < 0) s->AddValueList(name);
  } else {
    // A calculated point needs only its station number, by which UpdateCalculatedAtStation finds
    // it again.
    if (s->FindValueList("ind1") < 0) s->AddValueList("ind1");
    s->ShowInLegend = false;
  }
}

// Makes the graphs anew and then fills them. It also runs when the graphics setup changes, since
// that leaves the graphs empty.
void TProfileChart::Rebuild() {
  if (!HasData) return;
  const int n = GraphCount();
  // The pick refers to a graph that the rebuild below may replace.
  PickedGraph = nullptr;
  // Both families get the same count before they are rebuilt, because later code uses one index
  // for both lists without checking the second.
  CalculatedFamily.Count = ObservedFamily.Count = n;
  CalculatedFamily.Rebuild();
  ObservedFamily.Rebuild();
  CalculatedGraphs = CalculatedFamily.Series;
  ObservedGraphs = ObservedFamily.Series;
  for (ChartSeries* s : CalculatedGraphs) DressGraph(s, false);
  for (ChartSeries* s : ObservedGraphs) DressGraph(s, true);
  // The graphs chosen in the legend stay chosen while their number holds.
  if (static_cast<int>(remembered_.size()) != n) remembered_.assign(n, true);
  RedrawGraphs();
}

void TProfileChart::ApplyVisibility() {
  for (size_t i = 0; i < ObservedGraphs.size(); ++i) {
    // A graph with no remembered choice is shown. The calculated graph follows the choice of its
    // observed partner, but each family also has its own switch, so either can be hidden as a
    // whole.
    const bool shown = i < remembered_.size() ? remembered_[i] : true;
    ObservedGraphs[i]->SetActive(DrawObserved && shown);
    CalculatedGraphs[i]->SetActive(DrawCalculated && shown);
  }
}

// Refills the existing graphs from the project without creating new ones. The number of graphs
// must already fit the data, so a change in the number of times or receivers needs Rebuild
// instead.
void TProfileChart::RedrawGraphs() {
  if (!HasData) return;
  // The former lock state is kept and restored, so a caller that has already locked repainting
  // stays locked.
  const bool locked = ChartRepaintLocked;
  ChartRepaintLocked = true;
  const auto& prof = project_.Profile;
  const auto& stations = prof.Stations;
  const int ns = static_cast<int>(stations.size());
  const bool receiverMode = ReceiverMode();
  for (size_t i = 0; i < ObservedGraphs.size(); ++i) {
    ObservedGraphs[i]->Clear();
    ObservedGraphs[i]->Title = QString::number(i + 1);
    ObservedGraphs[i]->ErrorGates = true;
    CalculatedGraphs[i]->Clear();
  }
  // Rows may be shorter than the profile's times or receivers; a place outside them reads as
  // missing, which spares the callers their own range checks. The station index i is not checked
  // here.
  auto value = [&](int i, int r, int q) {
    const auto& d = stations[i].Data[Kind];
    if (r < 0 || r >= static_cast<int>(d.size()) || q < 0 || q >= static_cast<int>(d[r].size())) return MissingValue;
    return d[r][q];
  };
  auto add = [&](int graph, int i, int r, int q) {
    if (graph < 0 || graph >= static_cast<int>(ObservedGraphs.size())) return;
    const StationData& st = stations[i];
    const double v = value(i, r, q);
    // The test is made on the raw value, before the conversion for display, since a converted
    // marker might no longer equal MissingValue.
    if (v == MissingValue) return;
    // A station without the value next along the line ends the line here.
    const ChartColor color = i == ns - 1 || value(i + 1, r, q) != MissingValue ? kColorDefault : kColorNone;
    const double y = StationDisplayValue(i, Kind, r, q, v, project_);
    const auto& w = st.Weights[Kind];
    // A point with no stored weight is drawn with weight 1.0.
    const double weight = r < static_cast<int>(w.size()) && q < static_cast<int>(w[r].size()) ? w[r][q] : 1.0;
    double up = y, lo = y;
    ErrorBarBounds(Kind, up, lo, y, weight);
    // The order of these five values is a contract with the code that reads the lists by number:
    // bounds first, then station, receiver and channel.
    AppendObservedPoint(*ObservedGraphs[graph], st.Position, y, color, QString(),
                        {up, lo, static_cast<double>(i), static_cast<double>(r), static_cast<double>(q)});
    // Reached only when the observed value exists, so no calculated point appears without a
    // measured one. It takes the same colour, so both lines break at the same stations.
    const auto& calc = st.Calc[Kind];
    if (DrawCalculated && r < static_cast<int>(calc.size()) && q < static_cast<int>(calc[r].size()) &&
        calc[r][q] != MissingValue) {
      ChartSeries* c = CalculatedGraphs[graph];
      const int k = c->AddXY(st.Position, StationDisplayValue(i, Kind, r, q, calc[r][q], project_), QString(), color);
      c->ValueList(CalculatedStationList(*c))[k] = i;
    }
  };
  for (int i = 0; i < ns; ++i) {
    if (!stations[i].ComponentUsed[Kind]) continue;
    const int rows = static_cast<int>(stations[i].Data[Kind].size());
    if (!receiverMode) {
      if (Receiver >= rows) continue;
      for (int q = 0; q < static_cast<int>(prof.Times.size()); ++q) add(q, i, Receiver, q);
    } else {
      // Here a graph is a receiver. The maximum with 1 makes a profile without any times still
      // read its single column 0.
      for (int j = 0; j < rows && j < static_cast<int>(ObservedGraphs.size()); ++j)
        for (int q = 0; q < std::max<int>(1, static_cast<int>(prof.Times.size())); ++q) add(j, i, j, q);
    }
  }
  const std::string prefix = receiverMode ? "chn" : "t";
  for (size_t i = 0; i < ObservedGraphs.size(); ++i) {
    ChartSeries* s = ObservedGraphs[i];
    const int n = s->Count();
    if (n == 0 || LabelStyle == 3) continue;
    // Style 0 labels the first point and style 1 staggers the labels, with graph i labelled at its
    // point i or at the last one if it is shorter: the graph with index 4 uses point 4 of 10 but
    // point 2 of 3. Style 3 has no labels, and other values label the last point.
    const int at = LabelStyle == 0 ? 0 : LabelStyle == 1 ? (n > static_cast<int>(i) ? static_cast<int>(i) : n - 1) : n - 1;
    s->SetLabel(at, QText(prefix + std::to_string(i + 1)));
  }
  // In solo mode the active flags belong to that mode and are left as they are.
  if (!ChannelSolo) ApplyVisibility();
  // The station triangles along the top edge (their height follows the axis
  // when it is drawn).
  StationSeries->Clear();
  for (int i = 0; i < ns; ++i) {
    // The whole name: marks that would cover each other are thinned instead.
    const int idx = StationSeries->AddXY(stations[i].Position, LeftAxis().Maximum, QText(stations[i].Title),
                                         i == HighlightedStation ? ChartRgb(255, 0, 0) : kColorBlack);
    // List 0 ties a triangle to its station index; it is brought to the number of points before
    // the write so that idx is a valid place.
    StationSeries->ValueList(0).resize(idx + 1);
    StationSeries->ValueList(0)[idx] = i;
  }
  for (ChartSeries* s : ObservedGraphs) s->ShowInLegend = s->Count() > 0;
  ChartRepaintLocked = locked;
  // The new ranges may change the axis maximum after the triangles were placed, in which case
  // paintEvent moves them to the new top edge.
  AdjustAllRanges();
  Repaint();
}

// Refreshes the calculated points of a single station in place, which avoids refilling all graphs
// when only that station's calculation changed.
void TProfileChart::UpdateCalculatedAtStation(int N) {
  if (!HasData || !DrawCalculated || N < 0 || N >= static_cast<int>(project_.Profile.Stations.size())) return;
  const StationData& st = project_.Profile.Stations[N];
  if (!st.ComponentUsed[Kind]) return;
  const bool locked = ChartRepaintLocked;
  ChartRepaintLocked = true;
  auto update = [&](int graph, int r, int q) {
    if (graph < 0 || graph >= static_cast<int>(CalculatedGraphs.size())) return;
    const auto& d = st.Data[Kind];
    const auto& c = st.Calc[Kind];
    // The rule is the same as in RedrawGraphs: both the observed and the calculated value must
    // exist. The sizes are tested before the rows are read.
    if (r >= static_cast<int>(d.size()) || r >= static_cast<int>(c.size()) || q >= static_cast<int>(d[r].size()) ||
        q >= static_cast<int>(c[r].size()) || d[r][q] == MissingValue || c[r][q] == MissingValue)
      return;
    const double v = StationDisplayValue(N, Kind, r, q, c[r][q], project_);
    ChartSeries* s = CalculatedGraphs[graph];
    const int list = CalculatedStationList(*s);
    // Points are matched by station number rather than by position, because stations without a
    // value have no point: if station 1 is missing, station 2 is point 1.
    for (int i = 0; i < s->Count(); ++i)
      if (static_cast<int>(s->ListValue(list, i)) == N) {
        s->SetYValue(i, v);
        return;
      }
    // The graph has no point for this station yet, so one is added and tagged with the station
    // number for the next update.
    const int k = s->AddXY(st.Position, v);
    s->ValueList(list)[k] = N;
  };
  const int C = static_cast<int>(project_.Profile.Times.size());
  if (!ReceiverMode()) {
    for (int q = 0; q < C; ++q) update(q, Receiver, q);
  } else {
    // Receiver mode implies at most one time, so this outer loop runs once and a graph has a
    // single point for each station.
    for (int q = 0; q < std::max(1, C); ++q)
      for (int j = 0; j < static_cast<int>(st.Data[Kind].size()); ++j) update(j, j, q);
  }
  ChartRepaintLocked = locked;
  Repaint();
}

// RedrawGraphs adds one triangle for each station in order, so the point index equals the station
// index. N is remembered so that later redraws keep the colour; an N that matches no station
// leaves them all black.
void TProfileChart::HighlightStation(int N) {
  HighlightedStation = N;
  for (int i = 0; i < StationSeries->Count(); ++i)
    StationSeries->SetValueColor(i, i == N ? ChartRgb(255, 0, 0) : kColorBlack);
  StationSeries->Marks.FirstMark = N;
  Repaint();
}

// Changes the project's data, not just the view: values of hidden graphs become MissingValue and
// their weights 0. Nothing is erased from the rows, so the indexes of the remaining points hold.
// Only the current kind is touched and, in time mode, only the current receiver.
void TProfileChart::DeleteInvisibleGraphs() {
  auto& stations = project_.Profile.Stations;
  const bool receiverMode = ReceiverMode();
  for (size_t g = 0; g < ObservedGraphs.size(); ++g) {
    // With DrawObserved off, all graphs count as invisible, whatever the legend shows.
    if (DrawObserved && ObservedGraphs[g]->Active()) continue;
    for (StationData& st : stations) {
      // Data, calculated values and weights may differ in size, so each table is checked on its
      // own.
      auto clear = [&](int r, int q) {
        for (CurveSet* set : {&st.Data, &st.Calc}) {
          auto& rows = (*set)[Kind];
          if (r < static_cast<int>(rows.size()) && q < static_cast<int>(rows[r].size())) rows[r][q] = MissingValue;
        }
        auto& w = st.Weights[Kind];
        if (r < static_cast<int>(w.size()) && q < static_cast<int>(w[r].size())) w[r][q] = 0.0;
      };
      if (!receiverMode) {
        clear(Receiver, static_cast<int>(g));
      } else if (g < st.Data[Kind].size()) {
        for (size_t q = 0; q < st.Data[Kind][g].size(); ++q) clear(static_cast<int>(g), static_cast<int>(q));
      }
    }
  }
  RedrawAllDataWindows(project_, -1, false);
}

QString TProfileChart::MarksTipText(ChartSeries& series, int index) const {
  if (index < 0 || index >= series.Count()) return {};
  if (&series == StationSeries) return series.Label(index);
  std::string t = FloatToStrFixed(series.XValue(index), 0, true) + " " + FloatToStrFixed(series.YValue(index), 0, true);
  if (!ReceiverMode()) {
    // In time mode a graph's index is also its time's index, so finding the series in either list
    // gives the time to append. In receiver mode the text stays at the two coordinates.
    for (size_t g = 0; g < ObservedGraphs.size(); ++g)
      if ((ObservedGraphs[g] == &series || CalculatedGraphs[g] == &series) && g < project_.Profile.Times.size())
        t.append(" ").append(FloatToStrFixed(project_.Profile.Times[g], 1, true));
  }
  return QText(t);
}

void TProfileChart::paintEvent(QPaintEvent* e) {
  // The triangles stay on the top edge after zooming and rescaling.
  if (StationSeries->Count() > 0 && StationSeries->YValue(0) != LeftAxis().Maximum) {
    // Moving the points could ask for another repaint in the middle of this one, so repainting is
    // locked meanwhile. Testing the first triangle is enough, as they share one height.
    const bool locked = ChartRepaintLocked;
    ChartRepaintLocked = true;
    for (int i = 0; i < StationSeries->Count(); ++i) StationSeries->SetYValue(i, LeftAxis().Maximum);
    ChartRepaintLocked = locked;
  }
  Chart::paintEvent(e);
  // The circle is painted after the chart, so that it lies on top, and its radius is HitRadius in
  // pixels.
  if (!CursorActive) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 1));
  p.drawEllipse(MousePos, HitRadius, HitRadius);
}

#include "charts/window_layout.h"

#include <QPointer>
#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "charts/data_table.h"
#include "charts/model_chart.h"
#include "charts/multi_curve_plot.h"
#include "charts/profile_chart.h"
#include "charts/three_window.h"
#include "charts/view_refresh.h"
#include "charts/view_state.h"
#include "core/command_failure.h"
#include "core/globals.h"
#include "core/ini_file.h"
#include "core/number_text.h"
#include "core/open_progress.h"
#include "core/prompt.h"
#include "core/settings.h"
#include "forward/app_res.h"
#include "sections/ui/model_section.h"

std::vector<TThreeWindow*> ChartWindows;
TTableForm* ModelTableForm = nullptr;

namespace {

LayoutHost* host = nullptr;

QMdiSubWindow* AddFrame(QWidget* w) {
  if (!host || !host->MdiArea()) return nullptr;
  QMdiSubWindow* f = host->MdiArea()->addSubWindow(w);
  f->setAttribute(Qt::WA_DeleteOnClose, false);
  f->show();
  return f;
}

// The widget whose geometry the layout keeps: the frame in an MDI area, else the window itself.
QWidget* Outer(QWidget* w) {
  QMdiSubWindow* f = FrameOf(w);
  return f ? static_cast<QWidget*>(f) : w;
}

int StateOf(QWidget* w) {
  const Qt::WindowStates s = Outer(w)->windowState();
  return s & Qt::WindowMaximized ? 2 : s & Qt::WindowMinimized ? 1 : 0;
}

// Only a real change of the minimised / maximised state is applied, and the
// other state flags (the active frame) are kept: an MDI frame told to become
// "normal" when it already is jumps back to a stale restore geometry.
void SetState(QWidget* w, int s) {
  if (StateOf(w) == s) return;
  QWidget* o = Outer(w);
  Qt::WindowStates st = o->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
  if (s == 2)
    st |= Qt::WindowMaximized;
  else if (s == 1)
    st |= Qt::WindowMinimized;
  o->setWindowState(st);
}

void SetBounds(QWidget* w, int l, int t, int wd, int h) {
  Outer(w)->setGeometry(l, t, std::max(1, wd), std::max(1, h));
}

std::string StyleKey(const std::string& rest) { return "Style" + std::to_string(ProgramStyle) + rest; }

// The parts of a layout built during an open: the frames, the line window's
// panes, the station window's panes, the pseudo-sections, the profile charts,
// the model section and the first station shown. -1: no such build under way.
constexpr int kLayoutSteps = 7;
int layoutStep = -1;

// A layout built while an open sets up its project. Its chart windows are
// not painted until the layout is whole: the window runs its messages
// between the parts, and a section or chart half set up must not be drawn.
class OpenLayoutBuild {
 public:
  OpenLayoutBuild() : active_(layoutStep < 0 && OpenSetUpUnderWay()) {
    if (!active_) return;
    layoutStep = 0;
    area_ = host ? host->MdiArea() : nullptr;
    if (area_) area_->setUpdatesEnabled(false);
  }
  ~OpenLayoutBuild() {
    if (!active_) return;
    layoutStep = -1;
    if (area_) area_->setUpdatesEnabled(true);
  }
  OpenLayoutBuild(const OpenLayoutBuild&) = delete;
  OpenLayoutBuild& operator=(const OpenLayoutBuild&) = delete;

 private:
  bool active_;
  QPointer<QMdiArea> area_;
};

}  // namespace

bool LayoutStepDone() {
  if (layoutStep < 0) return true;
  layoutStep = std::min(layoutStep + 1, kLayoutSteps);
  OpenSetUpStep(static_cast<size_t>(layoutStep), kLayoutSteps);
  return !OpenSetUpStopped();
}

namespace {
// The layout is whole: its last step reads 100 % even when a line of one
// station had no sections to fill.
bool LastLayoutStepDone() {
  if (layoutStep >= 0) layoutStep = kLayoutSteps - 1;
  return LayoutStepDone();
}
}  // namespace

void SetLayoutHost(LayoutHost* h) { host = h; }
LayoutHost* CurrentLayoutHost() { return host; }

QRect ScaleFrameGeometry(const QRect& r, const QSize& from, const QSize& to) {
  if (from.width() <= 0 || from.height() <= 0) return r;
  const double sx = static_cast<double>(to.width()) / from.width();
  const double sy = static_cast<double>(to.height()) / from.height();
  // Edges are scaled, not sizes, so frames that touched stay touching.
  const int left = static_cast<int>(std::lround(r.left() * sx));
  const int top = static_cast<int>(std::lround(r.top() * sy));
  const int right = static_cast<int>(std::lround((r.left() + r.width()) * sx));
  const int bottom = static_cast<int>(std::lround((r.top() + r.height()) * sy));
  return QRect(left, top, std::max(1, right - left), std::max(1, bottom - top));
}

void FollowAreaResize(QMdiArea* area, const QSize& from, const QSize& to) {
  if (!area || !from.isValid() || from.isEmpty() || !to.isValid() || to.isEmpty() || from == to) return;
  for (QMdiSubWindow* f : area->subWindowList()) {
    if (f->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)) continue;
    f->setGeometry(ScaleFrameGeometry(f->geometry(), from, to));
  }
}

bool FramesInsideArea(QMdiArea* area) {
  if (!area) return true;
  const QRect inside = area->viewport()->rect();
  for (QMdiSubWindow* f : area->subWindowList())
    if (f->isVisible() && !(f->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)) &&
        !inside.contains(f->geometry()))
      return false;
  return true;
}

QMdiSubWindow* FrameOf(QWidget* w) { return w ? qobject_cast<QMdiSubWindow*>(w->parentWidget()) : nullptr; }

void SetModelTableWindowCaption(const std::string& text) {
  if (ModelTableForm) ModelTableForm->SetCaption(QString::fromStdString(text));
}

int AskStationChartCount(int Max, int Current) { return AskLinkedChartCount("ModelCurves plot", Max, Current); }

int AskLinkedChartCount(const std::string& KindName, int Max, int Current) {
  while (true) {
    const auto a = CurrentPrompt().InputText("Choose new " + KindName + " number",
                                             "Enter value from 1 to " + std::to_string(Max), std::to_string(Current));
    if (!a) return Current;
    const double v = StrToFloatOrMissing(*a, false, 0, 0);
    if (v == MissingValue) continue;
    const int n = static_cast<int>(std::nearbyint(v));
    if (n >= 1 && n <= Max) return n;
  }
}

void SaveWindowLayout() {
  if (ChartWindows.empty() || !ModelTableForm) return;
  IniFile ini(SettingsFile());
  if (!ini.Load()) return;
  const std::string sec = ProgramTitle;
  ini.WriteString(sec, StyleKey(""), "Present");
  ini.WriteInteger(sec, StyleKey("WindowState"), StateOf(ModelTableForm));
  SetState(ModelTableForm, 0);
  ini.WriteInteger(sec, StyleKey("NumbWin"), static_cast<int>(ChartWindows.size()) - 1);
  const QRect t = Outer(ModelTableForm)->geometry();
  ini.WriteInteger(sec, StyleKey("Tableleft"), t.left());
  ini.WriteInteger(sec, StyleKey("Tabletop"), t.top());
  ini.WriteInteger(sec, StyleKey("Tablewidth"), t.width());
  ini.WriteInteger(sec, StyleKey("Tableheight"), t.height());
  for (TThreeWindow* w : ChartWindows) {
    const std::string k = "Window" + std::to_string(w->LayoutSlot);
    ini.WriteInteger(sec, StyleKey(k + "WindowState"), StateOf(w));
    SetState(w, 0);
    const QRect r = Outer(w)->geometry();
    ini.WriteInteger(sec, StyleKey(k + "left"), r.left());
    ini.WriteInteger(sec, StyleKey(k + "top"), r.top());
    ini.WriteInteger(sec, StyleKey(k + "width"), r.width());
    ini.WriteInteger(sec, StyleKey(k + "height"), r.height());
    ini.WriteInteger(sec, StyleKey(k + "orientation"), w->Orientation);
    ini.WriteInteger(sec, StyleKey(k + "Number"), w->VisibleCount);
  }
  ini.UpdateFile();
}

bool LoadWindowLayout() {
  if (ChartWindows.empty()) return false;
  IniFile ini(SettingsFile());
  if (!ini.Load()) return false;
  const std::string sec = ProgramTitle;
  if (ini.ReadString(sec, StyleKey(""), "") != "Present") return false;
  if (ModelTableForm) {
    const QRect t = Outer(ModelTableForm)->geometry();
    SetBounds(ModelTableForm, ini.ReadInteger(sec, StyleKey("Tableleft"), t.left()),
              ini.ReadInteger(sec, StyleKey("Tabletop"), t.top()),
              ini.ReadInteger(sec, StyleKey("Tablewidth"), t.width()),
              ini.ReadInteger(sec, StyleKey("Tableheight"), t.height()));
    SetState(ModelTableForm, ini.ReadInteger(sec, StyleKey("WindowState"), StateOf(ModelTableForm)));
  }
  for (TThreeWindow* w : ChartWindows) {
    const std::string k = "Window" + std::to_string(w->LayoutSlot);
    const QRect r = Outer(w)->geometry();
    SetBounds(w, ini.ReadInteger(sec, StyleKey(k + "left"), r.left()),
              ini.ReadInteger(sec, StyleKey(k + "top"), r.top()),
              ini.ReadInteger(sec, StyleKey(k + "width"), r.width()),
              ini.ReadInteger(sec, StyleKey(k + "height"), r.height()));
    w->ArrangePanes(ini.ReadInteger(sec, StyleKey(k + "orientation"), 0));
    SetState(w, ini.ReadInteger(sec, StyleKey(k + "WindowState"), StateOf(w)));
    const int number = ini.ReadInteger(sec, StyleKey(k + "Number"), w->VisibleCount);
    // A count outside 1..3 can only come from a hand-edited file: taken as absent.
    if (number >= 1 && number <= 3) w->VisibleCount = number;
    // Before its panes exist a window cannot be arranged; the stored
    // orientation is then what its panes are built with.
    w->Orientation = ini.ReadInteger(sec, StyleKey(k + "orientation"), w->Orientation);
  }
  return true;
}

namespace {
// A station chart needs this height for a plot between its axes, titles and
// caption that can be read and clicked; the station window's frame title
// and button bar take the chrome.
constexpr int kLeastStationChartHeight = 180;
constexpr int kStationWindowChrome = 45;
}  // namespace

void TileWindows(int Mode) {
  WindowTileMode = Mode;
  int L = 0, S = 0;
  for (TThreeWindow* w : ChartWindows) {
    SetState(w, 0);
    (w->Role == 0 ? L : S)++;
  }
  if (ModelTableForm && Outer(ModelTableForm)->isVisible()) SetState(ModelTableForm, 0);
  if (Mode != 0 && Mode != 1) return;
  const int H = (host ? host->UsableHeight() : 600) - L - S - 2;
  const int W = (host ? host->UsableWidth() : 800) - L - S - 2;
  TThreeWindow* line = nullptr;
  TThreeWindow* station = nullptr;
  for (TThreeWindow* w : ChartWindows) (w->Role == 0 ? line : station) = w;
  if (!station) return;
  if (Mode == 1) {
    // On a small screen two thirds of the height leave the stacked station
    // charts a strip between their axes: the station window then takes the
    // whole right column, and the model table goes below the line window,
    // as low as a few rows allow, so that the sections keep what they can.
    const int stacked = std::max(1, station->VisibleCount);
    const bool small = line && (2 * H / 3 - kStationWindowChrome) / stacked < kLeastStationChartHeight;
    const int tableH = small ? std::min(H / 3, std::max(100, H / 4)) : H / 3;
    if (!line) {
      SetBounds(station, 0, 0, W, H);
    } else if (small) {
      SetBounds(line, 0, 0, 2 * W / 3, H - tableH);
      line->ArrangePanes(1);
      SetBounds(station, 2 * W / 3, 0, W / 3, H);
    } else {
      SetBounds(line, 0, 0, 2 * W / 3, H);
      line->ArrangePanes(1);
      SetBounds(station, 2 * W / 3, 0, W / 3, 2 * H / 3);
    }
    station->ArrangePanes(1);
    if (ModelTableForm) {
      const QRect r = Outer(small ? line : ChartWindows.back())->geometry();
      SetBounds(ModelTableForm, r.left(), r.top() + r.height(), r.width(), tableH);
    }
  } else {
    if (!line) {
      SetBounds(station, 0, 0, W, H);
    } else {
      // The station row keeps a third of the height, but on a small screen
      // a third leaves its charts a few pixels between their axes: there it
      // takes up to two fifths, so that both its charts and the sections
      // above keep room to be read.
      const int stationH = std::max(H / 3, std::min(2 * H / 5, 240));
      const int lineH = stationH == H / 3 ? 2 * H / 3 : H - stationH;
      SetBounds(line, 0, 0, W, lineH);
      line->ArrangePanes(1);
      SetBounds(station, 0, lineH, 2 * W / 3, stationH);
    }
    station->ArrangePanes(0);
    if (ModelTableForm) {
      const QRect r = Outer(ChartWindows.back())->geometry();
      SetBounds(ModelTableForm, r.width(), r.top(), W / 3, r.height());
    }
  }
  if (ModelTableForm && StateOf(ModelTableForm) == 1) SetState(ModelTableForm, 0);
}

void RebuildDefaultLayout(po& P) {
  // An open that ran out of memory may have left the line's working copies
  // out: they are built first.
  if (P.Profile.Stations.empty() && !P.Profile.Lines.empty()) ShowLines(false, P);
  if (P.Profile.Stations.empty()) return;
  ClearViewSettings();
  const int style = ProgramStyle;
  // -1 makes the layout build even for the style already shown.
  ProgramStyle = -1;
  IgnoreStoredSettings = IgnoreStoredStyles = true;
  // Also when the build fails: later layouts read the stored settings again.
  struct Restore {
    int style;
    ~Restore() {
      IgnoreStoredSettings = IgnoreStoredStyles = false;
      if (ProgramStyle == -1) ProgramStyle = style;
    }
  } restore{style};
  BuildWindowLayout(P, style);
}

void ApplyBiLogEqualScale(po& P) {
  for (TModelChart* c : P.ModelCharts)
    if (c) {
      c->LeftAxis().EqualScale = c->TopAxis().EqualScale = BiLogEqualScale;
      c->Repaint();
    }
  for (TMultiCurvePlot* c : P.CurvePlots)
    if (c) {
      c->LeftAxis().EqualScale = c->BottomAxis().EqualScale = BiLogEqualScale;
      c->Repaint();
    }
}

void ClearWindowLayout(po& P) {
  P.ModelCharts = {};
  P.CurvePlots = {};
  P.ModelSection = nullptr;
  P.PseudoSections = {};
  P.ProfileCharts = {};
  P.ModelTable = nullptr;
  // The list is emptied before the first window goes: whatever a window's
  // closing throws, no pointer to a deleted window stays behind.
  std::vector<TThreeWindow*> windows;
  windows.swap(ChartWindows);
  TTableForm* table = std::exchange(ModelTableForm, nullptr);
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
    QWidget* outer = Outer(*it);
    *it = nullptr;
    delete outer;  // the window, its panels and charts (Qt children)
  }
  if (table) delete Outer(table);
}

namespace {

void BuildLayout(po& P, int Style) {
  const int n = static_cast<int>(P.Profile.Stations.size());
  // Stopped during an open: nothing of the layout stays, and the project
  // shows no station.
  const auto stop = [&] {
    ClearWindowLayout(P);
    P.CurrentStation = -1;
    if (host) host->SetMainWindowEnabled(true);
  };
  WithoutThrowing("saving the window layout", [] { SaveWindowLayout(); });
  const bool dkp0 = P.Profile.DataKindPresent[0], dkp1 = P.Profile.DataKindPresent[1];
  ParamDataKinds[0] = dkp0 ? 0 : -1;
  ClearWindowLayout(P);
  ProgramStyle = Style;
  ModelTableForm = new TTableForm(P);
  P.ModelTable = ModelTableForm->DataTable1;
  AddFrame(ModelTableForm);
  // The two windows belong to the layout once they are in its list, which
  // frees them whatever fails later; until then they are freed here.
  auto lineOwned = std::make_unique<TThreeWindow>(P);
  auto stationOwned = std::make_unique<TThreeWindow>(P);
  TThreeWindow* line = lineOwned.get();
  TThreeWindow* station = stationOwned.get();
  if (Style == 0 || Style == 1 || Style < 0 || Style > 2) {
    CurvePlotKinds = {-1, -1};
    P.CurvePlotCount = 0;
    ProfileChartKinds = {Style == 1 && n >= 2 ? 1 : -1, -1};
    ProfileChartEnabled = Style == 1
                              ? (dkp1 ? std::array<bool, 2>{true, true} : std::array<bool, 2>{dkp0, false})
                              : std::array<bool, 2>{false, false};
    PseudoSectionKinds = {n >= 2 ? 0 : -1, -1};
    PseudoSectionEnabled = ProfileChartEnabled;
    ModelChartParams = {0, -1};
    ModelChartDataKinds = {0, dkp1 ? 1 : -1};
    P.ModelChartCount = std::min(2, n);
    LayoutSectionParams[0] = 0;
    line->LayoutSlot = 0;
    station->LayoutSlot = 1;
    ChartWindows = {line, station};
    lineOwned.release();
    stationOwned.release();
    AddFrame(line);
    AddFrame(station);
    LoadWindowLayout();
    if (!LayoutStepDone()) return stop();
    line->setWindowTitle(Style == 1 ? "Profile&pseudo&cross-section" : "Pseudo&cross-section");
    station->setWindowTitle("Model editor");
    std::vector<int> kinds =
        n >= 2 ? std::vector<int>{PanePseudoSection, PaneModelSection} : std::vector<int>{PaneModelSection};
    if (Style == 1 && n >= 2) kinds.push_back(PaneProfile);
    line->BuildPanes(line->Orientation, 0, std::vector<bool>(kinds.size(), true), kinds);
    if (n >= 2) P.PseudoSections[0] = line->PseudoSection(0);
    if (Style == 1 && n >= 2) P.ProfileCharts[0] = line->ProfileChart(2);
    P.ModelSection = line->ModelSectionPane(n >= 2 ? 1 : 0);
    // The a-priori boundaries outlive the layout: the new section shows them.
    if (P.ModelSection && !BoundaryDrawing.Section) {
      BoundaryDrawing.Section = P.ModelSection;
      P.ModelSection->AttachBoundaries();
    }
    if (!LayoutStepDone()) return stop();
    if (station->VisibleCount != -1) P.ModelChartCount = std::min(station->VisibleCount, n);
    station->BuildPanes(station->Orientation, 1, {true, P.ModelChartCount >= 2, P.ModelChartCount == 3},
                        {PaneStationChart, PaneStationChart, PaneStationChart});
    for (int i = 0; i < 3; ++i) P.ModelCharts[i] = station->StationChart(i);
    if (!LayoutStepDone()) return stop();
  } else {
    CurvePlotKinds = {0, dkp1 ? 1 : -1};
    P.CurvePlotCount = std::min(3, n);
    ProfileChartKinds = {n >= 2 ? 1 : -1, -1};
    ProfileChartEnabled = {true, true};
    PseudoSectionKinds = {-1, -1};
    PseudoSectionEnabled = {false, false};
    ModelChartParams = {0, -1};
    ModelChartDataKinds = {0, dkp1 ? 1 : -1};
    P.ModelChartCount = 0;
    LayoutSectionParams[0] = -1;
    line->LayoutSlot = 0;
    station->LayoutSlot = 2;
    station->setWindowTitle("Data editor");
    if (n >= 2) {
      line->setWindowTitle("Profile plot");
      ChartWindows = {line, station};
      lineOwned.release();
      AddFrame(line);
    } else {
      lineOwned.reset();
      line = nullptr;
      ChartWindows = {station};
    }
    stationOwned.release();
    AddFrame(station);
    LoadWindowLayout();
    if (!LayoutStepDone()) return stop();
    if (line) {
      line->BuildPanes(line->Orientation, 0, {true}, {PaneProfile});
      P.ProfileCharts[0] = line->ProfileChart(0);
    }
    if (!LayoutStepDone()) return stop();
    if (station->VisibleCount != -1) P.CurvePlotCount = std::min(station->VisibleCount, n);
    station->BuildPanes(station->Orientation, 2, {true, P.CurvePlotCount >= 2, P.CurvePlotCount == 3},
                        {PaneCurvePlot, PaneCurvePlot, PaneCurvePlot});
    for (int i = 0; i < 3; ++i) P.CurvePlots[i] = station->CurvePlot(i);
    if (!LayoutStepDone()) return stop();
    if (QWidget* f = Outer(ModelTableForm)) f->hide();
  }
  for (TThreeWindow* w : ChartWindows)
    if (QWidget* f = FrameOf(w)) f->setWindowTitle(w->windowTitle());
  // A layout stored on a larger screen (or a larger frame) would leave
  // windows outside the area: it is tiled afresh instead.
  if (!LoadWindowLayout() || (host && !FramesInsideArea(host->MdiArea()))) TileWindows(WindowTileMode);
  P.CurrentStation = -1;
  SetupViewsForLine(P);
  if (!LastLayoutStepDone()) return stop();
  if (Style == 2) {
    // The "Data editor" shows observed curves only; an edit there recomputes
    // the current station's apparent resistivities.
    for (TMultiCurvePlot* c : P.CurvePlots) {
      if (!c) continue;
      c->OnDataEdited = [&P](TMultiCurvePlot&) { RecalcCurrentAppRes(P); };
      for (auto& set : c->CalculatedSeries)
        for (ChartSeries* s : set) s->SetActive(false);
    }
  }
  if (host) host->SetMainWindowEnabled(true);
}

}  // namespace

void BuildWindowLayout(po& P, int Style) {
  if (P.Profile.Stations.empty()) return;
  const OpenLayoutBuild open;
  if (host) host->SetMainWindowEnabled(false);
  try {
    BuildLayout(P, Style);
  } catch (...) {
    // An allocation failing half way: a window half built (a pane list
    // shorter than its kinds, a chart without its actions) must never be
    // drawn or used, so nothing of the layout stays; the project is whole
    // and shows no station until Window > Default builds the layout again.
    ClearWindowLayout(P);
    P.CurrentStation = P.ActiveModelChart = P.ActiveCurvePlot = -1;
    P.ModelChartCount = P.CurvePlotCount = 0;
    if (host) host->SetMainWindowEnabled(true);
    throw;
  }
}

namespace {

// The linked charts of one sort (station charts or curve plots): the first
// Count are shown, each linked to the others shown, and they show a run of
// consecutive stations inside the line. Link(chart, partner, partner) sets a
// chart's place and partners.
template <class T, class LinkFn>
void SetLinkedChartCount(po& P, std::array<T*, 3>& charts, int& shown, int& active, int Count, LinkFn Link) {
  const int n = static_cast<int>(P.Profile.Stations.size());
  if (n == 0) return;
  Count = std::clamp(std::min(Count, n), 1, 3);
  for (int j = 0; j < 3; ++j)
    if (charts[j]) Link(*charts[j], j, nullptr, nullptr);
  auto link = [&](int a, int b, int c) {
    if (charts[a]) Link(*charts[a], a, b >= 0 ? charts[b] : nullptr, c >= 0 ? charts[c] : nullptr);
  };
  if (Count == 2) {
    link(0, 1, -1);
    link(1, 0, -1);
  } else if (Count == 3) {
    link(0, 1, 2);
    link(1, 0, 2);
    link(2, 0, 1);
  }
  shown = Count;
  if (active + 1 > Count) {
    const int target = Count + P.CurrentStation - (active + 1);
    active = Count - 1;
    ShowStation(P, std::clamp(target, 0, n - 1), false);
    return;
  }
  P.CurrentStation = std::min(P.CurrentStation, n - 1);
  if (!charts[0]) return;
  const int s0 = std::max(0, charts[0]->Station);
  for (int j = 1; j < Count; ++j)
    if (charts[j]) charts[j]->Station = s0 + j;
  // Keep the run of charts inside the line.
  const int excess = std::max(0, s0 + Count - 1 - (n - 1));
  for (int j = 0; j < Count; ++j)
    if (charts[j]) charts[j]->Station -= excess;
  active = 0;
  const int first = charts[0]->Station;
  P.CurrentStation = -1;
  ShowStation(P, first, true);
}

}  // namespace

void SetCurvePlotCount(po& P, int Count) {
  SetLinkedChartCount(P, P.CurvePlots, P.CurvePlotCount, P.ActiveCurvePlot, Count,
                      [](TMultiCurvePlot& c, int index, TMultiCurvePlot* a, TMultiCurvePlot* b) {
                        c.PlotIndex = index;
                        c.LinkedPlots = {a, b};
                      });
}

void SetStationChartCount(po& P, int Count) {
  SetLinkedChartCount(P, P.ModelCharts, P.ModelChartCount, P.ActiveModelChart, Count,
                      [](TModelChart& c, int index, TModelChart* a, TModelChart* b) {
                        c.PaneIndex = index;
                        c.LinkedCharts = {a, b};
                      });
}

void RecalcCurrentAppRes(po& P) {
  const int i = P.CurrentStation;
  if (i < 0 || i >= static_cast<int>(P.Profile.Stations.size())) return;
  RecalcAppRes(true, P.Profile.Stations[i], P);
  RecalcAppRes(false, P.Profile.Stations[i], P);
}


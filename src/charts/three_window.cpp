#include "charts/setup_objects_dialog.h"
#include "charts/three_window.h"

#include <QApplication>
#include <QCursor>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <cmath>
#include <optional>
#include <string>

#include "charts/ini_chart_store.h"
#include "charts/station_run_closing.h"
#include "charts/model_chart.h"
#include "charts/section_hosts.h"
#include "charts/multi_curve_plot.h"
#include "charts/profile_chart.h"
#include "charts/view_refresh.h"
#include "charts/view_state.h"
#include "charts/window_layout.h"
#include "core/globals.h"
#include "core/station_data.h"
#include "sections/ui/model_section.h"
#include "sections/ui/pseudo_section.h"

namespace {

// The keys of the chart windows that act on the model, as the status bar
// names them and what they did (K and + switch the recalculation).
struct ModelKey {
  int Key;
  const char* Name;
  const char* Done;
};
constexpr ModelKey kModelKeys[] = {
    {Qt::Key_Space, "Space", "station inverted"}, {Qt::Key_C, "C", "model copied"},
    {Qt::Key_D, "D", "layer deleted"},            {Qt::Key_M, "M", "layer merged"},
    {Qt::Key_P, "P", "copied model pasted"},      {Qt::Key_S, "S", "layer split"},
    {Qt::Key_K, "K", nullptr},                    {Qt::Key_Plus, "+", nullptr},
};

const ModelKey* FindModelKey(int Key) {
  for (const ModelKey& k : kModelKeys)
    if (k.Key == Key) return &k;
  return nullptr;
}

}  // namespace

std::array<QString, 5> PaneKindNames = {"Pseudo-section", "Model-section", "MultiCurves plot",
                                        "ModelCurves plot", "ProfilePlot"};

namespace {

// A 3-pixel bar between two panes; dragging it reports its new position.
class SplitterBar : public QWidget {
 public:
  SplitterBar(TThreeWindow* w, int index) : QWidget(w), window_(w), index_(index) {
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(192, 192, 192));
    setPalette(pal);
  }

 protected:
  void enterEvent(QEnterEvent*) override {
    setCursor(window_->Orientation == 1 ? Qt::SplitVCursor : Qt::SplitHCursor);
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    if (!(e->buttons() & Qt::LeftButton)) return;
    const QPoint p = mapToParent(e->position().toPoint());
    window_->SplitterMoved(index_, window_->Orientation == 1 ? p.y() - window_->PaneArea().top() : p.x());
  }

 private:
  TThreeWindow* window_;
  int index_;
};

constexpr int kCaptionBarHeight = 20;
// Popup items that are not a pane.
constexpr int kTargetNone = -1;
constexpr int kTargetStationCount = -2;
constexpr int kTargetCurveCount = -3;

QToolButton* CaptionButton(QWidget* bar, Qt::ArrowType arrow, const QString& hint) {
  auto* b = new QToolButton(bar);
  b->setArrowType(arrow);
  b->setToolTip(hint);
  b->setStatusTip(hint);
  b->setAutoRaise(true);
  b->setFixedSize(kCaptionBarHeight - 2, kCaptionBarHeight - 2);
  b->setFocusPolicy(Qt::NoFocus);
  return b;
}

QString KindName(int kind) {
  return kind >= 0 && kind < static_cast<int>(DataKindNames.size())
             ? QString::fromStdString(DataKindNames[kind]) + " "
             : QString();
}

// The program's settings store as it is at every call: the settings file
// may change while a chart lives (a chart keeps this one for its whole life).
class ProgramStoreRelay : public ChartSettingsStore {
 public:
  std::string ReadString(const std::string& section, const std::string& key, const std::string& def) override {
    return ProgramChartStore().ReadString(section, key, def);
  }
  void WriteString(const std::string& section, const std::string& key, const std::string& value) override {
    ProgramChartStore().WriteString(section, key, value);
  }
  bool IgnoreStoredStyles() const override { return ProgramChartStore().IgnoreStoredStyles(); }
};

ProgramStoreRelay programStoreRelay;

QString ParamName(int param) {
  return param >= 0 && param < static_cast<int>(ParamNames.size()) ? QString(ParamNames[param]) + " " : QString();
}

}  // namespace

TThreeWindow::TThreeWindow(po& project, QWidget* parent) : QWidget(parent), project_(project) {
  Orientation = -1;
  VisibleCount = -1;
  setFocusPolicy(Qt::StrongFocus);
  CaptionBar = new QWidget(this);
  auto* row = new QHBoxLayout(CaptionBar);
  row->setContentsMargins(0, 1, 2, 1);
  row->setSpacing(1);
  row->addStretch(1);
  OptionsButton = CaptionButton(CaptionBar, Qt::DownArrow, "Options");
  PreviousButton = CaptionButton(CaptionBar, Qt::LeftArrow, "Previous");
  NextButton = CaptionButton(CaptionBar, Qt::RightArrow, "Next");
  for (QToolButton* b : {OptionsButton, PreviousButton, NextButton}) row->addWidget(b);
  connect(OptionsButton, &QToolButton::clicked, this, [this] { ShowOptions(); });
  connect(NextButton, &QToolButton::clicked, this, [this] { NextStation(); });
  connect(PreviousButton, &QToolButton::clicked, this, [this] { PreviousStation(); });
  CaptionBar->setGeometry(0, 0, width(), kCaptionBarHeight);
}

TThreeWindow::~TThreeWindow() {
  // Charts the layout has not freed itself go with the window (Qt parents).
}

TModelChart* TThreeWindow::StationChart(int Pane) const {
  if (Pane < 0 || Pane >= static_cast<int>(Charts.size())) return nullptr;
  return qobject_cast<TModelChart*>(Charts[Pane]);
}

TMultiCurvePlot* TThreeWindow::CurvePlot(int Pane) const {
  if (Pane < 0 || Pane >= static_cast<int>(Charts.size())) return nullptr;
  return qobject_cast<TMultiCurvePlot*>(Charts[Pane]);
}

TProfileChart* TThreeWindow::ProfileChart(int Pane) const {
  if (Pane < 0 || Pane >= static_cast<int>(Charts.size())) return nullptr;
  return qobject_cast<TProfileChart*>(Charts[Pane]);
}

TPseudoSection* TThreeWindow::PseudoSection(int Pane) const {
  if (Pane < 0 || Pane >= static_cast<int>(Charts.size())) return nullptr;
  return qobject_cast<TPseudoSection*>(Charts[Pane]);
}

TModelSection* TThreeWindow::ModelSectionPane(int Pane) const {
  if (Pane < 0 || Pane >= static_cast<int>(Charts.size())) return nullptr;
  return qobject_cast<TModelSection*>(Charts[Pane]);
}

void TThreeWindow::EqualPercents() {
  int v = 0;
  for (bool b : PaneVisible) v += b ? 1 : 0;
  VisibleCount = v;
  if (PanePercents.empty()) PanePercents.assign(1, 100.0);
  for (size_t j = 0; j < PanePercents.size(); ++j)
    PanePercents[j] = static_cast<int>(j) <= v - 2 ? (j + 1) * 100.0 / v : 0.0;
  if (v == 1) PanePercents[0] = 100.0;
}

void TThreeWindow::BuildPanes(int orientation, int role, const std::vector<bool>& Visible,
                              const std::vector<int>& Kinds) {
  Role = role;
  const int P = static_cast<int>(Kinds.size());
  PanePercents.assign(std::max(1, P - 1), 0.0);
  PaneVisible = Visible;
  PaneVisible.resize(P, false);
  EqualPercents();
  PaneKinds = Kinds;
  for (int k = 0; k + 1 < P; ++k) {
    auto* s = new SplitterBar(this, k);
    s->setVisible(PaneVisible[k + 1]);
    Splitters.push_back(s);
  }
  for (int j = 0; j < P; ++j) {
    auto* panel = new QWidget(this);
    panel->setVisible(PaneVisible[j]);
    QWidget* chart = nullptr;
    if (Kinds[j] == PaneStationChart) {
      auto* c = new TModelChart(project_, panel);
      c->PaneIndex = j;
      c->OnStatusText = [](TModelChart& m) { CurrentMainWindow().SetStatusText(1, m.StatusText); };
      chart = c;
    } else if (Kinds[j] == PanePseudoSection) {
      auto* c = new TPseudoSection(panel);
      c->LineProject = &project_;
      c->SettingsStore = &programStoreRelay;
      c->Host = &ViewPseudoHost();
      // The read-out of the data coordinates under the mouse.
      c->OnMouseMoveData = [](TPseudoSection* s, Qt::KeyboardModifiers, int, int) {
        CurrentMainWindow().SetStatusText(1, s->MouseReadout.toStdString());
      };
      chart = c;
    } else if (Kinds[j] == PaneCurvePlot) {
      chart = new TMultiCurvePlot(project_, panel);
    } else if (Kinds[j] == PaneProfile) {
      chart = new TProfileChart(project_, panel);
    } else if (Kinds[j] == PaneModelSection) {
      auto* c = new TModelSection(panel);
      c->LineProject = &project_;
      c->PseudoSectionKinds = &PseudoSectionKinds;
      c->SettingsStore = &programStoreRelay;
      c->Host = &ViewSectionHost();
      c->OnStatusText = [](TModelSection& m) { CurrentMainWindow().SetStatusText(1, m.StatusText.toStdString()); };
      chart = c;
    } else {
      // Charts of this kind come with the plots; the pane stays empty.
      chart = new QWidget(panel);
    }
    // The read-out of the place under the mouse goes when the mouse leaves.
    if (auto* c = dynamic_cast<Chart*>(chart)) c->OnMouseLeave = [] { CurrentMainWindow().SetStatusText(1, ""); };
    chart->installEventFilter(this);
    for (QWidget* inner : chart->findChildren<QWidget*>()) inner->installEventFilter(this);
    chart->setVisible(PaneVisible[j]);
    Panels.push_back(panel);
    Charts.push_back(chart);
  }
  ArrangePanes(orientation);
}

QRect TThreeWindow::PaneArea() const {
  const int top = CaptionBar ? CaptionBar->height() : 0;
  return QRect(0, top, width(), std::max(0, height() - top));
}

int TThreeWindow::UsableExtent() const {
  const int splitters = std::max(0, static_cast<int>(Panels.size()) - 1);
  const QRect area = PaneArea();
  return (Orientation == 1 ? area.height() : area.width()) - 3 * splitters;
}

void TThreeWindow::ArrangePanes(int a) {
  if (a == -1 || Charts.empty()) return;
  Orientation = a;
  ApplyPaneSizes();
}

void TThreeWindow::ApplyPaneSizes() {
  if (Orientation < 0 || Panels.empty()) return;
  std::vector<int> vis;
  for (size_t j = 0; j < Panels.size(); ++j)
    if (PaneVisible[j]) vis.push_back(static_cast<int>(j));
  const QRect area = PaneArea();
  const int top = area.top();
  const int across = Orientation == 1 ? area.width() : area.height();
  // A single visible pane fills the whole pane area.
  const int U = vis.size() == 1 ? (Orientation == 1 ? area.height() : area.width()) : UsableExtent();
  int start = 0;
  for (size_t v = 0; v < vis.size(); ++v) {
    const int end = v + 1 == vis.size() ? U : static_cast<int>(std::nearbyint(U * PanePercents[v] / 100.0));
    const int j = vis[v];
    const int off = 3 * static_cast<int>(v);
    const int len = std::max(0, end - start);
    QRect r = Orientation == 1 ? QRect(0, top + start + off, across, len) : QRect(start + off, top, len, across);
    Panels[j]->setGeometry(r);
    Charts[j]->setGeometry(0, 0, r.width(), r.height());
    if (v + 1 < vis.size() && v < Splitters.size()) {
      QWidget* s = Splitters[v];
      s->setGeometry(Orientation == 1 ? QRect(0, top + end + off, across, 3) : QRect(end + off, top, 3, across));
      s->raise();
    }
    start = end;
  }
}

void TThreeWindow::resizeEvent(QResizeEvent*) {
  if (CaptionBar) {
    CaptionBar->setGeometry(0, 0, width(), kCaptionBarHeight);
    CaptionBar->raise();
  }
  ApplyPaneSizes();
}

void TThreeWindow::SplitterMoved(int Index, int Position) {
  if (Index < 0 || Index >= static_cast<int>(PanePercents.size())) return;
  const int U = UsableExtent();
  if (U <= 0) return;
  PanePercents[Index] = std::clamp((Position - 3.0 * Index) / U * 100.0, 0.0, 100.0);
  ApplyPaneSizes();
}

void TThreeWindow::ResetPaneSizes() {
  EqualPercents();
  for (size_t k = 0; k < Splitters.size(); ++k) Splitters[k]->setVisible(PaneVisible[k + 1]);
  for (size_t j = 0; j < Panels.size(); ++j) {
    Panels[j]->setVisible(PaneVisible[j]);
    Charts[j]->setVisible(PaneVisible[j]);
  }
  ArrangePanes(Orientation);
}

void TThreeWindow::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    StopRequested = true;
    return;
  }
  // Stepping through the stations works anywhere in the window; the keys
  // that change the model (the letters, Space) only while one of its charts
  // has the keyboard focus. Text typed while the focus is elsewhere, on the
  // window's buttons or on the frame after a dialog closed, reaches the
  // window too and must never edit the model.
  const bool stepKey = e->key() == Qt::Key_Left || e->key() == Qt::Key_Right;
  if (stepKey) {
    if (Engine().HandleChartKey(project_, e->key())) return;
  } else if (ChartHasFocus() && (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    const int station = project_.CurrentStation;
    const auto& stations = project_.Profile.Stations;
    const bool valid = station >= 0 && station < static_cast<int>(stations.size());
    const size_t layers = valid ? stations[station].Params[0].size() : 0;
    if (!modelKeysArmed_) {
      if (FindModelKey(e->key())) {
        ReportModelKey(0, layers);
        return;
      }
    } else {
      // Space inverts the station: its line then says how the run ended.
      std::optional<StationRunWatch> run;
      if (e->key() == Qt::Key_Space) run.emplace();
      if (Engine().HandleChartKey(project_, e->key())) {
        std::string closing;
        if (run && project_.CurrentStation >= 0 && project_.CurrentStation < static_cast<int>(stations.size()))
          closing = StationRunClosingText(run->End(stations[project_.CurrentStation]));
        run.reset();
        ReportModelKey(e->key(), layers, closing);
        return;
      }
    }
  }
  QWidget::keyPressEvent(e);
}

bool TThreeWindow::InChart(const QObject* Watched) const {
  const auto* w = qobject_cast<const QWidget*>(Watched);
  if (!w) return false;
  for (const QWidget* c : Charts)
    if (c && (c == w || c->isAncestorOf(w))) return true;
  return false;
}

bool TThreeWindow::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      if (InChart(watched)) modelKeysArmed_ = true;
      break;
    case QEvent::FocusIn:
      if (InChart(watched)) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::MouseFocusReason)
          modelKeysArmed_ = true;
        else
          modelKeysArmed_ = false;
      }
      break;
    case QEvent::FocusOut:
      // A dialog or another window takes the keyboard: the keys wait for the
      // next click on a chart.
      if (InChart(watched) && static_cast<QFocusEvent*>(event)->reason() == Qt::ActiveWindowFocusReason)
        modelKeysArmed_ = false;
      break;
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

void TThreeWindow::ReportModelKey(int Key, size_t LayersBefore, const std::string& Closing) {
  if (Key == 0) {
    CurrentMainWindow().SetStatusText(
        5, "Model keys are off after a dialog or menu: click the station chart to use them again");
    return;
  }
  const ModelKey* key = FindModelKey(Key);
  const int station = project_.CurrentStation;
  const auto& stations = project_.Profile.Stations;
  if (!key || station < 0 || station >= static_cast<int>(stations.size())) return;
  const size_t layers = stations[station].Params[0].size();
  std::string text = std::string("Key ") + key->Name + ": ";
  if (!Closing.empty()) {
    text += Closing;
  } else if (key->Done) {
    text += key->Done;
  } else {
    text += SuspendRecalc ? "recalculation suspended" : "recalculation on";
  }
  if (layers != LayersBefore)
    text += ", " + std::to_string(LayersBefore) + " to " + std::to_string(layers) + " layers";
  if (key->Done && Key != Qt::Key_C) text += " (Ctrl+Z takes it back)";
  CurrentMainWindow().SetStatusText(5, text);
}

bool TThreeWindow::ChartHasFocus() const {
  const QWidget* focus = QApplication::focusWidget();
  if (!focus) return false;
  for (const QWidget* c : Charts)
    if (c && (c == focus || c->isAncestorOf(focus))) return true;
  return false;
}

QMenu* TThreeWindow::OptionsMenu() {
  if (!options_) options_ = new QMenu(this);
  options_->clear();
  options_->addAction("Change orientation", this, [this] { PaneSettingsClick(0); });
  options_->addSeparator();
  optionTargets_ = {kTargetNone, kTargetNone};
  auto add = [this](const QString& caption, int target, bool enabled) {
    const int index = static_cast<int>(optionTargets_.size());
    QAction* a = options_->addAction(caption, this, [this, index] { PaneSettingsClick(index); });
    a->setEnabled(enabled);
    optionTargets_.push_back(target);
  };
  // One entry per pane (the linked curve plots and station charts share one);
  // each opens the chart settings dialog for the chart of its pane.
  int pseudo = 0, profile = 0;
  bool curves = false, stations = false;
  for (size_t j = 0; j < PaneKinds.size(); ++j) {
    const int pane = static_cast<int>(j);
    switch (PaneKinds[j]) {
      case PanePseudoSection: {
        // The kind the chart shows once bound, else the kind its slot is for.
        const TPseudoSection* section = PseudoSection(pane);
        const int kind = NthKindInUse(PseudoSectionKinds, pseudo++);
        add(KindName(section && section->DataIndex >= 0 ? section->DataIndex : kind) + PaneKindNames[0] + " setup",
            pane, true);
        break;
      }
      case PaneModelSection:
        add(ParamName(LayoutSectionParams[0]) + PaneKindNames[1] + " setup", pane, true);
        break;
      case PaneProfile:
        add(KindName(NthKindInUse(ProfileChartKinds, profile++)) + PaneKindNames[4] + " setup", pane, true);
        break;
      case PaneCurvePlot:
        if (!curves) add(PaneKindNames[2] + " setup", pane, true);
        curves = true;
        break;
      case PaneStationChart:
        if (!stations) add(PaneKindNames[3] + " setup", pane, true);
        stations = true;
        break;
      default:
        break;
    }
  }
  if (curves) add("Set " + PaneKindNames[2] + " number", kTargetCurveCount, true);
  if (stations) add("Set " + PaneKindNames[3] + " number", kTargetStationCount, true);
  return options_;
}

void TThreeWindow::ShowOptions() {
  QMenu* m = OptionsMenu();
  if (PopupMenu)
    PopupMenu(m, QCursor::pos());
  else
    m->popup(QCursor::pos());
}

void TThreeWindow::PaneSettingsClick(int Index) {
  if (Index == 0) {
    ArrangePanes(Orientation != 0 ? 0 : 1);
    return;
  }
  if (optionTargets_.empty()) OptionsMenu();
  if (Index < 0 || Index >= static_cast<int>(optionTargets_.size())) return;
  const int target = optionTargets_[Index];
  if (target == kTargetStationCount)
    AskLinkedCount(PaneStationChart);
  else if (target == kTargetCurveCount)
    AskLinkedCount(PaneCurvePlot);
  else if (target >= 0 && target < static_cast<int>(Charts.size()))
    ShowChartSetup(project_, dynamic_cast<Chart*>(Charts[target]));
}

void TThreeWindow::AskLinkedCount(int PaneKind) {
  const bool station = PaneKind == PaneStationChart;
  int others = 0;
  for (int k : PaneKinds) others += k != PaneKind ? 1 : 0;
  const int m = std::min(3 - others, static_cast<int>(project_.Profile.Stations.size()));
  if (m < 1) return;
  const int current = station ? project_.ModelChartCount : project_.CurvePlotCount;
  const int answer = AskLinkedChartCount(PaneKindNames[station ? 3 : 2].toStdString(), m, current);
  if (answer < 1 || answer == current) return;
  int d = 0;
  for (size_t j = 0; j < PaneKinds.size(); ++j)
    if (PaneKinds[j] == PaneKind) PaneVisible[j] = d++ < answer;
  ResetPaneSizes();
  if (station) {
    SetStationChartCount(project_, answer);
    if (project_.ModelCharts[0]) project_.ModelCharts[0]->SyncLinkedCharts();
  } else {
    SetCurvePlotCount(project_, answer);
  }
}

void TThreeWindow::NextStation() { ShowStation(project_, project_.CurrentStation + 1, false); }

void TThreeWindow::PreviousStation() { ShowStation(project_, project_.CurrentStation - 1, false); }

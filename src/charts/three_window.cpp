#include "charts/three_window.h"

#include <QInputDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <cmath>

#include "charts/model_chart.h"
#include "charts/view_refresh.h"
#include "charts/view_state.h"
#include "charts/window_layout.h"
#include "core/globals.h"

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
    window_->SplitterMoved(index_, window_->Orientation == 1 ? p.y() : p.x());
  }

 private:
  TThreeWindow* window_;
  int index_;
};

}  // namespace

TThreeWindow::TThreeWindow(po& project, QWidget* parent) : QWidget(parent), project_(project) {
  Orientation = -1;
  VisibleCount = -1;
  setFocusPolicy(Qt::StrongFocus);
}

TThreeWindow::~TThreeWindow() {
  // Charts the layout has not freed itself go with the window (Qt parents).
}

TModelChart* TThreeWindow::StationChart(int Pane) const {
  if (Pane < 0 || Pane >= static_cast<int>(Charts.size())) return nullptr;
  return qobject_cast<TModelChart*>(Charts[Pane]);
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
    } else {
      // Charts of this kind come with the sections and plots; the pane stays empty.
      chart = new QWidget(panel);
    }
    chart->setVisible(PaneVisible[j]);
    Panels.push_back(panel);
    Charts.push_back(chart);
  }
  ArrangePanes(orientation);
}

int TThreeWindow::UsableExtent() const {
  const int splitters = std::max(0, static_cast<int>(Panels.size()) - 1);
  return (Orientation == 1 ? height() : width()) - 3 * splitters;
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
  const int U = UsableExtent();
  const int across = Orientation == 1 ? width() : height();
  int start = 0;
  for (size_t v = 0; v < vis.size(); ++v) {
    const int end = v + 1 == vis.size() ? U : static_cast<int>(std::nearbyint(U * PanePercents[v] / 100.0));
    const int j = vis[v];
    const int off = 3 * static_cast<int>(v);
    const int len = std::max(0, end - start);
    QRect r = Orientation == 1 ? QRect(0, start + off, across, len) : QRect(start + off, 0, len, across);
    Panels[j]->setGeometry(r);
    Charts[j]->setGeometry(0, 0, r.width(), r.height());
    if (v + 1 < vis.size() && v < Splitters.size()) {
      QWidget* s = Splitters[v];
      s->setGeometry(Orientation == 1 ? QRect(0, end + off, across, 3) : QRect(end + off, 0, 3, across));
      s->raise();
    }
    start = end;
  }
}

void TThreeWindow::resizeEvent(QResizeEvent*) { ApplyPaneSizes(); }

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
  if (Engine().HandleChartKey(project_, e->key())) return;
  QWidget::keyPressEvent(e);
}

QMenu* TThreeWindow::OptionsMenu() {
  if (!options_) options_ = new QMenu(this);
  options_->clear();
  optionTargets_.clear();
  options_->addAction("Change orientation", this, [this] { PaneSettingsClick(0); });
  options_->addSeparator();
  optionTargets_ = {-1, -1};
  bool firstStation = true, hasStation = false;
  for (size_t j = 0; j < PaneKinds.size(); ++j) {
    if (PaneKinds[j] == PaneStationChart) {
      hasStation = true;
      if (!firstStation) continue;
      firstStation = false;
      options_->addAction(PaneKindNames[3] + " setup");
      optionTargets_.push_back(static_cast<int>(j));
    }
  }
  if (hasStation) {
    const int index = static_cast<int>(optionTargets_.size());
    options_->addAction("Set " + PaneKindNames[3] + " number", this,
                        [this, index] { PaneSettingsClick(index); });
    optionTargets_.push_back(-2);
  }
  return options_;
}

void TThreeWindow::PaneSettingsClick(int Index) {
  if (Index == 0) {
    ArrangePanes(Orientation != 0 ? 0 : 1);
    return;
  }
  if (Index < 0 || Index >= static_cast<int>(optionTargets_.size()) || optionTargets_[Index] != -2) return;
  int others = 0;
  for (int k : PaneKinds) others += k != PaneStationChart ? 1 : 0;
  const int m = std::min(3 - others, static_cast<int>(project_.Profile.Stations.size()));
  if (m < 1) return;
  const int answer = AskStationChartCount(m, project_.ModelChartCount);
  if (answer < 1 || answer == project_.ModelChartCount) return;
  int d = 0;
  for (size_t j = 0; j < PaneKinds.size(); ++j)
    if (PaneKinds[j] == PaneStationChart) PaneVisible[j] = d++ < answer;
  ResetPaneSizes();
  SetStationChartCount(project_, answer);
  if (project_.ModelCharts[0]) project_.ModelCharts[0]->SyncLinkedCharts();
}

void TThreeWindow::NextStation() { CurrentViews().ShowStation(project_, project_.CurrentStation + 1, false); }

void TThreeWindow::PreviousStation() {
  CurrentViews().ShowStation(project_, project_.CurrentStation - 1, false);
}

// Mouse, keys and menus of the profile plot.
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QToolTip>
#include <algorithm>
#include <cmath>

#include "charts/setup_objects_dialog.h"
#include "charts/curve_series.h"
#include "charts/multi_curve_plot.h"
#include "charts/profile_chart.h"
#include "charts/view_refresh.h"
#include "charts/view_state.h"
#include "core/globals.h"
#include "core/missing_value.h"
#include "core/number_text.h"
#include "core/prompt.h"
#include "core/services.h"
#include "core/undo.h"

void TProfileChart::ChartMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y) {
  if (!HasData) return;
  setFocus();
  const bool alt = Shift & Qt::AltModifier;
  if (Button == Qt::RightButton && !alt && !(Shift & Qt::ShiftModifier) &&
      !PlotRect().adjusted(0, 0, 1, 1).contains(X, Y) && !(Legend.Visible && LegendRect().contains(X, Y))) {
    ShowChartMenu(mapToGlobal(QPoint(X, Y)));
    return;
  }
  if (!alt) return;
  UndoPush(project_);
  if (!DataKindMeasured[std::clamp(Kind, 0, 1)]) return;
  auto& stations = project_.Profile.Stations;
  bool removed = false;
  for (ChartSeries* s : ObservedGraphs) {
    if (!s->Active()) continue;
    for (int i = 0; i < s->Count(); ++i) {
      const double dx = BottomAxis().CalcPosValue(s->XValue(i)) - X;
      const double dy = LeftAxis().CalcPosValue(s->YValue(i)) - Y;
      if (std::hypot(dx, dy) > HitRadius) continue;
      const int st = static_cast<int>(s->ListValue(2, i)), r = static_cast<int>(s->ListValue(3, i)),
                q = static_cast<int>(s->ListValue(4, i));
      if (st < 0 || st >= static_cast<int>(stations.size())) continue;
      StationData& station = stations[st];
      if (Button == Qt::MiddleButton) {
        RemoveDataPoint(station, Kind, r, q, true);
        removed = true;
        continue;
      }
      auto& w = station.Weights[Kind];
      if (r < 0 || r >= static_cast<int>(w.size()) || q < 0) continue;
      if (q >= static_cast<int>(w[r].size())) w[r].resize(q + 1, 1.0);
      if (Button == Qt::LeftButton) w[r][q] = StepWeight(w[r][q], false);
      if (Button == Qt::RightButton) w[r][q] = StepWeight(w[r][q], true);
    }
  }
  RedrawAllDataWindows(project_, -1, !removed);
}

void TProfileChart::ChartMouseMove(Qt::KeyboardModifiers Shift, int X, int Y) {
  if (inMove_ || !HasData) return;
  inMove_ = true;
  MousePos = QPoint(X, Y);
  const bool alt = Shift & Qt::AltModifier;
  if (alt != CursorActive || alt) {
    CursorActive = alt;
    update();
  }
  if (!ObservedGraphs.empty()) {
    StatusText = "x " + FloatToStrFixed(BottomAxis().CalcPosPoint(X), 0, true) + " m, value " +
                 FloatToStrFixed(LeftAxis().CalcPosPoint(Y), 0, true);
    CurrentMainWindow().SetStatusText(1, StatusText);
  }
  inMove_ = false;
}

void TProfileChart::ChartMouseUp(Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
  if (!HasData || !ChannelSolo) return;
  ChannelSolo = false;
  LeftAxis().RangeFrozen = false;
  ApplyVisibility();
  AdjustAllRanges();
  Repaint();
}

void TProfileChart::SeriesClick(ChartSeries& Series, int ValueIndex, Qt::MouseButton Button,
                                Qt::KeyboardModifiers Shift, int X, int Y) {
  if (!HasData || (Shift & Qt::AltModifier) || (Shift & Qt::ShiftModifier) || ValueIndex < 0) return;
  if (&Series == StationSeries) {
    const int station = static_cast<int>(Series.ListValue(0, ValueIndex));
    if (OnChangeStation) OnChangeStation(station);
    ShowStation(project_, station, false);
    return;
  }
  int graph = -1;
  for (size_t g = 0; g < ObservedGraphs.size(); ++g)
    if (ObservedGraphs[g] == &Series || CalculatedGraphs[g] == &Series) graph = static_cast<int>(g);
  if (graph < 0) return;
  ChartSeries* obs = ObservedGraphs[graph];
  if (&Series == obs) ShowStation(project_, static_cast<int>(obs->ListValue(2, ValueIndex)), false);
  PickedGraph = obs;
  // A click on the calculated partner picks the observed point of its station.
  PickedIndex = ValueIndex;
  if (&Series != obs) {
    const int station = static_cast<int>(Series.ListValue(CalculatedStationList(Series), ValueIndex));
    PickedIndex = -1;
    for (int i = 0; i < obs->Count(); ++i)
      if (static_cast<int>(obs->ListValue(2, i)) == station) PickedIndex = i;
  }
  ChannelSolo = false;
  if (Button == Qt::RightButton) {
    if (DataKindMeasured[std::clamp(Kind, 0, 1)]) Popup(WeightMenu, mapToGlobal(QPoint(X, Y)));
    return;
  }
  if (Button == Qt::LeftButton) {
    ChannelSolo = true;
    LeftAxis().RangeFrozen = true;
    for (size_t g = 0; g < ObservedGraphs.size(); ++g) {
      const bool mine = static_cast<int>(g) == graph;
      ObservedGraphs[g]->SetActive(mine && DrawObserved);
      CalculatedGraphs[g]->SetActive(mine && DrawCalculated);
    }
    Repaint();
  }
}

bool TProfileChart::KeyDown(int Key, Qt::KeyboardModifiers Shift) {
  if (Key == Qt::Key_Escape) {
    StopRequested = true;
    return true;
  }
  if (Key == Qt::Key_Left || Key == Qt::Key_Right) {
    ShowStation(project_, project_.CurrentStation + (Key == Qt::Key_Right ? 1 : -1), false);
    return true;
  }
  if (Key == Qt::Key_Alt || (Shift & Qt::AltModifier)) {
    CursorActive = true;
    MousePos = mapFromGlobal(QCursor::pos());
    update();
    return Key == Qt::Key_Alt;
  }
  return false;
}

void TProfileChart::keyReleaseEvent(QKeyEvent* e) {
  if (CursorActive) {
    CursorActive = false;
    update();
  }
  Chart::keyReleaseEvent(e);
}

void TProfileChart::PageGraphs(bool Down) {
  // The graphs the legend lists (those with points), in order.
  std::vector<int> listed;
  for (size_t g = 0; g < ObservedGraphs.size(); ++g)
    if (ObservedGraphs[g]->ShowInLegend) listed.push_back(static_cast<int>(g));
  if (listed.size() < 2) return;
  auto visible = [&](int g) { return g < static_cast<int>(remembered_.size()) ? remembered_[g] : true; };
  std::vector<bool> v(listed.size());
  for (size_t i = 0; i < listed.size(); ++i) v[i] = visible(listed[i]);
  if (Down) {
    if (v.back()) return;
    for (size_t i = listed.size() - 1; i > 0; --i) v[i] = v[i - 1];
    v[0] = false;
  } else {
    if (v.front()) return;
    for (size_t i = 0; i + 1 < listed.size(); ++i) v[i] = v[i + 1];
    v.back() = false;
  }
  remembered_.resize(ObservedGraphs.size(), true);
  for (size_t i = 0; i < listed.size(); ++i) remembered_[listed[i]] = v[i];
  Legend.FirstRow = std::max(0, Legend.FirstRow + (Down ? 1 : -1));
  ApplyVisibility();
  Repaint();
}

bool TProfileChart::Wheel(int Delta, Qt::KeyboardModifiers Shift, int X, int Y) {
  if (Shift & Qt::AltModifier) {
    HitRadius = Delta > 0 ? std::min(100, HitRadius + 1) : std::max(5, HitRadius - 1);
    update();
    return true;
  }
  if (Legend.Visible && LegendRect().contains(X, Y)) PageGraphs(Delta < 0);
  return true;
}

void TProfileChart::mouseMoveEvent(QMouseEvent* e) {
  Chart::mouseMoveEvent(e);
  if (!HasData || HintText().contains("Shift")) return;
  ShowPointHover(*this, e->position().toPoint(),
                 [this](ChartSeries& s, int i) { return MarksTipText(s, i); });
}

void TProfileChart::WeightMenuClick(int Item) {
  if (!HasData || !PickedGraph || PickedIndex < 0 || PickedIndex >= PickedGraph->Count()) return;
  if (!DataKindMeasured[std::clamp(Kind, 0, 1)]) return;
  auto& stations = project_.Profile.Stations;
  struct Target {
    ChartSeries* s;
    int i;
  };
  std::vector<Target> points;
  if (Item == 7) {
    for (ChartSeries* s : ObservedGraphs)
      if (s->Active())
        for (int i = 0; i < s->Count(); ++i) points.push_back({s, i});
  } else {
    const int n = PickedGraph->Count();
    const int scope = Item % 4;  // 0 all, 1 from the pick on, 2 up to the pick
    for (int i = 0; i < n; ++i)
      if (scope == 0 || (scope == 1 && i >= PickedIndex) || (scope == 2 && i <= PickedIndex))
        points.push_back({PickedGraph, i});
  }
  auto ref = [](const Target& t, int l) { return static_cast<int>(t.s->ListValue(l, t.i)); };
  if (Item <= 2 || Item == 7) {
    const auto answer = CurrentPrompt().InputText("Set weight", "  0..1", "1");
    if (!answer) return;
    const double w = StrToFloatOrMissing(*answer, true, 0, 1);
    if (w == MissingValue) return;
    for (const Target& t : points) {
      const int st = ref(t, 2), r = ref(t, 3), q = ref(t, 4);
      if (st < 0 || st >= static_cast<int>(stations.size())) continue;
      auto& rows = stations[st].Weights[Kind];
      if (r < 0 || r >= static_cast<int>(rows.size()) || q < 0) continue;
      if (q >= static_cast<int>(rows[r].size())) rows[r].resize(q + 1, 1.0);
      rows[r][q] = w;
    }
    RedrawAllDataWindows(project_, Kind, true);
  } else if (Item >= 4 && Item <= 6) {
    std::vector<std::array<int, 3>> refs;
    for (const Target& t : points) refs.push_back({ref(t, 2), ref(t, 3), ref(t, 4)});
    for (const auto& [st, r, q] : refs)
      if (st >= 0 && st < static_cast<int>(stations.size())) RemoveDataPoint(stations[st], Kind, r, q, false);
    PickedGraph = nullptr;
    RedrawAllDataWindows(project_, -1, false);
  }
}

void TProfileChart::ShowChartMenu(QPoint global) {
  if (!HasData) return;
  const auto acts = ChartMenu->actions();
  if (calculatedItem_) calculatedItem_->setChecked(DrawCalculated);
  int k = 0;
  bool afterKinds = false;
  for (QAction* a : acts) {
    if (k < static_cast<int>(kindItems_.size()) && a->isCheckable() && a != calculatedItem_) {
      a->setChecked(kindItems_[k] == Kind);
      ++k;
      afterKinds = k == static_cast<int>(kindItems_.size());
      continue;
    }
    if (afterKinds) a->setVisible(DataKindCurveMode[std::clamp(Kind, 0, 1)] == 2);
  }
  if (receiverItem_) receiverItem_->setText(QString::fromStdString("Set active channel " + ChannelName(Receiver)));
  Popup(ChartMenu, global);
}

void TProfileChart::ChartMenuClick(int Item) {
  int kind = Kind, receiver = Receiver;
  if (Item == 0) {
    ShowChartSetup(project_, this);
    return;
  }
  if (Item == 1) {
    const bool legend = Legend.Visible;
    Legend.Visible = false;
    ChartPrintPreview(*this);
    Legend.Visible = legend;
    return;
  }
  if (Item == 3) {
    DrawCalculated = !DrawCalculated;
    Rebuild();
    return;
  }
  if (Item == 4) {
    DeleteInvisibleGraphs();
    return;
  }
  if (Item >= 7 && Item - 7 < static_cast<int>(kindItems_.size())) {
    kind = kindItems_[Item - 7];
  } else if (Item == 100) {
    const int n = static_cast<int>(project_.Profile.ReceiverAbscissas.size());
    if (n > 1) {
      while (true) {
        const auto a = CurrentPrompt().InputText("Choose new chn index", "Enter value from 1 to " + std::to_string(n),
                                                 std::to_string(Receiver + 1));
        if (!a) break;
        const double v = StrToFloatOrMissing(*a, false, 0, 0);
        if (v == MissingValue) continue;
        const int r = static_cast<int>(std::nearbyint(v)) - 1;
        if (r >= 0 && r < n) {
          receiver = r;
          break;
        }
      }
    }
  } else {
    return;
  }
  // This plot's slot of the kind list takes its new kind.
  for (int slot = 0, used = 0; slot < 2; ++slot) {
    if (ProfileChartKinds[slot] < 0) continue;
    if (used < 2 && project_.ProfileCharts[used] == this) ProfileChartKinds[slot] = kind;
    ++used;
  }
  if (kind != Kind || receiver != Receiver) {
    Kind = kind;
    Receiver = receiver;
    SetupLeftAxis();
    Rebuild();
  }
}

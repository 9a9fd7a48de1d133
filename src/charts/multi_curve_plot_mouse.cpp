// Mouse, keys and menus of the curves plot.
#include <QKeyEvent>
#include <QMouseEvent>
#include <QToolTip>
#include <algorithm>
#include <cmath>

#include "charts/curve_series.h"
#include "charts/multi_curve_plot.h"
#include "charts/view_refresh.h"
#include "charts/view_state.h"
#include "core/globals.h"
#include "core/missing_value.h"
#include "core/number_text.h"
#include "core/services.h"
#include "core/undo.h"

namespace {

// Kind, receiver and channel of point i of an observed series.
struct PointRef {
  int kind, receiver, channel;
};

// The point's identity travels in the series' value lists 2, 3 and 4 as floating-point numbers,
// hence the casts. Code that fills an observed series must keep this order, because picking,
// dragging and deleting all find their data through it.
PointRef RefOf(const ChartSeries& s, int i) {
  return {static_cast<int>(s.ListValue(2, i)), static_cast<int>(s.ListValue(3, i)),
          static_cast<int>(s.ListValue(4, i))};
}

// The point of series s that shows channel c, -1 when it has none.
int PointOfChannel(const ChartSeries& s, int c) {
  // A linear search in which the first match wins; an empty series falls straight through to -1.
  for (int i = 0; i < s.Count(); ++i)
    if (static_cast<int>(s.ListValue(4, i)) == c) return i;
  return -1;
}

// Returns a pointer into the station's own weight table, so writing through it changes the
// project. It is null for a kind or receiver out of range or a negative channel, and it stays
// valid only until the row is resized.
double* WeightAt(StationData& st, const PointRef& r) {
  if (r.kind < 0 || r.kind > 1 || r.receiver < 0 || r.receiver >= static_cast<int>(st.Weights[r.kind].size()))
    return nullptr;
  auto& row = st.Weights[r.kind][r.receiver];
  if (r.channel < 0) return nullptr;
  // A point without a stored weight counts as 1.0. With three weights stored and channel 5 asked
  // for, the row grows to six entries and the new ones, 3 to 5, hold 1.0.
  if (r.channel >= static_cast<int>(row.size())) row.resize(r.channel + 1, 1.0);
  return &row[r.channel];
}

}  // namespace

// Handles presses on the chart as a whole: Shift and the visible legend are left alone, a right
// press outside the plot area opens the chart menu, and an Alt press edits the points inside the
// circle. The station is made current first, so that the menu and the edit work on the station
// shown here.
void TMultiCurvePlot::ChartMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y) {
  if (!HasData || (Shift & Qt::ShiftModifier)) return;
  if (Legend.Visible && LegendRect().contains(X, Y)) return;
  if (Station != project_.CurrentStation) ShowStation(project_, Station, false);
  if (Button == Qt::RightButton && !PlotRect().adjusted(0, 0, 1, 1).contains(X, Y)) {
    Popup(ChartMenu, mapToGlobal(QPoint(X, Y)));
    return;
  }
  setFocus();
  // ChartMouseUp reports an edit when this flag is set, so a new press has to start with it
  // cleared.
  Dragged = false;
  if (!(Shift & Qt::AltModifier)) return;
  AltClickEdit(Button, X, Y);
}

// Works in two passes: it first collects the data points under the circle, then edits them.
// Editing during the search would step a weight twice when two drawn points stand for the same
// measured value.
void TMultiCurvePlot::AltClickEdit(Qt::MouseButtons Buttons, int X, int Y) {
  StationData* st = nullptr;
  auto& stations = project_.Profile.Stations;
  if (Station >= 0 && Station < static_cast<int>(stations.size())) st = &stations[Station];
  // An Alt-click is one undo step, whether or not it hits a point.
  UndoPush(project_);
  if (!st) return;
  bool removed = false;
  std::vector<PointRef> targets;
  for (int k = 0; k < 2; ++k)
    for (ChartSeries* s : ObservedSeries[k]) {
      if (!s->Active()) continue;
      // Series of list 0 are measured against the left axis and those of list 1 against the right,
      // so the same pixel means a different value for each.
      ChartAxis& v = k == 0 ? LeftAxis() : RightAxis();
      for (int i = 0; i < s->Count(); ++i) {
        // The distance is taken in pixels, not in axis units, so the hit area matches the drawn
        // circle on logarithmic axes too.
        const double dx = BottomAxis().CalcPosValue(s->XValue(i)) - X;
        const double dy = v.CalcPosValue(s->YValue(i)) - Y;
        if (std::hypot(dx, dy) > HitRadius) continue;
        PointRef r = RefOf(*s, i);
        // A derived kind's point stands for the measured kind's point of the
        // same receiver and channel.
        if (r.kind >= 0 && r.kind <= 1 && !DataKindMeasured[r.kind]) {
          // With two kinds, 1 - kind is the other one. The point is skipped if that kind is not
          // measured either, or has no value at this receiver and channel.
          const int m = 1 - r.kind;
          if (!DataKindMeasured[m] || r.receiver >= static_cast<int>(st->Data[m].size()) ||
              r.channel >= static_cast<int>(st->Data[m][r.receiver].size()) ||
              st->Data[m][r.receiver][r.channel] == MissingValue)
            continue;
          r.kind = m;
        }
        targets.push_back(r);
      }
    }
  // Each point once, also when both of its kinds lay inside the circle.
  std::sort(targets.begin(), targets.end(), [](const PointRef& a, const PointRef& b) {
    return std::tie(a.kind, a.receiver, a.channel) < std::tie(b.kind, b.receiver, b.channel);
  });
  // std::unique drops only neighbouring duplicates, so the sort above must order by the same three
  // fields compared here. If both kinds of receiver 0, channel 3 were hit and kind 1 is the
  // measured one, the list holds (1, 0, 3) twice and keeps one.
  targets.erase(std::unique(targets.begin(), targets.end(),
                            [](const PointRef& a, const PointRef& b) {
                              return a.kind == b.kind && a.receiver == b.receiver && a.channel == b.channel;
                            }),
                targets.end());
  for (const PointRef& r : targets) {
    if (Buttons & Qt::LeftButton)
      if (double* w = WeightAt(*st, r)) *w = StepWeight(*w, false);
    if (Buttons & Qt::RightButton)
      if (double* w = WeightAt(*st, r)) *w = StepWeight(*w, true);
    if (Buttons & Qt::MiddleButton) {
      RemoveDataPoint(*st, r.kind, r.receiver, r.channel, true);
      removed = true;
    }
  }
  // The last argument is true when only weights changed and false once a data point was removed;
  // WeightMenuClick makes the same distinction.
  RedrawAllDataWindows(project_, -1, !removed);
}

// Keeps the circle, the status line and a running Ctrl-drag in step with the pointer. The inMove_
// flag drops a move that arrives while one is still being handled, so an early return added below
// the flag must also clear it.
void TMultiCurvePlot::ChartMouseMove(Qt::KeyboardModifiers Shift, int X, int Y) {
  if (inMove_ || !HasData) return;
  inMove_ = true;
  MousePos = QPoint(X, Y);
  const bool alt = Shift & Qt::AltModifier;
  // One more repaint is needed when Alt is let go, to wipe the circle; while Alt stays down each
  // move repaints, so that the circle follows.
  if (alt != CursorActive) {
    CursorActive = alt;
    update();
  } else if (alt) {
    update();
  }
  MouseTime = BottomAxis().CalcPosPoint(X);
  // An axis without observed series is not converted, so its last mouse value stays as it was.
  const bool left = !ObservedSeries[0].empty(), right = !ObservedSeries[1].empty();
  if (left) MouseLeft = LeftAxis().CalcPosPoint(Y);
  if (right) MouseRight = RightAxis().CalcPosPoint(Y);
  StatusText = FloatToStrFixed(MouseTime, 0, true);
  // Appended piecewise: " " + a temporary string trips a false alarm of the compiler.
  if (CurvePlotKinds[0] >= 0) StatusText.append(" ").append(FloatToStrFixed(MouseLeft, 0, true));
  if (CurvePlotKinds[1] >= 0) StatusText.append(" ").append(FloatToStrFixed(MouseRight, 0, true));
  CurrentMainWindow().SetStatusText(1, StatusText);
  auto& stations = project_.Profile.Stations;
  // A drag needs a point picked by SeriesClick and an editable kind. The indexes are tested again
  // on each move, since the series is refilled during the drag.
  if ((Shift & Qt::ControlModifier) && Picked && PickedKind >= 0 && PickedKind <= 1 &&
      DataKindEditable[PickedKind] && PickedIndex >= 0 && PickedIndex < Picked->Count() && Station >= 0 &&
      Station < static_cast<int>(stations.size())) {
    StationData& st = stations[Station];
    const bool onRight = Picked->VertAxis == AxisSide::Right;
    ChartAxis& axis = onRight ? RightAxis() : LeftAxis();
    const double under = onRight ? MouseRight : MouseLeft, drawn = Picked->YValue(PickedIndex);
    const bool logAxis = axis.Logarithmic();
    // The shift on a logarithmic axis is a difference of logarithms, which exists only for
    // positive values; otherwise this move changes nothing.
    if (!logAxis || (under > 0 && drawn > 0)) {
      // The whole curve moves by the distance from the picked point to the pointer. From 10 to 20,
      // a linear axis gives d = 10, added to each value, while a logarithmic one gives d = ln 2,
      // which doubles each value and keeps the curve's shape.
      const double d = logAxis ? std::log(under) - std::log(drawn) : under - drawn;
      const auto& prof = project_.Profile;
      // Where the profile has currents, only channels with the same current as the picked one
      // move, so a curve made of several current steps shifts one step at a time.
      const bool byCurrent = prof.HasCurrents && PickedChannel >= 0 &&
                             PickedChannel < static_cast<int>(prof.Currents.size());
      for (int i = 0; i < Picked->Count(); ++i) {
        const PointRef r = RefOf(*Picked, i);
        if (byCurrent && (r.channel >= static_cast<int>(prof.Currents.size()) ||
                          prof.Currents[r.channel] != prof.Currents[PickedChannel]))
          continue;
        if (r.kind < 0 || r.kind > 1 || r.receiver >= static_cast<int>(st.Data[r.kind].size())) continue;
        auto& row = st.Data[r.kind][r.receiver];
        // A missing value is a marker, not a number: shifting it would turn it into apparent data.
        if (r.channel < 0 || r.channel >= static_cast<int>(row.size()) || row[r.channel] == MissingValue) continue;
        row[r.channel] = logAxis ? row[r.channel] * std::exp(d) : row[r.channel] + d;
      }
      Dragged = true;
      // Only this plot's curves are refilled while the mouse moves; the other windows wait for
      // ChartMouseUp. The refill also gives the next move an up-to-date drawn value to measure
      // from.
      FillObservedCurves(PickedKind);
    }
  }
  inMove_ = false;
}

void TMultiCurvePlot::ChartMouseUp(Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
  if (Dragged) {
    if (OnDataEdited) OnDataEdited(*this);
    RedrawAllDataWindows(project_, -1, false);
  }
  // Without a picked point a later Ctrl-move cannot go on dragging after the button is up.
  Picked = nullptr;
  Dragged = false;
}

// Records which data point a press hit, for ChartMouseMove and WeightMenuClick to use. The old
// pick is cleared first, so a press on no point, or on a series that is not an observed one,
// leaves nothing picked.
void TMultiCurvePlot::SeriesClick(ChartSeries& Series, int ValueIndex, Qt::MouseButton Button,
                                  Qt::KeyboardModifiers Shift, int X, int Y) {
  if (Shift & Qt::ShiftModifier) return;
  Picked = nullptr;
  PickedKind = PickedReceiver = PickedChannel = PickedIndex = -1;
  if (ValueIndex < 0) return;
  int axis = -1, receiver = -1;
  for (int k = 0; k < 2 && axis < 0; ++k)
    for (size_t i = 0; i < ObservedSeries[k].size(); ++i)
      if (ObservedSeries[k][i] == &Series) {
        axis = k;
        receiver = static_cast<int>(i);
        break;
      }
  if (axis < 0) return;
  ChartSeries* s = &Series;
  int index = ValueIndex;
  // In the time domain the apparent resistivity stands for the signal it
  // comes from: the signal's point of the same channel.
  if (TimeDomain && axis == 0 && receiver < static_cast<int>(ObservedSeries[1].size())) {
    ChartSeries* signal = ObservedSeries[1][receiver];
    const int at = PointOfChannel(*signal, RefOf(Series, ValueIndex).channel);
    if (at >= 0) {
      s = signal;
      index = at;
    }
  }
  const PointRef r = RefOf(*s, index);
  Picked = s;
  PickedIndex = index;
  PickedKind = r.kind;
  PickedReceiver = r.receiver;
  PickedChannel = r.channel;
  const bool alt = Shift & Qt::AltModifier, ctrl = Shift & Qt::ControlModifier;
  if (Button == Qt::RightButton && !alt && !ctrl) {
    const auto items = WeightMenu->actions();
    // The menu's last item depends on a hook that may be unset, so it is switched on or off at
    // each opening.
    if (!items.isEmpty()) items.back()->setEnabled(static_cast<bool>(EditDataHook));
    Popup(WeightMenu, mapToGlobal(QPoint(X, Y)));
    return;
  }
  // The undo step is taken at the press, before the first move changes data, so a whole drag is
  // undone at once.
  if (ctrl && PickedKind >= 0 && PickedKind <= 1 && DataKindEditable[PickedKind]) UndoPush(project_);
}

void TMultiCurvePlot::TitleClick() {
  if (HasData) ShowStation(project_, Station, false);
}

// Returns true for a key it has used up. Alt shows the circle at once, but only with the pointer
// over the chart; the position is read from the cursor because no mouse move need have come
// before.
bool TMultiCurvePlot::KeyDown(int Key, Qt::KeyboardModifiers Shift) {
  if (Key == Qt::Key_Alt || (Shift & Qt::AltModifier)) {
    if (!CursorActive && rect().contains(mapFromGlobal(QCursor::pos()))) {
      setFocus();
      CursorActive = true;
      MousePos = mapFromGlobal(QCursor::pos());
      update();
    }
    return Key == Qt::Key_Alt;
  }
  if (Key == Qt::Key_Right || Key == Qt::Key_Left) {
    ShowStation(project_, project_.CurrentStation + (Key == Qt::Key_Right ? 1 : -1), false);
    return true;
  }
  if (Key == Qt::Key_Escape) {
    StopRequested = true;
    return true;
  }
  return false;
}

void TMultiCurvePlot::keyReleaseEvent(QKeyEvent* e) {
  // The release of any key hides the circle; if Alt is still down, the next mouse move shows it
  // again.
  if (CursorActive) {
    CursorActive = false;
    update();
  }
  Chart::keyReleaseEvent(e);
}

bool TMultiCurvePlot::Wheel(int Delta, Qt::KeyboardModifiers Shift) {
  if (!(Shift & Qt::AltModifier)) return false;
  // The radius changes by one pixel a step and stays within 4 to 100.
  HitRadius = Delta > 0 ? std::min(100, HitRadius + 1) : std::max(4, HitRadius - 1);
  update();
  return true;
}

void TMultiCurvePlot::mouseMoveEvent(QMouseEvent* e) {
  Chart::mouseMoveEvent(e);
  if (!HasData || HintText().contains("Shift")) return;
  ShowPointHover(*this, e->position().toPoint(),
                 [this](ChartSeries& s, int i) { return MarksTipText(s, i); });
}

// The item number carries both the action and its reach. Items 0 to 2, 4 to 6 and 8 to 10 set a
// weight, 12 to 14 delete, and 16 opens the data editor; the reach is the picked channel, times
// from it upward, or times up to it.
void TMultiCurvePlot::WeightMenuClick(int Item) {
  auto& stations = project_.Profile.Stations;
  const auto& T = project_.Profile.Times;
  if (!Picked || PickedIndex < 0 || PickedIndex >= static_cast<int>(T.size()) || PickedKind < 0 ||
      PickedKind > 1 || Station < 0 || Station >= static_cast<int>(stations.size()))
    return;
  if (Item == 16) {
    if (EditDataHook) EditDataHook(*this);
    return;
  }
  StationData& st = stations[Station];
  ChartSeries* s = Picked;
  // A derived kind's point stands for the measured kind's curve of the same receiver.
  if (!DataKindMeasured[PickedKind]) {
    for (int k = 0; k < 2; ++k)
      for (ChartSeries* o : ObservedSeries[k])
        if (o->Count() > 0 && o->Active() && DataKindMeasured[RefOf(*o, 0).kind] &&
            RefOf(*o, 0).receiver == PickedReceiver)
          s = o;
    // No measured curve of this receiver is shown, so there is nothing the command could change.
    if (s == Picked) return;
  }
  const double t0 = PickedChannel >= 0 && PickedChannel < static_cast<int>(T.size()) ? T[PickedChannel] : 0.0;
  auto chosen = [&](int i) {
    const int c = RefOf(*s, i).channel;
    const double t = c >= 0 && c < static_cast<int>(T.size()) ? T[c] : 0.0;
    // Scope 0 is the picked channel alone, 1 takes times from t0 on and 2 times up to t0; both
    // ranges include the picked point. Item 5 has scope 1, item 14 scope 2.
    const int scope = Item <= 2 || Item == 12 ? 0 : (Item >= 4 && Item <= 6) || Item == 13 ? 1 : 2;
    return scope == 0 ? c == PickedChannel : scope == 1 ? t >= t0 : t <= t0;
  };
  std::vector<PointRef> points;
  for (int i = 0; i < s->Count(); ++i)
    if (chosen(i)) points.push_back(RefOf(*s, i));
  if (Item >= 0 && Item <= 10 && Item % 4 != 3) {
    // The remainder picks the weight: item 4 gives 1.0, item 5 gives 0.5 and item 6 gives 0.0.
    // Remainder 3 was excluded above.
    const double w = Item % 4 == 0 ? 1.0 : Item % 4 == 1 ? 0.5 : 0.0;
    for (const PointRef& r : points)
      if (double* p = WeightAt(st, r)) *p = w;
    RedrawAllDataWindows(project_, s->Count() > 0 ? RefOf(*s, 0).kind : PickedKind, true);
  } else if (Item >= 12 && Item <= 14) {
    UndoPush(project_);
    for (const PointRef& r : points) RemoveDataPoint(st, r.kind, r.receiver, r.channel, false);
    // The pick is dropped before the redraw, because the point it names may just have been
    // removed.
    Picked = nullptr;
    RedrawAllDataWindows(project_, -1, false);
    ShowStation(project_, Station, true);
  }
}

// Mouse, menus and edits of the station chart.
#include <QCursor>
#include <algorithm>
#include <cmath>

#include "charts/setup_objects_dialog.h"
#include "charts/curve_series.h"
#include "charts/model_chart.h"
#include "chartkit/chart_text.h"
#include "charts/view_refresh.h"
#include "charts/view_state.h"
#include "core/globals.h"
#include "core/missing_value.h"
#include "core/number_text.h"
#include "core/undo.h"


// When a PopupMenu callback is set it takes over the showing of the menu. Otherwise popup() opens
// the menu without waiting, so the caller goes on at once and the choice arrives later through the
// item's own handler.
void TModelChart::Popup(QMenu* menu, QPoint global) {
  if (PopupMenu)
    PopupMenu(menu, global);
  else
    menu->popup(global);
}

// The layer and point menus are built once and kept, while the chart menu is emptied and filled
// again on each call. The order of its items is a contract: ShowChartMenu finds them by their
// index in actions(), so an item added or moved here must be followed there and in ChartMenuClick.
void TModelChart::BuildMenus() {
  if (!LayerMenu) {
    LayerMenu = new QMenu(this);
    AddMenuItem(LayerMenu, "Split layer", "Splits clicked layer in two layers(in middle)",
            [this] { LayerMenuClick(0); });
    AddMenuItem(LayerMenu, "Delete layer", "Removes clicked layer", [this] { LayerMenuClick(1); });
    AddMenuItem(LayerMenu, "Merge layers", "Merges clicked layer with neighbour layer",
            [this] { LayerMenuClick(2); });
  }
  if (!PointMenu) {
    PointMenu = new QMenu(this);
    AddPointMenuItems(PointMenu, [this](int i) { PointMenuClick(i); });
  }
  if (!ChartMenu)
    ChartMenu = new QMenu(this);
  else
    ChartMenu->clear();
  AddMenuItem(ChartMenu, "Print preview", "", [this] { ChartMenuClick(0); });
  AddMenuItem(ChartMenu, "Display legend", "Display legend in right part of plot", [this] {
    ChartMenuClick(1);
  })->setCheckable(true);
  AddMenuItem(ChartMenu, "Joined legend", "Use same legend check box for observed and calculated data", [this] {
    ChartMenuClick(2);
  })->setCheckable(true);
  // The chart settings dialog is not part of this build yet; the item stays
  // in its place, disabled, like the main window's items of missing windows.
  AddMenuItem(ChartMenu, "Setup", "Settings for model plot", [this] { ChartMenuClick(3); });
  // A separator counts as an action. This one takes index 4 and the next one index 10, which puts
  // the left axis items at 5 to 9 and the right axis items at 11 to 15, the same numbers that are
  // passed to ChartMenuClick.
  ChartMenu->addSeparator();
  for (int i = 0; i < 5; ++i)
    AddMenuItem(ChartMenu, QString("Left axis ") + ParamNames[i], "", [this, i] {
      ChartMenuClick(5 + i);
    })->setCheckable(true);
  ChartMenu->addSeparator();
  for (int i = 0; i < 5; ++i)
    AddMenuItem(ChartMenu, QString("Right axis ") + ParamNames[i], "", [this, i] {
      ChartMenuClick(11 + i);
    })->setCheckable(true);
}

// Looks for the part of the model stairs nearest to the pointer, within 3 pixels. Kind 0 is the
// level line of a layer (its value), kind 1 the boundary above layer Layer. The return value is
// true even without a hit, so callers must look for -1 in the outputs. HitAxis is written only on
// a hit and otherwise keeps its last value.
bool TModelChart::HitTestModel(int X, int Y, int& Layer, int& Kind, int& Param) {
  Layer = Kind = Param = -1;
  // Later candidates must be strictly nearer to replace an earlier one. On a tie the left axis
  // therefore wins over the right one, and a level line over a boundary of the same stairs.
  int best = 10000;
  const QRect plot = PlotRect();
  for (int j = 0; j < 2; ++j) {
    ChartSeries* s = ModelSeries[j];
    if (ModelChartParams[j] < 0 || !s || s->Count() == 0 || !s->Active()) continue;
    ChartAxis& va = j == 0 ? LeftAxis() : RightAxis();
    ChartAxis& ha = BottomAxis();
    const int n = s->Count();
    for (int k = 0; k <= n - 2; ++k) {
      // The stairs have one point more than layers: 4 points make layers 0, 1 and 2. The first and
      // last layers are stretched one pixel past the plot's edges, so they can be caught over the
      // whole width that is drawn, whatever the positions of their end points.
      const int x0 = k == 0 ? plot.left() - 1 : ha.CalcPosValue(s->XValue(k));
      const int x1 = k == n - 2 ? plot.right() + 1 : ha.CalcPosValue(s->XValue(k + 1));
      if (X < std::min(x0, x1) || X > std::max(x0, x1)) continue;
      const int d = std::abs(Y - va.CalcPosValue(s->YValue(k)));
      if (d < 4 && d < best) {
        Layer = k, Kind = 0, Param = ModelChartParams[j], HitAxis = j, best = d;
      }
    }
    // Only inner points are boundaries, with 4 points those at 1 and 2. A boundary can be caught
    // just between the levels of the two layers it parts, which is where its vertical line is
    // drawn.
    for (int k = 1; k <= n - 2; ++k) {
      const int y0 = va.CalcPosValue(s->YValue(k - 1)), y1 = va.CalcPosValue(s->YValue(k));
      if (Y < std::min(y0, y1) || Y > std::max(y0, y1)) continue;
      const int d = std::abs(X - ha.CalcPosValue(s->XValue(k)));
      if (d < 4 && d < best) {
        Layer = k, Kind = 1, Param = ModelChartParams[j], HitAxis = j, best = d;
      }
    }
  }
  return true;
}

// The arrows show the direction of the drag: up and down for a value, sideways for a boundary. A
// kind other than -1 to 2 leaves the cursor as it is.
void TModelChart::SetEditCursor(int Kind) {
  if (Kind == -1)
    setCursor(Qt::ArrowCursor);
  else if (Kind == 0)
    setCursor(Qt::SizeVerCursor);
  else if (Kind == 1 || Kind == 2)
    setCursor(Qt::SizeHorCursor);
}

// The callback runs before EditLayerValue is given the change, so a listener is told of an edit
// while the project still holds the model from before it.
void TModelChart::ReportLayerEdit(int StationIndex, int Field, EditMode Mode, int Layer,
                                  arofdoubleM& Values) {
  if (OnChangeLayerParameter) OnChangeLayerParameter(StationIndex, Field, Mode, Layer, Values);
  EditLayerValue(project_, StationIndex, Field, Mode, Layer, Values);
}

// Runs for pointer moves and is also called by ChartMouseDown and ChartMouseUp, so that a press
// and a release edit through the same path. It updates the read-out, then looks for an element
// under the pointer or, during a drag, edits the one that was caught. Busy keeps a move that
// arrives during this work, or during ScaleAxis, from starting a second pass.
void TModelChart::ChartMouseMove(Qt::KeyboardModifiers Shift, int X, int Y) {
  if (Busy || !HasProfile) return;
  Busy = true;
  MouseX = X;
  MouseY = Y;
  const bool leftParam = ModelChartParams[0] >= 0 && ModelSeries[0];
  const bool rightParam = ModelChartParams[1] >= 0 && ModelSeries[1];
  // What is shown decides which horizontal axis is read: a parameter on the left axis means depth
  // from the bottom axis, data there mean time from the top axis. The right axis is asked only
  // when the left one shows neither.
  if (leftParam) {
    MouseDepth = BottomAxis().CalcPosPoint(X);
    MouseLeftValue = LeftAxis().CalcPosPoint(Y);
  } else if (ModelChartDataKinds[0] >= 0) {
    MouseDepth = TopAxis().CalcPosPoint(X);
    MouseLeftValue = LeftAxis().CalcPosPoint(Y);
  } else if (rightParam) {
    MouseDepth = BottomAxis().CalcPosPoint(X);
  } else if (ModelChartDataKinds[1] >= 0) {
    MouseDepth = TopAxis().CalcPosPoint(X);
  }
  // Boundaries move to the depth under the pointer even where the read-out
  // shows the time (no parameter on the left axis).
  const double depth = BottomAxis().CalcPosPoint(X);
  if (rightParam || ModelChartDataKinds[1] >= 0) MouseRightValue = RightAxis().CalcPosPoint(Y);
  // Each number with its name: the depth (or time) under the pointer and
  // the values of the left and right axes there.
  const bool onDepth = leftParam || (ModelChartDataKinds[0] < 0 && rightParam);
  StatusText = (onDepth ? "H " + FloatToStrFixed(MouseDepth, 0, true) + " m"
                        : "t " + FloatToStrFixed(MouseDepth, 0, true) + " s");
  // A parameter takes precedence over a data kind when an axis shows both. The callers make sure
  // that at least one of the two indices is not negative.
  auto named = [](int param, int kind) {
    return (param >= 0 ? ParamLegendName(param) : DataKindLegendName(kind)).toStdString();
  };
  if (ModelChartDataKinds[0] >= 0 || ModelChartParams[0] >= 0)
    StatusText.append(", ")
        .append(named(ModelChartParams[0], ModelChartDataKinds[0]))
        .append(" ")
        .append(FloatToStrFixed(MouseLeftValue, 0, true));
  if (ModelChartDataKinds[1] >= 0 || ModelChartParams[1] >= 0)
    StatusText.append(", ")
        .append(named(ModelChartParams[1], ModelChartDataKinds[1]))
        .append(" ")
        .append(FloatToStrFixed(MouseRightValue, 0, true));
  if (OnStatusText) OnStatusText(*this);
  // The search rests during a drag, so the caught element stays the same when the pointer crosses
  // another line. ChartMouseDown does no search of its own and takes what the last move left in
  // HitLayer, HitKind and HitParam.
  if (DragMode == 0) {
    HitTestModel(X, Y, HitLayer, HitKind, HitParam);
    SetEditCursor(HitKind);
  }
  if (!SuspendRecalc) ModelEdited = false;
  auto& stations = project_.Profile.Stations;
  // Mode 1 changes a layer's value, mode 2 a thickness and mode 3 the depth of a boundary. Each
  // branch checks the layer number against the array it is about to change.
  if (DragMode != 0 && Station >= 0 && Station < static_cast<int>(stations.size()) && DragParam >= 0) {
    StationData& st = stations[Station];
    const int L = DragLayer;
    if (DragMode == 1 && L >= 0 && L < static_cast<int>(st.Params[DragParam].size())) {
      // The edit is made in a copy of the whole array. The station keeps its old values until the
      // report, and the Ctrl branch needs them as the base of its shift.
      arofdoubleM values = st.Params[DragParam];
      // With Ctrl held, the caught layer goes to the pointer and all deeper layers move with it:
      // by the same factor on a logarithmic axis, by the same difference on a linear one. If the
      // layer goes from 10 to 20, a deeper 50 becomes 100 on the logarithmic axis and 60 on the
      // linear one. Values that have no logarithm are left alone.
      if (Shift & Qt::ControlModifier) {
        for (int j = 0; j < 2; ++j) {
          if (ModelChartParams[j] != DragParam) continue;
          const double v = j == 0 ? MouseLeftValue : MouseRightValue;
          const bool logAxis = (j == 0 ? LeftAxis() : RightAxis()).Logarithmic();
          const double base = st.Params[DragParam][L];
          for (size_t i = L; i < values.size(); ++i) {
            if (logAxis) {
              if (v > 0 && base > 0 && values[i] > 0)
                values[i] = std::exp(std::log(values[i]) + std::log(v) - std::log(base));
            } else {
              values[i] += v - base;
            }
          }
        }
        // The flag is up for this one report only and marks it as an edit of layer L together with
        // the layers below it.
        EditLayersBelow = true;
        ReportLayerEdit(Station, DragParam, WChangeParam, L, values);
        EditLayersBelow = false;
      } else {
        if (ModelChartParams[0] == DragParam) values[L] = MouseLeftValue;
        if (ModelChartParams[1] == DragParam) values[L] = MouseRightValue;
        ReportLayerEdit(Station, DragParam, WChangeParam, L, values);
      }
    } else if (DragMode == 2 && L >= 1 && L - 1 < static_cast<int>(st.Thickness.size())) {
      arofdoubleM values = st.Thickness;
      // The pointer's depth counts from the top of the model, while Depth includes TopDepth. With
      // TopDepth 100, a layer that begins at 120 and the pointer at 50, the new thickness is 50 -
      // (120 - 100) = 30.
      values[L - 1] = depth - (st.Depth[L - 1] - st.TopDepth);
      ReportLayerEdit(Station, DragParam, WChangeThickness, L - 1, values);
    } else if (DragMode == 3 && L >= 1 && L < static_cast<int>(st.Depth.size())) {
      arofdoubleM values = st.Depth;
      // Here the boundary itself is placed, so TopDepth is added back: the pointer at 50 under a
      // top of 100 gives a depth of 150.
      values[L] = depth + st.TopDepth;
      ReportLayerEdit(Station, DragParam, WChangeDepth, L, values);
    }
  }
  Busy = false;
}

// Decides between a drag, the layer menu and the chart menu. Shift and clicks inside a visible
// legend are left to others. The element that is caught is the one found by the last pointer move,
// so a press needs a move before it to have anything to work on.
void TModelChart::ChartMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y) {
  if (!HasProfile || (Shift & Qt::ShiftModifier)) return;
  if (Legend.Visible && LegendRect().contains(X, Y)) return;
  MouseReleased = false;
  // The station of this chart is made the current one first, because the commands of the layer
  // menu are given only the project and no station.
  if (Station != project_.CurrentStation) CurrentViews().ShowStation(project_, Station, false);
  // The rectangle is one pixel larger to the right and below, so a right click on that edge does
  // not count as outside the plot.
  const QRect plot = PlotRect().adjusted(0, 0, 1, 1);
  if (Button == Qt::RightButton && !plot.contains(X, Y)) {
    ShowChartMenu(mapToGlobal(QPoint(X, Y)));
    return;
  }
  if (HitParam < 0 || HitKind < 0 || HitLayer < 0) return;
  DragParam = HitParam;
  DragKind = HitKind;
  DragLayer = HitLayer;
  if (Button == Qt::LeftButton || Button == Qt::MiddleButton || HitKind == 1) {
    // A level line is dragged by its value. On a boundary the left button sets its depth (mode 3),
    // and the middle or right button the thickness of the layer above it (mode 2), which is why a
    // right click on a boundary opens no menu.
    DragMode = HitKind == 0 ? 1 : (Button == Qt::LeftButton ? 3 : 2);
    // The first edit is made at the press itself. As a line is caught from up to 3 pixels away, it
    // jumps to the pointer here.
    ChartMouseMove(Shift, X, Y);
  } else if (Button == Qt::RightButton && HitKind == 0) {
    // LayerMenuClick passes no layer number, so the clicked layer has to be the current one before
    // the menu opens. With no active chart (-1) the cursor is shown on chart 0.
    if (project_.CurrentLayer != HitLayer) {
      project_.CurrentLayer = HitLayer;
      const int a = std::max(0, project_.ActiveModelChart);
      if (project_.ModelCharts[a]) project_.ModelCharts[a]->ShowLayerCursor(project_.TableRow, HitLayer);
    }
    Popup(LayerMenu, mapToGlobal(QPoint(X, Y)));
  }
}

void TModelChart::ChartMouseUp(Qt::MouseButton, Qt::KeyboardModifiers Shift, int X, int Y) {
  // The last edit of a drag is reported first, still as part of the drag;
  // the one undo step of the whole gesture is pushed below, after the
  // response was recomputed.
  ChartMouseMove(Shift, X, Y);
  MouseReleased = true;
  // The drag is remembered before its mode is cleared, since the axes are fitted again only after
  // a real drag and at the very end.
  const bool dragged = DragMode != 0;
  DragMode = 0;
  if (!HasProfile) return;
  if (!SuspendRecalc && Station >= 0 && Station < static_cast<int>(project_.Profile.Stations.size())) {
    Engine().StationForwardResponse(project_, Station);
    UndoPush(project_);
    if (Station == project_.CurrentStation) ShowMisfitTexts(project_, Station);
    RedrawCalculatedCurves(project_, Station);
  }
  // The axes stay fixed during a drag so that the element follows the pointer
  // in data coordinates; they catch up here.
  if (dragged) {
    ScaleAxis(0);
    if (ModelChartParams[0] >= 0) ScaleAxis(1);
    if (ModelChartParams[1] >= 0) ScaleAxis(2);
  }
}

// Opens the point menu for a right or middle click on a data curve. It finds the curve's axis and
// record, then the channel of the clicked point, then the point of the measured curve with that
// channel, and stores the result in the Clicked fields for PointMenuClick. The model stairs are
// turned away, as ChartMouseDown handles them.
void TModelChart::SeriesClick(ChartSeries& Series, int ValueIndex, Qt::MouseButton Button,
                              Qt::KeyboardModifiers Shift, int X, int Y) {
  if ((Button != Qt::RightButton && Button != Qt::MiddleButton) || (Shift & Qt::ShiftModifier)) return;
  if (&Series == ModelSeries[0] || &Series == ModelSeries[1] || ValueIndex < 0) return;
  ClickX = X;
  ClickY = Y;
  int axis = -1, rec = -1;
  // Observed and calculated curves are parallel lists: the same k on the same axis is the same
  // record. The calculated list must therefore never be shorter than the observed one.
  for (int j = 0; j < 2 && axis < 0; ++j)
    for (size_t k = 0; k < ObservedSeries[j].size(); ++k)
      if (ObservedSeries[j][k] == &Series || CalculatedSeries[j][k] == &Series) {
        axis = j;
        rec = static_cast<int>(k);
        break;
      }
  if (axis < 0) return;
  ChartSeries* obs = ObservedSeries[axis][rec];
  const int kind = ModelChartDataKinds[axis];
  int index = ValueIndex;
  // The clicked point's channel, read from the observed curve when that is the
  // one clicked; a calculated curve has no index lists, so its channel is found
  // by time on the channel grid.
  int channel = -1;
  if (&Series == obs) {
    channel = static_cast<int>(obs->ListValue(4, ValueIndex));
  } else {
    const auto& T = project_.Profile.Times;
    const double t = Series.XValue(ValueIndex);
    // The times are compared exactly, so a point whose time differs from the grid in its last
    // digit finds no channel.
    for (size_t c = 0; c < T.size(); ++c)
      if (T[c] == t) channel = static_cast<int>(c);
  }
  ClickedSeries = obs;
  if (kind >= 0 && !DataKindMeasured[kind]) {
    // The derived curve's point edits the measured curve's point of the same
    // channel (points may differ in index where values are missing).
    const int other = 1 - axis;
    if (ModelChartDataKinds[other] < 0 || rec >= static_cast<int>(ObservedSeries[other].size())) return;
    ClickedSeries = ObservedSeries[other][rec];
  }
  // The point is looked up by channel and not by position. If the measured curve lacks channel 0
  // but has all the next ones, channel 5 is its point 4.
  index = -1;
  for (int i = 0; i < ClickedSeries->Count(); ++i)
    if (static_cast<int>(ClickedSeries->ListValue(4, i)) == channel) index = i;
  if (index < 0) return;
  // Lists 2, 3 and 4 of an observed curve hold the data kind, receiver and channel of each point.
  // PointMenuClick uses the same three numbers to reach the cells of the station's arrays.
  ClickedKind = static_cast<int>(ClickedSeries->ListValue(2, index));
  ClickedReceiverIndex = static_cast<int>(ClickedSeries->ListValue(3, index));
  ClickedChannel = static_cast<int>(ClickedSeries->ListValue(4, index));
  ClickedPoint = index;
  if (ClickedKind < 0 || ClickedKind > 1 || !DataKindMeasured[ClickedKind]) return;
  ClickedAxis = axis;
  ClickedReceiver = rec;
  ClickedIndex = index;
  Popup(PointMenu, mapToGlobal(QPoint(X, Y)));
}

void TModelChart::TitleClick() {
  if (HasProfile) CurrentViews().ShowStation(project_, Station, false);
}

void TModelChart::LayerMenuClick(int Item) {
  // Split, delete and merge have the command codes 2, 3 and 4, the same ones that the actions of
  // ModelCommands send.
  static const int commands[3] = {2, 3, 4};
  if (Item < 0 || Item > 2) return;
  Engine().ModelEditCommand(project_, commands[Item], false);
}

// Carries out a choice of the point menu on the curve stored by SeriesClick. Items 0 to 10 set
// weights and items 12 to 14 delete data. The curve may have been redrawn since the click, so the
// stored point is checked against its present length first.
void TModelChart::PointMenuClick(int Item) {
  if (!ClickedSeries || ClickedPoint < 0 || ClickedPoint >= ClickedSeries->Count()) return;
  auto& stations = project_.Profile.Stations;
  if (Station < 0 || Station >= static_cast<int>(stations.size())) return;
  StationData& st = stations[Station];
  const auto& T = project_.Profile.Times;
  ChartSeries* s = ClickedSeries;
  auto timeOf = [&](int i) {
    const int c = static_cast<int>(s->ListValue(4, i));
    return c >= 0 && c < static_cast<int>(T.size()) ? T[c] : 0.0;
  };
  const double t0 = timeOf(ClickedPoint);
  // Scope 0 takes the points at the clicked time, scope 1 that time and all later ones, scope 2
  // that time and all earlier ones.
  auto selected = [&](int i, int scope) {
    const double t = timeOf(i);
    return scope == 0 ? t == t0 : scope == 1 ? t >= t0 : t <= t0;
  };
  struct Target {
    int k, r, c;
  };
  auto at = [&](int i) {
    return Target{static_cast<int>(s->ListValue(2, i)), static_cast<int>(s->ListValue(3, i)),
                  static_cast<int>(s->ListValue(4, i))};
  };
  auto valid = [&](const CurveSet& set, const Target& t) {
    return t.k >= 0 && t.k < 2 && t.r >= 0 && t.r < static_cast<int>(set[t.k].size()) && t.c >= 0 &&
           t.c < static_cast<int>(set[t.k][t.r].size());
  };
  // The items come in groups of four whose last place does nothing. The remainder gives the weight
  // (1, 0.5 or 0) and the quotient the scope: item 5 has remainder 1 and quotient 1, so it gives
  // weight 0.5 to the clicked time and all later ones.
  if (Item >= 0 && Item <= 10 && Item % 4 != 3) {
    const double w = Item % 4 == 0 ? 1.0 : Item % 4 == 1 ? 0.5 : 0.0;
    const int scope = Item / 4;
    for (int i = 0; i < s->Count(); ++i) {
      if (!selected(i, scope)) continue;
      const Target t = at(i);
      if (valid(st.Weights, t)) st.Weights[t.k][t.r][t.c] = w;
    }
    RedrawAllDataWindows(project_, static_cast<int>(s->ListValue(2, 0)), true);
  } else if (Item >= 12 && Item <= 14) {
    UndoPush(project_);
    const int scope = Item - 12;
    std::vector<Target> targets;
    // A single deletion goes by the point's index, so another point of the same time stays. The
    // other two go by time.
    for (int i = 0; i < s->Count(); ++i)
      if (Item == 12 ? i == ClickedPoint : selected(i, scope)) targets.push_back(at(i));
    for (const Target& t : targets) {
      if (!valid(st.Data, t)) continue;
      st.Data[t.k][t.r][t.c] = MissingValue;
      // Kinds that are not measured lose the same cell in both the data and the response, so no
      // derived point outlives the measured value it belongs to.
      for (int k = 0; k < 2; ++k) {
        if (DataKindMeasured[k]) continue;
        const Target d{k, t.r, t.c};
        if (valid(st.Data, d)) st.Data[k][t.r][t.c] = MissingValue;
        if (valid(st.Calc, d)) st.Calc[k][t.r][t.c] = MissingValue;
      }
    }
    RedrawAllDataWindows(project_, -1, false);
  }
}

void TModelChart::ShowChartMenu(QPoint global) {
  // The test uses the values stored by the last ChartMouseMove. The point that is passed in only
  // says where the menu opens.
  const bool outside =
      MouseDepth < BottomAxis().Mapping().minimum || MouseDepth > BottomAxis().Mapping().maximum ||
      MouseLeftValue < LeftAxis().Mapping().minimum || MouseLeftValue > LeftAxis().Mapping().maximum;
  if (!outside) return;
  const auto acts = ChartMenu->actions();
  StationData* st = ShownStation();
  // The marks are set each time just before the menu opens, as the legend and the parameters can
  // change without it. Parameters that are not active in the shown station are greyed, and all ten
  // are when there is no station.
  if (acts.size() >= 16) {
    acts[1]->setChecked(Legend.Visible);
    acts[2]->setChecked(JoinedLegend);
    for (int i = 0; i < 5; ++i) {
      const bool active = st && st->ParamActive[i];
      acts[5 + i]->setChecked(ModelChartParams[0] == i);
      acts[5 + i]->setEnabled(active);
      acts[11 + i]->setChecked(ModelChartParams[1] == i);
      acts[11 + i]->setEnabled(active);
    }
  }
  Popup(ChartMenu, global);
}

// A choice made on one chart is carried to all charts of the window. With a chart count of 0 this
// chart stands alone and the loops work on it instead.
void TModelChart::ChartMenuClick(int Item) {
  auto& charts = project_.ModelCharts;
  const int count = std::max(0, std::min(project_.ModelChartCount, 3));
  if (Item == 0) {
    PrintPreview();
    return;
  }
  if (Item == 3) {
    ShowChartSetup(project_, this);
    return;
  }
  if (Item == 1) {
    // The new state is taken once from this chart and given to all, so charts that differed before
    // agree afterwards.
    const bool show = !Legend.Visible;
    for (int i = 0; i < count; ++i)
      if (charts[i]) {
        charts[i]->Legend.Visible = show;
        charts[i]->Repaint();
      }
    if (count == 0) {
      Legend.Visible = show;
      Repaint();
    }
    return;
  }
  if (Item == 2) {
    JoinedLegend = !JoinedLegend;
    const bool joined = JoinedLegend;
    for (int i = 0; i < std::max(count, 1); ++i) {
      TModelChart* c = count == 0 ? this : charts[i];
      if (!c) continue;
      c->JoinedLegend = joined;
      for (int j = 0; j < 2; ++j)
        for (size_t k = 0; k < c->ObservedSeries[j].size(); ++k) {
          ChartSeries* o = c->ObservedSeries[j][k];
          ChartSeries* t = c->CalculatedSeries[j][k];
          // In a joined legend the observed curve's entry serves both curves through the link, so
          // the calculated one leaves the legend. When the two are parted again, it comes back
          // only if it has points.
          t->ShowInLegend = !joined && t->Count() > 0;
          o->LinkedSeries = joined ? t : nullptr;
        }
      for (size_t k = 0; k < c->AppResObservedSeries.size(); ++k)
        c->AppResObservedSeries[k]->LinkedSeries = joined ? c->AppResCalculatedSeries[k] : nullptr;
      c->Repaint();
    }
    return;
  }
  bool changed = false;
  if (Item >= 5 && Item <= 9) {
    const int i = Item - 5;
    // One parameter cannot be on both axes, and choosing the present one again changes nothing.
    // The left axis thus keeps a parameter once it has one, while the right axis can be cleared by
    // a second click on its item.
    if (i == ModelChartParams[1] || i == ModelChartParams[0]) return;
    ModelChartParams[0] = i;
    // Data on an axis decide its scale. The parameter sets it only where no data are shown.
    if (ModelChartDataKinds[0] < 0) ModelChartAxisScale[0] = ParamLinearScale[i] ? 1 : 0;
    // A left axis that showed no parameter has no stairs yet: make them, as
    // the right axis does, or the choice would draw nothing.
    if (!ModelSeries[0]) {
      SetStation(Station);
      for (TModelChart* l : LinkedCharts)
        if (l && l->isVisible()) l->SetStation(l->Station);
    }
    if (ModelSeries[0])
      ModelSeries[0]->Title = QString::fromStdString(SymbolFontText(ParamShortNames[i], ParamFonts[i]));
    changed = true;
  } else if (Item >= 11 && Item <= 15) {
    const int i = Item - 11;
    if (i == ModelChartParams[0]) return;
    if (i == ModelChartParams[1]) {
      ModelChartParams[1] = -1;
      // The pointer must be cleared along with the series: a null ModelSeries[1] is what makes a
      // later choice call SetStation to build new stairs.
      auto drop = [](TModelChart* c) {
        if (c && c->ModelSeries[1]) {
          c->RemoveSeries(c->ModelSeries[1]);
          c->ModelSeries[1] = nullptr;
        }
      };
      drop(this);
      for (TModelChart* l : LinkedCharts)
        if (l && l->isVisible()) drop(l);
    } else {
      ModelChartParams[1] = i;
    }
    if (ModelChartDataKinds[1] < 0 && ModelChartParams[1] >= 0)
      ModelChartAxisScale[1] = ParamLinearScale[i] ? 1 : 0;
    if (ModelChartParams[1] >= 0 && !ModelSeries[1]) {
      SetStation(Station);
      for (TModelChart* l : LinkedCharts)
        if (l && l->isVisible()) l->SetStation(l->Station);
    }
    if (ModelChartParams[1] >= 0 && ModelSeries[1])
      ModelSeries[1]->Title = QString::fromStdString(
          SymbolFontText(ParamShortNames[ModelChartParams[1]], ParamFonts[ModelChartParams[1]]));
    changed = true;
  }
  if (!changed) return;
  for (int i = 0; i < std::max(count, 1); ++i) {
    TModelChart* c = count == 0 ? this : charts[i];
    if (!c) continue;
    c->SetupValueAxes();
    for (int j = 0; j < 2; ++j)
      if (ModelChartParams[j] >= 0) c->DrawModel(ModelChartParams[j], true);
  }
  // One call for each axis is enough, as ScaleAxis fits the linked charts along with the chart it
  // is called on.
  TModelChart* first = count > 0 && charts[0] ? charts[0] : this;
  if (ModelChartParams[0] >= 0) first->ScaleAxis(1);
  if (ModelChartParams[1] >= 0) first->ScaleAxis(2);
}

ChartAxis& TModelChart::GroupAxis(int Group) {
  switch (Group) {
    case 0:
      return BottomAxis();
    case 1:
      return LeftAxis();
    case 2:
      return RightAxis();
    default:
      return TopAxis();
  }
}

// Finds the range this chart alone needs on one axis, and returns false when it has nothing to
// show there. Group 0 is depth, 1 the left axis, 2 the right axis and 3 time.
bool TModelChart::AxisRange(int Group, double& lo, double& hi) {
  if (!HasProfile) return false;
  if (Group == 0) {
    StationData* st = ShownStation();
    if (!st || st->Depth.size() < 2) return false;
    // The depth axis runs from the bottom of the first layer to the last depth, both counted from
    // the top. Depths 100, 110, 140 and 200 give 10 to 100. If the first boundary lies at the top
    // itself, a tenth of hi is used, so that lo stays above zero.
    lo = st->Depth[1] - st->Depth[0];
    hi = st->Depth.back() - st->Depth[0];
    if (!(lo > 0)) lo = hi / 10;
    return hi > 0;
  }
  ChartAxis& a = GroupAxis(Group);
  const bool logAxis = a.Logarithmic();
  bool any = false;
  for (int i = 0; i < SeriesCount(); ++i) {
    ChartSeries* s = Series(i);
    if (!s->Active() || s->Count() == 0) continue;
    const bool horizontal = Group == 3;
    if (horizontal ? s->HorizAxis != AxisSide::Top : s->VertAxis != a.Side()) continue;
    if (horizontal ? s->ExcludeFromAutoX : s->ExcludeFromAutoY) continue;
    for (int k = 0; k < s->Count(); ++k) {
      const double v = horizontal ? s->XValue(k) : s->YValue(k);
      if (!std::isfinite(v) || (logAxis && Group == 3 && v <= 0)) continue;
      if (!any) lo = hi = v;
      lo = std::min(lo, v);
      hi = std::max(hi, v);
      any = true;
    }
  }
  return any;
}

// Joins the ranges of this chart and its linked ones and gives the result to all of them, so that
// stations side by side can be compared on one scale. Busy must be lowered on each way out, or
// ChartMouseMove would stay locked.
void TModelChart::ScaleAxis(int Group) {
  if (Group < 0 || Group > 3) return;
  Busy = true;
  double lo = 0, hi = 0;
  bool any = AxisRange(Group, lo, hi);
  for (TModelChart* l : LinkedCharts) {
    double a, b;
    if (l && l->HasProfile && l->AxisRange(Group, a, b)) {
      // When this chart has no range, the first linked one starts it. Otherwise the initial 0
      // would be drawn in, and data from 20 to 80 would get an axis from 0 to 80.
      if (!any) lo = a, hi = b;
      lo = std::min(lo, a);
      hi = std::max(hi, b);
      any = true;
    }
  }
  if (!any) {
    Busy = false;
    return;
  }
  // Values that are all zero would give an axis without length, so it gets 0 to 0.5.
  if ((Group == 1 || Group == 2) && lo == 0 && hi == 0) hi = 0.5;
  auto apply = [&](TModelChart* c) {
    ChartAxis& a = c->GroupAxis(Group);
    a.SavedMinimum = lo;
    a.SavedMaximum = hi;
    a.UseSavedRange = true;
    a.AdjustRange();
    if (Group == 0) {
      // The stairs reach the edges of the plot, which moved with the range.
      for (int j = 0; j < 2; ++j)
        if (ModelChartParams[j] >= 0) c->DrawModel(ModelChartParams[j], false);
    }
    c->Repaint();
  };
  apply(this);
  for (TModelChart* l : LinkedCharts)
    if (l && l->HasProfile) apply(l);
  Busy = false;
}

void TModelChart::CopyChartLook(TModelChart& Source, TModelChart& Target) {
  // The whole look travels as the kit's axis and series texts, so a format or
  // font set on one chart of the window reaches the others.
  for (auto side : {AxisSide::Left, AxisSide::Right, AxisSide::Top, AxisSide::Bottom})
    CopyAxisSettings(Source.Axis(side), Target.Axis(side));
  auto copy = [](ChartSeries* s, ChartSeries* t) {
    if (s && t) CopySeriesStyle(s, t);
  };
  // Curves are paired by their index. When the charts have different numbers of them, the surplus
  // ones keep their look.
  for (int j = 0; j < 2; ++j) {
    for (size_t k = 0; k < Source.ObservedSeries[j].size() && k < Target.ObservedSeries[j].size(); ++k) {
      copy(Source.ObservedSeries[j][k], Target.ObservedSeries[j][k]);
      copy(Source.CalculatedSeries[j][k], Target.CalculatedSeries[j][k]);
    }
    copy(Source.ModelSeries[j], Target.ModelSeries[j]);
  }
  copy(Source.CursorSeries, Target.CursorSeries);
}

void TModelChart::SyncLinkedCharts() {
  for (TModelChart* l : LinkedCharts)
    if (l) CopyChartLook(*this, *l);
  Repaint();
  // The ranges are worked out after the looks are copied, so the data and not the copied settings
  // have the last word. Group 3, the time axis, is not fitted here.
  for (int g = 0; g < 3; ++g) ScaleAxis(g);
  for (TModelChart* l : LinkedCharts)
    if (l) {
      l->Legend.Visible = Legend.Visible;
      l->Repaint();
    }
}

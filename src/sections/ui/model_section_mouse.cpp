// The mouse of the model section: zones, hover, picking a station, dragging
// layer boundaries, the bottom clicks beside the depth axis, boundary nodes
// and the double-click value.
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>
#include <cmath>

#include "chartkit/chart_text.h"
#include "core/array_helpers.h"
#include "core/caption_table.h"
#include "core/globals.h"
#include "core/number_text.h"
#include "core/prompt.h"
#include "core/services.h"
#include "core/undo.h"
#include "sections/ui/model_section.h"

// Turns mouse events into hover state, station choice, layer edits and boundary nodes.
// SectionMouseMove does the groundwork: it sets the zone and the hovered station, layer and
// boundary, and the press and release handlers call it first so that they act on the current
// position. A press sets DragMode, later moves send edits through ChangeLayerParameter to the
// host, and the release ends the drag. The boundary lines being drawn live in this one global,
// shared by all sections; its Section field says which of them shows the lines, and
// AttachBoundaries brings a section's chart series in step with it.
BoundaryDrawingState BoundaryDrawing;

namespace {

// One shared host serves the sections that have none of their own; it is created on first use and
// lives until the program ends.
ModelSectionHost& DefaultHost() {
  static ModelSectionHost host;
  return host;
}

}  // namespace

// --- the default host: edits straight into the station ---

void ModelSectionHost::EditLayerValue(po& P, int S, int F, EditMode Mode, int L, const arofdoubleM& v) {
  // Only entry L of v is written, although callers pass a whole array. An index outside the
  // stations or the values ends the call without a change.
  if (S < 0 || S >= static_cast<int>(P.Profile.Stations.size()) || L < 0 || L >= static_cast<int>(v.size())) return;
  // An answer that could not be read arrives as MissingValue; stopping here keeps the layer's old
  // value.
  if (v[L] == MissingValue) return;
  StationData& st = P.Profile.Stations[S];
  if (Mode == WChangeParam && F >= 0 && F < 5 && L < static_cast<int>(st.Params[F].size())) st.Params[F][L] = v[L];
  if (Mode == WChangeDepth && L < static_cast<int>(st.Depth.size())) st.Depth[L] = v[L];
  if (Mode == WChangeThickness && L < static_cast<int>(st.Thickness.size())) st.Thickness[L] = v[L];
}
void ModelSectionHost::SetMouseReleased(bool) {}
void ModelSectionHost::SetModelEdited(bool) {}
// One undo step is pushed per release, not per edit, so a drag made of many small moves is undone
// in one go.
void ModelSectionHost::AfterRelease(po& P, int) { UndoPush(P); }
void ModelSectionHost::ParameterSwitched(po&, TModelSection&, int) {}
void ModelSectionHost::ParameterShown(po&, TModelSection&) {}

// Callers can use the result without a null test, since a section without a host gets the default
// one.
ModelSectionHost& TModelSection::HostRef() { return Host ? *Host : DefaultHost(); }

// --- zones and hit tests ---

void TModelSection::UpdateMouseZone(int x, int y) {
  const QRect r = ImageRect();
  // The edges are computed from the width and height because QRect::right() and bottom() lie one
  // pixel short of them.
  const int L = r.left(), R = r.left() + r.width(), T = r.top(), B = r.top() + r.height();
  if (L < x && x <= R && T <= y && y <= B)
    MouseZone = 0;
  else if (x < L && T <= y && y <= B)
    MouseZone = 1;
  else if (x > R && T <= y && y <= B)
    MouseZone = 2;
  else if (L <= x && x <= R && y < T)
    MouseZone = 3;
  else if (L <= x && x <= R && y > B)
    MouseZone = 4;
}

// Finds the station column and the layer under a point. Outside zone 0 both outputs keep what the
// caller put in; inside it they start at -1, and a point above the first depth returns false with
// the station already set.
bool TModelSection::CellAt(int& station, int& layer, double x, double depth) const {
  if (MouseZone != 0) return false;
  station = layer = -1;
  for (int i = 0; i < static_cast<int>(ColumnExtents.size()); ++i)
    if (ColumnExtents[i].Re <= x && x <= ColumnExtents[i].Im) {
      station = i;
      break;
    }
  if (station < 0) return false;
  const arofdoubleM& D = Stations()[station].Depth;
  if (D.empty() || depth < D[0]) return false;
  // Depth holds the layer tops, and the last layer has no lower end, so it is the default. With
  // depths 0, 5 and 12, a depth of 7 gives layer 1 and 20 gives layer 2; exactly 5 gives layer 0,
  // as the first match wins.
  layer = static_cast<int>(D.size()) - 1;
  for (size_t j = 0; j + 1 < D.size(); ++j)
    if (D[j] <= depth && depth <= D[j + 1]) {
      layer = static_cast<int>(j);
      break;
    }
  return true;
}

// Tells which entry of Depth the pointer may grab from layer k, or -1. The reach is two pixels on
// the screen rather than a depth, so it stays the same at any zoom.
int TModelSection::BoundaryAt(int s, int k, double depth) const {
  if (s < 0 || s >= static_cast<int>(Stations().size()) || k < 0) return -1;
  const arofdoubleM& D = Stations()[s].Depth;
  const int n = static_cast<int>(D.size());
  if (n < 2 || k >= n) return -1;
  const ChartAxis& left = const_cast<TModelSection*>(this)->LeftAxis();
  auto row = [&](double d) { return left.ValueToPosition(d); };
  const double y = row(depth);
  // The top of the first layer cannot be grabbed, so layer 0 offers only its lower boundary, and
  // only when the pointer is nearer to that one.
  if (k == 0) return std::fabs(depth - D[1]) < std::fabs(depth - D[0]) && std::fabs(y - row(D[1])) <= 2 ? 1 : -1;
  // The last layer has no lower boundary, which leaves its top; reading D[k + 1] here would run
  // past the array.
  if (k == n - 1) return std::fabs(y - row(D[n - 1])) <= 2 ? n - 1 : -1;
  const double top = std::fabs(y - row(D[k])), bottom = std::fabs(y - row(D[k + 1]));
  // With the pointer 5 pixels from the top and 1 from the bottom, k + 1 is returned; a tie also
  // goes to the lower boundary.
  const int nearer = bottom <= top ? k + 1 : k;
  return std::min(top, bottom) <= 2 ? nearer : -1;
}

// --- the handlers ---

void TModelSection::ShowLayerHint(int x, int y) {
  // The old text is copied before BoreholeLayerHint runs, so the comparison still works if that
  // call renews hintText_. An unchanged hint is not shown again on each move.
  const QString before = hintText_;
  const QString hint = BoreholeLayerHint(x, y);
  if (hint == before) return;
  if (!isVisible()) return;
  if (hint.isEmpty())
    QToolTip::hideText();
  else
    QToolTip::showText(mapToGlobal(QPoint(x, y)), hint, this);
}

void TModelSection::SectionMouseMove(Qt::KeyboardModifiers, int x, int y) {
  // Position, status text, zone and hint are updated even while the section is not ready or is
  // busy; only the work after the guard is held back.
  MouseX = PixelToX(x);
  MouseDepth = PixelToDepth(y);
  const ChartAxis& left = LeftAxis();
  StatusText = QString::fromStdString("x " + FloatToStrFixed(MouseX, 0, true) + " m, z " +
                                      FloatToStrFixed((MouseDepth + left.LabelOffset) * left.LabelFactor, 0, true) +
                                      " m");
  UpdateMouseZone(x, y);
  ShowLayerHint(x, y);
  if (!Ready || MouseBusy) return;
  // Guards against re-entry, as the edits below call out to the host and a listener, which may
  // lead back here. The flag is cleared at the very end, so a return added in between would block
  // all later moves.
  MouseBusy = true;
  if (MouseZone == 0 && BoundaryEditMode && BoundaryDrawing.Adding) {
    BoundaryDrawing.Rubber.clear();
    if (BoundaryDrawing.Lines && !BoundaryDrawing.Lines->empty() && !BoundaryDrawing.Lines->back().empty()) {
      // The rubber line runs from the last node set to the pointer; DrawBoundaries paints it.
      BoundaryDrawing.Rubber = {BoundaryDrawing.Lines->back().back(), Complex{MouseX, MouseDepth}};
      Repaint();
    }
  }
  // Hover state is frozen during a drag. Otherwise the pointer would move into a neighbouring
  // layer and the edit would lose the one it started on.
  if (DragMode == 0) {
    int s = HoverStation, k = HoverLayer;
    if (CellAt(s, k, MouseX, MouseDepth) && k >= 0) {
      HoverBoundary = BoundaryAt(s, k, MouseDepth);
      // On a boundary the layer above it is meant (the one a drag stretches),
      // whichever side of the line the pointer's pixel falls on.
      if (HoverBoundary >= 1 && HoverBoundary == k) --k;
      HoverStation = s;
      HoverLayer = k;
      const arofdoubleM& v = Stations()[s].Params[ParamIndex];
      StatusText += QString::fromStdString(std::string(Caption(19)) + std::to_string(s + 1) + std::string(Caption(20)) +
                                           std::to_string(k + 1) + ", " +
                                           (k < static_cast<int>(v.size()) ? FloatToStrFixed(v[k], 0, true) : "*"));
      const Qt::CursorShape shape = HoverBoundary != -1 ? Qt::SplitVCursor : Qt::ArrowCursor;
      if (cursor().shape() != shape) setCursor(shape);
    } else {
      HoverStation = s;
      HoverLayer = k;
      HoverBoundary = -1;
      if (cursor().shape() != Qt::ArrowCursor) setCursor(Qt::ArrowCursor);
    }
    // Repaints only when the highlighted cell changes, not on each pixel of movement.
    if (HoverStation != HighlightedStation || HoverLayer != HighlightedLayer) {
      HighlightedStation = HoverStation;
      HighlightedLayer = HoverLayer;
      Repaint();
    }
  }
  if (!SuspendRecalc) HostRef().SetModelEdited(false);
  if (DragMode == WChangeThickness && HoverLayer != -1 && LineProject && SelectedStation >= 0 &&
      SelectedStation < static_cast<int>(Stations().size())) {
    const StationData& st = Stations()[SelectedStation];
    if (DragBoundary >= 1 && DragBoundary - 1 < static_cast<int>(st.Thickness.size())) {
      arofdoubleM values = CopyDoubleArray(st.Thickness);
      // The new thickness is measured from the layer's top. With depths 0, 5 and 12, dragging
      // boundary 2 to 9 gives layer 1 a thickness of 9 - 5 = 4. The copy leaves the station itself
      // to be changed by whoever handles the edit.
      values[DragBoundary - 1] = MouseDepth - st.Depth[DragBoundary - 1];
      ChangeLayerParameter(SelectedStation, ParamIndex, WChangeThickness, DragBoundary - 1, values);
    }
  } else if (DragMode == WChangeDepth && LineProject && SelectedStation >= 0 &&
             SelectedStation < static_cast<int>(Stations().size())) {
    const StationData& st = Stations()[SelectedStation];
    if (DragBoundary >= 1 && DragBoundary < static_cast<int>(st.Depth.size())) {
      arofdoubleM values = CopyDoubleArray(st.Depth);
      // This mode sends the boundary's own depth: the same drag to 9 puts 9 into entry 2.
      values[DragBoundary] = MouseDepth;
      ChangeLayerParameter(SelectedStation, ParamIndex, WChangeDepth, DragBoundary, values);
    }
  }
  MouseBusy = false;
}

void TModelSection::SectionMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers mods, int x, int y) {
  if (!Ready || (mods & Qt::ShiftModifier)) return;
  // A press without a move before it still knows the cell under it.
  SectionMouseMove(mods, x, y);
  // The left zone is missing here because a right click there changes the bottom, and inside the
  // image the right button starts a thickness drag.
  if ((MouseZone == 2 || MouseZone == 3 || MouseZone == 4) && button == Qt::RightButton) {
    PrepareSectionMenu();
    AllowZoom = false;
    if (PopupMenu)
      PopupMenu(SectionMenu, mapToGlobal(QPoint(x, y)));
    else
      SectionMenu->popup(mapToGlobal(QPoint(x, y)));
    return;
  }
  if (BoundaryEditMode && MouseZone == 0 && BoundaryDrawing.Adding) {
    AllowZoom = false;
    if (BoundaryDrawing.Section != this) {
      // The lines move onto this section.
      TModelSection* previous = BoundaryDrawing.Section;
      // Section is changed first, so that the previous owner finds itself no longer shown and
      // drops its series. It must also run before this section attaches, because it saves its line
      // styles into the shared list on the way.
      BoundaryDrawing.Section = this;
      if (previous) previous->AttachBoundaries();
      AttachBoundaries();
    }
    if (!BoundaryDrawing.Lines || BoundaryDrawing.Lines->empty()) return;
    // Every press adds a node, the right button included; that one also finishes the line.
    BoundaryDrawing.Lines->back().push_back(Complex{MouseX, MouseDepth});
    if (button == Qt::RightButton) {
      BoundaryDrawing.Adding = false;
      HostRef().BoundaryFinished();
      BoundaryDrawing.Rubber.clear();
    }
    AttachBoundaries();
    return;
  }
  HostRef().SetMouseReleased(false);
  if (MouseZone == 0 && HoverStation >= 0) {
    if (HoverStation != SelectedStation) {
      SelectedStation = HoverStation;
      SelectStation(SelectedStation);
    }
    // Styles from 2 up offer the choice of a station but no dragging of boundaries.
    if (DrawStyle >= 2) return;
    if (HoverBoundary != -1) {
      AllowZoom = false;
      DragBoundary = HoverBoundary;
      // The left button moves the boundary's depth, another button changes the thickness of the
      // layer above it.
      DragMode = button == Qt::LeftButton ? WChangeDepth : WChangeThickness;
    }
    return;
  }
  if (MouseZone == 1 && button == Qt::RightButton) {
    const QRect plot = PlotRect();
    const int T = plot.top();
    const int h = std::abs(plot.bottom() - plot.top());
    // The lower third of the plot height deepens the bottom, the upper third raises it and the
    // middle does nothing. With T = 100 and h = 300, that is below y = 300 and above y = 200.
    if (y > T + 2 * h / 3.0)
      MaxDepth *= 1.1;
    else if (y < T + h / 3.0)
      MaxDepth /= 1.1;
    PlaceExtent();
    Repaint();
    RedrawImage();
  }
}

void TModelSection::SectionMouseUp(Qt::MouseButton, Qt::KeyboardModifiers mods, int x, int y) {
  // The drag's last edit is reported while the gesture still runs: marked
  // released first, that edit would push an undo step of its own besides
  // the one the release pushes below.
  SectionMouseMove(mods, x, y);
  HostRef().SetMouseReleased(true);
  // Reset only after the move above, which needs the drag mode to apply the final position.
  DragMode = 0;
  AllowZoom = true;
  if (!SuspendRecalc && LineProject) {
    const int s = MarkedStation;
    if (s != -1 && s >= 0 && s < static_cast<int>(LineProject->Profile.Stations.size()))
      HostRef().AfterRelease(*LineProject, s);
  }
}

// Only the zone is refreshed here; the hovered station and layer come from the press that Qt
// delivers before a double click.
void TModelSection::mouseDoubleClickEvent(QMouseEvent* e) {
  UpdateMouseZone(e->pos().x(), e->pos().y());
  SectionDblClick();
}

void TModelSection::SectionDblClick() {
  if (MouseZone != 0 || !Ready) return;
  if (DrawStyle >= 2) {
    // These styles have no single cell value to edit, so the double click renders the smooth image
    // instead.
    RenderSmoothImage();
    return;
  }
  if (DragMode != 0 || HoverStation < 0 || HoverLayer < 0 || HoverStation >= static_cast<int>(Stations().size()))
    return;
  const arofdoubleM& v = Stations()[HoverStation].Params[ParamIndex];
  if (HoverLayer >= static_cast<int>(v.size())) return;
  const std::string shown = FloatToStrFixed(v[HoverLayer], 1, true);
  // A cancelled box stores the value as it was shown.
  const std::string answer = CurrentPrompt().InputText(std::string(Caption(17)), std::string(Caption(18)), shown).value_or(shown);
  const double value =
      StrToFloatOrMissing(answer, true, ParamMinLimits[ParamIndex], ParamMaxLimits[ParamIndex]);
  const int station = SelectedStation >= 0 && SelectedStation < static_cast<int>(Stations().size())
                          ? SelectedStation
                          : HoverStation;
  arofdoubleM values = CopyDoubleArray(Stations()[station].Params[ParamIndex]);
  if (HoverLayer >= static_cast<int>(values.size())) return;
  values[HoverLayer] = value;
  HostRef().SetModelEdited(true);
  ChangeLayerParameter(HoverStation, ParamIndex, WChangeParam, HoverLayer, values);
  DrawStationColumn(HoverStation);
}

// The listener is called before the host, so it still sees the station as it was before the
// default host writes the edit. Without a project only the listener hears of it.
void TModelSection::ChangeLayerParameter(int station, int field, EditMode mode, int layer, arofdoubleM& values) {
  if (OnChangeLayerParameter) OnChangeLayerParameter(station, field, mode, layer, values);
  if (LineProject) HostRef().EditLayerValue(*LineProject, station, field, mode, layer, values);
}

// --- a-priori boundaries ---

void TModelSection::StoreBoundaryStyles() {
  std::vector<std::string>& styles = BoundaryDrawing.Styles;
  for (size_t i = 0; i < boundarySeries_.size() && i < styles.size(); ++i) {
    BoundaryLineSeries& b = boundarySeries_[i];
    const std::string text = SeriesStyleToText(*b.Series);
    if (text == b.Applied) continue;
    styles[i] = text;
    b.Applied = text;
  }
}

void TModelSection::AttachBoundaries() {
  // Comes before any series is removed, since a style changed on the chart would be lost with its
  // series.
  StoreBoundaryStyles();
  const bool shown = BoundaryDrawing.Section == this && BoundaryDrawing.Lines;
  const size_t n = shown ? BoundaryDrawing.Lines->size() : 0;
  while (boundarySeries_.size() > n) {
    RemoveSeries(boundarySeries_.back().Series);
    boundarySeries_.pop_back();
  }
  while (boundarySeries_.size() < n) {
    ChartSeries* s = AddSeries(SeriesKind::Line);
    s->ShowInLegend = false;
    // Keeps the boundaries out of the automatic axis ranges, so a node far outside cannot stretch
    // the section.
    s->ExcludeFromAutoX = s->ExcludeFromAutoY = true;
    boundarySeries_.push_back({s, std::string("\x01")});  // no style given yet
  }
  // New lines get an empty style entry. A section that does not show the lines has n = 0 and would
  // wipe the shared styles, hence the condition.
  if (shown) BoundaryDrawing.Styles.resize(n);
  for (size_t i = 0; i < n; ++i) {
    BoundaryLineSeries& b = boundarySeries_[i];
    std::string& style = BoundaryDrawing.Styles[i];
    // A new series carries a marker instead of a style text in Applied, which sends it through
    // this branch on its first pass.
    if (style != b.Applied) {
      // A line without a style of its own (a new one, or one of a file
      // without style lines) gets the look of a new boundary: black, its
      // nodes marked by single pixels.
      if (style.empty() || !SeriesStyleFromText(b.Series, style) || !SeriesStyleTextApplies(*b.Series, style)) {
        b.Series->SeriesColor = kColorBlack;
        b.Series->Pen.Color = kColorBlack;
        b.Series->Pen.Width = 2;
        b.Series->Pointer = SeriesPointer{};
        b.Series->Pointer.Visible = true;
        b.Series->Pointer.HorizSize = b.Series->Pointer.VertSize = 1;
      }
      // The text is read back from the series, so both copies agree with its real look and
      // StoreBoundaryStyles does not take the difference for a user's change.
      style = b.Applied = SeriesStyleToText(*b.Series);
    }
    // The points are refilled from the shared lines each time; those lines are the source, and the
    // series only display them.
    b.Series->Clear();
    for (const Complex& c : (*BoundaryDrawing.Lines)[i]) b.Series->AddXY(c.Re, c.Im);
    b.Series->SetActive(BoundaryEditMode);
  }
  Repaint();
}

void TModelSection::DrawBoundaries(QPainter& painter) {
  // Finished segments are drawn by their chart series, so only the rubber line is left for this
  // method, and it needs both of its ends.
  if (!BoundaryEditMode || BoundaryDrawing.Section != this || BoundaryDrawing.Rubber.size() != 2) return;
  const ChartAxis& bottom = BottomAxis();
  const ChartAxis& left = LeftAxis();
  auto toPixel = [&](const Complex& c) { return QPointF(bottom.ValueToPosition(c.Re), left.ValueToPosition(c.Im)); };
  painter.save();
  // The last node can lie outside the visible range after a zoom; clipping keeps the line off the
  // axes, and restore() lifts the clip for later drawing.
  painter.setClipRect(PlotRect());
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
  painter.drawLine(toPixel(BoundaryDrawing.Rubber[0]), toPixel(BoundaryDrawing.Rubber[1]));
  painter.restore();
}

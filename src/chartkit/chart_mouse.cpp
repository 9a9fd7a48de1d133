// Finding the part of a chart under the mouse, and the chart's own mouse
// handling: legend check boxes, the settings gesture with its menus, series
// clicks, the measuring line, the axis hint, rectangle zoom and panning.

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPolygonF>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "chartkit/chart.h"
#include "chartkit/title_editor.h"

namespace {

double DistanceToSegment(QPointF p, QPointF a, QPointF b) {
  const QPointF d = b - a;
  const double len2 = d.x() * d.x() + d.y() * d.y();
  double t = len2 > 0 ? ((p.x() - a.x()) * d.x() + (p.y() - a.y()) * d.y()) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  const QPointF q = a + t * d - p;
  return std::sqrt(q.x() * q.x() + q.y() * q.y());
}

double Distance(QPointF a, QPointF b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

constexpr int kLineTolerance = 3;  // pixels

}  // namespace

int Chart::SeriesClicked(ChartSeries& s, QPoint p) {
  const int n = s.Count();
  if (n == 0) return -1;
  const QPointF m(p);
  // Points first: the nearest pointer that contains the mouse.
  int best = -1;
  double bestD = 1e300;
  const bool pointsShown = s.Pointer.Visible && s.Pointer.Style != psNothing;
  auto valid = [&](int i) { return std::isfinite(s.XValue(i)) && std::isfinite(s.YValue(i)); };
  for (int i = 0; i < n; ++i) {
    if (!valid(i)) continue;
    const QPointF q = PointPixel(s, i);
    const double r =
        pointsShown ? std::max({s.Pointer.HorizSize, s.Pointer.VertSize, kLineTolerance}) : kLineTolerance;
    const double d = Distance(q, m);
    if (d <= r + 0.5 && d < bestD) {
      best = i;
      bestD = d;
    }
  }
  if (best >= 0) return best;
  if (s.Kind() != SeriesKind::Line || !s.Pen.Draws() || !s.ClickableLine) return -1;
  for (int i = 1; i < n; ++i) {
    if (s.DrawColor(i - 1) == kColorNone || !valid(i - 1) || !valid(i)) continue;  // a gap: no line there
    const QPointF a = PointPixel(s, i - 1), b = PointPixel(s, i);
    double d;
    if (s.Stairs) {
      const QPointF corner = s.InvertedStairs ? QPointF(a.x(), b.y()) : QPointF(b.x(), a.y());
      d = std::min(DistanceToSegment(m, a, corner), DistanceToSegment(m, corner, b));
    } else {
      d = DistanceToSegment(m, a, b);
    }
    if (d <= kLineTolerance) {
      SegmentClicked = true;
      return Distance(m, b) < Distance(m, a) ? i : i - 1;
    }
  }
  return -1;
}

ChartAxis* Chart::AxisAt(QPoint p) {
  for (int i = 0; i < 4; ++i)
    if (axisRects_[i].contains(p) && axes_[i]->Visible) return axes_[i].get();
  return nullptr;
}

bool Chart::Listened(const ChartSeries& s) const {
  if (settingsGesture_ || s.OnClick) return true;
  return SeriesHitTest ? static_cast<bool>(OnSeriesIndexClick) : (OnSeriesIndexClick || OnClickSeries);
}

ChartPart Chart::PartAt(QPoint p) { return PartUnder(p, false); }

ChartPart Chart::PartUnder(QPoint p, bool press) {
  SegmentClicked = false;
  ChartPart part;
  if (legendRect_.contains(p)) {
    part.kind = ChartPart::Legend;
    for (const LegendRow& row : legendRows_)
      if (row.rect.contains(p)) {
        part.legendItem = row.series;
        part.series = series_[row.series].get();
        part.legendCheck = row.check.contains(p) || !Legend.CheckBoxes;
      }
    return part;
  }
  for (int k = SeriesCount() - 1; k >= 0; --k) {
    ChartSeries& s = *series_[k];
    if (!s.Active() || s.NotClickable) continue;
    if (press && !Listened(s)) continue;
    const int index = SeriesClicked(s, p);
    if (index >= 0) {
      part.kind = ChartPart::Series;
      part.series = &s;
      part.index = index;
      return part;
    }
    if (s.Marks.Visible) {
      const auto it = markRects_.find(&s);
      if (it != markRects_.end())
        for (const auto& [i, rect] : it->second)
          if (rect.contains(p)) {
            part.kind = ChartPart::SeriesMark;
            part.series = &s;
            part.index = i;
            return part;
          }
    }
    if (SeriesHitTest && s.ClickableInside && s.Count() >= 3) {
      QPolygonF poly;
      for (int i = 0; i < s.Count(); ++i) poly << PointPixel(s, i);
      if (poly.containsPoint(QPointF(p), Qt::OddEvenFill)) {
        part.kind = ChartPart::Series;
        part.series = &s;
        part.index = -999;
        return part;
      }
    }
  }
  if (ChartAxis* a = AxisAt(p)) {
    part.kind = ChartPart::Axis;
    part.axis = a;
    return part;
  }
  if (!titleRect_.isNull() && titleRect_.contains(p)) {
    part.kind = ChartPart::Title;
    return part;
  }
  if (lastRect_.contains(p)) part.kind = ChartPart::Background;
  return part;
}

void Chart::ToggleSeries(ChartSeries& s) {
  s.SetActive(!s.Active());
  if (s.LinkedSeries) s.LinkedSeries->SetActive(s.Active());
  if (OnLegendToggle) OnLegendToggle(*this);
}

// A press on the legend scroll bar: on the thumb it starts a drag, above or
// below it it pages by the rows shown.
bool Chart::LegendScrollPress(QPoint p) {
  if (scrollTrack_.isNull() || !scrollTrack_.contains(p)) return false;
  if (scrollThumb_.contains(p)) {
    drag_ = Drag::LegendThumb;
    thumbGrab_ = p.y() - scrollThumb_.top();
    return true;
  }
  const int page = std::max(1, LegendRowsShown());
  Legend.FirstRow = std::clamp(Legend.FirstRow + (p.y() < scrollThumb_.top() ? -page : page), 0,
                               std::max(0, legendItems_ - page));
  Repaint();
  return true;
}

void Chart::DragLegendThumb(int y) {
  const int shown = LegendRowsShown();
  const int travel = scrollTrack_.height() - scrollThumb_.height();
  if (travel <= 0 || legendItems_ <= shown) return;
  const double f = std::clamp(static_cast<double>(y - thumbGrab_ - scrollTrack_.top()) / travel, 0.0, 1.0);
  const int first = static_cast<int>(std::nearbyint(f * (legendItems_ - shown)));
  if (first == Legend.FirstRow) return;
  Legend.FirstRow = first;
  Repaint();
}

void Chart::FindNearestPoint(QPoint p) {
  ChartSeries* series = nullptr;
  int index = -1;
  if (plot_.contains(p)) {
    double best = 1e300;
    for (const auto& sp : series_) {
      ChartSeries& s = *sp;
      if (!s.Active() || &s == measure_ || (NearestPoint.Series && &s != NearestPoint.Series)) continue;
      for (int i = 0; i < s.Count(); ++i) {
        const QPointF q = PointPixel(s, i);
        if (!std::isfinite(q.x()) || !std::isfinite(q.y())) continue;
        const double d = Distance(q, QPointF(p));
        if (d < best) {
          best = d;
          series = &s;
          index = i;
        }
      }
    }
  }
  const bool moved = series != nearestSeries_ || index != nearestIndex_;
  nearestSeries_ = series;
  nearestIndex_ = index;
  nearestMouse_ = p;
  // The line follows the mouse, so any move over a marked point redraws.
  if (moved || (series && NearestPoint.DrawLine)) Repaint();
}

void Chart::ShowNearestPoint(ChartSeries* series, int index) {
  const bool valid = series && IndexOfSeries(series) >= 0 && index >= 0 && index < series->Count();
  nearestSeries_ = valid ? series : nullptr;
  nearestIndex_ = valid ? index : -1;
  if (valid) {
    const QPointF at = PointPixel(*series, index);
    if (std::isfinite(at.x()) && std::isfinite(at.y())) nearestMouse_ = at.toPoint();
  }
  Repaint();
}

void Chart::MousePress(QPoint p, Qt::MouseButton button, Qt::KeyboardModifiers mods) {
  if (drag_ != Drag::None || inMenuAction_) return;
  if (LegendScrollPress(p)) return;
  if (OnMouseDown) OnMouseDown(button, mods, p.x(), p.y());
  settingsGesture_ = button == Qt::RightButton && (mods & Qt::ShiftModifier) &&
                     !(mods & Qt::ControlModifier) && !(mods & Qt::AltModifier);
  const ChartPart part = PartUnder(p, true);
  if (AllowMeasureLine) {
    if (part.kind == ChartPart::Background && button == Qt::LeftButton && (mods & Qt::ControlModifier)) {
      if (!measure_) {
        measure_ = AddSeries(SeriesKind::Line);
        measure_->ShowInLegend = false;
        measure_->NoMenu = true;
        measure_->NotClickable = true;
        measure_->ExcludeFromAutoX = measure_->ExcludeFromAutoY = true;
        measure_->Pointer.Visible = false;
        measure_->Marks.Visible = true;
        measure_->SeriesColor = kColorBlack;
        measure_->Pen.Mode = pmNot;
      } else {
        measure_->Clear();
      }
      measuring_ = true;
      measureStart_ = p;
      measure_->AddXY(BottomAxis().CalcPosPoint(p.x()), LeftAxis().CalcPosPoint(p.y()));
      return;
    }
    if (measure_) measure_->Clear();
    measuring_ = false;
  }
  switch (part.kind) {
    case ChartPart::Legend:
      if (button == Qt::LeftButton && (mods & Qt::ShiftModifier)) {
        for (const auto& s : series_)
          if (s->ShowInLegend && s.get() != measure_) {
            s->SetActive(!s->Active());
            if (s->LinkedSeries) s->LinkedSeries->SetActive(s->Active());
          }
        if (OnLegendToggle) OnLegendToggle(*this);
        return;
      }
      if (settingsGesture_ || !part.series) return;
      if (button == Qt::LeftButton && part.legendCheck)
        ToggleSeries(*part.series);
      else if (button == Qt::RightButton && !part.series->NoMenu)
        ShowSeriesEditor(*part.series);
      return;
    case ChartPart::Axis:
      if (settingsGesture_) {
        clickedAxis_ = part.axis;
        AxisMenu()->popup(mapToGlobal(p));
        return;
      }
      break;
    case ChartPart::Series:
      if (settingsGesture_) {
        clickedSeries_ = part.series;
        if (part.series->CurveSet >= 0 && OnCurveSetClick) {
          OnCurveSetClick(*part.series);
          return;
        }
        if (!part.series->NoMenu && !DisableSeriesMenus) SeriesMenu()->popup(mapToGlobal(p));
        return;
      }
      if (OnSeriesIndexClick) {
        OnSeriesIndexClick(*this, *part.series, part.index, button, mods, p.x(), p.y());
        return;  // no zoom or scroll for this press
      }
      if (part.series->OnClick) part.series->OnClick(*part.series, part.index);
      if (OnClickSeries) OnClickSeries(*part.series, part.index, button);
      return;
    case ChartPart::SeriesMark:
      if (OnSeriesIndexClick) OnSeriesIndexClick(*this, *part.series, -999, button, mods, p.x(), p.y());
      return;
    case ChartPart::Title:
      if (settingsGesture_) {
        ShowTitleEditor(*this);
        return;
      }
      if (OnClickTitle) OnClickTitle();
      return;
    default:
      break;
  }
  if (part.kind == ChartPart::Background || part.kind == ChartPart::Axis) {
    if (button == Qt::LeftButton && mods == Qt::NoModifier && AllowZoom)
      drag_ = Drag::Zoom;
    else if (button == Qt::RightButton && mods == Qt::NoModifier && AllowPanning)
      drag_ = Drag::Pan;
    dragStart_ = dragNow_ = p;
  }
}

void Chart::MouseMove(QPoint p, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
  if (drag_ == Drag::LegendThumb) {
    DragLegendThumb(p.y());
    return;
  }
  if (NearestPoint.Active) FindNearestPoint(p);
  if (OnMouseMove) OnMouseMove(mods, p.x(), p.y());
  if (AllowMeasureLine && measuring_ && measure_ && (buttons & Qt::LeftButton) &&
      (mods & Qt::ControlModifier)) {
    const double x = BottomAxis().CalcPosPoint(p.x()), y = LeftAxis().CalcPosPoint(p.y());
    if (measure_->Count() == 1)
      measure_->AddXY(x, y);
    else {
      measure_->SetXValue(1, x);
      measure_->SetYValue(1, y);
    }
    const double d = std::hypot(x - measure_->XValue(0), y - measure_->YValue(0));
    measure_->SetLabel(1, QString::number(d, 'g', 4));
    return;
  }
  if (drag_ == Drag::Zoom) {
    dragNow_ = p;
    Repaint();
    return;
  }
  if (drag_ == Drag::Pan) {
    Pan(p.x() - dragNow_.x(), p.y() - dragNow_.y());
    dragNow_ = p;
    return;
  }
  ShowAxisHint(p);
}

void Chart::ShowAxisHint(QPoint p) {
  static const QString kHint = QStringLiteral("[Shift+RightClick] axis settings");
  if (AxisAt(p) && axisHints_ <= 9) {
    if (hint_ != kHint) {
      hint_ = kHint;
      ++axisHints_;
      if (isVisible()) QToolTip::showText(mapToGlobal(p), hint_, this);
    }
  } else if (hint_.contains("Shift")) {
    hint_.clear();
    if (isVisible()) QToolTip::hideText();
  }
  Qt::CursorShape shape = Qt::ArrowCursor;
  if (AxisAt(p)) {
    shape = Qt::PointingHandCursor;
  } else {
    const ChartPart part = PartUnder(p, false);
    if (part.kind == ChartPart::Series && part.series->Cursor == kCursorHandPoint)
      shape = Qt::PointingHandCursor;
  }
  setCursor(shape);
}

void Chart::MouseRelease(QPoint p, Qt::MouseButton button, Qt::KeyboardModifiers mods) {
  if (drag_ == Drag::Zoom) {
    drag_ = Drag::None;
    const QPoint d = p - dragStart_;
    if (d.x() > 3 && d.y() > 3)
      ZoomRect(QRect(dragStart_, p));
    else if (d.x() < -3 && d.y() < -3)
      UndoZoom();
    Repaint();
  }
  const bool thumb = drag_ == Drag::LegendThumb;
  drag_ = Drag::None;
  if (!thumb && OnMouseUp) OnMouseUp(button, mods, p.x(), p.y());
}

void Chart::MouseWheel(QPoint p, int delta, Qt::KeyboardModifiers mods) {
  if (OnWheel && OnWheel(delta, mods, p.x(), p.y())) return;
  if (legendRect_.contains(p)) {
    Legend.FirstRow = std::max(0, Legend.FirstRow + (delta < 0 ? 1 : -1));
    Repaint();
  }
}

void Chart::SaveZoomLimits() {
  if (zoomed_) return;
  for (int i = 0; i < 4; ++i) {
    const ChartAxis& a = *axes_[i];
    zoomSaved_[i] = {a.Minimum, a.Maximum, a.Automatic, a.AutomaticMinimum, a.AutomaticMaximum};
  }
  zoomed_ = true;
}

void Chart::ZoomRect(const QRect& pixels) {
  const QRect r = pixels.normalized();
  if (r.width() < 1 || r.height() < 1) return;
  SaveZoomLimits();
  for (auto& ap : axes_) {
    ChartAxis& a = *ap;
    const double v0 = a.IsHorizontalSide() ? a.CalcPosPoint(r.left()) : a.CalcPosPoint(r.bottom());
    const double v1 = a.IsHorizontalSide() ? a.CalcPosPoint(r.right()) : a.CalcPosPoint(r.top());
    a.Minimum = std::min(v0, v1);
    a.Maximum = std::max(v0, v1);
    a.SelectPositionMapping();
  }
  FireAxisChanges();
  Repaint();
  if (OnZoom) OnZoom();
}

void Chart::UndoZoom() {
  if (!zoomed_) return;
  zoomed_ = false;
  for (int i = 0; i < 4; ++i) {
    ChartAxis& a = *axes_[i];
    const SavedLimits& s = zoomSaved_[i];
    a.Minimum = s.minimum;
    a.Maximum = s.maximum;
    a.Automatic = s.automatic;
    a.AutomaticMinimum = s.autoMin;
    a.AutomaticMaximum = s.autoMax;
    a.SelectPositionMapping();
  }
  FireAxisChanges();
  Repaint();
  if (OnZoom) OnZoom();
}

void Chart::Pan(int dx, int dy) {
  if (dx == 0 && dy == 0) return;
  SaveZoomLimits();
  for (auto& ap : axes_) {
    ChartAxis& a = *ap;
    const int d = a.IsHorizontalSide() ? dx : dy;
    // Both limits move by the same amount of transformed units.
    const double v0 = a.Mapping().PixelToValue(a.Mapping().start - d);
    const double v1 = a.Mapping().PixelToValue(a.Mapping().end - d);
    if (!std::isfinite(v0) || !std::isfinite(v1)) continue;
    a.Minimum = std::min(v0, v1);
    a.Maximum = std::max(v0, v1);
    a.SelectPositionMapping();
  }
  FireAxisChanges();
  Repaint();
}

void Chart::FireAxisChanges() {
  for (auto& a : axes_)
    if (a->OnAxisChange) a->OnAxisChange(*a);
}

void Chart::mousePressEvent(QMouseEvent* e) {
  MousePress(e->position().toPoint(), e->button(), e->modifiers());
}
void Chart::mouseMoveEvent(QMouseEvent* e) {
  MouseMove(e->position().toPoint(), e->buttons(), e->modifiers());
}
void Chart::mouseReleaseEvent(QMouseEvent* e) {
  MouseRelease(e->position().toPoint(), e->button(), e->modifiers());
}
void Chart::wheelEvent(QWheelEvent* e) {
  MouseWheel(e->position().toPoint(), e->angleDelta().y(), e->modifiers());
}
void Chart::leaveEvent(QEvent* e) {
  if (nearestSeries_) {
    nearestSeries_ = nullptr;
    Repaint();
  }
  if (OnMouseLeave) OnMouseLeave();
  QWidget::leaveEvent(e);
}
void Chart::keyPressEvent(QKeyEvent* e) {
  if (OnKey && OnKey(e->key(), e->modifiers())) return;
  QWidget::keyPressEvent(e);
}

#include "chartkit/chart.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QPolygonF>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "chartkit/tagged_text.h"

bool ChartRepaintLocked = false;

Chart::Chart(QWidget* parent) : QWidget(parent) {
  for (int i = 0; i < 4; ++i) axes_[i] = std::make_unique<ChartAxis>(this, static_cast<AxisSide>(i));
  Title.Font.Size = 10;
  Legend.Frame.Color = ChartRgb(128, 128, 128);
  NearestPoint.Pen.Style = psDot;
  setMouseTracking(true);
  setFocusPolicy(Qt::ClickFocus);
  resize(640, 400);
}

Chart::~Chart() = default;

bool Chart::OwnsAxis(const ChartAxis* axis) const {
  for (const auto& a : axes_)
    if (a.get() == axis) return true;
  return false;
}

ChartSeries* Chart::AddSeries(SeriesKind kind) {
  series_.push_back(std::make_unique<ChartSeries>(this, kind));
  Repaint();
  return series_.back().get();
}

void Chart::RemoveSeries(ChartSeries* series) {
  const int i = IndexOfSeries(series);
  if (i < 0) return;
  for (auto& s : series_)
    if (s->LinkedSeries == series) s->LinkedSeries = nullptr;
  if (clickedSeries_ == series) clickedSeries_ = nullptr;
  if (measure_ == series) measure_ = nullptr;
  if (nearestSeries_ == series) nearestSeries_ = nullptr;
  if (NearestPoint.Series == series) NearestPoint.Series = nullptr;
  markRects_.erase(series);
  markExtents_.erase(series);
  series_.erase(series_.begin() + i);
  Repaint();
}

int Chart::IndexOfSeries(const ChartSeries* series) const {
  for (int i = 0; i < SeriesCount(); ++i)
    if (series_[i].get() == series) return i;
  return -1;
}

void Chart::Repaint() {
  if (!ChartRepaintLocked) update();
}

void Chart::AdjustAllRanges() {
  for (auto& a : axes_) a->AdjustRange();
}

namespace {

int Percent(int size, int percent) { return size * percent / 100; }

bool AxisShown(const ChartAxis& a) { return a.Visible; }

// Size of a label's box once turned by the axis' LabelsAngle (degrees,
// counter-clockwise); exponent labels are tagged text.
QSize LabelBox(const ChartAxis& a, const QFont& font, const QString& text) {
  const QSize plain = a.LabelsExponent
                          ? HtmlTextExtent(font, text)
                          : QSize(QFontMetrics(font).horizontalAdvance(text), QFontMetrics(font).height());
  if (a.LabelsAngle % 360 == 0) return plain;
  const QRectF turned = QTransform().rotate(-a.LabelsAngle).mapRect(QRectF(QPointF(0, 0), plain));
  return QSize(static_cast<int>(std::ceil(turned.width() - 1e-9)),
               static_cast<int>(std::ceil(turned.height() - 1e-9)));
}

// Room an axis needs across its direction for its labels: the widest label
// box beside a vertical axis, the highest below or above a horizontal one.
int LabelRoom(const ChartAxis& a, const QFont& font) {
  if (!a.Labels) return 0;
  int room = 0;
  auto take = [&](double v) {
    const QSize box = LabelBox(a, font, a.LabelText(v));
    room = std::max(room, a.IsHorizontalSide() ? box.height() : box.width());
  };
  if (!a.LabelValues().empty()) {
    for (double v : a.LabelValues()) take(v);
  } else {
    take(a.Minimum);
    take(a.Maximum);
  }
  return room;
}

// Room along the axis one label takes, for the label spacing.
int LabelExtent(const ChartAxis& a, const QFont& font) {
  const QSize lo = LabelBox(a, font, a.LabelText(a.Minimum)), hi = LabelBox(a, font, a.LabelText(a.Maximum));
  if (a.IsHorizontalSide()) return std::max(lo.width(), hi.width()) + QFontMetrics(font).averageCharWidth();
  return std::max(lo.height(), hi.height());
}

// Draws a label turned by the axis' LabelsAngle, centred in its box.
void DrawLabel(QPainter& painter, const ChartAxis& a, const QRect& box, const QString& text) {
  const QFontMetrics fm(painter.font());
  const QSize plain =
      a.LabelsExponent ? HtmlTextExtent(painter, text) : QSize(fm.horizontalAdvance(text), fm.height());
  painter.save();
  painter.translate(box.left() + box.width() / 2.0, box.top() + box.height() / 2.0);
  if (a.LabelsAngle % 360 != 0) painter.rotate(-a.LabelsAngle);
  const int x = -plain.width() / 2, y = -plain.height() / 2;
  if (a.LabelsExponent)
    DrawHtmlText(painter, x, y, text);
  else
    painter.drawText(x, y + fm.ascent(), text);
  painter.restore();
}

}  // namespace

double ScaleBarLength(double unitsPerPixel, int maxPixels) {
  const double most = unitsPerPixel * maxPixels;
  if (!(most > 0) || !std::isfinite(most)) return 0.0;
  const double decade = std::pow(10.0, std::floor(std::log10(most)));
  for (double f : {5.0, 2.0, 1.0})
    if (f * decade <= most * (1 + 1e-12)) return f * decade;
  return decade;
}

void DrawScaleBar(QPainter& painter, const ChartAxis& horizontal, const QRect& plot, const QString& unit) {
  if (horizontal.Logarithmic() || plot.width() < 60 || plot.height() < 40) return;
  const double perPixel = std::fabs(horizontal.CalcPosPoint(plot.left() + 100) - horizontal.CalcPosPoint(plot.left())) / 100.0;
  const double length = ScaleBarLength(perPixel, plot.width() / 5);
  if (!(length > 0)) return;
  const int w = static_cast<int>(std::lround(length / perPixel));
  if (w < 4) return;
  painter.save();
  const QFontMetrics fm(painter.font());
  const int x = plot.left() + 10, h = 5;
  const int y = plot.bottom() - 10 - fm.height() - h;
  const QString text = QString::number(length, 'g', 6) + " " + unit;
  // A white ground keeps the bar readable over any map colours.
  painter.fillRect(QRect(x - 3, y - 3, std::max(w, fm.horizontalAdvance(text)) + 6, h + fm.height() + 6),
                   QColor(255, 255, 255, 200));
  painter.setPen(QPen(Qt::black, 1));
  painter.fillRect(QRect(x, y, w / 2, h), Qt::black);
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(QRect(x, y, w, h));
  painter.drawText(QPoint(x, y + h + 1 + fm.ascent()), text);
  painter.restore();
}

std::vector<bool> ThinMarkBoxes(const std::vector<QRect>& boxes, int first, int gap) {
  const size_t n = boxes.size();
  std::vector<bool> keep(n, false);
  std::vector<size_t> order(n);
  for (size_t k = 0; k < n; ++k) order[k] = k;
  // From left to right (then top to bottom), so that a row of evenly spaced
  // marks keeps every second or third one, the first always among them.
  const auto before = [&](size_t a, size_t b) {
    const QRect &p = boxes[a], &q = boxes[b];
    return p.left() != q.left() ? p.left() < q.left() : p.top() < q.top();
  };
  // The stations of a line come in order along it: most rows need no sort.
  if (!std::is_sorted(order.begin(), order.end(), before)) std::stable_sort(order.begin(), order.end(), before);
  if (first >= 0 && static_cast<size_t>(first) < n) {
    order.erase(std::find(order.begin(), order.end(), static_cast<size_t>(first)));
    order.insert(order.begin(), static_cast<size_t>(first));
  }
  std::vector<QRect> kept;
  for (size_t k : order) {
    if (boxes[k].isEmpty()) continue;
    const QRect wide = boxes[k].adjusted(-gap, -gap, gap, gap);
    // The box kept last is the likeliest to be covered (its neighbour in the
    // row): looked at first, a crowded row's left-out marks cost one test
    // each rather than one per kept mark.
    bool clear = true;
    for (auto r = kept.rbegin(); r != kept.rend(); ++r)
      if (wide.intersects(*r)) {
        clear = false;
        break;
      }
    if (!clear) continue;
    keep[k] = true;
    kept.push_back(boxes[k]);
  }
  return keep;
}

namespace {
// A mark's text as it is drawn: a label without tags, entities or line breaks
// is one fragment of tagged text, measured as the tagged-text reader would
// without reading it.
bool PlainMarkText(const QString& text) {
  return !text.contains(u'<') && !text.contains(u'&') && !text.contains(u'\r');
}

QSize MarkTextSize(const QFont& font, const QFontMetrics& fm, const QString& text) {
  return PlainMarkText(text) ? QSize(fm.horizontalAdvance(text), fm.height()) : HtmlTextExtent(font, text);
}
}  // namespace

const std::vector<QSize>& Chart::MarkLabelSizes(const ChartSeries& series, const QFont& font) {
  MarkSizes& e = markSizes_[&series];
  if (e.Font == font && e.Labels == series.Labels()) return e.Sizes;
  e.Font = font;
  e.Labels = series.Labels();
  e.Sizes.assign(e.Labels.size(), QSize());
  // The sections of a line mark the same stations with the same labels:
  // the sizes measured last, by whichever chart, are not measured again.
  // (Made once and never destroyed: a font must not outlive the
  // application's font cache at exit.)
  static std::mutex lastGuard;
  static MarkSizes& last = *new MarkSizes;
  const std::lock_guard<std::mutex> lock(lastGuard);
  if (last.Font == font && last.Labels == e.Labels) {
    e.Sizes = last.Sizes;
    return e.Sizes;
  }
  // Many stations share a label (titles cut to a few characters): each text
  // is measured once.
  const QFontMetrics fm(font);
  std::unordered_map<QString, QSize> measured;
  for (size_t i = 0; i < e.Labels.size(); ++i) {
    const QString& text = e.Labels[i];
    if (text.isEmpty()) continue;
    const auto [it, fresh] = measured.try_emplace(text);
    if (fresh) it->second = MarkTextSize(font, fm, text);
    e.Sizes[i] = it->second;
  }
  last = e;
  return e.Sizes;
}

QRect Chart::MarkRect(const ChartSeries* series, int index) const {
  const auto it = markRects_.find(series);
  if (it == markRects_.end()) return QRect();
  for (const auto& [i, r] : it->second)
    if (i == index) return r;
  return QRect();
}

int Chart::MarkRoomAbove() const {
  int room = 0;
  for (const auto& s : series_) {
    if (!s->Active() || !s->Marks.Visible || !s->Marks.ReserveRoom) continue;
    const QFont mf = s->Marks.Font.ToQFont();
    MarkExtents& e = markExtents_[s.get()];
    if (!(e.Font == mf) || e.Labels != s->Labels()) {
      e.Font = mf;
      e.Labels = s->Labels();
      e.Width = e.Height = -1;
      // The charts of a line mark the same stations with the same labels
      // (the sections of a survey of 50,000 stations): the labels measured
      // last, by whichever chart, are not measured again.
      // (Made once and never destroyed: a font must not outlive the
      // application's font cache at exit.)
      static std::mutex lastGuard;
      static MarkExtents& last = *new MarkExtents;
      const std::lock_guard<std::mutex> lock(lastGuard);
      if (last.Font == mf && last.Labels == e.Labels) {
        e.Width = last.Width;
        e.Height = last.Height;
      } else {
        // Many stations share a label (titles cut to a few characters): each
        // text is measured once.
        std::unordered_set<QString> seen;
        for (const QString& text : e.Labels) {
          if (text.isEmpty() || !seen.insert(text).second) continue;
          const QSize ts = HtmlTextExtent(mf, text);
          e.Width = std::max(e.Width, ts.width());
          e.Height = std::max(e.Height, ts.height());
        }
        last = e;
      }
    }
    if (e.Width < 0) continue;
    const bool upright = s->Marks.Angle % 180 != 0;
    room = std::max(room, (upright ? e.Width + 4 : e.Height + 2) + s->Marks.ArrowLength + 1);
  }
  return room;
}

void Chart::Layout(QPainter& painter, const QRect& rect) {
  Q_UNUSED(painter);
  lastRect_ = rect;
  AdjustAllRanges();
  QRect r = rect.adjusted(Percent(rect.width(), MarginLeft), Percent(rect.height(), MarginTop),
                          -Percent(rect.width(), MarginRight), -Percent(rect.height(), MarginBottom));
  titleRect_ = QRect();
  if (Title.Visible && !Title.Text.isEmpty()) {
    const QSize ts = HtmlTextExtent(Title.Font.ToQFont(), Title.Text);
    titleRect_ = QRect(rect.left() + (rect.width() - ts.width()) / 2, r.top(), ts.width(), ts.height());
    r.setTop(r.top() + ts.height() + 4);
  }
  {
    const int top0 = titleRect_.isNull() ? rect.top() : titleRect_.bottom() + 5;
    const int room = MarkRoomAbove();
    if (r.top() < top0 + room) r.setTop(top0 + room);
  }
  legendRows_.clear();
  legendRect_ = scrollTrack_ = scrollThumb_ = QRect();
  legendItems_ = 0;
  if (Legend.Visible && rect.width() >= Legend.HideBelowWidth) {
    const QFont lf = Legend.Font.ToQFont();
    const int rowH = QFontMetrics(lf).height() + 2;
    std::vector<int> items;
    for (int i = 0; i < SeriesCount(); ++i)
      if (series_[i]->ShowInLegend && series_[i] != nullptr && series_[i].get() != measure_)
        items.push_back(i);
    int fit = std::max(1, (r.height() - 8) / rowH);
    if (Legend.MaxRows > 0) fit = std::min(fit, Legend.MaxRows);
    const int count = static_cast<int>(items.size());
    legendItems_ = count;
    Legend.FirstRow = std::clamp(Legend.FirstRow, 0, std::max(0, count - fit));
    const int first = Legend.FirstRow, last = std::min<int>(items.size(), first + fit);
    if (last > first) {
      const int check = Legend.CheckBoxes ? 14 : 0;
      int textW = 0;
      for (int k = first; k < last; ++k)
        textW = std::max(textW, HtmlTextExtent(lf, series_[items[k]]->LegendCaption()).width());
      const bool scrolls = Legend.ScrollBar.Visible && count > last - first;
      const int bar = scrolls ? std::max(3, Legend.ScrollBar.Size) + 2 : 0;
      const int w = 8 + check + 24 + textW + bar;
      legendRect_ = QRect(r.right() - w, r.top(), w, 6 + (last - first) * rowH);
      for (int k = first; k < last; ++k) {
        const QRect row(legendRect_.left() + 3, legendRect_.top() + 3 + (k - first) * rowH, w - 6 - bar, rowH);
        const QRect box(row.left() + 1, row.top() + (rowH - 10) / 2, 10, 10);
        legendRows_.push_back({items[k], row, Legend.CheckBoxes ? box : QRect()});
      }
      if (scrolls) {
        // The thumb is as long as the shown part of the list is of the whole.
        const int shown = last - first;
        scrollTrack_ = QRect(legendRect_.right() - bar - 1, legendRect_.top() + 2, bar, legendRect_.height() - 4);
        const int thumbH = std::max(6, scrollTrack_.height() * shown / count);
        const int travel = scrollTrack_.height() - thumbH;
        const int top = scrollTrack_.top() + (count > shown ? travel * first / (count - shown) : 0);
        scrollThumb_ = QRect(scrollTrack_.left(), top, scrollTrack_.width(), thumbH);
      }
      r.setRight(legendRect_.left() - 6);
    }
  }
  // Axes: room for ticks, labels and titles; vertical label widths are known
  // only after the labels are chosen, so the layout runs twice.
  int room[4] = {0, 0, 0, 0};
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < 4; ++i) {
      ChartAxis& a = *axes_[i];
      room[i] = 0;
      if (!AxisShown(a)) continue;
      int need = std::max(a.TickLength, 0) + 3;
      need += LabelRoom(a, a.LabelsFont.ToQFont()) + (a.IsHorizontalSide() ? 0 : 2);
      if (a.TitleVisible && !a.TitleCaption.isEmpty() && !a.TitleCorner && a.TitlePosition != 10)
        need += HtmlTextExtent(a.TitleFont.ToQFont(), a.TitleCaption).height() + 4;
      room[i] = need;
    }
    // Room per edge of the plot: an axis drawn on the other side takes it there.
    int edge[4] = {0, 0, 0, 0};  // left, right, top, bottom
    for (int i = 0; i < 4; ++i) {
      const ChartAxis& a = *axes_[i];
      const bool low = (a.Side() == AxisSide::Left || a.Side() == AxisSide::Top) != a.OtherSide;
      const int e = a.IsHorizontalSide() ? (low ? 2 : 3) : (low ? 0 : 1);
      edge[e] = std::max(edge[e], room[i]);
    }
    // Corner titles get a row of their own beyond the tick labels: in the
    // labels' row they would cover the first or last label.
    labelRoomAbove_ = edge[2];
    labelRoomBelow_ = edge[3];
    int cornerRow[2] = {0, 0};  // above, below
    for (const auto& ap : axes_) {
      const int corner = TitleCornerOf(*ap);
      if (corner == 0) continue;
      const int h = HtmlTextExtent(ap->TitleFont.ToQFont(), ap->TitleCaption).height() + 2;
      int& row = cornerRow[corner <= 2 ? 0 : 1];
      row = std::max(row, h);
    }
    edge[2] += cornerRow[0];
    edge[3] += cornerRow[1];
    plot_ = r.adjusted(edge[0], edge[2], -edge[1], -edge[3]);
    if (plot_.width() < 2 || plot_.height() < 2) plot_ = QRect(r.center(), QSize(2, 2));
    // Series whose pointers inflate the margins keep their markers clear of
    // the plot edges: their axes leave the largest pointer size plus one
    // pixel beyond both limits.
    int inflate[4] = {0, 0, 0, 0};
    for (const auto& sp : series_) {
      const ChartSeries& s = *sp;
      if (!s.Active() || !s.Pointer.Visible || !s.Pointer.InflateMargins) continue;
      int& h = inflate[static_cast<int>(s.HorizAxis)];
      int& v = inflate[static_cast<int>(s.VertAxis)];
      h = std::max(h, s.Pointer.HorizSize + 1);
      v = std::max(v, s.Pointer.VertSize + 1);
    }
    for (int i = 0; i < 4; ++i) {
      ChartAxis& a = *axes_[i];
      const int low = a.MinimumOffset + inflate[i], high = a.MaximumOffset + inflate[i];
      if (a.IsHorizontalSide()) {
        const bool atTop = (a.Side() == AxisSide::Top) != a.OtherSide;
        a.SetPixelRange(plot_.left() + Percent(plot_.width(), a.StartPosition),
                        plot_.left() + Percent(plot_.width(), a.EndPosition),
                        atTop ? plot_.top() : plot_.bottom(), low, high);
      } else {
        const bool atLeft = (a.Side() == AxisSide::Left) != a.OtherSide;
        a.SetPixelRange(plot_.top() + Percent(plot_.height(), a.StartPosition),
                        plot_.top() + Percent(plot_.height(), a.EndPosition),
                        atLeft ? plot_.left() : plot_.right(), low, high);
      }
    }
    const bool shareSteps = ApplyEqualScale();
    for (auto& ap : axes_) ap->ComputeLabels(LabelExtent(*ap, ap->LabelsFont.ToQFont()));
    if (shareSteps) {
      // Equal-scale axes take the larger label step for this drawing, so that
      // their grids make squares.
      const double step = EqualScaleSharedStep(LeftAxis().LastLabelStep(), BottomAxis().LastLabelStep());
      for (ChartAxis* a : {&LeftAxis(), &BottomAxis(), &RightAxis(), &TopAxis()}) {
        const bool partner = a == &RightAxis() || a == &TopAxis();
        if (step <= 0 || a->Increment != 0 || (partner && !(a->Visible && a->EqualScale))) continue;
        a->SetDrawingIncrement(step);
        a->ComputeLabels(LabelExtent(*a, a->LabelsFont.ToQFont()));
        a->SetDrawingIncrement(0);
      }
    }
  }
  // Axis bands for the hit test.
  for (int i = 0; i < 4; ++i) {
    const ChartAxis& a = *axes_[i];
    const int band = std::max(room[i], 6);
    if (a.IsHorizontalSide()) {
      const bool atTop = a.PosAxis() == plot_.top();
      axisRects_[i] = atTop ? QRect(plot_.left(), a.PosAxis() - band, plot_.width(), band + 2)
                            : QRect(plot_.left(), a.PosAxis() - 2, plot_.width(), band + 2);
    } else {
      const bool atLeft = a.PosAxis() == plot_.left();
      axisRects_[i] = atLeft ? QRect(a.PosAxis() - band, plot_.top(), band + 2, plot_.height())
                             : QRect(a.PosAxis() - 2, plot_.top(), band + 2, plot_.height());
    }
    if (!AxisShown(a)) axisRects_[i] = QRect();
  }
}

bool Chart::ApplyEqualScale() {
  ChartAxis& l = LeftAxis();
  ChartAxis& b = BottomAxis();
  const double lp = l.Mapping().end - l.Mapping().start, bp = b.Mapping().end - b.Mapping().start;
  auto setWorking = [](ChartAxis& a, double mn, double mx) {
    a.Minimum = mn;
    a.Maximum = mx;
    a.map_.minimum = mn;
    a.map_.maximum = mx;
  };
  if (!l.EqualScale || lp <= 0 || bp <= 0) return false;
  if (!l.Logarithmic() && !b.Logarithmic()) {
    double lmin = l.Minimum, lmax = l.Maximum, bmin = b.Minimum, bmax = b.Maximum;
    if (!b.EqualScale) {
      setWorking(l, lmin, lmin + lp * (bmax - bmin) / bp);
      return false;
    }
    const int changed = EqualizeLinearScales(lmin, lmax, lp, bmin, bmax, bp);
    setWorking(l, lmin, lmax);
    setWorking(b, bmin, bmax);
    ChartAxis& partner = changed == 1 ? RightAxis() : TopAxis();
    if (changed && partner.Visible && partner.EqualScale)
      setWorking(partner, changed == 1 ? lmin : bmin, changed == 1 ? lmax : bmax);
    return changed != 0;
  }
  ChartAxis& other = b.EqualScale ? b : TopAxis();
  if (l.Logarithmic() && other.Logarithmic() && other.EqualScale && !l.SignedLogActive &&
      !other.SignedLogActive) {
    const double op = other.Mapping().end - other.Mapping().start;
    double lmin = l.Minimum, lmax = l.Maximum, omin = other.Minimum, omax = other.Maximum;
    EqualizeLogScales(lmin, lmax, lp, omin, omax, op);
    setWorking(l, lmin, lmax);
    setWorking(other, omin, omax);
  }
  return false;
}

void Chart::Draw(QPainter& painter, const QRect& rect) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  Layout(painter, rect);
  if (BackColor != kColorNone) painter.fillRect(rect, ToQColor(BackColor));
  if (PlotColor != kColorNone) painter.fillRect(plot_, ToQColor(PlotColor));
  if (AxisBehind)
    for (auto& a : axes_) DrawAxis(painter, *a, true);
  if (OnBeforeDrawSeries) {
    painter.save();
    OnBeforeDrawSeries(painter);
    painter.restore();
  }
  painter.save();
  painter.setClipRect(plot_.adjusted(-1, -1, 1, 1));
  markRects_.clear();
  for (auto& s : series_) {
    if (!s->Active()) continue;
    if (!s->ClipToAxes) {
      DrawSeries(painter, *s);
      continue;
    }
    const ChartAxis& h = *axes_[static_cast<int>(s->HorizAxis)];
    const ChartAxis& v = *axes_[static_cast<int>(s->VertAxis)];
    const QRect frame = QRect(QPoint(std::min(h.IStartPos(), h.IEndPos()), std::min(v.IStartPos(), v.IEndPos())),
                              QPoint(std::max(h.IStartPos(), h.IEndPos()), std::max(v.IStartPos(), v.IEndPos())))
                            .adjusted(-1, -1, 1, 1);
    painter.save();
    painter.setClipRect(frame, Qt::IntersectClip);
    DrawSeries(painter, *s);
    painter.restore();
  }
  painter.restore();
  if (!AxisBehind)
    for (auto& a : axes_) DrawAxis(painter, *a, true);
  for (auto& a : axes_) DrawAxis(painter, *a, false);
  for (auto& a : axes_) DrawAxisTitle(painter, *a);
  DrawLegend(painter);
  DrawNearestPoint(painter);
  if (!titleRect_.isNull()) {
    painter.setFont(Title.Font.ToQFont());
    painter.setPen(ToQColor(Title.Font.Color));
    DrawHtmlText(painter, titleRect_.left(), titleRect_.top(), Title.Text);
  }
  if (drag_ == Drag::Zoom) {
    painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRect(dragStart_, dragNow_).normalized());
  }
  if (OnAfterDraw) {
    painter.save();
    OnAfterDraw(painter);
    painter.restore();
  }
  painter.restore();
}

void Chart::DrawAxis(QPainter& painter, ChartAxis& a, bool gridOnly) {
  if (!AxisShown(a)) return;
  const bool horizontal = a.IsHorizontalSide();
  const int pos = a.PosAxis();
  const bool outsideLow = horizontal ? pos == plot_.bottom() : pos == plot_.left();
  const int dir = outsideLow ? 1 : -1;  // ticks grow away from the plot
  auto line = [&](double p, int from, int to) {
    const int ip = static_cast<int>(std::nearbyint(p));
    if (horizontal)
      painter.drawLine(ip, from, ip, to);
    else
      painter.drawLine(from, ip, to, ip);
  };
  if (gridOnly) {
    if (a.Grid.Draws()) {
      painter.setPen(a.Grid.ToQPen());
      for (double v : a.LabelValues())
        line(a.CalcPosValue(v), horizontal ? plot_.top() : plot_.left(),
             horizontal ? plot_.bottom() : plot_.right());
    }
    if (a.MinorGrid.Draws()) {
      painter.setPen(a.MinorGrid.ToQPen());
      for (double v : a.minorValues_)
        line(a.CalcPosValue(v), horizontal ? plot_.top() : plot_.left(),
             horizontal ? plot_.bottom() : plot_.right());
    }
    return;
  }
  if (a.AxisPen.Draws()) {
    painter.setPen(a.AxisPen.ToQPen());
    if (horizontal)
      painter.drawLine(a.IStartPos(), pos, a.IEndPos(), pos);
    else
      painter.drawLine(pos, a.IStartPos(), pos, a.IEndPos());
  }
  if (a.DrawRuler && a.LabelValues().size() > 0) {
    // Blocks from label to label, alternately black and white.
    const int thick = std::max(2, 2 * a.AxisPen.Width);
    std::vector<double> edges{double(a.IStartPos())};
    for (double v : a.LabelValues()) {
      const double p = a.ValueToPosition(v);
      if (p > a.IStartPos() + 2 && p < a.IEndPos() - 2) edges.push_back(p);
    }
    edges.push_back(a.IEndPos());
    std::sort(edges.begin(), edges.end());
    painter.setPen(QPen(Qt::black, 1));
    for (size_t k = 0; k + 1 < edges.size(); ++k) {
      painter.setBrush(k % 2 ? Qt::white : Qt::black);
      const QRectF block = horizontal ? QRectF(edges[k], pos - thick / 2.0, edges[k + 1] - edges[k], thick)
                                      : QRectF(pos - thick / 2.0, edges[k], thick, edges[k + 1] - edges[k]);
      painter.drawRect(block);
    }
    painter.setBrush(Qt::NoBrush);
  }
  const QFont lf = a.LabelsFont.ToQFont();
  const QFontMetrics fm(lf);
  if (a.MinorTicks.Draws() && a.MinorTickLength != 0) {
    painter.setPen(a.MinorTicks.ToQPen());
    for (double v : a.minorValues_) line(a.CalcPosValue(v), pos, pos + dir * a.MinorTickLength);
  }
  if (a.Ticks.Draws())
    for (double v : a.LabelValues()) {
      painter.setPen(a.Ticks.ToQPen());
      line(a.CalcPosValue(v), pos, pos + dir * a.TickLength);
      if (a.TicksInner.Draws() && a.TickInnerLength > 0) {
        painter.setPen(a.TicksInner.ToQPen());
        line(a.CalcPosValue(v), pos, pos - dir * a.TickInnerLength);
      }
    }
  if (!a.Labels) return;
  painter.setFont(lf);
  painter.setPen(ToQColor(a.LabelsFont.Color));
  for (double v : a.LabelValues()) DrawLabel(painter, a, LabelRect(a, lf, v), a.LabelText(v));
}

QRect Chart::LabelRect(const ChartAxis& a, const QFont& font, double value) const {
  const QSize box = LabelBox(a, font, a.LabelText(value));
  const int pos = a.PosAxis(), p = a.CalcPosValue(value);
  const int gap = std::max(a.TickLength, 0) + 2;
  if (a.IsHorizontalSide()) {
    const bool below = pos == plot_.bottom();
    return QRect(QPoint(p - box.width() / 2, below ? pos + gap : pos - gap - box.height()), box);
  }
  const bool left = pos == plot_.left();
  return QRect(QPoint(left ? pos - gap - box.width() : pos + gap, p - box.height() / 2), box);
}

std::vector<QRect> Chart::AxisLabelRects(const ChartAxis& a) const {
  std::vector<QRect> rects;
  if (!AxisShown(a) || !a.Labels) return rects;
  const QFont lf = a.LabelsFont.ToQFont();
  for (double v : a.LabelValues()) rects.push_back(LabelRect(a, lf, v));
  return rects;
}

int Chart::TitleCornerOf(const ChartAxis& a) const {
  if (!AxisShown(a) || !a.TitleVisible || a.TitleCaption.isEmpty() || !a.TitleCorner || a.TitlePosition < 1 ||
      a.TitlePosition > 4)
    return 0;
  int corner = a.TitlePosition;
  // An axis drawn on the other side takes its corner there, away from the partner's title.
  if (a.OtherSide && a.Side() == AxisSide::Bottom) {
    corner = corner == 4 ? 1 : corner == 3 ? 2 : corner;
    if (corner == axes_[static_cast<int>(AxisSide::Left)]->TitlePosition)
      corner = axes_[static_cast<int>(AxisSide::Left)]->TitlePosition == 2 ? 1 : 2;
  } else if (a.OtherSide && a.Side() == AxisSide::Left) {
    corner = corner == 4 ? 3 : corner == 1 ? 2 : corner;
    if (corner == axes_[static_cast<int>(AxisSide::Bottom)]->TitlePosition)
      corner = axes_[static_cast<int>(AxisSide::Bottom)]->TitlePosition == 2 ? 3 : 2;
  }
  return corner;
}

QRect Chart::AxisTitleRect(const ChartAxis& a) const {
  if (!AxisShown(a) || !a.TitleVisible || a.TitleCaption.isEmpty()) return QRect();
  const QFont tf = a.TitleFont.ToQFont();
  const QSize ts = HtmlTextExtent(tf, a.TitleCaption);
  const bool horizontal = a.IsHorizontalSide();
  if (const int corner = TitleCornerOf(a)) {
    // Unrotated, in the row the layout keeps beyond the labels at the named
    // corner of the plot, inside the chart.
    int x = corner == 1 || corner == 4 ? plot_.left() : plot_.right() - ts.width();
    int y = corner <= 2 ? plot_.top() - labelRoomAbove_ - ts.height() - 1 : plot_.bottom() + labelRoomBelow_ + 1;
    x = std::clamp(x, lastRect_.left(), std::max(lastRect_.left(), lastRect_.right() - ts.width()));
    y = std::clamp(y, lastRect_.top(), std::max(lastRect_.top(), lastRect_.bottom() - ts.height()));
    return QRect(QPoint(x, y), ts);
  }
  if (horizontal && a.TitlePosition == 10) return QRect(QPoint(a.IEndPos() + 5, a.PosAxis() - ts.height()), ts);
  const int gap = std::max(a.TickLength, 0) + 4;
  const int labelRoom = LabelRoom(a, a.LabelsFont.ToQFont());
  if (horizontal) {
    const bool below = a.PosAxis() == plot_.bottom();
    const int y = below ? a.PosAxis() + gap + labelRoom : a.PosAxis() - gap - labelRoom - ts.height();
    return QRect(QPoint((a.IStartPos() + a.IEndPos() - ts.width()) / 2, y), ts);
  }
  const bool left = a.PosAxis() == plot_.left();
  const int x = left ? a.PosAxis() - gap - labelRoom - ts.height() : a.PosAxis() + gap + labelRoom;
  const int mid = (a.IStartPos() + a.IEndPos()) / 2;
  return QRect(x, mid - ts.width() / 2, ts.height(), ts.width());
}

void Chart::DrawAxisTitle(QPainter& painter, ChartAxis& a) {
  const QRect box = AxisTitleRect(a);
  if (box.isNull()) return;
  painter.setFont(a.TitleFont.ToQFont());
  painter.setPen(ToQColor(a.TitleFont.Color));
  const bool turned = !a.IsHorizontalSide() && TitleCornerOf(a) == 0;
  if (!turned) {
    DrawHtmlText(painter, box.left(), box.top(), a.TitleCaption);
    return;
  }
  painter.save();
  if (a.PosAxis() == plot_.left()) {
    painter.translate(box.left(), box.top() + box.height());
    painter.rotate(-90);
  } else {
    painter.translate(box.left() + box.width(), box.top());
    painter.rotate(90);
  }
  DrawHtmlText(painter, 0, 0, a.TitleCaption);
  painter.restore();
}

QPointF Chart::PointPixel(const ChartSeries& s, int i) const {
  const ChartAxis& h = *axes_[static_cast<int>(s.HorizAxis)];
  const ChartAxis& v = *axes_[static_cast<int>(s.VertAxis)];
  return QPointF(h.CalcPosValue(s.XValue(i)), v.CalcPosValue(s.YValue(i)));
}

void Chart::DrawPointer(QPainter& painter, const ChartSeries& s, QPointF at, ChartColor color, bool styled) {
  const SeriesPointer& p = s.Pointer;
  if (!p.Visible || p.Style == psNothing) return;
  const ChartColor fill = p.Color == kColorDefault ? color : p.Color;
  // A marker drawn with the pen and brush already set (a run of one colour)
  // does not make them again: thousands of markers a paint share them.
  const bool crossed = p.Style == psCross || p.Style == psDiagCross || p.Style == psStar;
  QPen pen;
  if (!styled || crossed) {
    pen = p.Pen.ToQPen();
    if (p.Pen.Draws() && p.Pen.Color == kColorDefault) pen.setColor(ToQColor(color));
  }
  if (!styled) {
    painter.setPen(pen);
    painter.setBrush(p.Brush.Style == bsClear || fill == kColorNone ? QBrush(Qt::NoBrush)
                                                                    : QBrush(ToQColor(fill)));
  }
  const double hx = p.HorizSize, hy = p.VertSize;
  const double x = at.x(), y = at.y();
  // Polygons are drawn from corners on the stack (the same call a polygon
  // object makes), without a heap block per marker.
  const auto polygon = [&painter](std::initializer_list<QPointF> corners) {
    QPointF points[4];
    int count = 0;
    for (const QPointF& c : corners) points[count++] = c;
    painter.drawPolygon(points, count);
  };
  switch (p.Style) {
    case psCircle:
      painter.drawEllipse(at, hx, hy);
      break;
    case psTriangle:
      polygon({{x - hx, y + hy}, {x + hx, y + hy}, {x, y - hy}});
      break;
    case psDownTriangle:
      polygon({{x - hx, y - hy}, {x + hx, y - hy}, {x, y + hy}});
      break;
    case psLeftTriangle:
      polygon({{x + hx, y - hy}, {x + hx, y + hy}, {x - hx, y}});
      break;
    case psRightTriangle:
      polygon({{x - hx, y - hy}, {x - hx, y + hy}, {x + hx, y}});
      break;
    case psDiamond:
      polygon({{x, y - hy}, {x + hx, y}, {x, y + hy}, {x - hx, y}});
      break;
    case psCross:
      if (pen.style() == Qt::NoPen) painter.setPen(ToQColor(fill));
      painter.drawLine(QPointF(x - hx, y), QPointF(x + hx, y));
      painter.drawLine(QPointF(x, y - hy), QPointF(x, y + hy));
      break;
    case psDiagCross:
    case psStar:
      if (pen.style() == Qt::NoPen) painter.setPen(ToQColor(fill));
      painter.drawLine(QPointF(x - hx, y - hy), QPointF(x + hx, y + hy));
      painter.drawLine(QPointF(x - hx, y + hy), QPointF(x + hx, y - hy));
      if (p.Style == psStar) {
        painter.drawLine(QPointF(x - hx, y), QPointF(x + hx, y));
        painter.drawLine(QPointF(x, y - hy), QPointF(x, y + hy));
      }
      break;
    case psSmallDot:
      painter.fillRect(QRectF(x - 1, y - 1, 2, 2), ToQColor(fill));
      break;
    default:
      painter.drawRect(QRectF(x - hx, y - hy, 2 * hx, 2 * hy));
      break;
  }
}

void Chart::DrawHighLow(QPainter& painter, const ChartSeries& s, const std::vector<QPointF>& px,
                        const std::vector<char>& valid) {
  const ChartAxis& v = *axes_[static_cast<int>(s.VertAxis)];
  const int n = s.Count();
  std::vector<QPointF> low(n);
  for (int i = 0; i < n; ++i) low[i] = QPointF(px[i].x(), v.CalcPosValue(s.ListValue(0, i)));
  const int alpha = 255 - std::clamp(s.Transparency, 0, 100) * 255 / 100;
  for (int i = 0; i + 1 < n; ++i) {
    if (!valid[i] || !valid[i + 1]) continue;
    // The band between the two lines: the high brush where high lies above low.
    const bool highAbove = s.YValue(i) + s.YValue(i + 1) >= s.ListValue(0, i) + s.ListValue(0, i + 1);
    const ChartBrush& b = highAbove ? s.HighBrush : s.LowBrush;
    if (!b.Draws()) continue;
    QBrush brush = b.ToQBrush();
    QColor c = brush.color();
    c.setAlpha(alpha);
    brush.setColor(c);
    const QPointF poly[4] = {px[i], px[i + 1], low[i + 1], low[i]};
    painter.setPen(Qt::NoPen);
    painter.setBrush(brush);
    painter.drawPolygon(poly, 4);
  }
  painter.setBrush(Qt::NoBrush);
  const std::pair<const ChartPen*, const std::vector<QPointF>*> lines[] = {{&s.HighPen, &px}, {&s.LowPen, &low}};
  for (const auto& [pen, points] : lines) {
    if (!pen->Draws()) continue;
    painter.setPen(pen->ToQPen());
    for (int i = 0; i + 1 < n; ++i)
      if (valid[i] && valid[i + 1]) painter.drawLine((*points)[i], (*points)[i + 1]);
  }
}

void Chart::DrawErrorBars(QPainter& painter, const ChartSeries& s, const std::vector<QPointF>& px,
                          const std::vector<char>& valid) {
  const ChartAxis& v = *axes_[static_cast<int>(s.VertAxis)];
  const int n = s.Count();
  // Bars share the room between neighbouring points.
  double step = plot_.width() / 4.0;
  for (int i = 0; i + 1 < n; ++i) step = std::min(step, std::fabs(px[i + 1].x() - px[i].x()));
  const double barWidth = std::max(2.0, step * 0.7);
  const double zero = v.CalcPosValue(0.0);
  for (int i = 0; i < n; ++i) {
    if (!valid[i]) continue;
    const ChartColor c = s.DrawColor(i);
    if (c == kColorNone) continue;
    const QRectF bar(QPointF(px[i].x() - barWidth / 2, std::min(zero, px[i].y())),
                     QPointF(px[i].x() + barWidth / 2, std::max(zero, px[i].y())));
    painter.setPen(s.Pen.Draws() ? QPen(ToQColor(s.Pen.Color == kColorDefault ? kColorBlack : s.Pen.Color))
                                 : QPen(Qt::NoPen));
    painter.setBrush(ToQColor(c));
    painter.drawRect(bar);
    if (!s.ErrorPen.Draws()) continue;
    const double e = std::fabs(s.ListValue(0, i));
    const double half = (s.ErrorWidthUnits == 1 ? s.ErrorWidth : barWidth * s.ErrorWidth / 100.0) / 2;
    const double x = px[i].x(), up = v.CalcPosValue(s.YValue(i) + e), down = v.CalcPosValue(s.YValue(i) - e);
    painter.setPen(s.ErrorPen.ToQPen());
    // Upright bars: "top" and "bottom" draw one whisker; the styles of lying
    // bars (left, right, both) draw both.
    const bool top = s.ErrorStyle != 4, bottom = s.ErrorStyle != 3;
    if (top) {
      painter.drawLine(QPointF(x, px[i].y()), QPointF(x, up));
      painter.drawLine(QPointF(x - half, up), QPointF(x + half, up));
    }
    if (bottom) {
      painter.drawLine(QPointF(x, px[i].y()), QPointF(x, down));
      painter.drawLine(QPointF(x - half, down), QPointF(x + half, down));
    }
  }
  painter.setBrush(Qt::NoBrush);
}

void Chart::DrawSeries(QPainter& painter, ChartSeries& s) {
  const int n = s.Count();
  if (n == 0) return;
  std::vector<QPointF> px(n);
  // A value that is not a finite number is not drawn and breaks the line.
  std::vector<char> valid(n);
  for (int i = 0; i < n; ++i) {
    valid[i] = std::isfinite(s.XValue(i)) && std::isfinite(s.YValue(i));
    px[i] = PointPixel(s, i);
  }
  // Lines: the segment leaving a point takes that point's colour; a point
  // whose colour is kColorNone ends the line there (a gap up to the next point).
  if (s.Kind() == SeriesKind::Line && s.Pen.Draws()) {
    QPen pen = s.Pen.ToQPen();
    std::vector<QPointF> run;
    ChartColor runColour = kColorNone;
    auto flush = [&]() {
      if (run.size() >= 2) {
        QPen p = pen;
        p.setColor(ToQColor(s.Pen.Color == kColorDefault ? runColour : s.Pen.Color));
        painter.setPen(p);
        painter.drawPolyline(run.data(), static_cast<int>(run.size()));
      }
      run.clear();
    };
    for (int i = 0; i + 1 < n; ++i) {
      const ChartColor c = s.DrawColor(i);
      if (c == kColorNone || !valid[i] || !valid[i + 1]) {
        flush();
        continue;
      }
      if (c != runColour) flush();
      runColour = c;
      if (run.empty()) run.push_back(px[i]);
      if (s.Stairs)
        run.push_back(s.InvertedStairs ? QPointF(px[i].x(), px[i + 1].y())
                                       : QPointF(px[i + 1].x(), px[i].y()));
      run.push_back(px[i + 1]);
    }
    flush();
  }
  if (s.Kind() == SeriesKind::HighLow) DrawHighLow(painter, s, px, valid);
  if (s.Kind() == SeriesKind::ErrorBar) DrawErrorBars(painter, s, px, valid);
  if (s.ErrorGates) {
    const int up = s.FindValueList("StdError");
    int low = -1;
    for (int k = up + 1; up >= 0 && k < s.ValueListCount(); ++k)
      if (s.ValueListName(k) == "StdError") {
        low = k;
        break;
      }
    if (up >= 0 && low >= 0) {
      const ChartAxis& v = *axes_[static_cast<int>(s.VertAxis)];
      const double cap = std::max(2, s.Pointer.HorizSize);
      for (int i = 0; i < n; ++i) {
        const double a = s.ListValue(up, i), b = s.ListValue(low, i);
        if (a == b || !valid[i] || !std::isfinite(a) || !std::isfinite(b)) continue;
        const ChartColor c = s.DrawColor(i) == kColorNone ? s.SeriesColor : s.DrawColor(i);
        painter.setPen(QPen(ToQColor(c), 1));
        const double ya = v.CalcPosValue(a), yb = v.CalcPosValue(b), x = px[i].x();
        painter.drawLine(QPointF(x, ya), QPointF(x, yb));
        painter.drawLine(QPointF(x - cap, ya), QPointF(x + cap, ya));
        painter.drawLine(QPointF(x - cap, yb), QPointF(x + cap, yb));
      }
    }
  }
  if (s.Pointer.Visible && s.Pointer.Style != psNothing) {
    // More points than the plot has pixel columns: of the points that fall
    // on one pixel of the plot only the last is drawn (points are placed on
    // whole pixels, so its marker covers theirs exactly), and a marker
    // wholly outside the clip is not drawn, so that the markers cost what
    // the plot's pixels do, not what the series holds.
    const QRect plot = PlotRect();
    const bool crowded = n > plot.width() && plot.width() > 0 && plot.height() > 0;
    QRectF reach;
    if (crowded) {
      const double m = std::max(s.Pointer.HorizSize, s.Pointer.VertSize) + s.Pointer.Pen.Width + 2.0;
      const QRectF clip = painter.hasClipping() ? painter.clipBoundingRect() : QRectF(plot);
      reach = clip.adjusted(-m, -m, m, m);
      const size_t cells = static_cast<size_t>(plot.width()) * static_cast<size_t>(plot.height());
      if (lastOnPixel_.size() != cells) lastOnPixel_.assign(cells, -1);
    }
    std::vector<int>& lastOn = lastOnPixel_;
    // The plot pixel a point falls on, or -1 outside the plot.
    const auto pixelOf = [&](int i) -> long {
      const double x = std::floor(px[i].x()) - plot.left(), y = std::floor(px[i].y()) - plot.top();
      if (!(x >= 0 && x < plot.width() && y >= 0 && y < plot.height())) return -1;
      return static_cast<long>(y) * plot.width() + static_cast<long>(x);
    };
    // Each point's pixel is found once and kept for the passes below.
    std::vector<long> cell;
    if (crowded) {
      cell.resize(static_cast<size_t>(n));
      for (int i = 0; i < n; ++i) {
        const long at = valid[i] ? pixelOf(i) : -1;
        cell[static_cast<size_t>(i)] = at;
        if (at >= 0) lastOn[static_cast<size_t>(at)] = i;
      }
    }
    // Points of one colour in a row share the pen and brush set for the
    // first (crosses set their own pen when the pointer has none).
    const bool sharesStyle = s.Pointer.Style != psCross && s.Pointer.Style != psDiagCross && s.Pointer.Style != psStar;
    bool styled = false;
    ChartColor styledColor = kColorNone;
    for (int i = 0; i < n; ++i) {
      if (!valid[i]) continue;
      if (crowded) {
        const long at = cell[static_cast<size_t>(i)];
        if (at >= 0 && lastOn[static_cast<size_t>(at)] != i) continue;
        if (!reach.contains(px[i])) continue;
      }
      const ChartColor c = s.DrawColor(i) == kColorNone ? s.SeriesColor : s.DrawColor(i);
      DrawPointer(painter, s, px[i], c, styled && c == styledColor);
      styled = sharesStyle;
      styledColor = c;
    }
    if (crowded)
      for (const long at : cell)
        if (at >= 0) lastOn[static_cast<size_t>(at)] = -1;
  }
  if (s.Marks.Visible) {
    painter.save();
    // Marks stand beside their points and may reach beyond the plot (the
    // labels of the first and last stations of a section) unless clipped.
    if (!s.Marks.Clip) painter.setClipping(false);
    const QFont mf = s.Marks.Font.ToQFont();
    const QFontMetrics fm(mf);
    painter.setFont(mf);
    // The tagged-text reader places a fragment by the painter's own font.
    const int paintedAscent = QFontMetrics(painter.font()).ascent();
    auto& rects = markRects_[&s];
    const std::vector<QSize>& labelSizes = MarkLabelSizes(s, mf);
    const int every = std::max(1, s.Marks.DrawEvery);
    // More marks than the plot has pixel columns: a mark that would stand
    // over the one drawn before is left out, so that the labels cost what
    // the plot's width does, not what the series holds.
    const bool crowded = n / every > PlotRect().width();
    QRect lastDrawn;
    const QTransform base = painter.transform();
    const QColor textPen = ToQColor(s.Marks.Font.Color);
    bool textPenSet = false;
    // A mark's text, size and place on the painter.
    struct MarkPlace {
      int Index;
      QString Text;
      QSize Size;
      QTransform Turn;
      QRect Local;
    };
    auto place = [&](int i, MarkPlace& m) {
      // A mark shows the point's label; without a label only the value style shows the value.
      m.Index = i;
      m.Text = s.Label(i);
      if (!m.Text.isEmpty()) {
        m.Size = labelSizes[static_cast<size_t>(i)];
      } else if (s.Marks.Style == kMarksValue) {
        m.Text = QString::number(s.YValue(i), 'g', 4);
        m.Size = MarkTextSize(mf, fm, m.Text);
      } else {
        return false;
      }
      // The mark's box stands on the point's arrow end: upright, its bottom
      // edge centred there; turned by Angle degrees (counter-clockwise)
      // about that place, so that at 90 degrees the text reads upwards.
      QPoint anchor(static_cast<int>(px[i].x()), static_cast<int>(px[i].y()) - s.Marks.ArrowLength);
      m.Local = QRect(-m.Size.width() / 2 - 2, -m.Size.height() - 2, m.Size.width() + 4, m.Size.height() + 2);
      if (s.Marks.KeepInside && s.Marks.Angle % 360 == 0) {
        const QRect box = m.Local.translated(anchor);
        anchor.rx() += std::max(0, plot_.left() - box.left()) + std::min(0, plot_.right() - box.right());
        anchor.ry() += std::max(0, plot_.top() - box.top()) + std::min(0, plot_.bottom() - box.bottom());
      }
      m.Turn = QTransform();
      m.Turn.translate(anchor.x(), anchor.y());
      if (s.Marks.Angle % 360 != 0) {
        // Turned, the box's left edge rests on the anchor instead.
        m.Turn.rotate(-s.Marks.Angle);
        m.Turn.translate(m.Size.width() / 2 + 2, m.Size.height() / 2 + 1);
      }
      return true;
    };
    auto draw = [&](const MarkPlace& m) {
      // The mark's turn is set on the painter and taken off again (the same
      // matrices a save and restore would leave), without copying the whole
      // painter state per mark; a transparent mark's text pen is the same for
      // all of them and is set once.
      painter.setTransform(m.Turn * base);
      if (!s.Marks.Transparent) {
        painter.setPen(s.Marks.Frame.ToQPen());
        painter.setBrush(s.Marks.Brush.ToQBrush());
        painter.drawRect(m.Local);
        painter.setPen(textPen);
      } else if (!textPenSet) {
        painter.setPen(textPen);
        textPenSet = true;
      }
      if (PlainMarkText(m.Text))
        painter.drawText(m.Local.left() + 2, m.Local.top() + 1 + paintedAscent, m.Text);
      else
        DrawHtmlText(painter, m.Local.left() + 2, m.Local.top() + 1, m.Text);
      painter.setTransform(base);
      rects.emplace_back(m.Index, m.Turn.mapRect(m.Local));
    };
    if (s.Marks.Thin) {
      // Every mark is laid out first; those that would cover a mark already
      // kept are left out, so the labels that show are whole and readable.
      std::vector<MarkPlace> places;
      std::vector<QRect> boxes;
      int first = -1;
      for (int i = 0; i < n; i += every) {
        MarkPlace m;
        if (!valid[i] || !place(i, m)) continue;
        if (i == s.Marks.FirstMark) first = static_cast<int>(places.size());
        boxes.push_back(m.Turn.mapRect(m.Local));
        places.push_back(std::move(m));
      }
      const std::vector<bool> keep = ThinMarkBoxes(boxes, first, s.Marks.ThinGap);
      for (size_t k = 0; k < places.size(); ++k)
        if (keep[k]) draw(places[k]);
    } else {
      for (int i = 0; i < n; i += every) {
        if (!valid[i]) continue;
        if (crowded && !lastDrawn.isNull()) {
          const QPoint at(static_cast<int>(px[i].x()), static_cast<int>(px[i].y()) - s.Marks.ArrowLength);
          if (lastDrawn.adjusted(0, 0, 0, 1).contains(at)) continue;
        }
        MarkPlace m;
        if (!place(i, m)) continue;
        draw(m);
        lastDrawn = rects.back().second;
      }
    }
    painter.restore();
  }
}

void Chart::DrawLegend(QPainter& painter) {
  if (legendRect_.isNull()) return;
  painter.setPen(Legend.Frame.ToQPen());
  painter.setBrush(Legend.Brush.ToQBrush());
  painter.drawRect(legendRect_);
  const QFont lf = Legend.Font.ToQFont();
  for (const LegendRow& row : legendRows_) {
    const ChartSeries& s = *series_[row.series];
    int x = row.rect.left() + 1;
    if (Legend.CheckBoxes) {
      painter.setPen(QPen(Qt::black, 1));
      painter.setBrush(Qt::white);
      painter.drawRect(row.check);
      if (s.Active()) {
        painter.drawLine(row.check.left() + 2, row.check.center().y(), row.check.center().x(),
                         row.check.bottom() - 2);
        painter.drawLine(row.check.center().x(), row.check.bottom() - 2, row.check.right() - 2,
                         row.check.top() + 2);
      }
      x = row.check.right() + 4;
    }
    const int cy = row.rect.center().y();
    const ChartColor c = s.SeriesColor;
    if (s.Kind() == SeriesKind::Line && s.Pen.Draws()) {
      painter.setPen(QPen(ToQColor(c), std::max(1, s.Pen.Width)));
      painter.drawLine(x, cy, x + 18, cy);
    }
    if (s.Pointer.Visible) DrawPointer(painter, s, QPointF(x + 9, cy), c);
    painter.setFont(lf);
    painter.setPen(ToQColor(s.Active() ? Legend.Font.Color : ChartRgb(128, 128, 128)));
    DrawHtmlText(painter, x + 22, row.rect.top() + 1, s.LegendCaption());
  }
  if (!scrollTrack_.isNull()) {
    const ChartLegendScrollBar& bar = Legend.ScrollBar;
    painter.setPen(bar.Pen.ToQPen());
    painter.setBrush(bar.Brush.ToQBrush());
    painter.drawRect(scrollTrack_.adjusted(0, 0, -1, -1));
    painter.setPen(Qt::NoPen);
    painter.setBrush(ToQColor(bar.ThumbColor));
    painter.drawRect(scrollThumb_.adjusted(1, 1, -1, -1));
  }
}

void Chart::DrawNearestPoint(QPainter& painter) {
  if (!NearestPoint.Active || !nearestSeries_ || nearestIndex_ < 0 || nearestIndex_ >= nearestSeries_->Count())
    return;
  const QPointF at = PointPixel(*nearestSeries_, nearestIndex_);
  if (!std::isfinite(at.x()) || !std::isfinite(at.y())) return;
  painter.save();
  painter.setClipRect(plot_.adjusted(-1, -1, 1, 1));
  painter.setPen(NearestPoint.Pen.ToQPen());
  painter.setBrush(Qt::NoBrush);
  // The circle stands clear of the point's own marker.
  const ChartSeries& s = *nearestSeries_;
  const int pointer = s.Pointer.Visible ? std::max(s.Pointer.HorizSize, s.Pointer.VertSize) : 0;
  const double r = NearestPoint.Size + pointer;
  painter.drawEllipse(at, r, r);
  if (NearestPoint.DrawLine) painter.drawLine(QPointF(nearestMouse_), at);
  painter.restore();
}

void Chart::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  Draw(painter, rect());
}

// The project's boreholes on the model section: each borehole of the shown
// line is tied to the station column it lies in, then drawn over the section
// at its position, a logging curve as a line beside its axis, a layered
// borehole as a column of coloured (and patterned) rows.
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "chartkit/hatch_brushes.h"
#include "core/borehole_records.h"
#include "core/interpolation.h"
#include "core/number_text.h"
#include "core/station_data.h"
#include "sections/ui/model_section.h"

namespace {

bool OnLine(const carotagedata& b, int line) { return b.LineIndex == -1 || (b.LineIndex >= 0 && b.LineIndex == line); }

// Index of the segment k with depth(k) <= F <= depth(k + 1), -1 none.
int LayerAt(const arofcomplexM& points, double F) {
  for (int k = 0; k + 1 < static_cast<int>(points.size()); ++k)
    if (points[k].Re <= F && F <= points[k + 1].Re) return k;
  return -1;
}

double Lerp(double F, const Complex& a, const Complex& b) { return LinearInterpolate(F, a.Re, b.Re, a.Im, b.Im); }

}  // namespace

void TModelSection::PlaceBoreholes() {
  if (!Profile) return;
  const arStationData& st = Stations();
  arofcomplexM tops, elevations;
  for (const StationData& s : st) {
    tops.push_back({s.Position, s.TopDepth});
    elevations.push_back({s.Position, s.Z});
  }
  for (carotagedata& b : Boreholes) {
    if (!OnLine(b, Profile->CurrentLine)) continue;
    b.StationTopDepth = 0;
    for (int i = 0; i < static_cast<int>(st.size()) && i < static_cast<int>(ColumnExtents.size()); ++i)
      if (ColumnExtents[i].Re <= b.Position && b.Position <= ColumnExtents[i].Im) {
        b.StationTopDepth = st[i].TopDepth;
        b.StationIndex = i;
        if (IsMissing(b.X) || IsMissing(b.Y)) b.X = st[i].X, b.Y = st[i].Y;
      }
    // The surface of the line: its own topography where it has one, else
    // the stations' tops.
    if (SectionLines.size() >= 2)
      b.SurfaceDepth = InterpolatePoints(SectionLines, b.Position);
    else if (!tops.empty())
      b.SurfaceDepth = InterpolatePoints(tops, b.Position);
    if (!elevations.empty()) b.Elevation = InterpolatePoints(elevations, b.Position);
  }
}

void TModelSection::DrawBoreholes(QPainter& painter) {
  if (!Profile || !Ready || Boreholes.empty()) return;
  const double left = SectionLeft, right = SectionRight;
  const double w = std::fabs(right - left);
  const int line = Profile->CurrentLine;
  ChartAxis& X = BottomAxis();
  ChartAxis& Z = LeftAxis();
  const QRect plot = PlotRect();
  painter.save();
  painter.setClipRect(plot);
  for (int i = 0; i < static_cast<int>(Boreholes.size()); ++i) {
    carotagedata& b = Boreholes[i];
    if (!OnLine(b, line) || b.Position < left - 0.1 || b.Position > right + 0.1) continue;
    b.GraphLeft = b.Position - w * b.GraphWidth / 100;
    b.GraphRight = b.Position + w * b.GraphWidth / 100;
    double lo = b.ValueMin, hi = b.ValueMax;
    if (b.Kind == 0 && (b.Norming == 0 || b.Norming == 1))
      for (int j = 0; j < static_cast<int>(Boreholes.size()); ++j) {
        const carotagedata& o = Boreholes[j];
        if (j == i || !OnLine(o, line) || o.Position < left || o.Position > right || o.DataIndex != b.DataIndex)
          continue;
        lo = std::min(lo, o.ValueMin);
        hi = std::max(hi, o.ValueMax);
      }
    const double top = DrawStyle == 0 ? b.StationTopDepth : b.SurfaceDepth;
    const arofcomplexM& pts = b.PlotPoints.empty() ? b.LogPoints : b.PlotPoints;
    if (pts.empty()) continue;
    if (b.Kind == 0) {
      const double a = IsMissing(b.Angle) ? 0.0 : b.Angle * M_PI / 180;
      QPolygonF curve;
      for (const Complex& p : pts) {
        if (IsMissing(p.Im)) continue;
        const double q = hi > lo ? b.GraphLeft + std::fabs(b.GraphLeft - b.GraphRight) * (p.Im - lo) / (hi - lo)
                                 : b.Position;
        const double qq = q - b.Position, d = p.Re;
        const double x = a == 0 ? q : qq * std::cos(a) - d * std::sin(a) + b.Position;
        const double z = a == 0 ? d + top : qq * std::sin(a) + d * std::cos(a) + top;
        curve << QPointF(X.CalcPosValue(x), Z.CalcPosValue(z));
      }
      if (a != 0 && curve.size() > 1) {
        // Closed back along the inclined axis.
        const double d0 = pts.front().Re, d1 = pts.back().Re;
        curve << QPointF(X.CalcPosValue(-d1 * std::sin(a) + b.Position), Z.CalcPosValue(d1 * std::cos(a) + top))
              << QPointF(X.CalcPosValue(-d0 * std::sin(a) + b.Position), Z.CalcPosValue(d0 * std::cos(a) + top))
              << curve.front();
      }
      painter.setPen(QPen(ToQColor(static_cast<ChartColor>(b.CurveColor)), 1));
      painter.drawPolyline(curve);
      if (!b.Caption.empty() && !curve.isEmpty()) {
        painter.setPen(Qt::black);
        painter.drawText(curve.front() + QPointF(2, -2), QString::fromStdString(b.Caption));
      }
      continue;
    }
    if (b.Kind < 1 || b.Kind > 3) continue;
    // The column: one row of pixels at a time from its first to its last depth.
    const int x0 = X.CalcPosValue(b.GraphLeft), x1 = X.CalcPosValue(b.GraphRight);
    const int y0 = Z.CalcPosValue(pts.front().Re + top), y1 = Z.CalcPosValue(pts.back().Re + top);
    const QRect r(QPoint(std::min(x0, x1), std::min(y0, y1)), QPoint(std::max(x0, x1), std::max(y0, y1)));
    if (r.width() < 1 || r.height() < 1) continue;
    const arofintM& table = Palette.ColorTable;
    const int last = static_cast<int>(table.size()) - 1;
    int previous = -1000;
    for (int y = r.top(); y <= r.bottom(); ++y) {
      const double F = Z.CalcPosPoint(y) - top - pts.front().Re;
      const int k = LayerAt(pts, F + pts.front().Re);
      const QRect row(r.left(), y, r.width(), 1);
      painter.fillRect(row, Qt::white);
      if (k < 0) continue;
      int pattern = 0;
      QColor color;
      const bool ownRange = b.Kind == 1 || (b.Kind == 3 && b.DataIndex != ParamIndex);
      if (b.Kind == 2) {
        const auto at = [&](const arofintM& v, int n) { return v.empty() ? 0 : v[std::min<size_t>(n, v.size() - 1)]; };
        const double F2 = F + pts.front().Re;
        const int c = std::max(0, static_cast<int>(std::nearbyint(LinearInterpolate(
                                      F2, pts[k].Re, pts[k + 1].Re, at(b.LayerColor, k), at(b.LayerColor, k + 1)))));
        pattern = static_cast<int>(std::nearbyint(
            LinearInterpolate(F2, pts[k].Re, pts[k + 1].Re, at(b.LayerPattern, k), at(b.LayerPattern, k + 1))));
        color = ToQColor(static_cast<ChartColor>(c));
      } else {
        double v = Lerp(F + pts.front().Re, pts[k], pts[k + 1]);
        if (ownRange) {
          const int idx = hi != lo && last >= 0
                              ? std::clamp(static_cast<int>(std::nearbyint(last * (hi - v) / std::fabs(hi - lo))), 0, last)
                              : 0;
          color = last >= 0 ? ToQColor(static_cast<ChartColor>(table[idx])) : QColor(Qt::gray);
          pattern = -1;
        } else {
          if (b.LogScale) v = std::exp(v);
          color = ToQColor(static_cast<ChartColor>(ValueToColor(v)));
        }
      }
      if (pattern < 0) {
        painter.fillRect(row, color);
        continue;
      }
      painter.setBrushOrigin(r.topLeft());
      painter.fillRect(row, HatchBrush(pattern, color));
      if (pattern != previous) {
        painter.setPen(Qt::black);
        painter.drawLine(row.topLeft(), row.topRight());
      }
      previous = pattern;
    }
    painter.setPen(Qt::black);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(r);
    if (!b.Caption.empty()) {
      QFont font = painter.font();
      font.setPointSize(7);
      painter.setFont(font);
      const QString text = QString::fromStdString(b.Caption);
      QRect tr = painter.fontMetrics().boundingRect(text);
      tr.moveTopLeft(r.topLeft() + QPoint(1, 1));
      painter.fillRect(tr, Qt::yellow);
      painter.setPen(Qt::blue);
      painter.drawText(tr, Qt::AlignLeft | Qt::AlignTop, text);
    }
  }
  painter.restore();
}

QString TModelSection::BoreholeLayerHint(int x, int y) {
  if (!Profile || !Ready) return {};
  const int line = Profile->CurrentLine;
  ChartAxis& X = BottomAxis();
  ChartAxis& Z = LeftAxis();
  for (int i = 0; i < static_cast<int>(Boreholes.size()); ++i) {
    const carotagedata& b = Boreholes[i];
    if (b.Kind != 2 || !OnLine(b, line)) continue;
    const arofcomplexM& pts = b.PlotPoints.empty() ? b.LogPoints : b.PlotPoints;
    if (pts.size() < 2) continue;
    const double top = DrawStyle == 0 ? b.StationTopDepth : b.SurfaceDepth;
    // The column as drawn last.
    const int x0 = X.CalcPosValue(b.GraphLeft), x1 = X.CalcPosValue(b.GraphRight);
    const int y0 = Z.CalcPosValue(pts.front().Re + top), y1 = Z.CalcPosValue(pts.back().Re + top);
    if (x < std::min(x0, x1) || x > std::max(x0, x1) || y < std::min(y0, y1) || y > std::max(y0, y1)) continue;
    const double F = Z.CalcPosPoint(y) - top;
    const int k = LayerAt(pts, F);
    if (k < 0) return {};
    if (i != hintBorehole_ || k != hintLayer_) {
      hintBorehole_ = i;
      hintLayer_ = k;
      const std::string text = k < static_cast<int>(b.LayerText.size()) ? b.LayerText[k] : std::string();
      hintText_ = text.empty() ? QString()
                               : QString::fromStdString(text + " H = " +
                                                        FloatToStrFixed(pts[k + 1].Re - pts[k].Re, 0, true));
    }
    return hintText_;
  }
  hintBorehole_ = hintLayer_ = -1;
  hintText_.clear();
  return {};
}

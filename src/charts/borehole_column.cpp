// The borehole column of the station chart: a borehole lying at the shown
// station is drawn as a 20-pixel strip at the bottom of the plot area along
// the depth axis, a lithological column as coloured and patterned layers, a
// logging curve as a polyline.
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "chartkit/hatch_brushes.h"
#include "charts/model_chart.h"
#include "charts/table_colors.h"
#include "core/borehole_records.h"
#include "core/settings.h"

namespace {

// True when the column drawn from Copy no longer shows Source (the borehole
// list was edited or replaced under the same index).
bool DrawnDiffers(const carotagedata& Copy, const carotagedata& Source) {
  return Copy.Kind != Source.Kind || Copy.LogPoints != Source.LogPoints || Copy.PlotPoints != Source.PlotPoints ||
         Copy.LayerColor != Source.LayerColor || Copy.LayerPattern != Source.LayerPattern ||
         Copy.CurveColor != Source.CurveColor || Copy.Caption != Source.Caption;
}

double Interp(double d, double d0, double d1, double v0, double v1) {
  return d1 == d0 ? v0 : v0 + (v1 - v0) * (d - d0) / (d1 - d0);
}

}  // namespace

bool TModelChart::FindNearBorehole() {
  if (Boreholes.empty()) {
    // A column shown before all boreholes were removed goes with them.
    BoreholeOn = false;
    ShownBorehole = -1;
    return false;
  }
  const auto& st = project_.Profile.Stations;
  for (int b = 0; b < static_cast<int>(Boreholes.size()); ++b) {
    const carotagedata& h = Boreholes[b];
    if (h.Kind != 2 && h.Kind != 0) continue;
    if (h.LineIndex != -1 && h.LineIndex != project_.Profile.CurrentLine) continue;
    int nearest = -1;
    double best = 1e10;
    for (int j = 0; j < static_cast<int>(st.size()); ++j) {
      const double d = std::fabs(st[j].Position - h.Position);
      if (d < best) best = d, nearest = j;
    }
    if (best > 1e9 || nearest != Station) continue;
    BoreholeOn = true;
    // The first borehole at the station stays shown; switching between two on
    // every repaint would make the column flicker.
    if (b == ShownBorehole && !DrawnDiffers(BoreholeCopy, h)) return false;
    BoreholeCopy = h;
    ShownBorehole = b;
    return true;
  }
  BoreholeOn = false;
  ShownBorehole = -1;
  return false;
}

QRect TModelChart::BoreholeStrip() const {
  const QRect plot = PlotRect();
  if (!BoreholeOn || BoreholeCopy.LogPoints.empty() || plot.width() <= 0) return {};
  auto& axis = const_cast<TModelChart*>(this)->BottomAxis();
  const double first = BoreholeCopy.Kind == 2 ? 0.01 : std::max(BoreholeCopy.LogPoints.front().Re, 0.01);
  const double last =
      BoreholeCopy.LogPoints.back().Re - (BoreholeCopy.Kind == 2 ? BoreholeCopy.LogPoints.front().Re : 0);
  if (!(last > first)) return {};
  const int x0 = std::max(plot.left(), axis.CalcPosValue(first));
  const int x1 = std::min(plot.right(), axis.CalcPosValue(last));
  if (x1 <= x0) return {};
  return QRect(x0, plot.bottom() - 19, x1 - x0, 20);
}

void TModelChart::DrawBoreholeColumn(QPainter& p) {
  const QRect r = BoreholeStrip();
  if (r.isEmpty()) return;
  const carotagedata& h = BoreholeCopy;
  ChartAxis& axis = BottomAxis();
  p.save();
  p.fillRect(r, Qt::white);
  if (h.Kind == 2) {
    int previous = -1000;
    // Fill code 8 sets no brush of its own: the column is filled solid in the
    // colour the column before it used (white at the start).
    QColor lastColor = Qt::white;
    for (int x = 0; x < r.width(); ++x) {
      const double d = axis.CalcPosPoint(r.left() + x) - 0.01;
      int k = -1;
      for (int i = 0; i + 1 < static_cast<int>(h.LogPoints.size()); ++i)
        if (h.LogPoints[i].Re <= d && d <= h.LogPoints[i + 1].Re) {
          k = i;
          break;
        }
      if (k < 0) continue;
      auto at = [](const arofintM& a, int i) {
        return i < static_cast<int>(a.size()) ? a[i] : (a.empty() ? 0 : a.back());
      };
      const double d0 = h.LogPoints[k].Re, d1 = h.LogPoints[k + 1].Re;
      const int c = std::max(
          0,
          static_cast<int>(std::nearbyint(Interp(d, d0, d1, at(h.LayerColor, k), at(h.LayerColor, k + 1)))));
      const int f = static_cast<int>(
          std::nearbyint(Interp(d, d0, d1, at(h.LayerPattern, k), at(h.LayerPattern, k + 1))));
      const QRect col(r.left() + x, r.top(), 1, r.height());
      if (f == -1) {
        p.setPen(Qt::black);
        p.drawLine(col.topLeft(), col.bottomLeft());
      } else if (f == 8) {
        p.fillRect(col, lastColor);
      } else {
        p.fillRect(col, Qt::white);
        p.fillRect(col, HatchBrush(f, BgrColor(c)));
        lastColor = BgrColor(c);
      }
      if (previous != -1000 && f != previous) {
        p.setPen(Qt::black);
        p.drawLine(col.topLeft(), col.bottomLeft());
      }
      previous = f;
    }
    p.setPen(Qt::black);
    p.setBrush(Qt::NoBrush);
    p.drawRect(r.adjusted(0, 0, -1, -1));
    if (!h.Caption.empty()) {
      QFont font(QString::fromStdString(DefaultFontName), 7);
      p.setFont(font);
      const QString text = QString::fromStdString(h.Caption);
      const QRect tr = p.fontMetrics().boundingRect(text).translated(
          r.left() + 1 - p.fontMetrics().boundingRect(text).left(),
          r.top() + 1 - p.fontMetrics().boundingRect(text).top());
      p.fillRect(tr, Qt::yellow);
      p.setPen(Qt::blue);
      p.drawText(tr, Qt::AlignLeft | Qt::AlignTop, text);
    }
  } else {
    double lo = 1e10, hi = -1e10;
    for (const Complex& q : h.PlotPoints) lo = std::min(lo, q.Im), hi = std::max(hi, q.Im);
    p.setPen(BgrColor(h.CurveColor));
    QPolygonF line;
    const double H = r.height();
    for (const Complex& q : h.PlotPoints) {
      const double y = hi > lo ? std::nearbyint(H - H * (q.Im - lo) / (hi - lo)) : H / 2;
      line << QPointF(axis.CalcPosValue(std::max(q.Re, 0.01)), r.top() + y);
    }
    p.setClipRect(r);
    p.drawPolyline(line);
  }
  p.restore();
}

void TModelChart::RefreshBoreholeColumn(QPainter& p) {
  if (!HasProfile) return;
  if (width() != LastWidth || height() != LastHeight) {
    ShownBorehole = -1;
    LastWidth = width();
    LastHeight = height();
  }
  FindNearBorehole();
  DrawBoreholeColumn(p);
}

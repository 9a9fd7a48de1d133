#include "editors/borehole_drawing.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/missing_value.h"

void CurveValueRange(const arcar& boreholes, int index, int currentLine, double xmin, double xmax, double& lo,
                     double& hi) {
  const carotagedata& b = boreholes[index];
  lo = b.ValueMin;
  hi = b.ValueMax;
  if (b.Norming == 2) return;
  const double left = std::min(xmin, xmax), right = std::max(xmin, xmax);
  for (int j = 0; j < static_cast<int>(boreholes.size()); ++j) {
    const carotagedata& o = boreholes[j];
    if (j == index || o.Kind != 0 || o.DataIndex != b.DataIndex) continue;
    if (o.LineIndex != -1 && o.LineIndex != currentLine) continue;
    if (!(o.Position >= left && o.Position <= right)) continue;
    lo = std::min(lo, o.ValueMin);
    hi = std::max(hi, o.ValueMax);
  }
}

arofcomplexM LoggingCurvePoints(const carotagedata& b, double top, double lo, double hi) {
  const double width = std::fabs(b.GraphRight - b.GraphLeft);
  const bool tilted = b.Angle != 0 && !IsMissing(b.Angle) && std::isfinite(b.Angle);
  const double a = tilted ? b.Angle * std::numbers::pi / 180 : 0;
  const double c = std::cos(a), s = std::sin(a);
  arofcomplexM points;
  double first = 0, last = 0;  // depths of the first and last point drawn
  for (const Complex& q : b.PlotPoints) {
    const double d = q.Re, v = q.Im;
    if (IsMissing(v) || !std::isfinite(v) || !std::isfinite(d)) continue;
    if (points.empty()) first = d;
    last = d;
    const double h = hi > lo ? width * (v - lo) / (hi - lo) + b.GraphLeft - b.Position : 0.0;
    if (tilted)
      points.push_back({b.Position + h * c - d * s, top + h * s + d * c});
    else
      points.push_back({b.Position + h, top + d});
  }
  if (tilted && points.size() > 1) {
    // Back along the axis from the last depth to the first, and closed.
    points.push_back({b.Position - last * s, top + last * c});
    points.push_back({b.Position - first * s, top + first * c});
    points.push_back(points.front());
  }
  return points;
}

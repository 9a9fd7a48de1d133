#include "fence/fence_rows.h"

#include <algorithm>
#include <cmath>

#include "core/interpolation.h"

Complex PointAlongTrace(const arofcomplexM& trace, double t) {
  if (trace.empty()) return {};
  const int segments = static_cast<int>(trace.size()) - 1;
  std::vector<double> lengths(std::max(segments, 0));
  double total = 0.0;
  for (int s = 0; s < segments; ++s) {
    lengths[s] = std::hypot(trace[s + 1].Re - trace[s].Re, trace[s + 1].Im - trace[s].Im);
    total += lengths[s];
  }
  if (segments == 0 || !(total > 0.0)) return trace[0];
  double a = 0.0;
  for (int s = 0; s < segments; ++s) {
    const double b = a + lengths[s] / total;
    // Points before the start extrapolate along the first segment, points past
    // the end along the last one.
    if (t <= b + 1e-7 || s == segments - 1) {
      if (b == a) return trace[s];
      return {LinearInterpolate(t, a, b, trace[s].Re, trace[s + 1].Re),
              LinearInterpolate(t, a, b, trace[s].Im, trace[s + 1].Im)};
    }
    a = b;
  }
  return trace.back();
}

double SectionNodeZ(const fdata& row, double t, double d) {
  const double last = row.NodeDepth.empty() ? 0.0 : row.NodeDepth.back();
  const double factor = last != 0.0 ? (row.TopZ - t) / last * row.BottomFlattening : 0.0;
  const double z = t + (factor + 1.0) * d;
  return std::min(z, row.TopZ + d);
}

void AddDistinctDepth(arofdoubleM& depths, double d) {
  for (double v : depths)
    if (std::fabs(v - d) / std::max({std::fabs(v), std::fabs(d), 1e-10}) < 0.01) return;
  depths.push_back(d);
}

arofcomplexM BuildStepProfile(const arofdoubleM& d, const arofdoubleM& u) {
  const int layers = static_cast<int>(std::min(d.size(), u.size()));
  arofcomplexM p;
  if (layers == 0) return p;
  if (layers == 1) {
    p.push_back({0.0, u[0]});
    return p;
  }
  const int m = layers - 1;
  p.push_back({0.0, u[0]});
  p.push_back({d[0] + (d[1] - d[0]) / 2.0, u[0]});
  for (int i = 1; i <= m - 1; ++i) {
    p.push_back({d[i], (u[i - 1] + u[i]) / 2.0});
    p.push_back({d[i] + (d[i + 1] - d[i]) / 2.0, u[i]});
  }
  p.push_back({d[m], (u[m - 1] + u[m]) / 2.0});
  p.push_back({d[m] + (d[m] - d[m - 1]) / 2.0, u[m]});
  return p;
}

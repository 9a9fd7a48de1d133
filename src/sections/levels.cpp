#include "sections/levels.h"

#include <algorithm>
#include <cmath>

void ComputeAutoRange(const arofdoubleM& values, double& autoMin, double& autoMax) {
  if (values.empty()) {
    autoMin = autoMax = 0.0;
    return;
  }
  arofdoubleM sorted = values;
  std::sort(sorted.begin(), sorted.end());
  const int n = static_cast<int>(sorted.size());
  const int k = static_cast<int>(std::nearbyint(n * 0.02));
  autoMin = sorted[k];
  autoMax = sorted[n - 1 - k];
  if (autoMin == autoMax) {
    autoMin = sorted.front();
    autoMax = sorted.back();
  }
}

void RoundLevels(arofdoubleM& v, bool logarithmic, double tolerance) {
  const int count = static_cast<int>(v.size());
  if (count < 2) return;
  arofdoubleM r = v;
  auto distance = [logarithmic](double a, double b) {
    return logarithmic ? std::fabs(std::log(a) - std::log(b)) : std::fabs(a - b);
  };
  for (int i = 0; i < count; ++i) {
    const int other = i + 1 < count ? i + 1 : i - 1;
    const double step = distance(v[other], v[i]);
    for (int d = 10; d >= -10; --d) {
      const double unit = std::pow(10.0, d);
      const double c = std::nearbyint(v[i] / unit) * unit;
      // NaN distances (logarithms of non-positive values) never qualify.
      if (distance(c, v[i]) < tolerance * step) {
        r[i] = c;
        break;
      }
    }
  }
  for (int i = 1; i <= count - 2; ++i) {
    if (r[i - 1] * r[i + 1] < 0.0) {
      const double m = std::min(std::fabs(v[i] - v[i - 1]), std::fabs(v[i + 1] - v[i]));
      if (m != 0.0 && std::fabs(r[i] / m) < 0.05) r[i] = 0.0;
    }
  }
  v = r;
}

arofdoubleM MakeLevels(int count, double lo, double hi, bool logarithmic) {
  if (count <= 0) return {};
  const bool useLog = logarithmic && lo > 0.0;
  if (useLog) {
    lo = std::log(lo);
    hi = std::log(hi);
  }
  arofdoubleM levels(count);
  for (int i = 0; i < count; ++i) {
    levels[i] = lo + (hi - lo) * (i + 1) / (count + 1);
    if (useLog) levels[i] = std::exp(levels[i]);
  }
  RoundLevels(levels, logarithmic, 0.05);
  return levels;
}

int ValueBand(const arofdoubleM& levels, double value) {
  const int n = static_cast<int>(levels.size());
  if (n == 0 || !(value >= levels[0])) return 0;
  if (value > levels[n - 1]) return n;
  for (int i = 0; i + 1 < n; ++i)
    if (levels[i] <= value && value <= levels[i + 1]) return i + 1;
  return n;  // a single level: a value on it counts as above
}

double NudgeOffLevels(const arofdoubleM& levels, double value, bool zeroStays) {
  for (double level : levels)
    if (value == level) {
      if (value != 0.0)
        value += value / 100000.0;
      else if (!zeroStays)
        value = 1e-8;
    }
  return value;
}

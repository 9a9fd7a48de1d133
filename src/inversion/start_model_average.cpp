/*
 * Averages the layered models of several stations onto one common grid and reads that average back
 * onto a model's own layers. AverageStartModels cuts the depth range at each boundary that any
 * model or the grid has, so that within one interval a station has a single value, and then
 * gathers the intervals into grid layers by thickness. The same bottom depth closes the last layer
 * of the stations and of the grid, which keeps their lowest intervals comparable. The functions
 * share no state; results pass through arguments and return values.
 */
#include "inversion/start_model_average.h"

#include <algorithm>
#include <cmath>

namespace {
// Absolute, in depth units. Merging and containment use the same tolerance, so an interval edge
// still matches a layer whose own boundary was dropped as a near duplicate.
constexpr double kTolerance = 1e-10;

// Number of layers a model of these values and top depths has.
size_t LayerCount(const arofdoubleM& Values, const arofdoubleM& Depths) {
  return std::min(Values.size(), Depths.size());
}

// True when [from, to] lies inside [top, bottom].
bool Inside(double from, double to, double top, double bottom) {
  return top - kTolerance <= from && bottom + kTolerance >= to;
}
}  // namespace

arofdoubleM StartModelGridDepths(int LayerCount, double FirstThickness, double Factor) {
  arofdoubleM depths;
  if (LayerCount < 1) return depths;
  depths.push_back(0.0);
  double h = FirstThickness;
  // Four layers from 10 with factor 1.5 give 0, 10, 25 and 47.5.
  for (int i = 1; i < LayerCount; ++i) {
    depths.push_back(depths.back() + h);
    h *= Factor;
  }
  return depths;
}

double StartModelMaxDepth(int LayerCount, double FirstThickness, double Factor) {
  const arofdoubleM depths = StartModelGridDepths(LayerCount, FirstThickness, Factor);
  return depths.empty() ? 0.0 : depths.back();
}

double AverageModelsBottom(const ararofdoubleM& StationDepths, const arofdoubleM& GridDepths) {
  double d = GridDepths.empty() ? 0.0 : GridDepths.back() - GridDepths.front();
  for (const arofdoubleM& z : StationDepths)
    if (!z.empty()) d = std::max(d, z.back() - z.front());
  // The extra tenth gives the last layer a finite thickness: a deepest boundary of 100 yields a
  // layer from 100 to 110.
  return 1.1 * d;
}

arofdoubleM MergedBoundaries(const ararofdoubleM& StationDepths, const arofdoubleM& GridDepths,
                             double Bottom) {
  arofdoubleM b;
  auto add = [&b](double v) {
    for (double old : b)
      if (std::fabs(old - v) < kTolerance) return;
    b.push_back(v);
  };
  // The first of two near-equal depths is kept, so the grid goes in first. Its depths are not
  // shifted, so the grid must start at 0 to line up with the stations.
  for (double g : GridDepths) add(g);
  for (const arofdoubleM& z : StationDepths)
    for (double v : z) add(v - z.front());
  add(Bottom);
  std::sort(b.begin(), b.end());
  return b;
}

int BoundaryDecades(const arofdoubleM& Boundaries) {
  // The negated comparisons also catch NaN, keeping it out of the logarithms.
  if (Boundaries.size() < 2 || !(Boundaries[1] > 0) || !(Boundaries.back() > 0)) return 2;
  const double decades = std::floor(std::log10(Boundaries.back()) - std::log10(Boundaries[1]));
  return static_cast<int>(std::min(decades, 2.0));
}

int AverageStartModels(const ararofdoubleM& StationRho, const ararofdoubleM& StationDepths,
                       const arofdoubleM& GridDepths, bool AverageInLog, arofdoubleM& GridValues) {
  const double bottom = AverageModelsBottom(StationDepths, GridDepths);
  const arofdoubleM b = MergedBoundaries(StationDepths, GridDepths, bottom);
  const size_t gridLayers = GridDepths.size();
  arofdoubleM sum(gridLayers, 0.0);
  int averaged = 0;
  const size_t stations = std::min(StationRho.size(), StationDepths.size());
  for (size_t s = 0; s < stations; ++s) {
    const arofdoubleM& rho = StationRho[s];
    const arofdoubleM& z = StationDepths[s];
    const size_t n = LayerCount(rho, z);
    if (n == 0) continue;
    ++averaged;
    // The station's value on each interval of the merged boundaries.
    arofdoubleM v(b.size() > 0 ? b.size() - 1 : 0, 0.0);
    for (size_t j = 0; j + 1 < b.size(); ++j) {
      size_t k = 0;
      while (k < n) {
        const double top = z[k] - z[0];
        const double bot = k + 1 < n ? z[k + 1] - z[0] : bottom;
        if (Inside(b[j], b[j + 1], top, bot)) break;
        ++k;
      }
      // Depths that do not increase leave an interval outside every layer:
      // the half-space stands for it.
      if (k == n) k = n - 1;
      // Logarithmic averaging needs positive resistivities.
      v[j] = AverageInLog ? std::log(rho[k]) : rho[k];
    }
    // Carried onto the grid as thickness-weighted means.
    for (size_t m = 0; m < gridLayers; ++m) {
      const double top = GridDepths[m];
      const double bot = m + 1 < gridLayers ? GridDepths[m + 1] : bottom;
      if (!(std::fabs(top - bot) > 0)) continue;
      // With 100 down to depth 4 and 20 below it, a grid layer from 0 to 10 gets 0.4 * 100 + 0.6 *
      // 20 = 52.
      for (size_t j = 0; j + 1 < b.size(); ++j)
        if (Inside(b[j], b[j + 1], top, bot)) sum[m] += std::fabs((b[j] - b[j + 1]) / (top - bot)) * v[j];
    }
  }
  if (averaged == 0) return 0;
  GridValues.assign(gridLayers, 0.0);
  for (size_t m = 0; m < gridLayers; ++m) {
    // Stations of 10 and 1000 average to 505, or to 100 in logarithms.
    const double mean = sum[m] / averaged;
    GridValues[m] = AverageInLog ? std::exp(mean) : mean;
  }
  return averaged;
}

arofdoubleM AverageOnLayers(const arofdoubleM& GridValues, const arofdoubleM& GridDepths,
                            const arofdoubleM& Depths) {
  // Equal layer counts are taken as the same layering; the depths are not compared.
  if (Depths.size() == GridValues.size() || GridValues.empty()) return GridValues;
  const size_t grid = std::min(GridValues.size(), GridDepths.size());
  arofdoubleM result;
  for (double z : Depths) {
    const double top = z - Depths.front();
    // On a grid of 0, 10, 30, a top at 10 selects layer 1, and one at 50 stays in the last layer.
    size_t m = 0;
    while (m + 1 < grid && GridDepths[m + 1] - GridDepths.front() <= top + kTolerance) ++m;
    result.push_back(GridValues[m]);
  }
  return result;
}

void LayerStepCurve(const arofdoubleM& Values, const arofdoubleM& Depths, double Bottom, arofdoubleM& X,
                    arofdoubleM& Y) {
  X.clear();
  Y.clear();
  const size_t n = LayerCount(Values, Depths);
  for (size_t k = 0; k < n; ++k) {
    const double top = Depths[k] - Depths[0];
    const double bot = k + 1 < n ? Depths[k + 1] - Depths[0] : Bottom;
    X.push_back(Values[k]);
    Y.push_back(top);
    X.push_back(Values[k]);
    Y.push_back(bot);
  }
}

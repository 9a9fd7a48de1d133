/*
 * Gives each layer of a station a run number by comparing neighbours in the key kind, then
 * rebuilds the layer arrays with one entry per run. The run numbers are settled first, on the old
 * values, and steer both the parameter pass and the thickness pass. Depths come last, from the new
 * thicknesses, before the station is recalculated.
 */
#include "inversion/merge_layers.h"

#include <algorithm>
#include <cmath>

#include "core/layer_primitives.h"
#include "core/services.h"

namespace {

// Averages are formed on this scale and taken back by FromMerge, so a kind that is not linear gets
// the geometric mean: 10 and 1000 give 100.
double ToMerge(int kind, double v) { return ParamLinearScale[kind] ? v : std::log(v); }
double FromMerge(int kind, double v) { return ParamLinearScale[kind] ? v : std::exp(v); }

// Rounded mean of flags; an exact half goes to False.
unsigned char MeanFlag(int on, int count) { return count > 0 && 2 * on > count ? 1 : 0; }

// A zero on either side means no limit, which also keeps zeros out of the logarithm.
bool BothSet(const Complex& c) { return c.Re != 0.0 && c.Im != 0.0; }

}  // namespace

void MergeSimilarLayers(int StationIndex, int Kind, double Threshold, po& P) {
  if (StationIndex < 0 || StationIndex >= static_cast<int>(P.Profile.Stations.size())) return;
  if (Kind < 0 || Kind >= ParamKindCount) return;
  StationData& s = P.Profile.Stations[StationIndex];
  const int n = static_cast<int>(s.Params[Kind].size());
  if (n < 1) return;
  const int nt = static_cast<int>(s.Thickness.size());

  std::vector<int> group(n, 0);
  for (int i = 0; i + 1 < n; ++i) {
    const double a = ToMerge(Kind, s.Params[Kind][i]), b = ToMerge(Kind, s.Params[Kind][i + 1]);
    const bool fixedThickness = i < static_cast<int>(s.ThicknessFixed.size()) && s.ThicknessFixed[i];
    const bool keepTop = i == 0 && !s.TopLayer.empty();
    // Each layer is compared with its neighbour, not with the run's average, so a slow drift joins
    // values further apart than Threshold: linear values 1, 2, 3 with Threshold 1 form one run.
    group[i + 1] = (std::fabs(a - b) <= Threshold && !fixedThickness && !keepTop) ? group[i] : group[i] + 1;
  }
  // When all layers fall into run 0 the last is split off: 0 0 0 becomes 0 0 1, so G is 2.
  if (n >= 2 && group[n - 1] == 0) group[n - 1] = 1;
  const int G = group[n - 1] + 1;

  for (int k = 0; k < ParamKindCount; ++k) {
    const auto& v = s.Params[k];
    if (static_cast<int>(v.size()) < n) continue;
    arofdoubleM values(G, 0.0);
    arofboolM fixed(G, 0);
    arofcomplexM limits(G);
    for (int g = 0; g < G; ++g) {
      double sum = 0, lo = 0, hi = 0;
      int count = 0, on = 0, limited = 0;
      for (int i = 0; i < n; ++i) {
        if (group[i] != g) continue;
        sum += ToMerge(k, v[i]);
        ++count;
        if (i < static_cast<int>(s.ParamFixed[k].size()) && s.ParamFixed[k][i]) ++on;
        if (i < static_cast<int>(s.ParamLimits[k].size()) && BothSet(s.ParamLimits[k][i])) {
          lo += ToMerge(k, s.ParamLimits[k][i].Re);
          hi += ToMerge(k, s.ParamLimits[k][i].Im);
          ++limited;
        }
      }
      values[g] = FromMerge(k, sum / count);
      fixed[g] = MeanFlag(on, count);
      if (limited > 0) limits[g] = {FromMerge(k, lo / limited), FromMerge(k, hi / limited)};
    }
    s.Params[k] = values;
    s.ParamFixed[k] = fixed;
    s.ParamLimits[k] = limits;
    s.ParamRange[k] = limits;
  }

  arofdoubleM thickness(G - 1, 0.0);
  arofboolM thicknessFixed(G - 1, 0);
  arofcomplexM thicknessLimits(G - 1);
  for (int g = 0; g + 1 < G; ++g) {
    double lo = 1e300, hi = -1e300;
    int count = 0, on = 0, limited = 0;
    // The last layer has no thickness, and layers joined into the last run lose theirs to the
    // half-space, as g stops short of that run.
    for (int i = 0; i < std::min(n - 1, nt); ++i) {
      if (group[i] != g) continue;
      thickness[g] += s.Thickness[i];
      ++count;
      if (i < static_cast<int>(s.ThicknessFixed.size()) && s.ThicknessFixed[i]) ++on;
      if (i < static_cast<int>(s.ThicknessLimits.size()) && BothSet(s.ThicknessLimits[i])) {
        lo = std::min(lo, s.ThicknessLimits[i].Re);
        hi = std::max(hi, s.ThicknessLimits[i].Im);
        ++limited;
      }
    }
    thicknessFixed[g] = MeanFlag(on, count);
    if (limited > 0) thicknessLimits[g] = {lo, hi};
  }
  s.Thickness = thickness;
  s.ThicknessFixed = thicknessFixed;
  s.ThicknessLimits = thicknessLimits;
  s.ThicknessRange = thicknessLimits;
  s.Depth.assign(G, 0.0);
  s.DepthLimits.assign(G, Complex{});
  s.DepthRange.assign(G, Complex{});
  s.DepthFixed.assign(G, 0);
  DepthsFromThicknesses(s);
  CurrentViews().RecalcStation(P, StationIndex, true, true, true, true);
}

#include "inversion/layer_summary.h"

#include <algorithm>
#include <cmath>

#include "core/layer_primitives.h"

namespace {
constexpr int kPasses = 201;
constexpr double kEps = 1e-8;
}  // namespace

bool SummarizeLayers(const StationData& Station, int Kind, LayerSummary& Result, double Threshold) {
  Result = LayerSummary{};
  const int n = static_cast<int>(Station.Params[0].size());
  if (Kind < 0 || Kind > 4 || n < 2 || static_cast<int>(Station.Params[Kind].size()) < n ||
      static_cast<int>(Station.Depth.size()) < n || static_cast<int>(Station.Thickness.size()) < n - 1)
    return false;
  const bool logScale = !ParamLinearScale[Kind];
  arofdoubleM z(n);
  for (int i = 0; i < n; ++i) z[i] = Station.Depth[i] - Station.Depth[0];

  // Layer weights: the width of each layer in logarithmic depth.
  arofdoubleM a(n - 1, 0.0);
  a[0] = std::fabs(std::log(z[1]));
  for (int i = 1; i <= n - 2; ++i) a[i] = std::fabs(std::log(z[i + 1]) - std::log(z[i]));
  double meanA = 0;
  for (double v : a) meanA += v;
  meanA /= n;

  arofdoubleM x(n);
  for (int i = 0; i < n; ++i) x[i] = logScale ? std::log(Station.Params[Kind][i]) : Station.Params[Kind][i];

  // Scale of the filter: the smallest step that is more than a trace of
  // the second largest one.
  arofdoubleM jumps;
  for (int i = 0; i + 1 < n; ++i) jumps.push_back(std::fabs(x[i] - x[i + 1]));
  std::sort(jumps.begin(), jumps.end());
  const double d = (jumps.size() >= 2 ? jumps[jumps.size() - 2] : jumps.back()) / 500.0;
  double e = 1e19;
  for (double j : jumps)
    if (j > d) {
      e = j;
      break;
    }
  e *= Threshold / 100.0;

  // Edge-preserving smoothing: small steps are smoothed away, large ones stay.
  const double c = 1.0 / ((e + kEps) * (e + kEps));
  for (int pass = 0; pass < kPasses; ++pass) {
    arofdoubleM next(n);
    for (int i = 0; i < n; ++i) {
      double num = c * x[i], den = c;
      if (i > 0) {
        const double w = 1.0 / std::pow(std::fabs(x[i] - x[i - 1]) + kEps, 2);
        num += w * x[i - 1];
        den += w;
      }
      if (i + 1 < n) {
        const double w = 1.0 / std::pow(std::fabs(x[i] - x[i + 1]) + kEps, 2);
        num += w * x[i + 1];
        den += w;
      }
      next[i] = num / den;
    }
    x = std::move(next);
  }

  // Cuts where the smoothed profile jumps.
  double G = 0;
  for (int i = 0; i + 1 < n; ++i) G = std::max(G, std::fabs(x[i] - x[i + 1]));
  const double o = Threshold / 100.0 * G / 2.0;
  arofintM U(n, -1);
  arofboolM assigned(n, false);
  int count = 0;
  double r = x[0];
  U[0] = 0;
  assigned[0] = true;
  for (int i = 1; i <= n - 2; ++i) {
    const double p = std::fabs(x[i] - x[i - 1]), q = std::fabs(x[i + 1] - x[i]);
    if (p < o) {
      U[i] = count;
    } else if (p > o && q < o) {
      U[i] = ++count;
    } else if (std::fabs(x[i] - r) > 3 * o && meanA > 0 && a[i] / meanA > 1) {
      U[i] = ++count;
    } else {
      continue;
    }
    r = x[i];
    assigned[i] = true;
  }
  if (std::fabs(x[n - 1] - x[n - 2]) > o) ++count;
  U[n - 1] = count;
  assigned[n - 1] = true;

  // Runs of unassigned layers inside a zone of steep change are split
  // between the units around them: at the largest step, or for a gradual
  // change at the middle of the run in logarithmic depth.
  for (int k = 1; k < n - 1; ++k) {
    if (assigned[k]) continue;
    int m = k;
    while (m + 1 < n && !assigned[m + 1]) ++m;
    int s = k;
    double largest = 0;
    for (int l = k; l <= m; ++l)
      if (std::fabs(x[l] - x[l + 1]) > largest) {
        largest = std::fabs(x[l] - x[l + 1]);
        s = l;
      }
    if (2 * largest < std::fabs(x[k] - x[m])) {
      const double middle = std::exp((std::log(z[k]) + std::log(z[m + 1])) / 2);
      int nearest = 0;
      for (int b = 1; b + 1 < n; ++b)
        if (std::fabs(z[b + 1] - middle) < std::fabs(z[nearest + 1] - middle)) nearest = b;
      s = std::clamp(nearest + 1, k, m + 1);
    }
    // The unit after the run is at most one above the unit before it: a run
    // never opens a unit that no cut has made.
    const int upper = std::min(U[k - 1] + 1, U[m + 1]);
    for (int l = k; l <= m; ++l) U[l] = l < s ? U[k - 1] : upper;
    k = m;
  }

  const int N = U[n - 1] + 1;
  for (int kind = 0; kind < ParamKindCount; ++kind) {
    const arofdoubleM& values = Station.Params[kind];
    // A logarithmic kind is averaged on its logarithm while every value
    // has one (an unused kind may hold zeros).
    bool lg = !ParamLinearScale[kind];
    for (double v : values) lg = lg && v > 0;
    arofdoubleM sum(N, 0.0), cnt(N, 0.0);
    for (int i = 0; i < n && i < static_cast<int>(values.size()); ++i) {
      if (!assigned[i]) continue;
      sum[U[i]] += lg ? std::log(values[i]) : values[i];
      cnt[U[i]] += 1;
    }
    Result.UnitValues[kind].assign(N, 0.0);
    if (static_cast<int>(values.size()) < n) continue;
    for (int u = 0; u < N; ++u) {
      const double mean = cnt[u] > 0 ? sum[u] / cnt[u] : 0.0;
      Result.UnitValues[kind][u] = lg ? std::exp(mean) : mean;
    }
  }
  arofdoubleM thick(N, 0.0);
  for (int i = 0; i <= n - 2; ++i) thick[U[i]] += Station.Thickness[i];
  thick.pop_back();
  Result.UnitThicknesses = thick;
  return N >= 2;
}

void ApplyLayerSummary(StationData& Station, const LayerSummary& Summary) {
  const int N = Summary.Units();
  if (N < 2 || static_cast<int>(Summary.UnitThicknesses.size()) != N - 1) return;
  SetLayerCount(Station, N);
  for (int k = 0; k < ParamKindCount; ++k)
    if (static_cast<int>(Summary.UnitValues[k].size()) == N) Station.Params[k] = Summary.UnitValues[k];
  Station.Thickness = Summary.UnitThicknesses;
  DepthsFromThicknesses(Station);
  const Complex none{0, 0};
  for (int k = 0; k < ParamKindCount; ++k) {
    std::fill(Station.ParamLimits[k].begin(), Station.ParamLimits[k].end(), none);
    std::fill(Station.ParamRange[k].begin(), Station.ParamRange[k].end(), none);
    std::fill(Station.ParamFixed[k].begin(), Station.ParamFixed[k].end(), false);
  }
  for (arofcomplexM* a : {&Station.ThicknessLimits, &Station.ThicknessRange, &Station.DepthLimits, &Station.DepthRange})
    std::fill(a->begin(), a->end(), none);
  std::fill(Station.ThicknessFixed.begin(), Station.ThicknessFixed.end(), false);
  std::fill(Station.DepthFixed.begin(), Station.DepthFixed.end(), false);
}

#include "core/model_resampling.h"

#include <cmath>

#include "core/services.h"

namespace {

int FindWithin(const arofdoubleM& values, double x, double tolerance) {
  if (x == MissingValue) return -1;
  for (size_t i = 0; i < values.size(); ++i)
    if (std::fabs(values[i] - x) < tolerance) return static_cast<int>(i);
  return -1;
}

// Index after the last element smaller than x (0 when none is smaller).
size_t InsertPosition(const arofdoubleM& sorted, double x) {
  size_t at = 0;
  for (size_t i = 0; i < sorted.size(); ++i)
    if (sorted[i] < x) at = i + 1;
  return at;
}

}  // namespace

int FindDepthIndex(const arofdoubleM& Values, double X) { return FindWithin(Values, X, 1e-5); }

void ResampleLayered(const arofdoubleM& Values, const arofdoubleM& Tops, arofdoubleM& Targets,
                     arofdoubleM& Result, bool LogMean, double Tolerance) {
  Result.clear();
  if (Targets.size() < 2) return;
  const size_t intervals = Targets.size() - 1;
  Result.assign(intervals, MissingValue);
  if (Values.empty() || Tops.empty()) return;

  // 1. Snap targets onto source tops; the other tops join a merged list.
  for (double d : Tops) {
    const int k = FindWithin(Targets, d, Tolerance);
    if (k >= 0) Targets[k] = d;
  }
  arofdoubleM merged = Targets;
  for (double d : Tops) {
    if (FindWithin(Targets, d, Tolerance) >= 0) continue;
    const size_t at = InsertPosition(merged, d);
    if (at == 0) continue;  // above every target boundary
    merged.insert(merged.begin() + static_cast<long>(at), d);
  }
  // 2. Split the source layers at every merged boundary they do not have.
  arofdoubleM bounds = Tops;
  arofdoubleM values = Values;
  for (double e : merged) {
    if (FindWithin(bounds, e, Tolerance) >= 0) continue;
    const size_t at = InsertPosition(bounds, e);
    const double v = at == 0 ? values.front() : (at - 1 < values.size() ? values[at - 1] : values.back());
    bounds.insert(bounds.begin() + static_cast<long>(at), e);
    values.insert(values.begin() + static_cast<long>(std::min(at, values.size())), v);
  }
  // 3. and 4. Pieces into intervals; weighted means.
  arofdoubleM w(intervals, 0.0), s(intervals, 0.0);
  std::vector<int> owner(bounds.size(), -1);
  int deepest = -1;
  for (size_t i = 0; i + 1 < bounds.size(); ++i) {
    for (size_t k = 0; k < intervals; ++k) {
      if (bounds[i] >= Targets[k] && bounds[i + 1] <= Targets[k + 1]) {
        owner[i] = static_cast<int>(k);
        deepest = std::max(deepest, static_cast<int>(k));
        break;
      }
    }
  }
  for (size_t i = 0; i + 1 < bounds.size(); ++i) {
    const int k = owner[i] >= 0 ? owner[i] : deepest;
    if (k < 0) continue;
    const double v = i < values.size() ? values[i] : values.back();
    const double t = std::fabs(bounds[i + 1] - bounds[i]);
    w[k] += t;
    s[k] += t * (LogMean ? std::log(v) : v);
  }
  for (size_t k = 0; k < intervals; ++k) {
    if (w[k] > 0.0) {
      Result[k] = LogMean ? std::exp(s[k] / w[k]) : s[k] / w[k];
      continue;
    }
    // No piece of positive thickness: the source layer at the interval's top.
    size_t layer = 0;
    for (size_t i = 0; i < Tops.size() && i < Values.size(); ++i)
      if (Tops[i] <= Targets[k] + Tolerance) layer = i;
    Result[k] = Values[layer];
  }
}

void ResampleModel(const arofdoubleM& Values, const arofdoubleM& Tops, arofdoubleM& Targets,
                   arofdoubleM& Result) {
  ResampleLayered(Values, Tops, Targets, Result, true, 1e-5);
}

void ResampleModelLinear(const arofdoubleM& Values, const arofdoubleM& Tops, arofdoubleM& Targets,
                         arofdoubleM& Result) {
  ResampleLayered(Values, Tops, Targets, Result, false, 1e-5);
}

arofdoubleM StationTargetBoundaries(const StationData& Station) {
  arofdoubleM t;
  if (Station.Depth.empty()) return t;
  for (double d : Station.Depth) t.push_back(d - Station.Depth[0]);
  t.push_back(1.5 * t.back());
  return t;
}

void SmoothStationModels(po& P) {
  StationArray& st = P.Profile.Stations;
  if (P.Profile.Lines.empty()) return;
  // Every station of the line changes: one undo step takes all of it back.
  UndoGroup step(P);
  const int n = static_cast<int>(st.size());
  for (int pass = 0; pass < 2; ++pass) {
    std::vector<ParamValues> results(n);
    for (int i = 0; i < n; ++i) {
      const StationData& s = st[i];
      results[i] = s.Params;
      arofdoubleM targets = StationTargetBoundaries(s);
      int count = 1;
      std::array<arofdoubleM, ParamKindCount> sums;
      for (int j = 0; j < ParamKindCount; ++j) {
        if (!s.ParamActive[j]) continue;
        sums[j] = s.Params[j];
        if (!ParamLinearScale[j])
          for (double& v : sums[j]) v = std::log(v);
      }
      for (int nb : {i - 1, i + 1}) {
        if (nb < 0 || nb >= n) continue;
        ++count;
        const StationData& o = st[nb];
        const arofdoubleM tops = StationTargetBoundaries(o);
        for (int j = 0; j < ParamKindCount; ++j) {
          if (!s.ParamActive[j]) continue;
          arofdoubleM r;
          ResampleModelLinear(o.Params[j], arofdoubleM(tops.begin(), tops.end() - 1), targets, r);
          for (size_t l = 0; l < sums[j].size() && l < r.size(); ++l)
            sums[j][l] += ParamLinearScale[j] ? r[l] : std::log(r[l]);
        }
      }
      for (int j = 0; j < ParamKindCount; ++j) {
        if (!s.ParamActive[j]) continue;
        for (double& v : sums[j]) v = ParamLinearScale[j] ? v / count : std::exp(v / count);
        results[i][j] = sums[j];
      }
    }
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < ParamKindCount; ++j)
        if (st[i].ParamActive[j]) st[i].Params[j] = results[i][j];
  }
  CurrentViews().ModelsReplaced(P);
}

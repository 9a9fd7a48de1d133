/*
 * Searches one station's layer model by simulated annealing at random within bounds, rather than
 * by following a gradient. The station's free values become a vector of coordinates, some linear
 * and some logarithmic. Each trial vector is drawn around the current one, written into a working
 * copy, run through the forward model and scored on data misfit plus, for two inversion styles,
 * roughness. Steps narrow as the temperature falls. The best vector goes back to the station at
 * the end, unless its misfit is worse than the start's.
 */
#include "inversion/global_search.h"

#include <algorithm>
#include <cmath>

#include "core/globals.h"
#include "core/interpolation.h"
#include "core/layer_primitives.h"
#include "core/number_text.h"
#include "core/progress_observer.h"
#include "core/services.h"
#include "core/settings.h"
#include "forward/station_response.h"

namespace {

// Min, Max and Value are in the parameter's own units; the search coordinates are made from them
// later. Types 0 to 3 also index Params and its limits.
struct SearchItem {
  int Type = 0;  // 0 resistivity, 1 polarizability, 2 time constant, 3 C exponent, 4 thickness
  int Layer = 0;
  double Min = 0, Max = 0, Value = 0;
};

// These kinds may be exactly 0, which has no logarithm. The branch that fills x, lo and hi in
// GlobalSearch must test the same kinds, or Write would convert them wrongly.
bool LinearItem(int type) { return type == 1 || type == 3; }

// Redraws of a candidate before the search gives up on the draw and clamps
// (or keeps the current state): bounds or a thickness window that can never be
// met would otherwise never end.
constexpr int MaxRedraws = 10000;

class Annealing {
 public:
  Annealing(StationData& copy, std::mt19937_64& rng, po& p) : s_(copy), rng_(rng), p_(p) {}

  std::vector<SearchItem> items;
  // Bounds in search coordinates, so logarithms except for the linear kinds.
  arofdoubleM lo, hi;
  double S = 1.0;
  // The total thickness of the start model, fixed layers included; not a temperature.
  double T0 = 0.0;

  // Multiples of 1e-9 from 0 up to but not including 1.
  double Uniform() {
    return static_cast<double>(std::uniform_int_distribution<long>(0, 999999999)(rng_)) / 1e9;
  }

  void Write(const arofdoubleM& x) {
    for (size_t i = 0; i < items.size(); ++i) {
      const SearchItem& it = items[i];
      const double v = LinearItem(it.Type) ? x[i] : std::exp(x[i]);
      if (it.Type == 4)
        s_.Thickness[it.Layer] = v;
      else
        s_.Params[it.Type][it.Layer] = v;
    }
    DepthsFromThicknesses(s_);
  }

  // Overwrites the free thicknesses of the working copy but not its depths; Write must follow
  // before the copy is used as a model. Fixed layers count in the sum.
  double TotalThicknessLog(const arofdoubleM& x) {
    for (size_t i = 0; i < items.size(); ++i)
      if (items[i].Type == 4) s_.Thickness[items[i].Layer] = std::exp(x[i]);
    double sum = 0;
    for (double h : s_.Thickness) sum += h;
    return std::log(sum);
  }

  double Objective(const arofdoubleM& x) {
    Write(x);
    StationForwardResponse(s_, false, false, false, p_);
    auto L = [](double v) { return v == 0.0 ? -30.0 : std::log(std::fabs(v)); };
    double sum = 0;
    int count = 0;
    for (int l = 0; l < 2; ++l) {
      if (!s_.ComponentUsed[l] || (TimeDomain && l == 0)) continue;
      for (size_t m = 0; m < s_.Data[l].size(); ++m)
        for (size_t k = 0; k < s_.Data[l][m].size(); ++k) {
          const double d = s_.Data[l][m][k];
          if (d == MissingValue) continue;
          const double c =
              m < s_.Calc[l].size() && k < s_.Calc[l][m].size() ? s_.Calc[l][m][k] : MissingValue;
          if (c == MissingValue) continue;
          double w = m < s_.Weights[l].size() && k < s_.Weights[l][m].size() ? s_.Weights[l][m][k] : 1.0;
          if (w == MissingValue) w = 1.0;
          // Residuals are made dimensionless so that both components can share one mean: 110
          // against 100 gives ln 1.1 = 0.095, and a phase difference of 18 gives 0.1.
          double t;
          if (!TimeDomain && l == 0)
            t = (L(d) - L(c)) * w;
          else if (!TimeDomain)
            t = w * (NegatePhase ? std::fabs(d) - std::fabs(c) : d - c) / 180.0;
          else if (DataMadePositive)
            t = (L(d) - L(c)) * w;
          else
            t = (SignedLog(d, S) - SignedLog(c, S)) * w;
          sum += t * t;
          ++count;
        }
    }
    // With no point to compare, the misfit term is a constant 1 and only roughness can tell models
    // apart.
    double E = count > 0 ? sum / count : 1.0;
    if (InversionStyle == 1 || InversionStyle == 2) {
      double R = 0;
      int n = 0;
      for (const SearchItem& it : items) {
        if (it.Type == 4) continue;
        const arofdoubleM& v = s_.Params[it.Type];
        const int last = static_cast<int>(v.size()) - 1;
        if (last < 1) continue;
        auto f = [&](int i) {
          if (it.Type == 1) return v[i] / 20.0;
          if (it.Type == 3) return v[i];
          return std::log(v[i]);
        };
        const int i = it.Layer;
        // Second difference inside, a third of the first difference at the ends: for scaled values
        // 0, 1, 0 the middle layer gives 2 and each end -1/3. Neighbours count even when they are
        // fixed.
        double t;
        if (i == 0)
          t = (f(0) - f(1)) / 3.0;
        else if (i == last)
          t = (f(last) - f(last - 1)) / 3.0;
        else
          t = 2 * f(i) - f(i - 1) - f(i + 1);
        R += t * t;
        ++n;
      }
      if (n > 0) E += SmoothingFactor * R / n;
    }
    return E;
  }

 private:
  StationData& s_;
  std::mt19937_64& rng_;
  po& p_;
};

double Sign(double v) { return v > 0 ? 1.0 : (v < 0 ? -1.0 : 0.0); }

}  // namespace

// Doubles the scale from a fifth of the smallest non-zero magnitude until the summed distances
// between values of the same sign drop below 95 % of their first sum. The cost grows with the
// square of the number of values.
double SignedLogScaleForData(const arofdoubleM& Values) {
  double m = 1e30, M = -1e30;
  for (double v : Values)
    if (v != 0.0) {
      m = std::min(m, std::fabs(v));
      M = std::max(M, std::fabs(v));
    }
  double s = m / 5.0, ref = 0;
  for (bool first = true;; first = false) {
    double sum = 0;
    for (size_t i = 0; i < Values.size(); ++i)
      for (size_t j = i + 1; j < Values.size(); ++j)
        if (Sign(Values[i]) == Sign(Values[j]))
          sum += std::fabs(SignedLog(Values[i], s) - SignedLog(Values[j], s));
    if (first)
      ref = sum;
    else if (sum < 0.95 * ref)
      return s;
    // Guarantees an end: a single value 5 has no pairs, so the scale goes 1, 2, 4, 8 and 8 is
    // returned.
    if (s > M) return s;
    s *= 2;
  }
}

void GlobalSearch(int StationIndex, int Steps, int TrialsPerStep, std::mt19937_64& Rng, po& P) {
  auto& stations = P.Profile.Stations;
  if (StationIndex < 0 || StationIndex >= static_cast<int>(stations.size())) return;
  StopRequested = false;
  UndoGroup step(P);
  // The annealer holds a reference to this copy, and the station itself is assigned only after the
  // loop.
  StationData copy = stations[StationIndex];
  // The start with its own response: the search never leaves a model that
  // fits the data worse than the one it began from.
  StationData start = copy;
  StationForwardResponse(start, true, true, false, P);
  Annealing a(copy, Rng, P);
  if (TimeDomain && !DataMadePositive) {
    arofdoubleM values;
    for (const auto& row : copy.Data[1])
      for (double v : row)
        if (v != MissingValue) values.push_back(v);
    a.S = SignedLogScaleForData(values);
  }
  for (int j = 0; j < 4; ++j) {
    if (!DefaultInvert[j]) continue;
    for (size_t i = 0; i < copy.Params[j].size(); ++i) {
      if (i < copy.ParamFixed[j].size() && copy.ParamFixed[j][i]) continue;
      SearchItem it{j, static_cast<int>(i), ParametersDefaultMin[j], ParametersDefaultMax[j],
                    copy.Params[j][i]};
      if (j == 2) it.Min = std::max(it.Min, 1e-6);
      // A layer's own limits replace the defaults as soon as either is non-zero; Re is the lower,
      // Im the upper.
      if (i < copy.ParamLimits[j].size() &&
          (copy.ParamLimits[j][i].Re != 0 || copy.ParamLimits[j][i].Im != 0)) {
        it.Min = copy.ParamLimits[j][i].Re;
        it.Max = copy.ParamLimits[j][i].Im;
      }
      a.items.push_back(it);
    }
  }
  if (DefaultInvert[5])
    for (size_t i = 0; i < copy.Thickness.size(); ++i) {
      if (i < copy.ThicknessFixed.size() && copy.ThicknessFixed[i]) continue;
      const double h = copy.Thickness[i];
      // By default a thickness may move by a factor of 5 either way: 10 gives 2 to 50, cut to the
      // general thickness limits.
      SearchItem it{4, static_cast<int>(i), std::max(h / 5, MinThicknessDefault),
                    std::min(h * 5, MaxThicknessDefault), h};
      if (i < copy.ThicknessLimits.size() &&
          (copy.ThicknessLimits[i].Re != 0 || copy.ThicknessLimits[i].Im != 0)) {
        it.Min = copy.ThicknessLimits[i].Re;
        it.Max = copy.ThicknessLimits[i].Im;
      }
      a.items.push_back(it);
    }
  for (double h : copy.Thickness) a.T0 += h;
  const size_t n = a.items.size();
  arofdoubleM x(n);
  a.lo.resize(n);
  a.hi.resize(n);
  for (size_t i = 0; i < n; ++i) {
    const SearchItem& it = a.items[i];
    if (it.Type == 1 || it.Type == 3) {
      x[i] = it.Value;
      a.lo[i] = std::max(0.0, it.Min);
      a.hi[i] = std::min(it.Type == 1 ? 99.0 : 1.0, it.Max);
    } else {
      // A limit of zero has no logarithm: the kind's hard minimum stands in.
      const double hardMin = it.Type == 4 ? ThicknessMinLimit : ParamMinLimits[it.Type];
      x[i] = std::log(std::max(it.Value, hardMin));
      a.lo[i] = std::log(std::max(it.Min, hardMin));
      a.hi[i] = std::log(std::max(it.Max, hardMin));
    }
    // A start value outside its bounds is moved to the nearest one, so the first objective may
    // belong to a slightly different model than the station's.
    x[i] = std::max(a.lo[i], std::min(a.hi[i], x[i]));
  }
  double T = 1.0;
  double Ecur = a.Objective(x), Ebest = Ecur;
  arofdoubleM best = x;
  // Without any thickness the logarithm of the total would be minus infinity and no draw could
  // pass.
  const bool thicknessWindow = a.T0 > 0;
  for (int k = 1; k <= Steps && n > 0; ++k) {
    for (int trial = 0; trial < TrialsPerStep; ++trial) {
      arofdoubleM c(n);
      bool drawn = false;
      for (int redraw = 0; redraw < MaxRedraws && !drawn; ++redraw) {
        for (size_t i = 0; i < n; ++i) {
          int tries = 0;
          do {
            const double u = a.Uniform();
            // The size of y stays at or below 1, so a step never exceeds the full range. For u =
            // 0.75 it is 0.41 of the range at T = 1 but 0.09 at T = 0.01; long jumps become rare,
            // not impossible.
            const double y = Sign(u - 0.5) * T * (std::pow(1.0 + 1.0 / T, std::fabs(2 * u - 1)) - 1.0);
            c[i] = x[i] + (a.hi[i] - a.lo[i]) * y;
          } while ((c[i] < a.lo[i] || c[i] > a.hi[i]) && ++tries < MaxRedraws);
          c[i] = std::clamp(c[i], a.lo[i], a.hi[i]);
        }
        const double tl = thicknessWindow ? a.TotalThicknessLog(c) : 0.0;
        // The total thickness must stay between half and twice that of the start, or all values
        // are drawn again.
        drawn = !thicknessWindow || (tl >= std::log(0.5 * a.T0) && tl < std::log(2 * a.T0));
      }
      // Gives up the remaining trials of this temperature only; cooling goes on.
      if (!drawn) break;
      const double E = a.Objective(c);
      const double dE = E - Ecur;
      // Kept apart from the current state, which may later climb to a worse model.
      if (E < Ebest) {
        Ebest = E;
        best = c;
      }
      bool accept = dE <= 0;
      if (!accept) {
        // A rise of 0.1 is accepted with probability 0.76 at T = 0.37, but only 0.00005 at T =
        // 0.01.
        const double prob = std::exp(-std::min(50.0, dE / T));
        accept = prob > a.Uniform();
      }
      if (accept) {
        x = c;
        Ecur = E;
      }
    }
    // The factors accumulate: with four free values T goes from 1 to 0.37 after the first step and
    // 0.11 after the second.
    T *= std::exp(-std::pow(static_cast<double>(k), 1.0 / static_cast<double>(n)));
    CurrentProgress().Progress(5, FloatToStrFixed(100.0 * k / Steps, 0, true) + "% done.. ");
    // A stop is looked for once per temperature step, and the best model so far is still used.
    if (StopRequested || CurrentProgress().StopPolled()) break;
  }
  // The copy still holds the last trial, accepted or not, so the best one must be written back
  // first.
  a.Write(best);
  stations[StationIndex] = copy;
  StopRequested = false;
  StationData& st = stations[StationIndex];
  DepthsFromThicknesses(st);
  // Same flags as for the start's response, so the two misfits compare like with like.
  StationForwardResponse(st, true, true, false, P);
  // The annealing's objective weighs the roughness of the model with the
  // misfit; where its best model fits worse than the start, the start is
  // kept and the user told so.
  const bool worse = st.Misfit != MissingValue && start.Misfit != MissingValue && st.Misfit > start.Misfit;
  if (worse) st = start;
  CurrentViews().RecalcStation(P, StationIndex, true, false, true, true);
  if (worse) CurrentProgress().Progress(5, GlobalSearchKeptStartNote());
}

std::string GlobalSearchKeptStartNote() {
  return "Global search found no model that fits better than the start model; the start model is kept";
}

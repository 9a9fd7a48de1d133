#include "import/curve_selection.h"

#include <algorithm>
#include <cmath>

#include "core/decay_smoothing.h"
#include "core/interpolation.h"
#include "core/missing_value.h"
#include "core/sort_stats.h"

namespace {

CurveSelectorAsker gDefaultAsker;
CurveSelectorAsker* gAsker = nullptr;

// The values at point p of the shown curves that have one.
arofdoubleM ShownValuesAt(const CurveSelection& S, size_t p) {
  arofdoubleM v;
  for (const SelectorCurve& c : S.Curves)
    if (c.Shown && p < c.Y.size() && c.Y[p] != MissingValue) v.push_back(c.Y[p]);
  return v;
}

size_t ShownCount(const CurveSelection& S) {
  return static_cast<size_t>(std::count_if(S.Curves.begin(), S.Curves.end(), [](const SelectorCurve& c) { return c.Shown; }));
}

void SmoothResultCurve(CurveSelection& S, double scale) {
  if (S.ResultY.size() <= 2) return;
  arofdoubleM logs;
  for (double v : S.ResultY) logs.push_back(SignedLog(v, scale));
  const arofdoubleM smoothed = SmoothThreePoint(logs, 1);
  for (size_t i = 1; i < S.ResultY.size(); ++i) S.ResultY[i] = SignedLogInverse(smoothed[i], scale);
}

}  // namespace

double SelectionLogScale(const CurveSelection& S) {
  // The result curve counts among the shown series.
  if (ShownCount(S) + 1 > 3 && !S.Curves.empty()) {
    double s1 = 0, s2 = 0;
    for (size_t p = 0; p < S.Curves[0].Y.size(); ++p) {
      const arofdoubleM v = ShownValuesAt(S, p);
      if (v.empty()) continue;
      const double m = Median(v);
      arofdoubleM dev;
      for (double x : v) dev.push_back(std::fabs(x - m));
      const double d = Median(dev);
      if (d > 1e-9) {
        s1 += std::fabs(m) / d;
        s2 += 1 / d;
      }
    }
    if (s2 > 1e-9) return s1 / s2;
  }
  double smallest = MissingValue;
  for (const SelectorCurve& c : S.Curves)
    if (c.Shown)
      for (double v : c.Y)
        if (v != MissingValue && (smallest == MissingValue || std::fabs(v) < smallest)) smallest = std::fabs(v);
  return smallest == MissingValue ? 1e-7 : std::max(smallest, 1e-7);
}

void RebuildResultCurve(CurveSelection& S) {
  S.ResultX.clear();
  S.ResultY.clear();
  if (S.Curves.empty()) return;
  const double scale = SelectionLogScale(S);
  const SelectorCurve& first = S.Curves[0];
  for (size_t p = 0; p < first.X.size(); ++p) {
    arofdoubleM v = ShownValuesAt(S, p);
    if (S.LogAxis)
      for (double& x : v) x = SignedLog(x, scale);
    const double m = Median(v);
    S.ResultX.push_back(first.X[p]);
    S.ResultY.push_back(S.LogAxis && !v.empty() ? SignedLogInverse(m, scale) : m);
  }
  if (S.Smooth) SmoothResultCurve(S, scale);
}

void SmoothSelectedCurves(CurveSelection& S) {
  arofdoubleM values, times, mask;
  arofintM sweeps;
  for (size_t c = 0; c < S.Curves.size(); ++c) {
    const SelectorCurve& curve = S.Curves[c];
    if (!curve.Shown) continue;
    for (size_t p = 0; p < curve.X.size() && p < curve.Y.size(); ++p) {
      values.push_back(curve.Y[p]);
      times.push_back(curve.X[p]);
      sweeps.push_back(static_cast<int>(c));
      mask.push_back(p < curve.Used.size() ? curve.Used[p] : 1.0);
    }
  }
  if (values.size() < 4) return;
  const double lambda = std::pow(10.0, LinearInterpolate(std::clamp(S.SmoothPosition, 0, 10), 0, 10, -2, 1));
  S.ResultX.clear();
  S.ResultY.clear();
  for (const Complex& p : PrepareDecay(values, times, sweeps, &mask, lambda)) {
    S.ResultX.push_back(p.Re);
    S.ResultY.push_back(p.Im);
  }
}

bool CurveSelectorAsker::Ask(CurveSelection&) { return true; }
CurveSelectorAsker& CurrentCurveSelectorAsker() { return gAsker ? *gAsker : gDefaultAsker; }
void InstallCurveSelectorAsker(CurveSelectorAsker* Asker) { gAsker = Asker; }

/*
 * Replaces the values of one decay segment by a fitted sum of stretched exponentials. DenoiseCurve
 * turns times into logarithms and values, if asked, into signed logarithms, gets parameters from
 * FitExpSum, evaluates them with EvalExpSum and maps the result back. The parameters only have
 * meaning together with the abscissa range they were fitted on, so fit and evaluation must derive
 * it from the same X.
 */
#include "core/decay_denoising.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/interpolation.h"
#include "core/linear_algebra.h"

namespace {

// x^c and x^c ln x with their limits at x = 0 (the earliest point of a
// segment that starts at exactly 1 s sits there).
double Power(double x, double c) { return x <= 0.0 ? (c == 0.0 ? 1.0 : 0.0) : std::pow(x, c); }
double PowerLog(double x, double c) { return x <= 0.0 ? 0.0 : std::pow(x, c) * std::log(x); }

// Weights multiply the residual before it is squared. A fit that overflowed or became NaN counts
// as infinitely bad, so it can never win a comparison.
double WeightedMeanSquare(const arofdoubleM& F, const arofdoubleM& y, const arofdoubleM& w) {
  double s = 0.0;
  for (size_t j = 0; j < y.size(); ++j) {
    const double r = (F[j] - y[j]) * w[j];
    s += r * r;
  }
  const double m = y.empty() ? 0.0 : s / static_cast<double>(y.size());
  return std::isfinite(m) ? m : std::numeric_limits<double>::infinity();
}

}  // namespace

ExpSumParams ExpSumStart() {
  ExpSumParams p{};
  for (int k = 0; k < ExpSumTerms; ++k) {
    p[3 * k] = 0.1;
    // The exponents run from 0 to 9.5 in steps of 0.5; with exponent 0 the first term starts out
    // as a constant.
    p[3 * k + 1] = -0.1;
    p[3 * k + 2] = k / 2.0;
  }
  return p;
}

ExpSumRange ExpSumRangeOf(const arofdoubleM& X) {
  ExpSumRange r;
  if (X.empty()) return r;
  const auto [mn, mx] = std::minmax_element(X.begin(), X.end());
  // Dividing a positive minimum and multiplying a negative one both move it down: -4 becomes
  // -4.04, so with a maximum of 1 the first point lands at 0.04 / 5.04, about 0.008, where its
  // logarithm is finite.
  r.Low = *mn >= 0 ? *mn / 1.01 : *mn * 1.01;
  r.High = *mx;
  return r;
}

arofdoubleM EvalExpSum(const ExpSumParams& p, const arofdoubleM& x, bool Normalise, const ExpSumRange& Range) {
  arofdoubleM F(x.size(), 0.0);
  for (size_t j = 0; j < x.size(); ++j) {
    const double u = Normalise ? Range.Normalise(x[j]) : x[j];
    double s = 0.0;
    for (int k = 0; k < ExpSumTerms; ++k) s += p[3 * k] * std::exp(p[3 * k + 1] * Power(u, p[3 * k + 2]));
    F[j] = s;
  }
  return F;
}

arofdoubleM ExpSumPointWeights(const arofdoubleM& x) {
  const size_t n = x.size();
  arofdoubleM w(n, 1.0);
  if (n < 2) return w;
  // Assumes abscissas spanning about 0 to 1: five points have a spacing of 0.25, so neighbours
  // within 0.125 are counted, and two coinciding readings get 1/4 each.
  const double half = 0.5 / static_cast<double>(n - 1);
  for (size_t i = 0; i < n; ++i) {
    int N = 0;
    for (size_t j = 0; j < n; ++j)
      if (std::fabs(x[j] - x[i]) <= half) ++N;
    w[i] = 1.0 / (static_cast<double>(N) * N);
  }
  return w;
}

ExpSumParams FitExpSum(const arofdoubleM& X, const arofdoubleM& y, const ExpSumParams& start,
                       const arofdoubleM* weights) {
  constexpr int M = 3 * ExpSumTerms;
  const size_t n = std::min(X.size(), y.size());
  const ExpSumRange range = ExpSumRangeOf(X);
  arofdoubleM x(n);
  for (size_t j = 0; j < n; ++j) x[j] = range.Normalise(X[j]);
  arofdoubleM w = ExpSumPointWeights(x);
  if (weights)
    for (size_t j = 0; j < n && j < weights->size(); ++j) w[j] *= (*weights)[j];
  // The start values are returned if no iteration yields a misfit below 1e100.
  ExpSumParams p = start, best = start;
  double bestMisfit = 1e100;
  ararofdoubleM J(M, arofdoubleM(n));
  ararofdoubleM N(M, arofdoubleM(M));
  arofdoubleM g(M), F(n);
  for (int it = 1; it <= 30; ++it) {
    F = EvalExpSum(p, x, false, range);
    for (int k = 0; k < ExpSumTerms; ++k) {
      const double a = p[3 * k], b = p[3 * k + 1], c = p[3 * k + 2];
      for (size_t j = 0; j < n; ++j) {
        const double xc = Power(x[j], c), e = std::exp(b * xc);
        // Derivatives of the term a exp(b x^c) with respect to a, b and c, in the order of the
        // parameters.
        J[3 * k][j] = e;
        J[3 * k + 1][j] = a * xc * e;
        J[3 * k + 2][j] = a * b * PowerLog(x[j], c) * e;
      }
    }
    for (int q = 0; q < M; ++q) {
      double s = 0.0;
      for (size_t j = 0; j < n; ++j) s += J[q][j] * w[j] * (F[j] - y[j]) * w[j];
      g[q] = s;
      for (int r = q; r < M; ++r) {
        double t = 0.0;
        for (size_t j = 0; j < n; ++j) t += w[j] * w[j] * J[q][j] * J[r][j];
        N[q][r] = N[r][q] = t;
      }
    }
    double logSum = 0.0;
    // Zero diagonal entries, which arise when a or b of a term is 0, have no logarithm and are
    // skipped.
    for (int q = 0; q < M; ++q)
      if (N[q][q] > 0.0) logSum += std::log(N[q][q]);
    const double R = std::exp(logSum / M) / 100.0;
    // N is symmetric and semi-definite: one decomposition serves every
    // damped solve, (N + lambda I)^-1 g = V diag(1 / (s + lambda)) V^T g.
    ararofdoubleM u = N, v;
    arofdoubleM s;
    SVDecompose(u, s, v);
    arofdoubleM Vg(M, 0.0);
    // V^T g does not depend on the damping, so it is formed once and shared by the solves below.
    for (int i = 0; i < M; ++i)
      for (int q = 0; q < M; ++q) Vg[i] += v[q][i] * g[q];
    const double sMax = *std::max_element(s.begin(), s.end());
    auto solve = [&](double lambda, double relCut) {
      arofdoubleM d(M, 0.0);
      for (int i = 0; i < M; ++i) {
        const double si = s[i] + lambda;
        // Drops directions whose damped singular value is tiny against the largest; written as a
        // negation so that NaN is dropped too.
        if (!(si >= relCut * (sMax + lambda)) || si == 0.0) continue;
        const double c = Vg[i] / si;
        for (int q = 0; q < M; ++q) d[q] += v[q][i] * c;
      }
      return d;
    };
    auto trial = [&](const arofdoubleM& d) {
      ExpSumParams t = p;
      for (int q = 0; q < M; ++q) t[q] -= d[q];
      return t;
    };
    double chosen = 0.0, least = 1e10;
    bool any = false;
    for (int sIdx = 0; sIdx <= 5; ++sIdx) {
      // Six dampings from R / 100 to 100 R, each about 6.3 times the one before.
      const double lambda = R / 100.0 * std::pow(10.0, 4.0 * sIdx / 5.0);
      const double m = WeightedMeanSquare(EvalExpSum(trial(solve(lambda, 1e-8)), x, false, range), y, w);
      if (m < least) {
        least = m;
        chosen = lambda;
        any = true;
      }
    }
    if (!any) chosen = R;
    // The step taken uses a stricter cut-off than the trials, so it may differ from the trial that
    // won and its misfit is computed afresh.
    p = trial(solve(chosen, 1e-5));
    F = EvalExpSum(p, x, false, range);
    const double misfit = WeightedMeanSquare(F, y, w);
    if (misfit < bestMisfit) {
      bestMisfit = misfit;
      best = p;
    }
    if (!std::isfinite(misfit)) {
      // The step ran off: go on from the best parameters found so far.
      p = best;
      continue;
    }
    // Re-weighting waits until the curve has roughly settled. For weights of 1 and residuals 0.01,
    // 0.01 and 1 the ratio is 1.02 / 1.2 = 0.85: the outlier drops to 0.85, while the other two,
    // whose formula gives 85, stay at 1. Because of the minimum a weight can fall but never
    // recover.
    if (it >= 8) {
      arofdoubleM W(n);
      double num = 0.0, den = 0.0;
      for (size_t j = 0; j < n; ++j) {
        W[j] = std::fabs(F[j] - y[j]) * w[j];
        num += std::sqrt(w[j]) * W[j];
        den += std::sqrt(W[j]) * std::sqrt(std::sqrt(w[j]));
      }
      if (den > 0.0) {
        const double ratio = num / den;
        for (size_t j = 0; j < n; ++j)
          if (W[j] != 0.0) w[j] = std::min(w[j], std::sqrt(w[j]) / W[j] * ratio);
      }
    }
  }
  return best;
}

arofcomplexM DenoiseCurve(const arofcomplexM& pairs, bool SignedLogScale, const arofdoubleM* weights) {
  const size_t n = pairs.size();
  if (n < 2) return pairs;
  arofdoubleM X(n), y(n);
  double logSum = 0.0;
  int nonZero = 0;
  for (size_t j = 0; j < n; ++j) {
    if (!(pairs[j].Re > 0.0)) return pairs;  // a time that is not positive has no logarithm
    X[j] = std::log(pairs[j].Re);
    if (pairs[j].Im != 0.0) {
      logSum += std::log(std::fabs(pairs[j].Im));
      ++nonZero;
    }
  }
  const ExpSumRange range = ExpSumRangeOf(X);
  if (!(range.High > range.Low) || std::fabs(range.High - range.Low) < 1e-300) return pairs;
  // The mean is taken over logarithms, so zeros are left out: values 0.001 and -0.00001 have the
  // geometric mean 0.0001 and give S = 0.000001. With zeros alone S is 1.
  const double S = SignedLogScale ? (nonZero > 0 ? std::exp(logSum / nonZero) / 100.0 : 1.0) : 1.0;
  for (size_t j = 0; j < n; ++j) y[j] = SignedLogScale ? SignedLog(pairs[j].Im, S) : pairs[j].Im;
  const ExpSumParams p = FitExpSum(X, y, ExpSumStart(), weights);
  const arofdoubleM F = EvalExpSum(p, X, true, range);
  arofcomplexM out(n);
  // The inverse must use the same S as the forward transform; times are copied through unchanged.
  for (size_t j = 0; j < n; ++j) out[j] = {pairs[j].Re, SignedLogScale ? SignedLogInverse(F[j], S) : F[j]};
  return out;
}

// The fitting core of the decay smoothing against the fit written out as
// plainly as it is defined: the full design matrix of data and roughness
// rows, normal equations summed row by row and Gaussian elimination. The
// core builds its normal matrices from sums of single Chebyshev polynomials
// and factors them two pivots at a time; both must give the same fit.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "core/decay_smoothing.h"

namespace {

arofdoubleM SolveByElimination(ararofdoubleM a, arofdoubleM b) {
  const size_t m = b.size();
  for (size_t k = 0; k < m; ++k) {
    size_t piv = k;
    for (size_t i = k + 1; i < m; ++i)
      if (std::fabs(a[i][k]) > std::fabs(a[piv][k])) piv = i;
    std::swap(a[k], a[piv]);
    std::swap(b[k], b[piv]);
    for (size_t i = k + 1; i < m; ++i) {
      const double f = a[i][k] / a[k][k];
      for (size_t j = k; j < m; ++j) a[i][j] -= f * a[k][j];
      b[i] -= f * b[k];
    }
  }
  arofdoubleM x(m);
  for (size_t i = m; i-- > 0;) {
    double s = b[i];
    for (size_t j = i + 1; j < m; ++j) s -= a[i][j] * x[j];
    x[i] = s / a[i][i];
  }
  return x;
}

// One damped, re-weighted fit with m coefficients over the full rows.
double PlainRobustFit(const ararofdoubleM& rows, const arofdoubleM& target, const arofdoubleM& W, int n, int m,
                      arofdoubleM& fitted) {
  const size_t R = target.size();
  arofdoubleM w = W, c(m, 0.0), p(R, 0.0);
  double best = 1e30, damping = 0.0, step1 = 0.0;
  fitted.assign(target.begin(), target.begin() + n);
  for (int it = 1;; ++it) {
    arofdoubleM r(R);
    double misfit = 0.0;
    for (size_t i = 0; i < R; ++i) {
      r[i] = (p[i] - target[i]) * w[i];
      if (static_cast<int>(i) < n) misfit += r[i] * r[i];
    }
    if (misfit < best) {
      best = misfit;
      std::copy(p.begin(), p.begin() + n, fitted.begin());
    }
    ararofdoubleM A(m, arofdoubleM(m, 0.0));
    arofdoubleM g(m, 0.0);
    for (size_t i = 0; i < R; ++i)
      for (int a = 0; a < m; ++a) {
        g[a] += rows[i][a] * w[i] * r[i];
        for (int q = 0; q < m; ++q) A[a][q] += rows[i][a] * w[i] * rows[i][q] * w[i];
      }
    if (it == 1) {
      double s = 0.0;
      for (int a = 0; a < m; ++a)
        if (A[a][a] != 0.0) s += std::log(A[a][a]);
      damping = 10.0 * std::exp(s / m);
    }
    for (int a = 0; a < m; ++a) A[a][a] += damping;
    if (it < 20) damping /= 1.5;
    const arofdoubleM delta = SolveByElimination(A, g);
    double step = 0.0;
    for (int a = 0; a < m; ++a) {
      c[a] -= delta[a];
      step += delta[a] * delta[a];
    }
    for (size_t i = 0; i < R; ++i) {
      p[i] = 0.0;
      for (int a = 0; a < m; ++a) p[i] += c[a] * rows[i][a];
    }
    arofdoubleM e(n);
    for (int j = 0; j < n; ++j) e[j] = std::fabs(p[j] - target[j]) * W[j];
    const arofdoubleM rho = ResidualWeights(e, 0.001);
    for (int j = 0; j < n; ++j) w[j] = rho[j] * W[j];
    if (it == 1) step1 = step;
    if (it >= 50 || (it > 10 && step < 1e-6 * step1)) break;
  }
  return best;
}

arofdoubleM PlainChebyshevFit(const arofdoubleM& x, const arofdoubleM& y, const arofdoubleM* mask, double lambda) {
  const int n = static_cast<int>(x.size());
  const auto [lo, hi] = std::minmax_element(x.begin(), x.end());
  arofdoubleM u(n);
  for (int j = 0; j < n; ++j) u[j] = (x[j] - *lo) / (*hi - *lo) * 1.8 - 0.9;
  const int K = std::max(4, std::min(35, n - 1));
  const auto T = [](int m, double v) { return std::cos(m * std::acos(v)); };
  ararofdoubleM rows;
  arofdoubleM target, W;
  for (int j = 0; j < n; ++j) {
    arofdoubleM row(K);
    for (int m = 0; m < K; ++m) row[m] = T(m, u[j]);
    rows.push_back(row);
    target.push_back(y[j]);
    W.push_back(mask && (*mask)[j] == 0.0 ? 0.01 : 1.0);
  }
  for (int i = 0; i + 2 < n; ++i) {
    std::vector<int> idx{i};
    for (int j = i + 1; j < n && idx.size() < 3; ++j)
      if (u[j] > u[idx.back()]) idx.push_back(j);
    arofdoubleM row(K, 0.0);
    if (idx.size() == 3) {
      const double u0 = u[idx[0]], u1 = u[idx[1]], u2 = u[idx[2]];
      for (int m = 0; m < K; ++m)
        row[m] = ((T(m, u2) - T(m, u1)) / std::fabs(u2 - u1) - (T(m, u1) - T(m, u0)) / std::fabs(u1 - u0)) *
                 std::fabs(u2 - u0);
    }
    rows.push_back(row);
    target.push_back(0.0);
    W.push_back(lambda * (1.0 + 3.0 * (u[i] + 0.9) / 1.8));
  }
  arofdoubleM best(y), fitted;
  double bestMisfit = 1e10;
  for (int m = std::max(1, K - 4); m <= K; ++m) {
    const double misfit = PlainRobustFit(rows, target, W, n, m, fitted);
    if (misfit < bestMisfit) {
      bestMisfit = misfit;
      best = fitted;
    }
  }
  return best;
}

TEST(DecaySmoothingCore, FitEqualsThePlainlyWrittenFit) {
  struct Case {
    int n;
    bool mask;
    bool repeatedTimes;  // two sweeps at the same times, interleaved
    double lambda;
    double noise;
  } cases[] = {
      {3, false, false, 1.0, 0.1},   // fewer points than coefficients
      {6, false, false, 1.0, 0.05},  // K = 5: fits with 1 to 5 coefficients
      {7, true, false, 0.3, 0.05},   // an odd count of coefficients
      {12, false, true, 0.5, 0.05},
      {30, false, false, 1.0, 0.03},
      {31, true, false, 0.1, 0.3},
      {48, true, true, 2.0, 0.03},  // K = 35, the largest basis
  };
  std::mt19937_64 rng(17);
  std::normal_distribution<double> g(0.0, 1.0);
  for (const Case& c : cases) {
    arofdoubleM x, y, mask;
    for (int j = 0; j < c.n; ++j) {
      const int k = c.repeatedTimes ? j / 2 : j;
      x.push_back(std::log(1e-5) + 0.2 * k);
      // A detrended decay: a slow wiggle with noise and one spike.
      y.push_back(0.3 * std::sin(0.5 * k) + c.noise * g(rng) + (j == c.n / 2 ? 1.0 : 0.0));
      mask.push_back(j % 4 == 1 ? 0.0 : 1.0);
    }
    const arofdoubleM* m = c.mask ? &mask : nullptr;
    const arofdoubleM got = ChebyshevFit(x, y, m, c.lambda);
    const arofdoubleM want = PlainChebyshevFit(x, y, m, c.lambda);
    ASSERT_EQ(got.size(), want.size()) << c.n;
    for (size_t j = 0; j < got.size(); ++j) EXPECT_NEAR(got[j], want[j], 1e-8) << "n " << c.n << " point " << j;
  }
}

TEST(DecaySmoothingCore, SolveLdlSolvesAndFactorsEveryOrder) {
  // Odd and even orders: the factorisation takes its pivots in pairs.
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> r(-1.0, 1.0);
  for (int m = 1; m <= 7; ++m) {
    ararofdoubleM B(m, arofdoubleM(m)), a(m, arofdoubleM(m, 0.0));
    for (auto& row : B)
      for (double& v : row) v = r(rng);
    for (int i = 0; i < m; ++i)
      for (int j = 0; j < m; ++j) {
        for (int k = 0; k < m; ++k) a[i][j] += B[i][k] * B[j][k];
        if (i == j) a[i][j] += 0.5;
      }
    const ararofdoubleM original = a;
    arofdoubleM x(m), g(m, 0.0);
    for (double& v : x) v = r(rng);
    for (int i = 0; i < m; ++i)
      for (int j = 0; j < m; ++j) g[i] += original[i][j] * x[j];
    const arofdoubleM got = SolveLDL(a, g);
    for (int i = 0; i < m; ++i) EXPECT_NEAR(got[i], x[i], 1e-10) << m;
    // The factors left in a: L below the diagonal (unit diagonal), 1/D on it.
    for (int i = 0; i < m; ++i)
      for (int j = 0; j <= i; ++j) {
        double s = 0.0;
        for (int k = 0; k <= j; ++k) {
          const double li = k == i ? 1.0 : a[i][k], lj = k == j ? 1.0 : a[j][k];
          s += li * lj / a[k][k];
        }
        EXPECT_NEAR(s, original[i][j], 1e-10) << m << ": " << i << "," << j;
      }
  }
}

}  // namespace

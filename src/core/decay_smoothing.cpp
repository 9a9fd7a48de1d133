#include "core/decay_smoothing.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "core/globals.h"
#include "core/interpolation.h"
#include "core/linear_algebra.h"
#include "core/services.h"

namespace {

// The Chebyshev basis of one curve. The data rows of the design matrix are
// the polynomials at the points, T_k(u_j); they are kept for k up to 2K - 2
// because the product rule T_a T_b = (T_(a+b) + T_|a-b|) / 2 turns every
// weighted normal matrix sum_j w_j^2 T_a(u_j) T_b(u_j) into 2K - 1 sums of
// one polynomial each. The roughness rows (second differences of T_m over
// point triples) enter only through their fixed normal matrix.
struct Basis {
  int n = 0;      // data points
  int K = 0;      // coefficients at most
  int kMax = 0;   // polynomials kept: 2K - 1
  std::vector<double> byPoint;  // n x kMax: T_k(u_j) at [j * kMax + k]
  std::vector<double> byOrder;  // kMax x n: the same at [k * n + j]
  std::vector<double> rough;    // (n - 2) x K roughness rows
  arofdoubleM u;
};

double Chebyshev(int m, double u) { return std::cos(m * std::acos(std::clamp(u, -1.0, 1.0))); }

Basis BuildBasis(const arofdoubleM& x, int K) {
  Basis b;
  b.n = static_cast<int>(x.size());
  b.K = K;
  b.kMax = 2 * K - 1;
  const auto [lo, hi] = std::minmax_element(x.begin(), x.end());
  const double span = *hi - *lo;
  b.u.resize(b.n);
  for (int j = 0; j < b.n; ++j) b.u[j] = (x[j] - *lo) / span * 1.8 - 0.9;
  b.byPoint.resize(static_cast<size_t>(b.n) * b.kMax);
  b.byOrder.resize(b.byPoint.size());
  for (int j = 0; j < b.n; ++j)
    for (int k = 0; k < b.kMax; ++k) {
      const double t = Chebyshev(k, b.u[j]);
      b.byPoint[static_cast<size_t>(j) * b.kMax + k] = t;
      b.byOrder[static_cast<size_t>(k) * b.n + j] = t;
    }
  // Roughness rows: the second difference over the next three points whose
  // abscissas increase strictly, walking forward from point i.
  b.rough.assign(static_cast<size_t>(std::max(0, b.n - 2)) * K, 0.0);
  for (int i = 0; i + 2 < b.n; ++i) {
    int idx[3] = {i, -1, -1};
    int taken = 1;
    for (int j = i + 1; j < b.n && taken < 3; ++j)
      if (b.u[j] > b.u[idx[taken - 1]]) idx[taken++] = j;
    if (taken < 3) continue;
    const double u0 = b.u[idx[0]], u1 = b.u[idx[1]], u2 = b.u[idx[2]];
    const double* t0 = &b.byPoint[static_cast<size_t>(idx[0]) * b.kMax];
    const double* t1 = &b.byPoint[static_cast<size_t>(idx[1]) * b.kMax];
    const double* t2 = &b.byPoint[static_cast<size_t>(idx[2]) * b.kMax];
    for (int m = 0; m < K; ++m) {
      const double f0 = t0[m], f1 = t1[m], f2 = t2[m];
      b.rough[static_cast<size_t>(i) * K + m] =
          ((f2 - f1) / std::fabs(u2 - u1) - (f1 - f0) / std::fabs(u1 - u0)) * std::fabs(u2 - u0);
    }
  }
  return b;
}

// Square-root-free Cholesky A = L D L^T of the upper triangle of a flat
// row-major m x m matrix (the lower triangle is not read), then the solution
// of A x = g. On return the strict upper triangle holds L^T and d the
// diagonal D. The factorisation works on whole trailing rows so that its
// inner loops run over contiguous memory.
void SolveLDLFlat(double* a, int m, const double* g, double* x, double* d) {
  // Pivots are taken two at a time: the second pivot row is brought up to
  // date first, then both update the trailing rows in one pass, which halves
  // the loads and stores of the trailing matrix.
  int k = 0;
  for (; k + 1 < m; k += 2) {
    double* ak = a + static_cast<size_t>(k) * m;
    double* a1 = ak + m;
    const double dk = ak[k], inv = 1.0 / dk;
    const double f = ak[k + 1] * inv;
    for (int j = k + 1; j < m; ++j) a1[j] -= f * ak[j];
    const double dk1 = a1[k + 1], inv1 = 1.0 / dk1;
    d[k] = dk;
    d[k + 1] = dk1;
    for (int i = k + 2; i < m; ++i) {
      const double f0 = ak[i] * inv, f1 = a1[i] * inv1;
      double* __restrict ai = a + static_cast<size_t>(i) * m;
      for (int j = i; j < m; ++j) ai[j] -= f0 * ak[j] + f1 * a1[j];
    }
    for (int i = k + 1; i < m; ++i) ak[i] *= inv;
    for (int i = k + 2; i < m; ++i) a1[i] *= inv1;
  }
  if (k < m) d[k] = a[static_cast<size_t>(k) * m + k];
  std::copy(g, g + m, x);
  for (int k = 0; k < m; ++k) {
    const double* ak = a + static_cast<size_t>(k) * m;
    const double xk = x[k];
    for (int i = k + 1; i < m; ++i) x[i] -= ak[i] * xk;
  }
  for (int i = 0; i < m; ++i) x[i] /= d[i];
  for (int i = m - 1; i >= 0; --i) {
    const double* ai = a + static_cast<size_t>(i) * m;
    double s = x[i];
    for (int k = i + 1; k < m; ++k) s -= ai[k] * x[k];
    x[i] = s;
  }
}

// The roughness rows enter every iteration with fixed weights: their part of
// the normal matrix, sum over the rows of W^2 b b^T, is made once per curve
// (K x K, full; a fit with m coefficients uses its leading m x m block), and
// their part of the gradient is that matrix times the coefficients.
std::vector<double> RoughnessGram(const Basis& b, double lambda) {
  const int n = b.n, K = b.K;
  std::vector<double> G(static_cast<size_t>(K) * K, 0.0);
  for (int i = 0; i + 2 < n; ++i) {
    const double W = lambda * (1.0 + 3.0 * (b.u[i] + 0.9) / 1.8);
    const double w2 = W * W;
    const double* row = &b.rough[static_cast<size_t>(i) * K];
    for (int a = 0; a < K; ++a) {
      const double ra = row[a] * w2;
      double* Ga = &G[static_cast<size_t>(a) * K];
      for (int q = a; q < K; ++q) Ga[q] += ra * row[q];
    }
  }
  for (int a = 0; a < K; ++a)
    for (int q = a + 1; q < K; ++q) G[static_cast<size_t>(q) * K + a] = G[static_cast<size_t>(a) * K + q];
  return G;
}

// Robust weights of residuals e into rho (n entries); see ResidualWeights.
// root is work space of n entries. The loops run without branches so that
// they vectorise: a residual of exactly 0 gets the weight 0 and then adds
// exact zeros to every sum.
void ResidualWeightsInto(const double* e, size_t n, double eps, double* rho, double* root) {
  double su = 0.0;
  int N = 0;
  for (size_t j = 0; j < n; ++j) rho[j] = e[j] != 0.0 ? std::sqrt(1.0 / (std::fabs(e[j]) + eps)) : 0.0;
  for (size_t j = 0; j < n; ++j) {
    su += rho[j];
    N += e[j] != 0.0;
  }
  if (N == 0 || su <= 0.0) return;
  for (size_t j = 0; j < n; ++j) rho[j] = rho[j] * N / su;
  for (size_t j = 0; j < n; ++j) root[j] = std::sqrt(rho[j]);
  double num = 0.0, den = 0.0;
  for (size_t j = 0; j < n; ++j) {
    num += root[j] * std::fabs(e[j]);
    den += std::sqrt(root[j]) * std::sqrt(std::fabs(e[j]));
  }
  if (den <= 0.0) return;
  const double ratio = num / den;
  for (size_t j = 0; j < n; ++j) {
    const double a = std::fabs(e[j]), cap = root[j] / (a != 0.0 ? a : 1.0) * ratio;
    rho[j] = a != 0.0 ? std::min(rho[j], cap) : 0.0;
  }
}

// Work space of the fits of one curve, sized once.
struct FitWork {
  arofdoubleM W, w, c, p, r, e, rho, root, g, delta, d, s;
  std::vector<double> A;
  FitWork(int n, int K)
      : W(n), w(n), c(K), p(n), r(n), e(n), rho(n), root(n), g(K), delta(K), d(K), s(2 * K - 1),
        A(static_cast<size_t>(K) * K) {}
};

// One damped, re-weighted fit with m coefficients; returns the misfit of the
// best iterate and its data-row prediction in `fitted`.
double PenalizedRobustFit(const Basis& b, const std::vector<double>& G, int m, const arofdoubleM& y,
                          const arofdoubleM* mask, arofdoubleM& fitted, FitWork& ws) {
  const int n = b.n, K = b.K, kp = b.kMax, ks = 2 * m - 1;
  double* const W = ws.W.data();
  double* const w = ws.w.data();
  double* const c = ws.c.data();
  double* const p = ws.p.data();
  double* const r = ws.r.data();
  double* const e = ws.e.data();
  double* const g = ws.g.data();
  double* const s = ws.s.data();
  double* const A = ws.A.data();
  for (int j = 0; j < n; ++j) {
    W[j] = 1.0;
    if (mask && j < static_cast<int>(mask->size()) && (*mask)[j] == 0.0) W[j] *= 0.01;
    w[j] = W[j];
    p[j] = 0.0;
  }
  std::fill(c, c + m, 0.0);
  double best = 1e30, damping = 0.0, step1 = 0.0;
  fitted.assign(y.begin(), y.begin() + n);
  for (int it = 1;; ++it) {
    double misfit = 0.0;
    for (int j = 0; j < n; ++j) {
      r[j] = (p[j] - y[j]) * w[j];
      misfit += r[j] * r[j];
    }
    if (misfit < best) {
      best = misfit;
      std::copy(p, p + n, fitted.begin());
    }
    // The data part of the normal matrix from the sums s_k = sum_j w_j^2
    // T_k(u_j), and the gradient: roughness part G c, data part T^T (w r).
    std::fill(s, s + ks, 0.0);
    std::fill(g, g + m, 0.0);
    // Two points per pass over the sums: half the loads and stores of s, g.
    int j = 0;
    for (; j + 1 < n; j += 2) {
      const double* __restrict t = &b.byPoint[static_cast<size_t>(j) * kp];
      const double* __restrict t1 = t + kp;
      const double w2 = w[j] * w[j], wr = w[j] * r[j];
      const double w21 = w[j + 1] * w[j + 1], wr1 = w[j + 1] * r[j + 1];
      for (int k = 0; k < ks; ++k) s[k] += w2 * t[k] + w21 * t1[k];
      for (int a = 0; a < m; ++a) g[a] += t[a] * wr + t1[a] * wr1;
    }
    if (j < n) {
      const double* __restrict t = &b.byPoint[static_cast<size_t>(j) * kp];
      const double w2 = w[j] * w[j], wr = w[j] * r[j];
      for (int k = 0; k < ks; ++k) s[k] += w2 * t[k];
      for (int a = 0; a < m; ++a) g[a] += t[a] * wr;
    }
    for (int q = 0; q < m; ++q) {
      const double* __restrict Gq = &G[static_cast<size_t>(q) * K];
      const double cq = c[q];
      for (int a = 0; a < m; ++a) g[a] += Gq[a] * cq;
    }
    for (int a = 0; a < m; ++a) {
      const double* Ga = &G[static_cast<size_t>(a) * K];
      double* __restrict Aa = A + static_cast<size_t>(a) * m;
      for (int q = a; q < m; ++q) Aa[q] = Ga[q] + 0.5 * (s[a + q] + s[q - a]);
    }
    if (it == 1) {
      double sum = 0.0;
      for (int a = 0; a < m; ++a)
        if (A[static_cast<size_t>(a) * m + a] != 0.0) sum += std::log(A[static_cast<size_t>(a) * m + a]);
      damping = 10.0 * std::exp(sum / m);
    }
    for (int a = 0; a < m; ++a) A[static_cast<size_t>(a) * m + a] += damping;
    if (it < 20) damping /= 1.5;
    SolveLDLFlat(A, m, g, ws.delta.data(), ws.d.data());
    double step = 0.0;
    for (int a = 0; a < m; ++a) {
      c[a] -= ws.delta[a];
      step += ws.delta[a] * ws.delta[a];
    }
    std::fill(p, p + n, 0.0);
    for (int a = 0; a < m; ++a) {
      const double* __restrict t = &b.byOrder[static_cast<size_t>(a) * n];
      const double ca = c[a];
      for (int j = 0; j < n; ++j) p[j] += ca * t[j];
    }
    for (int j = 0; j < n; ++j) e[j] = std::fabs(p[j] - y[j]) * W[j];
    ResidualWeightsInto(e, n, 0.001, ws.rho.data(), ws.root.data());
    for (int j = 0; j < n; ++j) w[j] = ws.rho[j] * W[j];
    if (it == 1) step1 = step;
    if (it >= 50 || (it > 10 && step < 1e-6 * step1) || !std::isfinite(step)) break;
  }
  return best;
}

// The transform of one smoothing call: mode 0 linear, 1 logarithm, 2 signed
// logarithm; the sign multiplies the value first.
struct ValueTransform {
  int mode = 0;
  double sign = 1.0;
  double scale = 1.0;
  double Forward(double v) const {
    if (mode == 1) return std::log(sign * v);
    if (mode == 2) return SignedLog(sign * v, scale);
    return v / scale;
  }
  double Inverse(double y) const {
    if (mode == 1) return sign * std::exp(y);
    if (mode == 2) return sign * SignedLogInverse(y, scale);
    return y * scale;
  }
};

ValueTransform DecayTransform(const arofdoubleM& times, const arofdoubleM& values, double scaleFactor) {
  ValueTransform t;
  if (values.empty()) return t;
  const auto [mn, mx] = std::minmax_element(values.begin(), values.end());
  if (*mn < 0 && *mx < 0) {
    t.mode = 1;
    t.sign = -1.0;
  } else if (*mn > 0) {
    t.mode = 1;
  } else {
    t.mode = 2;
    t.scale = AutoSignedLogScale(times, values, 0.9) * scaleFactor;
  }
  return t;
}

double Trend(const std::array<double, 3>& c, double x, double x0) {
  const double d = x - x0;
  return c[0] + c[1] * d + c[2] * d * d;
}

double SignOf(double v) { return v < 0 ? -1.0 : v > 0 ? 1.0 : 0.0; }

// One collected point of SmoothDecays.
struct DecayPoint {
  double value, time, group;
  int station, channel;
};

// Per channel the representative of its channel group (sweep), or
// MissingValue for a channel that belongs to none. Groups are the distinct
// currents (relative tolerance 0.01) in channel order; a channel belongs to a
// group when its current equals the group's first current exactly.
arofdoubleM ChannelGroups(const ProfileData& prof, arofdoubleM& groups) {
  const size_t C = prof.Times.size();
  groups.clear();
  arofdoubleM of(C, MissingValue);
  if (prof.Currents.empty()) {
    groups.push_back(0.0);
    std::fill(of.begin(), of.end(), 0.0);
    return of;
  }
  for (size_t c = 0; c < C && c < prof.Currents.size(); ++c) {
    const double v = prof.Currents[c];
    bool found = false;
    for (double g : groups)
      if (std::fabs(g - v) / (std::max(std::fabs(g), 0.01) + 1e-25) < 0.01) found = true;
    if (!found) groups.push_back(v);
  }
  for (size_t c = 0; c < C && c < prof.Currents.size(); ++c)
    for (double g : groups)
      if (prof.Currents[c] == g) of[c] = g;
  return of;
}

// The sign each point of a curve that may cross zero once should keep.
arofdoubleM CrossZeroSigns(const arofdoubleM& v) {
  const int n = static_cast<int>(v.size());
  double ref = 0.0;
  for (double x : v)
    if (x != 0.0) {
      ref = SignOf(x);
      break;
    }
  if (ref == 0.0) ref = 1.0;
  arofdoubleM signs(n, ref);
  bool changes = false;
  for (double x : v)
    if (x != 0.0 && SignOf(x) != ref) changes = true;
  if (!changes || n < 4) return signs;
  const int h2 = (n - 1) / 2;
  double first = 0.0, last = 0.0;
  for (int i = 0; i < h2; ++i) {
    first += std::fabs(v[i]);
    last += std::fabs(v[n - 1 - i]);
  }
  const double q = h2 > 0 && last > 0 ? first / last : 1.0;
  arofdoubleM D(n);
  double C = 0.0;
  for (int j = 0; j < n; ++j) {
    if (j > 0) C += std::fabs(v[j] - v[j - 1]);
    D[j] = C - (v[n - 1] - v[j]) * q;
  }
  for (int V = 0; V <= n - 3; ++V)
    if (SignOf(D[V + 1]) != SignOf(D[V]) && SignOf(D[V + 2]) != SignOf(D[V])) {
      if (V <= n - 4)
        for (int j = V + 1; j < n; ++j) signs[j] = -ref;
      break;
    }
  return signs;
}

}  // namespace

arofdoubleM ResidualWeights(const arofdoubleM& e, double eps) {
  arofdoubleM rho(e.size()), root(e.size());
  ResidualWeightsInto(e.data(), e.size(), eps, rho.data(), root.data());
  return rho;
}

arofdoubleM SolveLDL(ararofdoubleM& a, const arofdoubleM& g) {
  const int m = static_cast<int>(g.size());
  std::vector<double> flat(static_cast<size_t>(m) * m);
  for (int i = 0; i < m; ++i) std::copy(a[i].begin(), a[i].begin() + m, flat.begin() + static_cast<size_t>(i) * m);
  arofdoubleM x(m), d(m);
  SolveLDLFlat(flat.data(), m, g.data(), x.data(), d.data());
  // The factors replace the matrix: L below the diagonal, 1/D on it.
  for (int i = 0; i < m; ++i) {
    for (int k = 0; k < i; ++k) a[i][k] = flat[static_cast<size_t>(k) * m + i];
    a[i][i] = 1.0 / d[i];
  }
  return x;
}

std::array<double, 3> RobustQuadraticTrend(const arofdoubleM& x, const arofdoubleM& y) {
  std::array<double, 3> c{0.0, 0.0, 0.0};  // c0, c1, c2
  const size_t n = std::min(x.size(), y.size());
  if (n == 0) return c;
  arofdoubleM w(n, 1.0), f(n, 0.0), xs(n);
  for (size_t j = 0; j < n; ++j) xs[j] = x[j] - x[0];
  for (int pass = 0; pass <= 20; ++pass) {
    const bool quadratic = pass >= 7;
    ararofdoubleM A(3, arofdoubleM(3, 0.0));
    arofdoubleM b(3, 0.0);
    for (size_t j = 0; j < n; ++j) {
      const double col[3] = {xs[j], 1.0, quadratic ? xs[j] * xs[j] : 0.0};
      const double w2 = w[j] * w[j], res = y[j] - f[j];
      for (int a = 0; a < 3; ++a) {
        b[a] += w2 * res * col[a];
        for (int q = 0; q < 3; ++q) A[a][q] += w2 * col[a] * col[q];
      }
    }
    arofdoubleM d;
    SolveSVD(A, b, 1e-12, d);
    c[1] += d[0];
    c[0] += d[1];
    c[2] += d[2];
    for (size_t j = 0; j < n; ++j) {
      f[j] = c[0] + c[1] * xs[j] + c[2] * xs[j] * xs[j];
      w[j] = 1.0 / std::sqrt(std::fabs(y[j] - f[j]) + 0.001);
    }
  }
  return c;
}

double AutoSignedLogScale(const arofdoubleM& times, const arofdoubleM& values, double threshold) {
  const size_t n = std::min(times.size(), values.size());
  double mn = 0.0, mx = 0.0, smallest = 0.0;
  for (size_t i = 0; i < n; ++i) {
    mn = i == 0 ? values[i] : std::min(mn, values[i]);
    mx = i == 0 ? values[i] : std::max(mx, values[i]);
    const double a = std::fabs(values[i]);
    if (a > 0 && (smallest == 0.0 || a < smallest)) smallest = a;
  }
  // A: the mean of the up to four largest distinct magnitudes.
  double A = 0.0, previous = 1e30;
  int picks = 0;
  for (int k = 0; k < 4; ++k) {
    double pick = 0.0;
    for (size_t i = 0; i < n; ++i) {
      const double a = std::fabs(values[i]);
      if (a < previous && a > pick) pick = a;
    }
    if (pick == 0.0) break;
    A += pick;
    ++picks;
    previous = pick;
  }
  A = picks > 0 ? A / picks : std::max(std::fabs(mn), std::fabs(mx));
  // Nothing but zeros: any positive scale maps them alike.
  const double fallback = smallest > 0 ? smallest : (A > 0 ? A : 1.0);
  if (!(A > 0)) return fallback;
  arofdoubleM f0(100), f8(100), s(100);
  for (int k = 0; k < 100; ++k) {
    s[k] = A / std::ldexp(1.0, k);
    double same = 0.0, chg = 0.0;
    int nSame = 0, nChg = 0;
    for (size_t i = 0; i + 1 < n; ++i) {
      if (!(times[i] < times[i + 1])) continue;
      const double d = std::fabs(SignedLog(values[i], s[k]) - SignedLog(values[i + 1], s[k]));
      if (values[i] != 0.0 && values[i + 1] != 0.0 && SignOf(values[i]) == SignOf(values[i + 1])) {
        same += d;
        ++nSame;
      } else {
        chg += d;
        ++nChg;
      }
    }
    // Without pairs of both kinds there is nothing to balance.
    if (nSame == 0 || nChg == 0) return fallback;
    f0[k] = same / nChg;
    f8[k] = chg / nSame;
  }
  const double norm = f0[99];
  if (!(norm > 0)) return fallback;
  double result = 0.0;
  for (int k = 0; k < 100; ++k) {
    const double a = f0[k] / norm, b = f8[k] / norm;
    if (b != 0.0 && std::fabs(a / b) > threshold) {
      result = s[k];
      if (std::fabs(a) >= threshold) break;
    }
  }
  return result > 0 ? result : fallback;
}

arofdoubleM ChebyshevFit(const arofdoubleM& x, const arofdoubleM& y, const arofdoubleM* mask, double lambda) {
  const int n = static_cast<int>(std::min(x.size(), y.size()));
  if (n < 2) return y;
  const auto [lo, hi] = std::minmax_element(x.begin(), x.begin() + n);
  // All points at one abscissa: there is no curve to fit.
  if (!(*hi > *lo)) return y;
  const int K = std::max(4, std::min(35, n - 1));
  const Basis b = BuildBasis(arofdoubleM(x.begin(), x.begin() + n), K);
  const std::vector<double> G = RoughnessGram(b, lambda);
  arofdoubleM best(y.begin(), y.begin() + n), fitted;
  FitWork work(n, K);
  double bestMisfit = 1e10;
  for (int m = std::max(1, K - 4); m <= K; ++m) {
    const double misfit = PenalizedRobustFit(b, G, m, y, mask, fitted, work);
    if (misfit < bestMisfit) {
      bestMisfit = misfit;
      best = fitted;
    }
  }
  return best;
}

arofdoubleM SmoothCurve(const arofdoubleM& x, const arofdoubleM& y, const arofdoubleM* mask, double lambda) {
  if (y.empty()) return y;
  const auto [mn, mx] = std::minmax_element(y.begin(), y.end());
  const double lo = *mn, hi = *mx, margin = 0.2 * (hi - lo);
  arofdoubleM f = ChebyshevFit(x, y, mask, lambda);
  for (double& v : f) v = std::clamp(v, lo - margin, hi + margin);
  return f;
}

void SmoothDecays(po& P, int Station, int Component, int HalfWindow, bool CrossZero, bool Joint, double Lambda) {
  ProfileData& prof = P.Profile;
  auto& stations = prof.Stations;
  const int ns = static_cast<int>(stations.size());
  if (Station < 0 || Station >= ns || Component < 0 || Component > 1) return;
  arofdoubleM groups;
  const arofdoubleM groupOf = ChannelGroups(prof, groups);
  if (HalfWindow > 0) Joint = true;
  const int C = static_cast<int>(prof.Times.size());
  ararofdoubleM& rows = stations[Station].Data[Component];
  for (size_t r = 0; r < rows.size(); ++r) {
    // 1. The collection of the window.
    std::vector<DecayPoint> pts;
    for (int w = std::max(0, Station - HalfWindow); w <= std::min(ns - 1, Station + HalfWindow); ++w) {
      const ararofdoubleM& d = stations[w].Data[Component];
      if (r >= d.size()) continue;
      for (int c = 0; c < C && c < static_cast<int>(d[r].size()); ++c)
        if (d[r][c] != MissingValue && groupOf[c] != MissingValue)
          pts.push_back({d[r][c], prof.Times[c], groupOf[c], w, c});
    }
    arofdoubleM values(pts.size()), times(pts.size());
    for (size_t i = 0; i < pts.size(); ++i) values[i] = pts[i].value, times[i] = pts[i].time;
    arofdoubleM signs(pts.size(), 1.0);
    if (CrossZero && !pts.empty()) {
      signs = CrossZeroSigns(values);
      for (double& v : values) v = std::fabs(v);
    }
    // 2. The value transform and the trend of the whole collection.
    ValueTransform tf;
    std::array<double, 3> trend{0.0, 0.0, 0.0};
    double x0 = pts.empty() ? 0.0 : std::log(pts[0].time);
    if (TimeDomain) {
      tf = DecayTransform(times, values, 1.0);
      arofdoubleM lx(pts.size()), ty(pts.size());
      for (size_t i = 0; i < pts.size(); ++i) lx[i] = std::log(times[i]), ty[i] = tf.Forward(values[i]);
      trend = RobustQuadraticTrend(lx, ty);
    } else if (!values.empty()) {
      const auto [mn, mx] = std::minmax_element(values.begin(), values.end());
      if (Component == 0 && *mn > 0) {
        tf.mode = 1;
      } else if (Component == 0) {
        // A magnitude that is not positive everywhere has no logarithm.
        tf = DecayTransform(times, values, 1.0);
      } else {
        tf.scale = *mx > *mn ? *mx - *mn : 1.0;
      }
    }
    auto writeBack = [&](size_t i, double v) {
      rows[r][pts[i].channel] = v * signs[i];
    };
    if (Joint) {
      arofdoubleM lx, ty;
      std::vector<size_t> order;
      for (int w = std::max(0, Station - HalfWindow); w <= std::min(ns - 1, Station + HalfWindow); ++w)
        for (double g : groups)
          for (size_t i = 0; i < pts.size(); ++i)
            if (pts[i].station == w && pts[i].group == g) {
              order.push_back(i);
              lx.push_back(std::log(pts[i].time));
              ty.push_back(tf.Forward(values[i]) - Trend(trend, lx.back(), x0));
            }
      // A receiver without any value in the window ends the call.
      if (order.empty()) return;
      const arofdoubleM f = SmoothCurve(lx, ty, nullptr, Lambda);
      for (size_t k = 0; k < order.size(); ++k) {
        const size_t i = order[k];
        if (pts[i].station == Station) writeBack(i, tf.Inverse(f[k] + Trend(trend, lx[k], x0)));
      }
    } else {
      for (double g : groups) {
        std::vector<size_t> idx;
        for (size_t i = 0; i < pts.size(); ++i)
          if (pts[i].station == Station && pts[i].group == g) idx.push_back(i);
        if (idx.size() < 6) {
          for (size_t i : idx) writeBack(i, values[i]);
          continue;
        }
        const double gx0 = std::log(pts[idx[0]].time);
        arofdoubleM lx(idx.size()), ty(idx.size());
        for (size_t k = 0; k < idx.size(); ++k) {
          lx[k] = std::log(pts[idx[k]].time);
          ty[k] = tf.Forward(values[idx[k]]) - Trend(trend, lx[k], gx0);
        }
        const arofdoubleM f = SmoothCurve(lx, ty, nullptr, Lambda);
        for (size_t k = 0; k < idx.size(); ++k) writeBack(idx[k], tf.Inverse(f[k] + Trend(trend, lx[k], gx0)));
      }
    }
  }
}

arofcomplexM PrepareDecay(arofdoubleM& values, arofdoubleM& times, arofintM& sweeps, arofdoubleM* mask,
                          double lambda) {
  const size_t n0 = std::min({values.size(), times.size(), sweeps.size()});
  // Missing readings take no part.
  std::vector<size_t> keep;
  for (size_t i = 0; i < n0; ++i)
    if (values[i] != MissingValue && times[i] > 0) keep.push_back(i);
  std::stable_sort(keep.begin(), keep.end(), [&](size_t a, size_t b) {
    if (sweeps[a] != sweeps[b]) return sweeps[a] < sweeps[b];
    return times[a] < times[b];
  });
  auto pick = [&](auto& arr) {
    std::remove_reference_t<decltype(arr)> out;
    for (size_t i : keep) out.push_back(arr[i]);
    arr = std::move(out);
  };
  pick(values);
  pick(times);
  pick(sweeps);
  if (mask && mask->size() >= n0) pick(*mask);
  const size_t n = values.size();
  arofcomplexM result;
  if (n == 0) return result;
  if (MenuChecks.SetAbsoluteDataOnLoad)
    for (double& v : values) v = std::fabs(v);
  arofdoubleM distinct;
  arofintM firstOf;
  for (size_t i = 0; i < n; ++i) {
    bool found = false;
    for (double t : distinct)
      if (std::fabs(t - times[i]) <= 1e-10 * std::max(std::fabs(t), std::fabs(times[i]))) found = true;
    if (!found) {
      distinct.push_back(times[i]);
      firstOf.push_back(static_cast<int>(i));
    }
  }
  const ValueTransform tf = DecayTransform(times, values, 0.1);
  arofdoubleM lx(n), ty(n);
  for (size_t i = 0; i < n; ++i) lx[i] = std::log(times[i]), ty[i] = tf.Forward(values[i]);
  const auto trend = RobustQuadraticTrend(lx, ty);
  for (size_t i = 0; i < n; ++i) ty[i] -= Trend(trend, lx[i], lx[0]);
  const arofdoubleM* m = mask && mask->size() == n ? mask : nullptr;
  const arofdoubleM f = SmoothCurve(lx, ty, m, lambda);
  for (size_t k = 0; k < distinct.size(); ++k) {
    const int i = firstOf[k];
    result.push_back({distinct[k], tf.Inverse(f[i] + Trend(trend, lx[i], lx[0]))});
  }
  return result;
}

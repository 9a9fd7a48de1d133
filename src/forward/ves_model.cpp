/*
 * Computes apparent resistivities of a layered earth, and their derivatives by layer, from the
 * potentials between electrode pairs. DesignFilter builds the filter matrix once, DistanceWeights
 * turns it into weights for one distance, and a potential is then a weighted sum of the
 * resistivity transform at the 90 abscissas. Records point into the shared distance cache by
 * index, so that response and sensitivities reuse the same weights. PrepareVesRecords must run
 * first, because both read the distances and factors it sets, and it also fixes the record order
 * that their results follow.
 */
#include "forward/ves_model.h"

#include <libalglib/linalg.h>

#include <algorithm>
#include <cmath>
#include <numbers>

aroffloatM VesAbscissas;
araroffloatM VesFilterMatrix;
// Grows in step with VesDistanceWeights: entry e of one belongs to entry e of the other. Entries
// are only appended here, so indexes stored in records stay valid.
arofdoubleM VesDistances;
araroffloatM VesDistanceWeights;

namespace {

constexpr int kAbscissaCount = 90;
// Stands for a missing electrode. It lies above the 1e10 limit in DistanceIndex, and its
// reciprocal is negligible in the geometric factor.
constexpr double kNoDistance = 1e30;
constexpr double kTwoPi = 2.0 * std::numbers::pi;


// Samples 90 basis functions q exp(-q^2), with q = x[i] / x[j], at the abscissas and inverts that
// matrix through its singular values. Filled abscissas mark the design as done, so they are stored
// last.
void DesignFilter() {
  if (!VesAbscissas.empty()) return;
  const int n = kAbscissaCount;
  aroffloatM x(n);
  for (int i = 0; i < n; ++i) x[i] = 1e-8L * std::pow(1e11L, static_cast<long double>(i) / (n - 1));
  alglib::real_2d_array b;
  b.setlength(n, n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const double q = static_cast<double>(x[i] / x[j]);
      b(i, j) = q * std::exp(-q * q);
    }
  alglib::real_1d_array s;
  alglib::real_2d_array u, vt;
  alglib::rmatrixsvd(b, n, n, 2, 2, 2, s, u, vt);
  const double smax = s[0];
  aroffloatM inv(n);
  // Singular values below 1e-12 of the largest are dropped instead of inverted, since their huge
  // reciprocals would magnify rounding errors.
  for (int k = 0; k < n; ++k) inv[k] = s[k] < 1e-12 * smax ? 0.0L : 1.0L / s[k];
  araroffloatM f(n, aroffloatM(n));
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      long double sum = 0;
      for (int k = 0; k < n; ++k) sum += static_cast<long double>(vt(k, i)) * inv[k] * u(j, k);
      f[i][j] = sum;
    }
  VesFilterMatrix = std::move(f);
  VesAbscissas = std::move(x);
}

// Needs DesignFilter to have run. Each g[j] is the exact Hankel transform (order 0) of basis
// function j at distance r; multiplying by the pseudo-inverse moves the weights from basis
// functions to kernel samples.
aroffloatM DistanceWeights(double r) {
  const int n = kAbscissaCount;
  aroffloatM g(n), w(n, 0.0L);
  const long double rl = r;
  for (int j = 0; j < n; ++j) {
    const long double x = VesAbscissas[j];
    g[j] = x * std::exp(-x * x * rl * rl / 4) / 2;
  }
  for (int i = 0; i < n; ++i) {
    long double sum = 0;
    for (int j = 0; j < n; ++j) sum += g[j] * VesFilterMatrix[j][i];
    w[i] = sum;
  }
  return w;
}

// Index of the distance in the cache, appending it (with its weights) when new.
int DistanceIndex(double r, int current) {
  // Far or missing electrodes get no entry; Pair then counts them as zero potential.
  if (r >= 1e10) return -1;
  // The index kept from an earlier call is tried first, which saves the search when the distance
  // is unchanged.
  if (current >= 0 && current < static_cast<int>(VesDistances.size()) && VesDistances[current] == r)
    return current;
  const auto it = std::find(VesDistances.begin(), VesDistances.end(), r);
  if (it != VesDistances.end()) return static_cast<int>(it - VesDistances.begin());
  VesDistances.push_back(r);
  VesDistanceWeights.push_back(DistanceWeights(r));
  return static_cast<int>(VesDistances.size()) - 1;
}

void PrepareDistanceEntries(vesdata& records) {
  DesignFilter();
  for (VesRecord& rec : records) {
    rec.IndexAM = DistanceIndex(rec.DistAM, rec.IndexAM);
    rec.IndexAN = DistanceIndex(rec.DistAN, rec.IndexAN);
    rec.IndexBM = DistanceIndex(rec.DistBM, rec.IndexBM);
    rec.IndexBN = DistanceIndex(rec.DistBN, rec.IndexBN);
  }
}

// Distance entries used by the records, each once.
arofintM UsedEntries(const vesdata& records) {
  arofboolM used(VesDistances.size(), 0);
  for (const VesRecord& rec : records)
    for (int idx : {rec.IndexAM, rec.IndexAN, rec.IndexBM, rec.IndexBN})
      if (idx >= 0) used[idx] = 1;
  arofintM list;
  for (size_t i = 0; i < used.size(); ++i)
    if (used[i]) list.push_back(static_cast<int>(i));
  return list;
}

double Pair(const arofdoubleM& values, int idx) { return idx >= 0 ? values[idx] : 0.0; }

double Bracket(const arofdoubleM& v, const VesRecord& rec) {
  return Pair(v, rec.IndexAM) - Pair(v, rec.IndexAN) - Pair(v, rec.IndexBM) + Pair(v, rec.IndexBN);
}

double Distance(double p, double q) {
  return (p == MissingValue || q == MissingValue) ? kNoDistance : std::fabs(p - q);
}

}  // namespace

double VesTanh(double x) {
  if (x > 40) return 1.0;
  // Without this cut, exp(-2 * x) would overflow for strongly negative x and the quotient would be
  // infinity over infinity.
  if (x < -40) return -1.0;
  const double e = std::exp(-2 * x);
  return (1 - e) / (1 + e);
}

// Works upwards from the bottom layer, whose transform is its own resistivity. For resistivities
// 100 over 10, a thick top layer (th = 1) gives (10 + 100) / (1 + 0.1) = 100, and a vanishing one
// (th = 0) gives 10.
double VesResistivityTransform(const arofdoubleM& rho, const arofdoubleM& h, double lambda) {
  const size_t n = VesMtLayerCount(rho, h);
  if (n == 0) return 0.0;
  double t = rho[n - 1];
  for (size_t i = n - 1; i-- > 0;) {
    const double th = VesTanh(lambda * h[i]);
    t = (t + th * rho[i]) / (1 + th * t / rho[i]);
  }
  return t;
}

// Filters only the difference from rho[0], which fades at large wavenumbers, and adds the uniform
// part exactly as rho[0] / r. Needs at least one layer and a distance above zero; the weights are
// not cached.
double VesPotential(const arofdoubleM& rho, const arofdoubleM& h, double r) {
  DesignFilter();
  const aroffloatM w = DistanceWeights(r);
  long double sum = 0;
  for (int i = 0; i < kAbscissaCount; ++i)
    sum += w[i] * (VesResistivityTransform(rho, h, static_cast<double>(VesAbscissas[i])) - rho[0]);
  return static_cast<double>((sum + rho[0] / r) / kTwoPi);
}

void PrepareVesRecords(vesdata& Records) {
  for (VesRecord& rec : Records) {
    // A negative factor means M and N were given the other way round; one
    // exchange flips the sign of the bracket, so it is done at most once.
    for (int pass = 0; pass < 2; ++pass) {
      rec.MN = (rec.PosM != MissingValue && rec.PosN != MissingValue) ? std::fabs(rec.PosN - rec.PosM) : 0.0;
      rec.DistAM = Distance(rec.PosA, rec.PosM);
      rec.DistAN = Distance(rec.PosA, rec.PosN);
      rec.DistBM = Distance(rec.PosB, rec.PosM);
      rec.DistBN = Distance(rec.PosB, rec.PosN);
      // For A, B at -10, 10 and M, N at -1, 1 the bracket is 2 (1/9 - 1/11) = 0.0404, so the
      // factor is about 155.5.
      rec.GeomFactor = kTwoPi / (1 / rec.DistAM - 1 / rec.DistAN - 1 / rec.DistBM + 1 / rec.DistBN);
      if (!(rec.GeomFactor < 0) || pass == 1) break;
      std::swap(rec.PosM, rec.PosN);
    }
  }
  std::stable_sort(Records.begin(), Records.end(), [](const VesRecord& a, const VesRecord& b) {
    if (a.MN != b.MN) return a.MN < b.MN;
    return a.HalfAB < b.HalfAB;
  });
}

void VesForwardResponse(const arofdoubleM& Resistivities, const arofdoubleM& Thicknesses, vesdata& Records,
                        arofdoubleM& Work) {
  Work.assign(Records.size(), MissingValue);
  // Without layers, Work keeps MissingValue for each record and RhoCalc stays as it was.
  if (VesMtLayerCount(Resistivities, Thicknesses) == 0) return;
  PrepareDistanceEntries(Records);
  const double rho0 = Resistivities[0];
  arofdoubleM d(kAbscissaCount);
  for (int i = 0; i < kAbscissaCount; ++i)
    d[i] = VesResistivityTransform(Resistivities, Thicknesses, static_cast<double>(VesAbscissas[i])) - rho0;
  arofdoubleM potential(VesDistances.size(), 0.0);
  for (int e : UsedEntries(Records)) {
    long double sum = 0;
    for (int i = 0; i < kAbscissaCount; ++i) sum += VesDistanceWeights[e][i] * d[i];
    potential[e] = static_cast<double>((sum + rho0 / VesDistances[e]) / kTwoPi);
  }
  for (size_t j = 0; j < Records.size(); ++j) {
    const double rhoa = std::fabs(Bracket(potential, Records[j]) * Records[j].GeomFactor);
    Records[j].RhoCalc = rhoa;
    Work[j] = rhoa;
  }
}

void VesSensitivities(const arofdoubleM& Resistivities, const arofdoubleM& Thicknesses, vesdata& Records,
                      arararofdoubleM& Derivatives) {
  const size_t n = VesMtLayerCount(Resistivities, Thicknesses);
  const size_t nr = Records.size();
  Derivatives.assign(2, ararofdoubleM(n, arofdoubleM(nr, 0.0)));
  if (n == 0) return;
  PrepareDistanceEntries(Records);
  const arofdoubleM& rho = Resistivities;
  const arofdoubleM& h = Thicknesses;
  // dD/dp at every abscissa: [kind][layer][abscissa]
  arararofdoubleM dd(2, ararofdoubleM(n, arofdoubleM(kAbscissaCount, 0.0)));
  // For each layer m: tl is the transform at its top, t its tanh, den the recursion's denominator
  // times rho[m], and c the derivative of the surface transform by tl[m].
  arofdoubleM tl(n), t(n), den(n), c(n);
  for (int i = 0; i < kAbscissaCount; ++i) {
    const double lambda = static_cast<double>(VesAbscissas[i]);
    tl[n - 1] = rho[n - 1];
    for (size_t m = n - 1; m-- > 0;) {
      t[m] = VesTanh(lambda * h[m]);
      den[m] = rho[m] + t[m] * tl[m + 1];
      tl[m] = (tl[m + 1] + t[m] * rho[m]) / (1 + t[m] * tl[m + 1] / rho[m]);
    }
    c[0] = 1.0;
    // Chain rule from the surface down: each layer multiplies by the derivative of tl[m] with
    // respect to tl[m + 1].
    for (size_t m = 0; m + 1 < n; ++m)
      c[m + 1] = c[m] * rho[m] * rho[m] * (1 - t[m] * t[m]) / (den[m] * den[m]);
    for (size_t m = 0; m + 1 < n; ++m) {
      const double tb = tl[m + 1], d2 = den[m] * den[m];
      dd[0][m][i] = c[m] * t[m] * (rho[m] * rho[m] + 2 * t[m] * rho[m] * tb + tb * tb) / d2;
      dd[1][m][i] = c[m] * lambda * (1 - t[m] * t[m]) * rho[m] * (rho[m] * rho[m] - tb * tb) / d2;
    }
    dd[0][n - 1][i] = c[n - 1];
    // The filtered quantity is the transform minus rho[0], so its derivative by the top
    // resistivity loses 1; the rho[0] / r term is added back below for each distance.
    dd[0][0][i] -= 1.0;
  }
  const arofintM used = UsedEntries(Records);
  arofdoubleM dv(VesDistances.size(), 0.0);
  for (int kind = 0; kind < 2; ++kind)
    for (size_t k = 0; k < n; ++k) {
      // The bottom layer has no thickness to vary, so its row keeps the zeros set above.
      if (kind == 1 && k + 1 == n) continue;
      for (int e : used) {
        long double sum = 0;
        for (int i = 0; i < kAbscissaCount; ++i) sum += VesDistanceWeights[e][i] * dd[kind][k][i];
        dv[e] = static_cast<double>(sum / kTwoPi);
        if (kind == 0 && k == 0) dv[e] += 1.0 / (kTwoPi * VesDistances[e]);
      }
      for (size_t j = 0; j < nr; ++j)
        Derivatives[kind][k][j] = Bracket(dv, Records[j]) * Records[j].GeomFactor;
    }
}

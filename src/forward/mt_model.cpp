/*
 * Solves the layered-earth recursion from the bottom half-space up to the surface, once per
 * period, and turns the surface value into apparent resistivity and phase. The forward and
 * sensitivity routines each run this recursion themselves, the second carrying a gradient along,
 * so a change to the formula in one must be made in the other. Derivative columns follow record
 * positions, so sorting has to come before the sensitivities.
 */
#include "forward/mt_model.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/complex_math.h"

namespace {

// 8 pi^2 1e-7: -i omega mu0 / rho = -i OmegaMu / (T rho).
constexpr double kOmegaMu = 7.895683520871488e-6;
constexpr double kDegrees = 180.0 / std::numbers::pi;

// The root must have a positive real part, or the exponential built from it would grow with
// thickness. For period 1 and rho 100 that part is about 1.99e-4, a skin depth near 5030 m.
Complex WaveNumber(double period, double rho) {
  return ComplexSqrtViaPower({0.0, -kOmegaMu / (period * rho)});
}

// Normalised impedance at the surface.
Complex SurfaceImpedance(const arofdoubleM& rho, const arofdoubleM& h, size_t n, double period) {
  // The half-space at the bottom has impedance 1 in its own units, so a one-layer model skips the
  // loop. The callers rule out n = 0, for which n - 1 would wrap round.
  Complex z{1.0, 0.0};
  for (size_t j = n - 1; j-- > 0;) {
    const Complex k = WaveNumber(period, rho[j]);
    // Takes z from the units of layer j + 1 to those of layer j. With 100 over 25, a = 2 and r =
    // -1/3; a zero thickness then gives z = 0.5, and 0.25 * 100 returns the lower 25.
    const double a = std::sqrt(rho[j] / rho[j + 1]);
    const Complex r = ComplexDiv(ComplexMinusReal(z, a), ComplexPlusReal(z, a));
    const Complex q = ComplexMul(ComplexExp(RealTimesComplex(-2 * h[j], k)), r);
    z = ComplexDiv(RealPlusComplex(1.0, q), RealMinusComplex(1.0, q));
  }
  return z;
}

}  // namespace

void SortMtRecords(mtdata& Records) {
  std::stable_sort(Records.begin(), Records.end(),
                   [](const MtRecord& a, const MtRecord& b) { return a.Period < b.Period; });
}

void MtForwardResponse(const arofdoubleM& Resistivities, const arofdoubleM& Thicknesses, mtdata& Records,
                       arofdoubleM& /*Work*/) {
  const size_t n = VesMtLayerCount(Resistivities, Thicknesses);
  if (n == 0) return;
  for (MtRecord& rec : Records) {
    const Complex z = SurfaceImpedance(Resistivities, Thicknesses, n, rec.Period);
    rec.RhoCalc = (z.Re * z.Re + z.Im * z.Im) * Resistivities[0];
    const Complex zc = ComplexConj(z);
    // A uniform half-space has z = 1, so the arctangent is 0 and the phase is 45 degrees.
    rec.PhaseCalc = std::atan(zc.Im / zc.Re) * kDegrees + 45.0;
  }
}

void MtSensitivities(const arofdoubleM& Resistivities, const arofdoubleM& Thicknesses, mtdata& Records,
                     arararofdoubleM& Derivatives) {
  const size_t n = VesMtLayerCount(Resistivities, Thicknesses);
  const size_t nr = Records.size();
  Derivatives.assign(2, ararofdoubleM(n, arofdoubleM(2 * nr, 0.0)));
  if (n == 0) return;
  const arofdoubleM& rho = Resistivities;
  const arofdoubleM& h = Thicknesses;
  // Gradient of the level impedance by every parameter: [0..n-1] resistivities, [n..2n-2] thicknesses.
  arofcomplexM grad(2 * n), next(2 * n);
  for (size_t i = 0; i < nr; ++i) {
    const double period = Records[i].Period;
    Complex z{1.0, 0.0};
    // The starting z is a constant, so no parameter has a gradient there yet.
    std::fill(grad.begin(), grad.end(), Complex{});
    for (size_t j = n - 1; j-- > 0;) {
      const Complex k = WaveNumber(period, rho[j]);
      const double a = std::sqrt(rho[j] / rho[j + 1]);
      const Complex zpa = ComplexPlusReal(z, a);
      const Complex r = ComplexDiv(ComplexMinusReal(z, a), zpa);
      const Complex expo = RealTimesComplex(-2 * h[j], k);
      const Complex e = ComplexExp(expo);
      const bool clamped = std::fabs(expo.Re) > 500;  // the exponential is held constant there
      const Complex q = ComplexMul(e, r);
      const Complex omq = RealMinusComplex(1.0, q);
      const Complex dzdq = ComplexDiv({2.0, 0.0}, ComplexMul(omq, omq));
      const Complex zpa2 = ComplexMul(zpa, zpa);
      const Complex drdz = ComplexDiv({2 * a, 0.0}, zpa2);
      const Complex drda = ComplexDiv(RealTimesComplex(-2.0, z), zpa2);
      // dq = e dr + r de
      const Complex edrdz = ComplexMul(e, drdz);
      const Complex edrda = ComplexMul(e, drda);
      for (size_t p = 0; p < 2 * n; ++p) next[p] = ComplexMul(edrdz, grad[p]);
      // a = sqrt(rho_j / rho_j+1)
      next[j] = ComplexAdd(next[j], RealTimesComplex(a / (2 * rho[j]), edrda));
      next[j + 1] = ComplexAdd(next[j + 1], RealTimesComplex(-a / (2 * rho[j + 1]), edrda));
      if (!clamped) {
        // e = exp(-2 h k), k ~ rho^-1/2: de/dh = -2 k e, de/drho = h k e / rho
        const Complex ke = ComplexMul(k, ComplexMul(e, r));
        next[j] = ComplexAdd(next[j], RealTimesComplex(h[j] / rho[j], ke));
        next[n + j] = ComplexAdd(next[n + j], RealTimesComplex(-2.0, ke));
      }
      // z may be replaced only after this, since the partials above need its value from the level
      // below.
      for (size_t p = 0; p < 2 * n; ++p) grad[p] = ComplexMul(dzdq, next[p]);
      z = ComplexDiv(RealPlusComplex(1.0, q), omq);
    }
    const double x = z.Re, y = z.Im, norm = x * x + y * y;
    for (size_t p = 0; p < 2 * n; ++p) {
      const size_t kind = p < n ? 0 : 1, layer = p < n ? p : p - n;
      // The bottom layer has no thickness, so its row keeps the zeros assigned at the top.
      if (kind == 1 && layer + 1 >= n) continue;
      const Complex dz = grad[p];
      double drho = 2 * rho[0] * (x * dz.Re + y * dz.Im);
      // rho[0] also scales the result directly, which adds |z|^2 to its own derivative.
      if (p == 0) drho += norm;
      Derivatives[kind][layer][i] = drho;
      Derivatives[kind][layer][nr + i] = -(x * dz.Im - y * dz.Re) / norm * kDegrees;
    }
  }
}

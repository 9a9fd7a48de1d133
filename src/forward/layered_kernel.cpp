#include "forward/layered_kernel.h"

#include <cmath>
#include <numbers>

#include "forward/forward_constants.h"

namespace {

// (i x)^c for real x > 0 as exp(c ln(i x)); 0 for x = 0, as the power of zero.
cplx ImaginaryPower(double x, double c) {
  if (x == 0.0) return cplx(0.0, 0.0);
  const double lnAbs = std::log(std::abs(x));
  const double arg = x > 0 ? std::numbers::pi / 2 : -std::numbers::pi / 2;
  const double mag = std::exp(c * lnAbs);
  return cplx(mag * std::cos(c * arg), mag * std::sin(c * arg));
}

double PermeabilityOf(const arofdoubleM& mu, int j) {
  return j < static_cast<int>(mu.size()) ? mu[j] : 1.0;
}

// One step of the upward recursion Y = N (Yb + N T) / (N + Yb T) and its
// partials with respect to the value below (Yb), the layer admittance N and
// T = tanh(u h); s = 1 - T^2.
struct StepPartials {
  cplx value, dBelow, dN, dT;
};

inline StepPartials RecursionStep(cplx yb, cplx n, cplx t, cplx s) {
  const cplx d = n + yb * t;
  const cplx invD = 1.0 / d;
  const cplx invD2 = invD * invD;
  StepPartials p;
  p.value = n * (yb + n * t) * invD;
  p.dBelow = n * n * s * invD2;
  p.dT = n * (n * n - yb * yb) * invD2;
  p.dN = t * (yb * yb + n * n + 2.0 * n * yb * t) * invD2;
  return p;
}

inline cplx RecursionValue(cplx yb, cplx n, cplx t) { return n * (yb + n * t) / (n + yb * t); }

// tanh(x) and 1 - tanh(x)^2 from e = exp(-2x); Re x >= 0 for a principal root.
// The exponent is clamped at -500 so that nothing underflows into denormals.
inline void TanhSech2(cplx x, cplx& t, cplx& s) {
  double re = -2.0 * x.real();
  if (re < -500.0) re = -500.0;
  if (re > 500.0) re = 500.0;
  const double mag = std::exp(re);
  const double im = -2.0 * x.imag();
  const cplx e(mag * std::cos(im), mag * std::sin(im));
  const cplx inv = 1.0 / (1.0 + e);
  t = (1.0 - e) * inv;
  s = 4.0 * e * inv * inv;
}

// Scratch of the derivative chain, one per computing thread; it only grows, so
// the recursion allocates nothing once warmed up.
thread_local std::vector<cplx> chainScratch;

}  // namespace

cplx ColeColeResistivityC(double omega, double rho, double etaPercent, double tau, double c) {
  const double eta = etaPercent / 100.0;
  const cplx p = ImaginaryPower(omega * tau, c);
  return rho * (1.0 - eta * (1.0 - 1.0 / (1.0 + p)));
}

Complex ColeColeResistivity(double omega, double rho, double etaPercent, double tau, double c) {
  const cplx r = ColeColeResistivityC(omega, rho, etaPercent, tau, c);
  return Complex{r.real(), r.imag()};
}

ColeColePartials ColeColeDerivatives(double omega, double rho, double etaPercent, double tau, double c) {
  const double eta = etaPercent / 100.0;
  const cplx p = ImaginaryPower(omega * tau, c);
  const cplx q = 1.0 + p;
  ColeColePartials d;
  d.dRho = 1.0 - eta * (1.0 - 1.0 / q);
  d.dEta = -rho * (1.0 - 1.0 / q);
  if (p == cplx(0.0, 0.0)) {
    // No relaxation at this frequency (tau = 0): tau and c have no effect.
    d.dTau = d.dC = cplx(0.0, 0.0);
    return d;
  }
  const double x = omega * tau;
  const cplx lnIx(std::log(std::abs(x)), x > 0 ? std::numbers::pi / 2 : -std::numbers::pi / 2);
  d.dTau = -rho * eta * c * p / (tau * q * q);
  d.dC = -rho * eta * p * lnIx / (q * q);
  return d;
}

void SetKernelMedium(KernelMedium& medium, double omega, const std::vector<cplx>& rhoOmega,
                     const arofdoubleM& mu, const arofdoubleM& thickness) {
  const int n = static_cast<int>(rhoOmega.size());
  medium.omega = omega;
  medium.rhoOmega = rhoOmega;
  medium.thickness.assign(thickness.begin(), thickness.begin() + std::min<size_t>(thickness.size(), n > 0 ? n - 1 : 0));
  medium.thickness.resize(n > 0 ? n - 1 : 0, 0.0);
  medium.mu.resize(n);
  medium.z.resize(n + 1);
  medium.dzdRho.resize(n);
  medium.iOmegaMu0 = cplx(0.0, omega * Mu0);
  medium.z[0] = cplx(-omega * omega * Mu0 * Eps0, omega * Mu0 / AirResistivity);
  for (int j = 0; j < n; ++j) {
    const double m = PermeabilityOf(mu, j);
    medium.mu[j] = m;
    const cplx iwm(0.0, omega * Mu0 * m);
    medium.z[j + 1] = -omega * omega * Mu0 * m * Eps0 + iwm / rhoOmega[j];
    medium.dzdRho[j] = -iwm / (rhoOmega[j] * rhoOmega[j]);
  }
}

cplx KernelSqrt(cplx z) {
  const double x = std::abs(z.real());
  const double y = std::abs(z.imag());
  if (x == 0.0 && y == 0.0) return cplx(0.0, 0.0);
  double w;
  if (x >= y) {
    const double r = y / x;
    w = std::sqrt(x) * std::sqrt((1.0 + std::sqrt(1.0 + r * r)) / 2.0);
  } else {
    const double r = x / y;
    w = std::sqrt(y) * std::sqrt((r + std::sqrt(1.0 + r * r)) / 2.0);
  }
  if (z.real() >= 0.0) return cplx(w, z.imag() / (2.0 * w));
  const double im = z.imag() >= 0.0 ? w : -w;
  return cplx(z.imag() / (2.0 * im), im);
}

cplx VerticalWavenumber(const KernelMedium& medium, int m, double lambda) {
  return KernelSqrt(lambda * lambda + medium.z[m]);
}

void KernelRecursion(const KernelMedium& medium, double lambda, bool needGalvanic, cplx& Z, cplx& W,
                     const KernelDerivativeOut* deriv) {
  const int n = medium.Layers();
  const double l2 = lambda * lambda;
  const int last = n - 1;
  cplx u = KernelSqrt(l2 + medium.z[n]);
  const double muLast = medium.mu[last];
  Z = u / muLast;
  W = needGalvanic ? medium.rhoOmega[last] * u : cplx(0.0, 0.0);

  if (deriv == nullptr) {
    for (int j = n - 2; j >= 0; --j) {
      u = KernelSqrt(l2 + medium.z[j + 1]);
      cplx t, s;
      TanhSech2(u * medium.thickness[j], t, s);
      Z = RecursionValue(Z, u / medium.mu[j], t);
      if (needGalvanic) W = RecursionValue(W, medium.rhoOmega[j] * u, t);
    }
    return;
  }

  // Bottom-up: each step's own partials go straight into the outputs, the
  // derivative with respect to the value below into the chain scratch; a
  // top-down pass then multiplies each by the product of the chain above it.
  if (static_cast<int>(chainScratch.size()) < 2 * n) chainScratch.resize(2 * n);
  cplx* chainZ = chainScratch.data();
  cplx* chainW = chainZ + n;
  const bool withH = deriv->dZdH != nullptr;
  const bool withW = needGalvanic && deriv->dWdRho != nullptr;
  {
    const cplx du = medium.dzdRho[last] / (2.0 * u);
    deriv->dZdRho[last] = du / muLast;
    if (withW) deriv->dWdRho[last] = u + medium.rhoOmega[last] * du;
  }
  for (int j = n - 2; j >= 0; --j) {
    u = KernelSqrt(l2 + medium.z[j + 1]);
    const double h = medium.thickness[j];
    cplx t, s;
    TanhSech2(u * h, t, s);
    const cplx du = medium.dzdRho[j] / (2.0 * u);
    const cplx dTdRho = h * s * du;
    const double mu = medium.mu[j];
    const StepPartials pz = RecursionStep(Z, u / mu, t, s);
    Z = pz.value;
    chainZ[j] = pz.dBelow;
    deriv->dZdRho[j] = pz.dN * (du / mu) + pz.dT * dTdRho;
    if (withH) deriv->dZdH[j] = pz.dT * u * s;
    if (withW) {
      const cplx rho = medium.rhoOmega[j];
      const StepPartials pw = RecursionStep(W, rho * u, t, s);
      W = pw.value;
      chainW[j] = pw.dBelow;
      deriv->dWdRho[j] = pw.dN * (u + rho * du) + pw.dT * dTdRho;
      if (withH && deriv->dWdH != nullptr) deriv->dWdH[j] = pw.dT * u * s;
    } else if (needGalvanic) {
      W = RecursionValue(W, medium.rhoOmega[j] * u, t);
    }
  }
  cplx pz(1.0, 0.0), pw(1.0, 0.0);
  for (int j = 0; j < last; ++j) {
    deriv->dZdRho[j] *= pz;
    if (withH) deriv->dZdH[j] *= pz;
    pz *= chainZ[j];
    if (withW) {
      deriv->dWdRho[j] *= pw;
      if (withH && deriv->dWdH != nullptr) deriv->dWdH[j] *= pw;
      pw *= chainW[j];
    }
  }
  deriv->dZdRho[last] *= pz;
  if (withW) deriv->dWdRho[last] *= pw;
}

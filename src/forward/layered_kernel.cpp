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

double PermeabilityOf(const arofdoubleM& mu, int j) { return j < static_cast<int>(mu.size()) ? mu[j] : 1.0; }

// a / b with one real division; the kernel's values stay far from the range
// where |b|^2 would overflow or underflow.
inline cplx Div(cplx a, cplx b) {
  const double inv = 1.0 / (b.real() * b.real() + b.imag() * b.imag());
  return cplx((a.real() * b.real() + a.imag() * b.imag()) * inv,
              (a.imag() * b.real() - a.real() * b.imag()) * inv);
}

inline cplx Inv(cplx b) {
  const double inv = 1.0 / (b.real() * b.real() + b.imag() * b.imag());
  return cplx(b.real() * inv, -b.imag() * inv);
}

// Principal square root: w = sqrt((|z| + |Re z|) / 2) has no cancellation.
inline cplx Sqrt(cplx z) {
  const double x = z.real(), y = z.imag();
  const double m = std::sqrt(x * x + y * y);
  if (m == 0.0) return cplx(0.0, 0.0);
  const double w = std::sqrt(0.5 * (m + std::abs(x)));
  if (x >= 0.0) return cplx(w, y / (2.0 * w));
  return cplx(std::abs(y) / (2.0 * w), y >= 0.0 ? w : -w);
}

// e = exp(-2x) for Re x >= 0. Beyond Re x = 20 it is below the rounding of
// 1 + e, so it is taken as 0 without calling the exponential.
inline cplx DecayFactor(cplx x) {
  const double re = -2.0 * x.real();
  if (re < -40.0) return cplx(0.0, 0.0);
  const double mag = std::exp(re);
  const double im = -2.0 * x.imag();
  return cplx(mag * std::cos(im), mag * std::sin(im));
}

// Y = N (Yb + N T) / (N + Yb T) with T = (1 - e) / (1 + e), in one division.
inline cplx RecursionValue(cplx yb, cplx n, cplx e) {
  const cplx p = 1.0 + e, m = 1.0 - e;
  return n * Div(yb * p + n * m, n * p + yb * m);
}

// tanh(x) and 1 - tanh(x)^2 from e = exp(-2x).
inline void TanhSech2(cplx x, cplx& t, cplx& s) {
  const cplx e = DecayFactor(x);
  const cplx inv = Inv(1.0 + e);
  t = (1.0 - e) * inv;
  s = 4.0 * e * inv * inv;
}

// One step of the upward recursion Y = N (Yb + N T) / (N + Yb T) and its
// partials with respect to the value below (Yb), the layer admittance N and
// T = tanh(u h); s = 1 - T^2.
struct StepPartials {
  cplx value, dBelow, dN, dT;
};

inline StepPartials RecursionStep(cplx yb, cplx n, cplx t, cplx s) {
  const cplx invD = Inv(n + yb * t);
  const cplx invD2 = invD * invD;
  StepPartials p;
  p.value = n * (yb + n * t) * invD;
  p.dBelow = n * n * s * invD2;
  p.dT = n * (n * n - yb * yb) * invD2;
  p.dN = t * (yb * yb + n * n + 2.0 * n * yb * t) * invD2;
  return p;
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
  medium.thickness.assign(thickness.begin(),
                          thickness.begin() + std::min<size_t>(thickness.size(), n > 0 ? n - 1 : 0));
  medium.thickness.resize(n > 0 ? n - 1 : 0, 0.0);
  medium.mu.resize(n);
  medium.invMu.resize(n);
  medium.z.resize(n + 1);
  medium.dzdRho.resize(n);
  medium.iOmegaMu0 = cplx(0.0, omega * Mu0);
  medium.z[0] = cplx(-omega * omega * Mu0 * Eps0, omega * Mu0 / AirResistivity);
  for (int j = 0; j < n; ++j) {
    const double m = PermeabilityOf(mu, j);
    medium.mu[j] = m;
    medium.invMu[j] = 1.0 / m;
    const cplx iwm(0.0, omega * Mu0 * m);
    medium.z[j + 1] = -omega * omega * Mu0 * m * Eps0 + iwm / rhoOmega[j];
    medium.dzdRho[j] = -iwm / (rhoOmega[j] * rhoOmega[j]);
  }
}

cplx VerticalWavenumber(const KernelMedium& medium, int m, double lambda) {
  return Sqrt(lambda * lambda + medium.z[m]);
}

void KernelRecursion(const KernelMedium& medium, double lambda, bool needGalvanic, cplx& Z, cplx& W,
                     const KernelDerivativeOut* deriv) {
  const int n = medium.Layers();
  const double l2 = lambda * lambda;
  const int last = n - 1;
  cplx u = Sqrt(l2 + medium.z[n]);
  Z = u * medium.invMu[last];
  W = needGalvanic ? medium.rhoOmega[last] * u : cplx(0.0, 0.0);

  if (deriv == nullptr) {
    // The layers' wavenumbers and decay factors do not depend on each other:
    // forming them all first lets the processor overlap their square roots
    // and exponentials; the recursion proper is the short serial part.
    if (static_cast<int>(chainScratch.size()) < 2 * n) chainScratch.resize(2 * n);
    cplx* us = chainScratch.data();
    cplx* es = us + n;
    for (int j = 0; j < n - 1; ++j) us[j] = Sqrt(l2 + medium.z[j + 1]);
    for (int j = 0; j < n - 1; ++j) es[j] = DecayFactor(us[j] * medium.thickness[j]);
    for (int j = n - 2; j >= 0; --j) {
      Z = RecursionValue(Z, us[j] * medium.invMu[j], es[j]);
      if (needGalvanic) W = RecursionValue(W, medium.rhoOmega[j] * us[j], es[j]);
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
    const cplx du = Div(medium.dzdRho[last], 2.0 * u);
    deriv->dZdRho[last] = du * medium.invMu[last];
    if (withW) deriv->dWdRho[last] = u + medium.rhoOmega[last] * du;
  }
  for (int j = n - 2; j >= 0; --j) {
    u = Sqrt(l2 + medium.z[j + 1]);
    const double h = medium.thickness[j];
    cplx t, s;
    TanhSech2(u * h, t, s);
    const cplx du = Div(medium.dzdRho[j], 2.0 * u);
    const cplx dTdRho = h * s * du;
    const double invMu = medium.invMu[j];
    const StepPartials pz = RecursionStep(Z, u * invMu, t, s);
    Z = pz.value;
    chainZ[j] = pz.dBelow;
    deriv->dZdRho[j] = pz.dN * (du * invMu) + pz.dT * dTdRho;
    if (withH) deriv->dZdH[j] = pz.dT * u * s;
    if (withW) {
      const cplx rho = medium.rhoOmega[j];
      const StepPartials pw = RecursionStep(W, rho * u, t, s);
      W = pw.value;
      chainW[j] = pw.dBelow;
      deriv->dWdRho[j] = pw.dN * (u + rho * du) + pw.dT * dTdRho;
      if (withH && deriv->dWdH != nullptr) deriv->dWdH[j] = pw.dT * u * s;
    } else if (needGalvanic) {
      const cplx nw = medium.rhoOmega[j] * u;
      W = nw * Div(W + nw * t, nw + W * t);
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

void KernelRecursionBatch(const KernelMedium& medium, const double* lambda, int count, bool needGalvanic,
                          cplx* Z, cplx* W) {
  const int n = medium.Layers();
  const int last = n - 1;
  const size_t need = static_cast<size_t>(2 * n) * count;
  if (chainScratch.size() < need) chainScratch.resize(need);
  cplx* us = chainScratch.data();  // [j * count + i]
  cplx* es = us + static_cast<size_t>(n) * count;
  // Independent work first, loop by loop, so that the square roots,
  // divisions and exponentials of different nodes overlap.
  for (int j = 0; j < n; ++j) {
    const cplx z = medium.z[j + 1];
    for (int i = 0; i < count; ++i) us[j * count + i] = Sqrt(lambda[i] * lambda[i] + z);
  }
  for (int j = 0; j < last; ++j) {
    const double h = medium.thickness[j];
    for (int i = 0; i < count; ++i) es[j * count + i] = DecayFactor(us[j * count + i] * h);
  }
  for (int i = 0; i < count; ++i) {
    const cplx u = us[last * count + i];
    cplx z = u * medium.invMu[last];
    cplx w = needGalvanic ? medium.rhoOmega[last] * u : cplx(0.0, 0.0);
    for (int j = last - 1; j >= 0; --j) {
      const cplx uj = us[j * count + i];
      const cplx e = es[j * count + i];
      z = RecursionValue(z, uj * medium.invMu[j], e);
      if (needGalvanic) w = RecursionValue(w, medium.rhoOmega[j] * uj, e);
    }
    Z[i] = z;
    W[i] = w;
  }
}

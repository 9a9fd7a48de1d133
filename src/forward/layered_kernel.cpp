#include "forward/layered_kernel.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "forward/forward_constants.h"
#include "forward/vector_builds.h"

// The bodies of the batched recursions are inlined into two builds each: the
// default (SSE2) one and one for the wider vector units of x86-64-v3 (AVX2),
// chosen once at start-up from the processor.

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

// The scalar pieces below work on plain doubles so that the batched recursion
// can run them over whole rows of nodes (the compiler turns those loops into
// vector instructions) and the single-node recursion gives the same bits.

// Principal square root of x + iy: w = sqrt((|z| + |x|) / 2) has no
// cancellation. Written without branches so that a row of nodes vectorizes.
QORV_INLINE_BODY void SqrtParts(double x, double y, double& re, double& im) {
  const double m = std::sqrt(x * x + y * y);
  const double w = std::sqrt(0.5 * (m + std::abs(x)));
  const double q = y / (2.0 * w);  // not a number for m = 0, selected away
  const double r = x >= 0.0 ? w : std::abs(q);
  const double i = x >= 0.0 ? q : (y >= 0.0 ? w : -w);
  re = m == 0.0 ? 0.0 : r;
  im = m == 0.0 ? 0.0 : i;
}

QORV_INLINE_BODY cplx Sqrt(cplx z) {
  double re, im;
  SqrtParts(z.real(), z.imag(), re, im);
  return cplx(re, im);
}

// exp(a) (cos b + i sin b) for the decay factors. The exponential and the
// sine and cosine are our own polynomials (correct to about one unit in the
// last place) so that they vectorize; library calls cannot. Phases beyond
// kPolyPhaseLimit, where the three-part reduction by pi/2 loses digits, go to
// the library in a second pass (ExpImNeedsLibrary).
constexpr double kPolyPhaseLimit = 1e5;
constexpr double kRoundShifter = 0x1.8p52;  // adding it rounds to an integer

QORV_INLINE_BODY std::uint64_t Bits(double v) { return std::bit_cast<std::uint64_t>(v); }
QORV_INLINE_BODY double FromBits(std::uint64_t v) { return std::bit_cast<double>(v); }

// exp(a) for -50 <= a <= 700: a = k ln2 + r, |r| <= ln2 / 2, Taylor to r^13.
QORV_INLINE_BODY double ExpPoly(double a) {
  const double t = a * 1.4426950408889634 + kRoundShifter;
  const double k = t - kRoundShifter;
  const double r = (a - k * 6.93147180369123816490e-01) - k * 1.90821492927058770002e-10;
  // Taylor to r^13 in Estrin's form: pairs of terms combined by powers of
  // r^2, so that the terms form in parallel rather than in one chain of
  // thirteen dependent steps (the loops over nodes are latency bound).
  const double r2 = r * r, r4 = r2 * r2, r8 = r4 * r4;
  const double c01 = 1.0 + r;
  const double c23 = 0.5 + r * (1.0 / 6.0);
  const double c45 = 1.0 / 24.0 + r * (1.0 / 120.0);
  const double c67 = 1.0 / 720.0 + r * (1.0 / 5040.0);
  const double c89 = 1.0 / 40320.0 + r * (1.0 / 362880.0);
  const double c1011 = 1.0 / 3628800.0 + r * (1.0 / 39916800.0);
  const double c1213 = 1.0 / 479001600.0 + r * (1.0 / 6227020800.0);
  const double lo = (c01 + r2 * c23) + r4 * (c45 + r2 * c67);
  const double hi = (c89 + r2 * c1011) + r4 * c1213;
  const double p = lo + r8 * hi;
  // t holds 2^51 + k in its low mantissa bits: k + 1023 shifted into the
  // exponent field is 2^k.
  return p * FromBits((Bits(t) + 1023) << 52);
}

// sin b and cos b for |b| <= kPolyPhaseLimit: b = q pi/2 + r, |r| <= pi/4,
// with pi/2 in three parts of 33 bits (exact products for |q| < 2^20).
QORV_INLINE_BODY void SinCosPoly(double b, double& sn, double& cs) {
  const double t = b * 0.63661977236758134308 + kRoundShifter;
  const double q = t - kRoundShifter;
  const double r = ((b - q * 1.57079632673412561417e+00) - q * 6.07710050630396597660e-11) -
                   q * 2.02226624871116645580e-21;
  const double z = r * r, z2 = z * z, z4 = z2 * z2;
  // The two polynomials in z in Estrin's form, like the exponential's.
  const double sp = (-1.66666666666666324348e-01 + z * 8.33333333332248946124e-03) +
                    z2 * (-1.98412698298579493134e-04 + z * 2.75573137070700676789e-06) +
                    z4 * (-2.50507602534068634195e-08 + z * 1.58969099521155010221e-10);
  const double s = r + r * z * sp;
  const double cp = (4.16666666666666019037e-02 + z * -1.38888888888741095749e-03) +
                    z2 * (2.48015872894767294178e-05 + z * -2.75573143513906633035e-07) +
                    z4 * (2.08757232129817482790e-09 + z * -1.13596475577881948265e-11);
  const double hz = 0.5 * z;
  const double w = 1.0 - hz;
  const double c = w + (((1.0 - w) - hz) + z * z * cp);
  // Quadrant n = q mod 4 from the low bits of t: odd quadrants swap sine and
  // cosine, the sign bits follow bit 1 of n (sine) and of n + 1 (cosine).
  const std::uint64_t n = Bits(t);
  const std::uint64_t swap = std::uint64_t{0} - (n & 1);
  const std::uint64_t sBits = (Bits(c) & swap) | (Bits(s) & ~swap);
  const std::uint64_t cBits = (Bits(s) & swap) | (Bits(c) & ~swap);
  sn = FromBits(sBits ^ ((n & 2) << 62));
  cs = FromBits(cBits ^ (((n + 1) & 2) << 62));
}

// e = exp(-2x) for Re x >= 0, as (re, im). Beyond Re x = 20 it is below the
// rounding of 1 + e and taken as 0.
QORV_INLINE_BODY void DecayParts(double xr, double xi, double& er, double& ei) {
  const double a = -2.0 * xr, b = -2.0 * xi;
  const double lo = a < -50.0 ? -50.0 : a;
  const double mag = ExpPoly(lo > 700.0 ? 700.0 : lo);
  double sn, cs;
  SinCosPoly(b, sn, cs);
  const double re = mag * cs, im = mag * sn;  // both formed, then selected
  er = a < -40.0 ? 0.0 : re;
  ei = a < -40.0 ? 0.0 : im;
}

QORV_INLINE_BODY bool DecayNeedsLibrary(double xr, double xi) {
  return -2.0 * xr >= -40.0 && std::abs(-2.0 * xi) > kPolyPhaseLimit;
}

QORV_INLINE_BODY void DecayLibrary(double xr, double xi, double& er, double& ei) {
  const double mag = std::exp(-2.0 * xr);
  er = mag * std::cos(-2.0 * xi);
  ei = mag * std::sin(-2.0 * xi);
}

QORV_INLINE_BODY cplx DecayFactor(cplx x) {
  double er, ei;
  if (DecayNeedsLibrary(x.real(), x.imag()))
    DecayLibrary(x.real(), x.imag(), er, ei);
  else
    DecayParts(x.real(), x.imag(), er, ei);
  return cplx(er, ei);
}

// Y = N (Yb p + N m) / (N p + Yb m), p = 1 + e, m = 1 - e, on parts.
QORV_INLINE_BODY void RecursionParts(double ybr, double ybi, double nr, double ni, double er, double ei, double& yr,
                           double& yi) {
  const double pr = 1.0 + er, mr = 1.0 - er;  // p and m share the imaginary part +-ei
  const double numR = (ybr * pr - ybi * ei) + (nr * mr + ni * ei);
  const double numI = (ybr * ei + ybi * pr) + (ni * mr - nr * ei);
  const double denR = (nr * pr - ni * ei) + (ybr * mr + ybi * ei);
  const double denI = (nr * ei + ni * pr) + (ybi * mr - ybr * ei);
  const double inv = 1.0 / (denR * denR + denI * denI);
  const double qr = (numR * denR + numI * denI) * inv;
  const double qi = (numI * denR - numR * denI) * inv;
  yr = nr * qr - ni * qi;
  yi = nr * qi + ni * qr;
}

QORV_INLINE_BODY cplx RecursionValue(cplx yb, cplx n, cplx e) {
  double yr, yi;
  RecursionParts(yb.real(), yb.imag(), n.real(), n.imag(), e.real(), e.imag(), yr, yi);
  return cplx(yr, yi);
}

// Whether a decay factor is nil (exp(-2 u h) below the rounding of 1 + e,
// taken as 0 by DecayParts). The step then gives N (Yb + N) / (N + Yb), which
// is N up to the rounding of a quotient of two equal sums: the value of the
// layer is its own admittance N, whatever lies below. Every recursion takes
// N there, so that the layers below such a one need not be formed at all;
// against forming the quotient the values differ by at most a unit in the
// last place.
QORV_INLINE_BODY bool NilDecay(double er, double ei) { return er == 0.0 && ei == 0.0; }

// Rows of real and imaginary parts into complex values: written as doubles
// (the layout of std::complex) the loop runs in vector instructions.
QORV_INLINE_BODY void PackRows(const double* re, const double* im, int count, cplx* out) {
  double* o = reinterpret_cast<double*>(out);
  for (int i = 0; i < count; ++i) {
    o[2 * i] = re[i];
    o[2 * i + 1] = im[i];
  }
}

// Scratch of the single-node recursion, one per computing thread; it only
// grows, so the recursion allocates nothing once warmed up.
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
  if (deriv != nullptr) {
    // One node is a batch of one: the same code gives the same bits.
    KernelRecursionBatchDerivatives(medium, &lambda, 1, needGalvanic, &Z, &W, *deriv);
    return;
  }
  const int n = medium.Layers();
  const double l2 = lambda * lambda;
  const int last = n - 1;
  const cplx u = Sqrt(l2 + medium.z[n]);
  Z = u * medium.invMu[last];
  W = needGalvanic ? medium.rhoOmega[last] * u : cplx(0.0, 0.0);
  // The layers' wavenumbers and decay factors do not depend on each other:
  // forming them all first lets the processor overlap their square roots
  // and exponentials; the recursion proper is the short serial part.
  if (static_cast<int>(chainScratch.size()) < 2 * n) chainScratch.resize(2 * n);
  cplx* us = chainScratch.data();
  cplx* es = us + n;
  for (int j = 0; j < n - 1; ++j) us[j] = Sqrt(l2 + medium.z[j + 1]);
  for (int j = 0; j < n - 1; ++j) es[j] = DecayFactor(us[j] * medium.thickness[j]);
  // A layer whose decay factor is nil hides everything below it: its value is
  // its own admittance (see NilDecay).
  for (int j = n - 2; j >= 0; --j) {
    const bool nil = NilDecay(es[j].real(), es[j].imag());
    Z = nil ? us[j] * medium.invMu[j] : RecursionValue(Z, us[j] * medium.invMu[j], es[j]);
    if (needGalvanic) W = nil ? medium.rhoOmega[j] * us[j] : RecursionValue(W, medium.rhoOmega[j] * us[j], es[j]);
  }
}

namespace {

// The decay factors exp(-2 u h) of a row of nodes; phases too long for the
// polynomials are redone by the library.
QORV_INLINE_BODY void DecayRow(const double* ur, const double* ui, double h, int count, double* er, double* ei) {
  int library = 0;  // an integer, not a bool: the reduction vectorizes
  for (int i = 0; i < count; ++i) {
    double x, y;  // through locals: a select stored straight to memory does not vectorize
    DecayParts(ur[i] * h, ui[i] * h, x, y);
    er[i] = x;
    ei[i] = y;
    library |= DecayNeedsLibrary(ur[i] * h, ui[i] * h) ? 1 : 0;
  }
  if (library == 0) return;
  for (int i = 0; i < count; ++i)
    if (DecayNeedsLibrary(ur[i] * h, ui[i] * h)) DecayLibrary(ur[i] * h, ui[i] * h, er[i], ei[i]);
}

}  // namespace

namespace {

// One recursion step of the nodes [lo, hi) of a row: the value (vr, vi) of
// the layer below becomes that of layer j, whose wavenumbers are (ur, ui) and
// decay factors (er, ei); under a nil decay the value is the admittance N.
// The TE admittance is u / mu, the TM one rho u.
template <class Admittance>
QORV_INLINE_BODY void StepRow(double* vr, double* vi, const double* er, const double* ei, int lo, int hi,
                              Admittance admittance) {
  for (int i = lo; i < hi; ++i) {
    double nr, ni, yr, yi;
    admittance(i, nr, ni);
    RecursionParts(vr[i], vi[i], nr, ni, er[i], ei[i], yr, yi);
    const bool nil = NilDecay(er[i], ei[i]);
    vr[i] = nil ? nr : yr;
    vi[i] = nil ? ni : yi;
  }
}
QORV_INLINE_BODY void StepRowTE(double* vr, double* vi, const double* ur, const double* ui, double invMu,
                                const double* er, const double* ei, int lo, int hi) {
  StepRow(vr, vi, er, ei, lo, hi, [&](int i, double& nr, double& ni) QORV_LAMBDA_INLINE {
    nr = ur[i] * invMu;
    ni = ui[i] * invMu;
  });
}
QORV_INLINE_BODY void StepRowTM(double* vr, double* vi, const double* ur, const double* ui, cplx rho,
                                const double* er, const double* ei, int lo, int hi) {
  const double rr = rho.real(), ri = rho.imag();
  StepRow(vr, vi, er, ei, lo, hi, [&](int i, double& nr, double& ni) QORV_LAMBDA_INLINE {
    nr = rr * ur[i] - ri * ui[i];
    ni = rr * ui[i] + ri * ur[i];
  });
}

// Scratch of the batched recursion: rows of count doubles, one per layer and
// part; it only grows.
thread_local std::vector<double> batchScratch;
// The node range of each layer in the batched recursion; it only grows.
thread_local std::vector<int> rangeScratch;

}  // namespace

namespace {

// Top down: each layer's wavenumbers (ur, ui) and decay factors (er, ei),
// rows of layer j at j * stride, over the nodes that see the layer; a nil
// decay hides the layers below from its node. Nodes [from[j], to[j]) take
// part in layer j: those that see it, and between them any that do not
// (their values there are never used). Returns the deepest layer that any
// node sees. Each loop runs over the nodes of one layer with no dependence
// between nodes, so the square roots, divisions and polynomials go several
// at a time.
QORV_INLINE_BODY int VisibleLayers(const KernelMedium& medium, const double* lambda, int count, double* ur,
                                   double* ui, double* er, double* ei, size_t stride, double* sees, int* from,
                                   int* to) {
  const int last = medium.Layers() - 1;
  for (int i = 0; i < count; ++i) sees[i] = 1.0;
  int lo = 0, hi = count;
  for (int j = 0; j <= last; ++j) {
    from[j] = lo;
    to[j] = hi;
    const double zx = medium.z[j + 1].real(), zy = medium.z[j + 1].imag();
    double* a = ur + j * stride;
    double* b = ui + j * stride;
    for (int i = lo; i < hi; ++i) SqrtParts(lambda[i] * lambda[i] + zx, zy, a[i], b[i]);
    if (j == last) break;
    double* c = er + j * stride;
    double* d = ei + j * stride;
    DecayRow(a + lo, b + lo, medium.thickness[j], hi - lo, c + lo, d + lo);
    for (int i = lo; i < hi; ++i) sees[i] = NilDecay(c[i], d[i]) ? 0.0 : sees[i];
    // The nodes are in order of wavenumber, and a larger one decays faster:
    // the hidden ones gather at one end, and the scans stop soon.
    while (lo < hi && sees[lo] == 0.0) ++lo;
    while (hi > lo && sees[hi - 1] == 0.0) --hi;
    if (lo == hi) return j;
  }
  return last;
}

QORV_INLINE_BODY void RecursionBatchBody(const KernelMedium& medium, const double* lambda, int count,
                                         bool needGalvanic, cplx* Z, cplx* W) {
  const int n = medium.Layers();
  if (n == 0 || count <= 0) return;
  const int last = n - 1;
  const size_t row = static_cast<size_t>(count);
  // Rows: u (re, im) per layer, e (re, im) per interface, Z and W (re, im),
  // and whether a node still sees the layer (1) or lies under a nil decay (0).
  const size_t need = row * (4 * static_cast<size_t>(n) + 5);
  if (batchScratch.size() < need) batchScratch.resize(need);
  if (rangeScratch.size() < 2 * static_cast<size_t>(n)) rangeScratch.resize(2 * static_cast<size_t>(n));
  double* ur = batchScratch.data();
  double* ui = ur + row * n;
  double* er = ui + row * n;
  double* ei = er + row * n;
  double* zr = ei + row * n;
  double* zi = zr + row;
  double* wr = zi + row;
  double* wi = wr + row;
  double* sees = wi + row;
  int* from = rangeScratch.data();
  int* to = from + n;
  for (int i = 0; i < count; ++i) zr[i] = zi[i] = wr[i] = wi[i] = 0.0;
  const int deepest = VisibleLayers(medium, lambda, count, ur, ui, er, ei, row, sees, from, to);
  if (deepest == last) {
    const double invMu = medium.invMu[last];
    const double rr = medium.rhoOmega[last].real(), ri = medium.rhoOmega[last].imag();
    const double* a = ur + last * row;
    const double* b = ui + last * row;
    for (int i = from[last]; i < to[last]; ++i) {
      zr[i] = a[i] * invMu;
      zi[i] = b[i] * invMu;
      const double xr = rr * a[i] - ri * b[i], xi = rr * b[i] + ri * a[i];
      wr[i] = needGalvanic ? xr : 0.0;
      wi[i] = needGalvanic ? xi : 0.0;
    }
  }
  for (int j = std::min(deepest, last - 1); j >= 0; --j) {
    const double invMu = medium.invMu[j];
    const double* a = ur + j * row;
    const double* b = ui + j * row;
    const double* c = er + j * row;
    const double* d = ei + j * row;
    StepRowTE(zr, zi, a, b, invMu, c, d, from[j], to[j]);
    if (needGalvanic) StepRowTM(wr, wi, a, b, medium.rhoOmega[j], c, d, from[j], to[j]);
  }
  PackRows(zr, zi, count, Z);
  PackRows(wr, wi, count, W);
}

}  // namespace

namespace {

// The recursion of RecursionBatchBody with the value at the top of every
// layer kept in rows, formed for every layer (a later computation may start
// from any of them, whatever hides it here) (level j: re at zRe[j * stride + i], im at zIm[...]).
// The levels of the bottom `kept` layers are taken as they stand: they were
// made from the same layers by these same operations, so only the layers
// above them are computed. Each node's values are formed by the operations of
// RecursionBatchBody in the same order, so the bits are the same.
QORV_INLINE_BODY void RecursionLevelsBody(const KernelMedium& medium, const double* lambda, int count,
                                          bool needGalvanic, int kept, double* zRe, double* zIm, double* wRe,
                                          double* wIm, size_t stride, cplx* Z, cplx* W) {
  const int n = medium.Layers();
  if (n == 0 || count <= 0) return;
  const int last = n - 1;
  kept = std::clamp(kept, 0, n);
  // Layers whose wavenumber is needed: all of them when nothing is kept,
  // else those above the kept ones.
  const int m = kept == 0 ? n : n - kept;
  const size_t row = static_cast<size_t>(count);
  const size_t need = row * (4 * static_cast<size_t>(m) + 4);
  if (batchScratch.size() < need) batchScratch.resize(need);
  double* ur = batchScratch.data();
  double* ui = ur + row * m;
  double* er = ui + row * m;
  double* ei = er + row * m;
  double* zr = ei + row * m;
  double* zi = zr + row;
  double* wr = zi + row;
  double* wi = wr + row;
  // A level row out of (or into) the kept rows.
  auto load = [&](const double* from, double* to) QORV_LAMBDA_INLINE {
    for (int i = 0; i < count; ++i) to[i] = from[i];
  };
  for (int j = 0; j < m; ++j) {
    const double zx = medium.z[j + 1].real(), zy = medium.z[j + 1].imag();
    double* a = ur + j * row;
    double* b = ui + j * row;
    for (int i = 0; i < count; ++i) SqrtParts(lambda[i] * lambda[i] + zx, zy, a[i], b[i]);
  }
  for (int j = 0; j < std::min(m, last); ++j) {
    DecayRow(ur + j * row, ui + j * row, medium.thickness[j], count, er + j * row, ei + j * row);
  }
  if (kept == 0) {
    const double invMu = medium.invMu[last];
    const double rr = medium.rhoOmega[last].real(), ri = medium.rhoOmega[last].imag();
    const double* a = ur + last * row;
    const double* b = ui + last * row;
    for (int i = 0; i < count; ++i) {
      zr[i] = a[i] * invMu;
      zi[i] = b[i] * invMu;
      const double xr = rr * a[i] - ri * b[i], xi = rr * b[i] + ri * a[i];
      wr[i] = needGalvanic ? xr : 0.0;
      wi[i] = needGalvanic ? xi : 0.0;
    }
    load(zr, zRe + last * stride);
    load(zi, zIm + last * stride);
    if (needGalvanic) {
      load(wr, wRe + last * stride);
      load(wi, wIm + last * stride);
    }
  } else {
    load(zRe + m * stride, zr);
    load(zIm + m * stride, zi);
    if (needGalvanic) {
      load(wRe + m * stride, wr);
      load(wIm + m * stride, wi);
    } else {
      for (int i = 0; i < count; ++i) wr[i] = wi[i] = 0.0;
    }
  }
  for (int j = (kept == 0 ? last : m) - 1; j >= 0; --j) {
    const double invMu = medium.invMu[j];
    const double* a = ur + j * row;
    const double* b = ui + j * row;
    const double* c = er + j * row;
    const double* d = ei + j * row;
    StepRowTE(zr, zi, a, b, invMu, c, d, 0, count);
    load(zr, zRe + j * stride);
    load(zi, zIm + j * stride);
    if (!needGalvanic) continue;
    StepRowTM(wr, wi, a, b, medium.rhoOmega[j], c, d, 0, count);
    load(wr, wRe + j * stride);
    load(wi, wIm + j * stride);
  }
  PackRows(zr, zi, count, Z);
  PackRows(wr, wi, count, W);
}

}  // namespace

namespace {

// Complex values of the batched derivative recursion as two plain doubles:
// the compiler keeps them in registers and runs a row of nodes in vector
// instructions.
struct C2 {
  double r, i;
};
QORV_INLINE_BODY C2 operator+(C2 a, C2 b) { return {a.r + b.r, a.i + b.i}; }
QORV_INLINE_BODY C2 operator-(C2 a, C2 b) { return {a.r - b.r, a.i - b.i}; }
QORV_INLINE_BODY C2 operator*(C2 a, C2 b) { return {a.r * b.r - a.i * b.i, a.r * b.i + a.i * b.r}; }
QORV_INLINE_BODY C2 operator*(double s, C2 a) { return {s * a.r, s * a.i}; }
QORV_INLINE_BODY C2 Inv2(C2 b) {
  const double inv = 1.0 / (b.r * b.r + b.i * b.i);
  return {b.r * inv, -b.i * inv};
}
QORV_INLINE_BODY C2 Div2(C2 a, C2 b) {
  const double inv = 1.0 / (b.r * b.r + b.i * b.i);
  return {(a.r * b.r + a.i * b.i) * inv, (a.i * b.r - a.r * b.i) * inv};
}

// Rows of count values, one per quantity and layer; they only grow.
thread_local std::vector<double> derivativeScratch;

// The step Y = N (Yb + N T) / (N + Yb T) and its partials with respect to the
// value below, N and T; s = 1 - T^2.
struct StepParts {
  C2 value, dBelow, dN, dT;
};
QORV_INLINE_BODY StepParts Step(C2 yb, C2 n, C2 t, C2 s) {
  const C2 invD = Inv2(n + yb * t);
  const C2 invD2 = invD * invD;
  const C2 nn = n * n, yy = yb * yb;
  return {n * (yb + n * t) * invD, nn * s * invD2, t * (yy + nn + (2.0 * n) * yb * t) * invD2,
          n * (nn - yy) * invD2};
}

QORV_INLINE_BODY void RecursionBatchDerivativesBody(const KernelMedium& medium, const double* lambda, int count,
                                                    bool needGalvanic, cplx* Z, cplx* W,
                                                    const KernelDerivativeOut& out) {
  const int n = medium.Layers();
  if (n == 0 || count <= 0) return;
  const int last = n - 1;
  const size_t row = static_cast<size_t>(count);
  const bool withH = out.dZdH != nullptr;
  const bool withW = needGalvanic && out.dWdRho != nullptr;
  const bool withWH = withW && withH && out.dWdH != nullptr;
  // Rows of count doubles. Per node: t, s, du, dT/drho of the current
  // layer, the running Z, W and chain products, and whether the node sees
  // the layer (VisibleLayers); per layer and node: u and e, the own partials
  // of Z and W (rho and thickness) and their chain factors.
  // Every loop over the nodes is free of branches and touches only its own
  // node's entries of distinct rows ("ivdep": too many rows for the
  // compiler's own overlap checks), so it runs in vector instructions.
  enum { T, S = T + 2, DU = S + 2, DT = DU + 2, ZV = DT + 2, WV = ZV + 2, PZ = WV + 2, PW = PZ + 2,
         SEES = PW + 2, NodeRows = SEES + 1 };
  enum { U = 0, E = U + 2, DZ = E + 2, DZH = DZ + 2, CZ = DZH + 2, DW = CZ + 2, DWH = DW + 2, CW = DWH + 2,
         LayerRows = CW + 2 };
  const size_t need = row * (NodeRows + LayerRows * static_cast<size_t>(n));
  if (derivativeScratch.size() < need) derivativeScratch.resize(need);
  if (rangeScratch.size() < 2 * static_cast<size_t>(n)) rangeScratch.resize(2 * static_cast<size_t>(n));
  double* base = derivativeScratch.data();
  auto nodeRow = [&](int q) QORV_LAMBDA_INLINE { return base + q * row; };
  auto layerRow = [&](int j, int q) QORV_LAMBDA_INLINE { return base + (NodeRows + static_cast<size_t>(j) * LayerRows + q) * row; };
  double *tr = nodeRow(T), *ti = tr + row, *sr = nodeRow(S), *si = sr + row;
  double *dur = nodeRow(DU), *dui = dur + row, *dtr = nodeRow(DT), *dti = dtr + row;
  double *zr = nodeRow(ZV), *zi = zr + row, *wr = nodeRow(WV), *wi = wr + row;
  double *pzr = nodeRow(PZ), *pzi = pzr + row, *pwr = nodeRow(PW), *pwi = pwr + row;
  int* from = rangeScratch.data();
  int* to = from + n;
  for (int i = 0; i < count; ++i) zr[i] = zi[i] = wr[i] = wi[i] = 0.0;
  const int deepest = VisibleLayers(medium, lambda, count, layerRow(0, U), layerRow(0, U) + row, layerRow(0, E),
                                    layerRow(0, E) + row, LayerRows * row, nodeRow(SEES), from, to);

  if (deepest == last) {
    const double* ur = layerRow(last, U);
    const double* ui = ur + row;
    const double invMu = medium.invMu[last];
    // Copies in locals: a value read through the medium inside a loop would
    // have to be read again after every store and keeps the loop scalar.
    const double rhoR = medium.rhoOmega[last].real(), rhoI = medium.rhoOmega[last].imag();
    const double dzR = medium.dzdRho[last].real(), dzI = medium.dzdRho[last].imag();
    const C2 rho{rhoR, rhoI}, dz{dzR, dzI};
    const double g = needGalvanic ? 1.0 : 0.0;
    double *dzr = layerRow(last, DZ), *dzi = dzr + row, *dwr = layerRow(last, DW), *dwi = dwr + row;
    const int lo = from[last], hi = to[last];
    #pragma GCC ivdep
    for (int i = lo; i < hi; ++i) {
      const C2 u{ur[i], ui[i]};
      const C2 du = Div2(dz, 2.0 * u);
      zr[i] = u.r * invMu;
      zi[i] = u.i * invMu;
      const C2 w = g * (rho * u);
      wr[i] = w.r;
      wi[i] = w.i;
      const C2 dZ = invMu * du, dW = u + rho * du;
      dzr[i] = dZ.r;
      dzi[i] = dZ.i;
      dwr[i] = dW.r;
      dwi[i] = dW.i;
    }
  }
  // Bottom-up: each step's own partials and its partial with respect to the
  // value below are kept per layer; a top-down pass then multiplies each by
  // the product of the chain above it. Under a nil decay the value is the
  // admittance N (NilDecay): nothing below counts, its own partial is that of
  // N and its chain factor and thickness partial are 0.
  for (int j = std::min(deepest, last - 1); j >= 0; --j) {
    const double* ur = layerRow(j, U);
    const double* ui = ur + row;
    const double* er = layerRow(j, E);
    const double* ei = er + row;
    const int lo = from[j], hi = to[j];
    const double h = medium.thickness[j];
    const double invMu = medium.invMu[j];
    const double rhoR = medium.rhoOmega[j].real(), rhoI = medium.rhoOmega[j].imag();
    const double dzR = medium.dzdRho[j].real(), dzI = medium.dzdRho[j].imag();
    const C2 rho{rhoR, rhoI}, dz{dzR, dzI};
    // 1 / (1 + e) and du = dz / (2 u) from one division: the divider, not
    // the arithmetic, bounds these loops.
    #pragma GCC ivdep
    for (int i = lo; i < hi; ++i) {
      const C2 u{ur[i], ui[i]}, e{er[i], ei[i]};
      const double pr = 1.0 + e.r, a = pr * pr + e.i * e.i, b = u.r * u.r + u.i * u.i;
      const double both = 1.0 / (a * b);
      const double invA = b * both, invB = a * both;
      const C2 inv{pr * invA, -e.i * invA};
      const C2 t = C2{1.0 - e.r, -e.i} * inv;
      const C2 s = (4.0 * e) * inv * inv;
      const C2 du = (0.5 * invB) * (dz * C2{u.r, -u.i});
      const C2 dTdRho = (h * s) * du;
      tr[i] = t.r;
      ti[i] = t.i;
      sr[i] = s.r;
      si[i] = s.i;
      dur[i] = du.r;
      dui[i] = du.i;
      dtr[i] = dTdRho.r;
      dti[i] = dTdRho.i;
    }
    // One step of the TE value (N = u / mu) or of the TM value (N = rho u):
    // the value rows advance, the own partials and the chain factor of layer
    // j are kept. admittance(u) is N, dAdmittance(u, du) its derivative.
    auto stepRows = [&](double* vr, double* vi, int dq, int hq, int cq, auto admittance,
                        auto dAdmittance) QORV_LAMBDA_INLINE {
      double *dr = layerRow(j, dq), *di = dr + row, *hr = layerRow(j, hq), *hi_ = hr + row;
      double *cr = layerRow(j, cq), *ci = cr + row;
      #pragma GCC ivdep
      for (int i = lo; i < hi; ++i) {
        const C2 u{ur[i], ui[i]}, t{tr[i], ti[i]}, s{sr[i], si[i]};
        const C2 a = admittance(u), da = dAdmittance(u, C2{dur[i], dui[i]});
        const StepParts p = Step(C2{vr[i], vi[i]}, a, t, s);
        const C2 d = p.dN * da + p.dT * C2{dtr[i], dti[i]};
        const C2 dH = p.dT * u * s;
        // keep is 1 but under a nil decay, 0: the selects as products, which
        // give the same values (x 1 + y 0 = x for finite y) and keep the
        // default build's loop in vector instructions.
        const double keep = NilDecay(er[i], ei[i]) ? 0.0 : 1.0, drop = 1.0 - keep;
        vr[i] = p.value.r * keep + a.r * drop;
        vi[i] = p.value.i * keep + a.i * drop;
        cr[i] = p.dBelow.r * keep;
        ci[i] = p.dBelow.i * keep;
        dr[i] = d.r * keep + da.r * drop;
        di[i] = d.i * keep + da.i * drop;
        hr[i] = dH.r * keep;
        hi_[i] = dH.i * keep;
      }
    };
    stepRows(
        zr, zi, DZ, DZH, CZ, [&](C2 u) QORV_LAMBDA_INLINE { return invMu * u; },
        [&](C2, C2 du) QORV_LAMBDA_INLINE { return invMu * du; });
    if (withW) {
      stepRows(
          wr, wi, DW, DWH, CW, [&](C2 u) QORV_LAMBDA_INLINE { return rho * u; },
          [&](C2 u, C2 du) QORV_LAMBDA_INLINE { return u + rho * du; });
    } else if (needGalvanic) {
      #pragma GCC ivdep
      for (int i = lo; i < hi; ++i) {
        const C2 u{ur[i], ui[i]}, t{tr[i], ti[i]};
        const C2 nw = rho * u, wv{wr[i], wi[i]};
        const C2 v = nw * Div2(wv + nw * t, nw + wv * t);
        const bool nil = NilDecay(er[i], ei[i]);
        wr[i] = nil ? nw.r : v.r;
        wi[i] = nil ? nw.i : v.i;
      }
    }
  }
  // Top-down: the running products of the chain factors above each layer.
  // A node takes no part in the layers below the one that hides them: their
  // partials are 0, as are those of every node in the layers below the
  // deepest one seen.
  #pragma GCC ivdep
  for (int i = 0; i < count; ++i) {
    pzr[i] = pwr[i] = 1.0;
    pzi[i] = pwi[i] = 0.0;
  }
  auto scaled = [&](cplx* target, int j, int q, const double* pr, const double* pi) QORV_LAMBDA_INLINE {
    double* t = reinterpret_cast<double*>(target + j * row);
    const int lo = j <= deepest ? from[j] : count, hi = j <= deepest ? to[j] : count;
    for (int i = 0; i < 2 * lo; ++i) t[i] = 0.0;
    for (int i = 2 * hi; i < 2 * count; ++i) t[i] = 0.0;
    if (j > deepest) return;
    const double *vr = layerRow(j, q), *vi = vr + row;
    #pragma GCC ivdep
    for (int i = lo; i < hi; ++i) {
      t[2 * i] = ProductRe(vr[i], vi[i], pr[i], pi[i]);
      t[2 * i + 1] = ProductIm(vr[i], vi[i], pr[i], pi[i]);
    }
  };
  auto advance = [&](int j, int q, double* pr, double* pi) QORV_LAMBDA_INLINE {
    if (j > deepest) return;
    const double *cr = layerRow(j, q), *ci = cr + row;
    #pragma GCC ivdep
    for (int i = from[j]; i < to[j]; ++i) {
      const C2 v = C2{pr[i], pi[i]} * C2{cr[i], ci[i]};
      pr[i] = v.r;
      pi[i] = v.i;
    }
  };
  for (int j = 0; j < last; ++j) {
    scaled(out.dZdRho, j, DZ, pzr, pzi);
    if (withH) scaled(out.dZdH, j, DZH, pzr, pzi);
    advance(j, CZ, pzr, pzi);
    if (withW) {
      scaled(out.dWdRho, j, DW, pwr, pwi);
      if (withWH) scaled(out.dWdH, j, DWH, pwr, pwi);
      advance(j, CW, pwr, pwi);
    }
  }
  scaled(out.dZdRho, last, DZ, pzr, pzi);
  if (withW) scaled(out.dWdRho, last, DW, pwr, pwi);
  PackRows(zr, zi, count, Z);
  PackRows(wr, wi, count, W);
}

}  // namespace

namespace {

void RecursionBatchDefault(const KernelMedium& medium, const double* lambda, int count, bool needGalvanic,
                           cplx* Z, cplx* W) {
  RecursionBatchBody(medium, lambda, count, needGalvanic, Z, W);
}
void RecursionLevelsDefault(const KernelMedium& medium, const double* lambda, int count, bool needGalvanic,
                            int kept, double* zRe, double* zIm, double* wRe, double* wIm, size_t stride,
                            cplx* Z, cplx* W) {
  RecursionLevelsBody(medium, lambda, count, needGalvanic, kept, zRe, zIm, wRe, wIm, stride, Z, W);
}
void RecursionBatchDerivativesDefault(const KernelMedium& medium, const double* lambda, int count,
                                      bool needGalvanic, cplx* Z, cplx* W, const KernelDerivativeOut& out) {
  RecursionBatchDerivativesBody(medium, lambda, count, needGalvanic, Z, W, out);
}

#ifdef QORV_WIDE_KERNEL
QORV_WIDE_TARGET void RecursionBatchWide(const KernelMedium& medium, const double* lambda, int count,
                                         bool needGalvanic, cplx* Z, cplx* W) {
  RecursionBatchBody(medium, lambda, count, needGalvanic, Z, W);
}
QORV_WIDE_TARGET void RecursionLevelsWide(const KernelMedium& medium, const double* lambda, int count,
                                          bool needGalvanic, int kept, double* zRe, double* zIm, double* wRe,
                                          double* wIm, size_t stride, cplx* Z, cplx* W) {
  RecursionLevelsBody(medium, lambda, count, needGalvanic, kept, zRe, zIm, wRe, wIm, stride, Z, W);
}
QORV_WIDE_TARGET void RecursionBatchDerivativesWide(const KernelMedium& medium, const double* lambda, int count,
                                                    bool needGalvanic, cplx* Z, cplx* W,
                                                    const KernelDerivativeOut& out) {
  RecursionBatchDerivativesBody(medium, lambda, count, needGalvanic, Z, W, out);
}
#endif

std::atomic<KernelVectorPath> activePath{WideKernelAvailable() ? KernelVectorPath::Wide : KernelVectorPath::Default};

}  // namespace

bool WideKernelAvailable() {
#ifdef QORV_WIDE_KERNEL
  static const bool available = __builtin_cpu_supports("x86-64-v3") > 0;
  return available;
#else
  return false;
#endif
}

KernelVectorPath SelectKernelVectorPath(KernelVectorPath Path) {
  const KernelVectorPath before = activePath.load();
  activePath = Path == KernelVectorPath::Wide && !WideKernelAvailable() ? KernelVectorPath::Default : Path;
  return before;
}

KernelVectorPath ActiveKernelVectorPath() { return activePath.load(); }

void KernelRecursionBatch(const KernelMedium& medium, const double* lambda, int count, bool needGalvanic,
                          cplx* Z, cplx* W) {
#ifdef QORV_WIDE_KERNEL
  if (activePath.load(std::memory_order_relaxed) == KernelVectorPath::Wide)
    return RecursionBatchWide(medium, lambda, count, needGalvanic, Z, W);
#endif
  RecursionBatchDefault(medium, lambda, count, needGalvanic, Z, W);
}

void KernelRecursionBatchLevels(const KernelMedium& medium, const double* lambda, int count,
                                bool needGalvanic, int kept, double* zRe, double* zIm, double* wRe,
                                double* wIm, size_t stride, cplx* Z, cplx* W) {
#ifdef QORV_WIDE_KERNEL
  if (activePath.load(std::memory_order_relaxed) == KernelVectorPath::Wide)
    return RecursionLevelsWide(medium, lambda, count, needGalvanic, kept, zRe, zIm, wRe, wIm, stride, Z, W);
#endif
  RecursionLevelsDefault(medium, lambda, count, needGalvanic, kept, zRe, zIm, wRe, wIm, stride, Z, W);
}

int SameBottomLayers(const KernelMedium& a, const KernelMedium& b) {
  const int n = a.Layers();
  if (b.Layers() != n || Bits(a.omega) != Bits(b.omega)) return 0;
  auto same = [](cplx x, cplx y) {
    return Bits(x.real()) == Bits(y.real()) && Bits(x.imag()) == Bits(y.imag());
  };
  int kept = 0;
  for (int j = n - 1; j >= 0; --j) {
    if (!same(a.z[j + 1], b.z[j + 1]) || !same(a.rhoOmega[j], b.rhoOmega[j]) ||
        Bits(a.invMu[j]) != Bits(b.invMu[j]))
      break;
    if (j < n - 1 && Bits(a.thickness[j]) != Bits(b.thickness[j])) break;
    ++kept;
  }
  return kept;
}

void KernelRecursionBatchDerivatives(const KernelMedium& medium, const double* lambda, int count,
                                     bool needGalvanic, cplx* Z, cplx* W, const KernelDerivativeOut& out) {
#ifdef QORV_WIDE_KERNEL
  if (activePath.load(std::memory_order_relaxed) == KernelVectorPath::Wide)
    return RecursionBatchDerivativesWide(medium, lambda, count, needGalvanic, Z, W, out);
#endif
  RecursionBatchDerivativesDefault(medium, lambda, count, needGalvanic, Z, W, out);
}

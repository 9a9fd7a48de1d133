#pragma once

#include <algorithm>
#include <cmath>

#include "core/arrays.h"
#include "core/missing_value.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Complex arithmetic of the forward model and of every other part. Operands are
// taken by value and a new value is returned. Addition, subtraction and
// multiplication run on both halves at once and round after each operation
// (no fused multiply-add), so results repeat across builds. Quotients, moduli,
// arguments and logarithms work in long double, whose range holds |z|^2 for
// every double z, and round their results to double; the exponential and the
// square root use double functions for speed.

inline Complex MakeComplex(double re, double im) { return Complex{re, im}; }

// +1 for x >= 0, else -1.
inline int SignOf(double x) { return x >= 0 ? 1 : -1; }

inline double ComplexAbs(Complex z) {
  const long double re = z.Re, im = z.Im;
  return static_cast<double>(std::sqrt(re * re + im * im));
}

// Argument in (-pi, pi]; MissingValue for 0.
double ComplexArg(Complex z);

inline Complex ComplexConj(Complex z) { return {z.Re, -z.Im}; }
inline Complex ComplexNeg(Complex z) { return {-z.Re, -z.Im}; }

#if defined(__SSE2__)
inline __m128d LoadComplex(const Complex& z) { return _mm_loadu_pd(&z.Re); }
inline Complex StoreComplex(__m128d v) {
  Complex z;
  _mm_storeu_pd(&z.Re, v);
  return z;
}
#endif

inline Complex ComplexAdd(Complex a, Complex b) {
#if defined(__SSE2__)
  return StoreComplex(_mm_add_pd(LoadComplex(a), LoadComplex(b)));
#else
  return {a.Re + b.Re, a.Im + b.Im};
#endif
}

inline Complex ComplexSub(Complex a, Complex b) {
#if defined(__SSE2__)
  return StoreComplex(_mm_sub_pd(LoadComplex(a), LoadComplex(b)));
#else
  return {a.Re - b.Re, a.Im - b.Im};
#endif
}

// (a.Re b.Re - a.Im b.Im) + i (a.Im b.Re + a.Re b.Im): two packed products and
// one alternating subtract/add.
inline Complex ComplexMul(Complex a, Complex b) {
#if defined(__SSE2__)
  const __m128d va = LoadComplex(a);
  const __m128d vb = LoadComplex(b);
  const __m128d p1 = _mm_mul_pd(va, _mm_unpacklo_pd(vb, vb));                         // aRe bRe, aIm bRe
  const __m128d p2 = _mm_mul_pd(_mm_shuffle_pd(va, va, 1), _mm_unpackhi_pd(vb, vb));  // aIm bIm, aRe bIm
  const __m128d negateLow = _mm_set_pd(0.0, -0.0);
  return StoreComplex(_mm_add_pd(p1, _mm_xor_pd(p2, negateLow)));
#else
  const double rr = a.Re * b.Re, ii = a.Im * b.Im, ir = a.Im * b.Re, ri = a.Re * b.Im;
  return {rr - ii, ir + ri};
#endif
}

inline Complex RealPlusComplex(double x, Complex z) { return {x + z.Re, z.Im}; }
inline Complex ComplexPlusReal(Complex z, double x) { return {z.Re + x, z.Im}; }
inline Complex RealMinusComplex(double x, Complex z) { return {x - z.Re, -z.Im}; }
inline Complex ComplexMinusReal(Complex z, double x) { return {z.Re - x, z.Im}; }
inline Complex RealTimesComplex(double x, Complex z) { return {x * z.Re, x * z.Im}; }
inline Complex ComplexTimesReal(Complex z, double x) { return {z.Re * x, x * z.Im}; }

// 1 / |z|^2, kept in long double: rounding it to double would turn quotients by
// values beyond about 1e154 into 0 and by values below about 1e-154 into
// infinity, although the quotient itself is an ordinary number.
inline long double InverseNorm(Complex z) {
  const long double re = z.Re, im = z.Im;
  return 1.0L / (re * re + im * im);
}

// a / b; a equal to b in both parts gives exactly 1 (0 / 0 included).
inline Complex ComplexDiv(Complex a, Complex b) {
  if (a.Re == b.Re && a.Im == b.Im) return {1.0, 0.0};
  const long double d = InverseNorm(b);
  const long double ar = a.Re, ai = a.Im, br = b.Re, bi = b.Im;
  return {static_cast<double>((ar * br + ai * bi) * d), static_cast<double>(d * (br * ai - ar * bi))};
}

inline Complex RealDivComplex(double x, Complex z) {
  const long double d = InverseNorm(z);
  return {static_cast<double>(x * d * z.Re), static_cast<double>(-(x * d) * z.Im)};
}

inline Complex ComplexInverse(Complex z) { return RealDivComplex(1.0, z); }

// z / x, computed as (x Re, x Im) / x^2.
inline Complex ComplexDivReal(Complex z, double x) {
  const long double xl = x;
  const long double x2 = xl * xl;
  return {static_cast<double>(xl * z.Re / x2), static_cast<double>(xl * z.Im / x2)};
}

// (i Im(a)) / z; the real part of a is not used.
inline Complex ImagDivComplex(Complex a, Complex z) {
  const long double d = InverseNorm(z);
  const long double b = a.Im;
  return {static_cast<double>(b * z.Im * d), static_cast<double>(d * z.Re * b)};
}

// e^z with Re(z) clamped to [-500, 500], so it never overflows. The factors
// e^r, cos and sin are each within an ulp in double, which the forward model's
// inner loop needs for speed; long double would cost three to four times more.
inline Complex ComplexExp(Complex z) {
  const double r = SignOf(z.Re) * std::min(std::fabs(z.Re), 500.0);  // NaN stays NaN
  const double m = std::exp(r);
  return {m * std::cos(z.Im), m * std::sin(z.Im)};
}

// ln |z| + i arg z; a real z (negative ones included) gives a real logarithm.
Complex ComplexLn(Complex z);
// e^(w ln z); 0 for z = 0.
Complex ComplexPower(Complex z, Complex w);
// e^(x ln z); 0 for z = 0.
Complex ComplexPowerReal(Complex z, double x);

// z z; Re = Im gives exactly 0 + i 2 Re^2.
inline Complex ComplexSqr(Complex z) {
  const long double re = z.Re, im = z.Im;
  if (z.Re == z.Im) return {0.0, static_cast<double>(2 * re * re)};
  return {static_cast<double>(re * re - im * im), static_cast<double>(2 * re * im)};
}

// z^(1/n) through ComplexPower.
Complex ComplexRoot(Complex n, Complex z);
// z^(1/2) through ComplexRoot: a negative real z gives the root of |z|.
Complex ComplexSqrtViaPower(Complex z);

// Principal square root, without cancellation; 0 for z = 0. Computed in
// double: the ratio r never exceeds 1, so nothing overflows.
inline Complex ComplexSqrt(Complex z) {
  if (z.Re == 0.0 && z.Im == 0.0) return {0.0, 0.0};
  const double x = std::fabs(z.Re), y = std::fabs(z.Im);
  double w;
  if (x >= y) {
    const double r = y / x;
    w = std::sqrt(x) * std::sqrt((1 + std::sqrt(1 + r * r)) / 2);
  } else {
    const double r = x / y;
    w = std::sqrt(y) * std::sqrt((r + std::sqrt(1 + r * r)) / 2);
  }
  if (z.Re >= 0) return {w, z.Im / (2 * w)};
  const double im = z.Im >= 0 ? w : -w;
  return {z.Im / (2 * im), im};
}

// (e^(2z) - 1) / (e^(2z) + 1) with the clamp of ComplexExp on 2z. The quotient
// stays in long double, where |e^(2z)|^2 up to e^1000 is representable, so a
// large argument gives 1 rather than 0.
inline Complex ComplexTanh(Complex z) {
  const Complex e = ComplexExp({2 * z.Re, 2 * z.Im});
  const long double nr = e.Re - 1.0L, dr = e.Re + 1.0L, im = e.Im;
  const long double d = 1.0L / (dr * dr + im * im);
  return {static_cast<double>((nr * dr + im * im) * d), static_cast<double>(d * (dr * im - nr * im))};
}

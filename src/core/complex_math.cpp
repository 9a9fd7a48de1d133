/*
 * Builds powers and roots of complex numbers on the polar form: ComplexLn supplies ln |z| and the
 * angle, the power functions scale that by the exponent and pass it to ComplexExp, and roots are
 * powers with the inverted exponent.
 */
#include "core/complex_math.h"

#include <numbers>

double ComplexArg(Complex z) {
  const long double re = z.Re, im = z.Im;
  constexpr long double pi = std::numbers::pi_v<long double>;
  if (z.Re > 0) return static_cast<double>(std::atan(im / re));
  if (z.Re < 0) {
    // The arctangent covers only the right half-plane, so the left one is shifted by pi: -1 + i
    // gives -pi/4 + pi = 3 pi/4.
    if (z.Im > 0) return static_cast<double>(std::atan(im / re) + pi);
    if (z.Im < 0) return static_cast<double>(std::atan(im / re) - pi);
    return static_cast<double>(pi);
  }
  if (z.Im > 0) return static_cast<double>(pi / 2);
  if (z.Im < 0) return static_cast<double>(-pi / 2);
  return MissingValue;
}

Complex ComplexLn(Complex z) {
  const long double re = z.Re, im = z.Im;
  const double modulusLog = static_cast<double>(std::log(std::sqrt(re * re + im * im)));
  return {modulusLog, z.Im != 0.0 ? ComplexArg(z) : 0.0};
}

Complex ComplexPower(Complex z, Complex w) {
  // ln 0 is minus infinity, which times a zero part of w would give NaN.
  if (z.Re == 0.0 && z.Im == 0.0) return {0.0, 0.0};
  return ComplexExp(ComplexMul(w, ComplexLn(z)));
}

Complex ComplexPowerReal(Complex z, double x) {
  if (z.Re == 0.0 && z.Im == 0.0) return {0.0, 0.0};
  return ComplexExp(RealTimesComplex(x, ComplexLn(z)));
}

Complex ComplexRoot(Complex n, Complex z) { return ComplexPower(z, RealDivComplex(1.0, n)); }

Complex ComplexSqrtViaPower(Complex z) {
  if (z.Re == 0.0 && z.Im == 0.0) return {0.0, 0.0};
  return ComplexRoot({2.0, 0.0}, z);
}

/*
 * Bends a model value through an artanh and back through a tanh. BoundedMapSetup must run first:
 * it fixes the slope and offset the other functions read.
 */
#include "inversion/bounded_map.h"

#include <cmath>

namespace {

double Artanh(double u) { return 0.5 * std::log((1.0 + u) / (1.0 - u)); }

// The map without clamping, on the x' scale.
double RawMap(const BoundedMap& m, double t) {
  const double d = m.Upper - m.Lower;
  return Artanh((t - m.Lower) * 2.0 * m.Shape / d - m.Shape);
}

double ModelScale(const BoundedMap& m, double x) { return m.LogScale ? std::log(x) : x; }

}  // namespace

void BoundedMapSetup(BoundedMap& Map, bool LogScale, double LowerValue, double UpperValue, double Shape) {
  Map.LogScale = LogScale;
  Map.Shape = Shape;
  Map.Lower = LogScale ? std::log(LowerValue) : LowerValue;
  Map.Upper = LogScale ? std::log(UpperValue) : UpperValue;
  const double L = Map.Lower, U = Map.Upper, d = U - L;
  const double hi = U - d / 5.0, lo = L + d / 5.0;
  // RawMap reads the limits and Shape, so they are set first. This slope makes lo and hi map onto
  // themselves: for bounds 0 and 10, 2 stays 2 and 8 stays 8.
  Map.Scale = (hi - lo) / (RawMap(Map, hi) - RawMap(Map, lo));
  Map.Offset = (L + d / 2.0) - RawMap(Map, L + d / 2.0) * Map.Scale;
}

double BoundedMapForward(const BoundedMap& Map, double x) {
  const double xs = ModelScale(Map, x);
  const double d = Map.Upper - Map.Lower;
  double u = (xs - Map.Lower) * 2.0 * Map.Shape / d - Map.Shape;
  // The negated test also catches NaN, as from the logarithm of a negative x.
  if (!(u > -1.0)) u = -0.9999;
  if (u >= 1.0) u = 0.9999;
  return Artanh(u) * Map.Scale + Map.Offset;
}

double BoundedMapInverse(const BoundedMap& Map, double y) {
  const double t = std::tanh((y - Map.Offset) / Map.Scale);
  const double c = Map.Shape;
  const double xs = (t * (Map.Upper - Map.Lower) + c * Map.Lower + c * Map.Upper) / (2.0 * c);
  return Map.LogScale ? std::exp(xs) : xs;
}

double BoundedMapDerivative(const BoundedMap& Map, double x) {
  const double xs = ModelScale(Map, x);
  const double c = Map.Shape, L = Map.Lower, U = Map.Upper;
  const double s = c * L + c * U - 2.0 * c * xs;
  // Equals d (1 - u^2) / (2 c Scale), since s is -u d; at a bound with c = 0.9 the factor 1 - u^2
  // is 0.19.
  const double dxs = (L - U + s) * (U - L + s) / (c * 2.0 * Map.Scale * (L - U));
  return Map.LogScale ? x * dxs : dxs;
}

#pragma once

// A smooth map between a bounded model value x in [Lower, Upper] and a free
// variable y on the whole real line. Over the middle of the interval y follows
// x (or ln x) one to one; towards the bounds it bends, so that a Gauss-Newton
// step in y never carries x far outside the bounds. Every inversion of the
// program works on such free variables.
struct BoundedMap {
  bool LogScale = false;  // works on ln x (x must be positive)
  double Upper = 0.0;     // upper bound; ln(upper) when LogScale
  double Lower = 0.0;     // lower bound; ln(lower) when LogScale
  double Shape = 0.9;     // shape constant c, 0 < c < 1
  double Scale = 1.0;     // slope a of the free variable
  double Offset = 0.0;    // offset b of the free variable (the midpoint)
};

// The station inversion's shape constant.
constexpr double StationMapShape = 0.9;

void BoundedMapSetup(BoundedMap& Map, bool LogScale, double LowerValue, double UpperValue,
                     double Shape = StationMapShape);
// Free variable of the model value x (values at or beyond a bound stay finite).
double BoundedMapForward(const BoundedMap& Map, double x);
// Model value of the free variable y; may lie up to (1/c - 1)/2 of the
// interval beyond a bound, callers that need the bounds strictly clamp.
double BoundedMapInverse(const BoundedMap& Map, double y);
// dx/dy at the model value x (chain rule of the Jacobians).
double BoundedMapDerivative(const BoundedMap& Map, double x);

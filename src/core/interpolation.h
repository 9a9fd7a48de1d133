#pragma once

#include <libalglib/interpolation.h>

#include "core/arrays.h"

// Interpolation of tables (ascending abscissas xs with ordinates ys) and point
// lists (Complex.Re = x ascending, Complex.Im = y), the cubic spline of
// Forsythe, Malcolm and Moler, a weighted three-point smoother, the signed
// logarithm for data that change sign, and the Akima spline (ALGLIB's) with
// the program's own slope of it.

// y at x on the line through (x1, y1) and (x2, y2). A vertical segment
// (x1 = x2, x elsewhere, y1 != y2) has no single value: its mid value is taken.
double LinearInterpolate(double x, double x1, double x2, double y1, double y2);
// Piecewise-linear value, flat beyond both ends; 0 for an empty table.
double InterpolateTable(const arofdoubleM& xs, const arofdoubleM& ys, double x);
double InterpolatePoints(const arofcomplexM& points, double x);
// InterpolateTable at every new abscissa, in one forward sweep (newXs ascending).
void ResampleLinear(const arofdoubleM& newXs, const arofdoubleM& xs, const arofdoubleM& ys,
                    arofdoubleM& result);

// Spline coefficients: on interval i the spline is ys[i] + t (b[i] + t (c[i] + t d[i]))
// with t = u - xs[i]; the last point's entries continue the last cubic. The
// end conditions make the spline reproduce any cubic exactly.
void CubicSplineCoeffs(const arofdoubleM& xs, const arofdoubleM& ys, arofdoubleM& b, arofdoubleM& c,
                       arofdoubleM& d);
double CubicSplineValue(const arofdoubleM& xs, const arofdoubleM& ys, const arofdoubleM& b,
                        const arofdoubleM& c, const arofdoubleM& d, double u);
void ResampleCubicSpline(const arofdoubleM& newXs, const arofdoubleM& xs, const arofdoubleM& ys,
                         arofdoubleM& result);

// Three-point smoother: the centre weighs `weight`, each neighbour 1; the two
// ends use their one neighbour. Three or fewer values are returned unchanged.
arofdoubleM SmoothThreePoint(const arofdoubleM& values, int weight);

// sign(x) log10(abs(x) / scale + 1) and its inverse; sign(0) counts as +1.
double SignedLog(double x, double scale);
double SignedLogInverse(double y, double scale);

// ALGLIB's Akima spline through the first n points (need not be sorted; the
// caller's arrays are not changed). Fewer than 5 points throw
// alglib::ap_error("BuildAkimaSpline: N<5!").
using AkimaSpline = alglib::spline1dinterpolant;
void BuildAkimaSpline(const arofdoubleM& xs, const arofdoubleM& ys, int n, AkimaSpline& spline);
double SplineTableValue(const AkimaSpline& spline, double x);
// First derivative of the cubic of the interval holding x (the first interval
// below the first point, the last one above the last point).
double SplineTableSlope(const AkimaSpline& spline, double x);

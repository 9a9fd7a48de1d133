#pragma once
// Denoising of one decay segment by a smooth model curve: a sum of twenty
// stretched exponentials of normalised log-time, F(x) = sum a_k exp(b_k x^c_k),
// fitted to the values (on a signed logarithmic scale) by damped
// Gauss-Newton steps with a search over the damping and robust re-weighting.

#include <array>

#include "core/arrays.h"

constexpr int ExpSumTerms = 20;
// a_0, b_0, c_0, a_1, ... (60 numbers).
using ExpSumParams = std::array<double, 3 * ExpSumTerms>;

// The start values: a_k = 0.1, b_k = -0.1, c_k = k / 2.
ExpSumParams ExpSumStart();
// The range of the normalised abscissa: X -> (X - Xmin') / (Xmax - Xmin'),
// with Xmin' the least X moved outwards by one percent.
struct ExpSumRange {
  double Low = 0.0;   // Xmin'
  double High = 1.0;  // Xmax
  double Normalise(double X) const { return (X - Low) / (High - Low); }
};
ExpSumRange ExpSumRangeOf(const arofdoubleM& X);
// F at each abscissa (normalised first with Range when Normalise is set).
arofdoubleM EvalExpSum(const ExpSumParams& p, const arofdoubleM& x, bool Normalise, const ExpSumRange& Range);
// The parameters of least weighted misfit over 30 iterations from p.
// Weights: one per point (nullptr: all 1); they multiply the built-in
// weights that let repeated readings at one time count as one point.
ExpSumParams FitExpSum(const arofdoubleM& X, const arofdoubleM& y, const ExpSumParams& start,
                       const arofdoubleM* weights);
// The base point weights 1/N^2, N the number of points within half an
// average spacing of the normalised abscissa (the point itself included).
arofdoubleM ExpSumPointWeights(const arofdoubleM& x);

// The same times with the values replaced by the fitted model curve. With
// SignedLogScale the fit runs on SignedLog(v, S), S the geometric mean of the
// non-zero magnitudes over 100, so a segment may keep a sign change.
// Fewer than two points, or all at one time: returned unchanged.
arofcomplexM DenoiseCurve(const arofcomplexM& pairs, bool SignedLogScale, const arofdoubleM* weights);

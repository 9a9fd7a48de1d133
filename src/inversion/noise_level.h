#pragma once

#include <vector>

#include "core/arrays.h"

// How far a decay curve's own points scatter about a smooth curve through
// them: the relative noise of the sounding, estimated from the data alone.
// Over every run of five consecutive present points of one sign, ln|v| is
// fitted by a quadratic in ln t and the middle point's residual, scaled to
// unit variance, is taken; the noise is the robust spread (median absolute
// value over 0.6745) of those residuals. A layered earth's decay bends
// slowly on a logarithmic scale, so over five gates a quadratic follows it
// and what is left is the noise. Returns 0 when fewer than three runs exist.
// Runs: the count of runs it is taken over.
double CurveScatter(const arofdoubleM& Times, const arofdoubleM& Values, int* Runs = nullptr);

// The low end of the noise a scatter over Runs runs allows: one standard
// error (1.166 / sqrt(Runs) of it, that of a median-absolute spread) below
// it; 0 when that leaves nothing.
double ScatterLowerBound(double Scatter, int Runs);

// The chi-square per point of a fit: the mean of the squared relative
// residuals, each over the point's relative error. Errors of 0 are unknown:
// a fit with such a point has no known noise level and gives infinity.
double ChiSquarePerPoint(const std::vector<double>& RelativeResiduals, const std::vector<double>& RelativeErrors);

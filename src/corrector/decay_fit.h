#pragma once

#include <functional>

#include "core/arrays.h"
#include "corrector/corrector_data.h"

// The corrector's processing of one station and one component: a single
// robust, damped least-squares fit of Chebyshev polynomials in log time
// through all stacks at once, with a curvature penalty weighted by the
// smoothness; then the error of the fitted values per gate from the scatter
// of the stacks, and the export weight.

namespace corrector {

// Fits slot 2c (signal mode) or 2c + 1 (the resistivity) of the current
// component and estimates the errors of both kinds. False (fitted values of
// the component cleared) when fewer than three points take part.
bool ProcessStation(CorrectorState& s, int station, bool signalMode, double lambda);
// kind 0 signal, 1 resistivity.
void EstimateGateErrors(CorrectorState& s, int kind, int station);
// ProcessStation for every station in order; after each one Progress gets
// the station number from 1 and the count; a true return of Stop ends early.
void ProcessAllStations(CorrectorState& s, bool signalMode, double lambda,
                        const std::function<bool(int done, int count)>& afterStation = {});

// --- the steps, exposed for their tests ---

struct TrendFit {
  double a0 = 0, a1 = 0, a2 = 0, u0 = 0;
  double operator()(double u) const { return a0 * (u - u0) + a1 + a2 * (u - u0) * (u - u0); }
};
// Robust quadratic trend q(u) = a0 (u - u0) + a1 + a2 (u - u0)^2 (u0 the first u).
TrendFit FitRobustTrend(const arofdoubleM& u, const arofdoubleM& y, const arofdoubleM& w);
// Fitted value of every point.
arofdoubleM FitChebyshevCurve(const arofdoubleM& u, const arofdoubleM& y, const arofdoubleM& w, double lambda,
                              bool fullRange);
double ChebyshevTerm(int j, double x);
// Second difference of term j over point t and the next two points of larger x.
double CurvatureRow(const arofdoubleM& x, int t, int j);
// Robust iterated damped solution; rows[r][j], the first n rows are data rows.
// Returns the data rows of the best model.
arofdoubleM SolveDampedRobust(const ararofdoubleM& rows, const arofdoubleM& targets, const arofdoubleM& baseWeights,
                              int dataRows, arofdoubleM& coefficients);
arofdoubleM RobustWeights(const arofdoubleM& residuals, double eps);
// Solves the symmetric positive definite system A x = b by LDL^T; false when a pivot vanishes.
bool SolveLdl(const ararofdoubleM& A, const arofdoubleM& b, arofdoubleM& x);
// Sum of the distances to the nearest larger and smaller u (one side counted twice when the other is missing).
double NeighbourGap(const arofdoubleM& u, int i);

}  // namespace corrector

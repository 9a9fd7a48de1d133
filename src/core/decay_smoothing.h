#pragma once
// Smoothing of decay curves: a robust, penalised Chebyshev fit over the
// logarithm of time whose roughness penalty grows towards late times, where
// the signal is weakest. Single spikes barely pull the fit (iteratively
// re-weighted residuals), and the fitted values never leave the range of the
// input by more than a fifth of it. Missing values (MissingValue) are never
// fed to a fit and stay missing.

#include <array>

#include "core/arrays.h"
#include "core/project_state.h"

// ---- the fitting core ----

// Fitted values of (abscissas, values) by the best of the last five
// penalised fits (K = max(4, min(35, n - 1)) coefficients at most); not
// clamped. A mask entry of exactly 0 makes its point count 1/100. Lambda > 0
// is the roughness factor. Fewer than two distinct abscissas: the values
// come back unchanged.
arofdoubleM ChebyshevFit(const arofdoubleM& x, const arofdoubleM& y, const arofdoubleM* mask, double lambda);
// ChebyshevFit clamped into [min - 20 %, max + 20 %] of the range of y.
arofdoubleM SmoothCurve(const arofdoubleM& x, const arofdoubleM& y, const arofdoubleM* mask, double lambda);

// Robust weights of residuals e (ε keeps small residuals finite): inverse
// square roots of |e| + ε normalised to a mean of 1, capped so that no point
// pulls more than the typical one; 0 where e is exactly 0.
arofdoubleM ResidualWeights(const arofdoubleM& e, double eps);
// Square-root-free Cholesky solution of the symmetric positive definite
// system a x = g (a is overwritten by its factors).
arofdoubleM SolveLDL(ararofdoubleM& a, const arofdoubleM& g);
// A least-absolute-deviation-like trend c0 + c1 (x - x0) + c2 (x - x0)^2
// through (x, y) with x0 = x[0]; linear for the first seven of 21
// re-weighted passes, quadratic afterwards. Returns {c0, c1, c2}.
std::array<double, 3> RobustQuadraticTrend(const arofdoubleM& x, const arofdoubleM& y);
// Scale of the signed logarithm for a decay that crosses zero or holds
// zeros: the largest of 100 halvings of the typical magnitude at which the
// jumps across sign changes and the steps between same-sign neighbours
// balance. Always positive.
double AutoSignedLogScale(const arofdoubleM& times, const arofdoubleM& values, double threshold);

// ---- the entry points ----

// Smooths the observed component Component (0 or 1) of station Station of
// P.Profile.Stations in place, receiver by receiver: one channel group (sweep,
// by ProfileData.Currents) at a time, or all groups jointly (Joint, or a half
// window > 0, which also takes HalfWindow stations on each side into the
// fit; only the centre station is written). CrossZero keeps a legal sign
// change of the decay. Touches nothing else.
void SmoothDecays(po& P, int Station, int Component, int HalfWindow, bool CrossZero, bool Joint, double Lambda);

// Merges repeated readings of one sounding (several sweeps or repetitions at
// the same times) into one smooth decay with one value per distinct time.
// The four arrays are sorted together by (sweep, time) by the call; a mask
// entry of 0 makes a reading count 1/100. Missing values are dropped first.
arofcomplexM PrepareDecay(arofdoubleM& values, arofdoubleM& times, arofintM& sweeps, arofdoubleM* mask,
                          double lambda);

#pragma once

#include <functional>

// The smoothing weight of the smooth and focused styles, chosen the way
// Occam's inversion chooses it (Constable, Parker and Constable 1987): of the
// weights that let the data be fitted to their noise (a chi-square of 1 at
// the errors in use), the largest, so that the model is the smoothest (or the
// most focused) one the data allow. Where no weight gets there, the model
// class cannot fit the data to their noise; the run then heads for the best
// fit it can make, with the largest weight that still reaches it.

struct OccamWeightChoice {
  double Weight = 0;
  double Chi = 0;        // the chi-square at that weight
  bool Reached = false;  // some weight fits to the noise (chi-square at most 1)
};

// The ratio of the chi-square a weight may leave above the best the tried
// weights reach, where none reaches 1: a weight is not lowered for a gain
// smaller than this. Where the data cannot be fitted to their noise (a
// decay that changes sign, fitted without polarisation) the last part of
// the fit is bought with resistivities at their limits; Occam's answer
// there is the smoothest model that fits nearly as well as the class
// allows (on the graphite survey's P08 without polarisation, all gates,
// the reference fit of the tests: a chi-square of 1,010 with 1,160-1,700
// Ohm m, where the closest fit, 703, needs 0.01-13,000 Ohm m).
constexpr double kOccamBestFitSlack = 1.15;

// Chooses the weight in [Lowest, Highest] from Start (the weight in use):
// where ChiOf(Start) is at most 1, the largest weight up to Highest whose
// chi-square stays at most 1 (the data allow a smoother model); else the
// largest weight below Start whose chi-square is at most 1, or, where none
// gets there, at most kOccamBestFitSlack times the least one seen. Weights
// are tried half a decade apart and the last bracket bisected in the
// logarithm. ChiOf should rise with the weight (the misfit of a regularised
// least-squares solution does); a non-finite value counts as no fit.
OccamWeightChoice ChooseOccamWeight(double Start, double Lowest, double Highest,
                                    const std::function<double(double)>& ChiOf);

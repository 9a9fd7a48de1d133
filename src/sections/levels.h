#pragma once
// Value range and contour levels of a section: the automatic range from the
// quantiles of the values, the choice between user and automatic colour
// limits, evenly spaced levels, their nice rounding and the band a value
// falls in. Qt-free.

#include "core/arrays.h"

// 2 % and 98 % quantiles (index rounded half to even); the whole range when
// they coincide. Empty input gives 0, 0.
void ComputeAutoRange(const arofdoubleM& values, double& autoMin, double& autoMax);

// Rounds ascending levels in place to nice values: each to the coarsest
// power of ten that keeps it within tolerance times its step to the next level.
void RoundLevels(arofdoubleM& levels, bool logarithmic, double tolerance);

// count levels strictly inside (lo, hi), evenly spaced, or evenly in the
// logarithm when logarithmic and lo > 0; then nicely rounded.
arofdoubleM MakeLevels(int count, double lo, double hi, bool logarithmic);

// Band index (0 .. levels.size()) a value falls in: 0 below the first level,
// the last band above the last level.
int ValueBand(const arofdoubleM& levels, double value);

// Moves a value that lies exactly on a level off it (by v / 100000, or to
// 1e-8 for 0); with zeroStays a zero value is kept.
double NudgeOffLevels(const arofdoubleM& levels, double value, bool zeroStays);

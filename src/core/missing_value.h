#pragma once

// The one marker of a missing or invalid number in every array and field of the
// program (data, errors, coordinates, model parameters, misfits). A value is
// missing only when it equals the marker exactly.
inline constexpr double MissingValue = 123456789.0;

inline bool IsMissing(double x) { return x == MissingValue; }

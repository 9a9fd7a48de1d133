/*
 * Copies the inversion settings between the globals and a RunSettings record. Each pairs every
 * field with its global and hands both to a callable; CurrentRunSettings and InstallRunSettings
 * differ only in which side that callable assigns. ScopedRunSettings builds on these two, so it
 * restores exactly what is paired here.
 */
#include "core/run_settings.h"

#include "core/globals.h"
#include "core/settings.h"

// Every thread starts with its own copy at 3.0, so a new thread sees another value only after
// settings are installed in it.
thread_local double DataErrorFloor = 3.0;

namespace {

// Every field and its global, walked in one place so that the copy in each
// direction cannot miss one.
template <typename Settings, typename F>
void Each(Settings& s, F&& f) {
  // The member comes first and the global second, an order both callables rely on. A new setting
  // needs a line here, or it is neither captured nor installed.
  f(s.InversionStyle, InversionStyle);
  f(s.SmoothingFactor, SmoothingFactor);
  f(s.MaxIterations, MaxIterations);
  f(s.MinRelativeError, MinRelativeError);
  f(s.DataErrorFloor, DataErrorFloor);
  f(s.RobustWeights, RobustWeights);
  f(s.FocusingThreshold, FocusingThreshold);
  f(s.Optimization, Optimization);
  f(s.ReferenceModelKind, ReferenceModelKind);
  f(s.RobustModelNorm, RobustModelNorm);
  f(s.SmoothnessNorm, SmoothnessNorm);
  f(s.FocusingOverride, FocusingOverride);
  f(s.LinearizationActive, LinearizationActive);
  f(s.LinearizationIterations, LinearizationIterations);
  f(s.LinearizationVicinity, LinearizationVicinity);
  f(s.LinearPhase, LinearPhase);
  f(s.MinLogDecade, MinLogDecade);
  f(s.DataErrorLevel, DataErrorLevel);
  f(s.InvertThicknesses, InvertThicknesses);
  f(s.BoundaryEditMode, BoundaryEditMode);
  f(s.JointInversionVES, JointInversionVES);
  f(s.JointInversionMT, JointInversionMT);
  f(s.ShowInversionIterations, ShowInversionIterations);
  f(s.Inversion15DWindowSize, Inversion15DWindowSize);
  f(s.Inversion15DLayers, Inversion15DLayers);
  f(s.Inversion15DEnabled, Inversion15DEnabled);
  f(s.Inversion15DThicknesses, Inversion15DThicknesses);
  f(s.Inversion15DWeightPower, Inversion15DWeightPower);
  f(s.Inversion15DShiftReduce, Inversion15DShiftReduce);
  f(s.DefaultInvert, DefaultInvert);
}

}  // namespace

RunSettings CurrentRunSettings() {
  RunSettings s;
  Each(s, [](auto& field, const auto& global) { field = global; });
  return s;
}

void InstallRunSettings(const RunSettings& Settings) {
  Each(Settings, [](const auto& field, auto& global) { global = field; });
}

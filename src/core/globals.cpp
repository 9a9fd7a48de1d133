/*
 * Defines the shared switches and inversion settings with their defaults, and puts them back on
 * request. A thread_local one exists once per thread and starts there from its initializer, so a
 * value set in one thread does not reach another; the plain ones are common to the whole process.
 * Each default stands both in its definition and in the reset, and the two must be changed
 * together.
 */
#include "core/globals.h"

#include "core/run_settings.h"

bool TimeDomain = true;
bool InvertReIm = false;
thread_local bool SensitivityRun = false;
bool DataMadePositive = false;
bool NegatePhase = false;
bool SignCorrection = true;
int FemNormalizationMode = 2;
int ResponsePartMode = 0;
ararofdoubleM FemNormFactors(2);
ararofcomplexM FemCorrections(11);
int FilterLength = 180;

// One flag for the whole process, so a single request reaches every thread that polls it.
std::atomic<bool> StopRequested{false};
thread_local bool InversionBusy = false;
bool SuspendRecalc = false;

thread_local int InversionStyle = 0;
thread_local double SmoothingFactor = 0.01;
thread_local int MaxIterations = 20;
thread_local double MinRelativeError = 0.1;
thread_local bool RobustWeights = false;
thread_local double FocusingThreshold = 0.01;
thread_local bool Optimization = true;
thread_local int ReferenceModelKind = 2;
thread_local bool RobustModelNorm = false;
thread_local double SmoothnessNorm = 2;
thread_local int FocusingOverride = -1;
thread_local bool LinearizationActive = false;
thread_local int LinearizationIterations = 3;
thread_local double LinearizationVicinity = 0.5;
thread_local bool LinearPhase = true;
bool BiLogEqualScale = false;
thread_local double MinLogDecade = -0.0001;
thread_local double DataErrorLevel = 5.0;
thread_local bool InvertThicknesses = true;
thread_local bool BoundaryEditMode = false;
thread_local bool JointInversionVES = true;
thread_local bool JointInversionMT = true;
thread_local bool ShowInversionIterations = true;

thread_local int Inversion15DWindowSize = 1;
thread_local int Inversion15DLayers = 2;
thread_local bool Inversion15DEnabled = false;
thread_local bool Inversion15DThicknesses = true;
thread_local double Inversion15DWeightPower = 1.0;
thread_local bool Inversion15DShiftReduce = false;

// Resets the thread_local settings of the calling thread only; other running threads keep their
// copies. The plain globals are written without a lock, so no computation may be reading them
// meanwhile.
void ResetGlobalsToDefaults() {
  TimeDomain = true;
  InvertReIm = false;
  SensitivityRun = false;
  DataMadePositive = false;
  NegatePhase = false;
  SignCorrection = true;
  FemNormalizationMode = 2;
  ResponsePartMode = 0;
  // Assigning drops the values per frequency too; a resize to 2 would keep them.
  FemNormFactors.assign(2, {});
  FemCorrections.assign(11, {});
  FilterLength = 180;
  StopRequested = false;
  InversionBusy = false;
  SuspendRecalc = false;
  InversionStyle = 0;
  SmoothingFactor = 0.01;
  MaxIterations = 20;
  MinRelativeError = 0.1;
  // DataErrorFloor comes in through run_settings.h and is the only value reset here without a
  // definition above.
  DataErrorFloor = 3.0;
  RobustWeights = false;
  FocusingThreshold = 0.01;
  Optimization = true;
  ReferenceModelKind = 2;
  RobustModelNorm = false;
  SmoothnessNorm = 2;
  FocusingOverride = -1;
  LinearizationActive = false;
  LinearizationIterations = 3;
  LinearizationVicinity = 0.5;
  LinearPhase = true;
  BiLogEqualScale = false;
  MinLogDecade = -0.0001;
  DataErrorLevel = 5.0;
  InvertThicknesses = true;
  BoundaryEditMode = false;
  JointInversionVES = true;
  JointInversionMT = true;
  ShowInversionIterations = true;
  Inversion15DWindowSize = 1;
  Inversion15DLayers = 2;
  Inversion15DEnabled = false;
  Inversion15DThicknesses = true;
  Inversion15DWeightPower = 1.0;
  Inversion15DShiftReduce = false;
}

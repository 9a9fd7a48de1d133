#pragma once

#include <atomic>

#include "core/arrays.h"

// Project-wide switches, shared flags of the long computations and the
// inversion settings. They are globals named after their settings keys, read by
// the forward model, the misfit and the inversions and set by the menus, the
// settings file and the project file. Initial values are the defaults.

// --- project-wide switches ---
extern bool TimeDomain;            // time-domain (true) or frequency-domain data
extern bool InvertReIm;            // invert re/im parts of frequency-domain data
// Per thread: set around one thread's sensitivity computation, read by that
// thread's modeller (line runs compute stations on several threads at once).
extern thread_local bool SensitivityRun;  // kernel computes derivatives only for DefaultInvert kinds
extern bool DataMadePositive;      // installed data were made positive
extern bool NegatePhase;           // second frequency-domain component taken with opposite sign
extern bool SignCorrection;        // first computation of a loop station may flip receiver signs
extern int FemNormalizationMode;   // 2
extern int ResponsePartMode;       // 0 both parts, 1 real only, 2 imaginary only
extern ararofdoubleM FemNormFactors;     // two arrays of one factor per frequency
extern ararofcomplexM FemCorrections;    // eleven arrays (0..10) of one complex per frequency
extern int FilterLength;           // wavenumber nodes of the Hankel transform: 100, 120 or 180

// --- shared flags of the long computations ---
// StopRequested is set from the window thread (Esc, Stop) and polled by the
// computation between steps; atomic so that a worker may poll it as well.
extern std::atomic<bool> StopRequested;
// Per thread: a station inversion on a line-run thread must not make the
// window thread's views think that its own run ended or began.
extern thread_local bool InversionBusy;
extern bool SuspendRecalc;

// --- inversion settings ---
extern int InversionStyle;          // 0 Standard, 1 Smooth, 2 Focused
// Per thread: the station inversion lowers it during a run and puts it back;
// a line-run thread starts each station with the window thread's value.
extern thread_local double SmoothingFactor;  // 0.01
extern int MaxIterations;           // 20
extern double MinRelativeError;     // 0.1 (%)
extern bool RobustWeights;          // false
extern double FocusingThreshold;    // 0.01
extern bool Optimization;           // true
extern int ReferenceModelKind;      // 0 median, 1 start model, 2 previous iteration
extern bool RobustModelNorm;        // false
extern double SmoothnessNorm;       // 2
extern int FocusingOverride;        // -1
extern bool LinearizationActive;    // false
extern int LinearizationIterations; // 3
extern double LinearizationVicinity; // 0.5 (m0 units): the averaged Jacobian's reach in its first iteration
extern bool LinearPhase;            // true
extern bool BiLogEqualScale;        // false: equal log scales on both axes of the charts
extern double MinLogDecade;         // -0.0001 (negative = off)
extern double DataErrorLevel;       // 5.0
extern bool InvertThicknesses;      // true (false: depths are inverted)
extern bool BoundaryEditMode;       // false
extern bool JointInversionVES;      // true
extern bool JointInversionMT;       // true
extern bool ShowInversionIterations;// true

// --- 1.5D settings ---
extern int Inversion15DWindowSize;      // 1 (half-width: 1 means three soundings)
extern int Inversion15DLayers;          // 2
extern bool Inversion15DEnabled;        // false
extern bool Inversion15DThicknesses;    // true
extern double Inversion15DWeightPower;  // 1.0
extern bool Inversion15DShiftReduce;    // false

// Restores every global above to its initial value (tests, settings reset).
void ResetGlobalsToDefaults();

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
// Per thread, like the 1.5D settings below: the window thread's copy is the
// one the menus, the setup window and the files change; a line-run thread
// computes from its own copy, filled from the snapshot taken when the run
// began (run_settings.h), so that it never reads a value the window thread
// is writing.
extern thread_local int InversionStyle;          // 0 Standard, 1 Smooth, 2 Focused
// The station inversion lowers it during a run and puts it back; a line-run
// thread starts each station with the run's snapshot of it.
extern thread_local double SmoothingFactor;  // 0.01
extern thread_local int MaxIterations;           // 20
extern thread_local double MinRelativeError;     // 0.1 (%)
extern thread_local bool RobustWeights;          // false
extern thread_local double FocusingThreshold;    // 0.01
extern thread_local bool Optimization;           // true
extern thread_local int ReferenceModelKind;      // 0 median, 1 start model, 2 previous iteration
extern thread_local bool RobustModelNorm;        // false
extern thread_local double SmoothnessNorm;       // 2
extern thread_local int FocusingOverride;        // -1
extern thread_local bool LinearizationActive;    // false
extern thread_local int LinearizationIterations; // 3
extern thread_local double LinearizationVicinity; // 0.5 (m0 units): the averaged Jacobian's reach in its first iteration
extern thread_local bool LinearPhase;            // true
extern bool BiLogEqualScale;                     // false: equal log scales on both axes of the charts
extern thread_local double MinLogDecade;         // -0.0001 (negative = off)
extern thread_local double DataErrorLevel;       // 5.0
extern thread_local bool InvertThicknesses;      // true (false: depths are inverted)
extern thread_local bool BoundaryEditMode;       // false
extern thread_local bool JointInversionVES;      // true
extern thread_local bool JointInversionMT;       // true
extern thread_local bool ShowInversionIterations;// true

// --- 1.5D settings ---
extern thread_local int Inversion15DWindowSize;      // 1 (half-width: 1 means three soundings)
extern thread_local int Inversion15DLayers;          // 2
extern thread_local bool Inversion15DEnabled;        // false
extern thread_local bool Inversion15DThicknesses;    // true
extern thread_local double Inversion15DWeightPower;  // 1.0
extern thread_local bool Inversion15DShiftReduce;    // false

// Restores every global above to its initial value (tests, settings reset).
void ResetGlobalsToDefaults();

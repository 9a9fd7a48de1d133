#pragma once

#include "core/project_state.h"

// Apparent resistivity of a station's observed and calculated curves. A
// station whose AppResFilter is 1000 + an entry of AresFilter is transformed
// by looking its curve up in that entry's half-space tables ("true apparent
// resistivity"); any other station uses the late-time formulas (time domain
// only). The curves are always derived from the signal curves and rebuilt
// after every change.
//
// The grid (ProfileData.Times, .Currents) comes from P.Profile; the "for
// B-field" check mark from MenuChecks.ForBField.

// Rebuilds the apparent resistivity of the observed (Observed) or the
// calculated curve: time domain Data[0] / Calc[0], frequency domain
// AppResData / AppResCalc.
void RecalcAppRes(bool Observed, StationData& Station, const po& P = Project);

// The table transform; same targets. A station whose entry has no tables
// (no build after loading, or an emptied AresFilter) falls back to the
// late-time formulas.
void AppResTransform(bool Observed, StationData& Station, const po& P = Project);

// Rough depth per channel of ProfileData.Times for plotting curves against
// depth: 28 sqrt(rho t 1000), rho the geometric mean of the first receiver's
// apparent resistivities (missing channels count in the divisor).
void ComputePseudoDepths(StationData& Station, const po& P = Project);

#pragma once

#include "corrector/corrector_data.h"

// Late-time apparent resistivity of a loop source in the corrector's units
// (values in microvolts), its inverse and the pulse normalisation of the
// stacks. The formulas themselves are the forward library's.

namespace corrector {

// Resistivity (Ohm m) of value v (uV) at gate time t (s), moment K, pulse P
// (missing or 0: step response); MissingValue for |v| < 1e-21 or missing v.
double ApparentResistivity(bool DbDt, double v, double t, double K, double P);
// The finite-pulse formula alone, V in volts.
double FinitePulseResistivity(bool DbDt, double V, double t, double K, double P);
// The value (uV, positive) whose apparent resistivity is rho.
double SignalFromResistivity(bool DbDt, double rho, double t, double K, double P);

// Brings every stack of every station to the station's longest pulse,
// keeping each value's apparent resistivity.
void NormalizeToMaxPulse(CorrectorState& s);

}  // namespace corrector

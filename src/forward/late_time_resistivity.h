#pragma once

#include "core/acquisition.h"
#include "core/arrays.h"

// Late-time apparent resistivity: closed formulas of a homogeneous half-space
// applied channel by channel to one receiver's transient signal. Magnetic
// receivers (loop Hz, Hz, Hxy) use the dB/dt or B formulas, grounded electric
// receivers of a wire or electric-dipole source the electric ones; a finite
// pulse of length P uses the pulse forms, a step (or no sweep) the step forms.

// Result gets one value per entry of Times (Ohm m), MissingValue where Values is
// missing or no formula applies. Values are in microvolts per unit; Factor
// divides them. Reads TimeDomain; only data modes 0 and 1 have a result.
void LateTimeApparentResistivity(const multireceiver& Setup, int r, const arofdoubleM& Times,
                                 arofdoubleM& Result, double Factor, const arofdoubleM& Values);

// V in volts per unit, t in s, M the moment product, P the pulse length or
// MissingValue. Non-finite results come back as MissingValue.
double LateTimeMagnetic(bool DfDt, double V, double t, double M, double P);
double LateTimeElectric(double V, double t, double M, double P);

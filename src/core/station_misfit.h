#pragma once

#include "core/station_data.h"

// Misfit in percent between the observed and calculated curves of a station,
// stored in Station.Misfit. The time domain compares the signal component
// only, the frequency domain modulus and phase. With no observed point to
// compare, the misfit is MissingValue (not computed).
void StationMisfit(StationData& Station);
// One point's term of that misfit (a fraction): the difference of observed
// and calculated over the larger of the two, halved where their signs
// differ, times the point's weight.
double MisfitTerm(double Observed, double Calculated, double Weight);
// The status bar's misfit text: "Misfit 12.3%" ("Misfit *" when not computed).
std::string MisfitStatusText(double Misfit);

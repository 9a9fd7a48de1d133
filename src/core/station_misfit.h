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
// The misfit as the status bar and the model table's caption write it:
// "12.3", "0.9", "0.04" (a value below 1 keeps its first digit), "*" when not
// computed. Both places must agree, or the caption reads "1%" where the
// status bar reads "0.9%".
std::string MisfitPercentText(double Misfit);
// The status bar's misfit text: "Misfit 12.3%" ("Misfit *" when not computed).
std::string MisfitStatusText(double Misfit);

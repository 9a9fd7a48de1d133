#pragma once

#include "core/station_data.h"

// Misfit in percent between the observed and calculated curves of a station,
// stored in Station.Misfit. The time domain compares the signal component
// only, the frequency domain modulus and phase. With no observed point to
// compare, the misfit is MissingValue (not computed).
void StationMisfit(StationData& Station);
// The status bar's misfit text: "Misfit 12.3%" ("Misfit *" when not computed).
std::string MisfitStatusText(double Misfit);

#pragma once

#include "core/project_state.h"

// Joins runs of adjacent layers whose values of the key parameter kind are
// nearly equal (on the logarithm for resistivity and time constant): each run
// becomes one layer with averaged values, summed thickness and combined
// limits and flags. At least two layers remain. Refreshes the station.
void MergeSimilarLayers(int StationIndex, int Kind, double Threshold, po& P = Project);

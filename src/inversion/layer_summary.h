#pragma once

#include "core/project_state.h"

// Turning a many-layer model (a smooth or focused inversion) into a model of
// few units: the profile of one parameter kind is smoothed by an
// edge-preserving filter, cut where the smoothed values jump, and every kind
// is averaged within each unit.

struct LayerSummary {
  ParamValues UnitValues;       // per kind, one value per unit
  arofdoubleM UnitThicknesses;  // one fewer than units
  int Units() const { return static_cast<int>(UnitValues[0].size()); }
};

// Threshold in percent (0..100): larger thresholds keep fewer units. True
// when the result has at least two units.
bool SummarizeLayers(const StationData& Station, int Kind, LayerSummary& Result, double Threshold);

// Replaces the station's model by the summary (nothing with fewer than two
// units): every limit and remembered range becomes (0, 0) and every fixed
// flag false. The caller recalculates the station.
void ApplyLayerSummary(StationData& Station, const LayerSummary& Summary);

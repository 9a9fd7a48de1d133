#pragma once

#include "core/station_data.h"

// Resizes every per-layer array of the station's model to Count layers (the
// thickness arrays to Count-1): existing entries keep their values, new ones
// are 0, (0, 0) or unfixed. Then Depth[0] := TopDepth and every layer of all
// five parameter arrays takes ParametersInitialValues of its kind. Deeper
// depths are not recomputed (see DepthsFromThicknesses).
void SetLayerCount(StationData& Station, int Count);
// Depth[0] := TopDepth, Depth[i+1] := Depth[i] + Thickness[i].
void DepthsFromThicknesses(StationData& Station);
// Thickness[i] := Depth[i+1] - Depth[i].
void ThicknessesFromDepths(StationData& Station);

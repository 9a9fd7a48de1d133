#pragma once

#include "core/arrays.h"
#include "core/station_data.h"

// Starting layered models built without user input: a grid of layers whose
// thickness grows geometrically ("incremental factor"), or layers centred at
// the turning points of the station's apparent-resistivity curve ("curve
// extremums"), with parameter values, initial limits and fixed flags, and a
// known top layer put back on top.

// Fits the first thickness and the growth factor so that a grid of
// ForwardModelDefaultLayerNumb layers reaches Depth: halves FirstThickness
// while the grid bottom lies deeper, then raises Factor by 1 % while it lies
// shallower. Returns false and leaves both values alone when the fit cannot
// end: fewer than 3 layers, or a first thickness, factor or depth that is not
// a positive finite number.
bool FitLayerGrid(double& FirstThickness, double& Factor, double Depth);

// The usable points of one data curve: pseudo-depth (strictly increasing,
// positive) and value, from the receiver whose ReceiverNumbers entry equals
// Key (the last such; receiver 0 when none). A kind the station does not use
// is replaced by the first kind it uses.
void StartModelCurve(const StationData& Station, int Kind, int Key, arofdoubleM& Depths, arofdoubleM& Values);

// Rebuilds the station's model in place. DivideType 0 builds from the curve's
// turning points, any other value the layer grid. Leaves ResponseValid false
// and Misfit missing; the caller recomputes the response.
void AutoStartModel(StationData& Station, int DivideType, int ParamType, int DimensionIndex, int LayerNumb,
                    double ThicknessKoeff, double ParamKoeff);

#pragma once

#include "core/arrays.h"

// The average of the stations' resistivity models on the layer grid of the
// automatic start model ("Set start model" window and the "User model"
// command). Every depth is taken relative to its model's top, so stations of
// different elevations and layerings compare layer by layer from the surface.

// Top depths of a start-model grid of LayerCount layers: 0, then the
// cumulative sums of LayerCount - 1 thicknesses that start at FirstThickness
// and grow by Factor.
arofdoubleM StartModelGridDepths(int LayerCount, double FirstThickness, double Factor);

// Depth of the last boundary of that grid (FirstThickness for two layers).
double StartModelMaxDepth(int LayerCount, double FirstThickness, double Factor);

// Bottom of the averaging and of the drawn curves: 1.1 times the deepest
// relative boundary of the grid and of every station model.
double AverageModelsBottom(const ararofdoubleM& StationDepths, const arofdoubleM& GridDepths);

// Every grid depth, every relative station depth and Bottom, each once
// (values closer than 1e-10 count as one), ascending.
arofdoubleM MergedBoundaries(const ararofdoubleM& StationDepths, const arofdoubleM& GridDepths,
                             double Bottom);

// Logarithmic decades between the deepest boundary and the first one below
// the top, at most 2 (2 when there is no such boundary).
int BoundaryDecades(const arofdoubleM& Boundaries);

// GridValues[m] := the mean over the stations of each station's
// thickness-weighted mean over grid layer m (in logarithms, so geometric,
// when AverageInLog). The last layer of each model and of the grid reaches
// down to AverageModelsBottom. Stations without layers take no part.
// Returns the number of stations averaged; with none, GridValues is left alone.
int AverageStartModels(const ararofdoubleM& StationRho, const ararofdoubleM& StationDepths,
                       const arofdoubleM& GridDepths, bool AverageInLog, arofdoubleM& GridValues);

// The average as resistivities of a model with the top depths Depths: a
// copy of GridValues when the layer counts agree; otherwise (a known top
// layer or a layering of its own) each layer takes the grid value of the
// grid layer that holds its top, relative to Depths[0].
arofdoubleM AverageOnLayers(const arofdoubleM& GridValues, const arofdoubleM& GridDepths,
                            const arofdoubleM& Depths);

// Step curve of a layered model against relative depth: per layer the points
// (value, top - Depths[0]) and (value, bottom - Depths[0]), the last layer's
// bottom being Bottom.
void LayerStepCurve(const arofdoubleM& Values, const arofdoubleM& Depths, double Bottom, arofdoubleM& X,
                    arofdoubleM& Y);

#pragma once

#include "core/arrays.h"
#include "core/project_state.h"

// Carrying the per-layer values of one layered model onto other layer
// boundaries, and the lateral smoothing of the current line's models.
//
// A model is given by one value per layer and the top depths of its layers
// (ascending; the last layer has no bottom). Targets T[0..m] define m
// intervals [T[k], T[k+1]]; the result has one value per interval: the
// thickness-weighted mean over the parts of the model inside it.

// Geometric mean (exp of the weighted mean of ln(value)). Target boundaries
// within 1e-5 of a source top are snapped to it, in the caller's list too.
void ResampleModel(const arofdoubleM& Values, const arofdoubleM& Tops, arofdoubleM& Targets,
                   arofdoubleM& Result);
// Arithmetic mean.
void ResampleModelLinear(const arofdoubleM& Values, const arofdoubleM& Tops, arofdoubleM& Targets,
                         arofdoubleM& Result);
// Both of the above with the depth tolerance as an argument. An interval that
// receives no piece of positive thickness (a degenerate one such as [0, 0])
// takes the value of the source layer at its top.
void ResampleLayered(const arofdoubleM& Values, const arofdoubleM& Tops, arofdoubleM& Targets,
                     arofdoubleM& Result, bool LogMean, double Tolerance);
// The first index i with |Values[i] - X| < 1e-5; -1 when none or X is MissingValue.
int FindDepthIndex(const arofdoubleM& Values, double X);
// The target boundaries of a station: its depths relative to the first,
// followed by 1.5 times the last relative depth.
arofdoubleM StationTargetBoundaries(const StationData& Station);
// "Smooth current model": two passes, each averaging every station's active
// kinds with its neighbours' (resampled onto its layers); then RecalcStation.
void SmoothStationModels(po& P = Project);

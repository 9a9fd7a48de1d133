#pragma once

#include <array>

#include "core/project_state.h"

// How well the data of one station resolve its model: the correlation of
// the free parameters from the linearised problem, and the misfit map of a
// pair of parameters varied around their values.

// Free-parameter flags: rows 0..4 the parameter kinds (one per layer), row 5
// the thicknesses. The parameters of the matrix are the set flags taken row
// by row, layer by layer.
using CorrelationFlags = std::array<arofboolM, 6>;

// The Jacobian of the station's observed points (component, receiver,
// channel; positive weight and a calculated value) by its free parameters,
// in the derivative of a signed logarithm of the data. Rows of resistivity,
// time constant and thickness are derivatives by the logarithm of the
// value (their intervals are logarithmic); the linear kinds by the value.
void CorrelationJacobian(StationData& Station, const CorrelationFlags& Flags, ararofdoubleM& J,
                         arofdoubleM& Weights, std::array<bool, 2> Components, const po& P = Project);

// p x p correlations of the p free parameters followed by three rows of p
// values: the parameter values, the lower and the upper ends of their
// intervals (MissingValue when not defined). Empty with fewer than two free
// parameters. The correlations are symmetric and within [-1, 1]; a
// parameter the data do not see (Unresolved, when given, marks it) has 1 on
// the diagonal, 0 elsewhere in its row and column, and no interval.
void ComputeCorrelationMatrix(StationData& Station, CorrelationFlags& Flags, ararofdoubleM& Result,
                              const po& P = Project, arofboolM* Unresolved = nullptr);

// The free parameter j of the flags as (kind 0..5, layer); false when j is
// beyond them.
bool CorrelationParameter(const CorrelationFlags& Flags, int j, int& Kind, int& Layer);

// The 9 x 9 misfit map (percent) of the current station with two parameters
// (kind 0..4, or 5 the thickness) set to 9 values each around their own;
// Map[j][k] belongs to Values1[j] and Values2[k]. Axes hold the values of
// linear-scale kinds and the logarithm of the others; Centre the same of the
// present values.
struct CorrelationMap {
  ararofdoubleM Map;
  arofdoubleM Values1, Values2;
  arofdoubleM Axis1, Axis2;
  double Centre1 = 0, Centre2 = 0;
};
// The observed curves, the model and the response are as before afterwards.
// False when there is no current station or a layer is out of range.
bool CorrelationMisfitMap(int Kind1, int Layer1, int Kind2, int Layer2, CorrelationMap& Result,
                          po& P = Project);

#pragma once

#include <array>
#include <string>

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

// The parameters an inversion of the station would change: the kinds of
// DefaultInvert that the station uses and the thicknesses, less the fixed ones.
void FreeParameterFlags(const StationData& Station, CorrelationFlags& Flags);

// The relative error (a fraction) of an observed point with this weight: the
// error the weight stands for (the inverse of ErrorToWeight), but never below
// FloorPercent, the error level of points that carry none of their own.
double PointRelativeError(double Weight, double FloorPercent);

// What the data, at their errors, tell about the free parameters of the
// flags: the covariance of the linearised problem, undamped,
// (J^T C^-1 J)^-1 with J the derivatives of the observed points by the
// parameters and C the squared errors of those points (PointRelativeError
// times the observed value). Parameters are the logarithm of the value for
// resistivity, time constant and thickness, the value itself for the linear
// kinds. The inverse is a truncated SVD: a direction the data leave
// (numerically) free does not turn into a huge number, it makes the 1-sigma
// of every parameter taking part in it unbounded instead.
struct LinearisedAppraisal {
  ararofdoubleM Covariance;  // p x p, zero rows and columns for the unresolved
  arofdoubleM Values;        // the parameter values (not their logarithms)
  arofdoubleM Sigma;         // 1-sigma on the parameter's scale; infinity when unbounded
  arofboolM Unresolved;      // the data do not see the parameter at all
  arofboolM PoorlyResolved;  // its 1-sigma spans more than a factor of 2 (linear kinds: more than its value)
  double ErrorFloorPercent = 0;
  int Points = 0;            // observed points that took part
  // Which error the points took: their own (the file's) where it is at least
  // the floor; the floor where they carry none, or one below it.
  int PointsAtOwnError = 0;
  int PointsBelowFloor = 0;    // their own error is below the floor
  int PointsWithoutError = 0;  // no error of their own
  double MedianOwnErrorPercent = 0;  // of the points that carry one (0: none does)
  bool FloorIsMisfit = false;        // the floor is the station's misfit (else the inversion's stop level)
};
// The sentence that names the error the appraisal used: the file's errors
// of the points, or the floor (the station's misfit, or the level at which
// an inversion stops) where the file gives none or smaller ones, with how
// many points took which.
std::string AppraisalErrorText(const LinearisedAppraisal& Appraisal);
void LinearisedCovariance(StationData& Station, const CorrelationFlags& Flags, double ErrorFloorPercent,
                          LinearisedAppraisal& Out, const po& P = Project);

// Whether a 1-sigma of this size leaves the parameter poorly resolved.
bool PoorlyResolvedSigma(int Kind, double Value, double Sigma);
// The 1-sigma interval of a parameter (kind 0..4, or 5 the thickness) with
// the given 1-sigma: value times / divided by exp(sigma) for the logarithmic
// kinds, value +- sigma for the linear ones; cut only at the bounds the
// inversion keeps the parameter in (Min, Max).
void SigmaInterval(int Kind, double Value, double Sigma, double Min, double Max, double& Lower, double& Upper);
// The bounds an inversion keeps the free parameter (kind, layer) of the
// station in.
void ParameterBounds(const StationData& Station, int Kind, int Layer, double& Min, double& Max);

// p x p correlations of the p free parameters followed by three rows of p
// values: the parameter values, the lower and the upper ends of their
// intervals (MissingValue when not defined). Empty with fewer than two free
// parameters. Correlations and intervals come from the linearised,
// undamped covariance at the data's errors (LinearisedCovariance), with the
// station's misfit, or MinRelativeError when that is larger, as the error of
// the points that carry none; each interval spans the 1-sigma on either
// side of the value. The correlations are symmetric and within [-1, 1]; a
// parameter the data do not see (Unresolved, when given, marks it) has 1 on
// the diagonal, 0 elsewhere in its row and column, and no interval.
// Appraisal, when given, receives the covariance, 1-sigmas and marks.
void ComputeCorrelationMatrix(StationData& Station, CorrelationFlags& Flags, ararofdoubleM& Result,
                              const po& P = Project, arofboolM* Unresolved = nullptr,
                              LinearisedAppraisal* Appraisal = nullptr);

// The free parameter j of the flags as (kind 0..5, layer); false when j is
// beyond them.
bool CorrelationParameter(const CorrelationFlags& Flags, int j, int& Kind, int& Layer);

// The 9 x 9 misfit map (percent) of the current station with two parameters
// (kind 0..4, or 5 the thickness) set to 9 values each around their own;
// Map[j][k] belongs to Values1[j] and Values2[k]. The misfit is the
// station's own, against its observed curves: the cell of the present
// values reads the misfit the station has, and a cell below it is a pair
// that fits the data better. Axes hold the values of
// linear-scale kinds and the logarithm of the others; Centre the same of the
// present values.
struct CorrelationMap {
  ararofdoubleM Map;
  arofdoubleM Values1, Values2;
  arofdoubleM Axis1, Axis2;
  double Centre1 = 0, Centre2 = 0;
  double Present1 = 0, Present2 = 0;  // the present values themselves
};
// The station's record (observed curves, model, response) is as before
// afterwards, however the computation ends; Result is left as it was when
// it fails.
// False when there is no current station or a layer is out of range.
bool CorrelationMisfitMap(int Kind1, int Layer1, int Kind2, int Layer2, CorrelationMap& Result,
                          po& P = Project);

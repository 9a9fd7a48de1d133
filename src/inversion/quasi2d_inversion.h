#pragma once

#include <array>
#include <vector>

#include "core/project_state.h"
#include "inversion/bounded_map.h"
#include "inversion/sparse_solver.h"

// Quasi-2D inversion: every layer value of every station of the current line
// is a free parameter, the data of all stations are fitted at once and the
// models are tied to each other laterally and vertically by a smoothness term
// (quasi2d_smoothness.h). Each iteration solves one large sparse damped system
// by stabilised biconjugate gradients, with a search over the damping factor.
//
// The module keeps its lists between calls (they are rebuilt at every start),
// so that the smoothness operator and the tests can reach them.

struct Q2dDataPoint {
  double ObservedT = 0;    // T(observed value)
  double BaseWeight = 0;   // the point's StationData.Weights value
  double CalculatedT = 0;  // T(calculated value)
  double Calculated = 0;   // the calculated value of StationData.CalcReIm, at which dT is taken
  double Weight = 0;       // effective weight: BaseWeight changed by the reweighting
  double Scale = 0;        // the time-domain signed-log scale of the point; 0 = plain logarithm
  int Component = 0, Receiver = 0, Channel = 0, Station = 0;
};

struct Q2dParameter {
  int Kind = 0, Layer = 0, Station = 0;  // Station: position in Q2dStations
  double Free = 0;                       // the free variable u
  double FreeMin = 0, FreeMax = 0;       // mapped bounds; both 0: none
  // The bounds of the model value: the cell's limits, or without them the
  // kind's hard limits, as in the station inversion.
  double ValueMin = 0, ValueMax = 0;
  double Reference = 0;                  // reference r of the smoothness term
  double Value = 0;                      // the model value
  double Previous = 0;                   // free variable at the start of the previous iteration
  double IterationStart = 0;             // free variable at the start of the current iteration
  double SavedReference = 0;             // scratch copy of Reference while the objective is evaluated
  // The station's value is fixed: the inversion leaves it alone (no
  // sensitivity, no step, never rewritten).
  bool Fixed = false;
};

extern arofintM Q2dStations;  // indexes of the line's stations, in line order
extern int Q2dLayerCount;     // N: layers of the first station
extern int Q2dCellCount;      // stations * N: parameters of one kind
extern std::vector<Q2dDataPoint> Q2dData;
extern std::vector<Q2dParameter> Q2dParams;  // by kind rank, then station, then layer
extern std::array<BoundedMap, 4> Q2dMaps;    // kinds 0..3
// The sparse Jacobian, one row per parameter holding its (data index, value) entries.
extern SparseMatrix Q2dColumns;
extern arofdoubleM Q2dColumnScale;
extern double Q2dDataScale;  // the largest of the stations' scales
// Per station position: the SignedLog scale of its time-domain transform; 0 = plain logarithm.
extern arofdoubleM Q2dStationScale;
extern double Q2dEps;             // 0.01: identity term of the smoothness operator
extern bool Q2dUseColumnScaling;  // true
extern double Q2dLambda;          // damping factor of the system being solved
// Inverted kinds in rank order.
extern arofintM Q2dKinds;

// Runs the whole inversion on the current line (P.Profile.Stations) and
// leaves the models in the stations; ends with an undo step.
void InvertPseudo2D(po& P = Project);

// --- steps of the inversion, in the order they run ---
void PrepareQ2d(po& P = Project);
// The scale for the readings of all stations of the line, or of some.
double ChooseQ2dDataScale(double Threshold, const po& P = Project);
double ChooseQ2dDataScale(double Threshold, const arofintM& Stations, const po& P = Project);
void BuildQ2dData(const po& P = Project);
void BuildQ2dParams(const po& P = Project);
void UpdateQ2dMedianReference();
void WriteQ2dModels(po& P = Project);
void Q2dForward(po& P = Project);
// False when a stop was requested before a station's sensitivities.
bool BuildQ2dJacobian(po& P = Project);
arofdoubleM Q2dDataGradient();
arofdoubleM Q2dJtJDiagonal();
void ApplyQ2dNormalOperator(const arofdoubleM& v, double Lambda, arofdoubleM& y);
double Q2dDataMisfit();
double Q2dObjective(po& P = Project);
void Q2dReweightRobust();
// Lowers the weights of every sounding whose mean squared weighted residual
// exceeds OutlierSoundingRatio squared times the line's median sounding, so
// that its share comes down to that bound: one sounding the layered model
// cannot fit no longer steers the step and the damping of the whole line.
// The factor of each sounding is kept in Q2dSoundingFactor (a sounding's
// share is judged without it); WeightsRebuilt says that the weights were
// just made anew from the base weights, without the last factors.
void Q2dCapOutlierSoundings(bool WeightsRebuilt);
// The factor each sounding's weights carry from Q2dCapOutlierSoundings.
extern arofdoubleM Q2dSoundingFactor;

// The quasi-2D data transform T and its derivative dT/dv for a component,
// with a station's scale (without: Q2dDataScale).
double Q2dTransform(int Component, double v);
double Q2dTransformDerivative(int Component, double v);
double Q2dTransform(int Component, double v, double Scale);
double Q2dTransformDerivative(int Component, double v, double Scale);

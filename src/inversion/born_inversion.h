#pragma once

#include <functional>
#include <random>
#include <vector>

#include "core/project_state.h"
#include "inversion/bounded_map.h"

// The Born inversion: a smooth layered resistivity model for every station of
// a line in a fraction of the time of the full station inversion. Each data
// point (receiver, time channel) is predicted by the response of a homogeneous
// half-space whose conductivity is a weighted average of the layer
// conductivities down to the point's diffusion depth. The half-space responses
// come from tables computed once per acquisition set-up with the exact station
// forward response; only the layer conductivities of a fixed depth grid are
// inverted, by a damped, optionally flatness-regularised Gauss-Newton scheme
// with a search over the damping factor and robust reweighting.
//
// Settings, tables and lists are module state: the Born window resets them
// when it opens and drops the tables when it closes.

// ---- settings (not stored in the settings file or the project) ----
extern double BornMinDepth;          // 5: thickness of the first layer, m
extern double BornMaxDepth;          // 300: depth the layer grid is fitted to reach, m
extern int BornLayerCount;           // 20: layers N (5..35)
extern double BornRhoMin;            // 0.01: lowest resistivity of the half-space tables
extern double BornRhoMax;            // 1e6: highest resistivity of the half-space tables
extern bool BornUseSmoothedData;     // true: invert smoothed decays
extern bool BornControlledFlatness;  // true: flatness regularisation on
extern double BornDepthCoefficient;  // 1.3: coefficient c of the diffusion depth
extern int BornSmoothnessPosition;   // 5: the window's smoothness track bar (0..10)

// ---- work state ----
constexpr int BornTableSize = 100;
// Called after each of the BornTableSize responses of a kernel table is
// computed (Done of Count): building a table is most of a station's work, so
// a progress display that waits for whole stations would stand still.
extern std::function<void(int Done, int Count)> BornKernelProgress;
// One data point of the station being inverted.
struct BornPoint {
  double Time = 0.0;          // s
  double Conductivity = 0.0;  // current apparent conductivity, S/m
  int Receiver = 0;
  int Channel = 0;
  double Observed = 0.0;    // observed signal (smoothed when BornUseSmoothedData)
  double Predicted = 0.0;   // Born-predicted signal
  double Weight = 1.0;      // robust weight
  double Depth = 0.0;       // diffusion depth, m
  double ObservedT = 0.0;   // SignedLog(Observed, Scale)
  double PredictedT = 0.0;  // SignedLog(Predicted, Scale)
  double Scale = 1.0;       // |Observed| / 10, 1 for a zero observation
  double AppRes = 0.0;      // observed apparent resistivity; MissingValue allowed
};
using arofrec = std::vector<BornPoint>;
// [resistivity index][receiver][channel]: signal of a half-space.
using BornKernelEntry = std::vector<ararofdoubleM>;

extern arofdoubleM BornRhoList;  // BornTableSize resistivities, log-spaced
extern double BornLnRhoMin;
extern double BornLnRhoStep;
extern std::vector<BornKernelEntry> BornKernels;
extern arofdoubleM BornBoundaries;  // N+1 depths: 0, BornMinDepth, ..., 1e30
extern arofdoubleM BornModel;       // N layer conductivities, S/m
extern arofrec BornPoints;
extern BoundedMap BornMap;
extern bool BornResetEstimates;

// ---- the decay smoother ----
// Smooths in place the observed signal (component 1) of the station alone, as
// the data-processing command does with a half-width of 0, factor 1 and both
// of its options off; missing values stay missing. BornSmoothDecays is the
// one in place at start; installing nullptr inverts the decays as they are.
using BornDecaySmoother = std::function<void(po& P, int Station)>;
void BornSmoothDecays(po& P, int Station);
void InstallBornDecaySmoother(BornDecaySmoother Smoother);

// ---- lifecycle ----
// Opening the Born window: boundaries and tables emptied, every station's
// kernel index -1, the resistivity list rebuilt, the coefficient 1.3.
void ResetBornModule(po& P = Project);
// Closing the window: tables emptied, every station's kernel index -1.
void ClearBornKernels(po& P = Project);

// ---- operations ----
// Inverts station `Station` of the current line. Leaves the result in
// BornModel, BornBoundaries and BornPoints; of the station only its kernel
// index changes. A stop request ends the iterations early with the best model
// found so far. False when the station has no usable data point (the model is
// then the start model).
bool InvertBornStation(int Station, po& P = Project);
// Chooses BornDepthCoefficient in [cFrom, cTo] by synthetic tests on the
// station; the station is left exactly as it was. Empties BornBoundaries.
void OptimizeDepthCoefficient(int Station, double cFrom, double cTo, std::mt19937_64& Rng, po& P = Project);
// Points' conductivity, depth and prediction for the layer conductivities.
void BornForward(int Station, const arofdoubleM& Model, const po& P = Project);

// ---- supporting operations ----
// Kernel entry of the station: shared with an earlier station of equal set-up
// or built; nothing when the station already has one.
void FindSharedBornKernel(int Station, po& P = Project);
void BuildBornKernel(int Station, int Entry, po& P = Project);
bool SameBornSetup(const multireceiver& a, const multireceiver& b);
void PrepareBornPoints(int Station, po& P = Project);
void BuildBornStartModel();
double GoldenSectionMinimum(const std::function<double(double)>& f, double lo, double hi);
double BornDiffusionDepth(double t, double sigma);
double BornLayerWeight(const BornPoint& Point, int Layer);
// J[layer][point] at the points' current conductivities.
ararofdoubleM BornJacobian(int Station, const po& P = Project);
double SignedLogDerivative(double r, double s);
// Solves A x = b for a symmetric positive definite A (A is overwritten by its
// factors). False, with x empty, when A is not positive definite.
bool SolveLDLT(ararofdoubleM& A, const arofdoubleM& b, arofdoubleM& x);
void UpdateBornWeights();

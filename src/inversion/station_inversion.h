#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "core/project_state.h"
#include "inversion/bounded_map.h"

// The damped, bounded Gauss-Newton (Levenberg-Marquardt) inversion of one
// station's layered model, alone (1D) or with its neighbours along the line
// (1.5D). One StationInversion object is the state of one Invert1D call: the
// list of free parameters, the list of weighted, transformed data, the window
// of stations, the free vector and the regularisation terms.

// Weight of the 1.5D correlation criteria ("CC factor"; 10).
extern double Inversion15DCorrelationFactor;

// One free value of the inversion.
struct InversionParameter {
  int Kind = 0;      // 0..4 parameter kinds, 5 layer geometry, 6 static shift
  int Layer = 0;     // layer (kind 5: thickness index; -1 for a shift)
  int Station = 0;   // index in ProfileData.Stations
  double Value = 0;  // model scale (kind 5: thickness, or depth below the top when depths are inverted)
  double Min = 0, Max = 0;
  double LinearisationValue = 0;  // Value at the last Jacobian
  bool IsGeometry = false;
  bool NoPrevious = true, NoNext = true;  // no smoothing link to the previous / next entry
  int Link = -1;                          // neighbour's entry: the current station's entry it copies
  BoundedMap Map;
};

// One data point.
struct InversionDatum {
  double Observed = 0;    // transformed observed value
  double Calculated = 0;  // transformed calculated value plus Shift
  double BaseWeight = 0;
  double Weight = 0;  // BaseWeight lowered by robust reweighting
  double RawObserved = 0, RawCalculated = 0;
  int Kind = 0;  // 0/1 data component (re/im mode: real/imaginary), 5 VES, 6 MT rho, 7 MT phase
  double Scale = 0;
  double Shift = 0;
  int Station = 0;
  int ShiftParameter = -1;
  int Receiver = 0, Channel = 0;  // VES/MT: Channel is the record index
};

// -1 or +1 when the entry sits at its lower or upper limit and a step of
// `Step` would take it further out; 0 otherwise.
int OutwardAtLimit(const InversionParameter& e, double Step);

// The weight the station's record gives a datum's point (1 where it has
// none).
double PointWeight(const StationData& Station, const InversionDatum& Datum);

// -1 or +1 when the entry lies within a thousandth of its interval (of the
// interval's logarithm for the logarithmic kinds) of its lower or upper
// limit, as the status bar reports it; 0 otherwise.
int LimitSide(const InversionParameter& e);

// The data transform T(Scale, v) and its derivative dT/dv.
double DataTransform(double Scale, double v);
double DataTransformDerivative(double Scale, double v);

// Phase in degrees and modulus to the real (l = 0) or imaginary (l = 1) part.
double ModulusPhaseToReIm(int l, double Phase, double Modulus);
// Weight of a real or imaginary part from the spread of modulus and phase
// errors, estimated from 10000 random samples drawn from Rng.
double ReImPointWeight(int l, double PhaseWeight, double Phase, double ModulusWeight, double Modulus,
                       std::mt19937_64& Rng);

// How a line run inverts its stations (none of it for a station inverted
// on its own).
struct LineRunRules {
  // The station is one of a line run's: it keeps the step control the line
  // runs' cost and noise stop were set with (the trust region), not the
  // few-layer solver with its other starts.
  bool LineRun = false;
  // The station ends once its fit is at the noise of its data
  // (StationInversion::ChiSquareAtErrors() at most 1) and the iterations
  // left could no longer change it: neither its chi-square nor its misfit
  // would move by more than 1 % of itself, nor its total chi-square by 1 (a
  // gain the data could tell from the noise), on a forecast from the gains
  // of its recent steps or, on the trust region's steps, from the linear
  // model of the iteration (SettledAtNoise). It then ends with the fit a run
  // to the iteration limit reaches, at fewer iterations where that fit has
  // settled early.
  bool StopAtNoise = false;
  // The 1.5D window's pass (or a tied pass) spends no more forward work
  // than OwnResponses and OwnSensitivities (the station's own fit, when it
  // was made in the call).
  bool BoundWindowCost = false;
  // Every station of the window already holds its fit to its own data: the
  // call makes no own fit first, and each neighbour's free layers start from
  // its own fit instead of the station's.
  bool OwnFitsGiven = false;
  // The window's pass also ties the station's values to those its
  // neighbours hold (LateralTieError), so that where the station's own data
  // leave a value free, the neighbours decide it. The ties yield
  // (YieldLateralTies) while they pull the station's total chi-square more
  // than 1 above its own fit.
  bool TieToNeighbours = false;
  // The run is a held re-fit of the equivalence plot: it takes the path it
  // is on with the Cole-Cole values as they are free, without the second
  // path from a fit without polarisation (a re-fit starts from a fit, not
  // from a start model that may polarise every layer).
  bool HeldRefit = false;
  int OwnResponses = 0, OwnSensitivities = 0;
};

// How far (natural logarithm for resistivity, time constant and thickness;
// for the linear kinds in quarters of the value's range) a station's value
// may lie from the next station's for the tie of a 1.5D pass to cost as much
// as a datum one noise level off its curve; a neighbour further along the
// window is tied more loosely by its distance factor, the top layers
// (Inversion15DLayers) twice as loosely as the lower ones.
// Set, with LateralPasses = 2, by the hb survey's two lines (1.5D line run
// from the import's start) over ties of 0.15 / 0.3 / 0.6 and 1-3 passes:
// mean |dlog10 rho| between neighbours on lines 1 / 2, 0.51 / 0.81 at 0.3
// with two passes (0.57 / 1.53 station by station), the lowest on line 2 of
// the nine; 0.15 ties too tightly for its data (median misfit of line 1 up
// from 1.69 to 1.77 %, line 2's coupling 0.96-1.22), 0.6 couples line 2
// less (0.95-1.13). On the synthetic lines of the tests (ten-layer start,
// ties yielding above a chi-square rise of 1) 0.3 brings neighbours 39 and
// 44 % closer at a chi-square 2 % higher.
extern double LateralTieError;
// The kind of the tie data in StationInversion::Data.
constexpr int LateralTieKind = 8;

// The forward work of one Invert1D call, in single stations' responses and
// sensitivities (a 1.5D window's computation counts each of its stations).
struct StationRunCost {
  int Responses = 0;
  int Sensitivities = 0;
  // The closing note the run left in the status bar.
  std::string Note;
};

class StationInversion {
 public:
  StationInversion(po& P, std::mt19937_64& Rng);

  // The whole call: set-up, iterations, layer reduction and restart.
  void Run(std::array<bool, 2> Components);

  // --- set-up (steps 5 to 12); false when there is no datum or no parameter ---
  bool SetUp();
  bool IsPointVisible(int Component, int Receiver, int Channel) const;

  // --- responses, residuals and Jacobian ---
  void ComputeWindowResponses(bool WithMisfit);
  double DataResidual(int i) const;
  // A time-domain signal calculated with the sign opposite to the observed
  // one.
  bool OppositeSigns(const InversionDatum& dt, double raw) const;
  // The transformed calculated value (plus the shift) of a raw value: the
  // signed logarithm of the point's fixed scale. A value of the opposite
  // sign costs by its distance from the observed one, as a plain residual
  // would, unless the run moves a chargeability (FollowsSignReversal): scored
  // as a vanished signal, a model class that cannot follow a sign reversal
  // (no IP, the line runs' default) would be free to predict large responses
  // of the wrong sign. A run that can follow the reversal compares such a
  // value as if it were zero (without slope), so that no model gains by
  // driving the response of a sign-reversing decay towards nothing on its
  // way to the reversal.
  double CalculatedOf(const InversionDatum& dt, double raw) const;
  arofdoubleM GetFreeVector() const;
  void SetFreeVector(const arofdoubleM& x);
  // The same from the entries' model values (clamped into their limits, as
  // SetFreeVector clamps).
  void SetValues(const arofdoubleM& Values);
  void BuildJacobian();

  // --- smoothing, reference model, 1.5D criteria ---
  double FocusingWeight(double a, double b) const;
  ararofdoubleM BuildSmoothingOperator(bool Hessian = false);
  ararofdoubleM BuildSmoothingHessian() { return BuildSmoothingOperator(true); }
  arofdoubleM SmoothingGradient() const;
  void UpdateReferenceModel();
  void MatchBoundaries();
  arofdoubleM CorrelationCriteria(const arofdoubleM& x) const;
  ararofdoubleM CorrelationCriteriaGradient(const arofdoubleM& x) const;

  // --- normal equations, damping search, objective ---
  void NormalMatrix();
  void NormalGradient();
  // Damping weight of every free variable relative to the identity: the
  // square of the log-resistivity's permitted range over that of its kind,
  // so that each kind is damped in units of the range it may take.
  arofdoubleM DampingScales() const;
  // TowardsReference false leaves out the pull of the step towards the
  // reference model (a plain damped step).
  double SolveDampedStep(double LogAlpha, bool TowardsReference = true);
  // Shortens the step d (keeping its direction) so that no value outside
  // Held moves more than FirstStepReach of the way to the limit it heads for.
  void ShortenTowardsLimits(const std::vector<bool>& Held);
  double TrialObjective(double Step);
  double ObjectiveKeepingReference(const arofdoubleM& kept);
  // Leaves the station with the trial of the best damping when it lowers the
  // objective of the start of the iteration (Improved set), else with the
  // start-of-iteration model and response (Improved cleared). Count dampings
  // lie evenly in the logarithm from LogLo to LogHi; AroundLast: the range
  // spans the last chosen damping a few times either way (BracketedDampingSearch).
  double DampingSearch(double& LogAlpha, int Count, double LogHi, double LogLo, bool AroundLast = false);
  double ObjectiveValue() const;
  // The objective of the model at the start of the iteration, reckoned as a
  // trial step of length 0 (same reference model), without a forward run.
  double StartObjective();
  // The data part of the objective: the weighted squared residuals over N - 1.
  double DataObjective() const;
  void AveragedJacobian();
  void RobustReweightData();
  // 1.5D: lowers the weights of a neighbour whose weighted residual stays
  // more than OutlierSoundingRatio times the current station's, down to that
  // bound, so that a neighbour the shared model cannot fit does not pull the
  // current station's model.
  void CapOutlierNeighbours();
  void UpdateDataScales();

  // --- trust-region step control (trust_region.cpp) ---
  // One iteration's step: leaves the station with the first trial the
  // trust region accepts (Improved set) or with the start of the iteration.
  double TrustRegionIteration();
  // The weight of the smoothing term in the normal equations (0 without one).
  double RegularisationWeight() const;
  // The normal equations of the data and the smoothing term.
  void TrustSystem(ararofdoubleM& A, arofdoubleM& s) const;
  // What a trial step gets before it is tried: nothing; the curvature of
  // the responses along it (with GeodesicAcceleration); or a shortening so
  // that no value goes more than FirstStepReach of the way to the limit it
  // heads for (the first iteration's grid).
  enum class StepShaping { Plain, Accelerated, WithinReach };
  // The step whose scaled length is within a tenth of Radius (Mu: its
  // damping; a negative Radius takes the damping Mu as given).
  double SolveTrustStep(const ararofdoubleM& A, const arofdoubleM& s, double Radius, double& Mu,
                        StepShaping Shaping = StepShaping::Plain);
  // The Gauss-Newton step of the normal equations A d = s, with the values
  // at a limit held as a trust-region step holds them (no trial is made).
  arofdoubleM UndampedStep(const ararofdoubleM& A, const arofdoubleM& s) const;
  // The step of the damping Mu on the scaled system.
  double SolveScaledDamping(const ararofdoubleM& A, const arofdoubleM& s, double Mu,
                            StepShaping Shaping = StepShaping::Plain);
  double TrialStep();
  void ResetToIterationStart();
  // The fall of the objective the linear model predicts for a step.
  double PredictedFall(const ararofdoubleM& A, const arofdoubleM& s, const arofdoubleM& step) const;
  arofdoubleM TrustScale;          // Moré's scale of each free variable
  double LastGain = 0;             // the share of the objective the last step gained
  arofdoubleM StartCalculated;     // Data[k].Calculated at the start of the iteration
  double TrustRadius = 0;          // on the scaled step; 0 before the first step
  double LevenbergParameter = 0;   // the damping of the last step taken
  double LastPredictedShare = 0;   // the fall the model predicted for it, over the objective

  // The data objective of the current station as a fresh set-up of it
  // reckons it (one forward computation).
  double DataObjectiveOfStation();
  // With a chargeability free: runs the fit once more, first without
  // polarisation from Start, then with the Cole-Cole values freed from that
  // fit, and keeps the better of that and the station's present fit.
  void PolarisationAfterResistivity(const StationData& Start);

  // --- iterations (steps 13 to 25); false when stopped ---
  void Iterate();

  // --- the few-layer run on the bounded least-squares solver (few_layer_run.cpp) ---
  // The run fits the data alone by SolveBoundedLeastSquares (standard style,
  // the station's own fit with the damping searched).
  bool UsesBoundedSolver() const;
  // The iterations of such a run, up to MaxIterations.
  void BoundedRun();
  // With a chargeability free, after the direct path from Start: runs the fit
  // without polarisation exactly as a run without the Cole-Cole values would
  // (its other starts included), frees the Cole-Cole values from that fit, and
  // keeps the lowest of the three, so that the run never ends above the run
  // without polarisation.
  void BoundedPolarisationRun(const StationData& Start);
  // The fit is above the noise of its data (where it may sit in a corner of
  // its limits or in another of several minima).
  bool TrappedAboveNoise() const;
  // The other starts a trapped run tries: the import's start on the run's
  // layers, a half-space at the late-time apparent resistivity.
  std::vector<StationData> OtherStarts(const StationData& Start) const;
  // Where the present fit is above the noise, runs again from each of OtherStarts
  // (with the Cole-Cole values free, both paths of
  // PolarisationAfterResistivity) and keeps the best fit.
  void TryOtherStarts(const StationData& Start);
  std::string Closing;  // the run's closing note (the status bar's last text)

  // The window stations' records, the parameter list and the data list: the
  // state of one model with its responses, kept so that a trial can be taken
  // back (or the chosen one taken up) without another forward computation.
  struct Snapshot {
    std::vector<StationData> Stations;  // in window order
    std::vector<InversionParameter> Params;
    std::vector<InversionDatum> Data;
  };
  Snapshot Keep() const;
  void Restore(const Snapshot& S);
  // The data objective of a kept state reckoned with today's data scales
  // and weights.
  double DataObjectiveOf(const Snapshot& S);
  // The current station's free values that sit at one of their bounds, as
  // (kind, layer, value).
  struct LimitHit {
    int Kind, Layer;
    double Value;
  };
  std::vector<LimitHit> ValuesAtLimits() const;

  // --- the smoothing weight of the smooth and focused styles (occam_weight.cpp) ---
  // The reference model the step and the objective use: ReferenceModelKind,
  // except that the regularised styles measure the roughness of the model
  // itself and take the median model where the setting names the previous
  // iteration's.
  int ReferenceKindInUse() const;
  // The current station's chi-square per point at the errors in use: each
  // point's own error (or, without one, the scatter of its decay), none
  // below DataErrorFloor; infinity where a point has neither. The smoothing
  // weight is chosen and the run's closing note judged by it. RawChange as
  // in ChiSquareAtErrors.
  double ChiSquareInUse(const arofdoubleM* RawChange = nullptr) const;
  // The chi-square at the errors in use that the Gauss-Newton step of this
  // iteration's linearisation reaches with the smoothing weight Weight
  // (WithinRadius: the step shortened to the trust region's radius).
  double PredictedChiSquareAt(double Weight, bool WithinRadius = true) const;
  // Sets this iteration's smoothing weight (Alpha0) once its normal
  // equations are formed: the largest weight, up to SmoothingFactor, whose
  // step fits the data to their noise (ChooseOccamWeight).
  void ChooseSmoothingWeight();
  // The objective a run's end is judged by: the data part of a kept state at
  // today's data scales and weights, plus, in the regularised styles, its
  // smoothing term at today's weight.
  double ClosingObjectiveOf(const Snapshot& S);
  // Sets NoiseNote at the end of a run.
  void NoteNoiseReach();
  bool NoiseUnreached = false;  // no smoothing weight of the last iteration fits to the noise
  bool SmoothingWeightMoved = false;  // the last iteration changed the smoothing weight by more than 1 %
  std::string NoiseNote;        // the status text of a regularised run that cannot fit to the noise

  po& P;
  int Current = -1;
  std::array<bool, 2> Components{false, true};
  std::vector<int> Window;
  std::vector<InversionParameter> Params;
  std::vector<InversionDatum> Data;
  std::array<BoundedMap, 5> KindMaps;
  std::array<bool, 5> KindMapSet{};
  bool Criteria = false;
  // The weight of the 1.5D correlation criteria in this run: the dialog's
  // "CC factor" where it reads as a number, else Inversion15DCorrelationFactor.
  double CorrelationFactor = Inversion15DCorrelationFactor;
  bool OwnDataOnly = false;  // set up without the 1.5D window (the station alone)
  bool FollowsSignReversal = false;  // a chargeability is free (set by SetUp)
  // a-priori boundaries: depth below the top, matched boundary, crossing weight
  arofdoubleM BoundaryDepth;
  arofintM BoundaryMatch;
  arofdoubleM BoundaryWeight;
  arofdoubleM StartDepths;  // the current station's depths when the call began

  arofdoubleM x, xs, m0, x0, xPrev;
  ararofdoubleM J;  // [parameter][datum]
  ararofdoubleM H, W, Wp;
  arofdoubleM g, d, SmoothGrad;
  arofdoubleM CriteriaValues;
  ararofdoubleM G;  // [parameter][criterion]
  arofdoubleM GtC;
  ararofdoubleM GGt;
  double Alpha0 = 0, Alpha = 0;
  double RememberedSmoothing = 0;
  int Iteration = 0;
  double DampLo = 0, DampHi = 0;
  double Vicinity = 0.5;
  bool Stopped = false;
  bool Improved = false;           // the last damping search lowered the objective
  bool DampingFell = true;         // the last search around the last damping chose a smaller one
  double SearchStartObjective = 0;  // the objective at the start of the last damping search
  bool StillGaining = false;        // the run ended at the iteration cap while the fit still improved
  int ForwardRuns = 0;             // window response computations of this call
  int StationResponses = 0;        // single stations' responses of this call
  LineRunRules Rules;
  bool AtNoise = false;  // the last run ended because the fit reached the noise
  bool StartKept = false;  // the last run fitted worse than its start, which it kept
  bool TrustRegionOnly = false;  // the few-layer run steps by the trust region (BoundedPolarisationRun)
  int Jacobians = 0;     // Jacobians built in this call (window Jacobians count once)
  // The forward work a 1.5D window's pass may spend, counted in single
  // stations' responses and sensitivities (0: no bound).
  int WindowResponseBudget = 0, WindowSensitivityBudget = 0;
  // The current station's chi-square per point at its data's errors: each
  // point's own error where it carries one, else the scatter of its curve
  // about a smooth curve (CurveScatter); infinity when neither is known.
  // Points: the count of points it is taken over. RawChange (one entry a
  // datum of Data): the same with each raw calculated value moved by it.
  // FloorPercent: no known error is taken below this (percent); the errors
  // in use are those at DataErrorFloor (ChiSquareInUse).
  double ChiSquareAtErrors(int* Points = nullptr, const arofdoubleM* RawChange = nullptr,
                           double FloorPercent = 0.0) const;
  // A line run's stop on trust-region steps (Rules.StopAtNoise), after this
  // iteration's Jacobian and normal equations and before any trial: the
  // last step lowered the objective by a share LastGain of itself within a
  // quarter of what its linear model promised (LastPredictedShare), the fit
  // is at the noise, and the full Gauss-Newton step of this linearisation
  // (values at a limit held there), which the trust region's steps head
  // for, would change the chi-square and the misfit so little that even
  // taken Left times (once for each iteration left, this one included)
  // neither moves by more than 1 % of itself nor the total chi-square by 1,
  // and the fall it promises for the objective (ties and smoothing
  // included), taken Left times, stays below 1 % of it.
  bool SettledAtNoise(double LastGain, int Left) const;
  // Records the window's mean of the stations' models for each entry of the
  // current station (of the logarithm for resistivity, time constant and
  // thickness) and moves the shared entries (those no neighbour has entries
  // of its own for) to it; false when nothing moved.
  bool WindowMeanStart();
  // The squared distance of the current station's entries in Entries from
  // the window's mean of the stations' models (in the logarithm where the
  // mean was taken of it).
  double DistanceToWindowMean(const std::vector<InversionParameter>& Entries) const;
  std::vector<LimitHit> WindowMean;  // (kind, layer, value): the window's mean of each entry
  // --- 1.5D lateral tie (Rules.TieToNeighbours) ---
  // Appends one tie datum (LateralTieKind, Station -1, Receiver the entry,
  // Channel the neighbour) for every entry of the current station and every
  // neighbour of the window that holds a value of that kind and layer: its
  // observed value is the neighbour's, on the tie's scale, weighted by the
  // noise of the station's fit (NoiseResidual) over LateralTieError and the
  // neighbour's distance factor.
  void AddLateralTies(double NoiseResidual);
  // The ties' calculated values from today's entries (after every response).
  void UpdateLateralTies();
  // The ties' rows of the Jacobian.
  void LateralTieJacobian();
  // The root mean square of the current station's weighted residuals.
  double OwnResidualLevel() const;
  // The rise of the current station's total chi-square over that of its own
  // fit (OwnChi per point), at errors scaled so that the own fit stands at
  // the noise: points * (chi - OwnChi) / max(OwnChi, 1).
  double ChiSquareRise(double OwnChi) const;
  // Lowers the weights of the ties by the factor 1 / sqrt(Rise) (Rise > 1).
  void YieldLateralTies(double Rise);
  std::string LimitNote;           // the status text about values at a limit (empty: none)
  std::string CapNote;             // the status text about a run cut off by the iteration cap (empty: none)
  arofdoubleM AveragedCalculated;  // after an averaged Jacobian: the current model's values

 private:
  std::mt19937_64& rng_;
  StationData& Cur();
  const StationData& Cur() const;
  void WriteEntries(int s);
  double FreeOf(const InversionParameter& e, double v) const;
  double ValueOf(const InversionParameter& e, double y) const;
  bool Stop();
  // The station's misfit and depths after an iteration, on the chart (where
  // iterations are shown) and on the status bar's progress line.
  void ShowIteration(StationData& st);
};

// A sounding of a line run whose residual (root mean square of its weighted
// residuals) stays more than this many times that of the typical sounding
// (the line's median; in a 1.5D window, the station being inverted) counts
// as one the model cannot fit: its weights are lowered until it stands at
// this bound, so that it cannot pull the models of its neighbours.
constexpr double OutlierSoundingRatio = 3.0;

// A run of the damping grid ends once StationStopFlatSteps iterations in a
// row have each lowered the objective by less than StationStopGain of
// itself; the trust region's run ends where it has converged. A negative
// value runs every iteration with either control.
extern double StationStopGain;
// The first iteration's step carries no value further than this fraction of
// the way to the limit it heads for, measured on its free variable.
extern double FirstStepReach;
extern int StationStopFlatSteps;
// The station run takes its steps by the trust region (TrustRegionIteration)
// instead of the damping grid of DampingSearch.
extern bool TrustRegionSteps;
// The first iteration's trust radius comes from a grid of dampings (false:
// MINPACK's start, a hundred times the scaled length of the model).
extern bool TrustRegionFirstGrid;
// After a well-predicted step that the radius cut short, the trust region
// follows the same linearisation further while the objective falls.
extern bool TrustRegionWalk;
// Each trust-region trial adds the geodesic acceleration of its step (the
// second-order correction along the curve of the responses).
extern bool GeodesicAcceleration;
// A damping search over a range around the last chosen damping begins in
// the middle and walks towards the better neighbour until a trial is no
// better than the one before it (false: every damping of the range is tried).
extern bool BracketedDampingSearch;

// Station-inversion iterations begun since the program started, over every
// thread (the benchmarks read it).
std::uint64_t StationIterationCount();
void CountIteration();

// The few-layer style's own fit of a station runs on the bounded
// least-squares solver (false, the default: the trust region of
// TrustRegionIteration). Off by default: on a synthetic sounding its fit
// without polarisation ends 3e-9 (relative) below what the run with the
// Cole-Cole values free reaches, which the station table's rule "a run with
// IP ends no worse than the run without" does not allow.
// A few-layer run that ends trapped above the noise tries other starts.
extern bool FewLayerOtherStarts;
// The closing note of a station run: its misfit and, where the noise of the
// data is known, whether the fit reached it; above it, what the user can try.
std::string ClosingNote(double Misfit, double ChiSquare, bool Stopped);

// The status text that names the values at a parameter limit ("At a
// parameter limit: Resistivity 3 = 10000000, ..."); empty when none is.
std::string ParameterLimitNote(const std::vector<StationInversion::LimitHit>& Hits);
// The status text of a run that the iteration cap ended while its steps
// still lowered the misfit ("Iteration limit 20 reached while the fit was
// still improving").
std::string IterationCapNote(int MaxIterations);
// The status text of a run that kept its start model because its result fitted
// the data worse.
std::string StartKeptNote();

// Truncated-SVD solve of the square system A x = b: singular values below
// RelTol times the largest are dropped.
void SolvePseudoInverse(const ararofdoubleM& A, const arofdoubleM& b, arofdoubleM& x, double RelTol);

// Fits the current station's model (P.Profile.Stations[P.CurrentStation]) to
// its data; Components are the data components to fit. Rng serves the re/im
// point weights (a fixed seed when none is given).
// Rules: how a line run inverts the station. Returns the forward work spent.
StationRunCost Invert1D(StationData& Station, std::array<bool, 2> Components, po& P = Project,
                        std::mt19937_64* Rng = nullptr, const LineRunRules& Rules = {});

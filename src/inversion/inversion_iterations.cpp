#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/globals.h"
#include "core/layer_primitives.h"
#include "core/number_text.h"
#include "core/progress_observer.h"
#include "core/services.h"
#include "core/settings.h"
#include "core/station_misfit.h"
#include "inversion/correlation_analysis.h"
#include "inversion/noise_level.h"
#include "inversion/station_inversion.h"
#include "inversion/view_inputs.h"

double StationStopGain = 0.002;
int StationStopFlatSteps = 3;

namespace {
std::atomic<std::uint64_t> iterationCount{0};

// Resistivities, time constants and thicknesses span decades: a window's
// mean of them, and a distance from it, are taken on their logarithms.
bool ComparedOnLogs(int Kind) { return Kind == 0 || Kind == 2 || Kind == 5; }

// How much a value that took the values History (oldest first, one an
// iteration) could still change in Left more iterations. Where its last
// three gains g1 > g2 > g3 > 0 fall at least geometrically (g3 / g2 at most
// r = g2 / g1), the gains to come are taken to keep falling at the rate r
// from g2: the sum over the iterations left of g2 r^2, g2 r^3, ... A last
// gain below that trend is not trusted, since a single step that gains
// little is often followed by larger ones again. Otherwise (too few steps,
// a rise, gains that grew or fall ever more slowly) the largest of the
// three gains is taken to recur at every iteration left. A damped
// Gauss-Newton path first gains fast and then slowly, along the directions
// the data tell apart only weakly; a slowing fall is the sign of that slow
// stretch, where a forecast from the fast one would read far too low.
double ForecastChange(const std::vector<double>& History, int Left) {
  if (Left <= 0) return 0.0;
  const size_t n = History.size();
  if (n < 4) return std::numeric_limits<double>::infinity();
  const double g1 = History[n - 4] - History[n - 3], g2 = History[n - 3] - History[n - 2],
               g3 = History[n - 2] - History[n - 1];
  if (!(std::isfinite(g1) && std::isfinite(g2) && std::isfinite(g3))) return std::numeric_limits<double>::infinity();
  if (g3 > 0 && g2 > g3 && g1 > g2 && g3 / g2 <= g2 / g1) {
    const double r = g2 / g1;
    return g2 * r * r * (1.0 - std::pow(r, Left)) / (1.0 - r);
  }
  return std::max({std::fabs(g1), std::fabs(g2), std::fabs(g3)}) * Left;
}

// The share of itself by which a station at the noise may still be able to
// change, in chi-square and in misfit, when a line run ends it: below what
// a reader of the misfit tells apart.
constexpr double kNoiseStopShare = 0.01;

// The share of itself by which an iteration's objective falls, with the
// linear model promising no more, when the trust region's run counts as
// converged (Moré's relative reduction test). On the 48 runs of the station
// table (Iterate's comment) 1e-8 left 43 at the converged fit, 1e-5 and 1e-4
// 44 (the runs with IP 5 % and 8 % fewer iterations than at 1e-8), 1e-3 42.
// A run cut off by the cap while its last step still gained more than this
// says so.
constexpr double kConvergedShare = 1e-4;
// The grid's steps in a row that gain less than StationStopGain of the
// objective after which the trust region takes over; the table of 48 runs
// that set it is in Iterate's comment on the step control.
constexpr int kHandOverFlatSteps = 2;
}  // namespace

void StationInversion::ShowIteration(StationData& st) {
  StationMisfit(st);
  if (InvertThicknesses)
    DepthsFromThicknesses(st);
  else
    ThicknessesFromDepths(st);
  if (ShowInversionIterations) CurrentViews().RecalcStation(P, Current, true, false, false, true);
  CurrentProgress().Progress(
      5, "Iteration " + std::to_string(Iteration) + ": " + FloatToStrFixed(st.Misfit, 2, true) + " %");
}

std::uint64_t StationIterationCount() { return iterationCount.load(std::memory_order_relaxed); }
void CountIteration() { iterationCount.fetch_add(1, std::memory_order_relaxed); }

void StationInversion::Iterate() {
  // 13.
  x = GetFreeVector();
  m0 = x;
  for (auto& e : Params) e.LinearisationValue = 0;
  x0 = x;
  xPrev = x0;
  // 14.
  MatchBoundaries();
  W = BuildSmoothingOperator();
  ComputeWindowResponses(true);
  if (RobustWeights) RobustReweightData();
  UpdateDataScales();
  CapOutlierNeighbours();
  Iteration = 0;
  DampingFell = true;
  TrustRadius = 0;
  LevenbergParameter = 0;
  TrustScale.clear();
  StartKept = false;
  Alpha0 = SmoothingFactor;
  // A line run's window, begun from the fits of its stations, ties the
  // station's values to its neighbours', weighted by the noise the station's
  // own fit has left.
  const bool tied = Rules.TieToNeighbours && Rules.OwnFitsGiven && !Criteria;
  if (tied) AddLateralTies(OwnResidualLevel());
  // The start model with its response: the run never ends worse than this.
  const Snapshot start = Keep();
  StationData& st = Cur();
  // Iterations in a row whose step lowered the objective by less than
  // StationStopGain of itself.
  int flat = 0;
  double gain = 0;
  // The trust region's run has converged: an iteration whose objective fell
  // by no more than kConvergedShare of itself, where the linear model
  // promised no more either.
  bool converged = false;
  StillGaining = false;
  AtNoise = false;
  int startPoints = 0;
  const double startChi = Rules.StopAtNoise || Rules.OwnFitsGiven ? ChiSquareAtErrors(&startPoints) : 0.0;
  // The chi-square and the misfit after each iteration (the stop at the
  // noise forecasts from them).
  std::vector<double> chiPath, misfitPath;
  // A window whose stations hold their own fits begins its shared layers
  // at the window's mean of those fits. Many deep models fit a sounding
  // about equally; the mean is the one of them the neighbours agree on, and
  // the pass then looks for a fit next to it. The station's own fit stays
  // the reference the result is judged against (start).
  if (Rules.OwnFitsGiven && Window.size() > 1 && !Criteria && WindowMeanStart()) {
    x = GetFreeVector();
    m0 = x;
    x0 = x;
    xPrev = x0;
    ComputeWindowResponses(false);
    UpdateDataScales();
  }
  const int runsBefore = ForwardRuns;
  const int windowSize = static_cast<int>(Window.size());
  // A line run's 1.5D pass may begin another iteration only while that
  // iteration still fits the forward work it is allowed.
  auto withinBudget = [&]() {
    if (!Rules.BoundWindowCost || (windowSize < 2 && !tied)) return true;
    const int runs = ForwardRuns - runsBefore;
    const int perIteration = Iteration > 0 ? (runs + Iteration - 1) / Iteration : 1;
    if (WindowSensitivityBudget > 0 && (Iteration + 1) * windowSize > WindowSensitivityBudget) return false;
    if (WindowResponseBudget > 0 && (runs + perIteration) * windowSize > WindowResponseBudget) return false;
    return true;
  };
  // The step control is the trust region (TrustRegionIteration). On 48
  // runs of measured soundings (smooth style, Cole-Cole values free; the
  // reference a converged least-squares fit of the same start, the table of
  // StationFitTableTest) the damping grid alone ended within 1.25 times the
  // reference in 12, median ratio 2.01, the grid handing over to the trust
  // region where it stalled in 15 (1.96), the trust region throughout in 39
  // (1.01), and 45 of the 48 within it or at the noise.
  // A window of neighbours, a tied pass and the correlation criteria keep
  // the grid: their cost is bounded by the grid's, and the ties' weights
  // were set with it. With TrustRegionSteps off the grid runs first and
  // hands over to the trust region where it stalls (no damping lowers the
  // objective, or two steps in a row gain less than StationStopGain) with
  // the fit still above the noise of its data.
  const bool ownRun = !Criteria && !tied && windowSize <= 1;
  bool trustPhase = Optimization && TrustRegionSteps && ownRun;
  Snapshot gridEnd;
  auto mayContinue = [&]() {
    if (trustPhase || !Optimization || !ownRun || Iteration >= MaxIterations) return false;
    if (!(ChiSquareAtErrors() > 1.0)) return false;
    gridEnd = Keep();
    return true;
  };
  if (UsesBoundedSolver())
    BoundedRun();
  else
    do {
    // 15. a neighbour's thickness stays within a factor 3 of the current station's
    bool outside = false;
    for (auto& e : Params)
      if (e.IsGeometry && e.Link >= 0) {
        e.Min = Params[e.Link].Value / 3.0;
        e.Max = Params[e.Link].Value * 3.0;
        if (e.Value < e.Min || e.Value > e.Max) outside = true;
      }
    // The current station's thickness moved in the last step, and a
    // neighbour's may now lie outside its new range. Every trial of the
    // damping search would clamp it back, a jump the step knows nothing of:
    // when that jump raises the objective more than the step lowers it, no
    // damping is taken and the run ends at once. The model is put into its
    // ranges first, so that the linearisation, the objective of the start
    // and the trials all begin from the same model.
    if (outside) {
      for (auto& e : Params)
        if (e.IsGeometry && e.Link >= 0) e.Value = std::clamp(e.Value, e.Min, std::max(e.Min, e.Max));
      SetFreeVector(GetFreeVector());
      ComputeWindowResponses(false);
    }
    // 16.
    ++Iteration;
    iterationCount.fetch_add(1, std::memory_order_relaxed);
    if (Stop()) break;
    x = GetFreeVector();
    xs = x;
    // 17.
    MatchBoundaries();
    UpdateReferenceModel();
    if (ReferenceKindInUse() == 2) m0 = xPrev;
    // 18.
    const bool averaged = LinearizationActive && Iteration <= LinearizationIterations;
    Jacobians += (averaged ? 3 : 1) * windowSize;
    if (averaged) {
      AveragedJacobian();
    } else {
      for (auto& e : Params) e.LinearisationValue = e.Value;
      BuildJacobian();
    }
    // 19. (The window flashes its run button by its own timer.)
    // 20.
    W = BuildSmoothingOperator();
    if (InversionStyle == 0) {
      Wp = W;
    } else {
      // The damping's shape takes the derivative of its link weights about
      // the last step (the previous iteration's model as reference), also
      // where the smoothing term measures the model against the median
      // model: taken about the model's whole roughness, that derivative
      // reshaped the damping so far that a run without smoothing stalled
      // (a graphite sounding at an objective of 4.7e-4 where 1e-5 is
      // reached).
      const arofdoubleM reference = m0;
      if (ReferenceKindInUse() != ReferenceModelKind) m0 = xPrev;
      Wp = BuildSmoothingHessian();
      m0 = reference;
    }
    if (Criteria) {
      CriteriaValues = CorrelationCriteria(x);
      G = CorrelationCriteriaGradient(x);
      const size_t M = Params.size(), C = CriteriaValues.size();
      GtC.assign(M, 0.0);
      GGt.assign(M, arofdoubleM(M, 0.0));
      for (size_t p = 0; p < M; ++p) {
        for (size_t j = 0; j < C; ++j) GtC[p] += CriteriaValues[j] * G[p][j];
        for (size_t q = 0; q < M; ++q)
          for (size_t j = 0; j < C; ++j) GGt[p][q] += G[p][j] * G[q][j];
      }
    }
    // 21.
    NormalMatrix();
    NormalGradient();
    if (averaged)
      for (size_t k = 0; k < Data.size() && k < AveragedCalculated.size(); ++k)
        Data[k].Calculated = AveragedCalculated[k];
    SmoothGrad = SmoothingGradient();
    if (Stop()) break;
    // The smooth and focused styles choose the smoothing weight of this
    // iteration from its linearisation (occam_weight.cpp).
    ChooseSmoothingWeight();
    // A line run's station on the trust region's steps ends at the noise
    // where this linearisation forecasts no measurable change of its fit,
    // before the iteration spends a trial on it. Once near the fit the trust
    // region's path settles within a step or two; the gains of its recent
    // steps (the forecast below) show that only after the steps that were to
    // be saved, the more so as its chi-square, which the steps do not
    // minimise, moves either way along it. What one linearisation promises
    // is taken to recur at every iteration left: along a curved valley
    // (smoothing on, values the data barely tell apart) each new
    // linearisation promises about as much again, and a single promise of
    // 0.7 % left a station of the example 4.5 % above the misfit the
    // iterations left reached.
    if (trustPhase && Rules.StopAtNoise && !averaged && Iteration > 1 &&
        SettledAtNoise(gain, MaxIterations - Iteration + 1)) {
      AtNoise = true;
      break;
    }
    // 22. the step: the damping grid's, and once the grid has stalled above
    // the noise of the data (or always, with TrustRegionSteps) the trust
    // region's.
    bool stepped = false;
    double reached = 0;
    if (!trustPhase) {
      if (Iteration <= 2) {
        double dmax = -1e30, dmin = 1e30;
        for (size_t j = 0; j < Params.size(); ++j) {
          if (Params[j].Kind == 6 || (Params[j].IsGeometry && DefaultInvert[0])) continue;
          dmax = std::max(dmax, H[j][j]);
          if (H[j][j] > 0) dmin = std::min(dmin, H[j][j]);
        }
        // Without a positive diagonal (no sensitivity at all) the range is fixed.
        if (!(dmax > 0)) {
          DampLo = 1e-5;
          DampHi = 0.1;
        } else {
          DampLo = std::max(dmin, 1e-6 * dmax);
          DampHi = 2 * dmax;
        }
      }
      double logAlpha = std::log(std::max(SmoothingFactor, 1e-300));
      // From the third iteration on the range is [0.2, 3] times the damping
      // chosen last; the first two search the whole range of the normal
      // matrix's diagonal, where the objective may have more than one low point.
      reached = DampingSearch(logAlpha, Iteration == 1 ? 12 : 5, std::log(DampHi), std::log(DampLo), Iteration > 2);
      // No damping lowered the objective: the model of the start of this
      // iteration is as good as this linearisation can make it. A fit still
      // above its noise goes on with the trust region from this
      // linearisation; otherwise the run ends here.
      if (Improved) {
        stepped = true;
        gain = SearchStartObjective > 0 ? (SearchStartObjective - reached) / SearchStartObjective : 0.0;
        flat = gain < StationStopGain ? flat + 1 : 0;
        Alpha = std::exp(logAlpha);
        if (!Optimization && Iteration > 1 && Iteration < 10) SmoothingFactor /= 1.1;
        DampLo = 0.2 * Alpha;
        DampHi = 3 * Alpha;
      } else if (mayContinue()) {
        trustPhase = true;
      } else {
        break;
      }
    }
    if (!stepped) {
      reached = TrustRegionIteration();
      // No step within the trust region lowered the objective: the model of
      // the start of this iteration is as good as this linearisation can
      // make it. At a smoothing weight that has just moved, the weight is
      // chosen again from this model in the next iteration before the run
      // ends.
      if (!Improved && SmoothingWeightMoved) continue;
      if (!Improved) break;
      gain = SearchStartObjective > 0 ? (SearchStartObjective - reached) / SearchStartObjective : 0.0;
      // A negative StationStopGain runs every iteration (no stop because the
      // fit no longer gains), the trust region's as the grid's.
      // A run whose smoothing weight has just moved is not converged: the
      // next iteration fits at the new weight.
      converged = StationStopGain >= 0 && gain <= kConvergedShare && LastPredictedShare <= kConvergedShare &&
                  !SmoothingWeightMoved;
      LastGain = gain;
      Alpha = LevenbergParameter;
    }
    // 23.
    if (Stop()) break;
    // 24.
    ShowIteration(st);
    xPrev = xs;
    UpdateDataScales();
    if (RobustWeights) RobustReweightData();
    CapOutlierNeighbours();
    // 25. Besides the iteration cap and the target misfit, the run ends
    // when the fit has stopped gaining: StationStopFlatSteps steps in a row
    // that each lower the objective by less than StationStopGain of itself.
    // The target misfit alone is a rule for noise-free data; on measured
    // data the misfit settles at the noise, well above it, and every station
    // would spend the whole iteration budget on steps that change nothing.
    // A single flat step is not enough: a path that crosses a plateau picks
    // up again.
    //
    // A line run also ends a station once its fit is at the noise of its
    // data and the iterations left could no longer change it: neither its
    // chi-square nor its misfit by more than kNoiseStopShare of itself, nor
    // its total chi-square by 1 (a gain the data could tell from the noise),
    // on a forecast from the gains of the recent steps. Being at the noise
    // alone is not enough: a fit often crosses a chi-square of 1 while it
    // still falls by several percent an iteration, and ending there leaves
    // the station visibly worse than a run to the iteration limit. (The
    // trust region's steps are also judged by their linear model, above:
    // that forecast sees a fast, settling path a few steps early, this one a
    // slow path along values the data barely tell apart, where the linear
    // model promises a fall that no step within its reach can make.)
    //
    // A tied pass whose station its neighbours have pulled further from its
    // own fit than its data allow (the keep rule below) lowers the weight of
    // its ties, as the smoothing term yields to the data above the noise:
    // the pass then settles, of the models near the own fit, on the one
    // nearest the neighbours, instead of a compromise the keep rule would
    // throw away whole.
    if (tied && std::isfinite(startChi) && startPoints > 0) YieldLateralTies(ChiSquareRise(startChi));
    if (Rules.StopAtNoise) {
      int points = 0;
      const double chi = ChiSquareAtErrors(&points);
      chiPath.push_back(chi);
      misfitPath.push_back(st.Misfit);
      const int left = MaxIterations - Iteration;
      const double chiChange = ForecastChange(chiPath, left);
      if (chi <= 1.0 && chiChange <= kNoiseStopShare * chi && points * chiChange < 1.0 &&
          ForecastChange(misfitPath, left) <= kNoiseStopShare * st.Misfit) {
        AtNoise = true;
        break;
      }
    }
    if (flat >= kHandOverFlatSteps && mayContinue()) {
      trustPhase = true;
      flat = 0;
    }
    // A run cut off by the cap was still gaining when its last step lowered
    // the objective by StationStopGain of itself or more: the share that
    // also keeps it from ending on its own.
    const bool gaining = !converged && flat == 0 && gain > (trustPhase ? kConvergedShare : 0.0);
    if (Iteration >= MaxIterations && gaining && st.Misfit >= MinRelativeError) StillGaining = true;
  } while (Iteration < MaxIterations && st.Misfit >= MinRelativeError && flat < StationStopFlatSteps && !converged &&
           withinBudget());
  // Data scales and weights may have changed since the start (robust
  // reweighting, the phase scales): the grid's end and the start model are
  // judged again with today's (and, in the regularised styles, with the
  // smoothing term at today's weight), and taken back where the run did not
  // improve on them. A kept state is taken back only where its data fit
  // too: a smoothing weight raised at the end would otherwise prefer a
  // uniform start that fits nothing.
  auto better = [&](const Snapshot& S) {
    return ClosingObjectiveOf(S) < ClosingObjectiveOf(Keep()) && DataObjectiveOf(S) < DataObjective();
  };
  if (!gridEnd.Params.empty() && better(gridEnd)) Restore(gridEnd);
  if (better(start)) {
    Restore(start);
    StartKept = true;
  }
  // A window or a tied pass begun from the station's own fit keeps its
  // result only where the station's own data cannot tell it from that fit
  // (besides lowering its objective, ties included): its total
  // chi-square, at errors scaled so that the own fit stands at the noise,
  // rises by no more than 1, the one-sigma interval of any one combination
  // of its values. Beyond that the neighbours would have pulled the station
  // away from what its own data show. (A bound of the station's count of
  // free values, the joint region of all of them, let a pass begun from a
  // converged own fit trade a visible share of that fit for the ties.)
  else if (Rules.OwnFitsGiven && (Window.size() > 1 || tied) && std::isfinite(startChi) && startPoints > 0) {
    // An untied window is also kept only where it lies nearer the
    // neighbours than the station's own fit: the shared layers are to
    // choose, among the models the station's data cannot tell apart, the
    // one its neighbours agree on. A tied pass has that choice in its
    // objective already.
    if (!(ChiSquareRise(startChi) <= 1.0) ||
        (!tied && DistanceToWindowMean(Params) >= DistanceToWindowMean(start.Params)))
      Restore(start);
  }
  NoteNoiseReach();
  // A stop may leave the last trial; its geometry must be consistent.
  if (InvertThicknesses)
    DepthsFromThicknesses(st);
  else
    ThicknessesFromDepths(st);
}

bool StationInversion::WindowMeanStart() {
  WindowMean.clear();
  const StationData& own = Cur();
  const size_t layers = own.Params[0].size();
  bool moved = false;
  for (auto& e : Params) {
    if (e.Station != Current || e.Kind == 6 || (e.IsGeometry && !InvertThicknesses)) continue;
    // Layers a neighbour has entries of its own for are not shared.
    const bool ownEntry = std::any_of(Params.begin(), Params.end(), [&](const InversionParameter& q) {
      return q.Station != Current && q.Kind == e.Kind && q.Layer == e.Layer;
    });
    const bool logScale = ComparedOnLogs(e.Kind);
    double sum = 0;
    int count = 0;
    for (int w : Window) {
      const StationData& sd = P.Profile.Stations[w];
      if (sd.Params[0].size() != layers) continue;
      const arofdoubleM& values = e.Kind == 5 ? sd.Thickness : sd.Params[e.Kind];
      if (static_cast<size_t>(e.Layer) >= values.size()) continue;
      const double v = values[e.Layer];
      if (logScale && !(v > 0)) continue;
      sum += logScale ? std::log(v) : v;
      ++count;
    }
    if (count < 2) continue;
    const double mean = std::clamp(logScale ? std::exp(sum / count) : sum / count, e.Min, e.Max);
    WindowMean.push_back({e.Kind, e.Layer, mean});
    if (ownEntry) continue;
    if (mean != e.Value) moved = true;
    e.Value = mean;
  }
  return moved;
}

double StationInversion::DistanceToWindowMean(const std::vector<InversionParameter>& Entries) const {
  double sum = 0;
  for (const LimitHit& m : WindowMean)
    for (const auto& e : Entries)
      if (e.Station == Current && e.Kind == m.Kind && e.Layer == m.Layer) {
        const bool logScale = ComparedOnLogs(e.Kind);
        const double d = logScale ? std::log(e.Value / m.Value) : e.Value - m.Value;
        sum += d * d;
      }
  return sum;
}

double StationInversion::ChiSquareAtErrors(int* Points, const arofdoubleM* RawChange, double FloorPercent) const {
  const StationData& st = Cur();
  // The scatter of each receiver's decay, for the points without an error
  // of their own (time-domain signals only: a frequency-domain point needs
  // its own error). A decay of a few dozen gates gives its noise only
  // roughly; the low end of what it allows is taken, so that a station is
  // never judged at the noise on an estimate that happens to run high.
  std::vector<double> scatter(st.Data[1].size(), 0.0);
  if (TimeDomain)
    for (size_t m = 0; m < scatter.size(); ++m) {
      int runs = 0;
      const double s = CurveScatter(P.Profile.Times, st.Data[1][m], &runs);
      scatter[m] = ScatterLowerBound(s, runs);
    }
  const double floor = std::max(FloorPercent, 0.0) / 100.0;
  std::vector<double> residuals, errors;
  for (size_t k = 0; k < Data.size(); ++k) {
    const InversionDatum& dt = Data[k];
    if (dt.Station != Current || dt.Kind > 1 || !(dt.BaseWeight > 0)) continue;
    if (dt.RawCalculated == MissingValue || dt.RawObserved == 0) return std::numeric_limits<double>::infinity();
    double e = PointRelativeError(PointWeight(st, dt), 0.0);
    if (!(e > 0) && dt.Kind == 1 && static_cast<size_t>(dt.Receiver) < scatter.size()) e = scatter[dt.Receiver];
    // A point of unknown error stays unknown: the floor is a bound on the
    // errors known, not a guess of the noise.
    if (e > 0) e = std::max(e, floor);
    const double calculated = dt.RawCalculated + (RawChange && k < RawChange->size() ? (*RawChange)[k] : 0.0);
    if (!std::isfinite(calculated)) return std::numeric_limits<double>::infinity();
    residuals.push_back((dt.RawObserved - calculated) / std::fabs(dt.RawObserved));
    errors.push_back(e);
  }
  if (Points) *Points = static_cast<int>(residuals.size());
  return ChiSquarePerPoint(residuals, errors);
}

double PointWeight(const StationData& st, const InversionDatum& dt) {
  const auto& w = st.Weights[dt.Kind];
  return static_cast<size_t>(dt.Receiver) < w.size() && static_cast<size_t>(dt.Channel) < w[dt.Receiver].size()
             ? w[dt.Receiver][dt.Channel]
             : 1.0;
}

int LimitSide(const InversionParameter& e) {
  if (e.Kind > 5 || !(e.Max > e.Min)) return 0;
  // Within a thousandth of the interval (of its logarithm for the
  // logarithmic kinds) of a bound.
  const bool logScale = (e.Kind == 0 || e.Kind == 2 || e.IsGeometry) && e.Min > 0;
  const double v = logScale ? std::log(std::max(e.Value, e.Min)) : e.Value;
  const double lo = logScale ? std::log(e.Min) : e.Min, hi = logScale ? std::log(e.Max) : e.Max;
  const double tol = 1e-3 * (hi - lo);
  return v <= lo + tol ? -1 : v >= hi - tol ? 1 : 0;
}

bool StationInversion::SettledAtNoise(double LastGain, int Left) const {
  // The linear model forecasts the path only where it has just predicted
  // the fall of the last step to within a quarter (a step the trust region
  // counts as very successful): where the objective bends away from it
  // (values the data barely tell apart, a tie's logarithm through the
  // bounds' map), a small promise says nothing of the steps to come.
  if (!(LastPredictedShare > 0) || !(std::fabs(LastGain - LastPredictedShare) <= 0.25 * LastPredictedShare))
    return false;
  int points = 0;
  const double chi = ChiSquareAtErrors(&points);
  if (!(chi <= 1.0) || points == 0) return false;
  const size_t M = Params.size(), N = Data.size();
  if (J.size() != M || g.size() != M || H.size() != M) return false;
  ararofdoubleM A;
  arofdoubleM s;
  TrustSystem(A, s);
  const arofdoubleM step = UndampedStep(A, s);
  // The fall the step promises covers what the data see and what they do
  // not: the ties of a 1.5D pass and the smoothing term move values that
  // change no response.
  const double objective = ObjectiveValue();
  if (!(Left * PredictedFall(A, s, step) <= kNoiseStopShare * objective)) return false;
  // The step's change of each raw calculated value of the station, to first
  // order (a static shift moves no response).
  arofdoubleM change(N, 0.0);
  const StationData& st = Cur();
  double misfitNow = 0, misfitThen = 0;
  for (size_t k = 0; k < N; ++k) {
    const InversionDatum& dt = Data[k];
    if (dt.Station != Current || dt.Kind > 1 || !(dt.BaseWeight > 0)) continue;
    double moved = 0;
    for (size_t j = 0; j < M; ++j)
      if (Params[j].Kind != 6 && k < J[j].size()) moved += J[j][k] * step[j];
    const double slope = DataTransformDerivative(dt.Scale, dt.RawCalculated);
    if (!(std::fabs(slope) > 0) || !std::isfinite(slope) || !std::isfinite(moved)) return false;
    change[k] = moved / slope;
    const double weight = PointWeight(st, dt);
    misfitNow += MisfitTerm(dt.RawObserved, dt.RawCalculated, weight);
    misfitThen += MisfitTerm(dt.RawObserved, dt.RawCalculated + change[k], weight);
  }
  const double chiChange = Left * std::fabs(ChiSquareAtErrors(nullptr, &change) - chi);
  return chiChange <= kNoiseStopShare * chi && points * chiChange < 1.0 &&
         Left * std::fabs(misfitThen - misfitNow) <= kNoiseStopShare * misfitNow;
}

std::vector<StationInversion::LimitHit> StationInversion::ValuesAtLimits() const {
  std::vector<LimitHit> hits;
  // The limit is named, not the value a rounding away from it.
  for (const auto& e : Params)
    if (const int side = e.Station == Current ? LimitSide(e) : 0; side != 0)
      hits.push_back({e.Kind, e.Layer, side < 0 ? e.Min : e.Max});
  return hits;
}

std::string ParameterLimitNote(const std::vector<StationInversion::LimitHit>& Hits) {
  if (Hits.empty()) return {};
  std::string text = "At a parameter limit:";
  for (size_t i = 0; i < Hits.size(); ++i) {
    const auto& h = Hits[i];
    const std::string name =
        h.Kind < 5 ? ParamNames[h.Kind] : (InvertThicknesses ? "Thickness" : "Depth of boundary");
    // Thickness k lies under layer k; depth entry k is boundary k + 1.
    text += (i ? ", " : " ") + name + " " + std::to_string(h.Layer + 1) + " = " +
            FloatToStrFixed(h.Value, 3, true);
  }
  return text;
}

std::string StartKeptNote() { return "The inversion did not improve the fit; the start model is kept"; }

std::string IterationCapNote(int MaxIterations) {
  return "Iteration limit " + std::to_string(MaxIterations) + " reached while the fit was still improving";
}

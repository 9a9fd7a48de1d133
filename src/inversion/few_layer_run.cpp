// The few-layer (standard style) station run on the bounded least-squares
// solver, the other starts it tries where it ends trapped on its limits, and
// the closing note every station run leaves in the status bar.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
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
#include "forward/late_time_resistivity.h"
#include "inversion/start_model.h"
#include "inversion/station_inversion.h"
#include "inversion/station_least_squares.h"
#include "inversion/view_inputs.h"

bool FewLayerOtherStarts = true;

namespace {

// The solver's relative-reduction tolerance (MINPACK's ftol): the run has
// converged where both the actual and the predicted fall of the objective of
// a step are below this share of it. A reader cannot tell a misfit apart that
// moves by less; the table in docs/inversion-real-data.md was measured with it.
constexpr double kReductionTolerance = 1e-6;
// A run cut off by the iteration cap while its last step still lowered the
// objective by more than this share of it says so.
constexpr double kStillGaining = 1e-4;
// The share of its objective by which a line run's station at the noise may
// still be able to fall when the run ends it.
constexpr double kNoiseStopShare = 0.01;

bool SameScales(const std::vector<InversionDatum>& a, const std::vector<InversionDatum>& b) {
  if (a.size() != b.size()) return false;
  for (size_t k = 0; k < a.size(); ++k)
    if (a[k].Scale != b[k].Scale || a[k].Weight != b[k].Weight) return false;
  return true;
}

}  // namespace

bool StationInversion::UsesBoundedSolver() const {
  // The standard style's own fit of one station outside a line run: a plain
  // weighted least-squares problem. The smooth and focused styles (a smoothing term whose weight
  // changes as the run goes), the 1.5D windows and tied passes, the averaged
  // Jacobian and a fixed damping keep their own step control.
  // Joint VES and MT runs, static shifts and permeability keep it too: their
  // entries were tuned with it and are not yet measured on this one.
  // Runs with the Cole-Cole values free take it too, with the paths of
  // BoundedPolarisationRun: on a seeded sample of the hb table 8 of 24 such
  // runs ended within 1.25 times the lowest fit found against 2 with the
  // trust region (docs/inversion-real-data.md).
  const bool plainEntries = std::none_of(Params.begin(), Params.end(), [](const InversionParameter& e) {
    return e.Kind == 4 || e.Kind == 6;
  });
  const bool curvesOnly =
      std::all_of(Data.begin(), Data.end(), [](const InversionDatum& dt) { return dt.Kind <= 1; });
  // The equivalence analysis's held re-fits keep it as well: they end on the
  // damping grid's flat-step rule, which their count of re-fits was set with.
  // A smooth or focused style whose smoothing weight is 0 has no smoothing
  // term at all: its run is the same plain least-squares problem.
  const bool plainProblem = InversionStyle == 0 || ((InversionStyle == 1 || InversionStyle == 2) && SmoothingFactor <= 0);
  return !TrustRegionOnly && TrustRegionSteps && Optimization && plainProblem && !Criteria && !Rules.LineRun &&
         !Rules.HeldRefit &&
         Window.size() <= 1 && !Rules.TieToNeighbours && !LinearizationActive && !RobustModelNorm &&
         plainEntries && curvesOnly;
}

void StationInversion::BoundedPolarisationRun(const StationData& Start) {
  StationData& st = Cur();
  struct Path {
    StationData model;
    double objective = std::numeric_limits<double>::infinity();
    bool gaining = false, kept = false;
    int iterations = 0;
  };
  auto ending = [&]() {
    Path p;
    p.model = st;
    p.gaining = StillGaining;
    p.kept = StartKept;
    p.iterations = Iteration;
    return p;
  };
  // The direct path, as Run left it; whether a free chargeability of it is
  // off its lower limit (as the limit note reckons it).
  Path direct = ending();
  const bool directPolarised = std::any_of(Params.begin(), Params.end(), [&](const InversionParameter& e) {
    return e.Station == Current && e.Kind == 1 && LimitSide(e) >= 0;
  });
  direct.objective = DataObjectiveOfStation();
  int points = 0;
  const double directChi = ChiSquareAtErrors(&points);
  st = Start;
  const double startObjective = DataObjectiveOfStation();
  st = direct.model;
  const ParamFlags5 fixed = Start.ParamFixed;
  const size_t n = Start.Params[0].size();
  // The path without polarisation: every free chargeability at 0 and the
  // Cole-Cole values held, run as the same start without them would be run,
  // its other starts included. A chargeability of 0 is open to this run, so
  // it never ends above that fit.
  StationData plainStart = Start;
  for (size_t k = 0; k < n && k < plainStart.Params[1].size(); ++k)
    if (!(k < fixed[1].size() && fixed[1][k])) plainStart.Params[1][k] = 0.0;
  for (int kind = 1; kind <= 3; ++kind) plainStart.ParamFixed[kind].assign(n, true);
  st = plainStart;
  StartDepths = st.Depth;
  if (SetUp()) {
    Iterate();
    SmoothingFactor = RememberedSmoothing;
    if (FewLayerOtherStarts && !Stopped && !Rules.StopAtNoise) TryOtherStarts(plainStart);
    // and its second round where the cap cut it off while still gaining, as
    // the run without them has it (without it the fit kept here ended up to
    // half a percent above that run's).
    if (!Stopped && StillGaining && !Rules.StopAtNoise) {
      StartDepths = st.Depth;
      if (SetUp()) {
        Iterate();
        SmoothingFactor = RememberedSmoothing;
      }
    }
  }
  st.ParamFixed = fixed;
  Path plain = ending();
  if (!Stopped) plain.objective = DataObjectiveOfStation();
  // The Cole-Cole values freed from that fit: the polarisation comes in only
  // where the data ask for it.
  Path freed = plain;
  if (!Stopped) {
    StartDepths = st.Depth;
    if (SetUp()) {
      Iterate();
      SmoothingFactor = RememberedSmoothing;
      freed = ending();
      freed.objective = Stopped ? std::numeric_limits<double>::infinity() : DataObjectiveOfStation();
    }
  }
  const double freedChi = Stopped ? std::numeric_limits<double>::infinity() : ChiSquareAtErrors();
  // Where the direct path fits only as well as the freed one (by a total
  // chi-square of less than 1 at the data's errors), the freed one is kept:
  // the direct path has often thrown a time constant or an exponent the data
  // cannot see to its limit. The fit without polarisation is kept unless a
  // path with it is lower: compared on one objective, the run cannot end
  // above it by a rounding.
  const bool alike = std::isfinite(directChi) && std::isfinite(freedChi) && points * (freedChi - directChi) < 1.0 && freed.objective <= startObjective;
  // A direct path that ends with every free chargeability at 0 has dropped
  // the polarisation its start gave it: its model cannot reverse sign, and
  // the objective counts the gates of the other sign at a fixed cost for it,
  // which may make killing the whole response look better than fitting the
  // rest of the decay. Such a model is the path without polarisation's to
  // give.
  if (!directPolarised) direct.objective = std::numeric_limits<double>::infinity();
  const bool freedPolarised = std::any_of(Params.begin(), Params.end(), [&](const InversionParameter& e) {
    return e.Station == Current && e.Kind == 1 && LimitSide(e) >= 0;
  });
  // Where both paths drop it, the trust region's paths are made from the
  // start: their first steps go only part of the way to a limit, and they
  // keep the polarisation of a sounding whose late gates turn back to the
  // first sign (which no layered model of the start's kind follows).
  Path trust;
  if (!directPolarised && !freedPolarised && !Stopped) {
    st = Start;
    StartDepths = st.Depth;
    TrustRegionOnly = true;
    if (SetUp()) {
      Iterate();
      SmoothingFactor = RememberedSmoothing;
      if (!Stopped) PolarisationAfterResistivity(Start);
    }
    TrustRegionOnly = false;
    trust = ending();
    if (!Stopped) trust.objective = DataObjectiveOfStation();
  }
  const Path* best = freed.objective < direct.objective || alike ? &freed : &direct;
  if (trust.objective < std::numeric_limits<double>::infinity()) best = &trust;
  if (!(best->objective < plain.objective)) best = &plain;
  st = best->model;
  StillGaining = best->gaining;
  StartKept = best->kept;
  Iteration = best->iterations;
  StartDepths = st.Depth;
  SetUp();
}

void StationInversion::BoundedRun() {
  StationData& st = Cur();
  LeastSquaresEnd end = LeastSquaresEnd::Converged;
  bool targetReached = false;
  double lastReduction = 0;
  // The data scales and robust weights are held while the solver runs (its
  // objective must not change under it); where they change at its end it
  // runs again on the new ones, within the iterations left.
  for (int pass = 0; pass < 4 && Iteration < MaxIterations && !Stopped; ++pass) {
    StationLeastSquares problem(*this);
    BoundedLeastSquaresOptions options;
    options.MaxIterations = MaxIterations - Iteration;
    options.MaxEvaluations = 1 << 20;
    options.FTolerance = kReductionTolerance;
    options.XTolerance = 1e-10;
    double previous = problem.BestSumOfSquares();
    options.Progress = [&](int, double sum) {
      ++Iteration;
      CountIteration();
      problem.ToBest();
      ShowIteration(st);
      if (Stop()) return false;
      // The target misfit ("MinRelerr") ends the run as it ends the damping
      // grid's.
      if (st.Misfit < MinRelativeError) {
        targetReached = true;
        return false;
      }
      // A line run ends a station at the noise of its data once the
      // iterations left, each gaining what the last one did, could not move
      // its objective by a share a reader would see.
      const double gain = previous > 0 ? (previous - sum) / previous : 0.0;
      previous = sum;
      if (Rules.StopAtNoise && (MaxIterations - Iteration) * gain <= kNoiseStopShare && ChiSquareAtErrors() <= 1.0) {
        AtNoise = true;
        return false;
      }
      return true;
    };
    const BoundedLeastSquaresResult r = SolveBoundedLeastSquares(problem, problem.Current(), options);
    problem.ToBest();
      end = r.End;
    lastReduction = r.LastReduction;
    if (Stopped || AtNoise || targetReached || r.End == LeastSquaresEnd::Failed) break;
    const std::vector<InversionDatum> before = Data;
    UpdateDataScales();
    if (RobustWeights) RobustReweightData();
    if (SameScales(before, Data)) break;
  }
  StillGaining = !Stopped && end == LeastSquaresEnd::IterationLimit && lastReduction > kStillGaining;
}

bool StationInversion::TrappedAboveNoise() const {
  // Above the noise of its data a few-layer fit may sit in one of several
  // minima (on the hb table a third of the runs from half-spaces ended in
  // one 1.3 to 17 times the lowest of their model class), most visibly in
  // the corners of its limits: every chargeability at 0 after the path
  // crossed the plateau without polarisation, layers squeezed to the
  // thickness floor. Any fit above the noise counts.
  return ChiSquareAtErrors() > 1.0;
}

namespace {

// The median late-time apparent resistivity of the station's first receiver
// over the later half of the gates that give one (the early ones see the top
// layer only); 0 when none does.
double LateTimeResistivity(const po& P, const StationData& s) {
  if (s.Data[1].empty()) return 0.0;
  arofdoubleM rho;
  LateTimeApparentResistivity(s.Setup, 0, P.Profile.Times, rho, 1.0, s.Data[1][0]);
  std::vector<double> ok;
  for (double v : rho)
    if (v != MissingValue && v > 0 && std::isfinite(v)) ok.push_back(v);
  if (ok.empty()) return 0.0;
  ok.erase(ok.begin(), ok.begin() + static_cast<std::ptrdiff_t>(ok.size() / 2));
  std::sort(ok.begin(), ok.end());
  return ok[ok.size() / 2];
}

}  // namespace

std::vector<StationData> StationInversion::OtherStarts(const StationData& Start) const {
  std::vector<StationData> starts;
  const size_t n = Start.Params[0].size();
  if (n == 0) return starts;
  // The start the program makes for an imported sounding, in the run's
  // number of layers: its resistivities and thicknesses, the rest as the
  // run's start has it.
  StationData import = Start;
  AutoStartModel(import, ForwardModelDefaultDivideType, ForwardModelDefaultParamType,
                 ForwardModelDefaultDimensionIndex, static_cast<int>(n), ForwardModelDefaultThicknessKoeff,
                 ForwardModelDefaultParamKoeff);
  if (import.Params[0].size() == n && import.Thickness.size() + 1 == n) {
    StationData s = Start;
    s.Params[0] = import.Params[0];
    s.Thickness = import.Thickness;
    DepthsFromThicknesses(s);
    starts.push_back(s);
  }
  // A half-space at the late-time apparent resistivity, on the start's
  // layers. (A second half-space at the geometric mean of the window's
  // apparent resistivities gained one run of 40 of the hb table on its own
  // reference, none against the lowest, for a third more forward
  // computations.)
  const double rho = LateTimeResistivity(P, Start);
  if (rho > 0) {
    StationData s = Start;
    for (size_t k = 0; k < n; ++k)
      if (!(k < s.ParamFixed[0].size() && s.ParamFixed[0][k]))
        s.Params[0][k] = std::clamp(rho, ParamMinLimits[0], ParamMaxLimits[0]);
    starts.push_back(s);
  }
  return starts;
}

void StationInversion::TryOtherStarts(const StationData& Start) {
  StationData& st = Cur();
  StartDepths = st.Depth;
  if (!SetUp()) return;
  ComputeWindowResponses(false);
  if (!TrappedAboveNoise()) return;
  StationData best = st;
  double bestObjective = DataObjectiveOfStation();
  const bool gaining = StillGaining;
  for (const StationData& from : OtherStarts(Start)) {
    if (Stopped) break;
    // With the Cole-Cole values free the fit without them has tried these
    // starts already (BoundedPolarisationRun); here the direct path from each.
    st = from;
    StartDepths = st.Depth;
    if (!SetUp()) continue;
    Iterate();
    SmoothingFactor = RememberedSmoothing;
    if (Stopped) break;
    const double objective = DataObjectiveOfStation();
      if (objective < bestObjective) {
      bestObjective = objective;
      best = st;
      StartKept = false;
    }
  }
  st = best;
  StillGaining = gaining && !Stopped;
  StartDepths = st.Depth;
  SetUp();
}

std::string ClosingNote(double Misfit, double Chi, bool Stopped) {
  const std::string misfit = "misfit " + FloatToStrFixed(Misfit, 2, true) + " %";
  if (Stopped) return "Inversion stopped: " + misfit;
  if (!std::isfinite(Chi)) return "Inversion done: " + misfit;
  if (Chi <= 1.0) return "Inversion done: " + misfit + ", at the noise of the data";
  return "Inversion done: " + misfit + ", above the noise of the data: chi-square " + FloatToStrGeneral(Chi, 3) +
         " per point. Try another start model, the global search or more iterations";
}

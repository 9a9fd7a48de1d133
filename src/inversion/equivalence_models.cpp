#include "inversion/equivalence_models.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "core/globals.h"
#include "core/progress_observer.h"
#include "core/settings.h"
#include "forward/station_response.h"
#include "inversion/correlation_analysis.h"
#include "inversion/station_inversion.h"

namespace {

// The inversion settings a trial runs with: plain iterations on the station
// alone, without intermediate redraws. The iteration count stays the user's:
// a trial must reach the fit the held value allows, not stop short of it;
// but it stops as soon as it is within the error, which is all a trial asks.
class TrialSettings {
 public:
  explicit TrialSettings(double ErrorPercent)
      : iterations_(MaxIterations),
        style_(InversionStyle),
        optimization_(Optimization),
        enabled15D_(Inversion15DEnabled),
        thick15D_(Inversion15DThicknesses),
        show_(ShowInversionIterations),
        invert_(DefaultInvert),
        minError_(MinRelativeError) {
    InversionStyle = 0;
    Optimization = false;
    Inversion15DEnabled = false;
    Inversion15DThicknesses = true;
    ShowInversionIterations = false;
    if (ErrorPercent != MissingValue) MinRelativeError = std::max(MinRelativeError, ErrorPercent);
  }
  ~TrialSettings() {
    MaxIterations = iterations_;
    InversionStyle = style_;
    Optimization = optimization_;
    Inversion15DEnabled = enabled15D_;
    Inversion15DThicknesses = thick15D_;
    ShowInversionIterations = show_;
    DefaultInvert = invert_;
    MinRelativeError = minError_;
  }
  TrialSettings(const TrialSettings&) = delete;
  TrialSettings& operator=(const TrialSettings&) = delete;

 private:
  int iterations_, style_;
  bool optimization_, enabled15D_, thick15D_, show_;
  std::array<bool, 6> invert_;
  double minError_;
};

EquivalentModel Record(const StationData& s, int kind) { return {s.Params[kind], s.Thickness}; }

}  // namespace

void SortEquivalentModels(std::vector<EquivalentModel>& Models, arofdoubleM& Misfits) {
  const size_t n = std::min(Models.size(), Misfits.size());
  if (n < 2) return;
  // Exchange sort of all but the last entry, largest misfit first.
  for (size_t pass = 0; pass + 2 < n; ++pass)
    for (size_t i = 0; i + 2 < n - pass; ++i)
      if (Misfits[i] < Misfits[i + 1]) {
        std::swap(Misfits[i], Misfits[i + 1]);
        std::swap(Models[i], Models[i + 1]);
      }
}

namespace {

// Steps of 10 % go on while the re-fits stay within the error, up to this
// many each way (a factor of 10.8), or further where the linearised 1-sigma
// at the error reaches further, up to the hard cap (a factor of 117).
constexpr int kSteps = 25;
constexpr int kHardSteps = 50;
// A re-fit is run again from where it ended while it still gains this much
// (relative) and has not come within the error.
constexpr double kRefitGain = 0.01;
constexpr int kMaxRefits = 6;

// The 10 % steps it takes to cover the 1-sigma range on one side (Up: the
// larger values) of a value v, never fewer than kSteps.
int StepsToCover(bool logKind, double v, double sigma, bool up) {
  // Without a bound from the data the plain count.
  if (!std::isfinite(sigma)) return kSteps;
  const double step = std::log(1.1);
  double reach = 0;  // log of the factor from v to the end of the range
  if (logKind)
    reach = sigma;
  else if (up)
    reach = std::log1p(sigma / std::fabs(v));
  else
    reach = sigma >= std::fabs(v) ? std::numeric_limits<double>::infinity() : -std::log1p(-sigma / std::fabs(v));
  if (!std::isfinite(reach) || reach / step > kHardSteps) return kHardSteps;
  return std::max(kSteps, static_cast<int>(std::ceil(reach / step - 1e-9)));
}

}  // namespace

bool FindEquivalentModels(int Kind, std::vector<EquivalentModel>& Models, double ErrorPercent,
                          arofdoubleM& Misfits, po& P, std::mt19937_64* Rng) {
  Models.clear();
  Misfits.clear();
  if (Kind < 0 || Kind > 4 || P.CurrentStation < 0 ||
      P.CurrentStation >= static_cast<int>(P.Profile.Stations.size()))
    return false;
  StationData& slot = P.Profile.Stations[P.CurrentStation];
  if (!slot.ResponseValid) StationForwardResponse(slot, false, true, false, P);
  const StationData original = slot;
  const std::array<bool, 2> components =
      TimeDomain ? std::array<bool, 2>{false, true} : std::array<bool, 2>{true, true};
  StopRequested = false;
  bool stopped = false;
  {
    TrialSettings settings(ErrorPercent);
    // How far each value may go by the linearised problem at the error: the
    // steps do not stop short of that while the re-fits stay within it.
    CorrelationFlags flags;
    FreeParameterFlags(original, flags);
    LinearisedAppraisal linear;
    {
      StationData probe = original;
      LinearisedCovariance(probe, flags, ErrorPercent == MissingValue ? 0.0 : ErrorPercent, linear, P);
    }
    auto sigmaOf = [&](int kind, int layer) {
      int k = 0, l = 0;
      for (int j = 0; CorrelationParameter(flags, j, k, l); ++j)
        if (k == kind && l == layer) return linear.Unresolved[j] ? std::numeric_limits<double>::infinity() : linear.Sigma[j];
      return 0.0;  // not free in an inversion: the plain steps
    };
    const int layers = static_cast<int>(original.Params[Kind].size());
    const int thicknesses = static_cast<int>(original.Thickness.size());
    int total = 0, done = 0;
    for (int i = 0; i < layers; ++i) total += original.ParamFixed[Kind][i] ? 0 : 1;
    for (int i = 0; i < thicknesses; ++i) total += original.ThicknessFixed[i] ? 0 : 1;
    auto vary = [&](bool thickness, int i) {
      const int kind = thickness ? 5 : Kind;
      const double s = thickness ? original.Thickness[i] : original.Params[Kind][i];
      double lo = 0, hi = 0;
      ParameterBounds(original, kind, i, lo, hi);
      const double sigma = sigmaOf(kind, i);
      const bool logKind = thickness || !ParamLinearScale[Kind];
      for (bool up : {true, false}) {
        const int steps = StepsToCover(logKind, s, sigma, up);
        // The first step starts from the station's own model with its own
        // flags, each further one from the re-fit of the step before: the
        // rest of the model follows the held value instead of jumping to it.
        StationData from = original;
        double v = s;
        for (int step = 0; step < steps && !stopped && s != 0.0; ++step) {
          CurrentProgress().Progress(0, "Equivalence models: value " + std::to_string(done + 1) + " of " +
                                            std::to_string(total));
          if (StopRequested || CurrentProgress().StopPolled()) {
            stopped = true;
            break;
          }
          v = up ? v * 1.1 : v / 1.1;
          // A value beyond the bounds of the inversion is no model it could give.
          if ((up && v > std::max(hi, s)) || (!up && v < std::min(lo, s))) break;
          slot = from;
          if (thickness) {
            slot.ThicknessFixed[i] = true;
            slot.Thickness[i] = v;
          } else {
            slot.ParamFixed[Kind][i] = true;
            slot.Params[Kind][i] = v;
          }
          slot.ResponseValid = false;
          // Re-fit until within the error or no longer gaining.
          double last = MissingValue;
          for (int round = 0; round < kMaxRefits; ++round) {
            Invert1D(slot, components, P, Rng);
            // The misfit of the model the trial ended with (an inversion
            // with nothing left free does not compute one).
            StationForwardResponse(slot, false, true, false, P);
            if (StopRequested || CurrentProgress().StopPolled()) {
              stopped = true;
              break;
            }
            const double m = slot.Misfit;
            if (m == MissingValue || m <= ErrorPercent) break;
            if (last != MissingValue && m > last * (1.0 - kRefitGain)) break;
            last = m;
          }
          if (stopped || slot.Misfit == MissingValue || slot.Misfit > ErrorPercent) break;
          Models.push_back(Record(slot, Kind));
          Misfits.push_back(slot.Misfit);
          from = slot;
          // The next trial holds the value as the own model does: the
          // flags of the station, not those of this trial.
          from.ParamFixed = original.ParamFixed;
          from.ThicknessFixed = original.ThicknessFixed;
        }
      }
      ++done;
    };
    for (int i = 0; i < layers && !stopped; ++i)
      if (!original.ParamFixed[Kind][i]) vary(false, i);
    for (int i = 0; i < thicknesses && !stopped; ++i)
      if (!original.ThicknessFixed[i]) vary(true, i);
  }
  slot = original;
  StopRequested = false;
  Models.push_back(Record(slot, Kind));
  Misfits.push_back(slot.Misfit);
  return !stopped;
}

bool FindEquivalentModelsAroundCalculated(int Kind, std::vector<EquivalentModel>& Models, double ErrorPercent,
                                          arofdoubleM& Misfits, po& P, std::mt19937_64* Rng) {
  if (P.CurrentStation < 0 || P.CurrentStation >= static_cast<int>(P.Profile.Stations.size())) return false;
  StationData& s = P.Profile.Stations[P.CurrentStation];
  if (!s.ResponseValid) StationForwardResponse(s, false, true, false, P);
  const CurveSet data = s.Data, calc = s.Calc;
  for (int c = 0; c < 2; ++c)
    for (size_t m = 0; m < s.Data[c].size() && m < calc[c].size(); ++m)
      for (size_t k = 0; k < s.Data[c][m].size(); ++k)
        s.Data[c][m][k] = data[c][m][k] == MissingValue || k >= calc[c][m].size() ? MissingValue : calc[c][m][k];
  const bool ok = FindEquivalentModels(Kind, Models, ErrorPercent, Misfits, P, Rng);
  StationData& back = P.Profile.Stations[P.CurrentStation];
  back.Data = data;
  back.Calc = calc;
  return ok;
}

#include "inversion/equivalence_models.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <limits>
#include <utility>

#include "core/globals.h"
#include "core/number_text.h"
#include "core/progress_observer.h"
#include "core/settings.h"
#include "forward/station_response.h"
#include "inversion/correlation_analysis.h"
#include "inversion/lent_station.h"
#include "inversion/station_inversion.h"

namespace {

// The inversion settings a trial runs with: the station alone, without
// intermediate redraws, its steps taken by the station run's own step control
// (the trust region). A held re-fit has to come as near as it can to the best
// fit the held value allows, or a value the data leave free is cut short:
// plain steps of one damping an iteration, lowered as it goes, stall above
// it. Held re-fits run to their end (each free resistivity and thickness held
// at 1.1, 1.21, 1/1.1 and 1/1.21 times its own fit) on five soundings of the
// graphite survey (P03, P07, L01, P01, L15; import start): the trust region
// ended lower than plain steps in 340 of 380 (plain lower in 6), its misfits
// 0.5-4.3 % lower (geometric means per sounding), for 2-7 times the
// iterations; on six synthetic soundings lower in 67 of 136 (plain in 33),
// with fewer iterations. The damping grid with its hand-over reached the
// trust region's misfits (geometric means within 0.3 %) in 8-46 % more time
// on the survey, up to twice the time on the synthetic soundings.
// The iteration count stays the user's: a trial must reach the fit the held
// value allows, not stop short of it; but it stops as soon as it is within
// the error, which is all a trial asks, and not before: an error below the
// user's target misfit is still an error to reach.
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
    Optimization = true;
    Inversion15DEnabled = false;
    Inversion15DThicknesses = true;
    ShowInversionIterations = false;
    if (ErrorPercent != MissingValue) MinRelativeError = ErrorPercent;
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

double EquivalenceTimeBudget = 120.0;

namespace {

// The step of 10 % that ends a direction, the largest step factor, and how
// a step grows after a re-fit within the error (squared: 1.1, 1.21, 1.46,
// 2.14, 4).
constexpr double kStep = 1.1;
constexpr double kLargestStep = 4.0;
// A re-fit is run again from where it ended while it still gains this much
// (relative) and has not come within the error: a held value just past the
// edge of the error is told from one just inside only by a re-fit that has
// come to its end.
constexpr double kRefitGain = 1e-3;
constexpr int kMaxRefits = 6;
// The share of its bounds' span within which a value falling towards a
// bound at zero is taken to zero.
constexpr double kZeroShare = 1e-3;

}  // namespace

std::string EquivalenceReportText(const EquivalenceReport& r) {
  std::string text = std::to_string(r.Refits) + " re-fit" + (r.Refits == 1 ? "" : "s") + " in " +
                     FloatToStrFixed(r.Seconds, 1, true) + " s";
  if (r.Stopped)
    return "Stopped after " + text + ": " + std::to_string(r.ValuesDone) + " of " + std::to_string(r.Values) +
           " values taken both ways to where the fit leaves the error; the models shown are only part of the "
           "equivalent ones.";
  if (!r.BudgetReached) return text + " (time budget " + FloatToStrFixed(r.BudgetSeconds, 0, true) + " s).";
  int cut = 0;
  for (const auto& d : r.Directions) cut += d.Ended == EquivalenceDirection::End::Budget ? 1 : 0;
  return text + ": the time budget of " + FloatToStrFixed(r.BudgetSeconds, 0, true) + " s is spent; " +
         std::to_string(cut) + " of " + std::to_string(r.Directions.size()) +
         " directions stop short of where the fit leaves the error.";
}

namespace {

// The parameter of a direction as the progress text names it.
std::string DirectionName(int Kind, bool Thickness, int Layer, bool Up) {
  std::string name = Thickness ? std::string("thickness") : std::string(ParamNames[Kind]);
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name + " " + std::to_string(Layer + 1) + (Up ? " up" : " down");
}

// StopRequested is the user's word for this calculation only.
struct StopFlagReset {
  ~StopFlagReset() { StopRequested = false; }
};

}  // namespace

bool FindEquivalentModels(int Kind, std::vector<EquivalentModel>& Models, double ErrorPercent,
                          arofdoubleM& Misfits, po& P, std::mt19937_64* Rng, EquivalenceReport* Report) {
  Models.clear();
  Misfits.clear();
  EquivalenceReport report;
  report.BudgetSeconds = EquivalenceTimeBudget;
  if (Kind < 0 || Kind > 4 || P.CurrentStation < 0 ||
      P.CurrentStation >= static_cast<int>(P.Profile.Stations.size())) {
    if (Report) *Report = report;
    return false;
  }
  const auto began = std::chrono::steady_clock::now();
  auto elapsed = [&]() { return std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count(); };
  StationData& slot = P.Profile.Stations[P.CurrentStation];
  const std::array<bool, 2> components =
      TimeDomain ? std::array<bool, 2>{false, true} : std::array<bool, 2>{true, true};
  const StopFlagReset stopReset;
  StopRequested = false;
  bool stopped = false;
  {
    // The trials run in the station's place; the station goes back as it
    // was (with its response) however the calculation ends, an allocation
    // that fails included.
    if (!slot.ResponseValid) StationForwardResponse(slot, false, true, false, P);
    const LentStation lent(slot);
    const StationData& original = lent.Original();
    TrialSettings settings(ErrorPercent);
    const int layers = static_cast<int>(original.Params[Kind].size());
    const int thicknesses = static_cast<int>(original.Thickness.size());
    int total = 0, done = 0;
    for (int i = 0; i < layers; ++i) total += original.ParamFixed[Kind][i] ? 0 : 1;
    for (int i = 0; i < thicknesses; ++i) total += original.ThicknessFixed[i] ? 0 : 1;
    report.Values = total;
    // What the calculation is doing now: which value, which way, the value
    // held, and how far it has come. Each inversion of a re-fit reports, so
    // the text moves with the work, not only with the values.
    auto progress = [&](const std::string& direction, double v, int round) {
      CurrentProgress().Progress(0, "Equivalence models: value " + std::to_string(done + 1) + " of " +
                                        std::to_string(total) + ", " + direction + " to " + FloatToStrGeneral(v, 4) +
                                        ", re-fit " + std::to_string(report.Refits) +
                                        (round > 0 ? " (again, " + std::to_string(round + 1) + ")" : std::string()) +
                                        "; " + std::to_string(Models.size()) + " model" +
                                        (Models.size() == 1 ? "" : "s") + " within the error");
    };
    // The re-fit of the rest of the model with value v held, from the model
    // `from`; true when it ends within the error (the working record holds it).
    auto refit = [&](const StationData& from, bool thickness, int i, double v, const std::string& direction) {
      slot = from;
      if (thickness) {
        slot.ThicknessFixed[i] = true;
        slot.Thickness[i] = v;
      } else {
        slot.ParamFixed[Kind][i] = true;
        slot.Params[Kind][i] = v;
      }
      slot.ResponseValid = false;
      ++report.Refits;
      // Re-fit until within the error or no longer gaining.
      double last = MissingValue;
      for (int round = 0; round < kMaxRefits; ++round) {
        progress(direction, v, round);
        if (StopRequested) {
          stopped = true;
          return false;
        }
        LineRunRules refit;
        refit.HeldRefit = true;
        Invert1D(slot, components, P, Rng, refit);
        // The misfit of the model the trial ended with (an inversion
        // with nothing left free does not compute one).
        StationForwardResponse(slot, false, true, false, P);
        if (StopRequested || CurrentProgress().StopPolled()) {
          stopped = true;
          return false;
        }
        const double m = slot.Misfit;
        if (m == MissingValue || m <= ErrorPercent) break;
        if (last != MissingValue && m > last * (1.0 - kRefitGain)) break;
        last = m;
      }
      return slot.Misfit != MissingValue && slot.Misfit <= ErrorPercent;
    };
    auto vary = [&](bool thickness, int i) {
      const int kind = thickness ? 5 : Kind;
      const double s = thickness ? original.Thickness[i] : original.Params[Kind][i];
      double lo = 0, hi = 0;
      ParameterBounds(original, kind, i, lo, hi);
      for (bool up : {true, false}) {
        EquivalenceDirection dir;
        dir.Kind = kind;
        dir.Layer = i;
        dir.Up = up;
        dir.LastValue = s;
        const std::string direction = DirectionName(Kind, thickness, i, up);
        // The first step starts from the station's own model with its own
        // flags, each further one from the re-fit of the last step within
        // the error: the rest of the model follows the held value instead
        // of jumping to it.
        StationData from = original;
        double factor = kStep;
        while (s != 0.0) {
          if (stopped || StopRequested || CurrentProgress().StopPolled()) {
            stopped = true;
            dir.Ended = EquivalenceDirection::End::Stopped;
            break;
          }
          if (elapsed() >= EquivalenceTimeBudget) {
            report.BudgetReached = true;
            dir.Ended = EquivalenceDirection::End::Budget;
            break;
          }
          double v = up ? dir.LastValue * factor : dir.LastValue / factor;
          // Steps of a factor never carry a value across zero: a value that
          // falls towards a bound at zero (a chargeability, an exponent)
          // would be divided again and again without leaving the bounds.
          // Within a thousandth of its span of zero it is taken to zero
          // itself, the last value the direction tries.
          const bool towardsZero = !up && s > 0 && lo <= 0;
          if (towardsZero && dir.LastValue == 0.0) {
            dir.Ended = EquivalenceDirection::End::Bounds;
            break;
          }
          const double zeroZone = kZeroShare * (hi - lo);
          if (towardsZero && v < zeroZone) v = 0.0;
          // A value beyond the bounds of the inversion is no model it could give.
          if ((up && v > std::max(hi, s)) || (!up && v < std::min(lo, s))) {
            if (factor > kStep) {
              factor = kStep;
              continue;
            }
            dir.Ended = EquivalenceDirection::End::Bounds;
            break;
          }
          if (!refit(from, thickness, i, v, direction)) {
            if (stopped) {
              dir.Ended = EquivalenceDirection::End::Stopped;
              break;
            }
            // A larger step may have gone past the edge: the edge is
            // looked for again in steps of 10 % (unless a step of 10 %
            // would be taken to zero too, which has just been tried).
            if (factor > kStep && !(towardsZero && dir.LastValue / kStep < zeroZone)) {
              factor = kStep;
              continue;
            }
            dir.Ended = EquivalenceDirection::End::LeftError;
            break;
          }
          Models.push_back(Record(slot, Kind));
          Misfits.push_back(slot.Misfit);
          ++dir.Models;
          dir.LastValue = v;
          from = slot;
          // The next trial holds the value as the own model does: the
          // flags of the station, not those of this trial.
          from.ParamFixed = original.ParamFixed;
          from.ThicknessFixed = original.ThicknessFixed;
          factor = std::min(factor * factor, kLargestStep);
        }
        report.Directions.push_back(dir);
      }
      if (!stopped) ++report.ValuesDone;
      ++done;
    };
    for (int i = 0; i < layers && !stopped; ++i)
      if (!original.ParamFixed[Kind][i]) vary(false, i);
    for (int i = 0; i < thicknesses && !stopped; ++i)
      if (!original.ThicknessFixed[i]) vary(true, i);
  }
  Models.push_back(Record(slot, Kind));
  Misfits.push_back(slot.Misfit);
  report.Stopped = stopped;
  report.Seconds = elapsed();
  if (Report) *Report = report;
  return !stopped;
}

bool FindEquivalentModelsAroundCalculated(int Kind, std::vector<EquivalentModel>& Models, double ErrorPercent,
                                          arofdoubleM& Misfits, po& P, std::mt19937_64* Rng,
                                          EquivalenceReport* Report) {
  if (P.CurrentStation < 0 || P.CurrentStation >= static_cast<int>(P.Profile.Stations.size())) return false;
  StationData& s = P.Profile.Stations[P.CurrentStation];
  if (!s.ResponseValid) StationForwardResponse(s, false, true, false, P);
  // The whole record goes back afterwards, not only the observed curves:
  // its misfit, too, is the one against the observed curves.
  const LentStation lent(s);
  const CurveSet& data = lent.Original().Data;
  const CurveSet& calc = s.Calc;
  for (int c = 0; c < 2; ++c)
    for (size_t m = 0; m < s.Data[c].size() && m < calc[c].size(); ++m)
      for (size_t k = 0; k < s.Data[c][m].size(); ++k)
        s.Data[c][m][k] = data[c][m][k] == MissingValue || k >= calc[c][m].size() ? MissingValue : calc[c][m][k];
  return FindEquivalentModels(Kind, Models, ErrorPercent, Misfits, P, Rng, Report);
}

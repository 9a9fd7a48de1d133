#include "inversion/equivalence_models.h"

#include <utility>

#include "core/globals.h"
#include "core/progress_observer.h"
#include "core/settings.h"
#include "forward/station_response.h"
#include "inversion/station_inversion.h"

namespace {

// The inversion settings a trial runs with: a few plain iterations on the
// station alone, without intermediate redraws.
class TrialSettings {
 public:
  TrialSettings()
      : iterations_(MaxIterations),
        style_(InversionStyle),
        optimization_(Optimization),
        enabled15D_(Inversion15DEnabled),
        thick15D_(Inversion15DThicknesses),
        show_(ShowInversionIterations),
        invert_(DefaultInvert) {
    MaxIterations = 5;
    InversionStyle = 0;
    Optimization = false;
    Inversion15DEnabled = false;
    Inversion15DThicknesses = true;
    ShowInversionIterations = false;
  }
  ~TrialSettings() {
    MaxIterations = iterations_;
    InversionStyle = style_;
    Optimization = optimization_;
    Inversion15DEnabled = enabled15D_;
    Inversion15DThicknesses = thick15D_;
    ShowInversionIterations = show_;
    DefaultInvert = invert_;
  }
  TrialSettings(const TrialSettings&) = delete;
  TrialSettings& operator=(const TrialSettings&) = delete;

 private:
  int iterations_, style_;
  bool optimization_, enabled15D_, thick15D_, show_;
  std::array<bool, 6> invert_;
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

bool FindEquivalentModels(int Kind, std::vector<EquivalentModel>& Models, double ErrorPercent,
                          arofdoubleM& Misfits, po& P, std::mt19937_64* Rng) {
  Models.clear();
  Misfits.clear();
  if (Kind < 0 || Kind > 4 || P.CurrentStation < 0 ||
      P.CurrentStation >= static_cast<int>(P.Profile.Stations.size()))
    return false;
  StationData& slot = P.Profile.Stations[P.CurrentStation];
  const StationData original = slot;
  const std::array<bool, 2> components =
      TimeDomain ? std::array<bool, 2>{false, true} : std::array<bool, 2>{true, true};
  StopRequested = false;
  bool stopped = false;
  {
    TrialSettings settings;
    // Every trial starts from the station's own model with its own flags.
    const int layers = static_cast<int>(original.Params[Kind].size());
    const int thicknesses = static_cast<int>(original.Thickness.size());
    int total = 0, done = 0;
    for (int i = 0; i < layers; ++i) total += original.ParamFixed[Kind][i] ? 0 : 1;
    for (int i = 0; i < thicknesses; ++i) total += original.ThicknessFixed[i] ? 0 : 1;
    auto vary = [&](bool thickness, int i) {
      for (double factor : {1.1, 1.0 / 1.1}) {
        double v = thickness ? original.Thickness[i] : original.Params[Kind][i];
        for (int step = 0; step < 3 && !stopped; ++step) {
          CurrentProgress().Progress(0, "Equivalence models: value " + std::to_string(done + 1) + " of " +
                                            std::to_string(total));
          if (StopRequested || CurrentProgress().StopPolled()) {
            stopped = true;
            break;
          }
          v *= factor;
          slot = original;
          if (thickness) {
            slot.ThicknessFixed[i] = true;
            slot.Thickness[i] = v;
          } else {
            slot.ParamFixed[Kind][i] = true;
            slot.Params[Kind][i] = v;
          }
          slot.ResponseValid = false;
          Invert1D(slot, components, P, Rng);
          // The misfit of the model the trial ended with (an inversion with
          // nothing left free does not compute one).
          StationForwardResponse(slot, false, true, false, P);
          if (StopRequested || CurrentProgress().StopPolled()) stopped = true;
          if (slot.Misfit == MissingValue || slot.Misfit > ErrorPercent) break;
          Models.push_back(Record(slot, Kind));
          Misfits.push_back(slot.Misfit);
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

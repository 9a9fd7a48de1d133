/*
 * Changes the observed curves of a line's stations in place, by smoothing, denoising, sign changes
 * or a return to the curves as read, and derives noise weights from them. Whole-line runs pass a
 * per-station function to ForEachStation, which shows progress and polls for a stop after each
 * station. Once Data has changed, RecalcAppRes brings the apparent resistivities into line, and
 * the views are refreshed last so that they draw finished values. TimeDomain, StopRequested and
 * MinLogDecade are globals shared with the rest of the program.
 */
#include "app/data_processing.h"

#include <algorithm>
#include <cmath>

#include "core/decay_denoising.h"
#include "core/decay_smoothing.h"
#include "core/globals.h"
#include "core/interpolation.h"
#include "core/number_text.h"
#include "core/progress_observer.h"
#include "core/prompt.h"
#include "core/services.h"
#include "core/station_misfit.h"
#include "core/undo.h"
#include "forward/app_res.h"

// SmoothPreview starts from this copy, so SnapshotData must have filled it before the first
// preview.
arofdoubleM SmoothDataSnapshot;
arofdoubleM SmoothCalcSnapshot;

namespace {

int StationCount(const po& P) { return static_cast<int>(P.Profile.Stations.size()); }

// Reports the share done and tells whether the user asked to stop.
bool Progress(int done, int total, bool denoising = false) {
  // An empty line counts as finished, which also avoids dividing by zero.
  const double p = total > 0 ? 100.0 * done / total : 100.0;
  CurrentProgress().Progress(5, denoising ? FloatToStrFixed(p, 0, true) + "% processed" : ProcessingText(done, total));
  return !CurrentProgress().StopPolled();
}

void ClearProgress() { CurrentMainWindow().SetStatusText(5, ""); }

// Runs f on every station in order with progress; false when stopped.
template <class F>
bool ForEachStation(po& P, F f, bool denoising = false) {
  // Cleared before the run and again after a stop, so that an old request cannot end this run or
  // the next.
  StopRequested = false;
  const int n = StationCount(P);
  for (int i = 0; i < n; ++i) {
    f(i);
    // The poll comes after f(i), so a stop never leaves a station half processed. A stop seen
    // after the last station still returns false.
    if (!Progress(i + 1, n, denoising)) {
      StopRequested = false;
      return false;
    }
  }
  return true;
}

// The runs of consecutive channels of one sweep (equal currents), or all
// channels as one run when the project keeps no currents per channel.
std::vector<std::pair<int, int>> SweepSegments(const ProfileData& prof) {
  // Runs are half-open channel ranges: currents 5, 5, 2, 2, 2 give {0, 2} and {2, 5}. The step to
  // c == C closes the last run, and testing it first keeps Currents[C] from being read.
  const int C = static_cast<int>(prof.Times.size());
  std::vector<std::pair<int, int>> runs;
  if (C == 0) return runs;
  if (prof.Currents.size() != prof.Times.size()) return {{0, C}};
  int start = 0;
  for (int c = 1; c <= C; ++c)
    if (c == C || prof.Currents[c] != prof.Currents[start]) {
      runs.push_back({start, c});
      start = c;
    }
  return runs;
}

}  // namespace

std::string ProcessingText(int Done, int Total) {
  const double p = Total > 0 ? 100.0 * Done / Total : 100.0;
  return "Processing dataset " + FloatToStrFixed(p, 0, true) + "%";
}

void SnapshotData(const po& P, arofdoubleM& Snapshot, bool Observed) {
  Snapshot.clear();
  for (const StationData& s : P.Profile.Stations)
    for (int k = 0; k < 2; ++k)
      for (size_t r = 0; r < s.Data[k].size(); ++r)
        for (size_t c = 0; c < s.Data[k][r].size(); ++c) {
          if (Observed) {
            Snapshot.push_back(s.Data[k][r][c]);
          } else {
            const auto& calc = s.Calc[k];
            // The placeholder keeps both kinds of snapshot the same length, which RestoreData
            // needs to match values by position.
            Snapshot.push_back(r < calc.size() && c < calc[r].size() ? calc[r][c] : MissingValue);
          }
        }
}

bool RestoreData(po& P, const arofdoubleM& Snapshot, bool Observed) {
  size_t total = 0;
  // The values are counted before anything is written, so a refused snapshot leaves P untouched.
  for (const StationData& s : P.Profile.Stations)
    for (int k = 0; k < 2; ++k)
      for (const auto& row : s.Data[k]) total += row.size();
  // Stations added, removed or reshaped since the snapshot: it no longer fits.
  if (total != Snapshot.size()) return false;
  size_t i = 0;
  for (StationData& s : P.Profile.Stations)
    for (int k = 0; k < 2; ++k)
      for (size_t r = 0; r < s.Data[k].size(); ++r)
        for (size_t c = 0; c < s.Data[k][r].size(); ++c, ++i) {
          if (Observed) {
            s.Data[k][r][c] = Snapshot[i];
          } else {
            auto& calc = s.Calc[k];
            // Calculated curves may be shorter than the observed ones, so they grow to take the
            // value.
            if (calc.size() <= r) calc.resize(r + 1);
            if (calc[r].size() <= c) calc[r].resize(c + 1, MissingValue);
            calc[r][c] = Snapshot[i];
          }
        }
  return true;
}

double SmoothnessLambda(int Position) {
  // Interpolating the logarithm makes each step multiply the factor by about 1.58: position 7
  // gives exp(0.92), about 2.5. Positions outside 0..10 are clamped.
  return std::exp(LinearInterpolate(std::clamp(Position, 0, 10), 0.0, 10.0, std::log(0.1), std::log(10.0)));
}

bool SmoothPreview(po& P, const SmoothingOptions& Options) {
  const double lambda = SmoothnessLambda(Options.Position);
  // Going back to the snapshot first keeps a second preview from smoothing the result of the
  // first.
  RestoreData(P, SmoothDataSnapshot, true);
  const int component = TimeDomain ? 1 : std::clamp(Options.DataItem, 0, 1);
  const int h = Options.Smooth2D ? 2 : 0;
  auto one = [&](int i) {
    SmoothDecays(P, i, component, h, Options.CrossZeros, Options.ShiftSegments, lambda);
    RecalcAppRes(true, P.Profile.Stations[i], P);
  };
  bool done = true;
  if (Options.OnlyCurrentStation) {
    // Without a valid current station nothing is smoothed, and the preview still counts as done.
    if (P.CurrentStation >= 0 && P.CurrentStation < StationCount(P)) {
      one(P.CurrentStation);
      Progress(1, 1);
    }
  } else {
    done = ForEachStation(P, one);
  }
  CurrentViews().RefreshCurves(P);
  return done;
}

bool SmoothAllStations(po& P, int Component, double Lambda) {
  bool joint = false;
  if (TimeDomain) {
    const auto& t = P.Profile.Times;
    // A time smaller than the one before it marks a new pulse: times 1, 2, 4, 1, 3 fall back at 4
    // to 1. The question is asked once, at the first such place.
    for (size_t i = 0; i + 1 < t.size(); ++i)
      if (t[i] > t[i + 1]) {
        joint = CurrentPrompt().AskYesNo("Multi-pulse data, do you want to average decays", false);
        break;
      }
  }
  UndoGroup step(P);
  // Results go straight into Data, so a stop keeps the stations smoothed so far, unlike
  // Smooth2DAllStations.
  const bool done = ForEachStation(P, [&](int i) {
    SmoothDecays(P, i, Component, 0, false, joint, Lambda);
    RecalcAppRes(true, P.Profile.Stations[i], P);
  });
  CurrentViews().RefreshCurves(P);
  ClearProgress();
  return done;
}

bool Smooth2DAllStations(po& P) {
  auto& stations = P.Profile.Stations;
  const int n = StationCount(P);
  UndoGroup step(P);
  // Every station is smoothed from unsmoothed neighbours: the smoothed
  // curves wait aside until all are done.
  std::vector<CurveSet> smoothed(n);
  const bool done = ForEachStation(P, [&](int i) {
    // SmoothDecays writes into the station itself, so its result is moved aside and the old curves
    // put back before the next station reads them as neighbours.
    const CurveSet kept = stations[i].Data;
    if (!TimeDomain) SmoothDecays(P, i, 0, 2, false, true, 5.0);
    SmoothDecays(P, i, 1, 2, false, true, 5.0);
    smoothed[i] = stations[i].Data;
    stations[i].Data = kept;
  });
  // A stopped run changes nothing.
  if (done)
    for (int i = 0; i < n; ++i) {
      stations[i].Data = smoothed[i];
      RecalcAppRes(true, stations[i], P);
    }
  CurrentViews().RefreshCurves(P);
  ClearProgress();
  return done;
}

void ToOriginalData(po& P) {
  for (StationData& s : P.Profile.Stations) {
    for (int k = 0; k < 2; ++k)
      for (size_t r = 0; r < s.Data[k].size() && r < s.DataOrig[k].size(); ++r) s.Data[k][r] = s.DataOrig[k][r];
    // The copies hold the apparent resistivities of the formula in use when
    // the data were read; observed and calculated ones must come from the
    // same formula, the one in use now, or the misfit compares two formulas.
    RecalcAppRes(true, s, P);
    if (s.ResponseValid) {
      RecalcAppRes(false, s, P);
      // The misfit comes last because it compares the two sets of values just recalculated.
      StationMisfit(s);
    }
  }
  CurrentViews().RefreshCurves(P);
}

namespace {

// Applies f to component 1 of the current station. Missing values are skipped, since a negated
// marker would no longer equal MissingValue and would pass for a reading. An invalid index changes
// nothing, but the callers must test it again before they use the station.
template <class F>
void ForCurrentSignal(po& P, F f) {
  const int i = P.CurrentStation;
  if (i < 0 || i >= StationCount(P)) return;
  UndoGroup step(P);
  for (auto& row : P.Profile.Stations[i].Data[1])
    for (double& v : row)
      if (v != MissingValue) v = f(v);
}

}  // namespace

void SetPositiveData(po& P) {
  if (P.Profile.Stations.empty()) return;
  ForCurrentSignal(P, [](double v) { return std::fabs(v); });
  if (P.CurrentStation >= 0 && P.CurrentStation < StationCount(P)) {
    RecalcAppRes(true, P.Profile.Stations[P.CurrentStation], P);
    RecalcAppRes(false, P.Profile.Stations[P.CurrentStation], P);
  }
  CurrentViews().RefreshCurves(P);
}

void NegateData(po& P) {
  if (P.Profile.Stations.empty()) return;
  ForCurrentSignal(P, [](double v) { return -v; });
  if (P.CurrentStation >= 0 && P.CurrentStation < StationCount(P))
    RecalcAppRes(true, P.Profile.Stations[P.CurrentStation], P);
  CurrentViews().RefreshCurves(P);
}

void SetNoiseWeights(po& P, int Station, bool Refresh, double Level) {
  if (!TimeDomain || Station < 0 || Station >= StationCount(P)) return;
  StationData& s = P.Profile.Stations[Station];
  auto& weights = s.Weights[1];
  for (size_t r = 0; r < s.Data[1].size(); ++r)
    for (size_t c = 0; c < s.Data[1][r].size(); ++c) {
      const double v = s.Data[1][r][c];
      if (v == MissingValue) continue;
      if (weights.size() <= r) weights.resize(r + 1);
      // Cells added here start at full weight, so channels skipped as missing keep 1 unless they
      // already had a weight.
      if (weights[r].size() <= c) weights[r].resize(c + 1, 1.0);
      // With Level 1, a reading of 25 interpolates to 0.25 and gets weight 0.5. Readings of 100
      // times Level or more get 1, and zero gets 0.
      const double w = LinearInterpolate(std::fabs(v), Level, 100.0 * Level, 0.01, 1.0);
      weights[r][c] = std::sqrt(std::min(1.0, std::max(0.0, w)));
    }
  if (Refresh) CurrentViews().RefreshCurves(P);
}

bool DeepDenoise(po& P, bool SetWeights) {
  if (!TimeDomain) return true;
  const auto segments = SweepSegments(P.Profile);
  UndoGroup step(P);
  auto& stations = P.Profile.Stations;
  const bool done = ForEachStation(P, [&](int i) {
    auto& rows = stations[i].Data[1];
    for (auto& row : rows) {
      double total = 0.0, sum = 0.0;
      for (const auto& [from, to] : segments) {
        total = sum = 0.0;
        arofcomplexM pairs;
        // Missing channels are left out of the fit, so this list leads each fitted value back to
        // its place: with channel 4 missing from 3..6 it holds 3, 5, 6, and fitted[1] belongs to
        // channel 5.
        std::vector<int> channels;
        for (int c = from; c < to && c < static_cast<int>(row.size()); ++c)
          if (row[c] != MissingValue) {
            pairs.push_back({P.Profile.Times[c], row[c]});
            channels.push_back(c);
          }
        // A segment of fewer than three values has no curve to fit.
        if (pairs.size() < 3) continue;
        const arofcomplexM fitted = DenoiseCurve(pairs, true, nullptr);
        for (size_t k = 0; k < channels.size(); ++k) {
          const double d = pairs[k].Im, f = fitted[k].Im;
          // The misfit relative to the larger value: 10 fitted as 8 gives 2 / 10 = 0.2. The small
          // term prevents division by zero when both are zero.
          const double e = std::fabs(d - f) / (std::max(std::fabs(f), d) + 1e-8);
          total += std::fabs(d - f) * e * e;
          sum += e;
          row[channels[k]] = f;
        }
      }
      // An exact fit (or nothing fitted) gives no noise level to weigh by.
      if (SetWeights && sum > 0.0) SetNoiseWeights(P, i, false, std::sqrt(total / sum));
    }
  }, true);
  // Runs after a stop too, because the stations denoised by then keep their new curves.
  for (StationData& s : stations) RecalcAppRes(true, s, P);
  CurrentViews().RefreshCurves(P);
  ClearProgress();
  return done;
}

void MinLogDecadeCommand(bool Checked) {
  MenuChecks.FixedNoiseLevel = Checked;
  if (!Checked) {
    // The sign of MinLogDecade holds the on/off state and its size the level, so switching off
    // 0.01 stores -0.01 and switching on again offers 0.01.
    MinLogDecade = -std::fabs(MinLogDecade);
    return;
  }
  const std::string def = FloatToStrFixed(std::fabs(MinLogDecade), 2, true);
  const auto answer = CurrentPrompt().InputText("Set min log decade, uV", "1e-7...1e-1", def);
  // Cancelling the prompt does not cancel the command: the offered default is taken as the answer
  // and the level is switched on.
  const double v = StrToFloatOrMissing(answer ? *answer : def, false, 0, 0);
  // A text that is no number keeps the level as it was.
  MinLogDecade = v == MissingValue ? std::fabs(MinLogDecade) : std::fabs(v);
}

void RecalcLineAppRes(po& P) {
  if (P.Profile.Stations.empty()) return;
  // Observed and calculated values are redone together so that both follow the formula now in use.
  for (StationData& s : P.Profile.Stations) {
    RecalcAppRes(true, s, P);
    RecalcAppRes(false, s, P);
  }
  CurrentViews().RefreshCurves(P);
}

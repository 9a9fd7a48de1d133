#include "inversion/inversion_drivers.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/globals.h"
#include "core/number_text.h"
#include "core/progress_observer.h"
#include "core/prompt.h"
#include "core/run_settings.h"
#include "core/services.h"
#include "core/settings.h"
#include "core/sort_stats.h"
#include "core/undo.h"
#include "inversion/layer_edit.h"
#include "inversion/line_threads.h"
#include "inversion/station_inversion.h"
#include "inversion/view_inputs.h"

bool LineRunNoiseStop = true;
int LateralPasses = 2;

namespace {
// The "CC factor" of the 1.5D dialog becomes the setting on the window
// thread, before any worker of a line run reads it.
void TakeCorrelationFactor() {
  if (!(Inversion15DEnabled && WindowInputs.CorrelationCriteria)) return;
  const double f = StrToFloatOrMissing(WindowInputs.CorrelationFactorText, true, 0.0, 0.0);
  if (f != MissingValue) Inversion15DCorrelationFactor = f;
}
}  // namespace

void InvertOneStation(StationData& Station, const StationData& StartModel, po& P, std::mt19937_64* Rng) {
  TakeCorrelationFactor();
  InvertReIm = MenuChecks.InvertReIm && MenuChecks.InvertReImVisible && !TimeDomain;
  StopRequested = false;
  if (&StartModel != &Station) {
    PasteModel(Station, StartModel);
    CurrentViews().RecalcStation(P, P.CurrentStation, true, true, true, true);
  }
  const auto keep = DefaultInvert;
  const std::array<bool, 2> components =
      TimeDomain ? std::array<bool, 2>{false, true} : std::array<bool, 2>{true, true};
  Invert1D(Station, components, P, Rng);
  DefaultInvert = keep;
  UndoPush(P);
  InversionBusy = false;
  InvertReIm = false;
}

namespace {

LineRunReport lastRun;

// The window refreshes the shown station at most this often while results
// come in (each refresh redraws its charts).
constexpr auto kViewInterval = std::chrono::milliseconds(150);

class QuietViews : public ViewServices {
 public:
  void ShowStation(po&, int, bool) override {}
};

// Puts views and progress in front for the calling thread while alive.
class ThreadServices {
 public:
  ThreadServices(ViewServices* Views, ProgressObserver* Progress)
      : views_(InstallThreadViews(Views)), progress_(InstallThreadProgress(Progress)) {}
  ~ThreadServices() {
    InstallThreadViews(views_);
    InstallThreadProgress(progress_);
  }
  ThreadServices(const ThreadServices&) = delete;
  ThreadServices& operator=(const ThreadServices&) = delete;

 private:
  ViewServices* views_;
  ProgressObserver* progress_;
};

// One station of the run: its iteration text (read by the window thread) and
// its result.
struct StationJob {
  int Station = 0;
  std::unique_ptr<StationData> Result;
  bool Stopped = false;
  std::atomic<bool> Finished{false};
  std::mutex TextLock;
  std::string Text;
};

// The progress of one station's inversion: the iteration text is kept for
// the window thread's status line; on the window thread itself (one thread)
// it is shown at once with the station count.
class JobProgress : public ProgressObserver {
 public:
  JobProgress(StationJob& Job, int Pass, int Count, std::thread::id Window)
      : job_(Job), outer_(CurrentProgress()), pass_(Pass), count_(Count), window_(Window) {}
  void Progress(int Panel, const std::string& Text) override {
    if (Panel == 5) {
      std::lock_guard<std::mutex> lock(job_.TextLock);
      job_.Text = Text;
    }
    if (std::this_thread::get_id() == window_)
      outer_.Progress(Panel, Panel == 5 ? LineRunStatusText(pass_ + 1, count_, Text) : Text);
  }
  bool StopPolled() override { return outer_.StopPolled(); }

 private:
  StationJob& job_;
  ProgressObserver& outer_;
  int pass_, count_;
  std::thread::id window_;
};

// A project that holds only the stations lo..hi of P's line (copies) and what
// the station inversion and the forward model read of P's profile.
po StationWorkspace(const po& P, const std::vector<StationData>& Line, int lo, int hi) {
  po w;
  const ProfileData& from = P.Profile;
  ProfileData& to = w.Profile;
  to.Times = from.Times;
  to.ReceiverAbscissas = from.ReceiverAbscissas;
  to.Currents = from.Currents;
  to.HasCurrents = from.HasCurrents;
  to.ElevationTop = from.ElevationTop;
  to.ElevationRange = from.ElevationRange;
  to.MinAltitude = from.MinAltitude;
  to.MaxAltitude = from.MaxAltitude;
  to.DataKindPresent = from.DataKindPresent;
  to.ParamFlags = from.ParamFlags;
  to.CurrentLine = from.CurrentLine;
  to.Stations.vec().assign(Line.begin() + lo, Line.begin() + hi + 1);
  w.ActiveModelChart = P.ActiveModelChart;
  w.ActiveCurvePlot = P.ActiveCurvePlot;
  w.CurrentLayer = P.CurrentLayer;
  w.TableRow = P.TableRow;
  return w;
}

}  // namespace

const LineRunReport& LastLineRun() { return lastRun; }
void SetLastLineRun(const LineRunReport& Report) { lastRun = Report; }

std::string LineRunStatusText(int Station, int Count, const std::string& Text) {
  std::string text = "Station " + std::to_string(Station) + " of " + std::to_string(Count);
  if (Text.empty()) return text;
  std::string rest = Text;
  // "Iteration 3: ..." reads "Station 2 of 16, iteration 3: ...".
  if (rest.rfind("Iteration", 0) == 0) rest[0] = 'i';
  return text + ", " + rest;
}

std::string LineRunSummaryText(const LineRunReport& r) {
  const std::string head = std::string(r.Lateral ? "1.5D line run " : "Line run ") +
                           (r.Stopped ? "stopped: " : r.Cancelled ? "cancelled: " : "done: ");
  std::string text = head + std::to_string(r.Done) + " of " + std::to_string(r.Count) + " stations";
  if (r.Done > 0) text += ", median misfit " + FloatToStrFixed(r.MedianMisfit, 2, true) + " %";
  return text;
}

std::string BigMisfitQuestion(const StationData& Station, int Pass, int Count) {
  const std::string name = Station.Title.empty() ? "" : " " + Station.Title;
  return "Very big RMS error. Continue?\n\nStation" + name + " (" + std::to_string(Pass) + " of " +
         std::to_string(Count) + ") fits with an RMS error of " + FloatToStrGeneral(Station.Misfit, 3) +
         " %, above the alarm level of " + FloatToStrGeneral(ErrorAlarmLevel, 3) +
         " % (Program setup, \"Alarm if error >\").\n\nYes goes on with the next station; \"Yes, don't ask "
         "again in this run\" goes on to the end without this question.\nNo ends the run here: the stations "
         "inverted so far keep their new models, the others stay as they were.";
}

LineRunReport InvertStationRange(int From, int To, bool Forward, po& P, std::mt19937_64* Rng) {
  StopRequested = false;
  TakeCorrelationFactor();
  LineRunReport report;
  // The run is one undo step over every station it inverted, however many
  // steps the single inversions and the station changes record on the way.
  UndoGroup oneStep(P);
  const int keptPolicy = ProfileInversionStyle;
  if (From == To) ProfileInversionStyle = 0;
  auto& stations = P.Profile.Stations;
  const int n = static_cast<int>(stations.size());
  const int passes = std::abs(To - From) + 1;
  report.Count = passes;
  if (From < 0 || From >= n) {
    ProfileInversionStyle = keptPolicy;
    SetLastLineRun(report);
    return report;
  }
  const int step = Forward ? 1 : -1;
  std::vector<int> order;
  for (int k = 0, i = From; k < passes && i >= 0 && i < n; ++k, i += step) order.push_back(i);
  const int count = static_cast<int>(order.size());
  report.Count = count;

  InvertReIm = MenuChecks.InvertReIm && MenuChecks.InvertReImVisible && !TimeDomain;
  const std::array<bool, 2> components =
      TimeDomain ? std::array<bool, 2>{false, true} : std::array<bool, 2>{true, true};
  const int halfWidth = Inversion15DEnabled ? Inversion15DWindowSize : 0;
  report.Lateral = halfWidth > 0 && n > 1;
  const int policy = ProfileInversionStyle;
  const bool noiseStop = LineRunNoiseStop;
  // Every station of the run computes with the settings as they are now,
  // on whichever thread and in whichever group of passes it runs.
  const RunSettings runSettings = CurrentRunSettings();
  // Each station is inverted on copies taken now: its neighbours' data are
  // the same whichever station finishes first.
  const std::vector<StationData> line(stations.begin(), stations.end());
  const std::uint64_t seedBase = Rng ? (*Rng)() : 0;
  std::vector<std::unique_ptr<StationJob>> jobs;
  for (int k = 0; k < count; ++k) {
    jobs.push_back(std::make_unique<StationJob>());
    jobs.back()->Station = order[k];
  }
  const std::thread::id window = std::this_thread::get_id();

  // Start model of pass k: none (the station's own), or a copy of an
  // installed station.
  std::vector<std::unique_ptr<StationData>> startModels(count);
  // A 1.5D run whose stations all start from their own models first fits
  // every station to its own data alone (ownFits, in line order, with the
  // cost of each), then makes its tied passes from those fits (coupled: the
  // stations as the last pass left them): each station begins where its
  // own data put it, and its neighbours' models pull it where its data
  // leave it free.
  const bool ownFitsFirst = noiseStop && halfWidth > 0 && (policy == 0 || count <= 1) && MaxIterations > 1 && n > 1;
  std::vector<StationData> ownFits, coupled;
  bool stoppedInPasses = false;  // stopped in a tied pass, every own fit made
  std::vector<StationRunCost> ownCosts(static_cast<size_t>(n));
  std::atomic<bool> stopped{false};
  // Each station's own random sequence (the re/im weights), whichever
  // thread inverts it.
  auto stationRng = [&](int i) {
    return Rng ? std::make_unique<std::mt19937_64>(seedBase + static_cast<std::uint64_t>(i)) : nullptr;
  };
  // A tied pass of station i: its window's stations as the pass before
  // left them (in `from`), the station itself at its own fit; the passes
  // together cost no more forward work than the station's own fit.
  auto tiedWorkspace = [&](const std::vector<StationData>& from, int i) {
    const int lo = std::max(0, i - halfWidth), hi = std::min(n - 1, i + halfWidth);
    po w = StationWorkspace(P, from, lo, hi);
    w.Profile.Stations[i - lo] = ownFits[i];
    w.CurrentStation = i - lo;
    return w;
  };
  auto tiedRules = [&](int i) {
    LineRunRules rules;
    rules.LineRun = true;
    rules.StopAtNoise = true;
    rules.BoundWindowCost = true;
    rules.OwnFitsGiven = true;
    rules.TieToNeighbours = true;
    rules.OwnResponses = ownCosts[i].Responses / LateralPasses;
    rules.OwnSensitivities = ownCosts[i].Sensitivities / LateralPasses;
    return rules;
  };
  auto runJob = [&](int k) {
    InstallRunSettings(runSettings);
    StationJob& job = *jobs[k];
    const int i = job.Station;
    const int lo = std::max(0, i - halfWidth), hi = std::min(n - 1, i + halfWidth);
    // The last tied pass, or a window from the line as it was.
    po w = ownFitsFirst ? tiedWorkspace(coupled, i) : StationWorkspace(P, line, lo, hi);
    w.CurrentStation = i - lo;
    StationData& st = w.Profile.Stations[i - lo];
    if (startModels[k]) PasteModel(st, *startModels[k]);
    QuietViews quiet;
    JobProgress progress(job, k, count, window);
    ThreadServices services(&quiet, &progress);
    const auto rng = stationRng(i);
    LineRunRules rules;
    rules.LineRun = true;
    rules.StopAtNoise = noiseStop;
    rules.BoundWindowCost = noiseStop;
    if (ownFitsFirst) rules = tiedRules(i);
    Invert1D(st, components, w, rng.get(), rules);
    job.Stopped = StopRequested.load();
    job.Result = std::make_unique<StationData>(std::move(st));
    job.Finished.store(true, std::memory_order_release);
  };
  if (ownFitsFirst) {
    // Every station of the line that a window of the run reaches.
    const int first = std::max(0, std::min(order.front(), order.back()) - halfWidth);
    const int last = std::min(n - 1, std::max(order.front(), order.back()) + halfWidth);
    ownFits = line;
    std::atomic<int> fittedAlone{0};
    RunLineJobs(
        last - first + 1,
        [&](int k) {
          InstallRunSettings(runSettings);
          const int i = first + k;
          po w = StationWorkspace(P, line, i, i);
          w.CurrentStation = 0;
          QuietViews quiet;
          ThreadServices services(&quiet, &CurrentProgress());
          const auto rng = stationRng(i);
          LineRunRules rules;
          rules.LineRun = true;
          rules.StopAtNoise = true;
          ownCosts[i] = Invert1D(w.Profile.Stations[0], components, w, rng.get(), rules);
          if (StopRequested.load()) stopped = true;
          ownFits[i] = std::move(w.Profile.Stations[0]);
          ++fittedAlone;
        },
        [&]() {
          CurrentProgress().Progress(5, "Stations fitted alone: " + std::to_string(fittedAlone.load()) + " of " +
                                            std::to_string(last - first + 1));
          if (CurrentProgress().StopPolled() || StopRequested.load()) stopped = true;
          return !stopped.load();
        });
    coupled = ownFits;
    // The tied passes before the last: each station of the reach, from its
    // own fit, tied to the models its neighbours held after the pass
    // before (all at once, so that the order of the stations does not
    // matter). Each pass carries the lateral agreement one station further;
    // the last pass is the run's own, installed station by station below.
    for (int pass = 1; pass < LateralPasses && !stopped.load(); ++pass) {
      std::vector<StationData> next = coupled;
      std::vector<char> done(static_cast<size_t>(n), 0);
      std::atomic<int> tied{0};
      RunLineJobs(
          last - first + 1,
          [&](int k) {
            InstallRunSettings(runSettings);
            const int i = first + k;
            po w = tiedWorkspace(coupled, i);
            QuietViews quiet;
            ThreadServices services(&quiet, &CurrentProgress());
            const auto rng = stationRng(i);
            StationData& st = w.Profile.Stations[w.CurrentStation];
            Invert1D(st, components, w, rng.get(), tiedRules(i));
            if (StopRequested.load()) {
              stopped = true;
              return;
            }
            next[i] = std::move(st);
            done[i] = 1;
            ++tied;
          },
          [&]() {
            CurrentProgress().Progress(5, "1.5D pass " + std::to_string(pass) + " of " +
                                              std::to_string(LateralPasses) + ": " + std::to_string(tied.load()) +
                                              " of " + std::to_string(last - first + 1) + " stations");
            if (CurrentProgress().StopPolled() || StopRequested.load()) stopped = true;
            return !stopped.load();
          });
      if (stopped.load()) {
        // A stop keeps the tied fits already made: those of this pass where
        // the station finished it, else those of the pass before.
        for (int i = first; i <= last; ++i)
          if (done[i]) coupled[i] = std::move(next[i]);
        stoppedInPasses = true;
        break;
      }
      coupled = std::move(next);
    }
  }

  // Installs finished stations in line order; false ends the run.
  int installed = 0;
  bool ended = false;
  bool askAboutMisfit = true;
  auto lastView = std::chrono::steady_clock::now() - kViewInterval;
  int shownStation = -1;
  arofdoubleM misfits;
  auto showCurrent = [&](bool always) {
    const auto now = std::chrono::steady_clock::now();
    if (!always && now - lastView < kViewInterval) return;
    if (P.CurrentStation != shownStation) CurrentViews().ShowStation(P, P.CurrentStation, true);
    shownStation = P.CurrentStation;
    lastView = now;
  };
  auto poll = [&]() -> bool {
    if (ended) return false;
    while (installed < count && jobs[installed]->Finished.load(std::memory_order_acquire)) {
      StationJob& job = *jobs[installed];
      const int i = job.Station;
      stations[i] = std::move(*job.Result);
      job.Result.reset();
      P.CurrentStation = i;
      InversionBusy = false;
      CurrentViews().RecalcStation(P, i, true, true, false, false);
      misfits.push_back(stations[i].Misfit);
      ++installed;
      if (job.Stopped || StopRequested.load()) {
        report.Stopped = true;
        ended = true;
        break;
      }
      if (askAboutMisfit && installed < count && stations[i].Misfit > ErrorAlarmLevel) {
        showCurrent(true);
        const Prompt::RunAnswer answer =
            CurrentPrompt().AskYesToAllNo(BigMisfitQuestion(stations[i], installed, count));
        if (answer == Prompt::RunAnswer::YesToAll) askAboutMisfit = false;
        if (answer == Prompt::RunAnswer::No) {
          report.Cancelled = true;
          ended = true;
          break;
        }
      }
    }
    showCurrent(ended || installed == count);
    if (ended) return false;
    if (installed < count) {
      std::string text;
      {
        std::lock_guard<std::mutex> lock(jobs[installed]->TextLock);
        text = jobs[installed]->Text;
      }
      CurrentProgress().Progress(5, LineRunStatusText(installed + 1, count, text));
    }
    // After a stop the stations not yet begun are skipped; those under way
    // stop at their next check and are installed up to the first of them.
    return !(CurrentProgress().StopPolled() || StopRequested.load());
  };

  // Groups of passes whose start models are known when the group begins.
  auto runGroup = [&](int first, int size) {
    RunLineJobs(size, [&](int j) { runJob(first + j); }, poll);
  };
  if (stopped.load()) {
    // Stopped while fitting the stations alone: nothing is installed.
    // Stopped in a tied pass: every station of the range takes the fit it
    // has got to, and the run reports the stop.
    if (stoppedInPasses) {
      for (int i : order) {
        stations[i] = coupled[i];
        P.CurrentStation = i;
        CurrentViews().RecalcStation(P, i, true, true, false, false);
        misfits.push_back(stations[i].Misfit);
        ++installed;
      }
      report.Stopped = true;
      showCurrent(true);
    }
  } else if (policy == 0 || count <= 1) {
    runGroup(0, count);
  } else {
    runGroup(0, 1);
    if (installed == 1 && !ended) {
      if (policy == 1) {
        for (int k = 1; k < count; ++k) startModels[k] = std::make_unique<StationData>(stations[From]);
        runGroup(1, count - 1);
      } else {
        // Each station starts from the one before: one after the other.
        for (int k = 1; k < count && installed == k && !ended; ++k) {
          startModels[k] = std::make_unique<StationData>(stations[order[k - 1]]);
          runGroup(k, 1);
        }
      }
    }
  }
  // A stop that arrived while the last stations were installed still counts.
  if (installed < count && !report.Cancelled) report.Stopped = true;
  // A 1.5D run stopped in its last pass keeps the fits already made: each
  // station not yet installed takes its result of that pass where it has
  // one, else its fit of the pass before (or its own fit).
  if (ownFitsFirst && report.Stopped && !stopped.load()) {
    for (int k = installed; k < count; ++k) {
      const int i = order[k];
      stations[i] = jobs[k]->Finished.load(std::memory_order_acquire) && jobs[k]->Result ? std::move(*jobs[k]->Result)
                                                                                         : coupled[i];
      P.CurrentStation = i;
      CurrentViews().RecalcStation(P, i, true, true, false, false);
      misfits.push_back(stations[i].Misfit);
      ++installed;
    }
    showCurrent(true);
  }
  ProfileInversionStyle = keptPolicy;
  InvertReIm = false;
  report.Done = installed;
  report.MedianMisfit = misfits.empty() ? 0.0 : Median(misfits);
  SetLastLineRun(report);
  return report;
}

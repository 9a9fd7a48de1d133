// Line runs of the example in the main window (offscreen) against the same
// runs headless: the station inversion from the first station to the end
// ("To end") and the quasi-2D inversion ("Pseudo 2D"). Each benchmark times
// the headless run and the window run in the same process and reports the
// counter "window/headless", the ratio of the two.
//
// BM_StopAtNoise runs "To end" headless over 100 stations (the example's 16
// stations, both lines, repeated along a straight line) with the stop at the
// noise (argument 1) and without it, every station to the iteration limit
// (argument 0), on every core: the benchmark's own time is the run's wall
// time, with counters for the forward calls a station ("responses",
// "sensitivities": responses with sensitivities) and the iterations a
// station over the 100, the median and largest misfit (percent) of the
// example's 16 stations (each inverted alone, as in the example), the cores
// and the machine's load (one-minute average) when the run began;
// QORV_BENCH_STATIONS=1 lists the 16 misfits on the standard error.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "app/main_window.h"
#include "bench_support.h"
#include "charts/model_commands.h"
#include "core/file_types.h"
#include "core/globals.h"
#include "core/project_state.h"
#include "core/progress_observer.h"
#include "core/prompt.h"
#include "core/services.h"
#include "core/settings.h"
#include "core/sort_stats.h"
#include "forward/forward_engine.h"
#include "inversion/inversion_drivers.h"
#include "inversion/line_threads.h"
#include "inversion/quasi2d_inversion.h"
#include "maps/ui/coordinates_dialog.h"
#include "maps/ui/survey_lines_window.h"

// Station-inversion iterations begun since the program started (from the
// inversion's station_inversion.h, whose constant LinearizationVicinity the
// window's model commands declare as their own setting).
std::uint64_t StationIterationCount();

namespace {

// Answers "No" to keeping unsaved changes and "Yes" to going on after a big misfit.
class QuietPrompt : public Prompt {
 public:
  std::optional<bool> AskYesNoCancel(const std::string&) override { return false; }
  bool AskYesNo(const std::string& text, bool) override { return text.find("Continue") != std::string::npos; }
  void ShowMessage(const std::string&) override {}
};
QuietPrompt gPrompt;

// The example opened in a fresh main window (default settings), its first
// station current.
std::unique_ptr<TMainForm> OpenExample() {
  BenchWorkFolder("linerun");
  InstallPrompt(&gPrompt);
  // The survey-lines editor and the stations' table an import may show are
  // taken as shown.
  TFormsurv::ModalRun = [](TFormsurv& w) { return w.Finish(w.BoundLines()); };
  Tcrdfrm::ModalRun = [](Tcrdfrm&) {};
  ResetGlobalsToDefaults();
  ResetSettingsToDefaults();
  Project = po{};
  auto w = std::make_unique<TMainForm>(std::vector<std::string>{"qorvtem1d"});
  InstallPrompt(&gPrompt);
  w->resize(1400, 900);
  w->show();
  w->Timer1Timer();
  w->OpenChosenFiles({QString(QORV_EXAMPLE_FILE)}, 1);
  QApplication::processEvents();
  Project.CurrentStation = 0;
  return w;
}

// Opens the example in a fresh main window, runs `headless` over a copy of
// the opened project with the window's views and progress taken away (same
// settings, same start models), then `window` through the window's command,
// and reports both times and their ratio.
void RunBoth(benchmark::State& state, const std::function<void(TMainForm&)>& window,
             const std::function<void(po&)>& headless) {
  double inWindow = 0, alone = 0;
  int runs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto w = OpenExample();
    {
      po copy = Project;
      ViewServices& views = CurrentViews();
      ProgressObserver& progress = CurrentProgress();
      InstallViews(nullptr);
      InstallProgress(nullptr);
      alone += SecondsOf([&] { headless(copy); });
      InstallViews(&views);
      InstallProgress(&progress);
    }
    state.ResumeTiming();
    inWindow += SecondsOf([&] {
      window(*w);
      QApplication::processEvents();
    });
    ++runs;
    state.PauseTiming();
    w.reset();
    state.ResumeTiming();
  }
  state.counters["window_s"] = runs > 0 ? inWindow / runs : 0;
  state.counters["headless_s"] = runs > 0 ? alone / runs : 0;
  state.counters["window/headless"] = alone > 0 ? inWindow / alone : 0;
}

void BM_ToEnd(benchmark::State& state) {
  RunBoth(
      state,
      [](TMainForm& w) {
        w.Commands()->RunToEnd->trigger();
        w.Commands()->Run();
        w.Commands()->RunCurrent->trigger();
      },
      [](po& P) { InvertStationRange(0, static_cast<int>(P.Profile.Stations.size()) - 1, true, P); });
}

void BM_Pseudo2D(benchmark::State& state) {
  RunBoth(
      state, [](TMainForm& w) { w.Commands()->RunPseudo2D(); }, [](po& P) { InvertPseudo2D(P); });
}

void BM_StopAtNoise(benchmark::State& state) {
  constexpr int kStations = 100;
  po line;
  {
    auto w = OpenExample();
    line = Project;
  }
  // The example's stations repeated, 50 m apart, as if the file had held
  // them.
  const std::vector<StationData> first(line.Profile.AllStations.begin(), line.Profile.AllStations.end());
  if (first.empty()) {
    state.SkipWithError("the example did not open");
    return;
  }
  line.Profile.Stations.vec().clear();
  for (int i = 0; i < kStations; ++i) {
    line.Profile.Stations.push_back(first[static_cast<size_t>(i) % first.size()]);
    line.Profile.Stations.back().X = line.Profile.Stations.back().Position = 50.0 * i;
    line.Profile.Stations.back().Y = 0.0;
  }
  line.Profile.Lines.clear();
  line.Profile.AllStations.vec().clear();
  line.CurrentStation = 0;
  InstallViews(nullptr);
  InstallProgress(nullptr);
  ErrorAlarmLevel = 1e9;  // no question after a big misfit
  LineRunNoiseStop = state.range(0) != 0;
  const int cores = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
  SetLineRunThreads(0);
  StartWorkerThreads(cores);
  double load = 0;
  getloadavg(&load, 1);
  std::uint64_t responses = 0, sensitivities = 0, iterations = 0;
  arofdoubleM misfits;
  for (auto _ : state) {
    po P = line;
    const std::uint64_t r0 = ForwardResponseCount(), s0 = SensitivityResponseCount(), i0 = StationIterationCount();
    InvertStationRange(0, kStations - 1, true, P);
    responses += ForwardResponseCount() - r0;
    sensitivities += SensitivityResponseCount() - s0;
    iterations += StationIterationCount() - i0;
    misfits.clear();
    for (size_t i = 0; i < first.size() && i < P.Profile.Stations.size(); ++i)
      misfits.push_back(P.Profile.Stations[i].Misfit);
    if (std::getenv("QORV_BENCH_STATIONS"))
      for (size_t i = 0; i < misfits.size(); ++i) std::fprintf(stderr, "station %zu %.4f\n", i, misfits[i]);
  }
  LineRunNoiseStop = true;
  StopWorkerThreads();
  const double stationRuns = static_cast<double>(state.iterations()) * kStations;
  state.counters["responses"] = static_cast<double>(responses) / stationRuns;
  state.counters["sensitivities"] = static_cast<double>(sensitivities) / stationRuns;
  state.counters["iterations"] = static_cast<double>(iterations) / stationRuns;
  state.counters["median_misfit_%"] = Median(misfits);
  state.counters["max_misfit_%"] = *std::max_element(misfits.begin(), misfits.end());
  state.counters["cores"] = cores;
  state.counters["load"] = load;
}

BENCHMARK(BM_ToEnd)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Pseudo2D)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_StopAtNoise)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

// Line inversions headless over a long line: the stations of the example's
// first line repeated along a straight line of 100 stations, 50 m apart,
// inverted station by station ("To end"), as 1.5D and by the quasi-2D
// inversion, on every core (the benchmark's own time). Each benchmark also
// runs the same line cut to 20 stations and reports "per_station_100/20", the
// time per station of the long line over that of the short one (1: the run
// grows like the number of stations), and runs the long line on one core
// (one line-run thread, a modeller without helpers) and reports
// "speedup_all_cores", the one-core time over the all-cores time, with the
// core count "cores", the forward calls of the long line on every core
// ("responses", "sensitivities": responses with sensitivities), and the
// median and largest misfit of its stations (percent).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "bench_support.h"
#include "core/globals.h"
#include "core/project_state.h"
#include "core/prompt.h"
#include "core/settings.h"
#include "core/sort_stats.h"
#include "forward/forward_engine.h"
#include "import/import_dispatcher.h"
#include "inversion/inversion_drivers.h"
#include "inversion/line_threads.h"
#include "inversion/quasi2d_inversion.h"

namespace {

AnswerNoPrompt gPrompt;

// The example as the program opens it: start models and responses made.
const po& Example() {
  static const po example = [] {
    ResetGlobalsToDefaults();
    ResetSettingsToDefaults();
    InstallPrompt(&gPrompt);
    po target;
    ImportRequest q;
    q.FormatCode = 0;
    q.FileName = QORV_EXAMPLE_FILE;
    q.Files = {q.FileName};
    q.TempFolder = BenchWorkFolder("longline").string();
    q.Ask = &gPrompt;
    ImportDataFile(q, target);
    return target;
  }();
  return example;
}

// A project of one straight line of n stations copied from the example's
// current line, as if the file had held them.
po LineOf(int n) {
  const po& example = Example();
  po P = example;
  const auto& in = example.Profile.Stations.vec();
  auto& out = P.Profile.Stations.vec();
  out.clear();
  for (int i = 0; i < n && !in.empty(); ++i) {
    StationData s = in[static_cast<size_t>(i) % in.size()];
    s.X = 50.0 * i;
    s.Y = 0.0;
    s.Position = 50.0 * i;
    out.push_back(s);
  }
  P.Profile.Lines.clear();
  P.Profile.AllStations.vec().clear();
  P.CurrentStation = 0;
  return P;
}

// Times `run` over the 100-station line (the benchmark's own time) and once
// over the 20-station line, each on a fresh copy with the same settings.
void LongAgainstShort(benchmark::State& state, const std::function<void(po&)>& run) {
  const int kLong = 100, kShort = 20;
  const po shortLine = LineOf(kShort);
  const po longLine = LineOf(kLong);
  if (longLine.Profile.Stations.size() != static_cast<size_t>(kLong)) {
    state.SkipWithError("the example did not open");
    return;
  }
  ErrorAlarmLevel = 1e9;  // no question after a big misfit
  const int cores = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 10);
  double shortTime = 0, longTime = 0, oneCore = 0;
  std::uint64_t responses = 0, sensitivities = 0;
  double medianMisfit = 0, maxMisfit = 0;
  int runs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // On one core: one line-run thread, a modeller without helpers.
    SetLineRunThreads(1);
    StartWorkerThreads(1);
    po one = longLine;
    oneCore += SecondsOf([&] { run(one); });
    // On every core, as the program computes.
    SetLineRunThreads(0);
    StartWorkerThreads(cores);
    po s = shortLine;
    shortTime += SecondsOf([&] { run(s); });
    po l = longLine;
    const std::uint64_t r0 = ForwardResponseCount(), s0 = SensitivityResponseCount();
    state.ResumeTiming();
    longTime += SecondsOf([&] { run(l); });
    responses += ForwardResponseCount() - r0;
    sensitivities += SensitivityResponseCount() - s0;
    arofdoubleM m;
    for (const StationData& st : l.Profile.Stations) m.push_back(st.Misfit);
    medianMisfit = Median(m);
    maxMisfit = *std::max_element(m.begin(), m.end());
    ++runs;
  }
  StopWorkerThreads();
  state.counters["stations"] = kLong;
  state.counters["cores"] = cores;
  state.counters["per_station_s"] = runs > 0 ? longTime / runs / kLong : 0;
  state.counters["per_station_100/20"] =
      shortTime > 0 ? (longTime / kLong) / (shortTime / kShort) : 0;
  state.counters["one_core_s"] = runs > 0 ? oneCore / runs : 0;
  state.counters["speedup_all_cores"] = longTime > 0 ? oneCore / longTime : 0;
  state.counters["responses"] = runs > 0 ? static_cast<double>(responses) / runs : 0;
  state.counters["sensitivities"] = runs > 0 ? static_cast<double>(sensitivities) / runs : 0;
  state.counters["median_misfit_%"] = medianMisfit;
  state.counters["max_misfit_%"] = maxMisfit;
}

void BM_StationByStation100(benchmark::State& state) {
  LongAgainstShort(state, [](po& P) {
    InvertStationRange(0, static_cast<int>(P.Profile.Stations.size()) - 1, true, P);
  });
}

void BM_OneAndHalfD100(benchmark::State& state) {
  LongAgainstShort(state, [](po& P) {
    Inversion15DEnabled = true;
    InvertStationRange(0, static_cast<int>(P.Profile.Stations.size()) - 1, true, P);
    Inversion15DEnabled = false;
  });
}

void BM_Quasi2D100(benchmark::State& state) {
  LongAgainstShort(state, [](po& P) { InvertPseudo2D(P); });
}

BENCHMARK(BM_StationByStation100)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_OneAndHalfD100)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Quasi2D100)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();

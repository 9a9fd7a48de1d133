// The few-layer (standard style) table of the hb survey: 12 soundings x 4
// time windows x 9 starts x Cole-Cole values free or not (864 runs), each
// against the best of three converged least-squares fits of its model class
// (tests/inversion/few_layer_table.h). Prints the counts: runs within 1.25
// times the reference, runs above it whose closing note says so, runs above
// it without a word; the median ratio; iterations and forward computations.
//
// Environment: QORV_TABLE_ONLY=",P08,L15," restricts the soundings;
// QORV_TABLE_SAMPLE=n runs a seeded sample of n cases;
// QORV_TABLE_THREADS (4); QORV_TABLE_OLD=1 steps by the trust region instead of
// the bounded least-squares solver; QORV_TABLE_NOSTARTS=1 tries no other
// starts; QORV_TABLE_CHECK=n compares the reference of n seeded rows with a
// plain Levenberg-Marquardt fit on central differences (a second method);
// QORV_BENCH_VERBOSE=1 prints every row.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../tests/inversion/few_layer_table.h"
#include "../tests/inversion/plain_fit.h"
#include "../tests/inversion/run_threads.h"
#include "bench_support.h"
#include "core/run_settings.h"
#include "forward/forward_engine.h"
#include "inversion/station_inversion.h"

namespace {

void EngineModel(StationData& s, const ararofdoubleM& mask, const ProfileData& prof, ararofcomplexM& R) {
  ararofdoubleM aux;
  ForwardResponse(s.Setup, mask, prof.Times, prof.Currents, s.Params[0], s.Params[1], s.Params[2], s.Params[3],
                  s.Params[4], s.Thickness, aux, R);
}

template <class F>
void InParallel(int n, F f) {
  const char* env = std::getenv("QORV_TABLE_THREADS");
  RunOnThreads(env ? std::max(1, std::atoi(env)) : 4, n, f);
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

void BM_FewLayerTable(benchmark::State& state) {
  using namespace few_layer_table;
  if (!std::filesystem::exists(GraphiteSurveyFile())) {
    state.SkipWithError("no survey file");
    return;
  }
  ResetGlobalsToDefaults();
  ResetSettingsToDefaults();
  FilterLength = 180;
  InstallStationModeller(&EngineModel);
  if (OpenGraphiteSurveyAt("P08") < 0) {
    state.SkipWithError("the survey did not open");
    return;
  }
  TableSettings();
  FewLayerSolver = std::getenv("QORV_TABLE_OLD") == nullptr;
  if (std::getenv("QORV_TABLE_NOSTARTS")) FewLayerOtherStarts = false;
  const po survey = Project;
  std::vector<Case> cases;
  const char* only = std::getenv("QORV_TABLE_ONLY");
  const char* match = std::getenv("QORV_TABLE_MATCH");
  for (const Case& c : AllCases())
    if ((!only || std::string(only).find(std::string(",") + kSoundings[c.sounding] + ",") != std::string::npos) &&
        (!match || c.Name() == match))
      cases.push_back(c);
  if (const char* sample = std::getenv("QORV_TABLE_SAMPLE")) {
    std::vector<Case> picked;
    for (const Case& c : Sample(std::atoi(sample), 1))
      if (std::find_if(cases.begin(), cases.end(), [&](const Case& k) { return k.Name() == c.Name(); }) != cases.end())
        picked.push_back(c);
    cases = picked;
  }
  std::vector<Row> rows(cases.size());
  std::mutex print;
  for (auto _ : state) {
    InParallel(static_cast<int>(cases.size()), [&](int i) {
      rows[i] = RunCase(survey, cases[i]);
      if (std::getenv("QORV_BENCH_VERBOSE")) {
        const Row& r = rows[i];
        std::lock_guard<std::mutex> lock(print);
        std::fprintf(stderr, "%-28s start %10.4g end %10.4g ref %10.4g (own start %10.4g) ratio %8.3f %3d it %5ld fw  %s\n",
                     r.name.c_str(), r.start, r.end, r.reference, r.ownStart,
                     r.reference > 0 ? r.end / r.reference : 0.0, r.iterations, r.responses, r.note.c_str());
      }
    });
  }
  int within = 0, noted = 0, silent = 0, ownWithin = 0;
  std::vector<double> ratios, iterations, forward;
  for (const Row& r : rows) {
    if (r.Within())
      ++within;
    else if (r.Noted())
      ++noted;
    else
      ++silent;
    if (r.end <= 1.25 * r.ownStart) ++ownWithin;
    ratios.push_back(r.reference > 0 ? r.end / r.reference : 1.0);
    iterations.push_back(r.iterations);
    forward.push_back(static_cast<double>(r.responses));
  }
  std::fprintf(stderr, "runs %zu: within 1.25 times the reference %d, above it and noted %d, above it without a word %d\n",
               rows.size(), within, noted, silent);
  std::fprintf(stderr, "within 1.25 times the converged fit of the run's own start alone: %d\n", ownWithin);
  for (bool ip : {false, true}) {
    int n = 0, w = 0;
    for (size_t i = 0; i < rows.size(); ++i)
      if (cases[i].ip == ip) {
        ++n;
        w += rows[i].Within() ? 1 : 0;
      }
    std::fprintf(stderr, "  %s: %d of %d within\n", ip ? "IP free" : "no IP", w, n);
  }
  for (int wdw = 0; wdw < static_cast<int>(std::size(kWindows)); ++wdw) {
    int n = 0, w = 0;
    for (size_t i = 0; i < rows.size(); ++i)
      if (cases[i].window == wdw) {
        ++n;
        w += rows[i].Within() ? 1 : 0;
      }
    std::fprintf(stderr, "  window %s: %d of %d within\n", kWindows[wdw].name, w, n);
  }
  for (const Row& r : rows)
    if (!r.Within()) std::fprintf(stderr, "  above: %s ratio %.3g (%s)\n", r.name.c_str(), r.end / r.reference, r.note.c_str());
  state.counters["runs"] = static_cast<double>(rows.size());
  state.counters["within"] = within;
  state.counters["noted"] = noted;
  state.counters["silent"] = silent;
  state.counters["median_ratio"] = Median(ratios);
  state.counters["iterations"] = Median(iterations);
  state.counters["forward"] = Median(forward);
  // The yardstick against a second method: a plain Levenberg-Marquardt fit
  // on central differences from the run's start, on a seeded sample.
  if (const char* check = std::getenv("QORV_TABLE_CHECK")) {
    const std::vector<Case> sample = Sample(std::atoi(check), 7);
    std::vector<double> plain(sample.size()), best(sample.size());
    // One at a time: the plain fit works on the process's Project.
    for (size_t i = 0; i < sample.size(); ++i) {
      po P = survey;
      if (!SelectCase(P, sample[i])) continue;
      const po start = P;
      Project = P;
      plain[i] = PlainLevenbergMarquardt(500).Objective;
      best[i] = BestReference(start, start);
    }
    int lower = 0;
    for (size_t i = 0; i < sample.size(); ++i) {
      if (plain[i] < best[i] * 0.99) ++lower;
      if (std::getenv("QORV_BENCH_VERBOSE"))
        std::fprintf(stderr, "check %-28s best %10.4g plain %10.4g\n", sample[i].Name().c_str(), best[i], plain[i]);
    }
    std::fprintf(stderr, "second method: the plain fit lower than the reference by more than 1 %% in %d of %zu\n",
                 lower, sample.size());
    state.counters["plain_lower"] = lower;
  }
}
BENCHMARK(BM_FewLayerTable)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

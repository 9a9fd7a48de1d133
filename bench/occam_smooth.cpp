// The smooth style on the 30 soundings of the hb survey
// (../shared/realdata/temfast48/20221109-hb_txt.tem), all gates and 5-200 us
// (60 runs), each from the import's start without IP, against an Occam
// reference of the same layer grid and errors (tests/inversion/
// occam_reference.h: the smoothest model that fits to a chi-square of 1 at
// the file's errors, none below 3 %). Prints one row a run (chi-square,
// roughness on a common depth grid, resistivity range against the apparent
// resistivities, and which checks of the test it meets) and the counts.
//
// The file is read from QORV_REALDATA_DIR; without it the benchmark skips.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "../tests/inversion/graphite_survey.h"
#include "../tests/inversion/occam_reference.h"
#include "../tests/inversion/run_threads.h"
#include "bench_support.h"
#include "core/globals.h"
#include "core/run_settings.h"
#include "forward/forward_engine.h"
#include "forward/worker_pool.h"

namespace {

void BM_OccamSmoothHb(benchmark::State& state) {
  BenchWorkFolder("occam_smooth");
  if (!std::filesystem::exists(GraphiteSurveyFile())) {
    state.SkipWithError("no survey file");
    return;
  }
  for (auto _ : state) {
    FilterLength = 180;
    if (OpenGraphiteSurveyAt("P08") < 0) {
      state.SkipWithError("the survey did not open");
      return;
    }
    const po survey = Project;
    std::vector<std::pair<std::string, bool>> cases;
    for (const auto& s : survey.Profile.Stations)
      for (bool w : {false, true}) cases.emplace_back(s.Title, w);
    std::vector<SmoothRun> runs(cases.size());
    const char* wanted = std::getenv("QORV_OCCAM_THREADS");
    const int threads = wanted ? std::max(1, std::atoi(wanted))
                               : std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 4);
    RunOnThreads(threads, static_cast<int>(cases.size()),
                 [&](int i) { runs[i] = RunSmooth(survey, cases[i].first, cases[i].second); });
    int fit = 0, smooth = 0, inRange = 0, all = 0, reached = 0;
    std::printf("%-20s %8s %8s %9s %9s %10s %10s %8s %8s  %s\n", "run", "chi", "ref chi", "rough", "ref rough",
                "rho min", "rho max", "app min", "app max", "checks");
    for (const SmoothRun& r : runs) {
      const OccamVerdict v = JudgeSmoothRun(r);
      fit += v.Fit;
      smooth += v.Smooth;
      inRange += v.InRange;
      all += v.All();
      reached += r.Ref.Reached;
      std::printf("%-20s %8.3g %8.3g%s %9.3g %9.3g %10.4g %10.4g %8.3g %8.3g  %s%s%s%s\n", r.Name.c_str(), r.Chi,
                  r.Ref.Chi, r.Ref.Reached ? " " : "*", r.Roughness, r.Ref.Roughness, r.RhoMin, r.RhoMax, r.AppMin,
                  r.AppMax, v.Fit ? "" : " fit", v.Smooth ? "" : " rough", v.InRange ? "" : " range",
                  v.Said ? "" : " unsaid");
    }
    std::printf("(* the reference cannot reach chi-square 1: the smoothest fit within %.2f times its closest)\n",
                kOccamBestFitSlack);
    std::printf("runs %zu, reference reaches 1 in %d; fit %d, within 2x the reference's roughness %d, in range %d, "
                "all checks %d\n",
                runs.size(), reached, fit, smooth, inRange, all);
    state.counters["all_checks"] = all;
    state.counters["fit"] = fit;
    state.counters["smooth"] = smooth;
    state.counters["in_range"] = inRange;
  }
}
BENCHMARK(BM_OccamSmoothHb)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();

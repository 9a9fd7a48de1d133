// Automatic line grouping of the example survey (ten lines, made in memory by
// the program's own example maker) at 1,000, 10,000 and 50,000 stations, as
// the survey-lines editor runs it on opening a multi-line survey.
// Run the 50,000 case alone with --benchmark_filter=/50000; CI runs no
// benchmark.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench_support.h"
#include "core/project_state.h"
#include "core/prompt.h"
#include "import/example_survey.h"
#include "maps/auto_lines.h"

namespace {

AnswerNoPrompt gPrompt;

std::vector<Complex> StationPoints(int n) {
  po project;
  InstallPrompt(&gPrompt);
  ExampleSurveySize size;
  size.Stations = n;
  size.Lines = 10;
  std::string message;
  MakeExampleSurvey(QORV_EXAMPLE_FILE, size, project, &message);
  std::vector<Complex> points;
  for (const StationData& st : project.Profile.AllStations.vec()) points.push_back({st.X, st.Y});
  return points;
}

void BM_AutoLineGroups(benchmark::State& state) {
  const std::vector<Complex> points = StationPoints(static_cast<int>(state.range(0)));
  std::vector<arofintM> lines;
  std::vector<arofcomplexM> traces;
  for (auto _ : state) {
    AutoLineGroups(points, lines, traces);
    benchmark::DoNotOptimize(lines.data());
  }
  state.counters["lines"] = static_cast<double>(lines.size());
  // A fingerprint of the grouping (lines, their order and the order within),
  // to see that a faster search gives the same lines.
  std::uint64_t h = 1469598103934665603ull;
  for (const arofintM& line : lines) {
    for (int i : line) h = (h ^ static_cast<std::uint64_t>(i)) * 1099511628211ull;
    h = (h ^ 0xffffffffull) * 1099511628211ull;
  }
  state.counters["fingerprint"] = static_cast<double>(h % (1ull << 52));
}

}  // namespace

BENCHMARK(BM_AutoLineGroups)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();

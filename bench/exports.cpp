// The exports of a large survey: the spreadsheet report and map (workbook and
// CSV), the Nemfis database, and the line exports (SEG-Y, the 2D program's
// file, the DXF drawing of the model section) of one line of n stations, at
// 1,000, 10,000 and 50,000 stations made by the program's example maker
// (SEG-Y takes the first 32,767: a file holds no more traces). Each export
// runs with its progress, as the program runs it.
// Besides the time of a whole export each figure tells how it kept the user
// informed: "reports" is the number of progress texts it wrote and
// "gap_ms" the longest time between two stop polls (or from the start to
// the first, or from the last to the end): how long a press of Stop waits.
// Run the 50,000 cases alone with --benchmark_filter=/50000; CI runs no
// benchmark.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "bench_support.h"
#include "core/export_progress.h"
#include "core/globals.h"
#include "core/progress_observer.h"
#include "core/project_state.h"
#include "exchange/nemfis_export.h"
#include "exchange/section_dxf.h"
#include "exchange/segy_export.h"
#include "exchange/spreadsheet_report.h"
#include "exchange/t2d_export.h"
#include "import/example_survey.h"

namespace fs = std::filesystem;

namespace {

// Counts the progress texts and measures the longest wait between two polls
// of the stop flag.
class PollClock : public ProgressObserver {
 public:
  void Start() {
    reports_ = 0;
    longest_ = 0.0;
    last_ = Now();
  }
  void Progress(int, const std::string& Text) override {
    if (!Text.empty()) ++reports_;
  }
  bool StopPolled() override {
    Mark();
    return false;
  }
  // The end of the export: the wait after the last poll counts too.
  void Mark() {
    const double now = Now();
    longest_ = std::max(longest_, now - last_);
    last_ = now;
  }
  int Reports() const { return reports_; }
  double LongestMs() const { return 1000.0 * longest_; }

 private:
  static double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  }
  int reports_ = 0;
  double longest_ = 0.0, last_ = 0.0;
};

// The survey of n stations on one line, made once per size.
po& Survey(int n) {
  static std::map<int, po> made;
  auto it = made.find(n);
  if (it != made.end()) return it->second;
  po& p = made[n];
  ExampleSurveySize size;
  size.Stations = n;
  size.Lines = 1;
  std::string message;
  if (!MakeExampleSurvey(QORV_EXAMPLE_FILE, size, p, &message)) p = po{};
  return p;
}

fs::path OutFolder() {
  static const fs::path dir = BenchWorkFolder("exports") / "out";
  fs::create_directories(dir);
  return dir;
}

// Times one export of the n-station survey: Export(project, file name) ->
// success.
void Run(benchmark::State& state, const std::function<bool(po&, const std::string&)>& Export) {
  const int n = static_cast<int>(state.range(0));
  po& p = Survey(n);
  if (p.Profile.AllStations.empty()) {
    state.SkipWithError("the survey could not be made");
    return;
  }
  PollClock clock;
  InstallProgress(&clock);
  const std::string file = (OutFolder() / "export").string();
  int reports = 0;
  double gap = 0.0;
  bool ok = true;
  for (auto _ : state) {
    clock.Start();
    ok = Export(p, file) && ok;
    clock.Mark();
    reports = std::max(reports, clock.Reports());
    gap = std::max(gap, clock.LongestMs());
  }
  InstallProgress(nullptr);
  if (!ok) state.SkipWithError("the export failed");
  state.counters["reports"] = reports;
  state.counters["gap_ms"] = gap;
  state.counters["stations"] = n;
}

void BM_ReportWorkbook(benchmark::State& state) {
  Run(state, [](po& p, const std::string& f) {
    std::string written, message;
    ExportProgress progress(f);
    return ExportStationReport(p, f, 0, written, message, nullptr, &progress);
  });
}
void BM_ReportCsv(benchmark::State& state) {
  Run(state, [](po& p, const std::string& f) {
    std::string written, message;
    ExportProgress progress(f);
    return ExportStationReport(p, f, 1, written, message, nullptr, &progress);
  });
}
void BM_MapWorkbook(benchmark::State& state) {
  Run(state, [](po& p, const std::string& f) {
    std::string written, message;
    ExportProgress progress(f);
    return ExportStationMap(p, f, 0, written, message, nullptr, &progress);
  });
}
void BM_MapCsv(benchmark::State& state) {
  Run(state, [](po& p, const std::string& f) {
    std::string written, message;
    ExportProgress progress(f);
    return ExportStationMap(p, f, 1, written, message, nullptr, &progress);
  });
}
void BM_NemfisDatabase(benchmark::State& state) {
  Run(state, [](po& p, const std::string& f) {
    NemfisExportOptions o;
    for (int c = 0; c < 10; ++c) o.Channels.push_back(c);
    o.Depths = {10, 50, 100, 200};
    std::string written, message;
    ExportProgress progress(f);
    return WriteNemfisDatabase(f, p.Profile, o, written, message, &progress);
  });
}
void BM_Segy(benchmark::State& state) {
  Run(state, [](po& p, const std::string& f) {
    SegyOptions o;
    o.Step = 1.0;
    std::string message;
    ExportProgress progress(f);
    // A SEG-Y file holds at most 32767 traces: the longest line it takes.
    static arStationData line;
    const arStationData& all = p.Profile.Stations.vec();
    const size_t n = std::min<size_t>(all.size(), 32767);
    if (line.size() != n) line.assign(all.begin(), all.begin() + static_cast<long>(n));
    return WriteSegy(f + ".sgy", line, o, message, &progress);
  });
}
void BM_T2d(benchmark::State& state) {
  Run(state, [](po& p, const std::string& f) {
    T2dForm form;
    std::string written, message;
    ExportProgress progress(f);
    return WriteT2d(f, p.Profile, true, form, written, message, &progress);
  });
}
void BM_SectionDxf(benchmark::State& state) {
  Run(state, [](po& p, const std::string& f) {
    SectionDxfInput in;
    in.Stations = &p.Profile.Stations.vec();
    in.H = in.V = 1e-4;
    std::string written, message;
    ExportProgress progress(f);
    return ExportSectionDxf(f, in, written, message, &progress);
  });
}

void Sizes(benchmark::internal::Benchmark* b) {
  b->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(1);
}

}  // namespace

BENCHMARK(BM_ReportWorkbook)->Apply(Sizes);
BENCHMARK(BM_ReportCsv)->Apply(Sizes);
BENCHMARK(BM_MapWorkbook)->Apply(Sizes);
BENCHMARK(BM_MapCsv)->Apply(Sizes);
BENCHMARK(BM_NemfisDatabase)->Apply(Sizes);
BENCHMARK(BM_Segy)->Apply(Sizes);
BENCHMARK(BM_T2d)->Apply(Sizes);
BENCHMARK(BM_SectionDxf)->Apply(Sizes);

BENCHMARK_MAIN();

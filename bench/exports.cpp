// The exports of a large survey: the spreadsheet report and map (workbook and
// CSV), the Nemfis database, and the line exports (SEG-Y, the 2D program's
// file, the DXF drawing of the model section, the model section's column
// table with its blanking outline, the MOD1D file and the Geosoft table of
// the models) of one line of n stations, at 1,000, 10,000 and 50,000
// stations made by the program's example maker (SEG-Y takes the first
// 32,767: a file holds no more traces). Each export runs with its progress,
// as the program runs it.
// The pseudo-section's files: its XYZ table with the boundary loops beside
// it, its blanking polygon and its plain table, of two sections: the grid
// of the line's n stations by 20 depths (as the Born window lays its
// section out) and the plan map of n stations on 50 lines (triangulated as
// the plan map is). The 3D fence's slice table and XYZ database of the
// survey of n stations on ten lines.
// Besides the time of a whole export each figure tells how it kept the user
// informed: "reports" is the number of progress texts it wrote and
// "gap_ms" the longest time between two stop polls (or from the start to
// the first, or from the last to the end): how long a press of Stop waits.
// Run the 50,000 cases alone with --benchmark_filter=/50000; CI runs no
// benchmark.

#include <benchmark/benchmark.h>

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "bench_support.h"
#include "core/export_progress.h"
#include "core/geosoft_model.h"
#include "core/globals.h"
#include "core/mod1d_file.h"
#include "core/progress_observer.h"
#include "core/project_state.h"
#include "exchange/nemfis_export.h"
#include "exchange/section_dxf.h"
#include "exchange/segy_export.h"
#include "exchange/spreadsheet_report.h"
#include "exchange/t2d_export.h"
#include "fence/fence_files.h"
#include "fence/fence_scene.h"
#include "import/example_survey.h"
#include "sections/model_section_core.h"
#include "sections/ui/pseudo_section.h"
#include "survey_on_lines.h"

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

// The survey of n stations on the given number of lines, made once per size.
po& Survey(int n, int lines = 1) {
  static std::map<std::pair<int, int>, po> made;
  auto it = made.find({n, lines});
  if (it != made.end()) return it->second;
  po& p = made[{n, lines}];
  ExampleSurveySize size;
  size.Stations = n;
  size.Lines = lines;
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

void BM_ModelSectionGrid(benchmark::State& state) {
  Run(state, [](po& p, const std::string& f) {
    std::string message;
    ExportProgress progress(f);
    return ExportModelSectionText(f + ".dat", p.Profile, &message, &progress);
  });
}

// The model exchange file and the mapping packages' table of the line's models.
void BM_Mod1d(benchmark::State& state) {
  Run(state, [](po& p, const std::string& f) {
    // An existing file would ask whether to add to it.
    fs::remove(f + ".mod1d");
    std::string message;
    ExportProgress progress(f + ".mod1d");
    // The file is of a line: the survey's one line, named for the export.
    p.Profile.Lines.emplace_back();
    const bool ok = ExportMod1D(f + ".mod1d", p, &message, &progress);
    p.Profile.Lines.clear();
    return ok;
  });
}
void BM_GeosoftModel(benchmark::State& state) {
  Run(state, [](po& p, const std::string& f) {
    std::string message;
    ExportProgress progress(f + ".dat");
    return ExportGeosoftModel(f + ".dat", p, nullptr, &message, &progress);
  });
}

// The two pseudo-sections of n stations, made once per size.
TPseudoSection& GridSection(int n) {
  static std::map<int, std::unique_ptr<TPseudoSection>> made;
  std::unique_ptr<TPseudoSection>& s = made[n];
  if (s) return *s;
  s = std::make_unique<TPseudoSection>();
  s->resize(1600, 500);
  s->PointCount = 1;
  constexpr int depths = 20;
  const arStationData& stations = Survey(n).Profile.Stations.vec();
  for (const StationData& st : stations)
    for (int d = 0; d < depths; ++d)
      s->AddPoint(st.Position, 1.0 + 0.1 * d, 10.0 + std::fmod(st.Position * 0.37 + 7.0 * d, 90.0), false);
  s->TriangulateGrid(static_cast<int>(stations.size()), depths);
  return *s;
}
TPseudoSection& PlanSection(int n) {
  static std::map<int, std::unique_ptr<TPseudoSection>> made;
  std::unique_ptr<TPseudoSection>& s = made[n];
  if (s) return *s;
  s = std::make_unique<TPseudoSection>();
  s->resize(1600, 1000);
  s->PointCount = 1;
  for (const StationData& st : Survey(n, 50).Profile.AllStations)
    s->AddPoint(st.X, st.Y, 10.0 + std::fmod(st.X * 0.37 + st.Y * 0.11, 90.0), false);
  const bool kept = KeepSectionCoordinates;
  KeepSectionCoordinates = true;
  s->Triangulate(true);
  KeepSectionCoordinates = kept;
  return *s;
}

// Times one export of a pseudo-section: Export(section, file name) -> success.
void RunSection(benchmark::State& state, TPseudoSection& (*Section)(int),
                const std::function<bool(const TPseudoSection&, const std::string&)>& Export) {
  const TPseudoSection& s = Section(static_cast<int>(state.range(0)));
  Run(state, [&](po&, const std::string& f) { return Export(s, f); });
  state.counters["points"] = s.PointCount - 1;
}
bool XyzFile(const TPseudoSection& s, const std::string& f) {
  ExportProgress progress(f + ".dat");
  return s.SaveXYZFile(f + ".dat", nullptr, &progress);
}
bool Blanking(const TPseudoSection& s, const std::string& f) {
  ExportProgress progress(f + ".bln");
  return s.SaveBlankingBln(f + ".bln", nullptr, &progress);
}
bool Xyz(const TPseudoSection& s, const std::string& f) {
  ExportProgress progress(f + ".dat");
  return s.SaveXYZ(f + ".dat", nullptr, &progress);
}
void BM_GridSectionXyzFile(benchmark::State& state) { RunSection(state, GridSection, XyzFile); }
void BM_GridSectionBlanking(benchmark::State& state) { RunSection(state, GridSection, Blanking); }
void BM_GridSectionXyz(benchmark::State& state) { RunSection(state, GridSection, Xyz); }
void BM_PlanSectionXyzFile(benchmark::State& state) { RunSection(state, PlanSection, XyzFile); }
void BM_PlanSectionBlanking(benchmark::State& state) { RunSection(state, PlanSection, Blanking); }
void BM_PlanSectionXyz(benchmark::State& state) { RunSection(state, PlanSection, Xyz); }

// The XYZ tables of the 3D fence of the survey of n stations on ten lines,
// with its slice 30 m below the surface, as the window opens it.
const FenceScene& Fence(int n) {
  static std::map<int, std::unique_ptr<FenceScene>> made;
  std::unique_ptr<FenceScene>& scene = made[n];
  if (scene) return *scene;
  scene = std::make_unique<FenceScene>();
  po project;
  if (!MakeSurveyOnTenLines(n, project)) return *scene;
  scene->SliceLevelText = "182";
  scene->FillFromProject(project);
  scene->ComputeBounds();
  scene->UpdateColorLimits(0);
  scene->BuildSlice();
  return *scene;
}
void RunFence(benchmark::State& state,
              bool (*Write)(const FenceScene&, const std::string&, std::string&, ExportProgress*)) {
  const FenceScene& scene = Fence(static_cast<int>(state.range(0)));
  Run(state, [&](po&, const std::string& f) {
    std::string message;
    ExportProgress progress(f + ".dat");
    return Write(scene, f + ".dat", message, &progress);
  });
  double points = 0.0;
  for (size_t r = 1; r < scene.Rows.size(); ++r) points += static_cast<double>(scene.Rows[r].Points.size());
  state.counters["points"] = points;
}
void BM_FenceSliceXyz(benchmark::State& state) { RunFence(state, WriteSliceXyz); }
void BM_FenceXyzDatabase(benchmark::State& state) { RunFence(state, WriteXyzDatabase); }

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
BENCHMARK(BM_ModelSectionGrid)->Apply(Sizes);
BENCHMARK(BM_Mod1d)->Apply(Sizes);
BENCHMARK(BM_GeosoftModel)->Apply(Sizes);
BENCHMARK(BM_GridSectionXyzFile)->Apply(Sizes);
BENCHMARK(BM_GridSectionBlanking)->Apply(Sizes);
BENCHMARK(BM_GridSectionXyz)->Apply(Sizes);
BENCHMARK(BM_PlanSectionXyzFile)->Apply(Sizes);
BENCHMARK(BM_PlanSectionBlanking)->Apply(Sizes);
BENCHMARK(BM_PlanSectionXyz)->Apply(Sizes);
BENCHMARK(BM_FenceSliceXyz)->Apply(Sizes);
BENCHMARK(BM_FenceXyzDatabase)->Apply(Sizes);

// The pseudo-section is a widget: an application on the offscreen platform.
int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

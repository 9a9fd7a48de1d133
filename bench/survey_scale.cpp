// Surveys of 1,000, 10,000 and 50,000 stations made by the program's own
// example maker (the example's set-ups repeated along the lines, curves from
// our forward model with seeded noise): opening a file headless and in the
// main window, saving the project (the project file alone, and the whole
// save as the user makes it, field data and project), opening a second file and reopening the
// saved project in the window, telling a changed project from the one opened, each redraw
// (model section, pseudo-section, plan map) and the 3D fence's geometry. Every figure comes with the peak memory of its runs
// ("peak_MB": the process's resident high-water mark, reset before each
// benchmark) and, from the second size on, the growth exponent against the
// size before ("exponent": log of the time ratio over log of the size
// ratio; 1 is linear); the section redraws also with the processor time of
// all the process's threads per redraw ("cpu_all_ms").
//
// The sections are drawn from one line of n stations (as a long line shows
// them), opened from a file made once into the system's temporary folder and
// kept there; the plan map and the fence from ten lines of n / 10 stations
// made in memory.
// Run the 50,000 cases alone with --benchmark_filter=/50000; CI runs no
// benchmark.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <chrono>
#include <ctime>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "app/file_formats.h"
#include "app/main_window.h"
#include "app/project_changes.h"
#include "bench_support.h"
#include "survey_on_lines.h"
#include "charts/view_refresh.h"
#include "core/globals.h"
#include "core/project_file_writer.h"
#include "core/project_state.h"
#include "fence/fence_scene.h"
#include "import/example_survey.h"
#include "import/import_dispatcher.h"
#include "maps/ui/plan_map_window.h"
#include "maps/ui/survey_lines_window.h"
#include "sections/ui/model_section.h"
#include "sections/ui/pseudo_section.h"

namespace fs = std::filesystem;

namespace {

AnswerNoPrompt gPrompt;
const int kSizes[] = {1000, 10000, 50000};

// The example survey of n stations on the given number of lines, made once.
std::string SurveyFile(int n, int lines) {
  const fs::path dir = fs::temp_directory_path() / "qorv-bench-surveys";
  fs::create_directories(dir);
  const fs::path path = dir / ("example_" + std::to_string(n) + "_" + std::to_string(lines) + ".tdf");
  if (fs::exists(path)) return path.string();
  const fs::path partial = path.string() + ".part";
  std::string message;
  ExampleSurveySize size;
  size.Stations = n;
  size.Lines = lines;
  if (!WriteExampleSurvey(QORV_EXAMPLE_FILE, size, partial.string(), &message)) return {};
  fs::rename(partial, path);
  return path.string();
}

// Resident high-water mark of the process in megabytes, and its reset.
double PeakMegabytes() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  return 0.0;
}
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Processor time of all the process's threads in seconds: the sections
// paint on threads of Qt's pool too, and on a loaded machine the wall-clock
// time says little about the work.
double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Mean time per run of each benchmark and size, for the growth exponent.
std::map<std::string, std::map<int, double>>& Timings() {
  static std::map<std::string, std::map<int, double>> t;
  return t;
}

// Runs the body, which returns the wall-clock seconds of the work it times
// (the benchmark's time), then reports peak memory and the growth exponent
// against the next smaller size.
template <typename Body>
void Measure(benchmark::State& state, const std::string& name, int n, Body&& body) {
  ResetPeak();
  double total = 0.0;
  int runs = 0;
  for (auto _ : state) {
    const double seconds = body();
    state.SetIterationTime(seconds);
    total += seconds;
    ++runs;
  }
  state.counters["peak_MB"] = PeakMegabytes();
  auto& mine = Timings()[name];
  if (runs > 0) mine[n] = total / runs;
  auto it = mine.find(n);
  if (it != mine.end() && it != mine.begin()) {
    const auto prev = std::prev(it);
    state.counters["exponent"] = std::log(it->second / prev->second) / std::log(double(n) / prev->first);
  }
}

bool OpenHeadless(const std::string& file, po& target) {
  ImportRequest q;
  q.FormatCode = 0;
  q.FileName = file;
  q.Files = {file};
  q.TempFolder = BenchWorkFolder("survey_scale").string();
  q.Ask = &gPrompt;
  return ImportDataFile(q, target);
}

// The main window with a file opened, as the user opens it; seconds: the
// time of the open alone.
std::unique_ptr<TMainForm> OpenWindow(const std::string& file, double* seconds = nullptr) {
  Project = po{};
  auto w = std::make_unique<TMainForm>(std::vector<std::string>{"qorvtem1d"});
  InstallPrompt(&gPrompt);
  w->resize(1600, 1000);
  w->show();
  w->Timer1Timer();
  QApplication::processEvents();
  const double s = SecondsOf([&] {
    w->OpenChosenFiles({QString::fromStdString(file)}, 1);
    QApplication::processEvents();
  });
  if (seconds) *seconds = s;
  return w;
}

// The one main window of the process (the views hang on the global project)
// and the size of the survey it shows (-1 none).
std::unique_ptr<TMainForm> gWindow;
int gWindowSize = -1;

void CloseWindow() {
  gWindow.reset();
  gWindowSize = -1;
  Project = po{};
}

void BM_OpenHeadless(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::string file = SurveyFile(n, 1);
  CloseWindow();  // the peak is the open's own
  InstallPrompt(&gPrompt);
  Measure(state, "open_headless", n, [&] {
    po target;
    return SecondsOf([&] { benchmark::DoNotOptimize(OpenHeadless(file, target)); });
  });
}

void BM_OpenInWindow(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::string file = SurveyFile(n, 1);
  Measure(state, "open_window", n, [&] {
    CloseWindow();
    double seconds = 0.0;
    gWindow = OpenWindow(file, &seconds);
    gWindowSize = n;
    return seconds;
  });
}

// The window with the one-line survey open, kept for the section redraws.
TMainForm& WindowWith(int n) {
  if (gWindowSize != n) {
    CloseWindow();
    gWindow = OpenWindow(SurveyFile(n, 1));
    gWindowSize = n;
  }
  return *gWindow;
}

// What telling a changed project from the one opened costs: the reference
// fingerprint (the project copied and encoded as a save writes it) and the
// digest the window takes on opening and saving (the stations hashed in
// place).
void BM_ChangeFingerprint(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  WindowWith(n);
  Measure(state, "change_fingerprint", n,
          [&] { return SecondsOf([&] { benchmark::DoNotOptimize(ProjectContentFingerprint(Project)); }); });
}

void BM_ChangeDigest(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  WindowWith(n);
  Measure(state, "change_digest", n,
          [&] { return SecondsOf([&] { benchmark::DoNotOptimize(ProjectContentDigest(Project)); }); });
}

void BM_ModelSectionRedraw(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  WindowWith(n);
  TModelSection* section = Project.ModelSection;
  if (!section) {
    state.SkipWithError("no model section in the layout");
    return;
  }
  section->resize(1600, 500);
  QImage image(1600, 500, QImage::Format_ARGB32_Premultiplied);
  double cpu = 0.0;
  Measure(state, "model_section", n, [&] {
    const double cpu0 = ProcessCpuSeconds();
    const double seconds = SecondsOf([&] {
    section->RedrawImage();
    QPainter painter(&image);
    section->Draw(painter, image.rect());
    painter.end();
    benchmark::DoNotOptimize(image.bits());
    });
    cpu += ProcessCpuSeconds() - cpu0;
    return seconds;
  });
  // All threads' processor time per redraw.
  state.counters["cpu_all_ms"] = 1000.0 * cpu / std::max<double>(1.0, static_cast<double>(state.iterations()));
}

void BM_PseudoSectionRedraw(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  WindowWith(n);
  TPseudoSection* section = Project.PseudoSections[0];
  if (!section) {
    state.SkipWithError("no pseudo-section in the layout");
    return;
  }
  section->resize(1600, 500);
  QImage image(1600, 500, QImage::Format_ARGB32_Premultiplied);
  double cpu = 0.0;
  Measure(state, "pseudo_section", n, [&] {
    const double cpu0 = ProcessCpuSeconds();
    const double seconds = SecondsOf([&] {
    FillPseudoSection(Project, section->DataIndex, -1, section->CurveMode);
    QPainter painter(&image);
    section->Draw(painter, image.rect());
    painter.end();
    benchmark::DoNotOptimize(image.bits());
    });
    cpu += ProcessCpuSeconds() - cpu0;
    return seconds;
  });
  // All threads' processor time per redraw.
  state.counters["cpu_all_ms"] = 1000.0 * cpu / std::max<double>(1.0, static_cast<double>(state.iterations()));
}

// The ten-line survey made in memory, kept for the plan map and the fence.
po& SurveyWith(int n) {
  static po project;
  static int made = -1;
  if (made != n) {
    project = po{};
    InstallPrompt(&gPrompt);
    MakeSurveyOnTenLines(n, project);
    made = n;
  }
  return project;
}

void BM_PlanMapRedraw(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  po& project = SurveyWith(n);
  Tplfrm map;
  map.Proj = &project;
  map.PseudoSection1->resize(1600, 1000);
  map.FormShow();
  QImage image(1600, 1000, QImage::Format_ARGB32_Premultiplied);
  // The window shows its map as it opens; a redraw is what the user asks for
  // afterwards. The first paint (the chart laid out, the contour picture
  // turned into the image that later paints copy) is not part of it: with one
  // run of the largest size it would be all that is timed.
  {
    QPainter painter(&image);
    map.PseudoSection1->Draw(painter, image.rect());
  }
  Measure(state, "plan_map", n, [&] {
    return SecondsOf([&] {
    map.DrawPlanMap();
    QPainter painter(&image);
    map.PseudoSection1->Draw(painter, image.rect());
    painter.end();
    benchmark::DoNotOptimize(image.bits());
    });
  });
}

void BM_FenceGeometry(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  po& project = SurveyWith(n);
  int slicePoints = 0;
  Measure(state, "fence_geometry", n, [&] {
    FenceScene scene;
    // The slice 30 m below the survey's surface (212 m), through the conductor.
    scene.SliceLevelText = "182";
    return SecondsOf([&] {
      scene.FillFromProject(project);
      scene.RebuildAll();
      slicePoints = scene.SliceCutCount();
      benchmark::DoNotOptimize(scene.Rows.data());
    });
  });
  state.counters["slice_points"] = slicePoints;
}

// The project file of the one-line survey of n stations, as the window saves it.
std::string ProjectFileOf(int n) {
  return (BenchWorkFolder("survey_scale") / ("survey_" + std::to_string(n) + ".tdp")).string();
}

// Saving the project of the window (the project file alone, written in
// pieces while it is encoded).
void BM_SaveProject(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  WindowWith(n);
  const std::string file = ProjectFileOf(n);
  bool saved = true;
  Measure(state, "save_project", n, [&] {
    return SecondsOf([&] { saved = SaveProjectFile(file, true, Project) && saved; });
  });
  if (!saved) state.SkipWithError("the save failed");
  std::error_code ec;
  state.counters["file_MB"] = static_cast<double>(fs::file_size(file, ec)) / 1048576.0;
}

// The whole save as the user makes it with File > Save and "project with
// data": the field-data file and then the project file beside it, each
// written in pieces with its progress shown (the window's status bar and
// Stop polled), through the window's own save.
void BM_SaveWhole(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  TMainForm& w = WindowWith(n);
  const std::vector<int> offered = w.OfferedSaveFormats();
  int filter = 0;
  for (size_t k = 0; k < offered.size() && filter == 0; ++k)
    if (AllSaveFormats()[static_cast<size_t>(offered[k])].Target == SaveTarget::ProjectWithData)
      filter = static_cast<int>(k) + 1;
  if (filter == 0) {
    state.SkipWithError("no project-with-data save offered");
    return;
  }
  const fs::path base = BenchWorkFolder("survey_scale") / ("whole_" + std::to_string(n));
  bool saved = true;
  Measure(state, "save_whole", n, [&] {
    return SecondsOf([&] { saved = w.SaveChosen(QString::fromStdString(base.string()), filter) && saved; });
  });
  if (!saved) state.SkipWithError("the save failed");
  std::error_code ec;
  state.counters["file_MB"] = static_cast<double>(fs::file_size(base.string() + ".tdf", ec) +
                                                  fs::file_size(base.string() + ".tdp", ec)) /
                              1048576.0;
}

// Opening a second field-data file of the same size in the window that
// shows a survey: the open survey is replaced.
void BM_OpenSecondFile(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::string file = SurveyFile(n, 1);
  TMainForm& w = WindowWith(n);
  Measure(state, "open_second", n, [&] {
    return SecondsOf([&] {
      w.OpenChosenFiles({QString::fromStdString(file)}, 1);
      QApplication::processEvents();
    });
  });
}

// Opening the saved project again in the window that shows it.
void BM_ReopenProject(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  TMainForm& w = WindowWith(n);
  const std::string file = ProjectFileOf(n);
  if (!fs::exists(file) && !SaveProjectFile(file, true, Project)) {
    state.SkipWithError("the project could not be saved");
    return;
  }
  bool opened = true;
  Measure(state, "reopen_project", n, [&] {
    return SecondsOf([&] {
      opened = w.OpenRecent(QString::fromStdString(file)) && opened;
      QApplication::processEvents();
    });
  });
  if (!opened) state.SkipWithError("the project did not open");
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  BenchWorkFolder("survey_scale");
  // A file of several lines opens without the survey-lines dialog waiting.
  TFormsurv::ModalRun = [](TFormsurv& w) { return w.Finish(w.BoundLines()); };
  // Size by size, so that each size's window and survey are made once.
  for (int n : kSizes) {
    const int reps = n >= 50000 ? 1 : 3;
    benchmark::RegisterBenchmark("BM_OpenHeadless", BM_OpenHeadless)
        ->Arg(n)->Iterations(reps)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_OpenInWindow", BM_OpenInWindow)
        ->Arg(n)->Iterations(reps)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_ChangeFingerprint", BM_ChangeFingerprint)
        ->Arg(n)->Iterations(reps)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_ChangeDigest", BM_ChangeDigest)
        ->Arg(n)->Iterations(reps)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_ModelSectionRedraw", BM_ModelSectionRedraw)
        ->Arg(n)->Iterations(reps)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_PseudoSectionRedraw", BM_PseudoSectionRedraw)
        ->Arg(n)->Iterations(reps)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_PlanMapRedraw", BM_PlanMapRedraw)
        ->Arg(n)->Iterations(reps)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_FenceGeometry", BM_FenceGeometry)
        ->Arg(n)->Iterations(reps)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_SaveProject", BM_SaveProject)
        ->Arg(n)->Iterations(reps)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_SaveWhole", BM_SaveWhole)
        ->Arg(n)->Iterations(reps)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_OpenSecondFile", BM_OpenSecondFile)
        ->Arg(n)->Iterations(reps)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_ReopenProject", BM_ReopenProject)
        ->Arg(n)->Iterations(reps)->UseManualTime()->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  CloseWindow();
  benchmark::Shutdown();
  return 0;
}

// Opening a large field-data file: the headless import (read, install, start
// models and first responses) against the same file opened in the main
// window offscreen, which adds the line set-up, the charts and the sections.
// The counter "window/headless" is the ratio of the two in the same run.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <chrono>
#include <filesystem>
#include <string>

#include "app/main_window.h"
#include "bench_support.h"
#include "core/field_data_file.h"
#include "core/file_types.h"
#include "core/globals.h"
#include "core/project_state.h"
#include "core/prompt.h"
#include "core/settings.h"
#include "import/import_dispatcher.h"

namespace fs = std::filesystem;

namespace {

AnswerNoPrompt gPrompt;

const fs::path& WorkDir() { return BenchWorkFolder("opening"); }

// One straight line of n stations, 50 m apart, copied from the example.
std::string LineFile(int n) {
  const std::string path = (WorkDir() / ("line" + std::to_string(n) + ".tdf")).string();
  if (fs::exists(path)) return path;
  po example;
  std::string message;
  if (!ReadTdfFiles(QORV_EXAMPLE_FILE, example, &message)) return {};
  po big = example;
  auto& out = big.Profile.Stations.vec();
  const auto& in = example.Profile.Stations.vec();
  out.clear();
  for (int i = 0; i < n; ++i) {
    StationData s = in[static_cast<size_t>(i) % in.size()];
    s.X = 50.0 * i;
    s.Y = 0.0;
    s.Position = 50.0 * i;
    out.push_back(s);
  }
  WriteTdfFile(path, big, true, &message);
  return path;
}

// The headless import of a field-data file into a fresh project.
bool OpenHeadless(const std::string& file) {
  po target;
  ImportRequest q;
  q.FormatCode = 0;
  q.FileName = file;
  q.Files = {file};
  q.TempFolder = WorkDir().string();
  q.Ask = &gPrompt;
  return ImportDataFile(q, target);
}

void BM_OpenHeadless(benchmark::State& state) {
  const std::string file = LineFile(static_cast<int>(state.range(0)));
  InstallPrompt(&gPrompt);
  for (auto _ : state) benchmark::DoNotOptimize(OpenHeadless(file));
}

void BM_OpenInWindow(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::string file = LineFile(n);
  InstallPrompt(&gPrompt);
  // The same file headless, timed in this run for the ratio.
  double headless = 0;
  {
    const auto t0 = std::chrono::steady_clock::now();
    OpenHeadless(file);
    headless = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  double window = 0;
  int runs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Project = po{};
    auto w = std::make_unique<TMainForm>(std::vector<std::string>{"qorvtem1d"});
    InstallPrompt(&gPrompt);
    w->resize(1400, 900);
    w->show();
    w->Timer1Timer();
    QApplication::processEvents();
    state.ResumeTiming();
    const auto t0 = std::chrono::steady_clock::now();
    w->OpenChosenFiles({QString::fromStdString(file)}, 1);
    QApplication::processEvents();
    window += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    ++runs;
    state.PauseTiming();
    w.reset();
    state.ResumeTiming();
  }
  state.counters["window/headless"] = runs > 0 && headless > 0 ? window / runs / headless : 0;
}

BENCHMARK(BM_OpenHeadless)->Arg(16)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenInWindow)->Arg(16)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

// Line runs of the example in the main window (offscreen) against the same
// runs headless: the station inversion from the first station to the end
// ("To end") and the quasi-2D inversion ("Pseudo 2D"). Each benchmark times
// the headless run and the window run in the same process and reports the
// counter "window/headless", the ratio of the two.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <chrono>
#include <functional>
#include <string>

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
#include "inversion/inversion_drivers.h"
#include "inversion/quasi2d_inversion.h"
#include "maps/ui/coordinates_dialog.h"
#include "maps/ui/survey_lines_window.h"

namespace {

// Answers "No" to keeping unsaved changes and "Yes" to going on after a big misfit.
class QuietPrompt : public Prompt {
 public:
  std::optional<bool> AskYesNoCancel(const std::string&) override { return false; }
  bool AskYesNo(const std::string& text, bool) override { return text.find("Continue") != std::string::npos; }
  void ShowMessage(const std::string&) override {}
};
QuietPrompt gPrompt;

// Opens the example in a fresh main window, runs `headless` over a copy of
// the opened project with the window's views and progress taken away (same
// settings, same start models), then `window` through the window's command,
// and reports both times and their ratio.
void RunBoth(benchmark::State& state, const std::function<void(TMainForm&)>& window,
             const std::function<void(po&)>& headless) {
  BenchWorkFolder("linerun");
  InstallPrompt(&gPrompt);
  // The survey-lines editor and the stations' table an import may show are
  // taken as shown.
  TFormsurv::ModalRun = [](TFormsurv& w) { return w.Finish(w.BoundLines()); };
  Tcrdfrm::ModalRun = [](Tcrdfrm&) {};
  double inWindow = 0, alone = 0;
  int runs = 0;
  for (auto _ : state) {
    state.PauseTiming();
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

BENCHMARK(BM_ToEnd)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Pseudo2D)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

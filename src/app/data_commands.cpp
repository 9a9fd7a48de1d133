#include "app/data_commands.h"

#include <QAction>
#include <QMenu>

#include "app/data_processing.h"
#include "app/edit_data_dialog.h"
#include "app/main_window.h"
#include "app/smoothing_dialog.h"
#include "charts/multi_curve_plot.h"
#include "core/command_failure.h"
#include "core/globals.h"
#include "core/number_text.h"
#include "core/project_state.h"
#include "core/prompt.h"
#include "core/services.h"

void ConnectDataProcessingCommands(TMainForm& w) {
  auto on = [&w](const char* name, auto&& fn) {
    if (QAction* a = w.Action(name)) QObject::connect(a, &QAction::triggered, &w, fn);
  };
  // Long runs disable every other command; Esc or Stop ends them. One that
  // fails part way leaves the stations as they were before it.
  auto running = [&w](auto&& fn) {
    return [&w, fn] {
      RunGuardedCommand("The data processing", Project, [&] {
        TMainForm::ComputationRun run(w);
        fn();
      });
    };
  };
  on("Denoisedata1", [&w] { SmoothDataCommand(Project, &w); });
  on("N2Dsmoothing1", running([] {
       if (TimeDomain) {
         SmoothAllStations(Project, 1, 10.0);
       } else {
         if (CurrentPrompt().AskYesNo("Smooth phase data", true)) SmoothAllStations(Project, 1, 10.0);
         if (CurrentPrompt().AskYesNo("Smooth magnitude data", true)) SmoothAllStations(Project, 0, 10.0);
       }
     }));
  on("N2Dsmoothing2", running([] { Smooth2DAllStations(Project); }));
  on("Setabsolutedata1", [] { SetPositiveData(Project); });
  on("Multiplydatato11", [] { NegateData(Project); });
  QAction* ddWeights = w.Action("DDsetsweights1");
  if (ddWeights) ddWeights->setCheckable(true);
  on("Deepdenoising1", running([ddWeights] {
       if (!Project.Profile.Lines.empty()) DeepDenoise(Project, ddWeights && ddWeights->isChecked());
     }));
  on("Setnoiselevel1", [] {
    if (Project.CurrentStation < 0 || Project.CurrentStation >= static_cast<int>(Project.Profile.Stations.size()))
      return;
    const auto a = CurrentPrompt().InputText("set noise level", "", "1");
    if (!a) return;
    // A text that is no number is no level: the weights stay as they are.
    const double level = StrToFloatOrMissing(*a, false, 0, 0);
    if (level != MissingValue) SetNoiseWeights(Project, Project.CurrentStation, true, level);
  });
  if (QAction* a = w.Action("Fixednoiselevel1")) {
    a->setCheckable(true);
    a->setChecked(MenuChecks.FixedNoiseLevel);
    // The check mark follows the project (its file keeps the state).
    QObject::connect(w.Menu("Dataoperations1"), &QMenu::aboutToShow, a,
                     [a] { a->setChecked(MenuChecks.FixedNoiseLevel); });
    QObject::connect(a, &QAction::triggered, &w, [](bool checked) { MinLogDecadeCommand(checked); });
  }
  on("tooriginaldata1", [] { ToOriginalData(Project); });
  // The curves plot's "Edit data" opens the dialog of this program.
  TMultiCurvePlot::EditDataHook = [](TMultiCurvePlot& plot) { EditPlotCurve(plot); };
  on("Standartroaformula1", [] { RecalcLineAppRes(Project); });
}

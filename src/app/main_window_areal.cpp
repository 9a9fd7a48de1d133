// The main window's plan map and the windows of imported 2D models.

#include <QAction>
#include <QFileDialog>
#include <QLabel>

#include "app/main_window.h"
#include "charts/ini_chart_store.h"
#include "core/ares_filter.h"
#include "core/globals.h"
#include "core/project_state.h"
#include "core/prompt.h"
#include "editors/ui/model2d_window.h"
#include "maps/ui/plan_map_window.h"

void TMainForm::ConnectArealCommands() {
  connect(Action("Planedata1"), &QAction::triggered, this, [this] { ShowPlanMap(); });
  connect(Action("LoadMOD2Dmodel1"), &QAction::triggered, this, [this] { LoadMod2DModelCommand(); });
}

Tplfrm* TMainForm::PlanMap() {
  if (!planMap_) {
    planMap_ = new Tplfrm(this);
    planMap_->SettingsStore = &ProgramChartStore();
    planMap_->OnStatusText = [this](const QString& text) {
      if (QLabel* l = StatusPanel(1)) l->setText(text);
    };
  }
  return planMap_;
}

void TMainForm::ShowPlanMap() {
  if (Project.Profile.AllStations.empty()) return;
  // The map reads the full station set: the line's edits go there first.
  StoreCurrentLine(Project);
  // Frequency-domain data with an apparent-resistivity filter: the map's
  // first data kind is the filter's apparent resistivity while it is open.
  const bool appRes = !TimeDomain && !AresFilter.Responses.empty();
  const std::string firstKind = DataKindNames[0];
  auto swapAppRes = [] {
    for (StationData& s : Project.Profile.AllStations)
      if (!s.AppResData.empty()) std::swap(s.Data[0], s.AppResData);
  };
  if (appRes) {
    DataKindNames[0] = "Apparent resistivity";
    swapAppRes();
  }
  PlanMap()->ShowModal();
  if (appRes) {
    swapAppRes();
    DataKindNames[0] = firstKind;
  }
}

void TMainForm::LoadMod2DModelCommand() {
  const QString name = QFileDialog::getOpenFileName(this, QString(), QString(), "Import model (*.mod2d *.lay)");
  if (!name.isEmpty()) LoadMod2DModelChosen(name);
}

std::vector<TImpform*> TMainForm::LoadMod2DModelChosen(const QString& fileName) {
  std::string message;
  std::vector<TImpform*> windows = OpenImportedModel(fileName, this, message);
  if (windows.empty() && !message.empty()) CurrentPrompt().ShowMessage(message);
  return windows;
}

// The main window's station set-up command ("Sounding settings" and its
// toolbar button), the "Invert re/im" switch, and the VES and MT data
// commands: loading soundings with the confirmation of their positions,
// removing them and the joint-inversion switches.

#include <QAction>
#include <QDockWidget>
#include <QFileDialog>
#include <QMenu>
#include <QTableWidget>

#include "app/main_window.h"
#include "app/station_params_dialog.h"
#include "app/stations_positions_window.h"
#include "app/table_cells.h"
#include "charts/ves_mt_plots.h"
#include "core/globals.h"
#include "core/project_state.h"
#include "core/prompt.h"
#include "core/services.h"
#include "forward/aux_soundings.h"
#include "forward/station_setup.h"

void TMainForm::ConnectStationCommands() {
  stationDialog_ = new Tlpfrm(this);
  auto on = [this](const char* name, auto&& fn) { connect(Action(name), &QAction::triggered, this, fn); };
  on("Loopsconfiguration1", [this] { StationSettings(); });
  on("abcToolbarButton16", [this] { StationSettings(); });

  on("LoadVESdata1", [this] {
    const QString f = QFileDialog::getOpenFileName(this, "Load VES data");
    if (!f.isEmpty()) LoadVesChosen(f);
  });
  on("LoadMTdata1", [this] {
    const QString f = QFileDialog::getOpenFileName(this, "Load MT data");
    if (!f.isEmpty()) LoadMtChosen(f);
  });
  on("LoadMDFdata1", [this] {
    const QString f = QFileDialog::getOpenFileName(this, "Load MDF data", QString(), "MDF/M2D data files (*.mdf *.m2d)");
    if (!f.isEmpty()) LoadMdfChosen(f);
  });
  on("RemoveVESdata1", [this] { RemoveAuxData(true); });
  on("RemoveMTdata1", [this] { RemoveAuxData(false); });

  // The joint-inversion switches show the globals the inversion reads.
  for (auto [name, flag] : {std::pair{"JointinversionVES1", &JointInversionVES},
                            std::pair{"JointinversionMT1", &JointInversionMT}}) {
    Action(name)->setCheckable(true);
    Action(name)->setChecked(*flag);
    on(name, [flag](bool checked) { *flag = checked; });
  }
  for (const char* menu : {"VESdata1", "MTdata1"})
    connect(Menu(menu), &QMenu::aboutToShow, this, [this] {
      Action("JointinversionVES1")->setChecked(JointInversionVES);
      Action("JointinversionMT1")->setChecked(JointInversionMT);
    });

  Action("Invertreim1")->setCheckable(true);
  on("Invertreim1", [](bool checked) { MenuChecks.InvertReIm = checked; });
}

void TMainForm::StationSettings() {
  if (Project.Profile.Stations.empty() || !stationDialog_->LoadFromProject(Project)) return;
  if (stationDialog_->exec() == QDialog::Accepted) StationSettingsClosed();
}

void TMainForm::StationSettingsClosed() {
  RebuildLineElevations(Project);
  CurrentViews().RefreshCurves(Project);
  CurrentViews().RefreshSections(Project);
  CurrentViews().ShowStation(Project, Project.CurrentStation, true);
}

bool TMainForm::ConfirmSoundings(std::vector<typest>& list) {
  QTableWidget* grid = stationsPositions_->AdvStringGrid1;
  grid->clearContents();
  grid->setRowCount(static_cast<int>(list.size()));
  for (int i = 0; i < static_cast<int>(list.size()); ++i) {
    SetCellText(grid, i, 0, QString::number(i + 1));
    grid->item(i, 0)->setFlags(Qt::ItemIsEnabled);
    SetCellText(grid, i, 1, QString::number(i + 1));
    SetCellText(grid, i, 2, QString::fromStdString(SoundingPositionText(list[i].Position)));
    SetCellText(grid, i, 3, QString());
    grid->item(i, 3)->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    grid->item(i, 3)->setCheckState(Qt::Checked);
  }
  stationsPositions_->exec();
  std::vector<std::string> positions;
  std::vector<bool> use;
  for (int i = 0; i < grid->rowCount(); ++i) {
    positions.push_back(CellText(grid, i, 2).toStdString());
    use.push_back(!grid->item(i, 3) || grid->item(i, 3)->checkState() == Qt::Checked);
  }
  ApplyConfirmation(list, positions, use);
  return !list.empty();
}

void TMainForm::ShowAuxPlot(bool Ves) {
  (Ves ? vesDock_ : mtDock_)->show();
  if (Project.CurrentStation >= 0)
    CurrentViews().RecalcStation(Project, Project.CurrentStation, true, true, false, true);
  if (!Ves && MtPlotChart) MtPlotChart->Repaint();
}

bool TMainForm::LoadVesChosen(const QString& fileName) { return LoadSoundingsChosen(fileName, true); }

bool TMainForm::LoadMtChosen(const QString& fileName) { return LoadSoundingsChosen(fileName, false); }

bool TMainForm::LoadSoundingsChosen(const QString& fileName, bool Ves) {
  SoundingList list;
  std::string message;
  const std::string file = fileName.toStdString();
  if (!(Ves ? ReadVesSoundings(file, list, message) : ReadMtSoundings(file, list, message))) {
    CurrentPrompt().ShowMessage(message);
    return false;
  }
  if (!ConfirmSoundings(list)) return false;
  if ((Ves ? AssignVesSoundings(Project, list) : AssignMtSoundings(Project, list)) == 0) return false;
  ShowAuxPlot(Ves);
  return true;
}

bool TMainForm::LoadMdfChosen(const QString& fileName) {
  std::string message;
  if (!LoadMdfData(Project, fileName.toStdString(), message)) {
    CurrentPrompt().ShowMessage(message);
    return false;
  }
  ShowAuxPlot(false);
  return true;
}

void TMainForm::RemoveAuxData(bool Ves) {
  auto& st = Project.Profile.Stations;
  if (Project.CurrentStation < 0 || Project.CurrentStation >= static_cast<int>(st.size())) return;
  if (Ves)
    st[Project.CurrentStation].Ves.clear();
  else
    st[Project.CurrentStation].Mt.clear();
  CurrentViews().RecalcStation(Project, Project.CurrentStation, true, true, false, true);
}

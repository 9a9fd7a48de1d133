// The main window's model exchange commands: the MOD1D export and the
// build-in of MOD1D and MOD2D models, the Geosoft table of the line's
// models, the lateral smoothing of the line's models, and the opening
// handler of the "Invert&&apriori" menu.

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <filesystem>

#include "app/main_window.h"
#include "core/export_progress.h"
#include "core/geosoft_model.h"
#include "core/globals.h"
#include "core/mod1d_file.h"
#include "core/mod2d_file.h"
#include "core/model_resampling.h"
#include "core/project_state.h"
#include "core/prompt.h"
#include "core/services.h"

void TMainForm::ConnectExchangeCommands() {
  auto on = [this](const char* name, auto&& fn) { connect(Action(name), &QAction::triggered, this, fn); };
  on("N1Dmodels1", [this] { ExportMod1DCommand(); });
  on("LoadMOD1D2D1", [this] { BuildInModelCommand(); });
  on("Geosoftmodel1", [this] { ExportGeosoftCommand(); });
  on("Smoothmodel1", [this] { SmoothCurrentModel(); });
  connect(Menu("Inversesettings1"), &QMenu::aboutToShow, this, [this] { UpdateInverseSettingsMenu(); });
}

void TMainForm::ExportMod1DCommand() {
  if (Project.Profile.Lines.empty()) return;
  const QString name = QFileDialog::getSaveFileName(this, QString(), QString(), "MOD1d files (*.mod1d)");
  if (!name.isEmpty()) ExportMod1DChosen(name);
}

bool TMainForm::ExportMod1DChosen(const QString& fileName) {
  if (Project.Profile.Lines.empty()) return false;
  const QFileInfo info(fileName);
  const QString name = info.dir().filePath(info.completeBaseName() + ".mod1d");
  std::string message;
  bool ok = false, stopped = false;
  {
    // A long line takes a while: progress in the status bar, Stop or Esc
    // end it with no file written.
    ExportProgress progress(name.toStdString());
    ok = ExportMod1D(name.toStdString(), Project, &message, &progress);
    stopped = progress.Stopped();
  }
  if (!ok && !message.empty())
    CurrentPrompt().ShowMessage(stopped ? message : "Cannot write " + name.toStdString() + ": " + message);
  return ok;
}

void TMainForm::BuildInModelCommand() {
  if (Project.Profile.Lines.empty()) return;
  const QString name =
      QFileDialog::getOpenFileName(this, QString(), QString(), "MOD1D/MOD2D file (*.mod1d *.mod2d)");
  if (!name.isEmpty()) BuildInModelChosen(name);
}

void TMainForm::BuildInModelChosen(const QString& fileName) {
  if (Project.Profile.Lines.empty()) return;
  const QString ext = QFileInfo(fileName).suffix().toLower();
  if (ext.contains("mod2d"))
    BuildInMod2D(fileName.toStdString(), Project);
  else if (ext.contains("mod1d"))
    ImportMod1D(fileName.toStdString(), Project);
}

void TMainForm::ExportGeosoftCommand() {
  if (Project.Profile.Stations.empty()) return;
  const QString name = QFileDialog::getSaveFileName(this, QString(), QString(), "DAT files (*.dat)");
  if (!name.isEmpty()) ExportGeosoftChosen(name);
}

bool TMainForm::ExportGeosoftChosen(const QString& fileName) {
  std::string message, written;
  bool ok = false, stopped = false;
  {
    ExportProgress progress(std::filesystem::path(fileName.toStdString()).replace_extension(".dat").string());
    ok = ExportGeosoftModel(fileName.toStdString(), Project, &written, &message, &progress);
    stopped = progress.Stopped();
  }
  if (!ok) CurrentPrompt().ShowMessage(stopped ? message : "Cannot write " + fileName.toStdString() + ": " + message);
  return ok;
}

void TMainForm::SmoothCurrentModel() {
  if (Project.Profile.Lines.empty()) return;
  SmoothStationModels(Project);
}

void TMainForm::UpdateInverseSettingsMenu() {
  // Real and imaginary parts exist in the frequency domain only; the check
  // follows the switch the inversion reads.
  QAction* reIm = Action("Invertreim1");
  reIm->setVisible(!TimeDomain);
  reIm->setChecked(MenuChecks.InvertReIm);
  MenuChecks.InvertReImVisible = !TimeDomain;
  Action("Linearphase1")->setText(MenuChecks.InvertReIm ? "Use linear norm" : "Use linear phase");
}

// The main window's start-model commands (setup window "Start model" page),
// the apparent-resistivity filter commands of the "Digital filter/app.res"
// menu, the boundaries file and the buffer window.

#include <QAction>
#include <QCursor>
#include <QFileDialog>
#include <QMenu>
#include <QToolBar>

#include "app/main_window.h"
#include "app/setup_window.h"
#include "charts/buffer_models_window.h"
#include "charts/section_hosts.h"
#include "charts/start_model_window.h"
#include "charts/view_state.h"
#include "core/ares_filter.h"
#include "core/globals.h"
#include "core/project_state.h"
#include "core/prompt.h"
#include "core/services.h"
#include "core/settings.h"
#include "forward/app_res.h"
#include "forward/app_res_filter.h"
#include "inversion/boundary_start_model.h"
#include "inversion/start_model.h"
#include "inversion/start_model_average.h"
#include "inversion/view_inputs.h"
#include "sections/boundary_file.h"
#include "sections/ui/model_section.h"
#include "sections/ui/section_common.h"

namespace {
void BuildAutoStartModel(StationData& s) {
  AutoStartModel(s, ForwardModelDefaultDivideType, ForwardModelDefaultParamType,
                 ForwardModelDefaultDimensionIndex, ForwardModelDefaultLayerNumb,
                 ForwardModelDefaultThicknessKoeff, ForwardModelDefaultParamKoeff);
}

}  // namespace

void TMainForm::ConnectStartModelCommands() {
  connect(setup_, &TSetupWindow::RebuildAllModelsClicked, this, [this] { RebuildAllModels(); });
  connect(setup_, &TSetupWindow::UserModelClicked, this, [this] { UserModel(); });
  auto on = [this](const char* name, auto&& fn) { connect(Action(name), &QAction::triggered, this, fn); };
  on("Open1", [this] { OpenBufferWindow(); });
  on("rustappresistivity1", [this] { CalculateAppResFilter(); });
  on("Calculateappresfilterwatertable1", [this] { CalculateAppResFilterWaterTable(); });
  on("forBfield1", [this] { ToggleForBField(); });
  on("DisplayappresinFD1", [this] { ToggleDisplayAppResInFD(); });
  on("Loadboundaries1", [this] { LoadBoundariesCommand(); });
  connect(Menu("Digitalfilter1"), &QMenu::aboutToShow, this, [this] { UpdateDigitalFilterMenu(); });

  // The boundaries tool window: its start-model button opens the geometry
  // menu on any mouse button.
  // A row of its own under the main toolbar: the chart windows give up one
  // toolbar height (and follow the area), not the width of the longest caption.
  boundariesTools_ = new QToolBar("Boundaries", this);
  boundariesTools_->setObjectName("abcToolWindow3");
  addToolBarBreak(Qt::TopToolBarArea);
  addToolBar(Qt::TopToolBarArea, boundariesTools_);
  boundariesTools_->hide();
  // The menu item shows the row and hides it again; its check mark follows
  // the row also when the row's own close is used.
  Action("Setboundaries1")->setCheckable(true);
  connect(boundariesTools_, &QToolBar::visibilityChanged, this,
          [this](bool visible) { Action("Setboundaries1")->setChecked(visible); });
  popupMenu3_ = new QMenu(this);
  popupMenu3_->setObjectName("PopupMenu3");
  const char* geometries[] = {"Boundaries geometry", "New geometry", "Current geometry"};
  for (int mode = 0; mode < 3; ++mode)
    connect(popupMenu3_->addAction(geometries[mode]), &QAction::triggered, this,
            [this, mode] { StartModelFromBoundaries(mode); });
  popupMenu3_->addSeparator();
  smoothHorizontally_ = popupMenu3_->addAction("Smooth horizontally");
  smoothHorizontally_->setCheckable(true);
  smoothHorizontally_->setChecked(true);
  on("Setboundaries1", [this] { ShowBoundariesToolWindow(); });
  BoundaryDrawing.Lines = &WindowInputs.Boundaries;
  auto tool = [this](const char* name, const char* text, const QString& hint, auto&& fn) {
    auto* a = new QAction(text, this);
    a->setObjectName(name);
    a->setToolTip(hint);
    connect(a, &QAction::triggered, this, fn);
    boundariesTools_->addAction(a);
    return a;
  };
  boundaryMode_ = tool("abcToolbarButton6", "Boundaries", "Enable/Disable adding boundaries mode",
                       [this] { ToggleBoundaryMode(); });
  boundaryMode_->setCheckable(true);
  addBoundary_ = tool("abcToolbarButton7", "Add",
                      "Add new boundary.\nUse left mouse button to add boundary node.\nRight button to close boundary.",
                      [this] { AddNewBoundary(); });
  addBoundary_->setCheckable(true);
  // A right click on the section ends the boundary: the button comes up.
  ViewSectionHost().OnBoundaryFinished = [this] { addBoundary_->setChecked(false); };
  tool("abcToolbarButton12", "Delete", "Delete boundary", [this] { DeleteBoundaries(); });
  tool("abcToolbarButton13", "Save", "Save boundaries to file", [this] {
    if (!BoundaryEditMode) return;
    const QString f = QFileDialog::getSaveFileName(this, "Save boundaries to file");
    if (!f.isEmpty()) SaveBoundariesTo(f);
  });
  tool("abcToolbarButton14", "Load", "Load boundaries from file", [this] {
    if (!BoundaryEditMode) return;
    const QString f = QFileDialog::getOpenFileName(this, "Load boundaries from file");
    if (!f.isEmpty()) LoadBoundariesFrom(f);
  });
  auto* create = new QAction("Create start model from boundaries", this);
  create->setObjectName("abcToolbarButton18");
  create->setToolTip("Create start model from boundaries");
  connect(create, &QAction::triggered, this, [this] { popupMenu3_->popup(QCursor::pos()); });
  boundariesTools_->addAction(create);
}

void TMainForm::ShowBoundariesToolWindow() {
  if (boundariesTools_->isVisible() || Project.Profile.Lines.empty()) {
    boundariesTools_->hide();
    return;
  }
  boundariesTools_->show();
}

namespace {
// The section that shows the boundaries: the one drawn on last, else the layout's.
void ShowBoundariesOnSection() {
  if (!BoundaryDrawing.Section) BoundaryDrawing.Section = Project.ModelSection;
  if (BoundaryDrawing.Section) BoundaryDrawing.Section->AttachBoundaries();
  if (Project.ModelSection) Project.ModelSection->Repaint();
}
}  // namespace

void TMainForm::ToggleBoundaryMode() {
  BoundaryEditMode = !BoundaryEditMode;
  boundaryMode_->setChecked(BoundaryEditMode);
  if (!BoundaryEditMode) {
    BoundaryDrawing.Adding = false;
    addBoundary_->setChecked(false);
    BoundaryDrawing.Rubber.clear();
  }
  ShowBoundariesOnSection();
}

void TMainForm::AddNewBoundary() {
  if (!BoundaryEditMode) {
    addBoundary_->setChecked(false);
    return;
  }
  BoundaryDrawing.Adding = !BoundaryDrawing.Adding;
  addBoundary_->setChecked(BoundaryDrawing.Adding);
  BoundaryDrawing.Rubber.clear();
  if (BoundaryDrawing.Adding) {
    WindowInputs.Boundaries.emplace_back();
    BoundaryDrawing.Styles.resize(WindowInputs.Boundaries.size());
  } else {
    // A boundary of fewer than two nodes bounds nothing.
    while (!WindowInputs.Boundaries.empty() && WindowInputs.Boundaries.back().size() < 2) {
      WindowInputs.Boundaries.pop_back();
      BoundaryDrawing.Styles.resize(WindowInputs.Boundaries.size());
    }
  }
  ShowBoundariesOnSection();
}

void TMainForm::DeleteBoundaries() {
  if (!BoundaryEditMode) return;
  WindowInputs.Boundaries.clear();
  BoundaryDrawing.Styles.clear();
  BoundaryDrawing.Rubber.clear();
  ShowBoundariesOnSection();
}

bool TMainForm::SaveBoundariesTo(const QString& fileName) {
  if (!BoundaryEditMode) return false;
  // The looks given to the lines on the section go into the file.
  if (BoundaryDrawing.Section) BoundaryDrawing.Section->StoreBoundaryStyles();
  std::vector<BoundaryLine> lines;
  for (size_t i = 0; i < WindowInputs.Boundaries.size(); ++i)
    lines.push_back({WindowInputs.Boundaries[i], i < BoundaryDrawing.Styles.size() ? BoundaryDrawing.Styles[i] : ""});
  std::string message;
  const std::string name = WithExtension(fileName.toStdString(), ".bnd");
  if (SaveBoundaryFile(name, lines, &message)) return true;
  CurrentPrompt().ShowMessage(message);
  return false;
}

bool TMainForm::LoadBoundariesFrom(const QString& fileName) {
  if (!BoundaryEditMode) return false;
  std::vector<BoundaryLine> lines;
  std::string message;
  if (!LoadBoundaryFile(fileName.toStdString(), lines, &message)) {
    CurrentPrompt().ShowMessage(message);
    return false;
  }
  DeleteBoundaries();
  for (const BoundaryLine& b : lines) {
    WindowInputs.Boundaries.push_back(b.Nodes);
    BoundaryDrawing.Styles.push_back(b.Style);
  }
  ShowBoundariesOnSection();
  return true;
}

bool TMainForm::StartModelFromBoundaries(int Mode) {
  return ModelFromBoundaries(Mode, smoothHorizontally_->isChecked(), WindowInputs.Boundaries, Project);
}

void TMainForm::UpdateDigitalFilterMenu() {
  const auto& stations = Project.Profile.Stations;
  Action("DisplayappresinFD1")->setVisible(!TimeDomain);
  MenuChecks.ForBFieldVisible = TimeDomain;
  Action("forBfield1")->setVisible(TimeDomain);
  Action("forBfield1")->setChecked(MenuChecks.ForBField);
  Action("Calculateappresfilterwatertable1")
      ->setVisible(!stations.empty() && stations[0].TopLayer.size() >= 2);
}

// ---- start models ----

void TMainForm::RebuildAllModels() {
  setup_->ApplySetupWindow();
  for (StationData& s : Project.Profile.Stations) {
    BuildAutoStartModel(s);
    s.ResponseValid = false;
  }
  CurrentViews().RefreshSections(Project);
}

bool TMainForm::UserModel() {
  auto& stations = Project.Profile.Stations;
  if (stations.empty()) return false;
  Tapri window(this);
  for (const StationData& s : stations) {
    window.StationRho.push_back(s.Params[0]);
    window.StationDepths.push_back(s.Depth);
  }
  window.GridDepths = StartModelGridDepths(ForwardModelDefaultLayerNumb, ThicknessInitialValue,
                                           ForwardModelDefaultThicknessKoeff);
  window.GridValues.assign(window.GridDepths.size(), 0.0);
  // Without a single station model there is nothing to average.
  if (!window.AverageModels()) return false;
  window.DrawModels();
  if (window.exec() != QDialog::Accepted) return false;
  for (StationData& s : stations) {
    BuildAutoStartModel(s);
    // A known top layer or a layering of its own gives the station another
    // layer count than the grid: the average then follows its layers.
    s.Params[0] = AverageOnLayers(window.GridValues, window.GridDepths, s.Depth);
    s.ResponseValid = false;
  }
  CurrentViews().RefreshSections(Project);
  return true;
}

void TMainForm::OpenBufferWindow() {
  const auto& stations = Project.Profile.Stations;
  if (Project.CurrentStation < 0 || Project.CurrentStation >= static_cast<int>(stations.size())) return;
  Tbufffrm window(this);
  window.Station = stations[Project.CurrentStation];
  window.ShowBufferedModels();
  window.exec();
}

// ---- apparent-resistivity filter ----

void TMainForm::RecalcAllAppRes(bool SetComponentUsed) {
  ProfileData& prof = Project.Profile;
  const bool shared = prof.Stations.SharesWith(prof.AllStations);
  for (StationArray* set : {&prof.Stations, &prof.AllStations}) {
    if (set == &prof.AllStations && shared) break;
    for (StationData& s : *set) {
      RecalcAppRes(true, s, Project);
      RecalcAppRes(false, s, Project);
      if (SetComponentUsed) s.ComponentUsed[0] = true;
    }
  }
}

void TMainForm::CalculateAppResFilter() {
  const std::optional<bool> build = CurrentPrompt().AskYesNoCancel(
      "Would you like to build apparent resistivity digital filter - YES, or use late time formula - NO  ");
  if (!build) return;
  if (*build) {
    // The half-space responses are built without the sign correction of loop
    // stations, which would flip their tables.
    const bool signCorrection = SignCorrection;
    SignCorrection = false;
    {
      ComputationRun run(*this);
      BuildAppResFilter(false, Project);
    }
    SignCorrection = signCorrection;
    RecalcAllAppRes(true);
    Project.Profile.DataKindPresent[0] = true;
  } else {
    AresFilter = aresfilter{};
    ProfileData& prof = Project.Profile;
    for (StationArray* set : {&prof.Stations, &prof.AllStations})
      for (StationData& s : *set) s.AppResFilter = 0;
    RecalcAllAppRes(false);
  }
  CurrentViews().RefreshCurves(Project);
}

void TMainForm::CalculateAppResFilterWaterTable() {
  {
    ComputationRun run(*this);
    BuildAppResFilter(true, Project);
  }
  RecalcAllAppRes(true);
  Project.Profile.DataKindPresent[0] = true;
  CurrentViews().RefreshCurves(Project);
}

void TMainForm::ToggleForBField() {
  MenuChecks.ForBField = Action("forBfield1")->isChecked();
  ProfileData& prof = Project.Profile;
  const bool lines = !prof.Lines.empty();
  if (lines) StoreCurrentLine(Project);
  for (StationData& s : prof.AllStations) {
    RecalcAppRes(true, s, Project);
    RecalcAppRes(false, s, Project);
    s.ComponentUsed[0] = true;
  }
  if (lines) RefreshLineCopies(Project.Profile);
  CurrentViews().RefreshCurves(Project);
}

void TMainForm::ToggleDisplayAppResInFD() {
  DisplayAppResInFD = Action("DisplayappresinFD1")->isChecked();
  if (!TimeDomain) {
    ProfileData& prof = Project.Profile;
    for (StationArray* set : {&prof.Stations, &prof.AllStations}) {
      // Without lines the two sets are one array.
      if (set == &prof.AllStations && prof.Stations.SharesWith(prof.AllStations)) continue;
      for (StationData& s : *set) {
        RecalcAppRes(true, s, Project);
        RecalcAppRes(false, s, Project);
      }
    }
  }
  CurrentViews().RefreshCurves(Project);
}

// ---- boundaries ----

void TMainForm::LoadBoundariesCommand() {
  if (Project.Profile.Lines.empty()) return;
  const QString file =
      QFileDialog::getOpenFileName(this, "Load boundaries from file", QString(), "Boundaries file (*.txt)");
  if (!file.isEmpty()) LoadBoundariesChosen(file);
}

void TMainForm::LoadBoundariesChosen(const QString& fileName) {
  if (Project.Profile.Lines.empty()) return;
  // Builds the line's start models and refreshes the views itself.
  LoadBoundariesFile(fileName.toStdString(), Project);
}

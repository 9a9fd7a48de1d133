/*
 * Builds the actions and menus for editing models, running inversions and choosing their settings,
 * and carries out what they start. A run passes through a guarded command that holds a
 * RunningScope, which turns all actions but Stop off and puts them back at the end; the closing
 * line is written after that. Settings live in shared globals: handlers change them and
 * RefreshMenus copies them to the check marks and captions. The model buffer works on the stations
 * of the whole profile, so edits of the working line are stored there first and fetched back
 * afterwards. The 1.5D dialog loads the same kind of globals and writes them only when accepted.
 */
#include "charts/model_commands.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QSpinBox>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "charts/station_run_closing.h"
#include "charts/view_refresh.h"
#include "charts/view_state.h"
#include "inversion/view_inputs.h"
#include "core/command_failure.h"
#include "core/globals.h"
#include "core/missing_value.h"
#include "core/number_text.h"
#include "core/progress_observer.h"
#include "core/prompt.h"
#include "core/services.h"
#include "core/settings.h"
#include "core/undo.h"
#include "forward/forward_engine.h"
#include "uikit/mnemonics.h"
#include "uikit/stop_control.h"

namespace {

// The owner is both the parent of the action and the context of the connection, so the action is
// deleted with it and the handler is not called after it is gone. An empty hint is replaced by the
// action's text.
QAction* Make(QObject* owner, const QString& text, const QString& hint, std::function<void()> f) {
  auto* a = new QAction(text, owner);
  a->setToolTip(hint.isEmpty() ? text : hint);
  a->setStatusTip(hint.isEmpty() ? text : hint);
  QObject::connect(a, &QAction::triggered, owner, std::move(f));
  return a;
}

int StationCount(const po& P) { return static_cast<int>(P.Profile.Stations.size()); }

// Whether a station's calculated response is zero wherever it has data: the
// forward model does not reach its receiver (one down a borehole, or a
// horizontal component where the loop's field has none). A fit to it would
// push the model anywhere while the misfit stays at 100 %, and say nothing
// of why.
bool ResponseOutOfReach(const StationData& s) {
  // Only time domain stations with a valid response are judged, since an outdated response says
  // nothing about reach.
  if (!TimeDomain || !s.ResponseValid) return false;
  bool seen = false;
  for (size_t r = 0; r < s.Data[1].size() && r < s.Calc[1].size(); ++r)
    for (size_t g = 0; g < s.Data[1][r].size() && g < s.Calc[1][r].size(); ++g) {
      const double o = s.Data[1][r][g], c = s.Calc[1][r][g];
      if (o == MissingValue || o == 0 || c == MissingValue) continue;
      // One calculated value above a millionth of its datum is enough to let the station pass. For
      // a datum of 2e-3 the limit is 2e-9: a response of 1e-9 still counts as zero, one of 5e-9
      // ends the test.
      if (std::fabs(c) > 1e-6 * std::fabs(o)) return false;
      seen = true;
    }
  // Without a single pair that could be compared the answer is false, so a station with no data
  // does not block the run.
  return seen;
}

// Says so for the first station of from..to (either order) out of reach;
// true when there is none and the run may go.
bool ResponsesWithinReach(const po& P, int from, int to) {
  const int n = StationCount(P);
  // The ends are put in order and cut to the stations that exist. A run from station 7 to the
  // start checks 0 to 7, and the message names the lowest one out of reach, not the one nearest to
  // 7.
  for (int k = std::max(0, std::min(from, to)); k <= std::min(n - 1, std::max(from, to)); ++k) {
    const StationData& s = P.Profile.Stations[static_cast<size_t>(k)];
    if (!ResponseOutOfReach(s)) continue;
    CurrentPrompt().ShowMessage("Station " + s.Title +
                                ": the calculated response is zero at every time. The program cannot compute the "
                                "response of this receiver (a receiver down a borehole, or a horizontal component "
                                "where the loop's field has none), so the inversion does not run.");
    return false;
  }
  return true;
}

}  // namespace

// The actions are created before the menus that hold them. ShowRunMode and RefreshMenus come near
// the end because they write to actions of several menus, which must all exist by then.
ModelCommands::ModelCommands(po& project, QWidget* window)
    : QObject(window), project_(project), window_(window) {
  // The second argument is the command code: 0 copy, 1 paste, 2 split, 3 delete and 4 merge. The
  // station chart's layer menu sends the same codes, so they must stay in step.
  SplitLayer = Make(this, "Split layer", "", [this] { Engine().ModelEditCommand(project_, 2, false); });
  MergeLayers = Make(this, "Merge layers", "", [this] { Engine().ModelEditCommand(project_, 4, false); });
  DeleteLayer = Make(this, "Delete layer", "", [this] { Engine().ModelEditCommand(project_, 3, false); });
  CopyModel = Make(this, "Copy model", "", [this] { Engine().ModelEditCommand(project_, 0, false); });
  PasteModel =
      Make(this, "Paste model", " Paste model [Left]\n Profile paste settings [Right]", [this] { Paste(0); });
  RunInversion = Make(this, "Run inversion", "Run inversion[Left] \nProfile inversion settings[Right]",
                      [this] { Run(); });
  OneIteration = Make(this, "1", "1 iteration", [this] { RunOneIteration(); });
  Undo = Make(this, "UnDo", "UnDo/ReDo", [this] {
    if (StationCount(project_) > 0) UndoStep(project_, -1);
  });
  Redo = Make(this, "ReDo", "UnDo/ReDo", [this] {
    if (StationCount(project_) > 0) UndoStep(project_, 1);
  });
  // Stop only raises a flag; the run ends when the computation next looks at it. The action is
  // missing from AllActions on purpose, so that SetRunning can keep it usable while the others are
  // off.
  Stop = Make(this, "Stop", "Stop the running computation [Esc]", [] { StopRequested = true; });
  MarkStopControl(Stop);
  Stop->setObjectName("StopRun");
  Stop->setEnabled(false);
  InversionOptions15D = Make(this, "1.5D", "1.5D inversion options", [this] { Show15DOptions(window_); });

  RunRangeMenu = new QMenu(window);
  RunRangeMenu->setObjectName("PopupMenu1");
  RunCurrent = RunRangeMenu->addAction("Current");
  RunToEnd = RunRangeMenu->addAction("To end");
  RunToStart = RunRangeMenu->addAction("To start");
  RunRangeMenu->addSeparator();
  Pseudo2D = RunRangeMenu->addAction("Pseudo 2D");
  // The menu chooses what the button runs, the quasi-2D run of the line as
  // well as the ranges; the choice shows in the button's hint and the
  // status bar, and the button's left click starts it.
  for (QAction* a : {RunCurrent, RunToEnd, RunToStart, Pseudo2D}) {
    a->setCheckable(true);
    connect(a, &QAction::triggered, this, [this, a] {
      // A click on the item that is already checked would uncheck it. Setting all four again keeps
      // exactly one of them checked, which Run relies on.
      for (QAction* b : {RunCurrent, RunToEnd, RunToStart, Pseudo2D}) b->setChecked(a == b);
      ShowRunMode(true);
    });
  }
  // setChecked does not emit triggered, so the handler above does not run here. The hint gets its
  // first text from the ShowRunMode call further down.
  RunCurrent->setChecked(true);
  RunInversion->setMenu(RunRangeMenu);

  PasteRangeMenu = new QMenu(window);
  PasteRangeMenu->setObjectName("PopupMenu2");
  PasteToEnd = Make(this, "To end", "", [this] { Paste(1); });
  PasteToStart = Make(this, "To start", "", [this] { Paste(-1); });
  UnfixedOnly = Make(this, "Unfixed only", "", [this] { MenuChecks.UnfixedOnly = UnfixedOnly->isChecked(); });
  UnfixedOnly->setCheckable(true);
  PasteRangeMenu->addAction(PasteToEnd);
  PasteRangeMenu->addAction(PasteToStart);
  PasteRangeMenu->addSeparator();
  PasteRangeMenu->addAction(UnfixedOnly);
  PasteModel->setMenu(PasteRangeMenu);

  // The doubled ampersand shows as a single one in the menu; a lone one would mark a keyboard
  // letter.
  InversionSettingsMenu = new QMenu("Invert&&apriori", window);
  QMenu* norm = InversionSettingsMenu->addMenu("Smoothness norm");
  NormL0 = Make(this, "L0", "", [this] { SetSmoothnessNorm(0); });
  NormL1 = Make(this, "L1", "", [this] { SetSmoothnessNorm(1); });
  NormL2 = Make(this, "L2", "", [this] { SetSmoothnessNorm(2); });
  for (QAction* a : {NormL0, NormL1, NormL2}) {
    a->setCheckable(true);
    norm->addAction(a);
  }
  QMenu* lin = InversionSettingsMenu->addMenu("Linearization");
  LinearizationEmployment = Make(this, "Employment", "", [this] {
    LinearizationActive = !LinearizationActive;
    RefreshMenus();
  });
  LinearizationEmployment->setCheckable(true);
  LinearizationWindow = Make(this, "Vicinity(in m0 units)", "", [this] { AskLinearizationWindow(); });
  LinearizationIterationsItem =
      Make(this, "First 3 iterations", "", [this] { AskLinearizationIterations(); });
  lin->addAction(LinearizationEmployment);
  lin->addAction(LinearizationWindow);
  lin->addAction(LinearizationIterationsItem);
  QMenu* filter = InversionSettingsMenu->addMenu("Digital filter/app.res");
  const int points[3] = {100, 120, 180};
  for (int i = 0; i < 3; ++i) {
    // The number of points is captured by value, because the array is gone when the constructor
    // returns.
    FilterLengthItems[i] =
        Make(this, QString("%1 points").arg(points[i]), "", [this, p = points[i]] { SetFilterLength(p); });
    FilterLengthItems[i]->setCheckable(true);
    filter->addAction(FilterLengthItems[i]);
  }
  // The item is hidden but keeps its place, so index i still means the same length here and in
  // RefreshMenus.
  FilterLengthItems[1]->setVisible(false);
  // The settings can change outside this menu, so its marks are brought up to date each time it
  // opens.
  connect(InversionSettingsMenu, &QMenu::aboutToShow, this, &ModelCommands::RefreshMenus);

  BufferMenu = new QMenu("Buffer", window);
  for (int k = 0; k < 5; ++k) {
    BufferSlots[k] = Make(this, QString("Model %1").arg(k + 1), "", [this, k] { BufferSlot(k); });
    BufferSlots[k]->setCheckable(true);
    BufferMenu->addAction(BufferSlots[k]);
  }
  connect(BufferMenu, &QMenu::aboutToShow, this, &ModelCommands::RefreshMenus);

  // Esc stops a running computation wherever the focus is in the window;
  // between runs it stays off (an application-wide Esc would take the key
  // from every other window: Program setup, the 3D fence diagram, dialogs).
  if (window_) {
    escStop_ = new QShortcut(QKeySequence(Qt::Key_Escape), window_);
    escStop_->setContext(Qt::ApplicationShortcut);
    escStop_->setEnabled(false);
    connect(escStop_, &QShortcut::activated, this, [] { StopRequested = true; });
  }
  ShowRunMode(false);
  flash_.setInterval(400);
  connect(&flash_, &QTimer::timeout, this, [this] {
    // The menus may have put a keyboard letter into the caption.
    RunInversion->setText(WithoutMnemonic(RunInversion->text()) == "Run inversion" ? "Inverting..."
                                                                                    : "Run inversion");
  });
  RefreshMenus();
}

// This is the list of what goes grey during a run. A new command has to be entered here, or it
// could be started in the middle of a computation.
std::vector<QAction*> ModelCommands::AllActions() const {
  std::vector<QAction*> v = {SplitLayer,
                             MergeLayers,
                             DeleteLayer,
                             CopyModel,
                             PasteModel,
                             RunInversion,
                             OneIteration,
                             Undo,
                             Redo,
                             InversionOptions15D,
                             RunCurrent,
                             RunToEnd,
                             RunToStart,
                             Pseudo2D,
                             PasteToEnd,
                             PasteToStart,
                             UnfixedOnly,
                             NormL0,
                             NormL1,
                             NormL2,
                             LinearizationEmployment,
                             LinearizationWindow,
                             LinearizationIterationsItem};
  for (QAction* a : FilterLengthItems) v.push_back(a);
  for (QAction* a : BufferSlots) v.push_back(a);
  return v;
}

void ModelCommands::AddToToolBar(QToolBar* bar) {
  for (QAction* a : {SplitLayer, MergeLayers, DeleteLayer, CopyModel, PasteModel, RunInversion, OneIteration,
                     Undo, Redo, Stop})
    bar->addAction(a);
}

// Switches the window between idle and running. The calls must come in pairs and must not nest: a
// second start would record every action as disabled, and the end of the run would then leave them
// so. The commands check running_ first for this reason.
void ModelCommands::SetRunning(bool on) {
  running_ = on;
  if (on) {
    enabledBefore_.clear();
    for (QAction* a : AllActions()) {
      // The state of each action is noted before it is turned off, so one that was grey before the
      // run is grey again after it.
      enabledBefore_.push_back({a, a->isEnabled()});
      a->setEnabled(false);
    }
    Stop->setEnabled(true);
    if (escStop_) escStop_->setEnabled(true);
    // A stop asked for earlier, when nothing was there to take it, must not end the new run at its
    // first check.
    StopRequested = false;
    flash_.start();
    QApplication::setOverrideCursor(Qt::BusyCursor);
  } else {
    flash_.stop();
    Stop->setEnabled(false);
    if (escStop_) escStop_->setEnabled(false);
    // The timer may have stopped on "Inverting...", so the caption is put back by hand.
    RunInversion->setText("Run inversion");
    for (auto& [a, e] : enabledBefore_) a->setEnabled(e);
    enabledBefore_.clear();
    // Qt keeps override cursors on a stack, so this must match the one set at the start, or the
    // busy cursor would stay.
    QApplication::restoreOverrideCursor();
  }
  // Listeners are told last, when the actions and running_ already show the new state.
  if (OnRunningChanged) OnRunningChanged(on);
}

void ModelCommands::ShowRunMode(bool Announce) {
  const QString mode = Pseudo2D->isChecked() ? "Pseudo 2D"
                       : RunToEnd->isChecked() ? "To end"
                       : RunToStart->isChecked() ? "To start"
                                                 : "Current";
  RunInversion->setToolTip("Run inversion: " + mode + " [Left] \nProfile inversion settings[Right]");
  if (Announce)
    CurrentMainWindow().SetStatusText(5, "Run inversion: " + mode.toStdString() + " (left click starts it)");
}

// The running state of a command, ended however the command ends: a failed
// one (out of memory) must not leave every command but a dead Stop grey and
// the window refusing to close.
class ModelCommands::RunningScope {
 public:
  // The inversion flag goes up before SetRunning and down after it, so listeners of
  // OnRunningChanged see it set both at the start and at the end of an inversion.
  RunningScope(ModelCommands& Commands, bool Inversion) : commands_(Commands), inversion_(Inversion) {
    if (inversion_) InversionInProgress = true;
    commands_.SetRunning(true);
  }
  ~RunningScope() {
    commands_.SetRunning(false);
    if (inversion_) InversionInProgress = false;
  }
  // A copy would end the running state a second time and take one cursor too many off the stack.
  RunningScope(const RunningScope&) = delete;
  RunningScope& operator=(const RunningScope&) = delete;

 private:
  ModelCommands& commands_;
  bool inversion_;
};

// Starts what the range menu has chosen: the pseudo 2D run, the current station alone, or all
// stations from the current one to an end of the line. The reach of the responses is tested before
// a station or range run, while the commands are still on, so a refusal leaves nothing to undo.
void ModelCommands::Run() {
  if (running_ || project_.CurrentStation < 0 || StationCount(project_) == 0) return;
  if (Pseudo2D->isChecked()) {
    RunPseudo2D();
    return;
  }
  if (RunCurrent->isChecked()) {
    if (!ResponsesWithinReach(project_, project_.CurrentStation, project_.CurrentStation)) return;
    std::string closing;
    const bool done = RunGuardedCommand("The inversion", project_, [this, &closing] {
      RunningScope running(*this, true);
      // The choice's announcement gives way to the station's line as the run
      // starts (the run keeps the line from being written meanwhile); its
      // iterations and its closing line follow it there.
      ShowStationStatus(project_, project_.CurrentStation);
      const int style = ProfileInversionStyle;
      ProfileInversionStyle = 0;
      closing = InvertCurrentStation();
      ProfileInversionStyle = style;
    });
    // The section's colour scale follows the new models.
    if (done) RescaleModelSection(project_);
    // The scope has ended with the lambda, so the commands are back on when this line is written.
    // After a failure closing may be empty, and the fixed text for a failed run takes its place.
    ShowClosingLine(done ? closing : StationRunFailedText());
    return;
  }
  // With 12 stations and station 4 current, "To end" tests 4 to 11 and "To start" tests 4 down to
  // 0, the same stations that the call below goes through.
  if (!ResponsesWithinReach(project_, project_.CurrentStation,
                            RunToEnd->isChecked() ? StationCount(project_) - 1 : 0))
    return;
  const bool done = RunGuardedCommand("The line inversion", project_, [this] {
    RunningScope running(*this, true);
    const int from = project_.CurrentStation;
    const bool toEnd = RunToEnd->isChecked();
    Engine().InvertStationRange(project_, from, toEnd ? StationCount(project_) - 1 : 0, toEnd);
  });
  if (!done) return;
  RescaleModelSection(project_);
  CurrentMainWindow().SetStatusText(5, LineRunSummaryText(LastLineRun()));
  QApplication::beep();
}

// The line inversion runs like "Run inversion": commands off but Stop, the
// window kept from closing, and a word in the status bar when it ends.
void ModelCommands::RunPseudo2D() {
  if (running_ || StationCount(project_) == 0) return;
  const bool done = RunGuardedCommand("The pseudo 2D inversion", project_, [this] {
    RunningScope running(*this, true);
    Engine().InvertPseudo2D(project_);
  });
  if (!done) return;
  RescaleModelSection(project_);
  CurrentMainWindow().SetStatusText(5, "Pseudo 2D: " + LineRunSummaryText(LastLineRun()));
  QApplication::beep();
}

// Runs the current station with MaxIterations at 1. The scope gets false, so the commands go off
// as for a full run but InversionInProgress is not touched.
void ModelCommands::RunOneIteration() {
  if (running_ || project_.CurrentStation < 0) return;
  if (!ResponsesWithinReach(project_, project_.CurrentStation, project_.CurrentStation)) return;
  std::string closing;
  const bool done = RunGuardedCommand("The inversion", project_, [this, &closing] {
    const int iterations = MaxIterations, style = ProfileInversionStyle;
    MaxIterations = 1;
    ProfileInversionStyle = 0;
    RunningScope running(*this, false);
    closing = InvertCurrentStation();
    MaxIterations = iterations;
    ProfileInversionStyle = style;
  });
  if (done) RescaleModelSection(project_);
  ShowClosingLine(done ? closing : StationRunFailedText());
}

// The watch is created before the engine starts so that it covers the whole run. The current
// station is read again afterwards and checked; if it no longer exists, the closing text is made
// from an empty station.
std::string ModelCommands::InvertCurrentStation() {
  StationRunWatch watch;
  Engine().InvertOneStation(project_, project_.CurrentStation);
  const int station = project_.CurrentStation;
  if (station < 0 || station >= StationCount(project_)) return StationRunClosingText(watch.End(StationData{}));
  return StationRunClosingText(watch.End(project_.Profile.Stations[station]));
}

// The last word of a run stays on the status bar's line: a line that still
// reads like progress ("Iteration 17: ...") would tell the user the run goes
// on.
void ModelCommands::ShowClosingLine(const std::string& Text) { CurrentMainWindow().SetStatusText(5, Text); }

// Code 1 has two meanings, told apart by the last argument. With false it pastes into the current
// station; with true the code is a direction, 1 to the end of the line and -1 to its start.
void ModelCommands::Paste(int Range) {
  if (Range == 0)
    Engine().ModelEditCommand(project_, 1, false);
  else
    Engine().ModelEditCommand(project_, Range, true);
}

void ModelCommands::SetSmoothnessNorm(int Item) {
  static const double norms[3] = {2, 0, 1};  // L0 is 2, L1 0, L2 1
  if (Item < 0 || Item > 2) return;
  SmoothnessNorm = norms[Item];
  // A click toggles the clicked item by itself. The refresh sets all three marks from the value,
  // so that just the chosen one stays checked.
  RefreshMenus();
}

void ModelCommands::AskLinearizationWindow() {
  const auto a = CurrentPrompt().InputText("Set linearization window (in m0 metric)", "0.1:1",
                                           FloatToStrFixed(LinearizationVicinity, 0, true));
  if (!a) return;
  const double v = StrToFloatOrMissing(*a, true, 0.01, 3.0);
  if (v != MissingValue) LinearizationVicinity = v;
  RefreshMenus();
}

void ModelCommands::AskLinearizationIterations() {
  const auto a =
      CurrentPrompt().InputText("Num of linearizated iter", "2:10", std::to_string(LinearizationIterations));
  if (!a) return;
  const double v = StrToFloatOrMissing(*a, true, 1.0, 20.0);
  // The number is rounded to a whole count, halves to the even neighbour in the default mode: 4.6
  // gives 5, but 2.5 gives 2.
  if (v != MissingValue) LinearizationIterations = static_cast<int>(std::nearbyint(v));
  RefreshMenus();
}

// Prepared setups and responses belong to the old filter, so the cache and the marks of all
// stations are reset before the station is shown again. Both arrays are gone through because the
// working stations can be copies of those in AllStations.
void ModelCommands::SetFilterLength(int Points) {
  FilterLength = Points;
  ResetModellingCache();
  for (StationArray* set : {&project_.Profile.Stations, &project_.Profile.AllStations})
    for (StationData& s : *set) {
      s.Setup.Prepared = false;
      s.ResponseValid = false;
    }
  CurrentViews().ShowStation(project_, project_.CurrentStation, true);
  RefreshMenus();
}

// Copies the settings to the menus, never the other way. setChecked does not emit triggered, so
// the handlers that call this are not started again by it.
void ModelCommands::RefreshMenus() {
  NormL0->setChecked(SmoothnessNorm == 2);
  NormL1->setChecked(SmoothnessNorm == 0);
  NormL2->setChecked(SmoothnessNorm == 1);
  LinearizationEmployment->setChecked(LinearizationActive);
  LinearizationWindow->setText(
      QString::fromStdString("Vicinity(in m0 units) " + FloatToStrFixed(LinearizationVicinity, 0, true)));
  LinearizationIterationsItem->setText(QString("First %1 iterations").arg(LinearizationIterations));
  const int points[3] = {100, 120, 180};
  for (int i = 0; i < 3; ++i) FilterLengthItems[i]->setChecked(FilterLength == points[i]);
  const auto& all = project_.Profile.AllStations;
  for (int k = 0; k < 5; ++k) {
    // The first station speaks for the whole slot, which works because StoreBufferModel fills the
    // slot in all stations together.
    const bool used = !all.empty() && !ModelSlotEmpty(all[0].Models[k]);
    BufferSlots[k]->setChecked(used);
    BufferSlots[k]->setText(used && !all[0].Models[k].Name.empty()
                                ? QString::fromStdString(all[0].Models[k].Name)
                                : QString("Model %1").arg(k + 1));
  }
}

// With true the working line is stored in AllStations, with false each working station is read
// back from its entry there. A line whose stations have GlobalIndex 10 to 12 takes entries 10 to
// 12. When both arrays share their content there is nothing to copy.
void ModelCommands::CopyBackWorkingStations(bool toAll) {
  auto& pd = project_.Profile;
  if (pd.Stations.SharesWith(pd.AllStations)) return;
  if (toAll) {
    StoreCurrentLine(project_);
    return;
  }
  for (StationData& s : pd.Stations)
    if (s.GlobalIndex >= 0 && s.GlobalIndex < static_cast<int>(pd.AllStations.size()))
      s = pd.AllStations[s.GlobalIndex];
}

// An empty slot is filled without a question. A used one asks first, because Yes overwrites the
// stored model and No replaces the models of the stations.
void ModelCommands::BufferSlot(int k) {
  auto& all = project_.Profile.AllStations;
  if (all.empty() || k < 0 || k > 4) return;
  if (ModelSlotEmpty(all[0].Models[k])) {
    StoreBufferModel(k);
  } else if (CurrentPrompt().AskYesNo("Working with buffer: To buffer (Yes) or From buffer (No)?", true)) {
    StoreBufferModel(k);
  } else {
    RestoreBufferModel(k);
  }
  RefreshMenus();
}

void ModelCommands::StoreBufferModel(int k) {
  auto& all = project_.Profile.AllStations;
  if (all.empty()) return;
  // Edits made in the working line must reach AllStations first, or the slot would store the
  // models from before them.
  CopyBackWorkingStations(true);
  std::string name = all[0].Models[k].Name.empty() ? "model " + std::to_string(k + 1) : all[0].Models[k].Name;
  // Cancelling the name prompt does not cancel the storing; the proposed name is used.
  if (auto a = CurrentPrompt().InputText("", "", name)) name = *a;
  for (StationData& s : all) {
    modrec& m = s.Models[k];
    // The casts limit the copy to the layer model, the part that a station and a slot have in
    // common. Position and name are set apart, and the station's data do not enter the slot.
    static_cast<LayerModel&>(m) = static_cast<const LayerModel&>(s);
    m.X = s.X;
    m.Y = s.Y;
    m.Name = name;
    s.ResponseValid = false;
  }
  // The working stations are copies when a line is taken from the profile, so they get the filled
  // slot only through this step.
  CopyBackWorkingStations(false);
}

void ModelCommands::RestoreBufferModel(int k) {
  auto& all = project_.Profile.AllStations;
  if (all.empty()) return;
  CopyBackWorkingStations(true);
  // A station whose slot is empty keeps its present model. The views are told once, after the
  // working line has received the new models.
  for (StationData& s : all)
    if (!ModelSlotEmpty(s.Models[k]))
      static_cast<LayerModel&>(s) = static_cast<const LayerModel&>(s.Models[k]);
  CopyBackWorkingStations(false);
  CurrentViews().ModelsReplaced(project_);
}

// ---- 1.5D options ----

class Tsupinvfrm : public QDialog {
 public:
  explicit Tsupinvfrm(QWidget* parent) : QDialog(parent) {
    setWindowTitle("1.5D inversion options");
    auto* f = new QFormLayout(this);
    window = new QSpinBox;
    window->setRange(1, 2);
    layers = new QSpinBox;
    layers->setRange(1, 60);
    enable = new QCheckBox;
    thick = new QCheckBox;
    shift = new QCheckBox;
    power = new QLineEdit;
    f->addRow("Window size", window);
    f->addRow("Layers number", layers);
    f->addRow("Enable", enable);
    f->addRow("Invert thicknesses", thick);
    f->addRow("Shift reduce", shift);
    f->addRow("Weight power", power);
    criteria = new QCheckBox;
    criteria->setObjectName("CheckBox3");
    criteria->setToolTip("Use CC criteria for  neighbour stations");
    factor = new QLineEdit;
    factor->setObjectName("Edit2");
    factorLabel = new QLabel(" CC factor");
    f->addRow("  CC criteria", criteria);
    f->addRow(factorLabel, factor);
    // The factor is shown only while the criteria are used.
    connect(criteria, &QCheckBox::clicked, this, [this] { ShowFactor(); });
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    f->addRow(box);
  }
  void Load() {
    // A spin box pulls a value into its range, so a setting of 80 layers would show as 60, and OK
    // would then store 60.
    window->setValue(Inversion15DWindowSize);
    layers->setValue(Inversion15DLayers);
    enable->setChecked(Inversion15DEnabled);
    thick->setChecked(Inversion15DThicknesses);
    shift->setChecked(Inversion15DShiftReduce);
    power->setText(QString::fromStdString(FloatToStrFixed(Inversion15DWeightPower, 0, true)));
    criteria->setChecked(WindowInputs.CorrelationCriteria);
    factor->setText(QString::fromStdString(WindowInputs.CorrelationFactorText));
    // clicked is emitted only for the user's clicks and not for setChecked, so the factor's row
    // has to be brought in line here.
    ShowFactor();
  }
  void ShowFactor() {
    factor->setVisible(criteria->isChecked());
    factorLabel->setVisible(criteria->isChecked());
  }
  void Store() {
    Inversion15DWindowSize = window->value();
    Inversion15DLayers = layers->value();
    Inversion15DEnabled = enable->isChecked();
    Inversion15DThicknesses = thick->isChecked();
    Inversion15DShiftReduce = shift->isChecked();
    // A weight power that is no number keeps the setting (the missing value
    // would otherwise reach the 1.5D weights as a power).
    const double p = StrToFloatOrMissing(power->text().toStdString(), false, 0, 0);
    if (p != MissingValue) Inversion15DWeightPower = p;
    WindowInputs.CorrelationCriteria = criteria->isChecked();
    // The factor is kept as typed, also when its row is hidden, so it is there again when the
    // criteria are turned back on.
    WindowInputs.CorrelationFactorText = factor->text().toStdString();
  }
  QSpinBox* window;
  QSpinBox* layers;
  QCheckBox* enable;
  QCheckBox* thick;
  QCheckBox* shift;
  QLineEdit* power;
  QCheckBox* criteria;
  QLineEdit* factor;
  QLabel* factorLabel;
};

// A hook takes the place of exec and can fill in the dialog without waiting for a user. It must
// call accept() for the settings to be stored, since a new dialog's result counts as rejected.
void Show15DOptions(QWidget* parent, const std::function<void(QDialog&)>& Hook) {
  Tsupinvfrm d(parent);
  d.Load();
  if (Hook)
    Hook(d);
  else
    d.exec();
  // "Cancel" (or closing the dialog) leaves every setting as it was.
  if (d.result() == QDialog::Accepted) d.Store();
}

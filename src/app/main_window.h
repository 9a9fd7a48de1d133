#pragma once

#include <QMainWindow>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/project_lock.h"
#include "app/qt_progress.h"
#include "core/recent_files.h"
#include "core/settings.h"

class QAction;
class QComboBox;
class QDockWidget;
class QLabel;
class QMdiArea;
class QMenu;
class QTimer;
class QToolBar;
class QtPrompt;
class TSetupWindow;
class THelpWindow;
class TInfoWindow;
class TProjectInfoDialog;
class TStationsPositionsWindow;
class TRmsWindow;
class Tlpfrm;
struct typest;
class ModelCommands;
class TFormsurv;
class Tplfrm;
class TImpform;
class Tfrmeditor;
class Tmrkfrm;
class WebFeatures;

// The main window: the frame around the chart windows, with the menus and the
// toolbar of the command table, the status bar, the tool windows, the start-up
// timer that opens the command-line file and then saves the project
// automatically, and the open and save commands.
class TMainForm : public QMainWindow {
  Q_OBJECT
 public:
  // arguments: the program's command line (arguments[0] the program).
  explicit TMainForm(std::vector<std::string> arguments, QWidget* parent = nullptr);
  ~TMainForm() override;

  // The action or menu of a command-table row (nullptr when there is none).
  QAction* Action(const QString& name) const;
  QMenu* Menu(const QString& name) const;
  QToolBar* ToolBar() const { return toolBar_; }
  QMdiArea* MdiArea() const { return mdiArea_; }
  QTimer* Timer1() const { return timer1_; }
  QLabel* StatusPanel(int index) const;
  TSetupWindow* SetupWindow() const { return setup_; }
  QDockWidget* SetupDock() const { return setupDock_; }
  THelpWindow* HelpWindow() const { return help_; }
  TInfoWindow* InfoWindow() const { return info_; }
  TProjectInfoDialog* ProjectInfoDialog() const { return projectInfo_; }
  TStationsPositionsWindow* StationsPositions() const { return stationsPositions_; }
  QDockWidget* VesPlotDock() const { return vesDock_; }
  QDockWidget* MtPlotDock() const { return mtDock_; }
  ModelCommands* Commands() const { return modelCommands_; }
  TFormsurv* SurveyLines() const { return surveyLines_; }
  QComboBox* LineSelector() const { return lineSelector_; }
  TFileMenuOpens& RecentFiles() { return *recent_; }
  const MainWindowSettingsState& SettingsState() const { return settingsState_; }

  // A project is shown: chart windows exist or stations are loaded.
  bool ProjectShown() const;
  // The model toolbar commands were enabled by a successful open.
  bool ModelCommandsEnabled() const { return modelCommandsEnabled_; }

  // ---- commands, split from their dialogs so that every way in runs the same code ----
  void OpenCommand();
  // The open command after its dialog: files chosen (the first one counts)
  // under a filter (1-based). True when the data were read.
  bool OpenChosenFiles(const QStringList& files, int filterIndex);
  // A recent-files entry was chosen.
  bool OpenRecent(const QString& path);
  // True when a file was written.
  bool SaveCommand();
  // The save command after its dialog; the index counts the filters offered.
  bool SaveChosen(const QString& fileName, int filterIndex);
  // FileHandlers().SaveProject with every command but Stop off meanwhile.
  bool SaveProjectFileRunning(const std::string& file, std::string* message, bool keepObserved = true);
  // Save formats the dialog offers (those whose writers exist).
  std::vector<int> OfferedSaveFormats() const;
  // The name the save dialog proposes for the current project.
  std::string ProposedSaveName() const;
  void ShowSetupWindow();
  void CloseSetupWindow();
  void ProjectInformation();
  // Shows the hint of a menu item in the help window.
  void ShowHintOf(QAction* action);
  // Help > "Error! Clear settings": asks, settles the project, deletes the
  // settings file and quits; main then starts the program again.
  void ClearSettingsAndRestart();
  bool RestartRequested() const { return restartRequested_; }
  void OpenManual();
  void EditDataFile();

  // ---- unsaved changes ----
  // The project differs from what was last opened or saved as a project.
  bool ProjectChanged() const;
  // Before the project is closed or replaced: when it changed, asks whether
  // to save it. False when the user cancels (or the save was not done).
  bool MaySetProjectAside();
  // The last import added its data to the open project (the data hook tells).
  void NoteDataAdded() { dataAdded_ = true; }

  // ---- timer ----
  void Timer1Timer();
  // Saves the autosave copy now when autosave applies; true when written.
  bool AutosaveNow();
  std::string AutosaveFileName() const;
  // Holds the lock of the open project's autosave copy; when another copy of
  // the program holds it, the user is told (once per project) and false.
  bool ClaimAutosaveCopy();

  // ---- start models, the app.res filter, boundaries, buffer window ----
  // (main_window_models.cpp)
  // "Rebuild  all models": the setup window's values, then every working
  // station's automatic start model.
  void RebuildAllModels();
  // "User model": the "Set start model" window over the line's models; on
  // OK every working station gets the automatic start model with the
  // window's average resistivities. True when the models were replaced.
  bool UserModel();
  // "Open" of the buffer menu: the current station's stored models.
  void OpenBufferWindow();
  // "Calculate app.res filter": Yes builds the filter, No returns every
  // station to the late-time formula, Cancel does nothing.
  void CalculateAppResFilter();
  void CalculateAppResFilterWaterTable();
  // "for B-field": toggles the check and recomputes the apparent resistivities.
  void ToggleForBField();
  void ToggleDisplayAppResInFD();
  void LoadBoundariesCommand();
  // The boundaries file after its dialog.
  void LoadBoundariesChosen(const QString& fileName);
  // "Create start model from boundaries" of the boundaries tool window:
  // Mode 0 the boundaries' geometry, 1 a new geometry, 2 the current one.
  // True when there were boundaries and the models were rebuilt.
  bool StartModelFromBoundaries(int Mode);
  // The boundaries tool window (hidden until boundary editing is switched on).
  QToolBar* BoundariesToolWindow() const { return boundariesTools_; }
  QMenu* BoundariesStartModelMenu() const { return popupMenu3_; }
  // The boundaries tool window's buttons ("Set apriori boundaries "): the
  // boundary mode, "Add new boundary", delete all, save and load (".bnd").
  void ToggleBoundaryMode();
  void AddNewBoundary();
  void DeleteBoundaries();
  bool SaveBoundariesTo(const QString& fileName);
  bool LoadBoundariesFrom(const QString& fileName);
  void ShowBoundariesToolWindow();

  // ---- model exchange files and model smoothing (main_window_exchange.cpp) ----
  // "MOD1D file", "Build-in MOD1D/2D", "Geosoft model": nothing without
  // survey lines (Geosoft: without stations); the *Chosen forms run after
  // the dialog.
  void ExportMod1DCommand();
  bool ExportMod1DChosen(const QString& fileName);
  void BuildInModelCommand();
  void BuildInModelChosen(const QString& fileName);
  void ExportGeosoftCommand();
  bool ExportGeosoftChosen(const QString& fileName);
  // "Smooth current model": the line's models averaged with their neighbours.
  void SmoothCurrentModel();
  // Opening "Invert&&apriori": "Invert re/im" only for frequency-domain data,
  // the phase item named after the norm it sets.
  void UpdateInverseSettingsMenu();

  // ---- plan map and imported 2D models (main_window_areal.cpp) ----
  // "Visualization of areal data": the current line written back, then the
  // plan map shown modally (made on first use, kept for the run).
  void ShowPlanMap();
  Tplfrm* PlanMap();
  // "Load MOD2D model": the chosen ".mod2d" or ".lay" file in one window per parameter.
  void LoadMod2DModelCommand();
  std::vector<TImpform*> LoadMod2DModelChosen(const QString& fileName);

  // ---- the TEM notepad, exchange exports, elements toolbox (main_window_exports.cpp) ----
  // "TEM notepad (New data)": the notepad starts empty; when it closes with
  // OK its hand-over file is imported. True when soundings were imported.
  bool TemNotepadCommand();
  Tfrmeditor* Notepad() const { return notepad_; }
  // "Excel report" / "Excel map" after their dialog (Kind 0 workbook, 1 CSV).
  bool ExcelExportChosen(const QString& fileName, int Kind, bool Map);
  // "CAD section" after its dialogs: the model section at the given scales.
  bool CadSectionChosen(const QString& fileName, double H, double V, double M);
  // "Elements toolbox" on the layout's model section.
  void ElementsToolboxCommand();
  Tmrkfrm* ElementsToolbox() const { return toolbox_; }

  // ---- station set-up and auxiliary soundings (main_window_station.cpp) ----
  // "Sounding settings": the station parameters dialog over the current station.
  void StationSettings();
  // After the dialog closed with "Close": the line's elevations and the views.
  void StationSettingsClosed();
  Tlpfrm* StationDialog() const { return stationDialog_; }
  // "Load VES data", "Load MT data", "Load MDF data" after their open
  // dialogs; true when soundings were placed.
  bool LoadVesChosen(const QString& fileName);
  bool LoadMtChosen(const QString& fileName);
  bool LoadMdfChosen(const QString& fileName);
  // "Remove VES data" / "Remove MT data" of the current station.
  void RemoveAuxData(bool Ves);

  // Every command but Stop is disabled while a long computation runs.
  void SetComputationRunning(bool running);
  // The running state while alive, ended however the computation ends (an
  // exception on the way out included); inside another run it does nothing.
  class ComputationRun {
   public:
    explicit ComputationRun(TMainForm& Window) : w_(Window), owner_(Window.enabledBeforeRun_.empty()) {
      if (owner_) w_.SetComputationRunning(true);
    }
    ~ComputationRun() {
      if (owner_) w_.SetComputationRunning(false);
    }
    ComputationRun(const ComputationRun&) = delete;
    ComputationRun& operator=(const ComputationRun&) = delete;

   private:
    TMainForm& w_;
    bool owner_;
  };
  // Enables a command now, or, while a computation runs, once it has ended.
  void EnableCommand(const QString& name);
  // Runs the opening handler of a top-level menu (also run when it opens).
  void UpdateMenu(const QString& name);
  // Shows the splash picture for the given time.
  // UntilWindowReady: closes once this window is shown (at start-up).
  void ShowSplash(int seconds, bool untilWindowReady = false);
  // The Help menu's news, update check and messages.
  WebFeatures* Web() const { return web_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // A control's hover hint goes to a field of its own at the right end of
  // the status bar: shown the Qt way, as the bar's passing message, it would
  // hide the panels, and the line that says how a run ended with them,
  // until the mouse moved on.
  bool event(QEvent* event) override;
  void ShowPlotDock(QDockWidget* dock);

 private:
  void BuildCommands();
  void ConnectCommands();
  void ConnectModelCommands();
  void ConnectStartModelCommands();
  void ConnectExchangeCommands();
  void ConnectExportCommands();
  void ConnectStationCommands();
  void ConnectArealCommands();
  void ConnectWebCommands();
  void UpdateWebMenu();
  // The soundings shown in "Stations positions"; false when none is left.
  bool ConfirmSoundings(std::vector<typest>& list);
  void ShowAuxPlot(bool Ves);
  bool LoadSoundingsChosen(const QString& fileName, bool Ves);
  void UpdateDigitalFilterMenu();
  // Apparent resistivities of every station again, after a filter change.
  void RecalcAllAppRes(bool SetComponentUsed);
  void ReadFirstSettings();
  void ApplySettingsState();
  void CollectSettingsState();
  void RebuildRecentMenu();
  void AddRecentFile(const std::string& file);
  void EnableModelCommands();
  void SetCaptionFor(const std::string& fileName);
  void StartAutosaveClock();
  void MarkProjectSaved();
  // After an open: a project read from a file is as saved, unless the data
  // were added to the project that was open.
  void MarkProjectOpened();
  bool RunImport(int code, const std::string& file, const QStringList& fileList);
  // For a long wait that runs window messages (an open, a save): every
  // command off but Stop, the model commands' own actions with them (their
  // keys would undo and redo), and all back as they were at the end. Nothing
  // changes when a computation holds them off already.
  class CommandsOffWhileWaiting {
   public:
    explicit CommandsOffWhileWaiting(TMainForm& w);
    ~CommandsOffWhileWaiting();
    CommandsOffWhileWaiting(const CommandsOffWhileWaiting&) = delete;
    CommandsOffWhileWaiting& operator=(const CommandsOffWhileWaiting&) = delete;

   private:
    TMainForm& w_;
    bool own_;
    std::vector<std::pair<QAction*, bool>> modelBefore_;
  };
  // Mouse buttons other than the left one on the undo, run and paste buttons.
  bool ModelButtonEvent(QWidget* button, QEvent* event);

  std::vector<std::string> arguments_;
  std::map<QString, QAction*> actions_;
  std::map<QString, QMenu*> menus_;
  std::vector<QAction*> recentActions_;
  QToolBar* toolBar_ = nullptr;
  QToolBar* boundariesTools_ = nullptr;
  QMenu* popupMenu3_ = nullptr;
  QAction* smoothHorizontally_ = nullptr;
  QAction* boundaryMode_ = nullptr;
  QAction* addBoundary_ = nullptr;
  QComboBox* lineSelector_ = nullptr;
  TFormsurv* surveyLines_ = nullptr;  // the "Line settings" window
  Tplfrm* planMap_ = nullptr;         // the "Plane XY" window
  QMdiArea* mdiArea_ = nullptr;
  std::vector<QLabel*> statusPanels_;
  QLabel* hoverHint_ = nullptr;
  QTimer* timer1_ = nullptr;
  bool firstTick_ = true;
  // The user was told that the autosave copy goes to the per-user folder.
  bool autosaveFallbackTold_ = false;
  // An autosave failure was shown in the status bar; cleared by a written copy.
  bool autosaveFailureTold_ = false;
  // The work of AutosaveNow, SaveChosen and OpenChosenFiles, which tell of
  // what these throw.
  bool AutosaveNowGuarded();
  bool SaveChosenFile(const QString& fileName, int filterIndex);
  bool OpenChosenFilesNow(const QStringList& files, int filterIndex);
  bool AutosaveWritten();
  bool AutosaveFailed(const std::string& message);
  ProjectLock projectLock_;
  std::string projectLockRefusalTold_;  // the autosave copy last found held elsewhere
  bool modelCommandsEnabled_ = false;
  bool settingsSaved_ = false;
  bool restartRequested_ = false;
  std::vector<std::pair<QAction*, bool>> enabledBeforeRun_;
  // The commands turned off while an export runs (ExportRunningChanged).
  std::optional<CommandsOffWhileWaiting> exportCommandsOff_;
  MainWindowSettingsState settingsState_;
  std::unique_ptr<TFileMenuOpens> recent_;
  std::unique_ptr<QtPrompt> prompt_;
  std::unique_ptr<QtProgressObserver> progress_;
  TSetupWindow* setup_ = nullptr;
  QDockWidget* setupDock_ = nullptr;
  QDockWidget* vesDock_ = nullptr;
  QDockWidget* mtDock_ = nullptr;
  THelpWindow* help_ = nullptr;
  TInfoWindow* info_ = nullptr;
  TProjectInfoDialog* projectInfo_ = nullptr;
  TStationsPositionsWindow* stationsPositions_ = nullptr;
  TRmsWindow* rmsWindow_ = nullptr;
  WebFeatures* web_ = nullptr;
  Tlpfrm* stationDialog_ = nullptr;
  Tfrmeditor* notepad_ = nullptr;
  Tmrkfrm* toolbox_ = nullptr;
  ModelCommands* modelCommands_ = nullptr;
  QWidget* undoButton_ = nullptr;
  QWidget* runButton_ = nullptr;
  QWidget* pasteButton_ = nullptr;
  QAction* hintAction_ = nullptr;
  QString openDialogFile_;
  // The field-data file the project was read from (empty for a project file).
  std::string openedDataFile_;
  QString saveDialogFile_;
  int saveDialogFilter_ = 1;
  // The project as last opened or saved as a project: its revision, and the
  // fingerprint of its contents that catches a change no revision marked.
  std::optional<std::uint64_t> savedRevision_;
  std::size_t savedFingerprint_ = 0;
  bool dataAdded_ = false;
};

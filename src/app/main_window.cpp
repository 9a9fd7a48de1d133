#include "app/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QSplashScreen>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <set>

#include "app/about_box.h"
#include "app/app_state.h"
#include "core/ini_write_guard.h"
#include "app/born_window.h"
#include "app/desktop_editor.h"
#include "app/aux_charts.h"
#include "app/command_table.h"
#include "app/data_commands.h"
#include "app/engine_binding.h"
#include "app/file_formats.h"
#include "app/file_handlers.h"
#include "app/guarded_application.h"
#include "app/help_window.h"
#include "app/print_sheets.h"
#include "chartkit/picture_settings.h"
#include "charts/setup_objects_dialog.h"
#include "charts/ini_chart_store.h"
#include "app/info_window.h"
#include "app/project_changes.h"
#include "app/project_info_dialog.h"
#include "corrector/ui/corrector_window.h"
#include "maps/ui/map_client_qt.h"
#include "app/gem_settings_dialog.h"
#include "app/import_option_dialogs.h"
#include "app/qt_prompt.h"
#include "app/dialog_fit.h"
#include "app/setup_window.h"
#include "sections/model_section_core.h"
#include "sections/ui/model_section.h"
#include "app/stations_positions_window.h"
#include "chartkit/chart.h"
#include "charts/model_commands.h"
#include "charts/ves_mt_plots.h"
#include "charts/view_refresh.h"
#include "charts/view_state.h"
#include "charts/model_chart.h"
#include "charts/window_layout.h"
#include "core/atomic_file.h"
#include "core/export_progress.h"
#include "core/field_data_file.h"
#include "core/file_types.h"
#include "core/project_file_writer.h"
#include "core/globals.h"
#include "core/ini_file.h"
#include "core/open_progress.h"
#include "core/project_file_reader.h"
#include "core/project_image.h"
#include "core/project_state.h"
#include "core/services.h"
#include "core/settings.h"
#include "core/station_data.h"
#include "forward/app_res.h"
#include "forward/app_res_filter.h"
#include "forward/forward_engine.h"
#include "import/import_dispatcher.h"
#include "import/import_formats.h"
#include "import/import_hooks.h"
#include "app/geology_commands.h"
#include "app/line_selection.h"
#include "maps/ui/survey_lines_window.h"
#include "editors/ui/model2d_window.h"
#include "fence/ui/fence_view.h"
#include "fence/ui/sect3d_window.h"
#include "inversion/global_search.h"

namespace fs = std::filesystem;

namespace {
// The model toolbar: enabled together by a successful open.
const char* const kModelCommands[] = {"abcToolbarButton11", "abcToolbarButton5", "abcToolbarButton3",
                                      "abcToolbarButton1",  "abcToolbarButton2", "abcToolbarButton4",
                                      "abcToolbarButton17", "SpeedButton10"};
constexpr int kStatusPanels = 6;

bool FileExists(const QString& path) {
  std::error_code ec;
  return !path.isEmpty() && fs::is_regular_file(path.toStdString(), ec);
}

// What a file dialog was answered with: the files chosen and the filter.
struct FileDialogChoice {
  QStringList Files;
  QString Filter;
};

// Runs a file dialog made ready by Prepare; nothing when it was cancelled.
// The dialog is gone when this returns: its name-completion list drops down
// again once the folder has been read, even after the dialog has closed, and
// an open popup takes every click, so that the Stop button of the open or
// the save that follows would never get one.
std::optional<FileDialogChoice> RunFileDialog(QWidget* parent, const QString& title,
                                              const std::function<void(QFileDialog&)>& Prepare) {
  QFileDialog dialog(parent, title);
  Prepare(dialog);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return FileDialogChoice{dialog.selectedFiles(), dialog.selectedNameFilter()};
}

// The main window's side of the pure code's window services.
class MainWindowBridge : public MainWindowServices {
 public:
  MainWindowBridge(TMainForm* form, QComboBox* lines) : form_(form), lines_(lines) {}
  void ShowLinePanel(bool visible) override {
    if (QAction* a = form_->Action("ComboBox3")) a->setVisible(visible);
  }
  void FillLineList(const arofstrM& names, int itemIndex) override {
    QSignalBlocker block(lines_);
    lines_->clear();
    for (const std::string& n : names) lines_->addItem(QString::fromStdString(n));
    lines_->setCurrentIndex(itemIndex);
  }
  void SelectLineInList(int itemIndex) override {
    QSignalBlocker block(lines_);
    lines_->setCurrentIndex(itemIndex);
  }
  void SetStatusText(int panel, const std::string& text) override {
    if (QLabel* l = form_->StatusPanel(panel)) {
      // A run's closing line can be longer than the window is wide: the
      // panel's hint holds it whole.
      l->setText(QString::fromStdString(text));
      l->setToolTip(l->text());
    }
  }
  void SetModelTableCaption(const std::string& text) override { SetModelTableWindowCaption(text); }

 private:
  TMainForm* form_;
  QComboBox* lines_;
};
std::unique_ptr<MainWindowBridge> gBridge;

// The window steps of the data installation.
class AppImportHooks : public ImportHooks {
 public:
  explicit AppImportHooks(TMainForm* form) : form_(form) {}
  void DataInstalled() override {
    for (const char* name : {"Savefile1", "abcToolbarButton9"}) form_->EnableCommand(name);
    DropUnavailableViewKinds(Project.Profile);
    // Data added to the open project are a change of it, not a file opened.
    if (!ReplaceProject) {
      form_->NoteDataAdded();
      NoteProjectChange(Project);
    }
  }
  void ResetProjectUi() override { CloseImportedModelWindows(); }
  // Data that replace the project drop the looks the sections kept for it: a
  // kept scale (fixed colour limits, levels) would otherwise be laid over the
  // new models on every line.
  void ClearViewSettings() override { ::ClearViewSettings(); }

 private:
  TMainForm* form_;
};
std::unique_ptr<AppImportHooks> gImportHooks;
std::unique_ptr<QtGemSettingsAsker> gGemSettingsAsker;

// The window step of reading a project file.
class AppProjectFileServices : public ProjectFileServices {
 public:
  explicit AppProjectFileServices(TMainForm* form) : form_(form) {}
  void EnableSaveCommands() override {
    for (const char* name : {"Savefile1", "abcToolbarButton9"}) form_->EnableCommand(name);
  }
  void ResetProjectUi(po& P) override {
    ProjectFileServices::ResetProjectUi(P);
    CloseImportedModelWindows();
  }
  // The file keeps the filter's half-space responses only: its look-up
  // tables and the observed apparent resistivities made with them are built
  // again, so that a reopened project shows the figures it was saved with.
  void PrepareAppResFilterTables() override { ::PrepareAppResFilterTables(); }
  void RecalcAppRes(po& P, int AllStationsIndex) override {
    if (AllStationsIndex >= 0 && AllStationsIndex < static_cast<int>(P.Profile.AllStations.size()))
      ::RecalcAppRes(true, P.Profile.AllStations[AllStationsIndex], P);
  }

 private:
  TMainForm* form_;
};
std::unique_ptr<AppProjectFileServices> gProjectFileServices;

// What the chart-window layouts need of the main window: its MDI area.
class AppLayoutHost : public LayoutHost {
 public:
  explicit AppLayoutHost(TMainForm* form) : form_(form) {}
  QMdiArea* MdiArea() override { return form_->MdiArea(); }
  // Built while an open sets up its project, the layout lets the window run
  // its messages between its parts: the open has turned the commands off
  // already, and Stop must stay clickable.
  void SetMainWindowEnabled(bool enabled) override {
    if (!enabled && OpenSetUpUnderWay()) return;
    form_->setEnabled(enabled);
  }

 private:
  TMainForm* form_;
};
std::unique_ptr<AppLayoutHost> gLayoutHost;
}  // namespace

TMainForm::TMainForm(std::vector<std::string> arguments, QWidget* parent)
    : QMainWindow(parent), arguments_(std::move(arguments)) {
  setObjectName("TMainForm");
  setWindowTitle("QorvTEM1D");
  prompt_ = std::make_unique<QtPrompt>(this);
  InstallPrompt(prompt_.get());

  mdiArea_ = new QMdiArea(this);
  setCentralWidget(mdiArea_);
  // The chart windows follow the area when the frame is resized.
  mdiArea_->viewport()->installEventFilter(this);
  for (int i = 0; i < kStatusPanels; ++i) {
    statusPanels_.push_back(new QLabel(this));
    statusBar()->addWidget(statusPanels_.back(), i == kStatusPanels - 1 ? 1 : 0);
  }
  hoverHint_ = new QLabel(this);
  hoverHint_->setObjectName("HoverHint");
  statusBar()->addPermanentWidget(hoverHint_);
  hoverHint_->hide();
  progress_ = std::make_unique<QtProgressObserver>(
      [this](int panel, const std::string& text) {
        if (QLabel* l = StatusPanel(panel)) l->setText(QString::fromStdString(text));
      },
      [this](int panel) {
        const QLabel* l = StatusPanel(panel);
        return l ? l->text().toStdString() : std::string();
      });
  InstallProgress(progress_.get());
  // An export from a chart's menu: Stop on and the other commands off while
  // it runs, as for the exports of the main menu (which do so themselves).
  ExportRunningChanged = [this](bool running) {
    if (running)
      exportCommandsOff_.emplace(*this);
    else
      exportCommandsOff_.reset();
  };
  // 1. The web address is read before anything can save the settings, so a
  // save never writes an empty one over it.
  ReadFirstSettings();
  BuildCommands();
  ConnectCommands();

  help_ = new THelpWindow(this);
  info_ = new TInfoWindow(this);
  projectInfo_ = new TProjectInfoDialog(this, info_);
  stationsPositions_ = new TStationsPositionsWindow(this);

  setup_ = new TSetupWindow;
  setupDock_ = new QDockWidget("Program setup", this);
  setupDock_->setObjectName("abcToolWindow1");
  setupDock_->setWidget(setup_);
  setupDock_->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                          QDockWidget::DockWidgetFloatable);
  addDockWidget(Qt::RightDockWidgetArea, setupDock_);
  setupDock_->setFloating(true);
  setupDock_->hide();
  connect(setupDock_, &QDockWidget::visibilityChanged, this, [this](bool visible) {
    if (!visible && setupDock_->property("open").toBool()) CloseSetupWindow();
  });
  connect(setup_, &TSetupWindow::OkClicked, this, [this] { CloseSetupWindow(); });
  connect(setup_, &TSetupWindow::CancelClicked, this, [this] {
    // Cancel takes nothing: the settings stay exactly as they were, not as
    // their texts in the controls read back (a value the controls round
    // would change the project the user only looked at).
    setup_->LoadSetupWindow();
    setupDock_->setProperty("open", false);
    setupDock_->hide();
  });
  connect(setup_, &TSetupWindow::AutosavePeriodChanged, this,
          [this](int minutes) { timer1_->setInterval(std::max(1, minutes) * 60000); });
  for (auto [dock, title, name] : {std::tuple{&vesDock_, "VES plot", "abcToolWindow2"},
                                   std::tuple{&mtDock_, "MT plot", "abcToolWindow4"}}) {
    *dock = new QDockWidget(title, this);
    (*dock)->setObjectName(name);
    addDockWidget(Qt::RightDockWidgetArea, *dock);
    (*dock)->setFloating(true);
    (*dock)->hide();
  }
  vesDock_->setWidget(CreateVesPlot(vesDock_));
  mtDock_->setWidget(CreateMtPlot(mtDock_));
  rmsWindow_ = new TRmsWindow(this);

  // 4. - 9.
  Project.Profile.ProjectInfo.assign(100, std::string());
  std::string message;
  InitProgramSettings(settingsState_, &message);
  recent_ = std::make_unique<TFileMenuOpens>(SettingsFile());
  ApplySettingsState();
  RebuildRecentMenu();
  setWindowTitle(QString::fromStdString(ProgramTitle));
  firstTick_ = true;
  // With one processor the forward model runs on the window thread.
  WorkerThreadCount = std::min(10, std::max(1, QThread::idealThreadCount()));
  if (WorkerThreadCount >= 2) StartWorkerThreads(WorkerThreadCount);
  StatusPanel(5)->setText("Use right click on mainmenu for hints");

  gBridge = std::make_unique<MainWindowBridge>(this, lineSelector_);
  InstallMainWindow(gBridge.get());
  gImportHooks = std::make_unique<AppImportHooks>(this);
  InstallImportHooks(gImportHooks.get());
  gGemSettingsAsker = std::make_unique<QtGemSettingsAsker>(this);
  InstallGemSettingsAsker(gGemSettingsAsker.get());
  InstallImportOptionDialogs(this);
  gProjectFileServices = std::make_unique<AppProjectFileServices>(this);
  InstallProjectFileServices(gProjectFileServices.get());
  // Every dialog fits the screen it opens on.
  InstallDialogFitting();
  // The station view: chart windows in this window's MDI area, refreshed
  // through the view services, editing and inverting through the inversion.
  static QtViewServices views;
  EnlargeExtraChartFonts = EnlargeModelSectionFonts;
  InstallViews(&views);
  gLayoutHost = std::make_unique<AppLayoutHost>(this);
  SetLayoutHost(gLayoutHost.get());
  // The survey-lines editor serves the import and "Set lines survey".
  surveyLines_ = new TFormsurv(this);
  surveyLines_->HasStationCharts = [] { return Project.ModelChartCount > 0; };
  surveyLines_->SetSettingsStore(&ProgramChartStore());
  InstallSurveyLines(surveyLines_);
  ConnectLineSelector(this, lineSelector_, [this] { return Action("ComboBox3")->isVisible(); });
  connect(Action("Setlines1"), &QAction::triggered, this, [this] {
    if (!Project.Profile.Lines.empty()) SetLinesSurvey(*surveyLines_);
  });
  connect(Action("N3Dsections1"), &QAction::triggered, this, [this] {
    Tsect3dfrm::PrintPreviewSheet = [this](Tsect3dfrm& f) { ShowFenceSheet(f.View()->RenderImage(), info_, &f); };
    Run3DFenceDiagram(this, Project);
  });
  BindInversionEngine();
  ConnectModelCommands();
  ConnectStartModelCommands();
  ConnectExchangeCommands();
  ConnectExportCommands();
  ConnectDataProcessingCommands(*this);
  ConnectStationCommands();
  ConnectArealCommands();
  ConnectGeologyCommands(*this);
  ConnectWebCommands();

  timer1_ = new QTimer(this);
  timer1_->setObjectName("Timer1");
  timer1_->setInterval(1000);
  connect(timer1_, &QTimer::timeout, this, &TMainForm::Timer1Timer);
  timer1_->start();
}

TMainForm::~TMainForm() {
  ClearWindowLayout(Project);
  // The tool windows' plots go with the frame too.
  VesPlotChart = nullptr;
  MtPlotChart = nullptr;
  SetLayoutHost(nullptr);
  gLayoutHost.reset();
  InstallViews(nullptr);
  // The chart windows go with the frame: the project must not point at them.
  Project.ModelCharts.fill(nullptr);
  Project.CurvePlots.fill(nullptr);
  Project.ModelSection = nullptr;
  Project.PseudoSections.fill(nullptr);
  Project.ProfileCharts.fill(nullptr);
  Project.ModelTable = nullptr;
  InstallProjectFileServices(nullptr);
  gProjectFileServices.reset();
  InstallImportHooks(nullptr);
  gImportHooks.reset();
  InstallGemSettingsAsker(nullptr);
  gGemSettingsAsker.reset();
  InstallImportOptionDialogs(nullptr);
  InstallMainWindow(nullptr);
  gBridge.reset();
  InstallSurveyLines(nullptr);
  InstallPrompt(nullptr);
  InstallProgress(nullptr);
  ExportRunningChanged = nullptr;
  exportCommandsOff_.reset();
}

void TMainForm::ReadFirstSettings() {
  IniFile ini(SettingsFile());
  if (ini.Load()) ServerAddress = ini.ReadString("common", "server", ServerAddress);
}

QAction* TMainForm::Action(const QString& name) const {
  auto it = actions_.find(name);
  return it == actions_.end() ? nullptr : it->second;
}

QMenu* TMainForm::Menu(const QString& name) const {
  auto it = menus_.find(name);
  return it == menus_.end() ? nullptr : it->second;
}

bool TMainForm::event(QEvent* event) {
  if (event->type() != QEvent::StatusTip) return QMainWindow::event(event);
  // Hints of several lines (the run button's) read as one.
  QString tip = static_cast<QStatusTipEvent*>(event)->tip().simplified();
  if (tip.isEmpty()) {
    hoverHint_->clear();
    hoverHint_->hide();
    return true;
  }
  // At most a third of the bar: the panels keep the rest.
  const int room = std::max(80, statusBar()->width() / 3);
  hoverHint_->setText(hoverHint_->fontMetrics().elidedText(tip, Qt::ElideRight, room));
  hoverHint_->show();
  return true;
}

QLabel* TMainForm::StatusPanel(int index) const {
  return index >= 0 && index < static_cast<int>(statusPanels_.size()) ? statusPanels_[index] : nullptr;
}

void TMainForm::BuildCommands() {
  toolBar_ = addToolBar("Main");
  toolBar_->setObjectName("dfsToolBar1");
  for (const CommandSpec& item : MainCommandTable()) {
    const QString name = item.Name, parent = item.Parent;
    QAction* action = nullptr;
    if (parent == "toolbar") {
      if (item.Caption == std::string("-")) {
        action = toolBar_->addSeparator();
      } else if (name == "ComboBox3") {
        lineSelector_ = new QComboBox;
        lineSelector_->setObjectName("ComboBox3");
        lineSelector_->setToolTip(item.Caption);
        lineSelector_->setMinimumContentsLength(12);
        action = toolBar_->addWidget(lineSelector_);
      } else {
        action = toolBar_->addAction(item.Caption);
      }
    } else if (item.Submenu) {
      QMenu* menu =
          parent.isEmpty() ? menuBar()->addMenu(item.Caption) : menus_.at(parent)->addMenu(item.Caption);
      menu->setObjectName(name);
      menu->installEventFilter(this);
      menus_[name] = menu;
      action = menu->menuAction();
    } else if (item.Caption == std::string("-")) {
      action = menus_.at(parent)->addSeparator();
    } else {
      action = menus_.at(parent)->addAction(item.Caption);
    }
    action->setObjectName(name);
    action->setProperty("hint", QString::fromUtf8(item.Hint));
    action->setCheckable(item.Checkable);
    action->setChecked(item.Checked);
    action->setVisible(item.Visible);
    action->setEnabled(item.Enabled);
    actions_[name] = action;
  }
  menuBar()->installEventFilter(this);
  for (const char* top : {"File1", "Options1", "Window1", "Help1", "ExporttoExcel1"}) {
    const QString name = top;
    connect(menus_.at(name), &QMenu::aboutToShow, this, [this, name] { UpdateMenu(name); });
  }
}

void TMainForm::ConnectCommands() {
  auto on = [this](const char* name, auto&& fn) { connect(Action(name), &QAction::triggered, this, fn); };
  on("Opendatafile1", [this] { OpenCommand(); });
  on("abcToolbarButton10", [this] { OpenCommand(); });
  on("Savefile1", [this] { SaveCommand(); });
  on("abcToolbarButton9", [this] { SaveCommand(); });
  on("Editdata1", [this] { EditDataFile(); });
  on("TDEMcorrector1", [this] { ShowCorrectorWindow(this); });
  on("Exit1", [this] { close(); });
  on("Projectinformation1", [this] { ProjectInformation(); });
  for (const char* setup : {"Setup2", "abcToolbarButton8", "abcToolbarButton15"})
    on(setup, [this] { ShowSetupWindow(); });
  on("Invertvisibledata1", [this](bool c) { MenuChecks.InvertVisibleData = c; });
  on("Setabsolutedataonload1", [this](bool c) { MenuChecks.SetAbsoluteDataOnLoad = c; });
  on("Correctcoildirections1", [this](bool c) { MenuChecks.CorrectCoilDirections = c; });
  on("Linearphase1", [this] { LinearPhase = !LinearPhase; });
  on("RMSplot1", [](bool c) {
    TModelSection::PlotRmsColorbar = c;
    if (Project.ModelSection) Project.ModelSection->Repaint();
  });
  // Without chart windows the switch alone changes; the next layout reads it.
  // The print sheets: only with a visible station chart or model section.
  on("Station1", [this] {
    const int a = Project.ActiveModelChart;
    TModelChart* chart = a >= 0 && a < 3 ? Project.ModelCharts[a] : nullptr;
    if (chart && chart->isVisible()) ShowStationSheet(Project, chart, Project.ModelTable, info_, this);
  });
  on("Section1", [this] {
    if (Project.ModelSection && Project.ModelSection->isVisible())
      ShowSectionSheet(Project, Project.ModelSection, info_, this);
  });
  on("BiLogequalscale1", [this] {
    BiLogEqualScale = !BiLogEqualScale;
    ApplyBiLogEqualScale(Project);
  });
  on("Holdsettings1", [this] { HoldSettings = !HoldSettings; });
  on("About1", [this] { ShowAboutBox(this); });
  on("Context1", [this] { OpenManual(); });
  on("ErrorClearsettings1", [this] { ClearSettingsAndRestart(); });
  on("Bingmapsapikey1", [this] {
    if (auto key = CurrentPrompt().InputText("API_KEY", "", MapApiKey)) MapApiKey = *key;
    // The key is of no use without the service's address, which is empty
    // until the user gives one.
    AskMapServiceAddress("Base address of the map service (https://...):");
  });
}

void TMainForm::ConnectModelCommands() {
  modelCommands_ = new ModelCommands(Project, this);
  ModelCommands* m = modelCommands_;
  // The command table's items run the model commands' actions, so that both
  // share one enabled state during a run and one implementation.
  const std::pair<const char*, QAction*> forwards[] = {
      {"abcToolbarButton11", m->SplitLayer},
      {"abcToolbarButton5", m->MergeLayers},
      {"abcToolbarButton3", m->DeleteLayer},
      {"abcToolbarButton1", m->CopyModel},
      {"abcToolbarButton2", m->PasteModel},
      {"abcToolbarButton4", m->RunInversion},
      {"abcToolbarButton17", m->OneIteration},
      {"SpeedButton10", m->Undo},
      {"L01", m->NormL0},
      {"L11", m->NormL1},
      {"L21", m->NormL2},
      {"Active1", m->LinearizationEmployment},
      {"Rangemodelmetric1", m->LinearizationWindow},
      {"Numbofiter1", m->LinearizationIterationsItem},
      {"N1001", m->FilterLengthItems[0]},
      {"N120points1", m->FilterLengthItems[1]},
      {"N180points1", m->FilterLengthItems[2]},
      {"Model11", m->BufferSlots[0]},
      {"Model21", m->BufferSlots[1]},
      {"Model31", m->BufferSlots[2]},
      {"Model41", m->BufferSlots[3]},
      {"Model51", m->BufferSlots[4]},
  };
  for (const auto& [name, target] : forwards)
    connect(Action(name), &QAction::triggered, target, &QAction::trigger);
  // The keys every desktop program has for undo and redo; a text field with
  // the focus keeps them for its own text.
  m->Undo->setShortcut(QKeySequence::Undo);
  m->Redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
  for (QAction* a : {m->Undo, m->Redo}) {
    a->setShortcutContext(Qt::WindowShortcut);
    addAction(a);
  }
  // Opening a settings submenu shows the current check marks and captions
  // (norm, linearization values, filter length, used buffer slots).
  std::vector<std::pair<QAction*, QAction*>> mirrored;
  for (const auto& [name, target] : forwards)
    if (target->isCheckable() || QString(name).startsWith("Vicinity") || QString(name).startsWith("First"))
      mirrored.push_back({Action(name), target});
  for (const char* menu : {"VESdata1", "MTdata1"})
    connect(Menu(menu), &QMenu::aboutToShow, this, [this, menu] { UpdateMenu(menu); });
  for (const char* menu : {"Smoothnessnorm1", "Deeplinearization1", "Digitalfilter1", "Buffer1"})
    connect(Menu(menu), &QMenu::aboutToShow, this, [m, mirrored] {
      m->RefreshMenus();
      for (const auto& [item, target] : mirrored) {
        item->setCheckable(target->isCheckable());
        item->setChecked(target->isChecked());
        item->setText(target->text());
      }
    });
  m->OnRunningChanged = [this](bool running) { SetComputationRunning(running); };
  // Stop sits beside the run button: enabled only while a run goes on.
  {
    const QList<QAction*> bar = toolBar_->actions();
    const qsizetype run = bar.indexOf(Action("abcToolbarButton4"));
    toolBar_->insertAction(run >= 0 && run + 1 < bar.size() ? bar[run + 1] : nullptr, m->Stop);
  }
  // The undo button's other mouse buttons redo; the right button opens the
  // range menus of the run and paste buttons.
  undoButton_ = toolBar_->widgetForAction(Action("SpeedButton10"));
  runButton_ = toolBar_->widgetForAction(Action("abcToolbarButton4"));
  pasteButton_ = toolBar_->widgetForAction(Action("abcToolbarButton2"));
  for (QWidget* button : {undoButton_, runButton_, pasteButton_})
    if (button) button->installEventFilter(this);

  auto on = [this](const char* name, auto&& fn) { connect(Action(name), &QAction::triggered, this, fn); };
  on("Standartstyle1", [] {
    CurrentViews().CaptureViewSettings(Project);
    TileWindows(1);
  });
  on("Extendedstyle1", [] {
    CurrentViews().CaptureViewSettings(Project);
    TileWindows(0);
  });
  const std::pair<const char*, int> styles[] = {{"QorvStandart1", 0}, {"QorvProfile1", 1}, {"Qorvxx1", 2}};
  for (const auto& [name, style] : styles)
    on(name, [this, style] {
      if (style != ProgramStyle) {
        CurrentViews().CaptureViewSettings(Project);
        BuildWindowLayout(Project, style);
      }
      UpdateMenu("Window1");
    });
  // "Default": the active style again, with the charts' built-in settings.
  on("Default1", [] { RebuildDefaultLayout(Project); });
  // "Display VES/MT plot": checking shows the tool window (unchecking leaves it).
  for (auto [name, dock] : {std::pair{"DisplayVESplot1", vesDock_}, std::pair{"DisplayMTplot1", mtDock_}}) {
    Action(name)->setCheckable(true);
    on(name, [this, dock](bool checked) {
      if (checked) ShowPlotDock(dock);
      if (Project.CurrentStation >= 0)
        CurrentViews().RecalcStation(Project, Project.CurrentStation, true, true, false, true);
    });
  }
  on("Globalsearch1", [this] {
    if (Project.Profile.Stations.empty() || Project.CurrentStation < 0) return;
    std::mt19937_64 rng(RandomSeed);  // seeded per run, so the search repeats
    RunGuardedCommand("The global search", Project, [&] {
      ComputationRun run(*this);
      GlobalSearch(Project.CurrentStation, 100, 20, rng, Project);
    });
  });
  on("Borninversion1", [this] {
    if (!TimeDomain || Project.Profile.Stations.empty()) return;
    Tbrnappr born(this);
    born.exec();
  });
}

// A floating plot window opens at a readable size in the top right corner of
// the chart area, clear of the menu and the toolbar; once the user has moved
// or sized it, it comes back where it was.
void TMainForm::ShowPlotDock(QDockWidget* dock) {
  if (dock->isFloating() && !dock->property("placed").toBool()) {
    const QSize size(std::min(520, std::max(320, mdiArea_->width() / 2)),
                     std::min(400, std::max(240, mdiArea_->height() / 2)));
    const QPoint corner = mdiArea_->mapToGlobal(QPoint(std::max(0, mdiArea_->width() - size.width() - 8), 8));
    // The other plot window, when shown, is not covered.
    const QDockWidget* other = dock == vesDock_ ? mtDock_ : vesDock_;
    const int below = other->isVisible() && other->isFloating() ? other->frameGeometry().height() + 8 : 0;
    dock->resize(size);
    dock->move(corner + QPoint(0, below));
    dock->setProperty("placed", true);
  }
  dock->show();
  dock->raise();
}

void TMainForm::UpdateMenu(const QString& name) {
  auto set = [this](const char* item, bool enabled) {
    if (QAction* a = Action(item)) a->setEnabled(enabled);
  };
  const auto& stations = Project.Profile.Stations;
  if (name == "File1") {
    set("Editdata1", ProjectShown());
  } else if (name == "ExporttoExcel1") {
    Action("Nemfisdatabase1")->setVisible(stations.size() >= 2 && stations[0].Setup.Mode == 5);
    // The converter serves the same Nemfis projects.
    Action("Nemphisconverter1")->setVisible(Action("Nemfisdatabase1")->isVisible());
  } else if (name == "Options1") {
    set("VESdata1", !stations.empty());
    set("MTdata1", !stations.empty());
    set("Setabsolutedata1", TimeDomain);
    set("Multiplydatato11", TimeDomain);
    Action("BiLogequalscale1")->setChecked(BiLogEqualScale);
    Action("Linearphase1")->setChecked(LinearPhase);
    Action("Linearphase1")->setVisible(!TimeDomain);
    set("Planedata1", Project.Profile.Lines.size() >= 2);
    Action("Borninversion1")->setVisible(TimeDomain && !stations.empty());
  } else if (name == "VESdata1" || name == "MTdata1") {
    Action("DisplayVESplot1")->setChecked(vesDock_->isVisible());
    Action("DisplayMTplot1")->setChecked(mtDock_->isVisible());
  } else if (name == "Window1") {
    const char* styles[] = {"QorvStandart1", "QorvProfile1", "Qorvxx1"};
    for (int i = 0; i < 3; ++i) Action(styles[i])->setChecked(ProgramStyle == i);
    Action("Holdsettings1")->setChecked(HoldSettings);
  } else if (name == "Help1") {
    UpdateWebMenu();
  }
}

bool TMainForm::ProjectShown() const {
  return !mdiArea_->subWindowList().isEmpty() || !Project.Profile.Stations.empty();
}

void TMainForm::ApplySettingsState() {
  Project.Profile.FileName = settingsState_.LastPath;
  saveDialogFile_ = QString::fromStdString(settingsState_.LastPath);
  MenuChecks.InvertVisibleData = settingsState_.InvertVisibleDataOnly;
  MenuChecks.SetAbsoluteDataOnLoad = settingsState_.SetAbsoluteDataOnLoad;
  MenuChecks.CorrectCoilDirections = settingsState_.CorrectCoilDirections;
  Action("Invertvisibledata1")->setChecked(MenuChecks.InvertVisibleData);
  Action("Setabsolutedataonload1")->setChecked(MenuChecks.SetAbsoluteDataOnLoad);
  Action("Correctcoildirections1")->setChecked(MenuChecks.CorrectCoilDirections);
}

void TMainForm::CollectSettingsState() {
  settingsState_.LastPath = Project.Profile.FileName;
  settingsState_.InvertVisibleDataOnly = Action("Invertvisibledata1")->isChecked();
  settingsState_.SetAbsoluteDataOnLoad = Action("Setabsolutedataonload1")->isChecked();
  settingsState_.CorrectCoilDirections = Action("Correctcoildirections1")->isChecked();
}

// A project saved is listed like one opened: it is the file the user comes
// back to.
void TMainForm::AddRecentFile(const std::string& file) {
  recent_->AddFile(file);
  RebuildRecentMenu();
}

void TMainForm::RebuildRecentMenu() {
  QMenu* menu = Menu("Recent1");
  for (QAction* a : recentActions_) {
    menu->removeAction(a);
    a->deleteLater();
  }
  recentActions_.clear();
  const auto entries = recent_->MenuEntries(static_cast<int>(menu->actions().size()));
  for (const TFileMenuOpens::MenuEntry& e : entries) {
    const QString path = QString::fromStdString(e.Path);
    // A menu text takes "&" as the mark of its key letter: a path's own "&"
    // is doubled to show as itself.
    auto* action = new QAction(QString(path).replace('&', "&&"), menu);
    action->setObjectName(QString::fromStdString(e.Name));
    const auto current = menu->actions();
    menu->insertAction(e.Position < current.size() ? current[e.Position] : nullptr, action);
    connect(action, &QAction::triggered, this, [this, path] { OpenRecent(path); });
    recentActions_.push_back(action);
  }
}

void TMainForm::EnableModelCommands() {
  modelCommandsEnabled_ = true;
  for (const char* name : kModelCommands)
    if (QAction* a = Action(name)) a->setEnabled(true);
  // Saving needs data: whatever read them enables it.
  const bool canSave = ProjectShown();
  Action("Savefile1")->setEnabled(canSave);
  Action("abcToolbarButton9")->setEnabled(canSave);
}

void TMainForm::SetCaptionFor(const std::string& fileName) {
  setWindowTitle(QString::fromStdString(ProgramTitle + " [" + fileName + "]"));
}

void TMainForm::StartAutosaveClock() {
  timer1_->setInterval(std::max(1, AutosaveMinutes) * 60000);
  timer1_->start();
}

bool TMainForm::RunImport(int code, const std::string& file, const QStringList& fileList) {
  // Messages run while a file is read: an open asked for from them waits.
  if (ProjectOpenUnderWay()) return false;
  dataAdded_ = false;
  arofstrM files;
  for (const QString& f : fileList) files.push_back(f.toStdString());
  // A large file takes a while to read, and the window runs its messages
  // meanwhile: no autosave may start under it.
  const bool autosaving = timer1_->isActive();
  timer1_->stop();
  // Nothing but Stop may change the project under the open, nor start
  // another: the commands are off while it reads and sets up (the menus
  // still open).
  std::optional<CommandsOffWhileWaiting> off;
  off.emplace(*this);
  bool ok = false;
  try {
    ok = FileHandlers().Import && FileHandlers().Import(code, file, files);
  } catch (const std::bad_alloc&) {
    // The file is read into a project of its own: out of memory then leaves
    // the open one as it was (later, once the new one has taken its place,
    // the import leaves an empty project rather than a half made one).
    CurrentPrompt().ShowMessage(OutOfMemoryText("Opening " + file));
  }
  off.reset();
  if (autosaving) timer1_->start();
  return ok;
}

TMainForm::CommandsOffWhileWaiting::CommandsOffWhileWaiting(TMainForm& w)
    : w_(w), own_(w.enabledBeforeRun_.empty()) {
  if (!own_) return;
  // Everything that allocates comes before the first command is turned off:
  // an allocation failing here leaves the commands as they were.
  const std::vector<QAction*> model = w_.modelCommands_->AllActions();
  modelBefore_.reserve(model.size());
  for (QAction* a : model)
    if (a->isVisible()) modelBefore_.push_back({a, a->isEnabled()});
  w_.SetComputationRunning(true);
  for (const auto& [a, enabled] : modelBefore_)
    if (a != w_.modelCommands_->Stop) a->setEnabled(false);
}

TMainForm::CommandsOffWhileWaiting::~CommandsOffWhileWaiting() {
  if (!own_) return;
  w_.SetComputationRunning(false);
  for (const auto& [a, enabled] : modelBefore_) a->setEnabled(enabled);
}

// ---- open ----

void TMainForm::OpenCommand() {
  timer1_->stop();
  QStringList filters;
  for (const std::string& f : OpenDialogFilterTexts()) filters << QString::fromStdString(f);
  const std::optional<FileDialogChoice> chosen = RunFileDialog(this, "Open data", [&](QFileDialog& dialog) {
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilters(filters);
    const int index = std::clamp(settingsState_.OpenDialogFilterIndex, 1, static_cast<int>(filters.size()));
    dialog.selectNameFilter(filters[index - 1]);
    if (!openDialogFile_.isEmpty()) dialog.selectFile(openDialogFile_);
  });
  if (!chosen) return;
  settingsState_.OpenDialogFilterIndex = static_cast<int>(filters.indexOf(chosen->Filter)) + 1;
  OpenChosenFiles(chosen->Files, settingsState_.OpenDialogFilterIndex);
}

bool TMainForm::OpenChosenFiles(const QStringList& files, int filterIndex) {
  // An exception that leaves the open (an allocation failing outside the
  // reader, which has its own guard) is told here, and the autosave clock
  // runs again; it never reaches the event loop.
  std::string text;
  try {
    return OpenChosenFilesNow(files, filterIndex);
  } catch (const std::bad_alloc&) {
    text = OutOfMemoryText("Opening " + (files.isEmpty() ? std::string() : files.first().toStdString()));
  } catch (const std::exception& e) {
    text = CommandFailedText("Opening " + (files.isEmpty() ? std::string() : files.first().toStdString()),
                             e.what());
  }
  CurrentPrompt().ShowMessage(text);
  StartAutosaveClock();
  return false;
}

bool TMainForm::OpenChosenFilesNow(const QStringList& files, int filterIndex) {
  // Messages run while a file is opened: an open asked for from them is
  // turned down before it asks anything or touches the project.
  if (ProjectOpenUnderWay()) return false;
  timer1_->stop();
  if (files.isEmpty() || !FileExists(files.first())) {
    CurrentPrompt().ShowMessage("filename contains incorrect symbols");
    return false;
  }
  if (!MaySetProjectAside()) {
    StartAutosaveClock();
    return false;
  }
  const std::string file = files.first().toStdString();
  openDialogFile_ = files.first();
  StoreCurrentLine(Project);
  bool ok = false;
  const std::vector<OpenImport> steps = OpenImportsFor(filterIndex, file);
  // A file that no reader of the chosen type takes is named, with the type
  // to choose, instead of failing without a word.
  if (steps.empty()) CurrentPrompt().ShowMessage(NoReaderForFileText(file, filterIndex));
  for (const OpenImport& step : steps)
    ok = RunImport(step.Code, file, step.WithFileList ? files : QStringList{});
  if (ok) {
    LastFileName = file;
    openedDataFile_ = LowerFileExtension(file) == ".tdf" ? file : std::string();
    if (Project.Profile.FileName.empty()) Project.Profile.FileName = file;
    // Only the program's own files reopen from the list (the entry gives no
    // instrument format to read another with).
    if (const std::string ext = LowerFileExtension(file); ext == ".tdf" || ext == ".tdp") AddRecentFile(file);
    if (files.size() == 1)
      SetCaptionFor(FileNameOnly(file));
    else
      setWindowTitle(QString::fromStdString(ProgramTitle + " [New project]"));
    EnableModelCommands();
    MarkProjectOpened();
  }
  StartAutosaveClock();
  return ok;
}

bool TMainForm::OpenRecent(const QString& path) {
  const std::string file = path.toStdString();
  const std::string ext = LowerFileExtension(file);
  int code = -1;
  if (ext == ".tdf") code = 0;
  if (ext == ".tdp") code = 1;
  if (code < 0 || ProjectOpenUnderWay()) return false;
  if (!MaySetProjectAside()) return false;
  settingsState_.OpenDialogFilterIndex = 1;
  StoreCurrentLine(Project);
  if (!RunImport(code, file, {path})) return false;
  LastFileName = file;
  openedDataFile_ = code == 0 ? file : std::string();
  SetCaptionFor(FileNameOnly(file));
  openDialogFile_ = path;
  Project.Profile.FileName = file;
  EnableModelCommands();
  MarkProjectOpened();
  // The open project is saved automatically however it was opened.
  StartAutosaveClock();
  return true;
}

// ---- save ----

std::vector<int> TMainForm::OfferedSaveFormats() const {
  std::vector<int> offered;
  const auto& formats = AllSaveFormats();
  for (int i = 0; i < static_cast<int>(formats.size()); ++i) {
    switch (formats[i].Target) {
      case SaveTarget::ProjectWithData:
      case SaveTarget::ProjectCalculated:
        if (FileHandlers().SaveProject) offered.push_back(i);
        break;
      case SaveTarget::CalculatedAsData:
      case SaveTarget::ObservedData:
        offered.push_back(i);
        break;
      case SaveTarget::SectionGrid:
        offered.push_back(i);
        break;
      case SaveTarget::SectionPicture:
        if (Project.ModelSection && LayoutSectionParams[0] != -1) offered.push_back(i);
        break;
    }
  }
  return offered;
}

std::string TMainForm::ProposedSaveName() const {
  const std::string& file = Project.Profile.FileName;
  if (file.empty() || IsProgramFile(file)) return WithoutExtension(file);
  // An instrument's folder may be shared or read-only: the project is
  // proposed among the user's documents, under the data's own name. Only a
  // folder that is there and takes files is proposed (a Documents folder
  // named by the desktop but never made would have the save make it, or
  // land somewhere else): else the home folder, else the data's own.
  const QString data = QFileInfo(QString::fromStdString(file)).absolutePath();
  for (const QString& folder :
       {QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), QDir::homePath(), data}) {
    const QFileInfo info(folder);
    if (folder.isEmpty() || !info.isDir() || !info.isWritable()) continue;
    return (fs::path(info.absoluteFilePath().toStdString()) / fs::path(file).stem()).string();
  }
  return (fs::path(data.toStdString()) / fs::path(file).stem()).string();
}

bool TMainForm::SaveCommand() {
  if (!ProjectShown()) return false;
  StoreCurrentLine(Project);
  CurrentViews().CaptureViewSettings(Project);
  SaveLineDrawing(Project.Profile.CurrentLine, Project);
  const std::vector<int> offered = OfferedSaveFormats();
  if (offered.empty()) return false;
  QStringList filters;
  for (int i : offered) {
    const DialogFilter& f = AllSaveFormats()[i].Filter;
    filters << QString::fromStdString(QtFilterText(f.Description, f.Mask));
  }
  const std::optional<FileDialogChoice> chosen = RunFileDialog(this, "Save data", [&](QFileDialog& dialog) {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(filters[std::clamp(saveDialogFilter_, 1, static_cast<int>(filters.size())) - 1]);
    // The folder and the name apart: a whole path in the name field is
    // taken as relative to the folder shown when its folder is not there.
    const QFileInfo proposed(QString::fromStdString(ProposedSaveName()));
    if (proposed.absoluteDir().exists()) dialog.setDirectory(proposed.absolutePath());
    dialog.selectFile(proposed.fileName());
  });
  if (!chosen) return false;
  saveDialogFilter_ = static_cast<int>(filters.indexOf(chosen->Filter)) + 1;
  return SaveChosen(chosen->Files.first(), saveDialogFilter_);
}

// A large project takes a while to write, and the window runs its messages
// meanwhile: nothing but Stop may change the project under the save.
bool TMainForm::SaveProjectFileRunning(const std::string& file, std::string* message, bool keepObserved) {
  const CommandsOffWhileWaiting off(*this);
  return FileHandlers().SaveProject(file, keepObserved, message);
}

bool TMainForm::SaveChosen(const QString& fileName, int filterIndex) {
  // Whatever a step throws (an allocation failing in the encoder), the files
  // are as the save's transaction leaves them and the user is told here:
  // nothing of it reaches the event loop.
  std::string text;
  try {
    return SaveChosenFile(fileName, filterIndex);
  } catch (const std::bad_alloc&) {
    text = OutOfMemoryText("Saving " + fileName.toStdString());
  } catch (const std::exception& e) {
    text = CommandFailedText("Saving " + fileName.toStdString(), e.what());
  }
  CurrentPrompt().ShowMessage(text);
  return false;
}

bool TMainForm::SaveChosenFile(const QString& fileName, int filterIndex) {
  const std::vector<int> offered = OfferedSaveFormats();
  if (filterIndex < 1 || filterIndex > static_cast<int>(offered.size())) return false;
  const SaveFormat& format = AllSaveFormats()[offered[filterIndex - 1]];
  const std::string base = WithoutExtension(fileName.toStdString());
  std::string message;
  std::vector<std::string> written;  // the files the save wrote, for the status bar
  bool ok = false;
  // A file marked read-only is replaced only when the user agrees: the
  // folder's permission alone would let the save rename over it.
  const auto mayReplace = [](const std::string& file) {
    return UserMayWrite(file) || CurrentPrompt().AskYesNo("File " + file + " is read-only. Replace it?", false);
  };
  switch (format.Target) {
    case SaveTarget::ProjectWithData: {
      const std::string project = base + ".tdp", data = base + ".tdf";
      // The field-data file the project was read from is the user's original:
      // replace it only when the user agrees.
      std::error_code ec;
      const bool original =
          !openedDataFile_.empty() && fs::exists(data, ec) && fs::equivalent(data, openedDataFile_, ec);
      const bool writeData =
          !original ||
          CurrentPrompt().AskYesNo(
              "The project's field data would be written to " + data +
                  " - the field-data file you opened.\n\nYes replaces your file with the program's copy of the "
                  "data (your original file is lost).\nNo keeps your file as it is and saves the project " +
                  FileNameOnly(project) + " alone.\n\nReplace " + FileNameOnly(data) + "?",
              false);
      if (!mayReplace(project) || (writeData && !mayReplace(data))) return false;
      // The data file beside the project is written first: the project stores
      // its name, which must name a file that is there. Both parts are one
      // wait, with Stop the only command on from the first byte to the last.
      const CommandsOffWhileWaiting off(*this);
      FileBeforeSave dataBefore(data);
      // An old data file that cannot be kept aside (a full disk) is not
      // replaced: a project save failing after it could not bring it back.
      if (writeData && !dataBefore.Ready()) {
        message = "Cannot write " + data + ": " + dataBefore.Problem();
        break;
      }
      // The two files are one transaction: until the project file is in
      // place, leaving here by any road (a failure, Stop, an exception such
      // as an allocation failing) puts the old data file and the project's
      // data-file name back. Neither step allocates.
      std::string keptName = Project.Profile.FileName;
      struct Rollback {
        FileBeforeSave& Data;
        std::string& KeptName;
        bool WroteData = false, Committed = false;
        ~Rollback() {
          if (Committed) return;
          Project.Profile.FileName.swap(KeptName);
          if (WroteData) Data.Restore();
        }
      } rollback{dataBefore, keptName};
      if (writeData) {
        // Armed before the write: a write that fails part way has removed
        // its temporary, and the restore then finds the old file still kept.
        rollback.WroteData = true;
        if (!WriteTdfFile(data, Project, true, &message)) break;
      }
      std::string dataName = data;
      Project.Profile.FileName.swap(dataName);
      ok = SaveProjectFileRunning(project, &message, true);
      if (!ok) {
        if (writeData && IsSavingStoppedText(message)) message = SavingStoppedText(project, data);
        break;
      }
      rollback.Committed = true;
      // Both files are written: what follows only records it. An allocation
      // failing here does not make the save a failure (at worst the caption
      // keeps the old name and closing asks to save again).
      try {
        const std::string named = writeData ? data : project;
        LastFileName = named;
        saveDialogFile_ = QString::fromStdString(named);
        SetCaptionFor(FileNameOnly(named));
        MarkProjectSaved();
        AddRecentFile(project);
        written = {project};
        if (writeData) written.push_back(data);
      } catch (const std::bad_alloc&) {
      }
      break;
    }
    case SaveTarget::CalculatedAsData:
    case SaveTarget::ObservedData: {
      const std::string data = base + ".tdf";
      if (!mayReplace(data)) return false;
      const CommandsOffWhileWaiting off(*this);
      ok = WriteTdfFile(data, Project, format.Target == SaveTarget::ObservedData, &message);
      if (ok) saveDialogFile_ = QString::fromStdString(data);
      if (ok) written = {data};
      break;
    }
    case SaveTarget::ProjectCalculated: {
      const std::string project = base + ".tdp";
      if (!mayReplace(project)) return false;
      ok = SaveProjectFileRunning(project, &message, false);
      if (ok) {
        saveDialogFile_ = QString::fromStdString(project);
        LastFileName = project;
        AddRecentFile(project);
        written = {project};
      }
      break;
    }
    case SaveTarget::SectionGrid: {
      // A long line takes a while: progress in the status bar, Stop or Esc
      // end it with neither file written.
      const CommandsOffWhileWaiting off(*this);
      ExportProgress progress(base + ".dat");
      ok = ExportModelSectionText(base + ".dat", Project.Profile, &message, &progress);
      if (ok) written = {base + ".dat"};
      break;
    }
    case SaveTarget::SectionPicture:
      if (TModelSection* section = Project.ModelSection) {
        // Named after the parameter shown: line.sec gives lineResistivity.sec and .bmp.
        const std::string picture = base + ParamNames[std::clamp(section->ParamIndex, 0, ParamKindCount - 1)];
        section->DrawAllCells();
        ok = section->SaveSecImage(picture, &message);
      }
      break;
  }
  if (!ok && !message.empty()) CurrentPrompt().ShowMessage(message);
  // Where the files went, in full: the dialog's folder is easily misread.
  // The files are written by now: the note failing for memory leaves the
  // save a success.
  if (ok && !written.empty()) {
    try {
      std::string text = "Saved to ";
      for (size_t i = 0; i < written.size(); ++i) text += (i == 0 ? "" : " and ") + written[i];
      if (QLabel* l = StatusPanel(5)) l->setText(QString::fromStdString(text));
    } catch (const std::bad_alloc&) {
    }
  }
  return ok;
}

// ---- unsaved changes ----

void TMainForm::MarkProjectSaved() {
  savedRevision_ = Project.Revision;
  savedFingerprint_ = ProjectContentDigest(Project);
}

void TMainForm::MarkProjectOpened() {
  // What the work before the open reported is about the project set aside.
  progress_->Finished();
  if (!dataAdded_) MarkProjectSaved();
  ClaimAutosaveCopy();
}

// A moved revision is a change without looking further, even when undo has
// walked back to the saved state: the question then costs the user one
// answer, while a change missed costs the work. Only an unmoved revision
// needs the contents compared.
bool TMainForm::ProjectChanged() const {
  if (Project.Profile.AllStations.empty()) return false;
  if (!savedRevision_ || *savedRevision_ != Project.Revision) return true;
  return savedFingerprint_ != ProjectContentDigest(Project);
}

bool TMainForm::MaySetProjectAside() {
  if (!ProjectChanged()) return true;
  const std::optional<bool> save = CurrentPrompt().AskYesNoCancel("The project has changed. Save it?");
  if (!save) return false;
  return !*save || SaveCommand();
}

// ---- timer and autosave ----

void TMainForm::Timer1Timer() {
  if (firstTick_) {
    firstTick_ = false;
    timer1_->stop();
    const std::string path = CommandLinePath(arguments_);
    const std::string ext = LowerFileExtension(path);
    std::error_code ec;
    if (!path.empty() && !fs::exists(path, ec)) {
      CurrentPrompt().ShowMessage("File not found - " + path);
      return;
    }
    if (!path.empty() && ext != std::string(".") + FieldDataExt && ext != std::string(".") + ProjectExt) {
      // Instrument files need their format chosen in the open dialog; say so
      // rather than start with an empty window and no word why.
      CurrentPrompt().ShowMessage("Only .tdf and .tdp files open from the command line; open " + path +
                                  " with \"Open data file\"");
      return;
    }
    if (!FileExists(QString::fromStdString(path))) return;
    openDialogFile_ = QString::fromStdString(path);
    // A failed import leaves the caption and the model commands as they were.
    if (!RunImport(ext == ".tdf" ? 0 : 1, path, {openDialogFile_})) return;
    LastFileName = path;
    openedDataFile_ = ext == ".tdf" ? path : std::string();
    recent_->AddFile(path);
    RebuildRecentMenu();
    SetCaptionFor(FileNameOnly(path));
    EnableModelCommands();
    MarkProjectOpened();
    StartAutosaveClock();
  }
  timer1_->setInterval(std::max(1, AutosaveMinutes) * 60000);
  AutosaveNow();
}

std::string TMainForm::AutosaveFileName() const { return AutosaveTarget(LastFileName); }

bool TMainForm::ClaimAutosaveCopy() {
  const std::string target = AutosaveFileName();
  std::string holder, refused;
  if (projectLock_.Claim(target, &holder, &refused)) {
    projectLockRefusalTold_.clear();
    return true;
  }
  if (projectLockRefusalTold_ != target) {
    projectLockRefusalTold_ = target;
    CurrentPrompt().ShowMessage(refused.empty() ? ProjectOpenElsewhereText(target, holder) : refused);
  }
  return false;
}

bool TMainForm::AutosaveNow() {
  // It runs from the timer, between the user's commands: an allocation
  // failing in it is said in the status bar like any failed copy, and the
  // next tick tries again.
  try {
    return AutosaveNowGuarded();
  } catch (const std::bad_alloc&) {
    return AutosaveFailed(OutOfMemoryText("The autosave copy"));
  } catch (const std::exception& e) {
    return AutosaveFailed(CommandFailedText("The autosave copy", e.what()));
  }
}

bool TMainForm::AutosaveNowGuarded() {
  if (!AutosaveEnabled || !ProjectShown() || !FileHandlers().SaveProject) return false;
  // Never under a modal dialog or a running computation: they may hold the
  // project half-changed. Try again shortly.
  if (QApplication::activeModalWidget() || InversionInProgress || InversionBusy || !enabledBeforeRun_.empty()) {
    timer1_->setInterval(5000);
    return false;
  }
  // Another copy of the program saves this project's autosave copy.
  if (!ClaimAutosaveCopy()) return false;
  const std::string name = AutosaveFileName();
  std::string message;
  const auto save = [this](const std::string& file, std::string* why) {
    return SaveProjectFileRunning(file, why);
  };
  if (!name.empty() && WriteAutosaveCopy(name, save, &message)) return AutosaveWritten();
  // The project's folder cannot be written (read-only, full): the per-user
  // folder takes the copy, and the user hears of it once.
  const std::string fallback = AutosaveFallbackTarget(LastFileName);
  if (fallback.empty() || fallback == name) return AutosaveFailed(message);
  std::string fallbackMessage;
  if (!WriteAutosaveCopy(fallback, save, &fallbackMessage))
    return AutosaveFailed(message.empty() ? fallbackMessage : message);
  AutosaveWritten();
  if (!autosaveFallbackTold_) {
    autosaveFallbackTold_ = true;
    CurrentPrompt().ShowMessage("The autosave copy cannot be written beside the project" +
                                (message.empty() ? std::string(".") : " (" + message + ").") +
                                " It is saved as " + fallback + " instead.");
  }
  return true;
}

bool TMainForm::AutosaveWritten() {
  autosaveFailureTold_ = false;
  return true;
}

// Autosave runs every few minutes: a copy that cannot be written is said
// once in the status bar (not in a box that would stop the user's work each
// time), and again only after a copy was written since.
bool TMainForm::AutosaveFailed(const std::string& message) {
  if (!autosaveFailureTold_) {
    autosaveFailureTold_ = true;
    if (QLabel* l = StatusPanel(5))
      l->setText(
          QString::fromStdString("Autosave failed" + (message.empty() ? std::string() : ": " + message)));
  }
  return false;
}

// ---- the model toolbar's other mouse buttons ----

bool TMainForm::ModelButtonEvent(QWidget* button, QEvent* event) {
  // The window's own menu (toolbars and docks) must not open over these buttons.
  if (event->type() == QEvent::ContextMenu) return true;
  if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease &&
      event->type() != QEvent::MouseButtonDblClick)
    return false;
  auto* mouse = static_cast<QMouseEvent*>(event);
  if (mouse->button() == Qt::LeftButton) return false;
  // The other buttons act once, on release.
  if (event->type() != QEvent::MouseButtonRelease || !button->isEnabled()) return true;
  const QPoint at = mouse->globalPosition().toPoint();
  if (button == undoButton_) {
    modelCommands_->Redo->trigger();
  } else if (button == runButton_) {
    if (mouse->button() == Qt::RightButton) modelCommands_->RunRangeMenu->popup(at);
  } else if (button == pasteButton_) {
    if (mouse->button() == Qt::RightButton)
      modelCommands_->PasteRangeMenu->popup(at);
    else
      modelCommands_->PasteModel->trigger();
  }
  return true;
}

// ---- windows and small commands ----

void TMainForm::ShowSetupWindow() {
  setup_->LoadSetupWindow();
  setupDock_->adjustSize();
  const QRect frame = geometry();
  setupDock_->move(frame.center() - QPoint(setupDock_->width() / 2, setupDock_->height() / 2));
  setupDock_->setProperty("open", true);
  setupDock_->show();
}

void TMainForm::CloseSetupWindow() {
  setupDock_->setProperty("open", false);
  setupDock_->hide();
  setup_->ApplySetupWindow();
}

void TMainForm::ProjectInformation() {
  if (Project.Profile.Stations.empty()) return;
  projectInfo_->Fill(Project.Profile.ProjectInfo);
  projectInfo_->exec();
  projectInfo_->Store(Project.Profile.ProjectInfo);
}

void TMainForm::ShowHintOf(QAction* action) {
  if (!action) return;
  help_->ShowHint(action->property("hint").toString().toStdString());
}

void TMainForm::ClearSettingsAndRestart() {
  if (!CurrentPrompt().AskYesNo("Clear all settings and restart the program?", false)) return;
  // The project question comes now, while this copy is the only one.
  if (!MaySetProjectAside()) return;
  const std::string file = SettingsFile();
  std::error_code ec;
  fs::remove(file, ec);
  if (fs::exists(file, ec)) {
    CurrentPrompt().ShowMessage("Cannot delete the settings file " + file);
    return;
  }
  // Nothing is written again on the way out (window layout, recent files,
  // chart settings): the new copy starts with built-in settings.
  RefuseIniWrites(file);
  settingsSaved_ = true;
  restartRequested_ = true;
  // The project question was answered above: closing the window on the way
  // out must not ask it again.
  MarkProjectSaved();
  // main starts the new copy once this event loop has ended.
  QCoreApplication::quit();
}

void TMainForm::OpenManual() {
  const QString program = QString::fromStdString(ProgramPath());
  const QString manual = ManualPath(QFileInfo(program).absolutePath());
  if (manual.isEmpty()) {
    CurrentPrompt().ShowMessage("File not found - manual.html (looked beside the program and in share/qorvtem1d)");
    return;
  }
  // The desktop's opener (xdg-open) starts even where no browser is
  // installed and then fails unseen, so the browser is looked up here and
  // the user is told when there is none.
  const auto browser = BrowserCommand(manual);
  if (!browser || !QProcess::startDetached(browser->front(), browser->mid(1)))
    CurrentPrompt().ShowMessage("The manual could not be shown: no web browser? It is " + manual.toStdString());
}

void TMainForm::EditDataFile() {
  const QString file = QString::fromStdString(Project.Profile.FileName);
  if (!FileExists(file)) {
    CurrentPrompt().ShowMessage("File not found - " + file.toStdString());
    return;
  }
  const auto command = TextEditorCommand(QFileInfo(file).absoluteFilePath());
  if (command && QProcess::startDetached(command->front(), command->mid(1))) return;
  CurrentPrompt().ShowMessage(
      "No text editor found: set an application for plain text in the desktop, or the variable VISUAL or "
      "EDITOR. The data file is " +
      file.toStdString());
}

void TMainForm::ShowSplash(int seconds, bool untilWindowReady) {
  QPixmap picture(420, 220);
  picture.fill(QColor(30, 60, 110));
  QPainter painter(&picture);
  painter.setPen(Qt::white);
  QFont font = painter.font();
  font.setPointSize(20);
  font.setBold(true);
  painter.setFont(font);
  painter.drawText(picture.rect(), Qt::AlignCenter, QString::fromStdString(ProgramTitle));
  painter.end();
  auto* splash = new QSplashScreen(picture, Qt::WindowStaysOnTopHint);
  splash->setAttribute(Qt::WA_DeleteOnClose);
  splash->show();
  // At start-up the splash only bridges the wait: it goes as soon as the
  // window is on the screen and the events of showing it have run (so it
  // never covers the window or a first dialog), after Seconds at the latest.
  if (untilWindowReady) QTimer::singleShot(0, splash, [splash, this] { splash->finish(this); });
  QTimer::singleShot(seconds * 1000, splash, &QWidget::close);
}

void TMainForm::SetComputationRunning(bool running) {
  if (running) {
    if (!enabledBeforeRun_.empty()) return;
    // Room for every command first: an allocation failing part way would
    // leave commands off with no record of turning them on again.
    enabledBeforeRun_.reserve(actions_.size() + recentActions_.size() + 1);
    for (auto& [name, action] : actions_) {
      // A hidden command reads as disabled and cannot be triggered; put back
      // as "disabled" it would stay so once shown (the line list, shown by
      // an open while this runs).
      if (!action->isVisible()) continue;
      enabledBeforeRun_.push_back({action, action->isEnabled()});
      if (!action->menu()) action->setEnabled(false);
    }
    for (QAction* a : recentActions_) {
      enabledBeforeRun_.push_back({a, a->isEnabled()});
      a->setEnabled(false);
    }
    // Stop is the one command on while something runs (a line run has
    // turned it on already).
    QAction* stop = modelCommands_ ? modelCommands_->Stop : nullptr;
    if (stop && !stop->isEnabled()) {
      enabledBeforeRun_.push_back({stop, false});
      stop->setEnabled(true);
    }
  } else {
    for (auto& [action, enabled] : enabledBeforeRun_) action->setEnabled(enabled);
    enabledBeforeRun_.clear();
  }
}

void TMainForm::EnableCommand(const QString& name) {
  QAction* action = Action(name);
  if (!action) return;
  for (auto& [a, enabled] : enabledBeforeRun_)
    if (a == action) {
      enabled = true;
      return;
    }
  action->setEnabled(true);
}

void TMainForm::closeEvent(QCloseEvent* event) {
  if (InversionInProgress || InversionBusy || ProjectSaveUnderWay() || ProjectOpenUnderWay() || !MaySetProjectAside()) {
    event->ignore();
    return;
  }
  if (!settingsSaved_) {
    CollectSettingsState();
    std::string message;
    SaveSettings(settingsState_, &message);
    settingsSaved_ = true;
  }
  SaveWindowLayout();
  timer1_->stop();
  StopWorkerThreads();
  event->accept();
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
  if (mdiArea_ && watched == mdiArea_->viewport() && event->type() == QEvent::Resize) {
    const auto* resize = static_cast<QResizeEvent*>(event);
    FollowAreaResize(mdiArea_, resize->oldSize(), resize->size());
    return QMainWindow::eventFilter(watched, event);
  }
  if (watched && (watched == undoButton_ || watched == runButton_ || watched == pasteButton_))
    return ModelButtonEvent(static_cast<QWidget*>(watched), event);
  // A right click on a menu item shows its hint.
  if (event->type() == QEvent::MouseButtonRelease) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() == Qt::RightButton) {
      QAction* action = nullptr;
      if (auto* menu = qobject_cast<QMenu*>(watched)) action = menu->actionAt(mouse->position().toPoint());
      if (auto* bar = qobject_cast<QMenuBar*>(watched)) action = bar->actionAt(mouse->position().toPoint());
      if (action) {
        ShowHintOf(action);
        return true;
      }
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

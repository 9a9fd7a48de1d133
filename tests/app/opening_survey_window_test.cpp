// Opening a large survey in the window: while the file is read and the new
// project set up, the commands that would change the project are off (the
// menus still open, clicked through the window as a user's), the status bar
// shows the set-up's stages, Stop after the read (before or while the chart
// windows are built) leaves a whole project without its charts, and
// everything is back as it was afterwards. A reopened project is the one
// saved, and an open stopped during the read keeps the undo store working.
#include <QApplication>
#include <QCompleter>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QWindow>

#include "app_fixture.h"
#include "app/file_formats.h"
#include "app/project_changes.h"
#include "charts/model_commands.h"
#include "charts/window_layout.h"
#include "core/open_progress.h"
#include "core/progress_observer.h"
#include "core/project_file_writer.h"
#include "core/undo.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

class SurveyOpenPrompt : public Prompt {
 public:
  std::vector<std::string> messages;
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  bool AskYesNo(const std::string&, bool) override { return false; }
  // "The project has changed. Save it?": no, open the other one.
  std::optional<bool> AskYesNoCancel(const std::string&) override { return false; }
};

// What one look at the window during an open saw.
struct OpenGlance {
  QString status;
  bool open = false, save = false, split = false, undo = false, stop = false;
};

// Stands in front of the window's progress: the first time the status bar
// shows a text that At accepts, the user acts (before the step reads the
// stop flag).
class AtStatus : public ProgressObserver {
 public:
  AtStatus(std::function<bool(const std::string&)> At, std::function<void()> Act)
      : outer_(CurrentProgress()), at_(std::move(At)), act_(std::move(Act)), previous_(InstallThreadProgress(this)) {}
  ~AtStatus() override { InstallThreadProgress(previous_); }
  void Progress(int Panel, const std::string& Text) override {
    outer_.Progress(Panel, Text);
    if (acted || !at_(Text)) return;
    acted = true;
    act_();
  }
  bool StopPolled() override { return outer_.StopPolled(); }
  bool acted = false;

 private:
  ProgressObserver& outer_;
  std::function<bool(const std::string&)> at_;
  std::function<void()> act_;
  ProgressObserver* previous_;
};

// Stands in front of the window's progress: when the status bar has just
// shown the Nth step of the set-up's "charts" stage, the user acts (before
// the step reads the stop flag), whatever the speed of the machine.
class AtChartsStep : public AtStatus {
 public:
  AtChartsStep(int Step, std::function<void()> Act)
      : AtStatus([this, Step](const std::string& text) { return text.find(": charts ") != std::string::npos && ++seen_ == Step; },
                 std::move(Act)) {}

 private:
  int seen_ = 0;
};

// Answers the next file dialog as a user does: the name typed into the name
// field, whose completion list drops down once the folder has been read, the
// filter whose text holds Filter chosen, and the dialog closed. The list then
// drops down again (as it does when the folder's reading ends after the
// dialog has closed), whatever the window does next.
class TypedFileDialogAnswer {
 public:
  TypedFileDialogAnswer(QString Name, QString Filter) {
    QTimer::singleShot(0, [this, name = std::move(Name), filter = std::move(Filter)] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      for (const QString& f : dialog->nameFilters())
        if (f.contains(filter)) dialog->selectNameFilter(f);
      auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
      if (!edit || !edit->completer()) {
        dialog->reject();
        return;
      }
      QCompleter* completer = edit->completer();
      edit->selectAll();
      QTest::keyClicks(edit, name);
      // The list drops down once the folder has been read (the dialog may
      // put its selected file's name back meanwhile: the name is typed again).
      QElapsedTimer waited;
      waited.start();
      while (!(completer->popup()->isVisible() && edit->text() == name) && waited.elapsed() < 5000) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        if (edit->text() != name) edit->setText(name);
        completer->setCompletionPrefix(name);
        completer->complete();
      }
      listShown = completer->popup()->isVisible() && edit->text() == name;
      answered = true;
      QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
      QTimer::singleShot(0, completer, [completer] { completer->complete(); });
    });
  }
  bool answered = false, listShown = false;
};

std::string Slurp(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The titles of the main window's chart frames, in order.
std::vector<std::string> FrameTitles(TMainForm& w) {
  std::vector<std::string> titles;
  for (QMdiSubWindow* f : w.MdiArea()->subWindowList()) titles.push_back(f->windowTitle().toStdString());
  return titles;
}

class OpeningSurveyWindowTest : public ExampleLineTest {
 protected:
  // Writes the project file as File > Save does: the current line's working
  // copies, views and drawing go into the project first.
  static void SaveAsTheCommandDoes(const std::string& file) {
    StoreCurrentLine(Project);
    CurrentViews().CaptureViewSettings(Project);
    SaveLineDrawing(Project.Profile.CurrentLine, Project);
    ASSERT_TRUE(SaveProjectFile(file, true, Project));
  }
  // The project as a save would write it.
  static std::string AsSaved() {
    StoreCurrentLine(Project);
    return EncodeProjectImage(CaptureProjectImage(Project, true), true, "saved.tdp");
  }
  OpenGlance Glance(TMainForm& w) const {
    OpenGlance g;
    g.status = w.StatusPanel(5)->text();
    g.open = w.Action("Opendatafile1")->isEnabled();
    g.save = w.Action("Savefile1")->isEnabled();
    g.split = w.Action("abcToolbarButton11")->isEnabled();
    g.undo = w.Commands()->Undo->isEnabled();
    g.stop = w.Commands()->Stop->isEnabled();
    return g;
  }
  // Nothing of a layout is left: no frame, and the project points at no chart.
  static void ExpectNoCharts(TMainForm& w) {
    EXPECT_TRUE(w.MdiArea()->subWindowList().isEmpty());
    EXPECT_TRUE(ChartWindows.empty());
    EXPECT_EQ(ModelTableForm, nullptr);
    EXPECT_EQ(Project.ModelTable, nullptr);
    EXPECT_EQ(Project.ModelSection, nullptr);
    for (const auto* c : Project.ModelCharts) EXPECT_EQ(c, nullptr);
    for (const auto* c : Project.CurvePlots) EXPECT_EQ(c, nullptr);
    for (const auto* c : Project.PseudoSections) EXPECT_EQ(c, nullptr);
    for (const auto* c : Project.ProfileCharts) EXPECT_EQ(c, nullptr);
    EXPECT_EQ(Project.CurrentStation, -1);
    EXPECT_EQ(Project.ModelChartCount, 0);
    EXPECT_EQ(Project.CurvePlotCount, 0);
  }
  // The set-up's stages before the charts are made.
  static bool BeforeCharts(const QString& status) {
    return status.contains("previous project") || status.contains("start models") ||
           status.contains("working copies");
  }
  static bool InSetUp(const QString& status) { return BeforeCharts(status) || status.contains("undo store"); }

  SurveyOpenPrompt prompt_;
};

TEST_F(OpeningSurveyWindowTest, CommandsStayOffWhileTheSurveyOpensAndTheMenuStillOpens) {
  TMainForm& w = OpenExampleWith(prompt_);
  const std::string file = RepeatedExampleLine(4000, "survey.tdf", "S");
  const OpenGlance before = Glance(w);
  ASSERT_TRUE(before.open && before.save && before.split);
  ASSERT_FALSE(before.stop);
  QMenu* menu = w.Menu("File1");
  QMenuBar* bar = w.menuBar();
  const QRect title = bar->actionGeometry(menu->menuAction());
  ASSERT_FALSE(title.isEmpty());

  std::vector<OpenGlance> seen;
  bool menuOpened = false;
  // Fires whenever the open lets window messages run.
  QTimer watch;
  watch.setInterval(0);
  QObject::connect(&watch, &QTimer::timeout, &w, [&] {
    seen.push_back(Glance(w));
    if (seen.size() == 1) {
      ClickThroughTheWindow(bar, title.center());
      QApplication::processEvents();
      menuOpened = menu->isVisible();
      if (menuOpened) QTest::keyClick(menu, Qt::Key_Escape);
    }
  });
  watch.start();
  const bool opened = w.OpenChosenFiles({QString::fromStdString(file)}, 1);
  watch.stop();
  ASSERT_TRUE(opened);
  EXPECT_TRUE(menuOpened);
  EXPECT_FALSE(menu->isVisible());
  ASSERT_FALSE(seen.empty());
  bool reading = false, settingUp = false;
  for (const OpenGlance& g : seen) {
    SCOPED_TRACE(g.status.toStdString());
    EXPECT_FALSE(g.open);
    EXPECT_FALSE(g.save);
    EXPECT_FALSE(g.split);
    EXPECT_FALSE(g.undo);
    EXPECT_TRUE(g.stop);
    reading = reading || (g.status.startsWith("Opening survey.tdf: ") && g.status.endsWith(" %") && !InSetUp(g.status));
    settingUp = settingUp || InSetUp(g.status);
  }
  EXPECT_TRUE(reading);
  EXPECT_TRUE(settingUp);
  // Back as they were, Stop off again, the new survey shown.
  const OpenGlance after = Glance(w);
  EXPECT_TRUE(after.open);
  EXPECT_TRUE(after.save);
  EXPECT_TRUE(after.split);
  EXPECT_FALSE(after.stop);
  EXPECT_TRUE(after.status.isEmpty()) << after.status.toStdString();
  EXPECT_EQ(Project.Profile.AllStations.size(), 4000u);
  EXPECT_NE(Project.ModelSection, nullptr);
  EXPECT_TRUE(prompt_.messages.empty());
}

TEST_F(OpeningSurveyWindowTest, StopAfterTheReadLeavesTheWholeSurveyWithoutCharts) {
  TMainForm& w = OpenExampleWith(prompt_);
  const std::string file = RepeatedExampleLine(8000, "survey.tdf", "S");
  QWidget* stop = w.ToolBar()->widgetForAction(w.Commands()->Stop);
  ASSERT_NE(stop, nullptr);
  bool clicked = false;
  QTimer watch;
  watch.setInterval(0);
  QObject::connect(&watch, &QTimer::timeout, &w, [&] {
    if (clicked || !BeforeCharts(w.StatusPanel(5)->text())) return;
    ClickThroughTheWindow(stop, stop->rect().center());
    clicked = true;
  });
  watch.start();
  const bool opened = w.OpenChosenFiles({QString::fromStdString(file)}, 1);
  watch.stop();
  ASSERT_TRUE(clicked);
  // The old project was gone when Stop came: the new one is open and whole.
  EXPECT_TRUE(opened);
  EXPECT_TRUE(prompt_.messages.empty());
  EXPECT_TRUE(w.windowTitle().contains("survey.tdf"));
  ASSERT_EQ(Project.Profile.AllStations.size(), 8000u);
  ASSERT_EQ(Project.Profile.Stations.size(), 8000u);
  for (const StationData& s : Project.Profile.Stations.vec()) ASSERT_FALSE(s.Params[0].empty()) << s.Title;
  EXPECT_EQ(Project.Undo.Shown.size(), 8000u);
  // Only the charts were left out, and the status bar says so.
  EXPECT_EQ(Project.ModelSection, nullptr);
  EXPECT_EQ(Project.CurrentStation, -1);
  EXPECT_TRUE(w.StatusPanel(5)->text().startsWith("Drawing stopped: survey.tdf")) << w.StatusPanel(5)->text().toStdString();
  EXPECT_FALSE(StopRequested.load());
  EXPECT_TRUE(w.Action("Opendatafile1")->isEnabled());
  EXPECT_FALSE(w.Commands()->Stop->isEnabled());
  // Window > Default draws them.
  w.Action("Default1")->trigger();
  QApplication::processEvents();
  EXPECT_NE(Project.ModelSection, nullptr);
  EXPECT_GE(Project.CurrentStation, 0);
}

TEST_F(OpeningSurveyWindowTest, StopWhileTheChartsAreBuiltLeavesTheWholeSurveyWithoutCharts) {
  TMainForm& w = OpenExampleWith(prompt_);
  const std::string file = RepeatedExampleLine(20000, "survey.tdf", "S");
  // The survey opened whole: what the stopped open must equal, less its charts.
  ASSERT_TRUE(w.OpenChosenFiles({QString::fromStdString(file)}, 1));
  QApplication::processEvents();
  const std::vector<std::string> frames = FrameTitles(w);
  ASSERT_FALSE(frames.empty());
  ASSERT_NE(Project.ModelSection, nullptr);
  const std::size_t whole = ProjectContentDigest(Project);
  const alinedata lines = Project.Profile.Lines;

  QWidget* stop = w.ToolBar()->widgetForAction(w.Commands()->Stop);
  ASSERT_NE(stop, nullptr);
  OpenGlance atClick;
  bool windowEnabled = false;
  bool opened = false;
  {
    AtChartsStep user(1, [&] {
      atClick = Glance(w);
      windowEnabled = w.isEnabled();
      ClickThroughTheWindow(stop, stop->rect().center());
    });
    opened = w.OpenChosenFiles({QString::fromStdString(file)}, 1);
    ASSERT_TRUE(user.acted) << "the status bar never showed the charts being built";
  }
  // When Stop was clicked the status bar showed the charts stage, the window
  // took clicks, and every command but Stop was off.
  EXPECT_TRUE(atClick.status.startsWith("Opening survey.tdf: charts ")) << atClick.status.toStdString();
  EXPECT_TRUE(atClick.status.endsWith(" % processed")) << atClick.status.toStdString();
  EXPECT_TRUE(windowEnabled);
  EXPECT_TRUE(atClick.stop);
  EXPECT_FALSE(atClick.open);
  EXPECT_FALSE(atClick.save);
  EXPECT_FALSE(atClick.undo);

  // The project is open and whole, without a chart window.
  EXPECT_TRUE(opened);
  EXPECT_TRUE(prompt_.messages.empty());
  EXPECT_TRUE(w.windowTitle().contains("survey.tdf"));
  ASSERT_EQ(Project.Profile.AllStations.size(), 20000u);
  ASSERT_EQ(Project.Profile.Stations.size(), 20000u);
  ASSERT_EQ(Project.Profile.Lines.size(), lines.size());
  for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(Project.Profile.Lines[i].StationIndices, lines[i].StationIndices);
  EXPECT_EQ(ProjectContentDigest(Project), whole);
  EXPECT_EQ(Project.Undo.Shown.size(), 20000u);
  ExpectNoCharts(w);
  EXPECT_EQ(w.StatusPanel(5)->text().toStdString(), OpenedWithoutChartsText(file));
  EXPECT_FALSE(StopRequested.load());
  EXPECT_TRUE(w.isEnabled());
  EXPECT_TRUE(w.MdiArea()->updatesEnabled());
  EXPECT_TRUE(w.Action("Opendatafile1")->isEnabled());
  EXPECT_FALSE(w.Commands()->Stop->isEnabled());
  QApplication::processEvents();
  EXPECT_EQ(w.StatusPanel(5)->text().toStdString(), OpenedWithoutChartsText(file));

  // Window > Default draws the windows a whole open has.
  w.Action("Default1")->trigger();
  QApplication::processEvents();
  EXPECT_EQ(FrameTitles(w), frames);
  EXPECT_NE(Project.ModelSection, nullptr);
  EXPECT_GE(Project.CurrentStation, 0);
}

// A stop at any part of the layout (each step of the charts stage, in the
// interpretation and the editing style, by the toolbar's Stop or by Esc)
// frees what was built: the windows made so far close, the window paints and
// the next open and Window > Default replace nothing half made.
TEST_F(OpeningSurveyWindowTest, StopAtAnyStepOfTheChartsFreesWhatWasBuilt) {
  TMainForm& w = OpenExampleWith(prompt_);
  const std::string file = RepeatedExampleLine(300, "survey.tdf", "S");
  QWidget* stop = w.ToolBar()->widgetForAction(w.Commands()->Stop);
  ASSERT_NE(stop, nullptr);
  QWindow* window = w.windowHandle();
  ASSERT_NE(window, nullptr);
  struct Style {
    const char* action;
    int steps;  // of the charts stage: the editing style has no model section
  };
  for (const Style& style : {Style{"QorvStandart1", 7}, Style{"Qorvxx1", 6}}) {
    w.Action(style.action)->trigger();
    ASSERT_TRUE(w.OpenChosenFiles({QString::fromStdString(file)}, 1));
    QApplication::processEvents();
    const std::vector<std::string> frames = FrameTitles(w);
    ASSERT_FALSE(frames.empty());
    for (int step = 1; step <= style.steps; ++step) {
      for (const bool byKey : {false, true}) {
        SCOPED_TRACE(std::string(style.action) + " step " + std::to_string(step) + (byKey ? " Esc" : " Stop"));
        bool opened = false;
        {
          AtChartsStep user(step, [&] {
            if (byKey)
              QTest::keyClick(window, Qt::Key_Escape);
            else
              ClickThroughTheWindow(stop, stop->rect().center());
          });
          opened = w.OpenChosenFiles({QString::fromStdString(file)}, 1);
          ASSERT_TRUE(user.acted);
        }
        EXPECT_TRUE(opened);
        EXPECT_EQ(Project.Profile.Stations.size(), 300u);
        ExpectNoCharts(w);
        EXPECT_EQ(w.StatusPanel(5)->text().toStdString(), OpenedWithoutChartsText(file));
        EXPECT_FALSE(StopRequested.load());
        QApplication::processEvents();
        w.Action("Default1")->trigger();
        QApplication::processEvents();
        EXPECT_EQ(FrameTitles(w), frames);
      }
    }
  }
  EXPECT_TRUE(prompt_.messages.empty());
}

TEST_F(OpeningSurveyWindowTest, ReopenedProjectIsTheOneSavedWithItsSlotsAndLines) {
  TMainForm& w = OpenExampleWith(prompt_);
  ASSERT_GE(Project.Profile.Stations.size(), 6u);
  // A stored model in slot 2 of one station, a name alone in slot 4 of another.
  StationData& a = Project.Profile.Stations[3];
  modrec kept;
  static_cast<LayerModel&>(kept) = a;
  kept.Name = "kept model";
  kept.X = a.X;
  a.Models[2] = kept;
  Project.Profile.Stations[5].Models[4].Name = "name alone";
  const std::string file = dir_.File("saved.tdp");
  SaveAsTheCommandDoes(file);
  // What a project is, less the views' state and what is computed from it.
  const std::size_t saved = ProjectContentDigest(Project);
  const std::string dataFile = Project.Profile.FileName;
  const alinedata lines = Project.Profile.Lines;
  const size_t all = Project.Profile.AllStations.size(), working = Project.Profile.Stations.size();

  ASSERT_TRUE(w.OpenRecent(QString::fromStdString(file)));
  QApplication::processEvents();
  EXPECT_FALSE(w.ProjectChanged());
  // The same project. (Opened from the project file, the project is named
  // after it; its data file is the one the file names.)
  EXPECT_EQ(Project.Profile.FileName, file);
  Project.Profile.FileName = dataFile;
  EXPECT_EQ(ProjectContentDigest(Project), saved);
  EXPECT_EQ(Project.Profile.AllStations.size(), all);
  EXPECT_EQ(Project.Profile.Stations.size(), working);
  ASSERT_EQ(Project.Profile.Lines.size(), lines.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(Project.Profile.Lines[i].StationIndices, lines[i].StationIndices) << i;
    EXPECT_EQ(Project.Profile.Lines[i].Name, lines[i].Name) << i;
  }
  const auto slotsOf = [](int station) -> const ModelSlots& {
    const StationData& s = Project.Profile.Stations[static_cast<size_t>(station)];
    return s.Models;
  };
  EXPECT_EQ(slotsOf(3)[2].Name, "kept model");
  EXPECT_EQ(slotsOf(3)[2].Params[0], kept.Params[0]);
  EXPECT_EQ(slotsOf(3)[2].Depth, kept.Depth);
  EXPECT_EQ(slotsOf(5)[4].Name, "name alone");
  EXPECT_TRUE(slotsOf(3)[1].Depth.empty());
  EXPECT_TRUE(slotsOf(0)[0].Name.empty());
  EXPECT_NE(Project.ModelSection, nullptr);
}

TEST_F(OpeningSurveyWindowTest, AnOpenStoppedDuringTheReadKeepsTheUndoStore) {
  TMainForm& w = OpenExampleWith(prompt_);
  const std::string file = RepeatedExampleLine(3000, "survey.tdf", "S");
  const double first = Project.Profile.Stations[0].Params[0][0];
  Project.Profile.Stations[0].Params[0][0] = 2.0 * first;
  UndoPush(Project);
  ASSERT_TRUE(UndoAvailable(Project, -1));
  const std::string edited = AsSaved();
  QWidget* stop = w.ToolBar()->widgetForAction(w.Commands()->Stop);
  ASSERT_NE(stop, nullptr);
  QTimer::singleShot(0, &w, [&] { ClickThroughTheWindow(stop, stop->rect().center()); });
  EXPECT_FALSE(w.OpenChosenFiles({QString::fromStdString(file)}, 1));
  ASSERT_EQ(prompt_.messages.size(), 1u);
  EXPECT_EQ(prompt_.messages[0].rfind("Opening stopped: ", 0), 0u) << prompt_.messages[0];
  EXPECT_TRUE(AsSaved() == edited);
  EXPECT_EQ(Project.Undo.Shown.size(), Project.Profile.Stations.size());
  // The edit is still the step undo takes back, and nothing else changed.
  ASSERT_TRUE(UndoAvailable(Project, -1));
  UndoStep(Project, -1);
  EXPECT_EQ(Project.Profile.Stations[0].Params[0][0], first);
  UndoStep(Project, +1);
  EXPECT_EQ(Project.Profile.Stations[0].Params[0][0], 2.0 * first);
}

}  // namespace

namespace {

// A stage of an open or a save, told by what the status bar shows.
struct WaitStage {
  const char* name;
  std::function<bool(const std::string&)> shows;
};

bool Shows(const std::string& text, const std::string& start, const std::string& part) {
  return text.rfind(start, 0) == 0 && text.find(part) != std::string::npos;
}

}  // namespace

// Opened from the Open dialog, the name typed and its completion list left
// dropped down: a click on the toolbar's Stop at each stage of the open stops
// it. Stopped during the read, the open project stays as it was; stopped
// later, the new survey is open whole without its charts.
TEST_F(OpeningSurveyWindowTest, StopClickedAtEachStageOfAnOpenFromTheDialogStopsIt) {
  TMainForm& w = OpenExampleWith(prompt_);
  const std::string file = RepeatedExampleLine(300, "survey.tdf", "S");
  QWidget* stop = w.ToolBar()->widgetForAction(w.Commands()->Stop);
  ASSERT_NE(stop, nullptr);
  const WaitStage stages[] = {
      {"read", [](const std::string& t) { return Shows(t, "Opening survey.tdf: ", " %") && !Shows(t, "", "processed"); }},
      {"previous project", [](const std::string& t) { return Shows(t, "Opening survey.tdf: ", "previous project"); }},
      {"start models", [](const std::string& t) { return Shows(t, "Opening survey.tdf: ", "start models"); }},
      {"working copies", [](const std::string& t) { return Shows(t, "Opening survey.tdf: ", "working copies"); }},
      {"charts", [](const std::string& t) { return Shows(t, "Opening survey.tdf: ", "charts"); }},
  };
  for (const WaitStage& stage : stages) {
    SCOPED_TRACE(stage.name);
    const bool reading = std::string(stage.name) == "read";
    // The example line shown, its project as a save would write it.
    ASSERT_TRUE(w.OpenChosenFiles({QString::fromStdString(dir_.File("line1.tdf"))}, 1));
    QApplication::processEvents();
    const std::string before = AsSaved();
    prompt_.messages.clear();
    TypedFileDialogAnswer answer("survey.tdf", "Field data");
    AtStatus user(stage.shows, [&] { ClickThroughTheWindow(stop, stop->rect().center()); });
    w.OpenCommand();
    ASSERT_TRUE(answer.answered);
    EXPECT_TRUE(answer.listShown);
    ASSERT_TRUE(user.acted) << "the status bar never showed the stage";
    EXPECT_FALSE(StopRequested.load());
    EXPECT_TRUE(w.Action("Opendatafile1")->isEnabled());
    EXPECT_FALSE(w.Commands()->Stop->isEnabled());
    if (reading) {
      ASSERT_EQ(prompt_.messages.size(), 1u);
      EXPECT_TRUE(IsOpeningStoppedText(prompt_.messages[0])) << prompt_.messages[0];
      EXPECT_TRUE(AsSaved() == before);
    } else {
      EXPECT_TRUE(prompt_.messages.empty());
      EXPECT_EQ(Project.Profile.AllStations.size(), 300u);
      ExpectNoCharts(w);
      EXPECT_EQ(w.StatusPanel(5)->text().toStdString(), OpenedWithoutChartsText(file));
    }
  }
}

// Saved from the Save dialog as a project with its field data, the name
// typed and its completion list left dropped down: a click on the toolbar's
// Stop while either file is written stops the save, and both files of the
// save before are as they were, byte for byte, with no temporary file left.
TEST_F(OpeningSurveyWindowTest, StopClickedWhileEitherFileOfASaveFromTheDialogIsWrittenLeavesBothAsTheyWere) {
  TMainForm& w = OpenExampleWith(prompt_);
  const std::string file = RepeatedExampleLine(3000, "survey.tdf", "S");
  ASSERT_TRUE(w.OpenChosenFiles({QString::fromStdString(file)}, 1));
  QApplication::processEvents();
  QWidget* stop = w.ToolBar()->widgetForAction(w.Commands()->Stop);
  ASSERT_NE(stop, nullptr);
  // The save before: both files written whole.
  const std::vector<int> offered = w.OfferedSaveFormats();
  int filter = 0;
  for (size_t k = 0; k < offered.size() && filter == 0; ++k)
    if (AllSaveFormats()[static_cast<size_t>(offered[k])].Target == SaveTarget::ProjectWithData)
      filter = static_cast<int>(k) + 1;
  ASSERT_GT(filter, 0);
  const std::string project = dir_.File("kept.tdp"), data = dir_.File("kept.tdf");
  ASSERT_TRUE(w.SaveChosen(QString::fromStdString(dir_.File("kept")), filter));
  const std::string projectBefore = Slurp(project), dataBefore = Slurp(data);
  ASSERT_FALSE(projectBefore.empty());
  ASSERT_FALSE(dataBefore.empty());
  const auto folder = [&] {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_.Path()))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  const std::vector<std::string> filesBefore = folder();
  // A change that a whole save would write into both files.
  Project.Profile.Stations[0].Params[0][0] *= 2.0;
  Project.Profile.Stations[0].Title = "changed";

  const WaitStage stages[] = {
      {"field data", [](const std::string& t) { return Shows(t, "Saving kept.tdf: ", " %"); }},
      {"project", [](const std::string& t) { return Shows(t, "Saving kept.tdp: ", " %"); }},
  };
  for (const WaitStage& stage : stages) {
    SCOPED_TRACE(stage.name);
    prompt_.messages.clear();
    bool saveOff = false, undoOff = false;
    TypedFileDialogAnswer answer("kept", "Project data");
    AtStatus user(stage.shows, [&] {
      saveOff = !w.Action("Savefile1")->isEnabled();
      undoOff = !w.Commands()->Undo->isEnabled();
      ClickThroughTheWindow(stop, stop->rect().center());
    });
    EXPECT_FALSE(w.SaveCommand());
    ASSERT_TRUE(answer.answered);
    EXPECT_TRUE(answer.listShown);
    ASSERT_TRUE(user.acted) << "the status bar never showed the stage";
    EXPECT_TRUE(saveOff);
    EXPECT_TRUE(undoOff);
    EXPECT_EQ(Slurp(project), projectBefore);
    EXPECT_EQ(Slurp(data), dataBefore);
    EXPECT_EQ(folder(), filesBefore);
    ASSERT_EQ(prompt_.messages.size(), 1u);
    EXPECT_TRUE(IsSavingStoppedText(prompt_.messages[0])) << prompt_.messages[0];
    EXPECT_FALSE(StopRequested.load());
    EXPECT_TRUE(w.Action("Savefile1")->isEnabled());
    EXPECT_FALSE(w.Commands()->Stop->isEnabled());
    EXPECT_TRUE(w.StatusPanel(5)->text().isEmpty()) << w.StatusPanel(5)->text().toStdString();
  }
}

// Opening a file in the window shows its progress in the status bar, and a
// click on Stop (through the window, as a user's) ends the open: the survey
// shown before stays, with its caption, and a message says the open stopped.
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QWindow>

#include "app_fixture.h"
#include "charts/model_commands.h"
#include "core/project_file_writer.h"

namespace {

class StoppedOpenPrompt : public Prompt {
 public:
  std::vector<std::string> messages;
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
  // "Add data in existing project": no, replace it.
  bool AskYesNo(const std::string&, bool) override { return false; }
};

class StoppedOpenWindowTest : public ExampleLineTest {
 protected:
  // What a save of the shown project would write (a save and an open first
  // write the current line's working copies back).
  static std::string Shown() {
    StoreCurrentLine(Project);
    return EncodeProjectImage(CaptureProjectImage(Project, true), true, "shown.tdp");
  }

  StoppedOpenPrompt prompt_;
};

TEST_F(StoppedOpenWindowTest, ClickOnStopEndsAnOpenAndKeepsTheSurveyShown) {
  TMainForm& w = OpenExampleWith(prompt_);
  const std::string file = RepeatedExampleLine(3000, "long.tdf", "N");
  const std::string before = Shown();
  const QString caption = w.windowTitle();
  const size_t stations = Project.Profile.Stations.size();
  QWidget* stop = w.ToolBar()->widgetForAction(w.Commands()->Stop);
  ASSERT_NE(stop, nullptr);
  ASSERT_FALSE(w.Commands()->Stop->isEnabled());

  bool clicked = false, stopOn = false, secondOpened = true;
  QString status;
  // The first progress report of the open lets window messages run.
  QTimer::singleShot(0, &w, [&] {
    stopOn = stop->isEnabled();
    // An open asked for meanwhile waits for this one (it would replace the
    // project under the read).
    secondOpened = w.OpenChosenFiles({QString::fromStdString(file)}, 1);
    status = w.StatusPanel(5)->text();
    ClickThroughTheWindow(stop, stop->rect().center());
    clicked = true;
  });
  prompt_.messages.clear();
  EXPECT_FALSE(w.OpenChosenFiles({QString::fromStdString(file)}, 1));
  EXPECT_TRUE(clicked);
  EXPECT_TRUE(stopOn);
  EXPECT_FALSE(secondOpened);
  EXPECT_TRUE(status.startsWith("Opening long.tdf: ")) << status.toStdString();
  ASSERT_EQ(prompt_.messages.size(), 1u);
  EXPECT_EQ(prompt_.messages[0].rfind("Opening stopped: ", 0), 0u) << prompt_.messages[0];
  EXPECT_EQ(Project.Profile.Stations.size(), stations);
  EXPECT_EQ(Shown(), before);
  EXPECT_EQ(w.windowTitle(), caption);
  // The commands are back as they were, Stop off again.
  EXPECT_FALSE(w.Commands()->Stop->isEnabled());
  EXPECT_TRUE(w.Action("Opendatafile1")->isEnabled());
  EXPECT_FALSE(StopRequested.load());

  // Opened again without a stop, the long line replaces the example.
  prompt_.messages.clear();
  EXPECT_TRUE(w.OpenChosenFiles({QString::fromStdString(file)}, 1));
  EXPECT_TRUE(prompt_.messages.empty());
  EXPECT_EQ(Project.Profile.AllStations.size(), 3000u);
  // The progress is gone from the status bar.
  EXPECT_FALSE(w.StatusPanel(5)->text().contains("Opening")) << w.StatusPanel(5)->text().toStdString();
}

}  // namespace

// While a line run goes on the window thread, the mouse still reaches the
// Stop button and the menus: clicks arrive as a user's would, through the
// top-level window, and the commands that would change the project stay off.
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QWindow>

#include "app_fixture.h"
#include "charts/model_commands.h"
#include "core/prompt.h"
#include "inversion/inversion_drivers.h"
#include "inversion/line_threads.h"

namespace {

class LongRunInputPrompt : public Prompt {
 public:
  void ShowMessage(const std::string&) override {}
  bool AskYesNo(const std::string&, bool) override { return true; }
};

class LongRunInputTest : public ExampleLineTest {
 protected:
  void TearDown() override {
    SetLineRunThreads(0);
    ExampleLineTest::TearDown();
  }
  LongRunInputPrompt prompt_;
};

// A left click on the toolbar's Stop button ends the run at the station under
// way, on the window thread and with worker threads; the stations after it
// keep their models.
TEST_F(LongRunInputTest, ClickOnStopEndsALineRun) {
  TMainForm& w = OpenExampleWith(prompt_);
  const size_t n = Project.Profile.Stations.size();
  ASSERT_GE(n, 8u);
  for (int threads : {1, 3}) {
    SCOPED_TRACE(threads);
    SetLineRunThreads(threads);
    MaxIterations = 20;
    Project.CurrentStation = 0;
    const StationData last = Project.Profile.Stations.back();
    QWidget* stop = w.ToolBar()->widgetForAction(w.Commands()->Stop);
    ASSERT_NE(stop, nullptr);
    bool clicked = false, enabledDuringRun = false;
    // The first status report of the run lets the click through.
    QTimer::singleShot(0, &w, [&] {
      enabledDuringRun = stop->isEnabled();
      ClickThroughTheWindow(stop, stop->rect().center());
      clicked = true;
    });
    w.Commands()->RunToEnd->trigger();
    w.Action("abcToolbarButton4")->trigger();
    w.Commands()->RunCurrent->trigger();
    EXPECT_TRUE(clicked);
    EXPECT_TRUE(enabledDuringRun);
    EXPECT_TRUE(LastLineRun().Stopped);
    EXPECT_LT(LastLineRun().Done, static_cast<int>(n));
    EXPECT_EQ(Project.Profile.Stations.back().Params[0], last.Params[0]);
    EXPECT_FALSE(InversionInProgress);
    StopRequested = false;
  }
}

// A click on the File menu's title during a run opens the menu, whose
// commands that change the project are off; Esc closes it and the run goes on.
TEST_F(LongRunInputTest, FileMenuOpensDuringALineRun) {
  TMainForm& w = OpenExampleWith(prompt_);
  MaxIterations = 1;
  Project.CurrentStation = 0;
  QMenu* file = w.Menu("File1");
  ASSERT_NE(file, nullptr);
  QMenuBar* bar = w.menuBar();
  const QRect title = bar->actionGeometry(file->menuAction());
  ASSERT_FALSE(title.isEmpty());
  bool opened = false, saveOff = false;
  QTimer::singleShot(0, &w, [&] {
    ClickThroughTheWindow(bar, title.center());
    QApplication::processEvents();
    opened = file->isVisible();
    saveOff = !w.Action("Savefile1")->isEnabled();
    if (opened) QTest::keyClick(file, Qt::Key_Escape);
  });
  w.Commands()->RunToEnd->trigger();
  w.Action("abcToolbarButton4")->trigger();
  w.Commands()->RunCurrent->trigger();
  EXPECT_TRUE(opened);
  EXPECT_TRUE(saveOff);
  EXPECT_FALSE(file->isVisible());
  EXPECT_FALSE(LastLineRun().Stopped);
  EXPECT_EQ(LastLineRun().Done, LastLineRun().Count);
}

}  // namespace

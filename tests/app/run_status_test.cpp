// What the status bar and the model table say once a run of one station is
// over: a line that says how it ended (never its last progress line), one
// that a hover hint does not cover, and the same misfit in the table's
// caption as on the bar after an undo.
#include <QApplication>
#include <QLabel>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <cmath>
#include <cstdlib>
#include <new>

#include "app_fixture.h"
#include "charts/data_table.h"
#include "charts/model_chart.h"
#include "charts/model_commands.h"
#include "charts/view_state.h"
#include "charts/window_layout.h"
#include "core/globals.h"
#include "core/number_text.h"
#include "core/progress_observer.h"
#include "core/undo.h"

namespace {

class RunStatusPrompt : public Prompt {
 public:
  std::vector<std::string> Messages;
  void ShowMessage(const std::string& text) override { Messages.push_back(text); }
  bool AskYesNo(const std::string&, bool) override { return true; }
};

// Runs out of memory at the given progress report, as an allocation that
// fails inside the inversion would.
class FailingAtReport : public ProgressObserver {
 public:
  explicit FailingAtReport(int Report) : report_(Report) {}
  void Progress(int, const std::string&) override {
    if (++reports_ == report_) throw std::bad_alloc();
  }

 private:
  int report_, reports_ = 0;
};

class RunStatusTest : public ExampleLineTest {
 protected:
  void TearDown() override {
    InstallProgress(nullptr);
    ExampleLineTest::TearDown();
  }
  static QWidget* ButtonOf(TMainForm& w, QAction* a) { return w.ToolBar()->widgetForAction(a); }
  static QString RunLine(TMainForm& w) { return w.StatusPanel(5)->text(); }
  // A left click on the run button, with the current station as its range.
  static void ClickRun(TMainForm& w) {
    w.Commands()->RunCurrent->trigger();
    QWidget* run = ButtonOf(w, w.Action("abcToolbarButton4"));
    ASSERT_NE(run, nullptr);
    QTest::mouseClick(run, Qt::LeftButton);
  }
  // The window as the user sees it, when pictures are asked for.
  static void Picture(TMainForm& w, const std::string& name) {
    if (const char* folder = std::getenv("QORV_SCREENSHOT_DIR"))
      w.grab().save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
  }
  RunStatusPrompt prompt_;
};

// However a run of the current station ends, the bar's line says so: done
// with the misfit the station has now, stopped by the Stop button, or
// failed; none ends on "Iteration n: ...", which reads like a run going on.
TEST_F(RunStatusTest, ARunOfOneStationEndsOnAClosingLine) {
  enum class End { Done, Stopped, Failed };
  const struct {
    const char* name;
    End end;
    const char* head;
  } cases[] = {{"normal end", End::Done, "Inversion done: misfit "},
               {"Stop clicked", End::Stopped, "Inversion stopped: misfit "},
               {"out of memory", End::Failed, "Inversion failed"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    TMainForm& w = OpenExampleWith(prompt_);
    Project.CurrentStation = 0;
    MaxIterations = c.end == End::Done ? 3 : 20;
    FailingAtReport failing(2);
    if (c.end == End::Failed) InstallProgress(&failing);
    bool clicked = false;
    if (c.end == End::Stopped)
      QTimer::singleShot(0, &w, [&] {
        QWidget* stop = ButtonOf(w, w.Commands()->Stop);
        ASSERT_TRUE(stop && stop->isEnabled());
        QTest::mouseClick(stop, Qt::LeftButton);
        clicked = true;
      });
    ClickRun(w);
    InstallProgress(nullptr);
    QApplication::processEvents();
    EXPECT_EQ(clicked, c.end == End::Stopped);
    const QString line = RunLine(w);
    EXPECT_TRUE(line.startsWith(c.head)) << line.toStdString();
    EXPECT_FALSE(line.startsWith("Iteration")) << line.toStdString();
    // The whole line stays readable where the window cuts it.
    EXPECT_EQ(w.StatusPanel(5)->toolTip(), w.StatusPanel(5)->text());
    if (c.end != End::Failed) {
      const std::string misfit = FloatToStrFixed(Project.Profile.Stations[0].Misfit, 2, true) + " %";
      EXPECT_TRUE(line.contains(QString::fromStdString(misfit))) << line.toStdString() << " / " << misfit;
    }
    EXPECT_FALSE(InversionInProgress);
    Picture(w, std::string("run-status-") + (c.end == End::Done ? "done" : c.end == End::Stopped ? "stopped" : "failed"));
  }
}

// The run's own word on how it ended (a fit above the noise, values at a
// limit) stays on the line after the window's summary; the iteration lines
// before it do not.
TEST_F(RunStatusTest, TheClosingLineCarriesTheRunsNote) {
  TMainForm& w = OpenExampleWith(prompt_);
  Engine().InvertOneStation = [](po& P, int Station) {
    InversionBusy = true;
    CurrentProgress().Progress(5, "Iteration 1: 12.00 %");
    P.Profile.Stations[Station].Misfit = 11.5;
    InversionBusy = false;
    CurrentProgress().Progress(5, "The fit ends above the noise of the data");
  };
  ClickRun(w);
  const QString line = RunLine(w);
  EXPECT_TRUE(line.startsWith("Inversion done: misfit 11.5")) << line.toStdString();
  EXPECT_TRUE(line.contains("after 1 iteration")) << line.toStdString();
  EXPECT_TRUE(line.endsWith("The fit ends above the noise of the data")) << line.toStdString();
}

// Space in the station chart inverts the station too: its line names the key
// and then says how the run ended, as the run button's does.
TEST_F(RunStatusTest, SpaceInTheStationChartEndsOnTheClosingLine) {
  TMainForm& w = OpenExampleWith(prompt_);
  QApplication::setActiveWindow(&w);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  ASSERT_NE(Project.ModelCharts[0], nullptr);
  TModelChart& chart = *Project.ModelCharts[0];
  QTest::mouseClick(&chart, Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == &chart; }, 1000));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
  const QString line = RunLine(w);
  EXPECT_TRUE(line.startsWith("Key Space: Inversion done: misfit ")) << line.toStdString();
  const int c = Project.CurrentStation;
  ASSERT_GE(c, 0);
  const std::string misfit = FloatToStrFixed(Project.Profile.Stations[c].Misfit, 2, true) + " %";
  EXPECT_TRUE(line.contains(QString::fromStdString(misfit))) << line.toStdString() << " / " << misfit;
  EXPECT_TRUE(line.endsWith("(Ctrl+Z takes it back)")) << line.toStdString();
}

// After Stop the mouse still rests on the Stop button: its hint shows beside
// the panels, and the line that says the run stopped stays in sight.
TEST_F(RunStatusTest, TheHintOfTheButtonUnderTheMouseLeavesTheClosingLineInSight) {
  TMainForm& w = OpenExampleWith(prompt_);
  Project.CurrentStation = 0;
  MaxIterations = 20;
  QWidget* stop = ButtonOf(w, w.Commands()->Stop);
  ASSERT_NE(stop, nullptr);
  QTimer::singleShot(0, &w, [&] {
    QTest::mouseMove(stop);
    QTest::mouseClick(stop, Qt::LeftButton);
  });
  ClickRun(w);
  QApplication::processEvents();
  const QString stopped = RunLine(w);
  ASSERT_FALSE(stopped.isEmpty());
  QTest::mouseMove(w.ToolBar(), w.ToolBar()->rect().bottomRight() - QPoint(2, 2));
  QTest::mouseMove(stop);
  QApplication::processEvents();
  EXPECT_TRUE(w.StatusPanel(5)->isVisible());
  EXPECT_EQ(RunLine(w), stopped);
  EXPECT_TRUE(w.statusBar()->currentMessage().isEmpty()) << w.statusBar()->currentMessage().toStdString();
  const auto* hint = w.findChild<QLabel*>("HoverHint");
  ASSERT_NE(hint, nullptr);
  EXPECT_TRUE(hint->isVisible());
  EXPECT_TRUE(hint->text().startsWith("Stop")) << hint->text().toStdString();
  Picture(w, "run-status-stopped-hover");
  // The pointer moved off the buttons takes the hint away.
  QTest::mouseMove(w.StatusPanel(3));
  QApplication::processEvents();
  EXPECT_FALSE(hint->isVisible());
  EXPECT_EQ(RunLine(w), stopped);
}

// An undo clicked on the toolbar brings the model before the run back; the
// model table's caption gives its misfit as the status bar does ("Err=30.4%"
// beside "Misfit 30.4%", not "Err=30%").
TEST_F(RunStatusTest, AfterAnUndoTheTableCaptionAgreesWithTheStatusBar) {
  TMainForm& w = OpenExampleWith(prompt_);
  Project.CurrentStation = 0;
  ASSERT_NE(ModelTableForm, nullptr);
  const auto captionNumber = [] {
    const QString caption = ModelTableForm->windowTitle().trimmed();
    EXPECT_TRUE(caption.startsWith("Model table Err=")) << caption.toStdString();
    return caption.mid(QString("Model table Err=").size()).chopped(1).toStdString();
  };
  const auto barNumber = [&w] {
    const QString bar = w.StatusPanel(3)->text();
    EXPECT_TRUE(bar.startsWith("Misfit ")) << bar.toStdString();
    return bar.mid(QString("Misfit ").size()).chopped(1).toStdString();
  };
  // A run that changes the model (a stand-in for the engine: the undo is
  // what is looked at).
  Engine().InvertOneStation = [](po& P, int Station) {
    P.Profile.Stations[Station].Params[0][0] *= 1.5;
    CurrentViews().RecalcStation(P, Station, true, true, true, false);
    UndoPush(P);
  };
  ClickRun(w);
  QWidget* undo = ButtonOf(w, w.Action("SpeedButton10"));
  ASSERT_NE(undo, nullptr);
  QTest::mouseClick(undo, Qt::LeftButton);
  QApplication::processEvents();
  const double misfit = Project.Profile.Stations[0].Misfit;
  ASSERT_NE(std::fmod(misfit, 1.0), 0.0) << "a whole misfit reads alike with and without its decimal";
  EXPECT_EQ(captionNumber(), barNumber());
  EXPECT_EQ(captionNumber(), FloatToStrFixed(misfit, 0, true));
}

}  // namespace

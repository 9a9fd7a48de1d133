// A computation's running state: while it runs no other window's control
// changes what it reads, and however it ends (out of memory included) the
// program can save, save itself and close afterwards.
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <new>

#include "app/qt_prompt.h"
#include "app/setup_window.h"
#include "app_fixture.h"
#include "charts/data_table.h"
#include "charts/model_commands.h"
#include "core/progress_observer.h"
#include "core/project_file_reader.h"
#include "inversion/inversion_drivers.h"
#include "inversion/line_threads.h"
#include "support/same_models.h"

namespace {

class RunningStatePrompt : public Prompt {
 public:
  std::vector<std::string> Messages;
  void ShowMessage(const std::string& text) override { Messages.push_back(text); }
  bool AskYesNo(const std::string&, bool) override { return true; }
};

class RunningStateTest : public ExampleLineTest {
 protected:
  void TearDown() override {
    SetLineRunThreads(0);
    InstallProgress(nullptr);
    ExampleLineTest::TearDown();
  }
  // Runs the inversion of the current station as the run button does.
  static void RunCurrentStation(TMainForm& w) {
    w.Commands()->RunCurrent->trigger();
    w.Action("abcToolbarButton4")->trigger();
  }
  RunningStatePrompt prompt_;
};

// What a click could change: the settings the run reads and the station it
// inverts and shows.
struct RunInputs {
  bool Optimization;
  double SmoothingFactor;
  int CurrentStation;
  bool SetupOpen;
  arofdoubleM LastStationModel;
};

RunInputs InputsOf(TMainForm& w) {
  return {Optimization, SmoothingFactor, Project.CurrentStation, w.SetupDock()->isVisible(),
          Project.Profile.Stations.back().Params[0]};
}

// A click, as the window system delivers it, during a station inversion on
// the open "Program setup" window's "Optimization" box, on its OK (with a
// new smoothing factor typed in), on its "Rebuild all models" and on the
// model table's next-station button reaches none of them: the run ends with
// what it began with.
TEST_F(RunningStateTest, ClicksDuringARunChangeNothingItReads) {
  const struct {
    const char* name;
    std::function<QWidget*(TMainForm&)> target;
  } cases[] = {
      {"setup window's Optimization box", [](TMainForm& w) -> QWidget* { return w.SetupWindow()->CheckBox3; }},
      {"setup window's OK",
       [](TMainForm& w) -> QWidget* { return w.SetupWindow()->Buttons->button(QDialogButtonBox::Ok); }},
      {"setup window's Rebuild all models", [](TMainForm& w) -> QWidget* { return w.SetupWindow()->SpeedButton1; }},
      {"model table's next station",
       [](TMainForm& w) -> QWidget* {
         for (TTableForm* t : w.findChildren<TTableForm*>())
           if (t->isVisible() && t->NextButton && t->NextButton->isVisible()) return t->NextButton;
         return nullptr;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    TMainForm& w = OpenExampleWith(prompt_);
    MaxIterations = 20;
    Project.CurrentStation = 0;
    w.ShowSetupWindow();
    // A smoothing factor OK would take, and the page of the control in front.
    w.SetupWindow()->Edit1->setText("0.5");
    QWidget* target = c.target(w);
    ASSERT_NE(target, nullptr);
    for (int i = 0; i < w.SetupWindow()->Pages->count(); ++i)
      if (w.SetupWindow()->Pages->widget(i)->isAncestorOf(target)) w.SetupWindow()->Pages->setCurrentIndex(i);
    QApplication::processEvents();
    ASSERT_TRUE(target->isVisible());
    ASSERT_TRUE(target->isEnabled());
    const RunInputs before = InputsOf(w);
    ASSERT_TRUE(before.SetupOpen);
    // A check box takes a click on its box or caption, at its left end.
    const QPoint at = qobject_cast<QCheckBox*>(target) ? QPoint(8, target->height() / 2) : target->rect().center();
    bool clicked = false;
    QTimer::singleShot(0, &w, [&] {
      ClickThroughTheWindow(target, at);
      clicked = true;
    });
    RunCurrentStation(w);
    EXPECT_TRUE(clicked);
    const RunInputs after = InputsOf(w);
    EXPECT_EQ(after.Optimization, before.Optimization);
    EXPECT_EQ(w.SetupWindow()->CheckBox3->isChecked(), before.Optimization);
    EXPECT_EQ(after.SmoothingFactor, before.SmoothingFactor);
    EXPECT_EQ(after.CurrentStation, before.CurrentStation);
    EXPECT_EQ(after.SetupOpen, before.SetupOpen);
    EXPECT_EQ(after.LastStationModel, before.LastStationModel);
    EXPECT_FALSE(InversionInProgress);
    // Once the run has ended the box takes clicks again.
    if (std::string(c.name) == "setup window's Optimization box") {
      QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, at);
      EXPECT_NE(Optimization, before.Optimization);
    }
  }
}

// Runs out of memory at the given report of the running computation, as an
// allocation that fails inside the inversion would.
class OutOfMemoryAt : public ProgressObserver {
 public:
  explicit OutOfMemoryAt(int Report) : report_(Report) {}
  void Progress(int, const std::string&) override {
    if (++reports_ == report_) throw std::bad_alloc();
  }
  bool StopPolled() override { return StopRequested.load(); }

 private:
  int report_, reports_ = 0;
};

// An inversion that runs out of memory part way ends with the message; the
// running state ends with it: Save writes the project as it was before the
// command, the autosave copy is written and the window closes.
TEST_F(RunningStateTest, OutOfMemoryInAnInversionLeavesTheProgramUsable) {
  const struct {
    const char* name;
    bool line;
    int threads;
    int failAt;
  } cases[] = {
      {"station inversion, second iteration", false, 1, 2},
      {"line run on the window thread, second report", true, 1, 2},
      {"line run on three threads, first status report", true, 3, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    TMainForm& w = OpenExampleWith(prompt_);
    AutosaveEnabled = true;
    MaxIterations = 20;
    ErrorAlarmLevel = 1e9;
    SetLineRunThreads(c.threads);
    Project.CurrentStation = 0;
    const po before = Project;
    // The project as it was, saved and read back through the same road as
    // the one saved after the failure.
    const std::string savedBefore = dir_.File("before");
    ASSERT_TRUE(w.SaveChosen(QString::fromStdString(savedBefore), 1));
    const double smoothing = SmoothingFactor;
    const int iterations = MaxIterations;
    const size_t messages = prompt_.Messages.size();
    OutOfMemoryAt failing(c.failAt);
    InstallProgress(&failing);
    bool escaped = false;
    try {
      (c.line ? w.Commands()->RunToEnd : w.Commands()->RunCurrent)->trigger();
      w.Action("abcToolbarButton4")->trigger();
    } catch (const std::bad_alloc&) {
      // Where the program's application object would catch it.
      escaped = true;
    }
    InstallProgress(nullptr);
    EXPECT_FALSE(escaped);
    ASSERT_EQ(prompt_.Messages.size(), messages + 1);
    EXPECT_NE(prompt_.Messages.back().find("needs more memory than is free"), std::string::npos)
        << prompt_.Messages.back();
    EXPECT_FALSE(InversionInProgress);
    EXPECT_FALSE(InversionBusy);
    EXPECT_FALSE(w.Commands()->Stop->isEnabled());
    EXPECT_TRUE(w.Action("Savefile1")->isEnabled());
    EXPECT_TRUE(w.Commands()->RunInversion->isEnabled());
    EXPECT_EQ(SmoothingFactor, smoothing);
    EXPECT_EQ(MaxIterations, iterations);
    EXPECT_TRUE(SameModels(before, Project));

    const std::string savedAfter = dir_.File("after");
    EXPECT_TRUE(w.SaveChosen(QString::fromStdString(savedAfter), 1));
    EXPECT_TRUE(w.AutosaveNow());
    EXPECT_TRUE(w.close());
    window_.reset();
    po readBefore, readAfter;
    std::string message;
    ASSERT_TRUE(LoadProjectFile(savedBefore + ".tdp", readBefore, &message)) << message;
    ASSERT_TRUE(LoadProjectFile(savedAfter + ".tdp", readAfter, &message)) << message;
    EXPECT_TRUE(SameModels(readBefore, readAfter));
  }
}

// The line run's question on the screen: the caption text first, and each of
// its three buttons gives its own answer.
TEST_F(RunningStateTest, TheRunQuestionOffersYesToAll) {
  using A = Prompt::RunAnswer;
  const struct {
    QMessageBox::StandardButton button;
    A answer;
  } cases[] = {{QMessageBox::Yes, A::Yes}, {QMessageBox::YesToAll, A::YesToAll}, {QMessageBox::No, A::No}};
  TMainForm& w = StartWindow();
  w.show();
  QtPrompt prompt(&w);
  StationData s;
  s.Title = "Pk7";
  s.Misfit = 62.5;
  const std::string question = BigMisfitQuestion(s, 3, 9);
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.answer));
    QString text, allCaption;
    bool defaultYes = false;
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      text = box->text();
      if (QAbstractButton* all = box->button(QMessageBox::YesToAll)) allCaption = all->text();
      defaultYes = box->defaultButton() == box->button(QMessageBox::Yes);
      if (QAbstractButton* b = box->button(c.button)) QTest::mouseClick(b, Qt::LeftButton);
    });
    EXPECT_EQ(prompt.AskYesToAllNo(question), c.answer);
    EXPECT_TRUE(text.startsWith("Very big RMS error. Continue?\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("Station Pk7 (3 of 9)")) << text.toStdString();
    EXPECT_EQ(allCaption, "Yes, don't ask again in this run");
    EXPECT_TRUE(defaultYes);
  }
}

}  // namespace

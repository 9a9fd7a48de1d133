// A project saved and opened again is the project that was saved: the same
// figures on the same models, and nothing to save while the user only looks
// at it.
#include <QApplication>
#include <QComboBox>
#include <algorithm>
#include <cmath>
#include <deque>
#include <optional>

#include "app_fixture.h"
#include "app/file_formats.h"
#include "charts/model_commands.h"
#include "charts/view_state.h"
#include "core/ares_filter.h"
#include "core/ini_write_guard.h"
#include "core/prompt.h"
#include "core/services.h"

namespace {

class ReopenedProjectTest : public ExampleLineTest {
 protected:
  void TearDown() override {
    AresFilter = aresfilter{};
    ExampleLineTest::TearDown();
  }
  // Saves the project with its data as File > Save does and closes the
  // window; then a new window opens the saved project.
  TMainForm& SaveAndReopen(TMainForm& w, const std::string& name) {
    CurrentViews().CaptureViewSettings(Project);
    const auto offered = w.OfferedSaveFormats();
    int filter = 0;
    for (size_t i = 0; i < offered.size() && filter == 0; ++i)
      if (AllSaveFormats()[offered[i]].Target == SaveTarget::ProjectWithData) filter = static_cast<int>(i) + 1;
    EXPECT_GT(filter, 0);
    EXPECT_TRUE(w.SaveChosen(QString::fromStdString(dir_.File(name)), filter));
    EXPECT_FALSE(w.ProjectChanged());
    CloseWindow();
    // A new start of the program: nothing of the filter is left in memory.
    ResetAll();
    AresFilter = aresfilter{};
    return OpenShown(name + ".tdp", prompt_);
  }
  // The current station's curves computed again for its model.
  static StationData& Recomputed() {
    const int c = Project.CurrentStation;
    Project.Profile.Stations[c].ResponseValid = false;
    CurrentViews().RecalcStation(Project, c, true, true, true, false);
    return Project.Profile.Stations[c];
  }
  ScriptedAnswers prompt_;
};

// The digital filter of the apparent resistivity changes the observed and the
// calculated resistivities; a reopened project shows the same ones.
TEST_F(ReopenedProjectTest, TheAppResFilterGivesTheSameFiguresAfterReopening) {
  TMainForm& w = OpenExampleWith(prompt_);
  prompt_.Answers = {true};  // "Would you like to build apparent resistivity digital filter": Yes
  w.CalculateAppResFilter();
  ASSERT_FALSE(AresFilter.Responses.empty());
  const int station = Project.CurrentStation;
  ASSERT_GE(station, 0);
  const StationData before = Recomputed();
  ASSERT_GE(before.AppResFilter, 1000);
  const double rhoMisfit = ComponentMisfit(before, 0), signalMisfit = ComponentMisfit(before, 1);
  ASSERT_GT(rhoMisfit, 0);
  // The filter's resistivities of the observed and calculated curves follow
  // one transform: on the example's model they agree about as the signals do.
  EXPECT_LT(rhoMisfit, 5 * signalMisfit + 1);

  SaveAndReopen(w, "filtered");
  ASSERT_EQ(Project.CurrentStation, station);
  ASSERT_FALSE(AresFilter.Tables.empty());
  const StationData& after = Recomputed();
  EXPECT_EQ(after.AppResFilter, before.AppResFilter);
  EXPECT_EQ(after.Params[0], before.Params[0]);
  ASSERT_EQ(after.Data[0].size(), before.Data[0].size());
  for (size_t r = 0; r < before.Data[0].size(); ++r)
    for (size_t g = 0; g < before.Data[0][r].size(); ++g) {
      EXPECT_NEAR(after.Data[0][r][g], before.Data[0][r][g], 1e-9 * std::fabs(before.Data[0][r][g]))
          << "observed, gate " << g;
      EXPECT_NEAR(after.Calc[0][r][g], before.Calc[0][r][g], 1e-6 * std::fabs(before.Calc[0][r][g]))
          << "calculated, gate " << g;
    }
  EXPECT_NEAR(ComponentMisfit(after, 0), rhoMisfit, 1e-3);
  EXPECT_NEAR(ComponentMisfit(after, 1), signalMisfit, 1e-3);
}

// Stepping through the lines of a reopened project is looking, not editing:
// there is nothing to save afterwards.
TEST_F(ReopenedProjectTest, SwitchingLinesOfAReopenedProjectIsNoChange) {
  const struct {
    const char* name;
    bool filter;
    bool inverted;
    bool reversed;  // the second line lists its stations against their order along it
  } cases[] = {{"late-time apparent resistivity", false, false, false},
               {"with the app.res filter", true, false, false},
               {"inverted station, app.res filter", true, true, false},
               {"second line listed backwards", false, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (window_) CloseWindow();
    ResetAll();
    AresFilter = aresfilter{};
    TMainForm& first = OpenExampleWith(prompt_);
    ASSERT_GE(Project.Profile.Lines.size(), 2u);
    if (c.inverted) {
      first.Commands()->RunCurrent->trigger();
      first.Action("abcToolbarButton4")->trigger();
    }
    if (c.reversed) {
      linedata& second = Project.Profile.Lines[1];
      std::reverse(second.StationIndices.begin(), second.StationIndices.end());
      std::reverse(second.Positions.begin(), second.Positions.end());
    }
    if (c.filter) {
      prompt_.Answers = {true};
      first.CalculateAppResFilter();
      ASSERT_FALSE(AresFilter.Responses.empty());
    }
    TMainForm& w = SaveAndReopen(first, "lines");
    ASSERT_FALSE(w.ProjectChanged());
    QComboBox* lines = w.LineSelector();
    ASSERT_NE(lines, nullptr);
    ASSERT_GE(lines->count(), 2);
    for (int line : {1, 0, 1}) {
      lines->setCurrentIndex(line);
      QApplication::processEvents();
      ASSERT_EQ(Project.Profile.CurrentLine, line);
      EXPECT_FALSE(w.ProjectChanged()) << "after line " << line;
    }
    prompt_.Questions.clear();
    prompt_.Answers.clear();
    EXPECT_TRUE(w.close());
    EXPECT_TRUE(prompt_.Questions.empty()) << prompt_.Questions.front();
    // Which stations a line holds, and where, still count.
    linedata& other = Project.Profile.Lines[0];
    ASSERT_FALSE(other.Positions.empty());
    other.Positions.back() += 10;
    EXPECT_TRUE(w.ProjectChanged());
    other.Positions.back() -= 10;
    other.StationIndices.pop_back();
    other.Positions.pop_back();
    EXPECT_TRUE(w.ProjectChanged());
    window_.reset();
  }
}

// A project saved on its second line is the first entry of File > Recent,
// in the window that saved it and after the program starts again; opened
// from there it comes back on the line it was saved on, not on line 1.
TEST_F(ReopenedProjectTest, ASavedProjectIsRecentAndReopensOnItsLine) {
  TMainForm& first = OpenExampleWith(prompt_);
  ASSERT_GE(Project.Profile.Lines.size(), 2u);
  first.LineSelector()->setCurrentIndex(1);
  QApplication::processEvents();
  ASSERT_EQ(Project.Profile.CurrentLine, 1);
  std::vector<std::string> titles;
  for (const StationData& s : Project.Profile.Stations) titles.push_back(s.Title);
  const auto recentFiles = [](TMainForm& w) {
    std::vector<std::string> files;
    for (QAction* a : w.Menu("Recent1")->actions())
      if (a->objectName().startsWith("FileOpen")) files.push_back(a->text().toStdString());
    return files;
  };
  const std::string project = dir_.File("second-line.tdp");
  ASSERT_TRUE(first.SaveChosen(QString::fromStdString(dir_.File("second-line")), 1));
  ASSERT_FALSE(recentFiles(first).empty());
  EXPECT_EQ(recentFiles(first).front(), project);
  CloseWindow();

  ResetAll();
  TMainForm& w = StartWindow();
  w.resize(1400, 900);
  w.show();
  w.Timer1Timer();
  const std::vector<std::string> listed = recentFiles(w);
  ASSERT_FALSE(listed.empty());
  ASSERT_EQ(listed.front(), project);
  QAction* entry = nullptr;
  for (QAction* a : w.Menu("Recent1")->actions())
    if (a->text().toStdString() == project) entry = a;
  ASSERT_NE(entry, nullptr);
  entry->trigger();
  QApplication::processEvents();
  EXPECT_EQ(Project.Profile.CurrentLine, 1);
  EXPECT_EQ(w.LineSelector()->currentIndex(), 1);
  std::vector<std::string> shown;
  for (const StationData& s : Project.Profile.Stations) shown.push_back(s.Title);
  EXPECT_EQ(shown, titles);
  EXPECT_FALSE(w.ProjectChanged());
}

}  // namespace

namespace {

// "Error! Clear settings" asks about the changed project once; the window
// closing on the way to the restart does not ask again.
TEST_F(ReopenedProjectTest, ClearSettingsAsksAboutTheProjectOnce) {
  TMainForm& w = OpenExampleWith(prompt_);
  Project.Profile.Stations[1].Params[0][0] *= 2;
  ASSERT_TRUE(w.ProjectChanged());
  prompt_.YesNo = true;       // "Clear all settings and restart the program?"
  prompt_.Answers = {false};  // "The project has changed. Save it?": No
  w.ClearSettingsAndRestart();
  ASSERT_TRUE(w.RestartRequested());
  EXPECT_TRUE(w.close());
  int asked = 0;
  for (const std::string& q : prompt_.Questions) asked += q.find("Save it?") != std::string::npos;
  EXPECT_EQ(asked, 1);
  window_.reset();
  AllowIniWrites();
}

}  // namespace

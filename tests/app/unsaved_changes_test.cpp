// A project changed since it was opened or saved is not dropped without a
// question: closing the window and opening another file ask whether to save
// it (Yes, No, Cancel); browsing the stations and lines changes nothing.
#include <QApplication>
#include <QFileDialog>
#include <QTimer>
#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>

#include "app/file_formats.h"
#include "app/project_changes.h"
#include "app_fixture.h"
#include "charts/model_commands.h"
#include "core/globals.h"
#include "core/prompt.h"
#include "core/services.h"
#include "core/undo.h"
#include "editors/ui/geological_editor.h"
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QPushButton>
#include "app/setup_window.h"

namespace fs = std::filesystem;

namespace {

// The cases work on copies of the example line in dir_ and answer the program's questions from a
// script: prompt_.Answers holds the replies to come, prompt_.Questions what was asked. They judge
// the outcome by ProjectChanged(), by what a close or an open returns and by the number of
// questions.
class UnsavedChangesTest : public AppTest {
 protected:
  // Both files hold the same bytes under two names. Opening other.tdf therefore shows as another
  // file in the caption, while the station counts stay easy to predict.
  void SetUp() override {
    AppTest::SetUp();
    std::ifstream in(kExampleLine, std::ios::binary);
    dir_.Write("line1.tdf", std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    dir_.Write("other.tdf", dir_.Read("line1.tdf"));
  }
  // The scripted prompt stays installed while the base class tears down. It is taken out before
  // the fixture dies, because prompt_ is a member and the installed pointer would outlive it.
  void TearDown() override {
    AppTest::TearDown();
    InstallPrompt(nullptr);
  }
  // Starts a window with the scripted prompt in place and opens line1.tdf. The timer's handler is
  // called directly, so the test does not depend on when the timer fires. The window belongs to
  // the fixture; a case that loops calls window_.reset() before it opens the next one.
  TMainForm& OpenExample() {
    TMainForm& w = StartWindow();
    InstallPrompt(&prompt_);
    w.Timer1Timer();
    EXPECT_TRUE(w.OpenChosenFiles({QString::fromStdString(dir_.File("line1.tdf"))}, 1));
    return w;
  }
  // Doubles one resistivity of the second working station directly in the data, without an undo
  // record, so the change has to be found by comparing contents. A second call doubles it again,
  // which makes a further change and does not restore the first value.
  static void EditTheModel() { Project.Profile.Stations[1].Params[0][0] *= 2; }
  ScriptedAnswers prompt_;
};

TEST_F(UnsavedChangesTest, ClosingAfterAnEditAsksAndFollowsTheAnswer) {
  ASSERT_TRUE(fs::exists(kExampleLine)) << kExampleLine;
  // Answer follows the three buttons: true is Yes, false is No and nullopt is Cancel. In the first
  // row a Cancel lies ready too, so the close can succeed there only if nothing is asked.
  const struct {
    const char* Name;
    bool Edit;
    std::optional<bool> Answer;
    bool Closes;
  } cases[] = {
      {"unchanged: no question", false, std::nullopt, true},
      {"changed, Cancel: stays open", true, std::nullopt, false},
      {"changed, No: closes unsaved", true, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // The project is global and outlives a window, so each pass clears it and the script first.
    // Otherwise the edit or the question count of one row would carry over into the next.
    ResetAll();
    prompt_ = ScriptedAnswers{};
    TMainForm& w = OpenExample();
    if (c.Edit) EditTheModel();
    // Read after the edit and before the close, so the check below shows that neither Cancel nor
    // No touched the model.
    const double edited = Project.Profile.Stations[1].Params[0][0];
    prompt_.Answers = {c.Answer};
    EXPECT_EQ(w.close(), c.Closes);
    EXPECT_EQ(prompt_.Questions.size(), c.Edit ? 1u : 0u);
    EXPECT_EQ(Project.Profile.Stations[1].Params[0][0], edited);  // nothing undone
    EXPECT_FALSE(fs::exists(dir_.File("line1.tdp")));
    window_.reset();
  }
}

TEST_F(UnsavedChangesTest, YesSavesThroughTheSaveDialogBeforeClosing) {
  TMainForm& w = OpenExample();
  EditTheModel();
  prompt_.Answers = {true};
  const QString target = QString::fromStdString(dir_.File("kept"));
  bool dialogSeen = false;
  // Queued before close(), because close() does not return while the save dialog is open. The
  // dialog's own event loop runs this function, which fills in the name and accepts.
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    dialogSeen = true;
    dialog->selectFile(target);
    // QFileDialog declares accept() as protected, so it is called by name through Qt's meta-object
    // system.
    QMetaObject::invokeMethod(dialog, "accept");
  });
  EXPECT_TRUE(w.close());
  EXPECT_TRUE(dialogSeen);
  // The name was chosen without an extension: "kept" becomes kept.tdp for the project and kept.tdf
  // for its data, and both must be there.
  EXPECT_TRUE(fs::exists(dir_.File("kept.tdp")));
  EXPECT_TRUE(fs::exists(dir_.File("kept.tdf")));
}

TEST_F(UnsavedChangesTest, BrowsingStationsAndLinesIsNoChange) {
  TMainForm& w = OpenExample();
  const int stations = static_cast<int>(Project.Profile.Stations.size());
  ASSERT_GE(stations, 4);
  // Passes through every station and back to the first, since whatever showing a station leaves
  // behind in the working copies must not count as an edit.
  for (int i = 0; i < stations; ++i) CurrentViews().ShowStation(Project, i, false);
  CurrentViews().ShowStation(Project, 0, false);
  if (Project.Profile.Lines.size() >= 2) {
    // The working copies go back to the master set before the other line is selected, so that this
    // step, too, is covered by the check for no change.
    StoreCurrentLine(Project);
    SelectLine(1, true, Project);
    CurrentViews().ShowStation(Project, 3, false);
  }
  EXPECT_FALSE(w.ProjectChanged());
  // An edit of a working station counts before it reaches the master set.
  EditTheModel();
  EXPECT_TRUE(w.ProjectChanged());
}

TEST_F(UnsavedChangesTest, SavingAsAProjectCountsAsSavedUntilTheNextEdit) {
  TMainForm& w = OpenExample();
  EditTheModel();
  EXPECT_TRUE(w.ProjectChanged());
  // Fixes what the 1 given to SaveChosen below is to stand for: the first format offered must be
  // the project with its data. A save as bare data would not be a test of this rule.
  ASSERT_EQ(AllSaveFormats()[w.OfferedSaveFormats()[0]].Target, SaveTarget::ProjectWithData);
  ASSERT_TRUE(w.SaveChosen(QString::fromStdString(dir_.File("saved")), 1));
  EXPECT_FALSE(w.ProjectChanged());
  EditTheModel();
  EXPECT_TRUE(w.ProjectChanged());
}

// prompt_ is not reset between the three attempts, so the question count grows from 1 to 2. After
// each Cancel the edited value must still be there.
TEST_F(UnsavedChangesTest, OpeningAnotherFileAsksFirstAndCancelKeepsTheProject) {
  TMainForm& w = OpenExample();
  EditTheModel();
  const double edited = Project.Profile.Stations[1].Params[0][0];
  prompt_.Answers = {std::nullopt};
  EXPECT_FALSE(w.OpenChosenFiles({QString::fromStdString(dir_.File("other.tdf"))}, 1));
  ASSERT_EQ(prompt_.Questions.size(), 1u);
  EXPECT_EQ(Project.Profile.Stations[1].Params[0][0], edited);
  EXPECT_EQ(w.windowTitle().toStdString(), ProgramTitle + " [line1.tdf]");
  // A cancelled open must also leave the window's timer running, not just the data and the
  // caption.
  EXPECT_TRUE(w.Timer1()->isActive());
  // The same from the recent-files list.
  prompt_.Answers = {std::nullopt};
  EXPECT_FALSE(w.OpenRecent(QString::fromStdString(dir_.File("other.tdf"))));
  ASSERT_EQ(prompt_.Questions.size(), 2u);
  EXPECT_EQ(Project.Profile.Stations[1].Params[0][0], edited);
  // No: the other file replaces the edited project.
  prompt_.Answers = {false};
  // After No the open goes through and the newly read project starts as unchanged, although the
  // one it replaced was edited.
  EXPECT_TRUE(w.OpenChosenFiles({QString::fromStdString(dir_.File("other.tdf"))}, 1));
  EXPECT_EQ(w.windowTitle().toStdString(), ProgramTitle + " [other.tdf]");
  EXPECT_FALSE(w.ProjectChanged());
}

// Data added to the open project leave it changed: the merged project is in
// no file yet.
TEST_F(UnsavedChangesTest, DataAddedToTheProjectAreAChange) {
  // No model is edited here; the added stations alone must mark the project as changed.
  TMainForm& w = OpenExample();
  const size_t stations = Project.Profile.AllStations.size();
  prompt_.YesNo = true;  // "Add data in existing project": Yes
  ASSERT_TRUE(w.OpenChosenFiles({QString::fromStdString(dir_.File("other.tdf"))}, 1));
  // The two files are identical, yet their stations are not merged: a line of n stations gives 2n.
  ASSERT_EQ(Project.Profile.AllStations.size(), 2 * stations);
  EXPECT_TRUE(w.ProjectChanged());
}

// Each kind of change leaves the project changed, whether it went through
// the undo store (and so moved the project's revision) or not (and so is
// found by the contents). Saving it as a project makes it unchanged again.
TEST_F(UnsavedChangesTest, EachKindOfChangeAsksUntilSaved) {
  const struct {
    const char* Name;
    std::function<void(TMainForm&)> Change;
  } cases[] = {
      {"a model edit recorded for undo",
       [](TMainForm&) {
         // The edit comes first and the push second, so the edited state is already in the project
         // when the undo store is called.
         EditTheModel();
         UndoPush(Project);
       }},
      // Undo moves the revision on, also back to the state opened: the
      // question is then one too many, never one missing.
      {"an edit undone back to the state opened",
       [](TMainForm& w) {
         EditTheModel();
         UndoPush(Project);
         ASSERT_TRUE(w.Commands()->Undo->isEnabled());
         w.Commands()->Undo->trigger();
         const ProfileData& pd = Project.Profile;
         // StationIndices maps a working station to its place in AllStations. The assertion thus
         // proves that undo really brought the working model back to the master's values before
         // the revision is judged.
         const int master = pd.Lines[pd.CurrentLine].StationIndices[1];
         ASSERT_EQ(pd.Stations[1].Params[0], pd.AllStations[master].Params[0]);
       }},
      {"an inversion of the station", [](TMainForm& w) { w.Action("abcToolbarButton4")->trigger(); }},
      {"a model pasted to the end of the line",
       [](TMainForm& w) {
         w.Commands()->CopyModel->trigger();
         // Tripling the copied values makes the pasted model differ from the station it was copied
         // from, so the paste cannot leave the contents as they were.
         for (double& v : Project.ModelTemplate.Params[0]) v *= 3;
         w.Commands()->Paste(1);
       }},
      {"a station's set-up", [](TMainForm&) { Project.Profile.Stations[2].Setup.TxElevation += 1; }},
      {"a station of the other line",
       [](TMainForm&) {
         // With two lines, 1 - CurrentLine gives the other one: 0 becomes 1 and 1 becomes 0. The
         // change goes into the master set, because Stations holds the current line.
         const auto& other = Project.Profile.Lines[1 - Project.Profile.CurrentLine].StationIndices;
         Project.Profile.AllStations[other.back()].Params[0][0] *= 2;
       }},
      {"a stored alternative model", [](TMainForm&) { Project.Profile.Stations[0].Models[1].Name = "kept"; }},
      {"a setting the project file keeps", [](TMainForm&) { SmoothingFactor *= 2; }},
      {"a line's name", [](TMainForm&) { Project.Profile.Lines[0].Name = "North"; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ResetAll();
    prompt_ = ScriptedAnswers{};
    TMainForm& w = OpenExample();
    // The row that edits the other line indexes with 1 - CurrentLine, which is valid for exactly
    // two lines.
    ASSERT_EQ(Project.Profile.Lines.size(), 2u);
    EXPECT_FALSE(w.ProjectChanged());
    c.Change(w);
    EXPECT_TRUE(w.ProjectChanged());
    // Saving must clear the mark for every kind of change, also for those that never touched the
    // undo store.
    ASSERT_TRUE(w.SaveChosen(QString::fromStdString(dir_.File("saved")), 1));
    EXPECT_FALSE(w.ProjectChanged());
    window_.reset();
  }
}

// Looking without changing is no change: a window opened and closed or
// cancelled leaves nothing that a save would write differently.
TEST_F(UnsavedChangesTest, WindowsOpenedAndLeftWithoutAChangeAreNoChange) {
  const struct {
    const char* Name;
    std::function<void(TMainForm&)> Look;
  } cases[] = {
      {"Program setup, Cancel",
       [](TMainForm& w) {
         w.Action("Setup2")->trigger();
         QApplication::processEvents();
         ASSERT_TRUE(w.SetupDock()->isVisible());
         // Leaves through the real Cancel button, so the path a user takes is the one tested.
         w.SetupWindow()->Buttons->button(QDialogButtonBox::Cancel)->click();
         QApplication::processEvents();
         EXPECT_FALSE(w.SetupDock()->isVisible());
       }},
      {"Geological editor opened and closed",
       [](TMainForm& w) {
         w.Action("Geologicaleditor1")->trigger();
         QApplication::processEvents();
         ASSERT_NE(editboundfrm, nullptr);
         editboundfrm->close();
         QApplication::processEvents();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ResetAll();
    prompt_ = ScriptedAnswers{};
    TMainForm& w = OpenExample();
    w.resize(1400, 900);
    w.show();
    QApplication::processEvents();
    ASSERT_FALSE(w.ProjectChanged());
    c.Look(w);
    EXPECT_FALSE(w.ProjectChanged());
    // A Cancel lies ready: if the window did ask, close() would be refused and the next check
    // would fail.
    prompt_.Answers = {std::nullopt};
    EXPECT_TRUE(w.close());
    // The streamed text is evaluated only when the check fails, so front() is never called on an
    // empty list.
    EXPECT_TRUE(prompt_.Questions.empty()) << prompt_.Questions.front();
    window_.reset();
  }
}

// The window compares the contents through the digest that hashes the
// stations in place; the reference encodes the whole project as a save
// writes it. Every item a save stores must move both, and what the program
// derives again, or what browsing changes, neither.
TEST_F(UnsavedChangesTest, TheDigestSeesWhatTheSavedFileHolds) {
  OpenExample();
  ASSERT_EQ(Project.Profile.Lines.size(), 2u);
  // The working stations must have storage of their own here, so that an edit of one leaves the
  // master set alone and the digest has to look at both.
  ASSERT_FALSE(Project.Profile.Stations.SharesWith(Project.Profile.AllStations));
  const ProfileData kept = Project.Profile;
  const std::size_t reference = ProjectContentFingerprint(Project);
  const std::size_t digest = ProjectContentDigest(Project);
  // Fetched anew at each use, since restoring Project.Profile after a row replaces the stations
  // and would leave a kept reference dangling.
  auto working = []() -> StationData& { return Project.Profile.Stations[1]; };
  auto receiver = [&]() -> ABCDMNOPrecords& { return working().Setup.Receivers[0]; };
  const struct {
    const char* Name;
    // True means that both hashes must differ from their first value, false that both must stay
    // equal to it.
    bool Stored;
    std::function<void()> Change;
  } cases[] = {
      {"title", true, [&] { working().Title += "b"; }},
      {"coordinates", true, [&] { working().Y += 1; }},
      {"elevation", true, [&] { working().Z += 1; }},
      {"header values", true, [&] { working().HeaderValues.push_back(1); }},
      {"resistivity", true, [&] { working().Params[0][0] *= 2; }},
      {"thickness", true, [&] { working().Thickness[0] *= 2; }},
      {"parameter limits", true, [&] { working().ParamLimits[0].push_back({1, 2}); }},
      {"thickness fixed", true, [&] { working().ThicknessFixed.push_back(1); }},
      {"parameter active", true, [&] { working().ParamActive[3] = !working().ParamActive[3]; }},
      {"observed data", true, [&] { working().Data[1][0][2] *= 2; }},
      {"original data", true, [&] { working().DataOrig[1][0][2] *= 2; }},
      {"weights", true, [&] { working().Weights[1][0][2] += 1; }},
      {"original weights", true, [&] { working().WeightsOrig[1][0][2] += 1; }},
      {"component used", true, [&] { working().ComponentUsed[1] = !working().ComponentUsed[1]; }},
      {"known top layer", true, [&] { working().TopLayer = {5, 100}; }},
      {"transmitter loop", true, [&] { working().Setup.TxGeometry[0].Re += 1; }},
      {"set-up mode", true, [&] { working().Setup.Mode += 1; }},
      {"receiver factor", true, [&] { receiver().Factor *= 2; }},
      {"receiver geometry", true, [&] { receiver().RxGeometry.push_back({1, 1}); }},
      {"sweep pause", true, [&] { receiver().Sweeps[0].Pause += 1; }},
      {"gate window", true, [&] { receiver().Gates[0].Window += 1e-6; }},
      {"stored model", true, [&] { working().Models[2].Params[0] = {1, 2}; }},
      {"stored model place", true, [&] { working().Models[2].X += 1; }},
      {"VES records", true, [&] { working().Ves.push_back(VesRecord{}); }},
      {"MT records", true, [&] { working().Mt.push_back(MtRecord{}); }},
      {"resistivity filter", true, [&] { working().AppResFilter += 1; }},
      {"master station of the other line", true,
       [&] {
         // The current line's master stations have working copies that stand for them, so this row
         // picks a station of the line that is not loaded.
         const auto& other = Project.Profile.Lines[1 - Project.Profile.CurrentLine].StationIndices;
         Project.Profile.AllStations[other.front()].X += 1;
       }},
      {"a station fewer", true, [&] { Project.Profile.AllStations.vec().pop_back(); }},
      {"line trace", true, [&] { Project.Profile.Lines[1].Trace.push_back({3, 4}); }},
      {"calculated curves", false, [&] { working().Calc[1][0][2] *= 2; }},
      {"misfit", false, [&] { working().Misfit = 12; }},
      {"pseudo-depths", false, [&] { working().PseudoDepth.push_back(3); }},
      {"depths", false, [&] { working().Depth.push_back(3); }},
      {"place along the line", false, [&] { working().Position += 5; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    c.Change();
    EXPECT_EQ(ProjectContentFingerprint(Project) != reference, c.Stored);
    EXPECT_EQ(ProjectContentDigest(Project) != digest, c.Stored);
    Project.Profile = kept;
    // Stops at the first row that was not fully restored; the later rows would otherwise be
    // measured from a wrong starting point.
    ASSERT_EQ(ProjectContentDigest(Project), digest);
  }
}
}  // namespace

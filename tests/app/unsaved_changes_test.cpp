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
#include "app_fixture.h"
#include "core/prompt.h"
#include "core/services.h"

namespace fs = std::filesystem;

namespace {

const std::string kExample = std::string(QORV_TEST_DATA_DIR) + "/../../examples/line1.tdf";

// Answers the save question from a script (an empty script cancels) and keeps
// every message and question.
class SaveQuestionPrompt : public Prompt {
 public:
  std::deque<std::optional<bool>> Answers;
  std::vector<std::string> Questions, Messages;
  bool AddData = false;  // the answer to "Add data in existing project"
  void ShowMessage(const std::string& text) override { Messages.push_back(text); }
  bool AskYesNo(const std::string& q, bool) override {
    Questions.push_back(q);
    return AddData;
  }
  std::optional<bool> AskYesNoCancel(const std::string& q) override {
    Questions.push_back(q);
    if (Answers.empty()) return std::nullopt;
    const auto a = Answers.front();
    Answers.pop_front();
    return a;
  }
};

class UnsavedChangesTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    std::ifstream in(kExample, std::ios::binary);
    dir_.Write("line1.tdf", std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    dir_.Write("other.tdf", dir_.Read("line1.tdf"));
  }
  void TearDown() override {
    AppTest::TearDown();
    InstallPrompt(nullptr);
  }
  TMainForm& OpenExample() {
    TMainForm& w = StartWindow();
    InstallPrompt(&prompt_);
    w.Timer1Timer();
    EXPECT_TRUE(w.OpenChosenFiles({QString::fromStdString(dir_.File("line1.tdf"))}, 1));
    return w;
  }
  static void EditTheModel() { Project.Profile.Stations[1].Params[0][0] *= 2; }
  SaveQuestionPrompt prompt_;
};

TEST_F(UnsavedChangesTest, ClosingAfterAnEditAsksAndFollowsTheAnswer) {
  ASSERT_TRUE(fs::exists(kExample)) << kExample;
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
    ResetAll();
    prompt_ = SaveQuestionPrompt{};
    TMainForm& w = OpenExample();
    if (c.Edit) EditTheModel();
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
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    dialogSeen = true;
    dialog->selectFile(target);
    QMetaObject::invokeMethod(dialog, "accept");
  });
  EXPECT_TRUE(w.close());
  EXPECT_TRUE(dialogSeen);
  EXPECT_TRUE(fs::exists(dir_.File("kept.tdp")));
  EXPECT_TRUE(fs::exists(dir_.File("kept.tdf")));
}

TEST_F(UnsavedChangesTest, BrowsingStationsAndLinesIsNoChange) {
  TMainForm& w = OpenExample();
  const int stations = static_cast<int>(Project.Profile.Stations.size());
  ASSERT_GE(stations, 4);
  for (int i = 0; i < stations; ++i) CurrentViews().ShowStation(Project, i, false);
  CurrentViews().ShowStation(Project, 0, false);
  if (Project.Profile.Lines.size() >= 2) {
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
  ASSERT_EQ(AllSaveFormats()[w.OfferedSaveFormats()[0]].Target, SaveTarget::ProjectWithData);
  ASSERT_TRUE(w.SaveChosen(QString::fromStdString(dir_.File("saved")), 1));
  EXPECT_FALSE(w.ProjectChanged());
  EditTheModel();
  EXPECT_TRUE(w.ProjectChanged());
}

TEST_F(UnsavedChangesTest, OpeningAnotherFileAsksFirstAndCancelKeepsTheProject) {
  TMainForm& w = OpenExample();
  EditTheModel();
  const double edited = Project.Profile.Stations[1].Params[0][0];
  prompt_.Answers = {std::nullopt};
  EXPECT_FALSE(w.OpenChosenFiles({QString::fromStdString(dir_.File("other.tdf"))}, 1));
  ASSERT_EQ(prompt_.Questions.size(), 1u);
  EXPECT_EQ(Project.Profile.Stations[1].Params[0][0], edited);
  EXPECT_EQ(w.windowTitle().toStdString(), ProgramTitle + " [line1.tdf]");
  EXPECT_TRUE(w.Timer1()->isActive());
  // The same from the recent-files list.
  prompt_.Answers = {std::nullopt};
  EXPECT_FALSE(w.OpenRecent(QString::fromStdString(dir_.File("other.tdf"))));
  ASSERT_EQ(prompt_.Questions.size(), 2u);
  EXPECT_EQ(Project.Profile.Stations[1].Params[0][0], edited);
  // No: the other file replaces the edited project.
  prompt_.Answers = {false};
  EXPECT_TRUE(w.OpenChosenFiles({QString::fromStdString(dir_.File("other.tdf"))}, 1));
  EXPECT_EQ(w.windowTitle().toStdString(), ProgramTitle + " [other.tdf]");
  EXPECT_FALSE(w.ProjectChanged());
}

// Data added to the open project leave it changed: the merged project is in
// no file yet.
TEST_F(UnsavedChangesTest, DataAddedToTheProjectAreAChange) {
  TMainForm& w = OpenExample();
  const size_t stations = Project.Profile.AllStations.size();
  prompt_.AddData = true;
  ASSERT_TRUE(w.OpenChosenFiles({QString::fromStdString(dir_.File("other.tdf"))}, 1));
  ASSERT_EQ(Project.Profile.AllStations.size(), 2 * stations);
  EXPECT_TRUE(w.ProjectChanged());
}
}  // namespace

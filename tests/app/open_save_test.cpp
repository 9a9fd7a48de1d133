#include <QAction>
#include <filesystem>
#include <fstream>

#include "app/file_formats.h"
#include "app_fixture.h"
#include "core/prompt.h"

namespace fs = std::filesystem;

namespace {
const std::string kExample = std::string(QORV_TEST_DATA_DIR) + "/../../examples/line1.tdf";

class QuietPrompt : public Prompt {
 public:
  std::vector<std::string> Messages, Questions;
  bool Answer = false;
  void ShowMessage(const std::string& text) override { Messages.push_back(text); }
  bool AskYesNo(const std::string& q, bool) override {
    Questions.push_back(q);
    return Answer;
  }
};

// What a reopened project must keep: titles, positions and observed data.
struct Snapshot {
  std::vector<std::string> Titles;
  std::vector<double> X;
  std::vector<double> FirstValues;
  size_t Stations = 0;
  static Snapshot Of(const po& P) {
    Snapshot s;
    s.Stations = P.Profile.AllStations.size();
    for (const StationData& st : P.Profile.AllStations.vec()) {
      s.Titles.push_back(st.Title);
      s.X.push_back(st.X);
      const auto& data = st.Data;
      s.FirstValues.push_back(data.size() > 1 && !data[1].empty() && !data[1][0].empty() ? data[1][0][0] : -1.0);
    }
    return s;
  }
  bool operator==(const Snapshot&) const = default;
};
}  // namespace

class OpenSaveTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    dir_.Write("line1.tdf", ReadExample());
  }
  TMainForm& Start() {
    TMainForm& w = StartWindow();
    InstallPrompt(&prompt_);
    return w;
  }
  void TearDown() override {
    AppTest::TearDown();
    InstallPrompt(nullptr);
  }
  static std::string ReadExample() {
    std::ifstream in(kExample, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  QuietPrompt prompt_;
};

TEST_F(OpenSaveTest, OpeningTheExampleFillsTheProjectAndNamesItInTheCaption) {
  ASSERT_TRUE(fs::exists(kExample)) << kExample;
  TMainForm& w = Start();
  w.Timer1Timer();
  ASSERT_TRUE(w.OpenChosenFiles({QString::fromStdString(dir_.File("line1.tdf"))}, 1));
  EXPECT_GE(Project.Profile.AllStations.size(), 2u);
  EXPECT_FALSE(Project.Profile.Stations.empty());
  EXPECT_EQ(w.windowTitle().toStdString(), ProgramTitle + " [line1.tdf]");
  EXPECT_TRUE(w.Action("Savefile1")->isEnabled());
  EXPECT_TRUE(w.Action("abcToolbarButton9")->isEnabled());
  EXPECT_TRUE(w.ModelCommandsEnabled());
  EXPECT_TRUE(prompt_.Messages.empty());
}

TEST_F(OpenSaveTest, ADamagedFileLeavesTheCommandsDisabled) {
  dir_.Write("bad.tdf", "qorvtem3.0\n99999999 !number of sounging\n");
  TMainForm& w = Start();
  EXPECT_FALSE(w.OpenChosenFiles({QString::fromStdString(dir_.File("bad.tdf"))}, 1));
  EXPECT_FALSE(w.ModelCommandsEnabled());
  EXPECT_FALSE(w.Action("Savefile1")->isEnabled());
  EXPECT_EQ(w.windowTitle().toStdString(), ProgramTitle);
  EXPECT_TRUE(Project.Profile.AllStations.empty());
}

TEST_F(OpenSaveTest, SavedFieldDataReopensAsTheSameProject) {
  TMainForm& w = Start();
  ASSERT_TRUE(w.OpenChosenFiles({QString::fromStdString(dir_.File("line1.tdf"))}, 1));
  const Snapshot before = Snapshot::Of(Project);
  // Every field-data target the dialog offers: "Observed files" keeps the data.
  const auto offered = w.OfferedSaveFormats();
  int observed = 0;
  for (size_t i = 0; i < offered.size(); ++i)
    if (AllSaveFormats()[offered[i]].Target == SaveTarget::ObservedData) observed = static_cast<int>(i) + 1;
  ASSERT_GT(observed, 0);
  ASSERT_TRUE(w.SaveChosen(QString::fromStdString(dir_.File("copy.dat")), observed));
  ASSERT_TRUE(fs::exists(dir_.File("copy.tdf")));
  Project = po{};
  prompt_.Answer = false;  // replace, do not add
  ASSERT_TRUE(w.OpenChosenFiles({QString::fromStdString(dir_.File("copy.tdf"))}, 1));
  EXPECT_EQ(Snapshot::Of(Project), before);
  EXPECT_EQ(w.windowTitle().toStdString(), ProgramTitle + " [copy.tdf]");
}

TEST_F(OpenSaveTest, TheSaveDialogProposesTheFilesOwnNameWithoutExtension) {
  TMainForm& w = Start();
  Project.Profile.FileName = "/data/area.2/line.tdp";
  EXPECT_EQ(w.ProposedSaveName(), "/data/area.2/line");
}

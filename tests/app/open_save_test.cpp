/*
 * Drives the main window through opening, saving and reopening survey and project files in a test
 * directory, and checks what ends up in the global Project, on disk, in the caption and in the
 * prompts. The fixture puts a copy of the example line there as line1.tdf; a test then calls
 * Start, opens that copy and saves it through a numbered filter. Round trips take a Snapshot,
 * empty Project, reopen the written file and compare. Project, LastFileName and ModelSectionViews
 * are globals shared with the window, so a test clears what it wants to see come back from the
 * file.
 */
#include <QAction>
#include <filesystem>
#include <fstream>

#include "app/file_formats.h"
#include "app_fixture.h"
#include "kept_section_scale.h"
#include "core/project_file_writer.h"
#include "core/project_image.h"
#include "core/prompt.h"
#include "core/station_data.h"
#include "sections/ui/model_section.h"

namespace fs = std::filesystem;

namespace {

// Stands in for the user: it records what is said and asked, and gives the same Answer to every
// question. Questions and Defaults grow together, so equal indexes belong to the same question.
class OpenSavePrompt : public Prompt {
 public:
  std::vector<std::string> Messages, Questions;
  std::vector<bool> Defaults;
  bool Answer = false;
  void ShowMessage(const std::string& text) override { Messages.push_back(text); }
  bool AskYesNo(const std::string& q, bool defaultAnswer) override {
    Questions.push_back(q);
    Defaults.push_back(defaultAnswer);
    return Answer;
  }
};

// What a reopened project must keep: titles, positions and observed data.
struct Snapshot {
  // Titles, X and FirstValues run parallel, with one entry per station in the order of
  // AllStations.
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
      // Each container is checked before it is indexed, so a station without a second data set or
      // without values in it yields the marker -1.0 instead of an access out of range.
      s.FirstValues.push_back(data.size() > 1 && !data[1].empty() && !data[1][0].empty() ? data[1][0][0] : -1.0);
    }
    return s;
  }
  // Compares the doubles exactly, so a position or value rounded by saving and reading makes the
  // snapshots differ.
  bool operator==(const Snapshot&) const = default;
};
}  // namespace

class OpenSaveTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    // Tests work on this copy, so saving over line1.tdf leaves the example itself alone.
    dir_.Write("line1.tdf", ReadExample());
  }
  // The recording prompt is installed after the window has started, so prompt_ holds what the
  // test's own actions caused.
  TMainForm& Start() {
    TMainForm& w = StartWindow();
    InstallPrompt(&prompt_);
    return w;
  }
  void TearDown() override {
    AppTest::TearDown();
    // The installed pointer refers to a member of this fixture and must be withdrawn before the
    // fixture is destroyed. The base teardown runs first.
    InstallPrompt(nullptr);
  }
  static std::string ReadExample() {
    // Binary mode keeps line endings unconverted, since the text is later compared whole with a
    // file read back.
    std::ifstream in(kExampleLine, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  OpenSavePrompt prompt_;
};

TEST_F(OpenSaveTest, OpeningTheExampleFillsTheProjectAndNamesItInTheCaption) {
  // ReadExample returns an empty string when the example cannot be opened; checking here reports
  // the missing path instead of a puzzling failure to open the copy.
  ASSERT_TRUE(fs::exists(kExampleLine)) << kExampleLine;
  TMainForm& w = Start();
  w.Timer1Timer();
  ASSERT_TRUE(w.OpenChosenFiles({QString::fromStdString(dir_.File("line1.tdf"))}, 1));
  // Two lines of eight stations.
  EXPECT_EQ(Project.Profile.AllStations.size(), 16u);
  EXPECT_FALSE(Project.Profile.Stations.empty());
  EXPECT_EQ(w.windowTitle().toStdString(), ProgramTitle + " [line1.tdf]");
  EXPECT_TRUE(w.Action("Savefile1")->isEnabled());
  EXPECT_TRUE(w.Action("abcToolbarButton9")->isEnabled());
  EXPECT_TRUE(w.ModelCommandsEnabled());
  EXPECT_TRUE(prompt_.Messages.empty());
}

TEST_F(OpenSaveTest, ADamagedFileLeavesTheCommandsDisabled) {
  // The file announces 99999999 soundings and ends there, so opening must fail and leave the
  // caption, commands and project as they are with nothing loaded.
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
  // Filters are numbered from 1 by position in the offered list, whose entries are indexes into
  // AllSaveFormats. A match at offered[2] gives filter 3, and 0 means the target is not offered.
  int observed = 0;
  for (size_t i = 0; i < offered.size(); ++i)
    if (AllSaveFormats()[offered[i]].Target == SaveTarget::ObservedData) observed = static_cast<int>(i) + 1;
  ASSERT_GT(observed, 0);
  ASSERT_TRUE(w.SaveChosen(QString::fromStdString(dir_.File("copy.dat")), observed));
  // The format's own extension replaces the one typed, so choosing copy.dat writes copy.tdf.
  ASSERT_TRUE(fs::exists(dir_.File("copy.tdf")));
  // With the project emptied, the stations compared below can come only from the reopened file.
  Project = po{};
  prompt_.Answer = false;  // replace, do not add
  ASSERT_TRUE(w.OpenChosenFiles({QString::fromStdString(dir_.File("copy.tdf"))}, 1));
  EXPECT_EQ(Snapshot::Of(Project), before);
  EXPECT_EQ(w.windowTitle().toStdString(), ProgramTitle + " [copy.tdf]");
}

TEST_F(OpenSaveTest, TheSaveDialogProposesTheFilesOwnNameWithoutExtension) {
  TMainForm& w = Start();
  // The folder name contains a dot as well. Only the extension of the last path part may go:
  // cutting at the first dot would propose "/data/area".
  Project.Profile.FileName = "/data/area.2/line.tdp";
  EXPECT_EQ(w.ProposedSaveName(), "/data/area.2/line");
}

TEST_F(OpenSaveTest, EveryProjectTargetReopensAsTheSameProject) {
  TMainForm& w = Start();
  ASSERT_TRUE(w.OpenChosenFiles({QString::fromStdString(dir_.File("line1.tdf"))}, 1));
  const Snapshot before = Snapshot::Of(Project);
  const auto offered = w.OfferedSaveFormats();
  // Gives the filter number of the first offered format with this target, counted from 1, or 0
  // when there is none.
  auto filterOf = [&](SaveTarget target) {
    for (size_t i = 0; i < offered.size(); ++i)
      if (AllSaveFormats()[offered[i]].Target == target) return static_cast<int>(i) + 1;
    return 0;
  };
  // Saving a project with data writes a pair of files, so the first two rows make the same choice
  // and reopen one half each. The last row has no extension and gains one.
  const struct {
    SaveTarget Target;
    const char* Chosen;
    const char* Reopened;
  } cases[] = {{SaveTarget::ProjectWithData, "whole.x", "whole.tdp"},
               {SaveTarget::ProjectWithData, "whole.x", "whole.tdf"},
               {SaveTarget::ObservedData, "observed", "observed.tdf"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Reopened);
    const int filter = filterOf(c.Target);
    ASSERT_GT(filter, 0);
    ASSERT_TRUE(w.SaveChosen(QString::fromStdString(dir_.File(c.Chosen)), filter)) << prompt_.Messages.size();
    ASSERT_TRUE(fs::exists(dir_.File(c.Reopened)));
    // Copied so that every round saves the project as first opened, not one that has already been
    // through a file.
    po kept = Project;
    Project = po{};
    ASSERT_TRUE(w.OpenRecent(QString::fromStdString(dir_.File(c.Reopened))));
    EXPECT_EQ(Snapshot::Of(Project), before);
    // The data come back; the windows are those of the reopened project
    // (the kept slots name windows the reopening freed).
    po live = Project;
    // Restoring the copy also brings back its old window pointers, so each is overwritten from the
    // live project. A window slot added to po needs the same line here.
    Project = kept;
    Project.ModelCharts = live.ModelCharts;
    Project.CurvePlots = live.CurvePlots;
    Project.ModelSection = live.ModelSection;
    Project.PseudoSections = live.PseudoSections;
    Project.ProfileCharts = live.ProfileCharts;
    Project.ModelTable = live.ModelTable;
    Project.CorrForm = live.CorrForm;
  }
  // The project with calculated curves is a project file too.
  const int calculated = filterOf(SaveTarget::ProjectCalculated);
  ASSERT_GT(calculated, 0);
  ASSERT_TRUE(w.SaveChosen(QString::fromStdString(dir_.File("calc")), calculated));
  Project = po{};
  ASSERT_TRUE(w.OpenRecent(QString::fromStdString(dir_.File("calc.tdp"))));
  // This format is held to the station count alone, not to the full snapshot.
  EXPECT_EQ(Project.Profile.AllStations.size(), before.Stations);
}

TEST_F(OpenSaveTest, SavingAProjectAsksBeforeReplacingTheOpenedFieldData) {
  TMainForm& w = Start();
  const std::string original = ReadExample();
  ASSERT_TRUE(w.OpenChosenFiles({QString::fromStdString(dir_.File("line1.tdf"))}, 1));
  // The saves below pass filter 1, which is the first offered format, so that format must be the
  // project with data.
  ASSERT_EQ(AllSaveFormats()[w.OfferedSaveFormats()[0]].Target, SaveTarget::ProjectWithData);
  // The changed title makes newly written field data differ from the original bytes; without it
  // the comparisons below could not tell a kept file from a replaced one.
  Project.Profile.Stations[0].Title = "changed";
  prompt_.Answer = false;
  ASSERT_TRUE(w.SaveChosen(QString::fromStdString(dir_.File("line1")), 1));
  ASSERT_EQ(prompt_.Questions.size(), 1u);
  // The question names the file at stake, says it is the user's own and
  // that the answer No keeps it; Return (the default) keeps it.
  const std::string& question = prompt_.Questions[0];
  // The question is a reference into the recorded vector, so it is used up before the second save,
  // which may add to that vector.
  EXPECT_NE(question.find(dir_.File("line1.tdf")), std::string::npos) << question;
  EXPECT_NE(question.find("the field-data file you opened"), std::string::npos) << question;
  EXPECT_NE(question.find("No keeps your file"), std::string::npos) << question;
  EXPECT_FALSE(prompt_.Defaults[0]);
  EXPECT_TRUE(fs::exists(dir_.File("line1.tdp")));
  EXPECT_EQ(dir_.Read("line1.tdf"), original);  // kept
  // After No the caption names the project file just written; after Yes, below, it names the
  // replaced data file.
  EXPECT_EQ(w.windowTitle().toStdString(), ProgramTitle + " [line1.tdp]");
  prompt_.Answer = true;
  ASSERT_TRUE(w.SaveChosen(QString::fromStdString(dir_.File("line1")), 1));
  EXPECT_TRUE(dir_.Read("line1.tdf") != original);  // replaced on request
  EXPECT_EQ(LastFileName, dir_.File("line1.tdf"));
  EXPECT_EQ(w.windowTitle().toStdString(), ProgramTitle + " [line1.tdf]");
}

// A project saved under another name, in another folder, names the field-data
// file written beside it, and reopens with that file as its data file.
TEST_F(OpenSaveTest, ASavedProjectNamesTheDataFileWrittenBesideIt) {
  TMainForm& w = Start();
  ASSERT_TRUE(w.OpenChosenFiles({QString::fromStdString(dir_.File("line1.tdf"))}, 1));
  ASSERT_EQ(AllSaveFormats()[w.OfferedSaveFormats()[0]].Target, SaveTarget::ProjectWithData);
  fs::create_directories(dir_.File("elsewhere"));
  const std::string project = dir_.File("elsewhere/whole.tdp"), data = dir_.File("elsewhere/whole.tdf");
  ASSERT_TRUE(w.SaveChosen(QString::fromStdString(dir_.File("elsewhere/whole")), 1));
  EXPECT_TRUE(prompt_.Questions.empty());  // nothing of the user's is replaced
  ASSERT_TRUE(fs::exists(data));
  EXPECT_EQ(w.windowTitle().toStdString(), ProgramTitle + " [whole.tdf]");
  EXPECT_EQ(LastFileName, data);

  ProjectImage stored;
  std::string message;
  // The written project is decoded directly, so the stored path is checked before opening it could
  // fill in or alter the name.
  ASSERT_TRUE(DecodeProjectImage(dir_.Read("elsewhere/whole.tdp"), stored, &message)) << message;
  EXPECT_EQ(stored.Profile.FileName, data);

  Project = po{};
  // The project is opened under filter 1 here, while the test of refused projects uses 2, the
  // project filter.
  ASSERT_TRUE(w.OpenChosenFiles({QString::fromStdString(project)}, 1));
  EXPECT_EQ(Project.Profile.FileName, data);
}

TEST_F(OpenSaveTest, TheModelSectionSavesAsGridAndAsSectionPicture) {
  TMainForm& w = Start();
  ASSERT_TRUE(w.OpenChosenFiles({QString::fromStdString(dir_.File("line1.tdf"))}, 1));
  ASSERT_NE(Project.ModelSection, nullptr);
  const auto offered = w.OfferedSaveFormats();
  auto filterOf = [&](SaveTarget target) {
    for (size_t i = 0; i < offered.size(); ++i)
      if (AllSaveFormats()[offered[i]].Target == target) return static_cast<int>(i) + 1;
    return 0;
  };
  const int grid = filterOf(SaveTarget::SectionGrid), picture = filterOf(SaveTarget::SectionPicture);
  ASSERT_GT(grid, 0);
  ASSERT_GT(picture, 0);
  // The column table takes ".dat" and its outline ".bln"; one point per layer
  // and one more per boundary of every station.
  ASSERT_TRUE(w.SaveChosen(QString::fromStdString(dir_.File("grid.x")), grid));
  ASSERT_TRUE(fs::exists(dir_.File("grid.dat")));
  ASSERT_TRUE(fs::exists(dir_.File("grid.bln")));
  size_t points = 0;
  // A station with n layers has n - 1 boundaries, hence 2n - 1 points: three layers give five. The
  // table has one line beyond the sum over the stations.
  for (const StationData& s : Project.Profile.Stations) points += 2 * s.Params[0].size() - 1;
  std::ifstream table(dir_.File("grid.dat"));
  size_t lines = 0;
  for (std::string line; std::getline(table, line);) ++lines;
  EXPECT_EQ(lines, points + 1);
  // The picture is named after the parameter shown.
  ASSERT_TRUE(w.SaveChosen(QString::fromStdString(dir_.File("line.sec")), picture));
  // The parameter's name goes between the chosen name and the extension, so line.sec becomes
  // lineResistivity.sec, with a bitmap of the same name beside it.
  EXPECT_TRUE(fs::exists(dir_.File("lineResistivity.sec")));
  EXPECT_TRUE(fs::exists(dir_.File("lineResistivity.bmp")));
}

// The look the model section kept for a parameter it left is saved with the
// project and comes back when the reopened section shows that parameter.
TEST_F(OpenSaveTest, TheKeptLookOfASectionParameterTravelsWithTheProject) {
  TMainForm& w = Start();
  ASSERT_TRUE(w.OpenChosenFiles({QString::fromStdString(dir_.File("line1.tdf"))}, 1));
  HoldSettings = true;
  TModelSection* s = Project.ModelSection;
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->ParamIndex, 0);
  KeepAFixedResistivityScale(*s);
  const int first = TModelSection::MenuBaseCount + 1;
  // A copy is needed because the global is cleared before reopening, which proves that the look
  // comes from the project file.
  const std::string kept = ModelSectionViews[0];
  ASSERT_FALSE(kept.empty());
  ASSERT_TRUE(w.SaveChosen(QString::fromStdString(dir_.File("kept")), 1));
  ASSERT_TRUE(fs::exists(dir_.File("kept.tdp")));
  ModelSectionViews = {};
  ASSERT_TRUE(w.OpenRecent(QString::fromStdString(dir_.File("kept.tdp"))));
  EXPECT_EQ(ModelSectionViews[0], kept);
  // Reopening replaces the section window, so the pointer taken before must not be used again.
  s = Project.ModelSection;
  ASSERT_NE(s, nullptr);
  // The kept look is applied on switching to the parameter. If the section already shows
  // resistivity it is first sent to another parameter, so that the next click is a real change.
  if (s->ParamIndex == 0) s->MenuItemClick(first + 2);
  s->MenuItemClick(first);
  EXPECT_EQ(s->NumLevels, 7);
  EXPECT_EQ(s->ColorMin, 20);
  EXPECT_EQ(s->ColorMax, 900);
}

// A project file that its reader refuses, opened through the Open dialog's
// project filter, is reported with the reader's own reason, not read again
// as the older text layout (whose complaint about a station count would
// send the user after the wrong fault); the open project stays.
TEST_F(OpenSaveTest, ARefusedProjectIsReportedWithTheReadersReason) {
  TMainForm& w = Start();
  ASSERT_TRUE(w.OpenChosenFiles({QString::fromStdString(dir_.File("line1.tdf"))}, 1));
  const std::string title = Project.Profile.AllStations[0].Title;
  const std::string whole = EncodeProjectImage(CaptureProjectImage(Project), true, dir_.File("p.tdp"));
  // Encodes the open project with its first station stretched to n layers. Values, thicknesses and
  // depths stay consistent (61 layers take 60 thicknesses), so the layer count is the only thing
  // to refuse.
  const auto layers = [&](size_t n) {
    ProjectImage im = CaptureProjectImage(Project);
    StationData& s = im.Profile.AllStations[0];
    for (auto& p : s.Params) p.assign(n, 10.0);
    s.Thickness.assign(n - 1, 5.0);
    s.Depth.assign(n, 0.0);
    return EncodeProjectImage(im, true, dir_.File("p.tdp"));
  };
  const struct {
    const char* Name;
    std::string Bytes;
    std::string Reason;
  } cases[] = {
      {"61 layers", layers(61), "The project file holds a model of 61 layers (station 1"},
      {"16,000 layers", layers(16000), "a model of 16000 layers (station 1"},
      {"cut short", whole.substr(0, whole.size() / 2), "The project file is damaged"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    dir_.Write("p.tdp", c.Bytes);
    // Clearing the messages lets each case demand exactly one of its own.
    prompt_.Messages.clear();
    EXPECT_FALSE(w.OpenChosenFiles({QString::fromStdString(dir_.File("p.tdp"))}, 2));
    ASSERT_EQ(prompt_.Messages.size(), 1u);
    EXPECT_NE(prompt_.Messages[0].find(c.Reason), std::string::npos) << prompt_.Messages[0];
    EXPECT_NE(prompt_.Messages[0].find(dir_.File("p.tdp")), std::string::npos) << prompt_.Messages[0];
    EXPECT_EQ(prompt_.Messages[0].find("station count"), std::string::npos) << prompt_.Messages[0];
    // The sixteen stations and the first title are those of line1.tdf, so the refused file has not
    // touched the open project. The size is asserted before the first station is read.
    ASSERT_EQ(Project.Profile.AllStations.size(), 16u);
    EXPECT_EQ(Project.Profile.AllStations[0].Title, title);
  }
}

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QSpinBox>
#include <QTableWidget>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "contouring/contouring_scripts.h"
#include "contouring/ui/contouring_runner.h"
#include "core/prompt.h"
#include "core/settings.h"

namespace fs = std::filesystem;

namespace {

// Binary mode keeps the line ends as they are on disk, so golden files are compared byte for byte.
// A file that cannot be opened reads as an empty string.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A missing golden file therefore shows up as a mismatch against empty text, not as an error about
// the file.
std::string Golden(const std::string& name) { return ReadText(std::string(QORV_TEST_DATA_DIR) + "/contouring/" + name); }

// A 3-colour continuous table: red, green, blue, then grey.
std::vector<ContourColor> Table(int count) {
  std::vector<ContourColor> c;
  // The loop includes count itself, so a table for 3 has 4 colours. Red sits in the low byte,
  // which makes 0x0000FF red and 0xFF0000 blue.
  for (int i = 0; i <= count; ++i) c.push_back(i == 0 ? 0x0000FF : i == 1 ? 0x00FF00 : i == 2 ? 0xFF0000 : 0x808080);
  return c;
}

// The export of the 3D window with slices built at every level but `skip`.
SliceExport Export(std::vector<double> depths, double skip = -1e30) {
  SliceExport in;
  in.Folder = "/w k/";
  in.NumCols = 50;
  in.NumRows = 40;
  in.Depths = std::move(depths);
  in.SectionRows = 2;
  // The exact comparison of doubles works because the skipped level and the depth come from the
  // same literal; the default of -1e30 matches none of the depths used here.
  in.BuildSlice = [skip](double level, const std::string&) { return level != skip; };
  in.WriteLevelFile = [](const std::string&) { return MakeSliceLevels(1, 100, true, true, 3, Table); };
  return in;
}

TEST(ContouringScripts, ColoursStatementsAndPrologue) {
  EXPECT_EQ(ColorToRgbText(0x0000FF), "RGB(255,0,0)");
  // The low byte comes out first: 0x56 is 86, 0x34 is 52 and 0x12 is 18.
  EXPECT_EQ(ColorToRgbText(0x123456), "RGB(86,52,18)");
  EXPECT_EQ(ScriptPrologue().size(), 13u);
  EXPECT_EQ(ScriptPrologue()[4], "Set SurferApp = GetObject(, \"Surfer.Application\")");
  EXPECT_EQ(GriddingStatement("/a/tmp.dat", "/a/tmp.grd", 3, 100, 100),
            "SurferApp.GridData(DataFile:=\"/a/tmp.dat\",OutGrid:=\"/a/tmp.grd\",ShowReport:=false,xCol:=1,yCol:=2,"
            "zCol:=3,NumCols:=100,NumRows:=100,Algorithm:=9,OutFmt:=1,DupMethod:=15,xDupTol:=0.01,yDupTol:=0.01)");
  EXPECT_EQ(BlankingStatement("/a/tmp2.grd", "/a/data0.bln", "/a/tmp21.grd"),
            "SurferApp.GridBlank(InGrid:= \"/a/tmp2.grd\",BlankFile:= \"/a/data0.bln\",OutGrid:= \"/a/tmp21.grd\","
            "OutFmt:=1)");
}

TEST(ContouringScripts, PlanMapGolden) {
  PlanMapLevels map;
  map.Levels = {10, 20};
  map.FillColors = {0x0000FF, 0x00FF00, 0xFF0000};
  map.LineColors = {0x000000};
  map.LineShown = {true, false};
  map.LinesVisible = true;
  EXPECT_EQ(ScriptText(PlanMapScript("/w k/", map)), Golden("plan_map.bas"));
  // Isolines switched off: every level's line is invisible, labels hidden.
  map.LinesVisible = false;
  const std::string text = ScriptText(PlanMapScript("/w k/", map));
  EXPECT_NE(text.find("ContourMap.Levels.Item(1).Line.Style=\"invisible\""), std::string::npos);
  EXPECT_NE(text.find("ContourMap.Levels.Item(2).Line.Style=\"invisible\""), std::string::npos);
  // A map without levels gives no script lines at all, not even the prologue.
  EXPECT_TRUE(PlanMapScript("/w/", PlanMapLevels{}).empty());
}

TEST(ContouringScripts, SliceLevelFiles) {
  const SliceLevels continuous = MakeSliceLevels(1, 1000, true, false, 0, Table);
  ASSERT_EQ(continuous.Values.size(), 101u);
  // The first value is -100000 instead of the lower end of the range, 1; the stepped file below
  // starts with the same number although its range starts at 0.
  EXPECT_EQ(continuous.Values[0], -100000);
  // The levels are spaced logarithmically here: 1 to 1000 is cut into 101 equal ratios, so level 1
  // is about 1.071.
  EXPECT_NEAR(continuous.Values[1], std::pow(1000.0, 1.0 / 101), 1e-9);
  const std::string text = SliceLevelFileText(continuous);
  EXPECT_EQ(text.rfind("LVL2\r\n'Level Flags LColor LStyle LWidth FFGColor FBGColor FPattern FMode\r\n", 0), 0u);
  size_t lines = 0, invisible = 0, pos = 0;
  while ((pos = text.find("\r\n", pos)) != std::string::npos) ++lines, pos += 2;
  // Moving on by 5 lands inside the word just found, so no match is counted twice.
  for (pos = 0; (pos = text.find("\"Invisible\"", pos)) != std::string::npos; pos += 5) ++invisible;
  // 101 level lines plus the LVL2 line and the column heads make 103, which also shows that the
  // last line ends with a line break.
  EXPECT_EQ(lines, 103u);
  EXPECT_EQ(invisible, 101u);

  const SliceLevels stepped = MakeSliceLevels(0, 170, false, true, 17, Table);
  ASSERT_EQ(stepped.Values.size(), 17u);
  // Linear spacing: 170 / 17 gives steps of 10, so the last level is 160 and the upper end 170 is
  // not a level itself.
  EXPECT_DOUBLE_EQ(stepped.Values[1], 10);
  EXPECT_DOUBLE_EQ(stepped.Values[16], 160);
  const std::string steps = SliceLevelFileText(stepped);
  EXPECT_EQ(steps.find("\"Invisible\""), std::string::npos);
  // Level 0 takes colour 0 (red), level 1 colour 1 (green).
  const size_t third = steps.find("\r\n", steps.find("\r\n") + 2) + 2;
  // The first level is on the third line, after the LVL2 line and the column heads.
  EXPECT_EQ(steps.substr(third, steps.find("\r\n", third) - third),
            "-100000 1 \"R0 G0 B0\" \"Solid\" 0 \"R255 G0 B0\" \"Black\" \"Solid\" 1 1 1");
}

TEST(ContouringScripts, SliceDepthsAndRanges) {
  // Three depths split the range into four equal parts of 100; neither end of the range is
  // offered.
  EXPECT_EQ(DefaultSliceDepths(0, 400, 3), (std::vector<double>{100, 200, 300}));
  // Text that is not a number, empty cells and depths outside the range are dropped. The upper end
  // 400 still counts as inside, and the typed order is kept, not sorted.
  EXPECT_EQ(AcceptedSliceDepths({"300", "abc", "-5", "100", "400", ""}, 0, 400),
            (std::vector<double>{300, 100, 400}));
  const std::vector<std::vector<FencePoint>> rows = {{{10, 0}, {60, 5}}, {}, {{-20, -20}, {35, -20}}};
  double lo = 0, hi = 0;
  // With true, the range matches each point's first number minus its second: 10, 55, 0 and 55 give
  // 0 to 55. The empty row adds nothing.
  SliceDepthRange(rows, true, lo, hi);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 55);
  // With false, it matches the first number negated: -10, -60, 20 and -35 give -60 to 20.
  SliceDepthRange(rows, false, lo, hi);
  EXPECT_EQ(lo, -60);
  EXPECT_EQ(hi, 20);
  // A number takes 23 characters, the leading blank included, and a space follows it, so 48
  // characters cover the first two.
  EXPECT_EQ(BoxFileText(0, 10, 0, 20, -50, 5).substr(0, 48),
            " 0.00000000000000E+0000  0.00000000000000E+0000 ");
}

TEST(ContouringScripts, SliceAndFenceScriptsGolden) {
  struct Case {
    const char* golden;
    bool fence;
    std::vector<double> depths;
    double skip;
  } cases[] = {
      {"slices_one_level.bas", false, {100}, -1e30},
      {"slices_first_unbuildable.bas", false, {100, 200}, 100},
      {"slices_six_maps.bas", false, {10, 20, 30, 40, 50, 60}, -1e30},
      {"fence_one_level.bas", true, {100}, -1e30},
      {"fence_first_unbuildable.bas", true, {100, 200}, 100},
  };
  // Each case runs one script builder with its own set of depths. In the two "first unbuildable"
  // cases BuildSlice refuses 100 and accepts 200, so the script has to go on with the second
  // level.
  for (const Case& c : cases) {
    SliceExport in = Export(c.depths, c.skip);
    std::string box;
    in.WriteBox = [&box](const std::string& path) {
      box = path;
      return true;
    };
    std::vector<std::string> lines;
    ASSERT_TRUE(c.fence ? FenceScript(in, lines) : SlicesScript(in, lines));
    EXPECT_EQ(ScriptText(lines), Golden(c.golden)) << c.golden;
    // A box file is asked for only by a fence with two or more depths. The depths asked for are
    // what counts, not the slices built: the fence whose first level fails still writes one.
    EXPECT_EQ(box.empty(), !(c.fence && c.depths.size() >= 2)) << c.golden;
  }
  // Fewer than two sections: nothing at all.
  SliceExport one = Export({100});
  one.SectionRows = 1;
  int levelFiles = 0;
  one.WriteLevelFile = [&](const std::string&) {
    ++levelFiles;
    return SliceLevels{};
  };
  std::vector<std::string> lines{"x"};
  EXPECT_FALSE(SlicesScript(one, lines));
  EXPECT_FALSE(FenceScript(one, lines));
  // The "x" put in beforehand must be gone: a refused export empties the caller's lines instead of
  // leaving old ones to be run.
  EXPECT_TRUE(lines.empty());
  // The section count is checked before any callback, so a refused export leaves no level file
  // behind.
  EXPECT_EQ(levelFiles, 0);
}

// Records each start instead of launching a process. It returns true, so the export code goes on
// as if the runner had started.
class StubRunner : public ContouringRunner {
 public:
  bool Start(const std::string& program, const std::vector<std::string>& arguments) override {
    Programs.push_back(program);
    Arguments.push_back(arguments);
    return true;
  }
  std::vector<std::string> Programs;
  std::vector<std::vector<std::string>> Arguments;
};

// Collects messages that would otherwise be shown to the user, so a test can count them and read
// their text.
class RecordingPrompt : public Prompt {
 public:
  void ShowMessage(const std::string& text) override { Messages.push_back(text); }
  std::vector<std::string> Messages;
};

// Gives each test a recording runner and prompt, a temporary folder and a dummy runner file. The
// installed pointers refer to members of this object, so TearDown must remove them before it is
// destroyed.
class ContouringRun : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallContouringRunner(&runner_);
    InstallPrompt(&prompt_);
    kept_ = ScripterPath;
    // The process id keeps test programs running at the same time out of each other's folder, and
    // the space in the name puts one into every path below it.
    dir_ = fs::temp_directory_path() / ("qorv contouring " + std::to_string(::getpid()));
    fs::create_directories(dir_);
    runnerPath_ = (dir_ / "my runner" / "Scripter.exe").string();
    fs::create_directories(dir_ / "my runner");
    std::ofstream(runnerPath_) << "x";
  }
  void TearDown() override {
    InstallContouringRunner(nullptr);
    InstallPrompt(nullptr);
    ScripterPath = kept_;
    // The hooks are globals holding lambdas that capture the fixture or a test's local variables;
    // left set, they would refer to objects that no longer exist.
    AskScriptRunner = nullptr;
    AskContouringFolder = nullptr;
    Tsrffrm::ModalRun = nullptr;
    fs::remove_all(dir_);
  }
  StubRunner runner_;
  RecordingPrompt prompt_;
  std::string kept_, runnerPath_;
  fs::path dir_;
};

TEST_F(ContouringRun, PlanMapFilesGoToTheChosenFolderWithOrWithoutARunner) {
  PlanMapLevels map{{1}, {0xFF, 0xFF00}, {0}, {true}, true};
  const std::string out = (dir_ / "out folder").string();
  fs::create_directories(out);
  std::string offered;
  AskContouringFolder = [&](QWidget*, const std::string& start) {
    offered = start;
    return out;
  };
  int writes = 0;
  const auto write = [&](const std::string& f) {
    // The writer is handed the chosen folder with a slash added, so it can append file names
    // directly.
    EXPECT_EQ(f, out + "/");
    ++writes;
    return true;
  };
  // No runner set: the files and the script are written all the same, the
  // user is told where they are and asked for the runner (cancelled here).
  ScripterPath.clear();
  AskScriptRunner = [](QWidget*) { return std::string(); };
  // A missing runner does not make the export fail: it returns true because the files were
  // written.
  EXPECT_TRUE(ExportPlanMapToContouring(nullptr, map, write));
  EXPECT_EQ(writes, 1);
  ASSERT_EQ(prompt_.Messages.size(), 1u);
  EXPECT_EQ(prompt_.Messages[0].rfind("Surfer not found !", 0), 0u) << prompt_.Messages[0];
  EXPECT_NE(prompt_.Messages[0].find(out), std::string::npos) << prompt_.Messages[0];
  EXPECT_EQ(ReadText(out + "/tmp.bas"), ScriptText(PlanMapScript(out + "/", map)));
  EXPECT_TRUE(runner_.Programs.empty());

  // The runner chosen then is started with the script, its arguments intact;
  // the folder chosen last is offered first.
  AskScriptRunner = [this](QWidget*) { return runnerPath_; };
  ASSERT_TRUE(ExportPlanMapToContouring(nullptr, map, write));
  EXPECT_EQ(offered, out);
  // The answer to the runner question is stored in the global setting, so later exports in this
  // test do not depend on asking again.
  EXPECT_EQ(ScripterPath, runnerPath_);
  ASSERT_EQ(runner_.Programs.size(), 1u);
  EXPECT_EQ(runner_.Programs[0], runnerPath_);
  // The script path contains spaces and must still arrive as one argument, without quotes added.
  EXPECT_EQ(runner_.Arguments[0], (std::vector<std::string>{"-x", out + "/tmp.bas"}));

  // The folder question cancelled, or a folder that is not there: nothing.
  prompt_.Messages.clear();
  for (const std::string& answer : {std::string(), (dir_ / "missing").string()}) {
    AskContouringFolder = [&answer](QWidget*, const std::string&) { return answer; };
    EXPECT_FALSE(ExportPlanMapToContouring(nullptr, map, write));
  }
  // The count is still 2, from the two successful exports above: a refused folder stops the export
  // before the writer is called.
  EXPECT_EQ(writes, 2);
  EXPECT_EQ(prompt_.Messages.size(), 1u);  // the missing folder is named
  EXPECT_EQ(runner_.Programs.size(), 1u);

  // No levels: a message, nothing started.
  prompt_.Messages.clear();
  // The null writer is harmless here because a map without levels is turned down before anything
  // is written.
  EXPECT_FALSE(ExportPlanMapToContouring(nullptr, PlanMapLevels{}, nullptr));
  EXPECT_EQ(prompt_.Messages.size(), 1u);
  EXPECT_EQ(runner_.Programs.size(), 1u);
}

TEST_F(ContouringRun, SliceDialogLevelsOrderAndKind) {
  ScripterPath = runnerPath_;
  AskContouringFolder = [this](QWidget*, const std::string&) { return dir_.string(); };
  Tsrffrm dialog;
  dialog.SliceDepthMin = 0;
  dialog.SliceDepthMax = 400;
  struct Case {
    bool depthMode, fence;
    std::vector<std::string> typed;
    std::vector<double> built;
    // With the range 0 to 400 the defaults are 100, 200 and 300. They are built deepest first for
    // a fence or for absolute depths, and shallowest first for slices by depth from the surface.
    // Typed depths keep their typed order: "x" is no number and "500" lies outside the range,
    // which leaves 250 and 50.
    const char* caption;
  } cases[] = {
      {true, true, {}, {300, 200, 100}, "Depths from surface"},
      {true, false, {}, {100, 200, 300}, "Depths from surface"},
      {false, false, {}, {300, 200, 100}, "Absolute depths "},
      {true, false, {"250", "x", "500", "50"}, {250, 50}, "Depths from surface"},
  };
  for (const Case& c : cases) {
    // Takes the place of the modal loop: it fills in the dialog as a user would, presses the
    // button and returns the dialog's result.
    Tsrffrm::ModalRun = [&c](Tsrffrm& d) {
      d.CheckBox1->setChecked(c.fence);
      for (size_t r = 0; r < c.typed.size() && int(r) < d.AdvStringGrid1->rowCount(); ++r)
        d.AdvStringGrid1->item(int(r), 1)->setText(QString::fromStdString(c.typed[r]));
      // The row count has to be set before the items, since a table ignores an item for a row it
      // does not have. The table owns the new items and deletes those they replace.
      if (!c.typed.empty()) d.AdvStringGrid1->setRowCount(int(c.typed.size()));
      for (size_t r = 0; r < c.typed.size(); ++r)
        d.AdvStringGrid1->setItem(int(r), 1, new QTableWidgetItem(QString::fromStdString(c.typed[r])));
      d.Button1Click();
      return d.result();
    };
    std::vector<double> built;
    SliceExport in;
    in.SectionRows = 2;
    in.BuildSlice = [&built](double level, const std::string&) {
      built.push_back(level);
      return true;
    };
    ASSERT_TRUE(ExportSlicesToContouring(nullptr, dialog, c.depthMode, in));
    EXPECT_EQ(built, c.built);
    EXPECT_EQ(dialog.windowTitle().toStdString(), c.caption);
  }
  // Closed without "Build": nothing.
  Tsrffrm::ModalRun = [](Tsrffrm&) { return int(QDialog::Rejected); };
  // The cases above have already started the runner, so the check compares with the count at this
  // point and not with zero.
  const size_t runs = runner_.Programs.size();
  EXPECT_FALSE(ExportSlicesToContouring(nullptr, dialog, true, SliceExport{}));
  EXPECT_EQ(runner_.Programs.size(), runs);
}

}  // namespace

/*
 * Runs imports through ImportDataFile with a fake reader in place of the real formats, and checks
 * what the reader was handed and what became of the project. A test registers the fake under a
 * format code and then calls Import; the fake notes the request and the sizes of its project copy,
 * and fills that copy with numbered stations. The assertions then look at P, at the texts kept by
 * the scripted prompt and at the calls kept by the recording hooks. Reader and import share
 * globals such as TimeDomain and ReplaceProject, which the fixture resets around each test.
 */
#include "import/import_dispatcher.h"

#include <gtest/gtest.h>

#include <cmath>
#include <new>

#include "core/undo.h"
#include "import/import_formats.h"
#include "import/install_imported_data.h"
#include "import_test_support.h"

namespace {

// A fake instrument reader: records what it was handed and fills the target
// with stations named prefix + number.
struct FakeReader {
  std::string prefix = "new";
  int stations = 2;
  bool succeed = true;
  bool throwBadAlloc = false;
  bool setFrequencyDomain = false;
  // What the reader saw.
  int calls = 0;
  ImportRequest seen;
  // Both sizes are taken before the reader changes anything, so they show the state the import
  // prepared.
  size_t linesSeen = 0;
  size_t stationsSeen = 0;

  // The lambda holds a pointer to this object, so settings changed after registration still count
  // and the object must outlive its registration. The fixture's fake does, since TearDown resets
  // the readers before members are destroyed.
  ImportReader Reader() {
    return [this](const ImportRequest& q, po& p, std::string&) {
      ++calls;
      seen = q;
      linesSeen = p.Profile.Lines.size();
      stationsSeen = p.Profile.Stations.size();
      if (setFrequencyDomain) TimeDomain = false;
      if (throwBadAlloc) throw std::bad_alloc();
      ReplaceProject = q.Replace;
      // A replacing read brings its own grid of 1 and 2 ms; an adding read keeps the stations and
      // times it was given and sizes its rows to them.
      if (q.Replace) {
        p.Profile.Stations = arStationData{};
        p.Profile.Times = {1e-3, 2e-3};
      }
      p.Profile.Stations.vec().reserve(p.Profile.Stations.size() + stations);
      for (int i = 0; i < stations; ++i) {
        StationData s = MakeStation(prefix + std::to_string(i), 0, p.Profile.Times.size());
        s.Position = 10.0 * i;
        s.Data[1][0].assign(p.Profile.Times.size(), 1e-6);
        s.Data[0][0].assign(p.Profile.Times.size(), 100.0);
        p.Profile.Stations.push_back(s);
      }
      if (!succeed) p.Profile.Stations.clear();
      return succeed;
    };
  }
};

class DispatcherTest : public ImportFixture {
 protected:
  // A project with three stations on one survey line.
  void OpenOldProject() {
    ProfileData& prof = P.Profile;
    prof.FileName = "old.tdf";
    prof.Times = {1e-3, 2e-3};
    for (int i = 0; i < 3; ++i) {
      StationData s = MakeStation("old" + std::to_string(i), 0, 2);
      // MakeStation fills no parameters, so this row sets the old stations apart from the new
      // ones, which arrive without one.
      s.Params[0] = {50.0};
      prof.Stations.push_back(s);
    }
    linedata line;
    line.StationIndices = {0, 1, 2};
    line.Positions = {0, 10, 20};
    line.Name = "kept";
    prof.Lines.push_back(line);
  }

  bool Import(int code, const arofstrM& files = {}) { return ImportFiles(code, files); }

  FakeReader fake;
};

}  // namespace

TEST_F(DispatcherTest, CodesWithoutReaderReadNothingAndSayNothing) {
  OpenOldProject();
  // 7, 16, 20 and 132 are gaps in the format table too, while 1000 and -1 lie above and below the
  // codes used in these tests.
  for (int code : {7, 16, 20, 132, 1000, -1}) {
    EXPECT_FALSE(Import(code)) << code;
    EXPECT_TRUE(prompt.messages.empty()) << code;
  }
  EXPECT_EQ(P.Profile.Stations.size(), 3u);
  EXPECT_EQ(P.Profile.Lines.size(), 1u);
}

TEST_F(DispatcherTest, AFailedReadLeavesTheProjectAsItWas) {
  OpenOldProject();
  FilterLength = 120;
  struct Case {
    // The second case asks for success as well, so the exception alone makes it fail.
    bool succeed, throws;
  } cases[] = {{false, false}, {true, true}};
  for (const Case& c : cases) {
    fake.succeed = c.succeed;
    fake.throwBadAlloc = c.throws;
    fake.setFrequencyDomain = true;
    RegisterImportReader(3, fake.Reader());
    prompt.messages.clear();
    EXPECT_FALSE(Import(3));
    ASSERT_EQ(prompt.messages.size(), 1u);
    // The text names the file the user chose.
    EXPECT_EQ(prompt.messages[0], "Error in data file\ndata.file");
    EXPECT_EQ(fake.linesSeen, 0u);  // the reader's copy lost its lines...
    ASSERT_EQ(P.Profile.Stations.size(), 3u);
    EXPECT_EQ(P.Profile.Stations[0].Title, "old0");
    EXPECT_EQ(P.Profile.Lines.size(), 1u);  // ...the project kept them
    EXPECT_EQ(P.Profile.FileName, "old.tdf");
    // The fake had switched this to false, so true means the import restored it.
    EXPECT_TRUE(TimeDomain);
    EXPECT_EQ(FilterLength, 120);
  }
}

TEST_F(DispatcherTest, ASuccessfulReadReplacesTheProject) {
  OpenOldProject();
  struct Case {
    int filterBefore, filterAfter;
  } cases[] = {{120, 180}, {100, 100}, {180, 180}};
  for (const Case& c : cases) {
    FilterLength = c.filterBefore;
    RegisterImportReader(4, fake.Reader());
    ASSERT_TRUE(Import(4, {dir.Path("x.tqq")}));
    EXPECT_EQ(FilterLength, c.filterAfter);
  }
  EXPECT_EQ(P.Profile.FileName, dir.Path("x.tqq"));
  // Three reads in a row replaced each other: adding would have left 3 + 3 * 2 = 9 stations.
  ASSERT_EQ(P.Profile.Stations.size(), 2u);
  EXPECT_EQ(P.Profile.Stations[0].Title, "new0");
  EXPECT_TRUE(ReplaceProject);
  EXPECT_TRUE(prompt.questions.empty());  // single-file codes replace without asking
  // The undo store starts at the imported state: nothing to undo yet.
  int used = 0;
  // A serial of zero or more marks a slot in use, so the sum counts the stored undo steps.
  for (int serial : P.Undo.Serial) used += serial >= 0;
  EXPECT_EQ(used, 0);
  EXPECT_EQ(P.Undo.Position, 0);
  EXPECT_EQ(P.Undo.Shown.size(), P.Profile.Stations.size());
}

TEST_F(DispatcherTest, StartModelsAndFirstResponsesOnReplace) {
  fake.stations = 5;
  RegisterImportReader(17, fake.Reader());
  ASSERT_TRUE(Import(17));
  EXPECT_EQ(hooks.startModels.size(), 5u);
  // Only the first three stations get calculated curves.
  ASSERT_EQ(hooks.responses.size(), 3u);
  EXPECT_EQ(hooks.responses[2], "new2");
}

TEST_F(DispatcherTest, MultiFileCodesAskWhetherToAdd) {
  struct Case {
    bool existing;
    std::deque<bool> answers;
    bool asked, replace;
    // Adding gives 3 old + 2 new = 5 stations, replacing leaves the 2 new ones.
    size_t stationsAfter;
  } cases[] = {
      {false, {}, false, true, 2},
      {true, {true}, true, false, 5},  // Yes: add
      {true, {false}, true, true, 2},  // No: replace
  };
  for (const Case& c : cases) {
    P = po{};
    if (c.existing) OpenOldProject();
    prompt.questions.clear();
    prompt.answers = c.answers;
    hooks.startModels.clear();
    hooks.responses.clear();
    RegisterImportReader(5, fake.Reader());
    ASSERT_TRUE(Import(5, {"a.dat", "b.dat"}));
    EXPECT_EQ(prompt.questions.size(), c.asked ? 1u : 0u);
    if (c.asked) {
      EXPECT_EQ(prompt.questions[0], "Add data in existing project");
    }
    EXPECT_EQ(fake.seen.Replace, c.replace);
    EXPECT_EQ(fake.seen.Files, (arofstrM{"a.dat", "b.dat"}));
    EXPECT_EQ(P.Profile.AllStations.size(), c.stationsAfter);
    // Holds for the adding case too, where the fake reader had set the flag to false.
    EXPECT_TRUE(ReplaceProject);
    if (!c.replace) {
      // Added data: only the new stations get start models, nobody gets a response.
      EXPECT_EQ(hooks.startModels.size(), 2u);
      EXPECT_TRUE(hooks.responses.empty());
      EXPECT_EQ(P.Profile.FileName, "old.tdf");
    }
  }
}

// The project has one line, so linesSeen tells whether the reader's copy still had it: codes 3,
// 133 and 333 start without it, the other codes listed keep it.
TEST_F(DispatcherTest, SurveyLinesAreEmptiedOnlyForReplacingCodes) {
  struct Case {
    int code;
    size_t linesSeen;
  } cases[] = {{3, 0}, {133, 0}, {333, 0}, {5, 1}, {6, 1}, {18, 1}, {19, 1}, {131, 1}};
  for (const Case& c : cases) {
    P = po{};
    OpenOldProject();
    prompt.answers = {true};
    RegisterImportReader(c.code, fake.Reader());
    ASSERT_TRUE(Import(c.code)) << c.code;
    EXPECT_EQ(fake.linesSeen, c.linesSeen) << c.code;
  }
}

TEST_F(DispatcherTest, ForwardCacheIsClearedOncePerRead) {
  RegisterImportReader(131, fake.Reader());
  RegisterImportReader(3, fake.Reader());
  ASSERT_TRUE(Import(131));
  ASSERT_TRUE(Import(3));
  EXPECT_EQ(hooks.forwardCacheClears, 2);
}

TEST_F(DispatcherTest, R2FilesAreReadFromTheConvertedWorkFile) {
  struct Hooks : RecordingHooks {
    std::string from, to;
    bool ConvertR2ToTdf(const std::string& r2, const std::string& tdf) override {
      from = r2;
      to = tdf;
      return true;
    }
  } r2hooks;
  // These hooks live in the test body, so the fixture's own are installed again before they go out
  // of scope.
  InstallImportHooks(&r2hooks);
  RegisterImportReader(33, fake.Reader());
  ASSERT_TRUE(Import(33, {dir.Path("s.r2")}));
  EXPECT_EQ(r2hooks.from, dir.Path("s.r2"));
  EXPECT_EQ(r2hooks.to, dir.Path("tmp.tdf"));
  EXPECT_EQ(fake.seen.FileName, dir.Path("tmp.tdf"));
  EXPECT_EQ(fake.seen.Files, arofstrM{dir.Path("tmp.tdf")});
  EXPECT_EQ(P.Profile.FileName, dir.Path("tmp.tdf"));

  InstallImportHooks(&hooks);  // no converter: the read fails
  EXPECT_FALSE(Import(33, {dir.Path("s.r2")}));
  // After a failed conversion the message names the user's .r2 file, not the work file.
  EXPECT_EQ(prompt.messages.back(), "Error in data file\n" + dir.Path("s.r2"));
}

TEST_F(DispatcherTest, TimeDomainStartSettingsFromTheApparentResistivities) {
  ForwardModelDefaultLayerNumb = 4;
  RegisterImportReader(3, fake.Reader());
  ASSERT_TRUE(Import(3));
  EXPECT_NEAR(ParametersInitialValues[0], 100.0, 1e-9);
  EXPECT_NEAR(ParametersInitialValues[2], std::sqrt(1e-3 * 2e-3), 1e-12);
  EXPECT_EQ(ForwardModelDefaultLayerNumb, 3);  // two channels: at least three layers
  EXPECT_EQ(ForwardModelDefaultThicknessKoeff, 1.1);
  EXPECT_EQ(InversionStyle, 1);
  // Here the root is about 399 and a third of it about 133, so the limits of 2 and 10 below give a
  // thickness of 10.
  const double dmin = std::sqrt(2 * 1e-3 * 100 / 1.2566370614359173e-6) / 3;
  EXPECT_EQ(ThicknessInitialValue, std::max(2.0, std::min(10.0, dmin)));
  // A 20 m loop limits the depth to 4 sqrt(area).
  EXPECT_NEAR(hooks.fitDepth, 4 * std::sqrt(400.0), 1e-9);
}

TEST(OpenDialogRules, FilterAndExtensionPickTheCodes) {
  // The extension is matched without regard to case, and the dot in the folder dir.v2 is not taken
  // for one. One file can suit several codes: x.tem gives 3 and then 5 under filter 6, but 19
  // alone under filter 9.
  struct Case {
    int filter;
    const char* file;
    std::vector<OpenImport> imports;
  } cases[] = {
      {1, "x.TDP", {{1, false}}},        {3, "x.tdp", {{2, false}}},   {9, "x.tem", {{19, true}}},
      {6, "x.txt", {{5, true}}},         {6, "x.tdf", {{0, true}}},    {6, "x.tem", {{3, true}, {5, true}}},
      {1, "dir.v2/x.r2", {{33, false}}}, {1, "x.usf", {{17, true}}},  {1, "x.avg", {{22, false}}},
      {5, "x.tqq", {{4, false}}},        {4, "x.TEM", {{3, true}}},        {13, "x.fem", {{136, true}}}, {1, "x.unknown", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(OpenImportsFor(c.filter, c.file), c.imports) << c.filter << c.file;
}

TEST(OpenDialogRules, FilterTextAndFormatTable) {
  const std::string text = OpenDialogFilterText();
  // Searching backwards from position 0 can match nowhere but at the start, so this is a test for
  // the prefix.
  EXPECT_EQ(text.rfind("Field data files|*.tdf;*.usf;*.r2;*.avg;*.tdp|Project data files|*.tdp|", 0), 0u);
  EXPECT_NE(text.find("|IX1D frq sounding|*.xyz"), std::string::npos);
  for (int code : {0, 1, 2, 3, 4, 5, 6, 17, 18, 19, 22, 33, 131, 133, 134, 135, 136, 137, 138, 199, 299, 333})
    EXPECT_NE(FindImportFormat(code), nullptr) << code;
  for (int code : {7, 16, 20, 21, 32, 132}) EXPECT_EQ(FindImportFormat(code), nullptr) << code;
}

TEST_F(DispatcherTest, ProjectFilesAreTakenAsStoredWithoutAnotherInstallation) {
  struct Hooks : RecordingHooks {
    bool LoadProjectFile(const std::string&, po& p, std::string*) override {
      p.Profile.Stations = arStationData{};
      p.Profile.Times = {2e-3, 1e-3};  // stored grids are not re-sorted
      for (const char* t : {"p01x", "p02x"}) p.Profile.Stations.push_back(MakeStation(t, 0, 2));
      return true;
    }
  } projectHooks;
  InstallImportHooks(&projectHooks);
  ASSERT_TRUE(Import(1, {dir.File("a.tdp", "")}));
  EXPECT_EQ(P.Profile.Times, (arofdoubleM{2e-3, 1e-3}));
  EXPECT_TRUE(projectHooks.startModels.empty());
  // The titles p01x and p02x share "p0", so they first differ at character 3; their shared end "x"
  // is one long, which gives a trim of 0.
  EXPECT_EQ(LabelFirstChar, 3);
  EXPECT_EQ(LabelTrimChars, 0);
  // Code 2 computes the first station's response.
  ASSERT_TRUE(Import(2, {dir.File("a.tdp", "")}));
  // One entry for both imports together, so code 1 computed none.
  EXPECT_EQ(projectHooks.responses, arofstrM{"p01x"});
}

TEST_F(DispatcherTest, TheInstallationServesCoreImportServices) {
  UseImportInstallation();
  P.Profile.Times = {2e-3, 1e-3};
  P.Profile.Stations.push_back(MakeStation("a", 0, 2));
  CurrentImport().InstallImportedData(P);
  InstallImport(nullptr);
  EXPECT_EQ(P.Profile.Times, (arofdoubleM{1e-3, 2e-3}));
}

TEST_F(DispatcherTest, SignalAxisScaleFollowsTheDomainOfTheData) {
  struct Case {
    bool frequencyDomain;
    int scale;
  } cases[] = {{false, 2}, {true, 1}};
  for (const Case& c : cases) {
    TimeDomain = true;
    // Neither expected scale is 0, so a match means the import wrote the value.
    DataKindScale[1] = 0;
    fake.setFrequencyDomain = c.frequencyDomain;
    RegisterImportReader(4, fake.Reader());
    ASSERT_TRUE(Import(4, {dir.Path("x.tqq")}));
    EXPECT_EQ(DataKindScale[1], c.scale);
  }
  TimeDomain = true;
  DataKindScale[1] = 2;
}

/*
 * Runs projects through disk: each test installs a fixture image into a project and the program's
 * globals, saves or loads it in a temporary folder, and compares encoded bytes or single values.
 * Whether an open project stayed unchanged is judged by capturing it into an image and encoding
 * that again. Because part of a project lives in globals, the fixture resets them before and after
 * each test. A recording set of services is installed meanwhile, so the tests can also count what
 * loading asked for.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include "core/ares_filter.h"
#include "core/globals.h"
#include "core/layer_primitives.h"
#include "core/project_file_reader.h"
#include "core/project_file_writer.h"
#include "core/project_fixture.h"
#include "core/services.h"
#include "core/settings.h"
#include "core/temp_folder.h"

namespace {

// Records what loading asked of the windows and the forward model.
struct RecordingServices : ProjectFileServices {
  // Assigning a fresh object over this one sets the counts back to zero while an installed pointer
  // to it stays good.
  int resets = 0, tables = 0, caches = 0, enabled = 0;
  std::vector<int> recalculated;
  // Counts and then hands on to the base, so the reset itself still happens; the other overrides
  // just record the call.
  void ResetModellingCache(po& P) override {
    ++resets;
    ProjectFileServices::ResetModellingCache(P);
  }
  void PrepareAppResFilterTables() override { ++tables; }
  // Keeps the station indices in call order, so a test can check the order as well as the count.
  void RecalcAppRes(po&, int i) override { recalculated.push_back(i); }
  void ClearForwardModelCache() override { ++caches; }
  void EnableSaveCommands() override { ++enabled; }
};

class ProjectFileTest : public ::testing::Test {
 protected:
  // Starts from default globals, then installs the attribute converters and the recorder. The
  // recorder is passed by address, so TearDown has to withdraw it before the fixture is destroyed.
  void SetUp() override {
    ResetGlobals();
    InstallPolygonAttributeText(TestAttributesToText, TestTextToAttributes);
    InstallProjectFileServices(&services);
  }
  void TearDown() override {
    InstallProjectFileServices(nullptr);
    InstallPolygonAttributeText(nullptr, nullptr);
    ResetGlobals();
  }
  static void ResetGlobals() {
    ResetProjectGlobals();
  }
  // A project whose editor shows its current line, as after a load (a
  // project opens on the line it was saved on).
  static ProjectImage Fixture() {
    ProjectImage im = MakeTestImage();
    const linedata& l = im.Profile.Lines[im.Profile.CurrentLine];
    im.EditorPolygons = l.Polygons;
    im.EditorNodes = l.Nodes;
    im.EditorPolylines = l.Polylines;
    im.EditorView = l.EditorView;
    im.EditorRelief = l.Relief;
    // Decoding a current file sets this flag; an image built in memory has to be given it.
    im.FilterBlockRead = true;
    return im;
  }
  TempFolder tmp;
  RecordingServices services;
};

TEST_F(ProjectFileTest, SavedProjectLoadsBackAndSavesToTheSameBytes) {
  po a;
  const ProjectImage original = Fixture();
  const std::string file = tmp.File("p.tdp");
  // Installs a copy, because original is needed afterwards as the expected value.
  InstallProjectImage(ProjectImage(original), a);
  // Saving remembers the current station in the current line's view state.
  a.CurrentStation = 1;
  ASSERT_TRUE(SaveProject(file, a, true));
  const std::string first = tmp.Read("p.tdp");
  const std::string expected = EncodeProjectImage(original, true, file);
  // Finds the first differing byte, so a failure prints an offset instead of two binary strings.
  // The count reaches expected.size() when all expected bytes were matched.
  size_t at = 0;
  while (at < first.size() && at < expected.size() && first[at] == expected[at]) ++at;
  EXPECT_EQ(at, expected.size());

  // With globals back at defaults, the values checked below must come from the file. The counts
  // restart too, since installing project a already used the services.
  ResetGlobals();
  services = RecordingServices{};
  po b;
  b.CurrentStation = 1;
  std::string message;
  ASSERT_TRUE(LoadProjectFile(file, b, &message)) << message;
  EXPECT_TRUE(b.Profile.Stations.SharesWith(b.Profile.AllStations));
  EXPECT_EQ(b.Profile.AllStations.size(), 3u);
  EXPECT_EQ(MaxIterations, 15);
  EXPECT_EQ(FilterLength, 120);
  EXPECT_TRUE(MenuChecks.FixedNoiseLevel);
  EXPECT_EQ(Boreholes.size(), 2u);
  EXPECT_EQ(AresFilter.Resistivities, original.AresResistivities);
  EXPECT_EQ(InformationCells, original.InformationCells);
  EXPECT_EQ(UtmZone, -33);
  // The stored filter length differs from the running one: caches reset.
  EXPECT_EQ(services.resets, 1);
  EXPECT_EQ(services.tables, 1);
  // One recalculation for each of the three stations, in station order.
  EXPECT_EQ(services.recalculated, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(services.enabled, 1);
  EXPECT_EQ(services.caches, 1);
  // The path is also given to the encoder, which puts the data file name into the project's
  // folder, so the expected bytes are made with the path that is saved to.
  ASSERT_TRUE(SaveProjectFile(tmp.File("q.tdp"), true, b));
  EXPECT_TRUE(tmp.Read("q.tdp") == EncodeProjectImage(original, true, tmp.File("q.tdp")));
  ASSERT_TRUE(SaveProjectFile(file, true, b));
  EXPECT_TRUE(tmp.Read("p.tdp") == first);
}

TEST_F(ProjectFileTest, DamagedFileLeavesTheOpenProjectAlone) {
  po open;
  InstallProjectImage(Fixture(), open);
  // The damaged files are made from a project with other values (3 iterations, a changed title),
  // so a load that installed part of one before failing would show up in the comparison.
  const std::string good = EncodeProjectImage(Fixture(), true, tmp.File("p.tdp"));
  ProjectImage other = MakeTestImage();
  other.MaxIterations = 3;
  other.Profile.AllStations[0].Title = "changed";
  std::string damaged = EncodeProjectImage(other, true, tmp.File("p.tdp"));
  // Taken from the installed project rather than from the fixture image, so it includes whatever
  // installing changed.
  const std::string before = EncodeProjectImage(CaptureProjectImage(open), true, tmp.File("p.tdp"));
  const int huge = 0x7fffffff;
  std::string inflated = damaged;
  // Offset 8 is just behind the version, where the first array count is stored.
  std::memcpy(inflated.data() + 8, &huge, 4);
  const double wrong = 1978.0;
  std::string wrongVersion = damaged;
  std::memcpy(wrongVersion.data(), &wrong, 8);
  // Half a file; the version plus one byte; a file short of 4 bytes in its closing reserved reals;
  // a huge count; a version below the accepted range; and an empty file.
  const std::string cases[] = {damaged.substr(0, damaged.size() / 2),
                               damaged.substr(0, 9),
                               damaged.substr(0, damaged.size() - 4),
                               inflated,
                               wrongVersion,
                               ""};
  for (const auto& bytes : cases) {
    tmp.Write("bad.tdp", bytes);
    std::string message;
    EXPECT_FALSE(LoadProjectFile(tmp.File("bad.tdp"), open, &message));
    EXPECT_FALSE(message.empty());
    EXPECT_TRUE(EncodeProjectImage(CaptureProjectImage(open), true, tmp.File("p.tdp")) == before);
    EXPECT_EQ(MaxIterations, 15);
  }
  EXPECT_FALSE(LoadProjectFile(tmp.File("missing.tdp"), open));
  EXPECT_EQ(services.enabled, 1);  // only the install of the open project
}

// A model may have at most as many layers as the program builds one with,
// whether a station's own, a stored one or the layer count of start models:
// a file with more is refused with a message and the open project stays.
TEST_F(ProjectFileTest, ModelsBeyondTheLayerBoundAreRefused) {
  po open;
  InstallProjectImage(Fixture(), open);
  const std::string before = EncodeProjectImage(CaptureProjectImage(open), true, tmp.File("p.tdp"));
  // The limit from the installed fixture, which a refused file must not alter.
  const int iterations = MaxIterations;
  // Resizes the second stored model of the third station. There is one thickness fewer than
  // layers, as the last layer has no lower boundary.
  const auto stored = [](ProjectImage& im, int layers) {
    modrec& m = im.Profile.AllStations[2].Models[1];
    for (auto& p : m.Params) p.assign(static_cast<size_t>(layers), 10.0);
    m.Thickness.assign(static_cast<size_t>(layers - 1), 5.0);
    m.Depth.assign(static_cast<size_t>(layers), 0.0);
  };
  // The bound is tested from both sides: 60 layers load, 61 do not. A refusal is searched for
  // inside the message, so a fragment is enough. Messages count from 1: AllStations[0] is "station
  // 1" and Models[1] is "stored model 2".
  const struct {
    const char* name;
    std::function<void(ProjectImage&)> change;
    std::string refusal;  // empty: the file is read
  } cases[] = {
      {"a station of 60 layers", [](ProjectImage& im) { SetLayerCount(im.Profile.AllStations[0], 60); }, ""},
      {"a station of 61 layers", [](ProjectImage& im) { SetLayerCount(im.Profile.AllStations[0], 61); },
       "The project file holds a model of 61 layers (station 1 \"" + Fixture().Profile.AllStations[0].Title +
           "\"); at most 60 layers can be used."},
      {"a station of 16,000 layers",
       [](ProjectImage& im) { SetLayerCount(im.Profile.AllStations[1], 16000); },
       "a model of 16000 layers (station 2"},
      {"a stored model of 61 layers", [&](ProjectImage& im) { stored(im, 61); }, ", stored model 2)"},
      {"start models of 61 layers", [](ProjectImage& im) { im.ForwardModelDefaultLayerNumb = 61; },
       "a model of 61 layers (start models)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProjectImage im = Fixture();
    c.change(im);
    tmp.Write("big.tdp", EncodeProjectImage(im, true, tmp.File("big.tdp")));
    // A new target each round, because an accepted file replaces the project it is loaded into.
    po target;
    InstallProjectImage(Fixture(), target);
    std::string message;
    const bool read = LoadProjectFile(tmp.File("big.tdp"), target, &message);
    if (c.refusal.empty()) {
      EXPECT_TRUE(read) << message;
      // All 60 layers arrive; the model is not cut down to fit.
      EXPECT_EQ(target.Profile.AllStations[0].Params[0].size(), 60u);
      continue;
    }
    EXPECT_FALSE(read);
    EXPECT_NE(message.find(c.refusal), std::string::npos) << message;
    EXPECT_TRUE(EncodeProjectImage(CaptureProjectImage(target), true, tmp.File("p.tdp")) == before);
    EXPECT_EQ(MaxIterations, iterations);
  }
}

TEST_F(ProjectFileTest, SavingReplacesTheFileWithoutLeavingTemporaries) {
  po a;
  InstallProjectImage(Fixture(), a);
  tmp.Write("p.tdp", "old contents");
  // The target already exists, so this takes the replacing path; a single directory entry
  // afterwards means no temporary file stayed behind.
  ASSERT_TRUE(SaveProjectFile(tmp.File("p.tdp"), true, a));
  size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(tmp.Path())) {
    (void)e;
    ++files;
  }
  EXPECT_EQ(files, 1u);
  std::string message;
  EXPECT_FALSE(SaveProjectFile("/proc/no/such/folder/p.tdp", true, a, &message));
  EXPECT_FALSE(message.empty());
}

TEST_F(ProjectFileTest, OldLayoutKeepsBoreholesAndSetsTimeDomain) {
  po a;
  InstallProjectImage(Fixture(), a);
  // Set to the opposite first, so the true below must come from the load.
  TimeDomain = false;
  tmp.Write("old.tdp", EncodeProjectImage(MakeTestImage(), true, tmp.File("old.tdp"), 1979.0));
  ASSERT_TRUE(LoadOldProjectFile(tmp.File("old.tdp"), a));
  EXPECT_TRUE(TimeDomain);
  EXPECT_EQ(Boreholes.size(), 2u);
  EXPECT_EQ(a.Profile.AllStations[0].AppResFilter, -1);
  EXPECT_TRUE(a.Profile.Stations.SharesWith(a.Profile.AllStations));
  // The old loader refuses a current file, while the general loader below accepts the old one.
  tmp.Write("new.tdp", EncodeProjectImage(MakeTestImage(), true, tmp.File("new.tdp")));
  EXPECT_FALSE(LoadOldProjectFile(tmp.File("new.tdp"), a));
  ASSERT_TRUE(LoadProjectFile(tmp.File("old.tdp"), a));
}

TEST_F(ProjectFileTest, SortPointsByXKeepsTheFirstOfEqualOnes) {
  // The second numbers give the input order, so the result shows that points with equal x keep it:
  // {1, 2} stays before {1, 4}.
  arofcomplexM p = {{3, 1}, {1, 2}, {3, 3}, {1, 4}, {2, 5}};
  SortPointsByX(p);
  EXPECT_EQ(p, (arofcomplexM{{1, 2}, {1, 4}, {2, 5}, {3, 1}, {3, 3}}));
}

TEST_F(ProjectFileTest, BoreholeSurfaceElevationsFromTheLineOrTheWorkingSet) {
  po a;
  ProjectImage im = Fixture();
  // Line 0: stations 0 (x 0.25, z 120) and 1 (x 100.25, z 121).
  im.Boreholes[0].LineIndex = 0;
  im.Boreholes[0].Position = 50.25;
  im.Boreholes[1].LineIndex = -1;  // working set: all three stations
  im.Boreholes[1].Position = 150.25;
  im.Boreholes.push_back(im.Boreholes[0]);
  im.Boreholes[2].LineIndex = 7;  // no such line: skipped
  im.Boreholes[2].Elevation = -5;
  // Installing computes the elevations between neighbouring stations. Position 50.25 is halfway
  // from 0.25 to 100.25, so 120 and 121 give 120.5; 150.25 is halfway from 100.25 to 200.25, so
  // 121 and 122 give 121.5.
  InstallProjectImage(std::move(im), a);
  EXPECT_DOUBLE_EQ(Boreholes[0].Elevation, 120.5);
  EXPECT_DOUBLE_EQ(Boreholes[1].Elevation, 121.5);
  EXPECT_EQ(Boreholes[2].Elevation, -5);
}

}  // namespace

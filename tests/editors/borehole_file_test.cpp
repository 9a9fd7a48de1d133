/*
 * Writes sample boreholes to a scratch folder, reads them back and compares, in places after
 * changing single bytes in between. A file is a run of 8-byte numbers, so the tests reach the unit
 * marker, the counts and the character codes by offset. The code works through globals:
 * ProgramFileName decides the length unit, BoreholeFileName takes the path of a loaded file, and
 * two replaceable functions read text lists and release chart objects. Tests that alter these must
 * put them back, as later tests run in the same process.
 */
#include "editors/borehole_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>

#include "core/atomic_file.h"
#include "editors/program_units.h"

namespace {

namespace fs = std::filesystem;

class BoreholeFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder carries the test's name, so tests do not meet each other's files.
    dir = fs::temp_directory_path() /
          ("qorv_crt_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::create_directories(dir);
    ProgramFileName = "qorvtem1d";
    // Cleared so that a test can tell whether a load has set it.
    BoreholeFileName.clear();
  }
  void TearDown() override {
    ProgramFileName = "qorvtem1d";
    fs::remove_all(dir);
  }
  std::string Path(const char* name) { return (dir / name).string(); }

  // A curve and a column chosen for their edge cases: an empty caption, a missing Y beside a known
  // X, and layers whose thicknesses 2, 3, 4 add up to the depths 2, 5, 9.
  static arcar Sample() {
    carotagedata curve;
    curve.Kind = 0;
    curve.Caption = "";
    curve.Position = 250.0;
    curve.LogPoints = {{1, 10}, {2, 100}, {3, 1000}};
    curve.LogScale = true;
    curve.Norming = 2;
    // A byte outside ASCII, which has to come back unchanged.
    curve.SourceFile = "log\xE9.las";
    curve.X = 5000.0;
    curve.Y = MissingValue;
    // Set although Y is missing; the reader works the flag out from the coordinates and does not
    // take this value over.
    curve.HasCoordinates = true;
    curve.Angle = 12.0;
    curve.LineIndex = -1;
    carotagedata column;
    column.Kind = 2;
    column.Caption = "BH 2";
    column.Position = 12.5;
    column.Thickness = {2, 3, 4};
    column.Depth = {2, 5, 9};
    column.LayerColor = {1, 2, 3};
    column.LayerPattern = {0, 8, 4};
    column.LayerText = {"sand", "clay", ""};
    column.X = 100.0;
    column.Y = 200.0;
    column.HasCoordinates = true;
    return {curve, column};
  }
  fs::path dir;
};

TEST_F(BoreholeFileTest, RoundTripOutsideAndInsideTheEditor) {
  arcar list = Sample();
  ASSERT_TRUE(SaveBoreholeFile(Path("b.crt"), list));
  // Saving fills an empty caption from the position, 250.0 here, which is why the list is not
  // passed as const.
  EXPECT_EQ(list[0].Caption, "250");  // set in the list too
  arcar back;
  std::string error;
  ASSERT_TRUE(LoadBoreholeFile(Path("b.crt"), back, &error)) << error;
  EXPECT_EQ(BoreholeFileName, Path("b.crt"));
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].Caption, "250");
  EXPECT_EQ(back[0].SourceFile, "log\xE9.las");
  // The points keep their raw values; logarithm and shift go only into the derived limits checked
  // below.
  EXPECT_EQ(back[0].LogPoints, list[0].LogPoints);
  EXPECT_EQ(back[0].X, 5000.0);
  EXPECT_FALSE(back[0].HasCoordinates);  // Y missing
  EXPECT_EQ(back[0].Angle, 12.0);
  EXPECT_EQ(back[0].LineIndex, -1);
  // ln values minus their median: ln 100 in the middle.
  EXPECT_NEAR(back[0].MedianValue, std::log(100.0), 1e-12);
  // The values 10, 100, 1000 become ln 10, ln 100, ln 1000, and less the median ln 100 they run
  // from -ln 10 to ln 10.
  EXPECT_NEAR(back[0].ValueMin, -std::log(10.0), 1e-12);
  EXPECT_NEAR(back[0].ValueMax, std::log(10.0), 1e-12);
  // The column in section form: step outline and doubled layer entries.
  const carotagedata& c = back[1];
  ASSERT_EQ(c.LogPoints.size(), 6u);
  // Each layer gives its top and its bottom: 0 to 2, 2 to 5, 5 to 9.
  const double depths[] = {0, 2, 2, 5, 5, 9};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(c.LogPoints[k].Re, depths[k]);
  EXPECT_EQ(c.LayerColor, (arofintM{1, 1, 2, 2, 3, 3}));
  EXPECT_EQ(c.LayerText, (arofstrM{"sand", "sand", "clay", "clay", "", ""}));
  // Depth and Thickness keep one entry per layer even in section form, so their indices do not
  // match those of the doubled lists.
  EXPECT_EQ(c.Depth, list[1].Depth);
  EXPECT_EQ(c.Thickness, list[1].Thickness);
  arcar editor;
  // The last argument asks for the editor's form, with one colour and pattern per layer.
  ASSERT_TRUE(LoadBoreholeFile(Path("b.crt"), editor, &error, true));
  EXPECT_EQ(editor[1].LayerColor, (arofintM{1, 2, 3}));
  EXPECT_EQ(editor[1].LayerPattern, (arofintM{0, 8, 4}));
}

TEST_F(BoreholeFileTest, LengthUnitsFollowTheMarker) {
  struct Case {
    const char* writer;
    const char* reader;
    double factor;
  } cases[] = {{"qorvtem1d", "qorvtem1d", 1.0},
               {"qorvmt1d", "qorvtem1d", 1000.0},
               {"qorvtem1d", "qorvmt1d", 0.001},
               {"qorvmt1d", "qorvmt1d", 1.0}};
  for (const Case& k : cases) {
    ProgramFileName = k.writer;
    arcar list = Sample();
    ASSERT_TRUE(SaveBoreholeFile(Path("u.crt"), list));
    ProgramFileName = k.reader;
    arcar back;
    ASSERT_TRUE(LoadBoreholeFile(Path("u.crt"), back));
    // For the second case 12.5 becomes 12500, for the third 0.0125.
    EXPECT_DOUBLE_EQ(back[1].Position, 12.5 * k.factor) << k.writer << "->" << k.reader;
    EXPECT_DOUBLE_EQ(back[1].Depth[2], 9 * k.factor);
    EXPECT_DOUBLE_EQ(back[1].X, 100 * k.factor);
    EXPECT_DOUBLE_EQ(back[0].LogPoints[2].Re, 3 * k.factor);
    // The mark for a missing value must not be scaled, or it would turn into an ordinary
    // coordinate.
    EXPECT_EQ(back[0].Y, MissingValue);
  }
  // A marker of MissingValue changes nothing.
  ProgramFileName = "qorvtem1d";
  arcar list = Sample();
  ASSERT_TRUE(SaveBoreholeFile(Path("m.crt"), list));
  std::string bytes;
  ASSERT_TRUE(ReadWholeFile(Path("m.crt"), bytes));
  // The unit marker is the number at byte 808, right before the borehole count at 816.
  std::memcpy(&bytes[808], &MissingValue, 8);
  ASSERT_TRUE(WriteFileAtomically(Path("m.crt"), bytes));
  // Reading with the other program would give 0.0125 if the marker were still in force.
  ProgramFileName = "qorvmt1d";
  arcar back;
  ASSERT_TRUE(LoadBoreholeFile(Path("m.crt"), back));
  EXPECT_DOUBLE_EQ(back[1].Position, 12.5);
}

TEST_F(BoreholeFileTest, SecondCoordinatesAndAngleFallbacks) {
  arcar list = Sample();
  ASSERT_TRUE(SaveBoreholeFile(Path("c.crt"), list));
  std::string bytes;
  ASSERT_TRUE(ReadWholeFile(Path("c.crt"), bytes));
  // Find the first borehole's item 24 (X = 5000) and item 34 (the second angle).
  const double x = 5000.0, angle = 12.0;
  // X is stored twice; find returns the first copy, item 24.
  size_t posX = bytes.find(std::string(reinterpret_cast<const char*>(&x), 8));
  ASSERT_NE(posX, std::string::npos);
  std::memcpy(&bytes[posX], &MissingValue, 8);  // item 24 missing, item 30 still 5000
  size_t posA = bytes.find(std::string(reinterpret_cast<const char*>(&angle), 8));
  ASSERT_NE(posA, std::string::npos);
  // Items are 8 bytes each, so 16 bytes on from the first angle, item 32, is item 34.
  std::memcpy(&bytes[posA + 16], &MissingValue, 8);  // item 34 missing
  ASSERT_TRUE(WriteFileAtomically(Path("c.crt"), bytes));
  arcar back;
  ASSERT_TRUE(LoadBoreholeFile(Path("c.crt"), back));
  EXPECT_EQ(back[0].X, 5000.0);
  // The first angle is still 12 in the file but is not used in place of the second, whereas X does
  // fall back on its other copy.
  EXPECT_EQ(back[0].Angle, 0.0);  // a new record keeps its own angle
}

TEST_F(BoreholeFileTest, TruncatedOrInflatedFilesAreRefused) {
  arcar list = Sample();
  ASSERT_TRUE(SaveBoreholeFile(Path("g.crt"), list));
  std::string good;
  ASSERT_TRUE(ReadWholeFile(Path("g.crt"), good));
  // Takes the string by value, so each case damages its own copy of the good file.
  const auto put = [](std::string s, size_t offset, double v) {
    std::memcpy(&s[offset], &v, 8);
    return s;
  };
  // Byte 816 holds the borehole count, 824 the length of the first caption and 832 its first
  // character code. Counts are stored as floating-point numbers, so fractions and NaN have to be
  // refused as well as sizes the file cannot hold.
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"marker only", good.substr(0, 8)},
      {"cut in the header", good.substr(0, 400)},
      {"cut in a borehole", good.substr(0, good.size() - 80)},
      {"odd length", good.substr(0, good.size() - 3)},
      {"inflated borehole count", put(good, 816, 1e9)},
      {"negative borehole count", put(good, 816, -2)},
      {"fractional count", put(good, 816, 1.5)},
      {"inflated caption length", put(good, 824, 1e12)},
      {"not a number count", put(good, 816, std::nan(""))},
      {"character code out of range", put(good, 832, 300)},
  };
  arcar kept = Sample();
  kept[0].Caption = "kept";
  for (const Case& c : cases) {
    ASSERT_TRUE(WriteFileAtomically(Path("bad.crt"), c.bytes));
    // A fresh copy for each case, which the failed load must leave as it is.
    arcar target = kept;
    std::string error;
    EXPECT_FALSE(LoadBoreholeFile(Path("bad.crt"), target, &error)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
    ASSERT_EQ(target.size(), 2u) << c.name;
    EXPECT_EQ(target[0].Caption, "kept") << c.name;
  }
  // Neither the save nor a failed load sets the name.
  EXPECT_TRUE(BoreholeFileName.empty());
}

TEST_F(BoreholeFileTest, FilesWithoutTheMarkerGoToTheTextListReader) {
  ASSERT_TRUE(WriteFileAtomically(Path("old.txt"), "250 well 1\n"));
  arcar list = Sample();
  std::string error;
  EXPECT_FALSE(LoadBoreholeFile(Path("old.txt"), list, &error));
  EXPECT_EQ(list.size(), 2u);
  // Kept to be put back, since the function is a global that other tests use.
  const auto kept = LoadBoreholeListFile;
  LoadBoreholeListFile = [](const std::string&, arcar& b, std::string*) {
    b.assign(1, carotagedata{});
    return true;
  };
  EXPECT_TRUE(LoadBoreholeFile(Path("old.txt"), list, &error));
  // Put back before the checks, so it is restored whatever they find.
  LoadBoreholeListFile = kept;
  EXPECT_EQ(list.size(), 1u);
  EXPECT_TRUE(BoreholeFileName.empty());  // kept for the text list
}

TEST_F(BoreholeFileTest, UnwritableTargetReportsAndKeepsTheList) {
  arcar list = Sample();
  std::string error;
  // The folder occupies the file's name, so the save cannot put its result there.
  fs::create_directories(dir / "blocked.crt");  // a folder where the file should go
  EXPECT_FALSE(SaveBoreholeFile(Path("blocked.crt"), list, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(fs::is_directory(dir / "blocked.crt"));
}

TEST_F(BoreholeFileTest, ClearBoreholesReleasesChartObjects) {
  // Static, so the lambda can count without a capture.
  static int released = 0;
  ReleaseBoreholeChartObjects = [](carotagedata&, bool) { ++released; };
  arcar list = Sample();
  ClearBoreholes(list);
  ReleaseBoreholeChartObjects = nullptr;
  EXPECT_TRUE(list.empty());
  // Called once per record, for the curve as well as for the column.
  EXPECT_EQ(released, 2);
}

}  // namespace

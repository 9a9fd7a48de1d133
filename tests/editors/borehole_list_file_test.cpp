// The older text borehole list: three lines per borehole naming its data
// file, read through the borehole file reader when the file lacks the
// current format's mark.

#include "editors/borehole_list_file.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/temp_folder.h"
#include "editors/borehole_file.h"

namespace {

class BoreholeListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A logging curve (depth, value) and a lithology column whose colour and
    // pattern are given on the first line of each layer only.
    dir.Write("curve1.txt", "0 10\r\n5 20\r\n10 40\r\n");
    dir.Write("curve2.txt", "0 100\n5 300\n10 200\n");
    dir.Write("lith.txt", "0 1 65535 2 fine_sand\n10 1\n10 1 255 0 clay\n25 1 clay\nno numbers here\n");
  }
  TempFolder dir;
};

}  // namespace

TEST_F(BoreholeListTest, EntriesGiveTheirBoreholesPointsAndLayers) {
  // Numbers of an entry: position, width, kind, norming, data index, colour,
  // then log flag, (unused), Y, X, line.
  dir.Write("list.txt",
            dir.File("curve1.txt") + "\r\nBH 1\r\n120 5 0 2 0 255 0\r\n" +  // 7 numbers
                "lith.txt\nLith\n300 4 2 3 0 0 0 0 6100000\n" +             // 9: no coordinates
                "C:\\old\\survey\\curve2.txt\nBH 2\n450,5 5 0 2 0 16711680 1 0 6100000 500000 2\n");  // 11
  arcar b;
  std::string error;
  ASSERT_TRUE(ReadBoreholeListFile(dir.File("list.txt"), b, &error)) << error;
  ASSERT_EQ(b.size(), 3u);
  struct Expect {
    const char* caption;
    int kind, norming, color;
    double position, x, y;
    bool coordinates, log;
    int line;
    size_t points;
  } expected[] = {
      {"BH 1", 0, 2, 255, 120, 120, 0, false, false, -1, 3},
      {"Lith", 2, 3, 0, 300, 300, 0, false, false, -1, 4},
      {"BH 2", 0, 2, 16711680, 450.5, 500000, 6100000, true, true, 2, 3},
  };
  for (size_t i = 0; i < 3; ++i) {
    const Expect& e = expected[i];
    EXPECT_EQ(b[i].Caption, e.caption);
    EXPECT_EQ(b[i].Kind, e.kind) << i;
    EXPECT_EQ(b[i].Norming, e.norming) << i;
    EXPECT_EQ(b[i].CurveColor, e.color) << i;
    EXPECT_DOUBLE_EQ(b[i].Position, e.position) << i;
    EXPECT_DOUBLE_EQ(b[i].X, e.x) << i;
    EXPECT_DOUBLE_EQ(b[i].Y, e.y) << i;
    EXPECT_EQ(b[i].HasCoordinates, e.coordinates) << i;
    EXPECT_EQ(b[i].LogScale, e.log) << i;
    EXPECT_EQ(b[i].LineIndex, e.line) << i;
    EXPECT_EQ(b[i].LogPoints.size(), e.points) << i;
  }
  // The Windows path of the third entry was found beside the list.
  EXPECT_EQ(b[2].SourceFile, dir.File("curve2.txt"));
  // Lithology: a layer's colour and pattern hold until the next line gives others;
  // the last word is the layer's text with blanks for "_".
  EXPECT_EQ(b[1].LayerColor, (arofintM{65535, 65535, 255, 255}));
  EXPECT_EQ(b[1].LayerPattern, (arofintM{2, 2, 0, 0}));
  EXPECT_EQ(b[1].LayerText, (arofstrM{"fine sand", "", "clay", "clay"}));
  // The log curve is shown in natural logarithms; both curves of data index 0
  // (norming 2) are shifted onto the mean of their medians.
  const double m1 = 20, m2 = std::log(200.0);
  const double mean = (m1 + m2 + b[1].MedianValue) / 3;
  EXPECT_NEAR(b[2].PlotPoints[1].Im, std::log(300.0) - (m2 - mean), 1e-12);
  EXPECT_NEAR(b[2].ValueMax, std::log(300.0) - (m2 - mean), 1e-12);
  EXPECT_NEAR(b[0].ValueMin, 10 - (m1 - mean), 1e-12);
  // The raw values stay in the points (the editor and the borehole file use them).
  EXPECT_DOUBLE_EQ(b[2].LogPoints[1].Im, 300.0);
}

TEST_F(BoreholeListTest, MissingDataFilesAreLeftOutAndNothingReadLeavesTheList) {
  arcar b(1);
  b[0].Caption = "kept";
  std::string error;
  dir.Write("some.txt", "gone.txt\nA\n1 2 0 0 0 0\ncurve1.txt\nB\n2 2 0 0 0 0\n");
  ASSERT_TRUE(ReadBoreholeListFile(dir.File("some.txt"), b, &error));
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0].Caption, "B");
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"gone.txt\nA\n1 2 0 0 0 0\n", "data file not found: gone.txt"},
      {"just\nsome text\n", "Not a borehole file"},
      {"", "Not a borehole file"},
  };
  for (const Case& c : cases) {
    b.assign(1, carotagedata{});
    b[0].Caption = "kept";
    dir.Write("bad.txt", c.text);
    error.clear();
    EXPECT_FALSE(ReadBoreholeListFile(dir.File("bad.txt"), b, &error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].Caption, "kept");
  }
}

TEST_F(BoreholeListTest, TheBoreholeFileReaderHandsAListOver) {
  dir.Write("list.txt", "curve1.txt\nBH\n10 5 0 0 0 0\n");
  EXPECT_TRUE(IsBoreholeListFile(dir.File("list.txt")));
  arcar b;
  std::string error;
  ASSERT_TRUE(LoadBoreholeFile(dir.File("list.txt"), b, &error)) << error;
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0].Caption, "BH");
  // A file of the current format is not a list.
  ASSERT_TRUE(SaveBoreholeFile(dir.File("b.crt"), b, &error));
  EXPECT_FALSE(IsBoreholeListFile(dir.File("b.crt")));
  EXPECT_FALSE(IsBoreholeListFile(dir.File("none.txt")));
}

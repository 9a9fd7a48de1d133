/*
 * Checks how contour levels, with their colours and visibility, are written as LVL2 text, read
 * back from LVL2 and CLR text, spaced automatically and counted in a histogram. Several cases
 * start from one three-level set, which is compared with hand-made text or saved to a temporary
 * folder and loaded again. Where LVL2 text or an automatic range is refused, the call returns
 * false and the caller's levels must stay as they were. A set has one more fill than it has
 * levels, since fills colour the bands below, between and above them.
 */
#include "sections/level_files.h"

#include <gtest/gtest.h>

#include "core/temp_folder.h"

namespace {

// Red sits in the lowest byte, so Rgb(255, 0, 0) is 255 and Rgb(0, 0, 255) is 0xFF0000. Channels
// are not masked, so keep them within 0 to 255.
int Rgb(int r, int g, int b) { return r | (g << 8) | (b << 16); }

LevelSet ThreeLevels() {
  LevelSet s;
  s.NumLevels = 3;
  s.Levels = {1, 2, 3};
  s.FillColors = {Rgb(255, 0, 0), Rgb(0, 255, 0), Rgb(0, 0, 255), Rgb(10, 20, 30)};
  s.IsoColors = {Rgb(0, 0, 0), Rgb(10, 20, 30), Rgb(255, 255, 255)};
  s.LevelVisible = {1, 1, 1};
  return s;
}

}  // namespace

// Written by hand from the layout: three levels 1, 2, 3, all visible.
TEST(LevelFiles, GoldenLvl2File) {
  // All levels are visible though Flags reads 1, 0, 0, so that column does not carry visibility.
  // R10 G20 B30 here is the second iso colour, not the fourth fill.
  const std::string golden =
      "LVL2\r\n"
      "'Level Flags LColor LStyle LWidth FFGColor FBGColor FPattern FMode\r\n"
      " 1.00000000000000E+0000 1 \"R0 G0 B0\" \"Solid\" 0 \"R255 G0 B0\" \"Black\" \"Solid\" 1 1 1\r\n"
      " 2.00000000000000E+0000 0 \"R10 G20 B30\" \"Solid\" 0 \"R0 G255 B0\" \"Black\" \"Solid\" 1 1 1\r\n"
      " 3.00000000000000E+0000 0 \"R255 G255 B255\" \"Solid\" 0 \"R0 G0 B255\" \"Black\" \"Solid\" 1 1 1\r\n";
  EXPECT_EQ(LevelsToLvl2(ThreeLevels()), golden);
}

TEST(LevelFiles, Lvl2RoundTripKeepsValuesColoursAndVisibility) {
  TempFolder dir;
  LevelSet s = ThreeLevels();
  // These values are exact both in the decimal text and as doubles, so plain equality works after
  // loading.
  s.Levels = {-0.5, 12.25, 1e5};
  s.LevelVisible = {1, 0, 1};
  ASSERT_TRUE(SaveLevelsLvl(dir.File("a.lvl"), s));
  LevelSet back;
  std::string message;
  ASSERT_TRUE(LoadLevelsFile(dir.File("a.lvl"), back, &message)) << message;
  EXPECT_EQ(back.NumLevels, 3);
  EXPECT_EQ(back.Levels, s.Levels);
  EXPECT_EQ(back.IsoColors, s.IsoColors);
  EXPECT_EQ(back.LevelVisible, s.LevelVisible);
  // The band above the last level is not in the file: it repeats the last fill.
  EXPECT_EQ(back.FillColors, (arofintM{s.FillColors[0], s.FillColors[1], s.FillColors[2], s.FillColors[2]}));
}

TEST(LevelFiles, ColoursByNameAndByNumbers) {
  // Names ignore case, R300 wraps to 300 - 256 = 44 instead of being refused, and a missing
  // channel or unknown name gives false.
  const struct {
    const char* text;
    bool ok;
    int color;
  } cases[] = {
      {"Light BlueGreen", true, Rgb(153, 204, 204)}, {"light bluegreen", true, Rgb(153, 204, 204)},
      {"R255 G0 B0", true, Rgb(255, 0, 0)},          {"R300 G0 B0", true, Rgb(44, 0, 0)},
      {"Deep Blue", true, Rgb(51, 0, 204)},          {"R1 G2", false, 0},
      {"Mauve", false, 0},
  };
  for (const auto& c : cases) {
    int color = -1;
    EXPECT_EQ(ColorFromText(c.text, color), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(color, c.color) << c.text;
    }
  }
  EXPECT_EQ(LevelColorNames().size(), 99u);
  // Underscores in a quoted name come back as spaces, and the double blank yields no empty field.
  EXPECT_EQ(SplitQuoted("1 \"Light_BlueGreen\"  x"), (std::vector<std::string>{"1", "Light BlueGreen", "x"}));
}

TEST(LevelFiles, ReadsFilesOfTheContouringProgram) {
  // Named colours, other column order, a line with an unknown colour skipped.
  const std::string text =
      "LVL2\n'Level Flags LColor LStyle LWidth FFGColor FBGColor FPattern FMode\n"
      "10 1 \"Red\" \"Solid\" 0 \"Light_BlueGreen\" \"White\" \"Solid\" 1\n"
      "20 0 \"Mauve\" \"Solid\" 0 \"Red\" \"White\" \"Solid\" 1\n"
      "3,5e1 0 \"R0 G0 B255\" \"Invisible\" 0 \"R1 G2 B3\" \"White\" \"Solid\" 1\n";
  LevelSet s;
  ASSERT_TRUE(LevelsFromLvl2(text, s));
  // The comma in 3,5e1 is read as a decimal point, giving 35.
  EXPECT_EQ(s.Levels, (arofdoubleM{10, 35}));
  EXPECT_EQ(s.FillColors, (arofintM{Rgb(153, 204, 204), Rgb(1, 2, 3), Rgb(1, 2, 3)}));
  EXPECT_EQ(s.IsoColors, (arofintM{Rgb(255, 0, 0), Rgb(0, 0, 255)}));
  EXPECT_EQ(s.LevelVisible, (arofboolM{1, 0}));
}

TEST(LevelFiles, BadFlagsRefuseTheFileAndKeepTheLevels) {
  LevelSet s = ThreeLevels();
  std::string message;
  // Not a number, and whole numbers beyond what the flags can hold.
  for (const char* flags : {"x", "1e300", "-1e19", "inf"}) {
    const std::string text = std::string("LVL2\n'Level Flags LColor\n5 ") + flags + " \"Red\" a b \"Red\"\n";
    // Cleared on each pass, so a message left by the previous flags cannot satisfy the check
    // below.
    message.clear();
    EXPECT_FALSE(LevelsFromLvl2(text, s, &message)) << flags;
    EXPECT_FALSE(message.empty()) << flags;
    EXPECT_EQ(s.Levels, ThreeLevels().Levels) << flags;
  }
  EXPECT_FALSE(LoadLevelsFile("levels.lev", s, &message));
}

TEST(LevelFiles, ClrLevelList) {
  LevelSet s;
  // Spaces and tabs both separate fields, and a line that does not parse is skipped without
  // failing the list.
  ASSERT_TRUE(LevelsFromClr("10 255 0 0\r\nnot a level\r\n20\t0 0 255\r\n", s));
  EXPECT_EQ(s.NumLevels, 2);
  EXPECT_EQ(s.Levels, (arofdoubleM{10, 20}));
  EXPECT_EQ(s.FillColors, (arofintM{Rgb(255, 0, 0), Rgb(0, 0, 255), Rgb(0, 0, 255)}));
  EXPECT_EQ(s.IsoColors, (arofintM{0, 0}));
  EXPECT_EQ(s.LevelVisible, (arofboolM{1, 1}));
}

TEST(LevelFiles, AutomaticLevels) {
  // Both limits are levels themselves. For -4 to 6 the middle would be 1, but it lies between
  // opposite signs and becomes 0; for 0 to 1 the quarter points 0.25 and 0.75 round to 0.2 and
  // 0.8.
  const struct {
    int count;
    double lo, hi;
    bool log;
    arofdoubleM expected;
  } cases[] = {
      {4, 1, 1000, true, {1, 10, 100, 1000}},
      {3, -5, 5, false, {-5, 0, 5}},
      {3, -4, 6, false, {-4, 0, 6}},
      {5, 0, 1, false, {0, 0.2, 0.5, 0.8, 1}},
      {1, 7, 9, false, {7}},
  };
  for (const auto& c : cases) {
    arofdoubleM levels;
    ASSERT_TRUE(AutomaticLevels(c.count, c.lo, c.hi, c.log, levels)) << c.lo << " " << c.hi;
    ASSERT_EQ(levels.size(), c.expected.size());
    for (size_t i = 0; i < levels.size(); ++i) EXPECT_NEAR(levels[i], c.expected[i], 1e-12) << c.lo << " " << i;
  }
  // Equal limits, reversed limits and a logarithmic range starting at 0 are refused.
  arofdoubleM untouched{1};
  EXPECT_FALSE(AutomaticLevels(3, 5, 5, false, untouched));
  EXPECT_FALSE(AutomaticLevels(3, 6, 5, false, untouched));
  EXPECT_FALSE(AutomaticLevels(3, 0, 5, true, untouched));
  EXPECT_EQ(untouched, arofdoubleM{1});
}

TEST(LevelFiles, HistogramHasFiveBinsPerInterval) {
  const arofintM counts = BuildLevelHistogram({10, 20, 30}, {-100, 10, 12, 25, 1000}, false);
  ASSERT_EQ(counts.size(), 20u);  // four intervals of the extended list
  int total = 0;
  for (int c : counts) total += c;
  EXPECT_EQ(total, 5);
  EXPECT_EQ(counts.front(), 1);  // -100 below everything
  EXPECT_EQ(counts.back(), 1);   // 1000 above everything
  // A single level bounds no interval, so there are no bins.
  EXPECT_TRUE(BuildLevelHistogram({10}, {1}, false).empty());
}

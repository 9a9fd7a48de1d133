// Automatic range, contour levels, their rounding and palette tables.

#include "sections/levels.h"

#include <gtest/gtest.h>

#include "sections/grad_palette.h"

// The range is cut into count + 1 equal steps and neither limit becomes a level: 0 to 11 with ten
// levels has step 1. On a logarithmic scale the steps are equal ratios, so 1 to 1000 with two
// levels gives 10 and 100.
TEST(Levels, EvenlySpacedLinearAndLogarithmic) {
  const struct {
    int count;
    double lo, hi;
    bool log;
    arofdoubleM expected;
  } cases[] = {
      {10, 0, 11, false, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {3, 0, 4, false, {1, 2, 3}},
      {2, 1, 1000, true, {10, 100}},
      {3, 1, 10000, true, {10, 100, 1000}},
      {4, 1, 100000, true, {10, 100, 1000, 10000}},
      {1, 10, 20, false, {15}},
      // Rounded to the coarsest power of ten within 5 % of the step.
      {2, 0, 1, false, {0.33, 0.67}},
  };
  for (const auto& c : cases) {
    const arofdoubleM levels = MakeLevels(c.count, c.lo, c.hi, c.log);
    ASSERT_EQ(levels.size(), c.expected.size());
    // The tolerance scales with the expected level, so a case expecting zero or a negative level
    // would need another one.
    for (size_t i = 0; i < levels.size(); ++i) EXPECT_NEAR(levels[i], c.expected[i], 1e-9 * c.expected[i]);
  }
}

TEST(Levels, RoundingKeepsLevelsThatAreAlreadyNice) {
  arofdoubleM v{2, 20, 200};
  RoundLevels(v, true, 0.05);
  EXPECT_EQ(v, (arofdoubleM{2, 20, 200}));
  // The step is about 1, so a level may move by about 0.05; 1.04 is 0.04 away from 1 and can be
  // rounded to it.
  arofdoubleM w{1.04, 2.02, 2.98};
  RoundLevels(w, false, 0.05);
  EXPECT_EQ(w, (arofdoubleM{1, 2, 3}));
  // A level next to zero between levels of opposite sign becomes 0.
  arofdoubleM z{-1.0, 0.01, 1.0};
  RoundLevels(z, false, 0.05);
  EXPECT_EQ(z[1], 0.0);
}

TEST(Levels, AutoRangeUsesTheTwoPercentQuantiles) {
  arofdoubleM values;
  // Filled in descending order, so the result must not depend on sorted input. Two percent of 50
  // values is one value, which leaves 2 and 49 as the limits.
  for (int i = 50; i >= 1; --i) values.push_back(i);
  double lo, hi;
  ComputeAutoRange(values, lo, hi);
  EXPECT_EQ(lo, 2);
  EXPECT_EQ(hi, 49);
  // Equal values give a range of zero width, which is not widened here.
  ComputeAutoRange({5, 5, 5}, lo, hi);
  EXPECT_EQ(lo, 5);
  EXPECT_EQ(hi, 5);
}

TEST(Levels, ValueBandsAndNudging) {
  const arofdoubleM levels{1, 2, 3};
  const struct {
    double v;
    int band;
  } cases[] = {{0.5, 0}, {1, 1}, {1.5, 1}, {2, 1}, {2.5, 2}, {3, 2}, {3.5, 3}};
  // A value on a level counts to the band below it, as 2 gives 1 and 3 gives 2, except on the
  // first level, where 1 gives band 1 and not 0.
  for (auto c : cases) EXPECT_EQ(ValueBand(levels, c.v), c.band) << c.v;
  // A value equal to a level moves up by a factor of 1.00001. Zero cannot be moved by a factor, so
  // it becomes 1e-8, or stays 0 on a logarithmic scale.
  EXPECT_DOUBLE_EQ(NudgeOffLevels({2}, 2, false), 2.00002);
  EXPECT_EQ(NudgeOffLevels({0}, 0, false), 1e-8);
  EXPECT_EQ(NudgeOffLevels({0}, 0, true), 0);
  EXPECT_EQ(NudgeOffLevels({1}, 2, false), 2);
}

TEST(Palette, TablesFromTicks) {
  TGradPalette p;
  p.Colors = {0x000000, 0xFFFFFF};
  p.Positions = {0, 100};
  // An argument of 4 yields five entries, both ends included.
  const arofintM t = p.GetContinuousColorTable(4);
  // Channel values 0, 63.75, 127.5, 191.25, 255 rounded half to even.
  EXPECT_EQ(t, (arofintM{0x000000, 0x404040, 0x808080, 0xBFBFBF, 0xFFFFFF}));
  // No more entries than ticks: the first ticks unchanged.
  p.SetDefaultPalette();
  EXPECT_EQ(p.Colors.size(), 8u);
  EXPECT_EQ(p.GetContinuousColorTable(2), (arofintM{0x800000, 0xFF0000, 0xFFFF00}));
  // Descending positions are spread evenly before use.
  p.Colors = {0x0000FF, 0x00FF00, 0xFF0000};
  p.Positions = {100, 50, 0};
  // Called for its effect on Positions; the returned table is not needed.
  p.GetContinuousColorTable(10);
  EXPECT_EQ(p.Positions, (arofdoubleM{0, 50, 100}));
  // Stepped: 17 bands from the first to the last tick.
  p.Stepped = true;
  p.StepCount = 17;
  const arofintM s = p.GetColorTable(1023);
  EXPECT_EQ(s.front(), 0x0000FF);
  EXPECT_EQ(s.back(), 0xFF0000);
  int bands = 1;
  // Bands are counted by colour changes between neighbouring entries, so the count relies on
  // adjacent bands having different colours.
  for (size_t i = 1; i < s.size(); ++i) bands += s[i] != s[i - 1];
  EXPECT_EQ(bands, 17);
  EXPECT_EQ(p.ColorTable, s);
}

TEST(Palette, TextFormsReadAndWrite) {
  TGradPalette p;
  p.SetDefaultPalette();
  p.Stepped = true;
  p.StepCount = 17;
  EXPECT_EQ(
      p.ToText(),
      "999 17 1 8 8388608 16711680 16776960 65280 32768 65535 255 8388736 0 14.29 28.57 42.86 57.14 71.43 "
      "85.71 100");
  TGradPalette q;
  q.FromText(p.ToText());
  EXPECT_EQ(q.Colors, p.Colors);
  EXPECT_EQ(q.StepCount, 17);
  EXPECT_TRUE(q.Stepped);
  // Positions are written with two decimals, so 100 / 7 comes back as 14.29 and not as the
  // original value.
  EXPECT_DOUBLE_EQ(q.Positions[1], 14.29);
  const struct {
    const char* text;
    arofintM colors;
    arofdoubleM positions;
  } older[] = {
      {"3 255 65535 16711680 0 50 100", {255, 65535, 16711680}, {0, 50, 100}},
      {"255 65535 65280 16711680", {255, 65535, 65280, 16711680}, {0, 100.0 / 3, 200.0 / 3, 100}},
  };
  // A text may hold a count, colours and positions, or colours alone, which are then spread evenly
  // over 0 to 100. Neither form carries step settings.
  for (const auto& c : older) {
    TGradPalette r;
    r.FromText(c.text);
    EXPECT_EQ(r.Colors, c.colors);
    ASSERT_EQ(r.Positions.size(), c.positions.size());
    for (size_t i = 0; i < c.positions.size(); ++i) EXPECT_NEAR(r.Positions[i], c.positions[i], 1e-9);
    EXPECT_EQ(r.StepCount, 16);
    EXPECT_FALSE(r.Stepped);
  }
  // Empty and truncated texts change nothing.
  TGradPalette r = p;
  r.FromText("");
  // The text announces 1000000 colours but holds one, so it must be dropped whole, keeping the
  // earlier palette.
  r.FromText("999 17 1 1000000 255");
  EXPECT_EQ(r.Colors, p.Colors);
  EXPECT_EQ(r.StepCount, 17);
}

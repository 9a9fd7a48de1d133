// Placement of isoline labels on a map of line pixels.

#include "sections/isoline_labels.h"

#include <gtest/gtest.h>

namespace {

struct LineMap {
  int w, h;
  std::vector<int> pixels;
  LineMap(int width, int height) : w(width), h(height), pixels(static_cast<size_t>(width) * height, -1) {}
  void Set(int y, int x, int v) { pixels[static_cast<size_t>(y) * w + x] = v; }
  int At(int y, int x) const { return pixels[static_cast<size_t>(y) * w + x]; }
};

}  // namespace

TEST(IsolineLabels, StraightLinesGetOneLabelAtTheCentreInTheirDirection) {
  const struct {
    bool verticalLine;
    bool verticalLabel;
    int x, y;
  } cases[] = {{false, false, 100, 40}, {true, true, 100, 40}};
  for (const auto& c : cases) {
    LineMap m(200, 80);
    for (int i = 0; i < (c.verticalLine ? 80 : 200); ++i) {
      if (c.verticalLine)
        m.Set(i, 100, 0);
      else
        m.Set(40, i, 0);
    }
    const auto labels = PlaceLabels(m.pixels, m.w, m.h, {{0x123456, "10", 18, 12}});
    // All candidates lie on one line: none is far enough from the first.
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0].Vertical, c.verticalLabel);
    EXPECT_NEAR(labels[0].X, c.x, 1);
    EXPECT_NEAR(labels[0].Y, c.y, 1);
    EXPECT_EQ(labels[0].Color, 0x123456);
    EXPECT_EQ(labels[0].Text, "10");
    // The box is reserved for later levels.
    EXPECT_EQ(m.At(labels[0].Y - 3, labels[0].X + 3), 0);
  }
}

TEST(IsolineLabels, AnObliqueLineGetsSeparatedLabelsAndCrowdedLinesNone) {
  LineMap m(800, 100);
  for (int x = 0; x < 800; ++x) m.Set(x / 8, x, 0);
  const auto labels = PlaceLabels(m.pixels, m.w, m.h, {{1, "5", 12, 8}});
  ASSERT_GE(labels.size(), 2u);
  ASSERT_LE(labels.size(), 4u);
  EXPECT_NEAR(labels[0].X, 400, 8);
  for (size_t i = 0; i < labels.size(); ++i)
    for (size_t j = i + 1; j < labels.size(); ++j) EXPECT_GT(std::abs(labels[i].X - labels[j].X), 80);
  // Two levels one pixel apart never leave a clear box.
  LineMap crowded(200, 80);
  for (int x = 0; x < 200; ++x) {
    crowded.Set(40, x, 0);
    crowded.Set(41, x, 1);
  }
  EXPECT_TRUE(PlaceLabels(crowded.pixels, 200, 80, {{1, "1", 12, 12}, {2, "2", 12, 12}}).empty());
  // A picture too small for any box.
  LineMap tiny(8, 8);
  EXPECT_TRUE(PlaceLabels(tiny.pixels, 8, 8, {{1, "1", 12, 12}}).empty());
}

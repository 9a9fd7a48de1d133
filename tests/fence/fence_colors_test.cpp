#include <gtest/gtest.h>

#include "fence/fence_scene.h"
#include "fence_fixture.h"

TEST(FenceColors, OutsideTheLimitsTakeTheEndColours) {
  FenceScene scene;
  scene.LogScale[0] = 1;
  scene.ColorLimits[0] = {10, 1000};
  ASSERT_EQ(scene.ColorTable.size(), 512u);
  EXPECT_EQ(scene.ValueToColor(1), scene.ColorTable.front());
  EXPECT_EQ(scene.ValueToColor(1e6), scene.ColorTable.back());
  EXPECT_EQ(scene.ValueToColor(100), scene.ColorTable[256]);  // round(0.5 x 511) = 256 (half to even)
  EXPECT_DOUBLE_EQ(scene.ValueToTexCoord(1), 0.99);
  EXPECT_DOUBLE_EQ(scene.ValueToTexCoord(1e6), 0.01);
  EXPECT_DOUBLE_EQ(scene.ValueToTexCoord(100), 0.5);
}

TEST(FenceColors, AutomaticLimits) {
  struct Case {
    double value;
    int combo;
    double lo, hi;
  } cases[] = {{40, 0, 20, 80}, {0, 1, 0, 100}, {0, 3, 0, 1}, {0, 0, 0, 0}, {-4, 0, -8, -2}};
  for (const Case& c : cases) {
    FenceScene scene;
    scene.LogScale[0] = 0;
    AddRow(scene, MakeLine(0, 0, 10, 3, 5, c.value, c.value));
    scene.UpdateColorLimits(c.combo);
    EXPECT_DOUBLE_EQ(scene.ColorLimits[0].Re, c.lo) << c.value << " " << c.combo;
    EXPECT_DOUBLE_EQ(scene.ColorLimits[0].Im, c.hi) << c.value << " " << c.combo;
  }
  // Limits typed by the user stay while automatic is off.
  FenceScene scene;
  AddRow(scene, MakeLine(0, 0, 10, 3, 5, 10, 100));
  scene.AutomaticColors = false;
  scene.ColorLimits[0] = {1, 2};
  scene.UpdateColorLimits(0);
  EXPECT_DOUBLE_EQ(scene.ColorLimits[0].Im, 2.0);
  // Without rows the limits stay unset.
  FenceScene empty;
  empty.UpdateColorLimits(0);
  EXPECT_GT(empty.ColorLimits[0].Re, 1e9);
}

TEST(FenceColors, ScaleLabels) {
  FenceScene scene;
  scene.Palette.Stepped = false;
  scene.LogScale[0] = 0;
  scene.ColorLimits[0] = {0, 100};
  for (int h : {5, 40, 190, 2000}) {
    const arofdoubleM v = scene.ColorScaleLabels(h, 13);
    EXPECT_GE(v.size(), 2u) << h;
    EXPECT_LE(v.size(), 15u) << h;
  }
  arofdoubleM values = {0.0123, 0.5, 1.0};
  RoundLabelValues(values, 0.1, false);
  EXPECT_EQ(values, (arofdoubleM{0, 0.5, 1}));
}

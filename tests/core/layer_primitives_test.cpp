/*
 * Checks how a station's layer arrays stay in step: depths and thicknesses are derived from each
 * other, and SetLayerCount resizes them together. For n layers there are n depths and parameter
 * values but n - 1 thickness entries.
 */
#include "core/layer_primitives.h"

#include "core/settings.h"

#include <gtest/gtest.h>

TEST(LayerPrimitives, DepthsAndThicknessesBothWays) {
  struct Case {
    double top;
    arofdoubleM depths;
  } cases[] = {{0, {0, 1, 2.5, 4.75}}, {10, {10, 11, 12.5, 14.75}}};
  for (const Case& c : cases) {
    StationData s;
    s.TopDepth = c.top;
    s.Thickness = {1, 1.5, 2.25};
    DepthsFromThicknesses(s);
    EXPECT_EQ(s.Depth, c.depths);
    // Clearing first proves that the thicknesses are rebuilt from the depths, for example 4.75 -
    // 2.5 = 2.25.
    s.Thickness.clear();
    ThicknessesFromDepths(s);
    EXPECT_EQ(s.Thickness, (arofdoubleM{1, 1.5, 2.25}));
  }
}

TEST(LayerPrimitives, SetLayerCountToOne) {
  StationData s;
  s.TopDepth = 7;
  SetLayerCount(s, 3);
  SetLayerCount(s, 1);
  for (int k = 0; k < ParamKindCount; ++k) {
    ASSERT_EQ(s.Params[k].size(), 1u);
    EXPECT_EQ(s.Params[k][0], ParametersInitialValues[k]);
  }
  EXPECT_TRUE(s.Thickness.empty());
  EXPECT_TRUE(s.ThicknessLimits.empty());
  EXPECT_EQ(s.Depth, arofdoubleM{7});
}

TEST(LayerPrimitives, GrowingKeepsLimitsAndResetsValues) {
  StationData s;
  SetLayerCount(s, 2);
  s.ParamLimits[0][1] = {1, 100};
  s.ParamRange[2][0] = {0.1, 1};
  s.ParamFixed[1][1] = 1;
  s.ThicknessLimits[0] = {5, 6};
  s.Params[0] = {123, 456};
  // Limits, ranges and fixed flags survive for existing layers and start at zero for new ones,
  // while parameter values go back to their defaults, so 123 and 456 become 10.
  SetLayerCount(s, 4);
  EXPECT_EQ(s.ParamLimits[0][1], (Complex{1, 100}));
  EXPECT_EQ(s.ParamRange[2][0], (Complex{0.1, 1}));
  EXPECT_EQ(s.ParamFixed[1][1], 1);
  EXPECT_EQ(s.ThicknessLimits[0], (Complex{5, 6}));
  EXPECT_EQ(s.ParamLimits[0][3], (Complex{0, 0}));
  EXPECT_EQ(s.ParamFixed[0][3], 0);
  EXPECT_EQ(s.ThicknessFixed.size(), 3u);
  EXPECT_EQ(s.DepthRange.size(), 4u);
  EXPECT_EQ(s.Params[0], (arofdoubleM{10, 10, 10, 10}));
}

#include "inversion/start_model_average.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Two stations with different layerings and tops: A (0 m, boundary 10 m:
// 100 / 10 Ohm m), B (top 5 m, boundary 25 m, so 20 m below its top:
// 50 / 200 Ohm m), averaged on the grid 0, 4, 12 m. The bottom is
// 1.1 x 20 = 22 m and the merged boundaries 0 4 10 12 20 22.
struct TwoStations {
  ararofdoubleM rho{{100.0, 10.0}, {50.0, 200.0}};
  ararofdoubleM depths{{0.0, 10.0}, {5.0, 25.0}};
  arofdoubleM grid{0.0, 4.0, 12.0};
};

TEST(StartModelAverage, BoundariesMergeAllModelsAndTheBottom) {
  TwoStations t;
  EXPECT_DOUBLE_EQ(AverageModelsBottom(t.depths, t.grid), 22.0);
  const arofdoubleM b = MergedBoundaries(t.depths, t.grid, 22.0);
  const arofdoubleM expected{0, 4, 10, 12, 20, 22};
  ASSERT_EQ(b.size(), expected.size());
  for (size_t i = 0; i < b.size(); ++i) EXPECT_DOUBLE_EQ(b[i], expected[i]);
  // log10(22) - log10(4) = 0.74: no whole decade.
  EXPECT_EQ(BoundaryDecades(b), 0);
  EXPECT_EQ(BoundaryDecades({0, 1, 5000}), 2);
}

TEST(StartModelAverage, GeometricMeanOfThicknessWeightedLogsOnTheGrid) {
  TwoStations t;
  arofdoubleM values;
  ASSERT_EQ(AverageStartModels(t.rho, t.depths, t.grid, true, values), 2);
  ASSERT_EQ(values.size(), 3u);
  // Grid layer 0 (0..4 m): A 100, B 50.
  EXPECT_NEAR(values[0], std::sqrt(100.0 * 50.0), 1e-9);
  // Layer 1 (4..12 m): A 100 over 6 m and 10 over 2 m; B 50.
  EXPECT_NEAR(values[1], std::sqrt(std::pow(100.0, 0.75) * std::pow(10.0, 0.25) * 50.0), 1e-9);
  // Layer 2 (12..22 m): A's half-space 10 down to the bottom; B 50 over 8 m, 200 over 2 m.
  EXPECT_NEAR(values[2], std::sqrt(10.0 * std::pow(50.0, 0.8) * std::pow(200.0, 0.2)), 1e-9);

  // Arithmetic means without logarithms.
  ASSERT_EQ(AverageStartModels(t.rho, t.depths, t.grid, false, values), 2);
  EXPECT_NEAR(values[1], (0.75 * 100 + 0.25 * 10 + 50) / 2, 1e-9);
}

TEST(StartModelAverage, DepthsCloserThanTheToleranceMergeIntoOneBoundary) {
  const arofdoubleM b = MergedBoundaries({{0.0, 4.0 + 1e-11}}, {0.0, 4.0}, 8.8);
  EXPECT_EQ(b.size(), 3u);
  // Still the one layer of each model covers its interval.
  arofdoubleM values;
  AverageStartModels({{7.0, 70.0}}, {{0.0, 4.0 + 1e-11}}, {0.0, 4.0}, true, values);
  EXPECT_NEAR(values[0], 7.0, 1e-9);
  EXPECT_NEAR(values[1], 70.0, 1e-9);
}

TEST(StartModelAverage, StationsWithoutLayersTakeNoPart) {
  TwoStations t;
  t.rho.push_back({});
  t.depths.push_back({});
  arofdoubleM values;
  EXPECT_EQ(AverageStartModels(t.rho, t.depths, t.grid, true, values), 2);
  EXPECT_NEAR(values[0], std::sqrt(5000.0), 1e-9);
  arofdoubleM untouched{1, 2};
  EXPECT_EQ(AverageStartModels({{}}, {{}}, t.grid, true, untouched), 0);
  EXPECT_EQ(untouched, (arofdoubleM{1, 2}));
}

TEST(StartModelAverage, GridAndMaximalDepth) {
  const struct {
    int layers;
    double h0, factor, maxDepth;
  } cases[] = {{2, 5.0, 3.0, 5.0}, {3, 1.0, 1.5, 2.5}, {4, 2.0, 2.0, 14.0}};
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(StartModelMaxDepth(c.layers, c.h0, c.factor), c.maxDepth) << c.layers;
    EXPECT_EQ(StartModelGridDepths(c.layers, c.h0, c.factor).size(), static_cast<size_t>(c.layers));
  }
}

TEST(StartModelAverage, StepCurveRunsTheLastLayerToTheBottom) {
  arofdoubleM x, y;
  LayerStepCurve({100, 10}, {5, 25}, 22, x, y);
  EXPECT_EQ(x, (arofdoubleM{100, 100, 10, 10}));
  EXPECT_EQ(y, (arofdoubleM{0, 20, 20, 22}));
}

}  // namespace

namespace {
TEST(StartModelAverage, AverageFollowsAModelOfOtherLayering) {
  const arofdoubleM grid{0, 4, 12}, values{70, 50, 30};
  // Same layer count: the values themselves.
  EXPECT_EQ(AverageOnLayers(values, grid, {100, 104, 112}), values);
  // A known 1 m top layer above the grid: one value per layer, by the layer tops.
  EXPECT_EQ(AverageOnLayers(values, grid, {100, 101, 105, 113}), (arofdoubleM{70, 70, 50, 30}));
}
}  // namespace

/*
 * Checks how a geometric layer grid is fitted to a depth and how a station's layers are built,
 * either from a growing grid or from its apparent-resistivity curve. FitLayerGrid changes the
 * first thickness and the growth factor in place and takes the layer count from a global setting.
 * AutoStartModel writes its result into the station, so the tests build one with CurveStation, run
 * it and read the station back. A second run on the same station starts from what the first left
 * there, which the last two tests rely on.
 */
#include "inversion/start_model.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/settings.h"

namespace {

// Tests here write global settings such as ForwardModelDefaultLayerNumb and DefaultFixed, so the
// reset runs on both sides of each test to keep them from leaking.
class StartModel : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSettingsToDefaults();
    ResetDataConfig();
  }
  void TearDown() override {
    ResetSettingsToDefaults();
    ResetDataConfig();
  }
};

// A station with one receiver whose apparent-resistivity curve is given at the pseudo-depths.
StationData CurveStation(const arofdoubleM& depths, const arofdoubleM& rhoa) {
  StationData s;
  s.ComponentUsed = {true, true};
  s.ParamActive = {true, true, false, false, false};
  s.PseudoDepth = depths;
  s.Data[0] = {rhoa};
  s.Data[1] = {arofdoubleM(rhoa.size(), 1.0)};
  s.ReceiverNumbers = {0};
  return s;
}

// Four layers have three thicknesses, so the bottom is h(1 + f + f²): 4.75 for h = 1, f = 1.5. For
// h = 10 it is 47.5; three halvings still leave 5.94, the fourth gives 2.97, and the factor then
// rises by 1 % steps to reach 4.75.
TEST_F(StartModel, FitLayerGridCases) {
  ForwardModelDefaultLayerNumb = 4;
  struct Case {
    double h, f, depth, wantH, wantF;
  } cases[] = {
      {1, 1.5, 4.75, 1, 1.5},                   // bottom equal to the depth
      {1, 1.5, 5, 1, 1.5 * std::pow(1.01, 5)},  // only the factor rises
      {10, 1.5, 4.75, 0.625, 0},                // halved four times, then raised
  };
  for (const Case& c : cases) {
    double h = c.h, f = c.f;
    EXPECT_TRUE(FitLayerGrid(h, f, c.depth));
    EXPECT_DOUBLE_EQ(h, c.wantH) << c.depth;
    // A wantF of 0 marks a case whose factor is checked only through the bounds below.
    if (c.wantF > 0) {
      EXPECT_NEAR(f, c.wantF, 1e-12) << c.depth;
    }
    const double bottom = h * (1 + f + f * f);
    EXPECT_GE(bottom, c.depth);
    // One 1 % step less (1.01² = 1.0201) must fall short of the depth, so the factor rose no
    // further than needed.
    EXPECT_LT(h * (1 + f / 1.01 + f * f / 1.0201), c.depth + 1e-12);
  }
  double h = 1, f = 1.5;
  FitLayerGrid(h, f, 5);
  EXPECT_NEAR(f, 1.5765, 1e-4);
  EXPECT_NEAR(h * (1 + f + f * f), 5.062, 1e-3);
}

// Halving never gets below a depth of 0, a factor of 0 stays 0 when multiplied, and with two
// layers the factor has no thickness to act on. Refusal must leave both arguments untouched.
TEST_F(StartModel, FitLayerGridRefusesInputsThatNeverEnd) {
  struct Case {
    int layers;
    double h, f, depth;
  } cases[] = {{4, 1, 1.5, 0},  {4, 1, 1.5, -3}, {4, 0, 1.5, 5}, {4, 1, 0, 5},
               {4, -1, 1.5, 5}, {2, 1, 1.5, 5},  {1, 1, 1.5, 5}, {4, 1, 1.5, NAN}};
  for (const Case& c : cases) {
    ForwardModelDefaultLayerNumb = c.layers;
    double h = c.h, f = c.f;
    EXPECT_FALSE(FitLayerGrid(h, f, c.depth)) << c.layers << " " << c.h << " " << c.f << " " << c.depth;
    EXPECT_EQ(h, c.h);
    EXPECT_EQ(f, c.f);
  }
}

// The second argument, 1, selects the grid, so the curve's pseudo-depths play no part. The last
// layer has no thickness: four layers, three thicknesses.
TEST_F(StartModel, IncrementalFactorGrid) {
  StationData s = CurveStation({10, 20, 30}, {10, 20, 30});
  AutoStartModel(s, 1, 0, 0, 4, 1.5, 1.4);
  ASSERT_EQ(s.Params[0].size(), 4u);
  EXPECT_EQ(s.Thickness, (arofdoubleM{1, 1.5, 2.25}));
  EXPECT_EQ(s.Depth, (arofdoubleM{0, 1, 2.5, 4.75}));
  EXPECT_EQ(s.Params[0], arofdoubleM(4, ParametersInitialValues[0]));
  EXPECT_FALSE(s.ResponseValid);
  EXPECT_EQ(s.Misfit, MissingValue);
}

// Four layers are requested, but a steadily rising curve yields two. The end values are spread by
// 1.4 to 7.14 and 140, and the boundary lies at sqrt(10 · 160) · 1.5 = 60.
TEST_F(StartModel, MonotonicCurveGivesTwoLayersWithContrast) {
  const arofdoubleM depths{10, 20, 40, 80, 160}, rhoa{10, 15, 30, 60, 100};
  StationData s = CurveStation(depths, rhoa);
  AutoStartModel(s, 0, 0, 0, 4, 1.5, 1.4);
  ASSERT_EQ(s.Params[0].size(), 2u);
  EXPECT_NEAR(s.Params[0][0], 10 / 1.4, 1e-9);
  EXPECT_NEAR(s.Params[0][1], 100 * 1.4, 1e-9);
  EXPECT_NEAR(s.Depth[1], std::sqrt(10.0 * 160.0) * 1.5, 1e-9);
  EXPECT_EQ(s.Params[1], arofdoubleM(2, ParametersInitialValues[1]));  // no data kind: initial values
}

// Fewer than two points fall back to the grid, and a request for 0 layers still gives one. Three
// points limit a request for five layers to three.
TEST_F(StartModel, FewPointsAndLayerNumbers) {
  struct Case {
    arofdoubleM depths;
    int layerNumb;
    size_t wantLayers;
    bool grid;
  } cases[] = {
      {{10, 40}, 2, 2, false}, {{10, 20, 40}, 2, 2, false},
      {{10}, 2, 2, true},      {{10, 20, 40}, 5, 3, false},
      {{}, 5, 5, true},        {{}, 0, 1, true},
  };
  for (const Case& c : cases) {
    StationData s = CurveStation(c.depths, arofdoubleM(c.depths.size(), 50.0));
    AutoStartModel(s, 0, 0, 0, c.layerNumb, 1.5, 1.4);
    EXPECT_EQ(s.Params[0].size(), c.wantLayers) << c.depths.size() << " points, " << c.layerNumb;
    if (c.grid && c.wantLayers > 1) {
      EXPECT_EQ(s.Thickness[0], ThicknessInitialValue);
    }
    if (!c.grid && c.wantLayers == 2) {
      EXPECT_NEAR(s.Depth[1], std::sqrt(c.depths.front() * c.depths.back()) * 1.5, 1e-9);
    }
  }
}

// Every interior point is a local extremum, far more than the layers allowed. Returning at all is
// part of the check; requests below 2 must give exactly two layers.
TEST_F(StartModel, WavyCurveWithTooFewLayersStillEnds) {
  arofdoubleM depths, rhoa;
  for (int i = 0; i < 30; ++i) {
    depths.push_back(10.0 * (i + 1));
    rhoa.push_back(i % 2 ? 100.0 : 10.0);
  }
  for (int layers : {-3, 0, 1, 2, 3}) {
    StationData s = CurveStation(depths, rhoa);
    AutoStartModel(s, 0, 0, 0, layers, 1.5, 1.4);
    EXPECT_GE(s.Params[0].size(), 2u);
    EXPECT_LE(s.Params[0].size(), static_cast<size_t>(std::max(layers, 2)));
  }
}

TEST_F(StartModel, KnownTopLayerIsKeptFixedOnTop) {
  StationData s = CurveStation({}, {});
  s.TopLayer = {5, 100};
  AutoStartModel(s, 1, 0, 0, 4, 1.5, 1.4);
  ASSERT_EQ(s.Params[0].size(), 5u);
  EXPECT_EQ(s.Thickness[0], 5);
  EXPECT_EQ(s.Params[0][0], 100);
  EXPECT_EQ(s.Params[1][0], 0);
  // All five parameter kinds are fixed in the top layer, including those inactive in this station.
  for (int k = 0; k < 5; ++k) EXPECT_TRUE(s.ParamFixed[k][0]);
  EXPECT_TRUE(s.ThicknessFixed[0]);
  EXPECT_EQ(s.Depth, (arofdoubleM{0, 5, 6, 7.5, 9.75}));
  // The user edits the known layer; a rebuild keeps the edit.
  s.Thickness[0] = 8;
  s.Params[0][0] = 40;
  AutoStartModel(s, 1, 0, 0, 4, 1.5, 1.4);
  // TopLayer still holds 5 and 100, so the edited row takes precedence over it, and no second top
  // layer is stacked.
  ASSERT_EQ(s.Params[0].size(), 5u);
  EXPECT_EQ(s.Thickness[0], 8);
  EXPECT_EQ(s.Params[0][0], 40);
}

TEST_F(StartModel, DefaultFixedSetsAndClearsLimits) {
  StationData s = CurveStation({}, {});
  DefaultFixed[1] = true;
  AutoStartModel(s, 1, 0, 0, 3, 1.5, 1.4);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_TRUE(s.ParamFixed[1][i]);
    EXPECT_EQ(s.ParamLimits[1][i], (Complex{s.Params[1][i], s.Params[1][i]}));
  }
  // A leftover range shows that rebuilding with the default unfixed clears old bounds as well as
  // the fixed flag.
  s.ParamRange[1][0] = {1, 2};
  DefaultFixed[1] = false;
  AutoStartModel(s, 1, 0, 0, 3, 1.5, 1.4);
  EXPECT_FALSE(s.ParamFixed[1][0]);
  EXPECT_EQ(s.ParamLimits[1][0], (Complex{0, 0}));
  EXPECT_EQ(s.ParamRange[1][0], (Complex{0, 0}));
}

}  // namespace

/*
 * Looks inside StationInversion and at the drivers around it. Two tests set Components and call
 * SetUp alone, then read the window, parameter and data lists before any iteration; another calls
 * Run and reads the damping it ends with. The last two use InvertOneStation and InvertStationRange
 * and judge the stations left in Project.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "inversion/inversion_drivers.h"
#include "inversion/station_inversion.h"
#include "inversion_fixture.h"

namespace {

using InversionSetUpTest = InversionTest;

TEST_F(InversionSetUpTest, TimeDomainListsAndFirstStationWindow) {
  MakeGrid(true);
  StationData s = MakeSounding(kThreeLayerTruth, true);
  s.Data[1][0][3] = 0.0;  // a zero signal cannot be taken on a log scale
  // Fixes the resistivity of layer 1, which therefore is missing from the parameters below.
  s.ParamFixed[0][1] = 1;
  Inversion15DEnabled = true;
  Inversion15DWeightPower = 1.0;
  Install(s, 3);
  std::mt19937_64 rng(1);
  StationInversion inv(Project, rng);
  inv.Components = {false, true};
  ASSERT_TRUE(inv.SetUp());
  // Station 0 is at the end of the line, so it has one neighbour; that one is listed first and the
  // station itself last.
  EXPECT_EQ(inv.Window, (std::vector<int>{1, 0}));
  // Own entries: resistivities of layers 0 and 2, thicknesses 0 and 1; the
  // neighbour copies the top layers (< 2).
  ASSERT_GE(inv.Params.size(), 4u);
  EXPECT_EQ(inv.Params[0].Layer, 0);
  EXPECT_EQ(inv.Params[1].Layer, 2);
  EXPECT_TRUE(inv.Params[0].NoNext);  // layers 0 and 2 are not neighbours
  // The neighbour adds three: the resistivity of layer 0 and thicknesses 0 and 1. Its layer 1
  // resistivity is fixed too, as the stations are copies.
  EXPECT_EQ(inv.Params.size(), 4u + 3u);
  size_t own = 0, neighbour = 0;
  for (const auto& d : inv.Data) {
    EXPECT_EQ(d.Kind, 1);
    EXPECT_NEAR(d.Scale, 0.01 * std::fabs(d.RawObserved), 1e-15);
    if (d.Station == 0) {
      ++own;
      EXPECT_DOUBLE_EQ(d.BaseWeight, 1.0);
    } else {
      ++neighbour;
      EXPECT_DOUBLE_EQ(d.BaseWeight, 0.5);
    }
  }
  // 25 gates less the zeroed one; the neighbour has the same gap.
  EXPECT_EQ(own, 24u);
  EXPECT_EQ(neighbour, 24u);
}

TEST_F(InversionSetUpTest, VisibleDataOnlyZeroesHiddenPoints) {
  MakeGrid(true);
  StationData s = MakeSounding(kThreeLayerTruth, true);
  Install(s);
  MenuChecks.InvertVisibleData = true;
  Project.ActiveModelChart = 0;
  WindowInputs.PointVisible[1] = {arofdoubleM(25, 1.0)};
  WindowInputs.PointVisible[1][0][5] = 0;
  std::mt19937_64 rng(1);
  StationInversion inv(Project, rng);
  inv.Components = {false, true};
  ASSERT_TRUE(inv.SetUp());
  // A hidden point stays in the list with weight 0, so channel 5 is still found here.
  for (const auto& d : inv.Data) EXPECT_EQ(d.BaseWeight, d.Channel == 5 ? 0.0 : 1.0) << d.Channel;
}

TEST_F(InversionSetUpTest, WithoutOptimizationTheDampingShrinksFromTheSecondIteration) {
  // From the second iteration on, n iterations leave 0.01 / 1.1^(n - 2): for n = 4 that is 0.01 /
  // 1.21.
  struct Case {
    int iterations;
    double alpha;
  } cases[] = {{1, 0.01}, {2, 0.01}, {3, 0.01 / 1.1}, {4, 0.01 / 1.21}};
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    MakeGrid(true);
    StationData s = MakeSounding(kThreeLayerTruth, true);
    // Near the truth, so that every step of the fixed damping lowers the
    // objective and is taken.
    SetModel(s, {{80, 12, 800}, {18, 45}});
    Install(s);
    Optimization = false;
    MaxIterations = c.iterations;
    // No relative error is small enough to end the run, so the iteration cap decides.
    MinRelativeError = 0;
    std::mt19937_64 rng(1);
    StationInversion inv(Project, rng);
    inv.Run({false, true});
    EXPECT_EQ(inv.Iteration, c.iterations);
    EXPECT_NEAR(inv.Alpha, c.alpha, 1e-15) << c.iterations;
    // The run shrinks its own Alpha and must leave the global setting alone.
    EXPECT_DOUBLE_EQ(SmoothingFactor, 0.01);
  }
}

TEST_F(InversionSetUpTest, DepthInversionKeepsBoundariesApartAndFits) {
  MakeGrid(true);
  StationData s = MakeSounding(kThreeLayerTruth, true);
  SetModel(s, {{50, 50, 50}, {15, 30}});
  InvertThicknesses = false;
  MaxIterations = 8;
  StationData& st = Install(s);
  StationForwardResponse(st, false, true, false);
  const double before = st.Misfit;
  InvertOneStation(st, st);
  EXPECT_LT(st.Misfit, before / 4);
  // Each boundary moved at most to the middle of the layers beside it, per iteration.
  EXPECT_GT(st.Depth[1], 0.0);
  EXPECT_GT(st.Depth[2], st.Depth[1]);
  EXPECT_LE(st.Depth[2], 3000.0);
  // Depths were inverted, so the thicknesses must have been brought into line with them.
  EXPECT_NEAR(st.Thickness[1], st.Depth[2] - st.Depth[1], 1e-9);
}

TEST_F(InversionSetUpTest, RangeStartModelPolicies) {
  // With nothing to invert each station keeps the start model it was given.
  struct Case {
    // Stations start with 1, 2 and 3. Policy 0 keeps them; policies 1 and 2 hand on the model of
    // the station the range starts from, so 0 to 2 gives 1, 1 and 2 to 0 gives 3, 3. A range of
    // station 1 alone changes nothing.
    int policy;
    int from, to;
    double rho1, rho2;  // first resistivity of stations 1 and 2 afterwards
  } cases[] = {{0, 0, 2, 2, 3}, {1, 0, 2, 1, 1}, {2, 0, 2, 1, 1}, {1, 1, 1, 2, 3}, {2, 2, 0, 3, 3}};
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    MakeGrid(true);
    StationData s = MakeSounding(kThreeLayerTruth, true);
    Install(s, 3);
    // Done after Install, which would otherwise make three equal stations and hide where a model
    // came from.
    for (int i = 0; i < 3; ++i) SetModel(Project.Profile.Stations[i], {{i + 1.0, 7, 8}, {10, 20}});
    DefaultInvert = {false, false, false, false, false, false};
    ProfileInversionStyle = c.policy;
    // These models fit badly, and the misfit alarm must not interfere with the range.
    ErrorAlarmLevel = 1e9;
    Project.CurrentStation = c.from;
    // The last argument is the direction: false for the case from 2 down to 0.
    InvertStationRange(c.from, c.to, c.to >= c.from);
    EXPECT_EQ(Project.Profile.Stations[1].Params[0][0], c.rho1) << c.policy << " " << c.from;
    EXPECT_EQ(Project.Profile.Stations[2].Params[0][0], c.rho2) << c.policy << " " << c.from;
    EXPECT_EQ(ProfileInversionStyle, c.policy);
    EXPECT_EQ(Project.CurrentStation, c.to);
  }
}

}  // namespace

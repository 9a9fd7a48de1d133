/*
 * Checks how layered models are averaged, first in depth and then along a profile. Resampling
 * spreads layer values over new depth intervals, weighted by thickness, on a logarithmic or linear
 * scale. Smoothing mixes the layers of neighbouring stations and leaves their depths alone.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/model_resampling.h"

namespace {

// Each value has its top in tops, while targets holds interval boundaries and so has one entry
// more than expected.
struct ResampleCase {
  const char* name;
  arofdoubleM values, tops, targets;
  bool log;
  arofdoubleM expected;
};

// For layers 10 and 30 thick, the linear mean is (10 * 10 + 30 * 1000) / 40 = 752.5; the
// logarithmic one averages the exponents, (10 * 1 + 30 * 3) / 40 = 2.5.
TEST(ModelResampling, Table) {
  const ResampleCase cases[] = {
      {"same boundaries give the source back",
       {10, 100, 1000},
       {0, 10, 30},
       {0, 10, 30, 45},
       true,
       {10, 100, 1000}},
      {"within 1e-5 counts as the same",
       {10, 100, 1000},
       {0, 10, 30},
       {0, 10.000001, 29.999999, 45},
       false,
       {10, 100, 1000}},
      {"two layers 10 and 30 thick, geometric", {10, 1000}, {0, 10}, {0, 40}, true, {std::pow(10.0, 2.5)}},
      {"two layers 10 and 30 thick, arithmetic", {10, 1000}, {0, 10}, {0, 40}, false, {752.5}},
      {"10 over 1000 down to 20", {10, 1000}, {0, 10}, {0, 20}, true, {100}},
      {"a target split inside a layer", {10, 1000}, {0, 10}, {0, 5, 10, 20}, false, {10, 10, 1000}},
      {"single layer, degenerate interval", {50}, {0}, {0, 0}, true, {50}},
      {"pieces below the last target go to the deepest interval",
       {10, 1000},
       {0, 30},
       {0, 10, 20},
       false,
       {10, 10}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A copy, because the call may move the targets onto source boundaries.
    arofdoubleM targets = c.targets, result;
    ResampleLayered(c.values, c.tops, targets, result, c.log, 1e-5);
    ASSERT_EQ(result.size(), c.expected.size());
    for (size_t k = 0; k < result.size(); ++k) EXPECT_NEAR(result[k], c.expected[k], 1e-9 * c.expected[k]);
  }
}

TEST(ModelResampling, SnapsTheCallersTargets) {
  arofdoubleM targets = {0, 10.000001, 40}, result;
  ResampleModel({10, 1000}, {0, 10}, targets, result);
  EXPECT_EQ(targets[1], 10.0);
  EXPECT_EQ(FindDepthIndex(targets, MissingValue), -1);
  // 0.000009 off still matches a depth, 0.0001 off does not.
  EXPECT_EQ(FindDepthIndex(targets, 40.000009), 2);
  EXPECT_EQ(FindDepthIndex(targets, 40.0001), -1);
}

StationData Layered(double rho, double position) {
  StationData s;
  s.Position = position;
  s.Depth = {5, 15};
  s.Thickness = {10};
  s.Params[0] = {rho, rho};
  s.Params[1] = {1, 3};
  s.ParamActive = {true, true, false, false, false};
  return s;
}

TEST(ModelResampling, SmoothingAveragesWithTheNeighbours) {
  po P;
  P.Profile.Lines.resize(1);
  P.Profile.Stations = arStationData{Layered(10, 0)};
  SmoothStationModels(P);
  EXPECT_NEAR(P.Profile.Stations[0].Params[0][1], 10.0, 1e-12);

  // Both stations must reach sqrt(10 * 1000) = 100, so the means come from the values before
  // smoothing; reusing the first result would give the second station about 316. The linear
  // parameter gives (3 + 7) / 2 = 5 in the lower layer.
  P.Profile.Stations = arStationData{Layered(10, 0), Layered(1000, 1)};
  P.Profile.Stations[1].Params[1] = {5, 7};
  SmoothStationModels(P);
  for (int i = 0; i < 2; ++i) {
    EXPECT_NEAR(P.Profile.Stations[i].Params[0][0], 100.0, 1e-9);
    EXPECT_NEAR(P.Profile.Stations[i].Params[1][1], 5.0, 1e-12);  // linear kind
    EXPECT_EQ(P.Profile.Stations[i].Depth, (arofdoubleM{5, 15}));
  }
}

}  // namespace

/*
 * Checks how start models for a line of stations are made from a table of horizon depths or from
 * boundary polylines, and the resampling and smoothing of layer values along the way. Line builds
 * the same three stations for the file and polyline tests, and LoadBoundariesFile or
 * ModelFromBoundaries then changes them in place. Resistivities are averaged as logarithms
 * weighted by thickness, which is where the powers of ten in the expected values come from.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/globals.h"
#include "core/settings.h"
#include "core/temp_folder.h"
#include "inversion/boundary_start_model.h"

namespace {

// The resistivities 10, 100 and 1000 have the logarithms 1, 2 and 3, which keeps the expected
// means easy to work out. The last layer has a top at 30 m but no thickness.
StationData Layered(double position, double x) {
  StationData s;
  s.Position = position;
  s.X = x;
  s.Y = 0;
  s.TopDepth = 0;
  s.Depth = {0, 10, 30};
  s.Thickness = {10, 20};
  s.Params[0] = {10, 100, 1000};
  for (int k = 1; k < 5; ++k) s.Params[k] = {0.5, 0.5, 0.5};
  s.ParamActive = {true, false, false, false, false};
  return s;
}

// Position and X differ by 5000, so a test can tell which of the two a file row was matched by.
// The settings are global and are reset first.
po Line() {
  ResetSettingsToDefaults();
  po P;
  P.Profile.Lines.resize(1);
  P.Profile.Stations = arStationData{Layered(0, 5000), Layered(100, 5100), Layered(200, 5200)};
  return P;
}

TEST(BoundaryStartModel, ResampleLayerValuesWithLogMean) {
  arofdoubleM r;
  // The logarithms 1 and 3 over 10 m each average to 2, hence 100; an arithmetic mean would give
  // 505.
  ResampleLayerValues({10, 1000}, {0, 10, 20}, {0, 20}, r, true);
  ASSERT_EQ(r.size(), 1u);
  EXPECT_NEAR(r[0], 100.0, 1e-9);
}

TEST(BoundaryStartModel, SmoothingSkipsNeighboursOfAnotherLength) {
  ararofdoubleM r;
  SmoothProfilesAlongLine({{1, 1}, {4, 4, 4}, {16, 16}}, true, r);
  EXPECT_EQ(r[1], (arofdoubleM{4, 4, 4}));
  EXPECT_NEAR(r[0][0], 1.0, 1e-12);
  // The middle value is the plain mean, (1 + 4 + 16) / 3 = 7. At the ends the station's own value
  // counts twice: (1 + 1 + 4) / 3 = 2 and (4 + 16 + 16) / 3 = 12.
  SmoothProfilesAlongLine({{1}, {4}, {16}}, false, r);
  EXPECT_EQ(r, (ararofdoubleM{{2}, {7}, {12}}));
}

struct FileCase {
  const char* name;
  const char* text;
  arofdoubleM depthsOfStation1;  // empty: unchanged
};

TEST(BoundaryStartModel, FileTable) {
  // In the second case the row with x = 100 equals station 1's Position; matching by position
  // would wrongly give that station the depths 0, 1 and 2.
  const FileCase cases[] = {
      {"by position without a y column", "X name hor1 hor2 hor3\n95 a 0 10 25\n210 b 5 7 9\n", {0, 10, 25}},
      {"by map distance with a y column", "x y hor1 hor2 hor3\n5101 0 0 10 25\n100 0 0 1 2\n", {0, 10, 25}},
      {"point lines of three numbers are ignored", "x y hor1 hor2 hor3\n0 10 25\n", {}},
      {"no horizon header", "x y depth1 depth2 depth3\n5101 0 0 10 25\n", {}},
      {"no x column", "pos y hor1 hor2 hor3\n5101 0 0 10 25\n", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder tmp;
    tmp.Write("b.txt", c.text);
    po P = Line();
    LoadBoundariesFile(tmp.File("b.txt"), P);
    const StationData& s = P.Profile.Stations[1];
    if (c.depthsOfStation1.empty()) {
      EXPECT_EQ(s.Depth, (arofdoubleM{0, 10, 30}));
    } else {
      EXPECT_EQ(s.Depth, c.depthsOfStation1);
      // The thicknesses must follow the new tops, 10 - 0 and 25 - 10, and a response calculated
      // for the old depths no longer counts.
      EXPECT_EQ(s.Thickness, (arofdoubleM{10, 15}));
      EXPECT_FALSE(s.ResponseValid);
    }
  }
}

TEST(BoundaryStartModel, CurrentGeometryAveragesWithinUnits) {
  po P = Line();
  // A boundary at depth 15 over station 0 only.
  ASSERT_TRUE(ModelFromBoundaries(2, false, {{{-50, 15}, {50, 15}}}, P));
  const auto& st = P.Profile.Stations;
  // Station 2 has no cut: every layer gets the whole model's log mean.
  for (double v : st[2].Params[0]) EXPECT_NEAR(v, std::pow(10.0, 2.2), 1e-9);
  // Mode 2 keeps the layer tops and changes the resistivities. The mean counts the last layer as
  // 20 m thick, down to 50 m: (1 x 10 + 2 x 20 + 3 x 20) / 50 = 2.2.
  EXPECT_EQ(st[2].Depth, (arofdoubleM{0, 10, 30}));
  // Station 0: units 0..15 and 15..50.
  EXPECT_NEAR(st[0].Params[0][0], std::pow(10.0, 4.0 / 3.0), 1e-9);
  // Below the cut lie 15 m of the second layer and 20 m of the third: (2 x 15 + 3 x 20) / 35.
  // Above it, 10 m and 5 m give (1 x 10 + 2 x 5) / 15 = 4/3.
  EXPECT_NEAR(st[0].Params[0][2], std::pow(10.0, 90.0 / 35.0), 1e-9);
  EXPECT_EQ(st[0].Params[1], (arofdoubleM{0.5, 0.5, 0.5}));
  EXPECT_FALSE(ModelFromBoundaries(2, false, {}, P));
}

// Mode 0 takes the cuts themselves as layer tops. The cuts at 15 and 15.3 m would leave a layer of
// 0.3 m, so the lower one is dropped and two layers remain.
TEST(BoundaryStartModel, BoundariesGeometryKeepsOnlyTheUpperOfCloseCuts) {
  po P = Line();
  ASSERT_TRUE(ModelFromBoundaries(0, false, {{{-50, 15}, {250, 15}}, {{-50, 15.3}, {250, 15.3}}}, P));
  for (const auto& s : P.Profile.Stations) {
    EXPECT_EQ(s.Depth, (arofdoubleM{0, 15}));
    ASSERT_EQ(s.Params[0].size(), 2u);
    EXPECT_NEAR(s.Params[0][0], std::pow(10.0, 4.0 / 3.0), 1e-9);
  }
}

TEST(BoundaryStartModel, EndStationsExtrapolateAPolylineStoppingBeforeThem) {
  po P = Line();
  // The boundary stops at 150, between the last two stations.
  ASSERT_TRUE(ModelFromBoundaries(0, false, {{{50, 10}, {150, 20}}}, P));
  // The polyline falls 10 m over 100 m of line, so 50 m past its end the depth is 20 + 5 = 25.
  EXPECT_EQ(P.Profile.Stations[2].Depth, (arofdoubleM{0, 25}));
  EXPECT_EQ(P.Profile.Stations[1].Depth, (arofdoubleM{0, 15}));
  // The first station takes the nearest end (mode 0), extrapolated: depth 5.
  EXPECT_EQ(P.Profile.Stations[0].Depth, (arofdoubleM{0, 5}));
}

}  // namespace

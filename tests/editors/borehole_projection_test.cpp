#include "editors/borehole_projection.h"

#include <gtest/gtest.h>

#include "core/missing_value.h"
#include "core/temp_folder.h"
#include "editors/borehole_file.h"

namespace {

// Two parallel east-west lines, 100 m apart, each with two stations whose
// positions start at 50 (the stations' own frame along the line).
ProfileData TwoLines() {
  ProfileData p;
  for (int k = 0; k < 4; ++k) {
    StationData s;
    s.X = (k % 2) * 200;
    s.Y = (k / 2) * 100;
    s.Position = 50 + (k % 2) * 200;
    p.AllStations.vec().push_back(s);
  }
  for (int l = 0; l < 2; ++l) {
    linedata line;
    line.Trace = {{0, l * 100.0}, {200, l * 100.0}};
    line.StationIndices = {2 * l, 2 * l + 1};
    p.Lines.push_back(line);
  }
  return p;
}

carotagedata At(double x, double y) {
  carotagedata b;
  b.X = x;
  b.Y = y;
  return b;
}

TEST(BoreholeProjection, PolylineGeometry) {
  const arofcomplexM bend = {{0, 0}, {100, 0}, {100, 100}};
  double d = 0, c = 0;
  ProjectPointOnPolyline(bend, 50, 10, d, c);
  EXPECT_DOUBLE_EQ(d, 10);
  EXPECT_DOUBLE_EQ(c, 50);
  // Before the first vertex: negative chainage along the extended first segment.
  ProjectPointOnPolyline(bend, -30, 5, d, c);
  EXPECT_DOUBLE_EQ(c, -30);
  // Beyond the last vertex: along the extended last segment.
  ProjectPointOnPolyline(bend, 90, 150, d, c);
  EXPECT_DOUBLE_EQ(c, 250);
  // Outside a sharp bend the foot misses both segments: the nearest vertex.
  const arofcomplexM sharp = {{0, 0}, {100, 0}, {0, 10}, {-50, 15}};
  ProjectPointOnPolyline(sharp, 150, -20, d, c);
  EXPECT_DOUBLE_EQ(c, 100);
  Complex p;
  PointAtChainage(bend, 150, p);
  EXPECT_NEAR(p.Re, 100, 1e-9);
  EXPECT_NEAR(p.Im, 50, 1e-9);
}

TEST(BoreholeProjection, CoordinatesChooseTheNearestLineInTheStationsFrame) {
  const ProfileData p = TwoLines();
  arcar b = {At(120, 20), At(30, 90), At(60, 50)};
  ProjectBoreholeOnLines(b, p);
  EXPECT_EQ(b[0].LineIndex, 0);
  EXPECT_DOUBLE_EQ(b[0].Position, 170);  // chainage 120 + first station at 50
  EXPECT_EQ(b[1].LineIndex, 1);
  EXPECT_DOUBLE_EQ(b[1].Position, 80);
  EXPECT_EQ(b[2].LineIndex, 0);  // halfway: the first line
}

TEST(BoreholeProjection, BoreholesAtOnePointAreNotProjectedByCoordinates) {
  ProfileData p = TwoLines();
  p.CurrentLine = 1;
  arcar b = {At(10, 10), At(10, 10)};
  b[0].Position = 25;
  b[0].LineIndex = b[1].LineIndex = -1;
  ProjectBoreholeOnLines(b, p);
  // Placed by position along the current line instead.
  EXPECT_EQ(b[0].LineIndex, 1);
  EXPECT_DOUBLE_EQ(b[0].X, 25);
  EXPECT_DOUBLE_EQ(b[0].Y, 100);
}

TEST(BoreholeProjection, LayerFormsRoundTrip) {
  carotagedata b;
  b.Kind = 2;
  b.Depth = {5, 12, 30};
  b.LayerColor = {1, 2, 3};
  b.LayerPattern = {0, 4, 9};
  b.LayerText = {"sand", "clay", ""};
  BoreholeToSectionForm(b);
  ASSERT_EQ(b.LogPoints.size(), 6u);
  EXPECT_EQ(b.LogPoints[2].Re, 5);
  EXPECT_EQ(b.LayerColor, (arofintM{1, 1, 2, 2, 3, 3}));
  BoreholeToEditorForm(b);
  EXPECT_EQ(b.Depth, (arofdoubleM{5, 12, 30}));
  EXPECT_EQ(b.Thickness, (arofdoubleM{5, 7, 18}));
  EXPECT_EQ(b.LayerPattern, (arofintM{0, 4, 9}));
  EXPECT_EQ(b.LayerText, (arofstrM{"sand", "clay", ""}));
}

TEST(BoreholeProjection, Mod1dSoundingsBecomeLayeredBoreholes) {
  TempFolder tmp;
  tmp.Write("m.mod1d",
            "units km\r\nsounding_number 2\r\ntitle a\r\nline_pos 0.1\r\nsta_xyz 1 2 0\r\n"
            "par_rho 100 10 1000\r\npar_eta 1 2 3\r\npar_rho_range 1 2\r\npar_thick 0.01 0.02\r\n"
            "title b\r\npar_rho 5\r\npar_eta 7\r\npar_thick\r\nline_pos 0.3\r\n"
            "title c (no position)\r\npar_rho 5\r\npar_thick\r\n");
  ProfileData p;  // no lines, no stations: nothing to project on
  arcar list;
  arofstrM offered;
  ASSERT_TRUE(LoadBoreholesFromMod1D(
      tmp.File("m.mod1d"), list, p,
      [&](const arofstrM& o) {
        offered = o;
        return 1;  // eta
      }));
  EXPECT_EQ(offered, (arofstrM{"rho", "eta"}));
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].Kind, 3);
  EXPECT_EQ(list[0].DataIndex, 1);
  EXPECT_FALSE(list[0].LogScale);
  EXPECT_DOUBLE_EQ(list[0].Position, 100);
  EXPECT_DOUBLE_EQ(list[0].X, 1000);
  ASSERT_EQ(list[0].LogPoints.size(), 6u);
  EXPECT_DOUBLE_EQ(list[0].LogPoints[1].Re, 10);  // km depths, values as they are
  EXPECT_DOUBLE_EQ(list[0].LogPoints[3].Re, 30);
  EXPECT_DOUBLE_EQ(list[0].LogPoints[5].Re, 33);  // last bottom = 1.1 x its top
  EXPECT_DOUBLE_EQ(list[0].LogPoints[4].Im, 3);
  EXPECT_EQ(list[0].Depth, (arofdoubleM{10, 30, 33}));
  // A single layer has zero thickness.
  EXPECT_DOUBLE_EQ(list[1].LogPoints[1].Re, 0);
  EXPECT_EQ(list[1].X, MissingValue);
}

}  // namespace

#include "editors/borehole_layers.h"

namespace {

TEST(BoreholeLayers, InsertDeleteAndMoveBottoms) {
  carotagedata b = NewColumn(0, 10);
  b.Thickness = {1, 2, 3, 4, 5};
  b.LayerColor = {10, 20, 30, 40, 50};
  b.LayerPattern = {0, 1, 2, 3, 4};
  b.LayerText = {"a", "b", "c", "d", "e"};
  LayerDepthsFromThicknesses(b);
  InsertLayer(b, 1);  // after the second layer
  EXPECT_EQ(b.Thickness, (arofdoubleM{1, 2, 0, 3, 4, 5}));
  EXPECT_EQ(b.LayerColor[2], 20);
  EXPECT_EQ(b.LayerPattern[2], 1);
  EXPECT_EQ(b.LayerText, (arofstrM{"a", "b", "", "c", "d", "e"}));
  EXPECT_EQ(b.Depth.back(), 15);
  EXPECT_FALSE(SetLayerDepth(b, 3, 3));  // equal to the bottom above
  EXPECT_TRUE(SetLayerDepth(b, 3, 5));
  EXPECT_EQ(b.Thickness[3], 2);
  DeleteLayer(b, 3);
  EXPECT_EQ(b.LayerText, (arofstrM{"a", "b", "", "d", "e"}));
  EXPECT_EQ(b.Depth, (arofdoubleM{1, 3, 3, 8, 13}));
  carotagedata one = NewColumn(0, 0);
  DeleteLayer(one, 0);
  EXPECT_EQ(one.Thickness.size(), 1u);
}

}  // namespace

#include <gtest/gtest.h>

#include <cmath>

#include "fence/fence_scene.h"
#include "fence_fixture.h"

TEST(PointAlongTrace, WalksTheSegmentsByLength) {
  // An L of lengths 30 and 10: total 40.
  const arofcomplexM trace = {{0, 0}, {30, 0}, {30, 10}};
  struct Case {
    double t, x, y;
  } cases[] = {{0.0, 0, 0}, {0.5, 20, 0}, {0.75, 30, 0}, {0.875, 30, 5}, {1.0, 30, 10},
               {1.5, 30, 30},  // past the end: along the last segment
               {-0.25, -10, 0}};
  for (const Case& c : cases) {
    const Complex p = PointAlongTrace(trace, c.t);
    EXPECT_NEAR(p.Re, c.x, 1e-9) << c.t;
    EXPECT_NEAR(p.Im, c.y, 1e-9) << c.t;
  }
  EXPECT_EQ(PointAlongTrace({{5, 6}}, 0.5), (Complex{5, 6}));
  EXPECT_EQ(PointAlongTrace({{5, 6}, {5, 6}}, 0.5), (Complex{5, 6}));
}

TEST(StepProfile, LayerMiddlesAndBoundaryMeans) {
  const arofcomplexM p = BuildStepProfile({0, 10, 30}, {100, 10, 1000});
  const arofcomplexM expected = {{0, 100}, {5, 100}, {10, 55}, {20, 10}, {30, 505}, {40, 1000}};
  ASSERT_EQ(p.size(), expected.size());
  for (size_t i = 0; i < p.size(); ++i) {
    EXPECT_DOUBLE_EQ(p[i].Re, expected[i].Re) << i;
    EXPECT_DOUBLE_EQ(p[i].Im, expected[i].Im) << i;
  }
}

TEST(Ribbons, LevelsOfTwoColumnsMergeWithinOnePercent) {
  FenceScene scene;
  scene.LogScale[0] = 0;
  fdata row;
  row.Kind = 1;
  row.Columns = {MakeColumn(0, 0, 0, 0, {0, 10, 30}, {100, 10, 1000}),
                 MakeColumn(50, 50, 0, 0, {0, 10.05, 40}, {100, 10, 1000})};
  AddRow(scene, row);
  const fdata& r = scene.Rows[1];
  // Depths of a: 0 10 30; of b: 0, 10.05 (within 1 % of 10: merged), 40;
  // middles of a: 5 20; of b: 5.025 (merged), 25.025; sorted, then 1.1 x 40.
  const arofdoubleM levels = {0, 5, 10, 20, 25.025, 30, 40, 44};
  ASSERT_EQ(r.Cells.size(), levels.size() - 1);
  for (size_t i = 0; i + 1 < levels.size(); ++i) {
    // Column a is clipped at 1.1 x 30 = 33.
    EXPECT_DOUBLE_EQ(r.Points[r.Cells[i][0]].Z, std::min(levels[i], 33.0)) << i;
    EXPECT_DOUBLE_EQ(r.Points[r.Cells[i][1]].Z, std::min(levels[i], 44.0)) << i;
  }
  // Linear values at the layer middle and on a boundary.
  EXPECT_DOUBLE_EQ(r.Points[r.Cells[1][0]].Value, 100.0);  // depth 5 of column a
  EXPECT_DOUBLE_EQ(r.Points[r.Cells[2][0]].Value, 55.0);   // depth 10: the mean
  // The ribbon is the only pair: corners at its four outer points.
  EXPECT_DOUBLE_EQ(r.Corners[0].X, 0.0);
  EXPECT_DOUBLE_EQ(r.Corners[1].X, 50.0);
  EXPECT_DOUBLE_EQ(r.Corners[2].Z, 44.0);
  EXPECT_DOUBLE_EQ(r.Corners[3].Z, 33.0);
}

TEST(Ribbons, MaximalDepthCollapsesLevelsAndAddsOneClosingLevel) {
  FenceScene scene;
  scene.MaxDepthText = "50";
  fdata row;
  row.Kind = 1;
  row.Columns = {MakeColumn(0, 0, 0, 0, {0, 100, 200}, {10, 20, 30}),
                 MakeColumn(10, 10, 0, 0, {0, 100, 200}, {10, 20, 30})};
  AddRow(scene, row);
  const fdata& r = scene.Rows[1];
  // Levels 0, 50 (everything deeper collapses) and 55.
  ASSERT_EQ(r.Cells.size(), 2u);
  EXPECT_DOUBLE_EQ(r.Points[r.Cells[1][0]].Z, 50.0);
  EXPECT_DOUBLE_EQ(r.Points[r.Cells[1][3]].Z, 55.0);
}

TEST(Ribbons, TopographyStationsAndMissingParameters) {
  FenceScene scene;
  // Columns on one Y with X equal to their positions: placed along the trace.
  fdata along = MakeLine(0, 0, 10, 3, 5, 10, 100, 120);
  along.Trace = {{1000, 2000}, {1000, 2020}};
  AddRow(scene, along);
  EXPECT_EQ(scene.Rows[1].OwnCoordinates, 0);
  EXPECT_DOUBLE_EQ(scene.Rows[1].Points[0].X, 1000.0);
  EXPECT_DOUBLE_EQ(scene.Rows[1].Points[0].Y, 2000.0);
  // Elevation 120: the top lies at Z = -120, 5 m below at Z = -115.
  EXPECT_DOUBLE_EQ(scene.Rows[1].Points[0].Z, -120.0);
  EXPECT_DOUBLE_EQ(scene.Rows[1].Points[0].SurfaceZ, -120.0);
  // One station off the line switches the row to the stations' own coordinates.
  fdata own = MakeLine(0, 0, 10, 3, 5, 10, 100);
  own.Columns[2].Y = 7;
  AddRow(scene, own);
  EXPECT_EQ(scene.Rows[2].OwnCoordinates, 1);
  // Without topography the depths are used as they are.
  scene.WithoutTopography = true;
  scene.BuildRowGeometry(1);
  EXPECT_DOUBLE_EQ(scene.Rows[1].Points[0].Z, 0.0);
  // A single column makes no ribbon; a row without the parameter keeps no cells.
  AddRow(scene, MakeLine(0, 0, 10, 1, 5, 10, 100));
  EXPECT_TRUE(scene.Rows[3].Cells.empty());
  scene.CurrentParam = 1;
  scene.BuildRowGeometry(1);
  EXPECT_TRUE(scene.Rows[1].Cells.empty());
  EXPECT_EQ(scene.Rows[1].ParamHigh, 0);
}

TEST(SectionPanel, FlatAndFlattenedBottoms) {
  FenceScene scene;
  fdata row;
  row.Kind = 0;
  row.NodeX = {0, 10, 20};
  row.NodeDepth = {0, 5, 15};
  row.Values = {{{10, 1000}, {100, 100}}};
  AddRow(scene, row);
  const fdata& flat = scene.Rows[1];
  ASSERT_EQ(flat.Points.size(), 9u);
  ASSERT_EQ(flat.Cells.size(), 4u);
  // No relief: Z is the node depth; the trace runs along X at Y = 0.
  EXPECT_DOUBLE_EQ(flat.Points[1 * 3 + 2].Z, 15.0);
  EXPECT_DOUBLE_EQ(flat.Points[2 * 3].X, 20.0);
  // Node (1, 1) averages cells 10, 1000, 100, 100 geometrically (resistivity).
  EXPECT_NEAR(flat.Points[1 * 3 + 1].Value, std::pow(10.0 * 1000 * 100 * 100, 0.25), 1e-9);
  EXPECT_EQ(flat.Cells[1], (arofintM{1, 4, 5, 2}));

  fdata relief = row;
  relief.Topography = {{0, -100}, {20, -80}};  // elevations 100 and 80: Z -100 .. -80
  relief.BottomFlattening = 1.0;
  AddRow(scene, relief);
  const fdata& r = scene.Rows[2];
  EXPECT_DOUBLE_EQ(r.TopZ, -80.0);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(r.Points[i * 3 + 2].Z, -80.0 + 15.0, 1e-9) << i;
  scene.Rows[2].BottomFlattening = 0.0;
  scene.BuildRowGeometry(2);
  EXPECT_NEAR(scene.Rows[2].Points[0 * 3 + 2].Z, -100.0 + 15.0, 1e-9);
}

TEST(Bounds, AThinFenceIsWidened) {
  FenceScene scene;
  fdata row = MakeLine(0, 0, 10, 3, 5, 10, 100);
  row.Trace = {{500, 0}, {500, 1000}};
  AddRow(scene, row);
  scene.ComputeBounds();
  EXPECT_DOUBLE_EQ(scene.XMin, 400.0);
  EXPECT_DOUBLE_EQ(scene.XMax, 600.0);
  EXPECT_DOUBLE_EQ(scene.YMin, 0.0);
  EXPECT_DOUBLE_EQ(scene.YMax, 1000.0);
  EXPECT_DOUBLE_EQ(scene.ZMin, 0.0);
  EXPECT_DOUBLE_EQ(scene.ZMax, 5.5);
}

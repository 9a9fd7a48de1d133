/*
 * Checks the line editor on stations whose order along each line can be worked out by hand. The
 * fixture starts with twelve points and an empty list of lines; the tests pass that list to the
 * editing calls, then read stations and positions from it, and the selection, drawing state and
 * traces from the editor. One test instead hands an editor to the data installation and reads the
 * result from the project. The last part compares HasNearDuplicatePoints with a plain check of
 * every pair, on chosen points and on random ones.
 */
#include "maps/survey_lines_editor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "core/project_image.h"
#include "core/project_state.h"
#include "core/utm.h"

namespace {

// Two east-west lines 200 m apart, stations numbered alternately on them.
ar3 TwoLinePoints() {
  ar3 pts;
  for (int i = 0; i < 6; ++i) {
    // The inner loop puts pts[2i] at (50i, 0) and pts[2i + 1] at (50i, 200), so even indices lie
    // on one line and odd ones on the other. The station indices expected in the tests rest on
    // this order.
    for (double y : {0.0, 200.0}) {
      p3 p;
      p.Name = "s";
      p.Name += std::to_string(pts.size());
      p.X = 50.0 * i;
      p.Y = y;
      pts.push_back(p);
    }
  }
  return pts;
}

class SurveyLinesEditorTest : public ::testing::Test {
 protected:
  void SetUp() override { ed.Points = TwoLinePoints(); }
  SurveyLinesEditor ed;
  alinedata lines;
};

TEST_F(SurveyLinesEditorTest, CreateLinesAutoNamesAndFillsEachLine) {
  ed.CreateLinesAuto(lines);
  ASSERT_EQ(lines.size(), 2u);
  ASSERT_EQ(ed.Traces.size(), 2u);
  EXPECT_EQ(lines[0].Name, "1");
  EXPECT_EQ(lines[1].Name, "2");
  EXPECT_EQ(lines[0].StationIndices, (arofintM{0, 2, 4, 6, 8, 10}));
  EXPECT_EQ(lines[1].StationIndices, (arofintM{1, 3, 5, 7, 9, 11}));
  EXPECT_EQ(lines[0].Positions, (arofdoubleM{0, 50, 100, 150, 200, 250}));
  // A line's trace is held both in the list and in the editor, and the two copies must agree.
  EXPECT_EQ(lines[1].Trace, ed.Traces[1]);
  EXPECT_FALSE(ed.Drawing);
}

TEST_F(SurveyLinesEditorTest, ALineDrawnWithOneClickAndClosedByARightClickHasTwoNodes) {
  ed.ToggleAddLine(lines);  // a new line, every station selected
  ASSERT_TRUE(ed.Drawing);
  EXPECT_EQ(ed.SelectedCount(), 12);
  // Only selected stations go to the line when it is closed, so the selection is cut to the odd
  // indices first.
  for (p3& p : ed.Points) p.Selected = p.Y == 200.0;
  ed.AddNode(lines, {-10, 200}, false);
  ed.AddNode(lines, {300, 200}, true);
  EXPECT_FALSE(ed.Drawing);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].Trace, (arofcomplexM{{-10, 200}, {300, 200}}));
  EXPECT_EQ(lines[0].StationIndices, (arofintM{1, 3, 5, 7, 9, 11}));
  // Chainage starts at the first node, x = -10, not at the first station: the station at x = 0
  // gets 10 and the one at x = 250 gets 260.
  EXPECT_EQ(lines[0].Positions, (arofdoubleM{10, 60, 110, 160, 210, 260}));
  EXPECT_TRUE(ed.CanClose(lines));
}

TEST_F(SurveyLinesEditorTest, RemovingTheOnlyLineLeavesTheEditorDrawingWithEveryStationSelected) {
  ed.CreateLinesAuto(lines);
  ed.RemoveLine(lines, 1);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].Name, "1");
  // Clearing the selection first means that the count of 12 below can only come from the removal.
  for (p3& p : ed.Points) p.Selected = false;
  ed.RemoveLine(lines, 0);
  EXPECT_TRUE(ed.Drawing);
  EXPECT_EQ(ed.SelectedCount(), 12);
  EXPECT_FALSE(ed.CanClose(lines));
  // Without a station on any line the editor cannot finish.
  EXPECT_FALSE(ed.Finish(lines));
}

TEST_F(SurveyLinesEditorTest, FinishDropsLinesWithoutStations) {
  ed.CreateLinesAuto(lines);
  ed.ToggleAddLine(lines);  // a third line, never drawn
  // The second toggle adds no fourth line; the empty third one stays in the list until Finish.
  ed.ToggleAddLine(lines);
  ASSERT_EQ(lines.size(), 3u);
  ed.SetActiveLine(lines, 0);
  EXPECT_TRUE(ed.Finish(lines));
  EXPECT_EQ(lines.size(), 2u);
  EXPECT_EQ(ed.Traces.size(), 2u);
}

TEST_F(SurveyLinesEditorTest, CorridorSelectsOneLineAndInvertingReversesChainage) {
  ed.CreateLinesAuto(lines);
  ed.SetActiveLine(lines, 1);
  // The lines are 200 m apart, so a corridor of 20 m around the active one cannot reach the
  // stations of the other.
  ed.SelectInCorridor(lines, 20.0);
  EXPECT_EQ(lines[1].StationIndices, (arofintM{1, 3, 5, 7, 9, 11}));
  ed.InvertLine(lines);
  // Chainage now counts from the other end of the 250 m line: 0 becomes 250, 50 becomes 200.
  EXPECT_EQ(lines[1].Positions, (arofdoubleM{250, 200, 150, 100, 50, 0}));
}

TEST_F(SurveyLinesEditorTest, CursorSweepOrdersStationsAlongTheSweep) {
  ed.ToggleAddLine(lines);
  ed.SelectorMode = 1;
  ed.ResetSweepMembership();
  EXPECT_FALSE(ed.SweepBegin({0, 0}, {}));  // nothing under the cursor: cancelled
  ASSERT_TRUE(ed.SweepBegin({260, 0}, {10}));
  // Stations 8 and 6 lie at x = 200 and x = 150. They are passed in the order the cursor meets
  // them coming from x = 260, and the line must keep that order rather than sort by index.
  ed.SweepMove({140, 0}, {8, 6});
  ed.SweepEnd(lines, {0, 0});
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].StationIndices, (arofintM{10, 8, 6}));
  // The nodes are the stations' own places, not the cursor's: the sweep began at x = 260 but the
  // trace starts at 250. The end point (0, 0) adds neither a node nor station 0, which lies there.
  EXPECT_EQ(ed.Traces[0], (arofcomplexM{{250, 0}, {200, 0}, {150, 0}}));
  EXPECT_EQ(ed.SelectedCount(), 3);
}

TEST_F(SurveyLinesEditorTest, GeographicCoordinatesBecomeUtm) {
  ed.Points.resize(2);
  ed.Points[0].X = 55.1;  // latitude
  ed.Points[0].Y = 39.5;  // longitude
  ed.Points[1].X = -33.9;
  ed.Points[1].Y = 18.4;
  // With false the call refuses and must leave the coordinates as they were.
  EXPECT_FALSE(ed.TransformToUtm(lines, false));
  EXPECT_EQ(ed.Points[0].X, 55.1);
  ASSERT_TRUE(ed.TransformToUtm(lines, true));
  // Longitude 39.5 lies in zone 37, whose central meridian is 39, hence an easting a little above
  // 500000. The second point, at longitude 18.4 in the south, is in zone 34, and the sign of
  // UtmZone marks the hemisphere.
  EXPECT_NEAR(ed.Points[0].X, 531904.5298, 0.01);
  EXPECT_NEAR(ed.Points[0].Y, 6106033.5874, 0.01);
  EXPECT_EQ(UtmZone, -34);  // the last point's zone
  // UtmZone outlives the fixture, so it is set back for the tests that follow.
  UtmZone = 0;
}

// The data installation with the headless editor: the interleaved stations of
// two lines become two lines, each in order along its trace.
TEST(SurveyLinesInstall, ImportedStationsOfTwoLinesBecomeTwoLines) {
  SurveyLinesEditor ed;
  InstallSurveyLines(&ed);
  po P;
  for (const p3& p : TwoLinePoints()) {
    StationData s;
    s.Title = p.Name;
    s.X = p.X;
    s.Y = p.Y;
    P.Profile.Stations.push_back(s);
  }
  ReplaceProject = true;
  SetupLinesAndTimeWindow(false, P);
  ActivateLines(false, P);
  ReplaceProject = false;
  // The installed pointer refers to a local editor, so it is withdrawn before that editor goes out
  // of scope.
  InstallSurveyLines(nullptr);
  ASSERT_EQ(P.Profile.Lines.size(), 2u);
  // The profile holds the stations of the current line only, six of the twelve; SelectLine below
  // exchanges them for those of the other line.
  ASSERT_EQ(P.Profile.Stations.size(), 6u);
  EXPECT_EQ(P.Profile.CurrentLine, 0);
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(P.Profile.Stations[i].Title, std::string("s").append(std::to_string(2 * i)));
    EXPECT_DOUBLE_EQ(P.Profile.Stations[i].Position, 50.0 * i);
  }
  SelectLine(1, false, P);
  EXPECT_EQ(P.Profile.Stations[0].Title, "s1");
  EXPECT_DOUBLE_EQ(P.Profile.Stations[0].Y, 200.0);
}

}  // namespace

namespace {

// Every pair, as the editor once tested them.
bool NearDuplicatesByPairs(const ar3& pts) {
  // Starting at 1 skips the empty and the one-point list. A difference with a not-a-number, or
  // between two equal infinities, is itself not a number and fails the comparison, so such points
  // never count as repeats.
  for (size_t i = 1; i < pts.size(); ++i)
    for (size_t j = 0; j < i; ++j)
      if (std::abs(pts[i].X - pts[j].X) < 1e-7 && std::abs(pts[i].Y - pts[j].Y) < 1e-7) return true;
  return false;
}

ar3 PointsAt(const std::vector<std::pair<double, double>>& xy) {
  ar3 pts;
  for (const auto& [x, y] : xy) {
    p3 p;
    p.X = x;
    p.Y = y;
    pts.push_back(p);
  }
  return pts;
}

TEST(NearDuplicatePoints, AgreesWithEveryPairTest) {
  const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
  // A north-south line at one easting (every x equal), in UTM-sized numbers.
  ar3 northSouth;
  for (int i = 0; i < 400; ++i) northSouth.push_back(PointsAt({{512345.25, 6.1e6 + 5.0 * i}})[0]);
  ar3 northSouthTwin = northSouth;
  // The twin of point 217 is added at the end, far from it in input order, and differs by half the
  // tolerance in y alone. Doubles near 6.1e6 are about 1e-9 apart, so the offset survives
  // rounding.
  northSouthTwin.push_back(PointsAt({{512345.25, 6.1e6 + 5.0 * 217 + 0.5e-7}})[0]);
  struct Case {
    const char* name;
    ar3 points;
    bool expected;
  } cases[] = {
      {"two lines, no repeats", TwoLinePoints(), false},
      {"a repeated station", PointsAt({{0, 0}, {50, 0}, {100, 0}, {50, 0}}), true},
      {"closer than the tolerance in both", PointsAt({{10, 20}, {30, 40}, {10 + 0.9e-7, 20 - 0.9e-7}}), true},
      {"near in x only", PointsAt({{10, 20}, {10 + 0.5e-7, 20 + 1e-6}}), false},
      {"near in y only", PointsAt({{10, 20}, {10 + 1e-6, 20}}), false},
      {"just beyond the tolerance", PointsAt({{1, 1}, {1 + 1.5e-7, 1}}), false},
      {"one easting, no repeats", northSouth, false},
      {"one easting, a near repeat", northSouthTwin, true},
      {"not-a-number twice", PointsAt({{nan, 0}, {nan, 0}, {0, nan}, {0, nan}}), false},
      {"infinity twice", PointsAt({{inf, 5}, {inf, 5}, {1, -inf}, {1, -inf}}), false},
      {"a repeat next to bad points", PointsAt({{nan, 1}, {3, 4}, {inf, 1}, {3, 4}}), true},
      {"one point", PointsAt({{1, 1}}), false},
      {"no points", ar3{}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The reference is held to the expected answer too, since the random rounds below rely on it
    // alone.
    EXPECT_EQ(NearDuplicatesByPairs(c.points), c.expected);
    EXPECT_EQ(HasNearDuplicatePoints(c.points), c.expected);
  }
  // Scattered points on a coarse grid, so that many coincide or nearly do.
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> cell(0, 30);
  // Two points in one cell can differ by up to 2.4e-7 in each coordinate, so pairs fall on both
  // sides of the 1e-7 tolerance.
  std::uniform_real_distribution<double> jitter(-1.2e-7, 1.2e-7);
  for (int round = 0; round < 200; ++round) {
    ar3 pts;
    const int n = 2 + round % 40;
    for (int i = 0; i < n; ++i)
      pts.push_back(PointsAt({{1000.0 + cell(rng) + jitter(rng), 2000.0 + cell(rng) * 0.5 + jitter(rng)}})[0]);
    EXPECT_EQ(HasNearDuplicatePoints(pts), NearDuplicatesByPairs(pts)) << "round " << round;
  }
}

}  // namespace

#include "maps/survey_lines_editor.h"

#include <gtest/gtest.h>

#include "core/project_image.h"
#include "core/project_state.h"
#include "maps/utm.h"

namespace {

// Two east-west lines 200 m apart, stations numbered alternately on them.
ar3 TwoLinePoints() {
  ar3 pts;
  for (int i = 0; i < 6; ++i) {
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
  EXPECT_EQ(lines[1].Trace, ed.Traces[1]);
  EXPECT_FALSE(ed.Drawing);
}

TEST_F(SurveyLinesEditorTest, ALineDrawnWithOneClickAndClosedByARightClickHasTwoNodes) {
  ed.ToggleAddLine(lines);  // a new line, every station selected
  ASSERT_TRUE(ed.Drawing);
  EXPECT_EQ(ed.SelectedCount(), 12);
  for (p3& p : ed.Points) p.Selected = p.Y == 200.0;
  ed.AddNode(lines, {-10, 200}, false);
  ed.AddNode(lines, {300, 200}, true);
  EXPECT_FALSE(ed.Drawing);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].Trace, (arofcomplexM{{-10, 200}, {300, 200}}));
  EXPECT_EQ(lines[0].StationIndices, (arofintM{1, 3, 5, 7, 9, 11}));
  EXPECT_EQ(lines[0].Positions, (arofdoubleM{10, 60, 110, 160, 210, 260}));
  EXPECT_TRUE(ed.CanClose(lines));
}

TEST_F(SurveyLinesEditorTest, RemovingTheOnlyLineLeavesTheEditorDrawingWithEveryStationSelected) {
  ed.CreateLinesAuto(lines);
  ed.RemoveLine(lines, 1);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].Name, "1");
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
  ed.SelectInCorridor(lines, 20.0);
  EXPECT_EQ(lines[1].StationIndices, (arofintM{1, 3, 5, 7, 9, 11}));
  ed.InvertLine(lines);
  EXPECT_EQ(lines[1].Positions, (arofdoubleM{250, 200, 150, 100, 50, 0}));
}

TEST_F(SurveyLinesEditorTest, CursorSweepOrdersStationsAlongTheSweep) {
  ed.ToggleAddLine(lines);
  ed.SelectorMode = 1;
  ed.ResetSweepMembership();
  EXPECT_FALSE(ed.SweepBegin({0, 0}, {}));  // nothing under the cursor: cancelled
  ASSERT_TRUE(ed.SweepBegin({260, 0}, {10}));
  ed.SweepMove({140, 0}, {8, 6});
  ed.SweepEnd(lines, {0, 0});
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].StationIndices, (arofintM{10, 8, 6}));
  EXPECT_EQ(ed.Traces[0], (arofcomplexM{{250, 0}, {200, 0}, {150, 0}}));
  EXPECT_EQ(ed.SelectedCount(), 3);
}

TEST_F(SurveyLinesEditorTest, GeographicCoordinatesBecomeUtm) {
  ed.Points.resize(2);
  ed.Points[0].X = 55.1;  // latitude
  ed.Points[0].Y = 39.5;  // longitude
  ed.Points[1].X = -33.9;
  ed.Points[1].Y = 18.4;
  EXPECT_FALSE(ed.TransformToUtm(lines, false));
  EXPECT_EQ(ed.Points[0].X, 55.1);
  ASSERT_TRUE(ed.TransformToUtm(lines, true));
  EXPECT_NEAR(ed.Points[0].X, 531904.5298, 0.01);
  EXPECT_NEAR(ed.Points[0].Y, 6106033.5874, 0.01);
  EXPECT_EQ(UtmZone, -34);  // the last point's zone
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
  InstallSurveyLines(nullptr);
  ASSERT_EQ(P.Profile.Lines.size(), 2u);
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

// Filling a pseudo-section from the current line's stations: the points,
// the station marks, the levels and the picture; too few points, stations
// out of order along the line, repeated times and the thinning of many values.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>

#include "charts/view_fixture.h"
#include "charts/view_refresh.h"
#include "core/missing_value.h"
#include "sections/pseudo_section.h"

namespace {

// The fixture's project with one section bound to data kind 0 in slot 0.
struct FillRig : ViewFixture {
  explicit FillRig(int stations = 4) : ViewFixture(stations) {
    section.resize(600, 320);
    section.LineProject = &P;
    section.DataIndex = 0;
    P.PseudoSections[0] = &section;
    PseudoSectionKinds = {0, -1};
  }
  ~FillRig() { P.PseudoSections[0] = nullptr; }
  TPseudoSection section;
};

// Share of the pixels of the image rectangle that are not the plot's white.
double PaintedShare(TPseudoSection& s) {
  const QImage image = s.ToImage(s.size());
  const QRect r = s.ImageRect().normalized().intersected(s.PlotRect()).adjusted(2, 2, -2, -2);
  if (r.isEmpty()) return 0.0;
  int painted = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) painted += image.pixel(x, y) != qRgb(255, 255, 255) ? 1 : 0;
  return static_cast<double>(painted) / (r.width() * r.height());
}

}  // namespace

TEST(PseudoSectionFill, ALineOfStationsGivesPointsMarksLevelsAndAPicture) {
  FillRig rig(4);
  FillPseudoSection(rig.P, 0, 0, 0);
  TPseudoSection& s = rig.section;
  // Four stations of ten ascending channels each.
  EXPECT_EQ(s.PointCount - 1, 40);
  EXPECT_GT(s.TriangleCount, 0);
  for (int i = 1; i < s.PointCount; ++i) {
    const dVertex3d& v = s.Vertices[i];
    const int station = static_cast<int>(std::nearbyint(v.DisplayX / 10.0));
    ASSERT_GE(station, 0);
    ASSERT_LT(station, 4);
    EXPECT_DOUBLE_EQ(v.DisplayX, rig.P.Profile.Stations[station].Position);
  }
  // One mark per station at its position and the first time of the grid.
  ASSERT_EQ(s.StationMarks.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_DOUBLE_EQ(s.StationMarks[i].Re, 10.0 * i);
    EXPECT_DOUBLE_EQ(s.StationMarks[i].Im, rig.P.Profile.Times[0]);
  }
  ASSERT_EQ(s.StationMarkSeries->Count(), 4);
  EXPECT_EQ(s.StationMarkSeries->Label(2), "St3");
  EXPECT_DOUBLE_EQ(s.StationMarkSeries->XValue(3), 30.0);
  // Levels between the colour limits, in a logarithmic scale for kind 0.
  EXPECT_TRUE(s.LogScale);
  ASSERT_EQ(static_cast<int>(s.Levels.size()), s.NumLevels);
  EXPECT_GT(s.Levels.front(), s.ColorMin);
  EXPECT_LT(s.Levels.back(), s.ColorMax);
  EXPECT_EQ(s.FillColors.size(), s.Levels.size() + 1);
  EXPECT_EQ(s.Channel, 0);
  EXPECT_EQ(s.TrimMode, 2);
  EXPECT_GT(PaintedShare(s), 0.9);
}

TEST(PseudoSectionFill, TooFewPointsEmptyTheSection) {
  FillRig rig(2);
  FillPseudoSection(rig.P, 0, 0, 0);
  ASSERT_GT(rig.section.PointCount, 5);
  ASSERT_GT(PaintedShare(rig.section), 0.9);
  const QRect image = rig.section.ImageRect().normalized();
  // Two values left per station: four points are too few for a picture.
  for (StationData& st : rig.P.Profile.Stations)
    for (int c = 2; c < 10; ++c) st.Data[0][0][c] = MissingValue;
  FillPseudoSection(rig.P, 0, 0, 0);
  TPseudoSection& s = rig.section;
  EXPECT_EQ(s.PointCount, 1);
  EXPECT_EQ(s.TriangleCount, 0);
  EXPECT_EQ(s.StationMarkSeries->Count(), 0);
  // Nothing of the earlier picture stays where it was.
  const QImage after = s.ToImage(s.size());
  const QPoint middle = image.center();
  EXPECT_EQ(after.pixel(middle), qRgb(255, 255, 255));
  // Showing a station on the empty section is harmless.
  s.DrawStationMarks(1);
  EXPECT_EQ(s.StationMarkSeries->Count(), 0);
}

TEST(PseudoSectionFill, StationsOutOfOrderAddMarksButNoPoints) {
  FillRig rig(4);
  rig.P.Profile.Stations[2].Position = 10.0;  // the same place as station 1
  rig.P.Profile.Stations[3].Position = 5.0;   // back along the line
  FillPseudoSection(rig.P, 0, 0, 0);
  EXPECT_EQ(rig.section.PointCount - 1, 20);
  EXPECT_EQ(rig.section.StationMarks.size(), 4u);
  EXPECT_EQ(rig.section.StationMarkSeries->Count(), 4);
}

TEST(PseudoSectionFill, RepeatedTimesGiveOneValueEachAndMissingValuesNone) {
  FillRig rig(3);
  // A second sweep repeats channel 4's time at channel 5; channel 7 is masked.
  rig.P.Profile.Times[5] = rig.P.Profile.Times[4] * 1.005;
  for (StationData& st : rig.P.Profile.Stations) st.Data[0][0][7] = MissingValue;
  FillPseudoSection(rig.P, 0, 0, 0);
  EXPECT_EQ(rig.section.PointCount - 1, 3 * 8);
  for (int i = 1; i < rig.section.PointCount; ++i) EXPECT_NE(rig.section.Vertices[i].DisplayY, rig.P.Profile.Times[5]);
}

TEST(PseudoSectionFill, ManyValuesAreThinnedKeepingEveryStationsFirst) {
  FillRig rig(40);
  // 40 stations of 100 channels: 4000 values, every second one is taken,
  // and each station's first (an odd running count) as well.
  rig.P.Profile.Times.clear();
  for (int c = 0; c < 100; ++c) rig.P.Profile.Times.push_back(1e-5 * std::pow(10.0, c / 50.0));
  for (StationData& st : rig.P.Profile.Stations) {
    st.Data[0][0].resize(100);
    for (int c = 0; c < 100; ++c) st.Data[0][0][c] = 10.0 + c + st.Position;
  }
  FillPseudoSection(rig.P, 0, 0, 0);
  EXPECT_EQ(rig.section.PointCount - 1, 2000 + 40);
  // Every station keeps its first time.
  int firsts = 0;
  for (int i = 1; i < rig.section.PointCount; ++i)
    firsts += rig.section.Vertices[i].DisplayY == rig.P.Profile.Times[0] ? 1 : 0;
  EXPECT_EQ(firsts, 40);
}

TEST(PseudoSectionFill, AnotherReceiverAndAnUnboundKindLeaveTheRestAlone) {
  FillRig rig(3);
  rig.P.Profile.Stations.vec().clear();
  for (int i = 0; i < 3; ++i) rig.P.Profile.Stations.push_back(MakeStation(2, std::to_string(i), 5.0 * i));
  FillPseudoSection(rig.P, 0, 1, 0);
  TPseudoSection& s = rig.section;
  EXPECT_EQ(s.Channel, 1);
  EXPECT_EQ(s.ShownChannel, 1);
  EXPECT_EQ(s.PointCount - 1, 30);
  // -1 keeps the receiver the section shows.
  FillPseudoSection(rig.P, 0, -1, 0);
  EXPECT_EQ(s.Channel, 1);
  // A receiver no station has: no points.
  FillPseudoSection(rig.P, 0, 5, 0);
  EXPECT_EQ(s.PointCount, 1);
  // No section shows kind 1: nothing happens to this one.
  FillPseudoSection(rig.P, 0, 0, 0);
  const int count = s.PointCount;
  FillPseudoSection(rig.P, 1, 0, 0);
  EXPECT_EQ(s.PointCount, count);
  EXPECT_EQ(s.DataIndex, 0);
}

// Filling a pseudo-section from the current line's stations: the points,
// the station marks, the levels and the picture; too few points, stations
// out of order along the line, repeated times and the thinning of many values.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <set>

#include "charts/view_fixture.h"
#include "charts/view_refresh.h"
#include "core/ares_filter.h"
#include "core/missing_value.h"
#include "sections/ui/pseudo_section.h"
#include "sections/ui/section_common.h"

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

// Frequency-domain data with the apparent-resistivity filter built.
struct FrequencyRig : FillRig {
  explicit FrequencyRig(int stations = 3) : FillRig(stations), savedFilter(AresFilter.Responses) {
    TimeDomain = false;
    AresFilter.Responses.assign(1, {});
  }
  ~FrequencyRig() {
    AresFilter.Responses = savedFilter;
    TimeDomain = true;
  }
  // Receiver r of station i at distance d from the transmitter at the origin.
  void PlaceReceiver(int i, int r, double d) {
    multireceiver& m = P.Profile.Stations[i].Setup;
    m.TxGeometry = {Complex{0.0, 0.0}};
    if (static_cast<int>(m.Receivers.size()) <= r) m.Receivers.resize(r + 1);
    m.Receivers[r].RxGeometry = {Complex{d, 0.0}};
  }
  std::vector<arararofdoubleM> savedFilter;
};

// The value of the vertex at (x, y), missing when there is none.
double ValueAt(const TPseudoSection& s, double x, double y) {
  for (int i = 1; i < s.PointCount; ++i)
    if (s.Vertices[i].DisplayX == x && s.Vertices[i].DisplayY == y) return s.Vertices[i].Value;
  return MissingValue;
}

// The colour bar's caption of apparent resistivities: quantity and unit.
std::string AppResLabel() {
  const std::string label = AppResCaption().toStdString();
  EXPECT_NE(label.find("Ohm"), std::string::npos);
  return label;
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

// More stations than the plot has pixel columns: one station per column adds
// points, at least a column's width apart along the line (the others would
// be painted over); the marks keep every station.
TEST(PseudoSectionFill, MoreStationsThanPixelColumnsAddOneStationPerColumn) {
  FillRig rig(3000);
  FillPseudoSection(rig.P, 0, 0, 0);
  TPseudoSection& s = rig.section;
  const int columns = s.PlotRect().isEmpty() ? s.width() : s.PlotRect().width();
  ASSERT_GT(columns, 100);
  ASSERT_LT(columns, 3000);
  EXPECT_EQ(s.StationMarks.size(), 3000u);
  std::set<double> used;
  for (int i = 1; i < s.PointCount; ++i) used.insert(s.Vertices[i].DisplayX);
  EXPECT_LE(static_cast<int>(used.size()), columns + 1);
  EXPECT_GE(static_cast<int>(used.size()), columns / 2);
  const double step = 10.0 * 2999 / columns;
  for (auto it = std::next(used.begin()); it != used.end(); ++it) EXPECT_GE(*it - *std::prev(it), step * (1 - 1e-9));
  EXPECT_GT(s.TriangleCount, 0);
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

TEST(PseudoSectionFill, FrequencyDomainApparentResistivitiesUntilAStationLacksThem) {
  FrequencyRig rig(3);
  auto& st = rig.P.Profile.Stations;
  for (int i = 0; i < 3; ++i) st[i].AppResData.assign(1, arofdoubleM(10, 77.0 + 10 * i));
  st[1].AppResData.clear();
  const double t3 = rig.P.Profile.Times[3];
  FillPseudoSection(rig.P, 0, 0, 0);
  TPseudoSection& s = rig.section;
  EXPECT_EQ(s.PointCount - 1, 30);
  EXPECT_NEAR(ValueAt(s, 0.0, t3), 77.0, 1e-3);
  // From the first station without them on, the data are taken.
  EXPECT_NEAR(ValueAt(s, 10.0, t3), st[1].Data[0][0][3], 1e-3 * st[1].Data[0][0][3]);
  EXPECT_NEAR(ValueAt(s, 20.0, t3), st[2].Data[0][0][3], 1e-3 * st[2].Data[0][0][3]);
  EXPECT_TRUE(s.UseColorBarCaption);
  EXPECT_EQ(s.ColorBarCaption.toStdString(), AppResLabel());

  // Without the menu's check mark the data are shown under the kind's own caption.
  DisplayAppResInFD = false;
  FillPseudoSection(rig.P, 0, 0, 0);
  EXPECT_NEAR(ValueAt(s, 0.0, t3), st[0].Data[0][0][3], 1e-3 * st[0].Data[0][0][3]);
  EXPECT_EQ(s.ColorBarCaption, DataKindCaption(0));
}

TEST(PseudoSectionFill, LoopTypeAmplitudeRatiosBecomeApparentResistivities) {
  FrequencyRig rig(3);
  AresFilter.Responses.clear();  // no filter: the ratios themselves are converted
  auto& st = rig.P.Profile.Stations;
  st[0].Setup.Mode = 98;
  rig.PlaceReceiver(0, 0, 100.0);
  rig.PlaceReceiver(1, 0, 50.0);
  rig.PlaceReceiver(2, 0, 0.0);  // a receiver on its transmitter gives no number
  FillPseudoSection(rig.P, 0, 0, 0);
  TPseudoSection& s = rig.section;
  EXPECT_EQ(s.PointCount - 1, 20);
  const double pi = 3.14159265358979323846, mu0 = 4e-7 * pi;
  for (int i : {0, 1}) {
    const double d = i == 0 ? 100.0 : 50.0, y0 = rig.P.Profile.Times[4], v = st[i].Data[0][0][4];
    const double expected = 1.0 / (y0 * v * 4.0 / 2.0 / pi / mu0 / (d * d));
    EXPECT_NEAR(ValueAt(s, 10.0 * i, y0), expected, 1e-4 * expected) << i;
  }
  for (int i = 1; i < s.PointCount; ++i) EXPECT_TRUE(std::isfinite(s.Vertices[i].Value));
  EXPECT_EQ(s.ColorBarCaption.toStdString(), AppResLabel());
  EXPECT_TRUE(s.UseColorBarCaption);
}

TEST(PseudoSectionFill, OneFrequencyAndSeveralReceiversGiveAReceiverSection) {
  FillRig rig(0);
  for (int i = 0; i < 4; ++i) rig.P.Profile.Stations.push_back(MakeStation(3, std::to_string(i), 10.0 * i));
  rig.P.Profile.Times.resize(1);
  rig.P.Profile.ReceiverAbscissas = {10.0, 20.0, 40.0};
  for (StationData& st : rig.P.Profile.Stations) {
    st.Setup.TxGeometry = {Complex{0.0, 0.0}};
    st.Setup.Receivers.resize(3);
    for (int r = 0; r < 3; ++r) st.Setup.Receivers[r].RxGeometry = {Complex{0.0, 10.0 * (1 << r)}};
  }
  FillPseudoSection(rig.P, 0, 0, 0);
  TPseudoSection& s = rig.section;
  EXPECT_EQ(s.PointCount - 1, 12);
  // Receiver r lies 10 * 2^r from the transmitter: that is its place down the section.
  for (int r = 0; r < 3; ++r) {
    const double v = rig.P.Profile.Stations[3].Data[0][r][0];
    EXPECT_NEAR(ValueAt(s, 30.0, 10.0 * (1 << r)), v, 1e-4 * v) << r;
  }
  EXPECT_EQ(s.LeftAxis().TitleCaption.toStdString(), "chn");
}

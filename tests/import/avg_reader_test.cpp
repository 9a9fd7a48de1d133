/*
 * Tests the reader of ".avg" decay files at two levels: the parsers of single header lines, and
 * whole files in the keyword layout and in the "$" layout. Whole files are written to a temporary
 * directory and read through ImportAvg into the global project P, whose stations, receivers,
 * sweeps and gates are then compared with values worked out by hand. Because P persists between
 * reads, a test that reads again after a success clears it first.
 */
#include "import/avg_reader.h"

#include <gtest/gtest.h>

#include "reader_fixtures.h"

namespace {



class AvgTest : public ReaderFixture {
 protected:
  bool Read(const std::string& text) { return ReadWith(ImportAvg, {dir.File("f.avg", text)}); }
};

TEST(AvgHeaderLines, KeysAndUnits) {
  const struct {
    const char* line;
    bool current, area;
  } units[] = {{"unit.dbdt uV/Am2", true, true}, {"unit.dbdt = uv/a", false, true},
               {"UNIT.DBDT uV/m2", true, false}, {"unit.dbdt = V/furlong", false, false}};
  for (const auto& u : units) {
    AvgHeader h;
    // Both flags start as true, so a unit without that division passes only if the parser really
    // clears them.
    h.DivideByArea = h.DivideByCurrent = true;
    std::string line = u.line;
    EXPECT_TRUE(ParseAvgHeaderLine(line, h));
    EXPECT_EQ(h.DivideByCurrent, u.current) << u.line;
    EXPECT_EQ(h.DivideByArea, u.area) << u.line;
  }
  AvgHeader h;
  std::string line = "UNIT.TIME = us";
  ParseAvgHeaderLine(line, h);
  EXPECT_EQ(h.TimeFactor, 1e-6);
  // The parser rewrites the caller's line: letters become lower case and "=" becomes a blank,
  // which leaves three blanks between key and value.
  EXPECT_EQ(line, "unit.time   us");
  line = "unit.time ms";
  ParseAvgHeaderLine(line, h);
  EXPECT_EQ(h.TimeFactor, 0.001);
  line = "TX.RAMP = 2 msec";
  ParseAvgHeaderLine(line, h);
  EXPECT_EQ(h.Ramp, 0.002);
  line = "tx.amp = none";
  ParseAvgHeaderLine(line, h);
  // A current of "none" counts as 1, so dividing by it changes nothing.
  EXPECT_EQ(h.Current, 1.0);
  line = "0.1 400 10 1 2 3";
  EXPECT_FALSE(ParseAvgHeaderLine(line, h));
  AvgDollarValues v;
  // Starting from MissingValue lets the check on v[0] show that the line itself set the entry.
  v.fill(MissingValue);
  line = "$ array = coincident";
  EXPECT_TRUE(ParseAvgDollarLine(line, v));
  EXPECT_EQ(v[0], 1.0);
  line = "STATION CMP";
  EXPECT_FALSE(ParseAvgDollarLine(line, v));
}

TEST_F(AvgTest, KeywordLayoutStationByStation) {
  ASSERT_TRUE(Read(kAvgKeywords)) << message;
  const ProfileData& prof = P.Profile;
  ASSERT_EQ(prof.Stations.size(), 2u);
  EXPECT_TIMES(prof.Times, arofdoubleM{1e-4, 2e-4, 3e-4});
  const StationData& a = prof.Stations[0];
  EXPECT_EQ(a.Title, "7");
  EXPECT_EQ(a.Position, 7.0);
  EXPECT_EQ(a.X, 10.0);
  EXPECT_EQ(a.Y, 5.0);
  // A loop of 100 by 50 m around the origin, closed by repeating its first corner. The receiver at
  // (10, 5) is given relative to that centre.
  EXPECT_EQ(a.Setup.TxGeometry, (arofcomplexM{{-50, -25}, {50, -25}, {50, 25}, {-50, 25}, {-50, -25}}));
  const ABCDMNOPrecords& rx = a.Setup.Receivers[0];
  EXPECT_EQ(rx.RxType, RxHz);
  EXPECT_EQ(rx.RxGeometry, (arofcomplexM{{10, 5}, {10, 5}}));
  ASSERT_EQ(rx.Sweeps.size(), 1u);
  EXPECT_EQ(rx.Sweeps[0].PulseType, PulseFinite);
  EXPECT_DOUBLE_EQ(rx.Sweeps[0].Pulse, 0.01);
  EXPECT_DOUBLE_EQ(rx.Sweeps[0].RampFront, 1e-4);
  // uV/Am2: divided by the current 2 and the receiver area 20.
  EXPECT_EQ(a.Data[1][0], (arofdoubleM{10, 5, MissingValue}));
  EXPECT_DOUBLE_EQ(a.Weights[1][0][0], 0.9);
  // The third reading is missing, yet its gate stays, so gates and data values keep the same
  // index.
  EXPECT_EQ(rx.Gates.size(), 3u);
  const StationData& b = prof.Stations[1];
  EXPECT_EQ(b.Title, "8");
  EXPECT_EQ(b.Setup.Receivers[0].RxType, RxHxy);
  EXPECT_EQ(b.Setup.Receivers[0].RxGeometry[1], (Complex{1, 0}));
  // uV/A divides by the area only; the "amps" column sets the current.
  EXPECT_DOUBLE_EQ(b.Data[1][0][0], 15.0);
  EXPECT_DOUBLE_EQ(b.Weights[1][0][0], 0.95);
}

TEST_F(AvgTest, DollarLayoutGroupsRowsIntoStationsReceiversAndSweeps) {
  ASSERT_TRUE(Read(kAvgDollars)) << message;
  const ProfileData& prof = P.Profile;
  ASSERT_EQ(prof.Stations.size(), 2u);
  // Times in ms plus the 50 us ramp; the 75 Hz sweep has channels of its own.
  EXPECT_TIMES(prof.Times, arofdoubleM{1.5e-4, 2.5e-4, 1.5e-4});
  // Currents run parallel to the channels, so the two channels at 1.5e-4 s can differ in current
  // as well as in sweep.
  EXPECT_EQ(prof.Currents, (arofdoubleM{1, 1, 2}));
  const StationData& a = prof.Stations[0];
  EXPECT_EQ(a.Position, 1.0);
  EXPECT_EQ(a.Setup.TxGeometry[2], (Complex{50, 25}));
  ASSERT_EQ(a.Setup.Receivers.size(), 2u);
  const ABCDMNOPrecords& hz = a.Setup.Receivers[0];
  EXPECT_EQ(hz.RxType, RxHz);
  ASSERT_EQ(hz.Sweeps.size(), 2u);
  EXPECT_DOUBLE_EQ(hz.Sweeps[0].Pulse, 0.01);
  // The pulse is a quarter of the period: 1 / (4 * 75) = 1 / 300 s.
  EXPECT_DOUBLE_EQ(hz.Sweeps[1].Pulse, 1.0 / 300);
  EXPECT_EQ(hz.Gates.size(), 3u);
  EXPECT_EQ(hz.Gates[2].Sweep, 1);
  const ABCDMNOPrecords& hx = a.Setup.Receivers[1];
  EXPECT_EQ(hx.RxType, RxHxy);
  EXPECT_EQ(hx.RxGeometry[1], (Complex{1, 0}));
  ASSERT_EQ(a.Data[1].size(), 2u);
  EXPECT_EQ(a.Data[1][0], (arofdoubleM{6, 5, 3}));
  // This receiver was read in the first channel only. Its row is still as long as the channel list
  // and is padded with MissingValue.
  EXPECT_EQ(a.Data[1][1], (arofdoubleM{4, MissingValue, MissingValue}));
  EXPECT_DOUBLE_EQ(a.Weights[1][0][0], 0.9);
  EXPECT_EQ(prof.Stations[1].Data[1][0], (arofdoubleM{10, MissingValue, MissingValue}));
}

TEST_F(AvgTest, ZeroFrequencyStepsAndFailures) {
  // Only the loop area is given and no frequency is named, so the sweep becomes a step. The side
  // is sqrt(400) = 20, which puts the corners at 10 from the centre.
  const std::string step = Crlf({"$ txarea = 400", "time magnitude", "1 2 5 6 7", "2 3 5 6 7"});
  ASSERT_TRUE(Read(step)) << message;
  ASSERT_EQ(P.Profile.Stations.size(), 1u);
  EXPECT_EQ(P.Profile.Stations[0].Setup.Receivers[0].Sweeps[0].PulseType, PulseStep);
  EXPECT_EQ(P.Profile.Stations[0].Setup.TxGeometry[2], (Complex{10, 10}));  // sqrt of the area
  // Each text lacks data rows: an empty file, a lone "$" line, and column names with nothing below
  // them.
  for (const std::string& bad : {std::string(), std::string("$ txdx = 5\r\n"), Crlf({"win.center mag"})}) {
    P = po{};
    EXPECT_FALSE(Read(bad));
  }
}

}  // namespace

#include "import/temfast_reader.h"

#include <gtest/gtest.h>

#include <cmath>

#include "reader_fixtures.h"

namespace {


class TemFastTest : public ReaderFixture {
 protected:
  bool Read(const arofstrM& files) { return ReadWith(ImportTemFast, files); }
};

TEST(TemFastTables, WorkedSweepsAndGateWidths) {
  const timerecord five = TemFastSweep(5, 0.0, 50);
  EXPECT_NEAR(five.Pause, 1.024e-3, 1e-15);
  EXPECT_NEAR(five.Pulse, 0.003976, 1e-15);
  EXPECT_EQ(five.PulseType, PulseFinite);
  EXPECT_TRUE(five.Unipolar);
  const struct {
    int r, mains;
    double pause, period;
  } cases[] = {{1, 50, 6.4e-5, 0.0003125}, {1, 60, 6.4e-5, 0.00026},  {4, 60, 5.12e-4, 0.00208},
               {9, 50, 1.6384e-2, 0.09}, {9, 60, 1.6384e-2, 0.075}, {7, 25, 4.096e-3, 0.03}};
  for (const auto& c : cases) {
    const timerecord sw = TemFastSweep(c.r, 7e-6, c.mains);
    EXPECT_NEAR(sw.Pause, c.pause, 1e-15) << c.r << " " << c.mains;
    EXPECT_NEAR(sw.Pulse + sw.Pause, c.period, 1e-15) << c.r << " " << c.mains;
    EXPECT_EQ(sw.RampFront, 7e-6);
    EXPECT_EQ(sw.RampBack, 7e-6);
  }
  // Outside 1..9 the sweep is the plain step of a reset waveform.
  for (int r : {-1, 0, 10}) {
    const timerecord sw = TemFastSweep(r, 7e-6, 50);
    EXPECT_EQ(sw.PulseType, PulseStep) << r;
    EXPECT_EQ(sw.Pulse, 0.0) << r;
  }
  EXPECT_DOUBLE_EQ(TemFastGateWidth(4.06e-6), 1e-6);
  EXPECT_DOUBLE_EQ(TemFastGateWidth(70.95e-6), 16e-6);  // within 1 % of the 71.6 us gate
  EXPECT_DOUBLE_EQ(TemFastGateWidth(15360e-6), 2048e-6);
  EXPECT_EQ(TemFastGateWidth(3e-6), 0.0);
}

TEST_F(TemFastTest, TwoSoundingsStationByStation) {
  ASSERT_TRUE(Read({dir.File("two.tem", kTemFastTwo)})) << message;
  const ProfileData& prof = P.Profile;
  ASSERT_EQ(prof.Stations.size(), 2u);
  // The zero signal at 4.06 us of the second sounding adds nothing; 6.07 us
  // is new with the second sounding.
  EXPECT_TIMES(prof.Times, arofdoubleM{4.06e-6, 5.07e-6, 285.04e-6, 6.07e-6});
  const StationData& a = prof.Stations[0];
  const StationData& b = prof.Stations[1];
  EXPECT_EQ(a.Title, "A1");
  EXPECT_EQ(b.Title, "A2");
  // Both at one place: numbered along the profile.
  EXPECT_EQ(a.Position, 0.0);
  EXPECT_EQ(b.Position, 1.0);
  EXPECT_EQ(a.X, 10.0);
  EXPECT_EQ(a.Y, -20.0);
  EXPECT_EQ(a.TopDepth, 3.5);
  EXPECT_EQ(a.Setup.TxType, TxLoop);
  EXPECT_EQ(a.Setup.TxGeometry, (arofcomplexM{{-50, -50}, {50, -50}, {50, 50}, {-50, 50}, {-50, -50}}));
  const ABCDMNOPrecords& ra = a.Setup.Receivers[0];
  EXPECT_EQ(ra.RxType, RxLoopHz);
  EXPECT_TRUE(ra.DfDt);
  EXPECT_EQ(ra.RxGeometry, (arofcomplexM{{-25, -25}, {25, -25}, {25, 25}, {-25, 25}, {-25, -25}}));
  ASSERT_EQ(ra.Sweeps.size(), 1u);
  EXPECT_NEAR(ra.Sweeps[0].Pause, 1.024e-3, 1e-15);
  EXPECT_NEAR(ra.Sweeps[0].Pulse, 0.003976, 1e-15);
  EXPECT_EQ(ra.Sweeps[0].RampFront, 9e-6);
  const ABCDMNOPrecords& rb = b.Setup.Receivers[0];
  EXPECT_NEAR(rb.Sweeps[0].Pulse, 0.001042 - 2.56e-4, 1e-15);  // range 3 at 60 Hz
  EXPECT_EQ(b.Setup.TxGeometry[2], (Complex{12.5, 12.5}));
  // Signals in uV/A, weights from the absolute errors.
  const arofdoubleM da = a.Data[1][0], db = b.Data[1][0];
  ASSERT_EQ(da.size(), 4u);
  EXPECT_DOUBLE_EQ(da[0], 1e6);
  EXPECT_DOUBLE_EQ(a.Weights[1][0][0], 1 - 2e-3);
  EXPECT_DOUBLE_EQ(da[1], 5e5);
  EXPECT_DOUBLE_EQ(a.Weights[1][0][1], 0.25);  // error as large as the value
  EXPECT_DOUBLE_EQ(da[2], 1.235e4);
  EXPECT_EQ(da[3], MissingValue);
  EXPECT_EQ(db[0], MissingValue);  // the zero reading
  EXPECT_EQ(db[1], MissingValue);  // no apparent resistivity: not a reading
  EXPECT_EQ(b.Weights[1][0][1], 1.0);
  EXPECT_EQ(db[2], MissingValue);
  EXPECT_DOUBLE_EQ(db[3], -1e5);
  // One gate per channel, with the instrument's window widths.
  ASSERT_EQ(ra.Gates.size(), 4u);
  EXPECT_EQ(ra.Gates[2].Window, 64e-6);
  EXPECT_EQ(ra.Gates[3].Window, 1e-6);
  EXPECT_EQ(ra.Gates[1].Pulse, ra.Sweeps[0].Pulse);
  EXPECT_EQ(rb.Gates[1].Pulse, rb.Sweeps[0].Pulse);
  EXPECT_TRUE(prof.Lines.empty());
}

TEST_F(TemFastTest, FilesOfOtherKindsArePassedOverAndDamagedOnesRefused) {
  const std::string other = dir.File("other.tem", "some other instrument\r\n#Set A\r\n");
  ASSERT_TRUE(Read({other, dir.File("two.tem", kTemFastTwo)})) << message;
  EXPECT_EQ(P.Profile.Stations.size(), 2u);

  const struct {
    const char* name;
    std::string text;
  } bad[] = {
      {"empty", ""},
      {"no fast", "hello\r\n"},
      {"no sounding", "TEM-FAST 48\r\nPlace: x\r\n"},
      {"only a sounding cut before its table", Crlf({"TEM-FAST", "#Set A", "T-LOOP (m) 10 10", "Location:x= 1 y= 2"})},
      {"no loop numbers", Crlf({"TEM-FAST", "#Set A", "T-LOOP (m)", "Location:x= 1 y= 2", "Channel"})},
  };
  for (const auto& c : bad) {
    po fresh;
    P = fresh;
    EXPECT_FALSE(Read({dir.File("bad.tem", c.text)})) << c.name;
  }
}

// An export interrupted in its last sounding: the soundings before it are
// read, and the user is told which one was left out.
TEST_F(TemFastTest, ASoundingCutOffByTheFilesEndIsLeftOutAndNamed) {
  const size_t second = kTemFastTwo.find("#Set\t A2");
  const struct {
    const char* name;
    size_t end;
  } cuts[] = {
      {"before its loops", kTemFastTwo.find("T-LOOP (m)\t 25", second)},
      {"before its location", kTemFastTwo.find("Location", second)},
      {"before its table", kTemFastTwo.find("Channel", second)},
      {"at its table's head", kTemFastTwo.find(" 1\t  4.06\t0.000", second)},
  };
  for (const auto& c : cuts) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(c.end, std::string::npos);
    P = po{};
    ScriptedImportPrompt ask;
    ASSERT_TRUE(ReadWith(ImportTemFast, {dir.File("cut.tem", kTemFastTwo.substr(0, c.end))}, true, &ask)) << message;
    ASSERT_EQ(P.Profile.Stations.size(), 1u);
    EXPECT_EQ(P.Profile.Stations[0].Title, "A1");
    EXPECT_EQ(P.Profile.Stations[0].Position, 10.0);
    EXPECT_DOUBLE_EQ(P.Profile.Stations[0].Data[1][0][0], 1e6);
    ASSERT_EQ(ask.messages.size(), 1u);
    EXPECT_NE(ask.messages[0].find("cut.tem: sounding 2 \"A2\""), std::string::npos) << ask.messages[0];
  }
  // A complete file says nothing.
  P = po{};
  ScriptedImportPrompt quiet;
  ASSERT_TRUE(ReadWith(ImportTemFast, {dir.File("two.tem", kTemFastTwo)}, true, &quiet));
  EXPECT_TRUE(quiet.messages.empty());
}

TEST_F(TemFastTest, RealExportsOpenThroughTheDispatcher) {
  SKIP_WITHOUT_REALDATA();
  const struct {
    const char* file;
    size_t stations;
  } files[] = {{"temfast48/20220525_salzlacken_txt.tem", 2},
               {"temfast48/20210714-sbl_txt.tem", 3},
               {"temfast48/20221109-hb_txt.tem", 30}};
  for (const auto& f : files) {
    SCOPED_TRACE(f.file);
    P = po{};
    ASSERT_TRUE(ImportFiles(3, {RealData(f.file)}));
    const ProfileData& prof = P.Profile;
    ASSERT_EQ(prof.AllStations.size(), f.stations);
    // Every channel is one of the instrument's gates, within 1 %.
    for (double t : prof.Times) EXPECT_GT(TemFastGateWidth(t), 0.0) << t;
    for (size_t j = 1; j < prof.Times.size(); ++j) EXPECT_LT(prof.Times[j - 1], prof.Times[j]);
    for (const StationData& st : prof.AllStations) {
      ASSERT_EQ(st.Data[1][0].size(), prof.Times.size());
      for (double v : st.Data[1][0]) EXPECT_NE(v, 0.0);  // zero readings are missing values
      ASSERT_EQ(st.Setup.Receivers[0].Gates.size(), prof.Times.size());
    }
  }
}

TEST_F(TemFastTest, RealExportsKeepTheirPlaces) {
  SKIP_WITHOUT_REALDATA();
  // Two soundings at one place: time ranges 5 and 7 at 50 Hz, 100 m loops.
  ASSERT_TRUE(Read({RealData("temfast48/20220525_salzlacken_txt.tem")})) << message;
  ASSERT_EQ(P.Profile.Stations.size(), 2u);
  EXPECT_EQ(P.Profile.Stations[0].Position, 0.0);
  EXPECT_EQ(P.Profile.Stations[1].Position, 1.0);
  const timerecord& sw = P.Profile.Stations[0].Setup.Receivers[0].Sweeps[0];
  EXPECT_NEAR(sw.Pause, 1.024e-3, 1e-15);
  EXPECT_NEAR(sw.Pulse, 0.003976, 1e-15);
  EXPECT_NEAR(P.Profile.Stations[1].Setup.Receivers[0].Sweeps[0].Pause, 4.096e-3, 1e-15);
  // The first sounding read 0 from 10.53 to 103.16 us: missing there.
  EXPECT_EQ(SignalAt(P, P.Profile.Stations[0], 51.4e-6), MissingValue);
  EXPECT_NEAR(SignalAt(P, P.Profile.Stations[0], 119.22e-6), 8.058e4, 1e-6);

  // Three soundings along x; the first gate read 0 in all of them.
  P = po{};
  ASSERT_TRUE(Read({RealData("temfast48/20210714-sbl_txt.tem")})) << message;
  ASSERT_EQ(P.Profile.Stations.size(), 3u);
  EXPECT_EQ(P.Profile.Stations[2].Title, "L003");
  EXPECT_EQ(P.Profile.Stations[1].X, 25.0);
  EXPECT_EQ(P.Profile.Stations[2].Position, 37.5);
  EXPECT_EQ(FindValueIndex(P.Profile.Times, 4.06e-6, 1e-6), -1);
  EXPECT_NEAR(SignalAt(P, P.Profile.Stations[0], 14.56e-6), -739.8, 1e-9);  // negative readings stay

  // Thirty soundings on two lines: y = 0, and x = 90 across it.
  P = po{};
  ASSERT_TRUE(Read({RealData("temfast48/20221109-hb_txt.tem")})) << message;
  ASSERT_EQ(P.Profile.Stations.size(), 30u);
  int onX = 0, onY = 0;
  for (const StationData& st : P.Profile.Stations) {
    EXPECT_TRUE(st.Y == 0.0 || st.X == 90.0) << st.Title << " " << st.X << " " << st.Y;
    EXPECT_EQ(st.Position, st.X);
    if (st.Title[0] == 'L') {
      ++onY;
      EXPECT_EQ(st.Y, 0.0) << st.Title;
      EXPECT_GE(st.X, 0.0);
      EXPECT_LE(st.X, 300.0);
    } else {
      ++onX;
      EXPECT_EQ(st.X, 90.0) << st.Title;
      EXPECT_GE(st.Y, -120.0);
      EXPECT_LE(st.Y, 150.0);
    }
  }
  EXPECT_EQ(onY, 19);
  EXPECT_EQ(onX, 11);
  const StationData& big = P.Profile.Stations[22];  // a 25 m loop, time range 6
  EXPECT_EQ(big.Title, "P04-25");
  EXPECT_EQ(big.Setup.TxGeometry[2], (Complex{12.5, 12.5}));
  EXPECT_NEAR(big.Setup.Receivers[0].Sweeps[0].Pause, 2.048e-3, 1e-15);
}

}  // namespace

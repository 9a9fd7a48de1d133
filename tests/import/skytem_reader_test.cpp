/*
 * Feeds the SkyTEM reader small written files and a real export, then checks the stations,
 * channels and system set-up it leaves behind. SkyTemTest::Read calls the reader directly through
 * ReadWith, which fills the shared project P and message, and the checks look at Profile.Stations.
 * One test opens the real export through ImportFiles instead and finds its stations in
 * Profile.AllStations. P outlives a single read, so the test that counts stations over several
 * files empties it before each one.
 */
#include "import/skytem_reader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "reader_fixtures.h"

namespace {


class SkyTemTest : public ReaderFixture {
 protected:
  bool Read(const std::string& file) { return ReadWith(ImportSkyTem, {file}); }
};

// Columns are found by position, so a token that is no number must still take up a place: this
// line gives 1, missing, 2.5, missing and the dummy. A decimal comma reads as a point.
TEST(SkyTemTokens, KeepPositionsAndDigits) {
  const arofdoubleM v = ParseNumberTokens("1\tx  2,5 * -9.99e32");
  ASSERT_EQ(v.size(), 5u);
  EXPECT_EQ(v[1], MissingValue);
  EXPECT_EQ(v[2], 2.5);
  EXPECT_EQ(v[3], MissingValue);
  EXPECT_EQ(v[4], -9.99e32);
  // Each dropped character leaves one blank, so the length stays 13: six blanks for lm_z_g, then
  // 01, a blank for the bracket, 9.5 and a last blank.
  EXPECT_EQ(KeepNumberCharacters("lm_z_g01[9.5]"), "      01 9.5 ");
}

TEST_F(SkyTemTest, RowsBecomeStationsOfTheBuiltInSystem) {
  ASSERT_TRUE(Read(dir.File("f.xyz", kSkyTem))) << message;
  const ProfileData& prof = P.Profile;
  ASSERT_EQ(prof.Stations.size(), 2u);
  ASSERT_EQ(prof.Times.size(), 45u);
  EXPECT_DOUBLE_EQ(prof.Times[0], 20.915e-6);
  EXPECT_DOUBLE_EQ(prof.Times[17], 376.415e-6);
  EXPECT_DOUBLE_EQ(prof.Times[44], 13660.415e-6);
  EXPECT_EQ(prof.Currents[16], 1.0);
  EXPECT_EQ(prof.Currents[17], 2.0);
  EXPECT_TRUE(prof.HasCurrents);

  const StationData& a = prof.Stations[0];
  EXPECT_EQ(a.X, 615963.6);  // token 2
  EXPECT_EQ(a.Y, 6569873.8);
  EXPECT_EQ(a.TopDepth, 13.2);
  EXPECT_EQ(a.Z, 13.2);
  EXPECT_EQ(a.Position, 0.0);
  // A height written negative is the same height; the receiver is 2 m above.
  EXPECT_EQ(a.Setup.TxElevation, 35.0);
  EXPECT_EQ(a.Setup.RxElevation, 37.0);
  EXPECT_EQ(prof.Stations[1].Setup.TxElevation, 40.0);
  EXPECT_EQ(prof.Stations[1].Setup.RxElevation, 42.0);
  // Low-moment gate 9 (token 6) is channel 0, high-moment gate 10 (token 7) channel 17.
  EXPECT_NEAR(a.Data[1][0][0], 0.337, 1e-15);
  EXPECT_EQ(a.Data[1][0][17], MissingValue);  // the dummy -9.99e32
  EXPECT_EQ(prof.Stations[1].Data[1][0][0], MissingValue);  // "*"
  // With the scale value / 1e6 * 337, a file value of 2000 gives 0.674.
  EXPECT_NEAR(prof.Stations[1].Data[1][0][17], 0.674, 1e-15);
  for (size_t k = 1; k < 45; ++k) {
    if (k == 17) continue;
    EXPECT_EQ(a.Data[1][0][k], MissingValue) << k;
  }

  EXPECT_EQ(a.Setup.TxType, TxLoop);
  ASSERT_EQ(a.Setup.TxGeometry.size(), 9u);
  EXPECT_EQ(a.Setup.TxGeometry[0], (Complex{-12.64, -2.13}));
  EXPECT_EQ(a.Setup.TxGeometry[8], a.Setup.TxGeometry[0]);
  const ABCDMNOPrecords& rx = a.Setup.Receivers[0];
  EXPECT_EQ(rx.RxType, RxHz);
  EXPECT_EQ(rx.RxGeometry[0], (Complex{-13.36, 0}));
  ASSERT_EQ(rx.Sweeps.size(), 2u);
  EXPECT_EQ(rx.Sweeps[0].PulseType, PulseUserDefined);
  EXPECT_EQ(rx.Sweeps[0].UserShape.size(), 16u);
  EXPECT_EQ(rx.Sweeps[1].UserShape.size(), 12u);
  EXPECT_EQ(rx.Sweeps[1].UserShape[4], (Complex{0, 1}));
  ASSERT_EQ(rx.Gates.size(), 45u);
  // Sweep counts from 0 as an index into rx.Sweeps, while Pulse and the channel key count from 1:
  // channel 17 has Sweep 1 but Pulse 2.
  EXPECT_EQ(rx.Gates[17].Sweep, 1);
  EXPECT_EQ(rx.Gates[17].Pulse, 2.0);
  EXPECT_DOUBLE_EQ(rx.Gates[17].Window, 5.57e-6);
  EXPECT_EQ(rx.Gates[0].Sweep, 0);
}

// None of the three numbers fits a 32-bit signed integer; two lie exactly one step outside its
// range. Such a column is ignored and the file still reads.
TEST_F(SkyTemTest, GateNumbersBeyondEveryChannelNameNone) {
  for (const char* gate : {"hm_z_g2773924653", "lm_z_g2147483648", "hm_z_g-2147483649"}) {
    std::string text = kSkyTem;
    text.replace(text.find("\"hm_z_g[10]\""), 12, gate);
    ASSERT_TRUE(Read(dir.File("f.xyz", text))) << gate << ": " << message;
    // The second station is looked at because it read 0.674 here under the right name; the first
    // holds the dummy there and would be missing either way.
    EXPECT_EQ(P.Profile.Stations[1].Data[1][0][17], MissingValue) << gate;
  }
}

TEST_F(SkyTemTest, AFileWithoutHeaderIsRefused) {
  EXPECT_FALSE(Read(dir.File("f.xyz", Crlf({"1 2 3 4 5 6 7 8 9 10 11 12"}))));
  EXPECT_FALSE(Read(dir.File("g.xyz", Crlf({"/ line height", "1 2"}))));
  EXPECT_FALSE(Read(dir.Path("missing.xyz")));
}

TEST_F(SkyTemTest, RealExportReadsItsTwoSoundings) {
  SKIP_WITHOUT_REALDATA();
  // Its coordinates are named after their projection and its early gates are "*".
  ASSERT_TRUE(ImportFiles(333, {RealData("skytem/2022.02.test.xyz")}));
  ASSERT_EQ(P.Profile.AllStations.size(), 2u);
  const StationData& a = P.Profile.AllStations[0];
  EXPECT_EQ(a.X, 615963.6);
  EXPECT_EQ(a.Y, 6569873.8);
  EXPECT_EQ(a.Setup.TxElevation, 92.6);
  int present = 0;
  for (double v : a.Data[1][0]) present += v != MissingValue;
  EXPECT_GT(present, 20);
}

}  // namespace

namespace {

// Headers and comments among the rows of the real export never become
// stations, however many words they have: rows are judged by the header's
// columns and the numbers of their positions.
TEST_F(SkyTemTest, HeadersAndCommentsAmongTheRowsMakeNoStations) {
  SKIP_WITHOUT_REALDATA();
  std::ifstream in(RealData("skytem/2022.02.test.xyz"), std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // The header is taken as one line, so row one starts after the first line break and row two
  // after the next; the cases insert their text between those two rows.
  const size_t firstRow = text.find('\n') + 1;
  const size_t secondRow = text.find('\n', firstRow) + 1;
  const std::string header = text.substr(0, firstRow);
  std::string longComment = "/";
  std::string longRemark = "remark";
  for (int k = 0; k < 200; ++k) {
    longComment += " word" + std::to_string(k);
    longRemark += " w" + std::to_string(k);
  }
  const std::string before = text.substr(0, secondRow), after = text.substr(secondRow);
  ASSERT_TRUE(Read(dir.File("one.xyz", text))) << message;
  // A copy, because P is emptied for every case below.
  const arStationData one(P.Profile.Stations.vec());
  ASSERT_EQ(one.size(), 2u);
  const struct {
    const char* name;
    std::string text;
    size_t copies;  // of the export's two soundings
  } cases[] = {
      {"header repeated between the rows", before + header + after, 1},
      {"long comment between the rows", before + longComment + "\n" + after, 1},
      {"long remark without the comment mark", before + longRemark + "\n" + after, 1},
      {"two copies joined", text + text, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    P = po{};
    ASSERT_TRUE(Read(dir.File("f.xyz", c.text))) << message;
    const arStationData& got = P.Profile.Stations.vec();
    ASSERT_EQ(got.size(), 2 * c.copies);
    for (size_t k = 0; k < got.size(); ++k) {
      // Modulo 2 pairs stations 2 and 3 of the joined copies with soundings 0 and 1.
      EXPECT_EQ(got[k].X, one[k % 2].X);
      EXPECT_EQ(got[k].Y, one[k % 2].Y);
      EXPECT_EQ(got[k].Data[1][0], one[k % 2].Data[1][0]);
    }
  }
}

}  // namespace

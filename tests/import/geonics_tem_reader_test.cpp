#include "import/geonics_tem_reader.h"

#include <gtest/gtest.h>

#include "core/project_image.h"
#include "reader_fixtures.h"

namespace {

class GeonicsTemTest : public ReaderFixture {
 protected:
  bool Read(const arofstrM& files) { return ReadWith(ImportGeonicsTem, files); }
};

TEST(GeonicsDegreesTest, DegreesMinutesSeconds) {
  EXPECT_DOUBLE_EQ(GeonicsDegrees({55, 30, 0}), 55.5);
  EXPECT_DOUBLE_EQ(GeonicsDegrees({-55, 30, 0}), -55.5);
  EXPECT_DOUBLE_EQ(GeonicsDegrees({12.25}), 12.25);
  EXPECT_EQ(GeonicsDegrees({0, 30, 0}), MissingValue);
  EXPECT_EQ(GeonicsDegrees({}), MissingValue);
}

TEST_F(GeonicsTemTest, BlocksBecomeStations) {
  const std::string second = dir.File("g2.TEM", Crlf({"CURR 1", "# time [us] voltage [nV]", "1 1000 0", "2 500 0",
                                                      "3 250 0", "4 125 0", "5 60 0", "< end"}));
  ASSERT_TRUE(Read({dir.File("g1.tem", kGeonicsTem), dir.File("skip.txt", kGeonicsTem), second})) << message;
  const ProfileData& prof = P.Profile;
  ASSERT_EQ(prof.Stations.size(), 3u);
  const StationData& a = prof.Stations[0];
  EXPECT_EQ(a.Title, "g1.tem");
  EXPECT_EQ(a.TopDepth, 35.0);
  EXPECT_EQ(a.Position, 0.0);
  EXPECT_EQ(UtmZone, 33);
  EXPECT_GT(a.X, 300000.0);
  EXPECT_LT(a.X, 500000.0);
  EXPECT_GT(a.Y, 6.1e6);
  EXPECT_LT(a.Y, 6.2e6);
  EXPECT_EQ(a.Setup.TxGeometry[2], (Complex{50, 50}));
  const ABCDMNOPrecords& rx = a.Setup.Receivers[0];
  EXPECT_EQ(rx.RxType, RxHz);  // a separate receiver coil
  EXPECT_EQ(rx.Sweeps[0].PulseType, PulseFinite);
  EXPECT_DOUBLE_EQ(rx.Sweeps[0].Pulse, 0.01);
  EXPECT_EQ(rx.Gates.size(), 5u);
  // Microvolts per current 2 and receiver area 100.
  EXPECT_DOUBLE_EQ(SignalAt(P, a, 1e-4), 2.0);
  EXPECT_DOUBLE_EQ(SignalAt(P, a, 5e-4), 0.125);
  // The second block runs to the end of its file and is a station too;
  // its millivolts per ampere and square metre are scaled only.
  const StationData& b = prof.Stations[1];
  EXPECT_EQ(b.Title, "g1.tem");
  EXPECT_DOUBLE_EQ(SignalAt(P, b, 1e-8), 3000.0);
  // The second file keeps the separate receiver of the first; no reptrate: a step.
  const StationData& c = prof.Stations[2];
  EXPECT_EQ(c.Title, "g2.TEM");
  EXPECT_EQ(c.Setup.Receivers[0].RxType, RxHz);
  EXPECT_EQ(c.Setup.Receivers[0].Sweeps[0].PulseType, PulseStep);
  EXPECT_DOUBLE_EQ(SignalAt(P, c, 1e-6), 1.0);  // the area and current start at 1 in every file
  EXPECT_EQ(c.X, 0.0);
  UtmZone = 0;
}

TEST_F(GeonicsTemTest, ShortBlocksAndOtherFilesGiveNothing) {
  EXPECT_FALSE(Read({dir.File("g.tem", Crlf({"# time voltage", "1 2 3", "2 3 4", "3 4 5", "4 5 6"}))}));
  EXPECT_FALSE(Read({dir.File("g.txt", kGeonicsTem)}));
  // A read refused after a station with a position leaves the project's zone alone.
  UtmZone = 5;
  EXPECT_FALSE(Read({dir.File("g1.tem", kGeonicsTem), dir.Path("missing.tem")}));
  EXPECT_EQ(UtmZone, 5);
  UtmZone = 0;
}

}  // namespace

#include "core/utm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

struct KnownPair {
  double Lat, Lon;
  int Zone;  // negative in the south
  double Easting, Northing;
};

// Reference values computed once with GeographicLib's GeoConvert 2.1.2
// (Debian geographiclib-tools): `echo "lat lon" | GeoConvert -u -p 4`, which
// uses the exact transverse Mercator projection and the standard UTM zone
// rules; southern northings there already carry the false northing.
const KnownPair kPairs[] = {
    {55.1, 39.5, 37, 531904.5298, 6106033.5874},
    {60.0, 5.0, 32, 276979.9264, 6658157.2024},     // south-west Norway: 32, not 31
    {75.0, 10.0, 33, 355706.5666, 8329692.6507},    // Svalbard
    {79.0, 20.0, 33, 606380.0692, 8774533.5433},    // Svalbard, 5 degrees off the meridian
    {80.0, 32.9, 35, 614185.8974, 8887381.0430},    // Svalbard
    {78.0, 40.0, 37, 523208.7381, 8658567.6999},    // Svalbard
    {56.5, 3.5, 32, 161622.3457, 6275290.4057},     // Norway, 5.5 degrees off the meridian
    {63.9, 11.9, 32, 642314.7486, 7089106.2586},    // Norway, upper corner
    {71.0, 30.0, 36, 391029.8092, 7880094.9206},    // below the Svalbard band: plain zone
    {83.9, -40.0, 24, 488136.7308, 9317033.0971},
    {-33.9, 18.4, -34, 259583.2217, 6245888.0454},
    {-45.0, -70.0, -19, 421184.6971, 5016563.2317},
    {-0.5, -60.2, -20, 811683.0149, 9944668.4625},
    {-60.0, 179.9, -60, 661720.7509, 3345043.2801},
    {-77.85, 166.67, -58, 539232.4518, 1357811.4133},
    {0.0, 2.99, 31, 498887.2504, 0.0},
    {1.0, 0.0001, 31, 166083.2041, 110682.8276},  // at the western edge of its zone
    {45.0, -77.999, 18, 263632.7893, 4987326.5844},
    {10.0, -179.99, 1, 172168.6370, 1106898.8841},
    {35.68, 139.76, 54, 387789.1743, 3949165.0018},
};

// Metres per degree, good enough to turn an angular error into a distance.
constexpr double kMetresPerDegree = 111320.0;

TEST(Utm, ForwardMatchesKnownPairsWithinOneCentimetre) {
  for (const KnownPair& k : kPairs) {
    SCOPED_TRACE(testing::Message() << k.Lat << ", " << k.Lon);
    const UtmPoint u = LatLonToUtmZone(k.Lat, k.Lon);
    EXPECT_EQ(u.Zone, k.Zone);
    EXPECT_NEAR(u.Easting, k.Easting, 0.01);
    EXPECT_NEAR(u.Northing, k.Northing, 0.01);
  }
}

TEST(Utm, InverseMatchesKnownPairsWithinOneCentimetre) {
  for (const KnownPair& k : kPairs) {
    SCOPED_TRACE(testing::Message() << k.Lat << ", " << k.Lon);
    const LatLon g = UtmToLatLon(k.Zone, k.Northing, k.Easting);
    const double dNorth = (g.Lat - k.Lat) * kMetresPerDegree;
    double dLon = g.Lon - k.Lon;
    if (dLon > 180.0) dLon -= 360.0;
    if (dLon < -180.0) dLon += 360.0;
    const double dEast = dLon * kMetresPerDegree * std::cos(k.Lat * std::numbers::pi / 180.0);
    EXPECT_NEAR(dNorth, 0.0, 0.01);
    EXPECT_NEAR(dEast, 0.0, 0.01);
  }
}

TEST(Utm, InverseOfForwardWithinOneMillimetre) {
  for (double lat = -79.5; lat < 84.0; lat += 7.3) {
    for (double lon = -179.0; lon < 180.0; lon += 11.9) {
      const UtmPoint u = LatLonToUtmZone(lat, lon);
      const LatLon g = UtmToLatLon(u.Zone, u.Northing, u.Easting);
      const UtmPoint back = LatLonToUtmInZone(g.Lat, g.Lon, u.Zone);
      EXPECT_NEAR(back.Easting, u.Easting, 0.001) << lat << ", " << lon;
      EXPECT_NEAR(back.Northing, u.Northing, 0.001) << lat << ", " << lon;
    }
  }
}

TEST(Utm, ZoneRules) {
  struct Case {
    double Lat, Lon;
    int Zone;
  } cases[] = {
      {60.0, 5.0, 32},    {55.9, 5.0, 31},  {64.0, 5.0, 31},  {60.0, 2.99, 31}, {60.0, 12.0, 33},
      {75.0, 10.0, 33},   {75.0, 8.9, 31},  {75.0, 21.0, 35}, {75.0, 33.0, 37}, {75.0, 42.0, 38},
      {71.9, 10.0, 32},   {84.0, 10.0, 32},  // 84 and above: the plain zone
      {0.0, 180.0, 1},    {0.0, -180.0, 1}, {0.0, 179.99, 60}, {0.0, 540.0, 1}, {0.0, -0.0001, 30},
  };
  for (const Case& c : cases) EXPECT_EQ(UtmZoneOf(c.Lat, c.Lon), c.Zone) << c.Lat << ", " << c.Lon;
}

TEST(Utm, SouthernPointsCarryTheFalseNorthing) {
  // The southern northing is 10000000 plus what the northern formula gives.
  const UtmPoint south = LatLonToUtmZone(-12.0, 29.0);
  const UtmPoint mirrored = LatLonToUtmInZone(-12.0, 29.0, 35);
  EXPECT_EQ(south.Zone, -35);
  EXPECT_NEAR(south.Northing, mirrored.Northing + 10000000.0, 1e-6);
  EXPECT_NEAR(south.Easting, 717758.8547, 0.01);  // GeoConvert, as above
  EXPECT_NEAR(south.Northing, 8672655.9358, 0.01);
  const LatLon back = UtmToLatLon(-35, south.Northing, south.Easting);
  EXPECT_NEAR(back.Lat, -12.0, 1e-8);
  EXPECT_NEAR(back.Lon, 29.0, 1e-8);
}

TEST(Utm, ForcedZoneMatchesKnownPairs) {
  // GeoConvert -u -z <zone> -p 4: a point projected into a neighbouring zone.
  const UtmPoint a = LatLonToUtmInZone(55.1, 42.5, 37);
  EXPECT_NEAR(a.Easting, 723284.7473, 0.01);
  EXPECT_NEAR(a.Northing, 6111515.6095, 0.01);
  const UtmPoint b = LatLonToUtmInZone(-12.0, 29.0, -36);
  EXPECT_NEAR(b.Easting, 64237.9902, 0.01);
  EXPECT_NEAR(b.Northing, 8670280.0227, 0.01);
  const UtmPoint c = LatLonToUtmInZone(84.0, 10.0, 32);
  EXPECT_NEAR(c.Easting, 511669.5208, 0.01);
  EXPECT_NEAR(c.Northing, 9328195.1111, 0.01);
}

}  // namespace

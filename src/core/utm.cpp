#include "core/utm.h"

#include <cmath>
#include <numbers>

// The forward direction is the transverse Mercator series of the USGS
// projection manual (Snyder); within a UTM zone, and across the widened Norway
// and Svalbard zones, it agrees with the exact projection to about a
// millimetre. The inverse starts from the manual's inverse series.

namespace {

constexpr double kA = 6378137.0;             // semi-major axis
constexpr double kE2 = 0.00669438;           // first eccentricity squared
constexpr double kEp2 = kE2 / (1.0 - kE2);   // second eccentricity squared
constexpr double kK0 = 0.9996;               // scale on the central meridian
constexpr double kFalseEasting = 500000.0;
constexpr double kFalseNorthingSouth = 10000000.0;
constexpr double kDeg = std::numbers::pi / 180.0;

double WrapLongitude(double lon) {
  return (lon + 180.0) - std::floor((lon + 180.0) / 360.0) * 360.0 - 180.0;
}

}  // namespace

int UtmZoneOf(double Lat, double Lon) {
  const double lon = WrapLongitude(Lon);
  if (!(lon >= -180.0 && lon <= 180.0)) return 1;  // no longitude (NaN or infinite): the first zone
  int zone = static_cast<int>(std::floor((lon + 180.0) / 6.0)) + 1;
  if (zone > 60) zone = 60;  // rounding right below +180
  if (Lat >= 56.0 && Lat < 64.0 && lon >= 3.0 && lon < 12.0) return 32;
  if (Lat >= 72.0 && Lat < 84.0) {
    if (lon >= 0.0 && lon < 9.0) return 31;
    if (lon >= 9.0 && lon < 21.0) return 33;
    if (lon >= 21.0 && lon < 33.0) return 35;
    if (lon >= 33.0 && lon < 42.0) return 37;
  }
  return zone;
}

double UtmCentralMeridian(int Zone) { return (std::abs(Zone) - 1) * 6.0 - 180.0 + 3.0; }

UtmPoint LatLonToUtmInZone(double Lat, double Lon, int Zone) {
  const double e4 = kE2 * kE2, e6 = e4 * kE2;
  const double phi = Lat * kDeg;
  const double s = std::sin(phi), c = std::cos(phi), t = std::tan(phi);
  const double N = kA / std::sqrt(1.0 - kE2 * s * s);
  const double T = t * t;
  const double C = kEp2 * c * c;
  // The longitude difference is taken on the wrapped longitude, so that a
  // point given as 181 degrees lies next to the meridian of -179.
  double dLon = WrapLongitude(Lon) - UtmCentralMeridian(Zone);
  if (dLon < -180.0) dLon += 360.0;
  if (dLon >= 180.0) dLon -= 360.0;
  const double A = c * dLon * kDeg;
  const double M = kA * ((1.0 - kE2 / 4.0 - 3.0 * e4 / 64.0 - 5.0 * e6 / 256.0) * phi -
                         (3.0 * kE2 / 8.0 + 3.0 * e4 / 32.0 + 45.0 * e6 / 1024.0) * std::sin(2.0 * phi) +
                         (15.0 * e4 / 256.0 + 45.0 * e6 / 1024.0) * std::sin(4.0 * phi) -
                         (35.0 * e6 / 3072.0) * std::sin(6.0 * phi));
  const double A2 = A * A, A3 = A2 * A, A4 = A3 * A, A5 = A4 * A, A6 = A5 * A;
  UtmPoint r;
  r.Easting = kK0 * N * (A + (1.0 - T + C) * A3 / 6.0 + (5.0 - 18.0 * T + T * T + 72.0 * C - 58.0 * kEp2) * A5 / 120.0) +
              kFalseEasting;
  r.Northing = kK0 * (M + N * t *
                              (A2 / 2.0 + (5.0 - T + 9.0 * C + 4.0 * C * C) * A4 / 24.0 +
                               (61.0 - 58.0 * T + T * T + 600.0 * C - 330.0 * kEp2) * A6 / 720.0));
  r.Zone = Zone;
  if (Zone < 0) r.Northing += kFalseNorthingSouth;
  return r;
}

UtmPoint LatLonToUtmZone(double Lat, double Lon) {
  const int zone = UtmZoneOf(Lat, Lon);
  return LatLonToUtmInZone(Lat, Lon, Lat < 0.0 ? -zone : zone);
}

namespace {

// The inverse series of the projection manual: a first estimate.
LatLon SeriesInverse(int Zone, double Northing, double Easting) {
  const double x = Easting - kFalseEasting;
  const double y = Zone < 0 ? Northing - kFalseNorthingSouth : Northing;
  const double lon0 = UtmCentralMeridian(Zone);

  const double e4 = kE2 * kE2, e6 = e4 * kE2;
  const double r = std::sqrt(1.0 - kE2);
  const double e1 = (1.0 - r) / (1.0 + r);
  const double M = y / kK0;
  const double mu = M / (kA * (1.0 - kE2 / 4.0 - 3.0 * e4 / 64.0 - 5.0 * e6 / 256.0));
  const double phi1 = mu + (3.0 * e1 / 2.0 - 27.0 * e1 * e1 * e1 / 32.0) * std::sin(2.0 * mu) +
                      (21.0 * e1 * e1 / 16.0 - 55.0 * e1 * e1 * e1 * e1 / 32.0) * std::sin(4.0 * mu) +
                      (151.0 * e1 * e1 * e1 / 96.0) * std::sin(6.0 * mu);

  const double s = std::sin(phi1), c = std::cos(phi1), t = std::tan(phi1);
  const double w = 1.0 - kE2 * s * s;
  const double N1 = kA / std::sqrt(w);
  const double T1 = t * t;
  const double C1 = kEp2 * c * c;
  const double R1 = kA * (1.0 - kE2) / (w * std::sqrt(w));
  const double D = x / (N1 * kK0);
  const double D2 = D * D, D3 = D2 * D, D4 = D3 * D, D5 = D4 * D, D6 = D5 * D;

  LatLon out;
  out.Lat = (phi1 - (N1 * t / R1) *
                        (D2 / 2.0 - (5.0 + 3.0 * T1 + 10.0 * C1 - 4.0 * C1 * C1 - 9.0 * kEp2) * D4 / 24.0 +
                         (61.0 + 90.0 * T1 + 298.0 * C1 + 45.0 * T1 * T1 - 252.0 * kEp2 - 3.0 * C1 * C1) * D6 /
                             720.0)) /
            kDeg;
  out.Lon = lon0 + ((D - (1.0 + 2.0 * T1 + C1) * D3 / 6.0 +
                     (5.0 - 2.0 * C1 + 28.0 * T1 - 3.0 * C1 * C1 + 8.0 * kEp2 + 24.0 * T1 * T1) * D5 / 120.0) /
                    c) /
                       kDeg;
  return out;
}

}  // namespace

// The inverse series loses up to a few centimetres far from the central
// meridian (the widened Norway and Svalbard zones reach 6 degrees out), so
// its answer is polished by Newton steps on the forward series. The result is
// then the forward's own inverse to well under a millimetre everywhere.
LatLon UtmToLatLon(int Zone, double Northing, double Easting) {
  LatLon g = SeriesInverse(Zone, Northing, Easting);
  if (!std::isfinite(g.Lat) || !std::isfinite(g.Lon) || std::abs(g.Lat) >= 89.9) return g;
  constexpr double h = 1e-6;  // degrees, for the Jacobian
  for (int iter = 0; iter < 5; ++iter) {
    const UtmPoint f = LatLonToUtmInZone(g.Lat, g.Lon, Zone);
    const double rE = f.Easting - Easting, rN = f.Northing - Northing;
    if (std::abs(rE) < 1e-7 && std::abs(rN) < 1e-7) break;
    const UtmPoint fLat = LatLonToUtmInZone(g.Lat + h, g.Lon, Zone);
    const UtmPoint fLon = LatLonToUtmInZone(g.Lat, g.Lon + h, Zone);
    const double a = (fLat.Easting - f.Easting) / h, b = (fLon.Easting - f.Easting) / h;
    const double c = (fLat.Northing - f.Northing) / h, d = (fLon.Northing - f.Northing) / h;
    const double det = a * d - b * c;
    if (det == 0.0 || !std::isfinite(det)) break;
    g.Lat -= (d * rE - b * rN) / det;
    g.Lon -= (a * rN - c * rE) / det;
  }
  return g;
}

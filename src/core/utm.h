#pragma once

// Geographic <-> UTM on the WGS84 ellipsoid. Station coordinates of a project
// are UTM easting and northing in metres of one project-wide zone: an integer
// 1..60, negative for the southern hemisphere, whose northings then carry the
// false northing of 10000000 m.

struct LatLon {
  double Lat = 0.0;  // degrees, north positive
  double Lon = 0.0;  // degrees, east positive
};

struct UtmPoint {
  double Northing = 0.0;  // metres
  double Easting = 0.0;   // metres
  int Zone = 0;           // 1..60, negative in the south
};

// The zone a position falls in: the plain 6-degree zone of the longitude, with
// the south-west Norway (32) and Svalbard (31, 33, 35, 37) exceptions. The
// longitude is first wrapped into [-180, 180), so 180 lands in zone 1. Always
// positive: the hemisphere sign is LatLonToUtmZone's business.
int UtmZoneOf(double Lat, double Lon);

// Central meridian of a zone (either sign) in degrees.
double UtmCentralMeridian(int Zone);

// The position in its own zone (negative in the south).
UtmPoint LatLonToUtmZone(double Lat, double Lon);

// The position in a given zone (|Zone| 1..60; the sign picks the hemisphere of
// the northing). Used when a whole survey must stay in one zone.
UtmPoint LatLonToUtmInZone(double Lat, double Lon, int Zone);

// The inverse: easting and northing of the given zone back to degrees.
LatLon UtmToLatLon(int Zone, double Northing, double Easting);

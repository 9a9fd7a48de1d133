#pragma once

#include <string>

#include "core/project_state.h"

// The editing steps of the "Stations locations" table that do not need the
// window: station coordinates read from a text file by name, geographic
// coordinates turned into UTM, a local set shifted into UTM, and a column
// filled by a constant increment.

// Each line (lower-cased) goes to the first point whose lower-cased name
// occurs in it; its numbers give X and Y (and Z from the third). Lines with
// fewer than two numbers, and points without a name, are skipped. Returns
// the number of lines used.
int ReadCoordinatesText(const std::string& Text, ar3& Points);

// X holds the longitude and Y the latitude (degrees): both become UTM
// easting and northing of each point's own zone, which goes to UtmZone (so
// the last point's zone remains). Values are kept to 2 decimals.
void LonLatToUtmPoints(ar3& Points);

// "UTM": the whole set is shifted so that point Current lands on the UTM
// position of (Lon, Lat); kilometres when Km. False when Current is not a point.
bool ShiftToUtm(ar3& Points, int Current, double Lon, double Lat, bool Km);

// Every point after Row gets the value of the one before it plus Increment,
// in X (Column 1) or Y (Column 2). Values are kept to 2 decimals.
void FillIncrement(ar3& Points, int Row, int Column, double Increment);

// Points whose X and Y both equal those of another point (drawn in red).
std::vector<bool> DuplicatePositions(const ar3& Points);

#pragma once
// The points of an XYZ text file that the plan map contours into a picture
// under its own map (a topography grid, a magnetic map, an earlier survey):
// one point per line, x, y and the value as the first three numbers. Qt-free;
// the plan map window triangulates and colours them with its own section.

#include <string>
#include <string_view>
#include <vector>

struct XyzPoint {
  double X = 0.0, Y = 0.0, Z = 0.0;
};

struct XyzPointSet {
  std::vector<XyzPoint> Points;
  // The smallest and largest x and y of the points.
  double XMin = 1e10, XMax = -1e10, YMin = 1e10, YMax = -1e10;
};

// A picture is made of at least this many distinct points.
constexpr int kXyzBackgroundMinPoints = 7;
// More points than this would keep the window busy for too long (the
// triangulation of 50,000 points takes a few seconds).
constexpr int kXyzBackgroundMaxPoints = 50000;

// Reads the points of an XYZ file's text. Lines are split at blanks and
// tabs; a line whose first three words are not all numbers (a comma counts
// as the decimal point) is skipped, and so is one holding the missing-value
// marker or a value that is not finite. A point within 1e-5 in both x and y
// of an earlier one is skipped. False with a message, and Set untouched,
// when fewer than kXyzBackgroundMinPoints points remain, when all of them lie
// on one straight line (nothing to contour), or when there are too many.
bool ReadXyzBackground(std::string_view Text, XyzPointSet& Set, std::string& Error);

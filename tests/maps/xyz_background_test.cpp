/*
 * Checks how text with x, y and z columns becomes a set of background points, and that those
 * points can be contoured. Table cases cover what the reader accepts, skips and refuses, including
 * that a refusal leaves the caller's set untouched. Further tests look at the values, the extent
 * and the upper limit on points. The last one takes a plane all the way through: text, point set,
 * triangulation, adjacency and isolines, where each step needs the result of the one before.
 */
#include "maps/xyz_background.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "sections/isobands.h"
#include "sections/triangulation.h"

namespace {

// The lines "x y z" of a grid 10 m by 20 m, column by column.
std::string GridText(int columns, int rows, double (*z)(double, double)) {
  std::string text;
  for (int i = 0; i < columns; ++i)
    for (int j = 0; j < rows; ++j) {
      const double x = 1000.0 + 10.0 * i, y = 5000.0 + 20.0 * j;
      // std::to_string writes six decimals, which is ample for the round numbers of this grid.
      text += std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z(x, y)) + "\n";
    }
  return text;
}

struct ReadCase {
  const char* name;
  std::string text;
  bool ok;
  size_t points;       // read when ok
  const char* reason;  // part of the message when refused
};

// An array rather than a std::string, because the bytes include zeros: a string built from the
// bare pointer would stop at the first one. The case below passes sizeof minus 1 to keep them all
// and drop only the terminator.
const char kBinary[] = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xfe 1 2 3";

TEST(XyzBackgroundTest, WhatAFileGivesAndWhatIsRefused) {
  // The last line is the one that starts with "0 20", so cutting at rfind leaves six points. The
  // near-duplicate cases add their own seventh: 1e-6 and 4e-6 away from (0, 10) it merges and six
  // remain, while 2e-5 away it counts.
  const std::string seven = "0 0 1\n10 0 2\n20 0 3\n0 10 4\n10 10 5\n20 10 6\n0 20 7\n";
  const ReadCase cases[] = {
      {"seven distinct points", seven, true, 7, ""},
      {"six are too few", "0 0 1\n10 0 2\n20 0 3\n0 10 4\n10 10 5\n20 10 6\n", false, 0, "at least 7"},
      {"a near duplicate counts once", seven.substr(0, seven.rfind("0 20")) + "0.000001 10.000004 9\n", false, 0,
       "6 distinct"},
      {"2e-5 apart is another point", seven.substr(0, seven.rfind("0 20")) + "0.00002 10 9\n", true, 7, ""},
      {"headers, short lines and words are skipped",
       "X Y Z\n# survey\n1 2\n" + seven + "5 5 text\nabc 1 2\n", true, 7, ""},
      {"CRLF, tabs, decimal commas and more columns",
       "0\t0\t1\r\n10,5 0 2 extra\r\n20 0 3\r\n0 10 4 7 8\r\n10 10 5\r\n20 10 6\r\n0 20 7\r\n", true, 7, ""},
      {"missing values and non-finite numbers are no points",
       "0 0 123456789\n0 0 nan\n1e999 1 1\n" + seven, true, 7, ""},
      {"coordinates far beyond the duplicate cells' range", "1e38 0 1\n-1e38 1e38 2\n1e38 1e-300 3\n" + seven, true, 9,
       ""},
      {"points on one line give no surface",
       "0 0 1\n1 1 2\n2 2 3\n3 3 4\n4 4 5\n5 5 6\n6 6 7\n7 7 8\n", false, 0, "one straight line"},
      {"points on one row give no surface", "0 5 1\n1 5 2\n2 5 3\n3 5 4\n4 5 5\n5 5 6\n6 5 7\n", false, 0,
       "one straight line"},
      {"binary bytes", std::string(kBinary, sizeof kBinary - 1), false, 0, "0 distinct"},
      {"an empty file", "", false, 0, "0 distinct"},
  };
  for (const ReadCase& c : cases) {
    XyzPointSet set;
    set.Points = {{1, 2, 3}};  // a refusal leaves it as it was
    std::string error;
    EXPECT_EQ(ReadXyzBackground(c.text, set, error), c.ok) << c.name << ": " << error;
    if (c.ok) {
      EXPECT_EQ(set.Points.size(), c.points) << c.name;
      EXPECT_TRUE(error.empty()) << c.name;
    } else {
      ASSERT_EQ(set.Points.size(), 1u) << c.name;
      EXPECT_EQ(set.Points[0].Z, 3.0) << c.name;
      EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    }
  }
}

TEST(XyzBackgroundTest, ValuesAndExtentAreTakenAsWritten) {
  XyzPointSet set;
  std::string error;
  ASSERT_TRUE(ReadXyzBackground("0 0 1\n10,5 0 2\n20 -3 3\n0 10 4\n10 10 5\n20 10 6\n-4 20 7,25\n", set, error));
  EXPECT_EQ(set.Points[1].X, 10.5);
  EXPECT_EQ(set.Points[6].Z, 7.25);
  // The extremes come from different points: -4 from the seventh and -3 from the third.
  EXPECT_EQ(set.XMin, -4.0);
  EXPECT_EQ(set.XMax, 20.0);
  EXPECT_EQ(set.YMin, -3.0);
  EXPECT_EQ(set.YMax, 20.0);
}

TEST(XyzBackgroundTest, TooManyPointsAreRefused) {
  std::string text;
  // The loop runs one past the limit. Remainder and quotient by 1000 give each i its own place, so
  // no point is lost as a duplicate and the count really exceeds the limit.
  for (int i = 0; i <= kXyzBackgroundMaxPoints; ++i)
    text += std::to_string(i % 1000) + " " + std::to_string(i / 1000) + " 1\n";
  XyzPointSet set;
  std::string error;
  EXPECT_FALSE(ReadXyzBackground(text, set, error));
  EXPECT_NE(error.find("too many"), std::string::npos);
  EXPECT_TRUE(set.Points.empty());
}

// The points read from a grid of a sloping plane z = 0.1 x + 3 contour into
// straight isolines x = (level - 3) / 0.1 across the whole grid.
TEST(XyzBackgroundTest, APlaneContoursIntoStraightIsolines) {
  XyzPointSet set;
  std::string error;
  ASSERT_TRUE(ReadXyzBackground(GridText(6, 5, [](double x, double) { return 0.1 * x + 3.0; }), set, error));
  ASSERT_EQ(set.Points.size(), 30u);
  // Vertices are numbered from 1; slot 0 is a filler.
  adVertex3d v(1);
  for (const XyzPoint& p : set.Points) {
    dVertex3d d;
    d.X = d.DisplayX = p.X;
    d.Y = d.DisplayY = p.Y;
    d.Value = p.Z;
    v.push_back(d);
  }
  const int n = static_cast<int>(set.Points.size());
  // Three spare slots follow the points, and n, taken before from the point set, does not count
  // them.
  v.resize(v.size() + 3);
  const SectionExtent extent{set.XMin, set.XMax, set.YMin, set.YMax};
  adTriangle triangles;
  const int count = DelaunayTriangulate(v, n, extent, triangles);
  EXPECT_EQ(count, 2 * (6 - 1) * (5 - 1));  // a full grid: two triangles per cell
  BuildAdjacency(triangles, count);
  // The plane runs from 103 to 108 over x = 1000 to 1050. The levels fall at x = 1005, 1012.5 and
  // 1031, between the grid's columns, so no isoline passes through a vertex.
  for (const double level : {103.5, 104.25, 106.1}) {
    const std::vector<IsolinePath> lines = TraceIsolines(v, triangles, count, level);
    ASSERT_EQ(lines.size(), 1u) << level;
    const ContourPath& path = lines[0].points;
    double yLow = 1e300, yHigh = -1e300;
    for (const ContourPoint& p : path) {
      EXPECT_NEAR(p.x, (level - 3.0) / 0.1, 1e-6) << level;
      yLow = std::min(yLow, p.y);
      yHigh = std::max(yHigh, p.y);
    }
    EXPECT_NEAR(yLow, set.YMin, 1e-6);  // from edge to edge
    EXPECT_NEAR(yHigh, set.YMax, 1e-6);
  }
}

}  // namespace

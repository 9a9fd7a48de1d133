/*
 * Checks the geometry that ties map points to a line: projecting a point on a polyline to get its
 * chainage, offset and foot point, and building the closed corridor that selects points around the
 * line. Most cases use a straight line or one with a right-angle bend, so the expected numbers can
 * be worked out by hand.
 */
#include "maps/line_projection.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

p3 At(double x, double y) {
  p3 p;
  p.X = x;
  p.Y = y;
  return p;
}

// A straight line from (0, 0) to (100, 0) and an L-shaped one with an outer bend.
const arofcomplexM kStraight = {{0, 0}, {100, 0}};
const arofcomplexM kBend = {{0, 0}, {100, 0}, {100, 100}};

TEST(LineProjection, ChainageTable) {
  struct Case {
    const char* What;
    const arofcomplexM* Line;
    double X, Y;
    // Chainage runs on past the ends instead of being clamped: -20 before the first node, and 100
    // + 150 = 250 beyond the second leg of the bend. Distance carries no sign, so an offset of -4
    // gives 4.
    double Chainage, Distance, ProjX, ProjY;
  } cases[] = {
      {"on the line", &kStraight, 30, 5, 30, 5, 30, 0},
      {"before the first node", &kStraight, -20, 3, -20, 3, -20, 0},
      {"beyond the last node", &kStraight, 130, -4, 130, 4, 130, 0},
      {"inner side of the bend: the nearer leg", &kBend, 90, 20, 120, 10, 100, 20},
      {"second leg", &kBend, 104, 60, 160, 4, 100, 60},
      {"beyond the end of the second leg", &kBend, 100, 150, 250, 0, 100, 150},
      {"outer side of the bend: the nearest node", &kBend, 110, -10, 100, std::hypot(10.0, 10.0), 100, 0},
      {"before the first node of the bent line", &kBend, -50, 0, -50, 0, -50, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    p3 p = At(c.X, c.Y);
    ASSERT_TRUE(ProjectPointOnPolyline(p, *c.Line, 3, 7));
    EXPECT_NEAR(p.Chainage, c.Chainage, 1e-9);
    EXPECT_NEAR(p.Distance, c.Distance, 1e-9);
    EXPECT_NEAR(p.ProjX, c.ProjX, 1e-9);
    EXPECT_NEAR(p.ProjY, c.ProjY, 1e-9);
    EXPECT_EQ(p.LineIndex, 3);
    EXPECT_EQ(p.PointIndex, 7);
  }
}

TEST(LineProjection, SingleNodeAndEmptyLines) {
  p3 p = At(3, 4);
  EXPECT_TRUE(ProjectPointOnPolyline(p, {{0, 0}}, 0, 0));
  EXPECT_DOUBLE_EQ(p.Chainage, 0.0);
  EXPECT_DOUBLE_EQ(p.Distance, 5.0);
  p3 q = At(3, 4);
  // An empty line is reported by false, with ProjX reading MissingValue, whereas a single node is
  // enough for a projection.
  EXPECT_FALSE(ProjectPointOnPolyline(q, {}, 0, 0));
  EXPECT_EQ(q.ProjX, MissingValue);
  // A doubled node does not break the projection on the next segment.
  p3 r = At(50, 2);
  EXPECT_TRUE(ProjectPointOnPolyline(r, {{0, 0}, {0, 0}, {100, 0}}, 0, 0));
  EXPECT_NEAR(r.Chainage, 50.0, 1e-9);
}

// The diagonal of a 300 by 400 view is 500, and 1 % of it is 5.
TEST(LineProjection, CorridorHalfWidthIsATenthOfAPercentOfTheDiagonalPerUnit) {
  // A width of 10 gives 1 % of the view's diagonal.
  EXPECT_NEAR(CorridorHalfWidth(10, 300, 400), 5.0, 1e-12);
}

TEST(LineProjection, CorridorSelectsAroundABentLine) {
  const arofcomplexM poly = SelectionCorridor(kBend, 10);
  ASSERT_FALSE(poly.empty());
  EXPECT_EQ(poly.front(), poly.back());
  struct Case {
    double X, Y;
    bool Inside;
  } cases[] = {
      {50, 5, true},   {50, -9, true},   {50, 11, false}, {95, 50, true}, {111, 50, false},
      {105, 99, true}, {-1, 0, false},   {108, -8, true},  // outer corner: the offset lines meet
      {100, 112, false},
  };
  // The corridor does not reach past the end nodes: (-1, 0) is outside.
  for (const Case& c : cases) EXPECT_EQ(PointInPolygon(poly, c.X, c.Y), c.Inside) << c.X << ", " << c.Y;
  EXPECT_TRUE(SelectionCorridor({{0, 0}}, 10).empty());
}

}  // namespace

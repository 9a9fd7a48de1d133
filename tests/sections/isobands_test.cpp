// Band polygons, isolines, smoothing, isoline colours and labelled levels.

#include "sections/isobands.h"

#include <gtest/gtest.h>

#include "sections/shape_area.h"

#include <algorithm>
#include <cmath>

namespace {

// One drawing call as the sink received it.
struct Shape {
  ContourPath points;
  int color;
};

// Stands in for a canvas: it copies each path with its colour in call order, so the tests can
// examine what would have been drawn.
class RecordingSink : public ContourSink {
 public:
  std::vector<Shape> polygons, lines;
  void FillPolygon(const ContourPath& p, int color) override { polygons.push_back({p, color}); }
  void DrawPolyline(const ContourPath& p, int color) override { lines.push_back({p, color}); }
};

double PolygonArea(const ContourPath& p) {
  return ShapeArea(
      p, [](const ContourPoint& q) { return q.x; }, [](const ContourPoint& q) { return q.y; });
}

// Looks for a corner anywhere in the path, so the tests do not depend on where a polygon starts or
// which way it runs.
bool Contains(const ContourPath& p, ContourPoint q) {
  for (const auto& x : p)
    if (std::fabs(x.x - q.x) < 1e-12 && std::fabs(x.y - q.y) < 1e-12) return true;
  return false;
}

// One triangle: V0 (0, 0) = 0, V1 (0, 1) = 10, V2 (1, 1) = 20 (clockwise).
struct OneTriangle {
  // Vertices and triangles are both numbered from 1, so slot 0 of each is unused.
  adVertex3d v;
  adTriangle t;
  OneTriangle(double a = 0, double b = 10, double c = 20) {
    v.resize(5);
    v[1].X = 0, v[1].Y = 0, v[1].Value = a;
    v[2].X = 0, v[2].Y = 1, v[2].Value = b;
    v[3].X = 1, v[3].Y = 1, v[3].Value = c;
    t.resize(2);
    t[1].V[0] = 1;
    t[1].V[1] = 2;
    t[1].V[2] = 3;
    // Needed before any contouring. With a single triangle no edge has a neighbour.
    BuildAdjacency(t, 1);
  }
};

}  // namespace

TEST(Isobands, TriangleCrossingTwoLevelsGivesThreeBands) {
  OneTriangle f;
  RecordingSink sink;
  // There is one colour more than there are levels: 100 below 5, 200 from 5 to 15 and 300 above
  // 15.
  FillTriangleBands(f.v, f.t, 1, {5, 15}, {100, 200, 300}, sink);
  ASSERT_EQ(sink.polygons.size(), 3u);
  // Hand-computed: level 5 crosses V0-V1 at (0, 0.5) and V2-V0 at (0.25, 0.25);
  // level 15 crosses V1-V2 at (0.5, 1) and V2-V0 at (0.75, 0.75). Without
  // neighbours the curves are straight, so the bands are plain polygons.
  const struct {
    int color;
    double area;
    std::vector<ContourPoint> corners;
  } expected[] = {
      {100, 0.0625, {{0, 0}, {0, 0.5}, {0.25, 0.25}}},
      {200, 0.375, {{0, 0.5}, {0.25, 0.25}, {0, 1}, {0.5, 1}, {0.75, 0.75}}},
      {300, 0.0625, {{0.5, 1}, {0.75, 0.75}, {1, 1}}},
  };
  // The areas add up to the triangle's 0.5: two corner pieces of 0.0625 and 0.375 between them.
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(sink.polygons[i].color, expected[i].color);
    EXPECT_NEAR(PolygonArea(sink.polygons[i].points), expected[i].area, 1e-12);
    for (const auto& c : expected[i].corners) EXPECT_TRUE(Contains(sink.polygons[i].points, c));
  }
}

TEST(Isobands, WholeTriangleCases) {
  const struct {
    double a, b, c;
    int color;
  } cases[] = {
      {1, 2, 3, 100},     // all below the first level
      {30, 40, 50, 300},  // all above the last
      {7, 7, 7, 200},     // all equal, between the levels
      {6, 8, 14, 200},    // between two levels
  };
  for (const auto& c : cases) {
    OneTriangle f(c.a, c.b, c.c);
    RecordingSink sink;
    FillTriangleBands(f.v, f.t, 1, {5, 15}, {100, 200, 300}, sink);
    ASSERT_EQ(sink.polygons.size(), 1u);
    EXPECT_EQ(sink.polygons[0].color, c.color);
    // No level cuts the triangle, so the one polygon must cover it whole.
    EXPECT_NEAR(PolygonArea(sink.polygons[0].points), 0.5, 1e-12);
  }
}

TEST(Isobands, BandAreasAddUpForEveryMinimumVertex) {
  // Each vertex in turn the minimum and each the maximum: the corner table.
  const double perms[6][3] = {{0, 10, 20}, {0, 20, 10}, {10, 0, 20}, {20, 0, 10}, {10, 20, 0}, {20, 10, 0}};
  for (const auto& p : perms) {
    OneTriangle f(p[0], p[1], p[2]);
    RecordingSink sink;
    // None of the levels equals a vertex value of 0, 10 or 20, so each permutation gives five real
    // bands and no empty one. Their areas must sum to the whole triangle whichever corner is
    // lowest.
    FillTriangleBands(f.v, f.t, 1, {3, 7, 13, 17}, {1, 2, 3, 4, 5}, sink);
    double area = 0;
    for (const auto& s : sink.polygons) area += PolygonArea(s.points);
    EXPECT_NEAR(area, 0.5, 1e-12) << p[0] << " " << p[1] << " " << p[2];
    EXPECT_EQ(sink.polygons.size(), 5u);
  }
}

TEST(Isolines, OpenLineThroughOneTriangle) {
  OneTriangle f;
  auto lines = TraceIsolines(f.v, f.t, 1, 5);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_FALSE(lines[0].closed);
  ASSERT_EQ(lines[0].points.size(), 2u);
  // Level 5 is halfway from 0 to 10 and a quarter of the way from 0 to 20. Both fractions are
  // exact in binary, so the points can be compared without a tolerance.
  EXPECT_EQ(lines[0].points[0], (ContourPoint{0, 0.5}));
  EXPECT_EQ(lines[0].points[1], (ContourPoint{0.25, 0.25}));
}

TEST(Isolines, ClosedLineAroundAPeak) {
  adVertex3d v(10);
  // Four corners at 0 around a centre at 10, which triangulate into four triangles meeting at the
  // peak.
  const double pts[5][3] = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {2, 2, 0}, {1, 1, 10}};
  for (int i = 0; i < 5; ++i) {
    v[i + 1].X = pts[i][0];
    v[i + 1].Y = pts[i][1];
    v[i + 1].Value = pts[i][2];
  }
  adTriangle tri;
  const int count = DelaunayTriangulate(v, 5, VertexExtent(v, 5, false), tri);
  ASSERT_EQ(count, 4);
  BuildAdjacency(tri, count);
  auto lines = TraceIsolines(v, tri, count, 5);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].closed);
  const ContourPath& p = lines[0].points;
  // Four crossings, back at the first, which is repeated at the end.
  ASSERT_EQ(p.size(), 6u);
  EXPECT_NEAR(p[4].x, p[0].x, 1e-12);
  EXPECT_NEAR(p[4].y, p[0].y, 1e-12);
  EXPECT_EQ(p[5], p[4]);
  // Level 5 cuts each spoke halfway, for example at (0.5, 0.5) between (0, 0) and (1, 1). The loop
  // is thus a square of half-width 0.5 around (1, 1), on which the larger of the two offsets is
  // 0.5 everywhere.
  for (const auto& q : p) EXPECT_NEAR(std::max(std::fabs(q.x - 1), std::fabs(q.y - 1)), 0.5, 1e-12);
  // Smoothing a closed path must keep it closed, with the first point repeated exactly at the end.
  const ContourPath smooth = SmoothPolyline(p, true);
  EXPECT_EQ(smooth.front(), smooth.back());
}

TEST(SmoothPolyline, OpenEndsAreTheEndPointsAndThePathPassesTheMidpoints) {
  const ContourPath p{{0, 0}, {1, 1}, {2, 0}, {3, 1}};
  const ContourPath s = SmoothPolyline(p, false);
  EXPECT_EQ(s.front(), p.front());
  EXPECT_EQ(s.back(), p.back());
  for (int i = 0; i + 1 < 4; ++i)
    EXPECT_TRUE(Contains(s, {(p[i].x + p[i + 1].x) / 2, (p[i].y + p[i + 1].y) / 2}));
  // 2 straight pieces' ends and 2 curve pieces of 11 points sharing one point.
  EXPECT_EQ(s.size(), 1u + 11u + 10u + 1u);
  // Two points have no inner corner to round, so the line stays as it is.
  EXPECT_EQ(SmoothPolyline({{0, 0}, {1, 1}}, false).size(), 2u);
}

TEST(IsolineColors, MovedOffBandColoursToTheNearestFreeColour) {
  // The last two cases differ only in visibility: of two equal visible isolines the second moves
  // to 0x414141, but when the first is hidden its colour is not counted as taken and the second
  // stays.
  const struct {
    arofintM iso, fill;
    arofboolM visible;
    arofintM expected;
  } cases[] = {
      {{0x000080}, {0x000080}, {1}, {0x00007F}},  // one step down is nearer than up
      {{0x808080}, {0x808080, 0x818181}, {1}, {0x7F7F7F}},
      {{0x000000}, {0x000000}, {1}, {0x010101}},  // down stops at black, which is never taken
      {{0x404040, 0x404040}, {0x111111}, {1, 1}, {0x404040, 0x414141}},
      {{0x404040, 0x404040}, {0x111111}, {0, 1}, {0x404040, 0x404040}},
  };
  for (const auto& c : cases) {
    arofintM iso = c.iso;
    MakeIsolineColorsDistinct(iso, c.fill, c.visible);
    EXPECT_EQ(iso, c.expected);
  }
  // The shift works on each byte by itself and stops at the limit: FF stays FF, 00 becomes 01 and
  // FE becomes FF, with no carry into the next byte.
  EXPECT_EQ(ShiftColor(0xFF00FE, 1), 0xFF01FF);
}

TEST(LabelledLevels, StepChosenForManyLevels) {
  // With 25 levels each third one is labelled, which gives nine labels, while ten levels are few
  // enough to label them all.
  const struct {
    int count;
    std::vector<int> expected;
  } cases[] = {
      {25, {0, 3, 6, 9, 12, 15, 18, 21, 24}},
      {10, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {0, {}},
  };
  for (const auto& c : cases) {
    arofdoubleM levels;
    arofintM colors;
    for (int i = 0; i < c.count; ++i) {
      // Levels start at 1 while indices start at 0, so the first label reads "1" at index 0.
      levels.push_back(i + 1);
      colors.push_back(i);
    }
    const auto chosen = SelectLabelledLevels(levels, colors, arofboolM(c.count, 1), false);
    std::vector<int> idx;
    for (const auto& l : chosen) idx.push_back(l.index);
    EXPECT_EQ(idx, c.expected);
    if (!chosen.empty()) {
      EXPECT_EQ(chosen[0].text, "1");
    }
  }
}

// Delaunay triangulation, neighbour links, trimming and grid triangles.

#include "sections/triangulation.h"

#include <gtest/gtest.h>

#include "sections/shape_area.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace {

// Vertices count from 1, so slot 0 stays unused and point i of the list becomes v[i + 1]. The
// three slots after the last point leave room for the corners of the enclosing triangle.
adVertex3d MakeVertices(const std::vector<std::pair<double, double>>& pts) {
  adVertex3d v(pts.size() + 4);
  for (size_t i = 0; i < pts.size(); ++i) {
    v[i + 1].X = v[i + 1].DisplayX = pts[i].first;
    v[i + 1].Y = v[i + 1].DisplayY = pts[i].second;
  }
  return v;
}

// Positive when the path o, a, b turns left, with y pointing up, and zero when the three lie on
// one line. For (0,0), (1,0), (1,1) it is 1 * 1 - 0 * 1 = 1.
double Cross(std::pair<double, double> o, std::pair<double, double> a, std::pair<double, double> b) {
  return (a.first - o.first) * (b.second - o.second) - (a.second - o.second) * (b.first - o.first);
}

// Gives the area the mesh should cover, by building the convex hull independently of the
// triangulation. The points are sorted by x, then y; one pass forwards makes the lower chain and
// one backwards the upper chain. The list must not be empty.
double HullArea(std::vector<std::pair<double, double>> p) {
  std::sort(p.begin(), p.end());
  std::vector<std::pair<double, double>> h(2 * p.size());
  size_t k = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    while (k >= 2 && Cross(h[k - 2], h[k - 1], p[i]) <= 0) --k;
    h[k++] = p[i];
  }
  // The limit t keeps the second pass from removing points of the finished lower chain.
  for (size_t i = p.size() - 1, t = k + 1; i > 0; --i) {
    while (k >= t && Cross(h[k - 2], h[k - 1], p[i - 1]) <= 0) --k;
    h[k++] = p[i - 1];
  }
  // The backward pass ends on the starting point again, so the repeated last entry is cut off.
  h.resize(k - 1);
  using P = std::pair<double, double>;
  return ShapeArea(
      h, [](const P& q) { return q.first; }, [](const P& q) { return q.second; });
}

// An index above n would mean that a corner of the enclosing triangle was left in the mesh.
void ExpectValidIndices(const adTriangle& tri, int count, int n) {
  for (int t = 1; t <= count; ++t)
    for (int l = 0; l < 3; ++l) {
      EXPECT_GE(tri[t].V[l], 1);
      EXPECT_LE(tri[t].V[l], n);
    }
}

}  // namespace

TEST(Triangulation, RandomPointsAreDelaunayClockwiseAndCoverTheHull) {
  std::mt19937 rng(12345);
  // The two ranges differ, 100 against 20, so a mesh built without mapping y would in general fail
  // the circle test below.
  std::uniform_real_distribution<double> ux(0.0, 100.0), uy(1.0, 21.0);
  for (int trial = 0; trial < 3; ++trial) {
    std::vector<std::pair<double, double>> pts;
    for (int i = 0; i < 40; ++i) pts.push_back({ux(rng), uy(rng)});
    adVertex3d v = MakeVertices(pts);
    const int n = static_cast<int>(pts.size());
    const SectionExtent ext = VertexExtent(v, n, false);
    adTriangle tri;
    const int count = DelaunayTriangulate(v, n, ext, tri);
    ASSERT_GT(count, 0);
    ExpectValidIndices(tri, count, n);
    // The y values come back exactly as they were.
    for (int i = 1; i <= n; ++i) EXPECT_EQ(v[i].Y, pts[i - 1].second);
    // The mesh is Delaunay in the coordinates it is built in: y mapped onto the x range.
    auto my = [&](double y) { return ext.XMin + ext.XRange() * (y - ext.YMin) / ext.YRange(); };
    // The triangulation has already put the original y values back in v, so the mapping is
    // repeated here for the checks.
    std::vector<std::pair<double, double>> mapped;
    for (auto p : pts) mapped.push_back({p.first, my(p.second)});
    double area = 0;
    for (int t = 1; t <= count; ++t) {
      // Triangles hold indices from 1, while mapped starts at 0.
      const auto& a = mapped[tri[t].V[0] - 1];
      const auto& b = mapped[tri[t].V[1] - 1];
      const auto& c = mapped[tri[t].V[2] - 1];
      const double s = SignedArea(a.first, a.second, b.first, b.second, c.first, c.second);
      EXPECT_LT(s, 0.0) << "triangle " << t << " not clockwise";
      area += -s;
      double xc, yc, r2;
      // Only the centre and the squared radius are wanted, so the tested point (0, 0) is a dummy
      // and the result is ignored.
      CircumCircle(0, 0, a.first, a.second, b.first, b.second, c.first, c.second, xc, yc, r2);
      for (int i = 0; i < n; ++i) {
        const double d2 = (mapped[i].first - xc) * (mapped[i].first - xc) +
                          (mapped[i].second - yc) * (mapped[i].second - yc);
        // The triangle's own corners lie on the circle and are tested too, so the margin absorbs
        // their rounding.
        EXPECT_GE(d2, r2 * (1 - 1e-9)) << "point " << i + 1 << " inside the circle of triangle " << t;
      }
    }
    // No overlaps; the finite super-triangle may leave out a few slivers along the hull.
    EXPECT_LE(area, HullArea(mapped) * (1 + 1e-9));
    // A sum above the hull area would mean overlapping triangles, and one well below it a hole.
    EXPECT_GT(area, 0.95 * HullArea(mapped));
  }
}

TEST(Triangulation, PointOnTheCircleCountsAsInside) {
  double xc = 0, yc = 0, r2 = 0;
  // The tested point (1, 0) and the three corners all lie on the unit circle; for the third, 1e-6
  // + (1 - 1e-6) = 1. The comparison must therefore include equality.
  EXPECT_TRUE(CircumCircle(1, 0, -1, 0, 0, 1, 1e-3, -std::sqrt(1 - 1e-6), xc, yc, r2));
  EXPECT_NEAR(r2, 1.0, 1e-9);
  // All on one horizontal line: no circle, nothing inside.
  EXPECT_FALSE(CircumCircle(0, 0, 0, 1, 1, 1, 2, 1, xc, yc, r2));
  // The call must overwrite r2 even without a circle, or the radius 1.0 from the call above would
  // remain.
  EXPECT_EQ(r2, 123456789.0);
}

TEST(Triangulation, DegenerateInputsDoNotCrash) {
  struct Case {
    const char* name;
    std::vector<std::pair<double, double>> pts;
  } cases[] = {
      {"collinear diagonal", {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}},
      {"one column", {{5, 1}, {5, 2}, {5, 3}, {5, 4}}},
      {"one row", {{1, 7}, {2, 7}, {3, 7}}},
      {"duplicates", {{0, 0}, {1, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 1}, {0.5, 0.5}}},
      {"all the same point", {{2, 2}, {2, 2}, {2, 2}}},
      {"two points", {{0, 0}, {1, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    adVertex3d v = MakeVertices(c.pts);
    const int n = static_cast<int>(c.pts.size());
    adTriangle tri;
    // No particular count is expected, and zero is allowed. What matters is that the count and the
    // indices stay in range and that the later steps can run on the result.
    const int count = DelaunayTriangulate(v, n, VertexExtent(v, n, false), tri);
    ASSERT_GE(count, 0);
    // Strictly less, because triangles count from 1 and tri[count] must exist.
    ASSERT_LT(count, static_cast<int>(tri.size()));
    ExpectValidIndices(tri, count, n);
    // The links come first because trimming works on them: it takes triangles off the boundary and
    // has to update their neighbours.
    BuildAdjacency(tri, count);
    TrimBoundary(tri, v, count, VertexExtent(v, n, false), TrimView{2, 400, 300});
  }
}

TEST(Triangulation, ThreePointsGiveOneTriangleAllBoundaryAndKeptByTrimming) {
  adVertex3d v = MakeVertices({{0, 1}, {1, 3}, {2, 1}});
  adTriangle tri;
  const SectionExtent ext = VertexExtent(v, 3, false);
  ASSERT_EQ(DelaunayTriangulate(v, 3, ext, tri), 1);
  BuildAdjacency(tri, 1);
  TrimBoundary(tri, v, 1, ext, TrimView{0, 300, 300});
  // Each edge of a lone triangle is on the boundary, yet trimming must not remove it and leave
  // nothing to draw.
  EXPECT_FALSE(tri[1].Hidden);
  for (int l = 0; l < 3; ++l) {
    EXPECT_EQ(tri[1].N[l], 0);
    EXPECT_EQ(tri[1].B[l], 1);
  }
}

TEST(Triangulation, NeighbourLinksAreMutual) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(0.0, 10.0);
  std::vector<std::pair<double, double>> pts;
  for (int i = 0; i < 25; ++i) pts.push_back({u(rng), u(rng)});
  adVertex3d v = MakeVertices(pts);
  adTriangle tri;
  const int count = DelaunayTriangulate(v, 25, VertexExtent(v, 25, false), tri);
  BuildAdjacency(tri, count);
  int boundary = 0;
  for (int t = 1; t <= count; ++t)
    for (int l = 0; l < 3; ++l) {
      // Edge l runs from V[l] to V[(l + 1) % 3]. N[l] is the triangle across it, with 0 for none,
      // and E[l] is the number of the same edge in that neighbour.
      const int n = tri[t].N[l];
      if (n == 0) {
        ++boundary;
        EXPECT_EQ(tri[t].B[l], 1);
        continue;
      }
      const int m = tri[t].E[l];
      // Stops the test here, since m is used as an index just below.
      ASSERT_LE(m, 2);
      EXPECT_EQ(tri[n].N[m], t);
      EXPECT_EQ(tri[n].E[m], l);
      // The shared edge runs the other way in the neighbour.
      EXPECT_EQ(tri[n].V[m], tri[t].V[(l + 1) % 3]);
      EXPECT_EQ(tri[n].V[(m + 1) % 3], tri[t].V[l]);
    }
  // Euler: triangles = 2n - 2 - hull edges.
  EXPECT_EQ(count, 2 * 25 - 2 - boundary);
}

TEST(Triangulation, TrimmingHidesAThinBoundarySliver) {
  // A regular block of points whose bottom row sags slightly in the middle:
  // the hull bridges the sag with long flat triangles.
  std::vector<std::pair<double, double>> pts;
  for (int i = 0; i <= 6; ++i)
    for (int j = 1; j <= 4; ++j) pts.push_back({double(i), double(j)});
  // These five points lie at y = 0.6, 0.5, 0.4, 0.5 and 0.6, while the corners added next are at
  // 0.2. The hull edge between the corners is 6 long and passes just beneath them, which leaves
  // the flat triangles to trim.
  for (int i = 1; i <= 5; ++i) pts.push_back({double(i), 0.4 + 0.1 * std::fabs(i - 3.0)});
  pts.push_back({0, 0.2});
  pts.push_back({6, 0.2});
  adVertex3d v = MakeVertices(pts);
  const int n = static_cast<int>(pts.size());
  const SectionExtent ext = VertexExtent(v, n, false);
  adTriangle tri;
  const int count = DelaunayTriangulate(v, n, ext, tri);
  BuildAdjacency(tri, count);
  TrimBoundary(tri, v, count, ext, TrimView{0, 600, 400});
  int hidden = 0;
  for (int t = 1; t <= count; ++t) {
    if (!tri[t].Hidden) continue;
    ++hidden;
    // Only triangles below the block's bottom row are removed.
    for (int l = 0; l < 3; ++l) EXPECT_LE(v[tri[t].V[l]].Y, 1.0);
  }
  EXPECT_GE(hidden, 1);
  // No visible triangle links to a hidden one, and boundary flags follow the links.
  for (int t = 1; t <= count; ++t) {
    if (tri[t].Hidden) continue;
    for (int l = 0; l < 3; ++l) {
      if (tri[t].N[l]) {
        // Hiding a triangle must also clear the link in its visible neighbour, whose edge then
        // becomes boundary.
        EXPECT_FALSE(tri[tri[t].N[l]].Hidden);
      }
      EXPECT_EQ(tri[t].B[l], tri[t].N[l] == 0 ? 1 : 0);
    }
  }
}

TEST(Triangulation, TrimmingOffKeepsEverything) {
  // The point (5, 0.1) lies just above the edge from (0, 0) to (10, 0) and makes a very flat
  // triangle there, so the case has something that trimming could take.
  std::vector<std::pair<double, double>> pts = {{0, 0}, {10, 0}, {5, 0.1}, {0, 5}, {10, 5}};
  adVertex3d v = MakeVertices(pts);
  const SectionExtent ext = VertexExtent(v, 5, false);
  adTriangle tri;
  const int count = DelaunayTriangulate(v, 5, ext, tri);
  BuildAdjacency(tri, count);
  // A first field of -1 turns trimming off; 0, as used above, still trims.
  TrimBoundary(tri, v, count, ext, TrimView{-1, 600, 400});
  for (int t = 1; t <= count; ++t) EXPECT_FALSE(tri[t].Hidden);
}

TEST(GridTriangulation, CountsAndLinks) {
  // The last size is a single column, which has no cells and must give no triangles.
  const struct { int nx, ny; } sizes[] = {{2, 2}, {3, 3}, {4, 2}, {2, 5}, {5, 4}, {1, 4}};
  for (auto s : sizes) {
    SCOPED_TRACE(testing::Message() << s.nx << " x " << s.ny);
    adTriangle tri;
    const int count = BuildGridTriangles(tri, s.nx, s.ny);
    // A grid has (nx - 1) * (ny - 1) cells of two triangles each: 5 x 4 points give 4 * 3 * 2 =
    // 24.
    const int expected = s.nx >= 2 && s.ny >= 2 ? 2 * (s.nx - 1) * (s.ny - 1) : 0;
    ASSERT_EQ(count, expected);
    int boundary = 0;
    for (int t = 1; t <= count; ++t)
      for (int l = 0; l < 3; ++l) {
        EXPECT_GE(tri[t].V[l], 1);
        EXPECT_LE(tri[t].V[l], s.nx * s.ny);
        const int n = tri[t].N[l];
        EXPECT_EQ(tri[t].B[l], n == 0 ? 1 : 0);
        if (n == 0) {
          ++boundary;
          continue;
        }
        const int m = tri[t].E[l];
        EXPECT_EQ(tri[n].N[m], t);
        EXPECT_EQ(tri[n].V[m], tri[t].V[(l + 1) % 3]);
        EXPECT_EQ(tri[n].V[(m + 1) % 3], tri[t].V[l]);
      }
    // Needed for the 1 x 4 grid, where the formula gives 6 although there are no triangles and so
    // no edges.
    if (count) {
      EXPECT_EQ(boundary, 2 * (s.nx - 1) + 2 * (s.ny - 1));
    }
  }
}

TEST(GridTriangulation, TwoByTwoShareTheirDiagonal) {
  adTriangle tri;
  ASSERT_EQ(BuildGridTriangles(tri, 2, 2), 2);
  // The diagonal is edge 2 of the first triangle and edge 0 of the second, so the links and edge
  // numbers must point at each other.
  EXPECT_EQ(tri[1].N[2], 2);
  EXPECT_EQ(tri[1].E[2], 0);
  EXPECT_EQ(tri[2].N[0], 1);
  EXPECT_EQ(tri[2].E[0], 2);
  // Column and row count from 0 but vertices from 1, so (1, 1) in this grid is the last of its
  // four vertices.
  EXPECT_EQ(GridVertexIndex(1, 1, 2), 4);
}

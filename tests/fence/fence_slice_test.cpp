#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>

#include "core/text_lines.h"
#include "fence/fence_files.h"
#include "fence/fence_scene.h"
#include "fence_fixture.h"

namespace fs = std::filesystem;

namespace {

std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Two lines of three stations, 10 m apart, each a 10 m layer of 100 Ohm m over 10 Ohm m.
FenceScene SmallFence() {
  FenceScene scene;
  scene.LogScale[0] = 0;
  AddRow(scene, MakeLine(0, 0, 10, 3, 10, 100, 10));
  AddRow(scene, MakeLine(10, 0, 10, 3, 10, 100, 10));
  return scene;
}

double Cross(const Complex& o, const Complex& a, const Complex& b) {
  return (a.Re - o.Re) * (b.Im - o.Im) - (a.Im - o.Im) * (b.Re - o.Re);
}

// Corners of the convex hull (collinear boundary points left out).
std::vector<Complex> HullCorners(std::vector<Complex> p) {
  std::sort(p.begin(), p.end(), [](const Complex& a, const Complex& b) {
    return a.Re < b.Re || (a.Re == b.Re && a.Im < b.Im);
  });
  std::vector<Complex> h(2 * p.size());
  size_t k = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    while (k >= 2 && Cross(h[k - 2], h[k - 1], p[i]) <= 0) --k;
    h[k++] = p[i];
  }
  for (size_t i = p.size() - 1, t = k + 1; i-- > 0;) {
    while (k >= t && Cross(h[k - 2], h[k - 1], p[i]) <= 0) --k;
    h[k++] = p[i];
  }
  h.resize(k - 1);
  return h;
}

}  // namespace

TEST(Slice, ALevelThroughANodeCutsTheEdgeAboveIt) {
  FenceScene scene = SmallFence();
  scene.SliceLevelText = "-10";  // elevation -10: Z = 10, the layer boundary
  ASSERT_TRUE(scene.BuildSlice());
  // Each of the six columns is cut once (shared ribbon edges only once), at
  // the node: the boundary value (100 + 10) / 2.
  ASSERT_EQ(scene.SliceCutCount(), 6);
  for (int i = 1; i <= 6; ++i) {
    EXPECT_DOUBLE_EQ(scene.Rows[0].Points[i].Z, 10.0);
    EXPECT_DOUBLE_EQ(scene.Rows[0].Points[i].Value, 55.0);
  }
  EXPECT_EQ(scene.SliceTriangleCount, 4);
  // The edge below the node is not cut: a level just above it gives the
  // value of the upper layer's lower half.
  scene.SliceLevelText = "-9.5";
  ASSERT_TRUE(scene.BuildSlice());
  EXPECT_NEAR(scene.Rows[0].Points[1].Value, 100 + (55 - 100) * 4.5 / 5, 1e-12);
}

TEST(Slice, DepthModeFollowsTheTopographyAndAbsoluteModeIsAnElevation) {
  FenceScene scene;
  AddRow(scene, MakeLine(0, 0, 10, 3, 100, 100, 10, 30));
  AddRow(scene, MakeLine(10, 0, 10, 3, 100, 100, 10, 50));
  scene.SliceDepthMode = true;
  scene.SliceLevelText = "10";
  ASSERT_TRUE(scene.BuildSlice());
  for (int i = 1; i <= scene.SliceCutCount(); ++i) {
    const point3d& p = scene.Rows[0].Points[i];
    EXPECT_DOUBLE_EQ(p.Z, p.Y == 0 ? -20.0 : -40.0) << i;
  }
  scene.SliceDepthMode = false;
  scene.SliceLevelText = "-50";
  ASSERT_TRUE(scene.BuildSlice());
  EXPECT_DOUBLE_EQ(scene.Rows[0].Points[1].Z, 50.0);
  EXPECT_DOUBLE_EQ(scene.Rows[0].Corners[2].Z, 50.0);
}

TEST(Slice, FailuresLeaveNoTriangles) {
  FenceScene scene;
  // Three columns: three cut points make one triangle, which is no slice.
  fdata row = MakeLine(0, 0, 10, 2, 10, 100, 10);
  row.Columns.push_back(MakeColumn(20, 5, 8, 0, {0, 10}, {100, 10}));
  AddRow(scene, row);
  ASSERT_EQ(scene.Rows[1].OwnCoordinates, 1);
  scene.SliceLevelText = "-5";
  EXPECT_FALSE(scene.BuildSlice());
  EXPECT_TRUE(scene.Rows[0].Cells.empty());
  EXPECT_TRUE(scene.TraceSliceOutline().empty());
  // A level that is not a number leaves the previous slice as it was.
  FenceScene good = SmallFence();
  good.SliceLevelText = "-5";
  ASSERT_TRUE(good.BuildSlice());
  const size_t cells = good.Rows[0].Cells.size();
  good.SliceLevelText = "deep";
  EXPECT_FALSE(good.BuildSlice());
  EXPECT_EQ(good.Rows[0].Cells.size(), cells);
  // Below every model: no cut points at all.
  good.SliceLevelText = "-1000";
  EXPECT_FALSE(good.BuildSlice());
  EXPECT_EQ(good.SliceCutCount(), 0);
}

TEST(Slice, MeshIsDelaunayWithAtMost2nMinus2MinusHTrianglesAndAHullOutline) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> jitter(-3.0, 3.0);
  for (int trial = 0; trial < 5; ++trial) {
    FenceScene scene;
    for (int line = 0; line < 4 + trial; ++line) {
      fdata row = MakeLine(100.0 * line, 0, 25, 6 + trial, 10, 100, 10);
      for (soundrec& c : row.Columns) {
        c.X += jitter(rng);
        c.Y += jitter(rng);
      }
      AddRow(scene, row);
    }
    scene.SliceLevelText = "-5";
    ASSERT_TRUE(scene.BuildSlice()) << trial;
    const int n = scene.SliceCutCount();
    const arp3d& P = scene.Rows[0].Points;
    std::vector<Complex> pts;
    for (int i = 1; i <= n; ++i) pts.push_back({P[i].X, P[i].Y});
    const std::vector<Complex> hull = HullCorners(pts);
    const int h = static_cast<int>(hull.size());
    EXPECT_LE(scene.SliceTriangleCount, 2 * n - 2 - h) << trial;
    for (const CellList::Cell t : scene.Rows[0].Cells) {
      ASSERT_EQ(t.size(), 3u);
      for (int v : t) ASSERT_TRUE(v >= 1 && v <= n);
      // Circumcircle of the triangle: no other cut point strictly inside.
      const double ax = P[t[0]].X, ay = P[t[0]].Y, bx = P[t[1]].X, by = P[t[1]].Y, cx = P[t[2]].X,
                   cy = P[t[2]].Y;
      const double d = 2 * (ax * (by - cy) + bx * (cy - ay) + cx * (ay - by));
      ASSERT_NE(d, 0.0);
      const double ux = ((ax * ax + ay * ay) * (by - cy) + (bx * bx + by * by) * (cy - ay) +
                         (cx * cx + cy * cy) * (ay - by)) / d;
      const double uy = ((ax * ax + ay * ay) * (cx - bx) + (bx * bx + by * by) * (ax - cx) +
                         (cx * cx + cy * cy) * (bx - ax)) / d;
      const double r2 = (ax - ux) * (ax - ux) + (ay - uy) * (ay - uy);
      for (int i = 1; i <= n; ++i) {
        if (i == t[0] || i == t[1] || i == t[2]) continue;
        const double q2 = (P[i].X - ux) * (P[i].X - ux) + (P[i].Y - uy) * (P[i].Y - uy);
        EXPECT_GE(q2, r2 * (1 - 1e-9)) << "trial " << trial << " point " << i;
      }
    }
    // The outline: closed, simple, on the hull, through every hull corner.
    const arofcomplexM ring = scene.TraceSliceOutline();
    ASSERT_GE(ring.size(), 4u);
    EXPECT_EQ(ring.front(), ring.back());
    std::set<std::pair<double, double>> seen;
    for (size_t i = 0; i + 1 < ring.size(); ++i) EXPECT_TRUE(seen.insert({ring[i].Re, ring[i].Im}).second);
    for (const Complex& c : hull) EXPECT_TRUE(seen.count({c.Re, c.Im})) << trial;
    for (const Complex& q : ring) {
      double best = 1e300;
      for (int e = 0; e < h; ++e) {
        const Complex& a = hull[e];
        const Complex& b = hull[(e + 1) % h];
        const double len = std::hypot(b.Re - a.Re, b.Im - a.Im);
        best = std::min(best, std::fabs(Cross(a, b, q)) / len);
      }
      EXPECT_LT(best, 1e-6) << trial;
    }
  }
}

TEST(SliceOutline, TwoTrianglesAndAPinchedBoundary) {
  // Two triangles sharing an edge: four boundary edges, five ring points.
  const arofintM ring = TraceOutlineRing({{1, 2, 3}, {2, 4, 3}});
  EXPECT_EQ(ring.size(), 5u);
  EXPECT_EQ(ring.front(), ring.back());
  // Two areas touching at vertex 3: the walk ends, closed.
  const arofintM pinch = TraceOutlineRing({{1, 2, 3}, {3, 4, 5}});
  ASSERT_FALSE(pinch.empty());
  EXPECT_EQ(pinch.front(), pinch.back());
  EXPECT_LE(pinch.size(), 7u);
  EXPECT_TRUE(TraceOutlineRing({}).empty());
}

TEST(SliceFiles, GoldenSliceFilesAndXyzTables) {
  const fs::path dir = fs::temp_directory_path() / "qorv_fence_golden";
  fs::remove_all(dir);
  fs::create_directories(dir);
  FenceScene scene = SmallFence();
  scene.SliceLevelText = "-7.5";
  std::string error;
  ASSERT_TRUE(scene.BuildSlice((dir / "data.txt").string(), &error)) << error;
  EXPECT_TRUE(error.empty());
  EXPECT_EQ(ReadText(dir / "data.dat1"),
            " 0.00000000000000E+0000  0.00000000000000E+0000 -7.50750000000000E+0000\r\n"
            " 1.00000000000000E+0001  0.00000000000000E+0000 -7.50000000000000E+0000\r\n"
            " 2.00000000000000E+0001  0.00000000000000E+0000 -7.50000000000000E+0000\r\n"
            " 0.00000000000000E+0000  1.00000000000000E+0001 -7.50000000000000E+0000\r\n"
            " 1.00000000000000E+0001  1.00000000000000E+0001 -7.50000000000000E+0000\r\n"
            " 2.00000000000000E+0001  1.00000000000000E+0001 -7.50000000000000E+0000\r\n");
  const arofstrM dat2 = SplitTextLines(ReadText(dir / "data.dat2"));
  ASSERT_EQ(dat2.size(), 6u);
  EXPECT_EQ(dat2[0], " 0.00000000000000E+0000  0.00000000000000E+0000  7.75000100000000E+0001");
  EXPECT_EQ(dat2[5], " 2.00000000000000E+0001  1.00000000000000E+0001  7.75000000000000E+0001");
  const arofstrM bln = SplitTextLines(ReadText(dir / "data.bln"));
  ASSERT_EQ(bln.size(), 8u);
  EXPECT_EQ(bln[0], "7, 0");
  EXPECT_EQ(bln[1], bln[7]);

  std::string message;
  ASSERT_TRUE(WriteSliceXyz(scene, (dir / "slice.dat").string(), message));
  const std::string xyz = ReadText(dir / "slice.dat");
  EXPECT_EQ(xyz.substr(0, xyz.find("\r\n", 19) + 2),
            "x   y    z    par\r\n"
            " 0.00000000000000E+0000  0.00000000000000E+0000 -7.50000000000000E+0000  7.75000000000000E+0001\r\n");
  EXPECT_EQ(SplitTextLines(xyz).size(), 7u);
  // The database: the points of visible rows only; with all hidden, the header.
  ASSERT_TRUE(WriteXyzDatabase(scene, (dir / "db.dat").string(), message));
  const arofstrM db = SplitTextLines(ReadText(dir / "db.dat"));
  EXPECT_EQ(db.size(), 1 + scene.Rows[1].Points.size() + scene.Rows[2].Points.size());
  EXPECT_EQ(db[1], "1  0.00000000000000E+0000  0.00000000000000E+0000  0.00000000000000E+0000  1.00000000000000E+0002");
  scene.Rows[1].Visible = scene.Rows[2].Visible = false;
  ASSERT_TRUE(WriteXyzDatabase(scene, (dir / "db.dat").string(), message));
  EXPECT_EQ(ReadText(dir / "db.dat"), "slice  x   y    z    par\r\n");
  fs::remove_all(dir);
}

namespace {

// The outline walk the plain way: a count of every edge's triangles, the
// boundary edges in three passes, and at each step a search of all of them
// for the first unused one at the last vertex.
arofintM PlainOutlineRing(const std::vector<arofintM>& triangles) {
  std::map<std::pair<int, int>, int> uses;
  auto key = [](int a, int b) { return std::pair{std::min(a, b), std::max(a, b)}; };
  for (const arofintM& t : triangles) {
    ++uses[key(t[0], t[1])];
    ++uses[key(t[1], t[2])];
    ++uses[key(t[0], t[2])];
  }
  std::vector<std::pair<int, int>> edges;
  const int passes[3][2] = {{0, 1}, {1, 2}, {0, 2}};
  for (const auto& pass : passes)
    for (const arofintM& t : triangles)
      if (uses[key(t[pass[0]], t[pass[1]])] == 1) edges.emplace_back(t[pass[0]], t[pass[1]]);
  arofintM ring;
  if (edges.empty()) return ring;
  std::vector<bool> used(edges.size(), false);
  ring = {edges[0].first, edges[0].second};
  used[0] = true;
  while (ring.back() != ring.front()) {
    size_t next = edges.size();
    for (size_t e = 0; e < edges.size() && next == edges.size(); ++e)
      if (!used[e] && (edges[e].first == ring.back() || edges[e].second == ring.back())) next = e;
    if (next == edges.size()) {
      ring.push_back(ring.front());
      break;
    }
    used[next] = true;
    ring.push_back(edges[next].first == ring.back() ? edges[next].second : edges[next].first);
  }
  return ring;
}

}  // namespace

TEST(SliceOutline, SameRingAsThePlainWalk) {
  // Triangulated slices of random fences, and soups of triangles over few
  // vertices: shared and pinched boundaries, edges of three triangles,
  // repeated vertices, negative indices.
  std::mt19937_64 rng(7);
  std::vector<std::pair<std::string, std::vector<arofintM>>> cases;
  for (int trial = 0; trial < 3; ++trial) {
    FenceScene scene;
    scene.LogScale[0] = 0;
    for (int line = 0; line < 3 + trial; ++line) {
      fdata row = MakeLine(10.0 * line + (rng() % 5), 0, 10, 8 + trial * 5, 10, 100, 10);
      AddRow(scene, row);
    }
    scene.SliceLevelText = "-5";
    ASSERT_TRUE(scene.BuildSlice()) << trial;
    std::vector<arofintM> t;
    for (const CellList::Cell c : scene.Rows[0].Cells) t.push_back({c[0], c[1], c[2]});
    cases.emplace_back("slice " + std::to_string(trial), t);
  }
  for (int soup = 0; soup < 40; ++soup) {
    const int vertices = 4 + soup % 9;
    std::vector<arofintM> t(1 + rng() % 12);
    for (arofintM& v : t)
      for (int k = 0; k < 3; ++k) v.push_back(static_cast<int>(rng() % vertices) - 2);
    cases.emplace_back("soup " + std::to_string(soup), t);
  }
  for (const auto& [name, triangles] : cases) {
    CellList cells;
    for (const arofintM& t : triangles) cells.push_back({t[0], t[1], t[2]});
    EXPECT_EQ(TraceOutlineRing(cells), PlainOutlineRing(triangles)) << name;
  }
}

// The Delaunay triangulation that walks the mesh gives exactly the
// triangles, in exactly the order, of the plain sweep that scans every
// triangle not yet complete for each point (kept here as the reference):
// on scattered, gridded (co-circular), line-shaped and duplicated points,
// with and without the mapping of y, and in a very wide enclosing triangle
// as the fence slice uses.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/missing_value.h"
#include "sections/triangulation.h"

namespace {

struct CircleRecord {
  bool PreCalc = false;
  bool Complete = false;
  double Xc = 0.0, Yc = 0.0, R2 = 0.0;
};

// A set of indices 0 .. size - 1 with the next member at or after an index
// found in a few word scans: one bit per index, and above it a bit per word
// of the level below that has a member.
class IndexSet {
 public:
  static constexpr size_t npos = static_cast<size_t>(-1);
  explicit IndexSet(size_t size) {
    size_t words = size;
    do {
      words = (words + 63) / 64;
      levels_.emplace_back(words, 0);
    } while (words > 1);
  }
  void Insert(size_t i) {
    for (auto& level : levels_) {
      level[i >> 6] |= std::uint64_t{1} << (i & 63);
      i >>= 6;
    }
  }
  void Erase(size_t i) {
    for (auto& level : levels_) {
      level[i >> 6] &= ~(std::uint64_t{1} << (i & 63));
      if (level[i >> 6] != 0) return;
      i >>= 6;
    }
  }
  size_t Next(size_t i) const {
    size_t depth = 0;
    for (;;) {
      if (depth == levels_.size()) return npos;
      const auto& level = levels_[depth];
      const size_t w = i >> 6;
      if (w >= level.size()) return npos;
      const std::uint64_t bits = level[w] & (~std::uint64_t{0} << (i & 63));
      if (bits != 0) {
        i = (w << 6) | static_cast<size_t>(std::countr_zero(bits));
        break;
      }
      i = w + 1;
      ++depth;
    }
    while (depth > 0) {
      --depth;
      i = (i << 6) | static_cast<size_t>(std::countr_zero(levels_[depth][i]));
    }
    return i;
  }

 private:
  std::vector<std::vector<std::uint64_t>> levels_;
};

// Points in ascending X: index order or its reverse when already sorted,
// otherwise a sort.
std::vector<int> InsertionOrder(const adVertex3d& v, int n) {
  std::vector<int> order(n);
  bool ascending = true, descending = true;
  for (int i = 2; i <= n; ++i) {
    if (!(v[i].X > v[i - 1].X)) ascending = false;
    if (!(v[i].X < v[i - 1].X)) descending = false;
  }
  for (int i = 0; i < n; ++i) order[i] = descending && !ascending ? n - i : i + 1;
  if (!ascending && !descending)
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return v[a].X < v[b].X; });
  return order;
}


int ReferenceTriangulate(adVertex3d& v, int n, const SectionExtent& ext, adTriangle& tri) {
  const double xRange = ext.XRange(), yRange = ext.YRange();
  // Without an extent in x or y there is no plane to triangulate (a single
  // column of points, say): no triangles rather than a division by zero.
  if (n < 3 || !(xRange > 0.0) || !(yRange > 0.0) || !std::isfinite(xRange) || !std::isfinite(yRange)) {
    tri.assign(4, dTriangle{});
    return 0;
  }
  if (static_cast<int>(v.size()) < n + 4) v.resize(n + 4);
  const int capacity = 4 * n;
  tri.assign(capacity, dTriangle{});
  std::vector<CircleRecord> cache(capacity);

  const double xm = (ext.XMin + ext.XMax) / 2.0, ym = (ext.YMin + ext.YMax) / 2.0;
  v[n + 1].X = xm - 2.0 * xRange;
  v[n + 1].Y = ym - 2.0 * yRange;
  v[n + 2].X = xm;
  v[n + 2].Y = ym + 2.0 * yRange;
  v[n + 3].X = xm + 2.0 * xRange;
  v[n + 3].Y = ym - 2.0 * yRange;
  tri[1].V[0] = n + 1;
  tri[1].V[1] = n + 2;
  tri[1].V[2] = n + 3;
  int ntri = 1;

  const std::vector<int> order = InsertionOrder(v, n);

  // Both directions span the same extent while the mesh is built, so that
  // the circle tests are not skewed by the units of y. The original y values
  // are put back exactly afterwards.
  std::vector<double> savedY;
  const bool mapY = !KeepSectionCoordinates;
  if (mapY) {
    savedY.resize(n + 4);
    for (int i = 1; i <= n + 3; ++i) {
      savedY[i] = v[i].Y;
      v[i].Y = ext.XMin + xRange * (v[i].Y - ext.YMin) / yRange;
    }
  }

  // Points come in ascending x and within the rows' y range, so a circle
  // that no longer reaches the strip x >= xp between the lowest and the
  // highest y can hold no later point: its triangle is complete. (A circle
  // reaching past xp only above or below the points, as those through a
  // super-triangle corner and two points of the hull do, is complete once
  // the sweep has passed it.) The margin keeps the rounding of the inside
  // test from ever telling otherwise.
  double yLow = v[1].Y, yHigh = v[1].Y;
  for (int i = 2; i <= n; ++i) {
    yLow = std::min(yLow, v[i].Y);
    yHigh = std::max(yHigh, v[i].Y);
  }
  const auto outOfReach = [&](const CircleRecord& c, double xp) {
    if (c.Xc + std::sqrt(c.R2) < xp) return true;
    const double dx = std::max(0.0, xp - c.Xc);
    const double dy = c.Yc < yLow ? yLow - c.Yc : c.Yc > yHigh ? c.Yc - yHigh : 0.0;
    return dx * dx + dy * dy > c.R2 * (1.0 + 1e-9);
  };
  // The triangles not yet complete, walked in index order as a walk over all
  // triangles that skips the complete ones would.
  IndexSet open(static_cast<size_t>(capacity) + 1);
  open.Insert(1);

  std::vector<int> edgeStart, edgeEnd;
  edgeStart.reserve(capacity);
  edgeEnd.reserve(capacity);
  for (int p : order) {
    const double xp = v[p].X, yp = v[p].Y;
    edgeStart.clear();
    edgeEnd.clear();
    int j = 0;
    for (;;) {
      const size_t next = open.Next(static_cast<size_t>(j) + 1);
      if (next == IndexSet::npos || next > static_cast<size_t>(ntri)) break;
      j = static_cast<int>(next);
      CircleRecord& c = cache[j];
      const dTriangle& t = tri[j];
      bool inside;
      if (!c.PreCalc) {
        inside = CircumCircle(xp, yp, v[t.V[0]].X, v[t.V[0]].Y, v[t.V[1]].X, v[t.V[1]].Y, v[t.V[2]].X,
                              v[t.V[2]].Y, c.Xc, c.Yc, c.R2);
        c.PreCalc = c.R2 != MissingValue;
      } else {
        inside = (xp - c.Xc) * (xp - c.Xc) + (yp - c.Yc) * (yp - c.Yc) <= c.R2;
      }
      // A degenerate triangle has no circle and is never complete.
      if (c.PreCalc && outOfReach(c, xp)) {
        c.Complete = true;
        open.Erase(static_cast<size_t>(j));
      } else if (inside) {
        for (int l = 0; l < 3; ++l) {
          edgeStart.push_back(t.V[l]);
          edgeEnd.push_back(t.V[(l + 1) % 3]);
        }
        tri[j] = tri[ntri];
        cache[j].Complete = cache[ntri].Complete;
        cache[j].PreCalc = false;
        if (cache[j].Complete) open.Erase(static_cast<size_t>(j));
        open.Erase(static_cast<size_t>(ntri));
        if (!cache[j].Complete && j != ntri) open.Insert(static_cast<size_t>(j));
        --j;
        --ntri;
      }
    }

    // Edges shared by two removed triangles appear once in each direction.
    const int ne = static_cast<int>(edgeStart.size());
    for (int a = 0; a < ne - 1; ++a) {
      if (edgeStart[a] == 0) continue;
      for (int b = a + 1; b < ne; ++b) {
        if (edgeStart[b] == 0) continue;
        if (edgeStart[a] == edgeEnd[b] && edgeEnd[a] == edgeStart[b]) {
          edgeStart[a] = edgeEnd[a] = 0;
          edgeStart[b] = edgeEnd[b] = 0;
          break;
        }
      }
    }
    for (int a = 0; a < ne; ++a) {
      if (edgeStart[a] == 0) continue;
      if (ntri >= capacity - 1) break;
      ++ntri;
      tri[ntri] = dTriangle{};
      tri[ntri].V[0] = edgeStart[a];
      tri[ntri].V[1] = edgeEnd[a];
      tri[ntri].V[2] = p;
      cache[ntri].PreCalc = false;
      cache[ntri].Complete = false;
      open.Insert(static_cast<size_t>(ntri));
    }
  }

  int i = 0;
  while (i < ntri) {
    ++i;
    const dTriangle& t = tri[i];
    if (t.V[0] > n || t.V[1] > n || t.V[2] > n) {
      tri[i] = tri[ntri];
      --ntri;
      --i;
    }
  }

  if (mapY)
    for (int k = 1; k <= n + 3; ++k) v[k].Y = savedY[k];
  for (int k = 1; k <= ntri; ++k) tri[k] = dTriangle{{tri[k].V[0], tri[k].V[1], tri[k].V[2]}};
  return ntri;
}


using Points = std::vector<std::pair<double, double>>;

adVertex3d VerticesOf(const Points& pts) {
  adVertex3d v(pts.size() + 4);
  for (size_t i = 0; i < pts.size(); ++i) {
    v[i + 1].X = v[i + 1].DisplayX = pts[i].first;
    v[i + 1].Y = v[i + 1].DisplayY = pts[i].second;
  }
  return v;
}

Points Random(int n, unsigned seed, double w, double h) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> ux(0.0, w), uy(0.0, h);
  Points p;
  for (int i = 0; i < n; ++i) p.push_back({ux(rng), uy(rng)});
  return p;
}

// nx columns of ny points, column by column or row by row.
Points Grid(int nx, int ny, double dx, double dy, bool byRow) {
  Points p;
  if (byRow) {
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i) p.push_back({i * dx, j * dy});
  } else {
    for (int i = 0; i < nx; ++i)
      for (int j = 0; j < ny; ++j) p.push_back({i * dx, j * dy});
  }
  return p;
}

// Survey lines: rows of stations along x, or slanted lines, with an optional wobble.
Points Lines(int lines, int stations, double spacing, double gap, double slope, double wobble, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(-wobble, wobble);
  Points p;
  for (int l = 0; l < lines; ++l)
    for (int s = 0; s < stations; ++s) {
      const double x = s * spacing + (wobble > 0 ? u(rng) : 0.0);
      p.push_back({x, l * gap + slope * x + (wobble > 0 ? u(rng) : 0.0)});
    }
  return p;
}

Points WithDuplicates(Points p, int every) {
  const size_t n = p.size();
  for (size_t i = 0; i < n; i += static_cast<size_t>(every)) p.push_back(p[i]);
  return p;
}

Points Circle(int n, double r) {
  Points p;
  for (int i = 0; i < n; ++i) {
    const double a = 2.0 * 3.141592653589793 * i / n;
    p.push_back({r * std::cos(a), r * std::sin(a)});
  }
  p.push_back({0.0, 0.0});
  return p;
}

struct Case {
  std::string name;
  Points points;
  bool keepCoordinates = false;
  double widen = 0.0;  // the extent grown by this many times its larger range on every side
};

class KeepCoordinatesFor {
 public:
  explicit KeepCoordinatesFor(bool keep) : saved_(KeepSectionCoordinates) { KeepSectionCoordinates = keep; }
  ~KeepCoordinatesFor() { KeepSectionCoordinates = saved_; }

 private:
  bool saved_;
};

}  // namespace

TEST(TriangulationSweep, SameTrianglesInTheSameOrderAsScanningEveryOpenTriangle) {
  const Case cases[] = {
      {"random 200", Random(200, 1, 100.0, 20.0)},
      {"random 2000", Random(2000, 2, 1000.0, 1000.0)},
      {"random 3000 flat", Random(3000, 3, 5000.0, 10.0)},
      {"square grid by column", Grid(30, 30, 1.0, 1.0, false)},
      {"square grid by row", Grid(30, 30, 1.0, 1.0, true)},
      {"rectangular grid", Grid(40, 12, 25.0, 10.0, false)},
      {"pseudo-section grid", Grid(60, 25, 50.0, 0.1, false)},
      {"ten straight lines", Lines(10, 100, 25.0, 200.0, 0.0, 0.0, 4)},
      {"slanted lines", Lines(6, 120, 10.0, 150.0, 0.37, 0.0, 5)},
      {"wobbly lines", Lines(8, 150, 20.0, 100.0, 0.05, 3.0, 6)},
      {"diagonal line and a point beside it", [] {
         Points p = Lines(1, 50, 1.0, 0.0, 1.0, 0.0, 7);
         p.push_back({30.0, 10.0});
         return p;
       }()},
      {"duplicates", WithDuplicates(Random(300, 8, 50.0, 50.0), 7)},
      {"grid with duplicates", WithDuplicates(Grid(15, 15, 2.0, 2.0, false), 5)},
      {"circle and centre", Circle(64, 10.0)},
      {"fence slice lines", Lines(10, 300, 25.0, 200.0, 0.0, 0.0, 9), true, 500.0},
      {"fence slice random", Random(1500, 10, 3000.0, 2000.0), true, 500.0},
      {"fence slice grid", Grid(25, 25, 10.0, 10.0, false), true, 500.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const KeepCoordinatesFor keep(c.keepCoordinates);
    const int n = static_cast<int>(c.points.size());
    adVertex3d expectedV = VerticesOf(c.points), actualV = VerticesOf(c.points);
    SectionExtent ext = VertexExtent(expectedV, n, false);
    const double grow = c.widen * std::max(ext.XRange(), ext.YRange());
    ext.XMin -= grow;
    ext.XMax += grow;
    ext.YMin -= grow;
    ext.YMax += grow;
    adTriangle expected, actual;
    const int expectedCount = ReferenceTriangulate(expectedV, n, ext, expected);
    const int actualCount = DelaunayTriangulate(actualV, n, ext, actual);
    ASSERT_EQ(actualCount, expectedCount);
    int differing = 0;
    for (int t = 1; t <= expectedCount; ++t)
      for (int l = 0; l < 3; ++l)
        if (actual[t].V[l] != expected[t].V[l]) ++differing;
    EXPECT_EQ(differing, 0);
    for (int i = 1; i <= n + 3; ++i) {
      EXPECT_EQ(actualV[i].X, expectedV[i].X);
      EXPECT_EQ(actualV[i].Y, expectedV[i].Y);
    }
  }
}

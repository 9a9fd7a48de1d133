#include "sections/triangulation.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cmath>
#include <unordered_map>

#include "core/missing_value.h"
#include "core/sort_stats.h"

bool KeepSectionCoordinates = false;

SectionExtent VertexExtent(const adVertex3d& vertices, int n, bool display) {
  SectionExtent e;
  for (int i = 1; i <= n; ++i) {
    const double x = display ? vertices[i].DisplayX : vertices[i].X;
    const double y = display ? vertices[i].DisplayY : vertices[i].Y;
    if (i == 1) {
      e.XMin = e.XMax = x;
      e.YMin = e.YMax = y;
      continue;
    }
    e.XMin = std::min(e.XMin, x);
    e.XMax = std::max(e.XMax, x);
    e.YMin = std::min(e.YMin, y);
    e.YMax = std::max(e.YMax, y);
  }
  return e;
}

bool CircumCircle(double xp, double yp, double x1, double y1, double x2, double y2, double x3, double y3,
                  double& xc, double& yc, double& r2) {
  constexpr double eps = 1e-9;
  r2 = MissingValue;
  if (std::fabs(y1 - y2) < eps && std::fabs(y2 - y3) <= eps) return false;
  if (std::fabs(x1 - x2) <= eps && std::fabs(x2 - x3) <= eps) return false;
  const double mx1 = (x1 + x2) / 2.0, my1 = (y1 + y2) / 2.0;
  const double mx2 = (x2 + x3) / 2.0, my2 = (y2 + y3) / 2.0;
  if (std::fabs(y2 - y1) <= eps) {
    const double m2 = -(x3 - x2) / (y3 - y2);
    xc = (x1 + x2) / 2.0;
    yc = m2 * (xc - mx2) + my2;
  } else if (std::fabs(y3 - y2) <= eps) {
    const double m1 = -(x2 - x1) / (y2 - y1);
    xc = (x2 + x3) / 2.0;
    yc = m1 * (xc - mx1) + my1;
  } else {
    const double m1 = -(x2 - x1) / (y2 - y1);
    const double m2 = -(x3 - x2) / (y3 - y2);
    if (m1 - m2 != 0.0) {
      xc = (m1 * mx1 - m2 * mx2 + my2 - my1) / (m1 - m2);
      yc = m1 * (xc - mx1) + my1;
    } else {
      xc = (x1 + x2 + x3) / 3.0;
      yc = (y1 + y2 + y3) / 3.0;
    }
  }
  r2 = (x2 - xc) * (x2 - xc) + (y2 - yc) * (y2 - yc);
  const double d2 = (xp - xc) * (xp - xc) + (yp - yc) * (yp - yc);
  return d2 <= r2;
}

namespace {

// The median of the values without the missing ones, as Median gives it,
// found by selection instead of a full sort: the boundary of a long line's
// triangulation lists thousands of triangles, and it is taken again after
// every round of trimming. Values that do not compare (NaN) go to Median.
double MedianOfDistances(arofdoubleM& values) {
  if (std::any_of(values.begin(), values.end(), [](double v) { return std::isnan(v); })) return Median(values);
  size_t count = 0;
  for (double v : values)
    if (!IsMissing(v)) values[count++] = v;
  if (count == 0) return values.empty() ? 0.0 : MissingValue;
  values.resize(count);
  if (count <= 2) return count == 1 ? values[0] : (values[0] + values[1]) / 2;
  const auto upper = values.begin() + static_cast<std::ptrdiff_t>(count / 2);
  std::nth_element(values.begin(), upper, values.end());
  if (count % 2 == 1) return *upper;
  const double below = *std::max_element(values.begin(), upper);
  return (below + *upper) / 2;
}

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

}  // namespace

namespace {

// The circle of a triangle as the insertion tests it. State 1: cached;
// otherwise (no circle, or a radius that reads as the missing value) the
// circle is worked out afresh at every test, as a triangle without a cached
// circle always was, and the triangle never counts as complete.
struct TriangleCircle {
  double Xc = 0.0, Yc = 0.0, R2 = 0.0;
  signed char State = 0;  // 0 not yet worked out, 1 cached, -1 worked out at every test
};

}  // namespace

// The mesh is built by inserting the points in ascending x. A point removes
// every triangle whose circle holds it (on the circle counts as inside) and
// that is not complete: complete is a triangle whose circle can no longer
// reach a later point, a test that only grows truer as x grows, so whether a
// triangle goes is a matter of the triangle and the point alone. Those
// triangles are found by a walk through the neighbour links to the triangle
// under the point and a search from there across edges into every triangle
// whose circle holds the point or nearly does (so that rounding at a circle
// through several points does not cut the search short). The triangles
// live in a numbered list whose order is part of the result: a removed
// triangle's place is taken by the list's last one, and new triangles go to
// its end, each in the order a scan of the list from its start would have
// met them. Should the mesh ever stop being a proper fan around a new point
// (rounding with nearly coincident points, say), the rest of the points are
// inserted by scanning the list itself, which needs no links.
int DelaunayTriangulate(adVertex3d& v, int n, const SectionExtent& ext, adTriangle& tri) {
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
  const auto outOfReach = [&](double xc, double yc, double r2, double xp) {
    if (xc + std::sqrt(r2) < xp) return true;
    const double dx = std::max(0.0, xp - xc);
    const double dy = yc < yLow ? yLow - yc : yc > yHigh ? yc - yHigh : 0.0;
    return dx * dx + dy * dy > r2 * (1.0 + 1e-9);
  };

  // Triangles by a number of their own (their place in the list changes as
  // triangles are removed): vertices, the triangle across each edge (-1
  // none), the circle, the place, the marks of the search and the life of
  // the number (bumped when it is freed). Numbers are handed out as needed,
  // so that no more memory is touched than the mesh takes.
  struct Node {
    std::array<int, 3> V{}, N{-1, -1, -1};
    TriangleCircle C;
    int Pos = 0;
    unsigned Seen = 0, InCavity = 0, Life = 0;
  };
  std::vector<Node> nodes;
  nodes.reserve(2 * static_cast<size_t>(n) + 16);
  std::vector<int> idAt;  // place -> number
  idAt.reserve(2 * static_cast<size_t>(n) + 16);
  std::vector<int> freeIds;
  nodes.emplace_back();
  nodes[0].V = {n + 1, n + 2, n + 3};
  nodes[0].Pos = 1;
  idAt.assign(2, 0);

  const auto circleOf = [&](int id) -> TriangleCircle& {
    TriangleCircle& c = nodes[id].C;
    if (c.State == 0) {
      const std::array<int, 3>& t = nodes[id].V;
      double xc = 0.0, yc = 0.0, r2 = 0.0;
      CircumCircle(0.0, 0.0, v[t[0]].X, v[t[0]].Y, v[t[1]].X, v[t[1]].Y, v[t[2]].X, v[t[2]].Y, xc, yc, r2);
      c.Xc = xc;
      c.Yc = yc;
      c.R2 = r2;
      c.State = r2 != MissingValue ? 1 : -1;
    }
    return c;
  };
  // Whether point (xp, yp) removes the triangle.
  const auto removes = [&](int id, double xp, double yp) {
    const TriangleCircle& c = circleOf(id);
    if (c.State != 1) {
      const std::array<int, 3>& t = nodes[id].V;
      double xc = 0.0, yc = 0.0, r2 = 0.0;
      return CircumCircle(xp, yp, v[t[0]].X, v[t[0]].Y, v[t[1]].X, v[t[1]].Y, v[t[2]].X, v[t[2]].Y, xc, yc, r2);
    }
    if (outOfReach(c.Xc, c.Yc, c.R2, xp)) return false;
    return (xp - c.Xc) * (xp - c.Xc) + (yp - c.Yc) * (yp - c.Yc) <= c.R2;
  };
  // Whether the search goes on across the triangle's edges: the point lies
  // in the circle or within a hair of it, far more than the rounding of
  // the circle's centre and of the test, measured against the size of the
  // circle and of the coordinates (not only the circle: those through a
  // corner of a wide enclosing triangle are huge, and a share of their
  // radius would reach far along the hull).
  const auto reaches = [&](int id, double xp, double yp) {
    const TriangleCircle& c = circleOf(id);
    if (c.State != 1) return true;
    const double r = std::sqrt(c.R2);
    const double hair = 1e-12 * r + 1e-9 * (std::fabs(xp) + std::fabs(yp));
    return (xp - c.Xc) * (xp - c.Xc) + (yp - c.Yc) * (yp - c.Yc) <= c.R2 + hair * (2.0 * r + hair);
  };

  // Where to start the walk: a triangle made for an earlier point in the
  // same band of y (points come in ascending x, so it lies close), kept
  // with the life of its number to see that it still stands.
  const int bands = std::clamp(static_cast<int>(std::sqrt(static_cast<double>(n))), 1, 4096);
  const double bandScale = yHigh > yLow ? bands / (yHigh - yLow) : 0.0;
  const auto bandOf = [&](double y) {
    return std::clamp(static_cast<int>((y - yLow) * bandScale), 0, bands - 1);
  };
  std::vector<std::pair<int, unsigned>> startIn(static_cast<size_t>(bands), {-1, 0});
  int lastMade = 0;
  std::uint32_t walkSeed = 2463534242u;

  std::vector<int> cavity, places, removed, fanStart(static_cast<size_t>(n) + 4, -1), fanEnd(static_cast<size_t>(n) + 4, -1);
  std::vector<unsigned> fanMark(static_cast<size_t>(n) + 4, 0);
  std::vector<int> stack;
  struct OpenEdge {
    int a, b, outer;
  };
  std::vector<OpenEdge> rim;
  std::vector<int> made;
  unsigned stamp = 0;
  bool linked = true;
  size_t next = 0;

  for (; linked && next < order.size(); ++next) {
    const int p = order[next];
    const double xp = v[p].X, yp = v[p].Y;
    ++stamp;

    // The walk: across an edge that has the point on its outer side, until
    // no edge has (the triangles are clockwise: inside is to the right).
    int at = lastMade;
    {
      const auto& hint = startIn[static_cast<size_t>(bandOf(yp))];
      if (hint.first >= 0 && nodes[hint.first].Life == hint.second) at = hint.first;
    }
    int from = -1;
    bool found = false;
    for (int steps = 0; steps <= ntri + 3; ++steps) {
      walkSeed ^= walkSeed << 13;
      walkSeed ^= walkSeed >> 17;
      walkSeed ^= walkSeed << 5;
      const int first = static_cast<int>(walkSeed % 3);
      int to = -2;
      for (int k = 0; k < 3; ++k) {
        const int l = (first + k) % 3;
        const int nb = nodes[at].N[l];
        if (nb == from && nb >= 0) continue;
        const dVertex3d& a = v[nodes[at].V[l]];
        const dVertex3d& b = v[nodes[at].V[(l + 1) % 3]];
        if ((b.X - a.X) * (yp - a.Y) - (b.Y - a.Y) * (xp - a.X) > 0.0) {
          to = nb;
          break;
        }
      }
      if (to == -2) {
        found = true;
        break;
      }
      if (to < 0) break;
      from = at;
      at = to;
    }

    // The triangles the point removes, from the one it lies in.
    cavity.clear();
    if (found && reaches(at, xp, yp)) {
      stack.assign(1, at);
      nodes[at].Seen = stamp;
      while (!stack.empty()) {
        const int t = stack.back();
        stack.pop_back();
        if (removes(t, xp, yp)) cavity.push_back(t);
        if (!reaches(t, xp, yp)) continue;
        for (int nb : nodes[t].N)
          if (nb >= 0 && nodes[nb].Seen != stamp) {
            nodes[nb].Seen = stamp;
            stack.push_back(nb);
          }
      }
    }
    if (cavity.empty()) {
      // Not found by walking (which should not happen): every triangle is looked at.
      for (int j = 1; j <= ntri; ++j)
        if (removes(idAt[j], xp, yp)) cavity.push_back(idAt[j]);
    }

    // Removal in the order of a scan from the start of the list: the
    // lowest place first, its place taken by the last triangle, which is
    // looked at next.
    places.clear();
    for (int t : cavity) {
      places.push_back(nodes[t].Pos);
      nodes[t].InCavity = stamp;
    }
    std::sort(places.begin(), places.end());
    removed.clear();
    for (size_t lo = 0, hi = places.size(); lo < hi;) {
      const int j = places[lo];
      const int last = ntri;
      removed.push_back(idAt[j]);
      const int moved = idAt[last];
      idAt[j] = moved;
      nodes[moved].Pos = j;
      for (int l = 0; l < 3; ++l) tri[j].V[l] = tri[last].V[l];
      if (places[hi - 1] == last && hi - 1 != lo)
        --hi;
      else
        ++lo;
      --ntri;
    }

    // The cavity's rim: edges whose far side stays, in the order the
    // removed triangles list them.
    rim.clear();
    for (int t : removed) {
      for (int l = 0; l < 3; ++l) {
        const int outer = nodes[t].N[l];
        if (outer >= 0 && nodes[outer].InCavity == stamp) continue;
        rim.push_back({nodes[t].V[l], nodes[t].V[(l + 1) % 3], outer});
      }
    }
    for (int t : removed) {
      ++nodes[t].Life;
      nodes[t].C.State = 0;
      freeIds.push_back(t);
    }

    made.clear();
    for (const OpenEdge& e : rim) {
      if (ntri >= capacity - 1) {
        linked = false;
        break;
      }
      int id;
      if (!freeIds.empty()) {
        id = freeIds.back();
        freeIds.pop_back();
      } else {
        id = static_cast<int>(nodes.size());
        nodes.emplace_back();
      }
      ++ntri;
      if (static_cast<size_t>(ntri) >= idAt.size()) idAt.resize(static_cast<size_t>(ntri) + 1);
      tri[ntri] = dTriangle{};
      tri[ntri].V[0] = e.a;
      tri[ntri].V[1] = e.b;
      tri[ntri].V[2] = p;
      idAt[ntri] = id;
      nodes[id].Pos = ntri;
      nodes[id].V = {e.a, e.b, p};
      nodes[id].N = {e.outer, -1, -1};
      made.push_back(id);
      if (e.outer >= 0) {
        int m = 0;
        while (m < 3 && !(nodes[e.outer].V[m] == e.b && nodes[e.outer].V[(m + 1) % 3] == e.a)) ++m;
        if (m < 3)
          nodes[e.outer].N[m] = id;
        else
          linked = false;
      }
      // A proper fan: clockwise triangles, each rim vertex starting and
      // ending one edge.
      if (!(SignedArea(v[e.a].X, v[e.a].Y, v[e.b].X, v[e.b].Y, xp, yp) < 0.0)) linked = false;
    }
    if (made.empty()) linked = false;
    if (linked) {
      // Each rim vertex must start exactly one edge and end exactly one.
      for (int id : made) {
        const int a = nodes[id].V[0];
        if (fanMark[a] == stamp) linked = false;
        fanMark[a] = stamp;
        fanStart[a] = id;
        fanEnd[a] = -1;
      }
      for (int id : made) {
        const int b = nodes[id].V[1];
        if (fanMark[b] != stamp || fanEnd[b] >= 0) {
          linked = false;
          break;
        }
        fanEnd[b] = id;
      }
    }
    if (linked) {
      for (int id : made) {
        nodes[id].N[1] = fanStart[nodes[id].V[1]];
        nodes[id].N[2] = fanEnd[nodes[id].V[0]];
      }
      // One ring around the point, not several.
      size_t steps = 0;
      int id = made.front();
      do {
        id = fanStart[nodes[id].V[1]];
        ++steps;
      } while (id != made.front() && steps <= made.size());
      if (steps != made.size()) linked = false;
    }
    if (!made.empty()) {
      lastMade = made.front();
      startIn[static_cast<size_t>(bandOf(yp))] = {made.front(), nodes[made.front()].Life};
    }
  }

  if (next < order.size()) {
    // The rest by scanning the list: the triangles not yet complete, walked
    // in place order, each removed one's place taken by the last.
    std::vector<CircleRecord> cache(capacity);
    IndexSet open(static_cast<size_t>(capacity) + 1);
    for (int j = 1; j <= ntri; ++j) open.Insert(static_cast<size_t>(j));
    std::vector<int> edgeStart, edgeEnd;
    edgeStart.reserve(capacity);
    edgeEnd.reserve(capacity);
    for (; next < order.size(); ++next) {
      const int p = order[next];
      const double xp = v[p].X, yp = v[p].Y;
      edgeStart.clear();
      edgeEnd.clear();
      int j = 0;
      for (;;) {
        const size_t at = open.Next(static_cast<size_t>(j) + 1);
        if (at == IndexSet::npos || at > static_cast<size_t>(ntri)) break;
        j = static_cast<int>(at);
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
        // A triangle without a circle is never complete.
        if (c.PreCalc && outOfReach(c.Xc, c.Yc, c.R2, xp)) {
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

void MarkBoundaryEdges(adTriangle& triangles, int count) {
  for (int t = 1; t <= count; ++t)
    for (int l = 0; l < 3; ++l) triangles[t].B[l] = triangles[t].N[l] == 0 ? 1 : 0;
}

void BuildAdjacency(adTriangle& triangles, int count) {
  for (int t = 1; t <= count; ++t)
    for (int l = 0; l < 3; ++l) {
      triangles[t].N[l] = 0;
      triangles[t].E[l] = 255;
    }
  // Every inner edge belongs to exactly two triangles: pair them through a
  // map keyed by the edge's two vertices.
  std::unordered_map<long long, std::pair<int, int>> open;
  open.reserve(static_cast<size_t>(count) * 2);
  for (int t = 1; t <= count; ++t)
    for (int l = 0; l < 3; ++l) {
      const long long a = triangles[t].V[l], b = triangles[t].V[(l + 1) % 3];
      const long long key = std::min(a, b) * 4294967296LL + std::max(a, b);
      auto it = open.find(key);
      if (it == open.end()) {
        open.emplace(key, std::make_pair(t, l));
        continue;
      }
      const auto [k, m] = it->second;
      open.erase(it);
      triangles[t].N[l] = k;
      triangles[t].E[l] = static_cast<unsigned char>(m);
      triangles[k].N[m] = t;
      triangles[k].E[m] = static_cast<unsigned char>(l);
    }
  MarkBoundaryEdges(triangles, count);
}

namespace {

int MissingNeighbours(const dTriangle& t) { return (t.N[0] == 0) + (t.N[1] == 0) + (t.N[2] == 0); }

// Crossing-number test; a point on a vertex counts as outside.
bool PointInTriangle(double qx, double qy, const double* xs, const double* ys) {
  for (int i = 0; i < 3; ++i)
    if (std::fabs(qx - xs[i]) < 1e-10 && std::fabs(qy - ys[i]) < 1e-10) return false;
  bool in = false;
  for (int i = 0, j = 2; i < 3; j = i++) {
    if ((ys[i] > qy) != (ys[j] > qy) && qx < (xs[j] - xs[i]) * (qy - ys[i]) / (ys[j] - ys[i]) + xs[i])
      in = !in;
  }
  return in;
}

}  // namespace

void TrimBoundary(adTriangle& tri, const adVertex3d& v, int count, const SectionExtent& ext,
                  const TrimView& view) {
  int mode = view.mode;
  if (mode < 0) return;
  if (std::min(ext.YMin, ext.YMax) <= 0.0) mode = 0;
  for (int t = 1; t <= count; ++t) tri[t].Hidden = false;

  auto s0 = [mode](double y) {
    if (mode == 0) return y;
    const double l = std::log(y);
    return mode == 1 ? l * l * l : l;
  };
  const int w = std::max(1, view.width), h = std::max(1, view.height);
  double k = ext.XRange() / (s0(ext.YMax) - s0(ext.YMin)) * h / w;
  if (mode != 0) k *= 2.0;
  if (!std::isfinite(k) || k == 0.0) k = 1.0;
  auto px = [&](int vi) { return v[vi].X; };
  auto py = [&](int vi) { return k * s0(v[vi].Y); };

  std::vector<double> dist(count + 1, 0.0), ratio(count + 1, 0.0);
  std::vector<char> prot(count + 1, 0), listed(count + 1, 0);
  std::vector<int> list;

  auto unlink = [&](int t) {
    for (int l = 0; l < 3; ++l) {
      const int nb = tri[t].N[l];
      if (nb == 0) continue;
      for (int m = 0; m < 3; ++m)
        if (tri[nb].N[m] == t) {
          tri[nb].N[m] = 0;
          tri[nb].E[m] = 255;
        }
    }
  };

  for (int t = 1; t <= count; ++t) {
    if (MissingNeighbours(tri[t]) != 1) continue;
    const dTriangle& T = tri[t];
    // Folded by the non-linear vertical scale: away at once.
    if (SignedArea(px(T.V[0]), py(T.V[0]), px(T.V[1]), py(T.V[1]), px(T.V[2]), py(T.V[2])) > 0.0) {
      unlink(t);
      for (int l = 0; l < 3; ++l) {
        tri[t].N[l] = 0;
        tri[t].E[l] = 255;
      }
      tri[t].Hidden = true;
      continue;
    }
    list.push_back(t);
    listed[t] = 1;
  }

  auto measure = [&](int t) {
    const dTriangle& T = tri[t];
    for (int l = 0; l < 3; ++l) {
      if (T.N[l] != 0) continue;
      const int f = T.V[l], g = T.V[(l + 1) % 3], e = T.V[(l + 2) % 3];
      const double xs[3] = {px(e), px(f), px(g)}, ys[3] = {py(e), py(f), py(g)};
      const double a = std::hypot(xs[1] - xs[0], ys[1] - ys[0]);
      const double b = std::hypot(xs[2] - xs[0], ys[2] - ys[0]);
      const double c = std::hypot(xs[2] - xs[1], ys[2] - ys[1]);
      const double s = (a + b + c) / 2.0;
      const double d = s > 0.0 ? 2.0 * std::sqrt(std::max(0.0, (s - a) * (s - b) * (s - c) / s)) : 0.0;
      ratio[t] = c > 0.0 ? d / c : 0.0;
      double ux = 0.0, uy = 0.0;
      if (a > 0.0 && b > 0.0) {
        ux = ((xs[1] - xs[0]) / a + (xs[2] - xs[0]) / b) / 2.0;
        uy = ((ys[1] - ys[0]) / a + (ys[2] - ys[0]) / b) / 2.0;
      }
      const double len = std::max(std::hypot(ux, uy), 1e-10);
      ux /= len;
      uy /= len;
      const double qx = xs[0] + ux * std::max(a, b) / 2.0, qy = ys[0] + uy * std::max(a, b) / 2.0;
      prot[t] = PointInTriangle(qx, qy, xs, ys);
      const double cx = (xs[0] + xs[1] + xs[2]) / 3.0, cy = (ys[0] + ys[1] + ys[2]) / 3.0;
      dist[t] = std::hypot(cx - qx, cy - qy);
    }
    if (MissingNeighbours(T) > 1) prot[t] = 1;
  };

  size_t measured = 0;
  const double factor = mode == 0 ? 5.0 : 10.0;
  const double threshold = mode == 0 ? 0.4 : 0.2;
  for (;;) {
    for (; measured < list.size(); ++measured) measure(list[measured]);
    arofdoubleM dists;
    for (int t : list)
      if (!tri[t].Hidden) dists.push_back(dist[t]);
    if (dists.empty()) break;
    const double median = MedianOfDistances(dists);
    bool changed = false;
    const size_t listedNow = list.size();
    for (size_t i = 0; i < listedNow; ++i) {
      const int t = list[i];
      if (tri[t].Hidden || !(dist[t] > median * factor) || prot[t] || !(ratio[t] < threshold)) continue;
      unlink(t);
      for (int l = 0; l < 3; ++l) {
        const int nb = tri[t].N[l];
        if (nb == 0) continue;
        if (!listed[nb]) {
          list.push_back(nb);
          listed[nb] = 1;
        } else if (!prot[nb]) {
          prot[nb] = MissingNeighbours(tri[nb]) != 1;
        }
      }
      tri[t].Hidden = true;
      changed = true;
    }
    for (int t : list)
      if (!tri[t].Hidden && !prot[t] && MissingNeighbours(tri[t]) != 1) prot[t] = 1;
    if (!changed) break;
  }
  MarkBoundaryEdges(tri, count);
}

int BuildGridTriangles(adTriangle& tri, int nx, int ny) {
  if (nx < 2 || ny < 2) {
    tri.assign(4, dTriangle{});
    return 0;
  }
  tri.assign(2 * (static_cast<size_t>(nx) * ny + 1) + 10, dTriangle{});
  auto cell = [ny](int i, int j) { return i * (ny - 1) + j; };
  for (int i = 0; i <= nx - 2; ++i)
    for (int j = 0; j <= ny - 2; ++j) {
      const int c = cell(i, j);
      dTriangle& t1 = tri[2 * c + 1];
      dTriangle& t2 = tri[2 * c + 2];
      t1.V[0] = GridVertexIndex(i, j, ny);
      t1.V[1] = GridVertexIndex(i, j + 1, ny);
      t1.V[2] = GridVertexIndex(i + 1, j + 1, ny);
      t1.N[0] = i > 0 ? 2 * cell(i - 1, j) + 2 : 0;
      t1.N[1] = j < ny - 2 ? 2 * cell(i, j + 1) + 2 : 0;
      t1.N[2] = 2 * c + 2;
      t1.E[0] = 1;
      t1.E[1] = 2;
      t1.E[2] = 0;
      t1.B[0] = i == 0;
      t1.B[1] = j == ny - 2;
      t1.B[2] = 0;
      t2.V[0] = GridVertexIndex(i, j, ny);
      t2.V[1] = GridVertexIndex(i + 1, j + 1, ny);
      t2.V[2] = GridVertexIndex(i + 1, j, ny);
      t2.N[0] = 2 * c + 1;
      t2.N[1] = i < nx - 2 ? 2 * cell(i + 1, j) + 1 : 0;
      t2.N[2] = j > 0 ? 2 * cell(i, j - 1) + 1 : 0;
      t2.E[0] = 2;
      t2.E[1] = 0;
      t2.E[2] = 1;
      t2.B[0] = 0;
      t2.B[1] = i == nx - 2;
      t2.B[2] = j == 0;
    }
  return 2 * (nx - 1) * (ny - 1);
}

#include "sections/section_exports.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/number_text.h"

namespace {

struct Edge {
  int a, b;
  bool used = false;
};

std::string Pair(double x, double y, const char* separator) { return FloatToStr23(x) + separator + FloatToStr23(y) + "\r\n"; }

}  // namespace

std::string BoundaryLoopsText(const adVertex3d& V, const adTriangle& T, int count) {
  std::vector<Edge> edges;
  for (int t = 1; t <= count && t < static_cast<int>(T.size()); ++t) {
    const dTriangle& tr = T[t];
    if (tr.Hidden) continue;
    // No neighbour across the edge (the grid triangulation keeps edge
    // entries on the outer edges, so the missing neighbour decides too).
    auto free = [&](int l) { return tr.E[l] == 255 || tr.N[l] == 0; };
    if (free(0)) edges.push_back({tr.V[0], tr.V[1]});
    if (free(1)) edges.push_back({tr.V[2], tr.V[1]});
    if (free(2)) edges.push_back({tr.V[0], tr.V[2]});
  }
  if (edges.empty()) return {};
  double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
  for (const Edge& e : edges) {
    minX = std::min(minX, V[e.a].X);
    maxX = std::max(maxX, V[e.a].X);
    minY = std::min(minY, V[e.a].Y);
    maxY = std::max(maxY, V[e.a].Y);
  }
  std::vector<std::vector<int>> loops;
  for (Edge& start : edges) {
    if (start.used) continue;
    start.used = true;
    std::vector<int> loop{start.a};
    int end = start.b;
    // A boundary that cannot be continued ends its loop where it stops.
    for (;;) {
      Edge* next = nullptr;
      for (Edge& e : edges)
        if (!e.used && (e.a == end || e.b == end)) {
          next = &e;
          break;
        }
      if (!next) break;
      if (next->b == end) std::swap(next->a, next->b);
      loop.push_back(end);
      next->used = true;
      end = next->b;
      if (end == loop.front()) break;
    }
    loops.push_back(std::move(loop));
  }
  if (loops.size() == 1) {
    std::vector<int>& l = loops.front();
    size_t best = 0;
    double distance = 1e10;
    for (size_t i = 0; i < l.size(); ++i) {
      const double d = std::hypot(V[l[i]].X - minX, V[l[i]].Y - minY);
      if (d < distance) {
        distance = d;
        best = i;
      }
    }
    std::rotate(l.begin(), l.begin() + static_cast<long>(best), l.end());
  }
  std::string text;
  for (const std::vector<int>& l : loops) {
    text += std::to_string(l.size() + (loops.size() == 1 ? 5 : 0)) + "\r\n";
    for (int v : l) text += Pair(V[v].X, V[v].Y, ",");
  }
  if (loops.size() == 1) {
    const std::vector<int>& l = loops.front();
    const bool forward = l.size() > 1 && (V[l[1]].X > V[l[0]].X || V[l[1]].Y > V[l[0]].Y);
    if (forward) {
      text += Pair(minX, minY, ",") + Pair(minX, maxY, ",") + Pair(maxX, maxY, ",") + Pair(maxX, minY, ",");
    } else {
      text += Pair(maxX, minY, " ") + Pair(maxX, maxY, " ") + Pair(minX, maxY, " ") + Pair(minX, minY, " ");
    }
    text += Pair(V[l[0]].X, V[l[0]].Y, ",");
  }
  return text;
}

std::string BlankingPolygonText(const adVertex3d& V, int pointCount, const adTriangle& T, int count, double yFactor) {
  auto visible = [&](int t) { return t < static_cast<int>(T.size()) && !T[t].Hidden; };
  std::vector<int> L;
  int freeEdges = 0;
  for (int t = 1; t <= count; ++t)
    if (visible(t))
      for (int l = 0; l < 3; ++l)
        if (T[t].N[l] == 0) {
          if (L.empty()) L = {T[t].V[l], T[t].V[(l + 1) % 3]};
          ++freeEdges;
        }
  if (L.empty()) return {};
  // Each step takes one more free edge: a walk longer than their count has
  // lost its way on a boundary that does not close.
  for (int steps = 0; L.back() != L.front() && steps <= freeEdges; ++steps) {
    bool found = false;
    const int last = L.back(), before = L[L.size() - 2];
    for (int t = 1; t <= count && !found; ++t) {
      if (!visible(t)) continue;
      for (int l = 0; l < 3 && !found; ++l) {
        if (T[t].N[l] != 0) continue;
        const int p = T[t].V[l], q = T[t].V[(l + 1) % 3];
        if (p == last && q != before) {
          L.push_back(q);
          found = true;
        } else if (q == last && p != before) {
          L.push_back(p);
          found = true;
        }
      }
    }
    if (!found) break;
  }
  if (L.size() > 1 && L.back() == L.front()) L.pop_back();
  const auto smallest = std::min_element(L.begin(), L.end(), [&](int a, int b) { return V[a].X < V[b].X; });
  std::rotate(L.begin(), smallest, L.end());
  double s = 0.0;
  for (size_t i = 0; i + 2 < L.size(); ++i) {
    const dVertex3d &a = V[L[i]], &b = V[L[i + 1]], &c = V[L[i + 2]];
    s += ((b.X - a.X) * (c.Y - a.Y) - (c.X - a.X) * (b.Y - a.Y)) / 2.0;
  }
  if (s > 0.0) std::reverse(L.begin(), L.end());
  L.push_back(L.front());
  double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
  for (int i = 1; i < pointCount && i < static_cast<int>(V.size()); ++i) {
    minX = std::min(minX, V[i].X);
    maxX = std::max(maxX, V[i].X);
    minY = std::min(minY, V[i].Y);
    maxY = std::max(maxY, V[i].Y);
  }
  std::vector<Complex> points;
  for (int v : L) points.push_back({V[v].X, V[v].Y});
  size_t best = 0;
  double distance = 1e30;
  for (size_t i = 0; i < points.size(); ++i) {
    const double d = std::hypot(points[i].Re - minX, points[i].Im - minY);
    if (d < distance) {
      distance = d;
      best = i;
    }
  }
  if (best > 0 && best + 1 < points.size()) {
    std::vector<Complex> rotated(points.begin() + static_cast<long>(best), points.end() - 1);
    rotated.insert(rotated.end(), points.begin(), points.begin() + static_cast<long>(best) + 1);
    points = std::move(rotated);
  }
  minX -= 1e-7;
  minY -= 1e-7;
  maxX += 1e-7;
  maxY += 1e-7;
  const Complex first = points.front();
  for (const Complex& c : {Complex{minX, minY}, Complex{maxX, minY}, Complex{maxX, maxY}, Complex{minX, maxY},
                           Complex{minX, minY}, first})
    points.push_back(c);
  std::string text = std::to_string(points.size()) + ",1\r\n";
  for (const Complex& c : points) text += FloatToStr23(c.Re) + " " + FloatToStr23(c.Im * yFactor) + "\r\n";
  return text;
}

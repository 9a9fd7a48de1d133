#include "sections/section_exports.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/export_progress.h"
#include "core/number_text.h"

namespace {

struct Edge {
  int a, b;
  bool used = false;
};

std::string Pair(double x, double y, const char* separator) { return FloatToStr23(x) + separator + FloatToStr23(y) + "\r\n"; }

// The edges at each vertex, each vertex's in the order of the edge list: a
// walk that takes the first fitting edge of the list at its vertex finds it
// among a few instead of scanning the whole list at every step.
class EdgesAtVertex {
 public:
  template <class Ends>
  EdgesAtVertex(size_t count, Ends ends) {
    int top = -1;
    for (size_t e = 0; e < count; ++e) top = std::max({top, ends(e).first, ends(e).second});
    start_.assign(static_cast<size_t>(top) + 2, 0);
    for (size_t e = 0; e < count; ++e) {
      ++start_[static_cast<size_t>(ends(e).first) + 1];
      ++start_[static_cast<size_t>(ends(e).second) + 1];
    }
    for (size_t v = 1; v < start_.size(); ++v) start_[v] += start_[v - 1];
    edges_.resize(2 * count);
    std::vector<size_t> filled(start_.begin(), start_.end() - 1);
    for (size_t e = 0; e < count; ++e) {
      edges_[filled[static_cast<size_t>(ends(e).first)]++] = e;
      if (ends(e).second != ends(e).first) edges_[filled[static_cast<size_t>(ends(e).second)]++] = e;
    }
    end_ = std::move(filled);
  }
  // The edges at vertex v, in list order.
  const size_t* begin(int v) const { return v < 0 || Outside(v) ? nullptr : edges_.data() + start_[v]; }
  const size_t* end(int v) const { return v < 0 || Outside(v) ? nullptr : edges_.data() + end_[v]; }
  // Edges at v before this one were used up for good: the next look-up at
  // v starts after them.
  void Skip(int v, const size_t* from) {
    if (v >= 0 && !Outside(v)) start_[v] = static_cast<size_t>(from - edges_.data());
  }

 private:
  bool Outside(int v) const { return static_cast<size_t>(v) + 1 >= start_.size(); }
  std::vector<size_t> start_, end_, edges_;
};

// Polls the export every so many items: often enough for a prompt Stop,
// rare enough to cost nothing beside the work.
bool Step(ExportProgress* progress, size_t done, size_t all) {
  return done % 1024 != 0 || ExportStep(progress, done, all);
}

}  // namespace

std::string BoundaryLoopsText(const adVertex3d& V, const adTriangle& T, int count, ExportProgress* progress) {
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
  // Half of the progress walks the edges, half writes them.
  const size_t all = 2 * edges.size();
  size_t done = 0;
  EdgesAtVertex at(edges.size(), [&](size_t e) { return std::pair{edges[e].a, edges[e].b}; });
  std::vector<std::vector<int>> loops;
  for (Edge& start : edges) {
    if (start.used) continue;
    start.used = true;
    if (!Step(progress, ++done, all)) return {};
    std::vector<int> loop{start.a};
    int end = start.b;
    // A boundary that cannot be continued ends its loop where it stops.
    for (;;) {
      Edge* next = nullptr;
      const size_t* e = at.begin(end);
      for (; e != at.end(end); ++e)
        if (!edges[*e].used) {
          next = &edges[*e];
          break;
        }
      at.Skip(end, e);
      if (!next) break;
      if (next->b == end) std::swap(next->a, next->b);
      loop.push_back(end);
      next->used = true;
      if (!Step(progress, ++done, all)) return {};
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
  done = edges.size();
  for (const std::vector<int>& l : loops) {
    text += std::to_string(l.size() + (loops.size() == 1 ? 5 : 0)) + "\r\n";
    for (int v : l) {
      text += Pair(V[v].X, V[v].Y, ",");
      if (!Step(progress, ++done, all)) return {};
    }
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

std::string BlankingPolygonText(const adVertex3d& V, int pointCount, const adTriangle& T, int count, double yFactor,
                                ExportProgress* progress) {
  auto visible = [&](int t) { return t < static_cast<int>(T.size()) && !T[t].Hidden; };
  // The free edges in the order of the triangles and their sides.
  std::vector<std::pair<int, int>> free;
  for (int t = 1; t <= count; ++t)
    if (visible(t))
      for (int l = 0; l < 3; ++l)
        if (T[t].N[l] == 0) free.push_back({T[t].V[l], T[t].V[(l + 1) % 3]});
  if (free.empty()) return {};
  const int freeEdges = static_cast<int>(free.size());
  std::vector<int> L{free.front().first, free.front().second};
  const EdgesAtVertex at(free.size(), [&](size_t e) { return free[e]; });
  // Half of the progress walks the boundary, half writes it.
  const size_t all = 2 * free.size();
  // Each step takes one more free edge: a walk longer than their count has
  // lost its way on a boundary that does not close.
  for (int steps = 0; L.back() != L.front() && steps <= freeEdges; ++steps) {
    if (!Step(progress, static_cast<size_t>(steps) + 1, all)) return {};
    bool found = false;
    const int last = L.back(), before = L[L.size() - 2];
    for (const size_t* e = at.begin(last); e != at.end(last) && !found; ++e) {
      const auto [p, q] = free[*e];
      if (p == last && q != before) {
        L.push_back(q);
        found = true;
      } else if (q == last && p != before) {
        L.push_back(p);
        found = true;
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
  size_t done = free.size();
  for (const Complex& c : points) {
    text += FloatToStr23(c.Re) + " " + FloatToStr23(c.Im * yFactor) + "\r\n";
    if (!Step(progress, ++done, all)) return {};
  }
  return text;
}

#include "sections/isobands.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/number_text.h"
#include "sections/levels.h"

namespace {

// Crossing of a level with edge l of a triangle, from V[l] to V[(l + 1) mod 3].
// An edge whose two values are equal has no defined crossing: its midpoint.
ContourPoint LevelCrossing(const adVertex3d& v, const dTriangle& t, int l, double level) {
  const dVertex3d& p = v[t.V[l]];
  const dVertex3d& q = v[t.V[(l + 1) % 3]];
  const double dv = q.Value - p.Value;
  const double f = dv != 0.0 ? (level - p.Value) / dv : 0.5;
  return {p.X + f * (q.X - p.X), p.Y + f * (q.Y - p.Y)};
}

bool EdgeCrossed(const adVertex3d& v, const dTriangle& t, int l, double level) {
  return StrictlyBetween(level, v[t.V[l]].Value, v[t.V[(l + 1) % 3]].Value);
}

ContourPoint At(const adVertex3d& v, int index) { return {v[index].X, v[index].Y}; }

// Crossing of the level with the far side of the neighbour across edge.
bool NeighbourCrossing(const adVertex3d& v, const adTriangle& tri, int t, int edge, double level,
                       ContourPoint& out) {
  const int n = tri[t].N[edge];
  if (n == 0) return false;
  const int c = tri[t].E[edge];
  static const int kFirst[3] = {1, 0, 0}, kSecond[3] = {2, 2, 1};
  if (c > 2) return false;
  const int exit = EdgeCrossed(v, tri[n], kFirst[c], level) ? kFirst[c] : kSecond[c];
  out = LevelCrossing(v, tri[n], exit, level);
  return true;
}

// The level curve across triangle t from edge e1 to edge e2: the second half
// of the arc around the first crossing and the first half of the arc around
// the second, so that neighbouring pieces and the isolines meet.
ContourPath BandCurve(const adVertex3d& v, const adTriangle& tri, int t, int e1, int e2, double level) {
  static const double kS2[6] = {0.0, 0.01, 0.04, 0.09, 0.16, 0.25};
  static const double kOneMinusS2[6] = {1.0, 0.81, 0.64, 0.49, 0.36, 0.25};
  const ContourPoint a1 = LevelCrossing(v, tri[t], e1, level);
  const ContourPoint a2 = LevelCrossing(v, tri[t], e2, level);
  ContourPoint x1, x2;
  const bool has1 = NeighbourCrossing(v, tri, t, e1, level, x1);
  const bool has2 = NeighbourCrossing(v, tri, t, e2, level, x2);
  const ContourPoint m0 = has1 ? ContourPoint{(x1.x + a1.x) / 2, (x1.y + a1.y) / 2} : a1;
  const ContourPoint m1{(a1.x + a2.x) / 2, (a1.y + a2.y) / 2};
  const ContourPoint m2 = has2 ? ContourPoint{(a2.x + x2.x) / 2, (a2.y + x2.y) / 2} : a2;
  ContourPath c;
  c.reserve(12);
  for (int k = 5; k >= 0; --k)
    c.push_back({a1.x + (m0.x - a1.x) * kS2[k] + (m1.x - a1.x) * kOneMinusS2[k],
                 a1.y + (m0.y - a1.y) * kS2[k] + (m1.y - a1.y) * kOneMinusS2[k]});
  for (int k = 0; k <= 5; ++k)
    c.push_back({a2.x + (m1.x - a2.x) * kOneMinusS2[k] + (m2.x - a2.x) * kS2[k],
                 a2.y + (m1.y - a2.y) * kOneMinusS2[k] + (m2.y - a2.y) * kS2[k]});
  if (!has1) c.front() = a1;
  if (!has2) c.back() = a2;
  return c;
}

}  // namespace

void FillTriangleBands(const adVertex3d& v, const adTriangle& tri, int t, const arofdoubleM& levels,
                       const arofintM& fillColors, ContourSink& sink) {
  const int nl = static_cast<int>(levels.size());
  if (static_cast<int>(fillColors.size()) < nl + 1) return;
  const dTriangle& T = tri[t];
  const double a = v[T.V[0]].Value, b = v[T.V[1]].Value, c = v[T.V[2]].Value;
  const ContourPath whole{At(v, T.V[0]), At(v, T.V[1]), At(v, T.V[2])};
  if (nl == 0 || (a < levels[0] && b < levels[0] && c < levels[0])) {
    sink.FillPolygon(whole, fillColors[0]);
    return;
  }
  if (a > levels[nl - 1] && b > levels[nl - 1] && c > levels[nl - 1]) {
    sink.FillPolygon(whole, fillColors[nl]);
    return;
  }
  const double lowest = std::min({a, b, c}), highest = std::max({a, b, c});
  int lo = nl, hi = 0;
  for (int k = 0; k < nl; ++k)
    if (levels[k] >= lowest) {
      lo = k;
      break;
    }
  for (int k = nl - 1; k >= 0; --k)
    if (levels[k] <= highest) {
      hi = k;
      break;
    }
  if (a == b && b == c) {
    sink.FillPolygon(whole, fillColors[lo]);
    return;
  }
  const int m = (a <= b && a <= c) ? 0 : (b <= a && b <= c) ? 1 : 2;
  static const int kCutOfMinimum[3] = {1, 2, 0};
  static const int kE1[3] = {1, 2, 0}, kE2[3] = {2, 0, 1};
  ContourPath p{At(v, T.V[m])};
  int prevCut = kCutOfMinimum[m], cut = prevCut;
  bool pending = false, seen = false, before = false;
  ContourPoint cornerA, cornerB;
  for (int k = lo; k <= hi; ++k) {
    const double level = levels[k];
    if (!EdgeCrossed(v, T, 0, level))
      cut = 0;
    else if (!EdgeCrossed(v, T, 1, level))
      cut = 1;
    else if (!EdgeCrossed(v, T, 2, level))
      cut = 2;
    if (cut != prevCut) {
      // The level has passed the middle vertex: it becomes a polygon corner.
      int ai, bi;
      if (m == 0) {
        ai = cut == 0 ? 1 : 2;
        bi = cut == 0 ? 2 : 1;
        before = cut == 0;
      } else if (m == 1) {
        ai = cut == 0 ? 0 : 2;
        bi = cut == 0 ? 2 : 0;
        before = cut != 0;
      } else {
        ai = cut == 1 ? 1 : 0;
        bi = cut == 1 ? 0 : 1;
        before = cut != 1;
      }
      cornerA = At(v, T.V[ai]);
      cornerB = At(v, T.V[bi]);
      pending = seen = true;
      prevCut = cut;
    }
    const ContourPath curve = BandCurve(v, tri, t, kE1[cut], kE2[cut], level);
    ContourPath poly = p;
    if (!pending) {
      poly.insert(poly.end(), curve.rbegin(), curve.rend());
    } else if (before) {
      poly.push_back(cornerA);
      poly.insert(poly.end(), curve.begin(), curve.end());
    } else {
      poly.insert(poly.end(), curve.begin(), curve.end());
      poly.push_back(cornerA);
    }
    pending = false;
    sink.FillPolygon(poly, fillColors[k]);
    p = curve;
  }
  if (seen) {
    p.push_back(cornerB);
  } else {
    p.push_back(At(v, T.V[(m + 1) % 3]));
    p.push_back(At(v, T.V[(m + 2) % 3]));
  }
  sink.FillPolygon(p, fillColors[std::min(hi + 1, nl)]);
}

namespace {

// One step of an isoline through triangle t entered by edge e: appends the
// exit crossing (or the last point again at a dead end). Returns the next
// triangle and its entry edge, or false when the line ends.
bool TraceStep(const adVertex3d& v, adTriangle& tri, int& t, int& e, double level, ContourPath& line) {
  dTriangle& T = tri[t];
  T.Visited[e] = true;
  static const int kFirst[3] = {1, 0, 0}, kSecond[3] = {2, 2, 1};
  int exit = kFirst[e];
  if (T.Visited[exit] || !EdgeCrossed(v, T, exit, level)) {
    T.Visited[exit] = true;
    exit = kSecond[e];
    if (T.Visited[exit] || !EdgeCrossed(v, T, exit, level)) {
      line.push_back(line.back());
      return false;
    }
  }
  line.push_back(LevelCrossing(v, T, exit, level));
  T.Visited[exit] = true;
  if (T.N[exit] == 0) return false;
  const int next = T.N[exit];
  e = T.E[exit];
  t = next;
  return e <= 2;
}

}  // namespace

std::vector<IsolinePath> TraceIsolines(const adVertex3d& v, adTriangle& tri, int count, double level) {
  std::vector<IsolinePath> lines;
  for (int t = 1; t <= count; ++t)
    for (bool& f : tri[t].Visited) f = false;
  for (int pass = 0; pass < 2; ++pass) {
    const bool open = pass == 0;
    for (int t0 = 1; t0 <= count; ++t0) {
      if (tri[t0].Hidden) continue;
      for (int j = 0; j < 3; ++j) {
        const dTriangle& T = tri[t0];
        if ((T.B[j] == 1) != open || T.Visited[j] || !EdgeCrossed(v, T, j, level)) continue;
        IsolinePath path;
        path.closed = !open;
        path.points.reserve(100);
        path.points.push_back(LevelCrossing(v, T, j, level));
        tri[t0].Visited[j] = true;
        int t = t0, e = j;
        // Every step marks an edge visited, so the walk ends after at most
        // three steps per triangle.
        int guard = 3 * count + 3;
        while (TraceStep(v, tri, t, e, level, path.points) && --guard > 0) {
        }
        lines.push_back(std::move(path));
      }
    }
  }
  return lines;
}

ContourPath SmoothPolyline(const ContourPath& input, bool closed) {
  ContourPath out;
  const int n = static_cast<int>(input.size());
  if (n < 2) return input;
  ContourPath p = input;
  if (closed) {
    if (n < 3) return p;
    p.back() = p[1];
  } else if (n < 3) {
    return p;
  }
  std::vector<ContourPoint> mid(n - 1);
  for (int i = 0; i + 1 < n; ++i) mid[i] = {(p[i].x + p[i + 1].x) / 2, (p[i].y + p[i + 1].y) / 2};
  if (!closed) out.push_back(p[0]);
  for (int i = 0; i <= n - 3; ++i) {
    const ContourPoint c = p[i + 1];
    for (int k = 0; k <= 10; ++k) {
      if (k == 0 && i > 0) continue;  // the end point of the previous piece
      const double t = k / 10.0, u = (1 - t) * (1 - t), w = t * t;
      out.push_back({c.x + (mid[i].x - c.x) * u + (mid[i + 1].x - c.x) * w,
                     c.y + (mid[i].y - c.y) * u + (mid[i + 1].y - c.y) * w});
    }
  }
  if (!closed) out.push_back(p[n - 1]);
  return out;
}

int ShiftColor(int color, int delta) {
  int out = 0;
  for (int shift : {0, 8, 16}) out |= std::clamp(((color >> shift) & 255) + delta, 0, 255) << shift;
  return out;
}

void MakeIsolineColorsDistinct(arofintM& iso, const arofintM& fill, const arofboolM& visible) {
  const int n = static_cast<int>(std::min(iso.size(), visible.size()));
  for (int k = 0; k < n; ++k) {
    if (!visible[k]) continue;
    auto used = [&](int color) {
      if (std::find(fill.begin(), fill.end(), color) != fill.end()) return true;
      for (int j = 0; j < k; ++j)
        if (visible[j] && iso[j] == color) return true;
      return false;
    };
    auto search = [&](int delta) {
      int c = iso[k];
      while (used(c)) {
        const int next = ShiftColor(c, delta);
        if (next == c) break;
        c = next;
      }
      return c;
    };
    const int o = iso[k];
    const int u = search(+1);
    const int d = search(-1);
    iso[k] = (std::abs(d - o) < std::abs(u - o) && d != 0) ? d : u;
  }
}

std::vector<LabelledLevel> SelectLabelledLevels(const arofdoubleM& levels, const arofintM& isoColors,
                                                const arofboolM& visible, bool logScale) {
  arofdoubleM rounded = levels;
  RoundLevels(rounded, logScale, 0.05);
  const int n = static_cast<int>(levels.size());
  auto shown = [&](int k) { return visible.size() != levels.size() || visible[k]; };
  int count = 0;
  for (int k = 0; k < n; ++k) count += shown(k);
  int step = 1;
  if (count > 10) {
    for (step = 2; step <= n; ++step) {
      int c = 0;
      for (int k = 0; k < n; k += step) c += shown(k);
      if (c >= 1 && c <= 9) break;
    }
  }
  std::vector<LabelledLevel> out;
  if (count == 0) return out;
  for (int k = 0; k < n; k += step)
    if (shown(k))
      out.push_back(
          {k, k < static_cast<int>(isoColors.size()) ? isoColors[k] : 0, LevelToStr(k, rounded, 1.0)});
  return out;
}

#include "maps/auto_lines.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "core/linear_algebra.h"

namespace {

constexpr double kScale = 5.0;  // anisotropy of the neighbour search
constexpr double kNone = 1e30;

using Pts = std::vector<Complex>;
using Nn3 = std::vector<std::array<int, 3>>;

double Sq(double x) { return x * x; }

// The three nearest other points under a squared distance; -1 where there are
// not enough points. Ties keep the earlier point.
template <class Dist2>
Nn3 Nearest3(const Pts& p, Dist2 dist2) {
  const int n = static_cast<int>(p.size());
  Nn3 nn(p.size(), {-1, -1, -1});
  for (int i = 0; i < n; ++i) {
    for (int slot = 0; slot < 3; ++slot) {
      double best = 1e300;
      int bestJ = -1;
      for (int j = 0; j < n; ++j) {
        if (j == i || (slot > 0 && nn[i][0] == j) || (slot > 1 && nn[i][1] == j)) continue;
        const double d = dist2(p[i], p[j]);
        if (d < best) {
          best = d;
          bestJ = j;
        }
      }
      nn[i][slot] = bestJ;
    }
  }
  return nn;
}

bool Contains(const arofintM& v, int x) { return std::find(v.begin(), v.end(), x) != v.end(); }
void AddOnce(arofintM& v, int x) {
  if (!Contains(v, x)) v.push_back(x);
}

// Fit of a group in the scaled coordinates of groupings A and B.
struct GroupFit {
  double Slope = 0.0, Intercept = 0.0, Mean = 0.0;
  int Orientation = -1;  // -1: fewer than 3 points
};

// v = intercept + slope u by the 2x2 normal equations.
void FitUV(const Pts& s, const arofintM& idx, int orientation, double& slope, double& intercept) {
  double su = 0, sv = 0, suu = 0, suv = 0;
  for (int i : idx) {
    const double u = orientation == 0 ? s[i].Re : s[i].Im;
    const double v = orientation == 0 ? s[i].Im : s[i].Re;
    su += u;
    sv += v;
    suu += u * u;
    suv += u * v;
  }
  ararofdoubleM a = {{static_cast<double>(idx.size()), su}, {su, suu}};
  arofdoubleM b = {sv, suv};
  arofdoubleM x = {0.0, 0.0};
  GaussJordanSolve(a, b, x);
  intercept = x[0];
  slope = std::abs(x[1]) < 1e-10 ? 0.0 : x[1];
}

GroupFit FitGroupLine(const Pts& s, const arofintM& g, int mode) {
  GroupFit f;
  if (g.size() < 3) return f;
  double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300;
  for (int i : g) {
    x0 = std::min(x0, s[i].Re);
    x1 = std::max(x1, s[i].Re);
    y0 = std::min(y0, s[i].Im);
    y1 = std::max(y1, s[i].Im);
  }
  const double rx = x1 - x0, ry = y1 - y0;
  f.Orientation = mode == 0 ? (10.0 * rx <= ry ? 1 : 0) : (rx < 10.0 * ry ? 1 : 0);
  FitUV(s, g, f.Orientation, f.Slope, f.Intercept);
  double m = 0;
  for (int i : g) m += f.Orientation == 0 ? s[i].Im : s[i].Re;
  f.Mean = m / static_cast<double>(g.size());
  return f;
}

// Whether the points of `extra` fit group g's line well enough; score = rs + ri.
bool TryJoin(const Pts& s, const arofintM& g, const GroupFit& fit, const arofintM& extra, double w,
             double& score) {
  if (fit.Orientation < 0) return false;
  arofintM all = extra;
  all.insert(all.end(), g.begin(), g.end());
  double slope = 0, intercept = 0;
  FitUV(s, all, fit.Orientation, slope, intercept);
  const double rs = std::abs(fit.Slope - slope) / (std::max(std::abs(slope), std::abs(fit.Slope)) + 1e-14);
  const double ri =
      std::abs(fit.Intercept - intercept) / (std::max(std::abs(intercept), std::abs(fit.Intercept)) + 1e-14);
  score = rs + ri;
  return rs < 0.01 * w && ri < 0.001 * w;
}

double DistanceToLine(const LineFit& f, Complex p) {
  const double u = f.Orientation == 0 ? p.Re : p.Im;
  const double v = f.Orientation == 0 ? p.Im : p.Re;
  return std::abs(f.Intercept + f.Slope * u - v) / std::sqrt(f.Slope * f.Slope + 1.0);
}

// Score over the groups of at least 3 points, and the output with traces.
double ScoreOf(const Pts& p, const std::vector<arofintM>& groups) {
  double S = 0;
  size_t M = 0;
  for (const arofintM& g : groups) {
    if (g.size() < 3) continue;
    S += FitLineMeanDistance(p, g).MeanDistance;
    M += g.size();
  }
  if (M == 0) return kNone;
  return static_cast<double>(p.size()) * S / static_cast<double>(M);
}

void Output(const Pts& p, const std::vector<arofintM>& groups, AutoGrouping& out) {
  for (const arofintM& g : groups) {
    if (g.size() < 3) continue;
    double far = -1;
    int a = g[0], b = g[0];
    for (size_t i = 0; i < g.size(); ++i)
      for (size_t j = i + 1; j < g.size(); ++j) {
        const double d = Sq(p[g[i]].Re - p[g[j]].Re) + Sq(p[g[i]].Im - p[g[j]].Im);
        if (d > far) {
          far = d;
          a = g[i];
          b = g[j];
        }
      }
    if (Sq(p[b].Re) + Sq(p[b].Im) < Sq(p[a].Re) + Sq(p[a].Im)) std::swap(a, b);
    out.Groups.push_back(g);
    out.Traces.push_back({p[a], p[b]});
  }
}

}  // namespace

double DeviationAngle(Complex a, Complex b, Complex c) {
  const double ux = a.Re - b.Re, uy = a.Im - b.Im, vx = c.Re - b.Re, vy = c.Im - b.Im;
  const double nu = std::hypot(ux, uy), nv = std::hypot(vx, vy);
  if (nu == 0.0 || nv == 0.0) return 0.0;
  const double cosT = std::clamp((ux * vx + uy * vy) / (nu * nv), -1.0, 1.0);
  const double t = std::acos(cosT) * 180.0 / std::numbers::pi;
  return std::min(t, 180.0 - t);
}

LineFit FitLineMeanDistance(const Pts& p, const arofintM& idx) {
  LineFit f;
  if (idx.empty()) return f;
  bool vertical = true;
  for (int i : idx)
    if (p[i].Re != p[idx[0]].Re) vertical = false;
  f.Orientation = vertical ? 1 : 0;
  double su = 0, sv = 0, suu = 0, suv = 0;
  for (int i : idx) {
    const double u = vertical ? p[i].Im : p[i].Re, v = vertical ? p[i].Re : p[i].Im;
    su += u;
    sv += v;
    suu += u * u;
    suv += u * v;
  }
  arofdoubleM x;
  SolveSVD({{static_cast<double>(idx.size()), su}, {su, suu}}, {sv, suv}, 1e-30, x);
  if (x.size() == 2) {
    f.Intercept = x[0];
    f.Slope = x[1];
  }
  double m = 0;
  for (int i : idx) m += DistanceToLine(f, p[i]);
  f.MeanDistance = std::max(0.1, m / static_cast<double>(idx.size()));
  return f;
}

AutoGrouping GroupByNeighbourChains(const Pts& points, int mode) {
  AutoGrouping out;
  const int n = static_cast<int>(points.size());
  if (n == 0) return out;
  double minX = 1e300, minY = 1e300;
  for (const Complex& c : points) {
    minX = std::min(minX, c.Re);
    minY = std::min(minY, c.Im);
  }
  Pts p(points.size()), s(points.size());  // shifted, and shifted and scaled
  for (int i = 0; i < n; ++i) {
    p[i] = {points[i].Re - minX, points[i].Im - minY};
    s[i] = mode == 0 ? Complex{p[i].Re, kScale * p[i].Im} : Complex{kScale * p[i].Re, p[i].Im};
  }
  const Nn3 nn = Nearest3(s, [](Complex a, Complex b) { return Sq(a.Re - b.Re) + Sq(a.Im - b.Im); });

  // Chains of mutual neighbours that turn by no more than 20 degrees.
  std::vector<char> visited(points.size(), 0);
  std::vector<int> pred(points.size(), -1);
  std::vector<arofintM> groups;
  for (int start = 0; start < n; ++start) {
    if (visited[start]) continue;
    arofintM chain{start};
    visited[start] = 1;
    pred[start] = -1;
    int firstDir = -1;
    for (size_t w = 0; w < chain.size(); ++w) {
      const int m = chain[w];
      for (int q : nn[m]) {
        if (q < 0 || visited[q]) continue;
        const bool mutual = nn[q][0] == m || nn[q][1] == m || nn[q][2] == m;
        if (!mutual) continue;
        if (m == start) {
          if (firstDir < 0)
            firstDir = q;
          else if (DeviationAngle(p[q], p[start], p[firstDir]) > 20.0)
            continue;
        } else if (pred[m] >= 0 && DeviationAngle(p[q], p[m], p[pred[m]]) > 20.0) {
          continue;
        }
        visited[q] = 1;
        AddOnce(chain, q);
        pred[q] = m;
      }
    }
    groups.push_back(chain);
  }

  std::vector<GroupFit> fits;
  for (const arofintM& g : groups) fits.push_back(FitGroupLine(s, g, mode));

  // Merge groups that continue each other's line.
  for (bool merged = true; merged;) {
    merged = false;
    for (size_t j = 0; j < groups.size() && !merged; ++j) {
      int best = -1;
      double bestScore = 1e300;
      for (size_t k = j + 1; k < groups.size(); ++k) {
        double score = 0;
        const double w = std::sqrt((groups[k].size() + 1.0) / (groups[j].size() + 1.0));
        if (!TryJoin(s, groups[j], fits[j], groups[k], w, score)) continue;
        if (score < bestScore) {
          bestScore = score;
          best = static_cast<int>(k);
        }
        if (score == 0.0) break;
      }
      if (best < 0) continue;
      groups[j].insert(groups[j].end(), groups[best].begin(), groups[best].end());
      groups.erase(groups.begin() + best);
      fits.erase(fits.begin() + best);
      fits[j] = FitGroupLine(s, groups[j], mode);
      merged = true;
    }
  }

  // Points left outside every line join the line they fit best, if any.
  for (int pt = 0; pt < n; ++pt) {
    bool inLine = false;
    for (const arofintM& g : groups)
      if (g.size() >= 3 && Contains(g, pt)) inLine = true;
    if (inLine) continue;
    int best = -1;
    double bestScore = 1e300;
    for (size_t j = 0; j < groups.size(); ++j) {
      if (groups[j].size() < 3) continue;
      double score = 0;
      const double w = std::sqrt(1.0 / (groups[j].size() + 1.0));
      if (TryJoin(s, groups[j], fits[j], {pt}, w, score) && score < bestScore) {
        bestScore = score;
        best = static_cast<int>(j);
      }
    }
    if (best < 0) continue;
    groups[best].push_back(pt);
    fits[best] = FitGroupLine(s, groups[best], mode);
  }

  // Order: lines of y = f(x) first, then by the mean of the dependent coordinate.
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (size_t i = 0; i + 1 < groups.size(); ++i) {
      const GroupFit &a = fits[i], &b = fits[i + 1];
      const bool after = a.Orientation > b.Orientation || (a.Orientation == b.Orientation && a.Mean > b.Mean);
      if (after) {
        std::swap(groups[i], groups[i + 1]);
        std::swap(fits[i], fits[i + 1]);
        swapped = true;
      }
    }
  }

  out.Score = ScoreOf(p, groups);
  Output(points, groups, out);
  return out;
}

AutoGrouping GroupByLineCorridors(const Pts& points) {
  AutoGrouping out;
  const int n = static_cast<int>(points.size());
  if (n == 0) return out;
  const auto plain = [](Complex a, Complex b) { return Sq(a.Re - b.Re) + Sq(a.Im - b.Im); };
  Nn3 nn = Nearest3(points, plain);
  double sdx = 0, sdy = 0;
  for (int i = 0; i < n; ++i) {
    if (nn[i][0] < 0) continue;
    sdx += std::abs(points[i].Re - points[nn[i][0]].Re);
    sdy += std::abs(points[i].Im - points[nn[i][0]].Im);
  }
  const bool stretchX = sdx > sdy;
  double minX = 1e300, minY = 1e300;
  for (const Complex& c : points) {
    minX = std::min(minX, c.Re);
    minY = std::min(minY, c.Im);
  }
  Pts p(points.size()), s(points.size());
  for (int i = 0; i < n; ++i) {
    p[i] = {points[i].Re - (minX - 0.1), points[i].Im - (minY - 0.1)};
    s[i] = stretchX ? Complex{kScale * p[i].Re, p[i].Im} : Complex{p[i].Re, kScale * p[i].Im};
  }
  nn = Nearest3(s, plain);

  std::vector<char> visited(points.size(), 0);
  std::vector<arofintM> groups;
  for (int L = 0; L < n; ++L) {
    if (visited[L]) continue;
    arofintM list{L};
    for (size_t w = 0; w < list.size(); ++w) {
      const int m = list[w];
      if (nn[m][0] >= 0) AddOnce(list, nn[m][0]);
      for (int slot = 1; slot < 3; ++slot) {
        const int q = nn[m][slot];
        if (q < 0 || list.size() < 2) continue;
        if (DeviationAngle(s[list[1]], s[L], s[q]) < 10.0) AddOnce(list, q);
      }
    }
    const LineFit f = FitLineMeanDistance(s, list);
    for (size_t i = list.size(); i-- > 0;) {
      if (DistanceToLine(f, s[list[i]]) < 5.0 * f.MeanDistance)
        visited[list[i]] = 1;
      else
        list.erase(list.begin() + static_cast<long>(i));
    }
    for (int q = L + 1; q < n; ++q) {
      if (DistanceToLine(f, s[q]) < 3.0 * f.MeanDistance && !Contains(list, q)) {
        list.push_back(q);
        visited[q] = 1;
      }
    }
    groups.push_back(list);
  }

  for (bool swapped = true; swapped;) {
    swapped = false;
    for (size_t i = 0; i + 1 < groups.size(); ++i)
      if (groups[i].size() < groups[i + 1].size()) {
        std::swap(groups[i], groups[i + 1]);
        swapped = true;
      }
  }

  for (size_t j = 0; j < groups.size(); ++j) {
    bool restart = true;
    while (restart) {
      restart = false;
      const LineFit f = FitLineMeanDistance(s, groups[j]);
      for (size_t k = groups.size(); k-- > j + 1;) {
        double m = 0;
        for (int q : groups[k]) m += DistanceToLine(f, s[q]);
        m /= static_cast<double>(std::max<size_t>(1, groups[k].size()));
        if (m > 5.0 * f.MeanDistance) continue;
        for (int q : groups[k]) AddOnce(groups[j], q);
        groups.erase(groups.begin() + static_cast<long>(k));
        restart = true;
        break;
      }
    }
  }

  out.Score = ScoreOf(p, groups);
  Output(points, groups, out);
  return out;
}

void AutoLineGroups(const Pts& points, std::vector<arofintM>& lines, std::vector<arofcomplexM>& traces) {
  lines.clear();
  traces.clear();
  const int n = static_cast<int>(points.size());
  std::vector<int> twinOf(points.size(), -1);
  for (int i = 0; i < n; ++i) {
    if (twinOf[i] >= 0) continue;
    for (int j = i + 1; j < n; ++j)
      if (Sq(points[i].Re - points[j].Re) + Sq(points[i].Im - points[j].Im) < 0.1) twinOf[j] = i;
  }
  Pts unique;
  std::vector<int> station;  // unique index -> point index
  for (int i = 0; i < n; ++i)
    if (twinOf[i] < 0) {
      unique.push_back(points[i]);
      station.push_back(i);
    }

  const AutoGrouping a = GroupByNeighbourChains(unique, 0);
  const AutoGrouping b = GroupByNeighbourChains(unique, 1);
  const AutoGrouping c = GroupByLineCorridors(unique);
  const AutoGrouping& best =
      (b.Score <= a.Score && b.Score <= c.Score) ? b : (c.Score <= a.Score ? c : a);

  for (size_t g = 0; g < best.Groups.size(); ++g) {
    arofintM line;
    for (int u : best.Groups[g]) {
      const int st = station[u];
      line.push_back(st);
      for (int j = 0; j < n; ++j)
        if (twinOf[j] == st) line.push_back(j);
    }
    lines.push_back(line);
    traces.push_back(best.Traces[g]);
  }

  const auto alongX = [](const arofcomplexM& t) {
    return std::abs(t[1].Re - t[0].Re) > std::abs(t[1].Im - t[0].Im);
  };
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (size_t i = 0; i + 1 < traces.size(); ++i) {
      const arofcomplexM &t1 = traces[i], &t2 = traces[i + 1];
      const bool x1 = alongX(t1), x2 = alongX(t2);
      bool after = false;
      if (x1 != x2)
        after = !x1;
      else if (x1)
        after = t1[1].Im > t2[1].Im;
      else
        after = t1[1].Re > t2[1].Re;
      if (after) {
        std::swap(traces[i], traces[i + 1]);
        std::swap(lines[i], lines[i + 1]);
        swapped = true;
      }
    }
  }
}

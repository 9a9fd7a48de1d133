#include "maps/auto_lines.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "core/linear_algebra.h"

namespace {

constexpr double kScale = 5.0;  // anisotropy of the neighbour search
constexpr double kNone = 1e30;
constexpr double kTwin2 = 0.1;  // squared distance under which two points are one station

using Pts = std::vector<Complex>;

double Sq(double x) { return x * x; }

double Dist2(Complex a, Complex b) { return Sq(a.Re - b.Re) + Sq(a.Im - b.Im); }

// Square cells over the points' bounding box, about one point per cell, each
// cell's points in ascending index order. Searching ring by ring around a cell
// keeps neighbour and duplicate searches near linear for survey-like layouts.
struct PointGrid {
  double X0 = 0, Y0 = 0, Cell = 1, Span = 0;
  int Nx = 1, Ny = 1;
  std::vector<int> Start;  // per cell, into Index
  std::vector<int> Index;

  // minCell: the smallest cell side, for fixed-radius searches.
  explicit PointGrid(const Pts& p, double minCell = 0.0) {
    const int n = static_cast<int>(p.size());
    double x1 = -1e300, y1 = -1e300;
    X0 = 1e300;
    Y0 = 1e300;
    for (const Complex& c : p) {
      X0 = std::min(X0, c.Re);
      Y0 = std::min(Y0, c.Im);
      x1 = std::max(x1, c.Re);
      y1 = std::max(y1, c.Im);
    }
    if (n == 0) X0 = Y0 = x1 = y1 = 0;
    const double w = x1 - X0, h = y1 - Y0;
    Span = w + h;
    Cell = std::max({std::sqrt(w * h / std::max(1, n)), std::max(w, h) / std::max(1, n), minCell, 1e-300});
    if (!std::isfinite(Cell)) Cell = 1e300;
    // No more cells than a few per point, however thin the box.
    Nx = static_cast<int>(std::min<double>(w / Cell, 2.0 * n)) + 1;
    Ny = static_cast<int>(std::min<double>(h / Cell, 2.0 * n)) + 1;
    Start.assign(static_cast<size_t>(Nx) * Ny + 1, 0);
    Index.resize(p.size());
    std::vector<int> cellOf(p.size());
    for (int i = 0; i < n; ++i) {
      cellOf[i] = CellOf(p[i]);
      ++Start[cellOf[i] + 1];
    }
    for (size_t c = 1; c < Start.size(); ++c) Start[c] += Start[c - 1];
    std::vector<int> fill(Start.begin(), Start.end() - 1);
    for (int i = 0; i < n; ++i) Index[fill[cellOf[i]]++] = i;
  }
  int Col(double x) const { return std::clamp(static_cast<int>((x - X0) / Cell), 0, Nx - 1); }
  int Row(double y) const { return std::clamp(static_cast<int>((y - Y0) / Cell), 0, Ny - 1); }
  int CellOf(Complex c) const { return Row(c.Im) * Nx + Col(c.Re); }
  // Calls f(j) for every point in the cells of ring r (Chebyshev distance r
  // in cells) around cell (cx, cy); false when the ring lies wholly outside.
  template <class F>
  bool Ring(int cx, int cy, int r, F&& f) const {
    if (cx - r < 0 && cy - r < 0 && cx + r >= Nx && cy + r >= Ny) return false;
    for (int y = std::max(0, cy - r); y <= std::min(Ny - 1, cy + r); ++y) {
      const bool edgeRow = y == cy - r || y == cy + r;
      for (int x = std::max(0, cx - r); x <= std::min(Nx - 1, cx + r); ++x) {
        if (!edgeRow && x != cx - r && x != cx + r) continue;
        const int c = y * Nx + x;
        for (int k = Start[c]; k < Start[c + 1]; ++k) f(Index[k]);
      }
    }
    return true;
  }
  // A lower bound on the distance from a point in cell (cx, cy) to any point
  // beyond ring r, shrunk by far more than the rounding of cell placement.
  double Beyond(int r) const { return std::max(0.0, r * Cell * (1.0 - 1e-9) - 1e-12 * Span); }
};

// (distance, index) pairs: the nearer first, ties to the earlier point.
bool Before(double d1, int j1, double d2, int j2) { return d1 < d2 || (d1 == d2 && j1 < j2); }

}  // namespace

Nn3 NearestThreeAllPairs(const Pts& p) {
  const int n = static_cast<int>(p.size());
  Nn3 nn(p.size(), {-1, -1, -1});
  for (int i = 0; i < n; ++i) {
    for (int slot = 0; slot < 3; ++slot) {
      double best = 1e300;
      int bestJ = -1;
      for (int j = 0; j < n; ++j) {
        if (j == i || (slot > 0 && nn[i][0] == j) || (slot > 1 && nn[i][1] == j)) continue;
        const double d = Dist2(p[i], p[j]);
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

std::vector<int> DuplicateTwinsAllPairs(const Pts& p) {
  const int n = static_cast<int>(p.size());
  std::vector<int> twinOf(p.size(), -1);
  for (int i = 0; i < n; ++i) {
    if (twinOf[i] >= 0) continue;
    for (int j = i + 1; j < n; ++j)
      if (Dist2(p[i], p[j]) < kTwin2) twinOf[j] = i;
  }
  return twinOf;
}

std::vector<int> DuplicateTwins(const Pts& p) {
  const int n = static_cast<int>(p.size());
  std::vector<int> twinOf(p.size(), -1);
  // Cells wider than the twin distance: two rings hold every twin.
  const PointGrid grid(p, 2.0 * std::sqrt(kTwin2));
  for (int i = 0; i < n; ++i) {
    if (twinOf[i] >= 0) continue;
    const int cx = grid.Col(p[i].Re), cy = grid.Row(p[i].Im);
    const auto consider = [&](int j) {
      if (j > i && Dist2(p[i], p[j]) < kTwin2) twinOf[j] = i;
    };
    for (int r = 0; grid.Ring(cx, cy, r, consider); ++r) {
      const double b = grid.Beyond(r);
      if (b * b >= kTwin2) break;
    }
  }
  return twinOf;
}

Nn3 NearestThree(const Pts& p) {
  const int n = static_cast<int>(p.size());
  Nn3 nn(p.size(), {-1, -1, -1});
  const PointGrid grid(p);
  for (int i = 0; i < n; ++i) {
    std::array<double, 3> bd{1e300, 1e300, 1e300};
    std::array<int, 3>& bj = nn[i];
    const auto consider = [&](int j) {
      if (j == i) return;
      const double d = Dist2(p[i], p[j]);
      // The all-pairs search takes nothing at or beyond 1e300.
      if (!(d < 1e300) || !Before(d, j, bd[2], bj[2] < 0 ? n : bj[2])) return;
      int k = 2;
      while (k > 0 && Before(d, j, bd[k - 1], bj[k - 1] < 0 ? n : bj[k - 1])) {
        bd[k] = bd[k - 1];
        bj[k] = bj[k - 1];
        --k;
      }
      bd[k] = d;
      bj[k] = j;
    };
    const int cx = grid.Col(p[i].Re), cy = grid.Row(p[i].Im);
    for (int r = 0; grid.Ring(cx, cy, r, consider); ++r) {
      // Done when every point beyond this ring is strictly farther than the third.
      const double b = grid.Beyond(r);
      if (bj[2] >= 0 && bd[2] < b * b) break;
    }
  }
  return nn;
}

namespace {


// Fit of a group in the scaled coordinates of groupings A and B.
struct GroupFit {
  double Slope = 0.0, Intercept = 0.0, Mean = 0.0;
  int Orientation = -1;  // -1: fewer than 3 points
};

// v = intercept + slope u by the 2x2 normal equations, over the points of
// idx and then those of more (summed in that order).
void FitUV(const Pts& s, const arofintM& idx, const arofintM& more, int orientation, double& slope,
           double& intercept) {
  double su = 0, sv = 0, suu = 0, suv = 0;
  for (const arofintM* part : {&idx, &more})
    for (int i : *part) {
      const double u = orientation == 0 ? s[i].Re : s[i].Im;
      const double v = orientation == 0 ? s[i].Im : s[i].Re;
      su += u;
      sv += v;
      suu += u * u;
      suv += u * v;
    }
  const double count = static_cast<double>(idx.size() + more.size());
  ararofdoubleM a = {{count, su}, {su, suu}};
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
  FitUV(s, g, {}, f.Orientation, f.Slope, f.Intercept);
  double m = 0;
  for (int i : g) m += f.Orientation == 0 ? s[i].Im : s[i].Re;
  f.Mean = m / static_cast<double>(g.size());
  return f;
}

// Whether the points of `extra` fit group g's line well enough; score = rs + ri.
bool TryJoin(const Pts& s, const arofintM& g, const GroupFit& fit, const arofintM& extra, double w,
             double& score) {
  if (fit.Orientation < 0) return false;
  double slope = 0, intercept = 0;
  FitUV(s, extra, g, fit.Orientation, slope, intercept);
  const double rs = std::abs(fit.Slope - slope) / (std::max(std::abs(slope), std::abs(fit.Slope)) + 1e-14);
  const double ri =
      std::abs(fit.Intercept - intercept) / (std::max(std::abs(intercept), std::abs(fit.Intercept)) + 1e-14);
  score = rs + ri;
  return rs < 0.01 * w && ri < 0.001 * w;
}

// Count, means and centred second moments of a set of points: what the
// least-squares line of two sets together is follows from the two sets'
// moments in constant time, without a pass over their points.
struct Moments {
  double N = 0, Mx = 0, My = 0, Cxx = 0, Cyy = 0, Cxy = 0;

  static Moments Of(Complex c) {
    Moments m;
    m.N = 1;
    m.Mx = c.Re;
    m.My = c.Im;
    return m;
  }
  void Add(const Moments& o) {
    if (o.N == 0) return;
    if (N == 0) {
      *this = o;
      return;
    }
    const double n = N + o.N, dx = o.Mx - Mx, dy = o.My - My, f = N * o.N / n;
    Cxx += o.Cxx + f * dx * dx;
    Cyy += o.Cyy + f * dy * dy;
    Cxy += o.Cxy + f * dx * dy;
    Mx += dx * o.N / n;
    My += dy * o.N / n;
    N = n;
  }
};

Moments MomentsOf(const Pts& s, const arofintM& g) {
  Moments m;
  for (int i : g) m.Add(Moments::Of(s[i]));
  return m;
}

// False only when TryJoin(g, fit, extra, w) is sure to refuse: the line of
// both sets, from their moments, misses the group's own line by more than
// the tolerances even after allowing for the rounding of TryJoin's sums and
// its solve of the uncentred equations (a thousand times what their
// condition can lose). Sets too ill-conditioned to judge so, and anything
// that is not a number, are left to TryJoin.
bool MayJoin(const GroupFit& fit, const Moments& g, const Moments& extra, double w) {
  if (fit.Orientation < 0) return false;
  Moments m = g;
  m.Add(extra);
  const bool alongX = fit.Orientation == 0;
  const double mu = alongX ? m.Mx : m.My, mv = alongX ? m.My : m.Mx;
  const double cuu = alongX ? m.Cxx : m.Cyy, cvv = alongX ? m.Cyy : m.Cxx;
  if (!(cuu > 1e-4 * m.N * mu * mu) || !(cuu > 0.0)) return true;
  const double su = std::sqrt(cuu / m.N), sv = std::sqrt(cvv / m.N);
  const double slope = m.Cxy / cuu, intercept = mv - slope * mu;
  // TryJoin sets slopes under 1e-10 to zero.
  const double errS = 1e-5 * ((sv + std::abs(mv)) / su + std::abs(slope)) + 1e-10;
  const double errI = errS * (std::abs(mu) + su) + 1e-5 * (std::abs(mv) + sv);
  const double rs = (std::abs(fit.Slope - slope) - errS) /
                    (std::max(std::abs(slope), std::abs(fit.Slope)) + errS + 1e-14);
  const double ri = (std::abs(fit.Intercept - intercept) - errI) /
                    (std::max(std::abs(intercept), std::abs(fit.Intercept)) + errI + 1e-14);
  return !(rs >= 0.01 * w || ri >= 0.001 * w);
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
    double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300;
    for (int i : g) {
      x0 = std::min(x0, p[i].Re);
      x1 = std::max(x1, p[i].Re);
      y0 = std::min(y0, p[i].Im);
      y1 = std::max(y1, p[i].Im);
    }
    for (size_t i = 0; i < g.size(); ++i) {
      // No point lies farther from this one than the far corner of the
      // group's box (rounding keeps that order): when that is no farther
      // than the pair found, this point starts no farther pair.
      const Complex q = p[g[i]];
      const double reach = Sq(std::max(q.Re - x0, x1 - q.Re)) + Sq(std::max(q.Im - y0, y1 - q.Im));
      if (reach <= far) continue;
      for (size_t j = i + 1; j < g.size(); ++j) {
        const double d = Sq(p[g[i]].Re - p[g[j]].Re) + Sq(p[g[i]].Im - p[g[j]].Im);
        if (d > far) {
          far = d;
          a = g[i];
          b = g[j];
        }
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

namespace {

AutoGrouping NeighbourChains(const Pts& points, int mode, bool everyPair) {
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
  const Nn3 nn = NearestThree(s);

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
        visited[q] = 1;  // unvisited until now, so not in the chain yet
        chain.push_back(q);
        pred[q] = m;
      }
    }
    groups.push_back(chain);
  }

  std::vector<GroupFit> fits;
  std::vector<Moments> moments;  // of each group, to pass over pairs that cannot join
  for (const arofintM& g : groups) {
    fits.push_back(FitGroupLine(s, g, mode));
    moments.push_back(MomentsOf(s, g));
  }

  // Merge groups that continue each other's line: each time, the first group
  // (in order) with a partner that fits takes its best partner. A group found
  // without a partner keeps none until a later group grows, so only those are
  // searched again: the earlier ones against the grown group alone.
  std::vector<char> settled(groups.size(), 0);  // no partner among the later groups
  for (size_t j = 0; j < groups.size();) {
    if (settled[j]) {
      ++j;
      continue;
    }
    int best = -1;
    double bestScore = 1e300;
    for (size_t k = j + 1; k < groups.size(); ++k) {
      double score = 0;
      const double w = std::sqrt((groups[k].size() + 1.0) / (groups[j].size() + 1.0));
      if (!everyPair && !MayJoin(fits[j], moments[j], moments[k], w)) continue;
      if (!TryJoin(s, groups[j], fits[j], groups[k], w, score)) continue;
      if (score < bestScore) {
        bestScore = score;
        best = static_cast<int>(k);
      }
      if (score == 0.0) break;
    }
    if (best < 0) {
      settled[j] = 1;
      ++j;
      continue;
    }
    groups[j].insert(groups[j].end(), groups[best].begin(), groups[best].end());
    moments[j].Add(moments[best]);
    groups.erase(groups.begin() + best);
    fits.erase(fits.begin() + best);
    moments.erase(moments.begin() + best);
    settled.erase(settled.begin() + best);
    fits[j] = FitGroupLine(s, groups[j], mode);
    size_t next = j;
    for (size_t e = 0; e < j; ++e) {
      double score = 0;
      const double w = std::sqrt((groups[j].size() + 1.0) / (groups[e].size() + 1.0));
      if ((everyPair || MayJoin(fits[e], moments[e], moments[j], w)) && TryJoin(s, groups[e], fits[e], groups[j], w, score)) {
        settled[e] = 0;
        next = e;
        break;
      }
    }
    j = next;
  }

  // Points left outside every line join the line they fit best, if any.
  // The groups split the points; only groups of 3 or more grow here, and a
  // point is added only at its own turn, so a point is in a line exactly when
  // its own group has 3 or more points.
  std::vector<int> groupOf(points.size(), -1);
  for (size_t j = 0; j < groups.size(); ++j)
    for (int i : groups[j]) groupOf[i] = static_cast<int>(j);
  for (int pt = 0; pt < n; ++pt) {
    if (groups[groupOf[pt]].size() >= 3) continue;
    int best = -1;
    double bestScore = 1e300;
    const Moments point = Moments::Of(s[pt]);
    for (size_t j = 0; j < groups.size(); ++j) {
      if (groups[j].size() < 3) continue;
      double score = 0;
      const double w = std::sqrt(1.0 / (groups[j].size() + 1.0));
      if (!everyPair && !MayJoin(fits[j], moments[j], point, w)) continue;
      if (TryJoin(s, groups[j], fits[j], {pt}, w, score) && score < bestScore) {
        bestScore = score;
        best = static_cast<int>(j);
      }
    }
    if (best < 0) continue;
    groups[best].push_back(pt);
    fits[best] = FitGroupLine(s, groups[best], mode);
    moments[best].Add(point);
  }

  // Order: lines of y = f(x) first, then by the mean of the dependent
  // coordinate; stable, so equal keys keep their order.
  {
    std::vector<size_t> order(groups.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t i, size_t j) {
      const GroupFit &a = fits[i], &b = fits[j];
      return a.Orientation < b.Orientation || (a.Orientation == b.Orientation && a.Mean < b.Mean);
    });
    std::vector<arofintM> sorted;
    sorted.reserve(groups.size());
    for (size_t i : order) sorted.push_back(std::move(groups[i]));
    groups = std::move(sorted);
  }

  out.Score = ScoreOf(p, groups);
  Output(points, groups, out);
  return out;
}

}  // namespace

AutoGrouping GroupByNeighbourChains(const Pts& points, int mode) { return NeighbourChains(points, mode, false); }

AutoGrouping GroupByNeighbourChainsAllPairs(const Pts& points, int mode) {
  return NeighbourChains(points, mode, true);
}

AutoGrouping GroupByLineCorridors(const Pts& points) {
  AutoGrouping out;
  const int n = static_cast<int>(points.size());
  if (n == 0) return out;
  Nn3 nn = NearestThree(points);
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
  nn = NearestThree(s);

  std::vector<char> visited(points.size(), 0);
  std::vector<arofintM> groups;
  std::vector<char> inList(points.size(), 0);  // membership of the list being built
  const auto addOnce = [&](arofintM& v, int x) {
    if (inList[x]) return;
    inList[x] = 1;
    v.push_back(x);
  };
  for (int L = 0; L < n; ++L) {
    if (visited[L]) continue;
    arofintM list;
    addOnce(list, L);
    for (size_t w = 0; w < list.size(); ++w) {
      const int m = list[w];
      if (nn[m][0] >= 0) addOnce(list, nn[m][0]);
      for (int slot = 1; slot < 3; ++slot) {
        const int q = nn[m][slot];
        if (q < 0 || list.size() < 2) continue;
        if (DeviationAngle(s[list[1]], s[L], s[q]) < 10.0) addOnce(list, q);
      }
    }
    const LineFit f = FitLineMeanDistance(s, list);
    // Points far off the fitted line leave the list, the others keep their order.
    size_t kept = 0;
    for (int q : list) {
      if (DistanceToLine(f, s[q]) < 5.0 * f.MeanDistance) {
        visited[q] = 1;
        list[kept++] = q;
      } else {
        inList[q] = 0;
      }
    }
    list.resize(kept);
    for (int q = L + 1; q < n; ++q) {
      if (DistanceToLine(f, s[q]) < 3.0 * f.MeanDistance && !inList[q]) {
        addOnce(list, q);
        visited[q] = 1;
      }
    }
    for (int q : list) inList[q] = 0;
    groups.push_back(list);
  }

  // Largest groups first; stable, so groups of one size keep their order.
  std::stable_sort(groups.begin(), groups.end(),
                   [](const arofintM& a, const arofintM& b) { return a.size() > b.size(); });

  for (size_t j = 0; j < groups.size(); ++j) {
    for (int q : groups[j]) inList[q] = 1;
    bool restart = true;
    while (restart) {
      restart = false;
      const LineFit f = FitLineMeanDistance(s, groups[j]);
      for (size_t k = groups.size(); k-- > j + 1;) {
        double m = 0;
        for (int q : groups[k]) m += DistanceToLine(f, s[q]);
        m /= static_cast<double>(std::max<size_t>(1, groups[k].size()));
        if (m > 5.0 * f.MeanDistance) continue;
        for (int q : groups[k]) addOnce(groups[j], q);
        groups.erase(groups.begin() + static_cast<long>(k));
        restart = true;
        break;
      }
    }
    for (int q : groups[j]) inList[q] = 0;
  }

  out.Score = ScoreOf(p, groups);
  Output(points, groups, out);
  return out;
}

void AutoLineGroups(const Pts& points, std::vector<arofintM>& lines, std::vector<arofcomplexM>& traces) {
  lines.clear();
  traces.clear();
  const int n = static_cast<int>(points.size());
  const std::vector<int> twinOf = DuplicateTwins(points);
  Pts unique;
  std::vector<int> station;  // unique index -> point index
  for (int i = 0; i < n; ++i)
    if (twinOf[i] < 0) {
      unique.push_back(points[i]);
      station.push_back(i);
    }

  // The twins of each station in ascending order, to put back after it.
  std::vector<int> twinStart(points.size() + 1, 0), twins(points.size());
  for (int j = 0; j < n; ++j)
    if (twinOf[j] >= 0) ++twinStart[twinOf[j] + 1];
  for (int i = 0; i < n; ++i) twinStart[i + 1] += twinStart[i];
  {
    std::vector<int> fill(twinStart.begin(), twinStart.end() - 1);
    for (int j = 0; j < n; ++j)
      if (twinOf[j] >= 0) twins[fill[twinOf[j]]++] = j;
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
      for (int k = twinStart[st]; k < twinStart[st + 1]; ++k) line.push_back(twins[k]);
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

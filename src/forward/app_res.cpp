/*
 * Turns signals into apparent resistivities, either by the late-time formula or by looking them up
 * in precomputed curves over a grid of ln resistivity. For the lookup, AppResTransform gathers the
 * usable channels of one receiver and sweep as points, SweepTransform solves them together, and
 * the results go back by channel number. A curve can meet a signal at several resistivities, so
 * each point first collects candidates, and a shortest path through time then picks one per point.
 * The stages share the points and the fold distances h_, so their order in Run matters.
 */
#include "forward/app_res.h"

#include <algorithm>
#include <cmath>

#include "core/ares_filter.h"
#include "core/globals.h"
#include "core/interpolation.h"
#include "core/services.h"
#include "forward/late_time_resistivity.h"

namespace {

// Stands for a path cost not reached yet; real costs must stay below it.
constexpr double kUnreached = 1e30;
// Limits the search only: Prune cuts the list to three, and FoldBlending may add one after that.
constexpr size_t kMaxCandidates = 6;
// Resistivity used for pseudo-depths when the first receiver has no channel.
constexpr double kDefaultPseudoDepthResistivity = 100.0;

// One possible resistivity of a point. Slope is 1 where the curve's magnitude falls with rising
// grid index and -1 where it grows. Grid stays -1 for a candidate made by interpolation in time.
// Pred is an index into the candidates of the next later point that has any.
struct Candidate {
  double LnRho = 0.0;
  int Grid = -1;
  int Slope = 0;
  double Cost = kUnreached;
  int Pred = -1;
};

// One channel of the sweep. Cands from the search run from the high end of the grid downwards, and
// later stages rely on that order when they take index 0 and 1 as the two branches.
struct Point {
  double T = 0.0, LnT = 0.0;
  int Channel = 0;
  double Value = 0.0;
  double Result = MissingValue;
  std::vector<Candidate> Cands;
};

int Sign(double x) { return x > 0 ? 1 : (x < 0 ? -1 : 0); }

// Rows may be shorter than the channel list; whatever lies outside reads as missing.
double At(const ararofdoubleM& m, size_t r, size_t c) {
  return r < m.size() && c < m[r].size() ? m[r][c] : MissingValue;
}

void LateTimeRows(bool Observed, StationData& s, const ProfileData& prof) {
  // The measured signal sets the number of rows for calculated data too; a receiver with no
  // calculated row is handed an empty one.
  const size_t rows = s.Data[1].size();
  ararofdoubleM& target = Observed ? s.Data[0] : s.Calc[0];
  const ararofdoubleM& source = Observed ? s.Data[1] : s.Calc[1];
  target.resize(rows);
  for (size_t k = 0; k < rows; ++k) {
    const arofdoubleM empty;
    LateTimeApparentResistivity(s.Setup, static_cast<int>(k), prof.Times, target[k], 1.0,
                                k < source.size() ? source[k] : empty);
  }
}

bool HasTables(const StationData& s) {
  // Filter numbers from 1000 on select a table set, so 1002 means set 2. The range tests come
  // first because they guard the indexing after them. Two grid nodes are the least that form a
  // cell, and NearestValue subtracts 2 from the unsigned grid size.
  const int e = s.AppResFilter - 1000;
  return e >= 0 && e < static_cast<int>(AresFilter.Tables.size()) && !AresFilter.Tables[e].empty() &&
         e < static_cast<int>(AresFilter.Scales.size()) && AresFilter.LnGrid.size() >= 2;
}

// The transform of one receiver and sweep.
class SweepTransform {
 public:
  SweepTransform(std::vector<Point>& pts, const ararofdoubleM& tables, const arofdoubleM& scales, bool bField)
      : p_(pts), T_(tables), S_(scales), g_(AresFilter.LnGrid), bField_(bField) {}

  void Run() {
    const size_t n = p_.size();
    if (n == 0) return;
    // The integration needs a neighbour in time, so a single point is matched directly even for a
    // field.
    if (bField_ && n >= 2)
      BFieldCandidates();
    else
      NormalCandidates();
    Prune();
    ComputeFolds();
    FoldBlending();
    Path();
  }

 private:
  std::vector<Point>& p_;
  const ararofdoubleM& T_;  // [channel][grid]
  const arofdoubleM& S_;    // [channel]
  const arofdoubleM& g_;
  bool bField_;
  // Per point, the smallest ln distance between two candidates of opposite slope, or MissingValue
  // if there is no such pair.
  arofdoubleM h_;
  // The points on either side of the fold, F_ <= G_; they are equal when no spline refined the
  // place.
  size_t F_ = 0, G_ = 0;
  // M_ is the fold distance at that place. Y_ is its ln time and counts only while haveY_ is set.
  double M_ = MissingValue, Y_ = 0.0;
  bool haveY_ = false;

  size_t GridSize() const { return g_.size(); }
  const arofdoubleM& Table(const Point& pt) const { return T_[pt.Channel]; }
  double Scale(const Point& pt) const { return S_[pt.Channel]; }

  // A signal lying exactly on a grid node fits both cells beside it. Keeping cells at least two
  // apart avoids counting that crossing twice: after cell 12, cell 11 is refused and cell 10 is
  // allowed.
  static bool FarFromLatest(const Point& pt, size_t i) {
    return pt.Cands.empty() || std::abs(pt.Cands.back().Grid - static_cast<int>(i)) > 1;
  }

  // Step e of the candidate search: the closest grid value within 0.5.
  void NearestValue(Point& pt, const arofdoubleM& l, double x, bool sameSignOnly) {
    const size_t last = GridSize() - 2;
    int best = -1;
    double bestDist = 0.5;
    // Both end nodes are left out, so that i - 1 and i + 1 exist for the choice of cell below.
    for (size_t i = last; i >= 1; --i) {
      if (sameSignOnly && !(x * l[i] > 0)) continue;
      const double d = std::fabs(x - l[i]);
      if (d < bestDist) {
        bestDist = d;
        best = static_cast<int>(i);
      }
    }
    if (best < 0) return;
    const size_t i = best;
    Candidate c;
    c.LnRho = g_[i];
    // Takes the cell on the side whose neighbour is closer in value: for node 8 that is cell 7 or
    // cell 8.
    c.Grid = std::fabs(l[i - 1] - l[i]) < std::fabs(l[i + 1] - l[i]) ? best - 1 : best;
    c.Slope = 1;
    pt.Cands.push_back(c);
  }

  // Matches in signed logarithms at each channel's own scale. Signal and curves get the same
  // smoothing over neighbouring points, weights 1-2-1 inside and 2-1 at the ends, because a
  // smoothed signal would not fit an unsmoothed curve.
  void NormalCandidates() {
    const size_t n = p_.size(), ng = GridSize();
    arofdoubleM l(ng);
    for (size_t K = 0; K < n; ++K) {
      Point& pt = p_[K];
      const double s = Scale(pt);
      const arofdoubleM& tk = Table(pt);
      int neighbours = 0;
      for (size_t i = 0; i < ng; ++i) l[i] = 2 * tk[i];
      for (size_t N : {K - 1, K + 1}) {
        if (N >= n) continue;  // K - 1 wraps for K = 0
        ++neighbours;
        const arofdoubleM& tn = Table(p_[N]);
        const double sn = Scale(p_[N]);
        // The neighbour's table is in its own scale, so it is taken back to plain values and then
        // into this point's scale before it is added.
        for (size_t i = 0; i < ng; ++i) l[i] += SignedLog(SignedLogInverse(tn[i], sn), s);
      }
      for (size_t i = 0; i < ng; ++i) l[i] /= 2 + neighbours;
      // Lifts each peak a little, so that a signal just touching it still falls inside a cell
      // despite rounding.
      for (size_t i = 1; i + 1 < ng; ++i)
        if (l[i - 1] < l[i] && l[i] > l[i + 1]) l[i] += 1e-7;
      double sv;
      const double x = SignedLog(pt.Value, s);
      if (n == 1)
        sv = (2 * x + x) / 3;
      else if (K == 0)
        sv = (2 * x + SignedLog(p_[1].Value, s)) / 3;
      else if (K == n - 1)
        sv = (SignedLog(p_[K - 1].Value, s) + 2 * x) / 3;
      else
        sv = (2 * x + SignedLog(p_[K - 1].Value, s) + SignedLog(p_[K + 1].Value, s)) / 4;
      // Walks from the top cell down, which puts the candidate of the highest grid index first.
      for (size_t i = ng - 1; i-- > 0;) {
        const double lo = std::min(l[i], l[i + 1]), hi = std::max(l[i], l[i + 1]);
        if (lo <= sv && sv <= hi && pt.Cands.size() < kMaxCandidates && FarFromLatest(pt, i)) {
          Candidate c;
          // With curve values 2 and 1 at nodes of ln resistivity 3.0 and 3.2, a signal of 1.5
          // gives 3.1 and slope 1.
          c.LnRho = LinearInterpolate(sv, l[i], l[i + 1], g_[i], g_[i + 1]);
          c.Grid = static_cast<int>(i);
          c.Slope = Sign((l[i] - l[i + 1]) * sv);
          pt.Cands.push_back(c);
        }
      }
      // The signal lies beyond the whole curve. If no node is near enough either, the point stays
      // without candidates, and only FoldBlending or FillGaps can still give it a value.
      if (pt.Cands.empty()) NearestValue(pt, l, sv, false);
    }
  }

  // The signal is integrated in time from the last point backwards and matched
  // as a field against the integrated tables.
  void BFieldCandidates() {
    const size_t n = p_.size(), ng = GridSize();
    ararofdoubleM u(n, arofdoubleM(ng));
    // Integration adds plain values, so the tables leave their logarithmic form first.
    for (size_t K = 0; K < n; ++K)
      for (size_t i = 0; i < ng; ++i) u[K][i] = SignedLogInverse(Table(p_[K])[i], Scale(p_[K]));
    double B = 0.0;
    arofdoubleM L(ng, 0.0);
    // B and L grow from point to point, each step including all later ones, so this order cannot
    // be changed.
    for (size_t K = n; K-- > 0;) {
      Point& pt = p_[K];
      // The step reaches to the later neighbour, and for the last point to the earlier one: times
      // 1, 2, 4 give steps 1, 2, 2.
      const double dt = K == n - 1 ? std::fabs(pt.T - p_[K - 1].T) : std::fabs(p_[K + 1].T - pt.T);
      if (K > 0 && K < n - 1) {
        B += dt * (2 * pt.Value + p_[K - 1].Value + p_[K + 1].Value) / 4;
        // The curves take the same weights and steps as the signal; a signal equal to one grid
        // node's curve therefore integrates to that node's L.
        for (size_t i = 0; i < ng; ++i) L[i] += dt * (2 * u[K][i] + u[K - 1][i] + u[K + 1][i]) / 4;
      } else {
        const size_t nb = K == 0 ? 1 : K - 1;
        B += dt * (2 * pt.Value + p_[nb].Value) / 3;
        for (size_t i = 0; i < ng; ++i) L[i] += dt * (2 * u[K][i] + u[nb][i]) / 3;
      }
      for (size_t i = ng - 1; i-- > 0;) {
        const double lo = std::min(L[i], L[i + 1]) - 1e-20, hi = std::max(L[i], L[i + 1]) + 1e-20;
        if (lo <= B && B <= hi && pt.Cands.size() < kMaxCandidates && FarFromLatest(pt, i)) {
          Candidate c;
          // Interpolates in the logarithm of the magnitude where both ends have one sign; across a
          // zero the logarithm does not exist, so the plain values serve.
          if (L[i] * L[i + 1] > 0)
            c.LnRho = LinearInterpolate(std::log(std::fabs(B)), std::log(std::fabs(L[i])),
                                        std::log(std::fabs(L[i + 1])), g_[i], g_[i + 1]);
          else
            c.LnRho = LinearInterpolate(B, L[i], L[i + 1], g_[i], g_[i + 1]);
          c.Grid = static_cast<int>(i);
          c.Slope = Sign((L[i] - L[i + 1]) * B);
          pt.Cands.push_back(c);
        }
      }
      if (pt.Cands.empty()) NearestValue(pt, L, B, true);
    }
  }

  // Keeps the three candidates highest on the grid. If the first already lies on a growing part of
  // the curve, it alone remains, and the point then has no fold distance.
  void Prune() {
    for (Point& pt : p_) {
      if (pt.Cands.size() > 3) pt.Cands.resize(3);
      if (!pt.Cands.empty() && pt.Cands[0].Slope == -1) pt.Cands.resize(1);
    }
  }

  static double FoldMeasure(const Point& pt) {
    double h = MissingValue;
    bool found = false;
    for (size_t a = 0; a < pt.Cands.size(); ++a)
      for (size_t b = a + 1; b < pt.Cands.size(); ++b)
        if (pt.Cands[a].Slope * pt.Cands[b].Slope < 0) {
          const double d = std::fabs(pt.Cands[a].LnRho - pt.Cands[b].LnRho);
          if (!found || d < h) h = d;
          found = true;
        }
    return h;
  }

  // Finds the point where the branches come closest, and with enough fold distances refines the
  // time of that minimum with a spline.
  void ComputeFolds() {
    const size_t n = p_.size();
    h_.resize(n);
    for (size_t K = 0; K < n; ++K) h_[K] = FoldMeasure(p_[K]);
    // The missing marker takes part as a (large) number.
    F_ = static_cast<size_t>(std::min_element(h_.begin(), h_.end()) - h_.begin());
    M_ = h_[F_];
    G_ = F_;
    haveY_ = false;
    // A minimum at the last point is not refined, and one at the first point only if the second
    // has no fold distance.
    const bool refine =
        (F_ > 0 || (F_ == 0 && n > 1 && h_[0] != MissingValue && h_[1] == MissingValue)) && F_ + 1 < n;
    if (refine) {
      arofdoubleM xs, ys;
      std::vector<size_t> idx;
      size_t U = 0;
      for (size_t K = 0; K < n; ++K)
        if (h_[K] != MissingValue) {
          // The lists skip points without a distance, so U is the minimum's position in them,
          // while idx leads back to the point numbers.
          if (K == F_) U = idx.size();
          xs.push_back(p_[K].LnT);
          ys.push_back(h_[K]);
          idx.push_back(K);
        }
      if (xs.size() >= 6) {
        AkimaSpline spline;
        BuildAkimaSpline(xs, ys, static_cast<int>(xs.size()), spline);
        double best = 0.0;
        bool any = false;
        // Tries six evenly spaced ln times, both ends included: from 1.0 to 2.0 these are 1.0, 1.2
        // and so on. The interval with the lowest value supplies F_ and G_, which need not be
        // adjacent points.
        auto sample = [&](size_t a, size_t b) {
          for (int s = 0; s < 6; ++s) {
            const double x = xs[a] + (xs[b] - xs[a]) * s / 5.0;
            const double v = SplineTableValue(spline, x);
            if (!any || v < best) {
              best = v;
              any = true;
              Y_ = x;
              F_ = idx[a];
              G_ = idx[b];
            }
          }
        };
        if (U > 0) sample(U - 1, U);
        if (U + 1 < xs.size()) sample(U, U + 1);
        if (any) {
          M_ = best;
          haveY_ = true;
        }
      }
    }
    if (F_ > G_) std::swap(F_, G_);
  }

  // Draws the two branches together around the fold, so the path can change from the second
  // candidate before it to the first candidate after it without a jump.
  void FoldBlending() {
    const size_t n = p_.size();
    int P2 = -1, Q2 = -1;
    for (size_t K = 0; K < n; ++K)
      if (p_[K].Cands.size() >= 2) {
        if (P2 < 0) P2 = static_cast<int>(K);
        Q2 = static_cast<int>(K);
      }
    const int F = static_cast<int>(F_), G = static_cast<int>(G_);
    // The fold must lie inside the range of points with two candidates, and the branches must be
    // closer than 3 in ln, a factor of about 20.
    if (P2 < 0 || !(F >= P2 + 1 && F < Q2 - 1 && M_ < 3)) return;
    if (p_[F_].Cands.size() < 2 || p_[G_].Cands.empty()) return;
    bool wide = false;
    // Wide means that at least two points lie between the sides and none of them has a fold
    // distance.
    if (G - F >= 3) {
      wide = true;
      for (size_t K = F_ + 1; K < G_; ++K)
        if (h_[K] != MissingValue) wide = false;
    }
    const double gFirst = p_[G_].Cands[0].LnRho;
    if (std::fabs(p_[F_].Cands[1].LnRho - gFirst) > 0.1 || wide) {
      // Both sides' values are copied before the loops, which overwrite the candidates they come
      // from.
      const double R1 = p_[F_].Cands[1].LnRho;
      // Without the spline refinement there is no fold time; the fold point's own time stands in.
      const double tf = haveY_ ? std::exp(Y_) : p_[F_].T;
      for (size_t K = 0; K <= F_; ++K)
        if (p_[K].Cands.size() == 2) {
          // The weight of a point's own value grows with its distance from the fold. At the fold
          // time both values count half; at a sixteenth of it p is 2, so the own value counts 80
          // percent and the other side's 20.
          const double p = std::pow(tf / p_[K].T, 0.25);
          double& v = p_[K].Cands[1].LnRho;
          v = (v * p + gFirst / p) / (p + 1 / p);
        }
      for (size_t K = G_; K < n; ++K)
        if (p_[K].Cands.size() == 1 || p_[K].Cands.size() == 2) {
          const double p = std::pow(p_[K].T / tf, 0.25);
          double& v = p_[K].Cands[0].LnRho;
          v = (v * p + R1 / p) / (p + 1 / p);
        }
    }
    if (G - F <= 1) return;
    size_t f = F_, g = G_;
    auto present = [&](size_t K) { return K < n && h_[K] != MissingValue; };
    // Moves each side out by two points, or else by one, where fold distances exist there, so that
    // the bridge also covers points next to the gap. The tests on f come first because f is
    // unsigned.
    if (f > 1 && present(f - 2) && present(g + 2) && g + 2 < n) {
      f -= 2;
      g += 2;
    } else if (f > 0 && present(f - 1) && present(g + 1) && g + 1 < n) {
      f -= 1;
      g += 1;
    }
    // Support for the bridge: the second candidates up to f, then the first candidates from g on.
    arofdoubleM xs, ys;
    for (size_t K = 0; K <= f; ++K)
      if (present(K) && p_[K].Cands.size() >= 2) {
        xs.push_back(p_[K].LnT);
        ys.push_back(p_[K].Cands[1].LnRho);
      }
    for (size_t K = g; K < n; ++K)
      if (present(K) && !p_[K].Cands.empty()) {
        xs.push_back(p_[K].LnT);
        ys.push_back(p_[K].Cands[0].LnRho);
      }
    if (xs.empty()) return;
    for (size_t K = f; K <= g; ++K) {
      Point& pt = p_[K];
      // Strictly inside the support only, so nothing is extrapolated.
      if (pt.Cands.size() > 5 || !(pt.LnT > xs.front() && pt.LnT < xs.back())) continue;
      const double q = InterpolateTable(xs, ys, pt.LnT);
      // A second candidate on the growing branch is replaced; otherwise the bridge value joins as
      // one more choice for the path, or as the only one of a point that had none.
      if (pt.Cands.size() >= 2 && pt.Cands[1].Slope == -1) {
        pt.Cands[1].LnRho = q;
      } else {
        Candidate c;
        c.LnRho = q;
        c.Slope = -1;
        pt.Cands.push_back(c);
      }
    }
  }

  // Finds the cheapest chain of candidates from the latest point to the earliest, where cost is
  // distance in the plane of ln time and ln resistivity. Points without candidates are passed
  // over.
  void Path() {
    const size_t n = p_.size();
    std::vector<size_t> q;  // latest first
    for (size_t K = n; K-- > 0;)
      if (!p_[K].Cands.empty()) q.push_back(K);
    for (Point& pt : p_) pt.Result = MissingValue;
    if (q.empty()) return;
    // The latest field point loses its second candidate when every other point on the path has a
    // fold distance and none is larger than its own.
    if (bField_ && p_[q[0]].Cands.size() == 2) {
      const double h0 = h_[q[0]];
      bool greater = false;
      for (size_t i = 1; i < q.size(); ++i)
        if (h_[q[i]] == MissingValue || h_[q[i]] > h0) greater = true;
      if (!greater) p_[q[0]].Cands.resize(1);
    }
    double best = kUnreached;
    // With three or more points, each candidate of the latest one is tried as the start; the costs
    // are reset for every try.
    const size_t starts = q.size() < 3 ? 1 : p_[q[0]].Cands.size();
    for (size_t s = 0; s < starts; ++s) {
      for (Point& pt : p_)
        for (Candidate& c : pt.Cands) {
          c.Cost = kUnreached;
          c.Pred = -1;
        }
      Point& first = p_[q[0]];
      first.Cands[s].Cost = 0.0;
      if (q.size() > 1) {
        Point& second = p_[q[1]];
        for (Candidate& c : second.Cands) {
          c.Pred = static_cast<int>(s);
          c.Cost = std::hypot(c.LnRho - first.Cands[s].LnRho, second.LnT - first.LnT);
        }
      }
      for (size_t k = 1; k + 1 < q.size(); ++k) {
        Point& a = p_[q[k]];
        Point& b = p_[q[k + 1]];
        for (size_t ci = 0; ci < a.Cands.size(); ++ci) {
          const Candidate& c = a.Cands[ci];
          for (Candidate& u : b.Cands) {
            double d = std::hypot(b.LnT - a.LnT, u.LnRho - c.LnRho);
            const double ra = std::exp(c.LnRho) * a.T, rb = std::exp(u.LnRho) * b.T;
            // Diffusion depth goes with the square root of resistivity times time and should
            // shrink towards earlier times. A step where it grows instead is made dearer: a
            // product rising from 100 to 400 doubles the distance.
            if (ra < rb) d *= std::sqrt(rb / ra);
            if (c.Cost + d < u.Cost) {
              u.Cost = c.Cost + d;
              u.Pred = static_cast<int>(ci);
            }
          }
        }
      }
      Point& earliest = p_[q.back()];
      int chosen = -1;
      // Only a path cheaper than those of all former starts is taken; otherwise the results
      // already stored stand.
      for (size_t ci = 0; ci < earliest.Cands.size(); ++ci)
        if (earliest.Cands[ci].Cost < best &&
            (chosen < 0 || earliest.Cands[ci].Cost < earliest.Cands[chosen].Cost))
          chosen = static_cast<int>(ci);
      if (chosen < 0) continue;
      best = earliest.Cands[chosen].Cost;
      // Also clears the values FillGaps made for a former start, which would otherwise pass for
      // results of this path.
      for (Point& pt : p_) pt.Result = MissingValue;
      int c = chosen;
      for (size_t k = q.size(); k-- > 0 && c >= 0;) {
        Point& pt = p_[q[k]];
        pt.Result = std::exp(pt.Cands[c].LnRho);
        // Pred indexes the candidates of q[k - 1], the next later point.
        c = k > 0 ? pt.Cands[c].Pred : -1;
      }
      FillGaps();
      first.Result = std::exp(first.Cands[s].LnRho);
    }
  }

  // Fills missing results between the first and the last known one by a spline through ln
  // resistivity over ln time. Nothing is added outside that range, and with five known values or
  // fewer the gaps remain.
  void FillGaps() {
    const size_t n = p_.size();
    size_t A = n, Z = 0;
    for (size_t K = 0; K < n; ++K)
      if (p_[K].Result != MissingValue) {
        A = std::min(A, K);
        Z = K;
      }
    if (A == n || Z == 0 || Z == A) return;
    arofdoubleM xs, ys;
    bool gap = false;
    for (size_t K = A; K <= Z; ++K) {
      if (p_[K].Result == MissingValue) {
        gap = true;
        continue;
      }
      xs.push_back(p_[K].LnT);
      ys.push_back(std::log(p_[K].Result));
    }
    if (!gap || xs.size() <= 5) return;
    AkimaSpline spline;
    BuildAkimaSpline(xs, ys, static_cast<int>(xs.size()), spline);
    for (size_t K = A; K <= Z; ++K)
      if (p_[K].Result == MissingValue) p_[K].Result = std::exp(SplineTableValue(spline, p_[K].LnT));
  }
};

// Whether channel j belongs to sweep w of the receiver.
bool InSweep(const ABCDMNOPrecords* rx, size_t sweeps, size_t w, size_t j, const ProfileData& prof) {
  if (!TimeDomain || sweeps <= 1 || rx == nullptr) return true;
  // With one gate per channel, the gate itself names its sweep.
  if (rx->Gates.size() == prof.Currents.size())
    return j < rx->Gates.size() && rx->Gates[j].Sweep == static_cast<int>(w);
  if (prof.Times.size() == prof.Currents.size()) {
    const double P = rx->Sweeps[w].Pulse, c = prof.Currents[j];
    // Otherwise the channel's current must match the sweep's pulse within 5 percent of the larger
    // one: 96 against 100 belongs, 94 does not. The small term keeps two zeros from dividing by
    // zero.
    return std::fabs(P - c) / (std::max(c, P) + 1e-7) < 0.05;
  }
  return true;
}

}  // namespace

// Below filter 1000 only time-domain data is recomputed, by the late-time formula; other data is
// left as it is.
void RecalcAppRes(bool Observed, StationData& Station, const po& P) {
  if (Station.AppResFilter >= 1000) {
    AppResTransform(Observed, Station, P);
    return;
  }
  if (TimeDomain) LateTimeRows(Observed, Station, P.Profile);
}

// In the time domain the signal is read from component 1 and the result goes to component 0.
// Otherwise component 0 is the signal, and the result has arrays of its own so that the signal is
// not overwritten.
void AppResTransform(bool Observed, StationData& Station, const po& P) {
  StationData& s = Station;
  const ProfileData& prof = P.Profile;
  if (!HasTables(s)) {
    if (TimeDomain) LateTimeRows(Observed, s, prof);
    return;
  }
  const size_t e = s.AppResFilter - 1000;
  const arararofdoubleM& tables = AresFilter.Tables[e];
  const ararofdoubleM& scales = AresFilter.Scales[e];
  ararofdoubleM* target;
  if (TimeDomain) {
    target = Observed ? &s.Data[0] : &s.Calc[0];
  } else {
    // The copy gives the target its rows; channels that are not transformed below keep the copied
    // value.
    target = Observed ? &s.AppResData : &s.AppResCalc;
    *target = s.Data[0];
  }
  const size_t ng = AresFilter.LnGrid.size();
  for (size_t v = 0; v < s.Data[0].size(); ++v) {
    // Receivers beyond the tables are left without a transform.
    if (v >= tables.size() || v >= scales.size()) break;
    const ABCDMNOPrecords* rx = v < s.Setup.Receivers.size() ? &s.Setup.Receivers[v] : nullptr;
    const size_t sweeps = TimeDomain && rx != nullptr ? std::max<size_t>(rx->Sweeps.size(), 1) : 1;
    const bool bField = MenuChecks.ForBField && TimeDomain && rx != nullptr && rx->DfDt;
    for (size_t w = 0; w < sweeps; ++w) {
      std::vector<Point> pts;
      for (size_t j = 0; j < s.Data[0][v].size(); ++j) {
        const double observed = TimeDomain ? At(s.Data[1], v, j) : At(s.Data[0], v, j);
        // The measured value decides whether a channel takes part, for calculated data too, so
        // both curves are built from the same channels.
        if (observed == MissingValue || !InSweep(rx, sweeps, w, j, prof)) continue;
        // A channel beyond the grid or the tables cannot be looked up.
        if (j >= prof.Times.size() || j >= tables[v].size() || tables[v][j].size() != ng ||
            j >= scales[v].size())
          continue;
        Point pt;
        // Skipped channels make point numbers differ from channel numbers, so tables, scales and
        // the write-back go by this one.
        pt.Channel = static_cast<int>(j);
        pt.T = prof.Times[j];
        pt.LnT = std::log(pt.T);
        const int comp = TimeDomain ? 1 : 0;
        pt.Value = Observed ? At(s.Data[comp], v, j) : At(s.Calc[comp], v, j);
        pts.push_back(pt);
      }
      SweepTransform(pts, tables[v], scales[v], bField).Run();
      if (target->size() <= v) target->resize(v + 1);
      arofdoubleM& row = (*target)[v];
      for (const Point& pt : pts) {
        // Points without a solution are written too, as missing, which replaces any older value.
        if (static_cast<size_t>(pt.Channel) >= row.size()) row.resize(pt.Channel + 1, MissingValue);
        row[pt.Channel] = pt.Result;
      }
    }
  }
}

// One resistivity, drawn from the first receiver's row or else the default, serves for all times.
// With 100 and a time of 0.001 the root is 10 and the pseudo-depth 280.
void ComputePseudoDepths(StationData& Station, const po& P) {
  const arofdoubleM& times = P.Profile.Times;
  Station.PseudoDepth = times;
  double rho = kDefaultPseudoDepthResistivity;
  if (!Station.Data[0].empty() && !Station.Data[0][0].empty()) {
    const arofdoubleM& row = Station.Data[0][0];
    double sum = 0.0;
    for (double a : row)
      if (a != MissingValue && a > 0) sum += std::log10(a);
    rho = std::pow(10.0, sum / static_cast<double>(row.size()));
  }
  for (size_t i = 0; i < times.size(); ++i) Station.PseudoDepth[i] = 28 * std::sqrt(rho * times[i] * 1000);
}

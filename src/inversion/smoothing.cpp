/*
 * Supplies the regularisation side of a station's inversion: the smoothness matrix over the
 * parameter vector, its gradient, the reference model m0 and the criteria that correlate the
 * current station with its window neighbours. MatchBoundaries ties given boundary depths to layer
 * bottoms; BuildSmoothingOperator and UpdateReferenceModel read its result, so it must be current
 * when they run. The gradient applies the matrix W to the departure of xs from m0. The criteria
 * and their gradient share one grouping, so their indices agree.
 */
#include <algorithm>
#include <cmath>

#include "core/array_helpers.h"
#include "core/globals.h"
#include "inversion/station_inversion.h"

namespace {

ararofdoubleM Identity(size_t n) {
  ararofdoubleM m(n, arofdoubleM(n, 0.0));
  for (size_t i = 0; i < n; ++i) m[i][i] = 1.0;
  return m;
}

}  // namespace

// Weight of a link by the jump delta between its ends. Style 2 gives 2 at delta = 0 and 1 where
// delta^2 equals FocusingThreshold, then falls off, so sharp contrasts are penalised less.
double StationInversion::FocusingWeight(double a, double b) const {
  const double delta = b - a;
  if (InversionStyle == 2) {
    const double e = FocusingThreshold;
    // The floor keeps a link across a large jump alive: e = 0.01 and delta = 10 give 0.0002, so
    // 0.001 is used.
    return std::max(2.0 * e / (e + delta * delta), 0.001);
  }
  if (InversionStyle == 1) {
    // The limit at 0, where the quotient would be 0/0. At delta = 1 the weight is (pi/4)^2, about
    // 0.617.
    if (delta == 0.0) return 1.0;
    const double r = std::atan(std::fabs(delta)) / std::fabs(delta);
    return r * r;
  }
  return 0.0;
}

// Row j of w is the weighted difference of parameter j to its linked neighbours. SmoothnessNorm 0
// returns w itself; norm 2 sums w^T w over a pass with previous neighbours only and one with next
// neighbours only; otherwise one pass links both sides and w^T w is returned.
ararofdoubleM StationInversion::BuildSmoothingOperator(bool Hessian) {
  const size_t M = Params.size();
  if (InversionStyle == 0) return Identity(M);
  const bool l0 = SmoothnessNorm == 2, l1 = SmoothnessNorm == 0;
  const int passes = l0 ? 2 : 1;
  const double eps = InversionStyle == 1 ? 0.01 : 0.001;
  const StationData& st = Cur();
  ararofdoubleM acc(M, arofdoubleM(M, 0.0)), w;
  for (int pass = 0; pass < passes; ++pass) {
    w.assign(M, arofdoubleM(M, 0.0));
    std::vector<int> links(M, 0);
    for (size_t j = 0; j < M; ++j) {
      const InversionParameter& e = Params[j];
      if (pass == 1 && e.Kind > 4) continue;
      // The kind whose layer values set the focusing weight; under style 2 an override lets one
      // kind's contrasts steer the links of all kinds.
      const int kappa = (FocusingOverride != -1 && InversionStyle == 2) ? FocusingOverride : e.Kind;
      auto V = [&](int layer) {
        if (kappa < 0 || kappa > 4 || layer < 0 || layer >= static_cast<int>(st.Params[kappa].size()))
          return 0.0;
        const double v = st.Params[kappa][layer];
        return kappa < 4 && KindMapSet[kappa] ? BoundedMapForward(KindMaps[kappa], v) : v;
      };
      auto link = [&](size_t i, int boundaryLayer, bool above) {
        const double a = V(Params[i].Layer), b = V(e.Layer);
        double m = FocusingWeight(a, b);
        // A match holds the layer above the boundary. The link upwards crosses the bottom of layer
        // boundaryLayer - 1, the link downwards that of boundaryLayer itself, hence the two tests.
        // Boundaries matched to the same layer multiply.
        for (size_t q = 0; q < BoundaryMatch.size(); ++q) {
          const int o = BoundaryMatch[q];
          if (o != -1 && (above ? o + 1 == boundaryLayer : o == boundaryLayer)) m *= BoundaryWeight[q];
        }
        // Adds the weight's own dependence on b, by a central difference of step 1e-4. It is left
        // out when another kind steers the weight, and the boundary factors do not scale it.
        if (Hessian && kappa == e.Kind && i < x.size() && j < x.size() && i < m0.size())
          m += (FocusingWeight(a, b - 1e-4) - FocusingWeight(a, b + 1e-4)) / 2e-4 *
               ((x[j] - m0[j]) - (x[i] - m0[i]));
        return m;
      };
      double sum = 0;
      if (!e.NoPrevious && j > 0 && (!l0 || pass == 0)) {
        const double m = link(j - 1, e.Layer, true);
        w[j][j - 1] = -m;
        sum = m;
        ++links[j];
      }
      if (!e.NoNext && j + 1 < M && (!l0 || pass == 1)) {
        const double m = link(j + 1, e.Layer, false);
        w[j][j + 1] = -m;
        sum += m;
        ++links[j];
      }
      w[j][j] = sum + eps / passes;
      // Without neighbours only the small eps term is left, so a diagonal near 1 ties the
      // parameter to its reference. A geometry entry on a matched boundary gets 1 more per match,
      // as its m0 is then the boundary depth.
      if (e.NoPrevious && e.NoNext) {
        if (e.Kind == 6) {
          w[j][j] = 1.0;
        } else if (w[j][j] < 0.1) {
          w[j][j] += 1.0;
          if (!InvertThicknesses && e.IsGeometry)
            for (int o : BoundaryMatch)
              if (o == e.Layer) w[j][j] += 1.0;
        }
      }
    }
    // Scales rows with large differences down and flat ones up, with a mean factor of 1 per kind.
    // Differences 0 and 3 with threshold 1 give 1 and 0.25, roots 1 and 0.5, and after dividing by
    // 1.5 and multiplying by 2 the factors 1.33 and 0.67.
    if (RobustModelNorm && x.size() == M) {
      // A negative value marks a row that takes no part and stays unscaled.
      arofdoubleM v(M, -1e-9);
      for (size_t j = 0; j < M; ++j) {
        if (Params[j].Kind > 4 || links[j] == 0) continue;
        double s = 0;
        for (size_t k = 0; k < M; ++k)
          if (k != j && w[j][k] != 0.0) s += x[k];
        v[j] = std::fabs(links[j] * x[j] - s);
      }
      for (int kind = 0; kind < 5; ++kind) {
        double total = 0;
        for (size_t j = 0; j < M; ++j)
          if (Params[j].Kind == kind && v[j] >= 0) total += v[j];
        if (total == 0)
          for (size_t j = 0; j < M; ++j)
            if (Params[j].Kind == kind) v[j] = 1.0;
        double sq = 0;
        int count = 0;
        for (size_t j = 0; j < M; ++j)
          if (Params[j].Kind == kind && v[j] >= 0) {
            v[j] = 1.0 / (std::fabs(v[j]) + FocusingThreshold);
            sq += std::sqrt(v[j]);
            ++count;
          }
        for (size_t j = 0; j < M; ++j)
          if (Params[j].Kind == kind && v[j] >= 0) v[j] = std::sqrt(v[j]) / sq * count;
      }
      for (size_t j = 0; j < M; ++j)
        if (v[j] > 0)
          for (double& c : w[j]) c *= v[j];
    }
    // w is tridiagonal, so w^T w vanishes beyond the second off-diagonal and the band of four
    // holds all of it; symmetry fills the lower half.
    if (!l1) {
      const int n = static_cast<int>(M);
      for (int j = 0; j < n; ++j)
        for (int k = j; k <= std::min(j + 4, n - 1); ++k) {
          double s = 0;
          for (int l = std::max(j - 4, 0); l <= std::min(j + 4, n - 1); ++l) s += w[l][j] * w[l][k];
          acc[j][k] += s;
          if (k != j) acc[k][j] += s;
        }
    }
  }
  return l1 ? w : acc;
}

// xs and m0 must be at least as long as Params. Rows that W lacks leave 0, so an empty W gives a
// zero gradient.
arofdoubleM StationInversion::SmoothingGradient() const {
  const size_t M = Params.size();
  arofdoubleM y(M, 0.0);
  for (size_t i = 0; i < M && i < W.size(); ++i)
    for (size_t k = 0; k < M; ++k) y[i] += W[i][k] * (xs[k] - m0[k]);
  return y;
}

// Finds for each boundary the layer k whose bottom D[k + 1], measured from the top D[0], lies
// nearest; the lower index wins a tie. A missing depth keeps match -1 and weight 1.
void StationInversion::MatchBoundaries() {
  const arofdoubleM& D = Cur().Depth;
  const int nb = static_cast<int>(D.size()) - 1;
  BoundaryMatch.assign(BoundaryDepth.size(), -1);
  BoundaryWeight.assign(BoundaryDepth.size(), 1.0);
  for (size_t i = 0; i < BoundaryDepth.size(); ++i) {
    const double f = BoundaryDepth[i];
    if (f == MissingValue || nb < 1) continue;
    auto nearest = [&](int skip) {
      int best = -1;
      for (int k = 0; k < nb; ++k)
        if (k != skip && (best < 0 || std::fabs(D[k + 1] - D[0] - f) < std::fabs(D[best + 1] - D[0] - f)))
          best = k;
      return best;
    };
    const int o = nearest(-1);
    BoundaryMatch[i] = o;
    const int k2 = nearest(o);
    // A single boundary has no second one to compare with: the same-side weight.
    if (k2 < 0) {
      BoundaryWeight[i] = 0.1;
      continue;
    }
    // Opposite signs put the boundary between the two nearest bottoms. With bottoms at 10 and 20
    // and the boundary at 12, gg = -2 and hh = 8, so r = 0.2 and the weight is 0.04. Outside the
    // pair, or exactly on a bottom, it is 0.1.
    const double gg = D[o + 1] - D[0] - f, hh = D[k2 + 1] - D[0] - f;
    if (gg * hh >= 0) {
      BoundaryWeight[i] = 0.1;
    } else {
      const double r = std::fabs(gg) / std::fabs(D[k2 + 1] - D[o + 1]);
      BoundaryWeight[i] = r * r;
    }
  }
}

void StationInversion::UpdateReferenceModel() {
  const int kind = ReferenceKindInUse();
  if (kind == 0) {
    m0 = x;
    if (InversionStyle == 1 || InversionStyle == 2) {
      std::array<double, 5> ref{};
      const StationData& st = Cur();
      for (int kind = 0; kind < 5; ++kind) {
        if (std::none_of(Params.begin(), Params.end(), [&](const auto& e) { return e.Kind == kind; }))
          continue;
        arofdoubleM v;
        for (double p : st.Params[kind])
          v.push_back(kind < 4 && KindMapSet[kind] ? BoundedMapForward(KindMaps[kind], p) : p);
        // Averages only the middle third so that outlying layers do not pull the reference: ten
        // values give third = 3, and sorted entries 3 to 5 are used.
        if (v.size() > 5) {
          std::sort(v.begin(), v.end());
          const size_t h = v.size() - 1, third = h / 3;
          v = arofdoubleM(v.begin() + third, v.begin() + std::min(v.size(), 2 * third));
        }
        ref[kind] = MeanValid(v);
      }
      for (size_t j = 0; j < Params.size(); ++j) {
        const auto& e = Params[j];
        if (e.Kind < 5)
          m0[j] = ref[e.Kind];
        else if (e.Kind == 6)
          m0[j] = 0.0;
      }
      // Needs its own pass: a linked entry copies the m0 of its target, which the loop above has
      // to set first.
      for (size_t j = 0; j < Params.size(); ++j) {
        const auto& e = Params[j];
        if (e.Kind != 5) continue;
        m0[j] = e.Link >= 0 ? m0[e.Link] : (j < xPrev.size() ? xPrev[j] : x[j]);
      }
    }
  } else if (kind == 1) {
    m0 = x0;
  }
  // Runs last and for every reference kind, so a matched boundary depth, mapped to the parameter's
  // scale, overrides the value chosen above.
  if (!InvertThicknesses)
    for (size_t i = 0; i < BoundaryMatch.size(); ++i) {
      if (BoundaryMatch[i] == -1) continue;
      for (size_t j = 0; j < Params.size(); ++j)
        if (Params[j].IsGeometry && Params[j].Layer == BoundaryMatch[i])
          m0[j] = BoundedMapForward(Params[j].Map, BoundaryDepth[i]);
    }
}

namespace {

// Pairs entries of equal layer. The mu fields are mean departures from LinearisationValue, and the
// counts behind them include entries without a partner.
struct CriterionGroup {
  std::vector<size_t> p, q;  // pairs: neighbour entry, current station entry
  double muI = 0, muC = 0;
  size_t nI = 0, nC = 0;
};

}  // namespace

// The groups of each criterion (neighbour position, kind) in criterion order.
static std::vector<CriterionGroup> CriterionGroups(const StationInversion& s, const arofdoubleM& x) {
  std::vector<CriterionGroup> out;
  const int c = s.Current;
  auto member = [&](const InversionParameter& e, int station, int kind) {
    return e.Station == station && e.Kind == kind && (kind == 5 || e.Layer >= Inversion15DLayers - 1);
  };
  // Empty groups are stored too, so that group i has kind i % 6, which both criteria functions
  // rely on. The last Window entry gets no groups.
  for (size_t wi = 0; wi + 1 < s.Window.size(); ++wi)
    for (int kind = 0; kind <= 5; ++kind) {
      CriterionGroup g;
      for (size_t p = 0; p < s.Params.size(); ++p) {
        const auto& e = s.Params[p];
        if (member(e, s.Window[wi], kind)) {
          g.muI += x[p] - e.LinearisationValue;
          ++g.nI;
          for (size_t q = 0; q < s.Params.size(); ++q)
            if (member(s.Params[q], c, kind) && s.Params[q].Layer == e.Layer) {
              g.p.push_back(p);
              g.q.push_back(q);
              break;
            }
        }
        if (member(e, c, kind)) {
          g.muC += x[p] - e.LinearisationValue;
          ++g.nC;
        }
      }
      if (g.nI) g.muI /= g.nI;
      if (g.nC) g.muC /= g.nC;
      out.push_back(g);
    }
  return out;
}

// Each criterion is one minus the correlation of the paired departures: 0 for the same shape, 2
// for opposite ones, times 100 for kind 5. Departures (-1, 1) and (-2, 2) give ab = 4 and aa * bb
// = 16, hence 0.
arofdoubleM StationInversion::CorrelationCriteria(const arofdoubleM& xv) const {
  const auto groups = CriterionGroups(*this, xv);
  arofdoubleM c(groups.size(), 0.0);
  for (size_t i = 0; i < groups.size(); ++i) {
    const auto& g = groups[i];
    if (g.nI < 2) continue;
    double ab = 0, aa = 0, bb = 0;
    for (size_t k = 0; k < g.p.size(); ++k) {
      const double A = xv[g.p[k]] - Params[g.p[k]].LinearisationValue - g.muI;
      const double B = xv[g.q[k]] - Params[g.q[k]].LinearisationValue - g.muC;
      ab += A * B;
      aa += A * A;
      bb += B * B;
    }
    if (ab == 0 || aa * bb == 0 || std::fabs(ab) <= 1e-20) continue;
    c[i] = (1.0 - ab / std::sqrt(aa * bb)) * (i % 6 == 5 ? 100.0 : 1.0);
  }
  return c;
}

// Rows are parameters, columns are criteria. The derivatives are central differences whose step h
// scales with the size of the departures.
ararofdoubleM StationInversion::CorrelationCriteriaGradient(const arofdoubleM& xv) const {
  const auto groups = CriterionGroups(*this, xv);
  ararofdoubleM grad(Params.size(), arofdoubleM(groups.size(), 0.0));
  for (size_t i = 0; i < groups.size(); ++i) {
    const auto& g = groups[i];
    if (g.nI < 2) continue;
    const size_t n = g.p.size();
    arofdoubleM A(n), B(n);
    double ab = 0, aa = 0, bb = 0;
    for (size_t k = 0; k < n; ++k) {
      A[k] = xv[g.p[k]] - Params[g.p[k]].LinearisationValue - g.muI;
      B[k] = xv[g.q[k]] - Params[g.q[k]].LinearisationValue - g.muC;
      ab += A[k] * B[k];
      aa += A[k] * A[k];
      bb += B[k] * B[k];
    }
    if (std::fabs(aa * bb) < 1e-20 || std::fabs(ab) < 1e-20) continue;
    const double h = 0.001 * std::sqrt(aa * bb);
    const double f = i % 6 == 5 ? 100.0 : 1.0;
    auto value = [](double sab, double saa, double sbb) {
      if (std::fabs(sab) <= 1e-20) return 0.0;
      return 1.0 - sab / std::sqrt(saa * sbb);
    };
    for (size_t k = 0; k < n; ++k) {
      // Only term k of the sums is exchanged, so a trial value needs no loop over the pairs.
      auto byA = [&](double a) { return value(ab - A[k] * B[k] + a * B[k], aa - A[k] * A[k] + a * a, bb); };
      auto byB = [&](double b) { return value(ab - A[k] * B[k] + A[k] * b, aa, bb - B[k] * B[k] + b * b); };
      // Raising an entry by h raises its group mean by h / n, so its own departure moves by h - h
      // / n, or 0.75 h with four entries.
      const double di = h - h / static_cast<double>(g.nI);
      const double dc = h - h / static_cast<double>(std::max<size_t>(g.nC, 1));
      grad[g.p[k]][i] += f * (byA(A[k] + di) - byA(A[k] - di)) / (2 * h);
      grad[g.q[k]][i] += f * (byB(B[k] + dc) - byB(B[k] - dc)) / (2 * h);
    }
  }
  return grad;
}

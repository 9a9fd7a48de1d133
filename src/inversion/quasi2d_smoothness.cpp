#include "inversion/quasi2d_smoothness.h"

#include <algorithm>
#include <cmath>

#include "core/globals.h"
#include "core/settings.h"
#include "inversion/quasi2d_inversion.h"

std::vector<std::vector<Q2dLink>> Q2dSmoothness;
afi1 Q2dLinkFactors;

namespace {

// The difference matrices of the damped system: fixed once the gradient has
// set the links' focus weights, applied many times by the solver.
std::vector<SparseMatrix> operatorMatrices;
bool operatorValid = false;

// Number of direction codes of the first-difference operators: 4 with norm 1
// (mirrored links share the codes: second differences), 8 with norm 2.
int DirectionCount() { return SmoothnessNorm == 1 ? 4 : 8; }
bool L1Norm() { return SmoothnessNorm == 0; }

double Modulus(const Complex& z) { return std::hypot(z.Re, z.Im); }
Complex Minus(const Complex& a, const Complex& b) { return {a.Re - b.Re, a.Im - b.Im}; }
double Cross(const Complex& p, const Complex& q) { return p.Re * q.Im - p.Im * q.Re; }

int KindCount() { return Q2dCellCount > 0 ? static_cast<int>(Q2dParams.size()) / Q2dCellCount : 0; }

double FreeOf(int Block, int Cell) { return Q2dParams[Block * Q2dCellCount + Cell].Free; }
double OffsetOf(int Block, int Cell) {
  const Q2dParameter& p = Q2dParams[Block * Q2dCellCount + Cell];
  return p.Free - p.Reference;
}

// K of a link from block Block's free values.
double LinkFocus(const Q2dLink& l, int Block) {
  return Q2dFocusWeight(FreeOf(Block, l.Column) - FreeOf(Block, l.Row));
}

void AddLink(int Row, int Column, int Direction, double Weight) {
  Q2dSmoothness[Row].push_back({Row, Column, Direction, Weight, 1.0});
  const int mirrored = SmoothnessNorm == 2 ? Direction + 4 : Direction;
  Q2dSmoothness[Column].push_back({Column, Row, mirrored, Weight, 1.0});
}

void RecordFactor(int Cell, int Neighbour, double Factor) {
  auto& list = Q2dLinkFactors[Cell];
  auto it = std::find_if(list.begin(), list.end(),
                         [&](const Q2dLinkFactor& f) { return f.Neighbour == Neighbour; });
  if (it == list.end()) {
    list.push_back({Neighbour, 0.0, 0, false});
    it = list.end() - 1;
  }
  // A boundary through a cell corner gives the fraction 0: the link is cut,
  // and the logarithm is not taken.
  if (Factor > 0)
    it->LogSum += std::log(Factor);
  else
    it->Cut = true;
  ++it->Count;
}

double RecordedFactor(const Q2dLinkFactor& f) { return f.Cut ? 0.0 : std::exp(f.LogSum / f.Count); }

void AddInto(arofdoubleM& y, int Offset, const arofdoubleM& part, double Factor) {
  for (int c = 0; c < Q2dCellCount; ++c) y[Offset + c] += Factor * part[c];
}

// sum over the matrices of M_F^T (M_K x) block by block (norms 1 and 2), or
// M_K x (norm 0), added to y with Factor. The solver applies this many times
// per system, on several threads at once: the work vectors are the thread's
// own and keep their room between calls.
void ApplyPair(const std::vector<SparseMatrix>& First, const std::vector<SparseMatrix>& Second,
               const arofdoubleM& x, double Factor, arofdoubleM& y) {
  thread_local arofdoubleM xb, q, part;
  const int blocks = KindCount();
  for (int b = 0; b < blocks; ++b) {
    const int off = b * Q2dCellCount;
    xb.assign(x.begin() + off, x.begin() + off + Q2dCellCount);
    for (size_t h = 0; h < First.size(); ++h) {
      First[h].Multiply(xb, q);
      if (L1Norm()) {
        AddInto(y, off, q, Factor);
      } else {
        Second[h].MultiplyTransposed(q, part);
        AddInto(y, off, part, Factor);
      }
    }
  }
}

}  // namespace

int Q2dCellIndex(int Layer, int Station) { return Layer + Station * Q2dLayerCount; }

void BuildQ2dSmoothness(const po& P) {
  const int N = Q2dLayerCount, S = static_cast<int>(Q2dStations.size());
  Q2dSmoothness.assign(std::max(0, N * S), {});
  operatorValid = false;
  if (N <= 0 || S <= 0) return;
  const double a = 0.5, fL = 1.0 / std::sqrt(a), fV = std::sqrt(a);
  const arofdoubleM& z = P.Profile.Stations[Q2dStations[0]].Depth;
  // The depth growth needs a depth span; a single layer (or a grid of zero
  // span) has none and keeps the weights at the surface value.
  const double span = static_cast<int>(z.size()) >= N && N > 1 ? z[N - 1] - z[0] : 0.0;
  for (int s = 0; s < S; ++s)
    for (int k = 0; k < N; ++k) {
      const int c = Q2dCellIndex(k, s);
      const double d = span != 0.0 ? 1.0 + DepthSmoothing * (z[k] - z[0]) / span : 1.0;
      if (k > 0) AddLink(c, c - 1, 1, d * fV);
      if (s > 0) AddLink(c, c - N, 2, d * fL);
      if (s > 0 && k > 0) AddLink(c, c - N - 1, 3, d * 0.25);
      if (s > 0 && k < N - 1) AddLink(c, c - N + 1, 4, d * 0.25);
    }
}

void RelaxQ2dSmoothnessAtBoundaries(const std::vector<arofcomplexM>& Boundaries, const po& P) {
  const int N = Q2dLayerCount, S = static_cast<int>(Q2dStations.size());
  Q2dLinkFactors.assign(std::max(0, N * S), {});
  operatorValid = false;
  std::vector<const arofcomplexM*> lines;
  for (const auto& line : Boundaries)
    if (line.size() > 1) lines.push_back(&line);
  if (lines.empty() || N < 2 || S < 1) return;
  const auto& st = P.Profile.Stations;
  auto station = [&](int s) -> const StationData& { return st[Q2dStations[s]]; };
  arofdoubleM x(S + 1), t(S + 1);
  x[0] = station(0).Position;
  t[0] = station(0).TopDepth;
  for (int s = 1; s < S; ++s) {
    x[s] = (station(s - 1).Position + station(s).Position) / 2.0;
    t[s] = (station(s - 1).TopDepth + station(s).TopDepth) / 2.0;
  }
  x[S] = station(S - 1).Position;
  t[S] = station(S - 1).TopDepth;
  const arofdoubleM& z = station(0).Depth;
  const double e = 1e-4;
  for (int s = 0; s < S; ++s)
    for (int k = 0; k + 1 < N && k + 1 < static_cast<int>(z.size()); ++k) {
      const Complex C{x[s] - e, z[k] - z[0] + t[s] - e};
      const Complex E{x[s + 1] + e, z[k] - z[0] + t[s + 1] - e};
      const Complex F{x[s + 1] + e, z[k + 1] - z[0] + t[s + 1] + e};
      const Complex G{x[s] - e, z[k + 1] - z[0] + t[s] + e};
      // Edges top C-E, right E-F, bottom F-G, left G-C; per crossed edge the
      // smallest fractions of its length from its start (f[2e]) and from its
      // end (f[2e+1]) to a crossing.
      const Complex corners[5] = {C, E, F, G, C};
      bool crossed[4] = {false, false, false, false};
      double f[8] = {1, 1, 1, 1, 1, 1, 1, 1};
      for (const arofcomplexM* line : lines)
        for (size_t i = 0; i + 1 < line->size(); ++i)
          for (int edge = 0; edge < 4; ++edge) {
            const Complex& from = corners[edge];
            const Complex& to = corners[edge + 1];
            if (!SegmentsIntersect((*line)[i], (*line)[i + 1], from, to)) continue;
            crossed[edge] = true;
            const Complex p = SegmentIntersection((*line)[i], (*line)[i + 1], from, to);
            const double length = Modulus(Minus(to, from));
            f[2 * edge] = std::min(f[2 * edge], Modulus(Minus(p, from)) / length);
            f[2 * edge + 1] = std::min(f[2 * edge + 1], Modulus(Minus(p, to)) / length);
          }
      const bool top = crossed[0], right = crossed[1], bottom = crossed[2], left = crossed[3];
      // A pair of opposite edges crossed: the fourth power of the mean
      // fraction; one of them: the square of the smaller one.
      auto pair = [](bool first, bool second, double a, double b) {
        if (first && second) return std::pow((a + b) / 2.0, 4);
        if (first || second) return std::pow(std::min(a, b), 2);
        return 1.0;
      };
      auto corner = [](bool first, bool second, double a, double b) {
        return first && second ? std::pow((a + b) / 2.0, 4) : 1.0;
      };
      const double rightF = pair(top, bottom, f[1], f[4]);
      const double leftF = pair(top, bottom, f[0], f[5]);
      const double lowerF = pair(right, left, f[3], f[6]);
      // The link upwards squares the summed fractions before halving them,
      // so a line through the cell weakens it less than the other three.
      const double upperF =
          right && left ? std::pow(std::pow(f[2] + f[7], 2) / 2.0, 2) : pair(right, left, f[2], f[7]);
      const bool last = s == S - 1;
      const int c = Q2dCellIndex(k, s);
      if (!last) RecordFactor(c, Q2dCellIndex(k, s + 1), rightF);
      if (s > 0) RecordFactor(c, Q2dCellIndex(k, s - 1), leftF);
      if (k < N - 2) RecordFactor(c, Q2dCellIndex(k + 1, s), lowerF);
      if (k > 0) RecordFactor(c, Q2dCellIndex(k - 1, s), upperF);
      if (k > 0 && s > 0)
        RecordFactor(c, Q2dCellIndex(k - 1, s - 1), std::min({corner(top, left, f[0], f[7]), leftF, upperF}));
      if (k < N - 2 && !last)
        RecordFactor(c, Q2dCellIndex(k + 1, s + 1),
                     std::min({corner(right, bottom, f[3], f[4]), rightF, lowerF}));
      if (k > 0 && !last)
        RecordFactor(c, Q2dCellIndex(k - 1, s + 1),
                     std::min({corner(top, right, f[1], f[2]), rightF, upperF}));
      if (k < N - 2 && s > 0)
        RecordFactor(c, Q2dCellIndex(k + 1, s - 1),
                     std::min({corner(bottom, left, f[5], f[6]), leftF, lowerF}));
    }
  // Geometric means, then each pair takes the smaller of its two directions.
  const int cells = static_cast<int>(Q2dLinkFactors.size());
  std::vector<std::vector<std::pair<int, double>>> factor(cells);
  for (int c = 0; c < cells; ++c)
    for (const Q2dLinkFactor& lf : Q2dLinkFactors[c]) factor[c].push_back({lf.Neighbour, RecordedFactor(lf)});
  auto find = [&](int c, int n) -> double* {
    for (auto& [nb, v] : factor[c])
      if (nb == n) return &v;
    return nullptr;
  };
  for (int c = 0; c < cells; ++c)
    for (auto& [n, v] : factor[c]) {
      double* back = find(n, c);
      if (back == nullptr) continue;
      v = std::min(v, *back);
      *back = v;
    }
  for (auto& links : Q2dSmoothness)
    for (Q2dLink& l : links) {
      const double* f = find(l.Row, l.Column);
      if (f != nullptr && *f != 1.0) l.Weight *= *f;
    }
}

double Q2dFocusWeight(double x) {
  if (InversionStyle != 2) return 1.0;
  const double e = FocusingThreshold;
  return 2.0 * e / (e + x * x);
}

std::vector<SparseMatrix> Q2dDifferenceMatrices(const std::function<double(const Q2dLink&)>& LinkWeight,
                                                bool Operator) {
  const int cells = static_cast<int>(Q2dSmoothness.size());
  const int codes = L1Norm() ? 1 : DirectionCount();
  const double eps = L1Norm() ? Q2dEps : Q2dEps / DirectionCount();
  // Each row is written straight into the compressed arrays (the objective
  // makes these matrices once per candidate model).
  std::vector<SparseMatrix> result(codes);
  for (int h = 1; h <= codes; ++h) {
    SparseMatrix& m = result[h - 1];
    m.ColumnCount = cells;
    m.RowStart.reserve(cells + 1);
    for (int c = 0; c < cells; ++c) {
      double B = 0;
      bool any = false;
      for (const Q2dLink& l : Q2dSmoothness[c]) {
        if (!L1Norm() && l.Direction != h) continue;
        const double w = l.Weight * LinkWeight(l);
        B += w;
        any = true;
        m.Columns.push_back(l.Column);
        m.Values.push_back(-w);
      }
      const bool diagonal = L1Norm() || (Operator ? any : B != 0.0);
      if (diagonal) {
        m.Columns.push_back(c);
        m.Values.push_back(B + eps);
      }
      m.RowStart.push_back(static_cast<int>(m.Columns.size()));
    }
  }
  return result;
}

arofdoubleM Q2dSmoothingGradient() {
  arofdoubleM g(Q2dParams.size(), 0.0);
  if (KindCount() == 0) return g;
  const bool focusing = InversionStyle == 2;
  for (auto& links : Q2dSmoothness)
    for (Q2dLink& l : links) {
      if (!focusing) {
        l.FocusWeight = 1.0;
        continue;
      }
      const double delta = FreeOf(0, l.Column) - FreeOf(0, l.Row);
      const double slope = (Q2dFocusWeight(delta + 1e-4) - Q2dFocusWeight(delta - 1e-4)) / 2e-4;
      l.FocusWeight = Q2dFocusWeight(delta) + slope * (OffsetOf(0, l.Row) - OffsetOf(0, l.Column));
    }
  arofdoubleM x(Q2dParams.size());
  for (size_t i = 0; i < x.size(); ++i) x[i] = Q2dParams[i].Free - Q2dParams[i].Reference;
  const auto K = Q2dDifferenceMatrices([](const Q2dLink& l) { return LinkFocus(l, 0); }, false);
  const auto FW = Q2dDifferenceMatrices([](const Q2dLink& l) { return l.FocusWeight; }, false);
  ApplyPair(K, FW, x, 1.0, g);
  operatorMatrices = Q2dDifferenceMatrices([](const Q2dLink& l) { return l.FocusWeight; }, true);
  operatorValid = true;
  return g;
}

void PrepareQ2dSmoothingOperator() {
  if (operatorValid) return;
  operatorMatrices = Q2dDifferenceMatrices([](const Q2dLink& l) { return l.FocusWeight; }, true);
  operatorValid = true;
}

void ApplyQ2dSmoothing(const arofdoubleM& v, double Lambda, arofdoubleM& y) {
  if (KindCount() == 0) return;
  thread_local arofdoubleM w;
  w.assign(v.begin(), v.end());
  if (Q2dUseColumnScaling && Q2dColumnScale.size() == w.size())
    for (size_t i = 0; i < w.size(); ++i) w[i] *= Q2dColumnScale[i];
  PrepareQ2dSmoothingOperator();
  ApplyPair(operatorMatrices, operatorMatrices, w, Lambda, y);
}

double Q2dModelNorm() {
  const int blocks = KindCount();
  if (blocks == 0) return 0.0;
  double sum = 0.0;
  for (int b = 0; b < blocks; ++b) {
    const auto K = Q2dDifferenceMatrices([b](const Q2dLink& l) { return LinkFocus(l, b); }, false);
    arofdoubleM xb(Q2dCellCount), q;
    for (int c = 0; c < Q2dCellCount; ++c) xb[c] = OffsetOf(b, c);
    for (const SparseMatrix& D : K) {
      D.Multiply(xb, q);
      for (double v : q) sum += L1Norm() ? std::fabs(v) : v * v;
    }
  }
  return sum / static_cast<double>(Q2dParams.size());
}

bool SegmentsIntersect(const Complex& a, const Complex& b, const Complex& c, const Complex& d) {
  auto same = [](const Complex& p, const Complex& q) { return p.Re == q.Re && p.Im == q.Im; };
  if (same(a, c) || same(a, d) || same(b, c) || same(b, d)) return false;
  if (std::max(a.Re, b.Re) < std::min(c.Re, d.Re) || std::min(a.Re, b.Re) > std::max(c.Re, d.Re))
    return false;
  if (std::max(a.Im, b.Im) < std::min(c.Im, d.Im) || std::min(a.Im, b.Im) > std::max(c.Im, d.Im))
    return false;
  // Side of p against the line p1-p2; a point on the line counts as the
  // non-negative side.
  auto side = [](const Complex& p1, const Complex& p2, const Complex& p) {
    const double dx = p2.Re - p1.Re, dy = p2.Im - p1.Im;
    return dx * p.Im - dy * p.Re >= dx * p1.Im - p1.Re * dy;
  };
  return side(a, b, c) != side(a, b, d) && side(c, d, a) != side(c, d, b);
}

Complex SegmentIntersection(const Complex& a, const Complex& b, const Complex& c, const Complex& d) {
  const double ab = Cross(a, b), cd = Cross(c, d);
  const Complex u = Minus(a, b), v = Minus(c, d);
  const double den = Cross(u, v);
  return {(ab * v.Re - cd * u.Re) / den, (ab * v.Im - cd * u.Im) / den};
}

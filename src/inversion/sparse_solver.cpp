/*
 * Implements the compressed-row matrix products, the vector helpers and the iterative solver.
 * SparseFromRows lays out a matrix that the other methods then walk row by row through RowStart.
 * The solver touches its system only through the operator passed in and keeps its state in local
 * vectors.
 */
#include "inversion/sparse_solver.h"

#include <cmath>

// y is cleared before x is read, so the two must be different vectors.
void SparseMatrix::Multiply(const arofdoubleM& x, arofdoubleM& y) const {
  const int rows = RowCount();
  y.assign(rows, 0.0);
  for (int r = 0; r < rows; ++r) {
    double s = 0.0;
    for (int e = RowStart[r]; e < RowStart[r + 1]; ++e) s += Values[e] * x[Columns[e]];
    y[r] = s;
  }
}

// Spreads each row over y, which gives the transposed product without building a transposed
// matrix.
void SparseMatrix::MultiplyTransposed(const arofdoubleM& x, arofdoubleM& y) const {
  const int rows = RowCount();
  y.assign(ColumnCount, 0.0);
  for (int r = 0; r < rows; ++r) {
    const double xr = x[r];
    if (xr == 0.0) continue;
    for (int e = RowStart[r]; e < RowStart[r + 1]; ++e) y[Columns[e]] += Values[e] * xr;
  }
}

double SparseMatrix::At(int Row, int Column) const {
  if (Row < 0 || Row >= RowCount()) return 0.0;
  double s = 0.0;
  for (int e = RowStart[Row]; e < RowStart[Row + 1]; ++e)
    if (Columns[e] == Column) s += Values[e];
  return s;
}

void SparseMatrix::ScaleRow(int Row, double Factor) {
  for (int e = RowStart[Row]; e < RowStart[Row + 1]; ++e) Values[e] *= Factor;
}

SparseMatrix SparseFromRows(const std::vector<std::vector<SparseEntry>>& Rows, int ColumnCount) {
  SparseMatrix m;
  m.ColumnCount = ColumnCount;
  size_t total = 0;
  for (const auto& row : Rows) total += row.size();
  m.RowStart.reserve(Rows.size() + 1);
  m.Columns.reserve(total);
  m.Values.reserve(total);
  for (const auto& row : Rows) {
    for (const SparseEntry& e : row) {
      m.Columns.push_back(e.Column);
      m.Values.push_back(e.Value);
    }
    // RowStart already begins with 0, so each row only appends its end. Rows of 2, 0 and 1 entries
    // give 0, 2, 2, 3, and an empty row is a zero-length range.
    m.RowStart.push_back(static_cast<int>(m.Columns.size()));
  }
  return m;
}

double VectorSumSquares(const arofdoubleM& v) {
  double s = 0.0;
  for (double a : v) s += a * a;
  return s;
}

// w must be at least as long as v; the length is not checked.
double VectorDot(const arofdoubleM& v, const arofdoubleM& w) {
  double s = 0.0;
  for (size_t i = 0; i < v.size(); ++i) s += v[i] * w[i];
  return s;
}

void VectorAdd(arofdoubleM& v, const arofdoubleM& w) {
  for (size_t i = 0; i < v.size(); ++i) v[i] += w[i];
}

void VectorScale(arofdoubleM& v, double a) {
  for (double& x : v) x *= a;
}

void VectorAxpy(arofdoubleM& v, double a, const arofdoubleM& w) {
  for (size_t i = 0; i < v.size(); ++i) v[i] += a * w[i];
}

arofdoubleM SolveBiCGStabBest(const LinearOperator& A, const arofdoubleM& b, int Iterations,
                              double Tolerance) {
  const size_t n = b.size();
  arofdoubleM x(n, 0.0), best(n, 0.0);
  const double bb = VectorSumSquares(b);
  // The residual is measured relative to b, so a zero or non-finite b cannot be iterated on and
  // gives the zero vector.
  if (bb == 0.0 || !std::isfinite(bb)) return best;
  arofdoubleM r = b, rHat = b, p = b, v, s(n), t;
  double rho = VectorDot(r, rHat);
  double bestResidual = 1e30;
  for (int it = 0; it < Iterations; ++it) {
    A(p, v);
    const double alpha = rho / VectorDot(v, rHat);
    s = r;
    VectorAxpy(s, -alpha, v);
    A(s, t);
    const double omega = VectorDot(t, s) / VectorDot(t, t);
    VectorAxpy(x, alpha, p);
    VectorAxpy(x, omega, s);
    r = s;
    VectorAxpy(r, -omega, t);
    const double q = VectorSumSquares(r) / bb;
    // A zero denominator in alpha or omega shows up here as a residual that is not finite; such an
    // iterate never replaces the best one.
    if (!std::isnan(q) && q < bestResidual) {
      bestResidual = q;
      best = x;
    }
    // q is a ratio of squares: a Tolerance of 1e-6 asks for |r| / |b| of 1e-3.
    if (std::isnan(q) || q <= Tolerance) break;
    const double rhoNext = VectorDot(r, rHat);
    const double beta = (rhoNext / rho) * (alpha / omega);
    rho = rhoNext;
    // p = r + beta (p - omega v)
    VectorAxpy(p, -omega, v);
    VectorScale(p, beta);
    VectorAdd(p, r);
  }
  return best;
}

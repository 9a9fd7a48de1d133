#pragma once

#include <functional>

#include "core/arrays.h"

// A small compressed-sparse-row matrix and the stabilised biconjugate-gradient
// solver that the quasi-2D inversion uses for its large damped systems. The
// normal matrix of a whole line is never formed: the solver only needs the
// product of the operator with a vector.

struct SparseEntry {
  int Column = 0;
  double Value = 0.0;
};

struct SparseMatrix {
  int ColumnCount = 0;
  arofintM RowStart{0};  // RowCount() + 1 offsets into Columns and Values
  arofintM Columns;
  arofdoubleM Values;

  int RowCount() const { return static_cast<int>(RowStart.size()) - 1; }
  // y = A x (y gets RowCount() elements).
  void Multiply(const arofdoubleM& x, arofdoubleM& y) const;
  // y = A^T x (y gets ColumnCount elements).
  void MultiplyTransposed(const arofdoubleM& x, arofdoubleM& y) const;
  // The element (Row, Column): the sum of its stored entries, 0 when none.
  double At(int Row, int Column) const;
  // Multiplies every stored entry of the row by Factor.
  void ScaleRow(int Row, double Factor);
};

// The matrix of the given rows; entries of one row keep their order and may
// repeat a column (they add up).
SparseMatrix SparseFromRows(const std::vector<std::vector<SparseEntry>>& Rows, int ColumnCount);

// Vector helpers over the length of the first vector.
double VectorSumSquares(const arofdoubleM& v);
double VectorDot(const arofdoubleM& v, const arofdoubleM& w);
void VectorAdd(arofdoubleM& v, const arofdoubleM& w);             // v += w
void VectorScale(arofdoubleM& v, double a);                       // v := a v
void VectorAxpy(arofdoubleM& v, double a, const arofdoubleM& w);  // v += a w

// y = A v for the operator of a linear system (y is sized by the operator).
using LinearOperator = std::function<void(const arofdoubleM& v, arofdoubleM& y)>;

// Stabilised biconjugate gradients for A x = b from x = 0. After every
// iteration the relative residual |r|^2/|b|^2 is formed; the iterate with the
// smallest one that is a number is kept and returned, so a stalling or
// breaking-down iteration never hands back worse than its best step (zero
// when b is zero or no iterate was better). Ends after Iterations iterations,
// or when the relative residual is not above Tolerance or not a number.
arofdoubleM SolveBiCGStabBest(const LinearOperator& A, const arofdoubleM& b, int Iterations,
                              double Tolerance);

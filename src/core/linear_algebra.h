#pragma once

#include "core/arrays.h"

// The program's own small dense solvers. Matrices are arrays of rows,
// element [i][j] is row i, column j. No operation reports an error: the two
// long-running decompositions (JacobiEigen, SVDecomposeExtended) show a modal
// message through the prompt and go on with the values reached.

// abs(a) with the sign of b; b = 0 counts as positive.
double SignTransfer(double a, double b);
long double SignTransferExtended(long double a, long double b);
double MaxOfTwo(double a, double b);
long double MaxOfTwoExtended(long double a, long double b);
// sqrt(a^2 + b^2) without overflow; 0 when both are 0.
long double PythagExtended(long double a, long double b);

// Golub-Reinsch decomposition, in place: a (m x n) becomes U (m x n), w the n
// singular values (non-negative, not sorted), v the n x n matrix V, so that the
// input equals U diag(w) V^T. A matrix with fewer rows than columns is padded
// with zero rows inside, U keeps the caller's m rows. Up to 130 QR iterations
// per singular value; a value that does not converge keeps what it reached.
void SVDecompose(ararofdoubleM& a, arofdoubleM& w, ararofdoubleM& v);
// The same in 80-bit arithmetic: at most 2n QR iterations per singular value,
// "no convergence" is shown when a value has used them all.
void SVDecomposeExtended(araroffloatM& a, aroffloatM& w, araroffloatM& v);

// x = V diag(1/w) U^T b, terms with w exactly 0 left out.
void SVBackSubstitute(const ararofdoubleM& u, const arofdoubleM& w, const ararofdoubleM& v,
                      const arofdoubleM& b, arofdoubleM& x);
// Least-squares solution of the n x n system a x = b (n = rows of a), with the
// singular values below relCut times the largest dropped.
void SolveSVD(const ararofdoubleM& a, const arofdoubleM& b, double relCut, arofdoubleM& x);
// Pseudo-inverse through the decomposition (singular values below 1e-10 times
// the largest dropped). An m x n matrix gives an n x m result.
void InvertMatrixSVD(const ararofdoubleM& a, ararofdoubleM& result);

// Cyclic Jacobi eigen-decomposition of a symmetric matrix; the upper triangle
// of a is destroyed. d: eigenvalues (not sorted); v: column k is the
// eigenvector of d[k]; rotations: number of rotations applied.
void JacobiEigen(ararofdoubleM& a, arofdoubleM& d, ararofdoubleM& v, int& rotations);
// JacobiEigen on the caller's matrix (its upper triangle is destroyed too).
void SymmetricEigen(ararofdoubleM& a, arofdoubleM& d, ararofdoubleM& v);

// Gauss-Jordan elimination with full pivoting: a becomes its inverse, b the
// solution, x = inverse times the b passed in. A zero pivot (singular matrix)
// stops at once and leaves x as it was; a and b are then partly transformed.
void GaussJordanSolve(ararofdoubleM& a, arofdoubleM& b, arofdoubleM& x);

// Correlation matrix of a covariance matrix; off-diagonal 0 where a variance is 0.
void CovarianceToCorrelation(const ararofdoubleM& c, ararofdoubleM& r);

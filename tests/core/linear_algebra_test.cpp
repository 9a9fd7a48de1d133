/*
 * Checks the singular value and eigenvalue decompositions, the solvers and inverses, and their
 * small helpers, mostly by multiplying results back together and comparing with the input. Many
 * routines overwrite their arguments, so the tests keep a copy of the matrix wherever it is needed
 * afterwards. Messages from the routines go through an installed prompt, which a recording one
 * replaces so that a test can assert either silence or an exact text.
 */
#include "core/linear_algebra.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/prompt.h"

namespace {

struct RecordingPrompt : Prompt {
  std::vector<std::string> messages;
  void ShowMessage(const std::string& text) override { messages.push_back(text); }
};

// Installs a recording prompt for the lifetime of the object.
struct ScopedRecordingPrompt {
  // The prompt is a member so that it exists before the constructor body installs its address, and
  // is destroyed only after the destructor body has withdrawn it.
  RecordingPrompt prompt;
  ScopedRecordingPrompt() { InstallPrompt(&prompt); }
  ~ScopedRecordingPrompt() { InstallPrompt(nullptr); }
};

// max |a - U diag(w) V^T| and the largest departure of U^T U and V^T V from
// the identity (over the columns with a non-zero singular value for U).
template <typename T>
void ExpectValidDecomposition(const std::vector<std::vector<T>>& a, const std::vector<std::vector<T>>& u,
                              const std::vector<T>& w, const std::vector<std::vector<T>>& v, double tol) {
  const size_t m = a.size(), n = w.size();
  ASSERT_EQ(u.size(), m);
  ASSERT_EQ(v.size(), n);
  for (size_t k = 0; k < n; ++k) EXPECT_GE(w[k], T(0));
  for (size_t i = 0; i < m; ++i)
    for (size_t j = 0; j < n; ++j) {
      // The sum is kept in T and converted to double only for the comparison, so an extended
      // result is not rounded at each step.
      T s = 0;
      for (size_t k = 0; k < n; ++k) s += u[i][k] * w[k] * v[j][k];
      EXPECT_NEAR(double(s), double(a[i][j]), tol) << "element " << i << "," << j;
    }
  for (size_t p = 0; p < n; ++p)
    for (size_t q = 0; q < n; ++q) {
      T vv = 0;
      for (size_t k = 0; k < n; ++k) vv += v[k][p] * v[k][q];
      EXPECT_NEAR(double(vv), p == q ? 1.0 : 0.0, tol);
      // A zero singular value leaves its U column undetermined, and with fewer rows than columns
      // the n columns of U cannot all be orthonormal. V has no such exception and is checked in
      // full.
      if (w[p] == T(0) || w[q] == T(0) || m < n) continue;
      T uu = 0;
      for (size_t k = 0; k < m; ++k) uu += u[k][p] * u[k][q];
      EXPECT_NEAR(double(uu), p == q ? 1.0 : 0.0, tol);
    }
}

ararofdoubleM TestMatrix(size_t m, size_t n) {
  ararofdoubleM a(m, arofdoubleM(n));
  // sin(1 + 3i + 7j) alone splits into two products of a row term and a column term, so its rank
  // is at most two. The 2 added on the diagonal lifts that, and the tests that solve or invert
  // these matrices depend on it.
  for (size_t i = 0; i < m; ++i)
    for (size_t j = 0; j < n; ++j) a[i][j] = std::sin(1.0 + 3.0 * i + 7.0 * j) + (i == j ? 2.0 : 0.0);
  return a;
}

}  // namespace

TEST(SVDecompose, DecomposesTinyTallRankDeficientAndWideMatrices) {
  struct Case {
    const char* name;
    ararofdoubleM a;
  };
  ararofdoubleM rankTwo = TestMatrix(6, 4);
  for (auto& row : rankTwo) {
    row[2] = row[0] + row[1];  // column 2 and 3 depend on 0 and 1
    row[3] = 2.0 * row[0] - row[1];
  }
  const Case cases[] = {
      {"1x1", {{-5.0}}},
      {"2x2", {{1.0, 2.0}, {3.0, 4.0}}},
      {"tall 60x15", TestMatrix(60, 15)},
      {"rank two", rankTwo},
      {"wide 2x3", {{1.0, 2.0, 3.0}, {4.0, 5.0, 6.0}}},
      {"zero", {{0.0, 0.0}, {0.0, 0.0}, {0.0, 0.0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The decomposition replaces its input with U, so it works on a copy and c.a remains for the
    // comparison.
    ararofdoubleM u = c.a;
    arofdoubleM w;
    ararofdoubleM v;
    SVDecompose(u, w, v);
    ExpectValidDecomposition(c.a, u, w, v, 1e-12);
  }
}

TEST(SVDecompose, ValuesAreNonNegativeAndUnsorted) {
  ararofdoubleM a{{3.0, 0.0}, {0.0, -2.0}};
  arofdoubleM w;
  ararofdoubleM v;
  // The entry -2 gives the singular value 2, its sign moving into the vectors.
  SVDecompose(a, w, v);
  EXPECT_DOUBLE_EQ(w[0], 3.0);
  EXPECT_DOUBLE_EQ(w[1], 2.0);

  ararofdoubleM b{{1.0, 2.0}, {3.0, 4.0}};
  SVDecompose(b, w, v);
  // The smaller value comes first here, so callers must not expect a descending order. The product
  // of the two is 2, the size of the determinant.
  EXPECT_NEAR(w[0], 0.36597, 1e-5);
  EXPECT_NEAR(w[1], 5.46499, 1e-5);

  ararofdoubleM zeroColumn{{1.0, 0.0}, {2.0, 0.0}, {3.0, 0.0}};
  SVDecompose(zeroColumn, w, v);
  // Only the pair of values is tested, not its order. The non-zero one is the length of the column
  // (1, 2, 3), sqrt(14).
  EXPECT_NEAR(std::min(w[0], w[1]), 0.0, 1e-15);
  EXPECT_NEAR(std::max(w[0], w[1]), std::sqrt(14.0), 1e-14);
}

TEST(SVDecomposeExtended, DecomposesInEightyBitsWithoutFalseAlarms) {
  ScopedRecordingPrompt recorder;
  for (size_t n : {1u, 2u, 3u, 5u, 12u}) {
    araroffloatM a(n + 2, aroffloatM(n));
    for (size_t i = 0; i < n + 2; ++i)
      for (size_t j = 0; j < n; ++j) a[i][j] = std::sin(1.0L + 3.0L * i + 7.0L * j);
    araroffloatM u = a;
    aroffloatM w;
    araroffloatM v;
    SVDecomposeExtended(u, w, v);
    SCOPED_TRACE(n);
    // The tolerance is below the double epsilon of about 2.2e-16, so the work has to be done in a
    // wider long double.
    ExpectValidDecomposition(a, u, w, v, 1e-16);
  }
  EXPECT_TRUE(recorder.prompt.messages.empty());
}

TEST(Helpers, SignMaxAndPythag) {
  // The result is the size of the first argument with the sign of the second; zero counts as
  // positive, and even -1e-300 is enough to turn the sign.
  EXPECT_EQ(SignTransfer(-3.0, 0.0), 3.0);
  EXPECT_EQ(SignTransfer(3.0, -1e-300), -3.0);
  EXPECT_EQ(SignTransferExtended(-2.0L, 5.0L), 2.0L);
  EXPECT_EQ(MaxOfTwo(-1.0, -2.0), -1.0);
  EXPECT_EQ(MaxOfTwoExtended(1.0L, 2.0L), 2.0L);
  EXPECT_EQ(PythagExtended(0.0L, 0.0L), 0.0L);
  EXPECT_EQ(PythagExtended(-3.0L, 4.0L), 5.0L);
  // Squares would overflow even in 80 bits.
  EXPECT_NEAR(static_cast<double>(PythagExtended(3e3000L, 4e3000L) / 1e3000L), 5.0, 1e-15);
}

TEST(SolveSVD, DropsSmallSingularValuesAndSolvesRankDeficientSystems) {
  arofdoubleM x;
  // The singular value 0.01 falls below the limit 0.1 and is dropped, so x[1] is 0 where keeping
  // it would give 1 / 0.01 = 100.
  SolveSVD({{1.0, 0.0}, {0.0, 0.01}}, {1.0, 1.0}, 0.1, x);
  ASSERT_EQ(x.size(), 2u);
  EXPECT_NEAR(x[0], 1.0, 1e-15);
  EXPECT_EQ(x[1], 0.0);

  // A zero column gives a zero coefficient; the rest is the least-squares answer.
  SolveSVD({{2.0, 0.0, 0.0}, {0.0, 4.0, 0.0}, {0.0, 0.0, 0.0}}, {2.0, 2.0, 7.0}, 1e-12, x);
  EXPECT_NEAR(x[0], 1.0, 1e-15);
  EXPECT_NEAR(x[1], 0.5, 1e-15);
  EXPECT_EQ(x[2], 0.0);

  // Full-rank system: the exact solution.
  const ararofdoubleM a = TestMatrix(5, 5);
  const arofdoubleM truth{1.0, -2.0, 0.5, 3.0, -1.0};
  // The right-hand side is built from a known solution, which the solver then has to recover.
  arofdoubleM b(5, 0.0);
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 5; ++j) b[i] += a[i][j] * truth[j];
  SolveSVD(a, b, 1e-12, x);
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(x[i], truth[i], 1e-12);
}

TEST(SVBackSubstitute, LeavesOutExactZeroSingularValues) {
  // U = I, V = I: x_j = b_j / w_j, and 0 where w_j is 0.
  const ararofdoubleM id{{1.0, 0.0}, {0.0, 1.0}};
  arofdoubleM x;
  // The first component is 4 / 2 = 2; the second would be 9 / 0 and is set to 0.
  SVBackSubstitute(id, {2.0, 0.0}, id, {4.0, 9.0}, x);
  EXPECT_EQ(x, (arofdoubleM{2.0, 0.0}));
}

TEST(InvertMatrixSVD, PseudoInverseOfRegularSingularZeroAndTallMatrices) {
  ararofdoubleM r;
  InvertMatrixSVD({{1.0, 2.0}, {3.0, 4.0}}, r);
  EXPECT_NEAR(r[0][0], -2.0, 1e-14);
  EXPECT_NEAR(r[0][1], 1.0, 1e-14);
  EXPECT_NEAR(r[1][0], 1.5, 1e-14);
  EXPECT_NEAR(r[1][1], -0.5, 1e-14);

  // No singular value can be inverted here, and the result must be zeros, not infinities.
  InvertMatrixSVD({{0.0, 0.0}, {0.0, 0.0}}, r);
  ASSERT_EQ(r.size(), 2u);
  for (const auto& row : r)
    for (double x : row) EXPECT_EQ(x, 0.0);

  // Rank one: [[1, 1], [1, 1]]^+ = [[1, 1], [1, 1]] / 4.
  InvertMatrixSVD({{1.0, 1.0}, {1.0, 1.0}}, r);
  for (const auto& row : r)
    for (double x : row) EXPECT_NEAR(x, 0.25, 1e-15);

  // Tall 3 x 2: the pseudo-inverse is 2 x 3 and a left inverse.
  const ararofdoubleM tall{{1.0, 0.0}, {0.0, 2.0}, {1.0, 1.0}};
  InvertMatrixSVD(tall, r);
  ASSERT_EQ(r.size(), 2u);
  ASSERT_EQ(r[0].size(), 3u);
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) {
      double s = 0.0;
      // The order of the product matters: r * tall is the 2 x 2 identity, while tall * r is 3 x 3
      // with rank two and cannot be one.
      for (int k = 0; k < 3; ++k) s += r[i][k] * tall[k][j];
      EXPECT_NEAR(s, i == j ? 1.0 : 0.0, 1e-14);
    }
}

TEST(JacobiEigen, RotatesToEigenpairsAndKeepsTheLowerTriangle) {
  ararofdoubleM a{{2.0, 1.0}, {1.0, 2.0}};
  arofdoubleM d;
  ararofdoubleM v;
  // Starting from -1 shows that the routine sets the count itself.
  int rotations = -1;
  JacobiEigen(a, d, v, rotations);
  EXPECT_EQ(rotations, 1);
  EXPECT_NEAR(std::min(d[0], d[1]), 1.0, 1e-15);
  EXPECT_NEAR(std::max(d[0], d[1]), 3.0, 1e-15);
  // The lower triangle and the diagonal survive the call; nothing may be assumed about the
  // elements above the diagonal.
  EXPECT_EQ(a[1][0], 1.0);
  EXPECT_EQ(a[0][0], 2.0);

  ararofdoubleM diagonal{{4.0, 0.0, 0.0}, {0.0, -1.0, 0.0}, {0.0, 0.0, 2.0}};
  JacobiEigen(diagonal, d, v, rotations);
  EXPECT_EQ(rotations, 0);
  // The eigenvalues stay in the order of the diagonal, unsorted.
  EXPECT_EQ(d, (arofdoubleM{4.0, -1.0, 2.0}));
  EXPECT_EQ(v, (ararofdoubleM{{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}}));

  // A 6 x 6 symmetric matrix: A v_k = d_k v_k for the untouched copy.
  ararofdoubleM s = TestMatrix(6, 6);
  // Copies the lower triangle over the upper one, since the eigenvalue routines need a symmetric
  // matrix.
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < i; ++j) s[j][i] = s[i][j];
  const ararofdoubleM original = s;
  ScopedRecordingPrompt recorder;
  SymmetricEigen(s, d, v);
  EXPECT_TRUE(recorder.prompt.messages.empty());
  for (int k = 0; k < 6; ++k)
    for (int i = 0; i < 6; ++i) {
      double av = 0.0;
      // Eigenvectors are the columns of v, hence v[j][k] for vector k.
      for (int j = 0; j < 6; ++j) av += original[i][j] * v[j][k];
      EXPECT_NEAR(av, d[k] * v[i][k], 1e-12);
    }
}

TEST(GaussJordanSolve, SolvesWithFullPivotingAndStopsOnSingular) {
  ararofdoubleM a{{0.0, 1.0}, {1.0, 0.0}};
  arofdoubleM b{2.0, 3.0};
  arofdoubleM x;
  // The leading zero makes an exchange of pivots necessary. This matrix is its own inverse, so a
  // looks unchanged although the call replaces it with the inverse.
  GaussJordanSolve(a, b, x);
  EXPECT_EQ(x, (arofdoubleM{3.0, 2.0}));
  EXPECT_EQ(a, (ararofdoubleM{{0.0, 1.0}, {1.0, 0.0}}));

  ararofdoubleM m = TestMatrix(4, 4);
  const ararofdoubleM original = m;
  arofdoubleM rhs{1.0, 2.0, 3.0, 4.0};
  GaussJordanSolve(m, rhs, x);
  for (int i = 0; i < 4; ++i) {
    double s = 0.0;
    for (int j = 0; j < 4; ++j) s += original[i][j] * x[j];
    EXPECT_NEAR(s, i + 1.0, 1e-12);
    // The solution is delivered twice, in x and in place of the right-hand side, and m now holds
    // the inverse.
    EXPECT_NEAR(rhs[i], x[i], 1e-12);
    for (int j = 0; j < 4; ++j) {
      double p = 0.0;
      for (int k = 0; k < 4; ++k) p += original[i][k] * m[k][j];
      EXPECT_NEAR(p, i == j ? 1.0 : 0.0, 1e-12);
    }
  }

  ararofdoubleM singular{{1.0, 2.0}, {2.0, 4.0}};
  arofdoubleM sb{1.0, 1.0};
  arofdoubleM kept{7.0, 8.0};
  // The second row is twice the first. On a singular or non-square matrix the output vector keeps
  // its former contents, so a caller cannot tell failure from x alone.
  GaussJordanSolve(singular, sb, kept);
  EXPECT_EQ(kept, (arofdoubleM{7.0, 8.0}));

  ararofdoubleM notSquare{{1.0, 2.0, 3.0}, {4.0, 5.0, 6.0}};
  arofdoubleM nb{1.0, 1.0};
  GaussJordanSolve(notSquare, nb, kept);
  EXPECT_EQ(kept, (arofdoubleM{7.0, 8.0}));
}

TEST(CovarianceToCorrelation, NormalisesAndZeroesWhereAVarianceIsZero) {
  ararofdoubleM r;
  // The second variance is 0, so its correlation is set to 0 in place of 2 / 0, while the diagonal
  // stays 1. In the next case -3 / (2 * 3) = -0.5.
  CovarianceToCorrelation({{4.0, 2.0}, {2.0, 0.0}}, r);
  EXPECT_EQ(r, (ararofdoubleM{{1.0, 0.0}, {0.0, 1.0}}));
  CovarianceToCorrelation({{4.0, -3.0}, {-3.0, 9.0}}, r);
  EXPECT_DOUBLE_EQ(r[0][1], -0.5);
  EXPECT_DOUBLE_EQ(r[1][0], -0.5);
}

// A NaN never converges: the decompositions must end and stay inside their arrays,
// the extended one and JacobiEigen report it, the double one stays silent.
TEST(Decompositions, ReportNonConvergenceOnNaNAndStayInBounds) {
  const double nan = std::nan("");
  ScopedRecordingPrompt recorder;
  ararofdoubleM a{{1.0, nan}, {2.0, 3.0}, {0.5, 1.0}};
  arofdoubleM w;
  ararofdoubleM v;
  SVDecompose(a, w, v);
  EXPECT_EQ(w.size(), 2u);
  EXPECT_TRUE(recorder.prompt.messages.empty());

  araroffloatM e{{1.0L, static_cast<long double>(nan)}, {2.0L, 3.0L}};
  aroffloatM we;
  araroffloatM ve;
  SVDecomposeExtended(e, we, ve);
  EXPECT_EQ(we.size(), 2u);
  // Only the last message is compared, after making sure there is one, because back() on an empty
  // vector is undefined.
  ASSERT_FALSE(recorder.prompt.messages.empty());
  EXPECT_EQ(recorder.prompt.messages.back(), "no convergence");

  // Cleared so that the count of one below covers JacobiEigen alone.
  recorder.prompt.messages.clear();
  ararofdoubleM s{{1.0, nan}, {nan, 2.0}};
  arofdoubleM d;
  int rotations = 0;
  JacobiEigen(s, d, v, rotations);
  ASSERT_EQ(recorder.prompt.messages.size(), 1u);
  EXPECT_EQ(recorder.prompt.messages[0], "pause in routine JACOBI 50 iterations should not happen");
  // With no rotation made, the eigenvalues are just the input diagonal.
  EXPECT_EQ(d, (arofdoubleM{1.0, 2.0}));
  EXPECT_EQ(rotations, 0);
}

#include <gtest/gtest.h>

#include <cmath>

#include "inversion/sparse_solver.h"

namespace {

using Dense = std::vector<arofdoubleM>;

SparseMatrix FromDense(const Dense& a) {
  std::vector<std::vector<SparseEntry>> rows(a.size());
  for (size_t i = 0; i < a.size(); ++i)
    for (size_t j = 0; j < a[i].size(); ++j)
      if (a[i][j] != 0.0) rows[i].push_back({static_cast<int>(j), a[i][j]});
  return SparseFromRows(rows, static_cast<int>(a[0].size()));
}

// A nonsymmetric, diagonally dominant 4 x 4 system.
const Dense A4 = {{4, 1, 0, 0.5}, {-1, 5, 2, 0}, {0, -2, 6, 1}, {0.5, 0, -1, 3}};

double ResidualSquares(const SparseMatrix& A, const arofdoubleM& x, const arofdoubleM& b) {
  arofdoubleM Ax;
  A.Multiply(x, Ax);
  double s = 0;
  for (size_t i = 0; i < b.size(); ++i) s += (Ax[i] - b[i]) * (Ax[i] - b[i]);
  return s;
}

TEST(SparseMatrixTest, ProductsMatchDenseAndDuplicatesAdd) {
  // 2 x 3 with a repeated column in row 0.
  const SparseMatrix m = SparseFromRows({{{0, 1.0}, {2, 2.0}, {0, 0.5}}, {{1, -3.0}}}, 3);
  arofdoubleM y;
  m.Multiply({1, 2, 3}, y);
  EXPECT_EQ(y, (arofdoubleM{1.5 + 6.0, -6.0}));
  m.MultiplyTransposed({1, 2}, y);
  EXPECT_EQ(y, (arofdoubleM{1.5, -6.0, 2.0}));
  EXPECT_DOUBLE_EQ(m.At(0, 0), 1.5);
  EXPECT_DOUBLE_EQ(m.At(1, 2), 0.0);
  EXPECT_DOUBLE_EQ(m.At(5, 0), 0.0);
}

TEST(BiCGStabTest, SolvesNonsymmetricSystem) {
  const SparseMatrix A = FromDense(A4);
  const arofdoubleM truth = {1, -2, 0.5, 3};
  arofdoubleM b;
  A.Multiply(truth, b);
  const arofdoubleM x =
      SolveBiCGStabBest([&](const arofdoubleM& v, arofdoubleM& y) { A.Multiply(v, y); }, b, 50, 1e-20);
  ASSERT_EQ(x.size(), 4u);
  for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(x[i], truth[i], 1e-8) << i;
}

TEST(BiCGStabTest, ZeroRightHandSideGivesZero) {
  const SparseMatrix A = FromDense(A4);
  const arofdoubleM x = SolveBiCGStabBest([&](const arofdoubleM& v, arofdoubleM& y) { A.Multiply(v, y); },
                                          {0, 0, 0, 0}, 50, 1e-8);
  EXPECT_EQ(x, (arofdoubleM{0, 0, 0, 0}));
}

// An operator that breaks down after a number of products: the solver must
// hand back its best iterate so far, never the broken one.
TEST(BiCGStabTest, KeepsBestIterateWhenIterationBreaksDown) {
  const SparseMatrix A = FromDense(A4);
  const arofdoubleM b = {1, 2, 3, 4};
  struct Case {
    int goodProducts;  // products before the operator returns NaN
  } cases[] = {{2}, {4}};
  for (const Case& c : cases) {
    int calls = 0;
    auto broken = [&](const arofdoubleM& v, arofdoubleM& y) {
      A.Multiply(v, y);
      if (++calls > c.goodProducts) y.assign(y.size(), std::nan(""));
    };
    const arofdoubleM x = SolveBiCGStabBest(broken, b, 50, 1e-30);
    // Two products per iteration: the iterate after goodProducts/2 iterations.
    auto exact = [&](const arofdoubleM& v, arofdoubleM& y) { A.Multiply(v, y); };
    const arofdoubleM ref = SolveBiCGStabBest(exact, b, c.goodProducts / 2, 1e-30);
    ASSERT_EQ(x.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
      EXPECT_TRUE(std::isfinite(x[i]));
      EXPECT_DOUBLE_EQ(x[i], ref[i]) << c.goodProducts;
    }
    EXPECT_LT(ResidualSquares(A, x, b), ResidualSquares(A, {0, 0, 0, 0}, b));
  }
}

// A singular operator on which the iteration stalls at once (zero
// denominators): the result is the zero start, not NaN.
TEST(BiCGStabTest, ImmediateBreakdownReturnsZeroStart) {
  // Rotation by 90 degrees: A b is orthogonal to b.
  const SparseMatrix A = FromDense({{0, 1}, {-1, 0}});
  const arofdoubleM x =
      SolveBiCGStabBest([&](const arofdoubleM& v, arofdoubleM& y) { A.Multiply(v, y); }, {1, 0}, 50, 1e-8);
  EXPECT_EQ(x, (arofdoubleM{0, 0}));
}

}  // namespace

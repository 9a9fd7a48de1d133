// The bounded least-squares solver on classic problems with known minima
// (Moré, Garbow and Hillstrom, "Testing unconstrained optimization software",
// 1981), with and without bounds.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "inversion/bounded_least_squares.h"

namespace {

using Vec = std::vector<double>;
using Mat = std::vector<std::vector<double>>;

constexpr double kInf = std::numeric_limits<double>::infinity();

// A problem given by its residuals and analytic Jacobian.
class Classic : public LeastSquaresProblem {
 public:
  int n = 0, m = 0;
  std::function<void(const Vec&, Vec&)> f;
  std::function<void(const Vec&, Mat&)> jac;
  Vec lo, hi;
  int Variables() const override { return n; }
  int Residuals() const override { return m; }
  bool Evaluate(const Vec& x, Vec& r) override {
    r.assign(m, 0.0);
    f(x, r);
    return true;
  }
  bool Jacobian(const Vec& x, Mat& J) override {
    J.assign(m, Vec(n, 0.0));
    jac(x, J);
    return true;
  }
  double Lower(int j) const override { return lo.empty() ? -kInf : lo[j]; }
  double Upper(int j) const override { return hi.empty() ? kInf : hi[j]; }
};

Classic Rosenbrock() {
  Classic p;
  p.n = 2;
  p.m = 2;
  p.f = [](const Vec& x, Vec& r) {
    r[0] = 10 * (x[1] - x[0] * x[0]);
    r[1] = 1 - x[0];
  };
  p.jac = [](const Vec& x, Mat& J) {
    J[0] = {-20 * x[0], 10};
    J[1] = {-1, 0};
  };
  return p;
}

Classic FreudensteinRoth() {
  Classic p;
  p.n = 2;
  p.m = 2;
  p.f = [](const Vec& x, Vec& r) {
    r[0] = -13 + x[0] + ((5 - x[1]) * x[1] - 2) * x[1];
    r[1] = -29 + x[0] + ((x[1] + 1) * x[1] - 14) * x[1];
  };
  p.jac = [](const Vec& x, Mat& J) {
    J[0] = {1, x[1] * (10 - 3 * x[1]) - 2};
    J[1] = {1, x[1] * (3 * x[1] + 2) - 14};
  };
  return p;
}

Classic Bard() {
  static const double y[15] = {0.14, 0.18, 0.22, 0.25, 0.29, 0.32, 0.35, 0.39,
                               0.37, 0.58, 0.73, 0.96, 1.34, 2.10, 4.39};
  Classic p;
  p.n = 3;
  p.m = 15;
  p.f = [](const Vec& x, Vec& r) {
    for (int i = 0; i < 15; ++i) {
      const double u = i + 1, v = 15 - i, w = std::min(u, v);
      r[i] = y[i] - (x[0] + u / (v * x[1] + w * x[2]));
    }
  };
  p.jac = [](const Vec& x, Mat& J) {
    for (int i = 0; i < 15; ++i) {
      const double u = i + 1, v = 15 - i, w = std::min(u, v);
      const double den = v * x[1] + w * x[2];
      J[i] = {-1, u * v / (den * den), u * w / (den * den)};
    }
  };
  return p;
}

Classic Meyer() {
  static const double y[16] = {34780, 28610, 23650, 19630, 16370, 13720, 11540, 9744,
                               8261,  7030,  6005,  5147,  4427,  3820,  3307,  2872};
  Classic p;
  p.n = 3;
  p.m = 16;
  p.f = [](const Vec& x, Vec& r) {
    for (int i = 0; i < 16; ++i) {
      const double t = 45 + 5.0 * (i + 1);
      r[i] = x[0] * std::exp(x[1] / (t + x[2])) - y[i];
    }
  };
  p.jac = [](const Vec& x, Mat& J) {
    for (int i = 0; i < 16; ++i) {
      const double t = 45 + 5.0 * (i + 1), e = std::exp(x[1] / (t + x[2]));
      J[i] = {e, x[0] * e / (t + x[2]), -x[0] * e * x[1] / ((t + x[2]) * (t + x[2]))};
    }
  };
  return p;
}

Classic Box3D(int m = 10) {
  Classic p;
  p.n = 3;
  p.m = m;
  p.f = [m](const Vec& x, Vec& r) {
    for (int i = 0; i < m; ++i) {
      const double t = 0.1 * (i + 1);
      r[i] = std::exp(-t * x[0]) - std::exp(-t * x[1]) - x[2] * (std::exp(-t) - std::exp(-10 * t));
    }
  };
  p.jac = [m](const Vec& x, Mat& J) {
    for (int i = 0; i < m; ++i) {
      const double t = 0.1 * (i + 1);
      J[i] = {-t * std::exp(-t * x[0]), t * std::exp(-t * x[1]), -(std::exp(-t) - std::exp(-10 * t))};
    }
  };
  return p;
}

struct Case {
  std::string name;
  std::function<Classic()> make;
  Vec lo, hi;  // empty: no bounds
  Vec start;
  double minimum;  // the sum of squares at the minimum (Moré, Garbow and Hillstrom's table, or by hand)
  Vec solution;    // empty: not unique
};

// The minima from Moré, Garbow and Hillstrom (sums of squares). With bounds:
// Rosenbrock with x1 <= 0.5 has its minimum on that bound at (0.5, 0.25),
// 0.25 (the first residual vanishes there); Freudenstein-Roth with x2 >= 0
// cuts off the local minimum (48.98 at x2 = -0.897) in which an
// unconstrained run from the standard start ends, and leaves the zero at
// (5, 4); Box 3D from its standard start (0, 10, 20) with x1 >= 0 and
// x3 <= 20 starts on both bounds with the gradient pointing inside, and must
// leave them to reach (1, 10, 1).
TEST(BoundedLeastSquaresTest, ClassicProblemsReachTheirKnownMinima) {
  const Case table[] = {
      {"Rosenbrock", Rosenbrock, {}, {}, {-1.2, 1}, 0.0, {1, 1}},
      {"Freudenstein-Roth", FreudensteinRoth, {}, {}, {0.5, -2}, 48.9842536792400, {}},
      {"Bard", Bard, {}, {}, {1, 1, 1}, 8.21487730657897e-3, {}},
      {"Meyer", Meyer, {}, {}, {0.02, 4000, 250}, 87.9458551718, {}},
      {"Box 3D", [] { return Box3D(); }, {}, {}, {0, 10, 20}, 0.0, {}},
      {"Rosenbrock x1 <= 0.5", Rosenbrock, {-kInf, -kInf}, {0.5, kInf}, {-1.2, 1}, 0.25, {0.5, 0.25}},
      {"Box 3D from its bounds", [] { return Box3D(); }, {0, 0, 0}, {2, 20, 20}, {0, 10, 20}, 0.0, {1, 10, 1}},
  };
  for (const Case& c : table) {
    Classic p = c.make();
    p.lo = c.lo;
    p.hi = c.hi;
    BoundedLeastSquaresOptions o;
    o.MaxIterations = 500;
    o.MaxEvaluations = 5000;
    const BoundedLeastSquaresResult r = SolveBoundedLeastSquares(p, c.start, o);
    EXPECT_NE(r.End, LeastSquaresEnd::Failed) << c.name;
    EXPECT_NE(r.End, LeastSquaresEnd::IterationLimit) << c.name;
    EXPECT_NEAR(r.SumOfSquares, c.minimum, 1e-8 * std::max(1.0, c.minimum)) << c.name << ": " << LeastSquaresEndName(r.End);
    for (size_t j = 0; j < c.solution.size(); ++j) EXPECT_NEAR(r.x[j], c.solution[j], 1e-5) << c.name << " x" << j + 1;
    for (size_t j = 0; j < c.lo.size(); ++j) EXPECT_GE(r.x[j], c.lo[j]) << c.name;
    for (size_t j = 0; j < c.hi.size(); ++j) EXPECT_LE(r.x[j], c.hi[j]) << c.name;
  }
}

// A linear problem whose unconstrained solution lies outside the box in two
// variables: the bounded minimum holds those on their bounds and solves for
// the third (worked by hand: with x1 = 1 and x2 = 0 fixed, x3 = 3 - x1 - x2
// minimises (x1 + x2 + x3 - 3)^2).
TEST(BoundedLeastSquaresTest, LinearProblemEndsOnTheBoundsItsSolutionLiesBeyond) {
  Classic p;
  p.n = 3;
  p.m = 3;
  p.f = [](const Vec& x, Vec& r) {
    r[0] = x[0] - 5;
    r[1] = x[1] + 4;
    r[2] = x[0] + x[1] + x[2] - 3;
  };
  p.jac = [](const Vec&, Mat& J) { J = {{1, 0, 0}, {0, 1, 0}, {1, 1, 1}}; };
  p.lo = {-1, 0, -10};
  p.hi = {1, 1, 10};
  const BoundedLeastSquaresResult r = SolveBoundedLeastSquares(p, {0, 0.5, 0});
  EXPECT_EQ(r.End, LeastSquaresEnd::Converged);
  EXPECT_NEAR(r.x[0], 1, 1e-9);
  EXPECT_NEAR(r.x[1], 0, 1e-9);
  EXPECT_NEAR(r.x[2], 2, 1e-6);
  EXPECT_NEAR(r.SumOfSquares, 16 + 16, 1e-8);
}

// The progress callback sees every iteration and can stop the run.
TEST(BoundedLeastSquaresTest, ProgressCanStopTheRun) {
  Classic p = Meyer();
  BoundedLeastSquaresOptions o;
  o.MaxIterations = 500;
  int seen = 0;
  o.Progress = [&](int iteration, double) {
    seen = iteration;
    return iteration < 3;
  };
  const BoundedLeastSquaresResult r = SolveBoundedLeastSquares(p, {0.02, 4000, 250}, o);
  EXPECT_EQ(r.End, LeastSquaresEnd::Stopped);
  EXPECT_EQ(seen, 3);
  EXPECT_EQ(r.Iterations, 3);
}

}  // namespace

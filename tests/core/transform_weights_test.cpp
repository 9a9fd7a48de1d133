#include "core/transform_weights.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <thread>
#include <vector>

#include "core/globals.h"
#include "core/prompt.h"

namespace {


// The forward model's wavenumber node range.
constexpr long double kMinNode = 1e-12L;
constexpr long double kMaxNode = 5000.0L;

// The order-0 cut depends on TimeDomain; every test leaves it as it found it.
class HankelWeights : public ::testing::Test {
 protected:
  void SetUp() override {
    savedTimeDomain_ = TimeDomain;
    ClearHankelBasisCache();
  }
  void TearDown() override {
    TimeDomain = savedTimeDomain_;
    ClearHankelBasisCache();
  }

 private:
  bool savedTimeDomain_ = true;
};

double WeightedSum(const arofdoubleM& weights, const arofdoubleM& nodes,
                   const std::function<double(double)>& f) {
  long double sum = 0.0L;
  for (size_t k = 0; k < nodes.size(); ++k) sum += weights[k] * f(nodes[k]);
  return static_cast<double>(sum);
}

}  // namespace

TEST_F(HankelWeights, NodesAreLogSpacedFromMinToMax) {
  arofdoubleM nodes;
  ararofdoubleM weights;
  HankelTransformWeights(0, 3, 3, 1.0L, 100.0L, {1.0, 2.0}, nodes, weights);
  ASSERT_EQ(nodes.size(), 3u);
  EXPECT_DOUBLE_EQ(nodes[0], 1.0);
  EXPECT_DOUBLE_EQ(nodes[1], 10.0);
  EXPECT_DOUBLE_EQ(nodes[2], 100.0);
  ASSERT_EQ(weights.size(), 2u);
  EXPECT_EQ(weights[1].size(), 3u);
}

// The closed-form pairs of the basis functions themselves, at offset 1:
// order 0: lambda e^(-lambda^2) -> 0.5 e^(-1/4); order 1: lambda^2 e^(1 - lambda^2) -> e^(3/4) / 4.
TEST_F(HankelWeights, ReproduceGaussianPairsForEveryFilterLength) {
  for (int n : {100, 120, 180}) {
    arofdoubleM nodes;
    ararofdoubleM w0, w1;
    HankelTransformWeights(0, n, n, kMinNode, kMaxNode, {1.0}, nodes, w0);
    HankelTransformWeights(1, n, n, kMinNode, kMaxNode, {1.0}, nodes, w1);
    const double t0 = WeightedSum(w0[0], nodes, [](double l) { return l * std::exp(-l * l); });
    const double t1 = WeightedSum(w1[0], nodes, [](double l) { return l * l * std::exp(1.0 - l * l); });
    EXPECT_NEAR(t0 / (0.5 * std::exp(-0.25)), 1.0, 1e-3) << n << " nodes";
    EXPECT_NEAR(t1 / (0.25 * std::exp(0.75)), 1.0, 1e-3) << n << " nodes";
  }
}

// Lipschitz integrals, the kernels of a source at height a over free space:
//   integral e^(-a lambda) J0(lambda r) d lambda = 1 / sqrt(a^2 + r^2)
//   integral e^(-a lambda) J1(lambda r) d lambda = (1 - a / sqrt(a^2 + r^2)) / r
// over offsets 1 m to 1 km and heights 0.1 m to 100 m, time-domain cut.
// The tolerances are what the weights reach (measured worst cases: J0 1.2e-5,
// 6.3e-7, 3.5e-7; J1 1.6e-4, 1.5e-5, 5.8e-9 for 100, 120, 180 nodes), with a
// small margin.
TEST_F(HankelWeights, ReproduceLipschitzIntegrals) {
  struct Case {
    int nodes;
    double tolJ0;
    double tolJ1;
  };
  const Case cases[] = {{100, 2e-5, 2.5e-4}, {120, 1e-6, 2.5e-5}, {180, 6e-7, 1e-8}};
  arofdoubleM offsets;
  for (int i = 0; i <= 12; ++i) offsets.push_back(std::pow(10.0, i / 4.0));  // 1 m .. 1 km
  TimeDomain = true;
  for (const Case& c : cases) {
    arofdoubleM nodes;
    ararofdoubleM w0, w1;
    HankelTransformWeights(0, c.nodes, c.nodes, kMinNode, kMaxNode, offsets, nodes, w0);
    HankelTransformWeights(1, c.nodes, c.nodes, kMinNode, kMaxNode, offsets, nodes, w1);
    for (double a : {0.1, 1.0, 10.0, 100.0}) {
      auto kernel = [a](double l) { return std::exp(-a * l); };
      for (size_t r = 0; r < offsets.size(); ++r) {
        const double rho = offsets[r];
        const double exact0 = 1.0 / std::hypot(a, rho);
        const double exact1 = (1.0 - a / std::hypot(a, rho)) / rho;
        EXPECT_NEAR(WeightedSum(w0[r], nodes, kernel) / exact0, 1.0, c.tolJ0)
            << c.nodes << " nodes, a " << a << ", r " << rho;
        EXPECT_NEAR(WeightedSum(w1[r], nodes, kernel) / exact1, 1.0, c.tolJ1)
            << c.nodes << " nodes, a " << a << ", r " << rho;
      }
    }
  }
}

// The order-0 pseudo-inverse is cut at 1e-10 in time-domain mode and at 1e-12
// otherwise; that makes the cache visible: a cached inverse keeps the cut it
// was built with until it is cleared or the node count changes.
TEST_F(HankelWeights, CachedPseudoInverseServesOnlyTheFitItWasMadeFor) {
  // Every call must give what a call on an empty cache gives: the cached
  // pseudo-inverse may not leak the time-domain cut into a frequency-domain
  // fit, nor one node count or node span into another.
  const arofdoubleM offsets{3.0, 30.0};
  arofdoubleM nodes;
  auto fresh = [&](bool timeDomain, int n, long double max) {
    ClearHankelBasisCache();
    TimeDomain = timeDomain;
    ararofdoubleM w;
    HankelTransformWeights(0, n, n, kMinNode, max, offsets, nodes, w);
    return w;
  };
  const ararofdoubleM timeCut = fresh(true, 100, kMaxNode), frequencyCut = fresh(false, 100, kMaxNode),
                      otherSize = fresh(true, 120, kMaxNode), otherSpan = fresh(true, 100, kMaxNode * 100);
  EXPECT_NE(frequencyCut, timeCut);
  EXPECT_NE(otherSpan, timeCut);

  ClearHankelBasisCache();
  struct Step {
    bool timeDomain;
    int n;
    long double max;
    const ararofdoubleM* expected;
  } steps[] = {
      {true, 100, kMaxNode, &timeCut},       {false, 100, kMaxNode, &frequencyCut},
      {true, 100, kMaxNode, &timeCut},       {true, 120, kMaxNode, &otherSize},
      {true, 100, kMaxNode * 100, &otherSpan}, {true, 100, kMaxNode, &timeCut},
  };
  for (const Step& s : steps) {
    TimeDomain = s.timeDomain;
    ararofdoubleM w;
    HankelTransformWeights(0, s.n, s.n, kMinNode, s.max, offsets, nodes, w);
    EXPECT_EQ(w, *s.expected) << s.timeDomain << " " << s.n << " " << static_cast<double>(s.max);
  }
}

TEST_F(HankelWeights, InvalidNodeRangeGivesEmptyWeights) {
  arofdoubleM nodes{1.0};
  ararofdoubleM weights;
  HankelTransformWeights(0, 1, 1, 1.0L, 10.0L, {1.0}, nodes, weights);
  EXPECT_TRUE(nodes.empty());
  ASSERT_EQ(weights.size(), 1u);
  EXPECT_TRUE(weights[0].empty());
  HankelTransformWeights(1, 10, 10, 0.0L, 10.0L, {1.0}, nodes, weights);
  EXPECT_TRUE(nodes.empty());
}

// Cosine: F = e^(-omega/a) has the transform -(2/pi) (1/a) / ((1/a)^2 + t^2).
// Sine: F = a omega / (omega^2 + a^2), a relaxation, has +(2/pi) (pi/2) a e^(-a t).
// Measured worst cases 1.1e-4 (cosine) and 3.8e-4 (sine, a t >= 0.01).
TEST(FourierWeights, ReproduceCosineAndSinePairs) {
  struct Case {
    double t;
    double a;
  };
  const Case cases[] = {{1e-6, 1e3}, {1e-5, 1e4}, {1e-5, 1e5}, {1e-4, 1e3},
                        {1e-4, 1e4}, {1e-3, 1e2}, {1e-3, 1e3}, {1e-2, 1e2}};
  arofdoubleM freqs, wc, ws;
  for (const Case& c : cases) {
    FourierTransformWeights(100, 100, freqs, 1e-9L, 1e9L, c.t, false, wc);
    FourierTransformWeights(100, 100, freqs, 1e-9L, 1e9L, c.t, true, ws);
    ASSERT_EQ(freqs.size(), 100u);
    const double b = 1.0 / c.a;
    const double cosine = WeightedSum(wc, freqs, [&](double w) { return std::exp(-w * b); });
    const double sine = WeightedSum(ws, freqs, [&](double w) { return c.a * w / (w * w + c.a * c.a); });
    EXPECT_NEAR(cosine / (-2.0 / std::numbers::pi * b / (b * b + c.t * c.t)), 1.0, 2e-4) << c.t << " " << c.a;
    EXPECT_NEAR(sine / (c.a * std::exp(-c.a * c.t)), 1.0, 1e-3) << c.t << " " << c.a;
  }
}

TEST(FourierWeights, LaterCallsKeepTheFirstFrequencies) {
  arofdoubleM first, later, weights;
  FourierTransformWeights(100, 100, first, 1e-9L, 1e9L, 1e-3, true, weights);
  ASSERT_EQ(first.size(), 100u);
  EXPECT_NEAR(first.front(), 1e-9, 1e-22);
  EXPECT_NEAR(first.back(), 1e9, 1e-4);
  FourierTransformWeights(20, 20, later, 1.0L, 10.0L, 1e-3, false, weights);
  EXPECT_EQ(later, first);
  EXPECT_EQ(weights.size(), first.size());
}

TEST(PseudoInverseExtended, InvertsRegularAndDropsSmallSingularValues) {
  const araroffloatM a{{1.0L, 2.0L}, {3.0L, 4.0L}};
  const araroffloatM r = PseudoInverseExtended(a, 1e-12);
  const long double expected[2][2] = {{-2.0L, 1.0L}, {1.5L, -0.5L}};
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) EXPECT_NEAR(static_cast<double>(r[i][j]), double(expected[i][j]), 1e-15);

  // diag(1, 1e-13): the second value falls below the cut and is dropped.
  const araroffloatM nearlySingular{{1.0L, 0.0L}, {0.0L, 1e-13L}};
  const araroffloatM p = PseudoInverseExtended(nearlySingular, 1e-12);
  EXPECT_NEAR(static_cast<double>(p[0][0]), 1.0, 1e-18);
  EXPECT_EQ(p[1][1], 0.0L);
  // A zero matrix gives a zero pseudo-inverse.
  const araroffloatM zero = PseudoInverseExtended({{0.0L, 0.0L}, {0.0L, 0.0L}}, 1e-12);
  for (const auto& row : zero)
    for (long double x : row) EXPECT_EQ(x, 0.0L);
}

// Several threads asking at once for fits nobody made yet: each fit is made
// once and every thread gets the same weights.
TEST_F(HankelWeights, ThreadsShareTheCachedInverses) {
  TimeDomain = false;
  const arofdoubleM offsets{3.0, 30.0};
  std::vector<ararofdoubleM> got(8);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      const int n = t % 2 == 0 ? 41 : 61;
      arofdoubleM nodes;
      HankelTransformWeights(t % 2, n, n, kMinNode, kMaxNode, offsets, nodes, got[t]);
    });
  for (auto& th : threads) th.join();
  ASSERT_EQ(got[0].size(), 2u);
  EXPECT_EQ(got[0][0].size(), 41u);
  for (int t = 2; t < 8; ++t) EXPECT_EQ(got[t], got[t % 2]) << t;
}

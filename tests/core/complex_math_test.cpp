/*
 * Checks complex arithmetic and elementary functions against hand-worked values, including
 * arguments on branch cuts, at zero and near the ends of the double range. The tests share no
 * state, so their order does not matter. Several expectations pin conventions that differ from
 * usual mathematics, such as 0/0 giving 1 and the logarithm of a negative real being real.
 */
#include "core/complex_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;

TEST(ComplexMath, ArgBranchCut) {
  // The sign of a tiny imaginary part picks the side of the cut: 1e-300 beside -1 vanishes in
  // rounding, leaving pi or -pi. Zero yields MissingValue, where atan2 would give 0.
  const struct {
    Complex z;
    double expected;
  } cases[] = {
      {{-1, 0}, kPi},
      {{0, -2}, -kPi / 2},
      {{0, 2}, kPi / 2},
      {{0, 0}, MissingValue},
      {{3, 0}, 0},
      {{-1, 1e-300}, kPi},
      {{-1, -1e-300}, -kPi},
      {{-1, 1}, 3 * kPi / 4},
      {{-1, -1}, -3 * kPi / 4},
      {{1, -1}, -kPi / 4},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(ComplexArg(c.z), c.expected) << c.z.Re << " " << c.z.Im;
}

TEST(ComplexMath, DivisionOfEqualOperandsIsExactlyOne) {
  EXPECT_EQ(ComplexDiv({2, 3}, {2, 3}), (Complex{1, 0}));
  // Plain division would give NaN here, so equal operands need an answer that does not come from
  // dividing.
  EXPECT_EQ(ComplexDiv({0, 0}, {0, 0}), (Complex{1, 0}));
  EXPECT_EQ(ComplexDiv({1, 0}, {0, 1}), (Complex{0, -1}));
  const Complex q = ComplexDiv({7, -4}, {2, 3});  // (7 - 4i) / (2 + 3i) = (2 - 29i) / 13
  EXPECT_DOUBLE_EQ(q.Re, 2.0 / 13);
  EXPECT_DOUBLE_EQ(q.Im, -29.0 / 13);
}

TEST(ComplexMath, DivisionSurvivesExtremeMagnitudes) {
  // |b|^2 lies outside the double range in both cases; the quotient does not.
  const Complex big = ComplexDiv({3e200, 4e200}, {1e200, 1e200});
  EXPECT_DOUBLE_EQ(big.Re, 3.5);
  EXPECT_DOUBLE_EQ(big.Im, 0.5);
  // 1e-160 squared is about 1e-320, a subnormal with some three digits left, too coarse to divide
  // by.
  const Complex tiny = ComplexInverse({1e-160, 0});
  EXPECT_DOUBLE_EQ(tiny.Re, 1e160);
  const Complex r = RealDivComplex(2, {0, 1e-200});
  EXPECT_DOUBLE_EQ(r.Im, -2e200);
}

TEST(ComplexMath, MixedOperations) {
  const Complex a{1.5, -2}, b{-0.5, 4};
  EXPECT_EQ(ComplexAdd(a, b), (Complex{1, 2}));
  EXPECT_EQ(ComplexSub(a, b), (Complex{2, -6}));
  EXPECT_EQ(ComplexMul(a, b), (Complex{1.5 * -0.5 + 8, -2 * -0.5 + 1.5 * 4}));
  EXPECT_EQ(RealMinusComplex(1, a), (Complex{-0.5, 2}));
  EXPECT_EQ(ComplexMinusReal(a, 1), (Complex{0.5, -2}));
  EXPECT_EQ(RealPlusComplex(1, a), (Complex{2.5, -2}));
  EXPECT_EQ(ComplexTimesReal(a, 2), (Complex{3, -4}));
  EXPECT_EQ(ComplexDivReal(a, 2), (Complex{0.75, -1}));
  // Only the imaginary part of the first operand counts; the 99 must not reach the result.
  EXPECT_EQ(ImagDivComplex({99, 2}, {0, 1}), (Complex{2, 0}));  // 2i / i
  EXPECT_EQ(ComplexConj(a), (Complex{1.5, 2}));
  EXPECT_EQ(ComplexNeg(a), (Complex{-1.5, 2}));
  EXPECT_DOUBLE_EQ(ComplexAbs({3, 4}), 5);
  EXPECT_DOUBLE_EQ(ComplexAbs({3e200, 4e200}), 5e200);  // no overflow of the squares
  EXPECT_EQ(SignOf(0), 1);
  EXPECT_EQ(SignOf(-1e-300), -1);
}

TEST(ComplexMath, ExpIsClamped) {
  // The real part is held to -500..500, since exp(1000) would overflow to infinity.
  EXPECT_DOUBLE_EQ(ComplexExp({1000, 0}).Re, std::exp(500.0));
  EXPECT_DOUBLE_EQ(ComplexExp({-1000, 0}).Re, std::exp(-500.0));
  const Complex e = ComplexExp({0, kPi / 2});
  EXPECT_NEAR(e.Re, 0, 1e-16);
  EXPECT_DOUBLE_EQ(e.Im, 1);
}

TEST(ComplexMath, LogarithmOfNegativeRealIsReal) {
  const Complex l = ComplexLn({-4, 0});
  EXPECT_DOUBLE_EQ(l.Re, std::log(4.0));
  EXPECT_EQ(l.Im, 0);
  const Complex li = ComplexLn({0, -1});
  EXPECT_DOUBLE_EQ(li.Im, -kPi / 2);
}

TEST(ComplexMath, RootsAndPowers) {
  // The phase of a negative real is dropped, as in ComplexLn: exp(ln(4) / 2) = 2, while
  // ComplexSqrt gives 2i.
  const Complex viaPower = ComplexSqrtViaPower({-4, 0});
  EXPECT_DOUBLE_EQ(viaPower.Re, 2);
  EXPECT_EQ(viaPower.Im, 0);
  EXPECT_EQ(ComplexSqrt({-4, 0}), (Complex{0, 2}));
  EXPECT_EQ(ComplexSqrt({-4, -0.0}), (Complex{0, 2}));  // a negative zero is not below zero
  EXPECT_EQ(ComplexSqrt({0, 0}), (Complex{0, 0}));
  EXPECT_EQ(ComplexSqrtViaPower({0, 0}), (Complex{0, 0}));
  EXPECT_EQ(ComplexSqr({3, 3}), (Complex{0, 18}));
  EXPECT_EQ(ComplexSqr({1, 2}), (Complex{-3, 4}));
  EXPECT_EQ(ComplexPower({0, 0}, {2.5, -1}), (Complex{0, 0}));
  EXPECT_EQ(ComplexPowerReal({0, 0}, 3), (Complex{0, 0}));
  const Complex cube = ComplexPowerReal({1, 1}, 3);  // (1 + i)^3 = -2 + 2i
  EXPECT_NEAR(cube.Re, -2, 1e-14);
  EXPECT_NEAR(cube.Im, 2, 1e-14);
  // The degree comes first: this is the cube root of 8.
  const Complex root = ComplexRoot({3, 0}, {8, 0});
  EXPECT_NEAR(root.Re, 2, 1e-14);
}

TEST(ComplexMath, SqrtMatchesPrincipalBranchWithoutCancellation) {
  const Complex cases[] = {{1e-20, 1}, {-1, 1e-20},    {-1, -1e-20}, {3, -4},
                           {-3, 4},    {1e300, 1e300}, {-5, -12}};
  for (const Complex& z : cases) {
    const Complex r = ComplexSqrt(z);
    const Complex back = ComplexMul(r, r);
    // The tolerance scales with |z| because a small real part, such as 1e-20 beside 1, comes back
    // as the difference of two nearly equal squares.
    EXPECT_NEAR(back.Re, z.Re, 1e-15 * ComplexAbs(z)) << z.Re << " " << z.Im;
    EXPECT_NEAR(back.Im, z.Im, 1e-15 * ComplexAbs(z)) << z.Re << " " << z.Im;
    // Squaring cannot tell r from -r, so the branch needs its own check.
    EXPECT_GE(r.Re, 0);
  }
  // The tiny imaginary part survives: sqrt(-1 + 2e-20 i) = 1e-20 + i.
  EXPECT_DOUBLE_EQ(ComplexSqrt({-1, 2e-20}).Re, 1e-20);
}

TEST(ComplexMath, TanhSaturatesForLargeArguments) {
  const struct {
    Complex z;
    Complex expected;
  } cases[] = {
      {{1000, 0}, {1, 0}}, {{-1000, 0}, {-1, 0}}, {{300, 1}, {1, 0}}, {{200, 0}, {1, 0}}, {{0, 0}, {0, 0}},
  };
  for (const auto& c : cases) {
    const Complex t = ComplexTanh(c.z);
    EXPECT_DOUBLE_EQ(t.Re, c.expected.Re) << c.z.Re;
    // At 300 + i the exact imaginary part, sin(2) / (cosh(600) + cos(2)), is about 5e-261 and
    // would fail this bound; the saturated result has to drop it.
    EXPECT_NEAR(t.Im, c.expected.Im, 1e-300) << c.z.Re;
  }
  const Complex t = ComplexTanh({0.5, 0.25});
  const double den = std::cosh(1.0) + std::cos(0.5);
  EXPECT_NEAR(t.Re, std::sinh(1.0) / den, 1e-15);
  EXPECT_NEAR(t.Im, std::sin(0.5) / den, 1e-15);
}

}  // namespace

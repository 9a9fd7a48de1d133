/*
 * Checks linear and cubic-spline interpolation, three-point smoothing, a signed logarithm and the
 * Akima spline wrappers against values worked out by hand or from known functions. The splines
 * work in two steps: a build call fills coefficients or an AkimaSpline object, and the value and
 * slope calls then read them. CubicSplineValue needs the same abscissas and ordinates again beside
 * the coefficients. Most expected values come from inputs that a method must reproduce, such as
 * lines, parabolas and cubics.
 */
#include "core/interpolation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

TEST(LinearInterpolation, TablesPointsAndResampling) {
  const arofdoubleM xs{1.0, 2.0, 4.0};
  const arofdoubleM ys{10.0, 20.0, 40.0};
  const arofcomplexM points{{1.0, 10.0}, {2.0, 20.0}, {4.0, 40.0}};
  struct Case {
    double x;
    double y;
  };
  // The outer cases fix the behaviour beyond the table: 0.0 and 9.0 take the nearest end value, 10
  // and 40, and are not extrapolated.
  const Case cases[] = {{0.0, 10.0}, {1.0, 10.0}, {1.5, 15.0}, {2.0, 20.0}, {3.0, 30.0}, {9.0, 40.0}};
  arofdoubleM newXs;
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(InterpolateTable(xs, ys, c.x), c.y) << c.x;
    EXPECT_DOUBLE_EQ(InterpolatePoints(points, c.x), c.y) << c.x;
    newXs.push_back(c.x);
  }
  arofdoubleM resampled;
  ResampleLinear(newXs, xs, ys, resampled);
  ASSERT_EQ(resampled.size(), newXs.size());
  for (size_t k = 0; k < newXs.size(); ++k) EXPECT_DOUBLE_EQ(resampled[k], cases[k].y);

  // An empty table yields 0 and a single point yields its own value at any x. Resampling from an
  // empty table still writes one zero per new abscissa, replacing the six values left from above.
  EXPECT_EQ(InterpolateTable({}, {}, 3.0), 0.0);
  EXPECT_EQ(InterpolateTable({5.0}, {7.0}, -3.0), 7.0);
  ResampleLinear({1.0, 2.0}, {}, {}, resampled);
  EXPECT_EQ(resampled, (arofdoubleM{0.0, 0.0}));
}

TEST(LinearInterpolation, SpecialSegments) {
  // Equal ordinates must come back exactly, even far outside the segment, hence EXPECT_EQ. On a
  // segment of zero width, x lying on it gives the second ordinate, 3.
  EXPECT_EQ(LinearInterpolate(123.0, 0.0, 1.0, 5.0, 5.0), 5.0);
  EXPECT_EQ(LinearInterpolate(2.0, 2.0, 2.0, 1.0, 3.0), 3.0);
  // A vertical segment reached away from it: a finite value, not inf/NaN.
  EXPECT_EQ(LinearInterpolate(5.0, 2.0, 2.0, 1.0, 3.0), 2.0);
  // A step in a table (two equal abscissas) resolves to the step's upper value.
  EXPECT_EQ(InterpolateTable({0.0, 1.0, 1.0, 2.0}, {0.0, 0.0, 1.0, 1.0}, 1.0), 0.0);
  // At 1.5 the enclosing segment runs from (1, 1) to (2, 1), so the lower side of the step no
  // longer contributes.
  EXPECT_EQ(InterpolateTable({0.0, 1.0, 1.0, 2.0}, {0.0, 0.0, 1.0, 1.0}, 1.5), 1.0);
}

TEST(CubicSpline, ParabolaThroughThreePoints) {
  arofdoubleM b, c, d;
  // For y = x^2 the coefficients at each point are the slope 2x, a quadratic term 1 and a cubic
  // term 0. The last point gets coefficients too, which evaluation beyond the table can use.
  CubicSplineCoeffs({0.0, 1.0, 2.0}, {0.0, 1.0, 4.0}, b, c, d);
  const double eb[] = {0.0, 2.0, 4.0};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(b[i], eb[i], 1e-14);
    EXPECT_NEAR(c[i], 1.0, 1e-14);
    EXPECT_NEAR(d[i], 0.0, 1e-14);
  }
}

// The end conditions reproduce any cubic, on irregular abscissas and beyond the table.
TEST(CubicSpline, ReproducesACubicInsideAndOutside) {
  auto cubic = [](double x) { return 0.5 * x * x * x - 2.0 * x * x + x - 3.0; };
  const arofdoubleM xs{0.0, 0.5, 1.7, 2.0, 3.1, 4.0};
  arofdoubleM ys;
  for (double x : xs) ys.push_back(cubic(x));
  const arofdoubleM probes{-1.0, 0.0, 0.25, 1.7, 2.5, 3.9, 4.0, 5.0};
  arofdoubleM values;
  ResampleCubicSpline(probes, xs, ys, values);
  for (size_t k = 0; k < probes.size(); ++k) EXPECT_NEAR(values[k], cubic(probes[k]), 1e-11) << probes[k];

  arofdoubleM b, c, d;
  const arofdoubleM x5{0.0, 1.0, 2.0, 3.0, 4.0};
  const arofdoubleM y5{0.0, 1.0, 8.0, 27.0, 64.0};
  // With y = x^3 the values at 5, -1 and 2.5 are 125, -1 and 15.625; the first two lie outside the
  // table and test both end pieces.
  CubicSplineCoeffs(x5, y5, b, c, d);
  EXPECT_NEAR(CubicSplineValue(x5, y5, b, c, d, 5.0), 125.0, 1e-11);
  EXPECT_NEAR(CubicSplineValue(x5, y5, b, c, d, -1.0), -1.0, 1e-11);
  EXPECT_NEAR(CubicSplineValue(x5, y5, b, c, d, 2.5), 15.625, 1e-12);
}

TEST(CubicSpline, TwoPointsAreALineAndFewerGiveEmptyCoefficients) {
  arofdoubleM b, c, d;
  // The slope is (6 - 2) / (3 - 1) = 2 at both points, so x = 0 extrapolates to 2 + 2 * (0 - 1) =
  // 0.
  CubicSplineCoeffs({1.0, 3.0}, {2.0, 6.0}, b, c, d);
  EXPECT_EQ(b, (arofdoubleM{2.0, 2.0}));
  EXPECT_EQ(c, (arofdoubleM{0.0, 0.0}));
  EXPECT_DOUBLE_EQ(CubicSplineValue({1.0, 3.0}, {2.0, 6.0}, b, c, d, 0.0), 0.0);
  // One point still gets one coefficient entry; only empty input leaves the array empty. Reusing b
  // also shows that old contents are resized away.
  CubicSplineCoeffs({1.0}, {2.0}, b, c, d);
  EXPECT_EQ(b.size(), 1u);
  CubicSplineCoeffs({}, {}, b, c, d);
  EXPECT_TRUE(b.empty());
}

TEST(SmoothThreePoint, WeightsCentreAndEnds) {
  // The second argument weights the centre: an inner value is (left + w * centre + right) / (w +
  // 2), an end value (w * end + neighbour) / (w + 1). With w = 1, the first is (0 + 3) / 2 = 1.5
  // and the second (0 + 3 + 0) / 3 = 1.
  EXPECT_EQ(SmoothThreePoint({0.0, 3.0, 0.0, 3.0}, 1), (arofdoubleM{1.5, 1.0, 2.0, 1.5}));
  // Three values come back unchanged; the end formula would have given 1.5 and 2.5.
  EXPECT_EQ(SmoothThreePoint({1.0, 2.0, 3.0}, 1), (arofdoubleM{1.0, 2.0, 3.0}));
  EXPECT_EQ(SmoothThreePoint({4.0, 0.0, 0.0, 0.0, 8.0}, 2), (arofdoubleM{8.0 / 3, 1.0, 0.0, 2.0, 16.0 / 3}));
}

TEST(SignedLog, RoundTripsAndIsZeroAtZero) {
  // -99 maps to -log10(1 + 99) = -2: the sign is carried over and the added 1 makes zero map to
  // zero.
  EXPECT_DOUBLE_EQ(SignedLog(-99.0, 1.0), -2.0);
  EXPECT_DOUBLE_EQ(SignedLogInverse(-2.0, 1.0), -99.0);
  EXPECT_EQ(SignedLog(0.0, 1.0), 0.0);
  EXPECT_EQ(SignedLogInverse(0.0, 3.0), 0.0);
  // Dividing by x makes the tolerance relative, so -1e-7 and 1e6 are held to the same precision;
  // this needs every x to be non-zero.
  for (double x : {-1e-7, -3.5, 0.2, 1e6})
    EXPECT_NEAR(SignedLogInverse(SignedLog(x, 1e-3), 1e-3) / x, 1.0, 1e-12);
}

TEST(AkimaSpline, FewerThanFivePointsStopWithTheAssertion) {
  AkimaSpline spline;
  const arofdoubleM xs{0.0, 1.0, 2.0, 3.0};
  const arofdoubleM ys{0.0, 1.0, 4.0, 9.0};
  // EXPECT_THROW checks only the type, so the exception is caught by hand to compare its message.
  try {
    BuildAkimaSpline(xs, ys, 4, spline);
    FAIL() << "no assertion for four points";
  } catch (const alglib::ap_error& e) {
    EXPECT_EQ(e.msg, std::string("BuildAkimaSpline: N<5!"));
  }
  // n larger than the arrays hold counts what is there.
  EXPECT_THROW(BuildAkimaSpline(xs, ys, 10, spline), alglib::ap_error);
}

TEST(AkimaSpline, InterpolatesUnsortedPointsAndItsSlopeMatchesTheCubic) {
  // Unsorted input; the caller's arrays stay as they were.
  const arofdoubleM xs{2.0, 0.0, 4.0, 1.0, 3.0, 5.5, 7.0};
  arofdoubleM ys;
  for (double x : xs) ys.push_back(std::sin(x));
  const arofdoubleM xsCopy = xs, ysCopy = ys;
  AkimaSpline spline;
  BuildAkimaSpline(xs, ys, static_cast<int>(xs.size()), spline);
  EXPECT_EQ(xs, xsCopy);
  EXPECT_EQ(ys, ysCopy);
  // Each ordinate must still belong to its own abscissa after the points are put in order.
  for (size_t i = 0; i < xs.size(); ++i) EXPECT_NEAR(SplineTableValue(spline, xs[i]), ys[i], 1e-14);

  // Inside, below the first point and above the last one, the slope is the
  // derivative of the interval's cubic: compare with ALGLIB's own derivative
  // and with a central difference of the values.
  for (double x : {-1.0, 0.0, 0.3, 1.0, 2.5, 4.9, 7.0, 8.5}) {
    double s = 0, ds = 0, d2s = 0;
    alglib::spline1ddiff(spline, x, s, ds, d2s);
    EXPECT_NEAR(SplineTableSlope(spline, x), ds, 1e-12) << x;
    // At a knot the second derivative of an Akima spline can jump, and a central difference would
    // then mix two cubics and miss the tolerance. The knots among the probes are therefore checked
    // only against ALGLIB's derivative.
    if (x != 0.0 && x != 1.0 && x != 7.0) {
      const double h = 1e-6;
      const double central = (SplineTableValue(spline, x + h) - SplineTableValue(spline, x - h)) / (2 * h);
      EXPECT_NEAR(SplineTableSlope(spline, x), central, 1e-7) << x;
    }
  }
}

TEST(AkimaSpline, ReproducesAStraightLineExactly) {
  const arofdoubleM xs{0.0, 1.0, 2.5, 3.0, 4.0};
  const arofdoubleM ys{1.0, 3.0, 6.0, 7.0, 9.0};
  AkimaSpline spline;
  BuildAkimaSpline(xs, ys, 5, spline);
  // The points lie on y = 1 + 2x with uneven spacing, and -2 and 6 check that the line continues
  // past both ends.
  for (double x : {-2.0, 0.7, 2.75, 6.0}) {
    EXPECT_NEAR(SplineTableValue(spline, x), 1.0 + 2.0 * x, 1e-13);
    EXPECT_NEAR(SplineTableSlope(spline, x), 2.0, 1e-13);
  }
}

#include "editors/borehole_drawing.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

carotagedata Curve(double position, int dataIndex, int line, double lo, double hi) {
  carotagedata b;
  b.Kind = 0;
  b.Position = position;
  b.DataIndex = dataIndex;
  b.LineIndex = line;
  b.ValueMin = lo;
  b.ValueMax = hi;
  return b;
}

TEST(CurveValueRange, CommonLimitsSpanTheCurvesOfTheSameKindInView) {
  arcar list = {Curve(100, 1, 0, 10, 20),   // the curve drawn
                Curve(150, 1, -1, 5, 15),   // same data, on every line: counts
                Curve(200, 1, 0, 12, 40),   // counts
                Curve(900, 1, 0, 0, 100),   // outside the view
                Curve(120, 2, 0, 0, 100),   // other data
                Curve(130, 1, 3, 0, 100)};  // other line
  list.push_back(list[2]);
  list.back().Kind = 2;  // a column is no curve
  list.back().ValueMax = 1000;
  const struct {
    int norming;
    double lo, hi;
  } cases[] = {{0, 5, 40}, {1, 5, 40}, {2, 10, 20}};
  for (const auto& c : cases) {
    list[0].Norming = c.norming;
    double lo = 0, hi = 0;
    CurveValueRange(list, 0, 0, 0, 500, lo, hi);
    EXPECT_EQ(lo, c.lo) << c.norming;
    EXPECT_EQ(hi, c.hi) << c.norming;
  }
}

carotagedata Drawn(double angle) {
  carotagedata b = Curve(100, 0, 0, 0, 10);
  b.GraphLeft = 90;
  b.GraphRight = 110;
  b.Angle = angle;
  b.PlotPoints = {{0, 0}, {10, 5}, {20, MissingValue}, {30, 10}};
  return b;
}

TEST(LoggingCurvePoints, AVerticalCurveIsOpen) {
  for (double angle : {0.0, MissingValue}) {
    const arofcomplexM p = LoggingCurvePoints(Drawn(angle), 50, 0, 10);
    // Values 0..10 span the graph's 20 m from its left edge; the missing value is left out.
    EXPECT_EQ(p, (arofcomplexM{{90, 50}, {100, 60}, {110, 80}}));
  }
}

TEST(LoggingCurvePoints, ATiltedCurveIsClosedBackAlongTheAxis) {
  const double a = 30 * M_PI / 180, s = std::sin(a), c = std::cos(a);
  const arofcomplexM p = LoggingCurvePoints(Drawn(30), 50, 0, 10);
  ASSERT_EQ(p.size(), 6u);
  // The point at depth 10, 0 m off the axis, lies on the turned axis.
  EXPECT_NEAR(p[1].Re, 100 - 10 * s, 1e-9);
  EXPECT_NEAR(p[1].Im, 50 + 10 * c, 1e-9);
  // The last value, 10 m to the right of the axis at depth 30.
  EXPECT_NEAR(p[2].Re, 100 + 10 * c - 30 * s, 1e-9);
  EXPECT_NEAR(p[2].Im, 50 + 10 * s + 30 * c, 1e-9);
  // Back along the axis from depth 30 to depth 0, and closed.
  EXPECT_NEAR(p[3].Re, 100 - 30 * s, 1e-9);
  EXPECT_NEAR(p[3].Im, 50 + 30 * c, 1e-9);
  EXPECT_NEAR(p[4].Re, 100, 1e-9);
  EXPECT_NEAR(p[4].Im, 50, 1e-9);
  EXPECT_EQ(p[5], p[0]);
}

TEST(LoggingCurvePoints, EqualValuesLieOnTheAxis) {
  carotagedata b = Drawn(0);
  b.PlotPoints = {{0, 7}, {10, 7}};
  EXPECT_EQ(LoggingCurvePoints(b, 0, 7, 7), (arofcomplexM{{100, 0}, {100, 10}}));
}

}  // namespace

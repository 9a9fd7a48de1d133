#include "chartkit/axis_math.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

TEST(SignedLog, InverseUndoesTransformAndZeroIsFixed) {
  const double scales[] = {1e-4 / 9, 1.0, 1e3};
  const double values[] = {-1e5, -3.2, -1e-7, 0.0, 1e-9, 0.5, 7e3, 2.5e12};
  for (double c : scales) {
    EXPECT_EQ(AxisSignedLog(0, c), 0.0);
    for (double v : values) {
      const double back = AxisSignedLogInverse(AxisSignedLog(v, c), c);
      EXPECT_NEAR(back, v, 1e-9 * std::max(1.0, std::fabs(v))) << "c=" << c << " v=" << v;
      // Odd in sign.
      EXPECT_DOUBLE_EQ(AxisSignedLog(-v, c), -AxisSignedLog(v, c));
    }
  }
  // One unit per decade well above C.
  EXPECT_NEAR(AxisSignedLog(1e6, 1) - AxisSignedLog(1e5, 1), 1.0, 1e-5);
}

TEST(DecadeRound, RoundsToDecadesAndDropsValuesNearZero) {
  struct Case {
    double v;
    int k;
    double c;
    double expected;
  } cases[] = {
      {50, 0, 1, 100},    // log10 50 = 1.7 rounds to 2
      {3, 0, 1, 0},       // rounds to 1, below 6C
      {100, 1, 1, 1000},  // one transformed unit up
      {100, -1, 1, 10},   // one down
      {-2e-2, 0, 1e-4, -1e-2},
      {0, 0, 1, 0},
      {2e-4, 0, 1e-4, 0},  // rounds to 1e-4, below 6C
      {8e-4, 0, 1e-4, 1e-3},
  };
  for (const auto& c : cases) {
    const double r = DecadeRound(c.v, c.k, c.c);
    EXPECT_NEAR(r, c.expected, 1e-12 + 1e-9 * std::fabs(c.expected)) << c.v << " " << c.k << " " << c.c;
  }
}

struct LimitCase {
  const char* name;
  double min, max;
  int decadeShift;
  bool minDecadeOn;
  double minDecade;
  double expMin, expMax, expC, expMinDecade;
};

TEST(SignedLogLimits, ExamplesOfRoundingAndScale) {
  const LimitCase cases[] = {
      // Data -3e-4..2e-2: limits -1e-3 and 1e-1, M = 0.1, e = -1 - 3.
      {"decade shift", -3e-4, 2e-2, 3, false, 0.01, -1e-3, 1e-1, 1e-4 / 9, 0.01},
      // Minimal decade 0 or below becomes M / 100.
      {"min decade from M", -3e-4, 2e-2, 3, true, 0, -1e-3, 1e-1, 1e-3 / 9, 1e-3},
      // Minimal decade above both limits: floor of its logarithm (round would give 0).
      {"min decade above", -3e-4, 2e-2, 3, true, 0.35, -1e-3, 1e-1, 1e-1 / 9, 0.35},
      // Both negative: five decades below the maximum's magnitude.
      {"both negative", -5e-2, -2e-3, 3, false, 0.01, -1e-1, -1e-3, 1e-8 / 9, 0.01},
      {"zero stays", 0, 2e-2, 2, false, 0.01, 0, 1e-1, 1e-3 / 9, 0.01},
  };
  for (const auto& c : cases) {
    AxisLimitRule rule;
    rule.logarithmic = rule.signedLog = rule.roundedLimits = true;
    double mn = c.min, mx = c.max, md = c.minDecade;
    RoundAxisLimits(rule, mn, mx);
    EXPECT_NEAR(mn, c.expMin, 1e-15) << c.name;
    EXPECT_NEAR(mx, c.expMax, 1e-15) << c.name;
    const double scale = SignedLogScaleFor(mn, mx, c.decadeShift, c.minDecadeOn, md);
    EXPECT_NEAR(scale, c.expC, c.expC * 1e-9) << c.name;
    EXPECT_DOUBLE_EQ(md, c.expMinDecade) << c.name;
  }
  double md = 0;
  EXPECT_EQ(SignedLogScaleFor(0, 0, 3, false, md), 1.0);
}

TEST(AxisLimits, LogarithmicAndLinearRounding) {
  AxisLimitRule log;
  log.logarithmic = log.roundedLimits = true;
  double mn = 10.0000000001, mx = 10;  // one decade value (within the tolerance)
  RoundAxisLimits(log, mn, mx);
  EXPECT_DOUBLE_EQ(mn, 1);
  EXPECT_DOUBLE_EQ(mx, 100);
  mn = 3e-3;
  mx = 420;
  RoundAxisLimits(log, mn, mx);
  EXPECT_NEAR(mn, 1e-3, 1e-18);
  EXPECT_DOUBLE_EQ(mx, 1000);

  AxisLimitRule lin;
  lin.roundedLimits = true;
  lin.increment = 2;
  mn = 0.3;
  mx = 9.2;
  RoundAxisLimits(lin, mn, mx);
  EXPECT_DOUBLE_EQ(mn, 0);
  EXPECT_DOUBLE_EQ(mx, 10);
  lin.roundToLabelStep = true;
  mn = mx = 4;
  RoundAxisLimits(lin, mn, mx);
  EXPECT_DOUBLE_EQ(mn, 2);
  EXPECT_DOUBLE_EQ(mx, 6);
  AxisLimitRule step;
  step.roundedLimits = step.roundToLabelStep = true;
  step.lastLabelStep = 0.5;
  mn = 0.7;
  mx = 3.2;
  RoundAxisLimits(step, mn, mx);
  EXPECT_DOUBLE_EQ(mn, 0.5);
  EXPECT_DOUBLE_EQ(mx, 3.5);
}

TEST(AxisMapping, SignedLogZeroHalfwayAndPixelEndsExact) {
  const double c = 1e-4 / 9;
  AxisMapping m;
  m.mode = AxisMapping::SignedLog;
  m.scale = c;
  m.minimum = -c;
  m.maximum = c;
  m.start = 100;
  m.end = 300;
  m.horizontal = false;
  EXPECT_NEAR(m.ValueToPixel(0), 200, 1e-9);
  EXPECT_NEAR(m.ValueToPixel(c), 100, 1e-9);  // vertical: the maximum is at the top
  m.minimum = -1e-3;
  m.maximum = 1e-1;
  EXPECT_EQ(m.PixelToValue(300), -1e-3);
  EXPECT_EQ(m.PixelToValue(100), 1e-1);
  for (double v : {-5e-4, -1e-6, 0.0, 3e-5, 0.07}) EXPECT_NEAR(m.PixelToValue(m.ValueToPixel(v)), v, 1e-12);
  m.inverted = true;
  EXPECT_NEAR(m.ValueToPixel(1e-1), 300, 1e-9);

  AxisMapping lin;  // horizontal linear
  lin.minimum = 0;
  lin.maximum = 10;
  lin.start = 0;
  lin.end = 100;
  EXPECT_DOUBLE_EQ(lin.ValueToPixel(2.5), 25);
  lin.maximum = 0;  // no range: the middle
  EXPECT_DOUBLE_EQ(lin.ValueToPixel(123), 50);
  AxisMapping plainLog;
  plainLog.mode = AxisMapping::Logarithmic;
  plainLog.minimum = 1;
  plainLog.maximum = 100;
  plainLog.start = 0;
  plainLog.end = 200;
  EXPECT_NEAR(plainLog.ValueToPixel(10), 100, 1e-9);
  EXPECT_DOUBLE_EQ(plainLog.ValueToPixel(-5), 0);  // no logarithm: at the low end
}

TEST(AxisLabels, SignedLogLabelsRunThroughZero) {
  AxisMapping m;
  m.mode = AxisMapping::SignedLog;
  m.scale = 1e-4 / 9;
  m.minimum = -1e-3;
  m.maximum = 1e-1;
  const std::vector<double> expected = {-1e-3, -1e-4, 0, 1e-4, 1e-3, 1e-2, 1e-1};
  const auto labels = LogLabelValues(m, 10);
  ASSERT_EQ(labels.size(), expected.size());
  for (size_t i = 0; i < labels.size(); ++i) EXPECT_NEAR(labels[i], expected[i], 1e-15);
  EXPECT_NEAR(SignedLogFirstStep(0.101, 4, m.scale), 1e-2, 1e-15);
}

TEST(AxisLabels, PlainLogLabelsAndMinorTicks) {
  AxisMapping m;
  m.mode = AxisMapping::Logarithmic;
  m.minimum = 1;
  m.maximum = 100;
  const auto labels = LogLabelValues(m, 10);
  ASSERT_EQ(labels.size(), 3u);
  EXPECT_DOUBLE_EQ(labels[1], 10);
  const auto minor = LogMinorTickValues(m, 10, labels);
  ASSERT_EQ(minor.size(), 16u);  // 2..9 and 20..90
  EXPECT_DOUBLE_EQ(minor.front(), 2);
  EXPECT_DOUBLE_EQ(minor.back(), 90);
}

TEST(AxisLabels, LinearStepsWithOffsetAndFactor) {
  EXPECT_DOUBLE_EQ(NiceLinearStep(10, 5), 2);
  EXPECT_DOUBLE_EQ(NiceLinearStep(10, 2), 5);
  EXPECT_DOUBLE_EQ(NiceLinearStep(0.03, 3), 0.01);
  // Displayed (v + 100) * 2 runs 200..220; labels every 5 displayed units.
  const auto v = LinearLabelValues(0, 10, 5, 100, 2);
  ASSERT_EQ(v.size(), 5u);
  EXPECT_DOUBLE_EQ(v[1], 2.5);
  EXPECT_DOUBLE_EQ(v[4], 10);
  EXPECT_TRUE(LinearLabelValues(0, 1, 0, 0, 1).empty());
}

TEST(EqualScale, FinerAxisIsWidenedAboutItsMiddle) {
  double aMin = 0, aMax = 10, bMin = 0, bMax = 10;
  // a: 0.1 units per pixel, b: 0.05: b is widened to 20 units.
  EXPECT_EQ(EqualizeLinearScales(aMin, aMax, 100, bMin, bMax, 200), 2);
  EXPECT_DOUBLE_EQ(bMin, -5);
  EXPECT_DOUBLE_EQ(bMax, 15);
  EXPECT_DOUBLE_EQ(aMax, 10);
  double lMin = 1, lMax = 10, tMin = 1, tMax = 100;
  EXPECT_EQ(EqualizeLogScales(lMin, lMax, 100, tMin, tMax, 100), 1);
  EXPECT_NEAR(std::log10(lMax / lMin), 2, 1e-12);
  EXPECT_NEAR(lMin * lMax, 10, 1e-9);  // about its middle
}

}  // namespace

namespace {

// Label-step search on logarithmic axes, in pixels of a 100-pixel axis.
TEST(LogLabelSearch, PlainLogKeepsEveryKthDecadeThatFits) {
  AxisMapping m;
  m.mode = AxisMapping::Logarithmic;
  m.minimum = 1e-6;
  m.maximum = 1e6;
  m.start = 0;
  m.end = 120;  // 10 pixels per decade
  const std::vector<double> all = LogLabelValues(m, 10);
  ASSERT_EQ(all.size(), 13u);
  EXPECT_EQ(FittingLogLabels(m, all, 5, 12), all);  // every decade fits
  const std::vector<double> kept = FittingLogLabels(m, all, 25, 4);
  ASSERT_EQ(kept.size(), 5u);  // every third decade: 30 pixels apart
  EXPECT_DOUBLE_EQ(kept[1], 1e-3);
  // The minor ticks stay on every decade, whatever the labels keep.
  EXPECT_EQ(LogMinorTickValues(m, 10, all).size(), 12u * 8u);
}

TEST(LogLabelSearch, SignedLogDropsTheSmallMagnitudesFirstAndKeepsZero) {
  AxisMapping m;
  m.mode = AxisMapping::SignedLog;
  m.minimum = -0.1;
  m.maximum = 0.1;
  m.scale = 1e-5 / 9;
  m.start = 0;
  m.end = 100;
  const std::vector<double> all = LogLabelValues(m, 10);
  const std::vector<double> kept = FittingLogLabels(m, all, 15, 6);
  ASSERT_LT(kept.size(), all.size());
  EXPECT_NE(std::find(kept.begin(), kept.end(), 0.0), kept.end());
  EXPECT_NE(std::find(kept.begin(), kept.end(), 0.1), kept.end());
  EXPECT_NE(std::find(kept.begin(), kept.end(), -0.1), kept.end());
  for (size_t i = 1; i < kept.size(); ++i)
    EXPECT_GE(std::fabs(m.ValueToPixel(kept[i]) - m.ValueToPixel(kept[i - 1])), 15) << i;
  // What is dropped lies below the kept magnitudes.
  double smallestKept = 1;
  for (double v : kept)
    if (v != 0) smallestKept = std::min(smallestKept, std::fabs(v));
  for (double v : all) {
    if (std::find(kept.begin(), kept.end(), v) == kept.end()) {
      EXPECT_LT(std::fabs(v), smallestKept);
    }
  }
}

}  // namespace

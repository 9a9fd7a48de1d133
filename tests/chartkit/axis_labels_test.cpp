#include <gtest/gtest.h>
#include <QImage>

#include <algorithm>
#include <cmath>

#include "chartkit/axis_math.h"
#include "chartkit/chart.h"

namespace {

// Rows [top, bottom] of non-white pixels in a column band below the plot.
std::pair<int, int> InkRows(const QImage& img, int x0, int x1, int y0) {
  int top = -1, bottom = -1;
  for (int y = y0; y < img.height(); ++y)
    for (int x = std::max(0, x0); x <= std::min(img.width() - 1, x1); ++x)
      if (img.pixelColor(x, y).rgb() != QColor(Qt::white).rgb()) {
        if (top < 0) top = y;
        bottom = y;
      }
  return {top, bottom};
}

struct LabelChart : ::testing::Test {
  LabelChart() {
    chart.Legend.Visible = false;
    ChartSeries* s = chart.AddSeries(SeriesKind::Line);
    s->AddXY(0, 0);
    s->AddXY(1e6, 1e6);
    chart.LeftAxis().Grid.Visible = false;
    chart.BottomAxis().Grid.Visible = false;
  }
  Chart chart;
};

TEST_F(LabelChart, TurnedLabelsStandAcrossTheAxisAndGrowItsRoom) {
  ChartAxis& bottom = chart.BottomAxis();
  chart.ToImage(QSize(500, 400));
  const int flatBottom = chart.PlotRect().bottom();
  const double v = bottom.LabelValues().at(1);
  const int x = bottom.CalcPosValue(v);
  const int width = QFontMetrics(bottom.LabelsFont.ToQFont()).horizontalAdvance(bottom.LabelText(v));
  ASSERT_GT(width, 20);  // "200,000" and the like
  bottom.LabelsAngle = 90;
  const QImage img = chart.ToImage(QSize(500, 400));
  // The plot gives up about the label length minus one text height.
  EXPECT_LT(chart.PlotRect().bottom(), flatBottom - width / 2);
  // Below the tick, the label's ink runs down about its text length in a narrow column.
  const auto rows = InkRows(img, x - 3, x + 3, chart.PlotRect().bottom() + bottom.TickLength + 1);
  ASSERT_GE(rows.first, 0);
  EXPECT_GE(rows.second - rows.first, width - 4);
  // Turned labels are spaced by their (narrow) width: more of them fit.
  const size_t turned = bottom.LabelValues().size();
  bottom.LabelsAngle = 0;
  chart.ToImage(QSize(500, 400));
  EXPECT_GE(turned, bottom.LabelValues().size());
}

TEST(ExponentLabels, TextsAreTaggedPowersOfTen) {
  const struct {
    double v;
    const char* format;
    const char* text;
  } cases[] = {
      {1000, "#,##0.###", "10<SUPER>3</SUPER>"},
      {2.5e-4, "#,##0.###", "2.5\u00D710<SUPER>-4</SUPER>"},
      {-1e6, "#,##0.###", "-10<SUPER>6</SUPER>"},
      {9.9996e2, "0.##", "10<SUPER>3</SUPER>"},  // rounds into the next decade
      {3, "0.0", "3"},
      {0, "#,##0.###", "0"},
  };
  for (const auto& c : cases) EXPECT_EQ(ExponentAxisValue(c.v, c.format), QString::fromUtf8(c.text)) << c.v;
}

TEST_F(LabelChart, ExponentLabelsAreDrawnAsPowersAndNarrowTheLabelRoom) {
  ChartAxis& left = chart.LeftAxis();
  chart.ToImage(QSize(500, 400));
  const int plainLeft = chart.PlotRect().left();
  left.LabelsExponent = true;
  const QImage img = chart.ToImage(QSize(500, 400));
  ASSERT_FALSE(left.LabelValues().empty());
  EXPECT_TRUE(left.LabelText(left.LabelValues().back()).contains("<SUPER>"));
  // "10⁶" is narrower than "1000000": the plot moves left.
  EXPECT_LT(chart.PlotRect().left(), plainLeft);
  // The label is drawn: ink left of the axis at its height.
  const int y = left.CalcPosValue(left.LabelValues().back());
  bool ink = false;
  for (int x = 0; x < chart.PlotRect().left() - left.TickLength - 1; ++x)
    for (int dy = -4; dy <= 4; ++dy) ink |= img.pixelColor(x, y + dy).rgb() != QColor(Qt::white).rgb();
  EXPECT_TRUE(ink);
}

TEST_F(LabelChart, AxisOffsetsKeepRoomBeyondTheLimits) {
  ChartAxis& left = chart.LeftAxis();
  ChartAxis& bottom = chart.BottomAxis();
  left.MinimumOffset = 7;
  left.MaximumOffset = 11;
  bottom.MinimumOffset = 5;
  chart.ToImage(QSize(400, 300));
  const QRect plot = chart.PlotRect();
  // The axis line still spans the plot side; the limits lie the offsets inside it.
  EXPECT_EQ(left.IStartPos(), plot.top());
  EXPECT_NEAR(left.IEndPos(), plot.bottom(), 1);
  EXPECT_EQ(left.CalcPosValue(left.Minimum), left.IEndPos() - 7);
  EXPECT_EQ(left.CalcPosValue(left.Maximum), plot.top() + 11);
  EXPECT_EQ(bottom.CalcPosValue(bottom.Minimum), plot.left() + 5);
  // Inverted: the minimum's room moves to the other end.
  left.Inverted = true;
  chart.ToImage(QSize(400, 300));
  EXPECT_EQ(left.CalcPosValue(left.Minimum), chart.PlotRect().top() + 7);
}

TEST(EqualScaleSteps, TheLargerStepIsShared) {
  const struct {
    double a, b, shared;
  } cases[] = {{2, 5, 5}, {0.5, 0.2, 0.5}, {0, 0, 0}, {1e10, 1, 0}, {0, 3, 3}};
  for (const auto& c : cases) EXPECT_EQ(EqualScaleSharedStep(c.a, c.b), c.shared) << c.a << " " << c.b;
}

TEST(EqualScaleSteps, EqualScaleAxesDrawTheSameLabelStep) {
  Chart chart;
  chart.Legend.Visible = false;
  ChartSeries* s = chart.AddSeries(SeriesKind::Point);
  s->AddXY(0, 0);
  s->AddXY(1000, 10);  // wide x range, small y range
  chart.LeftAxis().EqualScale = true;
  chart.BottomAxis().EqualScale = true;
  chart.ToImage(QSize(600, 400));
  const auto& l = chart.LeftAxis().LabelValues();
  const auto& b = chart.BottomAxis().LabelValues();
  ASSERT_GE(l.size(), 2u);
  ASSERT_GE(b.size(), 2u);
  EXPECT_DOUBLE_EQ(l[1] - l[0], b[1] - b[0]);
  EXPECT_DOUBLE_EQ(chart.LeftAxis().LastLabelStep(), chart.BottomAxis().LastLabelStep());
  // The axis' own Increment stays untouched: the shared step is for the drawing only.
  EXPECT_EQ(chart.LeftAxis().Increment, 0);
  // An axis with its own increment keeps it.
  chart.LeftAxis().Increment = 50;
  chart.ToImage(QSize(600, 400));
  EXPECT_DOUBLE_EQ(chart.LeftAxis().LastLabelStep(), 50);
}

}  // namespace

namespace {

// A logarithmic axis over less than two decades still reads as a scale: at
// least two labelled ticks within its limits; over
// wider ranges the labels stay on the decades.
TEST(LogAxisLabels, ShortRangesGetTwoOrMoreLabels) {
  struct Case {
    double lo, hi;
    bool decadesOnly;
  };
  const Case cases[] = {{60, 160, false}, {30, 300, false}, {101, 199, false}, {0.013, 0.09, false},
                        {1, 1e4, true},   {0.5, 2e3, true}};
  for (const Case& c : cases) {
    Chart chart;
    chart.Legend.Visible = false;
    ChartSeries* s = chart.AddSeries(SeriesKind::Line);
    s->AddXY(1, c.lo);
    s->AddXY(2, c.hi);
    ChartAxis& left = chart.LeftAxis();
    left.SetLogarithmic(true);
    left.SetMinMax(c.lo, c.hi);
    chart.ToImage(QSize(500, 400));
    const std::vector<double>& v = left.LabelValues();
    EXPECT_GE(v.size(), 2u) << c.lo << ".." << c.hi;
    for (double x : v) {
      EXPECT_GE(x, c.lo * (1 - 1e-12)) << c.lo << ".." << c.hi;
      EXPECT_LE(x, c.hi * (1 + 1e-12)) << c.lo << ".." << c.hi;
      const double mantissa = x / std::pow(10.0, std::floor(std::log10(x) + 1e-12));
      if (c.decadesOnly) {
        EXPECT_NEAR(mantissa, 1, 1e-9) << x;
      }
    }
  }
}

}  // namespace

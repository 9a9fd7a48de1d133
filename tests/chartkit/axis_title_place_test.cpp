#include <gtest/gtest.h>
#include <QImage>
#include <QPainter>

#include "chartkit/chart.h"

namespace {

// A chart as the station and profile windows set theirs up: unrotated axis
// titles at plot corners, a chart title and (optionally) a legend that runs
// down beside the plot.
struct CornerCase {
  const char* name;
  int leftCorner, bottomCorner;
  bool logX;
  bool legend;
  QSize size;
};

class CornerTitles : public ::testing::TestWithParam<CornerCase> {};

TEST_P(CornerTitles, StayClearOfTickLabelsTheChartTitleAndTheLegend) {
  const CornerCase c = GetParam();
  Chart chart;
  chart.Title.Visible = true;
  chart.Title.Text = "0/0";
  chart.Legend.Visible = c.legend;
  ChartSeries* s = chart.AddSeries(SeriesKind::Line);
  s->Title = "Measured curve";
  ChartSeries* t = chart.AddSeries(SeriesKind::Line);
  t->Title = "Model curve";
  for (int i = 0; i <= 20; ++i) {
    const double x = c.logX ? std::pow(10.0, -5 + 0.2 * i) : 17.5 * i;
    s->AddXY(x, 3.0 * i - 10);
    t->AddXY(x, 2.0 * i);
  }
  ChartAxis& l = chart.LeftAxis();
  ChartAxis& b = chart.BottomAxis();
  if (c.logX) b.SetLogarithmic(true);
  l.TitleCaption = "U·10<sup>6</sup>";
  b.TitleCaption = c.logX ? "t, s" : "x, m";
  l.TitleCorner = b.TitleCorner = true;
  l.TitlePosition = c.leftCorner;
  b.TitlePosition = c.bottomCorner;
  QImage img(c.size, QImage::Format_ARGB32);
  img.fill(Qt::white);
  QPainter painter(&img);
  chart.Draw(painter, img.rect());
  painter.end();

  std::vector<QRect> labels = chart.AxisLabelRects(l);
  const std::vector<QRect> bottom = chart.AxisLabelRects(b);
  labels.insert(labels.end(), bottom.begin(), bottom.end());
  ASSERT_GE(labels.size(), 4u);
  for (const ChartAxis* a : {&l, &b}) {
    const QRect title = chart.AxisTitleRect(*a);
    ASSERT_FALSE(title.isNull()) << a->TitleCaption.toStdString();
    EXPECT_TRUE(img.rect().contains(title)) << a->TitleCaption.toStdString();
    for (const QRect& label : labels)
      EXPECT_FALSE(title.intersects(label))
          << a->TitleCaption.toStdString() << " over a tick label at " << label.x() << "," << label.y();
    EXPECT_FALSE(title.intersects(chart.TitleRect())) << a->TitleCaption.toStdString();
    if (c.legend) {
      EXPECT_FALSE(title.intersects(chart.LegendRect())) << a->TitleCaption.toStdString();
    }
  }
  EXPECT_FALSE(chart.AxisTitleRect(l).intersects(chart.AxisTitleRect(b)));
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, CornerTitles,
    ::testing::Values(CornerCase{"ProfileWide", 4, 3, false, true, QSize(1500, 300)},
                      CornerCase{"ProfileNarrow", 4, 3, false, true, QSize(780, 160)},
                      CornerCase{"ProfileTiny", 4, 3, false, false, QSize(300, 90)},
                      CornerCase{"CurvesWide", 1, 4, true, true, QSize(700, 500)},
                      CornerCase{"CurvesNarrow", 1, 4, true, true, QSize(380, 230)},
                      CornerCase{"CurvesTiny", 1, 4, true, false, QSize(220, 140)},
                      CornerCase{"TopRightAndBottomRight", 2, 3, false, true, QSize(500, 260)}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

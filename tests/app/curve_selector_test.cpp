// The curve selector under the mouse: the nearest-point marker with its
// label, and the legend scroll bar of a data point with many readings.
#include <gtest/gtest.h>

#include <QApplication>
#include <cmath>
#include <cstdlib>
#include <string>

#include "app/curve_selector_dialog.h"
#include "chartkit/chart.h"
#include "chartkit/graphics_setup_dialog.h"

namespace {

// n repeated decays t^-2 at four times, curve c lifted by 10 % per step.
CurveSelection Readings(int n) {
  CurveSelection s;
  for (int c = 0; c < n; ++c) {
    SelectorCurve curve;
    curve.Title = "reading " + std::to_string(c + 1);
    curve.X = {1e-4, 2e-4, 4e-4, 8e-4};
    for (double t : curve.X) curve.Y.push_back(1e-8 / (t * t) * (1 + 0.1 * c));
    curve.Used = {1, 1, 1, 1};
    s.Curves.push_back(curve);
  }
  RebuildResultCurve(s);
  return s;
}

class CurveSelectorTest : public ::testing::Test {
 protected:
  void Open(int curves) {
    dialog.resize(900, 600);
    dialog.Load(Readings(curves));
    dialog.show();
    QApplication::processEvents();
    Chart& chart = dialog.ChartView();
    chart.ToImage(chart.size());  // the layout the mouse sees
  }
  QPoint At(double t, double v) {
    Chart& chart = dialog.ChartView();
    return QPoint(chart.BottomAxis().CalcPosValue(t), chart.LeftAxis().CalcPosValue(v));
  }
  Tgxfrm dialog;
};

TEST_F(CurveSelectorTest, MouseMovePutsTheMarkerOnTheNearestPoint) {
  Open(3);
  Chart& chart = dialog.ChartView();
  EXPECT_TRUE(dialog.NearestPointText().isEmpty());
  // Just above the third curve's second point (the curves lie 10 % apart).
  const double v = 1e-8 / (2e-4 * 2e-4) * 1.2;
  const QPoint mouse = At(2e-4, v) + QPoint(3, -2);
  chart.MouseMove(mouse, Qt::NoButton, Qt::NoModifier);
  ASSERT_EQ(chart.NearestSeries(), chart.Series(2));
  EXPECT_EQ(chart.NearestIndex(), 1);
  EXPECT_EQ(dialog.NearestPointText(), "reading 3: t = 0.0002 s, 0.3");
  // The marker and its label are drawn: the picture differs from one
  // without them around the point.
  const QImage marked = chart.ToImage(chart.size());
  chart.NearestPoint.Active = false;
  const QImage plain = chart.ToImage(chart.size());
  chart.NearestPoint.Active = true;
  int changed = 0;
  for (int y = mouse.y() - 40; y < mouse.y() + 40; ++y)
    for (int x = mouse.x() - 20; x < mouse.x() + 200; ++x)
      if (plain.rect().contains(x, y) && plain.pixel(x, y) != marked.pixel(x, y)) ++changed;
  EXPECT_GT(changed, 50);
  if (const char* out = std::getenv("QORV_SCREENSHOT_DIR")) {
    EXPECT_TRUE(dialog.grab().save(QString(out) + "/curve_selector_marker.png"));
  }
  // A curve hidden in the legend takes no marker: the nearest shown point
  // is the second curve's.
  chart.ToggleSeries(*chart.Series(2));
  chart.MouseMove(mouse, Qt::NoButton, Qt::NoModifier);
  ASSERT_NE(chart.NearestSeries(), chart.Series(2));
  ASSERT_NE(chart.NearestSeries(), nullptr);
  EXPECT_EQ(chart.NearestIndex(), 1);
  EXPECT_NEAR(chart.NearestSeries()->YValue(1), 1e-8 / (2e-4 * 2e-4) * 1.1, 1e-9);
  // Leaving the plot removes it.
  chart.MouseMove(QPoint(2, 2), Qt::NoButton, Qt::NoModifier);
  EXPECT_TRUE(dialog.NearestPointText().isEmpty());
}

TEST_F(CurveSelectorTest, LongLegendScrollsAndItsCheckBoxesStayWithTheirCurves) {
  const int n = 80;
  Open(n);
  Chart& chart = dialog.ChartView();
  const int shown = chart.LegendRowsShown();
  ASSERT_LT(shown, n + 1);  // the curves and the result do not fit
  const QRect track = chart.LegendScrollTrack();
  ASSERT_FALSE(track.isNull());
  chart.MousePress(QPoint(track.center().x(), track.bottom() - 1), Qt::LeftButton, Qt::NoModifier);
  chart.MouseRelease(QPoint(track.center().x(), track.bottom() - 1), Qt::LeftButton, Qt::NoModifier);
  chart.ToImage(chart.size());
  ASSERT_EQ(chart.LegendRows().front().series, shown);
  // The first check box now shown belongs to curve `shown`: ticking it off
  // hides that curve, keeps the others and rebuilds the result without it.
  chart.MousePress(chart.LegendRows().front().check.center(), Qt::LeftButton, Qt::NoModifier);
  CurveSelection back;
  dialog.Store(back);
  for (int c = 0; c < n; ++c) EXPECT_EQ(back.Curves[static_cast<size_t>(c)].Shown, c != shown) << c;
  CurveSelection expected = Readings(n);
  expected.Curves[static_cast<size_t>(shown)].Shown = false;
  RebuildResultCurve(expected);
  ASSERT_EQ(back.ResultY.size(), expected.ResultY.size());
  for (size_t k = 0; k < back.ResultY.size(); ++k) EXPECT_DOUBLE_EQ(back.ResultY[k], expected.ResultY[k]);
  // The thumb dragged to the end shows the result's row last.
  const QPoint grab = chart.LegendScrollThumb().center();
  chart.MousePress(grab, Qt::LeftButton, Qt::NoModifier);
  chart.MouseMove(QPoint(grab.x(), track.bottom() + 20), Qt::LeftButton, Qt::NoModifier);
  chart.MouseRelease(QPoint(grab.x(), track.bottom() + 20), Qt::LeftButton, Qt::NoModifier);
  chart.ToImage(chart.size());
  EXPECT_EQ(chart.Series(chart.LegendRows().back().series)->Title, "result");
  if (const char* out = std::getenv("QORV_SCREENSHOT_DIR")) {
    EXPECT_TRUE(dialog.grab().save(QString(out) + "/curve_selector_scrolled_legend.png"));
  }
}

}  // namespace

// The readings and the result are one curve set: "Graphics setup" recolours
// them together and every reading keeps its points (and the result its own).
TEST(CurveSelectorCurveSet, GraphicsSetupKeepsThePointsOfEveryCurve) {
  Tgxfrm dialog;
  dialog.Load(Readings(3));
  Chart& chart = dialog.ChartView();
  ASSERT_EQ(chart.SeriesCount(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(multigraph::Of(chart.Series(i)), &dialog.Curves);
  EXPECT_EQ(chart.Series(3)->Title, "result");
  const int resultPoints = chart.Series(3)->Count();
  ASSERT_GT(resultPoints, 0);

  TsetMG setup(&dialog.Curves);
  setup.LoadFromMultigraph();
  setup.show();
  setup.ComboBox1->setCurrentIndex(1);  // "Constant"
  setup.hide();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(chart.Series(i)->SeriesColor, dialog.Curves.ConstColor);
    EXPECT_EQ(chart.Series(i)->Count(), 4) << i;
    EXPECT_EQ(chart.Series(i)->Title, QString("reading %1").arg(i + 1));
  }
  EXPECT_EQ(chart.Series(3)->Count(), resultPoints);
  // Loading the next data point reuses the set.
  dialog.Load(Readings(5));
  EXPECT_EQ(chart.SeriesCount(), 6);
  EXPECT_EQ(chart.Series(5)->Title, "result");
}

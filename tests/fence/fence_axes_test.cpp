// The box's axes as the axis editor sets them: the labels' value format,
// logarithmic scales (decade labels, the rows placed logarithmically, linear
// where the limits do not allow logarithms) and grid lines on the walls.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "chartkit/axis_editor.h"
#include "chartkit/chart_axis.h"
#include "chartkit/color_button.h"
#include "chartkit/scripted_modal_run.h"
#include "fence/fence_window_fixture.h"
#include "fence/ui/fence_view.h"

namespace {

void ExpectSameValues(const std::vector<double>& got, const std::vector<double>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-9 * std::fabs(want[i]) + 1e-12) << i;
}

// Runs the axis editor of axis i (0 X, 1 Y, 2 Z) through the window's command
// with a script of what the user does in it.
void EditAxis(Tsect3dfrm& window, int i, const std::function<void(AxisEditor&)>& actions) {
  ScriptedModalRun<AxisEditor, void> script([&](AxisEditor& e) { actions(e); });
  window.EditAxis(i);
}

void SetLimits(AxisEditor& e, const QString& lo, const QString& hi) {
  e.minimum->setText(lo);
  e.maximum->setText(hi);
  emit e.minimum->editingFinished();
}

bool Coloured(QRgb c) {
  return std::max({qRed(c), qGreen(c), qBlue(c)}) - std::min({qRed(c), qGreen(c), qBlue(c)}) > 40;
}

int CountColour(const QImage& image, QRgb colour) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) n += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
  return n;
}

bool ColourNear(const QImage& image, QPointF at, QRgb colour) {
  const QPoint p = at.toPoint();
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      const QPoint q(p.x() + dx, p.y() + dy);
      if (image.rect().contains(q) && (image.pixel(q) & 0xFFFFFF) == (colour & 0xFFFFFF)) return true;
    }
  return false;
}

}  // namespace

TEST(FenceBoxScale, LogarithmicOnlyWhenBothLimitsArePositive) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double lo, hi;
    bool asked, logarithmic;
    double v, fraction;
  };
  const Case cases[] = {
      {1, 100, true, true, 10, 0.5},
      {1, 100, true, true, 1000, 1.5},  // beyond the upper limit: further along
      {1, 100, true, true, 0.5, 0.0},   // below the lower limit: at it
      {1, 100, true, true, 0, 0.0},
      {1, 100, true, true, -7, 0.0},
      {1, 100, true, true, nan, 0.0},
      {1, 100, false, false, 50.5, 0.5},
      {0, 100, true, false, 25, 0.25},
      {-200, -100, true, false, -150, 0.5},
      {-10, 10, true, false, 0, 0.5},
      {5, 5, true, false, 6, 1.0},  // no span: a unit one, linear
      {100, 1, true, false, 100, 0.0},
  };
  for (const Case& c : cases) {
    const FenceBoxScale s(c.lo, c.hi, c.asked);
    EXPECT_EQ(s.Logarithmic, c.logarithmic) << c.lo << ".." << c.hi;
    EXPECT_NEAR(s.Fraction(c.v), c.fraction, 1e-12) << c.lo << ".." << c.hi << " at " << c.v;
    EXPECT_NEAR(s.Fraction(s.ValueAt(0.25)), 0.25, 1e-12) << c.lo << ".." << c.hi;
  }
}

TEST(FenceAxisLabels, DecadesOnALogarithmicAxisLinearWhereLogarithmsDoNotApply) {
  FenceScene scene;
  TFenceView view(scene);
  struct Case {
    double lo, hi;
    bool logarithmic;
    double base;
    std::vector<double> labels;
  };
  const Case cases[] = {
      {1, 1e5, true, 10, {1, 10, 100, 1e3, 1e4, 1e5}},
      {3, 3e4, true, 10, {10, 100, 1e3, 1e4}},
      // Thirteen decades: every second one, so that they do not crowd.
      {1e-3, 1e9, true, 10, {1e-3, 0.1, 10, 1e3, 1e5, 1e7, 1e9}},
      {1, 64, true, 2, {1, 2, 4, 8, 16, 32, 64}},
      // Within one decade: the linear labels rather than none.
      {200, 800, true, 10, {200, 400, 600, 800}},
      // Limits that allow no logarithms: linear.
      {0, 100, true, 10, {0, 20, 40, 60, 80, 100}},
      {-50, 50, true, 10, {-40, -20, 0, 20, 40}},
      {1, 1e5, false, 10, {2e4, 4e4, 6e4, 8e4, 1e5}},
  };
  for (const Case& c : cases) {
    view.ZMin = c.lo;
    view.ZMax = c.hi;
    view.AxisStyles[2].Logarithmic = c.logarithmic;
    view.AxisStyles[2].LogBase = c.base;
    SCOPED_TRACE(testing::Message() << c.lo << ".." << c.hi << (c.logarithmic ? " log " : " lin ") << c.base);
    ExpectSameValues(view.AxisLabelValues(2), c.labels);
  }
}

TEST_F(FenceWindowTest, LabelsShowTheAxisValueFormat) {
  TFenceView* view = window_->View();
  ExpectSameValues(view->AxisLabelValues(0), {1000, 1100, 1200, 1300, 1400, 1500});
  struct Case {
    std::string format;
    std::vector<QString> texts;
  };
  const Case cases[] = {
      {"#,##0.###", {"1000", "1100", "1200", "1300", "1400", "1500"}},
      {"0.00", {"1000.00", "1100.00", "1200.00", "1300.00", "1400.00", "1500.00"}},
      {"0.0e0", {"1.0e3", "1.1e3", "1.2e3", "1.3e3", "1.4e3", "1.5e3"}},
  };
  QImage previous;
  for (const Case& c : cases) {
    EditAxis(*window_, 0, [&](AxisEditor& e) { e.ApplyValueFormat(c.format); });
    const std::vector<double> values = view->AxisLabelValues(0);
    ASSERT_EQ(values.size(), c.texts.size());
    for (size_t i = 0; i < values.size(); ++i) EXPECT_EQ(view->AxisLabelText(0, values[i]), c.texts[i]) << c.format;
    // The drawn labels change with the format.
    const QImage frame = view->grabFramebuffer();
    EXPECT_NE(frame, previous) << c.format;
    previous = frame;
  }
  // The label at zero of a linear axis stepped in tenths is "0", not the
  // remainder that adding up the steps leaves.
  EditAxis(*window_, 0, [&](AxisEditor& e) {
    SetLimits(e, "-0.7", "0.7");
    e.increment->setText("0.1");
    emit e.increment->editingFinished();
  });
  const std::vector<double> values = view->AxisLabelValues(0);
  ASSERT_EQ(values.size(), 15u);
  EXPECT_EQ(view->AxisLabelText(0, values[7]), "0");
}

TEST_F(FenceWindowTest, ALogarithmicAxisPlacesRowsAndLabelsAtDecades) {
  TFenceView* view = window_->View();
  const double z = -150.0;  // inside the southern ribbon at x 1250
  EditAxis(*window_, 0, [&](AxisEditor& e) {
    SetLimits(e, "10", "100000");
    e.logarithmic->setChecked(true);
  });
  ASSERT_TRUE(view->AxisScale(0).Logarithmic);
  ExpectSameValues(view->AxisLabelValues(0), {10, 100, 1e3, 1e4, 1e5});
  EXPECT_EQ(view->AxisLabelText(0, 1e5), "100000");
  const double length = view->AxisLengths()[0];
  EXPECT_NEAR(view->ToCanvas(1000.0, 5050.0, z).X, 0.0, 1e-9);
  EXPECT_NEAR(view->ToCanvas(std::pow(10.0, 4.5), 5050.0, z).X, 0.375 * length, 1e-9);
  // The ribbons stand where the logarithmic axis puts their stations: at
  // x 1250 (over half-way along), nothing at x 398 (0.4 of the way).
  QImage frame = view->grabFramebuffer();
  EXPECT_TRUE(Coloured(frame.pixel(view->ToWindow(1250.0, 5050.0, z).toPoint())));
  EXPECT_FALSE(Coloured(frame.pixel(view->ToWindow(398.0, 5050.0, z).toPoint())));

  // Linear again: the same limits, the rows near the low end.
  EditAxis(*window_, 0, [&](AxisEditor& e) { e.logarithmic->setChecked(false); });
  EXPECT_FALSE(view->AxisScale(0).Logarithmic);
  ExpectSameValues(view->AxisLabelValues(0), {2e4, 4e4, 6e4, 8e4, 1e5});
  EXPECT_NEAR(view->ToCanvas(1000.0, 5050.0, z).X, ((1000.0 - 10.0) / 99990.0 - 0.5) * length, 1e-9);
  frame = view->grabFramebuffer();
  EXPECT_FALSE(Coloured(frame.pixel(view->ToWindow(1250.0 * 40, 5050.0, z).toPoint())));
  EXPECT_TRUE(Coloured(frame.pixel(view->ToWindow(1250.0, 5050.0, z).toPoint())));
}

TEST_F(FenceWindowTest, ALogarithmicAxisWithoutPositiveLimitsStaysLinear) {
  TFenceView* view = window_->View();
  const FenceScene& scene = window_->Scene;
  ASSERT_LT(scene.ZMax, 0.0);  // the rows lie above the datum: Z is negative
  const std::vector<double> linearLabels = view->AxisLabelValues(2);
  const QImage linearFrame = view->grabFramebuffer();
  EditAxis(*window_, 2, [&](AxisEditor& e) { e.logarithmic->setChecked(true); });
  EXPECT_TRUE(window_->AxisSettings(2).Logarithmic());
  EXPECT_FALSE(view->AxisScale(2).Logarithmic);
  EXPECT_EQ(view->AxisLabelValues(2), linearLabels);
  EXPECT_EQ(view->grabFramebuffer(), linearFrame);

  // Limits through zero: linear, every point where a linear axis has it.
  EditAxis(*window_, 2, [&](AxisEditor& e) { SetLimits(e, "-300", "100"); });
  EXPECT_FALSE(view->AxisScale(2).Logarithmic);
  const double length = view->AxisLengths()[2];
  EXPECT_NEAR(view->ToCanvas(1000.0, 5000.0, -100.0).Y, 0.0, 1e-9);

  // Positive limits below rows that lie above them: logarithmic, and the
  // points that no logarithm places lie at the top, not at a coordinate that
  // is not a number.
  EditAxis(*window_, 2, [&](AxisEditor& e) { SetLimits(e, "1", "1000"); });
  ASSERT_TRUE(view->AxisScale(2).Logarithmic);
  for (double zv : {scene.ZMin, scene.ZMax, 0.0}) {
    const float3d c = view->ToCanvas(1200.0, 5000.0, zv);
    EXPECT_TRUE(std::isfinite(c.X) && std::isfinite(c.Y) && std::isfinite(c.Z)) << zv;
    EXPECT_DOUBLE_EQ(c.Y, -0.5 * length) << zv;
  }
  EXPECT_FALSE(view->grabFramebuffer().isNull());
}

TEST_F(FenceWindowTest, GridLinesLieOnTheWallsAtTheLabelsInTheGridPen) {
  TFenceView* view = window_->View();
  const QRgb colour = qRgb(255, 128, 192);
  // X labels every 100 from 600 to 1900: the lines beyond the rows' ends
  // fall on uncovered wall. The grids of Y and Z are switched off.
  for (int i : {1, 2})
    EditAxis(*window_, i, [&](AxisEditor& e) { e.gridVisible->setChecked(false); });
  const int before = CountColour(view->grabFramebuffer(), colour);
  EditAxis(*window_, 0, [&](AxisEditor& e) {
    SetLimits(e, "600", "1900");
    e.increment->setText("100");
    emit e.increment->editingFinished();
    e.gridVisible->setChecked(true);
    e.gridDotted->setChecked(false);
    e.gridColor->SetColor(ChartRgb(255, 128, 192));
    emit e.gridColor->colorPicked(ChartRgb(255, 128, 192));
  });
  ASSERT_EQ(view->AxisLabelValues(0).size(), 14u);
  QImage frame = view->grabFramebuffer();
  const int solid = CountColour(frame, colour);
  EXPECT_GT(solid, before + 100);
  // On the back wall (y at its maximum) and the floor (z at its maximum).
  const double yMid = (view->YMin + view->YMax) / 2, zMid = (view->ZMin + view->ZMax) / 2;
  int found = 0;
  for (double x : {700.0, 800.0, 1700.0, 1800.0}) {
    bool onWall = false;
    for (double f : {0.1, 0.3, 0.5, 0.7, 0.9}) {
      const double z = view->ZMin + f * (view->ZMax - view->ZMin);
      const double y = view->YMin + f * (view->YMax - view->YMin);
      onWall = onWall || ColourNear(frame, view->ToWindow(x, view->YMax, z), colour) ||
               ColourNear(frame, view->ToWindow(x, y, view->ZMax), colour);
    }
    found += onWall;
  }
  EXPECT_GE(found, 3);
  // Not between the labels.
  EXPECT_FALSE(ColourNear(frame, view->ToWindow(750.0, view->YMax, zMid), colour));
  EXPECT_FALSE(ColourNear(frame, view->ToWindow(1750.0, yMid, view->ZMax), colour));

  // Dotted: fewer of its pixels drawn.
  EditAxis(*window_, 0, [&](AxisEditor& e) { e.gridDotted->setChecked(true); });
  const int dotted = CountColour(view->grabFramebuffer(), colour);
  EXPECT_GT(dotted, before);
  EXPECT_LT(dotted, solid * 7 / 10);

  // Switched off: no grid.
  EditAxis(*window_, 0, [&](AxisEditor& e) { e.gridVisible->setChecked(false); });
  EXPECT_EQ(CountColour(view->grabFramebuffer(), colour), before);
  // Nor on a hidden axis.
  window_->AxisSettings(0).Grid.Visible = true;
  window_->AxisSettings(0).Visible = false;
  window_->ApplyAxisScales();
  EXPECT_EQ(CountColour(view->grabFramebuffer(), colour), before);
}

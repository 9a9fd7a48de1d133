// The box's axes as the axis editor sets them: the labels' value format,
// logarithmic scales (decade labels, the rows placed logarithmically, linear
// where the limits do not allow logarithms) and grid lines on the walls.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QSpinBox>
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
  // The editor takes elevations: the box's z runs from -300 to 100.
  EditAxis(*window_, 2, [&](AxisEditor& e) { SetLimits(e, "-100", "300"); });
  EXPECT_FALSE(view->AxisScale(2).Logarithmic);
  const double length = view->AxisLengths()[2];
  EXPECT_NEAR(view->ToCanvas(1000.0, 5000.0, -100.0).Y, 0.0, 1e-9);

  // Positive limits below rows that lie above them: logarithmic, and the
  // points that no logarithm places lie at the top, not at a coordinate that
  // is not a number.
  EditAxis(*window_, 2, [&](AxisEditor& e) { SetLimits(e, "-1000", "-1"); });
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

TEST(FenceBoxScale, InvertedRunsFromTheUpperLimit) {
  struct Case {
    double lo, hi;
    bool logarithmic;
    double v, fraction;
  };
  const Case cases[] = {
      {0, 100, false, 0, 1.0},   {0, 100, false, 100, 0.0}, {0, 100, false, 25, 0.75},
      {1, 100, true, 10, 0.5},   {1, 100, true, 100, 0.0},  {1, 100, true, 0, 1.0},  // no logarithm: at the lower limit
      {-10, 10, true, -5, 0.75},
  };
  for (const Case& c : cases) {
    const FenceBoxScale s(c.lo, c.hi, c.logarithmic, true);
    EXPECT_NEAR(s.Fraction(c.v), c.fraction, 1e-12) << c.lo << ".." << c.hi << " at " << c.v;
    EXPECT_NEAR(s.Fraction(s.ValueAt(0.25)), 0.25, 1e-12) << c.lo << ".." << c.hi;
    EXPECT_NEAR(s.ValueAt(0.0), c.hi, 1e-9 * std::fabs(c.hi)) << c.lo << ".." << c.hi;
  }
}

TEST_F(FenceWindowTest, AnInvertedAxisMirrorsPanelsAndLabels) {
  TFenceView* view = window_->View();
  const double z = -150.0;  // inside the southern ribbon at x 1250
  struct Case {
    int axis;
    double x, y;  // a point of the southern ribbon
  };
  const Case cases[] = {{0, 1250.0, 5050.0}, {1, 1250.0, 5050.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.axis);
    const double lo = c.axis == 0 ? view->XMin : view->YMin, hi = c.axis == 0 ? view->XMax : view->YMax;
    auto mirror = [&](double v) { return lo + hi - v; };
    const std::vector<double> labels = view->AxisLabelValues(c.axis);
    ASSERT_GE(labels.size(), 2u);
    std::vector<QPointF> before;
    for (double v : labels)
      before.push_back(c.axis == 0 ? view->ToWindow(mirror(v), c.y, z) : view->ToWindow(c.x, mirror(v), z));
    const float3d canvasBefore = view->ToCanvas(c.x, c.y, z);
    EditAxis(*window_, c.axis, [](AxisEditor& e) { e.inverted->setChecked(true); });
    ASSERT_TRUE(view->AxisScale(c.axis).Inverted);
    // The labels keep their values; each stands where its mirror stood.
    EXPECT_EQ(view->AxisLabelValues(c.axis), labels);
    for (size_t k = 0; k < labels.size(); ++k) {
      const QPointF now = c.axis == 0 ? view->ToWindow(labels[k], c.y, z) : view->ToWindow(c.x, labels[k], z);
      EXPECT_NEAR(now.x(), before[k].x(), 1e-6) << labels[k];
      EXPECT_NEAR(now.y(), before[k].y(), 1e-6) << labels[k];
    }
    const float3d canvasAfter = view->ToCanvas(c.x, c.y, z);
    if (c.axis == 0) {
      EXPECT_NEAR(canvasAfter.X, -canvasBefore.X, 1e-9);
    } else {
      EXPECT_NEAR(canvasAfter.Z, -canvasBefore.Z, 1e-9);
    }
    // Both ribbons are drawn where the mirrored axis puts them, not hidden
    // behind a wall that came forward with the values.
    const QImage frame = view->grabFramebuffer();
    EXPECT_TRUE(Coloured(frame.pixel(view->ToWindow(c.x, c.y, z).toPoint())));
    EXPECT_TRUE(Coloured(frame.pixel(view->ToWindow(c.x, 5000.0, z).toPoint())));
    EditAxis(*window_, c.axis, [](AxisEditor& e) { e.inverted->setChecked(false); });
    EXPECT_NEAR(view->ToCanvas(c.x, c.y, z).X, canvasBefore.X, 1e-9);
  }
}

TEST_F(FenceWindowTest, DepthsGrowDownwardUntilTheVerticalAxisIsNoLongerInverted) {
  TFenceView* view = window_->View();
  EXPECT_TRUE(window_->AxisSettings(2).Inverted);
  // Canvas y runs down: the deeper point lies lower.
  const double shallow = view->ZMin, deep = view->ZMax;
  EXPECT_LT(view->ToCanvas(1200.0, 5000.0, shallow).Y, view->ToCanvas(1200.0, 5000.0, deep).Y);
  EXPECT_LT(view->ToWindow(1200.0, 5000.0, shallow).y(), view->ToWindow(1200.0, 5000.0, deep).y());
  EditAxis(*window_, 2, [](AxisEditor& e) { e.inverted->setChecked(false); });
  EXPECT_GT(view->ToCanvas(1200.0, 5000.0, shallow).Y, view->ToCanvas(1200.0, 5000.0, deep).Y);
  EXPECT_GT(view->ToWindow(1200.0, 5000.0, shallow).y(), view->ToWindow(1200.0, 5000.0, deep).y());
  // The rows are still drawn in front of the walls.
  const double z = -150.0;
  EXPECT_TRUE(Coloured(view->grabFramebuffer().pixel(view->ToWindow(1250.0, 5050.0, z).toPoint())));
}

TEST_F(FenceWindowTest, RoundedLimitsRoundAsAChartAxisDoes) {
  TFenceView* view = window_->View();
  struct Case {
    QString lo, hi, increment;
    bool logarithmic;
    double wantLo, wantHi;
  };
  const Case cases[] = {
      {"1030", "1470", "100", false, 1000, 1500},
      {"1030", "1470", "200", false, 1000, 1600},
      {"1000", "1500", "100", false, 1000, 1500},  // already round
      {"1030", "1470", "0", false, 1030, 1470},    // no step: a linear axis keeps its limits
      {"3", "30000", "0", true, 1, 1e5},
      {"100", "1000", "0", true, 100, 1000},
      {"2", "5", "0", true, 1, 10},
      // Limits through no logarithm: to signed decades as a chart axis
      // rounds them (the box draws them linearly).
      {"-173", "-12", "50", true, -1000, -10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lo.toStdString() << ".." << c.hi.toStdString() << " step "
                                    << c.increment.toStdString() << (c.logarithmic ? " log" : " lin"));
    EditAxis(*window_, 0, [&](AxisEditor& e) {
      e.roundedLimits->setChecked(false);
      e.logarithmic->setChecked(c.logarithmic);
      e.increment->setText(c.increment);
      emit e.increment->editingFinished();
      SetLimits(e, c.lo, c.hi);
      e.roundedLimits->setChecked(true);
    });
    EXPECT_NEAR(view->XMin, c.wantLo, 1e-9 * std::fabs(c.wantLo) + 1e-9);
    EXPECT_NEAR(view->XMax, c.wantHi, 1e-9 * std::fabs(c.wantHi) + 1e-9);
  }
  // Automatic limits round too: the rows' 1000..1500 to whole decades.
  EditAxis(*window_, 0, [&](AxisEditor& e) {
    e.automatic->setChecked(true);
    e.logarithmic->setChecked(true);
  });
  EXPECT_NEAR(view->XMin, 1000, 1e-9);
  EXPECT_NEAR(view->XMax, 10000, 1e-6);
  // Switched off: the rows' own bounds again.
  EditAxis(*window_, 0, [&](AxisEditor& e) { e.roundedLimits->setChecked(false); });
  EXPECT_NEAR(view->XMin, window_->Scene.XMin, 1e-9);
  EXPECT_NEAR(view->XMax, window_->Scene.XMax, 1e-9);
}

TEST_F(FenceWindowTest, MinorGridLinesLieBetweenTheLabels) {
  TFenceView* view = window_->View();
  const QRgb colour = qRgb(40, 200, 90);
  for (int i : {0, 1, 2})
    EditAxis(*window_, i, [&](AxisEditor& e) { e.gridVisible->setChecked(false); });
  const int before = CountColour(view->grabFramebuffer(), colour);
  ChartAxis& x = window_->AxisSettings(0);
  x.MinorGrid.Color = ChartRgb(40, 200, 90);
  x.MinorGrid.Style = psSolid;
  EditAxis(*window_, 0, [&](AxisEditor& e) {
    SetLimits(e, "600", "1900");
    e.increment->setText("100");
    emit e.increment->editingFinished();
    e.minorTickCount->setValue(1);
    e.minorGridVisible->setChecked(true);
  });
  ExpectSameValues(view->AxisMinorValues(0), {650, 750, 850, 950, 1050, 1150, 1250, 1350, 1450, 1550, 1650, 1750,
                                              1850});
  QImage frame = view->grabFramebuffer();
  EXPECT_GT(CountColour(frame, colour), before + 100);
  // On the back wall halfway between the labels beyond the rows, not at the labels.
  const double zMid = (view->ZMin + view->ZMax) / 2;
  const double back = view->AxisValueAt(1, 1);
  int between = 0;
  for (double xv : {650.0, 750.0, 1750.0, 1850.0}) between += ColourNear(frame, view->ToWindow(xv, back, zMid), colour);
  EXPECT_GE(between, 3);
  EXPECT_FALSE(ColourNear(frame, view->ToWindow(700.0, back, zMid), colour));
  EXPECT_FALSE(ColourNear(frame, view->ToWindow(1800.0, back, zMid), colour));

  // Three minor lines between the labels: more of the pen drawn.
  EditAxis(*window_, 0, [&](AxisEditor& e) { e.minorTickCount->setValue(3); });
  EXPECT_EQ(view->AxisMinorValues(0).size(), 39u);
  EXPECT_GT(CountColour(view->grabFramebuffer(), colour), CountColour(frame, colour));
  // Switched off: none.
  EditAxis(*window_, 0, [&](AxisEditor& e) { e.minorGridVisible->setChecked(false); });
  EXPECT_EQ(CountColour(view->grabFramebuffer(), colour), before);
}

TEST_F(FenceWindowTest, MinorValuesOnALogarithmicAxisFillEveryDecade) {
  TFenceView* view = window_->View();
  EditAxis(*window_, 0, [&](AxisEditor& e) {
    SetLimits(e, "10", "1000");
    e.logarithmic->setChecked(true);
  });
  ExpectSameValues(view->AxisMinorValues(0), {20, 30, 40, 50, 60, 70, 80, 90, 200, 300, 400, 500, 600, 700, 800, 900});
}

TEST_F(FenceWindowTest, TicksTakeTheirLengthsAndPens) {
  TFenceView* view = window_->View();
  ChartAxis& x = window_->AxisSettings(0);
  x.Ticks.Color = ChartRgb(230, 20, 20);
  x.MinorTicks.Color = ChartRgb(20, 20, 230);
  x.Labels = false;
  x.TitleVisible = false;
  struct Case {
    int length, minorLength;
  };
  const Case cases[] = {{0, 0}, {6, 0}, {24, 0}, {24, 12}, {24, 30}};
  int lastMajor = 0, lastMinor = 0, lastLength = 0, lastMinorLength = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.length << " " << c.minorLength);
    EditAxis(*window_, 0, [&](AxisEditor& e) {
      e.gridVisible->setChecked(false);
      e.tickLength->setValue(c.length);
      e.minorTickLength->setValue(c.minorLength);
    });
    const QImage frame = view->grabFramebuffer();
    int nMajor = 0, nMinor = 0;
    for (int py = 0; py < frame.height(); ++py)
      for (int px = 0; px < frame.width(); ++px) {
        // Antialiased: tinted pixels count too.
        const QRgb p = frame.pixel(px, py);
        nMajor += qRed(p) > qGreen(p) + 50 && qRed(p) > qBlue(p) + 50;
        nMinor += qBlue(p) > qGreen(p) + 50 && qBlue(p) > qRed(p) + 50;
      }
    // The panels' colours count the same each time: longer ticks draw more
    // of their pens, the same lengths the same.
    if (&c != cases) {
      if (c.length > lastLength) {
        EXPECT_GT(nMajor, lastMajor + 30);
      } else {
        EXPECT_NEAR(nMajor, lastMajor, 3);
      }
      if (c.minorLength > lastMinorLength) {
        EXPECT_GT(nMinor, lastMinor + 30);
      } else {
        EXPECT_NEAR(nMinor, lastMinor, 3);
      }
    }
    lastMajor = nMajor, lastMinor = nMinor, lastLength = c.length, lastMinorLength = c.minorLength;
  }
}

TEST_F(FenceWindowTest, TheRulerLiesAlongTheLabelledEdge) {
  TFenceView* view = window_->View();
  ChartAxis& x = window_->AxisSettings(0);
  x.Labels = false;
  x.TitleVisible = false;
  window_->ApplyAxisScales();
  // On the front edge of the floor, away from the minor ticks (every 25),
  // which are drawn over the ruler.
  auto blackAt = [&](const QImage& frame, double v) {
    const QPoint p = view->ToWindow(v, view->AxisValueAt(1, 0), view->AxisValueAt(2, 1)).toPoint();
    return Distance(frame.pixel(p), qRgb(0, 0, 0)) < 60;
  };
  const QImage plain = view->grabFramebuffer();
  EditAxis(*window_, 0, [](AxisEditor& e) { e.drawRuler->setChecked(true); });
  const QImage ruled = view->grabFramebuffer();
  EXPECT_FALSE(blackAt(plain, 1040));
  // Blocks alternate from the start of the edge: 1000..1100 black, then
  // white up to the next label, and so on.
  EXPECT_TRUE(blackAt(ruled, 1040));
  EXPECT_FALSE(blackAt(ruled, 1140));
  EXPECT_TRUE(blackAt(ruled, 1240));
  EXPECT_FALSE(blackAt(ruled, 1340));
  EditAxis(*window_, 0, [](AxisEditor& e) { e.drawRuler->setChecked(false); });
  EXPECT_EQ(view->grabFramebuffer(), plain);
}

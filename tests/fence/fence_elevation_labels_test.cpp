// The labels of the box's upright read elevations at round steps, far
// enough apart to be read however short the upright stands on the screen,
// and every axis carries its quantity and unit.

#include <gtest/gtest.h>

#include <QApplication>
#include <algorithm>
#include <cmath>
#include <vector>

#include "chartkit/chart.h"
#include "core/station_data.h"
#include "fence/fence_window_fixture.h"
#include "fence/ui/fence_view.h"

namespace {

// Whether s is one of 1, 2, 5 times a power of ten.
bool RoundStep(double s) {
  const double decade = std::pow(10.0, std::floor(std::log10(s) + 1e-9));
  const double m = s / decade;
  return std::fabs(m - 1) < 1e-9 || std::fabs(m - 2) < 1e-9 || std::fabs(m - 5) < 1e-9;
}

std::vector<TFenceView::DrawnAxisText> Drawn(const TFenceView& view, int axis, bool title) {
  std::vector<TFenceView::DrawnAxisText> out;
  for (const TFenceView::DrawnAxisText& d : view.DrawnAxisTexts)
    if (d.Axis == axis && d.Title == title) out.push_back(d);
  return out;
}

// Holds the program's reference level at a value for a test: the upright's
// labels must not depend on it (the box's z is measured from sea level).
class ReferenceLevel {
 public:
  explicit ReferenceLevel(double v) : saved_(ReferenceElevation) { ReferenceElevation = v; }
  ~ReferenceLevel() { ReferenceElevation = saved_; }

 private:
  double saved_;
};

}  // namespace

TEST_F(FenceWindowTest, UprightLabelsAreElevationsAtOneRoundStepWellApart) {
  const ReferenceLevel reference(212.0);
  TFenceView* view = window_->View();
  struct Case {
    double top, bottom;  // elevations, m
    double elevation;    // of the view above the horizon, degrees
    bool equalScale;
  };
  const Case cases[] = {
      {0, -412, 25, false},  {130, -270, 25, false},  {5, -3, 25, false},     {1000, 600, 25, false},
      {212, -263, 25, false}, {0, -412, 65, false},   {130, -270, 72, false}, {1000, 600, 80, false},
      // Flat boxes: the upright is a few tens of pixels at most.
      {130, -270, 25, true}, {5, -3, 25, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.top << ".." << c.bottom << " seen from " << c.elevation
                                    << (c.equalScale ? "°, equal scales" : "°"));
    view->EqualScale = c.equalScale;
    view->Elevation = c.elevation;
    // The box's z is minus the elevation: it grows downwards.
    view->ZMin = -c.top;
    view->ZMax = -c.bottom;
    view->grabFramebuffer();
    std::vector<TFenceView::DrawnAxisText> labels = Drawn(*view, 2, false);
    // Top to bottom on the screen.
    std::sort(labels.begin(), labels.end(),
              [](const auto& a, const auto& b) { return a.Box.center().y() < b.Box.center().y(); });
    // Every label the axis has is drawn in its place, but for the one at the
    // floor, which yields to the floor's own label at the shared corner.
    std::vector<QString> wanted;
    for (double v : view->AxisLabelValues(2)) wanted.push_back(view->AxisLabelText(2, v));
    ASSERT_FALSE(wanted.empty());
    ASSERT_GE(labels.size() + 1, wanted.size());
    for (size_t k = 0; k < labels.size(); ++k) EXPECT_EQ(labels[k].Text, wanted[k]) << k;
    std::vector<double> values;
    for (const auto& l : labels) {
      bool ok = false;
      values.push_back(l.Text.toDouble(&ok));
      ASSERT_TRUE(ok) << l.Text.toStdString();
      EXPECT_GE(values.back(), c.bottom - 1e-9) << l.Text.toStdString();
      EXPECT_LE(values.back(), c.top + 1e-9) << l.Text.toStdString();
    }
    if (values.size() < 2) continue;
    // Falling downward, by one round step, each a whole number of steps.
    const double step = values[0] - values[1];
    ASSERT_GT(step, 0);
    EXPECT_TRUE(RoundStep(step)) << step;
    for (size_t k = 0; k < values.size(); ++k) {
      EXPECT_NEAR(std::remainder(values[k], step), 0.0, 1e-9 * step) << values[k];
      if (k > 0) {
        EXPECT_NEAR(values[k - 1] - values[k], step, 1e-9 * step) << values[k];
      }
    }
    // None closer to the next than a label's height and a quarter.
    for (size_t k = 1; k < labels.size(); ++k) {
      const QPointF d = labels[k].Box.center() - labels[k - 1].Box.center();
      EXPECT_GE(std::hypot(d.x(), d.y()), 1.25 * labels[k].Box.height())
          << labels[k - 1].Text.toStdString() << " and " << labels[k].Text.toStdString();
    }
  }
}

TEST_F(FenceWindowTest, AxesAndLineMapCarryQuantityAndUnit) {
  TFenceView* view = window_->View();
  const char* const titles[3] = {"x, m", "y, m", "z, m"};
  for (double elevation : {25.0, 60.0}) {
    view->Elevation = elevation;
    view->grabFramebuffer();
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(view->AxisTitle(i), titles[i]);
      // Drawn, beyond the labels rather than left out for covering one.
      const std::vector<TFenceView::DrawnAxisText> title = Drawn(*view, i, true);
      ASSERT_EQ(title.size(), 1u) << titles[i] << " seen from " << elevation;
      EXPECT_EQ(title[0].Text, titles[i]);
    }
  }
  EXPECT_EQ(window_->LineMap()->BottomAxis().TitleCaption, "x, m");
  EXPECT_EQ(window_->LineMap()->LeftAxis().TitleCaption, "y, m");
}

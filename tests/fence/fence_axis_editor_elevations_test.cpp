// The Z axis editor of the box shows and takes its limits as the upright is
// labelled, in elevations, while the box keeps its own z (minus the
// elevation) in the axis settings.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <functional>
#include <vector>

#include "chartkit/axis_editor.h"
#include "chartkit/chart_axis.h"
#include "chartkit/scripted_modal_run.h"
#include "fence/fence_window_fixture.h"
#include "fence/ui/fence_view.h"

namespace {

// The upright's labels as drawn in the last frame, top to bottom on the screen.
std::vector<TFenceView::DrawnAxisText> UprightLabels(const TFenceView& view) {
  std::vector<TFenceView::DrawnAxisText> out;
  for (const TFenceView::DrawnAxisText& d : view.DrawnAxisTexts)
    if (d.Axis == 2 && !d.Title) out.push_back(d);
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.Box.center().y() < b.Box.center().y(); });
  return out;
}

void ClickAction(QMenu* menu, QAction* action) {
  ASSERT_TRUE(menu->isVisible()) << menu->objectName().toStdString();
  QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(action).center());
}

// Opens the Z axis editor as the user does: the "3D options" button, then
// "Axes settings" and "Z-Axis" in its menu, each clicked with the mouse.
// The editor is shown while the script runs in it.
void OpenZAxisEditor(Tsect3dfrm& window, const std::function<void(AxisEditor&)>& actions) {
  bool ran = false;
  ScriptedModalRun<AxisEditor, void> script([&](AxisEditor& e) {
    ran = true;
    e.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&e));
    actions(e);
    e.close();
  });
  auto* button = window.findChild<QToolButton*>("abcToolbarButton1");
  ASSERT_NE(button, nullptr);
  QTest::mouseClick(button, Qt::LeftButton);
  QMenu* popup = window.PopupMenu();
  ASSERT_TRUE(QTest::qWaitFor([&] { return popup->isVisible(); }));
  QMenu* axes = popup->findChild<QMenu*>("Axessettings1");
  ASSERT_NE(axes, nullptr);
  ClickAction(popup, axes->menuAction());
  ASSERT_TRUE(QTest::qWaitFor([&] { return axes->isVisible(); }));
  ClickAction(axes, axes->findChild<QAction*>("ZAxis1"));
  ASSERT_TRUE(ran) << "the Z axis editor did not open";
}

// Types a number into a limit field and presses Return, as the user does.
void TypeLimit(QLineEdit* field, const QString& text) {
  field->setFocus();
  field->selectAll();
  QTest::keyClicks(field, text);
  QTest::keyClick(field, Qt::Key_Return);
}

}  // namespace

TEST_F(FenceWindowTest, ZAxisEditorShowsAndTakesTheUprightsElevations) {
  TFenceView* view = window_->View();
  ChartAxis& settings = window_->AxisSettings(2);
  view->grabFramebuffer();
  const std::vector<TFenceView::DrawnAxisText> shown = UprightLabels(*view);
  ASSERT_GE(shown.size(), 2u);
  // The rows lie 90 to 200 m above sea level: the box's z is negative.
  ASSERT_LT(view->ZMax, 0.0);
  // The box's z is minus the elevation.
  const double top = -view->ZMin, bottom = -view->ZMax;
  ASSERT_GT(top, bottom);

  // The editor's limits are the elevations at the upright's ends, the lower
  // as "Minimum": every label drawn lies between them, and the top label is
  // the highest of them.
  OpenZAxisEditor(*window_, [&](AxisEditor& e) {
    bool ok1 = false, ok2 = false;
    const double lo = e.minimum->text().toDouble(&ok1), hi = e.maximum->text().toDouble(&ok2);
    ASSERT_TRUE(ok1 && ok2) << e.minimum->text().toStdString() << " " << e.maximum->text().toStdString();
    EXPECT_NEAR(lo, bottom, 1e-6);
    EXPECT_NEAR(hi, top, 1e-6);
    for (const TFenceView::DrawnAxisText& label : shown) {
      EXPECT_GE(label.Text.toDouble(), lo) << label.Text.toStdString();
      EXPECT_LE(label.Text.toDouble(), hi) << label.Text.toStdString();
    }
    EXPECT_GT(shown.front().Text.toDouble(), shown.back().Text.toDouble());

    // New limits in elevations, the lower one first and then the wrong way
    // round: either way the box runs from 200 m above sea level to 300 m below.
    TypeLimit(e.minimum, "-300");
    TypeLimit(e.maximum, "200");
    EXPECT_FALSE(e.automatic->isChecked());
    EXPECT_DOUBLE_EQ(view->ZMin, -200.0);
    EXPECT_DOUBLE_EQ(view->ZMax, 300.0);
    TypeLimit(e.minimum, "200");
    TypeLimit(e.maximum, "-300");
    EXPECT_DOUBLE_EQ(view->ZMin, -200.0);
    EXPECT_DOUBLE_EQ(view->ZMax, 300.0);
  });
  // The settings keep the box's z, as before the editor showed elevations.
  EXPECT_FALSE(settings.Automatic);
  EXPECT_DOUBLE_EQ(settings.Minimum, -200.0);
  EXPECT_DOUBLE_EQ(settings.Maximum, 300.0);

  // The upright reads what was typed: 200 at its top, -300 at its bottom
  // (drawn unless it yields to the floor's label at the shared corner).
  view->grabFramebuffer();
  const std::vector<TFenceView::DrawnAxisText> labels = UprightLabels(*view);
  ASSERT_GE(labels.size(), 2u);
  EXPECT_EQ(labels.front().Text.toStdString(), "200");
  EXPECT_EQ(view->AxisLabelText(2, view->ZMin).toStdString(), "200");
  EXPECT_EQ(view->AxisLabelText(2, view->ZMax).toStdString(), "-300");
  const std::vector<double> values = view->AxisLabelValues(2);
  ASSERT_FALSE(values.empty());
  EXPECT_DOUBLE_EQ(values.front(), -200.0);
  EXPECT_DOUBLE_EQ(values.back(), 300.0);
  if (labels.size() == values.size()) {
    EXPECT_EQ(labels.back().Text.toStdString(), "-300");
  }
  // The top of the upright is its 200 m end.
  EXPECT_LT(view->AxisEdgePoint(2, view->ZMin).y(), view->AxisEdgePoint(2, view->ZMax).y());

  // Opened again, the editor shows the typed limits back.
  OpenZAxisEditor(*window_, [&](AxisEditor& e) {
    EXPECT_EQ(e.minimum->text().toStdString(), "-300");
    EXPECT_EQ(e.maximum->text().toStdString(), "200");
    // On a logarithmic upright (limits below sea level) too.
    e.logarithmic->setChecked(true);
    TypeLimit(e.minimum, "-1000");
    TypeLimit(e.maximum, "-1");
  });
  ASSERT_TRUE(view->AxisScale(2).Logarithmic);
  EXPECT_DOUBLE_EQ(view->ZMin, 1.0);
  EXPECT_DOUBLE_EQ(view->ZMax, 1000.0);
  EXPECT_EQ(view->AxisLabelText(2, 10.0).toStdString(), "-10");
  OpenZAxisEditor(*window_, [&](AxisEditor& e) {
    EXPECT_EQ(e.minimum->text().toStdString(), "-1000");
    EXPECT_EQ(e.maximum->text().toStdString(), "-1");
  });
}

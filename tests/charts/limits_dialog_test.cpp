/*
 * Drives the table's limits popup from menu item to recorded edit. A rig binds a chart and a table
 * to one project and wraps the engine's table edit so that its arguments are kept. Run opens the
 * popup on a cell, installs a scripted answer for the dialog and triggers an item; the test then
 * compares the recorded call with what was typed. The last test installs no answer and closes the
 * real modal dialog from a timer.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QTimer>
#include <optional>

#include "charts/data_table.h"
#include "charts/limits_dialog.h"
#include "charts/model_chart.h"
#include "charts/view_fixture.h"
#include "charts/view_refresh.h"
#include "core/number_text.h"
#include "core/settings.h"

namespace {

// What the table asked of the limits operation.
struct LimitsCall {
  int Station, Operation, Col, Row;
  bool AllFollowing, Percent;
  // The record is filled by position, so this order must match the push_back: Upper comes before
  // Lower.
  double Upper, Lower;
};

struct LimitsRig : ViewFixture {
  LimitsRig() : chart(P), table(P) {
    BindOneStationChart(P, chart, &table, QSize(400, 300));
    ShowStation(P, 0, true);
    // Record what the table asks of the limits operation.
    Engine().ApplyTableEdit = [this](po& p, int st, int op, int col, int row, bool all, bool percent,
                                     double upper, double lower) {
      // Record first, then forward to the default edit, so the project still changes as it would
      // without the recorder.
      calls.push_back({st, op, col, row, all, percent, upper, lower});
      DefaultApplyTableEdit(p, st, op, col, row, all, percent, upper, lower);
    };
  }
  ~LimitsRig() {
    // The destructor body runs before chart and table are destroyed, so the project never keeps
    // pointers to dead widgets.
    P.ModelCharts[0] = nullptr;
    P.ModelTable = nullptr;
  }
  // Runs a popup item through its menu action, answering the dialog with Answer.
  void Run(int Col, int Row, int Item, const std::function<void(TOKBottomDlg&)>& Answer) {
    // A failed ASSERT leaves only Run, not the calling test, so callers check the call count or a
    // captured text before reading results.
    ASSERT_TRUE(table.PreparePopup(Col, Row));
    table.LimitsDialogHook = Answer;
    table.Popup->actions()[Item]->trigger();
  }
  Complex Limits(int St, int Layer) const { return P.Profile.Stations[St].ParamLimits[0][Layer]; }
  TModelChart chart;
  TDataTable table;
  std::vector<LimitsCall> calls;
};

std::function<void(TOKBottomDlg&)> RangePageAnswer(const QString& lo, const QString& hi) {
  // Captured by value, because the returned function outlives the reference parameters.
  return [lo, hi](TOKBottomDlg& d) {
    d.Pages->setCurrentIndex(0);
    d.Minimum->setText(lo);
    d.Maximum->setText(hi);
    d.accept();
  };
}

TEST(LimitsDialog, OpensWithTheCellRangeAndTheParameterName) {
  LimitsRig rig;
  // An optional that stays empty means the dialog never opened, which an empty string could not
  // tell apart from a blank field.
  std::optional<QString> title, lo, hi, percent, caption;
  rig.Run(1, 1, 2, [&](TOKBottomDlg& d) {
    caption = d.windowTitle();
    title = d.Title->text();
    lo = d.Minimum->text();
    hi = d.Maximum->text();
    percent = d.Percent->text();
    d.reject();
  });
  ASSERT_TRUE(title);
  EXPECT_EQ(*caption, "Limites dialog ");
  EXPECT_TRUE(title->startsWith("Set limites for "));
  EXPECT_GT(title->size(), QString("Set limites for ").size());
  EXPECT_EQ(*lo, QString::fromStdString(FloatToStrFixed(ParametersDefaultMin[0], 1, true)));
  EXPECT_EQ(*hi, QString::fromStdString(FloatToStrFixed(ParametersDefaultMax[0], 1, true)));
  EXPECT_EQ(*percent, "5");
  EXPECT_EQ(rig.table.Popup->actions()[2]->text(), "User limits cell");
}

TEST(LimitsDialog, RangeSetsTheCellLimitsOfOneOrAllFollowingStations) {
  struct Case {
    int Item;
    bool All;
  } cases[] = {{2, false}, {8, true}};
  // Items 2 and 8 take the same range and differ only in the AllFollowing flag.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Item);
    LimitsRig rig;
    rig.Run(1, 1, c.Item, RangePageAnswer("50", "200"));
    ASSERT_EQ(rig.calls.size(), 1u);
    const LimitsCall& k = rig.calls[0];
    EXPECT_EQ(k.Station, 0);
    EXPECT_EQ(k.Operation, 0);
    EXPECT_EQ(k.AllFollowing, c.All);
    EXPECT_FALSE(k.Percent);
    EXPECT_DOUBLE_EQ(k.Lower, 50.0);
    EXPECT_DOUBLE_EQ(k.Upper, 200.0);
  }
}

TEST(LimitsDialog, PercentPageSpreadsAroundTheValue) {
  LimitsRig rig;
  rig.Run(1, 1, 2, [](TOKBottomDlg& d) {
    d.Pages->setCurrentIndex(1);
    d.Percent->setText("10");
    d.accept();
  });
  ASSERT_EQ(rig.calls.size(), 1u);
  EXPECT_TRUE(rig.calls[0].Percent);
  // In percent mode Lower carries the typed percentage itself, not a computed limit.
  EXPECT_DOUBLE_EQ(rig.calls[0].Lower, 10.0);
}

TEST(LimitsDialog, DepthRangeIsTypedRelativeToTheStationTop) {
  LimitsRig rig;
  rig.P.Profile.Stations[0].TopDepth = 10;
  rig.P.Profile.Stations[0].Depth = {10, 30, 70};
  rig.table.RebuildTableLayout();
  rig.Run(3, 2, 2, RangePageAnswer("15", "30"));
  ASSERT_EQ(rig.calls.size(), 1u);
  // Typed depths are offset by TopDepth: 10 + 15 = 25 here, and 10 + 30 = 40 for the upper limit.
  EXPECT_DOUBLE_EQ(rig.calls[0].Lower, 25.0);
  EXPECT_DOUBLE_EQ(rig.calls[0].Upper, 40.0);
}

TEST(LimitsDialog, CancelAndUnreadableFieldsChangeNothing) {
  const std::function<void(TOKBottomDlg&)> answers[] = {
      [](TOKBottomDlg& d) {
        d.Minimum->setText("50");
        d.reject();
      },
      RangePageAnswer("abc", "200"),
      [](TOKBottomDlg& d) {
        d.Pages->setCurrentIndex(1);
        d.Percent->setText("");
        d.accept();
      },
  };
  for (const auto& a : answers) {
    LimitsRig rig;
    // A copy, not a reference, so that it keeps the limits from before the dialog ran.
    const StationData before = rig.P.Profile.Stations[0];
    rig.Run(1, 1, 8, a);
    EXPECT_TRUE(rig.calls.empty());
    EXPECT_EQ(rig.Limits(0, 0).Re, before.ParamLimits[0][0].Re);
    EXPECT_EQ(rig.Limits(0, 0).Im, before.ParamLimits[0][0].Im);
  }
}

TEST(LimitsDialog, ModalDialogAnswersThroughItsButtons) {
  LimitsRig rig;
  ASSERT_TRUE(rig.table.PreparePopup(1, 1));
  // Queued before trigger(), which blocks in the modal dialog; the dialog's own event loop then
  // fires the timer.
  QTimer::singleShot(0, [] {
    auto* d = qobject_cast<TOKBottomDlg*>(QApplication::activeModalWidget());
    if (!d)  // never leave the dialog waiting: find it among the windows
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = qobject_cast<TOKBottomDlg*>(w)) d = t;
    if (!d) return;
    d->Minimum->setText("20");
    d->Maximum->setText("300");
    d->accept();
  });
  rig.table.Popup->actions()[2]->trigger();
  ASSERT_EQ(rig.calls.size(), 1u);
  EXPECT_DOUBLE_EQ(rig.calls[0].Lower, 20.0);
  EXPECT_DOUBLE_EQ(rig.calls[0].Upper, 300.0);
}

}  // namespace

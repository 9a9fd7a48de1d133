#include "maps/ui/survey_lines_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <cmath>

#include "chartkit/chart.h"
#include "chartkit/chart_settings_store.h"
#include "core/globals.h"
#include "core/scripted_prompt.h"

namespace {

ar3 Row(int n) {
  ar3 pts(n);
  for (int i = 0; i < n; ++i) {
    pts[i].Name = std::string("p").append(std::to_string(i + 1));
    pts[i].X = 10.0 * i;
  }
  return pts;
}

TEST(SurveyLinesWindow, StationPositionFromTheInputBoxNeedsThreeNumbers) {
  QueuedPrompt prompt;
  prompt.inputs = {"1 2", "10 20 30"};
  TFormsurv w;
  w.Points = Row(3);
  w.EditStationPosition(1);
  EXPECT_EQ(w.Points[1].X, 10.0);  // two numbers: unchanged
  w.EditStationPosition(1);
  EXPECT_EQ(w.Points[1].X, 10.0);
  EXPECT_EQ(w.Points[1].Y, 20.0);
  EXPECT_EQ(w.Points[1].Z, 30.0);
  ASSERT_EQ(prompt.asked.size(), 2u);
  EXPECT_EQ(prompt.asked[0], "Set XYZ coordinates for p2");
}

// The map's axes and series keep the look the user gave them from one run
// of the editor to the next (and from one program start to the next).
TEST(SurveyLinesWindow, TheMapKeepsItsLookUnderLineselector) {
  MemorySettingsStore store;
  TFormsurv::ModalRun = [](TFormsurv&) { return false; };
  {
    TFormsurv w;
    w.SetSettingsStore(&store);
    w.Points = Row(4);
    ChartSeries& stations = *w.Chart1->Series(0);
    stations.Pointer.Style = psTriangle;
    stations.Pointer.HorizSize = stations.Pointer.VertSize = 7;
    w.Chart1->Series(1)->Pen.Width = 4;
    w.Chart1->BottomAxis().LabelsFont.Size = 13;
    alinedata lines;
    w.ShowModal(lines);
  }
  TFormsurv::ModalRun = nullptr;
  EXPECT_TRUE(store.values.count({"lineselector_axes", "bottom"}));
  EXPECT_TRUE(store.values.count({"lineselector_series", "ser_0_" + std::string(TFormsurv().Chart1->Series(0)->TypeName())}));

  TFormsurv again;
  EXPECT_EQ(again.Chart1->Series(0)->Pointer.Style, psCircle);  // the built-in look without a store
  again.SetSettingsStore(&store);
  EXPECT_EQ(again.Chart1->Series(0)->Pointer.Style, psTriangle);
  EXPECT_EQ(again.Chart1->Series(0)->Pointer.HorizSize, 7);
  EXPECT_EQ(again.Chart1->Series(1)->Pen.Width, 4);
  EXPECT_EQ(again.Chart1->BottomAxis().LabelsFont.Size, 13);
}

TEST(SurveyLinesWindow, TimeWindowIsReadBackAndAnEmptyEditorCannotClose) {
  TFormsurv w;
  w.Points = Row(4);
  w.TimeMinText = "0.00";
  w.TimeMaxText = "0.01";
  alinedata lines;
  bool closedWithoutStations = true;
  TFormsurv::ModalRun = [&](TFormsurv& ed) {
    EXPECT_EQ(ed.Edit1->text(), "0.00");
    ed.Edit1->setText("0.0001");
    ed.show();
    ed.reject();  // no line holds a station: the window stays
    closedWithoutStations = !ed.isVisible();
    ed.ToggleAddLineCommand();  // a new line, every station selected
    ed.AddNode(ed.BoundLines(), {-5, 0}, false);
    ed.AddNode(ed.BoundLines(), {50, 0}, true);
    ed.FinishCommand();
    return ed.result() == QDialog::Accepted;
  };
  const bool ok = w.ShowModal(lines);
  TFormsurv::ModalRun = nullptr;
  EXPECT_TRUE(ok);
  EXPECT_FALSE(closedWithoutStations);
  EXPECT_EQ(w.TimeMinText, "0.0001");
  EXPECT_EQ(w.TimeMaxText, "0.01");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].StationIndices, (arofintM{0, 1, 2, 3}));
  EXPECT_EQ(lines[0].Positions, (arofdoubleM{5, 15, 25, 35}));
}

// The time window's boxes show small times in full, and the arrow keys
// scroll the map by 3 % of its ranges while no line is being drawn.
TEST(SurveyLinesWindow, TimeBoxesShowSmallTimesAndArrowKeysScrollTheMap) {
  TFormsurv w;
  w.Points = Row(4);
  for (int i = 0; i < 4; ++i) w.Points[i].Y = 5.0 * i;
  alinedata lines;
  TFormsurv::ModalRun = [](TFormsurv& ed) {
    ed.resize(900, 700);
    ed.show();
    QApplication::processEvents();
    for (QLineEdit* e : {ed.Edit1, ed.Edit2})
      EXPECT_GE(e->width(), e->fontMetrics().horizontalAdvance("0.0000015") + 8) << e->objectName().toStdString();
    const ChartAxis& bottom = ed.Chart1->BottomAxis();
    const ChartAxis& left = ed.Chart1->LeftAxis();
    const double x0 = bottom.Minimum, x1 = bottom.Maximum, y0 = left.Minimum, y1 = left.Maximum;
    EXPECT_LT(x0, x1);
    QTest::keyClick(ed.Chart1, Qt::Key_Left);
    EXPECT_NEAR(bottom.Minimum, x0 - 0.03 * (x1 - x0), 1e-9 * (x1 - x0));
    EXPECT_NEAR(bottom.Maximum, x1 - 0.03 * (x1 - x0), 1e-9 * (x1 - x0));
    EXPECT_NEAR(ed.Chart1->TopAxis().Minimum, bottom.Minimum, 1e-9 * (x1 - x0));
    QTest::keyClick(ed.Chart1, Qt::Key_Right);
    EXPECT_NEAR(bottom.Minimum, x0, 1e-9 * (x1 - x0));
    QTest::keyClick(ed.Chart1, Qt::Key_Up);
    EXPECT_NEAR(left.Minimum, y0 + 0.03 * (y1 - y0), 1e-9 * (y1 - y0));
    QTest::keyClick(ed.Chart1, Qt::Key_Down);
    EXPECT_NEAR(left.Maximum, y1, 1e-9 * (y1 - y0));
    // Drawing a line: the map stays put.
    ed.ToggleAddLineCommand();
    QTest::keyClick(ed.Chart1, Qt::Key_Left);
    EXPECT_NEAR(bottom.Minimum, x0, 1e-9 * (x1 - x0));
    return false;
  };
  w.ShowModal(lines);
  TFormsurv::ModalRun = nullptr;
}

// Dragging a node of the line moves it, and the stations are projected on
// the moved line; a station under the mouse shows its position and name.
TEST(SurveyLinesWindow, DraggingALineNodeProjectsAgainAndPointsShowTheirTip) {
  TFormsurv w;
  w.Points = Row(4);
  TFormsurv::ModalRun = [](TFormsurv& ed) {
    ed.resize(800, 600);
    ed.show();
    ed.ToggleAddLineCommand();
    ed.AddNode(ed.BoundLines(), {-5, 0}, false);
    ed.AddNode(ed.BoundLines(), {50, 0}, true);
    ed.Chart1->grab();  // lays the chart out
    auto pixel = [&](double x, double y) {
      return QPoint(static_cast<int>(std::lround(ed.Chart1->BottomAxis().ValueToPosition(x))),
                    static_cast<int>(std::lround(ed.Chart1->LeftAxis().ValueToPosition(y))));
    };
    // The tip over station p3 at (20, 0).
    ed.Chart1->MouseMove(pixel(20, 0), Qt::NoButton, Qt::NoModifier);
    EXPECT_EQ(ed.Chart1->toolTip(), "20 0 p3");
    // The first node dragged from x = -5 to x = -15: chainages grow by 10.
    const double to = -15;
    ed.Chart1->MousePress(pixel(-5, 0), Qt::LeftButton, Qt::NoModifier);
    ed.Chart1->MouseMove(pixel(-10, 0), Qt::LeftButton, Qt::NoModifier);
    const QPoint end = pixel(to, 0);
    ed.Chart1->MouseRelease(end, Qt::LeftButton, Qt::NoModifier);
    const double landed = ed.Chart1->BottomAxis().CalcPosPoint(end.x());
    EXPECT_NEAR(landed, to, 1.0);
    EXPECT_EQ(ed.Traces[0][0].Re, landed);
    EXPECT_EQ(ed.BoundLines()[0].Trace[0].Re, landed);
    EXPECT_NEAR(ed.BoundLines()[0].Positions[0], -landed, 1e-3);  // the pixel may tilt the line a hair
    ed.FinishCommand();
    return ed.result() == QDialog::Accepted;
  };
  alinedata lines;
  const bool ok = w.ShowModal(lines);
  TFormsurv::ModalRun = nullptr;
  EXPECT_TRUE(ok);
}

}  // namespace

// The channel window's caption names times for time-domain data and
// periods (1 / f) for frequency-domain data, loaded before or after the
// window was made.
TEST(SurveyLinesWindow, TheChannelWindowNamesTheDomainsChannels) {
  TFormsurv w;
  w.Points = Row(3);
  QLabel* caption = w.Panel1->findChild<QLabel*>("TimeLabel");
  ASSERT_NE(caption, nullptr);
  EXPECT_TRUE(caption->text().startsWith("time,s")) << caption->text().toStdString();
  for (const bool timeDomain : {false, true}) {
    TimeDomain = timeDomain;
    alinedata lines;
    TFormsurv::ModalRun = [](TFormsurv&) { return false; };
    w.ShowModal(lines);
    TFormsurv::ModalRun = nullptr;
    EXPECT_TRUE(caption->text().startsWith(timeDomain ? "time,s" : "period 1/f,s")) << caption->text().toStdString();
  }
  TimeDomain = true;
}

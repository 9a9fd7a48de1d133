#include "maps/ui/survey_lines_window.h"

#include <gtest/gtest.h>

#include <QLineEdit>

#include "chartkit/chart.h"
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

}  // namespace

// The pseudo-section pane of the line window: created and bound by the
// layout, filled for the line, following the current station, refilled when
// the data change, freed with the layout, and picking stations with the mouse.
#include <gtest/gtest.h>

#include <QPointer>

#include "charts/model_chart.h"
#include "charts/three_window.h"
#include "charts/pane_rig.h"
#include "charts/view_fixture.h"
#include "charts/view_refresh.h"
#include "charts/window_layout.h"
#include "sections/ui/pseudo_section.h"

namespace {

int RedMarks(TPseudoSection& s) {
  int red = 0;
  for (int i = 0; i < s.StationMarkSeries->Count(); ++i)
    red += s.StationMarkSeries->ValueColor(i) == ChartRgb(255, 0, 0) ? 1 : 0;
  return red;
}

}  // namespace

TEST(PseudoSectionPane, TheLineWindowHoldsTheBoundAndFilledSection) {
  for (int style : {0, 1}) {
    PaneRig rig(4, style);
    SCOPED_TRACE(style);
    TPseudoSection* s = rig.Section();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(rig.P.PseudoSections[1], nullptr);
    // It is the chart of the line window's first pane and fills that pane.
    EXPECT_EQ(ChartWindows[0]->Charts[0], s);
    EXPECT_EQ(s->parentWidget(), ChartWindows[0]->Panels[0]);
    EXPECT_EQ(s->size(), ChartWindows[0]->Panels[0]->size());
    EXPECT_EQ(s->LineProject, &rig.P);
    EXPECT_EQ(s->DataIndex, 0);
    EXPECT_EQ(s->PointCount - 1, 40);
    EXPECT_EQ(s->StationMarkSeries->Count(), 4);
    EXPECT_EQ(s->HighlightedStation, 0);
    EXPECT_EQ(RedMarks(*s), 1);
    // The pane's popup entry names the kind the chart shows and opens the settings dialog.
    QAction* entry = ChartWindows[0]->OptionsMenu()->actions()[2];
    EXPECT_EQ(entry->text().toStdString(), DataKindNames[0] + " Pseudo-section setup");
    EXPECT_TRUE(entry->isEnabled());
  }
}

TEST(PseudoSectionPane, OnlyLinesOfTwoOrMoreStationsGetOne) {
  {
    PaneRig rig(1, 0);
    EXPECT_EQ(rig.P.PseudoSections[0], nullptr);
  }
  PaneRig rig(2, 2);  // the "Editing" style has no pseudo-section pane
  EXPECT_EQ(rig.P.PseudoSections[0], nullptr);
}

TEST(PseudoSectionPane, TheCurrentStationsMarkIsRed) {
  PaneRig rig(5);
  TPseudoSection& s = *rig.Section();
  ShowStation(rig.P, 3, false);
  EXPECT_EQ(s.HighlightedStation, 3);
  EXPECT_EQ(s.StationMarkSeries->ValueColor(3), ChartRgb(255, 0, 0));
  EXPECT_EQ(RedMarks(s), 1);
  ChartWindows[0]->PreviousStation();
  EXPECT_EQ(s.StationMarkSeries->ValueColor(2), ChartRgb(255, 0, 0));
  EXPECT_EQ(RedMarks(s), 1);
  // The section keeps the highlight when it is filled again.
  RefreshCurves(rig.P);
  EXPECT_EQ(s.StationMarkSeries->ValueColor(2), ChartRgb(255, 0, 0));
  EXPECT_EQ(RedMarks(s), 1);
}

TEST(PseudoSectionPane, ChangedDataRefillTheSection) {
  PaneRig rig(4);
  TPseudoSection& s = *rig.Section();
  const double before = s.AutoMax;
  for (StationData& st : rig.P.Profile.Stations)
    for (double& v : st.Data[0][0]) v *= 100.0;
  // Observed-only redraws (weights) leave it; value changes refill it.
  RedrawAllDataWindows(rig.P, -1, true);
  EXPECT_DOUBLE_EQ(s.AutoMax, before);
  RedrawAllDataWindows(rig.P, 1, false);
  EXPECT_DOUBLE_EQ(s.AutoMax, before);
  RedrawAllDataWindows(rig.P, 0, false);
  EXPECT_NEAR(s.AutoMax, 100.0 * before, 1e-9 * before);

  for (StationData& st : rig.P.Profile.Stations)
    for (double& v : st.Data[0][0]) v /= 10.0;
  RefreshCurves(rig.P);
  EXPECT_NEAR(s.AutoMax, 10.0 * before, 1e-9 * before);
  // A station masked whole: its points are gone, its mark stays.
  for (double& v : rig.P.Profile.Stations[1].Data[0][0]) v = MissingValue;
  RefreshCurves(rig.P);
  EXPECT_EQ(s.PointCount - 1, 30);
  EXPECT_EQ(s.StationMarkSeries->Count(), 4);
  // Model changes do not touch the data picture.
  for (double& v : rig.P.Profile.Stations[1].Data[0][0]) v = 1.0;
  RefreshSections(rig.P);
  EXPECT_EQ(s.PointCount - 1, 30);
}

TEST(PseudoSectionPane, ALayoutChangeFreesTheSection) {
  PaneRig rig(3, 0);
  QPointer<TPseudoSection> first = rig.Section();
  BuildWindowLayout(rig.P, 1);
  EXPECT_TRUE(first.isNull());
  QPointer<TPseudoSection> second = rig.Section();
  ASSERT_FALSE(second.isNull());
  BuildWindowLayout(rig.P, 2);
  EXPECT_TRUE(second.isNull());
  EXPECT_EQ(rig.P.PseudoSections, (std::array<TPseudoSection*, 2>{nullptr, nullptr}));
  // The refresh procedures skip the missing section.
  RefreshCurves(rig.P);
  ShowStation(rig.P, 1, false);
  EXPECT_EQ(rig.P.CurrentStation, 1);
  ClearWindowLayout(rig.P);
  EXPECT_EQ(rig.P.PseudoSections, (std::array<TPseudoSection*, 2>{nullptr, nullptr}));
}

TEST(PseudoSectionPane, ClickingAStationMarkOrTheImagePicksTheStation) {
  PaneRig rig(5);
  TPseudoSection& s = *rig.Section();
  rig.Shown();
  const QPoint mark(s.BottomAxis().CalcPosValue(30.0), s.LeftAxis().CalcPosValue(s.StationMarkSeries->YValue(3)));
  ASSERT_EQ(s.PartAt(mark).series, s.StationMarkSeries);
  s.MousePress(mark, Qt::LeftButton, Qt::NoModifier);
  s.MouseRelease(mark, Qt::LeftButton, Qt::NoModifier);
  EXPECT_EQ(rig.P.CurrentStation, 3);
  EXPECT_EQ(s.HighlightedStation, 3);

  // Inside the image the station nearest to the mouse is taken.
  const QPoint inside(s.BottomAxis().CalcPosValue(12.0), s.PlotRect().center().y());
  s.MousePress(inside, Qt::LeftButton, Qt::NoModifier);
  s.MouseRelease(inside, Qt::LeftButton, Qt::NoModifier);
  EXPECT_EQ(rig.P.CurrentStation, 1);

  // With Shift held, or with the right button, nothing is picked.
  const QPoint far(s.BottomAxis().CalcPosValue(39.0), s.PlotRect().center().y());
  s.MousePress(far, Qt::LeftButton, Qt::ShiftModifier);
  s.MouseRelease(far, Qt::LeftButton, Qt::ShiftModifier);
  s.MousePress(far, Qt::RightButton, Qt::NoModifier);
  s.MouseRelease(far, Qt::RightButton, Qt::NoModifier);
  EXPECT_EQ(rig.P.CurrentStation, 1);
}

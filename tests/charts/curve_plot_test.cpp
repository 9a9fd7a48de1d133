// The curves plot: filling, gaps, receivers, settings and its edits.
#include <gtest/gtest.h>

#include <QMenu>

#include "charts/multi_curve_plot.h"
#include "charts/view_refresh.h"
#include "core/ini_file.h"
#include "core/missing_value.h"
#include "core/undo.h"
#include "view_fixture.h"

namespace {

// One curves plot bound to the project, showing station 0 on a laid-out chart.
struct PlotRig {
  // The rig registers the plot in the project's CurvePlots array before ShowStation runs, so the
  // station is shown with the plot already in place. The final Layout gives the axes real pixel
  // positions, which PixelOf depends on.
  explicit PlotRig(int stations = 3, int receivers = 1) : fix(stations, receivers), plot(fix.P) {
    CurvePlotKinds = {0, 1};
    plot.resize(800, 400);
    fix.P.CurvePlots[0] = &plot;
    fix.P.CurvePlotCount = 1;
    plot.PlotIndex = 0;
    plot.SetProfileData();
    plot.Station = 0;
    plot.PopupMenu = [this](QMenu* m, QPoint) { popped = m; };
    ShowStation(fix.P, 0, true);
    Layout();
  }
  // The destructor body runs before any member is destroyed, and plot goes before fix. Clearing
  // the array here keeps the project from holding a pointer to a dead plot while it is torn down
  // itself.
  ~PlotRig() { fix.P.CurvePlots = {}; }
  // The image is thrown away; drawing is wanted only for its side effect of placing the axes.
  // Tests that redraw with changed data call this again before they turn values into pixels.
  void Layout() { plot.ToImage(plot.size()); }
  // Here i counts drawn points, not channels. The two agree only while no earlier channel is
  // missing from the curve, because missing values get no point.
  QPoint PixelOf(int axis, int receiver, int i) {
    ChartSeries& s = *plot.ObservedSeries[axis][receiver];
    return {plot.BottomAxis().CalcPosValue(s.XValue(i)), plot.Axis(s.VertAxis).CalcPosValue(s.YValue(i))};
  }
  StationData& St(int i = 0) { return fix.P.Profile.Stations[i]; }
  ViewFixture fix;
  TMultiCurvePlot plot;
  QMenu* popped = nullptr;
};

// Counts the undo slots in use, taking a negative serial as an empty slot. The count cannot pass
// the number of slots, so once they are full another edit no longer raises it.
int UndoDepth(const po& P) {
  int n = 0;
  for (int s : P.Undo.Serial) n += s >= 0;
  return n;
}

}  // namespace

TEST(CurvePlot, ShiftedTimeMovesLaterReceiversByAFractionOfADecade) {
  ViewFixture fix;
  TMultiCurvePlot plot(fix.P);
  struct Case {
    int percent, receiver;
    double decades;
  };
  // The shift in decades is receiver * percent / 100, so receiver 2 at 30 percent moves by 0.6.
  // The time 1e-3 has a log10 of -3, which the added 3.0 cancels, leaving just the shift.
  for (const Case& c : {Case{30, 0, 0.0}, Case{30, 2, 0.6}, Case{0, 2, 0.0}, Case{50, 1, 0.5}}) {
    plot.CurveShiftPercent = c.percent;
    EXPECT_NEAR(std::log10(plot.ShiftedTime(c.receiver, 1e-3)) + 3.0, c.decades, 1e-12)
        << c.percent << " " << c.receiver;
  }
}

TEST(CurvePlot, ReceiversGetOneCurvePairEachWithNumberedTitlesAndShades) {
  PlotRig rig(3, 3);
  for (int k = 0; k < 2; ++k) {
    ASSERT_EQ(rig.plot.ObservedSeries[k].size(), 3u);
    ASSERT_EQ(rig.plot.CalculatedSeries[k].size(), 3u);
  }
  // Titles count receivers from 1 while the arrays count from 0, so index 2 gives "_o3" and index
  // 0 gives "_c1".
  EXPECT_EQ(rig.plot.ObservedSeries[1][2]->Title.toStdString(), DataKindLabels[1] + "_o3");
  EXPECT_EQ(rig.plot.CalculatedSeries[0][0]->Title.toStdString(), DataKindLabels[0] + "_c1");
  // Receiver 1 of the left axis: red with green 60.
  EXPECT_EQ(rig.plot.ObservedSeries[0][1]->SeriesColor, ChartRgb(255, 60, 0));
  // Each curve of several receivers ends with its receiver's name.
  const ChartSeries& last = *rig.plot.ObservedSeries[1][2];
  EXPECT_EQ(last.Label(last.Count() - 1).toStdString(), "chn3");
  // Receiver 2 drawn 0.6 decades to the right of receiver 0.
  EXPECT_NEAR(std::log10(last.XValue(0) / rig.plot.ObservedSeries[1][0]->XValue(0)), 0.6, 1e-9);
}

TEST(CurvePlot, MissingValuesAreNotDrawnAndCalculatedPointsNeedBothValues) {
  PlotRig rig;
  // The indexes are data kind, receiver and channel. A missing measured value costs both curves a
  // point, a missing calculated one costs only the calculated curve: of 10 channels, 9 measured
  // and 8 calculated points remain.
  rig.St().Data[1][0][3] = MissingValue;
  rig.St().Calc[1][0][5] = MissingValue;
  RedrawAllDataWindows(rig.fix.P, -1, false);
  const ChartSeries& obs = *rig.plot.ObservedSeries[1][0];
  const ChartSeries& calc = *rig.plot.CalculatedSeries[1][0];
  EXPECT_EQ(obs.Count(), 9);
  EXPECT_EQ(calc.Count(), 8);
  // List 4 of a series holds the channel number of each point, which is how a drawn point is
  // traced back to its data once channels have been skipped.
  for (int i = 0; i < obs.Count(); ++i) EXPECT_NE(obs.ListValue(4, i), 3.0);
}

TEST(CurvePlot, SweepChangeMakesAGapPointAndShadesTheNextSweep) {
  PlotRig rig;
  auto& prof = rig.fix.P.Profile;
  prof.HasCurrents = true;
  // The current changes between channels 4 and 5, so channels 0 to 4 form the first sweep and 5 to
  // 9 the second.
  prof.Currents = {1, 1, 1, 1, 1, 2, 2, 2, 2, 2};
  // A missing channel just before the change: the gap is the last present point.
  rig.St().Data[1][0][4] = MissingValue;
  RedrawAllDataWindows(rig.fix.P, -1, false);
  const ChartSeries& s = *rig.plot.ObservedSeries[1][0];
  ASSERT_EQ(s.Count(), 9);
  // With channel 4 missing, points 0 to 3 are channels 0 to 3 and point 4 is channel 5. The
  // colourless gap therefore falls on point 3, and shading starts at point 4.
  EXPECT_EQ(s.ValueColor(3), kColorNone);  // channel 3
  EXPECT_EQ(s.ValueColor(2), s.SeriesColor);
  // Blue base colour: green raised by 100 from the second sweep on.
  EXPECT_EQ(s.ValueColor(4), ChartRgb(0, 100, 255));
  EXPECT_EQ(s.ValueColor(8), ChartRgb(0, 100, 255));
}

TEST(CurvePlot, MisfitLabelOfTheCalculatedCurve) {
  struct Case {
    int common;  // channels with both values
    bool equal;
    const char* label;
  };
  // Equal curves give "0", but one common channel is too few for a misfit and leaves the label
  // empty even though the values agree. Calculated values 1.1 times the measured ones give 0.1 /
  // 1.1, or 9.1 percent, so the difference is taken relative to the calculated value.
  for (const Case& c : {Case{10, true, "0"}, Case{1, true, ""}, Case{10, false, "9.1"}}) {
    PlotRig rig;
    StationData& st = rig.St();
    for (int j = 0; j < 10; ++j) {
      st.Calc[1][0][j] = c.equal ? st.Data[1][0][j] : st.Data[1][0][j] * 1.1;
      if (j >= c.common) st.Calc[1][0][j] = MissingValue;
    }
    RedrawAllDataWindows(rig.fix.P, -1, false);
    const ChartSeries& calc = *rig.plot.CalculatedSeries[1][0];
    ASSERT_EQ(calc.Count(), c.common);
    EXPECT_EQ(calc.Label(0).toStdString(), c.label) << c.common << " " << c.equal;
  }
}

TEST(CurvePlot, AltClicksStepTheWeightsOfTheMeasuredPointByChannel) {
  PlotRig rig;
  StationData& st = rig.St();
  // The apparent resistivity lacks channel 1, so its point 4 is channel 5
  // while the signal's point 4 is channel 4.
  st.Data[0][0][1] = MissingValue;
  RedrawAllDataWindows(rig.fix.P, -1, false);
  rig.Layout();
  rig.plot.HitRadius = 4;
  ASSERT_EQ(rig.plot.ObservedSeries[0][0]->ListValue(4, 4), 5.0);
  const QPoint p = rig.PixelOf(0, 0, 4);
  struct Step {
    Qt::MouseButton button;
    double weight;
  };
  double expected = 1.0;
  // A left click divides the weight by 1.2 and a right click multiplies it by 1.2, with 1 as the
  // ceiling. Two steps down reach 1 / 1.44, two steps up return to 1, and the fifth click changes
  // nothing.
  for (const Step& s : {Step{Qt::LeftButton, 1.0 / 1.2}, Step{Qt::LeftButton, 1.0 / 1.44},
                        Step{Qt::RightButton, 1.0 / 1.2}, Step{Qt::RightButton, 1.0}, Step{Qt::RightButton, 1.0}}) {
    const int before = UndoDepth(rig.fix.P);
    rig.plot.MousePress(p, s.button, Qt::AltModifier);
    expected = s.weight;
    // The click lands on an apparent resistivity point, yet the weight that changes belongs to
    // kind 1, the signal, at the same channel. Using the point index instead of the channel would
    // have changed entry 4.
    EXPECT_NEAR(st.Weights[1][0][5], expected, 1e-12);
    EXPECT_EQ(st.Weights[1][0][4], 1.0);
    EXPECT_EQ(st.Weights[0][0][5], 1.0);
    // The depth stops growing when all undo slots are taken, hence the cap on the expected value.
    EXPECT_GE(UndoDepth(rig.fix.P), std::min(before + 1, UndoSlotCount));
  }
  // Weight 0 stays 0 under the right button.
  st.Weights[1][0][5] = 0.0;
  rig.plot.MousePress(p, Qt::RightButton, Qt::AltModifier);
  EXPECT_EQ(st.Weights[1][0][5], 0.0);
}

TEST(CurvePlot, AltMiddleClickOnASignalPointRemovesItsApparentResistivityToo) {
  PlotRig rig;
  rig.plot.HitRadius = 4;
  rig.plot.MousePress(rig.PixelOf(1, 0, 6), Qt::MiddleButton, Qt::AltModifier);
  StationData& st = rig.St();
  for (const CurveSet* set : {&st.Data, &st.Calc}) {
    EXPECT_EQ((*set)[1][0][6], MissingValue);
    EXPECT_EQ((*set)[0][0][6], MissingValue);
    EXPECT_NE((*set)[1][0][5], MissingValue);
  }
  // The test asks for no redraw itself, so the click must have refilled the curve: 10 points less
  // the removed one.
  EXPECT_EQ(rig.plot.ObservedSeries[1][0]->Count(), 9);
}

TEST(CurvePlot, WeightMenuSetsWeightsAndDeletesOverRanges) {
  struct Case {
    int item;
    int channel;
    double weight;             // expected weight of the chosen channels (deletes: -1)
    std::vector<int> chosen;   // channels changed
    bool undo;
  };
  // Items 0, 1, 2 and 12 act on the clicked channel alone, 4 and 13 from it to the last channel,
  // 10 and 14 from the first channel up to it. The clicked channel is included each time: item 4
  // on channel 6 changes 6 to 9.
  const std::vector<Case> cases = {
      {0, 4, 1.0, {4}, false},           {1, 4, 0.5, {4}, false},
      {2, 4, 0.0, {4}, false},           {4, 6, 1.0, {6, 7, 8, 9}, false},
      {10, 2, 0.0, {0, 1, 2}, false},    {12, 4, -1, {4}, true},
      {13, 7, -1, {7, 8, 9}, true},      {14, 1, -1, {0, 1}, true},
  };
  for (const Case& c : cases) {
    PlotRig rig;
    StationData& st = rig.St();
    // The starting weight 0.3 differs from every weight the menu sets, so an untouched channel can
    // be told from a changed one.
    for (auto& row : st.Weights[1]) std::fill(row.begin(), row.end(), 0.3);
    RedrawAllDataWindows(rig.fix.P, -1, false);
    rig.Layout();
    // A right click on the point of the apparent resistivity picks the signal's point.
    rig.plot.SeriesClick(*rig.plot.ObservedSeries[0][0], c.channel, Qt::RightButton, {}, 10, 10);
    ASSERT_EQ(rig.popped, rig.plot.WeightMenu);
    ASSERT_EQ(rig.plot.PickedKind, 1);
    const int depth = UndoDepth(rig.fix.P);
    const int serial = rig.fix.P.Undo.Position;
    rig.plot.WeightMenuClick(c.item);
    for (int j = 0; j < 10; ++j) {
      const bool chosen = std::find(c.chosen.begin(), c.chosen.end(), j) != c.chosen.end();
      if (c.weight >= 0) {
        EXPECT_EQ(st.Weights[1][0][j], chosen ? c.weight : 0.3) << c.item << " " << j;
      } else {
        EXPECT_EQ(st.Data[1][0][j] == MissingValue, chosen) << c.item << " " << j;
        EXPECT_EQ(st.Data[0][0][j] == MissingValue, chosen) << c.item << " " << j;
      }
    }
    // Deleting data moves the undo position, while setting weights from this menu leaves the undo
    // depth as it was. Alt clicks on a point differ here, as they do record a step.
    if (c.undo)
      EXPECT_NE(rig.fix.P.Undo.Position, serial) << c.item;
    else
      EXPECT_EQ(UndoDepth(rig.fix.P), depth) << c.item;
  }
}

TEST(CurvePlot, CtrlDragMovesTheWholeSignalCurveOfTheSweep) {
  PlotRig rig;
  auto& prof = rig.fix.P.Profile;
  prof.HasCurrents = true;
  prof.Currents = {1, 1, 1, 1, 1, 2, 2, 2, 2, 2};
  RedrawAllDataWindows(rig.fix.P, -1, false);
  rig.Layout();
  StationData& st = rig.St();
  const arofdoubleM before = st.Data[1][0];
  rig.plot.SeriesClick(*rig.plot.ObservedSeries[1][0], 2, Qt::LeftButton, Qt::ControlModifier, 0, 0);
  const QPoint p = rig.PixelOf(1, 0, 2);
  // Pixel rows grow downwards, so 40 less in y drags the point up and raises its value.
  rig.plot.ChartMouseMove(Qt::ControlModifier, p.x(), p.y() - 40);
  const double f = st.Data[1][0][2] / before[2];
  EXPECT_GT(f, 1.5);
  // The whole sweep of the picked point is scaled by one factor, which keeps the shape of the
  // curve. Channels 5 to 9 belong to the other current and must stay exactly equal.
  for (int j = 0; j < 5; ++j) EXPECT_NEAR(st.Data[1][0][j] / before[j], f, 1e-9) << j;
  for (int j = 5; j < 10; ++j) EXPECT_EQ(st.Data[1][0][j], before[j]) << j;
  bool edited = false;
  // The hook is attached after the drag, so the flag can only come from the button release, which
  // also drops the picked series.
  rig.plot.OnDataEdited = [&](TMultiCurvePlot&) { edited = true; };
  rig.plot.ChartMouseUp(Qt::LeftButton, {}, p.x(), p.y() - 40);
  EXPECT_TRUE(edited);
  EXPECT_EQ(rig.plot.Picked, nullptr);
}

TEST(CurvePlot, SettingsOfTheFirstPlotOnlyAndNoneReadWhileIgnored) {
  ViewFixture fix;
  {
    // Settings are stored when the plots are destroyed, so this scope has to close before the file
    // is read below.
    TMultiCurvePlot first(fix.P), second(fix.P);
    first.PlotIndex = 0;
    second.PlotIndex = 1;
    first.CurveShiftPercent = 45;
    second.CurveShiftPercent = 77;
    second.ShowWeights = true;
  }
  IniFile ini(SettingsFile());
  ASSERT_TRUE(ini.Load());
  const std::string sec = "MCPoptions" + std::to_string(ProgramStyle);
  EXPECT_EQ(ini.ReadInteger(sec, "percentdivision", -1), 45);
  EXPECT_FALSE(ini.ReadBool(sec, "ShowWeights", false));
  TMultiCurvePlot again(fix.P);
  EXPECT_EQ(again.CurveShiftPercent, 45);
  // The flag is global and matters while a plot is constructed. It is reset straight away so that
  // later tests read stored settings again; 30 is the built-in shift.
  IgnoreStoredSettings = true;
  TMultiCurvePlot fresh(fix.P);
  IgnoreStoredSettings = false;
  EXPECT_EQ(fresh.CurveShiftPercent, 30);
}

TEST(CurvePlot, ShowWeightsLabelsPointsWhoseWeightIsNotOne) {
  PlotRig rig;
  rig.St().Weights[1][0][2] = 0.05;
  rig.St().Weights[1][0][3] = 0.5;
  // The weights are changed first because this menu click both switches the option on and refills
  // the labels; no redraw follows.
  rig.plot.ChartMenuClick(2);
  EXPECT_TRUE(rig.plot.ShowWeights);
  const ChartSeries& s = *rig.plot.ObservedSeries[1][0];
  // Labels carry one decimal, so a weight of 0.05 reads "0.0" although it is not zero.
  EXPECT_EQ(s.Label(2).toStdString(), "0.0");
  EXPECT_EQ(s.Label(3).toStdString(), "0.5");
  EXPECT_TRUE(s.Label(4).isEmpty());
}

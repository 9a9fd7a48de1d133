// The profile plot: graphs per channel or receiver, gaps, station labels,
// the solo view, paging, weights and deletes.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QMenu>

#include "chartkit/graphics_setup_dialog.h"
#include "charts/profile_chart.h"
#include "charts/view_refresh.h"
#include "core/missing_value.h"
#include "core/prompt.h"
#include "view_fixture.h"

namespace {

// The fixture's project with one profile chart in slot 0, bound to data kind 1 and already filled
// and drawn, so a test can click or redraw at once. The project holds a plain pointer to the
// chart, which the rig owns.
struct ProfileRig {
  explicit ProfileRig(int stations = 9, int receivers = 1) : fix(stations, receivers), chart(fix.P) {
    ProfileChartKinds = {1, -1};
    ProfileChartEnabled = {true, true};
    chart.resize(900, 400);
    fix.P.ProfileCharts[0] = &chart;
    // Menus the chart wants to show land in popped instead of on the screen, so a test can check
    // which one a click asked for.
    chart.PopupMenu = [this](QMenu* m, QPoint) { popped = m; };
    chart.Kind = 1;
    chart.LabelStyle = 2;
    chart.SetProfileData();
    chart.Rebuild();
    chart.ToImage(chart.size());
  }
  // Runs before the members are destroyed, so the project has let go of the chart by the time the
  // chart goes.
  ~ProfileRig() { fix.P.ProfileCharts = {}; }
  // Must stay declared before chart: the chart is constructed on fix.P and has to be destroyed
  // first.
  ViewFixture fix;
  TProfileChart chart;
  QMenu* popped = nullptr;
};

// Gives the same answer to whatever is asked and never an empty optional, so a cancelled prompt is
// not covered. It is installed by pointer and must be uninstalled before it goes out of scope.
class AnswerPrompt : public Prompt {
 public:
  std::string Answer;
  std::optional<std::string> InputText(const std::string&, const std::string&, const std::string&) override {
    return Answer;
  }
};

// Indices of the visible observed graphs in ascending order, so that tests can compare them with a
// literal list.
std::vector<int> ActiveGraphs(const TProfileChart& c) {
  std::vector<int> a;
  for (size_t g = 0; g < c.ObservedGraphs.size(); ++g)
    if (c.ObservedGraphs[g]->Active()) a.push_back(static_cast<int>(g));
  return a;
}

}  // namespace

TEST(ProfileChart, ChannelAndReceiverModesNameTheirGraphs) {
  struct Case {
    bool receiverMode;
    int labelStyle;
    int graphs;
    const char* name2;  // the name of graph 2
    int at;             // the point carrying it (-1: last)
  };
  // Graph 2 is named from one: "t3" by time, "chn3" by receiver. With four points, label style 2
  // puts the name on point 3, style 0 on point 0 and style 1 on point 2.
  for (const Case& c : {Case{false, 2, 10, "t3", -1}, Case{false, 0, 10, "t3", 0}, Case{true, 2, 3, "chn3", -1},
                        Case{true, 1, 3, "chn3", 2}}) {
    ProfileRig rig(4, c.receiverMode ? 3 : 1);
    if (c.receiverMode) {
      // One time, three receivers.
      auto& prof = rig.fix.P.Profile;
      prof.Times.resize(1);
      prof.ReceiverAbscissas = {10, 20, 30};
    }
    rig.chart.LabelStyle = c.labelStyle;
    // The rig built its graphs while there were still ten times; only a rebuild regroups them,
    // here into one graph for each of the three receivers.
    rig.chart.Rebuild();
    ASSERT_EQ(static_cast<int>(rig.chart.ObservedGraphs.size()), c.graphs);
    const ChartSeries& g = *rig.chart.ObservedGraphs[2];
    ASSERT_EQ(g.Count(), 4);
    const int at = c.at < 0 ? g.Count() - 1 : c.at;
    EXPECT_EQ(g.Label(at).toStdString(), c.name2);
    for (int i = 0; i < g.Count(); ++i)
      if (i != at) {
        EXPECT_TRUE(g.Label(i).isEmpty());
      }
  }
}

TEST(ProfileChart, AStationWithoutTheChannelBreaksTheGraph) {
  ProfileRig rig;
  rig.fix.P.Profile.Stations[7].Data[1][0][4] = MissingValue;
  rig.chart.RedrawGraphs();
  const ChartSeries& g = *rig.chart.ObservedGraphs[4];
  // Nine stations less one leave eight points, so past the hole a point's index is one behind its
  // station: point 7 is station 8. Value list 2 carries the station number for that reason.
  ASSERT_EQ(g.Count(), 8);
  EXPECT_EQ(g.ValueColor(6), kColorNone);  // station 6, before the hole
  EXPECT_EQ(g.ValueColor(5), kColorDefault);
  EXPECT_EQ(g.ListValue(2, 7), 8.0);  // the graph resumes at station 8
}

TEST(ProfileChart, StationMarkersAreLabelledWithTheWholeName) {
  struct Case {
    int first, trim;
    const char* label;
  };
  // However the titles' shared parts are set, the name is never cut.
  for (const Case& c : {Case{1, 0, "LINE12-ST045"}, Case{8, 0, "LINE12-ST045"}, Case{8, 2, "LINE12-ST045"}}) {
    // The eighth character of the title is the S of ST045, so a cut made there would show in the
    // label.
    ProfileRig rig(3);
    rig.fix.P.Profile.Stations[1].Title = "LINE12-ST045";
    LabelFirstChar = c.first;
    LabelTrimChars = c.trim;
    rig.chart.RedrawGraphs();
    EXPECT_EQ(rig.chart.StationSeries->Label(1).toStdString(), c.label);
    EXPECT_EQ(rig.chart.StationSeries->Label(0).toStdString(), "St1");
  }
  // These two settings are globals and outlive the rig, so they go back to their defaults for the
  // tests that follow.
  LabelFirstChar = 1;
  LabelTrimChars = 0;
}

TEST(ProfileChart, HoldingTheButtonOnAGraphShowsItAlone) {
  ProfileRig rig;
  // Stands for pressing the left button on point 2 of graph 3. The solo view lasts until
  // ChartMouseUp, which brings back all ten graphs and releases the left axis.
  rig.chart.SeriesClick(*rig.chart.ObservedGraphs[3], 2, Qt::LeftButton, {}, 0, 0);
  EXPECT_TRUE(rig.chart.ChannelSolo);
  EXPECT_TRUE(rig.chart.LeftAxis().RangeFrozen);
  EXPECT_EQ(ActiveGraphs(rig.chart), (std::vector<int>{3}));
  EXPECT_EQ(rig.fix.P.CurrentStation, 2);  // the clicked point's station
  rig.chart.ChartMouseUp(Qt::LeftButton, {}, 0, 0);
  EXPECT_FALSE(rig.chart.ChannelSolo);
  EXPECT_FALSE(rig.chart.LeftAxis().RangeFrozen);
  EXPECT_EQ(ActiveGraphs(rig.chart).size(), 10u);
}

TEST(ProfileChart, TheWheelOverTheLegendPagesThroughTheChannels) {
  ProfileRig rig;
  // Channels 3 to 6 visible.
  for (int g = 0; g < 10; ++g) {
    const bool on = g >= 3 && g <= 6;
    // ToggleSeries flips the state, so it is called only where the state differs from the wanted
    // one.
    if (rig.chart.ObservedGraphs[g]->Active() != on) rig.chart.ToggleSeries(*rig.chart.ObservedGraphs[g]);
  }
  EXPECT_EQ(ActiveGraphs(rig.chart), (std::vector<int>{3, 4, 5, 6}));
  rig.chart.PageGraphs(true);
  EXPECT_EQ(ActiveGraphs(rig.chart), (std::vector<int>{4, 5, 6, 7}));
  EXPECT_EQ(rig.chart.Legend.FirstRow, 1);
  // Each call moves the visible window by one channel: 4 to 7 becomes 3 to 6, then 2 to 5.
  rig.chart.PageGraphs(false);
  rig.chart.PageGraphs(false);
  EXPECT_EQ(ActiveGraphs(rig.chart), (std::vector<int>{2, 3, 4, 5}));
  // From channels 0 to 3 up does nothing.
  rig.chart.PageGraphs(false);
  // The window stands at channels 1 to 4 before this call and at 0 to 3 after it; the next call
  // has nowhere to go and must leave it there.
  rig.chart.PageGraphs(false);
  rig.chart.PageGraphs(false);
  EXPECT_EQ(ActiveGraphs(rig.chart), (std::vector<int>{0, 1, 2, 3}));
  // The calculated partners follow.
  rig.chart.DrawCalculated = true;
  rig.chart.Rebuild();
  for (int g = 0; g < 10; ++g)
    EXPECT_EQ(rig.chart.CalculatedGraphs[g]->Active(), rig.chart.ObservedGraphs[g]->Active()) << g;
}

TEST(ProfileChart, SetWeightLevelTakesCommaDecimalsAndRefusesAboveOne) {
  struct Case {
    const char* answer;
    double weight;
  };
  // Every weight starts at 1.0, so "2" and "x" must leave it as it was, while "0,5" must be read
  // as one half.
  for (const Case& c : {Case{"0,5", 0.5}, Case{"2", 1.0}, Case{"x", 1.0}, Case{"1", 1.0}}) {
    ProfileRig rig;
    AnswerPrompt prompt;
    prompt.Answer = c.answer;
    InstallPrompt(&prompt);
    // The right click picks channel 5 for the menu command that follows. The station clicked does
    // not matter: the new weight goes to channel 5 of all stations, and channel 4 keeps its own.
    rig.chart.SeriesClick(*rig.chart.ObservedGraphs[5], 3, Qt::RightButton, {}, 0, 0);
    EXPECT_EQ(rig.popped, rig.chart.WeightMenu);
    rig.chart.WeightMenuClick(0);
    InstallPrompt(nullptr);
    for (const StationData& s : rig.fix.P.Profile.Stations) {
      EXPECT_EQ(s.Weights[1][0][5], c.weight) << c.answer;
      EXPECT_EQ(s.Weights[1][0][4], 1.0);
    }
  }
}

TEST(ProfileChart, DeletesFromThePickedPointOnOrBefore) {
  struct Case {
    int item;
    std::vector<int> stations;
  };
  // With station 3 picked, item 4 deletes the channel everywhere, item 5 from station 3 to the end
  // and item 6 from the start to station 3. The picked station is included both ways.
  for (const Case& c : {Case{4, {0, 1, 2, 3, 4, 5, 6, 7, 8}}, Case{5, {3, 4, 5, 6, 7, 8}}, Case{6, {0, 1, 2, 3}}}) {
    ProfileRig rig;
    rig.chart.SeriesClick(*rig.chart.ObservedGraphs[5], 3, Qt::RightButton, {}, 0, 0);
    rig.chart.WeightMenuClick(c.item);
    const auto& st = rig.fix.P.Profile.Stations;
    for (int i = 0; i < 9; ++i) {
      const bool gone = std::find(c.stations.begin(), c.stations.end(), i) != c.stations.end();
      EXPECT_EQ(st[i].Data[1][0][5] == MissingValue, gone) << c.item << " " << i;
      // The apparent resistivity of the same channel goes with the signal.
      EXPECT_EQ(st[i].Data[0][0][5] == MissingValue, gone) << c.item << " " << i;
      EXPECT_NE(st[i].Data[1][0][4], MissingValue);
    }
  }
}

TEST(ProfileChart, DeleteInvisibleRemovesTheHiddenChannelsFromEveryStation) {
  ProfileRig rig;
  for (int g = 0; g < 3; ++g) rig.chart.ToggleSeries(*rig.chart.ObservedGraphs[g]);
  rig.chart.DeleteInvisibleGraphs();
  for (const StationData& s : rig.fix.P.Profile.Stations)
    for (int q = 0; q < 10; ++q) {
      // A hidden channel loses its measured and calculated values and its weight drops to zero;
      // channels 3 to 9 stay untouched.
      EXPECT_EQ(s.Data[1][0][q] == MissingValue, q < 3) << q;
      EXPECT_EQ(s.Calc[1][0][q] == MissingValue, q < 3) << q;
      EXPECT_EQ(s.Weights[1][0][q], q < 3 ? 0.0 : 1.0) << q;
    }
  // With the observed graphs switched off every channel counts as hidden.
  ProfileRig off;
  off.chart.DrawObserved = false;
  off.chart.RedrawGraphs();
  off.chart.DeleteInvisibleGraphs();
  for (const StationData& s : off.fix.P.Profile.Stations)
    for (double v : s.Data[1][0]) EXPECT_EQ(v, MissingValue);
}

TEST(ProfileChart, CalculatedGraphsFollowARecomputedStation) {
  ProfileRig rig;
  rig.chart.DrawCalculated = true;
  rig.chart.Rebuild();
  ASSERT_EQ(rig.chart.CalculatedGraphs[2]->Count(), 9);
  // Changing the station's data does not move the graph by itself. The update has to replace point
  // 4 in place, so the count stays at nine.
  rig.fix.P.Profile.Stations[4].Calc[1][0][2] *= 3.0;
  rig.chart.UpdateCalculatedAtStation(4);
  EXPECT_DOUBLE_EQ(rig.chart.CalculatedGraphs[2]->YValue(4), rig.fix.P.Profile.Stations[4].Calc[1][0][2]);
  EXPECT_EQ(rig.chart.CalculatedGraphs[2]->Count(), 9);
}

TEST(ProfileChart, ArrowKeysStepAndEscStops) {
  ProfileRig rig;
  ShowStation(rig.fix.P, 2, true);
  EXPECT_TRUE(rig.chart.KeyDown(Qt::Key_Right, {}));
  EXPECT_EQ(rig.fix.P.CurrentStation, 3);
  EXPECT_EQ(rig.chart.HighlightedStation, 3);
  // Cleared first so that only the Esc key can account for the flag being set, and cleared again
  // afterwards because it is a global.
  StopRequested = false;
  EXPECT_TRUE(rig.chart.KeyDown(Qt::Key_Escape, {}));
  EXPECT_TRUE(StopRequested);
  StopRequested = false;
}

// A change in "Graphics setup" recolours the graphs and keeps their points.
TEST(ProfileChart, GraphicsSetupRecoloursWithoutEmptyingTheGraphs) {
  ProfileRig rig(4);
  ASSERT_FALSE(rig.chart.ObservedGraphs.empty());
  const int points = rig.chart.ObservedGraphs[0]->Count();
  ASSERT_GT(points, 0);
  ASSERT_FALSE(rig.chart.CalculatedGraphs.empty());
  const int calculated = rig.chart.CalculatedGraphs[0]->Count();
  for (multigraph* set : {&rig.chart.ObservedFamily, &rig.chart.CalculatedFamily}) {
    TsetMG dialog(set);
    dialog.LoadFromMultigraph();
    dialog.show();
    // Choosing the entry is enough: the colour mode reaches the family without any confirming
    // button. The point counts taken beforehand show that recolouring does not refill or empty the
    // graphs.
    dialog.ComboBox1->setCurrentIndex(1);  // "Constant"
    dialog.hide();
    EXPECT_EQ(set->ColorMode, 1);
  }
  EXPECT_EQ(rig.chart.ObservedGraphs[0]->Count(), points);
  for (ChartSeries* g : rig.chart.ObservedGraphs) EXPECT_EQ(g->SeriesColor, rig.chart.ObservedFamily.ConstColor);
  EXPECT_EQ(rig.chart.CalculatedGraphs[0]->Count(), calculated);
}

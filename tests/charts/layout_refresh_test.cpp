// The refresh procedures on a station chart and the model table: the
// frequency-domain apparent-resistivity curves, layer edits that are refused
// or leave the model as it was, and the MT plot.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>
#include <array>
#include <memory>

#include "charts/data_table.h"
#include "charts/model_chart.h"
#include "charts/ves_mt_plots.h"
#include "charts/view_fixture.h"
#include "charts/view_refresh.h"
#include "core/missing_value.h"
#include "core/number_text.h"
#include "inversion/layer_values.h"

namespace {

// One station chart and the model table on the fixture's project; the
// forward response only counts its calls.
struct RefreshRig : ViewFixture {
  explicit RefreshRig(int stations = 2, int receivers = 2)
      : ViewFixture(stations, receivers), chart(P), table(P) {
    BindOneStationChart(P, chart, &table, QSize(600, 300));
    Engine().StationForwardResponse = [this](po&, int) { ++computed; };
  }
  ~RefreshRig() {
    P.ModelCharts[0] = nullptr;
    P.ModelTable = nullptr;
    TimeDomain = true;
    SuspendRecalc = false;
  }
  StationData& S(int i = 0) { return P.Profile.Stations[i]; }
  TModelChart chart;
  TDataTable table;
  int computed = 0;
};

TEST(AppResCurves, FrequencyDomainCurvesFollowTheStationTheChartShows) {
  RefreshRig rig;
  TimeDomain = false;
  StationData& s = rig.S();
  s.AppResFilter = 1000;
  s.AppResData.assign(2, arofdoubleM(10, 30.0));
  s.AppResData[0][2] = 0.0;  // neither zero nor missing values are drawn
  s.AppResData[0][5] = MissingValue;
  s.AppResCalc.assign(2, arofdoubleM(10, 33.0));
  s.Data[0][1][7] = MissingValue;  // no calculated value where the observed one is gone
  ShowStation(rig.P, 0, true);
  ASSERT_EQ(rig.chart.AppResObservedSeries.size(), 2u);
  const ChartSeries& obs0 = *rig.chart.AppResObservedSeries[0];
  EXPECT_EQ(obs0.Count(), 8);
  EXPECT_DOUBLE_EQ(obs0.XValue(2), rig.P.Profile.Times[3]);
  EXPECT_EQ(rig.chart.AppResObservedSeries[1]->Count(), 10);
  EXPECT_EQ(rig.chart.AppResCalculatedSeries[0]->Count(), 10);
  EXPECT_EQ(rig.chart.AppResCalculatedSeries[1]->Count(), 9);
  EXPECT_TRUE(obs0.ShowInLegend);
  EXPECT_TRUE(rig.chart.AppResCalculatedSeries[0]->ShowInLegend);

  // The chart moves on to a station without such values: nothing of the
  // first station's curves stays.
  ShowStation(rig.P, 1, false);
  ASSERT_EQ(rig.chart.Station, 1);
  for (auto* list : {&rig.chart.AppResObservedSeries, &rig.chart.AppResCalculatedSeries})
    for (ChartSeries* a : *list) {
      EXPECT_EQ(a->Count(), 0);
      EXPECT_FALSE(a->ShowInLegend);
    }

  // Time-domain data never show them, nor does a station whose filter is not built.
  TimeDomain = true;
  ShowStation(rig.P, 0, false);
  EXPECT_EQ(rig.chart.AppResObservedSeries[1]->Count(), 0);
  TimeDomain = false;
  s.AppResFilter = 999;
  ShowStation(rig.P, 1, false);
  ShowStation(rig.P, 0, false);
  EXPECT_EQ(rig.chart.AppResObservedSeries[1]->Count(), 0);
}

TEST(AppResCurves, WithTheJoinedLegendTheCalculatedCurveFollowsItsObservedOne) {
  RefreshRig rig;
  TimeDomain = false;
  rig.S().AppResFilter = 1200;
  rig.S().AppResData.assign(2, arofdoubleM(10, 30.0));
  rig.S().AppResCalc.assign(2, arofdoubleM(10, 31.0));
  rig.chart.JoinedLegend = true;
  ShowStation(rig.P, 0, true);
  rig.chart.AppResObservedSeries[0]->SetActive(false);
  RedrawCalculatedCurves(rig.P, 0);
  EXPECT_FALSE(rig.chart.AppResCalculatedSeries[0]->Active());
  EXPECT_TRUE(rig.chart.AppResCalculatedSeries[1]->Active());
  EXPECT_FALSE(rig.chart.AppResCalculatedSeries[1]->ShowInLegend);
  EXPECT_EQ(rig.chart.AppResCalculatedSeries[1]->Count(), 10);
}

TEST(LayerEdits, AValueRefusedByTheLimitsShowsTheOldValueAndRecomputesNothing) {
  RefreshRig rig;
  ShowStation(rig.P, 0, true);
  rig.computed = 0;
  rig.S().ParamLimits[0][1] = Complex{5.0, 20.0};
  ModelEdited = true;
  rig.table.item(2, 1)->setText("50");  // what the user typed
  const int undo = rig.P.Undo.Position;
  EditLayerValue(rig.P, 0, 0, WChangeParam, 1, {100.0, 50.0, 1000.0});
  EXPECT_DOUBLE_EQ(rig.S().Params[0][1], 10.0);
  EXPECT_EQ(rig.computed, 0);
  EXPECT_EQ(rig.table.item(2, 1)->text(), "10");
  EXPECT_EQ(rig.P.Undo.Position, undo + 1);  // the edit is still one step
  ModelEdited = false;
}

TEST(LayerEdits, WithSuspendedRecalculationOnlyARealChangeRecomputes) {
  RefreshRig rig;
  ShowStation(rig.P, 0, true);
  rig.computed = 0;
  // The layer store of the inversion accepts a thickness that equals the old one.
  Engine().SetLayerValue = [](po& P, int s, int k, int g, int l, double v) {
    return SetLayerValue(P.Profile.Stations[s], k, g, l, v);
  };
  rig.S().ThicknessRange.assign(2, Complex{0.0, 0.0});
  StationData copy = rig.S();
  ASSERT_TRUE(SetLayerValue(copy, 0, 1, 0, 20.0));  // accepted though nothing changes
  rig.S().ResponseValid = true;
  ModelChangedSinceResponse(rig.P, 0);  // the check that the response was made from this model
  SuspendRecalc = true;
  ModelEdited = true;
  EditLayerValue(rig.P, 0, 0, WChangeThickness, 0, {20.0, 40.0});
  EXPECT_EQ(rig.computed, 0);
  EditLayerValue(rig.P, 0, 0, WChangeThickness, 0, {25.0, 40.0});
  EXPECT_EQ(rig.computed, 1);
  EXPECT_DOUBLE_EQ(rig.S().Depth[1], 25.0);
  ModelEdited = false;
}

TEST(MtPlot, ResistivityAndPhaseAreTakenEachOnItsOwn) {
  ViewFixture fx(1);
  ToolPlotHost tool(CreateMtPlot);
  Chart* c = tool.plot;
  MtRecord a;
  a.Period = 1, a.RhoObserved = 100, a.RhoCalc = 110, a.PhaseObserved = 45, a.PhaseCalc = 50;
  MtRecord b;  // a phase without a resistivity
  b.Period = 10, b.PhaseObserved = 30;
  fx.P.Profile.Stations[0].Mt = {a, b};
  for (bool equal : {true, false}) {
    BiLogEqualScale = equal;
    ShowMtPlot(fx.P, 0);
    EXPECT_EQ(c->LeftAxis().EqualScale, equal);
    EXPECT_EQ(c->BottomAxis().EqualScale, equal);
  }
  EXPECT_EQ(c->Series(0)->Count(), 1);
  EXPECT_EQ(c->Series(1)->Count(), 1);
  EXPECT_EQ(c->Series(2)->Count(), 2);
  EXPECT_EQ(c->Series(3)->Count(), 1);
  EXPECT_EQ(c->Title.Text.toStdString(), "Err%= " + FloatToStrFixed(10.0 / 110 * 100, 0, true) + "/" +
                                             FloatToStrFixed(5.0 / 50 * 100, 0, true));

  // Observed values only: no misfit, and the empty calculated curves leave the legend.
  fx.P.Profile.Stations[0].Mt = {b};
  ShowMtPlot(fx.P, 0);
  EXPECT_TRUE(c->Title.Text.isEmpty());
  EXPECT_FALSE(c->Series(0)->ShowInLegend);
  EXPECT_TRUE(c->Series(2)->ShowInLegend);
  EXPECT_FALSE(c->Series(3)->ShowInLegend);
  MtPlotChart = nullptr;
  BiLogEqualScale = false;
}

// Three station charts side by side: the first step from the first station
// to the second hands the current-station (red) title to the second chart and
// repaints the first one in blue, though neither chart changes its station.
TEST(StationStep, TheChartLeftBehindIsRepaintedWithoutTheCurrentColour) {
  ViewFixture fx(4, 1);
  po& P = fx.P;
  QWidget host;
  host.resize(1200, 300);
  std::array<std::unique_ptr<TModelChart>, 3> charts;
  for (int i = 0; i < 3; ++i) {
    charts[i] = std::make_unique<TModelChart>(P, &host);
    charts[i]->setGeometry(400 * i, 0, 400, 300);
    P.ModelCharts[i] = charts[i].get();
    charts[i]->Station = i;
  }
  P.ModelChartCount = 3;
  for (auto& c : charts) c->SetProfileData();
  P.CurrentLayer = -1;
  P.TableRow = -1;
  host.show();
  ShowStation(P, 0, true);
  QApplication::processEvents();
  struct PaintCounter : QObject {
    int count = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) ++count;
      return false;
    }
  } painted;
  charts[0]->installEventFilter(&painted);
  ShowStation(P, 1, false);
  QApplication::processEvents();
  charts[0]->removeEventFilter(&painted);
  EXPECT_EQ(P.CurrentStation, 1);
  EXPECT_EQ(charts[0]->Station, 0);
  EXPECT_EQ(P.ActiveModelChart, 1);
  EXPECT_GT(painted.count, 0);
  EXPECT_EQ(charts[0]->Title.Font.Color, ChartRgb(0, 0, 255));
  EXPECT_EQ(charts[1]->Title.Font.Color, ChartRgb(255, 0, 0));
  for (int i = 0; i < 3; ++i) P.ModelCharts[i] = nullptr;
}

}  // namespace

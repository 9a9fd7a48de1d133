// The "Set start model" and "Models from buffer" windows, and the "Default"
// layout's clearing of the kept chart settings.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QImage>
#include <QMdiArea>
#include <QToolButton>
#include <cmath>

#include "chartkit/chart.h"
#include "chartkit/graphics_setup_dialog.h"
#include "charts/buffer_models_window.h"
#include "charts/start_model_window.h"
#include "charts/sized_host.h"
#include "charts/view_fixture.h"
#include "charts/window_layout.h"

namespace {

// Two stations of different layerings and tops on the grid 0, 4, 12 m
// (averages worked out in the averaging tests).
struct StartRig {
  StartRig() {
    w.StationRho = {{100.0, 10.0}, {50.0, 200.0}};
    w.StationDepths = {{0.0, 10.0}, {5.0, 25.0}};
    w.GridDepths = {0.0, 4.0, 12.0};
    w.GridValues.assign(3, 0.0);
    EXPECT_TRUE(w.AverageModels());
    w.DrawModels();
    w.Chart1->resize(600, 500);
    w.Chart1->ToImage(w.Chart1->size());
  }
  QPoint LayerPixel(int layer) {
    const ChartSeries& s = *w.Series1();
    const int x = w.Chart1->BottomAxis().CalcPosValue(s.XValue(2 * layer));
    const int y0 = w.Chart1->LeftAxis().CalcPosValue(s.YValue(2 * layer));
    const int y1 = w.Chart1->LeftAxis().CalcPosValue(s.YValue(2 * layer + 1));
    return {x, (y0 + y1) / 2};
  }
  Tapri w;
};

TEST(StartModelWindow, AverageCurveOnTheGridAndOneGreyCurvePerStation) {
  StartRig rig;
  EXPECT_NEAR(rig.w.GridValues[0], std::sqrt(5000.0), 1e-9);
  ASSERT_EQ(rig.w.StationSeries().size(), 2u);
  const ChartSeries& avg = *rig.w.Series1();
  ASSERT_EQ(avg.Count(), 6);
  EXPECT_DOUBLE_EQ(avg.YValue(5), 22.0);  // the last grid layer reaches the bottom
  EXPECT_FALSE(avg.ShowInLegend);
  EXPECT_EQ(rig.w.Chart1->IndexOfSeries(&avg), rig.w.Chart1->SeriesCount() - 1);  // drawn on top
  EXPECT_TRUE(rig.w.Chart1->BottomAxis().Logarithmic());
  EXPECT_TRUE(rig.w.Chart1->LeftAxis().Inverted);

  // "Models and average" hides and shows the station curves.
  rig.w.SpeedButton4->click();
  EXPECT_FALSE(rig.w.StationSeries()[0]->Active());
  rig.w.SpeedButton4->click();
  EXPECT_TRUE(rig.w.StationSeries()[1]->Active());
}

TEST(StartModelWindow, DraggingALayerChangesExactlyOneGridValue) {
  StartRig rig;
  const arofdoubleM before = rig.w.GridValues;
  const std::vector<double> stationX = rig.w.StationSeries()[0]->XValues();
  const QPoint p = rig.LayerPixel(1);
  rig.w.Chart1->MousePress(p, Qt::LeftButton, Qt::NoModifier);
  ASSERT_EQ(rig.w.DraggedPair(), 2);
  rig.w.Chart1->MouseMove(p + QPoint(30, 0), Qt::LeftButton, Qt::NoModifier);
  rig.w.Chart1->MouseRelease(p + QPoint(30, 0), Qt::LeftButton, Qt::NoModifier);
  EXPECT_EQ(rig.w.DraggedPair(), -1);
  EXPECT_GT(rig.w.GridValues[1], before[1]);
  EXPECT_DOUBLE_EQ(rig.w.GridValues[0], before[0]);
  EXPECT_DOUBLE_EQ(rig.w.GridValues[2], before[2]);
  EXPECT_DOUBLE_EQ(rig.w.Series1()->XValue(2), rig.w.GridValues[1]);
  EXPECT_DOUBLE_EQ(rig.w.Series1()->XValue(3), rig.w.GridValues[1]);
  EXPECT_DOUBLE_EQ(rig.w.Series1()->XValue(4), rig.w.GridValues[2]);
  EXPECT_EQ(rig.w.StationSeries()[0]->XValues(), stationX);

  EXPECT_EQ(rig.w.HitTest(p.x() + 200, p.y()), -1);  // away from the curve nothing is taken
}

TEST(StartModelWindow, AtABoundaryOnlyALayersOwnSegmentIsTaken) {
  // Never the step that joins two layers: moving it would draw values other
  // than the ones applied.
  StartRig rig;
  const ChartAxis& value = rig.w.Chart1->BottomAxis();
  const int y = rig.w.Chart1->LeftAxis().CalcPosValue(4.0);
  EXPECT_EQ(rig.w.HitTest(value.CalcPosValue(rig.w.GridValues[0]), y), 0);
  EXPECT_EQ(rig.w.HitTest(value.CalcPosValue(rig.w.GridValues[1]), y), 2);
}

TEST(StartModelWindow, CopyButtonAcceptsAndClosingRejects) {
  StartRig rig;
  rig.w.open();
  rig.w.abcToolbarButton1->click();
  EXPECT_EQ(rig.w.result(), QDialog::Accepted);
  rig.w.open();
  rig.w.reject();
  EXPECT_EQ(rig.w.result(), QDialog::Rejected);
}

// The station curves are a curve set of four groups of grey without point
// marks; its "Graphics setup" recolours them and keeps their points.
TEST(StartModelWindow, StationCurvesAreACurveSetInFourGreyGroups) {
  Tapri w;
  auto colours = [&w](int n) {
    w.StationRho.assign(n, {100.0, 10.0});
    w.StationDepths.assign(n, {0.0, 10.0});
    w.GridDepths = {0.0, 4.0};
    w.AverageModels();
    w.DrawModels();
    std::vector<int> c;
    for (ChartSeries* s : w.StationSeries()) c.push_back(s->SeriesColor);
    return c;
  };
  EXPECT_EQ(colours(1), (std::vector<int>{ChartRgb(100, 100, 100)}));
  EXPECT_EQ(colours(4), (std::vector<int>{ChartRgb(100, 100, 100), ChartRgb(133, 133, 133),
                                          ChartRgb(166, 166, 166), ChartRgb(200, 200, 200)}));
  const std::vector<int> eight = colours(8);
  EXPECT_EQ(eight[0], eight[1]);  // pairs share a colour
  EXPECT_NE(eight[1], eight[2]);
  EXPECT_EQ(eight[7], ChartRgb(200, 200, 200));
  ASSERT_EQ(w.StationSeries().size(), 8u);
  for (ChartSeries* s : w.StationSeries()) {
    EXPECT_FALSE(s->Pointer.Visible);
    EXPECT_EQ(multigraph::Of(s), &w.Curves);
  }
  EXPECT_EQ(w.Chart1->IndexOfSeries(w.Series1()), w.Chart1->SeriesCount() - 1);

  const int points = w.StationSeries()[0]->Count();
  ASSERT_GT(points, 0);
  TsetMG dialog(&w.Curves);
  dialog.LoadFromMultigraph();
  dialog.show();
  dialog.ComboBox1->setCurrentIndex(1);  // "Constant"
  dialog.hide();
  for (ChartSeries* s : w.StationSeries()) {
    EXPECT_EQ(s->SeriesColor, w.Curves.ConstColor);
    EXPECT_EQ(s->Count(), points);
  }
  // The average stays on top.
  EXPECT_EQ(w.Chart1->IndexOfSeries(w.Series1()), w.Chart1->SeriesCount() - 1);
}

// A station with stored models: slot 0 two layers, slot 1 empty (named),
// slot 2 three layers, slot 5 (never shown) one more.
StationData BufferedStation() {
  StationData s;
  s.Models[0].Name = "first";
  s.Models[0].Params[0] = {100, 10};
  s.Models[0].Params[1] = {5, 7};
  s.Models[0].Thickness = {20};
  s.Models[0].Depth = {0, 20};
  s.Models[1].Name = "model 2";
  s.Models[2].Name = "third";
  s.Models[2].Params[0] = {5, 50, 500};
  s.Models[2].Thickness = {10, 30};
  s.Models[2].Depth = {0, 10, 40};
  s.Models[5] = s.Models[0];
  s.Models[5].Name = "sixth";
  return s;
}

TEST(BufferModelsWindow, StepCurvesOfTheFirstFiveSlots) {
  Tbufffrm w;
  w.Station = BufferedStation();
  w.ShowBufferedModels();
  EXPECT_EQ(w.windowTitle(), "Models from buffer");
  EXPECT_EQ(w.Chart1->SeriesCount(), 5);
  const ChartSeries& first = *w.Series[0];
  EXPECT_EQ(first.XValues(), (std::vector<double>{100, 100, 10, 10}));
  // The half-space drawn as thick as the last finite layer.
  EXPECT_EQ(first.YValues(), (std::vector<double>{0, 20, 20, 40}));
  EXPECT_EQ(w.Series[2]->YValues().back(), 70.0);
  // An empty slot: no points, out of the legend, still titled.
  EXPECT_EQ(w.Series[1]->Count(), 0);
  EXPECT_FALSE(w.Series[1]->ShowInLegend);
  EXPECT_EQ(w.Series[1]->Title, "model 2");
  EXPECT_TRUE(first.ShowInLegend);
  for (ChartSeries* s : w.Series) EXPECT_NE(s->Title, "sixth");
  EXPECT_TRUE(w.Chart1->BottomAxis().Logarithmic());
  EXPECT_TRUE(w.Chart1->LeftAxis().Inverted);

  // Polarizability is drawn on a linear value axis; a slot without values of
  // the kind stays empty.
  w.ComboBox1->setCurrentIndex(1);
  EXPECT_FALSE(w.Chart1->BottomAxis().Logarithmic());
  EXPECT_EQ(w.Series[0]->XValues(), (std::vector<double>{5, 5, 7, 7}));
  EXPECT_EQ(w.Series[2]->Count(), 0);
  w.ComboBox1->setCurrentIndex(0);
  EXPECT_TRUE(w.Chart1->BottomAxis().Logarithmic());
}

TEST(BufferModelsWindow, AHalfSpaceAloneReachesTheDeepestModel) {
  arofdoubleM x, y;
  BufferModelSteps({30}, {}, 70, x, y);
  EXPECT_EQ(x, (arofdoubleM{30, 30}));
  EXPECT_EQ(y, (arofdoubleM{0, 70}));
}

TEST(WindowLayout, DefaultForgetsTheKeptChartSettingsAndRebuildsTheStyle) {
  ViewFixture fx(3);
  AreaHost host;
  host.area.resize(1000, 700);
  SetLayoutHost(&host);
  BuildWindowLayout(fx.P, 0);
  ModelChartView = "chart";
  ModelTableView = "table";
  PseudoSectionViews = {"p0", "p1"};
  ProfileChartViews = {"c0", "c1"};
  SectionStyleView = PseudoSectionStyleView = ProfileChartStyleView = "frame";
  ModelSectionViews = {"s0", "s1", "s2", "s3", "s4"};
  RebuildDefaultLayout(fx.P);
  for (const std::string* text :
       {&ModelChartView, &ModelTableView, &PseudoSectionViews[0], &PseudoSectionViews[1],
        &ProfileChartViews[0], &ProfileChartViews[1], &SectionStyleView, &PseudoSectionStyleView,
        &ProfileChartStyleView, &ModelSectionViews[0]})
    EXPECT_TRUE(text->empty()) << *text;
  // The model section's other parameters keep theirs.
  EXPECT_EQ(ModelSectionViews[2], "s2");
  EXPECT_EQ(ProgramStyle, 0);
  EXPECT_FALSE(IgnoreStoredSettings || IgnoreStoredStyles);
  EXPECT_EQ(ChartWindows.size(), 2u);
  ClearWindowLayout(fx.P);
  SetLayoutHost(nullptr);
  ModelSectionViews = {};
}

}  // namespace

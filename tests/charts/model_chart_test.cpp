#include "charts/model_chart.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <cmath>
#include <cstdlib>
#include <functional>

#include "charts/data_table.h"
#include "charts/ves_mt_plots.h"
#include "charts/view_fixture.h"
#include "charts/view_refresh.h"
#include "charts/view_state.h"
#include "core/ini_file.h"
#include "core/missing_value.h"
#include "core/number_text.h"
#include "core/services.h"
#include "core/undo.h"

namespace {

// A station chart bound to the fixture's project, laid out at its own size.
struct ChartRig : ViewFixture {
  // Setup runs on the fresh project and view globals before the chart is made.
  explicit ChartRig(int stations = 3, int receivers = 1, const std::function<void(po&)>& setup = {})
      : ViewFixture(stations, receivers), chart(Prepared(P, setup)) {
    chart.resize(783, 324);
    P.ModelCharts[0] = &chart;
    P.ModelChartCount = 1;
    chart.SetProfileData();
    chart.Station = 0;
    ShowStation(P, 0, true);
    Layout();
  }
  ~ChartRig() { P.ModelCharts[0] = nullptr; }
  static po& Prepared(po& p, const std::function<void(po&)>& setup) {
    if (setup) setup(p);
    return p;
  }
  QImage Layout() {
    QImage img = chart.ToImage(chart.size());
    // The stairs reach the plot edges, known only after a layout.
    chart.DrawModel(0, false);
    return chart.ToImage(chart.size());
  }
  QPoint ModelPixel(double depth, double value) {
    return {chart.BottomAxis().CalcPosValue(depth), chart.LeftAxis().CalcPosValue(value)};
  }
  StationData& S() { return P.Profile.Stations[0]; }
  TModelChart chart;
};

bool ColourNear(const QImage& img, QPoint p, bool (*test)(QRgb), int r = 2) {
  for (int dx = -r; dx <= r; ++dx)
    for (int dy = -r; dy <= r; ++dy) {
      const QPoint q = p + QPoint(dx, dy);
      if (img.rect().contains(q) && test(img.pixel(q))) return true;
    }
  return false;
}

TEST(StationChart, DrawsModelStairsAndObservedCurvesWhereTheAxesPutThem) {
  ChartRig rig;
  const QImage img = rig.Layout();
  // Middle of layer 2 (10 ohm m between 20 and 60 m) on the red stairs.
  EXPECT_TRUE(ColourNear(img, rig.ModelPixel(std::sqrt(20.0 * 60.0), 10.0), IsReddish));
  // Half-space level beyond the last boundary, up to the end of the depth axis.
  const QPoint half(rig.chart.BottomAxis().IEndPos() - 4, rig.chart.LeftAxis().CalcPosValue(1000.0));
  EXPECT_TRUE(ColourNear(img, half, IsReddish));
  if (const char* dump = std::getenv("QORV_DUMP_CHART")) img.save(dump);
  // An observed signal point on the blue right axis against the time axis.
  const double t = rig.P.Profile.Times[5], v = rig.S().Data[1][0][5];
  const QPoint q(rig.chart.TopAxis().CalcPosValue(t), rig.chart.RightAxis().CalcPosValue(v));
  EXPECT_TRUE(ColourNear(img, q, IsBluish));
  // Nothing red far from the stairs at that depth.
  EXPECT_FALSE(ColourNear(img, rig.ModelPixel(std::sqrt(20.0 * 60.0), 300.0), IsReddish, 1));
}

TEST(StationChart, ThreeReceiversGetTheirOwnColoursTitlesAndChannelLabels) {
  ChartRig rig(3, 3);
  ASSERT_EQ(rig.chart.ObservedSeries[0].size(), 3u);
  ASSERT_EQ(rig.chart.CalculatedSeries[0].size(), 3u);
  for (int i = 0; i < 3; ++i) {
    ChartSeries* s = rig.chart.ObservedSeries[0][i];
    EXPECT_EQ(s->SeriesColor, ChartRgb(255, 60 * i, 0)) << i;
    EXPECT_TRUE(s->Title.endsWith(QString::number(i + 1)));
    EXPECT_EQ(s->Label(s->Count() - 1), QString("chn%1").arg(i + 1));
  }
  ChartSeries* kept = rig.chart.ObservedSeries[0][0];
  rig.P.Profile.Stations[1] = MakeStation(3, "Other", 5);
  ShowStation(rig.P, 1, false);
  EXPECT_EQ(rig.chart.ObservedSeries[0][0], kept);  // same receiver count: series reused
  rig.P.Profile.Stations[2] = MakeStation(1, "Single", 7);
  ShowStation(rig.P, 2, false);
  ASSERT_EQ(rig.chart.ObservedSeries[0].size(), 1u);
  EXPECT_FALSE(rig.chart.ObservedSeries[0][0]->Title.endsWith("1"));
}

TEST(StationChart, ErrorGatesAndBreaksFollowWeightsAndCurrents) {
  ChartRig rig;
  rig.S().Weights[1][0][3] = 0.5;
  rig.P.Profile.HasCurrents = true;
  rig.P.Profile.Currents = {1, 1, 1, 1, 2, 2, 2, 2, 2, 2};
  rig.chart.FillObservedCurves(1);
  ChartSeries* s = rig.chart.ObservedSeries[1][0];
  ASSERT_EQ(s->Count(), 10);
  EXPECT_EQ(s->ValueList(0)[0], s->YValue(0));  // weight 1: zero-length gate
  EXPECT_EQ(s->ValueList(1)[0], s->YValue(0));
  EXPECT_GT(s->ValueList(0)[3], s->YValue(3));
  EXPECT_LT(s->ValueList(1)[3], s->YValue(3));
  EXPECT_EQ(s->ValueColor(3), kColorNone);  // the current changes after channel 3
  EXPECT_NE(s->ValueColor(2), kColorNone);
}

TEST(StationChart, ModelHitTestTakesStepsWithinThreePixels) {
  ChartRig rig;
  const QPoint on = rig.ModelPixel(std::sqrt(20.0 * 60.0), 10.0);
  int layer, kind, param;
  rig.chart.HitTestModel(on.x(), on.y() + 3, layer, kind, param);
  EXPECT_EQ(layer, 1);
  EXPECT_EQ(kind, 0);
  EXPECT_EQ(param, 0);
  rig.chart.HitTestModel(on.x(), on.y() + 4, layer, kind, param);
  EXPECT_EQ(kind, -1);
  // The boundary at 60 m between the values 10 and 1000.
  const int x = rig.chart.BottomAxis().CalcPosValue(60.0);
  const int y = rig.chart.LeftAxis().CalcPosValue(100.0);
  rig.chart.HitTestModel(x + 1, y, layer, kind, param);
  EXPECT_EQ(layer, 2);
  EXPECT_EQ(kind, 1);
}

// Drags go through the chart's own press, move and release handlers.
void Drag(ChartRig& rig, QPoint from, QPoint to, Qt::MouseButton button, Qt::KeyboardModifiers mods = {}) {
  rig.chart.ChartMouseMove(mods, from.x(), from.y());
  rig.chart.MousePress(from, button, mods);
  rig.chart.ChartMouseMove(mods, (from.x() + to.x()) / 2, (from.y() + to.y()) / 2);
  rig.chart.ChartMouseUp(button, mods, to.x(), to.y());
}

TEST(StationChart, LeftDragMovesOneBoundaryRightDragMovesThoseBelow) {
  ChartRig rig;
  const int y = rig.chart.LeftAxis().CalcPosValue(40.0);
  const QPoint from(rig.chart.BottomAxis().CalcPosValue(20.0), y);
  const QPoint to(rig.chart.BottomAxis().CalcPosValue(30.0), y);
  const double expected = rig.chart.BottomAxis().CalcPosPoint(to.x());
  const int undoBefore = rig.P.Undo.Position;
  Drag(rig, from, to, Qt::LeftButton);
  EXPECT_NEAR(rig.S().Depth[1], expected, 1e-9);
  EXPECT_DOUBLE_EQ(rig.S().Depth[2], 60.0);
  EXPECT_NEAR(rig.S().Thickness[0] + rig.S().Thickness[1], 60.0, 1e-9);
  EXPECT_EQ(rig.P.Undo.Position, undoBefore + 1);  // one undo step for the gesture
  EXPECT_NEAR(rig.chart.ModelSeries[0]->XValue(1), expected, 1e-9);

  UndoStep(rig.P, -1);
  EXPECT_DOUBLE_EQ(rig.S().Depth[1], 20.0);

  rig.Layout();
  const QPoint from2(rig.chart.BottomAxis().CalcPosValue(20.0), y);
  const QPoint to2(rig.chart.BottomAxis().CalcPosValue(25.0), y);
  const double shift = rig.chart.BottomAxis().CalcPosPoint(to2.x()) - 20.0;
  Drag(rig, from2, to2, Qt::RightButton);
  EXPECT_NEAR(rig.S().Thickness[0], 20.0 + shift, 1e-9);
  EXPECT_NEAR(rig.S().Depth[2], 60.0 + shift, 1e-9);  // the boundary below moved too
}

TEST(StationChart, CtrlValueDragScalesTheLayersBelowOnALogAxis) {
  ChartRig rig;
  const double x = std::sqrt(20.0 * 60.0);
  const QPoint from = rig.ModelPixel(x, 10.0);
  const QPoint to = rig.ModelPixel(x, 20.0);
  const double v = rig.chart.LeftAxis().CalcPosPoint(to.y());
  Drag(rig, from, to, Qt::LeftButton, Qt::ControlModifier);
  EXPECT_NEAR(rig.S().Params[0][1], v, 1e-9 * v);
  EXPECT_NEAR(rig.S().Params[0][2], 1000.0 * v / 10.0, 1e-6 * v);
  EXPECT_DOUBLE_EQ(rig.S().Params[0][0], 100.0);
  EXPECT_FALSE(EditLayersBelow);
}

TEST(StationChart, ReleaseWithoutMovementRecomputesAndRecordsNoUndoStep) {
  ChartRig rig;
  int computed = 0;
  Engine().StationForwardResponse = [&](po&, int) { ++computed; };
  const int before = rig.P.Undo.Position;
  rig.chart.MousePress({5, 5}, Qt::LeftButton, {});
  rig.chart.ChartMouseUp(Qt::LeftButton, {}, 5, 5);
  EXPECT_EQ(computed, 1);
  // Nothing changed: an UnDo must not be spent on an empty step.
  EXPECT_EQ(rig.P.Undo.Position, before);
  SuspendRecalc = true;
  rig.chart.MousePress({5, 5}, Qt::LeftButton, {});
  rig.chart.ChartMouseUp(Qt::LeftButton, {}, 5, 5);
  SuspendRecalc = false;
  EXPECT_EQ(computed, 1);
}

TEST(StationChart, DeletingASignalPointAlsoDeletesItsApparentResistivity) {
  ChartRig rig;
  rig.S().Data[0][0][2] = MissingValue;  // the derived curve lacks a point before channel 4
  rig.chart.FillObservedCurves(0);
  rig.chart.PopupMenu = [](QMenu*, QPoint) {};
  // Right click on the apparent-resistivity point of channel 4 (index 3 there).
  ChartSeries* derived = rig.chart.ObservedSeries[0][0];
  ASSERT_EQ(static_cast<int>(derived->ListValue(4, 3)), 4);
  rig.chart.SeriesClick(*derived, 3, Qt::RightButton, {}, 0, 0);
  EXPECT_EQ(rig.chart.ClickedChannel, 4);  // the measured point of the same channel
  EXPECT_EQ(rig.chart.ClickedKind, 1);
  rig.chart.PointMenuClick(12);
  EXPECT_EQ(rig.S().Data[1][0][4], MissingValue);
  EXPECT_EQ(rig.S().Data[0][0][4], MissingValue);
  EXPECT_EQ(rig.S().Calc[0][0][4], MissingValue);
  EXPECT_NE(rig.S().Data[1][0][3], MissingValue);
}

TEST(StationChart, GoodPointsForwardSetsWeightsFromTheClickedChannelOn) {
  ChartRig rig;
  for (auto& w : rig.S().Weights[1][0]) w = 0.0;
  rig.chart.PopupMenu = [](QMenu*, QPoint) {};
  rig.chart.SeriesClick(*rig.chart.ObservedSeries[1][0], 4, Qt::RightButton, {}, 0, 0);
  rig.chart.PointMenuClick(4);
  for (int c = 0; c < 10; ++c) EXPECT_EQ(rig.S().Weights[1][0][c], c >= 4 ? 1.0 : 0.0) << c;
}

TEST(StationChart, LinkedChartsMoveAsARunOfStations) {
  ViewFixture f(14);
  TModelChart a(f.P), b(f.P), c(f.P);
  f.P.ModelCharts = {&a, &b, &c};
  f.P.ModelChartCount = 3;
  for (TModelChart* m : f.P.ModelCharts) m->SetProfileData();
  a.Station = 10, b.Station = 11, c.Station = 12;
  f.P.CurrentStation = 10;
  ShowStation(f.P, 11, false);
  EXPECT_EQ(b.Station, 11);
  EXPECT_EQ(a.Station, 10);
  EXPECT_EQ(f.P.ActiveModelChart, 1);
  ShowStation(f.P, 13, false);
  EXPECT_EQ(a.Station, 11);
  EXPECT_EQ(c.Station, 13);
  EXPECT_EQ(f.P.ActiveModelChart, 2);
  ShowStation(f.P, 5, false);
  EXPECT_EQ(a.Station, 5);
  EXPECT_EQ(c.Station, 7);
  EXPECT_EQ(f.P.ActiveModelChart, 0);
  const int pos = f.P.Undo.Position;
  ShowStation(f.P, 5, false);  // already current: nothing, no undo step
  EXPECT_EQ(f.P.Undo.Position, pos);
  f.P.ModelCharts = {};
}

}  // namespace

namespace {

TEST(BoreholeColumn, ALithologicalColumnAtTheStationIsDrawnAlongTheDepthAxis) {
  ChartRig rig;
  carotagedata h;
  h.Kind = 2;
  h.Position = 0.0;
  h.LineIndex = -1;
  h.LogPoints = {{0, 0}, {30, 0}, {30, 0}, {80, 0}};
  h.LayerColor = {0x0000FF, 0x0000FF, 0xFF0000, 0xFF0000};  // red, then blue (0x00BBGGRR)
  h.LayerPattern = {0, 0, 0, 0};
  Boreholes = {h};
  QImage img = rig.chart.ToImage(rig.chart.size());
  const QRect strip = rig.chart.BoreholeStrip();
  ASSERT_FALSE(strip.isEmpty());
  EXPECT_EQ(strip.height(), 20);
  // Rows of the strip that the model stairs do not cross show the layer colours.
  // The stairs' lowest line lies at the value axis' minimum; probe the middle
  // of the strip rows below it.
  const int stairs = rig.chart.LeftAxis().CalcPosValue(rig.chart.LeftAxis().Minimum);
  const int y = (std::max(stairs, strip.top()) + 1 + strip.bottom()) / 2;
  EXPECT_TRUE(IsReddish(img.pixel(rig.chart.BottomAxis().CalcPosValue(10.0), y)));
  EXPECT_TRUE(IsBluish(img.pixel(rig.chart.BottomAxis().CalcPosValue(45.0), y)));
  // A borehole on another line is not shown; nor one nearer another station.
  Boreholes[0].LineIndex = 3;
  rig.chart.ToImage(rig.chart.size());
  EXPECT_TRUE(rig.chart.BoreholeStrip().isEmpty());
  Boreholes[0].LineIndex = -1;
  Boreholes[0].Position = 10.0;
  rig.chart.ToImage(rig.chart.size());
  EXPECT_TRUE(rig.chart.BoreholeStrip().isEmpty());
  Boreholes.clear();
}

}  // namespace

namespace {

TEST(VesPlot, EachMnGroupIsItsOwnCurveAndTheTitleShowsTheMisfit) {
  ViewFixture fx(1);
  QWidget host;
  host.resize(300, 200);
  Chart* c = CreateVesPlot(&host);
  host.show();
  VesRecord a;
  a.HalfAB = 1, a.RhoObserved = 100, a.RhoCalc = 110, a.MN = 1;
  VesRecord b = a;
  b.HalfAB = 2, b.MN = 1;
  VesRecord d = a;
  d.HalfAB = 3, d.MN = 2, d.RhoCalc = MissingValue;  // no calculated value: no error term
  VesRecord e = a;
  e.HalfAB = 4, e.MN = 2;
  fx.P.Profile.Stations[0].Ves = {a, b, d, e};
  ShowVesPlot(fx.P, 0);
  EXPECT_EQ(c->Series(0)->Count(), 4);
  EXPECT_EQ(c->Series(1)->Count(), 3);
  EXPECT_EQ(c->Series(0)->ValueColor(1), kColorNone);  // the first group ends at its second point
  EXPECT_EQ(c->Series(1)->ValueColor(1), kColorNone);
  EXPECT_EQ(c->Title.Text.toStdString(), "Err%= " + FloatToStrFixed(10.0 / 110 * 100, 0, true));
  VesPlotChart = nullptr;
}

}  // namespace

namespace {

// ---- curves, stairs, menus and settings ----

TEST(StationChart, AParameterTheStationDoesNotUseIsNeitherDrawnNorOffered) {
  ChartRig rig;
  rig.S().ParamActive[0] = false;
  rig.chart.DrawModel(0, true);
  EXPECT_EQ(rig.chart.ModelSeries[0]->Count(), 0);
  rig.chart.PopupMenu = [](QMenu*, QPoint) {};
  rig.chart.MouseDepth = -1.0;  // the read-out lies outside the axes
  rig.S().ParamActive[1] = true;
  rig.chart.ShowChartMenu({});
  const auto items = rig.chart.ChartMenu->actions();
  EXPECT_FALSE(items[5]->isEnabled());
  EXPECT_FALSE(items[11]->isEnabled());
  EXPECT_TRUE(items[6]->isEnabled());
  EXPECT_TRUE(items[12]->isEnabled());
}

TEST(StationChart, StairsRunFarOutUntilTheChartHasASize) {
  ViewFixture f;
  TModelChart chart(f.P);
  chart.SetProfileData();
  chart.SetStation(0);
  chart.DrawModel(0, true);
  ChartSeries* s = chart.ModelSeries[0];
  ASSERT_EQ(s->Count(), 4);
  EXPECT_EQ(s->XValue(0), 1e-10);
  EXPECT_EQ(s->XValue(3), 1e10);
  EXPECT_EQ(s->XValue(1), 20.0);
  EXPECT_EQ(s->YValue(3), 1000.0);  // the half-space closes the stairs
  chart.resize(600, 300);
  chart.ScaleAxis(0);
  chart.ToImage(chart.size());
  chart.DrawModel(0, false);
  EXPECT_GT(s->XValue(0), 1e-10);
  EXPECT_LT(s->XValue(0), 20.0);
  EXPECT_GT(s->XValue(3), 60.0);
  EXPECT_LT(s->XValue(3), 1e10);
}

TEST(StationChart, OnlyThePaneZeroChartStoresItsSettingsWhenTornDown) {
  ViewFixture f;
  const std::string options = "MCoptions" + std::to_string(ProgramStyle);
  const std::string axes = std::to_string(ProgramStyle) + "_mc_axes";
  const std::string stairs = std::to_string(ProgramStyle) + "MC_ms_0_serie";
  const std::string curve = std::to_string(ProgramStyle) + "MC_os1_0_serie";
  auto tearDown = [&](int pane) {
    TModelChart c(f.P);
    c.PaneIndex = pane;
    c.LabelStyle = 5;
    c.JoinedLegend = true;
    c.SetProfileData();
    c.SetStation(0);
  };
  IniFile ini(SettingsFile());
  tearDown(1);
  ASSERT_TRUE(ini.Load());
  for (const std::string& section : {options, axes, stairs, curve}) EXPECT_FALSE(ini.SectionExists(section));
  tearDown(0);
  ASSERT_TRUE(ini.Load());
  EXPECT_EQ(ini.ReadInteger(options, "LabelStyle", 0), 5);
  EXPECT_TRUE(ini.ReadBool(options, "jleg", false));
  for (const std::string& section : {axes, stairs, curve}) EXPECT_TRUE(ini.SectionExists(section)) << section;
}

TEST(StationChart, AJoinedLegendTiesTheCurvesOfANewReceiverLayout) {
  ChartRig rig;
  rig.chart.JoinedLegend = true;  // as restored from the settings
  rig.P.Profile.Stations[1] = MakeStation(2, "Two", 10.0);
  ShowStation(rig.P, 1, false);
  ASSERT_EQ(rig.chart.ObservedSeries[1].size(), 2u);
  ChartSeries* calc = rig.chart.CalculatedSeries[1][1];
  EXPECT_FALSE(calc->ShowInLegend);
  rig.chart.ToggleSeries(*rig.chart.ObservedSeries[1][1]);
  EXPECT_FALSE(calc->Active());  // one check box for both curves of the receiver
  EXPECT_TRUE(rig.chart.CalculatedSeries[1][0]->Active());
}

TEST(StationChart, AxisScalesFollowTheDomainAndTheEqualScaleSwitch) {
  struct Case {
    bool timeDomain, equalScale;
  };
  for (const Case c : {Case{true, false}, Case{false, true}}) {
    ViewFixture f;
    TimeDomain = c.timeDomain;
    BiLogEqualScale = c.equalScale;
    TModelChart chart(f.P);
    EXPECT_EQ(chart.RightAxis().Logarithmic(), c.timeDomain);
    EXPECT_EQ(chart.LeftAxis().EqualScale, c.equalScale);
    EXPECT_EQ(chart.TopAxis().EqualScale, c.equalScale);
    EXPECT_FALSE(chart.BottomAxis().EqualScale);
  }
  BiLogEqualScale = false;
  TimeDomain = true;
}

TEST(StationChart, HoverTextsNameThePointAndTheLayerUnderTheMouse) {
  ChartRig rig(3, 1, [](po&) { ModelChartDataKinds = {-1, 1}; });
  for (double& v : rig.S().Calc[1][0]) v = MissingValue;
  rig.chart.FillCalculatedCurves(1);
  rig.Layout();
  const double t = rig.P.Profile.Times[2], v = rig.S().Data[1][0][2];
  const QPoint q(rig.chart.TopAxis().CalcPosValue(t), rig.chart.RightAxis().CalcPosValue(v));
  EXPECT_EQ(rig.chart.MarksTipAt(q).toStdString(), FloatToStrFixed(t, 0, true) + " " + FloatToStrGeneral(v, 3));
  // Over a step the text names the layer; the kit's own cursor handling does
  // not take the edit cursor away.
  const QPoint on = rig.ModelPixel(std::sqrt(20.0 * 60.0), 10.0);
  QMouseEvent move(QEvent::MouseMove, QPointF(on), QPointF(rig.chart.mapToGlobal(on)), Qt::NoButton,
                   Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(&rig.chart, &move);
  EXPECT_EQ(rig.chart.MarksTip, "par= 10  H= 40");
  EXPECT_EQ(rig.chart.cursor().shape(), Qt::SizeVerCursor);
  // The half-space has no thickness.
  const QPoint deep(rig.chart.PlotRect().right() - 4, rig.chart.LeftAxis().CalcPosValue(1000.0));
  rig.chart.ChartMouseMove({}, deep.x(), deep.y());
  EXPECT_EQ(rig.chart.MarksTipAt(deep), "par= 1000");
}

// What a reader needs to read the chart: a legend naming every curve and the
// model, units on the value axes, a named misfit inside the plot, and the
// model stairs ending at the frame of the axes (on the screen and on paper).
TEST(StationChart, LegendUnitsMisfitAndModelFrameMakeTheChartReadable) {
  ChartRig rig;
  QImage img = rig.Layout();
  QStringList captions;
  for (const Chart::LegendRow& row : rig.chart.LegendRows())
    captions << rig.chart.Series(row.series)->LegendCaption();
  for (const char* c : {"\u03c1a observed", "\u03c1a calculated", "U observed", "U calculated", "\u03c1 model"})
    EXPECT_TRUE(captions.contains(QString::fromUtf8(c))) << c << " in " << captions.join("|").toStdString();
  EXPECT_TRUE(rig.chart.LeftAxis().TitleCaption.endsWith(QString::fromUtf8(", Ohm\u00b7m")))
      << rig.chart.LeftAxis().TitleCaption.toStdString();
  EXPECT_TRUE(rig.chart.RightAxis().TitleCaption.endsWith(QString::fromUtf8("U, \u00b5V")))
      << rig.chart.RightAxis().TitleCaption.toStdString();
  EXPECT_EQ(rig.chart.BottomAxis().TitleCaption, "H, m");
  EXPECT_FALSE(rig.chart.TopAxis().TitleCaption.isEmpty());

  // Each misfit says which data it measures and stands in the title, off
  // every curve: no curve carries it as a mark.
  const QString title = rig.chart.Title.Text;
  EXPECT_TRUE(title.startsWith("St1")) << title.toStdString();
  for (const char* kind : {"\u03c1a misfit ", "U misfit "})
    EXPECT_TRUE(title.contains(QString::fromUtf8(kind))) << kind << " in " << title.toStdString();
  EXPECT_FALSE(rig.chart.TitleRect().intersects(rig.chart.PlotRect()));
  for (int j = 0; j < 2; ++j) EXPECT_TRUE(rig.chart.CalculatedSeries[j][0]->Label(0).isEmpty()) << j;

  // No stairs beyond the ends of the depth axis, on the screen and on a
  // page of another size (values off the decades, away from the red labels).
  rig.S().Params[0].front() = 300.0;
  rig.S().Params[0].back() = 2000.0;
  rig.chart.DrawModel(0, true);
  rig.Layout();
  for (const QSize size : {rig.chart.size(), QSize(1600, 700)}) {
    const QImage picture = rig.chart.ToImage(size);
    const int top = rig.chart.LeftAxis().CalcPosValue(rig.S().Params[0][0]);
    const int deep = rig.chart.LeftAxis().CalcPosValue(rig.S().Params[0].back());
    const int left = rig.chart.BottomAxis().IStartPos(), right = rig.chart.BottomAxis().IEndPos();
    EXPECT_TRUE(ColourNear(picture, {left + 6, top}, IsReddish)) << size.width();
    // Between the value axes (at the plot's sides) and the ends of the depth axis.
    for (int x = rig.chart.PlotRect().left() + 3; x < left - 3; ++x)
      EXPECT_FALSE(ColourNear(picture, {x, top}, IsReddish, 0)) << size.width() << " x " << x;
    for (int x = right + 3; x < rig.chart.PlotRect().right() - 3; ++x)
      EXPECT_FALSE(ColourNear(picture, {x, deep}, IsReddish, 0)) << size.width() << " x " << x;
  }
  // A narrow chart leaves the legend out for the plot's sake.
  rig.chart.resize(300, 324);
  rig.chart.ToImage(rig.chart.size());
  EXPECT_TRUE(rig.chart.LegendRows().empty());
}

// Observed values below zero (induced polarisation) or near it do not blow
// the misfit figure up: each point counts at most 200 %.
TEST(StationChart, MisfitOfNegativeObservedValuesStaysBounded) {
  ChartRig rig;
  for (double& v : rig.S().Data[1][0]) v = -std::fabs(v);
  rig.chart.FillCalculatedCurves(1);
  const QString label = rig.chart.MisfitText(1);
  ASSERT_TRUE(label.startsWith("U misfit ") && label.endsWith("%")) << label.toStdString();
  const double value = label.mid(9, label.size() - 10).toDouble();
  EXPECT_GT(value, 100.0);
  EXPECT_LE(value, 200.0);
}

TEST(StationChart, CalculatedCurveGivesItsMisfitToTheTitle) {
  ChartRig rig;
  rig.S().Calc[1][0][0] = MissingValue;  // not drawn, not counted
  rig.chart.FillCalculatedCurves(1);
  ChartSeries* s = rig.chart.CalculatedSeries[1][0];
  ASSERT_EQ(s->Count(), 9);
  // Every drawn value is 1.1 times the observed one: |d - 1.1 d| / 1.1 d.
  EXPECT_EQ(rig.chart.MisfitText(1).toStdString(), "U misfit " + FloatToStrFixed(100.0 * 0.1 / 1.1, 0, true) + "%");
  EXPECT_DOUBLE_EQ(s->XValue(0), rig.P.Profile.Times[1]);
}

TEST(StationChart, ConductivityMeterValuesAreShownAsApparentConductivity) {
  // Frequency-domain loop data of modes 98 (both kinds) and 99 (the first
  // kind): the chart shows pi mu0 r^2 / (2 v t) with r the coil spacing.
  struct Case {
    int mode, kind;
    bool transformed;
  } cases[] = {{98, 0, true}, {98, 1, true}, {99, 0, true}, {99, 1, false}, {0, 0, false}};
  for (const Case& c : cases) {
    ChartRig rig(3, 1, [&](po& p) {
      TimeDomain = false;
      StationData& s = p.Profile.Stations[0];
      s.Setup.Mode = c.mode;
      s.Setup.TxGeometry = {{1, 1}};
      s.Setup.Receivers.resize(1);
      s.Setup.Receivers[0].RxGeometry = {{4, 5}};  // 5 m from the transmitter
    });
    rig.chart.FillObservedCurves(c.kind);
    ChartSeries* s = rig.chart.ObservedSeries[c.kind][0];
    const double v = rig.S().Data[c.kind][0][3], t = rig.P.Profile.Times[3];
    const double mu0 = 4e-7 * M_PI;
    const double expected = c.transformed ? M_PI * mu0 * 25.0 / (2.0 * v * t) : v;
    EXPECT_NEAR(s->YValue(3), expected, 1e-12 * std::fabs(expected)) << c.mode << " kind " << c.kind;
  }
  TimeDomain = true;
}

TEST(StationChart, StoredOptionsAreReadUnlessStoredSettingsAreIgnored) {
  ViewFixture f;
  IniFile ini(SettingsFile());
  ASSERT_TRUE(ini.Load());
  const std::string section = "MCoptions" + std::to_string(ProgramStyle);
  ini.WriteInteger(section, "LabelStyle", 7);
  ini.WriteBool(section, "jleg", true);
  ASSERT_TRUE(ini.UpdateFile());
  for (const bool ignore : {false, true}) {
    IgnoreStoredSettings = ignore;
    TModelChart chart(f.P);
    chart.PaneIndex = 1;  // keeps the file as it is when torn down
    EXPECT_EQ(chart.LabelStyle, ignore ? 2 : 7);
    EXPECT_EQ(chart.JoinedLegend, !ignore);
  }
  IgnoreStoredSettings = false;
}

TEST(StationChart, RightPressOutsideThePlotOpensTheChartMenuWithItsChecks) {
  ChartRig rig;
  QMenu* opened = nullptr;
  rig.chart.PopupMenu = [&](QMenu* m, QPoint) { opened = m; };
  rig.chart.Legend.Visible = true;
  const QPoint outside(rig.chart.PlotRect().left() - 5, rig.chart.PlotRect().bottom() + 5);
  rig.chart.ChartMouseMove({}, outside.x(), outside.y());
  rig.chart.ChartMouseDown(Qt::RightButton, {}, outside.x(), outside.y());
  ASSERT_EQ(opened, rig.chart.ChartMenu);
  const auto items = rig.chart.ChartMenu->actions();
  EXPECT_TRUE(items[1]->isChecked());   // legend shown
  EXPECT_FALSE(items[2]->isChecked());  // not joined
  EXPECT_TRUE(items[5]->isChecked());   // left axis: resistivity
  EXPECT_FALSE(items[11]->isChecked());
  // Inside the plot, away from the stairs, a right press opens nothing.
  opened = nullptr;
  const QPoint inside = rig.ModelPixel(std::sqrt(20.0 * 60.0), 300.0);
  rig.chart.ChartMouseMove({}, inside.x(), inside.y());
  rig.chart.ChartMouseDown(Qt::RightButton, {}, inside.x(), inside.y());
  EXPECT_EQ(opened, nullptr);
  // With Shift the press belongs to the settings gesture.
  rig.chart.ChartMouseMove({}, outside.x(), outside.y());
  rig.chart.ChartMouseDown(Qt::RightButton, Qt::ShiftModifier, outside.x(), outside.y());
  EXPECT_EQ(opened, nullptr);
}

TEST(StationChart, RightPressOnAStepOpensTheLayerMenuForThatLayer) {
  ChartRig rig;
  QMenu* opened = nullptr;
  rig.chart.PopupMenu = [&](QMenu* m, QPoint) { opened = m; };
  std::vector<int> commands;
  Engine().ModelEditCommand = [&](po&, int command, bool range) {
    EXPECT_FALSE(range);
    commands.push_back(command);
  };
  const QPoint on = rig.ModelPixel(std::sqrt(60.0 * 200.0), 1000.0);  // the half-space step
  rig.chart.ChartMouseMove({}, on.x(), on.y());
  rig.chart.ChartMouseDown(Qt::RightButton, {}, on.x(), on.y());
  ASSERT_EQ(opened, rig.chart.LayerMenu);
  EXPECT_EQ(rig.P.CurrentLayer, 2);
  EXPECT_EQ(rig.chart.DragMode, 0);  // a menu, not a drag
  // The cursor sits in the middle of the chosen layer.
  EXPECT_DOUBLE_EQ(rig.chart.CursorSeries->YValue(0), 1000.0);
  EXPECT_GT(rig.chart.CursorSeries->XValue(0), 60.0);
  for (QAction* a : rig.chart.LayerMenu->actions()) a->trigger();
  EXPECT_EQ(commands, (std::vector<int>{2, 3, 4}));  // split, delete, merge
}

TEST(StationChart, TitleClickMakesTheChartsStationCurrent) {
  ViewFixture f(4);
  TModelChart a(f.P), b(f.P);
  f.P.ModelCharts = {&a, &b, nullptr};
  f.P.ModelChartCount = 2;
  for (TModelChart* m : {&a, &b}) m->SetProfileData();
  a.Station = 0, b.Station = 1;
  QtViewServices views;
  InstallViews(&views);
  ShowStation(f.P, 0, true);
  b.TitleClick();
  EXPECT_EQ(f.P.CurrentStation, 1);
  EXPECT_EQ(f.P.ActiveModelChart, 1);
  EXPECT_EQ(a.Station, 0);  // both stations stay in view
  InstallViews(nullptr);
  f.P.ModelCharts = {};
}

TEST(StationChart, PrintPreviewOpensFromTheChartMenu) {
  ChartRig rig;
  int previews = 0;
  rig.chart.PrintPreviewHook = [&](TModelChart& c) {
    EXPECT_EQ(&c, &rig.chart);
    ++previews;
  };
  rig.chart.ChartMenu->actions()[0]->trigger();
  EXPECT_EQ(previews, 1);
}

TEST(StationChart, LinkedChartsTakeTheLookOfTheChartWhoseMenuWasUsed) {
  ViewFixture f(4);
  TModelChart a(f.P), b(f.P);
  f.P.ModelCharts = {&a, &b, nullptr};
  f.P.ModelChartCount = 2;
  a.LinkedCharts = {&b, nullptr};
  b.LinkedCharts = {&a, nullptr};
  for (TModelChart* m : {&a, &b}) m->SetProfileData();
  a.Station = 0, b.Station = 1;
  ShowStation(f.P, 0, true);
  a.LeftAxis().TickLength = 9;
  a.LeftAxis().LabelsFont.Size = 14;
  a.ObservedSeries[1][0]->Pen.Width = 4;
  a.ObservedSeries[1][0]->Marks.Visible = false;
  a.ModelSeries[0]->Pointer.Visible = false;
  a.Legend.Visible = true;
  a.OnAxisMenuAction(a.LeftAxis());  // what the kit fires after an axis menu command
  EXPECT_EQ(b.LeftAxis().TickLength, 9);
  EXPECT_EQ(b.LeftAxis().LabelsFont.Size, 14);
  EXPECT_EQ(b.ObservedSeries[1][0]->Pen.Width, 4);
  EXPECT_FALSE(b.ObservedSeries[1][0]->Marks.Visible);
  EXPECT_FALSE(b.ModelSeries[0]->Pointer.Visible);
  EXPECT_TRUE(b.Legend.Visible);
  EXPECT_EQ(b.Title.Text.section(' ', 0, 0), "St2");  // each chart keeps its own station
  f.P.ModelCharts = {};
}

// ---- mouse edits ----

TEST(StationChart, HitTestPrefersTheNearerOfAHorizontalAndAVerticalStep) {
  ChartRig rig;
  // The corner of the boundary at 20 m with the first layer's value 100.
  const int x = rig.chart.BottomAxis().CalcPosValue(20.0);
  const int y = rig.chart.LeftAxis().CalcPosValue(100.0);
  struct Case {
    int dx, dy, layer, kind;
  } cases[] = {{-1, 2, 1, 1}, {-2, 1, 0, 0}};
  for (const Case& c : cases) {
    int layer, kind, param;
    rig.chart.HitTestModel(x + c.dx, y + c.dy, layer, kind, param);
    EXPECT_EQ(layer, c.layer) << c.dx << "," << c.dy;
    EXPECT_EQ(kind, c.kind) << c.dx << "," << c.dy;
  }
}

TEST(StationChart, CtrlValueDragShiftsTheLayersBelowOnALinearAxis) {
  ChartRig rig(3, 1, [](po& p) {
    ModelChartDataKinds = {-1, 1};
    ModelChartAxisScale[0] = 1;
    for (StationData& s : p.Profile.Stations) s.Params[0] = {3.0, 5.0, 9.0};
  });
  ASSERT_FALSE(rig.chart.LeftAxis().Logarithmic());
  const double x = std::sqrt(20.0 * 60.0);
  const QPoint from = rig.ModelPixel(x, 5.0), to = rig.ModelPixel(x, 7.0);
  const double v = rig.chart.LeftAxis().CalcPosPoint(to.y());
  Drag(rig, from, to, Qt::LeftButton, Qt::ControlModifier);
  EXPECT_NEAR(rig.S().Params[0][1], v, 1e-9);
  EXPECT_NEAR(rig.S().Params[0][2], 9.0 + v - 5.0, 1e-9);
  EXPECT_DOUBLE_EQ(rig.S().Params[0][0], 3.0);
}

TEST(StationChart, BoundaryDragOnTheRightStairsFollowsTheDepthAxis) {
  // No parameter on the left: the read-out shows the time, the drag the depth.
  ChartRig rig(3, 1, [](po&) {
    ModelChartParams = {-1, 0};
    ModelChartDataKinds = {0, -1};
  });
  ASSERT_NE(rig.chart.ModelSeries[1], nullptr);
  const int y = rig.chart.RightAxis().CalcPosValue(40.0);
  const QPoint from(rig.chart.BottomAxis().CalcPosValue(20.0), y);
  const QPoint to(rig.chart.BottomAxis().CalcPosValue(30.0), y);
  const double expected = rig.chart.BottomAxis().CalcPosPoint(to.x());
  Drag(rig, from, to, Qt::LeftButton);
  EXPECT_NEAR(rig.S().Depth[1], expected, 1e-9);
  EXPECT_DOUBLE_EQ(rig.S().Depth[2], 60.0);
}

TEST(StationChart, ChoosingALeftParameterWhereNoneWasShownDrawsItsStairs) {
  ChartRig rig(3, 1, [](po&) { ModelChartParams = {-1, -1}; });
  EXPECT_EQ(rig.chart.ModelSeries[0], nullptr);
  rig.chart.ChartMenuClick(5);
  EXPECT_EQ(ModelChartParams[0], 0);
  ASSERT_NE(rig.chart.ModelSeries[0], nullptr);
  EXPECT_EQ(rig.chart.ModelSeries[0]->Count(), 4);
}

TEST(StationChart, ChoosingTheShownRightParameterAgainRemovesItsStairsFromEveryChart) {
  ViewFixture f(6);
  for (StationData& s : f.P.Profile.Stations) s.ParamActive[1] = true;
  QWidget host;
  host.resize(900, 300);
  TModelChart a(f.P, &host), b(f.P, &host), c(f.P, &host);
  f.P.ModelCharts = {&a, &b, &c};
  f.P.ModelChartCount = 3;
  a.LinkedCharts = {&b, &c};
  b.LinkedCharts = {&a, &c};
  c.LinkedCharts = {&a, &b};
  for (TModelChart* m : f.P.ModelCharts) m->SetProfileData();
  a.Station = 0, b.Station = 1, c.Station = 2;
  ShowStation(f.P, 0, true);
  host.show();
  a.ChartMenuClick(12);  // right axis: the second parameter
  ASSERT_EQ(ModelChartParams[1], 1);
  for (TModelChart* m : f.P.ModelCharts) ASSERT_NE(m->ModelSeries[1], nullptr);
  c.hide();  // a pane out of use keeps its chart
  a.ChartMenuClick(12);
  EXPECT_EQ(ModelChartParams[1], -1);
  EXPECT_EQ(a.ModelSeries[1], nullptr);
  EXPECT_EQ(b.ModelSeries[1], nullptr);
  // The hidden chart draws no stale stairs once it shows stations again.
  ShowStation(f.P, 5, false);
  EXPECT_EQ(c.ModelSeries[1], nullptr);
  f.P.ModelCharts = {};
}

TEST(StationChart, AnAllZeroParameterOnALinearRightAxisSpansZeroToAHalf) {
  ChartRig rig(3, 1, [](po& p) {
    ModelChartDataKinds = {0, -1};
    for (StationData& s : p.Profile.Stations) s.ParamActive[1] = true;
  });
  rig.chart.ChartMenuClick(12);  // the second parameter, linear by default
  EXPECT_FALSE(rig.chart.RightAxis().Logarithmic());
  EXPECT_EQ(rig.chart.RightAxis().SavedMinimum, 0.0);
  EXPECT_EQ(rig.chart.RightAxis().SavedMaximum, 0.5);
  rig.Layout();
  EXPECT_LE(rig.chart.RightAxis().Mapping().minimum, 0.0);
  EXPECT_GE(rig.chart.RightAxis().Mapping().maximum, 0.5);
  EXPECT_LT(rig.chart.RightAxis().Mapping().maximum, 1.0);
}

// ---- borehole column ----

carotagedata Column(arofcomplexM points, arofintM colours, arofintM fills) {
  carotagedata h;
  h.Kind = 2;
  h.Position = 0.0;
  h.LineIndex = -1;
  h.LogPoints = std::move(points);
  h.LayerColor = std::move(colours);
  h.LayerPattern = std::move(fills);
  return h;
}

constexpr int kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000;  // 0x00BBGGRR

carotagedata TwoLayers() { return Column({{0, 0}, {30, 0}, {30, 0}, {80, 0}}, {kRed, kRed, kBlue, kBlue}, {0, 0, 0, 0}); }

bool IsBlack(QRgb c) { return qRed(c) < 60 && qGreen(c) < 60 && qBlue(c) < 60; }

// A row of the strip below the model stairs' lowest line.
int StripRow(ChartRig& rig, const QRect& strip) {
  const int stairs = rig.chart.LeftAxis().CalcPosValue(rig.chart.LeftAxis().Minimum);
  return (std::max(stairs, strip.top()) + 1 + strip.bottom()) / 2;
}

TEST(BoreholeColumn, BelongsToTheNearestStationOfItsLine) {
  ChartRig rig;  // stations at 0, 10 and 20 m; the chart shows the first
  Boreholes.clear();
  rig.chart.ToImage(rig.chart.size());
  EXPECT_TRUE(rig.chart.BoreholeStrip().isEmpty());
  struct Case {
    double position;
    int line, currentLine;
    bool shown;
  } cases[] = {{0.0, -1, 0, true},  {5.0, -1, 0, true} /* halfway: the first station of the two */,
               {15.0, -1, 0, false}, {0.0, 0, 0, true} /* the current line */,
               {0.0, 3, 0, false},  {0.0, -1, 3, true} /* every line */};
  for (const Case& c : cases) {
    rig.P.Profile.CurrentLine = c.currentLine;
    Boreholes = {TwoLayers()};
    Boreholes[0].Position = c.position;
    Boreholes[0].LineIndex = c.line;
    rig.chart.ToImage(rig.chart.size());
    EXPECT_EQ(!rig.chart.BoreholeStrip().isEmpty(), c.shown) << c.position << " line " << c.line;
  }
  Boreholes.clear();
}

TEST(BoreholeColumn, OfTwoBoreholesAtTheStationTheFirstStaysShown) {
  ChartRig rig;
  Boreholes = {TwoLayers(), TwoLayers()};
  Boreholes[1].LayerColor = {kGreen, kGreen, kGreen, kGreen};
  for (int repaint = 0; repaint < 3; ++repaint) {
    const QImage img = rig.chart.ToImage(rig.chart.size());
    const QRect strip = rig.chart.BoreholeStrip();
    ASSERT_FALSE(strip.isEmpty());
    EXPECT_EQ(rig.chart.ShownBorehole, 0);
    EXPECT_TRUE(IsReddish(img.pixel(rig.chart.BottomAxis().CalcPosValue(10.0), StripRow(rig, strip))));
  }
  Boreholes.clear();
}

// Two boreholes at one station: the column keeps showing the first of the
// list through repaints and a visit to another station and back (never one
// and then the other, which flickers), and follows the list when its order
// changes.
TEST(BoreholeColumn, TwoBoreholesAtAStationShowTheFirstSteadily) {
  ChartRig rig;
  const auto greenish = [](QRgb c) { return qGreen(c) > 150 && qRed(c) < 110 && qBlue(c) < 110; };
  carotagedata green = TwoLayers();
  green.LayerColor = {kGreen, kGreen, kGreen, kGreen};
  const auto shownAt10m = [&rig] {
    const QImage img = rig.chart.grab().toImage();
    const QRect strip = rig.chart.BoreholeStrip();
    EXPECT_FALSE(strip.isEmpty());
    return strip.isEmpty() ? QRgb(0) : img.pixel(rig.chart.BottomAxis().CalcPosValue(10.0), StripRow(rig, strip));
  };
  Boreholes = {TwoLayers(), green};
  for (int repaint = 0; repaint < 4; ++repaint) EXPECT_TRUE(IsReddish(shownAt10m())) << "repaint " << repaint;
  rig.chart.SetStation(1);
  rig.chart.grab();
  EXPECT_TRUE(rig.chart.BoreholeStrip().isEmpty());
  rig.chart.SetStation(0);
  EXPECT_TRUE(IsReddish(shownAt10m())) << "back at the station";
  Boreholes = {green, TwoLayers()};
  for (int repaint = 0; repaint < 3; ++repaint) EXPECT_TRUE(greenish(shownAt10m())) << "reordered, repaint " << repaint;
  Boreholes.clear();
}

TEST(BoreholeColumn, ResizingDrawsTheColumnAtTheNewSize) {
  ChartRig rig;
  Boreholes = {TwoLayers()};
  rig.chart.ToImage(rig.chart.size());
  const QRect before = rig.chart.BoreholeStrip();
  rig.chart.resize(500, 260);
  const QImage img = rig.chart.ToImage(rig.chart.size());
  const QRect after = rig.chart.BoreholeStrip();
  ASSERT_FALSE(after.isEmpty());
  EXPECT_NE(after, before);
  EXPECT_EQ(after.height(), 20);
  EXPECT_EQ(after.bottom(), rig.chart.PlotRect().bottom());
  const int y = StripRow(rig, after);
  EXPECT_TRUE(IsReddish(img.pixel(rig.chart.BottomAxis().CalcPosValue(10.0), y)));
  EXPECT_TRUE(IsBluish(img.pixel(rig.chart.BottomAxis().CalcPosValue(45.0), y)));
  Boreholes.clear();
}

TEST(BoreholeColumn, BoundaryLinesMarkChangesOfFillNotOfColour) {
  ChartRig rig(3, 1, [](po&) { ModelChartDataKinds = {0, -1}; });
  // Red to green at 30 m with the same fill, green to hatched blue at 45 m.
  Boreholes = {Column({{0, 0}, {30, 0}, {30, 0}, {45, 0}, {45, 0}, {80, 0}},
                      {kRed, kRed, kGreen, kGreen, kBlue, kBlue}, {0, 0, 0, 0, 2, 2})};
  const QImage img = rig.chart.ToImage(rig.chart.size());
  const QRect strip = rig.chart.BoreholeStrip();
  ASSERT_FALSE(strip.isEmpty());
  const int y = StripRow(rig, strip);
  auto blackNear = [&](double depth) {
    const int x = rig.chart.BottomAxis().CalcPosValue(depth);
    for (int dx = -2; dx <= 2; ++dx)
      if (IsBlack(img.pixel(x + dx, y))) return true;
    return false;
  };
  EXPECT_FALSE(blackNear(30.0));
  EXPECT_TRUE(blackNear(45.0));
  // Fill code 8 keeps the colour of the column drawn before it. (The list
  // entry is replaced under the same index: the column follows it.)
  Boreholes = {Column({{0, 0}, {30, 0}, {30, 0}, {80, 0}}, {kRed, kRed, kBlue, kBlue}, {0, 0, 8, 8})};
  const QImage kept = rig.chart.ToImage(rig.chart.size());
  EXPECT_TRUE(IsReddish(kept.pixel(rig.chart.BottomAxis().CalcPosValue(45.0), y)));
  Boreholes.clear();
}

}  // namespace

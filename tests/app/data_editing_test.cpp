// Data editing on the example line in the real main window: the "Editing"
// and "Vision" layouts, gate deletes in the curves plot, the "Edit data"
// dialog's write-back rules, the smoothing settings dialog and the other
// "Data operations".
#include <QApplication>
#include <QDialog>
#include <QMdiArea>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QTableWidget>
#include <cstdlib>

#include "app/data_processing.h"
#include "app/edit_data_dialog.h"
#include "app/smoothing_dialog.h"
#include "app_fixture.h"
#include "charts/model_chart.h"
#include "charts/multi_curve_plot.h"
#include "charts/profile_chart.h"
#include "charts/view_refresh.h"
#include "charts/view_state.h"
#include "charts/window_layout.h"
#include "core/missing_value.h"
#include "core/prompt.h"
#include "core/station_ops.h"
#include "core/number_text.h"

namespace {

class RecordingPrompt : public Prompt {
 public:
  std::vector<std::string> Questions, Messages, InputDefaults;
  std::optional<std::string> Input;
  void ShowMessage(const std::string& text) override { Messages.push_back(text); }
  bool AskYesNo(const std::string& q, bool) override {
    Questions.push_back(q);
    return true;
  }
  std::optional<std::string> InputText(const std::string&, const std::string&, const std::string& def) override {
    InputDefaults.push_back(def);
    return Input;
  }
};

class DataEditingTest : public ExampleLineTest {
 protected:
  void SetUp() override {
    ExampleLineTest::SetUp();
    OpenExampleWith(prompt_);
    ASSERT_GE(Project.Profile.Stations.size(), 3u);
  }
  TMultiCurvePlot& EditingLayout() {
    BuildWindowLayout(Project, 2);
    QApplication::processEvents();
    EXPECT_NE(Project.CurvePlots[0], nullptr);
    return *Project.CurvePlots[0];
  }
  static int PointsOf(const std::vector<ChartSeries*>& set) {
    int n = 0;
    for (const ChartSeries* s : set) n += s->Count();
    return n;
  }
  RecordingPrompt prompt_;
};

// The number of pixels that are neither white nor grey (curves and marks).
int ColouredPixels(const QImage& img) {
  int n = 0;
  for (int y = 0; y < img.height(); y += 2)
    for (int x = 0; x < img.width(); x += 2) {
      const QColor c = img.pixelColor(x, y);
      if (std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) > 80) ++n;
    }
  return n;
}

}  // namespace

TEST_F(DataEditingTest, EditingAndVisionLayoutsShowCurvesAndProfilesOfTheLine) {
  TMultiCurvePlot& plot = EditingLayout();
  ASSERT_NE(Project.ProfileCharts[0], nullptr);
  EXPECT_GT(PointsOf(plot.ObservedSeries[1]), 5);
  EXPECT_GT(PointsOf(plot.ObservedSeries[0]), 5);
  // The "Data editor" shows the observed curves only.
  for (ChartSeries* s : plot.CalculatedSeries[1]) EXPECT_FALSE(s->Active());
  EXPECT_GT(ColouredPixels(plot.grab().toImage()), 50);
  TProfileChart& profile = *Project.ProfileCharts[0];
  EXPECT_EQ(profile.Kind, 1);
  EXPECT_EQ(profile.ObservedGraphs.size(), Project.Profile.Times.size());
  EXPECT_EQ(profile.ObservedGraphs[0]->Count(), static_cast<int>(Project.Profile.Stations.size()));
  EXPECT_GT(ColouredPixels(profile.grab().toImage()), 50);
  // The linked plots show consecutive stations.
  ASSERT_GE(Project.CurvePlotCount, 2);
  EXPECT_EQ(Project.CurvePlots[1]->Station, Project.CurvePlots[0]->Station + 1);
  if (const char* shot = std::getenv("QORV_EDITING_SCREENSHOT")) window_->grab().save(shot);

  BuildWindowLayout(Project, 1);
  QApplication::processEvents();
  ASSERT_NE(Project.ProfileCharts[0], nullptr);
  EXPECT_EQ(Project.CurvePlots[0], nullptr);
  EXPECT_GT(Project.ProfileCharts[0]->ObservedGraphs[0]->Count(), 3);
  EXPECT_GT(ColouredPixels(Project.ProfileCharts[0]->grab().toImage()), 50);
  if (const char* shot = std::getenv("QORV_VISION_SCREENSHOT")) window_->grab().save(shot);
  // A click on a station triangle makes that station current.
  TProfileChart& vision = *Project.ProfileCharts[0];
  vision.SeriesClick(*vision.StationSeries, 4, Qt::LeftButton, {}, 0, 0);
  EXPECT_EQ(Project.CurrentStation, 4);
  EXPECT_EQ(vision.HighlightedStation, 4);
}

TEST_F(DataEditingTest, AGateDeletedInTheCurvesPlotLeavesTheStationChartAndTheInversion) {
  TMultiCurvePlot& plot = EditingLayout();
  const int station = plot.Station;
  ASSERT_EQ(station, Project.CurrentStation);
  plot.PopupMenu = [](QMenu*, QPoint) {};
  const int channel = 6;
  ChartSeries& signal = *plot.ObservedSeries[1][0];
  int index = -1;
  for (int i = 0; i < signal.Count(); ++i)
    if (static_cast<int>(signal.ListValue(4, i)) == channel) index = i;
  ASSERT_GE(index, 0);
  plot.SeriesClick(signal, index, Qt::RightButton, {}, 5, 5);
  plot.WeightMenuClick(12);
  const StationData& st = Project.Profile.Stations[station];
  EXPECT_EQ(st.Data[1][0][channel], MissingValue);
  EXPECT_EQ(st.Data[0][0][channel], MissingValue);
  for (int i = 0; i < signal.Count(); ++i) EXPECT_NE(signal.ListValue(4, i), channel);

  // The station chart of the "Interpretation" layout no longer has the gate.
  BuildWindowLayout(Project, 0);
  QApplication::processEvents();
  ShowStation(Project, station, true);
  TModelChart& chart = *Project.ModelCharts[0];
  ASSERT_EQ(chart.Station, station);
  for (int k = 0; k < 2; ++k)
    for (const ChartSeries* s : chart.ObservedSeries[k])
      for (int i = 0; i < s->Count(); ++i) EXPECT_NE(s->ListValue(4, i), channel);
  // Nor does the next inversion's data: a missing value is no data point.
  const arofdoubleM before = Project.Profile.Stations[station].Params[0];
  window_->Action("abcToolbarButton4")->trigger();
  EXPECT_EQ(Project.Profile.Stations[station].Data[1][0][channel], MissingValue);
  EXPECT_NE(Project.Profile.Stations[station].Params[0], before);
}

TEST_F(DataEditingTest, EditDataWritesBackByTheRulesOfTheDataKinds) {
  TMultiCurvePlot& plot = EditingLayout();
  plot.PopupMenu = [](QMenu*, QPoint) {};
  const int station = plot.Station;
  // Picked on the apparent resistivity: the signal curve is edited.
  plot.SeriesClick(*plot.ObservedSeries[0][0], 3, Qt::RightButton, {}, 5, 5);
  const StationData before = Project.Profile.Stations[station];
  bool edited = false;
  plot.OnDataEdited = [&](TMultiCurvePlot&) { edited = true; };
  int removedChannel = -1, pastedChannel = -1, typedChannel = -1;
  EditPlotCurve(plot, [&](Tedidfrm& d) {
    EXPECT_EQ(d.Kind, 1);
    EXPECT_TRUE(d.TableEditable);
    EXPECT_EQ(d.StringGrid1->rowCount(), d.Series2->Count());
    removedChannel = d.ChannelOf(2);
    d.ToggleRemovalRow(2);
    // A pasted column: the second cell is no number.
    d.StringGrid1->setCurrentCell(4, 3);
    d.PasteColumn("1e-9\nabc\n");
    pastedChannel = d.ChannelOf(5);
    EXPECT_TRUE(d.Removed(5));
    // A typed value outside the accepted range is refused.
    EXPECT_FALSE(d.SetValueText(6, "5e11"));
    EXPECT_TRUE(d.SetValueText(6, "2,5e-8"));
    typedChannel = d.ChannelOf(6);
    return static_cast<int>(QDialog::Accepted);
  });
  const StationData& st = Project.Profile.Stations[station];
  EXPECT_TRUE(edited);
  for (int c : {removedChannel, pastedChannel}) {
    EXPECT_EQ(st.Data[1][0][c], MissingValue) << c;
    // Time domain: the apparent resistivity goes with its signal.
    EXPECT_EQ(st.Data[0][0][c], MissingValue) << c;
    EXPECT_EQ(st.Calc[0][0][c], MissingValue) << c;
  }
  EXPECT_DOUBLE_EQ(st.Data[1][0][typedChannel], 2.5e-8);
  EXPECT_EQ(before.Data[1][0].size(), st.Data[1][0].size());

  // Closing any other way writes nothing; an earlier "refresh" stays.
  plot.SeriesClick(*plot.ObservedSeries[1][0], 0, Qt::RightButton, {}, 5, 5);
  const int first = static_cast<int>(plot.ObservedSeries[1][0]->ListValue(4, 0));
  const int second = static_cast<int>(plot.ObservedSeries[1][0]->ListValue(4, 1));
  EditPlotCurve(plot, [&](Tedidfrm& d) {
    d.ToggleRemovalRow(0);
    d.RefreshClick();
    d.ToggleRemovalRow(1);
    return static_cast<int>(QDialog::Rejected);
  });
  EXPECT_EQ(Project.Profile.Stations[station].Data[1][0][first], MissingValue);
  EXPECT_NE(Project.Profile.Stations[station].Data[1][0][second], MissingValue);
}

TEST_F(DataEditingTest, EditDataRemovalOfAMeasuredMagnitudeLeavesThePhase) {
  TMultiCurvePlot& plot = EditingLayout();
  plot.PopupMenu = [](QMenu*, QPoint) {};
  // Both kinds measured, as in frequency-domain data.
  const auto measured = DataKindMeasured;
  DataKindMeasured = {true, true};
  const int station = plot.Station;
  Tedidfrm d(Project);
  d.LoadCurve(plot, *plot.ObservedSeries[0][0]);
  const int c = d.ChannelOf(1);
  d.SetRemoved(1, true);
  d.WriteBack(0);
  DataKindMeasured = measured;
  EXPECT_EQ(Project.Profile.Stations[station].Data[0][0][c], MissingValue);
  EXPECT_NE(Project.Profile.Stations[station].Data[1][0][c], MissingValue);
}

TEST_F(DataEditingTest, EditDataMarkerFollowsTheTableAndTheMouse) {
  TMultiCurvePlot& plot = EditingLayout();
  Tedidfrm d(Project);
  d.LoadCurve(plot, *plot.ObservedSeries[1][0]);
  d.DrawdataTotable();
  d.resize(900, 500);
  d.show();
  QApplication::processEvents();
  Chart& chart = *d.Chart1;
  chart.ToImage(chart.size());
  ASSERT_GE(d.Series2->Count(), 4);
  // Selecting a row's cell puts the marker on that row's point.
  d.StringGrid1->setCurrentCell(3, 3);
  EXPECT_EQ(chart.NearestSeries(), d.Series2);
  EXPECT_EQ(chart.NearestIndex(), 3);
  // The mouse moves it to the nearest point of the edited curve only.
  const QPoint at(chart.BottomAxis().CalcPosValue(d.Series2->XValue(1)),
                  chart.LeftAxis().CalcPosValue(d.Series2->YValue(1)));
  chart.MouseMove(at + QPoint(2, 1), Qt::NoButton, Qt::NoModifier);
  EXPECT_EQ(chart.NearestSeries(), d.Series2);
  EXPECT_EQ(chart.NearestIndex(), 1);
}

TEST_F(DataEditingTest, EditDataSmoothingKeepsSegmentsApart) {
  TMultiCurvePlot& plot = EditingLayout();
  // Two sweeps of five channels each, or of two and the rest.
  auto& prof = Project.Profile;
  const size_t C = prof.Times.size();
  ASSERT_GE(C, 10u);
  Tedidfrm d(Project);
  d.LoadCurve(plot, *plot.ObservedSeries[1][0]);
  const int n = d.Series2->Count();
  ASSERT_GE(n, 10);
  arofdoubleM before(n);
  for (int i = 0; i < n; ++i) before[i] = d.Series2->YValue(i);

  // Denoising: a first segment of two kept points changes nothing.
  prof.Currents.assign(C, 2.0);
  for (size_t c = 0; c < 3; ++c) prof.Currents[c] = 1.0;
  d.SetRemoved(0, true);
  EXPECT_FALSE(d.Denoise());
  for (int i = 0; i < n; ++i) EXPECT_EQ(d.Series2->YValue(i), before[i]) << i;
  d.SetRemoved(0, false);

  // Standard smoothing: a gap point ends a segment; a spike at the first
  // point of the second segment does not reach into the first.
  d.Series2->SetValueColor(4, kColorNone);
  d.Series2->SetYValue(5, before[5] * 50.0);
  d.Standardsmoothing1->setChecked(true);
  EXPECT_TRUE(d.SmoothClick());
  for (int i = 0; i < 5; ++i) EXPECT_LT(d.Series2->YValue(i) / before[i], 1.3) << i;
  EXPECT_GT(d.Series2->YValue(6) / before[6], 1.3);
  // "UnDo" gives the loaded curve back.
  d.UndoClick();
  for (int i = 0; i < n; ++i) EXPECT_EQ(d.Series2->YValue(i), before[i]) << i;
  prof.Currents.clear();
}

TEST_F(DataEditingTest, SmoothingDialogPreviewsFromTheUnsmoothedDataAndRestores) {
  const auto data = [] {
    std::vector<CurveSet> d;
    for (const StationData& s : Project.Profile.Stations) d.push_back(s.Data);
    return d;
  };
  const auto calc = [] {
    std::vector<CurveSet> d;
    for (const StationData& s : Project.Profile.Stations) d.push_back(s.Calc);
    return d;
  };
  const auto original = data();
  const auto originalCalc = calc();
  // The result of one preview at the strongest smoothing.
  std::vector<CurveSet> strongest;
  SmoothDataCommand(Project, window_.get(), [&](Tsmfrm& d) {
    // Meanwhile the calculated curves show the unsmoothed data.
    EXPECT_EQ(Project.Profile.Stations[0].Calc[1], original[0][1]);
    d.TrackBar1->setValue(10);
    EXPECT_TRUE(d.PreviewClick());
    strongest = data();
    return static_cast<int>(QDialog::Rejected);
  });
  EXPECT_NE(strongest, original);
  EXPECT_EQ(data(), original);
  EXPECT_EQ(calc(), originalCalc);
  EXPECT_TRUE(window_->StatusPanel(5)->text().isEmpty());

  // Two previews: the last position counts; "Apply" keeps it.
  const bool applied = SmoothDataCommand(Project, window_.get(), [&](Tsmfrm& d) {
    d.TrackBar1->setValue(0);
    d.PreviewClick();
    d.TrackBar1->setValue(10);
    d.PreviewClick();
    d.ApplyButton->click();
    return d.result();
  });
  EXPECT_TRUE(applied);
  EXPECT_EQ(data(), strongest);
  EXPECT_EQ(calc(), originalCalc);

  // "To original data" brings the data as read back, weights stay.
  Project.Profile.Stations[1].Weights[1][0][2] = 0.3;
  window_->Action("tooriginaldata1")->trigger();
  for (size_t i = 0; i < original.size(); ++i) EXPECT_EQ(Project.Profile.Stations[i].Data, Project.Profile.Stations[i].DataOrig);
  EXPECT_EQ(Project.Profile.Stations[1].Weights[1][0][2], 0.3);
}

TEST_F(DataEditingTest, SmoothingDialogOffersTwoDSmoothingOnlyOnLongerLines) {
  Tsmfrm d(Project);
  d.PrepareFor(Project);
  EXPECT_TRUE(d.CheckBox1->isEnabled());
  EXPECT_FALSE(d.ComboBox1->isEnabled());
  po two;
  two.Profile.Stations.push_back(StationData{});
  two.Profile.Stations.push_back(StationData{});
  d.CheckBox1->setChecked(true);
  d.PrepareFor(two);
  EXPECT_FALSE(d.CheckBox1->isEnabled());
  EXPECT_FALSE(d.CheckBox1->isChecked());
}

TEST_F(DataEditingTest, MultiPulseGridAsksWhetherToAverageTheDecays) {
  auto& t = Project.Profile.Times;
  std::swap(t[3], t[4]);  // the grid falls back once
  SmoothAllStations(Project, 1, 10.0);
  ASSERT_EQ(prompt_.Questions.size(), 1u);
  EXPECT_EQ(prompt_.Questions[0], "Multi-pulse data, do you want to average decays");
}

TEST_F(DataEditingTest, MinLogDecadeOffAndOnOffersThePreviousLevel) {
  QAction* item = window_->Action("Fixednoiselevel1");
  ASSERT_TRUE(item->isEnabled());
  prompt_.Input = "0,003";
  item->trigger();
  EXPECT_TRUE(MenuChecks.FixedNoiseLevel);
  EXPECT_DOUBLE_EQ(MinLogDecade, 0.003);
  item->trigger();
  EXPECT_FALSE(MenuChecks.FixedNoiseLevel);
  EXPECT_DOUBLE_EQ(MinLogDecade, -0.003);
  prompt_.Input.reset();  // cancelled: the default is kept
  item->trigger();
  EXPECT_EQ(prompt_.InputDefaults.back(), FloatToStrFixed(0.003, 2, true));
  EXPECT_DOUBLE_EQ(MinLogDecade, 0.003);
  // A text that is no number keeps the level.
  item->trigger();
  prompt_.Input = "abc";
  item->trigger();
  EXPECT_DOUBLE_EQ(MinLogDecade, 0.003);
}

TEST_F(DataEditingTest, NoiseWeightsFollowTheSignalLevel) {
  const int s = Project.CurrentStation;
  ASSERT_GE(s, 0);
  StationData& st = Project.Profile.Stations[s];
  const double L = std::fabs(st.Data[1][0][5]);
  SetNoiseWeights(Project, s, false, L);
  EXPECT_NEAR(st.Weights[1][0][5], std::sqrt(0.01), 1e-9);
  SetNoiseWeights(Project, s, false, L / 100.0);
  EXPECT_NEAR(st.Weights[1][0][5], 1.0, 1e-9);
  // A level that is no number is refused by the command.
  prompt_.Input = "abc";
  const arofdoubleM kept = st.Weights[1][0];
  window_->Action("Setnoiselevel1")->trigger();
  EXPECT_EQ(st.Weights[1][0], kept);
}

TEST_F(DataEditingTest, PositiveAndNegatedSignalOfTheCurrentStation) {
  const int s = Project.CurrentStation;
  StationData& st = Project.Profile.Stations[s];
  const double v = st.Data[1][0][2];
  NegateData(Project);
  EXPECT_EQ(st.Data[1][0][2], -v);
  SetPositiveData(Project);
  EXPECT_EQ(st.Data[1][0][2], std::fabs(v));
}

TEST_F(DataEditingTest, DeepDenoisingReplacesTheSignalsAndSetsNoiseWeights) {
  ASSERT_FALSE(Project.Profile.Lines.empty());
  const StationData before = Project.Profile.Stations[0];
  window_->Action("DDsetsweights1")->setChecked(true);
  window_->Action("Deepdenoising1")->trigger();
  const StationData& after = Project.Profile.Stations[0];
  EXPECT_NE(after.Data[1], before.Data[1]);
  int lowered = 0;
  for (size_t c = 0; c < after.Weights[1][0].size(); ++c) {
    EXPECT_LE(after.Weights[1][0][c], 1.0);
    lowered += after.Weights[1][0][c] < 1.0;
    // Missing values stay missing, present ones stay present.
    EXPECT_EQ(after.Data[1][0][c] == MissingValue, before.Data[1][0][c] == MissingValue) << c;
  }
  EXPECT_GT(lowered, 0);
  EXPECT_TRUE(window_->StatusPanel(5)->text().isEmpty());
  // The commands are given back when the run ends.
  EXPECT_TRUE(window_->Action("Opendatafile1")->isEnabled());
}

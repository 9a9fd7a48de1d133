// The model-section pane of the line window: created and bound by the
// layouts that have one, showing every station's cells, following the
// current station and model edits, and picking stations with the mouse.
#include <gtest/gtest.h>

#include <QPointer>
#include <set>

#include "charts/pane_rig.h"
#include "charts/three_window.h"
#include "charts/view_state.h"
#include "charts/view_texts.h"
#include "sections/ui/model_section.h"

namespace {

TModelSection& SectionOf(PaneRig& rig) {
  EXPECT_NE(rig.P.ModelSection, nullptr);
  return *rig.P.ModelSection;
}

QImage ShownSection(TModelSection& s) { return s.ToImage(s.size()); }

// The colour on the screen in the middle of layer k of station i's column.
QColor CellColour(TModelSection& s, const QImage& img, int i, int k) {
  const StationData& st = s.Stations()[i];
  const double x = (s.ColumnExtents[i].Re + s.ColumnExtents[i].Im) / 2.0;
  const double depth = k + 1 < static_cast<int>(st.Depth.size()) ? (st.Depth[k] + st.Depth[k + 1]) / 2.0
                                                                 : (st.Depth[k] + s.MaxDepth) / 2.0;
  return img.pixelColor(s.BottomAxis().CalcPosValue(x), s.LeftAxis().CalcPosValue(depth));
}

// Resistivities that spread over the pseudo-section's colour scale.
void SpreadModels(po& P) {
  const double values[] = {60.0, 120.0, 250.0, 500.0};
  for (size_t i = 0; i < P.Profile.Stations.size(); ++i) P.Profile.Stations[i].Params[0][1] = values[i % 4];
}

}  // namespace

TEST(ModelSectionPane, TheInterpretationAndVisionLayoutsShowEveryStationsCells) {
  for (int style : {0, 1}) {
    SCOPED_TRACE(style);
    PaneRig rig(4, style);
    TModelSection& s = SectionOf(rig);
    // The chart of the line window's second pane fills that pane.
    EXPECT_EQ(ChartWindows[0]->Charts[1], &s);
    EXPECT_EQ(s.size(), ChartWindows[0]->Panels[1]->size());
    EXPECT_EQ(s.LineProject, &rig.P);
    ASSERT_TRUE(s.Ready);
    // In the time domain it takes the pseudo-section's colour scale.
    EXPECT_TRUE(s.JoinedLevelScale);
    EXPECT_EQ(s.Levels, rig.P.PseudoSections[0]->Levels);
    SpreadModels(rig.P);
    RefreshSections(rig.P);
    const QImage img = ShownSection(s);
    std::set<QRgb> seen;
    // The half-spaces start at the section's bottom: two layers show.
    for (int i = 0; i < 4; ++i)
      for (int k = 0; k < 2; ++k) {
        const QColor want = ToQColor(s.ValueToColor(rig.P.Profile.Stations[i].Params[0][k]));
        EXPECT_EQ(CellColour(s, img, i, k), want) << "station " << i << " layer " << k;
        seen.insert(want.rgb());
      }
    EXPECT_GE(seen.size(), 3u);
  }
}

TEST(ModelSectionPane, OneStationGetsASectionAndTheEditingLayoutNone) {
  {
    PaneRig rig(1, 0);
    TModelSection& s = SectionOf(rig);
    EXPECT_EQ(ChartWindows[0]->Charts[0], &s);
    EXPECT_TRUE(s.Ready);
    // A column around the station as wide as its model is deep.
    const StationData& st = rig.P.Profile.Stations[0];
    EXPECT_DOUBLE_EQ(s.ColumnExtents[0].Im - s.ColumnExtents[0].Re, st.Depth.back() - st.Depth.front());
    EXPECT_DOUBLE_EQ((s.ColumnExtents[0].Im + s.ColumnExtents[0].Re) / 2, st.Position);
  }
  PaneRig rig(3, 2);
  EXPECT_EQ(rig.P.ModelSection, nullptr);
  // The refresh procedures skip the missing section.
  RefreshSections(rig.P);
  ShowStation(rig.P, 2, false);
  EXPECT_EQ(rig.P.CurrentStation, 2);
}

TEST(ModelSectionPane, TheCurrentStationIsMarkedAndAClickPicksAStation) {
  PaneRig rig(5);
  TModelSection& s = SectionOf(rig);
  ShowStation(rig.P, 3, false);
  ASSERT_EQ(s.StationMarks->Count(), 5);
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(s.StationMarks->ValueColor(i), i == 3 ? ChartRgb(255, 0, 0) : kColorBlack) << i;
  ShownSection(s);
  const QPoint inside(s.BottomAxis().CalcPosValue(11.0), s.LeftAxis().CalcPosValue(30.0));
  s.MousePress(inside, Qt::LeftButton, Qt::NoModifier);
  s.MouseRelease(inside, Qt::LeftButton, Qt::NoModifier);
  EXPECT_EQ(rig.P.CurrentStation, 1);
  EXPECT_EQ(s.StationMarks->ValueColor(1), ChartRgb(255, 0, 0));
  EXPECT_EQ(rig.P.PseudoSections[0]->HighlightedStation, 1);
}

TEST(ModelSectionPane, AnEditedLayerShowsItsNewColour) {
  PaneRig rig(4);
  TModelSection& s = SectionOf(rig);
  SpreadModels(rig.P);
  RefreshSections(rig.P);
  ShownSection(s);
  const double before = rig.P.Profile.Stations[2].Params[0][1];
  const double after = before > 200 ? 55.0 : 520.0;
  ASSERT_NE(s.ValueToColor(before), s.ValueToColor(after));
  arofdoubleM values = rig.P.Profile.Stations[2].Params[0];
  values[1] = after;
  EditLayerValue(rig.P, 2, 0, WChangeParam, 1, values);
  EXPECT_EQ(CellColour(s, ShownSection(s), 2, 1), ToQColor(s.ValueToColor(after)));
}

// A line run redraws a station's column after each of its iterations; the
// columns are painted when the section paints next, each with its latest
// model.
TEST(ModelSectionPane, ColumnsRedrawnDuringARunShowTheirLatestModels) {
  PaneRig rig(4);
  TModelSection& s = SectionOf(rig);
  SpreadModels(rig.P);
  RefreshSections(rig.P);
  ShownSection(s);
  auto& st = rig.P.Profile.Stations;
  const double first = st[1].Params[0][1], second = st[3].Params[0][1];
  const double changed1 = first > 200 ? 55.0 : 520.0, changed3 = second > 200 ? 58.0 : 480.0;
  ASSERT_NE(s.ValueToColor(first), s.ValueToColor(changed1));
  ASSERT_NE(s.ValueToColor(second), s.ValueToColor(changed3));
  // Station 1 twice (an intermediate model, then its last), station 3 once.
  st[1].Params[0][1] = 0.5 * (first + changed1);
  RecalcStation(rig.P, 1, true, true, false, false);
  st[1].Params[0][1] = changed1;
  RecalcStation(rig.P, 1, true, true, false, false);
  st[3].Params[0][1] = changed3;
  RecalcStation(rig.P, 3, true, true, false, false);
  const QImage img = ShownSection(s);
  EXPECT_EQ(CellColour(s, img, 1, 1), ToQColor(s.ValueToColor(changed1)));
  EXPECT_EQ(CellColour(s, img, 3, 1), ToQColor(s.ValueToColor(changed3)));
  EXPECT_EQ(CellColour(s, img, 2, 1), ToQColor(s.ValueToColor(st[2].Params[0][1])));
}

TEST(ModelSectionPane, ALayoutChangeFreesTheSection) {
  PaneRig rig(3, 0);
  QPointer<TModelSection> first = rig.P.ModelSection;
  BuildWindowLayout(rig.P, 1);
  EXPECT_TRUE(first.isNull());
  ASSERT_NE(rig.P.ModelSection, nullptr);
  QPointer<TModelSection> second = rig.P.ModelSection;
  BuildWindowLayout(rig.P, 2);
  EXPECT_TRUE(second.isNull());
  EXPECT_EQ(rig.P.ModelSection, nullptr);
}

TEST(ModelSectionPane, ADragOfABoundaryIsOneUndoStep) {
  PaneRig rig(4, 0);
  TModelSection& s = SectionOf(rig);
  ASSERT_TRUE(s.Ready);
  s.DrawStyle = 0;
  s.RedrawImage();
  (void)ShownSection(s);
  const StationData& st = rig.P.Profile.Stations[1];
  ASSERT_GE(st.Depth.size(), 3u);
  const double x = st.Position, d = st.Depth[1];
  auto at = [&](double depth) { return QPoint(s.BottomAxis().CalcPosValue(x), s.LeftAxis().CalcPosValue(depth)); };
  // The station is picked first (a click of its own); then the drag.
  const double inside = (st.Depth[0] + d) / 2.0;
  s.MousePress(at(inside), Qt::LeftButton, Qt::NoModifier);
  s.MouseRelease(at(inside), Qt::LeftButton, Qt::NoModifier);
  ASSERT_EQ(rig.P.CurrentStation, 1);
  s.MouseMove(at(d), Qt::NoButton, Qt::NoModifier);
  ASSERT_EQ(s.HoverBoundary, 1);
  const int before = rig.P.Undo.Position;
  const double below = st.Depth[2];
  s.MousePress(at(d), Qt::LeftButton, Qt::NoModifier);
  const double target = (d + below) / 2.0;
  s.MouseMove(at((d + target) / 2.0), Qt::LeftButton, Qt::NoModifier);
  s.MouseMove(at(target), Qt::LeftButton, Qt::NoModifier);
  s.MouseRelease(at(target), Qt::LeftButton, Qt::NoModifier);
  EXPECT_NEAR(rig.P.Profile.Stations[1].Depth[1], target, (below - d) / 20.0);
  EXPECT_EQ(rig.P.Profile.Stations[1].Depth[2], below);
  EXPECT_EQ(rig.P.Undo.Position, before + 1);
}

// The look of each parameter is kept when the section switches to another
// and comes back with it while "Hold settings" is on.
struct ParameterViewsTest : ::testing::Test {
  // The rig (made first) resets the view globals.
  ParameterViewsTest() {
    HoldSettings = true;
    ModelSectionViews = {};
    // Polarizabilities and permeabilities to show besides the resistivities.
    for (StationData& st : rig.P.Profile.Stations) {
      st.ParamActive[1] = st.ParamActive[4] = true;
      st.Params[1] = {0.05, 0.2, 0.1};
      st.Params[4] = {1.2, 3.0, 2.0};
    }
    RefreshSections(rig.P);
  }
  void TearDown() override { ModelSectionViews = {}; }
  PaneRig rig{4, 0};
  // A look of its own: user limits, levels and an unjoined scale.
  static void GiveLook(TModelSection& s, double lo, double hi, int levels) {
    s.JoinedLevelScale = false;
    s.UseUserLimits = true;
    s.UserMin = lo;
    s.UserMax = hi;
    s.NumLevels = levels;
  }
  static void Show(TModelSection& s, int param) { s.MenuItemClick(TModelSection::MenuBaseCount + 1 + param); }
};

TEST_F(ParameterViewsTest, EachParameterComesBackWithItsOwnLook) {
  TModelSection& s = SectionOf(rig);
  ASSERT_EQ(s.ParamIndex, 0);
  GiveLook(s, 20.0, 900.0, 7);
  const std::string resistivity = ModelSectionScaleToText(&s);
  Show(s, 1);
  EXPECT_EQ(s.ParamIndex, 1);
  EXPECT_EQ(LayoutSectionParams[0], 1);
  EXPECT_EQ(ModelSectionViews[0], resistivity);
  // Nothing kept for polarizability: its own automatic limits.
  EXPECT_NE(s.ColorMax, 900.0);
  GiveLook(s, 0.1, 0.4, 5);
  Show(s, 0);
  EXPECT_EQ(s.NumLevels, 7);
  EXPECT_EQ(s.ColorMin, 20.0);
  EXPECT_EQ(s.ColorMax, 900.0);
  EXPECT_EQ(s.Levels.size(), 7u);
  Show(s, 1);
  EXPECT_EQ(s.NumLevels, 5);
  EXPECT_EQ(s.ColorMin, 0.1);
  EXPECT_EQ(s.ColorMax, 0.4);
  // The fifth parameter keeps its look like the others.
  GiveLook(s, 0.1, 0.3, 4);
  Show(s, 4);
  EXPECT_EQ(s.ParamIndex, 4);
  EXPECT_FALSE(ModelSectionViews[1].empty());
  GiveLook(s, 1.5, 2.5, 9);
  Show(s, 1);
  Show(s, 4);
  EXPECT_EQ(s.NumLevels, 9);
  EXPECT_EQ(s.ColorMax, 2.5);
}

TEST_F(ParameterViewsTest, WithoutHoldSettingsTheLookIsKeptButNotApplied) {
  TModelSection& s = SectionOf(rig);
  GiveLook(s, 20.0, 900.0, 7);
  Show(s, 1);
  HoldSettings = false;
  Show(s, 0);
  EXPECT_FALSE(ModelSectionViews[1].empty());
  // The parameter's own automatic limits.
  EXPECT_NE(s.ColorMax, 900.0);
  EXPECT_EQ(s.LogScale, !ParamLinearScale[0]);
}

TEST_F(ParameterViewsTest, ADamagedKeptLookIsIgnoredWhole) {
  TModelSection& s = SectionOf(rig);
  GiveLook(s, 20.0, 900.0, 7);
  Show(s, 1);
  GiveLook(s, 0.1, 0.4, 5);
  const std::string fresh = ModelSectionScaleToText(&s);
  Show(s, 0);
  for (const std::string& damaged : {std::string("x") + fresh, fresh.substr(0, fresh.size() / 2)}) {
    SCOPED_TRACE(damaged);
    ModelSectionViews[1] = damaged;
    s.NumLevels = 7;
    s.Palette.StepCount = 8;
    const std::string palette = s.Palette.ToText();
    Show(s, 1);
    EXPECT_EQ(s.ParamIndex, 1);
    // The damaged text changed nothing: the levels, palette and limits of
    // the parameter's defaults stand.
    EXPECT_EQ(s.NumLevels, 7);
    EXPECT_EQ(s.Palette.StepCount, 8);
    EXPECT_EQ(s.Palette.ToText(), palette);
    EXPECT_NE(s.ColorMax, 0.4);
    Show(s, 0);
  }
}

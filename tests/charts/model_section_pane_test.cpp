// The model-section pane of the line window: created and bound by the
// layouts that have one, showing every station's cells, following the
// current station and model edits, and picking stations with the mouse.
#include <gtest/gtest.h>

#include <QPointer>
#include <set>

#include "charts/model_commands.h"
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
    // Its colour scale spans its own models (10 to 1000 Ohm m), not the
    // pseudo-section's apparent resistivities.
    EXPECT_FALSE(s.JoinedLevelScale);
    EXPECT_DOUBLE_EQ(s.ColorMin, 10.0);
    EXPECT_DOUBLE_EQ(s.ColorMax, 1000.0);
    EXPECT_NE(s.Levels, rig.P.PseudoSections[0]->Levels);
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

// Resistivities of inverted models span far more than the data's apparent
// resistivities (0.27 to 2290 Ohm m on a real line whose data span 1.8 to
// 35): after an inversion the section's limits and levels cover the new
// models, so that its cells do not saturate; limits the user fixed stay.
TEST(ModelSectionPane, AfterAnInversionTheLevelsSpanTheModels) {
  PaneRig rig(6);
  TModelSection& s = SectionOf(rig);
  rig.P.CurrentStation = 0;
  ModelCommands commands(rig.P, nullptr);
  const double models[6][3] = {{35, 0.27, 2290}, {20, 0.5, 1500}, {12, 1.1, 800},
                               {8, 2.0, 600},    {5, 4.0, 400},   {3, 9.0, 300}};
  Engine().InvertStationRange = [&](po& P, int, int, bool) {
    for (int i = 0; i < 6; ++i)
      for (int k = 0; k < 3; ++k) P.Profile.Stations[i].Params[0][k] = models[i][k];
  };
  commands.RunToEnd->trigger();
  commands.Run();
  // 18 values: the 2 % quantiles are the extremes themselves.
  EXPECT_DOUBLE_EQ(s.ColorMin, 0.27);
  EXPECT_DOUBLE_EQ(s.ColorMax, 2290.0);
  ASSERT_EQ(static_cast<int>(s.Levels.size()), s.NumLevels);
  EXPECT_LT(s.Levels.front(), 1.0);
  EXPECT_GE(s.Levels.back(), 1000.0);
  for (size_t i = 1; i < s.Levels.size(); ++i) EXPECT_GT(s.Levels[i], s.Levels[i - 1]);
  // The cells' values of 0.27 to 35 Ohm m get colours of their own (on the
  // data's scale they would all take its lowest colour).
  const QImage img = ShownSection(s);
  std::set<QRgb> seen;
  for (int i = 0; i < 6; ++i)
    for (int k = 0; k < 2; ++k) {
      const QColor c = CellColour(s, img, i, k);
      EXPECT_EQ(c, ToQColor(s.ValueToColor(models[i][k]))) << i << " " << k;
      seen.insert(c.rgb());
    }
  EXPECT_GE(seen.size(), 5u);

  // Limits fixed by the user survive the next inversion.
  s.UseUserLimits = true;
  s.UserMin = 1.0;
  s.UserMax = 100.0;
  commands.Run();
  EXPECT_DOUBLE_EQ(s.ColorMin, 1.0);
  EXPECT_DOUBLE_EQ(s.ColorMax, 100.0);
  // A model section set to take the pseudo-section's scale keeps that.
  s.UseUserLimits = false;
  s.JoinedLevelScale = true;
  commands.Run();
  EXPECT_EQ(s.Levels, rig.P.PseudoSections[0]->Levels);
}

// Station names over the section are never cut: a name with a shared
// beginning, one station alone, two stations sharing a name and stations
// at one place; the labels that show never cover each other.
TEST(ModelSectionPane, StationLabelsAreWholeNamesThatDoNotOverlap) {
  struct Case {
    const char* name;
    std::vector<std::string> titles;
    std::vector<double> places;
    std::vector<std::string> shown;  // labels that must show
  };
  const Case cases[] = {
      {"a shared beginning", {"P05-25", "P05-26", "P05-27"}, {0, 200, 400}, {"P05-25", "P05-26", "P05-27"}},
      {"one station", {"line0_sounding1"}, {0}, {"line0_sounding1"}},
      {"a shared name", {"PK100", "PK100"}, {0, 400}, {"PK100", "PK100"}},
      {"one place", {"A-1", "A-2", "B-1"}, {0, 0, 400}, {"B-1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PaneRig rig(static_cast<int>(c.titles.size()));
    for (size_t i = 0; i < c.titles.size(); ++i) {
      rig.P.Profile.Stations[i].Title = c.titles[i];
      rig.P.Profile.Stations[i].Position = c.places[i];
    }
    TModelSection& s = SectionOf(rig);
    s.SetProfileData(rig.P.Profile);
    s.HighlightStation(0);
    ShownSection(s);
    std::vector<std::string> drawn;
    std::vector<QRect> boxes;
    for (int i = 0; i < s.StationMarks->Count(); ++i) {
      EXPECT_EQ(s.StationMarks->Label(i).toStdString(), c.titles[i]);
      const QRect box = s.MarkRect(s.StationMarks, i);
      if (box.isNull()) continue;
      for (const QRect& other : boxes) EXPECT_FALSE(other.intersects(box)) << c.titles[i];
      boxes.push_back(box);
      drawn.push_back(c.titles[i]);
    }
    // The current station's name always shows; stations at one place show one name.
    EXPECT_FALSE(s.MarkRect(s.StationMarks, 0).isNull());
    for (const std::string& want : c.shown)
      EXPECT_GE(std::count(drawn.begin(), drawn.end(), want),
                std::count(c.shown.begin(), c.shown.end(), want)) << want;
    if (std::string(c.name) == "one place") {
      EXPECT_EQ(drawn.size(), 2u);
    }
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

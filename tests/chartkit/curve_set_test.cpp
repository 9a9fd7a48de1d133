#include <gtest/gtest.h>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QSpinBox>

#include "chartkit/chart.h"
#include "chartkit/chart_settings_store.h"
#include "chartkit/chart_text.h"
#include "chartkit/color_button.h"
#include "chartkit/curve_set.h"
#include "chartkit/graphics_setup_dialog.h"
#include "core/array_helpers.h"

namespace {

struct CurveSetTest : ::testing::Test {
  void SetUp() override {
    mg.chart = &chart;
    mg.SetDefaults();
  }
  Chart chart;
  multigraph mg;
};

TEST_F(CurveSetTest, DefaultParameterText) {
  EXPECT_EQ(mg.ParamsToText(), "255 65280 32768 16711680 0 0 1 0 0 0 16777215 0 0 4");
  EXPECT_EQ(mg.DefaultParams, mg.ParamsToText());
}

TEST_F(CurveSetTest, SteppedGradientFallsIntoEqualGroups) {
  mg.Count = 9;
  mg.ComputeColors();
  const arofintM g = MakeGradientColors(8, {255, 65280, 32768, 16711680}, 3);
  const int at[9] = {0, 0, 3, 3, 5, 5, 8, 8, 8};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(mg.Colors[i], g[at[i]]) << i;
  mg.Interpolated = true;
  mg.ComputeColors();
  for (int i = 0; i < 9; ++i) EXPECT_EQ(mg.Colors[i], g[i]) << i;
  mg.Count = 1;
  mg.Interpolated = false;
  mg.ComputeColors();
  EXPECT_EQ(mg.Colors[0], 255);
}

TEST_F(CurveSetTest, ParameterTextsOfTwelveAndElevenNumbers) {
  mg.ParamsFromText("1 2 3 4 5 1 0 1 6 7 8 1");
  EXPECT_EQ(mg.KeyColors[3], 4);
  EXPECT_TRUE(mg.UseLineColor);
  EXPECT_FALSE(mg.UsePointerColor);
  EXPECT_EQ(mg.ColorMode, 1);
  EXPECT_TRUE(mg.Interpolated);
  EXPECT_EQ(mg.StepCount, 4);
  const std::string before = mg.ParamsToText();
  mg.ParamsFromText("9 9 9 9 9 0 0 0 9 9 9");
  EXPECT_EQ(mg.ParamsToText(), before);
  mg.ParamsFromText("1 2 3 4 5 1 0 1 6 7 8 1 0 99");
  EXPECT_EQ(mg.StepCount, 20);  // clamped
}

TEST_F(CurveSetTest, RebuildKeepsAndFreesSeries) {
  mg.Count = 10;
  mg.Rebuild();
  ASSERT_EQ(chart.SeriesCount(), 10);
  EXPECT_EQ(mg.Series[9]->Title, "10");
  EXPECT_EQ(mg.Series[0]->FindValueList("StdError"), 0);
  EXPECT_EQ(mg.Series[0]->ValueListCount(), 2);
  EXPECT_EQ(multigraph::Of(mg.Series[3]), &mg);
  ChartSeries* keep = mg.Series[2];
  mg.Series[2]->Pointer.Style = psDiamond;
  mg.SeriesStyle = SeriesStyleToText(*mg.Series[2]);
  mg.Count = 4;
  mg.Rebuild();
  EXPECT_EQ(chart.SeriesCount(), 4);
  EXPECT_EQ(mg.Series[2], keep);
  for (ChartSeries* s : mg.Series) EXPECT_EQ(s->Pointer.Style, psDiamond);
  // Fixed colours override the computed ones.
  mg.UseLineColor = true;
  mg.LineColor = 0x123456;
  mg.UsePointerColor = false;
  mg.Rebuild();
  EXPECT_EQ(mg.Series[1]->SeriesColor, 0x123456);
  EXPECT_EQ(mg.Series[1]->Pointer.Color, mg.Colors[1]);
}

TEST_F(CurveSetTest, SettingsRoundTrip) {
  MemorySettingsStore store;
  mg.ColorMode = 2;
  mg.StepCount = 7;
  mg.SeriesStyle = "style";
  mg.SaveSettings(store, "PC0");
  EXPECT_EQ(store.values.count({"PC0_multigraph", "mgparams"}), 1u);
  multigraph other;
  other.SetDefaults();
  other.LoadSettings(store, "PC0");
  EXPECT_EQ(other.ParamsToText(), mg.ParamsToText());
  EXPECT_EQ(other.SeriesStyle, "style");
}

TEST_F(CurveSetTest, DialogStoresOnlyWhileShownAndDefaultResets) {
  mg.Count = 5;
  mg.Rebuild();
  TsetMG dialog(&mg);
  dialog.LoadFromMultigraph();
  dialog.ComboBox1->setCurrentIndex(1);  // hidden: nothing stored
  EXPECT_EQ(mg.ColorMode, 0);
  dialog.show();
  dialog.ComboBox1->setCurrentIndex(0);
  dialog.ComboBox1->setCurrentIndex(1);
  EXPECT_EQ(mg.ColorMode, 1);
  EXPECT_TRUE(dialog.abcColorComboBox8->isVisible());
  EXPECT_FALSE(dialog.abcColorComboBox1->isVisible());
  EXPECT_FALSE(dialog.SpinEdit1->isEnabled());
  for (ChartSeries* s : mg.Series) EXPECT_EQ(s->SeriesColor, mg.ConstColor);
  dialog.ComboBox1->setCurrentIndex(2);
  EXPECT_FALSE(dialog.GroupBox9->isEnabled());
  dialog.CheckBox1->setChecked(true);
  EXPECT_TRUE(mg.UseLineColor);
  EXPECT_TRUE(dialog.abcColorComboBox5->isEnabled());
  dialog.Button2Click();
  EXPECT_EQ(mg.ParamsToText(), mg.DefaultParams);
  EXPECT_EQ(dialog.ComboBox1->currentIndex(), 0);
  dialog.hide();
}

}  // namespace

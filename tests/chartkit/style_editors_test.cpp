// The pen, brush and marks editors: they show the style they are given, give
// back what the user set, and leave the style alone when cancelled.
#include <gtest/gtest.h>
#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>
#include <QSpinBox>

#include "chartkit/color_button.h"
#include "chartkit/style_editors.h"
#include "chartkit/scripted_modal_run.h"

namespace {

TEST(StyleEditors, PenShowsItsStyleAndTakesTheChoiceOnOkOnly) {
  ChartPen pen;
  pen.Color = ChartRgb(0, 128, 0);
  pen.Style = psDash;
  pen.Width = 2;
  pen.EndStyle = 1;
  {
    TPenDialog d(pen);
    EXPECT_TRUE(d.VisibleBox->isChecked());
    EXPECT_EQ(d.ColorButton->Color(), ChartRgb(0, 128, 0));
    EXPECT_EQ(d.StyleBox->currentIndex(), psDash);
    EXPECT_EQ(d.WidthBox->value(), 2);
    EXPECT_EQ(d.EndStyleBox->currentIndex(), 1);
    EXPECT_EQ(d.Result(), pen);  // nothing touched, nothing changed
  }
  const auto choose = [](TPenDialog& d) {
    d.ColorButton->SetColor(ChartRgb(255, 0, 0));
    d.StyleBox->setCurrentIndex(psDot);
    d.WidthBox->setValue(4);
    d.VisibleBox->setChecked(false);
  };
  {
    ScriptedModalRun<TPenDialog> cancel([&](TPenDialog& d) {
      choose(d);
      return false;
    });
    EXPECT_FALSE(EditPen(pen, nullptr));
    EXPECT_EQ(pen.Width, 2);
    EXPECT_EQ(pen.Color, ChartRgb(0, 128, 0));
  }
  ScriptedModalRun<TPenDialog> ok([&](TPenDialog& d) {
    choose(d);
    return true;
  });
  ASSERT_TRUE(EditPen(pen, nullptr));
  EXPECT_EQ(pen.Color, ChartRgb(255, 0, 0));
  EXPECT_EQ(pen.Style, psDot);
  EXPECT_EQ(pen.Width, 4);
  EXPECT_FALSE(pen.Visible);
  EXPECT_EQ(pen.EndStyle, 1);
  // A pen drawn in the series colour stays so unless a colour is picked.
  ChartPen seriesColoured;
  seriesColoured.Color = kColorDefault;
  TPenDialog d(seriesColoured);
  EXPECT_EQ(d.Result().Color, kColorDefault);
  d.ColorButton->SetColor(ChartRgb(0, 0, 255));
  EXPECT_EQ(d.Result().Color, ChartRgb(0, 0, 255));
}

TEST(StyleEditors, BrushPatternAndColour) {
  ChartBrush brush{ChartRgb(10, 20, 30), bsDiagCross};
  TBrushDialog d(brush);
  EXPECT_EQ(d.StyleBox->count(), 8);
  EXPECT_EQ(d.StyleBox->currentIndex(), bsDiagCross);
  EXPECT_EQ(d.ColorButton->Color(), ChartRgb(10, 20, 30));
  EXPECT_FALSE(d.StyleBox->itemIcon(bsCross).isNull());  // each pattern shown as a swatch
  {
    ScriptedModalRun<TBrushDialog> cancel([](TBrushDialog& b) {
      b.StyleBox->setCurrentIndex(bsSolid);
      return false;
    });
    EXPECT_FALSE(EditBrush(brush, nullptr));
    EXPECT_EQ(brush.Style, bsDiagCross);
  }
  ScriptedModalRun<TBrushDialog> ok([](TBrushDialog& b) {
    b.StyleBox->setCurrentIndex(bsSolid);
    b.ColorButton->SetColor(ChartRgb(0, 0, 255));
    return true;
  });
  ASSERT_TRUE(EditBrush(brush, nullptr));
  EXPECT_EQ(brush, (ChartBrush{ChartRgb(0, 0, 255), bsSolid}));
}

TEST(StyleEditors, MarksFontBackgroundAndFrame) {
  SeriesMarks marks;
  marks.Visible = true;
  marks.Transparent = true;
  marks.Font.Size = 9;
  marks.Font.Name = "DejaVu Sans";
  TMarksDialog d(marks);
  EXPECT_EQ(d.SizeBox->value(), 9);
  EXPECT_FALSE(d.BackColorButton->isEnabled());  // a transparent mark has no background
  d.TransparentBox->setChecked(false);
  EXPECT_TRUE(d.BackColorButton->isEnabled());
  ScriptedModalRun<TMarksDialog> ok([](TMarksDialog& m) {
    m.SizeBox->setValue(14);
    m.BoldBox->setChecked(true);
    m.FontColorButton->SetColor(ChartRgb(0, 0, 255));
    m.TransparentBox->setChecked(false);
    m.BackColorButton->SetColor(ChartRgb(255, 255, 0));
    return true;
  });
  ASSERT_TRUE(EditMarks(marks, nullptr));
  EXPECT_EQ(marks.Font.Size, 14);
  EXPECT_TRUE(marks.Font.Bold);
  EXPECT_EQ(marks.Font.Name, "DejaVu Sans");
  EXPECT_EQ(marks.Font.Color, ChartRgb(0, 0, 255));
  EXPECT_FALSE(marks.Transparent);
  EXPECT_EQ(marks.Brush.Color, ChartRgb(255, 255, 0));
  EXPECT_TRUE(marks.Visible);
}

}  // namespace

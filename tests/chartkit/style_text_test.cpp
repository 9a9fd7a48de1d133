#include <gtest/gtest.h>

#include <string>

#include "chartkit/chart.h"
#include "chartkit/chart_text.h"
#include "chartkit/style_text.h"
#include "core/missing_value.h"

namespace {

std::string SetField(const std::string& text, char sep, size_t field, const std::string& value) {
  std::vector<std::string> f;
  size_t start = 0;
  for (;;) {
    const size_t at = text.find(sep, start);
    f.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) break;
    start = at + 1;
  }
  f.at(field) = value;
  return JoinStyleFields(f, sep);
}

TEST(StyleTextPrimitives, SplitAndParse) {
  EXPECT_EQ(SplitTextWords("  a \t b  c ", 0), (TEEarofstr{"a", "b", "c"}));
  EXPECT_EQ(SplitTextWords("a b c", 2), (TEEarofstr{"c"}));
  // "2,5" reads with a comma point and rounds half to even; "x" is dropped but counts for skip.
  EXPECT_EQ(ParseTextIntegers("x 2,5 3.5 -7", 0), (TEEarofint{2, 4, -7}));
  EXPECT_EQ(ParseTextIntegers("x 2,5 3.5", 1), (TEEarofint{2, 4}));
  EXPECT_EQ(ReplaceCharByBlank("1&2&3", '&'), "1 2 3");
  EXPECT_EQ(StyleRealField("1,5"), 1.5);
  EXPECT_EQ(StyleRealField("abc"), MissingValue);
}

TEST(StyleText, PenExampleReadsIntoNewPenAndWritesBack) {
  ChartPen pen;
  pen.Color = 7;
  pen.Width = 9;
  ASSERT_TRUE(PenFromText("255&0&0&1&0&4&2", pen));
  EXPECT_EQ(pen.Color, 255);
  EXPECT_FALSE(pen.SmallDots);
  EXPECT_TRUE(pen.Visible);
  EXPECT_EQ(pen.Style, psSolid);
  EXPECT_EQ(pen.Mode, pmCopy);
  EXPECT_EQ(pen.Width, 2);
  EXPECT_EQ(PenToText(pen), "255&0&0&1&0&4&2");
}

TEST(StyleText, ComponentTextsRoundTrip) {
  ChartBrush b{ChartRgb(1, 2, 3), bsCross};
  ChartBrush b2;
  ASSERT_TRUE(BrushFromText(BrushToText(b), b2));
  EXPECT_EQ(b2, b);
  ChartGradient g{30, 2,           -5,  kColorNone, ChartRgb(9, 9, 9),
                  7,  -2147483000, true};  // system colours are negative
  ChartGradient g2;
  ASSERT_TRUE(GradientFromText(GradientToText(g), g2));
  EXPECT_EQ(g2, g);
  ChartFont f;
  f.Name = "DejaVu Sans Mono";
  f.Size = 13;
  f.Bold = f.StrikeOut = true;
  f.Gradient = g;
  const std::string ft = FontToText(f);
  EXPECT_NE(ft.find("DejaVu*Sans*Mono"), std::string::npos);
  ChartFont f2;
  ASSERT_TRUE(FontFromText(ft, f2));
  EXPECT_EQ(f2, f);
  ChartShadow s{ChartRgb(5, 6, 7), 3, 40, 5};
  ChartShadow s2;
  ASSERT_TRUE(ShadowFromText(ShadowToText(s), s2));
  EXPECT_EQ(s2, s);
}

TEST(StyleText, DamagedComponentTextsAreRejectedOrClamped) {
  struct Case {
    const char* text;
    bool accepted;
  } pens[] = {
      {"", false},
      {"255&0&0&1&0&4", false},
      {"255&0&0&1&0&4&2&9", false},
      {"255&0&x&1&0&4&2", false},
      {"255&0&0&1&0&4&2.5", false},
      {"255&0&0&1&99&4&-3", true},
      {"&&&&&&", false},
      {"99999999999999999999999&0&0&1&0&4&2", false},
  };
  for (const auto& c : pens) {
    ChartPen pen;
    pen.Width = 5;
    const ChartPen before = pen;
    EXPECT_EQ(PenFromText(c.text, pen), c.accepted) << c.text;
    if (!c.accepted) {
      EXPECT_EQ(pen, before) << c.text;
    }
  }
  ChartPen clamped;
  ASSERT_TRUE(PenFromText("255&0&0&1&99&4&-3", clamped));
  EXPECT_EQ(clamped.Style, psInsideFrame);
  EXPECT_EQ(clamped.Width, 0);
  ChartFont f;
  const ChartFont before = f;
  const std::string good = FontToText(f);
  EXPECT_FALSE(FontFromText(SetField(good, '^', 9, "01x0"), f));
  EXPECT_FALSE(FontFromText(SetField(good, '^', 8, "1$2"), f));
  EXPECT_FALSE(FontFromText("1^2^3", f));
  EXPECT_EQ(f, before);
  ASSERT_TRUE(FontFromText(SetField(good, '^', 4, "100000"), f));
  EXPECT_EQ(f.Size, 500);
}

class AxisTextTest : public ::testing::Test {
 protected:
  Chart a, b;
};

TEST_F(AxisTextTest, AxisTextRoundTripsAndKeepsPlacement) {
  ChartAxis& from = a.LeftAxis();
  from.Automatic = false;
  from.Inverted = true;
  from.SetLogarithmic(true);
  from.DecadeShift = 5;
  from.MinDecadeOn = true;
  from.MinDecade = 2.5e-7;
  from.RoundedLimits = true;
  from.Increment = 0.25;
  from.Minimum = -3.5;
  from.Maximum = 1234.5678;
  from.UseSavedRange = true;
  from.DrawRuler = true;
  from.OtherSide = true;
  from.LabelsFont.Name = "DejaVu Serif";
  from.Grid.Color = ChartRgb(10, 20, 30);
  from.TitleCaption = "Signal, V/A";
  a.AxisBehind = false;
  const std::string text = AxisSettingsToText(from);
  ChartAxis& to = b.BottomAxis();
  ASSERT_TRUE(AxisSettingsFromText(to, text, false));
  EXPECT_TRUE(to.Horizontal);  // placement kept
  EXPECT_FALSE(to.OtherSide);
  EXPECT_TRUE(to.Logarithmic());
  EXPECT_EQ(to.DecadeShift, 5);
  EXPECT_EQ(to.MinDecade, 2.5e-7);
  EXPECT_EQ(to.Maximum, 1234.5678);
  EXPECT_EQ(to.Minimum, -3.5);
  EXPECT_EQ(to.LabelsFont.Name, "DejaVu Serif");
  EXPECT_EQ(to.Grid, from.Grid);
  EXPECT_TRUE(to.DrawRuler);
  EXPECT_FALSE(b.AxisBehind);
  EXPECT_TRUE(to.TitleCaption.isEmpty());  // the caption is each chart's own
  // With placement the other side comes along; otherwise the texts agree.
  to.TitleCaption = from.TitleCaption;
  ChartAxis& left = b.LeftAxis();
  ASSERT_TRUE(AxisSettingsFromText(left, text, true));
  EXPECT_TRUE(left.OtherSide);
  left.TitleCaption = from.TitleCaption;
  EXPECT_EQ(AxisSettingsToText(left), text);
}

TEST_F(AxisTextTest, EmptyCaptionDoesNotShiftTheChartFields) {
  ChartAxis& from = a.LeftAxis();
  from.TitleCaption.clear();
  a.AxisBehind = false;
  from.DrawRuler = true;
  const std::string text = AxisSettingsToText(from);
  EXPECT_EQ(SplitTextWords(ReplaceCharByBlank(text, '~'), 0).size(), 55u);
  b.AxisBehind = true;
  ASSERT_TRUE(AxisSettingsFromText(b.LeftAxis(), text, false));
  EXPECT_FALSE(b.AxisBehind);
  EXPECT_TRUE(b.LeftAxis().DrawRuler);
}

TEST_F(AxisTextTest, SavedRangeVisibleAndCaptionAreNotRead) {
  ChartAxis& from = a.LeftAxis();
  from.SavedMinimum = 1;
  from.SavedMaximum = 2;
  from.Visible = false;
  from.TitleCaption = "x";
  ChartAxis& to = b.LeftAxis();
  to.TitleCaption = "keep";
  ASSERT_TRUE(AxisSettingsFromText(to, AxisSettingsToText(from), false));
  EXPECT_EQ(to.SavedMinimum, 0);
  EXPECT_EQ(to.SavedMaximum, 0);
  EXPECT_TRUE(to.Visible);
  EXPECT_EQ(to.TitleCaption, "keep");
}

TEST_F(AxisTextTest, DamagedAxisTextsChangeNothingOrAreClamped) {
  const std::string good = AxisSettingsToText(a.LeftAxis());
  struct Case {
    std::string text;
    bool accepted;
  } cases[] = {
      {"", false},
      {"1~2~3", false},
      {SetField(good, '~', 4, "yes"), false},       // a Boolean that is no integer
      {SetField(good, '~', 1, "0&0&0"), false},     // a short pen
      {SetField(good, '~', 11, "garbage"), false},  // a font that is no font
      {SetField(good, '~', 21, "1e99999"), false},
      {SetField(good, '~', 39, "99"), true},   // decade shift clamped
      {SetField(good, '~', 9, "-5"), true},    // angle clamped
      {SetField(good, '~', 49, "abc"), true},  // a real that does not convert: missing value
      {SetField(good, '~', 45, "0,5"), true},  // a log base at or below 1 is refused
  };
  for (const auto& c : cases) {
    Chart chart;
    ChartAxis& axis = chart.LeftAxis();
    axis.TitleCaption = "t";
    const std::string before = AxisSettingsToText(axis);
    EXPECT_EQ(AxisSettingsFromText(axis, c.text, false), c.accepted) << c.text;
    if (!c.accepted) {
      EXPECT_EQ(AxisSettingsToText(axis), before) << c.text;
    }
  }
  Chart chart;
  ASSERT_TRUE(AxisSettingsFromText(chart.LeftAxis(), SetField(good, '~', 39, "99"), false));
  EXPECT_EQ(chart.LeftAxis().DecadeShift, 15);
  ASSERT_TRUE(AxisSettingsFromText(chart.LeftAxis(), SetField(good, '~', 49, "abc"), false));
  EXPECT_EQ(chart.LeftAxis().Minimum, MissingValue);
  ASSERT_TRUE(AxisSettingsFromText(chart.LeftAxis(), SetField(good, '~', 45, "0,5"), false));
  EXPECT_EQ(chart.LeftAxis().LogarithmicBase, 10);
}

TEST(SeriesText, LineAndPointStylesRoundTrip) {
  Chart a, b;
  for (SeriesKind kind : {SeriesKind::Line, SeriesKind::Point}) {
    ChartSeries* s = a.AddSeries(kind);
    s->SeriesColor = ChartRgb(0, 0, 255);
    s->Pen.Width = 3;
    s->Pointer.Visible = true;
    s->Pointer.Style = psDiamond;
    s->Pointer.HorizSize = 6;
    s->Marks.Visible = true;
    s->Marks.Font.Size = 12;
    s->Marks.DrawEvery = 3;
    s->ErrorGates = true;
    ChartSeries* t = b.AddSeries(kind);
    ASSERT_TRUE(SeriesStyleFromText(t, SeriesStyleToText(*s)));
    EXPECT_EQ(SeriesStyleToText(*t), SeriesStyleToText(*s));
    EXPECT_EQ(t->Pointer.Style, psDiamond);
    EXPECT_EQ(t->Marks.DrawEvery, 3);
    EXPECT_TRUE(t->ErrorGates);
  }
  const std::string text = SeriesStyleToText(*a.Series(0));
  EXPECT_EQ(SplitTextWords(ReplaceCharByBlank(text, '~'), 0).size(), 56u);
}

TEST(SeriesText, RefusedTextsChangeNothing) {
  Chart chart;
  ChartSeries* line = chart.AddSeries(SeriesKind::Line);
  ChartSeries* point = chart.AddSeries(SeriesKind::Point);
  point->SeriesColor = ChartRgb(1, 1, 1);
  line->Pointer.HorizSize = 2;
  const std::string good = SeriesStyleToText(*line);
  EXPECT_FALSE(SeriesStyleFromText(nullptr, good));
  EXPECT_FALSE(SeriesStyleFromText(line, ""));
  struct Case {
    std::string text;
  } refused[] = {
      {SeriesStyleToText(*point)},            // another series type
      {"1~2~3"},                              // too short
      {SetField(good, '~', 41, "ErrorBar")},  // another type again
      {SetField(good, '~', 4, "1&2")},        // a damaged pen
      {SetField(good, '~', 2, "true")},       // a Boolean that is no integer
      {SetField(good, '~', 29, "x^y")},       // a damaged font
      {SetField(good, '~', 48, "big")},       // a damaged pointer size
  };
  for (const auto& c : refused) {
    const std::string before = SeriesStyleToText(*line);
    EXPECT_TRUE(SeriesStyleFromText(line, c.text)) << c.text;
    EXPECT_EQ(SeriesStyleToText(*line), before) << c.text;
    EXPECT_TRUE(line->Active());
  }
  ASSERT_TRUE(SeriesStyleFromText(line, SetField(good, '~', 48, "1000")));
  EXPECT_EQ(line->Pointer.HorizSize, 100);
}

TEST(SeriesText, LastErrorGateWordDecides) {
  Chart chart;
  ChartSeries* s = chart.AddSeries(SeriesKind::Line);
  s->ErrorGates = true;
  std::string text = SeriesStyleToText(*s);
  ChartSeries* t = chart.AddSeries(SeriesKind::Line);
  t->ErrorGates = true;
  ASSERT_TRUE(SeriesStyleFromText(t, text + "~isnerr"));
  EXPECT_FALSE(t->ErrorGates);
  CopySeriesStyle(s, t);
  EXPECT_TRUE(t->ErrorGates);
  CopySeriesStyle(nullptr, t);  // nothing happens
  EXPECT_TRUE(t->ErrorGates);
}

}  // namespace

namespace {

TEST(SeriesTextClasses, HighLowFieldsRoundTripAndErrorBarsAreNeverRead) {
  Chart chart;
  ChartSeries* hl = chart.AddSeries(SeriesKind::HighLow);
  hl->HighBrush = ChartBrush{ChartRgb(10, 20, 30), 0};
  hl->LowPen.Width = 3;
  hl->Transparency = 40;
  const std::string text = SeriesStyleToText(*hl);
  const TEEarofstr w = SplitTextWords(ReplaceCharByBlank(text, '~'), 0);
  ASSERT_EQ(w.size(), 50u);  // 42 common, 5 class fields, "0", DrawEvery, "isnerr"
  EXPECT_EQ(w[41], "HighLow");
  EXPECT_EQ(w[46], "40");
  EXPECT_EQ(w[47], "0");
  ChartSeries* other = chart.AddSeries(SeriesKind::HighLow);
  ASSERT_TRUE(SeriesStyleFromText(other, text));
  EXPECT_EQ(SeriesStyleToText(*other), text);
  EXPECT_EQ(other->LowPen.Width, 3);

  ChartSeries* eb = chart.AddSeries(SeriesKind::ErrorBar);
  eb->ErrorWidth = 60;
  const std::string et = SeriesStyleToText(*eb);
  const TEEarofstr ew = SplitTextWords(ReplaceCharByBlank(et, '~'), 0);
  EXPECT_EQ(ew[41], "ErrorBar");
  EXPECT_EQ(ew[44], "60");
  EXPECT_EQ(ew[46], "0");
  ChartSeries* eb2 = chart.AddSeries(SeriesKind::ErrorBar);
  EXPECT_TRUE(SeriesStyleFromText(eb2, et));
  EXPECT_EQ(eb2->ErrorWidth, 100);  // styles of error series are never applied from text
  EXPECT_FALSE(SeriesStyleTextApplies(*eb2, et));
}

TEST(SeriesTextClasses, HighLowAndErrorBarsDrawTheirBandsAndWhiskers) {
  Chart chart;
  chart.Legend.Visible = false;
  ChartSeries* hl = chart.AddSeries(SeriesKind::HighLow);
  hl->HighBrush = ChartBrush{ChartRgb(0, 0, 255), 0};
  for (int i = 0; i < 3; ++i) {
    hl->AddXY(i, 10);
    hl->ValueList(0)[i] = 2;
  }
  chart.LeftAxis().SetMinMax(0, 12);
  chart.BottomAxis().SetMinMax(0, 2);
  const QImage img = chart.ToImage(QSize(300, 200));
  const int x = chart.BottomAxis().CalcPosValue(1), y = chart.LeftAxis().CalcPosValue(6);
  EXPECT_EQ(img.pixelColor(x, y), QColor(0, 0, 255));
  EXPECT_NE(img.pixelColor(x, chart.LeftAxis().CalcPosValue(11)), QColor(0, 0, 255));
}

}  // namespace

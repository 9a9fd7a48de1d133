#include <algorithm>
#include <cctype>
#include <vector>

#include "chartkit/chart_series.h"
#include "chartkit/chart_text.h"
#include "chartkit/style_text.h"
#include "core/text_lines.h"

namespace {

// The parts of a series that its style text carries.
struct SeriesStyle {
  ChartColor SeriesColor;
  bool ColorEachPoint;
  ChartBrush Brush;
  ChartPen Pen, LinePen;
  int Cursor;
  SeriesMarks Marks;
  SeriesPointer Pointer;
  bool ErrorGates;
  ChartPen ErrorPen;
  int ErrorStyle, ErrorWidth, ErrorWidthUnits;
  ChartBrush HighBrush, LowBrush;
  ChartPen HighPen, LowPen;
  int Transparency;

  explicit SeriesStyle(const ChartSeries& s)
      : SeriesColor(s.SeriesColor),
        ColorEachPoint(s.ColorEachPoint),
        Brush(s.Brush),
        Pen(s.Pen),
        LinePen(s.LinePen),
        Cursor(s.Cursor),
        Marks(s.Marks),
        Pointer(s.Pointer),
        ErrorGates(s.ErrorGates),
        ErrorPen(s.ErrorPen),
        ErrorStyle(s.ErrorStyle),
        ErrorWidth(s.ErrorWidth),
        ErrorWidthUnits(s.ErrorWidthUnits),
        HighBrush(s.HighBrush),
        LowBrush(s.LowBrush),
        HighPen(s.HighPen),
        LowPen(s.LowPen),
        Transparency(s.Transparency) {}
  void ApplyTo(ChartSeries& s) const {
    s.SeriesColor = SeriesColor;
    s.ColorEachPoint = ColorEachPoint;
    s.Brush = Brush;
    s.Pen = Pen;
    s.LinePen = LinePen;
    s.Cursor = Cursor;
    s.Marks = Marks;
    s.Pointer = Pointer;
    s.ErrorGates = ErrorGates;
    s.ErrorPen = ErrorPen;
    s.ErrorStyle = ErrorStyle;
    s.ErrorWidth = ErrorWidth;
    s.ErrorWidthUnits = ErrorWidthUnits;
    s.HighBrush = HighBrush;
    s.LowBrush = LowBrush;
    s.HighPen = HighPen;
    s.LowPen = LowPen;
    s.Transparency = Transparency;
  }
};

bool HasPointerSection(const ChartSeries& s) {
  return s.Kind() == SeriesKind::Line || s.Kind() == SeriesKind::Point;
}

}  // namespace

std::string SeriesStyleToText(const ChartSeries& s) {
  const SeriesMarks& m = s.Marks;
  const MarksCallout& c = m.Callout;
  std::vector<std::string> f = {StyleIntText(s.SeriesColor),
                                StyleIntText(s.SeriesColor),
                                StyleBoolText(s.ColorEachPoint),
                                BrushToText(s.Brush),
                                PenToText(s.Pen),
                                StyleIntText(s.Cursor),
                                StyleIntText(m.Angle),
                                PenToText(m.Arrow),
                                StyleIntText(m.ArrowLength),
                                StyleIntText(c.Length),
                                StyleBoolText(c.Visible),
                                PenToText(c.Arrow),
                                StyleIntText(c.ArrowHead),
                                StyleIntText(c.ArrowHeadSize),
                                StyleIntText(c.Distance),
                                StyleIntText(c.Style),
                                StyleIntText(c.Color),
                                BrushToText(c.Brush),
                                StyleIntText(c.HorizSize),
                                PenToText(c.Pen),
                                StyleIntText(c.VertSize),
                                PenToText(c.Pen),
                                GradientToText(c.Gradient),
                                StyleIntText(m.BackColor),
                                StyleIntText(m.Bevel),
                                StyleIntText(m.BevelWidth),
                                BrushToText(m.Brush),
                                StyleBoolText(m.Clip),
                                StyleIntText(m.Color),
                                FontToText(m.Font),
                                PenToText(m.Frame),
                                GradientToText(m.Gradient),
                                StyleBoolText(m.MultiLine),
                                StyleIntText(m.ShapeStyle),
                                StyleIntText(m.Style),
                                StyleBoolText(m.Visible),
                                PenToText(m.Frame),
                                StyleIntText(m.Transparency),
                                ShadowToText(m.Shadow),
                                StyleBoolText(s.Kind() != SeriesKind::Line),
                                StyleBoolText(m.Transparent),
                                s.TypeName()};
  if (HasPointerSection(s)) {
    const SeriesPointer& p = s.Pointer;
    f.push_back(PenToText(s.LinePen));
    f.insert(f.end(),
             {"1", StyleIntText(p.Color), BrushToText(p.Brush), StyleBoolText(p.Dark3D),
              GradientToText(p.Gradient), StyleIntText(p.HorizSize), PenToText(p.Pen), StyleIntText(p.Style),
              StyleIntText(p.VertSize), StyleBoolText(p.Visible), PenToText(p.Pen)});
  } else {
    if (s.Kind() == SeriesKind::ErrorBar)
      f.insert(f.end(), {PenToText(s.ErrorPen), StyleIntText(s.ErrorStyle), StyleIntText(s.ErrorWidth),
                         StyleIntText(s.ErrorWidthUnits)});
    if (s.Kind() == SeriesKind::HighLow)
      f.insert(f.end(), {BrushToText(s.HighBrush), PenToText(s.HighPen), BrushToText(s.LowBrush),
                         PenToText(s.LowPen), StyleIntText(s.Transparency)});
    f.push_back("0");
  }
  f.push_back(StyleIntText(m.DrawEvery));
  f.push_back(s.ErrorGates ? "iserr" : "isnerr");
  return JoinStyleFields(f, '~');
}

namespace {

// -1 no series or no text, 0 refused (nothing changed), 1 applied.
int ReadSeriesStyle(ChartSeries* series, const std::string& text) {
  if (!series || text.empty()) return -1;
  const TEEarofstr w = SplitTextWords(ReplaceCharByBlank(text, '~'), 0);
  if (w.size() < 42) return 0;
  const std::string& type = w[41];
  if (type != series->TypeName() && LowerText(series->ClassName()).find(LowerText(type)) == std::string::npos)
    return 0;
  if (LowerText(type).find("error") != std::string::npos) return 0;

  SeriesStyle st(*series);
  SeriesMarks& m = st.Marks;
  MarksCallout& c = m.Callout;
  bool ok = true;
  auto has = [&](size_t i) { return i < w.size(); };
  auto integer = [&](size_t i, int& dst, int lo, int hi) {
    if (!ok) return;
    const auto v = has(i) ? StyleIntField(w[i]) : std::nullopt;
    if (v)
      dst = static_cast<int>(std::clamp<long long>(*v, lo, hi));
    else
      ok = false;
  };
  auto colour = [&](size_t i, ChartColor& dst) { integer(i, dst, INT32_MIN, INT32_MAX); };
  auto boolean = [&](size_t i, bool& dst) {
    if (!ok) return;
    const auto v = has(i) ? StyleBoolField(w[i]) : std::nullopt;
    if (v)
      dst = *v;
    else
      ok = false;
  };
  auto pen = [&](size_t i, ChartPen& dst) { ok = ok && has(i) && PenFromText(w[i], dst); };
  auto brush = [&](size_t i, ChartBrush& dst) { ok = ok && has(i) && BrushFromText(w[i], dst); };
  auto gradient = [&](size_t i, ChartGradient& dst) { ok = ok && has(i) && GradientFromText(w[i], dst); };
  auto font = [&](size_t i, ChartFont& dst) { ok = ok && has(i) && FontFromText(w[i], dst); };
  auto shadow = [&](size_t i, ChartShadow& dst) { ok = ok && has(i) && ShadowFromText(w[i], dst); };

  colour(0, st.SeriesColor);
  colour(1, st.SeriesColor);
  boolean(2, st.ColorEachPoint);
  brush(3, st.Brush);
  pen(4, st.Pen);
  integer(5, st.Cursor, -100, 100);
  integer(6, m.Angle, 0, 360);
  pen(7, m.Arrow);
  integer(8, m.ArrowLength, -1000, 1000);
  integer(9, c.Length, -1000, 1000);
  boolean(10, c.Visible);
  pen(11, c.Arrow);
  integer(12, c.ArrowHead, 0, 2);
  integer(13, c.ArrowHeadSize, 0, 100);
  integer(14, c.Distance, -1000, 1000);
  integer(15, c.Style, 0, 20);
  colour(16, c.Color);
  brush(17, c.Brush);
  integer(18, c.HorizSize, 0, 100);
  pen(19, c.Pen);
  integer(20, c.VertSize, 0, 100);
  pen(21, c.Pen);
  gradient(22, c.Gradient);
  colour(23, m.BackColor);
  integer(24, m.Bevel, 0, 2);
  integer(25, m.BevelWidth, 0, 100);
  brush(26, m.Brush);
  boolean(27, m.Clip);
  colour(28, m.Color);
  font(29, m.Font);
  pen(30, m.Frame);
  gradient(31, m.Gradient);
  boolean(32, m.MultiLine);
  integer(33, m.ShapeStyle, 0, 10);
  integer(34, m.Style, 0, 20);
  boolean(35, m.Visible);
  pen(36, m.Frame);
  integer(37, m.Transparency, 0, 100);
  shadow(38, m.Shadow);
  bool internalFlag = false;  // a flag of the series class, written for information
  boolean(39, internalFlag);
  boolean(40, m.Transparent);
  size_t u = 42;
  if (HasPointerSection(*series)) {
    pen(42, st.LinePen);
    u = 43;
    if (ok && has(u) && w[u] == "1") {
      SeriesPointer& p = st.Pointer;
      colour(u + 1, p.Color);
      brush(u + 2, p.Brush);
      boolean(u + 3, p.Dark3D);
      gradient(u + 4, p.Gradient);
      integer(u + 5, p.HorizSize, 0, 100);
      pen(u + 6, p.Pen);
      integer(u + 7, p.Style, 0, psRightTriangle);
      integer(u + 8, p.VertSize, 0, 100);
      boolean(u + 9, p.Visible);
      pen(u + 10, p.Pen);
      u += 10;
    }
  } else if (series->Kind() == SeriesKind::HighLow) {
    brush(42, st.HighBrush);
    pen(43, st.HighPen);
    brush(44, st.LowBrush);
    pen(45, st.LowPen);
    integer(46, st.Transparency, 0, 100);
    u = 47;
  }
  if (ok && has(u + 1) && StyleIntField(w[u + 1])) integer(u + 1, m.DrawEvery, 1, 1000);
  for (const auto& word : w) {
    if (word.find("isnerr") != std::string::npos)
      st.ErrorGates = false;
    else if (word.find("iserr") != std::string::npos)
      st.ErrorGates = true;
  }
  if (!ok) return 0;
  st.ApplyTo(*series);
  series->Repaint();
  return 1;
}

}  // namespace

bool SeriesStyleFromText(ChartSeries* series, const std::string& text) {
  return ReadSeriesStyle(series, text) >= 0;
}

bool SeriesStyleTextApplies(const ChartSeries& series, const std::string& text) {
  ChartSeries probe(nullptr, series.Kind());
  return ReadSeriesStyle(&probe, text) == 1;
}

void CopySeriesStyle(const ChartSeries* from, ChartSeries* to) {
  if (!from) return;
  SeriesStyleFromText(to, SeriesStyleToText(*from));
}

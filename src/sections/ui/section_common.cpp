#include "sections/ui/section_common.h"

#include <algorithm>
#include <cmath>

#include "core/missing_value.h"

void StyleStationMarks(ChartSeries& m) {
  m.ShowInLegend = false;
  m.Cursor = kCursorHandPoint;
  m.Pointer.Style = psDownTriangle;
  m.Pointer.HorizSize = m.Pointer.VertSize = 3;
  m.Pointer.Pen.Color = kColorBlack;
  m.Pointer.InflateMargins = false;
  m.ColorEachPoint = true;
  m.Marks.Font.Size = 6;
  m.Marks.Transparent = true;
  m.Marks.Angle = 90;
  m.Marks.Visible = true;
  m.Marks.Style = kMarksLabel;
}

void ApplyPixelMargins(Chart& chart, const int pixels[4]) {
  const int w = std::max(1, chart.width()), h = std::max(1, chart.height());
  auto percent = [](int p, int size) { return std::clamp((p * 100 + size - 1) / size, 0, 45); };
  chart.MarginLeft = percent(pixels[0], w);
  chart.MarginRight = percent(pixels[1], w);
  chart.MarginTop = percent(pixels[2], h);
  chart.MarginBottom = percent(pixels[3], h);
}

FontRecord ToFontRecord(const ChartFont& f) {
  FontRecord r;
  r.Charset = f.Charset;
  r.Color = f.Color;
  r.Height = f.Height;
  r.Size = f.Size;
  r.PixelsPerInch = f.PixelsPerInch;
  r.Pitch = f.Pitch;
  r.Bold = f.Bold;
  r.Italic = f.Italic;
  r.Underline = f.Underline;
  r.StrikeOut = f.StrikeOut;
  r.Name = f.Name;
  return r;
}

void FromFontRecord(const FontRecord& r, ChartFont& f) {
  f.Charset = r.Charset;
  f.Color = r.Color;
  f.Height = r.Height;
  f.Size = r.Size;
  f.PixelsPerInch = r.PixelsPerInch;
  f.Pitch = r.Pitch;
  f.Bold = r.Bold;
  f.Italic = r.Italic;
  f.Underline = r.Underline;
  f.StrikeOut = r.StrikeOut;
  f.Name = r.Name;
}

std::string SettingsReader::Text(const char* key) const { return store_.ReadString(section_, key, kMissing); }

void SettingsReader::Int(const char* key, int& target, int lowest, int highest) const {
  const std::string t = Text(key);
  if (Missing(t)) return;
  const double v = StrToFloatOrMissing(t, false, 0, 0);
  if (v != MissingValue && v == std::floor(v) && v >= lowest && v <= highest) target = static_cast<int>(v);
}

void SettingsReader::Bool(const char* key, bool& target) const {
  const std::string t = Text(key);
  if (t == "1" || t == "true" || t == "True" || t == "TRUE") target = true;
  if (t == "0" || t == "false" || t == "False" || t == "FALSE") target = false;
}

void SettingsReader::Font(const char* key, ChartFont& target) const {
  const std::string t = Text(key);
  if (!Missing(t)) FromFontRecord(StrToFont(t, ToFontRecord(target)), target);
}

#pragma once
// Drawing styles of the chart kit (pen, brush, gradient, font, shadow) and
// their one-line texts. Colours are 32-bit values in the red-green-blue byte
// order of the style texts (red in the low byte), so that stored texts read
// back bit for bit; kColorNone draws nothing (a gap in a line).

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QPen>
#include <cstdint>
#include <string>

using ChartColor = std::int32_t;
inline constexpr ChartColor kColorNone = 0x1FFFFFFF;     // draws nothing
inline constexpr ChartColor kColorDefault = 0x20000000;  // "use the series colour"
inline constexpr ChartColor kColorBlack = 0;
inline constexpr ChartColor kColorWhite = 0xFFFFFF;

constexpr ChartColor ChartRgb(int r, int g, int b) { return (r & 255) | (g & 255) << 8 | (b & 255) << 16; }
// Invalid QColor for kColorNone; system colours (negative values) become black.
QColor ToQColor(ChartColor c);
ChartColor FromQColor(const QColor& c);

enum ChartPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
enum ChartPenMode { pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmLast = 15 };
enum ChartBrushStyle {
  bsSolid,
  bsClear,
  bsHorizontal,
  bsVertical,
  bsFDiagonal,
  bsBDiagonal,
  bsCross,
  bsDiagCross
};
// Styles from 8 on are the extended pattern bitmaps (hatch_brushes.h); the
// last one a brush text may hold.
inline constexpr int kLastBrushStyle = 56;

struct ChartPen {
  ChartColor Color = kColorBlack;
  bool SmallDots = false;
  int EndStyle = 0;  // 0 round, 1 square, 2 flat
  bool Visible = true;
  int Style = psSolid;
  int Mode = pmCopy;
  int Width = 1;
  bool operator==(const ChartPen&) const = default;
  // The pen to draw with, or Qt::NoPen when invisible or clear.
  QPen ToQPen() const;
  bool Draws() const { return Visible && Style != psClear && Color != kColorNone; }
};

struct ChartBrush {
  ChartColor Color = kColorWhite;
  int Style = bsSolid;
  bool operator==(const ChartBrush&) const = default;
  QBrush ToQBrush() const;
  bool Draws() const { return Style != bsClear && Color != kColorNone; }
};

struct ChartGradient {
  int Balance = 50;
  int Direction = 0;
  int RadialX = 0;
  ChartColor MidColor = kColorNone;
  ChartColor EndColor = ChartRgb(128, 128, 128);
  int RadialY = 0;
  ChartColor StartColor = kColorWhite;
  bool Visible = false;
  bool operator==(const ChartGradient&) const = default;
};

struct ChartFont {
  int Charset = 1;
  ChartColor Color = kColorBlack;
  int Height = -11;
  int InterCharSize = 0;
  int Size = 8;
  int PixelsPerInch = 96;
  int Pitch = 0;
  ChartGradient Gradient;
  bool Bold = false, Italic = false, Underline = false, StrikeOut = false;
  std::string Name = "DejaVu Sans";
  bool operator==(const ChartFont&) const = default;
  QFont ToQFont() const;
};

struct ChartShadow {
  ChartColor Color = ChartRgb(128, 128, 128);
  int HorizSize = 0;
  int Transparency = 0;
  int VertSize = 0;
  bool operator==(const ChartShadow&) const = default;
};

// A font chosen in a font dialog taken into a chart font: family, size in
// points (at 96 dots per inch, see ChartFont::ToQFont) and style; the colour,
// character set and gradient stay.
void SetChartFontFrom(const QFont& font, ChartFont& target);

// Writers give all fields; readers check the whole text first and change the
// target only when it reads completely (values out of range are clamped).
std::string PenToText(const ChartPen& pen);
bool PenFromText(const std::string& text, ChartPen& pen);
std::string BrushToText(const ChartBrush& brush);
bool BrushFromText(const std::string& text, ChartBrush& brush);
std::string GradientToText(const ChartGradient& gradient);
bool GradientFromText(const std::string& text, ChartGradient& gradient);
std::string FontToText(const ChartFont& font);
bool FontFromText(const std::string& text, ChartFont& font);
std::string ShadowToText(const ChartShadow& shadow);
bool ShadowFromText(const std::string& text, ChartShadow& shadow);

#include "chartkit/chart_styles.h"

#include <algorithm>
#include <cmath>

#include "chartkit/hatch_brushes.h"
#include "chartkit/style_text.h"

QColor ToQColor(ChartColor c) {
  if (c == kColorNone) return QColor();
  if (c < 0 || c == kColorDefault) return QColor(Qt::black);
  return QColor(c & 255, (c >> 8) & 255, (c >> 16) & 255);
}

ChartColor FromQColor(const QColor& c) {
  if (!c.isValid()) return kColorNone;
  return ChartRgb(c.red(), c.green(), c.blue());
}

QPen ChartPen::ToQPen() const {
  if (!Draws()) return QPen(Qt::NoPen);
  QPen p(ToQColor(Color));
  p.setWidth(std::max(Width, 0));
  static const Qt::PenStyle styles[] = {Qt::SolidLine,      Qt::DashLine, Qt::DotLine,  Qt::DashDotLine,
                                        Qt::DashDotDotLine, Qt::NoPen,    Qt::SolidLine};
  p.setStyle(SmallDots ? Qt::DotLine : styles[std::clamp(Style, 0, 6)]);
  static const Qt::PenCapStyle caps[] = {Qt::RoundCap, Qt::SquareCap, Qt::FlatCap};
  p.setCapStyle(caps[std::clamp(EndStyle, 0, 2)]);
  p.setJoinStyle(Qt::RoundJoin);
  return p;
}

QBrush ChartBrush::ToQBrush() const {
  if (!Draws()) return QBrush(Qt::NoBrush);
  static const Qt::BrushStyle styles[] = {Qt::SolidPattern, Qt::NoBrush,         Qt::HorPattern,
                                          Qt::VerPattern,   Qt::FDiagPattern,    Qt::BDiagPattern,
                                          Qt::CrossPattern, Qt::DiagCrossPattern};
  if (Style >= 8) return HatchBrush(Style, ToQColor(Color));
  return QBrush(ToQColor(Color), styles[std::clamp(Style, 0, 7)]);
}

void SetChartFontFrom(const QFont& font, ChartFont& f) {
  f.Name = font.family().toStdString();
  const double points = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() * 72.0 / 96.0;
  f.Size = std::max(1, static_cast<int>(std::nearbyint(points)));
  f.Bold = font.bold();
  f.Italic = font.italic();
  f.Underline = font.underline();
  f.StrikeOut = font.strikeOut();
}

QFont ChartFont::ToQFont() const {
  QFont f(QString::fromStdString(Name));
  // Point sizes are taken at 96 dots per inch so that a chart looks the same
  // on every device it is drawn on (screen, image, printer).
  f.setPixelSize(std::max(1, static_cast<int>(std::nearbyint(Size * 96.0 / 72.0))));
  f.setBold(Bold);
  f.setItalic(Italic);
  f.setUnderline(Underline);
  f.setStrikeOut(StrikeOut);
  return f;
}

namespace {

// Reads n strict integer words into out; false when the count or a word is wrong.
bool ReadIntegers(const std::string& text, char sep, size_t n, std::vector<long long>& out) {
  const TEEarofstr words = SplitTextWords(ReplaceCharByBlank(text, sep), 0);
  if (words.size() != n) return false;
  out.clear();
  for (const auto& w : words) {
    const auto v = StyleIntField(w);
    if (!v) return false;
    out.push_back(*v);
  }
  return true;
}

int Clamp(long long v, int lo, int hi) { return static_cast<int>(std::clamp<long long>(v, lo, hi)); }
ChartColor Colour(long long v) {
  return static_cast<ChartColor>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
}

template <typename... T>
std::string Join(char sep, const T&... parts) {
  return JoinStyleFields({parts...}, sep);
}

}  // namespace

std::string PenToText(const ChartPen& p) {
  return Join('&', StyleIntText(p.Color), StyleBoolText(p.SmallDots), StyleIntText(p.EndStyle),
              StyleBoolText(p.Visible), StyleIntText(p.Style), StyleIntText(p.Mode), StyleIntText(p.Width));
}

bool PenFromText(const std::string& text, ChartPen& pen) {
  std::vector<long long> v;
  if (!ReadIntegers(text, '&', 7, v)) return false;
  ChartPen p;
  p.Color = Colour(v[0]);
  p.SmallDots = v[1] != 0;
  p.EndStyle = Clamp(v[2], 0, 2);
  p.Visible = v[3] != 0;
  p.Style = Clamp(v[4], 0, 6);
  p.Mode = Clamp(v[5], 0, 15);
  p.Width = Clamp(v[6], 0, 100);
  pen = p;
  return true;
}

std::string BrushToText(const ChartBrush& b) {
  return Join('#', StyleIntText(b.Color), StyleIntText(b.Style));
}

bool BrushFromText(const std::string& text, ChartBrush& brush) {
  std::vector<long long> v;
  if (!ReadIntegers(text, '#', 2, v)) return false;
  brush.Color = Colour(v[0]);
  brush.Style = Clamp(v[1], 0, kLastBrushStyle);
  return true;
}

std::string GradientToText(const ChartGradient& g) {
  return Join('$', StyleIntText(g.Balance), StyleIntText(g.Direction), StyleIntText(g.RadialX),
              StyleIntText(g.MidColor), StyleIntText(g.EndColor), StyleIntText(g.RadialY),
              StyleIntText(g.StartColor), StyleBoolText(g.Visible));
}

bool GradientFromText(const std::string& text, ChartGradient& gradient) {
  std::vector<long long> v;
  if (!ReadIntegers(text, '$', 8, v)) return false;
  ChartGradient g;
  g.Balance = Clamp(v[0], 0, 100);
  g.Direction = Clamp(v[1], 0, 10);
  g.RadialX = Clamp(v[2], -10000, 10000);
  g.MidColor = Colour(v[3]);
  g.EndColor = Colour(v[4]);
  g.RadialY = Clamp(v[5], -10000, 10000);
  g.StartColor = Colour(v[6]);
  g.Visible = v[7] != 0;
  gradient = g;
  return true;
}

std::string FontToText(const ChartFont& f) {
  std::string style;
  for (bool b : {f.Bold, f.Italic, f.Underline, f.StrikeOut}) style += b ? '1' : '0';
  std::string name = f.Name;
  std::replace(name.begin(), name.end(), ' ', '*');
  return Join('^', StyleIntText(f.Charset), StyleIntText(f.Color), StyleIntText(f.Height),
              StyleIntText(f.InterCharSize), StyleIntText(f.Size), StyleIntText(f.PixelsPerInch),
              std::string("0"), StyleIntText(f.Pitch), GradientToText(f.Gradient), style, name);
}

bool FontFromText(const std::string& text, ChartFont& font) {
  const TEEarofstr w = SplitTextWords(ReplaceCharByBlank(text, '^'), 0);
  // An empty name leaves no word; the font then keeps its name.
  if (w.size() != 11 && w.size() != 10) return false;
  std::vector<long long> v;
  for (size_t i = 0; i < 8; ++i) {
    const auto n = StyleIntField(w[i]);
    if (!n) return false;
    v.push_back(*n);
  }
  ChartFont f = font;
  if (!GradientFromText(w[8], f.Gradient)) return false;
  const std::string& style = w[9];
  if (style.size() != 4 || style.find_first_not_of("01") != std::string::npos) return false;
  f.Charset = Clamp(v[0], 0, 255);
  f.Color = Colour(v[1]);
  f.Height = Clamp(v[2], -1000, 1000);
  f.InterCharSize = Clamp(v[3], -100, 100);
  f.Size = Clamp(v[4], 1, 500);
  f.Pitch = Clamp(v[7], 0, 2);
  f.Bold = style[0] == '1';
  f.Italic = style[1] == '1';
  f.Underline = style[2] == '1';
  f.StrikeOut = style[3] == '1';
  if (w.size() == 11) {
    f.Name = w[10];
    std::replace(f.Name.begin(), f.Name.end(), '*', ' ');
  }
  font = f;
  return true;
}

std::string ShadowToText(const ChartShadow& s) {
  return Join('@', StyleIntText(std::max(s.HorizSize, s.VertSize)), StyleIntText(s.Color),
              StyleIntText(s.HorizSize), StyleIntText(s.Transparency), StyleIntText(s.VertSize));
}

bool ShadowFromText(const std::string& text, ChartShadow& shadow) {
  std::vector<long long> v;
  if (!ReadIntegers(text, '@', 5, v)) return false;
  ChartShadow s;
  s.HorizSize = s.VertSize = Clamp(v[0], -100, 100);
  s.Color = Colour(v[1]);
  s.HorizSize = Clamp(v[2], -100, 100);
  s.Transparency = Clamp(v[3], 0, 100);
  s.VertSize = Clamp(v[4], -100, 100);
  shadow = s;
  return true;
}

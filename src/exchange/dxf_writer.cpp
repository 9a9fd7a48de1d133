#include "exchange/dxf_writer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "core/atomic_file.h"

namespace {

std::string Num(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.6f", std::isfinite(v) ? v : 0.0);
  return buf;
}

void Group(std::string& out, int code, const std::string& value) {
  out += std::to_string(code);
  out += "\n";
  out += value;
  out += "\n";
}

// The colours of the CAD palette: seven named ones, then 24 hues in ten
// shades each, then six greys.
std::array<std::uint32_t, 256> Palette() {
  std::array<std::uint32_t, 256> p{};
  auto rgb = [](double r, double g, double b) {
    auto c = [](double v) { return static_cast<std::uint32_t>(std::clamp(std::lround(v * 255), 0L, 255L)); };
    return c(r) | (c(g) << 8) | (c(b) << 16);
  };
  const double basic[10][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 1, 1},
                               {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0.5, 0.5, 0.5}, {0.75, 0.75, 0.75}};
  for (int i = 0; i < 10; ++i) p[i] = rgb(basic[i][0], basic[i][1], basic[i][2]);
  const double value[5] = {1.0, 0.65, 0.5, 0.3, 0.15};
  for (int i = 10; i < 250; ++i) {
    const double hue = (i / 10 - 1) * 15.0;
    const double v = value[(i % 10) / 2];
    const double s = (i % 2) ? 0.5 : 1.0;
    const double h = hue / 60.0;
    const double x = 1 - std::fabs(std::fmod(h, 2.0) - 1);
    double r = 0, g = 0, b = 0;
    if (h < 1) r = 1, g = x;
    else if (h < 2) r = x, g = 1;
    else if (h < 3) g = 1, b = x;
    else if (h < 4) g = x, b = 1;
    else if (h < 5) r = x, b = 1;
    else r = 1, b = x;
    const auto mix = [&](double c) { return v * (1 - s + s * c); };
    p[i] = rgb(mix(r), mix(g), mix(b));
  }
  const double grey[6] = {0.2, 0.31, 0.41, 0.51, 0.68, 1.0};
  for (int i = 0; i < 6; ++i) p[250 + i] = rgb(grey[i], grey[i], grey[i]);
  return p;
}

}  // namespace

int DxfWriter::NearestPaletteIndex(std::uint32_t Color) {
  static const std::array<std::uint32_t, 256> palette = Palette();
  auto parts = [](std::uint32_t c) {
    return std::array<int, 3>{static_cast<int>(c & 0xff), static_cast<int>((c >> 8) & 0xff),
                              static_cast<int>((c >> 16) & 0xff)};
  };
  const auto a = parts(Color);
  int best = 7;
  long bestDistance = -1;
  for (int i = 1; i < 256; ++i) {
    const auto b = parts(palette[i]);
    long d = 0;
    for (int k = 0; k < 3; ++k) d += static_cast<long>(a[k] - b[k]) * (a[k] - b[k]);
    if (bestDistance < 0 || d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return best;
}

void DxfWriter::AddLayer(const std::string& Name) {
  if (std::find(layers_.begin(), layers_.end(), Name) == layers_.end()) layers_.push_back(Name);
}

void DxfWriter::SetLayer(const std::string& Name) {
  AddLayer(Name);
  layer_ = Name;
}

void DxfWriter::Head(const char* Kind) {
  Group(entities_, 0, Kind);
  Group(entities_, 8, layer_);
  Group(entities_, 62, std::to_string(NearestPaletteIndex(color_)));
  const std::uint32_t rgb = ((color_ & 0xff) << 16) | (color_ & 0xff00) | ((color_ >> 16) & 0xff);
  Group(entities_, 420, std::to_string(rgb));
}

void DxfWriter::Point(int Code, double x, double y) {
  Group(entities_, Code, Num(X(x)));
  Group(entities_, Code + 10, Num(Y(y)));
  Group(entities_, Code + 20, "0.0");
}

void DxfWriter::Line(double X1, double Y1, double X2, double Y2) {
  Head("LINE");
  Point(10, X1, Y1);
  Point(11, X2, Y2);
}

void DxfWriter::Polyline(const arofcomplexM& Points, bool Closed) {
  if (Points.empty()) return;
  Head("POLYLINE");
  Group(entities_, 66, "1");
  Point(10, 0, 0);
  Group(entities_, 70, Closed ? "1" : "0");
  for (const Complex& p : Points) {
    Group(entities_, 0, "VERTEX");
    Group(entities_, 8, layer_);
    Point(10, p.Re, p.Im);
  }
  Group(entities_, 0, "SEQEND");
  Group(entities_, 8, layer_);
}

void DxfWriter::Fill(const arofcomplexM& Corners) {
  if (Corners.size() < 3) return;
  const Complex& a = Corners[0];
  const Complex& b = Corners[1];
  const Complex& c = Corners[2];
  const Complex& d = Corners.size() > 3 ? Corners[3] : Corners[2];
  // The solid's corners run 1, 2, then the two far ones crossed.
  Head("SOLID");
  Point(10, a.Re, a.Im);
  Point(11, b.Re, b.Im);
  Point(12, d.Re, d.Im);
  Point(13, c.Re, c.Im);
}

double DxfWriter::TextWidth(const std::string& Value, double Height) {
  return 0.6 * Height * static_cast<double>(Value.size());
}

void DxfWriter::Text(double Xc, double Yc, double Height, const std::string& Value) {
  Head("TEXT");
  // The text's base line lies one height below its top.
  Point(10, Xc, Yc + Height);
  Group(entities_, 40, Num(Height * scale_));
  Group(entities_, 1, Value);
}

std::string DxfWriter::Result() const {
  std::string out;
  Group(out, 0, "SECTION");
  Group(out, 2, "HEADER");
  Group(out, 9, "$ACADVER");
  Group(out, 1, "AC1009");
  Group(out, 0, "ENDSEC");
  Group(out, 0, "SECTION");
  Group(out, 2, "TABLES");
  Group(out, 0, "TABLE");
  Group(out, 2, "LTYPE");
  Group(out, 70, "1");
  Group(out, 0, "LTYPE");
  Group(out, 2, "CONTINUOUS");
  Group(out, 70, "0");
  Group(out, 3, "Solid line");
  Group(out, 72, "65");
  Group(out, 73, "0");
  Group(out, 40, "0.0");
  Group(out, 0, "ENDTAB");
  Group(out, 0, "TABLE");
  Group(out, 2, "LAYER");
  Group(out, 70, std::to_string(layers_.size()));
  for (const std::string& l : layers_) {
    Group(out, 0, "LAYER");
    Group(out, 2, l);
    Group(out, 70, "0");
    Group(out, 62, "7");
    Group(out, 6, "CONTINUOUS");
  }
  Group(out, 0, "ENDTAB");
  Group(out, 0, "ENDSEC");
  Group(out, 0, "SECTION");
  Group(out, 2, "ENTITIES");
  out += entities_;
  Group(out, 0, "ENDSEC");
  Group(out, 0, "EOF");
  return out;
}

bool DxfWriter::Save(const std::string& FileName, std::string& Message) const {
  return WriteFileAtomically(FileName, Result(), &Message);
}

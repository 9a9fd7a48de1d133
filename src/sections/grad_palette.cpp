#include "sections/grad_palette.h"

#include <algorithm>
#include <cmath>

#include "core/array_helpers.h"
#include "core/number_text.h"

namespace {

// Tick colours of the predefined palettes, low end first, as 0xBBGGRR.
const arofintM& PredefinedColors(int index) {
  static const arofintM palettes[kPredefinedPaletteCount] = {
      {0xFF0000, 0x008000, 0x00FFFF, 0x0000FF},
      {0x0000FF, 0x00FFFF, 0x008000, 0xFF0000},
      {0xFFFFFF, 0x000000},
      {0x0000FF, 0xFFFFFF, 0xFF0000},
      {0xFF0000, 0xFFFFFF, 0x0000FF},
      {0x501900, 0xFF5725, 0x00B900, 0x00FFFF, 0x4848FF, 0xFF00FF},
      {0x800000, 0xFF0000, 0xFFFF00, 0x00FF00, 0x008000, 0x00FFFF, 0x0000FF, 0x800080},
      {0x0000FF, 0x00FFFF, 0x00FF00, 0xFFFF00, 0xFF0000, 0x800080},
  };
  return palettes[index];
}

int Channel(int color, int shift) { return (color >> shift) & 255; }

}  // namespace

void SetPredefinedPalette(TGradPalette& palette, int index) {
  if (index < 0 || index >= kPredefinedPaletteCount) return;
  palette.Colors = PredefinedColors(index);
  palette.Positions.clear();
  palette.NormalizePositions();
}

void TGradPalette::SetDefaultPalette() { SetPredefinedPalette(*this, DefaultPaletteIndex); }

void TGradPalette::NormalizePositions() {
  bool ok = Positions.size() == Colors.size();
  for (size_t i = 0; ok && i + 1 < Positions.size(); ++i)
    if (Positions[i] > Positions[i + 1]) ok = false;
  if (ok) return;
  const size_t n = Colors.size();
  Positions.assign(n, 0.0);
  for (size_t i = 0; i < n; ++i) Positions[i] = n > 1 ? i * 100.0 / (n - 1) : 0.0;
}

void InterpolatePaletteColors(int n, const arofintM& colors, const arofdoubleM& positions, arofintM& table) {
  if (n < 0) n = 0;
  table.resize(n + 1);
  const int count = static_cast<int>(colors.size());
  if (count >= n + 1) {
    std::copy(colors.begin(), colors.begin() + n + 1, table.begin());
    return;
  }
  arofintM rgb(count);
  for (int i = 0; i < count; ++i) rgb[i] = ColorToRGB(colors[i]);
  for (int i = 0; i + 1 < count && i + 1 < static_cast<int>(positions.size()); ++i) {
    const int e = static_cast<int>(std::floor(n * positions[i] / 100.0));
    const int l = static_cast<int>(std::floor(n * positions[i + 1] / 100.0));
    if (l < e || e < 0 || l > n) continue;
    if (l == e) {
      table[e] = rgb[i];
      continue;
    }
    for (int j = e; j <= l; ++j) {
      int out = 0;
      for (int shift : {0, 8, 16}) {
        const int c0 = Channel(rgb[i], shift), c1 = Channel(rgb[i + 1], shift);
        const double v = static_cast<double>((j - e) * (c1 - c0)) / (l - e) + c0;
        out |= std::clamp(static_cast<int>(std::nearbyint(v)), 0, 255) << shift;
      }
      table[j] = out;
    }
  }
}

void TGradPalette::BuildEvenColorTable(int n) {
  ColorTable = MakeGradientColors(n, Colors, std::max(1, static_cast<int>(Colors.size()) - 1));
}

arofintM TGradPalette::GetContinuousColorTable(int n) {
  NormalizePositions();
  arofintM table;
  InterpolatePaletteColors(n, Colors, Positions, table);
  return table;
}

arofintM TGradPalette::GetColorTable(int n) {
  NormalizePositions();
  arofintM table;
  const int s = StepCount;
  if (Stepped && SteppedAllowed && s >= 2 && n > 0) {
    arofintM steps;
    InterpolatePaletteColors(s, Colors, Positions, steps);
    table.resize(n + 1);
    for (int i = 0; i <= n; ++i) {
      const int k = std::min(s - 1, static_cast<int>(std::floor(static_cast<double>(i) / n * s)));
      table[i] = steps[static_cast<int>(std::nearbyint(static_cast<double>(s) * k / (s - 1)))];
    }
  } else {
    InterpolatePaletteColors(n, Colors, Positions, table);
  }
  ColorTable = table;
  return table;
}

std::string TGradPalette::ToText() const {
  return "999 " + std::to_string(StepCount) + " " + (Stepped ? "1" : "0") + " " +
         std::to_string(Colors.size()) + " " + IntArrayToStr(Colors, "") + " " +
         FloatArrayToStr(Positions, "", 1, true);
}

void TGradPalette::FromText(const std::string& text) {
  const arofdoubleM v = StrToFloatArray(text, 0);
  if (v.empty()) return;
  auto nearest = [](double x) { return static_cast<int>(std::nearbyint(x)); };
  const int count = static_cast<int>(v.size());
  if (v[0] == 999) {
    if (count < 4) return;
    const int n = nearest(v[3]);
    // A tick count the text cannot hold would read beyond its numbers.
    if (n < 0 || 4 + 2 * n > count) return;
    StepCount = nearest(v[1]);
    Stepped = nearest(v[2]) != 0;
    Colors.assign(n, 0);
    Positions.assign(n, 0.0);
    for (int i = 0; i < n; ++i) {
      Colors[i] = nearest(v[4 + i]);
      Positions[i] = v[4 + n + i];
    }
    return;
  }
  if (count == 4) {
    Colors.assign(4, 0);
    for (int i = 0; i < 4; ++i) Colors[i] = nearest(v[i]);
    NormalizePositions();
  } else {
    const int c = (count - 1) / 2;
    Colors.assign(c, 0);
    Positions.assign(c, 0.0);
    for (int i = 0; i < c; ++i) {
      Colors[i] = nearest(v[1 + i]);
      Positions[i] = v[1 + c + i];
    }
  }
  StepCount = 16;
  Stepped = false;
}

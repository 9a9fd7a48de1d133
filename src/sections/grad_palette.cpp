#include "sections/grad_palette.h"

#include <algorithm>
#include <cmath>

#include "core/array_helpers.h"
#include "core/atomic_file.h"
#include "core/number_text.h"
#include "core/text_lines.h"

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

// A colour channel from a number of a file, clamped before the conversion.
int ChannelOf(double x) { return std::isnan(x) ? 0 : static_cast<int>(std::nearbyint(std::clamp(x, 0.0, 255.0))); }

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
    // Positions from a file may lie anywhere: the table's index range is checked in doubles.
    const double de = std::floor(n * positions[i] / 100.0), dl = std::floor(n * positions[i + 1] / 100.0);
    if (!(dl >= de && de >= 0 && dl <= n)) continue;
    const int e = static_cast<int>(de), l = static_cast<int>(dl);
    if (l == e) {
      table[e] = rgb[i];
      continue;
    }
    for (int j = e; j <= l; ++j) {
      int out = 0;
      for (int shift : {0, 8, 16}) {
        const int c0 = Channel(rgb[i], shift), c1 = Channel(rgb[i + 1], shift);
        const double v = static_cast<double>((j - e) * (c1 - c0)) / (l - e) + c0;
        out |= ChannelOf(v) << shift;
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
  auto nearest = [](double x) { return RoundClampedToInt32(x); };
  const int count = static_cast<int>(v.size());
  if (v[0] == 999) {
    if (count < 4) return;
    const int n = nearest(v[3]);
    // A tick count the text cannot hold would read beyond its numbers.
    if (n < 0 || n > (count - 4) / 2) return;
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

void TGradPalette::CopyTo(TGradPalette& target) const {
  target.Colors = Colors;
  target.Positions = Positions;
  if (target.SteppedAllowed == SteppedAllowed) {
    target.Stepped = Stepped;
    target.StepCount = StepCount;
  }
}

int PaletteColorAt(const TGradPalette& palette, double p) {
  int color = 0;
  const arofintM& c = palette.Colors;
  const arofdoubleM& q = palette.Positions;
  for (size_t i = 0; i + 1 < c.size() && i + 1 < q.size(); ++i) {
    if (!(q[i] <= p && p <= q[i + 1])) continue;
    const double span = q[i + 1] - q[i];
    // Two ticks on one place: the later one's colour.
    const double t = span > 0.0 ? (p - q[i]) / span : 1.0;
    const int a = ColorToRGB(c[i]), b = ColorToRGB(c[i + 1]);
    int mixed = 0;
    for (int shift : {0, 8, 16}) {
      const int ca = Channel(a, shift), cb = Channel(b, shift);
      mixed |= ChannelOf(t * (cb - ca) + ca) << shift;
    }
    color = mixed;
  }
  return color;
}

void SortPaletteTicks(TGradPalette& palette, int& selected, int& dragged) {
  const int n = static_cast<int>(std::min(palette.Colors.size(), palette.Positions.size()));
  const bool hasSelected = selected >= 0 && selected < n, hasDragged = dragged >= 0 && dragged < n;
  const double ps = hasSelected ? palette.Positions[selected] : 0.0;
  const double pd = hasDragged ? palette.Positions[dragged] : 0.0;
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (int i = 0; i + 1 < n; ++i)
      if (palette.Positions[i] > palette.Positions[i + 1]) {
        std::swap(palette.Positions[i], palette.Positions[i + 1]);
        std::swap(palette.Colors[i], palette.Colors[i + 1]);
        swapped = true;
      }
  }
  auto find = [&](double p) {
    for (int i = 0; i < n; ++i)
      if (palette.Positions[i] == p) return i;
    return -1;
  };
  if (hasSelected) selected = find(ps);
  if (hasDragged) dragged = find(pd);
}

std::string PaletteToCsf(const TGradPalette& palette) {
  const size_t n = std::min(palette.Colors.size(), palette.Positions.size());
  std::string text = std::to_string(n) + "\r\n";
  for (size_t i = 0; i < n; ++i) text += std::to_string(palette.Colors[i]) + " " + FloatToStr23(palette.Positions[i]) + "\r\n";
  return text;
}

bool SavePaletteCsf(const std::string& fileName, const TGradPalette& palette, std::string* message) {
  TGradPalette copy = palette;
  copy.NormalizePositions();
  return WriteFileAtomically(fileName, PaletteToCsf(copy), message);
}

bool PaletteFromCsf(const std::string& text, TGradPalette& palette, std::string* message) {
  const arofstrM lines = SplitTextLines(text);
  auto fail = [&](const std::string& why) {
    if (message) *message = "Error in palette file: " + why;
    return false;
  };
  if (lines.empty()) return fail("it is empty");
  const arofdoubleM head = StrToFloatArray(lines[0], 0);
  const double count = head.size() == 1 ? head[0] : 0.0;
  if (count != std::floor(count) || count < 1) return fail("line 1 is no tick count");
  // The count is checked against the lines the file has before anything is sized by it.
  if (count > static_cast<double>(lines.size() - 1)) return fail("it has fewer ticks than line 1 announces");
  const int n = static_cast<int>(count);
  arofintM colors(n);
  arofdoubleM positions(n);
  for (int i = 0; i < n; ++i) {
    const arofdoubleM v = StrToFloatArray(lines[i + 1], 0);
    if (v.size() < 2) return fail("line " + std::to_string(i + 2) + " holds no colour and position");
    colors[i] = static_cast<int>(std::nearbyint(std::clamp(v[0], -2147483648.0, 2147483647.0)));
    positions[i] = v[1];
  }
  palette.Colors = std::move(colors);
  palette.Positions = std::move(positions);
  return true;
}

std::vector<ClrEntry> ReadClrEntries(const std::string& text) {
  std::vector<ClrEntry> entries;
  for (const std::string& line : SplitTextLines(text)) {
    const arofdoubleM v = StrToFloatArray(line, 0);
    if (v.size() < 4) continue;
    entries.push_back({v[0], ChannelOf(v[1]) | (ChannelOf(v[2]) << 8) | (ChannelOf(v[3]) << 16)});
  }
  return entries;
}

bool PaletteFromClr(const std::string& text, TGradPalette& palette, std::string* message) {
  arofintM colors;
  for (const ClrEntry& e : ReadClrEntries(text)) colors.push_back(e.Color);
  if (colors.empty()) {
    if (message) *message = "Error in palette file: no line holds a value and three colour components";
    return false;
  }
  // One colour alone still makes a scale: the same colour at both ends.
  if (colors.size() == 1) colors.push_back(colors[0]);
  palette.Colors = std::move(colors);
  palette.Positions.clear();
  palette.NormalizePositions();
  return true;
}

bool LoadPaletteFile(const std::string& fileName, TGradPalette& palette, std::string* message) {
  const std::string ext = LowerFileExtension(fileName);
  if (ext != ".csf" && ext != ".clr") {
    if (message) *message = "Palette files end in .csf or .clr";
    return false;
  }
  std::string text;
  if (!ReadWholeFile(fileName, text, message)) return false;
  return ext == ".csf" ? PaletteFromCsf(text, palette, message) : PaletteFromClr(text, palette, message);
}

#include "editors/borehole_palette.h"

#include <algorithm>
#include <cmath>

#include "core/number_text.h"
#include "core/text_lines.h"

TPatternPalette PatternPalette{};

std::string PatternPaletteText(const TPatternPalette& palette) {
  std::string text;
  for (const PatternColor& c : palette) text += std::to_string(c.Pattern) + " " + std::to_string(c.Color) + "\n";
  return text;
}

namespace {

// A token that holds a whole number within [lo, hi].
bool ReadInt(const std::string& token, long long lo, long long hi, int& value) {
  double v = 0;
  if (!ParseNumber(token, v) || !std::isfinite(v) || v != std::floor(v) || v < lo || v > hi) return false;
  value = static_cast<int>(v);
  return true;
}

}  // namespace

bool ReadPatternPalette(std::string_view text, TPatternPalette& palette, std::string* error) {
  const arofstrM lines = SplitTextLines(std::string(text));
  if (lines.size() < static_cast<size_t>(kPaletteCells)) {
    if (error) *error = "The palette file holds " + std::to_string(lines.size()) + " lines; " +
                        std::to_string(kPaletteCells) + " are needed.";
    return false;
  }
  TPatternPalette read{};
  for (int line = 0; line < kPaletteCells; ++line) {
    const arofstrM words = StrToStrArrayNoEmpty(lines[line], 0);
    if (words.size() < 2 || !ReadInt(words[0], 0, 1000000, read[line].Pattern) ||
        !ReadInt(words[1], 0, 0xFFFFFF, read[line].Color)) {
      if (error) *error = "Line " + std::to_string(line + 1) + " of the palette file is not a pattern code and a colour.";
      return false;
    }
  }
  palette = read;
  return true;
}

int ExchangeLayerLooks(arcar& boreholes, LookExchange kind, PatternColor from, PatternColor to) {
  int changed = 0;
  for (carotagedata& b : boreholes) {
    if (b.Kind == 0) continue;
    const size_t n = std::min(b.LayerColor.size(), b.LayerPattern.size());
    for (size_t k = 0; k < n; ++k) {
      int& pattern = b.LayerPattern[k];
      int& color = b.LayerColor[k];
      if (pattern != from.Pattern) continue;
      if (kind != LookExchange::Pattern && color != from.Color) continue;
      if (kind != LookExchange::Color) pattern = to.Pattern;
      if (kind != LookExchange::Pattern) color = to.Color;
      ++changed;
    }
  }
  return changed;
}

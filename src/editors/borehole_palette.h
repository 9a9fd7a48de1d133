#pragma once
// The borehole editor's palette of frequently used layer looks (a pattern
// code and a colour per cell), its text file, and the exchange of one look
// for another across every lithological column.

#include <array>
#include <string>
#include <string_view>

#include "core/borehole_records.h"

struct PatternColor {
  int Pattern = 0;
  int Color = 0xFFFFFF;  // 0x00BBGGRR
  bool operator==(const PatternColor&) const = default;
};

inline constexpr int kPaletteCells = 11;
using TPatternPalette = std::array<PatternColor, kPaletteCells>;

// The palette of the run; every cell pattern 0 on white at start.
extern TPatternPalette PatternPalette;

// The palette file: one line per cell, the pattern code and the colour as
// integers with one blank between.
std::string PatternPaletteText(const TPatternPalette& palette);
// Reads a palette file's text (LF or CRLF). It must hold at least as many
// lines as the palette has cells, each starting with two integers: a pattern
// code >= 0 and a colour 0..0xFFFFFF. Anything else answers false with a
// message and leaves the palette as it was.
bool ReadPatternPalette(std::string_view text, TPatternPalette& palette, std::string* error = nullptr);

// Which part of a layer's look is exchanged.
enum class LookExchange {
  PatternAndColor,  // layers with both the old pattern and colour take the new pair
  Pattern,          // layers with the old pattern take the new pattern
  Color,            // layers with the old pattern and colour take the new colour
};
// Exchanges a look in every layered borehole of the list (logging curves have
// no layers and are left alone). Returns the number of layers changed.
int ExchangeLayerLooks(arcar& boreholes, LookExchange kind, PatternColor from, PatternColor to);

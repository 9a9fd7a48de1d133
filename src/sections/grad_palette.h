#pragma once
// The colour scale of the section charts: colour ticks at percent positions
// between the low and the high end of a value range, expanded on demand into
// tables of n + 1 colours (continuous or in equal steps). Colours are 24-bit
// values with red in the low byte. Qt-free.

#include <string>

#include "core/arrays.h"

// The predefined palettes, in the order of the palette editor's list.
enum PredefinedPalette {
  kPaletteRainbow,
  kPaletteInverseRainbow,
  kPaletteGrayScale,
  kPaletteRWB,
  kPaletteBWR,
  kPaletteStandard,
  kPaletteRes2dinv,
  kPaletteWinGlink,
  kPredefinedPaletteCount
};

// The predefined palette every new palette starts from.
inline constexpr int DefaultPaletteIndex = kPaletteRes2dinv;

class TGradPalette {
 public:
  arofintM Colors;        // tick colours in position order
  arofdoubleM Positions;  // tick positions in percent, ascending
  arofintM ColorTable;    // the last table built by BuildEvenColorTable or GetColorTable
  bool Stepped = true;
  int StepCount = 17;
  bool SteppedAllowed = true;

  void SetDefaultPalette();
  // Spreads the ticks evenly unless the positions match the colours and ascend.
  void NormalizePositions();
  // ColorTable := n + 1 colours with the ticks taken as evenly spaced.
  void BuildEvenColorTable(int n);
  // n + 1 colours, stepped when Stepped and SteppedAllowed; also kept as ColorTable.
  arofintM GetColorTable(int n);
  // n + 1 colours, always continuous; ColorTable is not touched.
  arofintM GetContinuousColorTable(int n);

  // One line: "999", StepCount, Stepped, the tick count, the colours and the
  // positions. FromText also reads the two older forms; an empty or
  // unreadable text leaves the palette as it is.
  std::string ToText() const;
  void FromText(const std::string& text);
};

// Replaces the tick colours by a predefined palette (other indices keep
// them) and spreads the ticks evenly.
void SetPredefinedPalette(TGradPalette& palette, int index);

// n + 1 colours interpolated between the ticks at their positions.
void InterpolatePaletteColors(int n, const arofintM& colors, const arofdoubleM& positions, arofintM& table);

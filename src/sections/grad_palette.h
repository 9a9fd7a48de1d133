#pragma once
// The colour scale of the section charts: colour ticks at percent positions
// between the low and the high end of a value range, expanded on demand into
// tables of n + 1 colours (continuous or in equal steps). Colours are 24-bit
// values with red in the low byte. Qt-free.

#include <string>
#include <vector>

#include "core/arrays.h"
#include "core/file_types.h"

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

  // The target's ticks become copies of these; the step settings go along
  // only when both palettes allow or both forbid steps. No table is copied.
  void CopyTo(TGradPalette& target) const;
};

// The colour at p percent, interpolated between the ticks around it (the
// last matching pair wins); black when no pair holds p.
int PaletteColorAt(const TGradPalette& palette, double percent);

// Sorts the ticks by position (equal positions keep their order); the two
// tick indices (-1 none) follow their ticks.
void SortPaletteTicks(TGradPalette& palette, int& selected, int& dragged);

// Palette files: ".csf" (the tick count, then a colour and a position per
// line; written and read) and ".clr" (value, red, green, blue per line; read,
// the ticks spread evenly). A file that cannot be read leaves the palette as
// it was and gives a message.
std::string PaletteToCsf(const TGradPalette& palette);
bool SavePaletteCsf(const std::string& fileName, const TGradPalette& palette, std::string* message = nullptr);
bool PaletteFromCsf(const std::string& text, TGradPalette& palette, std::string* message = nullptr);
bool PaletteFromClr(const std::string& text, TGradPalette& palette, std::string* message = nullptr);
// The lines of a ".clr" file that hold at least four numbers: the value and
// the colour of the three components (rounded, clamped to 0..255).
struct ClrEntry {
  double Value;
  int Color;
};
std::vector<ClrEntry> ReadClrEntries(const std::string& text);

// By the file's extension (".csf" or ".clr").
bool LoadPaletteFile(const std::string& fileName, TGradPalette& palette, std::string* message = nullptr);

// Replaces the tick colours by a predefined palette (other indices keep
// them) and spreads the ticks evenly.
void SetPredefinedPalette(TGradPalette& palette, int index);

// n + 1 colours interpolated between the ticks at their positions.
void InterpolatePaletteColors(int n, const arofintM& colors, const arofdoubleM& positions, arofintM& table);

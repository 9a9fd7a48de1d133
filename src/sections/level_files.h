#pragma once
// Contour level sets and their files: the LVL2 level file of the outside
// contouring program (".lvl", written and read, with the table of colour
// names such files may use), the plain ".clr" level list (read), the
// automatic spacing of the level editor and the value histogram it hands to
// the palette editor. Qt-free.

#include <array>
#include <string>
#include <vector>

#include "core/arrays.h"

// One set of contour levels with their colours.
struct LevelSet {
  int NumLevels = 0;
  arofdoubleM Levels;
  arofintM FillColors;  // NumLevels + 1: the band below each level, then the band above the last
  arofintM IsoColors;   // NumLevels
  arofboolM LevelVisible;
};

struct ColorName {
  const char* Name;
  int R, G, B;
};
// The 99 colour names of level files, in their table order.
const std::array<ColorName, 99>& LevelColorNames();

// Splits a line at blanks; blanks inside double quotes do not split and the
// quotes are dropped; an underscore reads as a blank.
std::vector<std::string> SplitQuoted(const std::string& line);
// A colour name of the table (case ignored), else the first three whole
// numbers of the text as red, green and blue (low 8 bits each). False when
// neither gives a colour.
bool ColorFromText(const std::string& text, int& color);

// The LVL2 text of a level set (CR LF line ends).
std::string LevelsToLvl2(const LevelSet& levels);
bool SaveLevelsLvl(const std::string& fileName, const LevelSet& levels, std::string* message = nullptr);
// Reads the text of a LVL2 file; false with a message (levels untouched)
// when a line's flags are not a whole number or no level can be read.
bool LevelsFromLvl2(const std::string& text, LevelSet& levels, std::string* message = nullptr);
// Reads the text of a ".clr" level list (value, red, green, blue per line).
bool LevelsFromClr(const std::string& text, LevelSet& levels, std::string* message = nullptr);
// By the file's extension (".lvl" or ".clr"); other extensions load nothing.
bool LoadLevelsFile(const std::string& fileName, LevelSet& levels, std::string* message = nullptr);

// The level editor's "Automatic": count levels from lo to hi, evenly or
// evenly in the logarithm, rounded to the coarser of each level's and its
// step's decade, a level between a negative and a positive neighbour set to
// 0. False (nothing made) for an empty, inverted or missing range, or a
// logarithmic range that is not positive.
bool AutomaticLevels(int count, double lo, double hi, bool logarithmic, arofdoubleM& levels);

// Counts of the values in five bins per level interval (one more interval
// below the first and above the last level), for the palette editor's
// histogram; empty with fewer than two levels.
arofintM BuildLevelHistogram(const arofdoubleM& levels, const arofdoubleM& values, bool logarithmic);

#pragma once

// The hand-over of plan maps and depth slices to the outside contouring
// program. The program itself is not part of this system: we write its data,
// level and blanking files and a script for its script runner, in the runner's
// own statement language, and start the runner with the script. Nothing here
// talks to the user or starts anything; see contouring/ui for that.
//
// Every file of one export lives in one work folder (a per-user folder, not
// the program's folder, which a user may not write to); every path in a
// script is that folder plus the file name, between double quotes.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// A colour as the contouring program takes it: 24 bits, red in the low byte.
using ContourColor = std::uint32_t;

// "RGB(r,g,b)" in decimal.
std::string ColorToRgbText(ContourColor color);

// Lines 1 to 13 of every script: find or start the program, a new plot,
// its window maximised and shown.
std::vector<std::string> ScriptPrologue();

// The gridding statement of the scripts (one line).
std::string GriddingStatement(const std::string& dataFile, const std::string& gridFile, int valueColumn,
                              int numCols, int numRows);
// The blanking statement of the slice scripts (one line).
std::string BlankingStatement(const std::string& inGrid, const std::string& blankFile, const std::string& outGrid);

// ---- the plan map ----

// What the plan map's contouring shows: NumLevels = Levels.size() levels,
// FillColors with one entry more (entry i colours below level i), the isoline
// colours and switches.
struct PlanMapLevels {
  std::vector<double> Levels;
  std::vector<ContourColor> FillColors;
  std::vector<ContourColor> LineColors;
  std::vector<bool> LineShown;
  bool LinesVisible = true;
};

// The plan map's script after the prologue: the data in folder + "tmp.dat"
// gridded 100 x 100, contoured with folder + "tmp.lvl" and the map's colours,
// the outside covered by the blanking polygon folder + "tmp.bln". Empty when
// the map has no levels.
std::vector<std::string> PlanMapScript(const std::string& folder, const PlanMapLevels& map);

// ---- depth slices of the 3D fence ----

// The levels and colours of the slice level file "cont.lvl": for a stepped
// palette of k steps k - 1 levels, else 100, spaced evenly (or evenly in log)
// between the colour limits, with -100000 put in front; level i takes colour i
// of the palette's continuous table of levels + 1 colours.
struct SliceLevels {
  std::vector<double> Values;
  std::vector<ContourColor> Colors;
  bool Stepped = false;
};
SliceLevels MakeSliceLevels(double lo, double hi, bool logScale, bool stepped, int stepCount,
                            const std::function<std::vector<ContourColor>(int count)>& continuousColorTable);
// The level file's text, lines ending in CR LF.
std::string SliceLevelFileText(const SliceLevels& levels);

// n levels spaced evenly strictly inside min..max.
std::vector<double> DefaultSliceDepths(double min, double max, int n);
// The levels typed in the slice table, in table order, without those that
// are not numbers or lie outside min..max.
std::vector<double> AcceptedSliceDepths(const std::vector<std::string>& cells, double min, double max);

// One point of a fence section for the slice range: its level Z (depth,
// growing downwards) and the top of its column.
struct FencePoint {
  double Z = 0, SurfaceZ = 0;
};
// The range of slice levels: in depth mode 0 .. the largest depth below the
// column top; else the range of elevations (-Z).
void SliceDepthRange(const std::vector<std::vector<FencePoint>>& sections, bool depthMode, double& min,
                     double& max);

// The five lines of "box.dat".
std::string BoxFileText(double xMin, double xMax, double yMin, double yMax, double lo, double hi);

// What the slice scripts need of the 3D window.
struct SliceExport {
  std::string Folder;  // ends with '/'
  int NumCols = 100, NumRows = 100;
  std::vector<double> Depths;
  int SectionRows = 0;  // nothing is written with fewer than two
  // Builds the slice at the level into fileBase + ".dat1", ".dat2", ".bln";
  // false when there is no slice at that level.
  std::function<bool(double level, const std::string& fileBase)> BuildSlice;
  // Writes folder + "cont.lvl" and returns its levels.
  std::function<SliceLevels(const std::string& folder)> WriteLevelFile;
  // The box of the fence with two or more levels: its extent and the range of
  // elevations; BoxWriter writes folder + "box.dat".
  std::function<bool(const std::string& path)> WriteBox;
};

// The script of separate slice maps on one sheet, or of a 3D fence of
// stacked slices. False (nothing written) with fewer than two section rows.
bool SlicesScript(const SliceExport& in, std::vector<std::string>& lines);
bool FenceScript(const SliceExport& in, std::vector<std::string>& lines);

// Lines joined with CR LF, as the script runner expects.
std::string ScriptText(const std::vector<std::string>& lines);

#pragma once

#include <string>
#include <vector>

#include "core/arrays.h"
#include "core/borehole_records.h"

// Logging data for the borehole editor: plain text columns (depth, value) and
// LAS logging files, whose word columns the user assigns in a grid.

// The null value of a LAS file: the first number of the first header line
// (up to and including the "~A" line) that mentions "null"; MissingValue when
// there is none.
double ReadLasNullValue(const std::string& text);

// The column picker's grid: row 0 the header names ("None", "par1", "par2",
// "par3", "Z"), row 1 the units, row r + 2 the words of the file's r-th
// non-empty line; column 0 holds the row labels.
struct LoggingGrid {
  std::vector<arofstrM> Cells;  // [row][column]
  int StartRow = -1;
  int EndRow = -1;
  int Rows() const { return static_cast<int>(Cells.size()); }
  int Columns() const { return Cells.empty() ? 0 : static_cast<int>(Cells[0].size()); }
};

// The unit names of a header name ("lin", "log" for the parameters; "m",
// "km", "ft" for "Z"; none for "None").
arofstrM LoggingUnitNames(const std::string& header);
// Fills the grid from the file's text. StartRow is the row after the "~A"
// line (row 2 without one), EndRow the last row. An empty file leaves the
// grid with 2 rows and 3 columns and the rows as they were.
void LoadLoggingGrid(LoggingGrid& grid, const std::string& text);
// Gives a word column a header: its unit becomes the first of the header's list.
void SetColumnHeader(LoggingGrid& grid, int column, const std::string& header);

struct LoggingCurve {
  bool Log = false;
  arofcomplexM Points;  // (depth, value)
};
// The curves of the assigned "par1".."par3" columns against the "Z" column,
// rows StartRow..EndRow (-1: currentRow and the last row). Values of -9999 or
// within 0.01 of the null value are dropped; depths are taken as positive and
// converted by the "Z" unit. None without a "Z" or a "par" column.
std::vector<LoggingCurve> CollectCurves(const LoggingGrid& grid, double nullValue, int currentRow = 2);

// Points (first number, second number) of the text lines holding at least two
// numbers, depths times depthFactor.
arofcomplexM ReadTextLoggingPoints(const std::string& text, double depthFactor);

// Makes the borehole a logging curve of the points (the text import): false,
// and nothing changed, with fewer than four points.
bool SetLoggingCurve(carotagedata& b, const arofcomplexM& points, const std::string& caption);

#pragma once

#include "core/file_types.h"

#include <string>
#include <vector>

#include "core/export_progress.h"
#include "core/project_state.h"

// The two spreadsheet exports of the project's results: the station report
// (one block per station: identity, position, misfits, observed and
// calculated curves, layered model) and the station map (one row per
// station: coordinates, every model parameter per layer and the
// thicknesses). Both are first built as a grid of cells addressed as
// (column, row) from 1, column 0 and row 0 staying empty, and then written
// as an xlsx workbook or as CSV text.

struct SheetCell {
  std::string Text;
  bool Number = false;  // a number (written as one into a workbook)
};

class SheetGrid {
 public:
  void Set(int Column, int Row, const std::string& Text, bool Number = false);
  // A number with the sheets' number text ("*" for MissingValue, kept as text).
  void SetNumber(int Column, int Row, int Decimals, double Value);
  const SheetCell& At(int Column, int Row) const;
  int Rows() const { return static_cast<int>(cells_.size()); }     // last used row + 1
  int Columns() const { return columns_; }                         // last used column + 1
  const std::vector<std::vector<SheetCell>>& Cells() const { return cells_; }
  // Rows that begin a block (a station of the report): where a workbook
  // too long for one sheet goes on to the next.
  void MarkBlock(int Row) { blocks_.push_back(Row); }
  const std::vector<int>& Blocks() const { return blocks_; }

 private:
  std::vector<int> blocks_;
  std::vector<std::vector<SheetCell>> cells_;  // [row][column]
  int columns_ = 0;
};

// FloatToStrFixed with the leading-zeros option and a decimal point.
std::string FormatSheetNumber(int Decimals, double Value);

// The grids; both write the current line back into the full station set
// first. With a progress, a stop leaves the grid incomplete
// (Progress->Stopped() tells).
SheetGrid StationReportGrid(po& P, ExportProgress* Progress = nullptr);
SheetGrid StationMapGrid(po& P, ExportProgress* Progress = nullptr);

// The resistivity misfit of a station in percent and the number of its terms.
double ResistivityMisfit(const StationData& St, int& Terms);

// The grid as CSV text: comma-separated, a field quoted when it holds a
// comma, a quote or a line break.
std::string SheetCsvText(const SheetGrid& Grid);

// Kind 0 (workbook) gives the name the extension ".xlsx", kind 1 ".csv",
// replacing any other; returns the name written. A build without the
// workbook library writes CSV under the ".csv" name and says so in Note.
// The file is written under a temporary name and renamed when complete: a
// failed or stopped write leaves the file before as it was.
bool WriteSheet(const SheetGrid& Grid, const std::string& FileName, int Kind, std::string& Written,
                std::string& Message, std::string* Note = nullptr, ExportProgress* Progress = nullptr);
// True when workbooks can be written.
bool SpreadsheetWorkbooksAvailable();
// Rows of a workbook's sheet: the format's 1,048,576. A longer report goes
// on in further sheets ("Sheet2", ...), each beginning with a whole block in
// its row 2 (row 1 stays empty, as in the first). Tests make it smaller.
extern int WorkbookSheetRows;

// The menu's two exports. With a progress they report it and take Stop: a
// stopped export returns false with ExportStoppedText and writes nothing.
bool ExportStationReport(po& P, const std::string& FileName, int Kind, std::string& Written, std::string& Message,
                         std::string* Note = nullptr, ExportProgress* Progress = nullptr);
bool ExportStationMap(po& P, const std::string& FileName, int Kind, std::string& Written, std::string& Message,
                      std::string* Note = nullptr, ExportProgress* Progress = nullptr);

// Waits for the workbooks whose writing was stopped while they were being
// compressed: each removes its file when its compression ends (the program
// waits for them before it ends as well).
void FinishStoppedWorkbooks();

// The name a sheet of the given kind is written under (see WriteSheet).
std::string SheetFileName(const std::string& FileName, int Kind);


#include "exchange/spreadsheet_report.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "core/atomic_file.h"
#include "core/missing_value.h"
#include "core/number_text.h"

#ifdef QORV_HAVE_XLSXWRITER
#include <xlsxwriter.h>
#endif

namespace fs = std::filesystem;

void SheetGrid::Set(int Column, int Row, const std::string& Text, bool Number) {
  if (Column < 0 || Row < 0) return;
  if (static_cast<int>(cells_.size()) <= Row) cells_.resize(Row + 1);
  auto& row = cells_[Row];
  if (static_cast<int>(row.size()) <= Column) row.resize(Column + 1);
  row[Column] = {Text, Number};
  columns_ = std::max(columns_, Column + 1);
}

void SheetGrid::SetNumber(int Column, int Row, int Decimals, double Value) {
  Set(Column, Row, FormatSheetNumber(Decimals, Value), Value != MissingValue && std::isfinite(Value));
}

const SheetCell& SheetGrid::At(int Column, int Row) const {
  static const SheetCell empty;
  if (Row < 0 || Row >= Rows() || Column < 0 || Column >= static_cast<int>(cells_[Row].size())) return empty;
  return cells_[Row][Column];
}

std::string FormatSheetNumber(int Decimals, double Value) { return FloatToStrFixed(Value, Decimals, true); }

namespace {

double At(const ararofdoubleM& m, size_t r, size_t j) {
  return r < m.size() && j < m[r].size() ? m[r][j] : MissingValue;
}

size_t ReceiverCount(const StationData& st) { return std::max(st.Data[0].size(), st.Data[1].size()); }
size_t ChannelCount(const StationData& st, size_t r) {
  size_t n = 0;
  for (int k = 0; k < 2; ++k)
    if (r < st.Data[k].size()) n = std::max(n, st.Data[k][r].size());
  return n;
}

}  // namespace

double ResistivityMisfit(const StationData& St, int& Terms) {
  double sum = 0.0;
  Terms = 0;
  for (size_t r = 0; r < St.Data[0].size(); ++r)
    for (size_t j = 0; j < St.Data[0][r].size(); ++j) {
      const double o = St.Data[0][r][j], c = At(St.Calc[0], r, j);
      if (o == MissingValue || c == MissingValue) continue;
      sum += std::fabs(o - c) / (std::max(std::fabs(c), o) + 1e-9);
      ++Terms;
    }
  return Terms > 0 ? 100.0 * sum / Terms : MissingValue;
}

SheetGrid StationReportGrid(po& P, ExportProgress* Progress) {
  StoreCurrentLine(P);
  const ProfileData& prof = P.Profile;
  SheetGrid g;
  int r = 1;
  int n = 0;
  const size_t count = prof.AllStations.size();
  for (const StationData& st : prof.AllStations) {
    if (!ExportStep(Progress, static_cast<size_t>(n), count)) break;
    ++n;
    g.MarkBlock(r);
    g.Set(1, r, "Station #" + std::to_string(n) + " :");
    g.Set(2, r, st.Title);
    g.Set(1, r + 1, "Distance :");
    g.SetNumber(2, r + 1, 2, st.Position);
    g.Set(1, r + 2, "Coordinates XYZ :");
    g.SetNumber(2, r + 2, 2, st.X);
    g.SetNumber(3, r + 2, 2, st.Y);
    g.SetNumber(4, r + 2, 2, st.Z);
    g.Set(1, r + 3, "err%");
    g.SetNumber(2, r + 3, 0, st.Misfit);
    int terms = 0;
    const double ro = ResistivityMisfit(st, terms);
    if (terms >= 1) {
      g.Set(3, r + 3, "ro_err%");
      g.SetNumber(4, r + 3, 0, ro);
    }
    g.Set(1, r + 4, "#");
    g.Set(2, r + 4, TimeColumnCaption);
    for (int k = 0; k < 2; ++k) {
      g.Set(3 + 2 * k, r + 4, DataKindColumnNames[k] + "_o");
      g.Set(4 + 2 * k, r + 4, DataKindColumnNames[k] + "_c");
    }
    if (prof.HasCurrents) g.Set(7, r + 4, "T,s");
    int row = r + 5;
    const size_t receivers = ReceiverCount(st);
    for (size_t m = 0; m < receivers; ++m) {
      if (m > 0) ++row;  // one empty row between two receivers
      int running = 0;
      for (size_t j = 0; j < ChannelCount(st, m); ++j) {
        const bool valid0 = At(st.Data[0], m, j) != MissingValue, valid1 = At(st.Data[1], m, j) != MissingValue;
        if (!valid0 && !valid1) continue;
        g.SetNumber(1, row, 0, ++running);
        g.SetNumber(2, row, 3, j < prof.Times.size() ? prof.Times[j] : MissingValue);
        for (int k = 0; k < 2; ++k) {
          if (At(st.Data[k], m, j) == MissingValue) continue;
          g.SetNumber(3 + 2 * k, row, 3, At(st.Data[k], m, j));
          g.SetNumber(4 + 2 * k, row, 3, At(st.Calc[k], m, j));
        }
        if (prof.HasCurrents) g.SetNumber(7, row, 3, j < prof.Currents.size() ? prof.Currents[j] : MissingValue);
        ++row;
      }
    }
    g.Set(1, row, "#");
    for (int p = 0; p < ParamKindCount; ++p) g.Set(2 + p, row, ParamNames[p]);
    g.Set(7, row, LayerGeometryShortNames[0]);
    g.Set(8, row, LayerGeometryShortNames[1]);
    ++row;
    const size_t layers = st.Params[0].size();
    for (size_t i = 0; i < layers; ++i) {
      g.SetNumber(1, row, 0, static_cast<double>(i + 1));
      for (int p = 0; p < ParamKindCount; ++p)
        g.SetNumber(2 + p, row, 2, i < st.Params[p].size() ? st.Params[p][i] : MissingValue);
      if (i + 1 < layers && i < st.Thickness.size()) g.SetNumber(7, row, 2, st.Thickness[i]);
      if (i < st.Depth.size()) g.SetNumber(8, row, 2, st.Depth[i] - st.Depth[0]);
      ++row;
    }
    r = row;
  }
  return g;
}

SheetGrid StationMapGrid(po& P, ExportProgress* Progress) {
  StoreCurrentLine(P);
  const ProfileData& prof = P.Profile;
  size_t L = 0;
  for (const StationData& st : prof.AllStations) L = std::max(L, st.Params[0].size());
  SheetGrid g;
  g.Set(1, 1, "#");
  g.Set(2, 1, "station");
  g.Set(3, 1, "X");
  g.Set(4, 1, "Y");
  g.Set(5, 1, "elevation");
  for (int p = 0; p < ParamKindCount; ++p)
    for (size_t l = 0; l < L; ++l) g.Set(6 + p * static_cast<int>(L) + static_cast<int>(l), 1, ParamNames[p] + std::to_string(l + 1));
  const int hFirst = 6 + ParamKindCount * static_cast<int>(L);
  for (size_t l = 0; l + 1 < L; ++l) g.Set(hFirst + static_cast<int>(l), 1, std::string("H").append(std::to_string(l + 1)));
  int n = 0;
  const size_t count = prof.AllStations.size();
  for (const StationData& st : prof.AllStations) {
    if (!ExportStep(Progress, static_cast<size_t>(n), count)) break;
    ++n;
    const int row = n + 1;
    g.SetNumber(1, row, 0, n);
    g.Set(2, row, st.Title);
    g.SetNumber(3, row, 2, st.X);
    g.SetNumber(4, row, 2, st.Y);
    g.SetNumber(5, row, 2, st.Z);
    for (int p = 0; p < ParamKindCount; ++p)
      for (size_t l = 0; l < st.Params[p].size() && l < L; ++l)
        g.SetNumber(6 + p * static_cast<int>(L) + static_cast<int>(l), row, 2, st.Params[p][l]);
    for (size_t l = 0; l + 1 < L && l < st.Thickness.size(); ++l)
      if (st.Thickness[l] != MissingValue) g.SetNumber(hFirst + static_cast<int>(l), row, 2, st.Thickness[l]);
  }
  return g;
}

namespace {

void AppendCsvRow(std::string& out, const std::vector<SheetCell>& row, int columns) {
  for (int c = 0; c < columns; ++c) {
    if (c > 0) out += ',';
    if (c >= static_cast<int>(row.size())) continue;
    const std::string& t = row[c].Text;
    if (t.find_first_of(",\"\r\n") == std::string::npos) {
      out += t;
      continue;
    }
    out += '"';
    for (char ch : t) {
      if (ch == '"') out += '"';
      out += ch;
    }
    out += '"';
  }
  out += "\r\n";
}

}  // namespace

std::string SheetCsvText(const SheetGrid& Grid) {
  std::string out;
  for (const auto& row : Grid.Cells()) AppendCsvRow(out, row, Grid.Columns());
  return out;
}

int WorkbookSheetRows = 1048576;

bool SpreadsheetWorkbooksAvailable() {
#ifdef QORV_HAVE_XLSXWRITER
  return true;
#else
  return false;
#endif
}

namespace {

#ifdef QORV_HAVE_XLSXWRITER
// Closing a workbook compresses the whole sheet into the file in one call of
// the library, which can neither report nor stop: many seconds for a large
// survey. With a progress it runs on a thread of its own while the window
// thread shows how far the file has grown and polls Stop. A stopped close is
// left to end on its thread, which then removes the file; the program waits
// for such closes before it ends.
struct WorkbookClose {
  std::mutex Lock;
  std::condition_variable Ended;
  bool Done = false, Abandoned = false;
  lxw_error Error = LXW_NO_ERROR;
  fs::path Temporary;
};

class AbandonedCloses {
 public:
  ~AbandonedCloses() { JoinAll(); }
  void Add(std::thread t) {
    const std::lock_guard<std::mutex> hold(lock_);
    threads_.push_back(std::move(t));
  }
  void JoinAll() {
    std::vector<std::thread> ending;
    {
      const std::lock_guard<std::mutex> hold(lock_);
      ending.swap(threads_);
    }
    for (std::thread& t : ending) t.join();
  }

 private:
  std::mutex lock_;
  std::vector<std::thread> threads_;
};

AbandonedCloses& Abandoned() {
  static AbandonedCloses closes;
  return closes;
}

// False when stopped (the file is removed, now or when the close ends).
bool CloseWithProgress(lxw_workbook* wb, const fs::path& temp, double expectedBytes, ExportProgress& Progress,
                       lxw_error& Error) {
  auto job = std::make_shared<WorkbookClose>();
  job->Temporary = temp;
  std::thread closing([job, wb] {
    const lxw_error err = workbook_close(wb);
    const std::lock_guard<std::mutex> hold(job->Lock);
    job->Error = err;
    job->Done = true;
    if (job->Abandoned) {
      std::error_code ec;
      fs::remove(job->Temporary, ec);
    }
    job->Ended.notify_all();
  });
  constexpr size_t kSteps = 1000;
  for (;;) {
    std::error_code ec;
    const double grown = static_cast<double>(fs::file_size(temp, ec));
    const double share = ec ? 0.0 : std::min(0.99, grown / std::max(expectedBytes, 1.0));
    if (!Progress.Step(static_cast<size_t>(share * kSteps), kSteps)) {
      std::unique_lock<std::mutex> hold(job->Lock);
      if (job->Done) {
        hold.unlock();
        closing.join();
        fs::remove(temp, ec);
      } else {
        job->Abandoned = true;
        hold.unlock();
        Abandoned().Add(std::move(closing));
      }
      return false;
    }
    std::unique_lock<std::mutex> hold(job->Lock);
    if (job->Ended.wait_for(hold, std::chrono::milliseconds(20), [&] { return job->Done; })) break;
  }
  closing.join();
  Error = job->Error;
  return true;
}

bool WriteWorkbook(const SheetGrid& Grid, const std::string& FileName, std::string& Message,
                   ExportProgress* Progress) {
  // The library writes the file itself: it goes to a temporary name beside
  // the target and is renamed over it only when complete.
  // A link stays a link: the file it names is replaced.
  const fs::path target(WriteTargetOf(FileName));
  std::error_code ec;
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
  std::mt19937_64 rng(std::random_device{}());
  const fs::path temp = target.parent_path() / (".~" + target.filename().string() + "." + std::to_string(rng() % 1000000));
  // Rows go out to the library's own scratch file as they are written
  // rather than piling up in memory: a report of a large survey has
  // millions of cells. The sheet's rows are written in order, as this mode
  // needs.
  lxw_workbook_options options{};
  options.constant_memory = LXW_TRUE;
  options.use_zip64 = LXW_TRUE;
  lxw_workbook* wb = workbook_new_opt(temp.string().c_str(), &options);
  if (!wb) {
    Message = "cannot create " + FileName;
    return false;
  }
  lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
  const auto& cells = Grid.Cells();
  // Where each sheet begins: a block that would run past the sheet's last
  // row starts the next sheet (a single block longer than a sheet is cut at
  // the sheet's end, there is nothing better to do with it).
  const size_t sheetRows = static_cast<size_t>(std::max(WorkbookSheetRows, 2));
  std::vector<size_t> blockEnds;  // the row after each block
  const std::vector<int>& blocks = Grid.Blocks();
  for (size_t b = 0; b < blocks.size(); ++b) blockEnds.push_back(b + 1 < blocks.size() ? blocks[b + 1] : cells.size());
  size_t nextBlock = 0;
  size_t rowOffset = 0;  // grid row - sheet row
  // The rows are written over the first part of what is left of the
  // progress, the close takes the rest.
  const double from = Progress ? Progress->From() : 0.0, to = Progress ? Progress->To() : 100.0;
  const double closeFrom = from + 0.6 * (to - from);
  if (Progress) Progress->Part(from, closeFrom);
  double sheetBytes = 0.0;  // the sheet's XML as the library writes it, roughly
  for (size_t r = 0; r < cells.size(); ++r) {
    while (nextBlock < blocks.size() && static_cast<size_t>(blocks[nextBlock]) < r) ++nextBlock;
    const bool blockStarts = nextBlock < blocks.size() && static_cast<size_t>(blocks[nextBlock]) == r;
    const size_t end = blockStarts ? blockEnds[nextBlock] : r + 1;
    // Only behind a block already on the sheet (a first block longer than a
    // sheet would leave an empty one).
    if (r - rowOffset > 1 && ((blockStarts && end - rowOffset > sheetRows) || r - rowOffset >= sheetRows)) {
      ws = workbook_add_worksheet(wb, nullptr);
      rowOffset = r - 1;
    }
    if (!ExportStep(Progress, r, cells.size())) {
      // Nothing is written to the target's folder before the workbook is
      // closed; the scratch files go with the workbook.
      lxw_workbook_free(wb);
      fs::remove(temp, ec);
      Message = ExportStoppedText(FileName);
      return false;
    }
    for (size_t c = 0; c < cells[r].size(); ++c) {
      const SheetCell& cell = cells[r][c];
      if (cell.Text.empty()) continue;
      sheetBytes += static_cast<double>(cell.Text.size()) + (cell.Number ? 20.0 : 40.0);
      double v = 0;
      const auto row = static_cast<lxw_row_t>(r - rowOffset);
      if (cell.Number && ParseNumber(cell.Text, v))
        worksheet_write_number(ws, row, static_cast<lxw_col_t>(c), v, nullptr);
      else
        worksheet_write_string(ws, row, static_cast<lxw_col_t>(c), cell.Text.c_str(), nullptr);
    }
  }
  lxw_error err = LXW_NO_ERROR;
  if (!Progress) {
    err = workbook_close(wb);
  } else {
    Progress->Part(closeFrom, to);
    // A sheet's XML compresses to roughly a tenth; the estimate only moves
    // the progress, which stays short of its end until the close is done.
    if (!CloseWithProgress(wb, temp, 0.1 * (sheetBytes + 40.0 * static_cast<double>(cells.size())), *Progress,
                           err)) {
      Message = ExportStoppedText(FileName);
      return false;
    }
  }
  if (err != LXW_NO_ERROR) {
    fs::remove(temp, ec);
    Message = std::string("cannot write ") + FileName + ": " + lxw_strerror(err);
    return false;
  }
  if (!GiveTargetMode(temp.string(), target.string())) ec = std::make_error_code(std::errc::operation_not_permitted);
  if (!ec) fs::rename(temp, target, ec);
  if (ec) {
    fs::remove(temp, ec);
    Message = "cannot write " + FileName;
    return false;
  }
  return true;
}
#endif

}  // namespace

namespace {

// The CSV text written in pieces as the rows are made.
bool WriteCsv(const SheetGrid& Grid, const std::string& FileName, std::string& Message, ExportProgress* Progress) {
  AtomicFileWriter out;
  if (!out.Open(FileName, &Message)) return false;
  const auto& rows = Grid.Cells();
  std::string piece;
  for (size_t r = 0; r < rows.size(); ++r) {
    if (!ExportStep(Progress, r, rows.size())) {
      out.Abandon();
      Message = ExportStoppedText(FileName);
      return false;
    }
    AppendCsvRow(piece, rows[r], Grid.Columns());
    if (piece.size() >= (1u << 20)) {
      if (!out.Write(piece)) break;  // Commit tells why
      piece.clear();
    }
  }
  out.Write(piece);
  return out.Commit(&Message);
}

}  // namespace

void FinishStoppedWorkbooks() {
#ifdef QORV_HAVE_XLSXWRITER
  Abandoned().JoinAll();
#endif
}

std::string SheetFileName(const std::string& FileName, int Kind) {
  return WithExtension(FileName, Kind == 0 && SpreadsheetWorkbooksAvailable() ? ".xlsx" : ".csv");
}

bool WriteSheet(const SheetGrid& Grid, const std::string& FileName, int Kind, std::string& Written,
                std::string& Message, std::string* Note, ExportProgress* Progress) {
  Written = SheetFileName(FileName, Kind);
#ifdef QORV_HAVE_XLSXWRITER
  (void)Note;
  if (Kind == 0) return WriteWorkbook(Grid, Written, Message, Progress);
#else
  if (Kind == 0 && Note) *Note = "Spreadsheet workbooks are not available, file will be saved to CSV";
#endif
  return WriteCsv(Grid, Written, Message, Progress);
}

namespace {

// The grid is laid out over the first part of the progress and written over
// the rest; a stop in either writes nothing.
bool ExportGrid(SheetGrid (*Layout)(po&, ExportProgress*), po& P, const std::string& FileName, int Kind,
                std::string& Written, std::string& Message, std::string* Note, ExportProgress* Progress) {
  if (Progress) Progress->Part(0, 30);
  const SheetGrid grid = Layout(P, Progress);
  if (Progress && Progress->Stopped()) {
    Written = SheetFileName(FileName, Kind);
    Message = ExportStoppedText(Written);
    return false;
  }
  if (Progress) Progress->Part(30, 100);
  return WriteSheet(grid, FileName, Kind, Written, Message, Note, Progress);
}

}  // namespace

bool ExportStationReport(po& P, const std::string& FileName, int Kind, std::string& Written, std::string& Message,
                         std::string* Note, ExportProgress* Progress) {
  return ExportGrid(StationReportGrid, P, FileName, Kind, Written, Message, Note, Progress);
}

bool ExportStationMap(po& P, const std::string& FileName, int Kind, std::string& Written, std::string& Message,
                      std::string* Note, ExportProgress* Progress) {
  return ExportGrid(StationMapGrid, P, FileName, Kind, Written, Message, Note, Progress);
}

#include "exchange/spreadsheet_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>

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

SheetGrid StationReportGrid(po& P) {
  StoreCurrentLine(P);
  const ProfileData& prof = P.Profile;
  SheetGrid g;
  int r = 1;
  int n = 0;
  for (const StationData& st : prof.AllStations) {
    ++n;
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

SheetGrid StationMapGrid(po& P) {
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
  for (const StationData& st : prof.AllStations) {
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

std::string SheetCsvText(const SheetGrid& Grid) {
  std::string out;
  for (const auto& row : Grid.Cells()) {
    for (int c = 0; c < Grid.Columns(); ++c) {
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
  return out;
}

bool SpreadsheetWorkbooksAvailable() {
#ifdef QORV_HAVE_XLSXWRITER
  return true;
#else
  return false;
#endif
}

namespace {

#ifdef QORV_HAVE_XLSXWRITER
bool WriteWorkbook(const SheetGrid& Grid, const std::string& FileName, std::string& Message) {
  // The library writes the file itself: it goes to a temporary name beside
  // the target and is renamed over it only when complete.
  // A link stays a link: the file it names is replaced.
  const fs::path target(WriteTargetOf(FileName));
  std::error_code ec;
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
  std::mt19937_64 rng(std::random_device{}());
  const fs::path temp = target.parent_path() / (".~" + target.filename().string() + "." + std::to_string(rng() % 1000000));
  lxw_workbook* wb = workbook_new(temp.string().c_str());
  if (!wb) {
    Message = "cannot create " + FileName;
    return false;
  }
  lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
  const auto& cells = Grid.Cells();
  for (size_t r = 0; r < cells.size(); ++r)
    for (size_t c = 0; c < cells[r].size(); ++c) {
      const SheetCell& cell = cells[r][c];
      if (cell.Text.empty()) continue;
      double v = 0;
      if (cell.Number && ParseNumber(cell.Text, v))
        worksheet_write_number(ws, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c), v, nullptr);
      else
        worksheet_write_string(ws, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c), cell.Text.c_str(), nullptr);
    }
  const lxw_error err = workbook_close(wb);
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

bool WriteSheet(const SheetGrid& Grid, const std::string& FileName, int Kind, std::string& Written,
                std::string& Message, std::string* Note) {
#ifdef QORV_HAVE_XLSXWRITER
  (void)Note;
  if (Kind == 0) {
    Written = WithExtension(FileName, ".xlsx");
    return WriteWorkbook(Grid, Written, Message);
  }
#else
  if (Kind == 0 && Note) *Note = "Spreadsheet workbooks are not available, file will be saved to CSV";
#endif
  Written = WithExtension(FileName, ".csv");
  return WriteFileAtomically(Written, SheetCsvText(Grid), &Message);
}

bool ExportStationReport(po& P, const std::string& FileName, int Kind, std::string& Written, std::string& Message,
                         std::string* Note) {
  return WriteSheet(StationReportGrid(P), FileName, Kind, Written, Message, Note);
}

bool ExportStationMap(po& P, const std::string& FileName, int Kind, std::string& Written, std::string& Message,
                      std::string* Note) {
  return WriteSheet(StationMapGrid(P), FileName, Kind, Written, Message, Note);
}

#include "editors/logging_import.h"

#include <algorithm>
#include <cmath>

#include "core/missing_value.h"
#include "core/number_text.h"
#include "core/text_lines.h"

double ReadLasNullValue(const std::string& text) {
  for (const std::string& raw : SplitTextLines(text)) {
    const std::string l = LowerText(raw);
    if (l.find("null") != std::string::npos) {
      const arofdoubleM v = StrToFloatArray(l, 0);
      if (!v.empty()) return v[0];
    }
    if (l.find("~a") != std::string::npos) break;
  }
  return MissingValue;
}

arofstrM LoggingUnitNames(const std::string& header) {
  if (header == "par1" || header == "par2" || header == "par3") return {"lin", "log"};
  if (header == "Z") return {"m", "km", "ft"};
  return {};
}

void LoadLoggingGrid(LoggingGrid& grid, const std::string& text) {
  grid.Cells = {arofstrM{"N", "", ""}, arofstrM(3)};
  std::vector<arofstrM> rows;
  size_t width = 0;
  for (const std::string& l : SplitTextLines(text)) {
    arofstrM words = StrToStrArray(l, 0);
    std::erase(words, std::string());
    if (words.empty()) continue;
    width = std::max(width, words.size());
    rows.push_back(std::move(words));
  }
  if (rows.empty()) return;
  grid.Cells.assign(rows.size() + 2, arofstrM(width + 1));
  for (size_t c = 1; c <= width; ++c) grid.Cells[0][c] = "None";
  grid.Cells[0][0] = "Type";
  grid.Cells[1][0] = "Units";
  grid.StartRow = 2;
  for (size_t r = 0; r < rows.size(); ++r) {
    grid.Cells[r + 2][0] = std::to_string(r + 1);
    std::copy(rows[r].begin(), rows[r].end(), grid.Cells[r + 2].begin() + 1);
    if (grid.StartRow == 2 && LowerText(rows[r][0]).find("~a") != std::string::npos)
      grid.StartRow = static_cast<int>(r) + 3;
  }
  // A "~A" on the last line leaves no data row after it.
  grid.StartRow = std::min(grid.StartRow, grid.Rows() - 1);
  grid.EndRow = grid.Rows() - 1;
}

void SetColumnHeader(LoggingGrid& grid, int column, const std::string& header) {
  if (column < 1 || column >= grid.Columns() || grid.Rows() < 2) return;
  grid.Cells[0][column] = header;
  const arofstrM units = LoggingUnitNames(header);
  grid.Cells[1][column] = units.empty() ? std::string() : units[0];
}

std::vector<LoggingCurve> CollectCurves(const LoggingGrid& grid, double nullValue, int currentRow) {
  std::vector<LoggingCurve> curves;
  if (grid.Rows() < 2) return curves;
  int zColumn = -1, zUnit = 0;
  int parColumn[3] = {-1, -1, -1};
  bool parLog[3] = {false, false, false};
  for (int c = 1; c < grid.Columns(); ++c) {
    const std::string& h = grid.Cells[0][c];
    const arofstrM units = LoggingUnitNames(h);
    const auto it = std::find(units.begin(), units.end(), grid.Cells[1][c]);
    const int unit = it == units.end() ? 0 : static_cast<int>(it - units.begin());
    if (h == "Z") zColumn = c, zUnit = unit;
    for (int k = 0; k < 3; ++k)
      if (h == "par" + std::to_string(k + 1)) parColumn[k] = c, parLog[k] = unit == 1;
  }
  if (zColumn < 0 || std::all_of(std::begin(parColumn), std::end(parColumn), [](int c) { return c < 0; }))
    return curves;
  std::vector<int> columns;
  for (int k = 0; k < 3; ++k)
    if (parColumn[k] >= 0) {
      curves.push_back({parLog[k], {}});
      columns.push_back(parColumn[k]);
    }
  int start = grid.StartRow < 0 ? currentRow : grid.StartRow;
  int end = grid.EndRow < 0 ? grid.Rows() - 1 : grid.EndRow;
  start = std::max(start, 2);
  end = std::min(end, grid.Rows() - 1);
  if (end < start) return {};
  const double factor = zUnit == 1 ? 1000.0 : zUnit == 2 ? 0.3048 : 1.0;
  for (int r = start; r <= end; ++r) {
    const double z = StrToFloatOrMissing(grid.Cells[r][zColumn], false, 0, 0);
    if (IsMissing(z)) continue;
    for (size_t k = 0; k < curves.size(); ++k) {
      const double v = StrToFloatOrMissing(grid.Cells[r][columns[k]], false, 0, 0);
      if (IsMissing(v) || v == -9999 || std::fabs(v - nullValue) <= 0.01) continue;
      curves[k].Points.push_back({std::fabs(z) * factor, v});
    }
  }
  return curves;
}

arofcomplexM ReadTextLoggingPoints(const std::string& text, double depthFactor) {
  arofcomplexM points;
  for (const std::string& l : SplitTextLines(text)) {
    const arofdoubleM v = StrToFloatArray(l, 0);
    if (v.size() >= 2) points.push_back({v[0] * depthFactor, v[1]});
  }
  return points;
}

bool SetLoggingCurve(carotagedata& b, const arofcomplexM& points, const std::string& caption) {
  if (points.size() < 4) return false;
  b.Kind = 0;
  b.LogPoints = points;
  b.LayerColor.resize(points.size());
  b.LogScale = false;
  b.Caption = caption;
  b.CurveColor = 0;
  b.Norming = 0;
  b.DataIndex = 0;
  return true;
}

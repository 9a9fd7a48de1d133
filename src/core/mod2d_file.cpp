#include "core/mod2d_file.h"

#include <algorithm>
#include <cmath>

#include "core/atomic_file.h"
#include "core/interpolation.h"
#include "core/model_resampling.h"
#include "core/number_text.h"
#include "core/prompt.h"
#include "core/services.h"
#include "core/settings.h"
#include "core/text_lines.h"

namespace {

arofcomplexM Pairs(const arofdoubleM& v) {
  arofcomplexM p;
  for (size_t i = 0; i + 1 < v.size(); i += 2) p.push_back({v[i], v[i + 1]});
  return p;
}

// 0-based parameter from the first number of a line; -1 outside 1 .. count.
int ParameterIndex(const arofdoubleM& v, int count) {
  if (v.empty() || !(v[0] >= 1.0) || v[0] > count) return -1;
  return static_cast<int>(std::nearbyint(v[0])) - 1;
}

void ScaleLengths(Mod2DGrid& g, double f) {
  for (double& x : g.XGrid) x *= f;
  for (double& z : g.ZGrid) z *= f;
  for (double& t : g.TopoGrid) t *= f;
  g.TopoShift *= f;
  for (auto& c : g.GeoCoords) c = {c.Re * f, c.Im * f};
  for (auto& c : g.Cutting) c = {c.Re * f, c.Im * f};
}

}  // namespace

bool ReadMod2DGrid(const std::string& FileName, Mod2DGrid& Grid, std::string* Message) {
  std::string text;
  if (!ReadWholeFile(FileName, text, Message)) return false;
  arofstrM lines = SplitTextLines(text);
  for (auto& l : lines) l = LowerText(l);
  auto has = [](const std::string& l, const char* k) { return l.find(k) != std::string::npos; };
  Mod2DGrid g;
  for (const auto& l : lines) {
    if (!has(l, "units")) continue;
    const arofstrM words = StrToStrArrayNoEmpty(l, 0);
    if (!words.empty()) g.Units = words.back();
    break;
  }
  for (const auto& l : lines) {
    if (!has(l, "paramnumb")) continue;
    const arofdoubleM v = StrToFloatArray(l, 0);
    // A parameter needs at least its own values line: more than the file's
    // lines cannot be meant.
    if (!v.empty() && v.back() >= 1.0 && v.back() <= static_cast<double>(lines.size()))
      g.ParamCount = static_cast<int>(std::nearbyint(v.back()));
    break;
  }
  const int pc = g.ParamCount;
  g.ParamNames.assign(pc, "");
  g.Values.assign(pc, ararofdoubleM{});
  g.Ranges.assign(pc, Complex{});
  g.IsLog.assign(pc, 0);
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    const arofdoubleM v = StrToFloatArray(l, 0);
    const std::string next = i + 1 < lines.size() ? lines[i + 1] : std::string();
    if (has(l, "islog")) {
      const int p = ParameterIndex(v, pc);
      if (p >= 0) g.IsLog[p] = has(l, "yes");
    } else if (has(l, "paramname")) {
      const int p = ParameterIndex(v, pc);
      const arofstrM words = StrToStrArrayNoEmpty(l, 0);
      if (p >= 0 && !words.empty()) g.ParamNames[p] = words.back();
    } else if (has(l, "minmaxcs")) {
      const int p = ParameterIndex(v, pc);
      if (p >= 0 && v.size() >= 3) g.Ranges[p] = {v[1], v[2]};
    } else if (has(l, "geocoord") || has(l, "gcoord")) {
      if (v.size() >= 4) g.GeoCoords = Pairs(v);
    } else if (has(l, "topoc")) {
      if (!v.empty()) g.TopoC = v[0];
    } else if (has(l, "cutting")) {
      g.Cutting = Pairs(v);
    } else if (has(l, "topo_shift")) {
      if (!v.empty()) g.TopoShift = v[0];
    } else if (has(l, "x_grid")) {
      g.XGrid = StrToFloatArray(next, 0);
    } else if (has(l, "z_grid")) {
      g.ZGrid = StrToFloatArray(next, 0);
    } else if (has(l, "topo_grid")) {
      g.TopoGrid = StrToFloatArray(next, 0);
    }
  }
  // Values last: each block has one line per cell column of the x grid. The
  // lines a block takes are its own: the search for the next block goes on
  // after them, so every line is read once however many blocks a file holds.
  const size_t columns = g.XGrid.size() > 1 ? g.XGrid.size() - 1 : 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!has(lines[i], "paramvalues")) continue;
    const int p = ParameterIndex(StrToFloatArray(lines[i], 0), pc);
    if (p < 0) continue;
    g.Values[p].clear();
    size_t c = 0;
    for (; c < columns && i + 1 + c < lines.size(); ++c) g.Values[p].push_back(StrToFloatArray(lines[i + 1 + c], 0));
    i += c;
  }
  Grid = std::move(g);
  return true;
}

void ConvertMod2DUnits(Mod2DGrid& g) {
  if (g.Units == "m" && UnitsKilometres) ScaleLengths(g, 0.001);
  if (g.Units == "km" && !UnitsKilometres) ScaleLengths(g, 1000.0);
}

bool Mod2DValueBlocksComplete(const Mod2DGrid& g, std::string& message) {
  if (g.XGrid.size() < 2 || g.ZGrid.size() < 2) {
    message = "The model has no cells: the x and z grids need two nodes each.";
    return false;
  }
  const size_t columns = g.XGrid.size() - 1, rows = g.ZGrid.size() - 1;
  for (int p = 0; p < g.ParamCount; ++p) {
    const ararofdoubleM& block = g.Values[p];
    bool complete = block.size() >= columns;
    for (size_t c = 0; complete && c < columns; ++c) complete = block[c].size() >= rows;
    if (!complete) {
      message = "The values of parameter " + std::to_string(p + 1) + " do not fill the model's " +
                std::to_string(columns) + " x " + std::to_string(rows) + " cells.";
      return false;
    }
  }
  return true;
}

void BuildInMod2D(const std::string& FileName, po& P) {
  if (P.Profile.Lines.empty()) return;
  Mod2DGrid g;
  if (!ReadMod2DGrid(FileName, g)) return;
  ConvertMod2DUnits(g);
  if (const auto text = CurrentPrompt().InputText("", "Enter shift of stations in meters", "0")) {
    const double shift = StrToFloatOrMissing(*text, false, 0, 0);
    if (shift != MissingValue) {
      for (double& x : g.XGrid) x += shift;
      for (auto& c : g.Cutting) c.Re += shift;
    }
  }
  int rho = -1;
  for (int p = 0; p < g.ParamCount; ++p)
    if (g.ParamNames[p].find("rho") != std::string::npos) rho = p;
  if (rho < 0 || g.XGrid.size() < 2 || g.ZGrid.empty()) return;
  const arofdoubleM tops(g.ZGrid.begin(), g.ZGrid.end() - 1);
  const ararofdoubleM& columns = g.Values[rho];
  auto centre = [&](size_t i) { return (g.XGrid[i] + g.XGrid[i + 1]) / 2; };
  StationArray& st = P.Profile.Stations;
  for (auto& s : st) {
    int m = -1, t = -1;
    for (size_t i = 0; i < columns.size() && i + 1 < g.XGrid.size(); ++i) {
      if (m < 0 && centre(i) > s.Position) m = static_cast<int>(i);
      if (centre(i) < s.Position) t = static_cast<int>(i);
    }
    if (m < 0) m = t;
    if (t < 0) t = m;
    if (t < 0 || columns[t].empty() || columns[m].empty()) continue;
    arofdoubleM targets = StationTargetBoundaries(s), rt, rm;
    ResampleModelLinear(columns[t], tops, targets, rt);
    ResampleModelLinear(columns[m], tops, targets, rm);
    if (rt.size() != s.Params[0].size()) continue;
    for (size_t j = 0; j < rt.size(); ++j) {
      s.Params[0][j] = t == m ? rt[j]
                              : std::exp(LinearInterpolate(s.Position, centre(t), centre(m), std::log(rt[j]),
                                                           std::log(rm[j])));
    }
  }
  CurrentViews().ModelsReplaced(P);
}

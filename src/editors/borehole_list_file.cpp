#include "editors/borehole_list_file.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "core/atomic_file.h"
#include "core/number_text.h"
#include "core/sort_stats.h"
#include "core/text_encoding.h"
#include "core/text_lines.h"

namespace fs = std::filesystem;

namespace {

constexpr double kBoreholeFileMark = 153.0;

int Nearest(double v) { return RoundClampedToInt32(v); }

std::string Trimmed(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

bool IsFile(const fs::path& p) {
  std::error_code ec;
  return !p.empty() && fs::is_regular_file(p, ec);
}

// The data file of a list entry, or empty when it cannot be found.
std::string FindDataFile(const std::string& written, const fs::path& folder) {
  const std::string path = Trimmed(written);
  if (path.empty()) return {};
  if (IsFile(path)) return path;
  const fs::path relative = folder / path;
  if (fs::path(path).is_relative() && IsFile(relative)) return relative.string();
  // A path written on Windows: its bare name beside the list.
  const size_t cut = path.find_last_of("/\\");
  const fs::path bare = folder / (cut == std::string::npos ? path : path.substr(cut + 1));
  return IsFile(bare) ? bare.string() : std::string();
}

// The points of one data file; false when it cannot be read.
bool ReadDataFile(const std::string& file, carotagedata& b, std::string* error) {
  std::string text;
  if (!ReadWholeFile(file, text, error)) return false;
  DecodeEightBitTextInPlace(text);
  int color = -1, pattern = -1;
  for (const std::string& line : SplitTextLines(text)) {
    arofstrM tokens = SplitTokens(line);
    if (!tokens.empty() && tokens.back().empty()) tokens.pop_back();
    arofdoubleM numbers;
    std::string layerText;
    for (size_t i = 0; i < tokens.size(); ++i) {
      const double v = StrToFloatOrMissing(tokens[i], false, 0, 0);
      if (!IsMissing(v))
        numbers.push_back(v);
      else if (i + 1 == tokens.size())
        layerText = tokens[i];
    }
    if (numbers.size() < 2) continue;
    std::replace(layerText.begin(), layerText.end(), '_', ' ');
    if (numbers.size() >= 3) color = Nearest(numbers[2]);
    if (numbers.size() >= 4) pattern = Nearest(numbers[3]);
    b.LogPoints.push_back(Complex{numbers[0], numbers[1]});
    b.LayerColor.push_back(color);
    b.LayerPattern.push_back(pattern);
    b.LayerText.push_back(layerText);
  }
  return true;
}

// The display copy: natural logarithms for a log curve (a value at or below
// zero has none: missing), its range and median, and for norming 1 and 2 the
// shift onto the mean median of the boreholes of the same data kind.
void PrepareListBoreholes(arcar& boreholes) {
  for (carotagedata& b : boreholes) {
    b.PlotPoints = b.LogPoints;
    b.ValueMin = 1e19;
    b.ValueMax = -1e19;
    arofdoubleM values;
    for (Complex& p : b.PlotPoints) {
      if (b.LogScale) p.Im = p.Im > 0 && !IsMissing(p.Im) ? std::log(p.Im) : MissingValue;
      if (IsMissing(p.Im)) continue;
      values.push_back(p.Im);
      b.ValueMin = std::min(b.ValueMin, p.Im);
      b.ValueMax = std::max(b.ValueMax, p.Im);
    }
    b.MedianValue = values.empty() ? 0.0 : Median(values);
  }
  std::map<int, std::pair<double, int>> medians;  // data index: sum of medians, count
  for (const carotagedata& b : boreholes) {
    auto& m = medians[b.DataIndex];
    m.first += b.MedianValue;
    ++m.second;
  }
  for (carotagedata& b : boreholes) {
    if (b.Norming != 1 && b.Norming != 2) continue;
    const auto& m = medians[b.DataIndex];
    const double shift = b.MedianValue - m.first / m.second;
    b.ValueMin -= shift;
    b.ValueMax -= shift;
    for (Complex& p : b.PlotPoints)
      if (!IsMissing(p.Im)) p.Im -= shift;
  }
}

}  // namespace

bool IsBoreholeListFile(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) return false;
  char bytes[8] = {};
  if (!in.read(bytes, 8)) return true;  // too short for the mark
  double mark = 0;
  std::memcpy(&mark, bytes, 8);
  return mark != kBoreholeFileMark;
}

bool ReadBoreholeListFile(const std::string& fileName, arcar& boreholes, std::string* error) {
  std::string text;
  if (!ReadWholeFile(fileName, text, error)) return false;
  DecodeEightBitTextInPlace(text);
  const arofstrM lines = SplitTextLines(text);
  const fs::path folder = fs::path(fileName).parent_path();
  arcar loaded;
  std::string missing;
  size_t blocks = 0;
  for (size_t i = 0; i + 2 < lines.size(); i += 3) {
    const arofdoubleM n = StrToFloatArray(lines[i + 2], 0);
    if (n.size() < 6) continue;  // no numbers line: not a borehole entry
    ++blocks;
    const std::string data = FindDataFile(lines[i], folder);
    if (data.empty()) {
      if (missing.empty()) missing = Trimmed(lines[i]);
      continue;
    }
    carotagedata b;
    b.SourceFile = data;
    b.Caption = Trimmed(lines[i + 1]);
    b.Position = b.X = n[0];
    b.Y = 0.0;
    b.GraphWidth = n[1];
    b.Kind = Nearest(n[2]);
    b.Norming = Nearest(n[3]);
    b.DataIndex = Nearest(n[4]);
    b.CurveColor = Nearest(n[5]);
    b.LogScale = n.size() > 6 && Nearest(n[6]) != 0;
    b.HasCoordinates = n.size() >= 10;
    if (b.HasCoordinates) {
      b.Y = n[8];
      b.X = n[9];
    }
    b.LineIndex = n.size() >= 11 ? Nearest(n[10]) : -1;
    if (!ReadDataFile(data, b, nullptr)) {
      if (missing.empty()) missing = data;
      continue;
    }
    loaded.push_back(std::move(b));
  }
  if (loaded.empty()) {
    if (error)
      *error = blocks == 0 ? "Not a borehole file: " + fileName
                           : "No borehole of " + fileName + " could be read; data file not found: " + missing;
    return false;
  }
  PrepareListBoreholes(loaded);
  ClearBoreholes(boreholes);
  boreholes = std::move(loaded);
  return true;
}

#include "editors/borehole_layers.h"

#include <algorithm>
#include <cmath>

#include "core/missing_value.h"
#include "core/number_text.h"
#include "core/text_lines.h"
#include "editors/borehole_file.h"

namespace {

// Every per-layer list at exactly n entries (short lists padded).
void Fit(carotagedata& b, size_t n) {
  b.Thickness.resize(n, 0.0);
  b.Depth.resize(n, 0.0);
  b.LayerColor.resize(n, 0);
  b.LayerPattern.resize(n, 0);
  b.LayerText.resize(n);
}

}  // namespace

void LayerDepthsFromThicknesses(carotagedata& b) {
  b.Depth.resize(b.Thickness.size());
  double sum = 0;
  for (size_t i = 0; i < b.Thickness.size(); ++i) b.Depth[i] = sum += b.Thickness[i];
}

void InsertLayer(carotagedata& b, int k) {
  const int n = static_cast<int>(b.Thickness.size());
  if (n == 0) {
    Fit(b, 1);
    LayerDepthsFromThicknesses(b);
    return;
  }
  k = std::clamp(k, 0, n - 1);
  Fit(b, n);
  b.Thickness.insert(b.Thickness.begin() + k + 1, 0.0);
  b.LayerColor.insert(b.LayerColor.begin() + k + 1, b.LayerColor[k]);
  b.LayerPattern.insert(b.LayerPattern.begin() + k + 1, b.LayerPattern[k]);
  b.LayerText.insert(b.LayerText.begin() + k + 1, std::string());
  LayerDepthsFromThicknesses(b);
}

void DeleteLayer(carotagedata& b, int k) {
  const int n = static_cast<int>(b.Thickness.size());
  if (n <= 1 || k < 0 || k >= n) return;
  Fit(b, n);
  b.Thickness.erase(b.Thickness.begin() + k);
  b.LayerColor.erase(b.LayerColor.begin() + k);
  b.LayerPattern.erase(b.LayerPattern.begin() + k);
  b.LayerText.erase(b.LayerText.begin() + k);
  LayerDepthsFromThicknesses(b);
}

bool SetLayerDepth(carotagedata& b, int k, double z) {
  const int n = static_cast<int>(b.Depth.size());
  if (k < 0 || k >= n || !(z >= 0)) return false;
  if (k > 0 && !(z > b.Depth[k - 1])) return false;
  if (k < n - 1 && !(z < b.Depth[k + 1])) return false;
  b.Depth[k] = z;
  LayerThicknessesFromDepths(b);
  return true;
}

carotagedata NewColumn(int line, double position) {
  carotagedata b;
  b.Kind = 2;
  b.LineIndex = line;
  b.Position = position;
  Fit(b, 1);
  return b;
}

bool ParseThicknessColumn(std::string_view text, arofdoubleM& values, std::string* error) {
  arofstrM lines = SplitTextLines(std::string(text));
  for (std::string& line : lines) {
    // The first cell of the row, without the blanks around it.
    line = line.substr(0, line.find('\t'));
    line.erase(0, std::min(line.size(), line.find_first_not_of(' ')));
    line.erase(line.find_last_not_of(' ') + 1);
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  if (lines.empty()) {
    if (error) *error = "The clipboard holds no thicknesses.";
    return false;
  }
  arofdoubleM read;
  for (size_t i = 0; i < lines.size(); ++i) {
    // The lower bound is checked here: a bound of 0 means no bound to the reader.
    const double v = StrToFloatOrMissing(lines[i], true, 0, 10000);
    if (IsMissing(v) || !(v >= 0)) {
      if (error)
        *error = "Line " + std::to_string(i + 1) + " of the clipboard is not a thickness from 0 to 10000: \"" +
                 lines[i] + "\"";
      return false;
    }
    read.push_back(v);
  }
  values = std::move(read);
  return true;
}

void PasteThicknesses(carotagedata& b, int first, const arofdoubleM& values, double depthFactor) {
  const double f = depthFactor == 0 || !std::isfinite(depthFactor) ? 1.0 : std::fabs(depthFactor);
  const int n = static_cast<int>(b.Depth.size());
  Fit(b, n);
  for (size_t i = 0; i < values.size() && first + static_cast<int>(i) < n; ++i)
    if (first + static_cast<int>(i) >= 0) b.Thickness[first + i] = values[i] / f;
  LayerDepthsFromThicknesses(b);
}

double BoreholeGraphPercent = 0;

void SetGraphPercent(arcar& boreholes, double percent) {
  BoreholeGraphPercent = percent;
  for (carotagedata& b : boreholes) b.GraphWidth = percent;
}

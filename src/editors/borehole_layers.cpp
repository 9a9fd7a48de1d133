#include "editors/borehole_layers.h"

#include <algorithm>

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

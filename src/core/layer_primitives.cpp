/*
 * Sizes a station's per-layer arrays and converts between layer depths and thicknesses. There is
 * one thickness fewer than depths, since a thickness is the step from one depth to the next.
 */
#include "core/layer_primitives.h"

#include <algorithm>

#include "core/settings.h"

void SetLayerCount(StationData& Station, int Count) {
  const size_t n = static_cast<size_t>(std::max(Count, 0));
  const size_t nt = n > 0 ? n - 1 : 0;
  for (int k = 0; k < ParamKindCount; ++k) {
    Station.Params[k].assign(n, ParametersInitialValues[k]);
    Station.ParamLimits[k].resize(n);
    Station.ParamFixed[k].resize(n);
    Station.ParamRange[k].resize(n);
  }
  Station.Thickness.resize(nt);
  Station.ThicknessLimits.resize(nt);
  Station.ThicknessRange.resize(nt);
  Station.ThicknessFixed.resize(nt);
  Station.Depth.resize(n);
  Station.DepthLimits.resize(n);
  Station.DepthRange.resize(n);
  Station.DepthFixed.resize(n);
  if (n > 0) Station.Depth[0] = Station.TopDepth;
}

void DepthsFromThicknesses(StationData& Station) {
  // Resized first, so Depth[0] exists even without thicknesses. TopDepth 10 with thicknesses 5 and
  // 3 gives 10, 15, 18.
  Station.Depth.resize(Station.Thickness.size() + 1);
  Station.Depth[0] = Station.TopDepth;
  for (size_t i = 0; i < Station.Thickness.size(); ++i)
    Station.Depth[i + 1] = Station.Depth[i] + Station.Thickness[i];
}

void ThicknessesFromDepths(StationData& Station) {
  // Tested for empty because size() - 1 would wrap around to a huge count.
  const size_t n = Station.Depth.empty() ? 0 : Station.Depth.size() - 1;
  Station.Thickness.resize(n);
  for (size_t i = 0; i < n; ++i) Station.Thickness[i] = Station.Depth[i + 1] - Station.Depth[i];
}

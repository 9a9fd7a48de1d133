#pragma once
// A station with a layered model for the section chart tests: the depths of
// its layer tops and the half-space top, the resistivities of its layers.

#include <string>

#include "core/station_data.h"

// allKinds: every parameter kind is active, kind k holding 1 + k; otherwise
// only the resistivity is active and the other kinds hold 1.
inline StationData LayeredStation(double position, const arofdoubleM& depths, const arofdoubleM& values,
                                  bool allKinds = false) {
  StationData s;
  s.Title = "S";
  s.Title += std::to_string(static_cast<int>(position));
  s.Position = position;
  s.Depth = depths;
  s.TopDepth = depths[0];
  for (size_t i = 0; i + 1 < depths.size(); ++i) s.Thickness.push_back(depths[i + 1] - depths[i]);
  s.Params[0] = values;
  for (int k = 1; k < ParamKindCount; ++k) s.Params[k] = arofdoubleM(values.size(), allKinds ? 1.0 + k : 1.0);
  for (int k = 0; k < ParamKindCount; ++k) s.ParamActive[k] = k == 0 || allKinds;
  return s;
}

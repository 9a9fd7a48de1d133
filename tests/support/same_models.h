#pragma once
// Bit-for-bit comparison of the models of two projects' lines, for the tests
// of runs that must give the same models whatever else happens meanwhile.
#include <gtest/gtest.h>

#include <cstring>

#include "core/project_state.h"

inline bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Every model value, thickness, depth and misfit of the line, bit for bit.
inline ::testing::AssertionResult SameModels(const po& a, const po& b) {
  if (a.Profile.Stations.size() != b.Profile.Stations.size())
    return ::testing::AssertionFailure() << "station counts differ";
  for (size_t i = 0; i < a.Profile.Stations.size(); ++i) {
    const StationData& x = a.Profile.Stations[i];
    const StationData& y = b.Profile.Stations[i];
    for (int k = 0; k < ParamKindCount; ++k) {
      if (x.Params[k].size() != y.Params[k].size()) return ::testing::AssertionFailure() << "layers of " << i;
      for (size_t l = 0; l < x.Params[k].size(); ++l)
        if (!SameBits(x.Params[k][l], y.Params[k][l]))
          return ::testing::AssertionFailure()
                 << "station " << i << " kind " << k << " layer " << l << ": " << x.Params[k][l] << " vs "
                 << y.Params[k][l];
    }
    if (x.Thickness.size() != y.Thickness.size()) return ::testing::AssertionFailure() << "thicknesses of " << i;
    for (size_t l = 0; l < x.Thickness.size(); ++l)
      if (!SameBits(x.Thickness[l], y.Thickness[l]))
        return ::testing::AssertionFailure() << "station " << i << " thickness " << l;
    if (!SameBits(x.Misfit, y.Misfit))
      return ::testing::AssertionFailure() << "station " << i << " misfit " << x.Misfit << " vs " << y.Misfit;
  }
  return ::testing::AssertionSuccess();
}

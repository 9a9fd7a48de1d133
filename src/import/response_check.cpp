/*
 * Compares each station's observed readings with its calculated curves, collects the indices of
 * stations whose response is zero throughout, and words them as one notice for the user.
 */
#include "import/response_check.h"

#include <algorithm>

#include "core/missing_value.h"

namespace {

// The comparison with zero is exact, so a single calculated value of 1e-30 beside a reading clears
// the station.
bool ZeroWhereObserved(const StationData& St) {
  size_t compared = 0;
  for (int c = 0; c < 2; ++c)
    for (size_t r = 0; r < St.Data[c].size() && r < St.Calc[c].size(); ++r) {
      const arofdoubleM& d = St.Data[c][r];
      const arofdoubleM& k = St.Calc[c][r];
      for (size_t j = 0; j < d.size() && j < k.size(); ++j) {
        if (d[j] == MissingValue || k[j] == MissingValue) continue;
        if (k[j] != 0.0) return false;
        ++compared;
      }
    }
  // Without a single compared pair, as when the curves are still all MissingValue, the station is
  // not reported.
  return compared > 0;
}

}  // namespace

std::vector<size_t> StationsWithZeroResponse(const ProfileData& Profile, size_t From, size_t To) {
  std::vector<size_t> out;
  const size_t n = Profile.Stations.size();
  if (n == 0) return out;
  // The bounds may come in either order and run past the end: with 5 stations, 7 and 3 check
  // indices 3 and 4.
  if (From > To) std::swap(From, To);
  for (size_t k = From; k <= To && k < n; ++k)
    if (ZeroWhereObserved(Profile.Stations[k])) out.push_back(k);
  return out;
}

std::string ZeroResponseNotice(const ProfileData& Profile, size_t From, size_t To) {
  const std::vector<size_t> zero = StationsWithZeroResponse(Profile, From, To);
  if (zero.empty()) return "";
  std::string names;
  constexpr size_t kShown = 10;
  for (size_t i = 0; i < zero.size() && i < kShown; ++i)
    names += (i ? ", " : "") + Profile.Stations[zero[i]].Title;
  // 13 stations give ten names and "and 3 more".
  if (zero.size() > kShown) names += " and " + std::to_string(zero.size() - kShown) + " more";
  return "The calculated response is zero at every reading of " +
         std::string(zero.size() == 1 ? "station " : "stations ") + names +
         ": the transmitter gives no field at the receivers, and no model can fit the data. Check the "
         "transmitter loop and the receiver positions of the station set-up.";
}

#include "maps/plan_map.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <functional>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "core/array_helpers.h"
#include "core/missing_value.h"
#include "core/station_ops.h"

namespace {

std::vector<bool> StationsOnLines(const ProfileData& profile) {
  std::vector<bool> on(profile.AllStations.size(), false);
  for (const linedata& line : profile.Lines)
    for (int i : line.StationIndices)
      if (i >= 0 && static_cast<size_t>(i) < on.size()) on[i] = true;
  return on;
}

// The places of the points collected so far, compared as numbers (0 and -0
// alike; a place with a NaN is never the same as another). An open-addressed
// table of indices into the places: a survey's places are looked up once per
// station at every redraw, and a small table stays in the cache where a node
// per place cost a miss per look-up.
class PlaceSet {
 public:
  explicit PlaceSet(size_t expected) {
    size_t size = 16;
    while (size < 2 * expected + 2) size *= 2;
    slots_.assign(size, kEmpty);
    places_.reserve(expected);
  }
  bool Has(double x, double y) const {
    if (std::isnan(x) || std::isnan(y)) return false;
    x += 0.0;
    y += 0.0;
    for (size_t k = Index(x, y);; k = (k + 1) & (slots_.size() - 1)) {
      const std::uint32_t at = slots_[k];
      if (at == kEmpty) return false;
      if (places_[at].first == x && places_[at].second == y) return true;
    }
  }
  void Add(double x, double y) {
    if (std::isnan(x) || std::isnan(y)) return;
    x += 0.0;
    y += 0.0;
    places_.emplace_back(x, y);
    if (2 * places_.size() > slots_.size()) {
      slots_.assign(slots_.size() * 2, kEmpty);
      for (size_t i = 0; i < places_.size(); ++i) Put(i);
    } else {
      Put(places_.size() - 1);
    }
  }

 private:
  static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;
  // The coordinates' bits through a mixer (the places of a line share most of theirs).
  static std::uint64_t Mix(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }
  size_t Index(double x, double y) const {
    const std::uint64_t h =
        Mix(std::bit_cast<std::uint64_t>(x) ^ Mix(std::bit_cast<std::uint64_t>(y) + 0x9e3779b97f4a7c15ull));
    return static_cast<size_t>(h) & (slots_.size() - 1);
  }
  void Put(size_t i) {
    size_t k = Index(places_[i].first, places_[i].second);
    while (slots_[k] != kEmpty) k = (k + 1) & (slots_.size() - 1);
    slots_[k] = static_cast<std::uint32_t>(i);
  }
  std::vector<std::uint32_t> slots_;
  std::vector<std::pair<double, double>> places_;
};

// The layer that holds depth d below the surface (Depth[j] - Depth[0] ..
// Depth[j+1] - Depth[0]); the half-space below the last boundary; -1 above
// the surface or without layers.
int LayerAtDepth(const arofdoubleM& depth, double d) {
  const size_t n = depth.size();
  if (n == 0 || d < 0.0) return -1;
  for (size_t j = 0; j + 1 < n; ++j)
    if (depth[j] - depth[0] <= d && d <= depth[j + 1] - depth[0]) return static_cast<int>(j);
  if (d >= depth[n - 1] - depth[0]) return static_cast<int>(n - 1);
  return -1;
}

// samples: a buffer the caller keeps between stations (the values at the
// eleven depths of one station).
double ModelValueAtDepth(const StationData& s, int p, double d, double windowSize, arofdoubleM& samples) {
  if (p < 0 || p >= ParamKindCount) return MissingValue;
  const arofdoubleM& values = s.Params[p];
  samples.clear();
  for (int k = 0; k <= 10; ++k) {
    const double dk = d - windowSize / 2.0 + windowSize * k / 10.0;
    const int layer = LayerAtDepth(s.Depth, dk);
    if (layer < 0 || static_cast<size_t>(layer) >= values.size()) continue;
    samples.push_back(values[layer]);
  }
  if (p != 0) return MeanValid(samples);
  // Resistivity: the geometric mean. Neighbouring depths mostly fall in one
  // layer: the logarithm of a value repeated is taken once (the same terms
  // are added in the same order).
  double sum = 0.0, last = 0.0, lastLog = 0.0;
  bool haveLast = false;
  int count = 0;
  for (double v : samples)
    if (v != MissingValue && v > 0.0) {
      if (!haveLast || std::bit_cast<std::uint64_t>(v) != std::bit_cast<std::uint64_t>(last)) {
        last = v;
        lastLog = std::log(v);
        haveLast = true;
      }
      sum += lastLog;
      ++count;
    }
  return count > 0 ? std::exp(sum / count) : MissingValue;
}

double IntegralResistivity(const StationData& s) {
  const arofdoubleM& rho = s.Params[0];
  const size_t n = std::min(rho.size(), s.Thickness.size() + 1);
  double weighted = 0.0, total = 0.0;
  for (size_t j = 0; j + 1 < n; ++j) {
    if (rho[j] == MissingValue || s.Thickness[j] == MissingValue) continue;
    weighted += s.Thickness[j] * rho[j];
    total += s.Thickness[j];
  }
  return total > 0.0 ? weighted / total : MissingValue;
}

double DataValue(const po& P, int station, int kind, int index2) {
  const ProfileData& profile = P.Profile;
  const StationData& s = profile.AllStations[station];
  if (kind < 0 || kind > 1) return MissingValue;
  int receiver = 0, channel = index2;
  if (!(profile.Times.size() >= 2 || profile.ReceiverAbscissas.size() == 1)) {
    receiver = index2;
    channel = 0;
  }
  if (receiver < 0 || channel < 0) return MissingValue;
  const ararofdoubleM& data = s.Data[kind];
  if (static_cast<size_t>(receiver) >= data.size() || static_cast<size_t>(channel) >= data[receiver].size())
    return MissingValue;
  const double raw = data[receiver][channel];
  if (raw == MissingValue) return MissingValue;
  return AllStationsDisplayValue(station, kind, receiver, channel, raw, P);
}

}  // namespace

void CollectPlanPoints(const po& P, int kind, int index1, int index2, arofp3& points, bool absolute, double depth,
                       double windowSize) {
  points.clear();
  const ProfileData& profile = P.Profile;
  if (profile.Lines.empty()) return;
  const std::vector<bool> onLine = StationsOnLines(profile);
  PlaceSet taken(profile.AllStations.size());
  arofdoubleM samples;
  samples.reserve(11);
  const size_t count = profile.AllStations.size();
  for (size_t i = 0; i < count; ++i) {
    // The stations' layers lie elsewhere on the heap: those of a station a
    // few ahead are fetched while this one is worked on.
    if (i + 8 < count && (kind == kPlanModelAtDepth || kind == kPlanIntegralResistivity)) {
      const StationData& ahead = profile.AllStations[i + 8];
      __builtin_prefetch(ahead.Depth.data());
      __builtin_prefetch(ahead.Thickness.data());
      if (index1 >= 0 && index1 < ParamKindCount) __builtin_prefetch(ahead.Params[index1].data());
      __builtin_prefetch(ahead.Params[0].data());
    }
    const StationData& s = profile.AllStations[i];
    if ((kind == kPlanModelAtDepth || kind == kPlanIntegralResistivity) && !onLine[i]) continue;
    if (taken.Has(s.X, s.Y)) continue;
    double value = MissingValue;
    switch (kind) {
      case kPlanData:
        value = DataValue(P, static_cast<int>(i), index1, index2);
        break;
      case kPlanTopography:
        value = s.Z;
        break;
      case kPlanModelAtDepth:
        // A missing depth lies below every layer (mode 0) or above every
        // station (mode 1), as the arithmetic gives.
        value = ModelValueAtDepth(s, index1, absolute ? s.Z - depth : depth, windowSize, samples);
        break;
      case kPlanIntegralResistivity:
        value = IntegralResistivity(s);
        break;
      default:
        break;
    }
    if (value == MissingValue || !std::isfinite(value)) continue;
    points.push_back({s.Title, s.X, s.Y, value});
    taken.Add(s.X, s.Y);
  }
}

void CollectLayerPoints(const po& P, int q, int j, arofp3& points) {
  points.clear();
  const ProfileData& profile = P.Profile;
  if (profile.Lines.empty() || j < 0) return;
  const size_t layer = static_cast<size_t>(j);
  for (const StationData& s : profile.AllStations) {
    double value = MissingValue;
    if (q >= 0 && q < ParamKindCount) {
      if (layer < s.Params[q].size()) value = s.Params[q][layer];
    } else if (q == 5) {
      if (layer < s.Thickness.size()) value = s.Thickness[layer];
    } else if (q == 6 || q == 7) {
      if (j >= 1 && layer + 1 < s.Depth.size()) {
        const double below = s.Depth[layer + 1] - s.Depth[0];
        value = q == 6 ? s.Z - below : below;
      }
    }
    if (value == MissingValue || !std::isfinite(value)) continue;
    points.push_back({s.Title, s.X, s.Y, value});
  }
}

arofp3 DropNearPoints(const arofp3& points) {
  arofp3 kept;
  kept.reserve(points.size());
  // The kept points by cells of 0.01: a point nearer than 0.01 lies in one
  // of the 3 x 3 cells around, looked for in 5 x 5 against the rounding of
  // the cell numbers. A NaN coordinate is near to nothing. Each cell holds
  // the last kept point in it, and each kept point the one before it in its
  // cell; the cells' numbers are hashed bit by bit through a mixer, as
  // survey coordinates on a line share most of their bits.
  const auto cellOf = [](double v) { return std::floor(v * 100.0) + 0.0; };
  const auto mix = [](std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  };
  const auto hashOf = [mix](const std::pair<double, double>& c) {
    return static_cast<size_t>(mix(std::bit_cast<std::uint64_t>(c.first) ^
                                   mix(std::bit_cast<std::uint64_t>(c.second) + 0x9e3779b97f4a7c15ull)));
  };
  // A point with no other point nearer than 0.01 is never near a kept one
  // and never makes a later one near: it is kept without a look-up. Which
  // points have another one that near follows from a sweep along x.
  std::vector<char> crowded(points.size(), 0);
  {
    std::vector<size_t> order;
    order.reserve(points.size());
    for (size_t i = 0; i < points.size(); ++i)
      if (!std::isnan(points[i].X) && !std::isnan(points[i].Y)) order.push_back(i);
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return points[a].X < points[b].X; });
    for (size_t a = 0; a < order.size(); ++a) {
      const pp3& p = points[order[a]];
      // Twice the reach, and never past a coordinate that is not finite.
      for (size_t b = a + 1; b < order.size() && !(points[order[b]].X - p.X >= 0.02); ++b) {
        const double dx = points[order[b]].X - p.X, dy = points[order[b]].Y - p.Y;
        if (dx * dx + dy * dy < 1e-4 || !std::isfinite(dx) || !std::isfinite(dy))
          crowded[order[a]] = crowded[order[b]] = 1;
      }
      if (!std::isfinite(p.X) || !std::isfinite(p.Y)) crowded[order[a]] = 1;
    }
  }
  std::unordered_map<std::pair<double, double>, size_t, decltype(hashOf)> cells(16, hashOf);
  constexpr size_t kNone = static_cast<size_t>(-1);
  std::vector<size_t> before;  // per kept point: the kept point before it in its cell
  before.reserve(points.size());
  for (size_t at = 0; at < points.size(); ++at) {
    const pp3& p = points[at];
    if (!crowded[at]) {
      before.push_back(kNone);
      kept.push_back(p);
      continue;
    }
    const bool comparable = !std::isnan(p.X) && !std::isnan(p.Y);
    bool near = false;
    if (comparable) {
      const double cx = cellOf(p.X), cy = cellOf(p.Y);
      for (int i = -2; i <= 2 && !near; ++i)
        for (int j = -2; j <= 2 && !near; ++j) {
          const auto it = cells.find({cx + i, cy + j});
          if (it == cells.end()) continue;
          for (size_t k = it->second; k != kNone && !near; k = before[k]) {
            const double dx = kept[k].X - p.X, dy = kept[k].Y - p.Y;
            near = dx * dx + dy * dy < 1e-4;
          }
        }
    }
    if (near) continue;
    before.push_back(kNone);
    if (comparable) {
      const auto [it, added] = cells.try_emplace({cellOf(p.X), cellOf(p.Y)}, kept.size());
      if (!added) {
        before.back() = it->second;
        it->second = kept.size();
      }
    }
    kept.push_back(p);
  }
  return kept;
}

PlanLabelWindow ComputePlanLabelWindow(const arofstrM& titles) {
  PlanLabelWindow w;
  size_t m = 0;
  for (const std::string& t : titles) m = std::max(m, t.size());
  if (titles.size() <= 1 || m <= 5) return w;
  const std::string& first = titles[0];
  size_t lead = 0;
  for (; lead < m; ++lead) {
    const bool same = lead < first.size() && std::all_of(titles.begin(), titles.end(), [&](const std::string& t) {
                        return lead < t.size() && t[lead] == first[lead];
                      });
    if (!same) break;
  }
  size_t trail = 0;
  for (; trail < m; ++trail) {
    const bool same = trail < first.size() && std::all_of(titles.begin(), titles.end(), [&](const std::string& t) {
                        return trail < t.size() && t[t.size() - 1 - trail] == first[first.size() - 1 - trail];
                      });
    if (!same) break;
  }
  w.Start = 1 + static_cast<int>(lead);
  w.Suffix = static_cast<int>(trail) - 1;
  if (static_cast<int>(m) - w.Suffix - (w.Start - 1) < 4 && w.Start > 1) --w.Start;
  return w;
}

std::string PlanLabel(const std::string& title, const PlanLabelWindow& w) {
  if (title.size() <= 5) return title;
  const int length = static_cast<int>(title.size());
  const int count = std::min(5, length - w.Start - w.Suffix + 1);
  const int start = std::max(w.Start, 1) - 1;
  // Titles that share everything leave nothing between the common ends:
  // the title's own end is shown then.
  if (count <= 0 || start >= length) return title.substr(title.size() - 5);
  return title.substr(static_cast<size_t>(start), static_cast<size_t>(count));
}

bool PlanSliceLogarithmic(bool topography, bool modelSlice, int mode, int item, int dataKind) {
  if (topography) return false;
  if (modelSlice) {
    const int q = item - 1;
    if (mode == 2) return q > 4 || (q >= 0 && !ParamLinearScale[q]);
    if (item == kPlanItemIntResistivity) return true;
    if (q > 4) return false;
    return q >= 0 && !ParamLinearScale[q];
  }
  if (dataKind < 0 || dataKind > 1) return true;
  return DataKindScale[dataKind] != 1;
}

#include "import/install_imported_data.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "core/acquisition.h"
#include "core/borehole_records.h"
#include "core/globals.h"
#include "core/heap_pages.h"
#include "core/missing_value.h"
#include "core/project_state.h"
#include "core/services.h"
#include "core/station_ops.h"
#include "editors/borehole_file.h"
#include "import/import_hooks.h"

int FindOrAddValue(arofdoubleM& Values, double Value, double Tol) {
  for (size_t i = 0; i < Values.size(); ++i) {
    const double a = Values[i];
    if (std::fabs(a - Value) / (std::max(std::fabs(a), std::fabs(Tol)) + 1e-25) < Tol)
      return static_cast<int>(i);
  }
  Values.push_back(Value);
  return static_cast<int>(Values.size()) - 1;
}

arofintM SortedChannelOrder(const arofdoubleM& Times, const arofdoubleM& Keys, bool UseKeys) {
  const size_t n = Times.size();
  arofintM order(n);
  std::iota(order.begin(), order.end(), 0);
  // Keys are grouped only when there is one per channel; a shorter list cannot
  // say which sweep a channel belongs to.
  bool byKey = false;
  if (UseKeys && Keys.size() == n) {
    arofdoubleM groups;
    std::vector<int> count;
    for (double key : Keys) {
      const int g = FindOrAddValue(groups, key, 0.01);
      if (static_cast<size_t>(g) >= count.size()) count.resize(g + 1, 0);
      if (++count[g] > 1) byKey = true;
    }
  }
  // A stable sort gives the order of repeated neighbour exchanges of strictly
  // greater entries.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    if (byKey) {
      if (Keys[a] != Keys[b]) return Keys[a] < Keys[b];
    }
    return Times[a] < Times[b];
  });
  return order;
}

namespace {

arofdoubleM Permuted(const arofdoubleM& row, const arofintM& order, double fill) {
  arofdoubleM out(order.size(), fill);
  for (size_t m = 0; m < order.size(); ++m)
    if (static_cast<size_t>(order[m]) < row.size()) out[m] = row[order[m]];
  return out;
}

bool IsIdentity(const arofintM& order) {
  for (size_t m = 0; m < order.size(); ++m)
    if (order[m] != static_cast<int>(m)) return false;
  return true;
}

}  // namespace

void ReorderStationChannels(StationData& Station, const arofintM& Order, bool TimeDomainData) {
  const size_t n = Order.size();
  // Channels already in order (every file this program writes): rows of the
  // full length stay as they are instead of being copied value by value.
  const bool identity = IsIdentity(Order);
  if (TimeDomainData) {
    for (ABCDMNOPrecords& rx : Station.Setup.Receivers) {
      if (rx.Gates.size() == n) {
        if (identity) continue;
        const tttk old = rx.Gates;
        for (size_t m = 0; m < n; ++m) rx.Gates[m] = old[Order[m]];
      } else {
        std::stable_sort(rx.Gates.begin(), rx.Gates.end(), [](const tttkrecord& a, const tttkrecord& b) {
          if (a.Sweep != b.Sweep) return a.Sweep < b.Sweep;
          return a.Time < b.Time;
        });
      }
    }
  }
  for (int c = 0; c < 2; ++c) {
    ararofdoubleM& data = Station.Data[c];
    ararofdoubleM& weights = Station.Weights[c];
    ararofdoubleM& calc = Station.Calc[c];
    // Every data row gets a weight row, so that the matrices keep one shape.
    if (weights.size() < data.size()) weights.resize(data.size());
    calc.resize(data.size());
    for (size_t e = 0; e < data.size(); ++e) {
      if (!data[e].empty() && !(identity && data[e].size() == n)) data[e] = Permuted(data[e], Order, MissingValue);
      calc[e].assign(data[e].size(), MissingValue);
      if (!weights[e].empty()) {
        if (!(identity && weights[e].size() == n)) weights[e] = Permuted(weights[e], Order, 1.0);
      } else if (!data[e].empty()) {
        weights[e].assign(n, 1.0);
      }
    }
  }
}

void OrderReceivers(StationData& Station) {
  ABCDMNOParray& rx = Station.Setup.Receivers;
  const size_t rows = std::min(Station.Data[1].size(), rx.size());
  const auto swapRows = [](ararofdoubleM& m, size_t a, size_t b) {
    if (a < m.size() && b < m.size()) std::swap(m[a], m[b]);
  };
  constexpr int kNone = -1;
  int first = kNone;  // the first non-Hz receiver not yet passed by an Hz one
  for (size_t j = 0; j < rows; ++j) {
    if (rx[j].RxType != RxHz) {
      if (first == kNone) first = static_cast<int>(j);
    } else if (first != kNone && static_cast<size_t>(first) < j) {
      const size_t f = static_cast<size_t>(first);
      std::swap(rx[j], rx[f]);
      for (int c = 0; c < 2; ++c) {
        swapRows(Station.Data[c], j, f);
        swapRows(Station.Weights[c], j, f);
      }
      first = kNone;
    }
  }
}

void SetLabelTrimming(const arStationData& Stations) {
  if (Stations.size() < 2) {
    LabelFirstChar = 1;
    LabelTrimChars = 0;
    return;
  }
  size_t longest = 0;
  for (const StationData& s : Stations) longest = std::max(longest, s.Title.size());
  const std::string& first = Stations[0].Title;
  // Shared leading characters.
  size_t p = 0;
  for (; p < longest; ++p) {
    bool same = p < first.size();
    for (size_t i = 1; same && i < Stations.size(); ++i)
      same = p < Stations[i].Title.size() && Stations[i].Title[p] == first[p];
    if (!same) break;
  }
  // Shared trailing characters, counted from the end of each title.
  size_t s = 0;
  for (; s < longest; ++s) {
    bool same = s < first.size();
    const char c = same ? first[first.size() - 1 - s] : '\0';
    for (size_t i = 1; same && i < Stations.size(); ++i) {
      const std::string& t = Stations[i].Title;
      same = s < t.size() && t[t.size() - 1 - s] == c;
    }
    if (!same) break;
  }
  LabelFirstChar = static_cast<int>(p) + 1;
  LabelTrimChars = static_cast<int>(s) - 1;
}

void InstallImportedData(po& P) {
  ProfileData& prof = P.Profile;
  ImportHooks& hooks = CurrentImportHooks();

  if (prof.Currents.size() != prof.Times.size()) prof.Currents.clear();
  // Boreholes belong to the project being replaced; added data keep them.
  if (ReplaceProject) {
    ClearBoreholes(Boreholes);
    BoreholeFileName.clear();
  }
  for (StationData& s : prof.Stations) s.ParamActive.fill(true);
  SetQuantityCaptions(P);
  if (ReplaceProject) {
    for (StationData& s : prof.Stations) {
      s.Setup.Prepared = false;
      s.Z = s.TopDepth;  // the readers leave the elevation in TopDepth
    }
  }
  for (StationData& s : prof.Stations) {
    OrderReceivers(s);
    for (ABCDMNOPrecords& rx : s.Setup.Receivers)
      for (timerecord& sweep : rx.Sweeps)
        if (sweep.Pulse == 0.0) sweep.PulseType = PulseStep;
  }

  SetupLinesAndTimeWindow(!ReplaceProject, P);

  arStationData& st = prof.Stations.vec();
  if (prof.Lines.empty())
    std::stable_sort(st.begin(), st.end(),
                     [](const StationData& a, const StationData& b) { return a.Position < b.Position; });

  size_t receivers = 0;
  for (const StationData& s : st) receivers = std::max(receivers, s.Data[1].size());
  prof.ReceiverAbscissas.resize(receivers, 0.0);

  const arofintM order = SortedChannelOrder(prof.Times, prof.Currents, prof.HasCurrents);
  for (StationData& s : st) ReorderStationChannels(s, order, TimeDomain);
  prof.Times = Permuted(prof.Times, order, 0.0);
  // The keys run parallel to the times whenever there is one per channel.
  if (prof.Currents.size() == order.size()) prof.Currents = Permuted(prof.Currents, order, 0.0);

  for (StationData& s : st) {
    s.AppResData.clear();
    s.AppResCalc.clear();
    for (ABCDMNOPrecords& rx : s.Setup.Receivers) rx.Factor = 1.0;
    ComputeSourceReceiverSizes(s.Setup);
    hooks.RecalcAppRes(s, P);
  }

  prof.ParamFlags.fill(false);
  prof.DataKindPresent.fill(false);
  for (const StationData& s : st) {
    for (int k = 0; k < ParamKindCount; ++k)
      if (s.ParamActive[k]) prof.ParamFlags[k] = true;
    for (int c = 0; c < 2; ++c)
      for (const arofdoubleM& row : s.Data[c])
        for (double v : row)
          if (v != MissingValue) prof.DataKindPresent[c] = true;
  }

  prof.MinAltitude = 1e10;
  prof.MaxAltitude = -1e10;
  for (StationData& s : st) {
    hooks.ComputePseudoDepths(s, P);
    prof.MinAltitude = std::min(prof.MinAltitude, s.Z);
    prof.MaxAltitude = std::max(prof.MaxAltitude, s.Z);
  }
  ReferenceElevation = prof.MaxAltitude;
  for (StationData& s : st) s.TopDepth = prof.MaxAltitude - s.Z;
  prof.ElevationTop = 0.0;
  prof.ElevationRange = prof.MaxAltitude - prof.MinAltitude;

  hooks.DataInstalled();

  DataMadePositive = false;
  if (MenuChecks.SetAbsoluteDataOnLoad) {
    for (StationData& s : st)
      for (arofdoubleM& row : s.Data[1])
        for (double& v : row) v = std::fabs(v);
    DataMadePositive = true;
  }
  for (StationData& s : st) {
    s.DataOrig = s.Data;
    s.WeightsOrig = s.Weights;
    OfferHeapForHugePages();
  }
  SetLabelTrimming(st);
}

namespace {
class Installation : public ImportServices {
 public:
  void InstallImportedData(po& P) override { ::InstallImportedData(P); }
};
}  // namespace

void UseImportInstallation() {
  static Installation installation;
  InstallImport(&installation);
}

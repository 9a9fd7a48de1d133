/*
 * Builds the half-space response tables that turn a station's signal into apparent resistivity. A
 * build walks the master stations in order, opens an AresFilter entry for each set-up not met
 * before and computes its raw curves over a range of resistivities. A second step splines those
 * curves over ln(resistivity) into finer, scaled tables. AppResFilter ties a station to its entry
 * and also drives the search for repeated set-ups, so the numbers must be given out in station
 * order. The working stations are refreshed from the master set last.
 */
#include "forward/app_res_filter.h"

#include <algorithm>
#include <cmath>

#include "core/globals.h"
#include "core/interpolation.h"
#include "core/number_text.h"
#include "core/progress_observer.h"
#include "forward/station_response.h"

namespace {

constexpr int kTableResistivities = 50;

bool SamePoints(const arofcomplexM& a, const arofcomplexM& b) { return a == b; }

// The comparison is exact, so set-ups that differ by a rounding error in one coordinate do not
// share an entry. Sweeps are compared by their number alone.
bool SameSetup(const multireceiver& a, const multireceiver& b) {
  if (a.Mode != b.Mode || a.TxType != b.TxType || a.TxElevation != b.TxElevation ||
      a.RxElevation != b.RxElevation || a.Receivers.size() != b.Receivers.size() ||
      !SamePoints(a.TxGeometry, b.TxGeometry))
    return false;
  for (size_t k = 0; k < a.Receivers.size(); ++k) {
    const ABCDMNOPrecords& ra = a.Receivers[k];
    const ABCDMNOPrecords& rb = b.Receivers[k];
    if (ra.DfDt != rb.DfDt || ra.RxType != rb.RxType || !SamePoints(ra.RxGeometry, rb.RxGeometry) ||
        ra.Sweeps.size() != rb.Sweeps.size())
      return false;
  }
  return true;
}

}  // namespace

// The line and size checks come before the first write, so a line that does not match leaves the
// working stations as they were. An index outside the master set skips just that element.
void RefreshLineCopies(ProfileData& prof) {
  if (prof.Stations.SharesWith(prof.AllStations)) return;
  if (prof.Lines.empty()) {
    if (prof.Stations.size() != prof.AllStations.size()) return;
    for (size_t i = 0; i < prof.Stations.size(); ++i) prof.Stations[i] = prof.AllStations[i];
    return;
  }
  if (prof.CurrentLine < 0 || prof.CurrentLine >= static_cast<int>(prof.Lines.size())) return;
  const arofintM& idx = prof.Lines[prof.CurrentLine].StationIndices;
  if (idx.size() != prof.Stations.size()) return;
  for (size_t i = 0; i < idx.size(); ++i)
    if (idx[i] >= 0 && static_cast<size_t>(idx[i]) < prof.AllStations.size())
      prof.Stations[i] = prof.AllStations[idx[i]];
}

// With Steps 5, {0, 10} becomes 0, 2, 4, 6, 8, 10. An empty list returns early because n - 1 is
// unsigned and would wrap around.
arofdoubleM RefineGrid(const arofdoubleM& Values, int Steps) {
  const size_t n = Values.size();
  if (n == 0 || Steps < 1) return Values;
  arofdoubleM out;
  out.reserve(Steps * (n - 1) + 1);
  for (size_t i = 0; i + 1 < n; ++i)
    for (int j = 0; j < Steps; ++j) out.push_back(Values[i] + (Values[i + 1] - Values[i]) * j / Steps);
  out.push_back(Values[n - 1]);
  return out;
}

void PrepareAppResFilterTables() {
  aresfilter& f = AresFilter;
  arofdoubleM lnRho(f.Resistivities.size());
  for (size_t l = 0; l < lnRho.size(); ++l) lnRho[l] = std::log(f.Resistivities[l]);
  f.LnGrid = RefineGrid(lnRho, 5);
  const size_t entries = f.Responses.size();
  // Entries skipped below keep empty tables, which sends their stations to the late-time formulas.
  f.Tables.assign(entries, {});
  f.Scales.assign(entries, {});
  const size_t nr = lnRho.size();
  for (size_t e = 0; e < entries; ++e) {
    const ararararofdoubleM::value_type& resp = f.Responses[e];
    // The Akima spline needs five points; every resistivity needs its response.
    if (resp.empty() || resp.size() < nr || nr < 5) continue;
    const size_t R = resp[0].size();
    arararofdoubleM& table = f.Tables[e];
    ararofdoubleM& scales = f.Scales[e];
    table.assign(R, {});
    scales.assign(R, {});
    arofdoubleM y(nr), z(nr);
    for (size_t r = 0; r < R; ++r) {
      const size_t C = resp[0][r].size();
      table[r].assign(C, arofdoubleM(f.LnGrid.size(), 0.0));
      scales[r].assign(C, 1.0);
      for (size_t c = 0; c < C; ++c) {
        double sumLn = 0.0;
        int nonZero = 0;
        for (size_t l = 0; l < nr; ++l) {
          // The first resistivity's response sets the table's shape. A value absent at another
          // resistivity counts as 0, and zeros stay out of the mean because they have no
          // logarithm.
          y[l] = r < resp[l].size() && c < resp[l][r].size() ? resp[l][r][c] : 0.0;
          if (y[l] != 0.0) {
            sumLn += std::log(std::fabs(y[l]));
            ++nonZero;
          }
        }
        // The scale is a thousandth of the geometric mean magnitude: 1e-3 and -1e-5 average to
        // 1e-4 and give 1e-7. A channel of zeros takes 1, which avoids dividing by a zero count.
        const double s = nonZero > 0 ? std::exp(sumLn / nonZero) / 1000 : 1.0;
        scales[r][c] = s;
        for (size_t l = 0; l < nr; ++l) z[l] = SignedLog(y[l], s);
        AkimaSpline spline;
        BuildAkimaSpline(lnRho, z, static_cast<int>(nr), spline);
        for (size_t k = 0; k < f.LnGrid.size(); ++k) table[r][c][k] = SplineTableValue(spline, f.LnGrid[k]);
      }
    }
  }
}

// Stations with the same number share a set-up, so the first station of each number stands for its
// group. With set-ups A, A, B, the third station is compared with the first one alone. This relies
// on the earlier stations having their final numbers already.
bool IsNewSetup(int StationIndex, po& P) {
  StationArray& all = P.Profile.AllStations;
  if (StationIndex < 0 || static_cast<size_t>(StationIndex) >= all.size()) return false;
  StationData& station = all[StationIndex];
  arofintM compared;
  for (int i = 0; i < StationIndex; ++i) {
    const int number = all[i].AppResFilter;
    if (std::find(compared.begin(), compared.end(), number) == compared.end()) {
      if (SameSetup(all[i].Setup, station.Setup)) {
        station.AppResFilter = number;
        return false;
      }
    }
    compared.push_back(number);
  }
  return true;
}

void ComputeAppResFilterEntry(StationData& Station, int Entry, bool WaterTable, const po& P) {
  StationData& s = Station;
  if (Entry < 0 || Entry >= static_cast<int>(AresFilter.Responses.size())) return;
  const ParamValues keptParams = s.Params;
  const arofdoubleM keptThickness = s.Thickness;
  const CurveSet keptData = s.Data, keptCalc = s.Calc;
  // With the observed values set to 1, no gap in this station's data can carry over into a table
  // shared with other stations.
  for (int c = 0; c < 2; ++c)
    for (arofdoubleM& row : s.Data[c]) std::fill(row.begin(), row.end(), 1.0);
  // A one-layer station has no first layer to keep: it gets the half-space table.
  const bool water = WaterTable && s.Params[0].size() >= 2 && !s.Thickness.empty();
  const size_t layers = water ? 2 : 1;
  for (arofdoubleM& values : s.Params)
    if (values.size() > layers) values.resize(layers);
  if (s.Thickness.size() > layers - 1) s.Thickness.resize(layers - 1);
  std::fill(s.Params[1].begin(), s.Params[1].end(), 0.0);
  ararararofdoubleM::value_type& responses = AresFilter.Responses[Entry];
  responses.assign(AresFilter.Resistivities.size(), {});
  // A station without enough layers gets one empty response per resistivity, from which an empty
  // table follows.
  if (s.Params[0].size() == layers) {
    for (size_t l = 0; l < AresFilter.Resistivities.size(); ++l) {
      s.Params[0][layers - 1] = AresFilter.Resistivities[l];
      StationForwardResponse(s, false, false, true, P);
      // In the time domain Calc[0] is where the apparent resistivity goes, so the signal is taken
      // from Calc[1].
      responses[l] = TimeDomain ? s.Calc[1] : s.Calc[0];
    }
  }
  s.Params = keptParams;
  s.Thickness = keptThickness;
  s.Data = keptData;
  s.Calc = keptCalc;
}

bool BuildAppResFilter(bool WaterTable, po& P) {
  ProfileData& prof = P.Profile;
  StopRequested = false;
  StoreCurrentLine(P);
  AresFilter.Resistivities.assign(kTableResistivities, 0.0);
  // The values are evenly spaced in the logarithm, seven to a decade: p = 0 gives 0.01, p = 7
  // gives 0.1 and p = 49 gives 1e5.
  for (int p = 0; p < kTableResistivities; ++p)
    AresFilter.Resistivities[p] =
        std::exp(std::log(0.01) + (std::log(1e5) - std::log(0.01)) * p / (kTableResistivities - 1));
  StationArray& all = prof.AllStations;
  for (StationData& s : all) s.AppResFilter = -1;
  AresFilter.Responses.clear();
  ProgressObserver& progress = CurrentProgress();
  bool finished = true;
  const size_t n = all.size();
  for (size_t p = 0; p < n; ++p) {
    progress.Progress(5, "Apparent resistivity filters calculation " +
                             FloatToStrFixed((p + 1) / static_cast<double>(n) * 100, 0, true) + "%");
    if (progress.StopPolled()) {
      finished = false;
      break;
    }
    if (IsNewSetup(static_cast<int>(p), P)) {
      const int e = static_cast<int>(AresFilter.Responses.size());
      // The entry must exist before the call, which returns without computing when Entry lies
      // outside Responses.
      AresFilter.Responses.emplace_back();
      ComputeAppResFilterEntry(all[p], e, WaterTable, P);
      all[p].AppResFilter = 1000 + e;
    }
  }
  // Stations the stopped build did not reach keep the late-time formula.
  for (StationData& s : all)
    if (s.AppResFilter < 1000) s.AppResFilter = 0;
  PrepareAppResFilterTables();
  for (StationData& s : all) s.ResponseValid = false;
  // The working stations are marked here as well, because the refresh below can return without
  // copying anything.
  for (StationData& s : prof.Stations) s.ResponseValid = false;
  RefreshLineCopies(prof);
  return finished;
}

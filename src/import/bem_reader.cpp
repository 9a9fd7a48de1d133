#include "import/bem_reader.h"

#include <algorithm>
#include <cmath>

#include "core/acquisition.h"
#include "core/atomic_file.h"
#include "core/bem_layout.h"
#include "core/field_data_file.h"
#include "core/missing_value.h"
#include "core/services.h"
#include "core/station_ops.h"
#include "import/reader_conventions.h"
#include "import/reader_kit.h"

// Entry 59 once repeated entry 60; like the time table's, it is the
// geometric mean of its neighbours.
const double StandardWindows[74] = {
    1e-5,    1e-5,    1e-5,    1e-5,    1e-5,    1e-5,    1e-5,    1e-5,    1e-5,    1e-5,    2e-5,    2e-5,    2e-5,
    2e-5,    3e-5,    3e-5,    4e-5,    4e-5,    5e-5,    5e-5,    6e-5,    8e-5,    8e-5,    1e-4,    1.1e-4,  1.3e-4,
    1.5e-4,  1.8e-4,  2e-4,    2.3e-4,  2.6e-4,  3.1e-4,  3.5e-4,  4.1e-4,  4.6e-4,  5.4e-4,  6.3e-4,  7.1e-4,  8.3e-4,
    9.6e-4,  0.0011,  0.00127, 0.00146, 0.00169, 0.00194, 0.00225, 0.00258, 0.00298, 0.00344, 0.00397, 0.00457, 0.00527,
    0.00607, 0.00701, 0.00807, 0.00932, 0.01074, 0.01238, 0.01427, 0.01646, 0.01898, 0.02188, 0.02523, 0.02909, 0.03354,
    0.03867, 0.04459, 0.05141, 0.05927, 0.06835, 0.0788,  0.09086, 0.10476, 0.12079};

namespace {

BemLocationsAsker gDefaultAsker;
BemLocationsAsker* gAsker = nullptr;

double Sign(double v) { return v > 0 ? 1.0 : v < 0 ? -1.0 : 0.0; }

// Gates where every record of the sounding reads at least 0.95 of its range
// go from all records; with gate 1, gate 0 goes too.
void DropSaturatedGates(datagx7& records) {
  if (records.empty()) return;
  for (size_t l = records[0].Decay.size(); l-- > 0;) {
    bool all = true;
    for (const gx7& r : records)
      if (r.Selected && !(l < r.Levels.size() && r.Levels[l] >= 0.95)) all = false;
    if (!all) continue;
    for (gx7& r : records) {
      if (!r.Selected) continue;
      const size_t from = l == 1 ? 0 : l;
      if (l < r.Decay.size()) {
        r.Decay.erase(r.Decay.begin() + static_cast<std::ptrdiff_t>(from), r.Decay.begin() + static_cast<std::ptrdiff_t>(l + 1));
        r.Levels.erase(r.Levels.begin() + static_cast<std::ptrdiff_t>(from), r.Levels.begin() + static_cast<std::ptrdiff_t>(l + 1));
      }
    }
    if (l == 1) break;
  }
}

// A saturated reading takes the mean magnitude of the unsaturated readings
// of records with a larger range, or else the range-weighted mean of all.
void RepairSaturatedReadings(datagx7& records) {
  for (gx7& R : records) {
    if (!R.Selected) continue;
    for (size_t m = 0; m < R.Decay.size() && m < R.Levels.size(); ++m) {
      if (!(R.Levels[m] > 0.94)) continue;
      double sum = 0, weights = 0, weighted = 0;
      int count = 0;
      for (const gx7& O : records) {
        if (!O.Selected || m >= O.Decay.size() || m >= O.Levels.size() || O.Decay[m].Im == MissingValue) continue;
        const double v = std::fabs(O.Decay[m].Im);
        if (O.Levels[m] <= 0.94 && O.Range > R.Range) {
          sum += v;
          ++count;
        }
        weights += O.Range * O.Range;
        weighted += v * O.Range * O.Range;
      }
      double& reading = R.Decay[m].Im;
      if (reading == MissingValue) continue;
      if (count > 0)
        reading = Sign(reading) * (sum / count);
      else if (weights > 0)
        reading = Sign(reading) * (weighted / weights);
    }
  }
}

void ReadBemFiles(const ImportRequest& Request, ardatagx7& Soundings) {
  datagx7 records;
  for (const std::string& name : Request.Files) {
    if (LowerExtension(name).find("bem") == std::string::npos) continue;
    gx7 r;
    if (!ReadBemFile(name, r)) throw RefusedFile("the file " + FileNameOnly(name) + " is too short for a decay");
    records.push_back(std::move(r));
  }
  ar3 points;
  for (const gx7& r : records) {
    p3 p;
    p.Name = r.CurveName;
    p.X = r.X;
    p.Y = r.Y;
    points.push_back(p);
  }
  CurrentBemLocationsAsker().Ask(points);
  datagx7 kept;
  for (size_t k = 0; k < records.size() && k < points.size(); ++k) {
    if (!points[k].Selected) continue;
    records[k].X = points[k].X;
    records[k].Y = points[k].Y;
    records[k].SoundingName = points[k].Name;
    kept.push_back(std::move(records[k]));
  }
  Soundings.clear();
  for (gx7& r : kept) {
    stgx7* home = nullptr;
    for (stgx7& s : Soundings) {
      const gx7& f = s.Records[0];
      if (f.X == r.X && f.Y == r.Y && f.TxSideX == r.TxSideX && f.TxSideY == r.TxSideY && f.RxSideX == r.RxSideX &&
          f.RxSideY == r.RxSideY)
        home = &s;
    }
    if (!home) {
      Soundings.emplace_back();
      home = &Soundings.back();
    }
    r.Selected = true;
    home->Records.push_back(std::move(r));
  }
  for (stgx7& s : Soundings) {
    DropSaturatedGates(s.Records);
    RepairSaturatedReadings(s.Records);
  }
}

}  // namespace

void BemLocationsAsker::Ask(ar3&) {}
BemLocationsAsker& CurrentBemLocationsAsker() { return gAsker ? *gAsker : gDefaultAsker; }
void InstallBemLocationsAsker(BemLocationsAsker* Asker) { gAsker = Asker; }

bool ReadBemFile(const std::string& FileName, gx7& Rec) {
  std::string bytes;
  BemHeader h;
  if (!ReadWholeFile(FileName, bytes) || !ReadBemHeader(bytes, h)) return false;
  gx7 r;
  const int g = h.RangeExponent;
  const int timeBase = h.TimeBaseMs;
  const int halfCount = h.HalfCount;
  const double I = h.Current;
  r.Y = h.Y;
  r.X = h.X;
  const double txArea = h.TxArea, rxArea = h.RxArea;
  const double d1 = h.Divisor1, d2 = h.Divisor2;
  // Without a current, a time base or finite places the samples mean nothing.
  if (!(I != 0 && std::isfinite(I)) || timeBase <= 0 || !std::isfinite(r.X) || !std::isfinite(r.Y) ||
      !(txArea >= 0) || !(rxArea >= 0) || !std::isfinite(txArea) || !std::isfinite(rxArea))
    return false;
  const double range = std::pow(10.0, g - 1);
  r.Range = range / I;
  r.Pulse = timeBase / 1000.0;
  r.Mode = std::to_string(timeBase);
  r.Component = 2;
  r.TxSideX = r.TxSideY = std::sqrt(txArea);
  r.RxSideX = r.RxSideY = std::sqrt(rxArea);
  std::string stem = FileNameOnly(FileName);
  if (const size_t dot = stem.rfind('.'); dot != std::string::npos) stem.resize(dot);
  r.CurveName = stem;

  // The samples, as many as the header names and the file holds whole.
  const size_t wanted = halfCount > 0 ? 2 * static_cast<size_t>(halfCount) : 0;
  arofdoubleM A, L;
  for (size_t k = 0; A.size() < wanted && k < BemSampleCount(bytes); ++k) {
    const double s = BemSample(bytes, k);
    A.push_back(std::isfinite(s) ? s / I * 1e6 / d1 / d2 : MissingValue);
    L.push_back(std::isfinite(s) ? std::fabs(s) / range : 0.0);
  }
  const int n = static_cast<int>(A.size());
  const int last = (n - 1) / 2;
  // The second half repeats the first from a point on: take the second half
  // from where the two match best, shifted onto the first.
  const BemSplice joint = FindBemSplice(A);
  ApplyBemSplice(joint, A);
  const bool splice = joint.Join;
  const int spliceStart = joint.Start, spliceIndex = joint.Index;
  for (int k = 0; k <= last && k + 1 < 74 && StandardTimes[static_cast<size_t>(k + 1)] <= r.Pulse; ++k) {
    const int from = splice && k >= spliceIndex ? spliceStart + k : k;
    if (from < 0 || from >= n) break;
    r.Decay.push_back({StandardTimes[static_cast<size_t>(k)], A[static_cast<size_t>(from)]});
    r.Levels.push_back(L[static_cast<size_t>(from)]);
  }
  if (MenuChecks.SetAbsoluteDataOnLoad)
    for (Complex& d : r.Decay)
      if (d.Im != MissingValue) d.Im = std::fabs(d.Im);
  Rec = std::move(r);
  return true;
}

static bool ReadBem(const ImportRequest& Request, po& P, std::string& Message) {
  ReadSession S = BeginRead(P, Request.Replace);
  ProfileData& prof = S.Profile;
  InitTimeRecord(ImportWaveform);
  prof.HasCurrents = true;
  ardatagx7 soundings;
  ReadBemFiles(Request, soundings);
  bool shown = true;
  MergeRepeatedRecords(soundings, shown, true);
  for (const stgx7& s : soundings) {
    std::vector<const gx7*> records;
    bool any = false;
    for (const gx7& r : s.Records)
      if (r.Selected) {
        records.push_back(&r);
        for (const Complex& d : r.Decay) any = any || d.Im != MissingValue;
      }
    if (!any) continue;
    const gx7& first = s.Records[0];
    StationData st = NewStation(1);
    st.Position = static_cast<double>(prof.Stations.size() + 1);
    st.TopDepth = 0;
    st.X = first.X;
    st.Y = first.Y;
    st.Title = first.SoundingName;
    multireceiver& su = st.Setup;
    su.TxType = su.TxTypeSaved = TxLoop;
    su.TxGeometry = CentredRectangle(0, 0, first.TxSideX, first.TxSideY);
    ABCDMNOPrecords& rx = su.Receivers[0];
    rx.DfDt = true;
    double F = 1;
    if (first.TxSideX - 0.1 > first.RxSideX) {
      // A coil smaller than the loop: a point at the centre, per its area.
      rx.RxType = RxHz;
      rx.RxGeometry = {{0, 0}};
      F = first.RxSideX * first.RxSideY;
    } else {
      rx.RxType = RxLoopHz;
      rx.RxGeometry.assign(su.TxGeometry.begin(), su.TxGeometry.end() - 1);
    }
    PutRecords(S, st, 0, records, F, StandardWindows);
    st.Misfit = MissingValue;
    prof.Stations.push_back(std::move(st));
  }
  if (!FinishRead(S, Request.FileName, "BEM decay with a reading", Message)) return false;
  SetProjectInfo(prof.ProjectInfo, 6, "AIE-2");
  return true;
}

bool ImportBem(const ImportRequest& Request, po& P, std::string& Message) {
  return RunReader(Request, Message, [&] { return ReadBem(Request, P, Message); });
}

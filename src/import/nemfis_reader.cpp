// Frequency soundings of the Nemfis instrument: ".nempr" inversion files
// (one profile: two receivers at fixed offsets from a vertical-dipole
// transmitter, several frequencies, one value per station and frequency)
// and coordinate files (".dat") whose records are paired with the stations
// in order.

#include <cmath>

#include "core/array_helpers.h"
#include "core/globals.h"
#include "core/missing_value.h"
#include "core/number_text.h"
#include "core/project_image.h"
#include "core/project_state.h"
#include "import/frequency_conventions.h"
#include "import/frequency_readers.h"
#include "import/reader_conventions.h"
#include "import/reader_kit.h"
#include "core/utm.h"

namespace {

struct Record {
  double x = 0, y = 0, z = 0;
};

// What the read sets beyond the stations: kept until the whole selection
// was read, so that a refused file leaves the program's state as it was.
struct NemfisState {
  int ResponsePart = 0;
  int Normalisation = 2;
  ararofdoubleM NormFactors;
  bool AnyProfile = false;
};

void ReadCoordinates(ReadSession& S, const std::string& File, std::vector<Record>& records) {
  for (const std::string& line : ReadLinesOrRefuse(S, File)) {
    const arofdoubleM v = StrToFloatArray(line, 0);
    if (v.size() >= 2) {
      records.push_back({v[0], v[1], v.size() >= 3 ? v[2] : 0.0});
    } else if (!records.empty()) {
      records.back().z = 0;
    }
  }
}

// One ".nempr" file into the working set (the stations of the file replace
// those of an earlier one).
void ReadProfile(ReadSession& S, const ImportRequest& Request, const std::string& File, double& height,
                 NemfisState& state, arofdoubleM& frequencies) {
  ProfileData& prof = S.Profile;
  const arofstrM lines = ReadLinesOrRefuse(S, File);
  LineCursor cur(lines, File);
  cur.Next();
  cur.Next();
  const double r1 = cur.Numbers(1)[0];
  const double r2 = cur.Numbers(1)[0];
  const arofdoubleM head = cur.Numbers(1);
  const int kind = RoundedInt(head[0], -1);
  if (kind != 0 && kind != 3) cur.Refuse("the kind of data must be 0 or 3");
  const int c = kind == 3 ? 1 : 0;
  state.ResponsePart = head.size() >= 2 ? RoundedInt(head[1]) : 0;
  state.Normalisation = head.size() >= 3 ? RoundedInt(head[2]) : 2;
  const int norm = state.Normalisation;

  if (height == MissingValue) {
    const std::optional<std::string> answer = Request.Prompter().InputText("Set survey height", "", "0");
    // A cancelled box answers with its default text; a height that is no
    // number would give the coils no elevation at all.
    height = StrToFloatOrMissing(answer ? *answer : std::string("0"), true, 0, 0);
    if (height == MissingValue) cur.Refuse("the survey height must be a number");
  }

  // The frequency lines, the positions line and the value block follow.
  const size_t m = cur.Count(cur.Numbers(1)[0], cur.Left() >= 1 ? (cur.Left() - 1) / 2 : 0);
  if (m == 0) cur.Refuse("no frequencies");
  frequencies.assign(m, MissingValue);
  state.NormFactors.assign(2, arofdoubleM(m, 0.0));
  for (size_t k = 0; k < m; ++k) {
    const arofdoubleM f = cur.Numbers(3);
    if (!(f[0] > 0) || !std::isfinite(f[0])) cur.Refuse("a frequency must be a positive number");
    frequencies[m - 1 - k] = f[0];
    state.NormFactors[0][m - 1 - k] = f[1];
    state.NormFactors[1][m - 1 - k] = f[2];
  }
  const arofdoubleM positions = cur.Numbers(1);
  const size_t stations = positions.size();
  CheckGrid(stations, m, S.InputBytes);

  multireceiver su;
  su.Mode = 5;
  su.TxType = su.TxTypeSaved = TxVMD;
  su.TxGeometry = {{0, 0}, {0, 0}};
  su.TxElevation = su.RxElevation = height;
  su.Receivers.resize(2);
  arofdoubleM periods(m);
  for (size_t k = 0; k < m; ++k) periods[k] = 1.0 / frequencies[k];
  for (size_t r = 0; r < 2; ++r) {
    ABCDMNOPrecords& rx = su.Receivers[r];
    rx.RxType = RxHz;
    rx.RxGeometry = {{r == 0 ? r1 : r2, 0}};
    rx.Sweeps.resize(1);
    rx.Times = periods;
  }
  arStationData fresh(stations);
  for (size_t j = 0; j < stations; ++j) {
    StationData& st = fresh[j];
    st.Setup = su;
    SizeFrequencyStation(st, 1, m);
    st.Title = std::to_string(j + 1);
    st.X = positions[j];
    st.Y = 0;
    st.TopDepth = 0;
    for (bool& a : st.ParamActive) a = true;
  }
  const auto block = [&](bool second) {
    for (size_t k = 0; k < m; ++k) {
      const arofdoubleM v = cur.Numbers(stations);
      for (size_t j = 0; j < stations; ++j) {
        StationData& st = fresh[j];
        if (!second && c == 0) {
          st.Data[0][0][k] = v[j];
        } else if (norm == 0) {
          st.Data[1][0][k] = -v[j];
        } else if (norm == 1 || second) {
          st.Data[1][0][k] = v[j];
        }
        st.ComponentUsed[second ? 1 : c] = true;
      }
      prof.DataKindPresent[second ? 1 : 0] = true;
    }
  };
  block(false);
  if (!cur.AtEnd() && cur.Next().find("**") != std::string::npos) block(true);

  // Phases of a station that came in the other sense are turned back.
  for (StationData& st : fresh) {
    arofdoubleM& ph = st.Data[1][0];
    const double mean = MeanValid(ph);
    if (mean == MissingValue) continue;
    for (double& v : ph) {
      if (v == MissingValue) continue;
      if (norm == 1 && mean < -10) v = -v;
      if (norm == 0 && mean < -120) v -= 180;
    }
  }
  prof.Stations.vec() = std::move(fresh);
  state.AnyProfile = true;
}

bool ReadNemfis(const ImportRequest& Request, po& P, std::string& Message) {
  ReadSession S = BeginRead(P, true);
  ProfileData& prof = P.Profile;
  std::vector<Record> records;
  double height = MissingValue;
  NemfisState state;
  arofdoubleM frequencies;
  const arofstrM files = Request.Files.empty() ? arofstrM{Request.FileName} : Request.Files;
  for (const std::string& f : files) {
    const std::string ext = LowerExtension(f);
    if (ext.find("nempr") != std::string::npos)
      ReadProfile(S, Request, f, height, state, frequencies);
    else if (ext.find("dat") != std::string::npos)
      ReadCoordinates(S, f, records);
  }
  if (!state.AnyProfile || prof.Stations.empty()) {
    Message = "no \".nempr\" file with stations among the files chosen";
    return false;
  }
  int zone = UtmZone;
  if (!records.empty() && Request.Prompter().AskYesNo("Convert lat/lon to X/Y?", false)) {
    // One zone for the whole survey: that of its first point.
    zone = LatLonToUtmZone(records[0].y, records[0].x).Zone;
    for (Record& r : records) {
      const UtmPoint u = LatLonToUtmInZone(r.y, r.x, zone);
      r.x = u.Easting;
      r.y = u.Northing;
    }
  }
  for (size_t j = 0; j < records.size() && j < prof.Stations.size(); ++j) {
    StationData& st = prof.Stations[j];
    st.X = records[j].x;
    st.Y = records[j].y;
    st.TopDepth = records[j].z;
    st.Z = records[j].z;
  }
  if (!EndFrequencyRead(S, P, frequencies, Request.FileName, "station", {false, true}, Message)) return false;
  UtmZone = zone;
  ResponsePartMode = state.ResponsePart;
  FemNormalizationMode = state.Normalisation;
  FemNormFactors = state.NormFactors;
  FilterLength = 180;
  return true;
}

}  // namespace

bool ImportNemfis(const ImportRequest& Request, po& P, std::string& Message) {
  return RunReader(Request, Message, [&] { return ReadNemfis(Request, P, Message); });
}

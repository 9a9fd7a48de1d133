#include "import/geonics_tem_reader.h"

#include <cmath>

#include "core/acquisition.h"
#include "core/field_data_file.h"
#include "core/missing_value.h"
#include "core/number_text.h"
#include "core/project_image.h"
#include "core/project_state.h"
#include "import/gx7_reader.h"
#include "import/reader_conventions.h"
#include "import/reader_kit.h"
#include "core/utm.h"
#include "core/text_lines.h"

namespace {


struct FileState {
  double rxArea = 1, txArea = 1, current = 1, pulse = 0;
  double lat = MissingValue, lon = MissingValue, elevation = 0;
};

struct BlockUnits {
  double volts = 1, time = 1;
  bool perSquareMetre = false, perAmpere = false;
};

BlockUnits UnitsOf(const std::string& low) {
  BlockUnits u;
  if (Has(low, "[nv")) u.volts = 0.001;
  if (Has(low, "[uv")) u.volts = 1;
  if (Has(low, "[mv")) u.volts = 1000;
  if (Has(low, "[us")) u.time = 1e-6;
  if (Has(low, "[ns")) u.time = 1e-9;
  if (Has(low, "[ms")) u.time = 0.001;
  u.perSquareMetre = Has(low, "m2");
  u.perAmpere = Has(low, "/a");
  return u;
}

void ApplyKeys(const std::string& low, FileState& f, bool& coincident) {
  if (Has(low, "config")) coincident = Has(low, "coinc");
  const std::string plain = BlankOut(low, ":");
  const arofdoubleM n = StrToFloatArray(plain, 0);
  if (n.empty()) return;
  if (Has(low, "rxarea")) f.rxArea = n[0];
  if (Has(low, "txarea")) f.txArea = n[0];
  if (Has(low, "reptrate")) f.pulse = 1.0 / (4.0 * n[0]);
  if (Has(low, "curr")) f.current = n[0];
  if (Has(low, "rxlat")) f.lat = GeonicsDegrees(n);
  if (Has(low, "rxlong")) f.lon = GeonicsDegrees(n);
  if (Has(low, "elev")) f.elevation = n[0];
}

struct Row {
  double time, value;
};

// The UTM zone of the first station with a position; the later ones of the
// same read stay in it, so that a survey across a zone border keeps one frame.
struct ZoneChoice {
  int zone = 0;
};

void AddStation(ReadSession& S, const std::string& name, const FileState& f, bool coincident,
                const std::vector<Row>& rows, ZoneChoice& zone) {
  ProfileData& prof = S.Profile;
  StationData st = NewStation();
  st.Position = 0;
  st.TopDepth = f.elevation;
  if (f.lat != MissingValue && f.lon != MissingValue) {
    const UtmPoint p = zone.zone == 0 ? LatLonToUtmZone(f.lat, f.lon) : LatLonToUtmInZone(f.lat, f.lon, zone.zone);
    st.X = p.Easting;
    st.Y = p.Northing;
    zone.zone = p.Zone;
  }
  st.Title = FileNameOnly(name);
  ABCDMNOPrecords& rx = st.Setup.Receivers[0];
  timerecord sw;
  InitTimeRecord(sw);
  if (f.pulse > 0 && std::isfinite(f.pulse)) {
    sw.PulseType = PulseFinite;
    sw.Pulse = sw.Pause = f.pulse;
  }
  rx.Sweeps = {sw};
  multireceiver& su = st.Setup;
  const double side = std::sqrt(std::fabs(f.txArea));
  su.TxGeometry = CentredRectangle(0, 0, side, side);
  su.TxType = su.TxTypeSaved = TxLoop;
  rx.DfDt = true;
  if (coincident) {
    rx.RxType = RxLoopHz;
    rx.RxGeometry = su.TxGeometry;
  } else {
    rx.RxType = RxHz;
    rx.RxGeometry = {{0, 0}, {0, 0}};
  }
  prof.Stations.push_back(std::move(st));
  StationData& added = prof.Stations.back();
  for (const Row& r : rows) {
    const int ch = FindOrAddChannel(prof.Times, prof.Currents, r.time, 1, 0.00001);
    if (ch < 0) continue;
    tttkrecord g;
    g.Time = r.time;
    g.Sweep = 0;
    g.Pulse = 1;
    added.Setup.Receivers[0].Gates.push_back(g);
    PutValue(S, added, 1, 0, static_cast<size_t>(ch), r.value);
  }
}

void ReadGeonicsFile(ReadSession& S, const std::string& name, bool& coincident, ZoneChoice& zone) {
  const arofstrM lines = ReadLinesOrRefuse(S, name);
  FileState f;
  size_t i = 0;
  while (i < lines.size()) {
    const std::string low = LowerText(lines[i]);
    if (!(Has(low, "#") && Has(low, "time") && Has(low, "voltage"))) {
      ApplyKeys(low, f, coincident);
      ++i;
      continue;
    }
    const BlockUnits u = UnitsOf(low);
    std::vector<Row> rows;
    size_t j = i + 1;
    for (; j < lines.size(); ++j) {
      const std::string row = LowerText(lines[j]);
      const arofdoubleM n = StrToFloatArray(row, 0);
      if (n.size() >= 3) {
        double v = n[1] * u.volts;
        if (!u.perAmpere) v /= f.current;
        if (!u.perSquareMetre && !coincident) v /= f.rxArea;
        rows.push_back({n[0] * u.time, std::isfinite(v) ? v : MissingValue});
      }
      if (Has(row, "#") || Has(row, "<")) break;
    }
    // A block that runs to the end of its file is a station like the others.
    if (rows.size() > 4) {
      const size_t before = S.Profile.Stations.size();
      AddStation(S, name, f, coincident, rows, zone);
      // Its rows ran to a row that the file's end cut off.
      if (j >= lines.size() && S.Profile.Stations.size() > before) DropIfCutRow(S, S.Profile.Stations.size() - 1, name);
    }
    // The line that ended the block may hold keys or open the next block.
    i = j;
  }
}

}  // namespace

double GeonicsDegrees(const arofdoubleM& n) {
  if (n.empty()) return MissingValue;
  double d = n[0];
  if (n.size() >= 3) d = (n[0] < 0 ? -1.0 : n[0] > 0 ? 1.0 : 0.0) * (std::fabs(n[0]) + n[1] / 60 + n[2] / 3600);
  return d == 0.0 ? MissingValue : d;
}

static bool ReadGeonicsTem(const ImportRequest& Request, po& P, std::string& Message) {
  ReadSession S = BeginRead(P, Request.Replace);
  InitTimeRecord(ImportWaveform);
  P.Profile.HasCurrents = true;
  bool coincident = true;
  ZoneChoice zone;
  for (const std::string& name : Request.Files)
    if (Has(LowerExtension(name), "tem")) ReadGeonicsFile(S, name, coincident, zone);
  if (!FinishRead(S, Request.FileName, "Geonics sounding block", Message)) return false;
  // The project's zone changes only with a read that succeeds.
  if (zone.zone != 0) UtmZone = zone.zone;
  return true;
}

bool ImportGeonicsTem(const ImportRequest& Request, po& P, std::string& Message) {
  return RunReader(Request, Message, [&] { return ReadGeonicsTem(Request, P, Message); });
}

bool ImportGeonics(const ImportRequest& Request, po& P, std::string& Message) {
  if (Has(LowerExtension(Request.FileName), "tem")) return ImportGeonicsTem(Request, P, Message);
  return ImportGx7(Request, P, Message);
}

#include <cmath>

#include "core/acquisition.h"
#include "core/field_data_file.h"
#include "core/missing_value.h"
#include "core/number_text.h"
#include "core/project_state.h"
#include "import/loop_readers.h"
#include "import/reader_conventions.h"
#include "import/reader_kit.h"
#include "core/text_lines.h"

namespace {


// A units text (lower case) that states a voltage: "nv/m^2", "uv/m2/a",
// "mv/a", "volt", or a word that is a volt unit on its own.
bool UnitsAreVoltage(const std::string& units) {
  if (Has(units, "v/m") || Has(units, "v/a") || Has(units, "volt")) return true;
  for (const std::string& w : StrToStrArrayNoEmpty(BlankOut(units, "/^*(),;\t"), 0))
    if (w == "v" || w == "mv" || w == "uv" || w == "nv" || w == "pv" || w == "\xc2\xb5v") return true;
  return false;
}

// A sweep from a line's current, ramp (us) and base frequency (Hz); returns
// the current its values are divided by.
double AddSweep(LineCursor& in, ABCDMNOPrecords& rx, const arofdoubleM& a) {
  if (!(a[2] > 0) || !std::isfinite(a[2])) in.Refuse("a sweep has no base frequency");
  ImportWaveform.Pulse = ImportWaveform.Pause = 1.0 / (4.0 * a[2]);
  ImportWaveform.RampFront = a[1] / 1e6;
  ImportWaveform.PulseType = PulseFinite;
  timerecord sw;
  CopyTimeRecord(ImportWaveform, sw);
  rx.Sweeps.push_back(sw);
  return a[0];
}

// One file, one station; false for a file without an array keyword.
bool ReadInterpexFile(ReadSession& S, const std::string& name) {
  const arofstrM lines = ReadLinesOrRefuse(S, name);
  if (lines.empty()) return false;
  const std::string first = LowerText(lines[0]);
  int kind = -1;
  if (Has(first, "tlhz")) kind = 0;
  if (Has(first, "clhz")) kind = 1;
  if (Has(first, "cohz")) kind = 2;
  if (kind < 0) return false;
  LineCursor in(lines, name);
  const arofdoubleM l1 = in.Numbers(3);
  in.Skip(3);
  ProfileData& prof = S.Profile;
  StationData st = NewStation();
  st.Position = static_cast<double>(prof.Stations.size() + 1);
  st.TopDepth = l1[0];
  st.X = l1[1];
  st.Y = l1[2];
  st.Title = FileNameOnly(name);
  ABCDMNOPrecords& rx = st.Setup.Receivers[0];
  double current = AddSweep(in, rx, in.Numbers(3));
  const arofdoubleM l6 = in.Numbers(4);
  multireceiver& su = st.Setup;
  su.TxGeometry = CentredRectangle(0, 0, l6[0], l6[3]);
  su.TxType = su.TxTypeSaved = TxLoop;
  const std::string units = LowerText(in.Next());
  if (kind == 2) {
    // The coincident loop's values are the field B unless the units line
    // gives them as a voltage (per area or per ampere), which is dB/dt.
    rx.RxGeometry = su.TxGeometry;
    rx.RxType = RxLoopHz;
    rx.DfDt = UnitsAreVoltage(units);
  } else {
    const Complex r = kind == 0 ? Complex{l6[1], l6[2]} : Complex{0, 0};
    rx.RxGeometry = {r, r};
    rx.RxType = RxHz;
    rx.DfDt = true;
  }
  double factor = 1.0;
  if (Has(units, "nv/m")) factor = 0.001;
  if (Has(units, "uv/m")) factor = 1.0;
  if (Has(units, "mv/m")) factor = 1000.0;
  const bool perAmpere = Has(units, "/a");

  prof.Stations.push_back(std::move(st));
  StationData& added = prof.Stations.back();
  ABCDMNOPrecords& arx = added.Setup.Receivers[0];
  while (!in.AtEnd()) {
    const arofdoubleM a = StrToFloatArray(in.Next(), 0);
    if (a.size() >= 4) {
      current = AddSweep(in, arx, a);
    } else if (a.size() == 3) {
      const double t = a[1] / 1000.0;
      const double key = static_cast<double>(arx.Sweeps.size());
      const int c = FindOrAddChannel(prof.Times, prof.Currents, t, key, 0.001);
      if (c < 0) continue;
      tttkrecord g;
      g.Time = t;
      g.Sweep = static_cast<int>(arx.Sweeps.size()) - 1;
      g.Pulse = ImportWaveform.Pulse;
      arx.Gates.push_back(g);
      double v = a[2];
      if (!perAmpere) v /= current;
      if (!std::isfinite(v)) in.Refuse("a sweep's current is 0");
      PutValue(S, added, 1, 0, static_cast<size_t>(c), v * factor);
    }
  }
  // The sweep and gate rows run to the file's end.
  DropIfCutRow(S, prof.Stations.size() - 1, name);
  return true;
}

}  // namespace

static bool ReadInterpex(const ImportRequest& Request, po& P, std::string& Message) {
  ReadSession S = BeginRead(P, Request.Replace);
  InitTimeRecord(ImportWaveform);
  P.Profile.HasCurrents = true;
  for (const std::string& name : Request.Files) ReadInterpexFile(S, name);
  return FinishRead(S, Request.FileName, "Interpex sounding", Message);
}

bool ImportInterpex(const ImportRequest& Request, po& P, std::string& Message) {
  return RunReader(Request, Message, [&] { return ReadInterpex(Request, P, Message); });
}

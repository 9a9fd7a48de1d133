#include <cmath>
#include <numbers>

#include "core/acquisition.h"
#include "core/field_data_file.h"
#include "core/missing_value.h"
#include "core/number_text.h"
#include "core/project_state.h"
#include "core/services.h"
#include "core/station_ops.h"
#include "import/loop_readers.h"
#include "import/reader_conventions.h"
#include "import/reader_kit.h"

namespace {

constexpr double kMu0 = 1.2566370614359173e-06;

struct Source {
  arofcomplexM points;
  int type = TxNone;
  double size = 1.0;  // line length or loop area; 1 for a dipole
};

bool HasSizeLine(int code) {
  return code == 7 || code == 8 || code == 9 || code == 12 || code == 13 || code == 14;
}

Source TransmitterOf(LineCursor& in, int code, Complex p0, const arofdoubleM& sizes) {
  const double l1 = sizes.empty() ? 0.0 : sizes[0];
  const double l2 = sizes.size() > 1 ? sizes[1] : l1;
  Source s;
  switch (code) {
    case 0: return {{p0, {1, 0}}, TxHMD, 1.0};
    case 1: return {{p0, {0, 1}}, TxHMD, 1.0};
    case 3: return {{p0, p0}, TxVMD, 1.0};
    case 4: return {{p0, {1, 0}}, TxHED, 1.0};
    case 5: return {{p0, {0, 1}}, TxHED, 1.0};
    case 7:
    case 14: return {CentredRectangle(p0.Re, p0.Im, l1, l2), TxLoop, l1 * l2};
    case 8: return {{{p0.Re - l1 / 2, p0.Im}, {p0.Re + l1 / 2, p0.Im}}, TxLine, l1};
    case 9: return {{{p0.Re, p0.Im - l1 / 2}, {p0.Re, p0.Im + l1 / 2}}, TxLine, l1};
    case 12:
    case 13:
      MakeCircleLoop(4, p0, s.points, l1);
      s.type = TxLoop;
      s.size = std::numbers::pi * l1 * l1;
      return s;
    default: in.Refuse("unknown transmitter code " + std::to_string(code));
  }
}

// One file, one station; false for a file whose line 2 lacks the two codes.
bool ReadEmmaFile(ReadSession& S, const std::string& name) {
  const arofstrM lines = ReadLinesOrRefuse(S, name);
  LineCursor in(lines, name);
  in.Skip(1);
  const arofdoubleM codes = StrToFloatArray(in.Next(), 0);
  if (codes.size() < 2) return false;
  const int c1 = RoundedInt(codes[0], -1), c2 = RoundedInt(codes[1], -1);
  const arofdoubleM l3 = in.Numbers(6);
  const arofdoubleM sizes = HasSizeLine(c1) ? in.Numbers(1) : arofdoubleM{};
  const Source tx = TransmitterOf(in, c1, {l3[0], l3[1]}, sizes);
  const int kind = RoundedInt(in.Numbers(1)[0]);
  // Each sweep takes one line.
  const double sweepCount = in.Numbers(2)[1];
  const size_t sweeps = in.Count(sweepCount, in.Left());
  if (sweeps == 0) in.Refuse("no sweep");

  ProfileData& prof = S.Profile;
  StationData st = NewStation();
  st.Position = static_cast<double>(prof.Stations.size() + 1);
  st.Title = FileNameOnly(name);
  ABCDMNOPrecords& rx = st.Setup.Receivers[0];
  for (size_t k = 0; k < sweeps; ++k) {
    InitTimeRecord(ImportWaveform);
    ReadWaveformSegments(in.Next());
    timerecord sw;
    CopyTimeRecord(ImportWaveform, sw);
    rx.Sweeps.push_back(sw);
  }
  const double skipCount = in.Numbers(1)[0];
  const size_t skipped = in.Count(skipCount, in.Left() / 2);
  in.Skip(2 * skipped);

  multireceiver& su = st.Setup;
  su.TxGeometry = tx.points;
  if (tx.type != TxLoop) su.TxGeometry.resize(2);
  su.TxType = su.TxTypeSaved = tx.type;
  su.TxElevation = std::fabs(l3[2]);
  su.RxElevation = std::fabs(l3[5]);
  const Complex q0{l3[3], l3[4]};
  if (c1 == 14) {
    rx.RxGeometry = tx.points;
    rx.RxType = RxLoopHz;
  } else {
    switch (c2) {
      case 1: rx.RxGeometry = {q0, {1, 0}}; rx.RxType = RxHxy; break;
      case 2: rx.RxGeometry = {q0, {0, 1}}; rx.RxType = RxHxy; break;
      case 3: rx.RxGeometry = {q0, q0}; rx.RxType = RxHz; break;
      case 4: rx.RxGeometry = {q0, {1, 0}}; rx.RxType = RxExy; break;
      case 5: rx.RxGeometry = {q0, {0, 1}}; rx.RxType = RxExy; break;
      default: in.Refuse("unknown receiver code " + std::to_string(c2));
    }
  }
  rx.DfDt = rx.RxType != RxExy && rx.RxType != RxLineExy;

  prof.Stations.push_back(std::move(st));
  StationData& added = prof.Stations.back();
  ABCDMNOPrecords& arx = added.Setup.Receivers[0];
  while (!in.AtEnd()) {
    const arofdoubleM a = StrToFloatArray(BlankOut(in.Next(), "%"), 0);
    if (a.size() < 4) continue;
    const double t = a[0], v = a[1], e = a[2], key = a[3];
    // Rounded first (half to even, as sweeps are numbered), then counted from 0 in doubles: no int overflow.
    const int sweep = RoundedInt(std::nearbyint(key) - 1, -1);
    // A gate must name one of the station's sweeps.
    if (sweep < 0 || static_cast<size_t>(sweep) >= arx.Sweeps.size()) in.Refuse("a reading names no sweep");
    const int c = FindOrAddChannel(prof.Times, prof.Currents, t, key, 0.001);
    if (c < 0) continue;
    tttkrecord g;
    g.Time = t;
    g.Sweep = sweep;
    g.Pulse = key;
    arx.Gates.push_back(g);
    const size_t ch = static_cast<size_t>(c);
    PutWeight(S, added, 1, 0, ch, ErrorToWeight(true, e, v));
    double value = v;
    if (kind == 4) value = 1e6 * tx.size * kMu0 / (20.0 * t * std::pow(std::numbers::pi * v * t / kMu0, 1.5));
    if (!std::isfinite(value)) value = MissingValue;  // a resistivity that gives no field
    PutValue(S, added, 1, 0, ch, value);
  }
  added.Misfit = MissingValue;
  // The gate rows run to the file's end.
  DropIfCutRow(S, prof.Stations.size() - 1, name);
  return true;
}

}  // namespace

static bool ReadEmma(const ImportRequest& Request, po& P, std::string& Message) {
  ReadSession S = BeginRead(P, Request.Replace);
  P.Profile.HasCurrents = true;
  InitTimeRecord(ImportWaveform);
  for (const std::string& name : Request.Files) ReadEmmaFile(S, name);
  return FinishRead(S, Request.FileName, "Emma sounding", Message);
}

bool ImportEmma(const ImportRequest& Request, po& P, std::string& Message) {
  return RunReader(Request, Message, [&] { return ReadEmma(Request, P, Message); });
}

/*
 * Turns the current line's stations into the text of a ".t2d" file and writes it. DetectT2dSetup
 * reads the first station's geometry and fills a T2dForm, calling T2dSetupChanged to keep type,
 * labels and visibility in step. T2dText then takes the type and the box texts from that form, so
 * edits made in between reach the file; WriteT2d wraps it with progress and the file write. No
 * state is kept here between calls: the form is the link between recognition and export.
 */
#include "exchange/t2d_export.h"

#include <cmath>
#include <numbers>

#include "core/atomic_file.h"
#include "core/missing_value.h"
#include "core/number_text.h"
#include "core/sort_stats.h"
#include "exchange/spreadsheet_report.h"

// Indexed by T2dSetupType, so the order must follow the enum's values.
const char* const T2dSetupNames[6] = {"VMD Z-Z along X",  "VMD Z-Z along Y",      "Central loop",
                                      "Coincident loops", "In-loop along AB/CD", "In-loop along BC/DA"};

namespace {

bool IsVmd(int t) { return t == T2dVmdAlongX || t == T2dVmdAlongY; }
bool IsInLoop(int t) { return t == T2dInLoopAB || t == T2dInLoopBC; }

std::string Fixed(double v, int d) { return FloatToStrFixed(v, d, true); }

double Distance(const Complex& a, const Complex& b) { return std::hypot(a.Re - b.Re, a.Im - b.Im); }

// A node that is not there counts as the origin, so callers need no size check.
Complex NodeOr0(const arofcomplexM& nodes, size_t i) { return i < nodes.size() ? nodes[i] : Complex{0, 0}; }

// Mean of the first four nodes: corners (0,0), (100,0), (100,100), (0,100) give (50,50). The
// divisor stays 4, so a loop with fewer nodes has its centre drawn towards the origin.
Complex LoopCentre(const StationData& st) {
  Complex c{0, 0};
  for (size_t i = 0; i < 4; ++i) {
    const Complex n = NodeOr0(st.Setup.TxGeometry, i);
    c.Re += n.Re / 4;
    c.Im += n.Im / 4;
  }
  return c;
}

const ABCDMNOPrecords* FirstReceiver(const StationData& st) {
  return st.Setup.Receivers.empty() ? nullptr : &st.Setup.Receivers[0];
}

Complex ReceiverCentre(const StationData& st) {
  const ABCDMNOPrecords* rx = FirstReceiver(st);
  if (!rx) return {0, 0};
  if (rx->RxType == RxLoopHz) {
    Complex c{0, 0};
    for (size_t i = 0; i < 4; ++i) {
      const Complex n = NodeOr0(rx->RxGeometry, i);
      c.Re += n.Re / 4;
      c.Im += n.Im / 4;
    }
    return c;
  }
  return NodeOr0(rx->RxGeometry, 0);
}

// Smaller size over larger, whichever loop is the bigger: 2500 and 10000 give 0.25. Without a
// receiver or a positive size the result is 0, which also avoids dividing by zero.
double SizeRatio(const StationData& st) {
  const ABCDMNOPrecords* rx = FirstReceiver(st);
  if (!rx) return 0;
  const double a = rx->RxSize, b = rx->TxSize;
  const double hi = std::max(a, b);
  return hi > 0 ? std::min(a, b) / hi : 0.0;
}

bool HasFirstLoop(const StationData& st, const StationData& first) {
  const arofcomplexM& a = st.Setup.TxGeometry;
  const arofcomplexM& b = first.Setup.TxGeometry;
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].Re != b[i].Re) return false;
  return true;
}

bool HzReceiver(const StationData& st) {
  const ABCDMNOPrecords* rx = FirstReceiver(st);
  return rx && (rx->RxType == RxHz || rx->RxType == RxLoopHz);
}

double Row(const ararofdoubleM& m, size_t j) { return !m.empty() && j < m[0].size() ? m[0][j] : MissingValue; }

// Channels of the first sweep: those whose current key equals the first channel's.
arofintM FirstSweepChannels(const ProfileData& prof) {
  arofintM ch;
  // Without currents every channel is kept. When the current list is shorter than the times,
  // channels past its end are dropped.
  for (size_t j = 0; j < prof.Times.size(); ++j)
    if (!prof.HasCurrents || prof.Currents.empty() ||
        (j < prof.Currents.size() && prof.Currents[j] == prof.Currents[0]))
      ch.push_back(static_cast<int>(j));
  return ch;
}

}  // namespace

// The type is corrected first because labels and visibility follow from it. Label2 belongs to
// Edit1 and Label3 to Edit2; the box texts stay as they are, so a change of type changes what the
// same number means.
void T2dSetupChanged(T2dForm& F, bool TimeDomainData) {
  if (TimeDomainData && IsVmd(F.SetupType)) F.SetupType = T2dCoincidentLoops;
  if (!TimeDomainData && !IsVmd(F.SetupType)) F.SetupType = T2dVmdAlongX;
  if (IsVmd(F.SetupType)) {
    F.PulseShown = false;
    F.HeightShown = true;
    F.Label3 = "Spacing,m";
    F.Label2 = "Height,m";
  } else if (IsInLoop(F.SetupType)) {
    F.PulseShown = true;
    F.HeightShown = true;
    F.Label2 = "AB side,m";
    F.Label3 = "BC side,m";
  } else {
    F.PulseShown = true;
    F.HeightShown = F.SetupType == T2dCentralLoop;
    F.Label2 = "Height,m";
    F.Label3 = "Eff.radius,m";
  }
}

bool ReceiverAtLoopCentre(const arStationData& Stations) {
  if (Stations.empty()) return false;
  return Distance(ReceiverCentre(Stations[0]), LoopCentre(Stations[0])) < 0.1;
}

bool DetectT2dSetup(const arStationData& Stations, bool TimeDomainData, T2dForm& F) {
  if (Stations.empty()) return false;
  const StationData& st = Stations[0];
  const ABCDMNOPrecords* rx = FirstReceiver(st);
  // The domain's default is set before any check, so a form returned with false is still
  // consistent.
  F.SetupType = TimeDomainData ? T2dCoincidentLoops : T2dVmdAlongX;
  T2dSetupChanged(F, TimeDomainData);
  const auto height = [&] {
    F.Edit1 = Fixed((std::fabs(st.Setup.TxElevation) + std::fabs(st.Setup.RxElevation)) / 2, 1);
  };
  // Dereferences rx, so it may be called only after the null check below. Without a sweep Edit3
  // keeps its text.
  const auto pulse = [&] {
    if (!rx->Sweeps.empty()) F.Edit3 = Fixed(rx->Sweeps[0].Pulse, 3);
  };
  if (!rx) return false;
  if (!TimeDomainData) {
    // Only a vertical dipole pair is accepted. Recognition gives the X direction here; along Y has
    // to be chosen in the form.
    if (rx->RxType != RxHz || st.Setup.TxType != TxVMD) return false;
    height();
    F.Edit2 = Fixed(Distance(NodeOr0(rx->RxGeometry, 0), NodeOr0(st.Setup.TxGeometry, 0)), 2);
    return true;
  }
  if (!HzReceiver(st) || st.Setup.TxType != TxLoop) return false;
  const double ratio = SizeRatio(st);
  if (ReceiverAtLoopCentre(Stations)) {
    // Loops of nearly equal size count as coincident: a ratio of 0.95 does, 0.25 gives a central
    // loop.
    F.SetupType = ratio <= 0.9 ? T2dCentralLoop : T2dCoincidentLoops;
    T2dSetupChanged(F, TimeDomainData);
    if (F.SetupType == T2dCentralLoop) height();
    // Radius of the circle with the loop's area: 10000 gives 56.4.
    F.Edit2 = Fixed(std::sqrt(rx->TxSize / std::numbers::pi), 1);
    pulse();
    return true;
  }
  // Largest receiver separation along each axis over all pairs of stations. A dy of 200 against a
  // dx of 10 gives 20, hence BC; 40 against 10 gives 4, hence AB. The small term keeps a line with
  // dx of 0 from dividing by zero, and a single station ends as AB.
  double dx = 0, dy = 0;
  for (size_t a = 0; a < Stations.size(); ++a)
    for (size_t b = a + 1; b < Stations.size(); ++b) {
      const ABCDMNOPrecords* ra = FirstReceiver(Stations[a]);
      const ABCDMNOPrecords* rb = FirstReceiver(Stations[b]);
      if (!ra || !rb) continue;
      const Complex pa = NodeOr0(ra->RxGeometry, 0), pb = NodeOr0(rb->RxGeometry, 0);
      dx = std::max(dx, std::fabs(pa.Re - pb.Re));
      dy = std::max(dy, std::fabs(pa.Im - pb.Im));
    }
  F.SetupType = dy / (dx + 1e-9) > 5 ? T2dInLoopBC : T2dInLoopAB;
  if (ratio <= 0.5) {
    T2dSetupChanged(F, TimeDomainData);
    const arofcomplexM& tx = st.Setup.TxGeometry;
    F.Edit1 = Fixed(Distance(NodeOr0(tx, 0), NodeOr0(tx, 1)), 1);
    F.Edit2 = Fixed(Distance(NodeOr0(tx, 2), NodeOr0(tx, 1)), 1);
    pulse();
  }
  return true;
}

void InLoopOffset(const arStationData& Stations, size_t Station, int SetupType, double& Abscissa, double& RxSize) {
  // Set before the checks, so each early return marks the station as left out.
  Abscissa = MissingValue;
  RxSize = 0;
  if (Stations.empty() || Station >= Stations.size()) return;
  const StationData& st = Stations[Station];
  const ABCDMNOPrecords* rx = FirstReceiver(st);
  if (rx) RxSize = rx->RxSize;
  if (!HasFirstLoop(st, Stations[0]) || !HzReceiver(st)) return;
  const Complex c = ReceiverCentre(st), loop = LoopCentre(Stations[0]);
  Abscissa = SetupType == T2dInLoopBC ? c.Im - loop.Im : c.Re - loop.Re;
}

double T2dMedianOffset(const arStationData& Stations, int SetupType) {
  if (Stations.empty()) return MissingValue;
  arofdoubleM offsets;
  const Complex loop = LoopCentre(Stations[0]);
  for (const StationData& st : Stations) {
    if (!HasFirstLoop(st, Stations[0]) || !HzReceiver(st)) continue;
    const Complex c = ReceiverCentre(st);
    // The axis across the profile, the opposite of the one InLoopOffset takes, with the same
    // stations filtered out.
    offsets.push_back(SetupType == T2dInLoopBC ? c.Re - loop.Re : c.Im - loop.Im);
  }
  return offsets.empty() ? MissingValue : Median(offsets);
}

std::string T2dText(const ProfileData& Profile, bool TimeDomainData, const T2dForm& F, ExportProgress* Progress) {
  const arStationData& stations = Profile.Stations.vec();
  std::string out;
  const int t = F.SetupType;
  // The file's codes differ from the enum's values. Both in-loop types share "6"; the order of the
  // sides written below tells them apart, the side along the profile first.
  out += t == T2dVmdAlongX   ? "0"
         : t == T2dVmdAlongY ? "1"
         : t == T2dCentralLoop ? "5"
         : t == T2dCoincidentLoops ? "4"
                                   : "6";
  out += "\n";
  const double spacing = StrToFloatOrMissing(F.Edit2, true, 0, 0);
  const double firstArea = !stations.empty() && FirstReceiver(stations[0]) ? FirstReceiver(stations[0])->TxSize : 0;
  double factor = 1.0;
  if (IsVmd(t)) {
    out += F.Edit2 + "\n";
  } else if (IsInLoop(t)) {
    const double ab = StrToFloatOrMissing(F.Edit1, true, 0, 0), bc = spacing;
    const std::string median = FloatToStr23(T2dMedianOffset(stations, t));
    out += t == T2dInLoopAB ? Fixed(ab, 2) + " " + Fixed(bc, 2) + " " + median + "\n"
                            : Fixed(bc, 2) + " " + Fixed(ab, 2) + " " + median + "\n";
  } else {
    if (spacing != MissingValue) {
      out += Fixed(spacing * 2, 2) + "\n";
      factor = std::numbers::pi * spacing * spacing;
    } else {
      // Without a radius typed, the first station's loop area stands for it.
      out += FloatToStr23(std::sqrt(firstArea)) + "\n";
      // In both branches factor is the area of the circle whose diameter was just written: an area
      // of 10000 writes 100 and gives about 7854.
      factor = std::numbers::pi * firstArea / 4;
    }
    // Here the loop both transmits and receives, so the factor is a product of two areas, matching
    // the TxSize * RxSize it is divided by per station.
    if (t == T2dCoincidentLoops) factor *= factor;
  }
  if (IsVmd(t) || t == T2dCentralLoop) out += F.Edit1 + "\n";
  const arofintM channels = FirstSweepChannels(Profile);
  if (TimeDomainData) {
    // The station rows below run over the same channels, which keeps values and times in the same
    // columns.
    for (int j : channels) out += FloatToStr23(Profile.Times[j]) + " ";
    out += "\n";
    const ABCDMNOPrecords* rx = stations.empty() ? nullptr : FirstReceiver(stations[0]);
    const double ramp = rx && !rx->Sweeps.empty() ? rx->Sweeps[0].RampFront : 0.0;
    out += F.Edit3 + " " + FloatToStr23(ramp) + (rx && !rx->DfDt ? "  bfield" : "") + "\n";
  } else {
    // Times holds periods in the frequency domain: 0.01 is written as 100.
    for (double T : Profile.Times) out += FloatToStr23(1.0 / T) + " ";
    out += "\n";
  }
  for (size_t s = 0; s < stations.size(); ++s) {
    if (!ExportStep(Progress, s, stations.size())) break;
    const StationData& st = stations[s];
    const ABCDMNOPrecords* rx = FirstReceiver(st);
    double abscissa = st.Position, scale = 1.0;
    if (TimeDomainData && IsInLoop(t)) {
      double rxSize = 0;
      InLoopOffset(stations, s, t, abscissa, rxSize);
      // A left-out station writes nothing, not even its "pos" line.
      if (abscissa == MissingValue) continue;
      scale = 1.0 / rxSize;
    } else if (TimeDomainData) {
      scale = rx ? factor / (rx->TxSize * rx->RxSize) : 1.0;
    }
    out += "pos " + FloatToStr23(abscissa) + " " + FloatToStr23(st.Z) + "\n";
    if (TimeDomainData) {
      out += "dbdt ";
      for (int j : channels) {
        const double v = Row(st.Data[1], static_cast<size_t>(j));
        const double w = v == MissingValue ? MissingValue : v * scale;
        // A zero loop size makes the scale infinite, and the product infinite or not a number;
        // such values are written as "*" like missing ones.
        out += w == MissingValue || !std::isfinite(w) ? std::string("* ") : FloatToStr23(w) + " ";
      }
      out += "\n";
      out += FloatArrayToStr(st.Weights[1].empty() ? arofdoubleM{} : st.Weights[1][0], "dbdt_w ", 3, true) + "\n";
    } else {
      out += FloatArrayToStr(st.Data[0].empty() ? arofdoubleM{} : st.Data[0][0], "mod ", 3, true) + "\n";
      out += FloatArrayToStr(st.Data[1].empty() ? arofdoubleM{} : st.Data[1][0], "pha ", 3, true) + "\n";
    }
  }
  return out;
}

bool WriteT2d(const std::string& FileName, const ProfileData& Profile, bool TimeDomainData, const T2dForm& Form,
              std::string& Written, std::string& Message, ExportProgress* Progress) {
  Written = WithExtension(FileName, ".t2d");
  if (Progress) Progress->Part(0, 80);
  const std::string text = T2dText(Profile, TimeDomainData, Form, Progress);
  // Must come before the write, since a stopped T2dText returns text cut off after some station.
  if (Progress && Progress->Stopped()) {
    Message = ExportStoppedText(Written);
    return false;
  }
  if (Progress) Progress->Part(80, 100);
  return WriteExportFile(Written, text, Message, Progress);
}

#include "import/temfast_reader.h"

#include <array>
#include <cmath>

#include "core/acquisition.h"
#include "core/field_data_file.h"
#include "core/missing_value.h"
#include "core/number_text.h"
#include "core/project_state.h"
#include "core/station_ops.h"
#include "import/reader_conventions.h"
#include "import/reader_kit.h"
#include "core/text_lines.h"

namespace {

struct Gate {
  double centre, width;  // us
};
// The instrument's 48 gates.
constexpr std::array<Gate, 48> kGates = {{
    {4.06, 1},     {5.07, 1},     {6.07, 1},     {7.08, 1},     {8.52, 2},     {10.53, 2},    {12.55, 2},
    {14.56, 2},    {17.44, 4},    {21.46, 4},    {25.49, 4},    {29.5, 4},     {35.28, 8},    {43.3, 8},
    {51.4, 8},     {59.41, 8},    {71.6, 16},    {87.6, 16},    {103.6, 16},   {119.6, 16},   {143.6, 32},
    {175.6, 32},   {207.6, 32},   {239.6, 32},   {285, 64},     {350, 64},     {414, 64},     {478, 64},
    {570, 128},    {699, 128},    {828, 128},    {956, 128},    {1152, 256},   {1408, 256},   {1664, 256},
    {1920, 256},   {2304, 512},   {2816, 512},   {3328, 512},   {3840, 512},   {4608, 1024},  {5632, 1024},
    {6656, 1024},  {7680, 1024},  {9216, 2048},  {11264, 2048}, {13312, 2048}, {15360, 2048},
}};

// Period of time range r (1..9) at 60 Hz mains and otherwise.
constexpr std::array<double, 9> kPeriod60 = {0.00026, 0.00052, 0.001042, 0.00208, 0.00417,
                                             0.00833, 0.025,   0.04167,  0.075};
constexpr std::array<double, 9> kPeriod = {0.0003125, 0.000625, 0.00125, 0.0025, 0.005,
                                           0.01,      0.03,     0.05,    0.09};


// The sounding being read.
struct Sounding {
  StationData st = NewStation();
  int r = -1;
  double ramp = 0.0;
  int mains = 0;
};

// Reads one file's soundings into the session; false when it is no export
// of the instrument. A sounding that the file's end cuts off (an interrupted
// export) is left out and noted: before its readings, or inside its last
// reading line; the soundings before it stay.
bool ReadFile(ReadSession& S, const std::string& name) {
  const arofstrM lines = ReadLinesOrRefuse(S, name);
  if (lines.empty() || !Has(LowerText(lines[0]), "fast")) return false;
  ProfileData& prof = S.Profile;
  size_t i = 1;
  int number = 0;
  std::string title;
  const auto cutShort = [&] {
    NoteLeftOut(FileNameOnly(name) + ": sounding " + std::to_string(number) +
                (title.empty() ? std::string() : " \"" + title + "\"") + " ends before its readings");
    return true;
  };
  while (i < lines.size()) {
    // The next sounding.
    while (i < lines.size() && !Has(LowerText(lines[i]), "#set")) ++i;
    if (i >= lines.size()) break;
    Sounding snd;
    const arofstrM words = StrToStrArrayNoEmpty(BlankOut(lines[i], "\t"), 0);
    snd.st.Title = words.size() > 1 ? words[1] : std::string();
    title = snd.st.Title;
    ++number;
    ++i;
    // Instrument settings up to the loop sizes.
    std::string low;
    for (;; ++i) {
      if (i >= lines.size()) return cutShort();
      low = LowerText(lines[i]);
      if (Has(low, "time-range")) {
        const arofdoubleM n = StrToFloatArray(BlankOut(low, "=\t"), 0);
        if (n.size() >= 5) {
          snd.r = RoundedInt(n[0], -1);
          snd.ramp = n[2];
          snd.mains = RoundedInt(n[4]);
        }
      }
      if (Has(low, "t-loop")) break;
    }
    const arofdoubleM loops = StrToFloatArray(BlankOut(low, "=\t"), 0);
    if (loops.size() < 2) throw RefusedFile(DataFileErrorText(name, "line " + std::to_string(i + 1) + ": the loop sizes are missing"));
    for (++i; i < lines.size() && !Has(LowerText(lines[i]), "locat"); ++i) {
    }
    if (i >= lines.size()) return cutShort();
    const arofdoubleM xyz = StrToFloatArray(BlankOut(lines[i], "=+\t"), 0);
    if (xyz.size() < 2) throw RefusedFile(DataFileErrorText(name, "line " + std::to_string(i + 1) + ": the location has no coordinates"));
    for (++i; i < lines.size() && !Has(LowerText(lines[i]), "channel"); ++i) {
    }
    ++i;
    // The file ends at the table's head: no reading was written.
    if (i >= lines.size()) return cutShort();

    StationData& st = snd.st;
    st.Position = st.X = xyz[0];
    st.Y = xyz[1];
    st.TopDepth = xyz.size() > 2 ? xyz[2] : 0.0;
    multireceiver& su = st.Setup;
    su.TxGeometry = CentredRectangle(0, 0, loops[0], loops[0]);
    su.TxType = su.TxTypeSaved = TxLoop;
    ABCDMNOPrecords& rx = su.Receivers[0];
    rx.RxGeometry = CentredRectangle(0, 0, loops[1], loops[1]);
    rx.RxType = RxLoopHz;
    rx.DfDt = true;
    rx.Sweeps = {TemFastSweep(snd.r, snd.ramp / 1e6, snd.mains)};
    prof.Stations.push_back(std::move(st));
    StationData& added = prof.Stations.back();

    // The channel table: rows of at least four numbers.
    for (; i < lines.size(); ++i) {
      const arofdoubleM n = StrToFloatArray(lines[i], 0);
      if (n.size() < 4) break;
      if (n[2] == 0.0) continue;  // the instrument writes 0 for a gate it did not measure
      const int k = FindOrAppendValue(prof.Times, 0, n[1] / 1e6, 1e-30);
      prof.Currents.resize(prof.Times.size(), 1.0);
      const size_t ch = static_cast<size_t>(k);
      if (n.size() > 4 && std::fabs(n[4] - 99999.99) < 0.01) {
        PutValue(S, added, 1, 0, ch, MissingValue);
        PutWeight(S, added, 1, 0, ch, 1.0);
      } else {
        PutValue(S, added, 1, 0, ch, n[2] * 1e6);
        PutWeight(S, added, 1, 0, ch, ErrorToWeight(true, n[3], n[2]));
      }
    }
    // The table ran to a row that the file's end cut off: its rows stop
    // short of what the instrument wrote.
    if (i >= lines.size()) DropIfCutRow(S, prof.Stations.size() - 1, name);
  }
  return true;
}

}  // namespace

double TemFastGateWidth(double Time) {
  for (const Gate& g : kGates) {
    const double c = g.centre / 1e6;
    if (std::fabs(c - Time) / c < 0.01) return g.width / 1e6;
  }
  return 0.0;
}

timerecord TemFastSweep(int R, double Ramp, int Mains) {
  timerecord sw;
  InitTimeRecord(ImportWaveform);
  if (R < 1 || R > 9) {
    CopyTimeRecord(ImportWaveform, sw);
    return sw;
  }
  sw.PulseType = PulseFinite;
  sw.Unipolar = true;
  sw.RampFront = sw.RampBack = Ramp;
  sw.Pause = 6.4e-5 * std::pow(2.0, R - 1);
  const double period = Mains == 60 ? kPeriod60[R - 1] : kPeriod[R - 1];
  sw.Pulse = period - sw.Pause;
  return sw;
}

static bool ReadTemFast(const ImportRequest& Request, po& P, std::string& Message) {
  ReadSession S = BeginRead(P, true);
  InitTimeRecord(ImportWaveform);
  ProfileData& prof = P.Profile;
  prof.HasCurrents = false;
  for (const std::string& name : Request.Files) ReadFile(S, name);
  if (prof.Stations.empty()) {
    Message = "no complete TEM-FAST48 sounding found";
    return false;
  }
  CompleteChannels(S);
  prof.Currents.clear();
  for (StationData& st : prof.Stations) {
    ABCDMNOPrecords& rx = st.Setup.Receivers[0];
    rx.Gates.clear();
    for (double t : prof.Times) {
      tttkrecord g;
      g.Time = t;
      g.Window = TemFastGateWidth(t);
      g.Sweep = 0;
      g.Pulse = rx.Sweeps[0].Pulse;
      rx.Gates.push_back(g);
    }
  }
  // Soundings repeated at one place are spread along the profile by number.
  bool samePlace = prof.Stations.size() >= 2;
  for (const StationData& st : prof.Stations) samePlace = samePlace && st.Position == prof.Stations[0].Position;
  if (samePlace)
    for (size_t k = 0; k < prof.Stations.size(); ++k) prof.Stations[k].Position = static_cast<double>(k);
  prof.Lines.clear();
  return true;
}

bool ImportTemFast(const ImportRequest& Request, po& P, std::string& Message) {
  return RunReader(Request, Message, [&] { return ReadTemFast(Request, P, Message); });
}

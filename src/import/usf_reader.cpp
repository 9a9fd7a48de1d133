#include "import/usf_reader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

#include "core/acquisition.h"
#include "core/array_helpers.h"
#include "core/decay_smoothing.h"
#include "core/field_data_file.h"
#include "core/missing_value.h"
#include "core/number_text.h"
#include "core/progress_observer.h"
#include "core/project_image.h"
#include "core/project_state.h"
#include "core/sort_stats.h"
#include "core/station_ops.h"
#include "import/reader_conventions.h"
#include "import/reader_kit.h"
#include "core/utm.h"
#include "core/text_lines.h"
#include "core/usf_header.h"

namespace {

UsfProcessingAsker gDefaultAsker;
UsfProcessingAsker* gAsker = nullptr;

constexpr size_t kSlots = 30;
// Slots of the header record (see ApplyHeader).
enum Slot : size_t {
  kAzimuth = 0,
  kLoopX = 1,
  kLoopY = 2,
  kCoilArea = 3,
  kCoilX = 4,
  kCoilY = 5,
  kFrequency = 6,
  kX = 7,
  kY = 8,
  kElevation = 9,
  kUnits = 12,
  kRampTime = 13,
  kCurrent = 14,
  kTimeDelay = 19,
  // The grounded wire's electrodes A (x, y) and B (x, y).
  kElectrodes = 20,
};
using Header = std::array<double, kSlots>;
constexpr size_t kMaxReadings = 200;
// A corner list longer than this is no loop a file can describe.
constexpr double kMaxCorners = 10000;

bool Given(double v) { return v != MissingValue; }

Header EmptyHeader() {
  Header h;
  h.fill(MissingValue);
  return h;
}

enum Kind {
  kFixed = UsfFixedLoop,
  kCentral = UsfCentralLoop,
  kCoincident = UsfCoincidentLoop,
  kGroundedWire = UsfGroundedWire,
  kSegmented = UsfSegmentedLoop
};

// What one import keeps from file to file and sounding to sounding.
struct CallState {
  double dummy = -999.0;
  double shift = 1.0;
  bool instrument = false;  // the file comes from the instrument's exporter
  bool geographic = false;  // the file's positions are longitude and latitude
  bool asked = false;
  UsfProcessing processing = UsfProcessing::Averaging;
  arofdoubleM sweepKeys;
  int zone = 0;
  size_t soundings = 0;  // soundings read so far in the call
};

// What one sounding keeps. Ramp, corners and array kind start afresh with
// every sounding, so that one sounding's loop never leaks into the next.
struct SoundingState {
  Header head = EmptyHeader();
  Header section = EmptyHeader();
  bool perCurrent = false, perArea = false;
  int kind = kFixed;
  arofcomplexM ramp;
  arofcomplexM corners;
};

// Applies one header line to H (and to the import's and the sounding's state);
// true when it is a header line.
bool ApplyHeader(const UsfHeaderLine& u, Header& H, CallState& c, SoundingState& s) {
  if (u.Instrument) c.instrument = true;
  if (u.HasDummy) c.dummy = u.Dummy;
  const auto set = [&H](size_t slot, double v) {
    if (Given(v)) H[slot] = v;
  };
  set(kAzimuth, u.Azimuth);
  set(kLoopX, u.LoopX);
  set(kLoopY, u.LoopY);
  if (u.Electrodes.size() == 4)
    for (size_t k = 0; k < 4; ++k) H[kElectrodes + k] = u.Electrodes[k];
  set(kCoilArea, u.CoilArea);
  set(kCoilX, u.CoilX);
  set(kCoilY, u.CoilY);
  set(kFrequency, u.Frequency);
  set(kX, u.X);
  set(kY, u.Y);
  // The first elevation of a header is the sounding's.
  if (!Given(H[kElevation])) set(kElevation, u.Z);
  if (u.HasUnits) {
    H[kUnits] = u.Units.ToMicrovolts;
    // The unit in force decides both divisions: a sweep in volts per ampere
    // and square metre after one in volts per square metre is not divided by
    // its current again.
    s.perCurrent = u.Units.DivideByCurrent;
    s.perArea = u.Units.DivideByCoilArea;
  }
  if (u.HasRamp) {
    s.ramp = u.Ramp;
    if (!s.ramp.empty()) {
      c.instrument = true;
      // A frequency the file states is the one it was measured with; the
      // ramp's length stands in only when none is given.
      if (!Given(H[kFrequency])) set(kFrequency, u.RampFrequency);
      ImportWaveform.UserShape = s.ramp;
      ImportWaveform.PulseType = PulseUserDefined;
    }
  }
  set(kRampTime, u.RampTime);
  set(kTimeDelay, u.TimeDelay);
  set(kCurrent, u.Current);
  if (Given(u.FieldShift)) c.shift = u.FieldShift;
  if (Given(u.CornerIndex) && u.CornerIndex >= 1 && u.CornerIndex <= static_cast<double>(s.corners.size()))
    s.corners[static_cast<size_t>(u.CornerIndex) - 1] = u.Corner;
  if (Given(u.CornerCount) && u.CornerCount >= 0 && u.CornerCount <= kMaxCorners)
    s.corners.resize(static_cast<size_t>(u.CornerCount), Complex{0, 0});
  return u.Header;
}

// A line naming the geographic positions of EPSG 4326 (longitude, latitude).
bool IsGeographic(const std::string& line, const std::string& low, double dummy) {
  return Has(low, "epsg") && ParseUsfHeaderLine(line, dummy).Epsg == 4326;
}

struct Columns {
  int mask = -1, error = -1, voltage = -1, time = -1, width = -1;
};

Columns ColumnsOf(const std::string& line) {
  Columns c;
  const arofstrM words = StrToStrArray(BlankOut(LowerText(line), ","), 0);
  bool plainTime = false;
  for (size_t k = 0; k < words.size(); ++k) {
    const std::string& w = words[k];
    const int i = static_cast<int>(k);
    if (Has(w, "mask") || Has(w, "quality")) c.mask = i;
    if (Has(w, "error")) c.error = i;
    if (Has(w, "volt")) c.voltage = i;
    // The gate centre "TIME" is the time of a reading; "TIMEOPEN" and
    // "TIMECLOSE" beside it are its window's edges.
    if (Has(w, "time") && !plainTime) {
      c.time = i;
      plainTime = w == "time";
    }
    if (Has(w, "width")) c.width = i;
  }
  return c;
}

// The header in force for a data line: the section's when it names a
// frequency, else the sounding's; coil area, units and ramp time fall back
// to the sounding's.
Header InUse(const SoundingState& s) {
  if (!Given(s.section[kFrequency])) return s.head;
  Header h = s.section;
  for (size_t k : {kCoilArea, kUnits, kRampTime})
    if (!Given(h[k])) h[k] = s.head[k];
  return h;
}

double PulseLength(const Header& h) {
  const double f = h[kFrequency];
  return Given(f) && f > 0 && std::isfinite(f) ? 1.0 / (4.0 * f) : 0.0;
}

// The readings of one station, channel by channel.
struct Readings {
  std::vector<arofdoubleM> values;  // per channel, at most kMaxReadings kept
  arofdoubleM errorWeights;         // per channel; MissingValue without an error column
  void Grow(size_t ch) {
    if (values.size() <= ch) {
      values.resize(ch + 1);
      errorWeights.resize(ch + 1, MissingValue);
    }
  }
};

// Builds the station's transmitter and receiver from the sounding header;
// false when the sounding describes no transmitter.
bool BuildSetup(StationData& st, const SoundingState& s, const CallState& c) {
  const Header& h = s.head;
  const double sx = h[kLoopX], sy = h[kLoopY];
  multireceiver& su = st.Setup;
  ABCDMNOPrecords& rx = su.Receivers[0];
  rx.DfDt = true;
  if (s.kind == kGroundedWire) {
    // A grounded wire between its two electrodes, the receiver at the origin.
    if (!Given(h[kElectrodes])) return false;
    su.TxType = su.TxTypeSaved = TxLine;
    su.TxGeometry = {{h[kElectrodes], h[kElectrodes + 1]}, {h[kElectrodes + 2], h[kElectrodes + 3]}};
    rx.RxType = RxHz;
    rx.RxGeometry = {{0, 0}, {0, 0}};
    return true;
  }
  if (s.kind == kSegmented ? s.corners.size() < 3 : !(Given(sx) && Given(sy))) return false;
  arofcomplexM T = CentredRectangle(0, 0, Given(sx) ? sx : 0, Given(sy) ? sy : 0);
  Complex R{0, 0};
  const bool located = Given(h[kX]) && Given(h[kY]);
  if (s.kind == kFixed && c.instrument && located)
    for (Complex& p : T) p = {p.Re + h[kX], p.Im + h[kY]};
  if ((s.kind == kFixed || s.kind == kSegmented) && Given(h[kCoilX]) && Given(h[kCoilY])) {
    R = {R.Re + h[kCoilX], R.Im + h[kCoilY]};
    const double far = std::hypot(R.Re - T[0].Re, R.Im - T[0].Im);
    if (c.instrument && located && (s.kind == kFixed || far > 10000)) R = {R.Re + h[kX], R.Im + h[kY]};
  }
  su.TxGeometry = s.kind == kSegmented ? s.corners : T;
  su.TxType = su.TxTypeSaved = TxLoop;
  if (s.kind == kCoincident) {
    rx.RxType = RxLoopHz;
    rx.RxGeometry = T;
  } else {
    rx.RxType = RxHz;
    rx.RxGeometry = {R, R};
  }
  return true;
}

void Stack(ReadSession& S, StationData& st, Readings& r, CallState& c) {
  const ProfileData& prof = S.Profile;
  if (r.values.empty()) return;
  // The rows reach the station's last channel before any is looked at.
  PutValue(S, st, 1, 0, r.values.size() - 1, MissingValue);
  bool noError = true;
  size_t largest = 0;
  for (size_t ch = 0; ch < r.values.size(); ++ch) {
    if (Given(r.errorWeights[ch]) && r.errorWeights[ch] != 1.0) noError = false;
    largest = std::max(largest, r.values[ch].size());
  }
  if (c.instrument && largest > 2 && c.soundings == 0 && !c.asked) {
    c.processing = CurrentUsfProcessingAsker().Ask();
    c.asked = true;
  }
  const bool deep = c.processing != UsfProcessing::Averaging && largest > 2;
  for (size_t ch = 0; ch < r.values.size(); ++ch)
    if (Given(r.errorWeights[ch])) PutWeight(S, st, 1, 0, ch, r.errorWeights[ch]);
  if (deep) {
    for (size_t ch = 0; ch < r.values.size(); ++ch)
      if (!r.values[ch].empty()) AddValueIfNew(c.sweepKeys, prof.Currents[ch], 1e-10);
    // One run of the decay smoothing over the readings gathered; each point
    // it returns goes to the channels Accept takes at its time.
    const auto smooth = [&](const std::function<bool(size_t)>& Take, bool sortByTime,
                            const std::function<bool(size_t, double)>& Accept, bool firstOnly) {
      struct Reading {
        double time, value;
        int number;
      };
      std::vector<Reading> gathered;
      for (size_t ch = 0; ch < r.values.size(); ++ch)
        if (Take(ch))
          for (size_t j = 0; j < r.values[ch].size(); ++j)
            gathered.push_back({prof.Times[ch], r.values[ch][j], static_cast<int>(j)});
      if (gathered.empty()) return;
      if (sortByTime)
        std::stable_sort(gathered.begin(), gathered.end(),
                         [](const Reading& x, const Reading& y) { return x.time < y.time; });
      arofdoubleM values, times;
      arofintM numbers;
      for (const Reading& g : gathered) {
        values.push_back(g.value);
        times.push_back(g.time);
        numbers.push_back(g.number);
      }
      const arofcomplexM points = PrepareDecay(values, times, numbers, nullptr, 0.5);
      CurrentProgress().Progress(5, "Station " + std::to_string(prof.Stations.size()) + " processed");
      for (const Complex& p : points)
        for (size_t ch = 0; ch < r.values.size(); ++ch)
          if (!r.values[ch].empty() && prof.Times[ch] == p.Re && Accept(ch, p.Re)) {
            PutValue(S, st, 1, 0, ch, p.Im);
            if (firstOnly) break;
          }
    };
    if (c.processing == UsfProcessing::Deep) {
      for (double k : c.sweepKeys) {
        const auto ofKey = [&](size_t ch) { return !r.values[ch].empty() && prof.Currents[ch] == k; };
        smooth(ofKey, true, [&](size_t ch, double) { return prof.Currents[ch] == k; }, true);
      }
    } else {
      smooth([&](size_t ch) { return !r.values[ch].empty(); }, false, [](size_t, double) { return true; }, false);
    }
    for (size_t ch = 0; ch < r.values.size(); ++ch) {
      if (r.values[ch].size() <= 1) {
        if (r.values[ch].size() == 1 && st.Data[1][0][ch] == MissingValue) PutValue(S, st, 1, 0, ch, r.values[ch][0]);
        continue;
      }
      double rel = 0;
      StackReadings(r.values[ch], rel);
      PutWeight(S, st, 1, 0, ch, ErrorToWeight(false, rel, st.Data[1][0][ch]));
    }
    return;
  }
  for (size_t ch = 0; ch < r.values.size(); ++ch) {
    const arofdoubleM& v = r.values[ch];
    if (v.empty()) continue;
    if (v.size() == 1) {
      PutValue(S, st, 1, 0, ch, v[0]);
      continue;
    }
    double rel = 0;
    const double stacked = StackReadings(v, rel);
    PutValue(S, st, 1, 0, ch, stacked);
    if (noError) PutWeight(S, st, 1, 0, ch, ErrorToWeight(false, rel, stacked));
  }
}

// Reads the soundings of one file.
void ReadUsfFile(ReadSession& S, const std::string& name, CallState& c) {
  ProfileData& prof = S.Profile;
  const arofstrM lines = ReadLinesOrRefuse(S, name);
  c.instrument = false;
  c.geographic = false;
  size_t i = 0;
  bool preamble = false;
  for (; i < lines.size(); ++i) {
    const std::string low = LowerText(lines[i]);
    if (Has(low, "walktemimporter") || Has(low, "temcompany")) c.instrument = true;
    if (IsGeographic(lines[i], low, c.dummy)) c.geographic = true;
    if (Has(low, "soundings")) {
      preamble = true;
      ++i;
      break;
    }
  }
  if (!preamble) return;
  // The line that ended a sounding opens the next scan: an array line there
  // starts the next sounding at once.
  while (i < lines.size()) {
    SoundingState s;
    // The array header, up to and including the array line.
    bool found = false;
    for (; i < lines.size(); ++i) {
      const std::string& line = lines[i];
      const std::string low = LowerText(line);
      if (IsGeographic(line, low, c.dummy)) c.geographic = true;
      const bool header = Has(line, "/");
      if (!header && !Has(low, "array")) continue;
      const UsfHeaderLine u = ParseUsfHeaderLine(line, c.dummy);
      if (header) ApplyHeader(u, s.head, c, s);
      if (u.ArrayLine) {
        // A line that names no layout keeps the one the sounding starts with.
        if (u.ArrayKind >= 0) s.kind = u.ArrayKind;
        found = true;
        ++i;
        break;
      }
    }
    if (!found) return;
    InitTimeRecord(ImportWaveform);
    StationData st = NewStation();
    st.Title.clear();
    // The sounding header, up to the column line.
    Columns cols;
    bool columns = false;
    for (; i < lines.size(); ++i) {
      const std::string& line = lines[i];
      const std::string low = LowerText(line);
      if (Has(low, "time") && Has(low, "voltage")) {
        cols = ColumnsOf(line);
        columns = true;
        ++i;
        break;
      }
      const UsfHeaderLine u = ParseUsfHeaderLine(line, c.dummy);
      if (Has(line, "/")) ApplyHeader(u, s.head, c, s);
      if ((u.SoundingName || u.GroupName) && !u.NameWords.empty()) st.Title = u.NameWords.back();
    }
    // A sounding cut off before its rows has no readings and makes no station.
    if (!columns) return;

    Header& h = s.head;
    if (c.geographic && Given(h[kX]) && Given(h[kY])) {
      // Longitude and latitude become the easting and northing of one zone.
      const double lon = h[kX], lat = h[kY];
      if (std::fabs(lat) <= 90 && std::fabs(lon) <= 360) {
        const UtmPoint p = c.zone == 0 ? LatLonToUtmZone(lat, lon) : LatLonToUtmInZone(lat, lon, c.zone);
        c.zone = p.Zone;
        h[kX] = p.Easting;
        h[kY] = p.Northing;
      } else {
        h[kX] = h[kY] = MissingValue;
      }
    }
    const bool built = BuildSetup(st, s, c);
    if (Given(h[kRampTime])) ImportWaveform.RampFront = h[kRampTime];
    if (PulseLength(h) > 0) {
      ImportWaveform.Pulse = ImportWaveform.Pause = PulseLength(h);
      if (ImportWaveform.PulseType == PulseStep) ImportWaveform.PulseType = PulseFinite;
    }
    if (c.instrument && s.ramp.size() > 4) {
      ImportWaveform.UserShape = s.ramp;
      ImportWaveform.PulseType = PulseUserDefined;
    }
    st.Position = Given(h[kX]) ? h[kX] : static_cast<double>(prof.Stations.size());
    st.TopDepth = Given(h[kElevation]) ? h[kElevation] : 0.0;
    const bool located = Given(h[kX]) && Given(h[kY]);
    st.X = located ? h[kX] : 0.0;
    st.Y = located ? h[kY] : 0.0;
    if (st.Title.empty()) st.Title = FileNameOnly(name);

    // The rows, with the header blocks between them.
    Readings r;
    ABCDMNOPrecords& rx = st.Setup.Receivers[0];
    for (; i < lines.size(); ++i) {
      const std::string& line = lines[i];
      {
        const std::string low = LowerText(line);
        if (Has(low, "array") || Has(low, "sounding_number")) break;
      }
      // Commas and brackets are blanks here too, so comma-separated rows read
      // like blank-separated ones.
      const UsfHeaderLine u = ParseUsfHeaderLine(line, c.dummy);
      const bool header = ApplyHeader(u, s.section, c, s);
      if (header || Has(line, "/")) continue;
      const arofdoubleM& a = u.Numbers;
      if (a.size() < 3 || !built) continue;
      const auto column = [&a](int k) { return k >= 0 && static_cast<size_t>(k) < a.size() ? a[k] : MissingValue; };
      if (cols.mask >= 0 && column(cols.mask) == 0) continue;
      bool mismatch = false;
      for (size_t k : {kAzimuth, kLoopX, kLoopY, kCoilX, kCoilY})
        if (Given(s.section[k]) && s.section[k] != s.head[k]) mismatch = true;
      if (mismatch) continue;
      const Header H = InUse(s);
      double t = column(cols.time);
      const double volts = column(cols.voltage);
      if (!Given(t) || !Given(volts)) continue;
      if (Given(H[kTimeDelay])) t += H[kTimeDelay];
      if (!(t > 0) || H[kCurrent] == 0) continue;
      const double pulse = PulseLength(H);
      if (rx.Sweeps.empty() || std::fabs(pulse - ImportWaveform.Pulse) > 1e-10) {
        ImportWaveform.Pulse = ImportWaveform.Pause = pulse;
        if (pulse > 0 && ImportWaveform.PulseType == PulseStep) ImportWaveform.PulseType = PulseFinite;
        ImportWaveform.RampFront = Given(H[kRampTime]) ? H[kRampTime] : 0.0;
        const bool known = std::any_of(rx.Sweeps.begin(), rx.Sweeps.end(),
                                       [pulse](const timerecord& w) { return w.Pulse == pulse; });
        if (!known) {
          timerecord w;
          CopyTimeRecord(ImportWaveform, w);
          rx.Sweeps.push_back(w);
        }
      }
      size_t sweep = 0;
      for (size_t k = 0; k < rx.Sweeps.size(); ++k)
        if (rx.Sweeps[k].Pulse == pulse) sweep = k;
      const int found = FindOrAddChannel(prof.Times, prof.Currents, t, static_cast<double>(sweep + 1), 0.001);
      if (found < 0) continue;
      const size_t ch = static_cast<size_t>(found);
      CheckGrid(prof.Stations.size() + 1, ch + 1, S.InputBytes);
      r.Grow(ch);
      arofdoubleM& kept = r.values[ch];
      if (kept.empty()) {
        tttkrecord g;
        g.Time = t;
        g.Sweep = static_cast<int>(sweep);
        g.Pulse = ImportWaveform.Pulse;
        g.Window = cols.width >= 0 && Given(column(cols.width)) ? column(cols.width) : 0.0;
        rx.Gates.push_back(g);
      }
      if (cols.error >= 0 && Given(column(cols.error))) r.errorWeights[ch] = ErrorToWeight(false, column(cols.error), volts);
      double v = volts * (Given(H[kUnits]) ? H[kUnits] : 1.0) * c.shift;
      // A divisor the file does not give divides nothing.
      if (s.perCurrent && Given(H[kCurrent])) v /= H[kCurrent];
      if (s.perArea && s.kind != kCoincident && Given(H[kCoilArea]) && H[kCoilArea] != 0) v /= H[kCoilArea];
      if (!std::isfinite(v)) continue;
      if (kept.size() < kMaxReadings)
        kept.push_back(v);
      else
        kept.back() = v;
    }
    const bool anyReading = std::any_of(r.values.begin(), r.values.end(), [](const arofdoubleM& v) { return !v.empty(); });
    if (built && anyReading) {
      prof.Stations.push_back(std::move(st));
      StationData& added = prof.Stations.back();
      Stack(S, added, r, c);
      ++c.soundings;
      // Its rows (and the section headers between them) ran to a line that
      // the file's end cut off, one that would not have opened the next
      // sounding.
      const std::string cutLow = LowerText(S.CutLine);
      if (i >= lines.size() && S.LastFileCut && !Has(cutLow, "array") && !Has(cutLow, "sounding_number"))
        DropCutStation(S, prof.Stations.size() - 1, name);
    }
  }
}

}  // namespace

UsfProcessing UsfProcessingAsker::Ask() { return UsfProcessing::Averaging; }

UsfProcessingAsker& CurrentUsfProcessingAsker() { return gAsker ? *gAsker : gDefaultAsker; }

void InstallUsfProcessingAsker(UsfProcessingAsker* Asker) { gAsker = Asker; }

double StackReadings(const arofdoubleM& Values, double& RelError) {
  if (Values.size() < 3) {
    RelError = 1.0;
    return MeanValid(Values);
  }
  const double m = TrimmedMean(Values, 0.3);
  double sum = 0;
  for (double v : Values) sum += (v - m) * (v - m);
  const double n = static_cast<double>(Values.size());
  RelError = m == 0 ? 0.0 : std::sqrt(sum / n) / std::sqrt(n) / std::fabs(m) * 100.0;
  return m;
}

static bool ReadUsf(const ImportRequest& Request, po& P, std::string& Message) {
  ReadSession S = BeginRead(P, true);
  P.Profile.HasCurrents = true;
  CallState c;
  InitTimeRecord(ImportWaveform);
  for (const std::string& name : Request.Files) ReadUsfFile(S, name, c);
  if (!FinishRead(S, Request.FileName, "USF sounding", Message)) return false;
  if (c.zone != 0) UtmZone = c.zone;
  return true;
}

bool ImportUsf(const ImportRequest& Request, po& P, std::string& Message) {
  return RunReader(Request, Message, [&] { return ReadUsf(Request, P, Message); });
}

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/atomic_file.h"
#include "core/number_text.h"
#include "core/text_encoding.h"
#include "core/text_lines.h"
#include "corrector/raw_readers.h"
#include "maps/utm.h"

namespace corrector {
namespace {


// Numbers (in order) and all words of a line whose separators were made blanks.
struct LineWords {
  arofstrM words;
  arofdoubleM numbers;
};

LineWords SplitWords(const std::string& text) {
  LineWords w;
  w.words = StrToStrArrayNoEmpty(text, 0);
  for (const std::string& word : w.words) {
    double v = 0;
    if (ParseNumber(word, v)) w.numbers.push_back(v);
  }
  return w;
}

std::string Blanked(std::string s, const char* chars) {
  for (char& ch : s)
    for (const char* c = chars; *c; ++c)
      if (ch == *c) ch = ' ';
  return s;
}

// Header values of one file; they persist from block to block.
struct UsfHeader {
  double loopX = MissingValue, loopY = MissingValue, coilSize = MissingValue;
  double x = MissingValue, y = MissingValue, z = MissingValue;
  double coilX = MissingValue, coilY = MissingValue;
  double frequency = MissingValue, points = MissingValue, ramp = MissingValue;
  double timeDelay = MissingValue, current = MissingValue, fieldShift = MissingValue;
  int array = ArrayFixed;
  int epsg = 0;  // 4326: "location" holds longitude and latitude
  std::string name;
  bool haveName = false;
};

// Units of the values, from "voltage_units"; they stay until the next unit line.
struct UsfUnits {
  double factor = 1e6;
  bool perArea = false;
  bool perAmpere = false;
};

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

void ParseVoltageUnits(const std::string& unit, UsfUnits& u) {
  if (unit == "mv/m2" || unit == "mv/am2" || unit == "mv/a")
    u.factor = 1000;
  else if (unit == "uv/m2" || unit == "uv/am2" || unit == "uv/a")
    u.factor = 1;
  else if (unit == "nv/m2" || unit == "nv/am2" || unit == "nv/a")
    u.factor = 0.001;
  else
    u.factor = 1e6;  // volts, and any unit not listed
  // Each unit line decides both flags: a later file in other units must not
  // keep dividing by the current or the area of an earlier one.
  u.perArea = EndsWith(unit, "/m2") && !EndsWith(unit, "/am2");
  u.perAmpere = EndsWith(unit, "/a") || EndsWith(unit, "/amp");
}

void ParseUsfHeaderLine(const std::string& raw, double& dummy, UsfHeader& h, UsfUnits& units) {
  const std::string line = Blanked(LowerText(raw), ":,()");
  const LineWords w = SplitWords(line);
  const arofdoubleM& n = w.numbers;
  auto ok = [&](size_t i) { return i < n.size() && n[i] != dummy; };
  auto take = [&](double& target, size_t i) {
    if (ok(i)) target = n[i];
  };
  if (Has(line, "dummy") && !n.empty()) dummy = n[0];
  if (Has(line, "loop_size") || Has(line, "tx_electrode")) {
    take(h.loopX, 0);
    take(h.loopY, 1);
  }
  if (Has(line, "coil_size")) take(h.coilSize, 0);
  if (Has(line, "location") && n.size() >= 2) {
    if (!Has(line, "coil")) {
      take(h.x, 0);
      take(h.y, 1);
      take(h.z, 2);
    } else {
      take(h.coilX, 0);
      take(h.coilY, 1);
      if (h.z == MissingValue) take(h.z, 2);
    }
  }
  if (Has(line, "frequency")) take(h.frequency, 0);
  if (Has(line, "tx_ramp")) {
    const size_t pairs = n.size() / 2;
    if (pairs > 11) {
      // Walk back from the end of the waveform to the start of the last
      // turn-on: that stretch is the pulse.
      size_t collected = 0;
      double lastTime = 0;
      for (size_t p = pairs; p-- > 0;) {
        ++collected;
        lastTime = n[2 * p];
        if (n[2 * p + 1] == 0.0 && collected > 2) break;
      }
      if (collected > 4 && lastTime != 0) h.frequency = 1.0 / (4 * std::fabs(lastTime));
    }
  }
  if (Has(line, "points")) take(h.points, 0);
  if (Has(line, "voltage_units")) {
    for (size_t i = 0; i + 1 < w.words.size(); ++i)
      if (Has(w.words[i], "voltage_units")) {
        ParseVoltageUnits(w.words[i + 1], units);
        break;
      }
  }
  if (Has(line, "ramp_time") && !Has(line, "ramp_time_on")) take(h.ramp, 0);
  if (Has(line, "time_delay")) take(h.timeDelay, 0);
  if (Has(line, "current")) take(h.current, 0);
  if (Has(line, "field_shift_factor")) take(h.fieldShift, 0);
  if (Has(line, "sounding_name")) {
    std::string name;
    bool after = false;
    for (const std::string& word : w.words) {
      if (after) name += word + " ";
      if (Has(word, "sounding_name")) after = true;
    }
    h.name = name;
    h.haveName = true;
  }
  if (Has(line, "epsg") && !n.empty()) h.epsg = RoundClampedToInt32(n[0]);
  if (Has(line, "array")) {
    if (Has(line, "fixed"))
      h.array = ArrayFixed;
    else if (Has(line, "central"))
      h.array = ArrayCentral;
    else if (Has(line, "coincident"))
      h.array = ArrayCoincident;
  }
}

bool IsTitleLine(const std::string& low) {
  return Has(low, "time") && (Has(low, "voltage") || Has(low, "vx") || Has(low, "vy") || Has(low, "vz"));
}

// Reads one file's blocks; false when the file holds no "soundings" line.
bool ReadOneUsf(const std::string& path, const arofstrM& lines, double& dummy, int& lastArray, int& zone,
                arofdatarec& out) {
  bool isUsf = false;
  for (const std::string& l : lines)
    if (Has(LowerText(l), "soundings")) {
      isUsf = true;
      break;
    }
  if (!isUsf) return false;
  UsfHeader h;
  UsfUnits units;
  const std::string fileName = BareFileName(path);
  int recordInFile = 0;
  double previousPulse = 0;
  size_t i = 0;
  while (i < lines.size()) {
    const std::string low = LowerText(lines[i]);
    ++i;
    if (Has(low, "/")) {
      ParseUsfHeaderLine(lines[i - 1], dummy, h, units);
      continue;
    }
    if (!IsTitleLine(low)) continue;
    // Column titles: the gate time is the column called "time" (gate open and
    // close times often stand beside it), else the last one naming a time.
    const arofstrM titles = StrToStrArrayNoEmpty(Blanked(low, ","), 0);
    int timeCol = -1, valueCol = -1, component = CompZ;
    for (size_t c = 0; c < titles.size(); ++c) {
      if (Has(titles[c], "time") && (timeCol < 0 || titles[timeCol] != "time")) timeCol = static_cast<int>(c);
      if (Has(titles[c], "volt") || Has(titles[c], "vz")) {
        valueCol = static_cast<int>(c);
        component = CompZ;
      } else if (Has(titles[c], "vx")) {
        valueCol = static_cast<int>(c);
        component = CompX;
      } else if (Has(titles[c], "vy")) {
        valueCol = static_cast<int>(c);
        component = CompY;
      }
    }
    const bool makeRecord = h.current != 0.0;
    datarec r;
    if (makeRecord) {
      ++recordInFile;
      if (h.x != MissingValue && h.y != MissingValue) {
        r.X = h.x;
        r.Y = h.y;
      } else if (h.coilX != MissingValue && h.coilY != MissingValue) {
        r.X = h.coilX;
        r.Y = h.coilY;
      }
      if (h.epsg == 4326 && h.x != MissingValue && h.y != MissingValue) {
        // Geographic positions become UTM metres (the grouping and the
        // distances along the line need metres), all in the first point's zone.
        if (zone == 0) zone = LatLonToUtmZone(h.y, h.x).Zone;
        const UtmPoint p = LatLonToUtmInZone(h.y, h.x, zone);
        r.X = p.Easting;
        r.Y = p.Northing;
      }
      r.Z = h.z != MissingValue ? h.z : 0.0;
      r.RxArea = h.coilSize != MissingValue ? h.coilSize : 1.0;
      r.Current = h.current;
      r.Ramp = h.ramp != MissingValue ? h.ramp : 0.0;
      r.Pulse = h.frequency != MissingValue && h.frequency > 0 ? 1.0 / h.frequency / 4 : previousPulse;
      previousPulse = r.Pulse;
      const bool coilKnown = h.coilX != MissingValue && h.coilY != MissingValue;
      const double ox = h.array == ArrayFixed && coilKnown ? h.coilX : 0.0;
      const double oy = h.array == ArrayFixed && coilKnown ? h.coilY : 0.0;
      r.Geometry = LoopGeometry(h.loopX != MissingValue ? h.loopX : 0.0, h.loopY != MissingValue ? h.loopY : 0.0,
                                h.array == ArrayCoincident ? 2.0 : 3.0, ox, oy);
      r.Component = component;
      r.FileName = fileName;
      r.Name = h.haveName ? h.name : fileName + std::to_string(recordInFile);
    }
    // Data lines up to a "/" line (used up with them), the "points" count or the end.
    const int limit = h.points != MissingValue && h.points > 0 ? static_cast<int>(std::min(h.points, 1e9)) : -1;
    int read = 0;
    while (i < lines.size()) {
      const std::string data = lines[i];
      ++i;
      ++read;
      if (Has(data, "/")) break;
      if (makeRecord && timeCol >= 0 && valueCol >= 0) {
        const arofdoubleM nums = SplitWords(Blanked(data, ",")).numbers;
        if (static_cast<int>(nums.size()) > std::max(timeCol, valueCol) && nums[timeCol] != dummy &&
            nums[valueCol] != dummy) {
          double t = nums[timeCol];
          if (h.timeDelay != MissingValue) t += h.timeDelay;
          double v = nums[valueCol] * units.factor;
          if (h.fieldShift != MissingValue) v *= h.fieldShift;
          // Values per square metre are made per ampere, values per ampere per
          // square metre of the receiver; a current that is not known divides nothing.
          if (units.perArea && !units.perAmpere && h.current != MissingValue) v /= h.current;
          if (units.perAmpere && !units.perArea && h.array != ArrayCoincident) v /= r.RxArea;
          if (t != MissingValue && v != MissingValue && std::isfinite(v) && t >= 0) r.Samples.push_back({t, v});
        }
      }
      if (limit > 0 && read >= limit) break;
    }
    if (makeRecord) out.push_back(std::move(r));
  }
  lastArray = h.array;
  return true;
}

}  // namespace

bool ReadUsfFiles(const arofstrM& paths, arofdatarec& alre, int& ImportArrayType, std::string* message,
                  int* utmZone) {
  arofdatarec records;
  double dummy = -999;
  int lastArray = -1, zone = 0;
  bool anyUsf = false;
  for (const std::string& path : paths) {
    std::string bytes, why;
    if (!ReadWholeFile(path, bytes, &why)) {
      if (message) *message = "Cannot read the file\n" + path;
      return false;
    }
    const arofstrM lines = SplitTextLines(DecodeEightBitText(bytes));
    if (ReadOneUsf(path, lines, dummy, lastArray, zone, records)) anyUsf = true;
  }
  if (!anyUsf && !paths.empty()) {
    if (message) *message = "No USF soundings in\n" + paths.front();
    return false;
  }
  alre = std::move(records);
  if (utmZone && zone != 0) *utmZone = zone;
  if (lastArray >= 0) ImportArrayType = lastArray == ArrayFixed ? 2 : lastArray == ArrayCentral ? 1 : 0;
  return true;
}

}  // namespace corrector

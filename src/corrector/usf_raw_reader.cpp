#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/atomic_file.h"
#include "core/number_text.h"
#include "core/text_encoding.h"
#include "core/text_lines.h"
#include "core/usf_header.h"
#include "corrector/raw_readers.h"
#include "core/utm.h"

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
  double epsg = MissingValue;  // 4326: "location" holds longitude and latitude
  std::string name;
  bool haveName = false;
  // Units of the values, from "voltage_units"; they stay until the next unit line.
  UsfVoltageUnit units;
};

void ApplyUsfHeaderLine(const std::string& raw, double& dummy, UsfHeader& h) {
  const UsfHeaderLine u = ParseUsfHeaderLine(raw, dummy);
  const auto set = [](double& target, double v) {
    if (v != MissingValue) target = v;
  };
  if (u.HasDummy) dummy = u.Dummy;
  set(h.loopX, u.LoopX);
  set(h.loopY, u.LoopY);
  set(h.coilSize, u.CoilArea);
  set(h.x, u.X);
  set(h.y, u.Y);
  set(h.z, u.Z);
  set(h.coilX, u.CoilX);
  set(h.coilY, u.CoilY);
  // The coil's height stands in for the station's only when none is known.
  if (h.z == MissingValue) set(h.z, u.CoilZ);
  set(h.frequency, u.Frequency);
  // The pulse of the transmitter's waveform decides over a stated frequency.
  set(h.frequency, u.RampFrequency);
  set(h.points, u.Points);
  // Each unit line decides both divisions: a later file in other units must
  // not keep dividing by the current or the area of an earlier one.
  if (u.HasUnits) h.units = u.Units;
  set(h.ramp, u.RampTime);
  set(h.timeDelay, u.TimeDelay);
  set(h.current, u.Current);
  set(h.fieldShift, u.FieldShift);
  if (u.SoundingName) {
    h.name.clear();
    for (const std::string& word : u.NameWords) h.name += word + " ";
    h.haveName = true;
  }
  set(h.epsg, u.Epsg);
  if (u.ArrayKind == UsfFixedLoop) h.array = ArrayFixed;
  if (u.ArrayKind == UsfCentralLoop) h.array = ArrayCentral;
  if (u.ArrayKind == UsfCoincidentLoop) h.array = ArrayCoincident;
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
  const std::string fileName = BareFileName(path);
  int recordInFile = 0;
  double previousPulse = 0;
  size_t i = 0;
  while (i < lines.size()) {
    const std::string low = LowerText(lines[i]);
    ++i;
    if (Has(low, "/")) {
      ApplyUsfHeaderLine(lines[i - 1], dummy, h);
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
          double v = nums[valueCol] * h.units.ToMicrovolts;
          if (h.fieldShift != MissingValue) v *= h.fieldShift;
          // Values per square metre are made per ampere, values per ampere per
          // square metre of the receiver; a current that is not known divides nothing.
          if (h.units.DivideByCurrent && h.current != MissingValue) v /= h.current;
          if (h.units.DivideByCoilArea && h.array != ArrayCoincident) v /= r.RxArea;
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

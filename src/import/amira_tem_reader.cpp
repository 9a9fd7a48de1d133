/*
 * Turns a text file of transient electromagnetic soundings, a free-form header followed by a table
 * with one row per reading, into the stations of a profile. Header words fill a HeaderState and
 * preset the user's settings; the settings are then confirmed, and the scale factors are taken
 * from the confirmed values. Each table row next becomes a receiver of the current station, opens
 * a new station or is merged into an earlier reading. A last pass turns noise into weights and
 * drops stations without a value, and a fixed loop is checked against the station positions. The
 * settings and the installed asker are shared by successive imports, whereas the header state
 * lives for one file.
 */
#include "import/amira_tem_reader.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <optional>

#include "core/acquisition.h"
#include "core/missing_value.h"
#include "core/number_text.h"
#include "core/project_image.h"
#include "core/project_state.h"
#include "core/station_ops.h"
#include "import/reader_conventions.h"
#include "import/reader_kit.h"
#include "core/text_lines.h"

// The item index is what the settings store in ComboBox1, and kDataFactors is read with the same
// index, so both lists must keep the same order and length.
const char* const AmiraDataUnits[6] = {"femta", "pico", "nano", "micro", "milli", "unit"};
// Item indices of ComboBox2, parallel to kTimeDivisors.
const char* const AmiraTimeUnits[4] = {"nSec", "uSec", "mSec", "Sec"};
// Item indices of ComboBox3, in the order of the enum Components.
const char* const AmiraComponents[5] = {"All components", "XYZ component", "X component", "Y component",
                                        "Z component"};
// Item indices of ComboBox4, in the order of the enum Repeats.
const char* const AmiraRepeats[3] = {"as new channel", "remove", "average"};

namespace {

// Marks a column, line or receiver that was not found. It is the largest size_t, so it must be
// tested before it is used as an index or added to.
constexpr size_t kNone = static_cast<size_t>(-1);
// Factors that bring data to micro units: 2 milli becomes 2000, 5 nano becomes 0.005.
constexpr double kDataFactors[6] = {1e-9, 1e-6, 1e-3, 1, 1000, 1e6};
// Divisors that bring times to seconds: 5 mSec is 5 / 1000 = 0.005 s.
constexpr double kTimeDivisors[4] = {1e9, 1e6, 1000, 1};
// More loop vertices than this are no loop a header can describe.
constexpr double kMaxVertices = 10000;

enum Components { kAll = 0, kXyz = 1, kOnlyX = 2, kOnlyY = 3, kOnlyZ = 4 };
enum Repeats { kAsNew = 0, kRemove = 1, kAverage = 2 };

// Stands in when no asker is installed; its Ask accepts the settings unchanged.
AmiraSettingsAsker gDefaultAsker;
AmiraSettingsAsker* gAsker = nullptr;

// A missing value is known by exact equality, so this test must come before any scaling: a missing
// value once divided by something would pass as data.
bool Given(double v) { return v != MissingValue; }

// Keeps the digits, points and minus signs of the whole token, wherever they stand, so
// "current::5" gives 5 and the vertex key "lv1x" gives 1. Digits within a key therefore count as
// part of the number.
double TokenNumber(const std::string& t) {
  std::string digits;
  for (char c : t)
    if (c == '-' || c == '.' || (c >= '0' && c <= '9')) digits += c;
  return StrToFloatOrMissing(digits, true, 0, 0);
}

// A header line's tokens: ',' and '=' blanked, and a key followed by ':'
// and blanks joined to its value by colons ("current: 5" -> "current::5").
std::string PrepareHeader(const std::string& line) {
  std::string out;
  for (char c : LowerText(line)) {
    if (c == ',' || c == '=') c = ' ';
    // The test looks at what was already written, so a whole run of blanks after a colon turns
    // into colons, and so does an '=' or ',' there, which was blanked just before. Without this
    // the later split would part the key from its value.
    if (c == ' ' && !out.empty() && out.back() == ':') c = ':';
    out += c;
  }
  return out;
}

// What the header says, with defaults for what it leaves out. The table rows write into it too: a
// current, receiver area or loop side given in a column replaces the header's value and stays in
// force for later rows that give none.
struct HeaderState {
  int configuration = 1;  // 0 coincident, 1 in-loop/moving/dipole, 2 fixed loop
  bool dipole = false;
  double sep = 0, across = 0, vertical = 0;
  bool dbdt = true;
  double current = 1, turns = 1, rxArea = 1, txArea = 1;
  double sideX = MissingValue, sideY = MissingValue;
  // In the time unit of the file, unlike freqPulse, which is in seconds.
  double onTime = MissingValue, offTime = MissingValue;
  double freqPulse = 0;
  double turnOn = 0, turnOff = 0;
  bool halfSine = false;
  // Only its sign is used: negative means that no time unit was recognised. The divisor itself
  // comes from ComboBox2, which the user may change.
  double timeFactor = -1;
  bool perM4 = false, unitsSeen = false;
  // Both stay in the file's time unit until the settings are confirmed. Windows count only if
  // there are as many as times.
  arofdoubleM times, windows;
  arofcomplexM vertices, defaultLoop;
  bool manualLoop = false;  // the header names a default_loop.tx
  int zone = 0;
  bool downhole = false;  // the receiver goes down a borehole
};

// Also notes that the header named a unit, which keeps the units column from being consulted.
void DataUnit(Tamfrm& d, HeaderState& h, int unit) {
  d.ComboBox1 = unit;
  h.unitsSeen = true;
}

// The units of a "units" token of the header: every test made, a later
// match overriding an earlier one.
void ApplyUnits(const std::string& t, Tamfrm& d, HeaderState& h) {
  // CheckBox1 divides the data by the current. An "a" in the token, as in "(uv/a)", means the
  // values are per ampere already.
  d.CheckBox1 = !Has(t, "a");
  // Values per square metre are already divided by the receiver area, so that division is switched
  // off. With "m4" the transmitter area was divided out as well, and perM4 later multiplies it
  // back.
  if (Has(t, "m2") || Has(t, "m4")) d.CheckBox3 = false;
  if (Has(t, "m4")) h.perM4 = true;
  if (Has(t, "(ft")) {
    DataUnit(d, h, 0);
    h.dbdt = false;
  }
  // A tesla unit means the field itself and clears dbdt, unless the token goes on with "/t". So
  // "(nt/a)" selects nano, field data and no division by current.
  if (Has(t, "(pv") || Has(t, "(pt")) {
    DataUnit(d, h, 1);
    if (Has(t, "(pt") && !Has(t, "pt/t")) h.dbdt = false;
  }
  if (Has(t, "(nv") || Has(t, "(nt")) {
    DataUnit(d, h, 2);
    if (Has(t, "(nt") && !Has(t, "nt/t")) h.dbdt = false;
  }
  if (Has(t, "(uv") || Has(t, "(ut")) DataUnit(d, h, 3);
  if (Has(t, "(mv") || Has(t, "(mt")) DataUnit(d, h, 4);
  if (Has(t, "(v") || Has(t, "(t")) DataUnit(d, h, 5);
  if (Has(t, "ppmhp")) DataUnit(d, h, 3);
}

// The units of a units column's first value, when the header named none.
void ApplyColumnUnits(const std::string& t, Tamfrm& d, HeaderState& h) {
  d.CheckBox1 = !Has(t, "a");
  if (Has(t, "m2") || Has(t, "m4")) d.CheckBox3 = false;
  if (Has(t, "m4")) h.perM4 = true;
  // These tests have no opening bracket to anchor them, so the order matters: "nv" also contains
  // "v", and the bare "v" or "t" may be tried only after the prefixed units have failed.
  if (Has(t, "ft")) {
    d.ComboBox1 = 0;
    h.dbdt = false;
  } else if (Has(t, "pv") || Has(t, "pt")) {
    d.ComboBox1 = 1;
    if (Has(t, "pt")) h.dbdt = false;
  } else if (Has(t, "nv") || Has(t, "nt")) {
    d.ComboBox1 = 2;
  } else if (Has(t, "uv") || Has(t, "ut")) {
    d.ComboBox1 = 3;
  } else if (Has(t, "mv") || Has(t, "mt")) {
    d.ComboBox1 = 4;
  } else if (Has(t, "v") || Has(t, "t")) {
    d.ComboBox1 = 5;
  }
  if (Has(t, "ppmhp")) d.ComboBox1 = 3;
}

// Reads the transmitter loop from the default_loop.tx beside the data file. Lines with fewer than
// two numbers are passed over, and a missing or unreadable file leaves the loop as it was.
void ReadDefaultLoop(const std::string& dataFile, HeaderState& h) {
  const std::filesystem::path path = std::filesystem::path(dataFile).parent_path() / "default_loop.tx";
  arofstrM lines;
  if (!std::filesystem::exists(path) || !ReadTextFileLines(path.string(), lines)) return;
  arofcomplexM loop;
  for (const std::string& l : lines) {
    const arofdoubleM n = StrToFloatArray(l, 0);
    if (n.size() >= 2) loop.push_back({n[0], n[1]});
  }
  h.defaultLoop.clear();
  // Four points at least are needed. The loop is stored closed, its first vertex repeated at the
  // end, so users of defaultLoop must not close it again.
  if (loop.size() > 3) {
    loop.push_back(loop.front());
    h.defaultLoop = loop;
  }
}

// Tests each token of the line against the whole list of keys, since one line can carry several
// settings. A later match overrides an earlier one, both within a line and between lines, and a
// few keys depend on lines read before: separations need the dipole setting and end times need the
// start times.
void ApplyHeaderLine(const std::string& raw, const std::string& dataFile, Tamfrm& d, HeaderState& h,
                     ProfileData& prof) {
  const std::string low = LowerText(raw);
  const std::string line = PrepareHeader(raw);
  const arofstrM tokens = StrToStrArray(line, 0);
  // The line's numbers, read once however many of its words ask for them
  // (a line of thousands of "times" words must not be read thousands of times).
  std::optional<arofdoubleM> numbers;
  const auto lineNumbers = [&]() -> const arofdoubleM& {
    // The colons that PrepareHeader put between key and value are blanked again, so that the first
    // number stands apart from its key.
    if (!numbers) numbers = StrToFloatArray(BlankOut(line, ":"), 0);
    return *numbers;
  };
  const bool vertexLine = Has(low, "lv") && (Has(low, "x") || Has(low, "y"));
  for (const std::string& t : tokens) {
    const double n = TokenNumber(t);
    if (Has(t, "config")) {
      // Both names mean a moving transmitter and receiver pair. The dipole flag is what makes the
      // separations further down count.
      if (Has(t, "slingram") || Has(t, "airborn")) {
        h.configuration = 1;
        h.dipole = true;
      }
      if (Has(t, "coinc")) h.configuration = 0;
      if (Has(t, "in_loop") || Has(t, "inloop") || Has(t, "moving_loop")) h.configuration = 1;
      if (Has(t, "fixed_loop") || Has(t, "fixedloop")) h.configuration = 2;
      if (Has(t, "downhole") || Has(t, "down_hole") || Has(t, "borehole") || Has(t, "dhem")) h.downhole = true;
      // With a coincident loop the receiver is the transmitter loop itself, so no division by
      // receiver area is preset.
      d.CheckBox3 = h.configuration != 0;
    }
    // "timeswi" and "timesend" contain "times" as well and have their own meaning below.
    if (Has(t, "times") && !Has(t, "timeswi") && !Has(t, "timesend")) {
      static const struct {
        const char* unit;
        double factor;
        int item;
      } kUnits[] = {{"(ns", 1e9, 0}, {"(ms", 1000, 2}, {"(us", 1e6, 1}, {"(s", 1, 3}};
      for (const auto& u : kUnits)
        if (Has(t, u.unit)) {
          h.timeFactor = u.factor;
          d.ComboBox2 = u.item;
          break;
        }
      h.times = lineNumbers();
    }
    // The times read so far are gate starts; they become gate centres, and the windows become half
    // widths. A gate from 1 to 3 gets the time (1 + 3) / 2 = 2 and the window |2 - 3| = 1.
    if (Has(t, "timesend") && !h.times.empty()) {
      const arofdoubleM& ends = lineNumbers();
      h.windows = h.times;
      if (ends.size() == h.times.size())
        for (size_t k = 0; k < ends.size(); ++k) {
          h.times[k] = (h.times[k] + ends[k]) / 2;
          h.windows[k] = std::fabs(h.times[k] - ends[k]);
        }
    }
    if (Has(t, "times") && Has(t, "timeswi")) h.windows = lineNumbers();
    if (Has(t, "current") && Given(n)) h.current = n;
    if (Has(t, "hsin")) h.halfSine = true;
    if (h.dipole && Given(n)) {
      // "asep:" contains "sep:", so without the exclusion an across separation would overwrite the
      // in-line one.
      if (Has(t, "sep:") && !Has(t, "asep") && !Has(t, "vsep"))
        h.sep = n;
      else if (Has(t, "asep:"))
        h.across = n;
      else if (Has(t, "vsep:"))
        h.vertical = n;
    }
    // A quarter of the period in seconds, used for both pulse and pause: 25 Hz gives 1 / 25 / 4 =
    // 0.01 s. Zero is kept out because it would divide by zero.
    if (Has(t, "freq") && Given(n) && n != 0) h.freqPulse = 1 / n / 4;
    if (Has(t, "ontime")) h.onTime = n;
    if (Has(t, "offtime")) h.offTime = n;
    if (Has(t, "gps_zone") && Given(n)) h.zone = RoundedInt(n);
    if (Has(t, "lside")) h.sideX = n;
    if (Has(t, "receiver") || Has(t, "instrument")) SetProjectInfo(prof.ProjectInfo, 6, t);
    if (Has(t, "contractor")) SetProjectInfo(prof.ProjectInfo, 0, t);
    if (Has(t, "client")) SetProjectInfo(prof.ProjectInfo, 1, t);
    if (Has(t, "project")) SetProjectInfo(prof.ProjectInfo, 3, t);
    if (Has(t, "bfield") && Has(t, "yes")) h.dbdt = false;
    if (Has(t, "lsidea")) h.sideY = n;
    if (Has(t, "loopside")) h.sideX = h.sideY = n;
    if (Has(t, "rxarea") && !Has(t, "normrxarea") && Given(n)) h.rxArea = std::fabs(n);
    if (Has(t, "txarea") && !Has(t, "normtxarea") && Given(n)) h.txArea = std::fabs(n);
    if (Has(t, "txturn") && Given(n)) h.turns = n;
    if (Has(t, "turnon") && Given(n)) h.turnOn = n;
    if (Has(t, "turnoff") && Given(n)) h.turnOff = n;
    if (vertexLine && Has(t, "lv")) {
      // A vertex token such as "lv1x::100" splits into "lv1x" and "100": vertex number 1,
      // coordinate x, value 100.
      const arofstrM parts = StrToStrArray(BlankOut(t, "=:"), 0);
      const double k = parts.empty() ? MissingValue : std::nearbyint(TokenNumber(parts[0]));
      // The number comes from the file and sizes the array, so it is bounded before the resize.
      // Vertices count from 1.
      if (parts.size() >= 2 && Given(k) && k >= 1 && k <= kMaxVertices) {
        const size_t i = static_cast<size_t>(k) - 1;
        // x and y of a vertex arrive in separate tokens and in whatever order, so missing vertices
        // are created at 0, 0 and filled one coordinate at a time.
        if (h.vertices.size() <= i) h.vertices.resize(i + 1, Complex{0, 0});
        const double v = StrToFloatOrMissing(parts[1], true, 0, 0);
        if (Has(parts[0], "x")) h.vertices[i].Re = v;
        if (Has(parts[0], "y")) h.vertices[i].Im = v;
      }
    }
    if (Has(t, "units")) ApplyUnits(t, d, h);
  }
  if (Has(low, "manual") && Has(low, "default_loop")) {
    h.manualLoop = true;
    ReadDefaultLoop(dataFile, h);
  }
}

// Expects lower-case text.
bool IsColumnLine(const std::string& low) { return Has(low, "ch1") && Has(low, "ch2"); }

// Position of each role among the column names; kNone where the table has no such column.
struct ColumnRoles {
  size_t station = kNone, noise = kNone, stacks = kNone, line = kNone, east = kNone, north = kNone,
         elevation = kNone, level = kNone, first = kNone, component = kNone, txHeight = kNone, radar = kNone,
         distance = kNone, frequency = kNone, turnOff = kNone, rxArea = kNone, zone = kNone, side = kNone,
         current = kNone, onTime = kNone, offTime = kNone;
};

// Expects lower-case names. Roles set through first() keep the leftmost match, while those
// assigned directly take the last one, so an exact "component" or a "txfreq" replaces an earlier,
// looser match.
ColumnRoles RolesOf(const arofstrM& names) {
  ColumnRoles c;
  size_t powerline = kNone, receiverRl = kNone;
  const auto first = [](size_t& role, size_t j) {
    if (role == kNone) role = j;
  };
  for (size_t j = 0; j < names.size(); ++j) {
    const std::string& t = names[j];
    if (Has(t, "station") || t == "stn") first(c.station, j);
    if (Has(t, "noise")) first(c.noise, j);
    if (Has(t, "powerline")) first(powerline, j);
    if (Has(t, "nstacks")) first(c.stacks, j);
    if (Has(t, "line") && !Has(t, "powerline")) first(c.line, j);
    if (Has(t, "east")) first(c.east, j);
    if (Has(t, "north")) first(c.north, j);
    if ((Has(t, "elev") || Has(t, "elv") || Has(t, "dem")) && !Has(t, "level")) first(c.elevation, j);
    if (Has(t, "receiver_rl")) first(receiverRl, j);
    if (Has(t, "level")) first(c.level, j);
    if (t == "ch1") c.first = j;
    if (t == "component")
      c.component = j;
    else if (Has(t, "comp") || t == "c")
      first(c.component, j);
    if (Has(t, "txht") || Has(t, "height_tx")) c.txHeight = j;
    if (Has(t, "radarb") || Has(t, "radar")) c.radar = j;
    // "st" is also found in "station", so a table without an earlier match uses its station
    // numbers as distance along the line.
    if (Has(t, "st") || Has(t, "dist")) first(c.distance, j);
    if (t == "freq") first(c.frequency, j);
    if (Has(t, "txfreq")) c.frequency = j;
    if (Has(t, "turnoff")) first(c.turnOff, j);
    if (Has(t, "rxarea") && !Has(t, "normrxarea")) first(c.rxArea, j);
    if (Has(t, "gps_zone")) first(c.zone, j);
    if (Has(t, "lside")) first(c.side, j);
    if (t == "cur") first(c.current, j);
    if (Has(t, "ontime")) first(c.onTime, j);
    if (Has(t, "offtime")) first(c.offTime, j);
  }
  // The powerline and receiver_rl columns are substitutes, used only when no column of the proper
  // kind was found, wherever they stand in the table.
  if (c.noise == kNone) c.noise = powerline;
  if (c.elevation == kNone) c.elevation = receiverRl;
  return c;
}

// Adds v to a value that may still be missing.
void AddTo(double& target, double v) { target = Given(target) ? target + v : v; }

// The repeated readings of a station averaged: the sums of every row
// divided by the row's reading count.
void AverageRepeats(StationData& st, const std::vector<int>& repeats) {
  // A count holds the readings added to the first one, hence the + 1: three readings have the
  // count 2 and their sum is divided by 3. This must run once for a station, as a second pass
  // would divide the means again.
  for (size_t r = 0; r < st.Data[1].size() && r < repeats.size(); ++r)
    for (size_t k = 0; k < st.Data[1][r].size(); ++k) {
      double& v = st.Data[1][r][k];
      if (!Given(v)) continue;
      v /= repeats[r] + 1;
      if (Given(st.Weights[1][r][k])) st.Weights[1][r][k] /= repeats[r] + 1;
    }
}

// Adds rows of n gates until there are enough; existing rows are left alone. Index 1 holds the
// measured values, and its weights start as missing so that a gate without noise can be told from
// one with noise.
void GrowRows(StationData& st, size_t rows, size_t n) {
  for (int c = 0; c < 2; ++c)
    while (st.Data[c].size() < rows) {
      st.Data[c].push_back(arofdoubleM(n, MissingValue));
      st.Calc[c].push_back(arofdoubleM(n, MissingValue));
      // The noise of a point; MissingValue until one is read.
      st.Weights[c].push_back(arofdoubleM(n, c == 1 ? MissingValue : 1.0));
    }
}

// Centre and extent (the larger side of the bounding box) of points.
void PointsPlace(const arofcomplexM& points, double& cx, double& cy, double& extent) {
  // Needs at least one point. The centre is the mean of the points, not the middle of the box: for
  // corners 0, 0; 100, 0; 100, 40 and 0, 40 it is 50, 20, and the extent is 100.
  double x0 = points[0].Re, x1 = x0, y0 = points[0].Im, y1 = y0, sx = 0, sy = 0;
  for (const Complex& p : points) {
    x0 = std::min(x0, p.Re), x1 = std::max(x1, p.Re), y0 = std::min(y0, p.Im), y1 = std::max(y1, p.Im);
    sx += p.Re, sy += p.Im;
  }
  cx = sx / static_cast<double>(points.size());
  cy = sy / static_cast<double>(points.size());
  extent = std::max(x1 - x0, y1 - y0);
}

// A fixed loop given in other coordinates than its stations (map
// coordinates beside local metres, say) lies so far from them that the
// response is nil at every station, and no model can fit it. The user hears
// by how far, and may have the loop moved to the stations' centre, or keep it
// as read and set it in the station set-up.
void CheckFixedLoopPlace(ProfileData& prof, Prompt& ask, const std::string& file) {
  if (prof.Stations.empty()) return;
  // A copy, as the closing vertex is dropped from it. The first station speaks for the others
  // because a fixed loop is common to them.
  arofcomplexM loop = prof.Stations[0].Setup.TxGeometry;
  // The closing vertex repeats the first: it would pull the centre towards it.
  if (loop.size() > 2 && loop.front() == loop.back()) loop.pop_back();
  if (loop.size() < 2) return;
  // One point a station (its first receiver's place), however many
  // components and repeats it holds.
  arofcomplexM receivers;
  for (const StationData& s : prof.Stations) {
    for (const ABCDMNOPrecords& rx : s.Setup.Receivers)
      if (!rx.RxGeometry.empty() && Given(rx.RxGeometry[0].Re) && Given(rx.RxGeometry[0].Im)) {
        receivers.push_back(rx.RxGeometry[0]);
        break;
      }
  }
  if (receivers.empty()) return;
  double lx, ly, loopSize, rx, ry, spread;
  PointsPlace(loop, lx, ly, loopSize);
  PointsPlace(receivers, rx, ry, spread);
  // For a 200 m loop and a 500 m survey the limit below is 10 * 500 = 5000 m. The comparison is
  // negated so that a distance that is not a number also ends the check.
  const double away = std::hypot(rx - lx, ry - ly);
  // Stations of a fixed loop lie within a few of its sides; ten times the
  // larger of loop and survey (at least a kilometre) is no survey layout.
  if (!(away > 10 * std::max({loopSize, spread, 100.0}))) return;
  const std::string distance = away >= 10000 ? FloatToStrFixed(away / 1000, 1, false) + " km"
                                             : std::to_string(std::llround(away)) + " m";
  const std::string text =
      file + ": the transmitter loop lies " + distance + " from the stations (loop centre " +
      FloatToStrFixed(lx, 0, false) + ", " + FloatToStrFixed(ly, 0, false) + "; stations' centre " +
      FloatToStrFixed(rx, 0, false) + ", " + FloatToStrFixed(ry, 0, false) +
      "). The loop and the stations seem to be given in different coordinate systems, and the calculated "
      "response is nil at every station so far away.\n\nYes: move the loop to the stations' centre.\n"
      "No: keep the loop as read (it can be set in \"Station parameters\").";
  if (!ask.AskYesNo(text, false)) return;
  // Each station holds its own copy of the loop, so the shift goes to all of them. The receivers
  // stay where they are.
  const Complex shift{rx - lx, ry - ly};
  for (StationData& s : prof.Stations)
    for (Complex& v : s.Setup.TxGeometry) v = Complex{v.Re + shift.Re, v.Im + shift.Im};
}

// Works in a fixed order: header, column line, units, the user's settings, then rows and the final
// pass. False comes back with the reason in Message, and P may already be partly filled by then.
bool ReadAmiraTem(const ImportRequest& Request, po& P, std::string& Message) {
  ReadSession S = BeginRead(P, true);
  ProfileData& prof = P.Profile;
  const std::string& name = Request.FileName;
  const arofstrM lines = ReadLinesOrRefuse(S, name);
  // A reference to settings that outlive this import: what the header does not mention keeps the
  // value of the previous file or of the user's last choice.
  Tamfrm& d = AmiraSettings();
  HeaderState h;

  // The header, up to the column line once the times are known.
  size_t columnLine = kNone;
  // A column line met before the gate times does not end the header, so times may also stand below
  // it. If no times turn up, the loop runs through the whole file and the import is refused
  // further down.
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string low = LowerText(lines[i]);
    if (!h.times.empty() && IsColumnLine(low)) break;
    ApplyHeaderLine(lines[i], name, d, h, prof);
  }
  // Searched again from the top, as the header loop may have passed the first column line.
  for (size_t i = 0; i < lines.size() && columnLine == kNone; ++i)
    if (IsColumnLine(LowerText(lines[i]))) columnLine = i;
  if (columnLine == kNone) {
    Message = "no column line naming \"ch1\" and \"ch2\"";
    return false;
  }
  const arofstrM names = StrToStrArray(LowerText(lines[columnLine]), 0);
  for (const std::string& n : names)
    if (n.rfind("depth", 0) == 0) h.downhole = true;  // the probe's depth down the hole
  // A receiver down a borehole lies inside the layered earth, where the
  // program computes no response: its soundings would be fitted against a
  // calculated curve of zero and the run would say nothing of why.
  if (h.downhole) {
    Message =
        "a downhole survey (the receiver moves down a borehole): the program computes the response of "
        "receivers on or above the ground only and cannot interpret these data";
    return false;
  }
  if (!h.unitsSeen) {
    size_t unitsColumn = kNone;
    for (size_t j = 0; j < names.size(); ++j)
      if (Has(names[j], "units")) unitsColumn = j;
    // The first row long enough to reach the units column decides for the whole table.
    if (unitsColumn != kNone)
      for (size_t i = columnLine + 1; i < lines.size(); ++i) {
        const arofstrM t = StrToStrArray(LowerText(lines[i]), 0);
        if (t.size() <= unitsColumn) continue;
        ApplyColumnUnits(t[unitsColumn], d, h);
        break;
      }
  }
  // Without a unit the first gate decides. If it would be at most 0.1 microseconds when read as
  // mSec, it is taken as Sec: 0.00005 / 1000 = 5e-8 means seconds, whereas 0.1 / 1000 = 1e-4 means
  // milliseconds.
  if (h.timeFactor < 0) {
    d.ComboBox2 = !h.times.empty() && h.times[0] / 1000 <= 1e-7 ? 3 : 2;
  }
  // Turns round the direction in which the header's loop is traversed. A loop from default_loop.tx
  // keeps its order.
  if (h.vertices.size() > 2) std::reverse(h.vertices.begin(), h.vertices.end());
  if (h.times.empty()) {
    Message = "no gate times in the header";
    return false;
  }

  // Asked after the header has preset the settings and before any factor is derived from them,
  // since the user may change every one.
  if (!CurrentAmiraSettingsAsker().Ask(d)) {
    Message = ReaderCancelledText;
    return false;
  }
  // The clamp keeps the index within the table whatever the settings hold.
  double dataFactor = kDataFactors[std::clamp(d.ComboBox1, 0, 5)];
  // Puts back the transmitter area that per-m4 data were divided by: nano data with an area of
  // 10000 get 1e-3 * 10000 = 10.
  if (h.perM4) dataFactor *= h.txArea;
  const double tf = kTimeDivisors[std::clamp(d.ComboBox2, 0, 3)];
  const int components = std::clamp(d.ComboBox3, 0, 4);
  const int repeats = std::clamp(d.ComboBox4, 0, 2);
  prof.Times = h.times;
  for (double& t : prof.Times) t /= tf;
  const bool windowsMatch = h.windows.size() == h.times.size();
  if (windowsMatch)
    for (double& w : h.windows) w /= tf;
  const size_t N = prof.Times.size();

  InitTimeRecord(ImportWaveform);
  const ColumnRoles c = RolesOf(names);
  // IsColumnLine is also content with "ch10" or "ch21", but the first channel has to be named
  // exactly "ch1".
  if (c.first == kNone) {
    Message = "no column named \"ch1\"";
    return false;
  }
  // Both sides are needed for a rectangle; otherwise a square of the transmitter's area is taken,
  // 100 by 100 for an area of 10000.
  if (!Given(h.sideX) || !Given(h.sideY)) h.sideX = h.sideY = std::sqrt(h.txArea);
  const bool hasNoise = c.noise != kNone;
  // State of the last accepted row. lastStation keeps the number as read, while lastLine and
  // lastNumber are rounded to whole numbers.
  double lastStation = -1, lastLine = MissingValue, lastNumber = MissingValue;
  // For each receiver of the current station, how many further readings were merged into it.
  std::vector<int> repeatCounts;
  size_t cells = 0;

  for (size_t r = columnLine + 1; r < lines.size(); ++r) {
    const arofstrM t = StrToStrArray(LowerText(lines[r]), 0);
    // Gives a missing value for an absent column and for a short row alike, so callers need not
    // test for kNone first.
    const auto num = [&t](size_t col) {
      return col != kNone && col < t.size() ? StrToFloatOrMissing(t[col], true, 0, 0) : MissingValue;
    };
    // 0 stands for z, and also for a table without a component column or with another word in it.
    int comp = 0;
    if (c.component != kNone && c.component < t.size()) {
      if (t[c.component] == "x") comp = 1;
      if (t[c.component] == "y") comp = 2;
    }
    if ((components == kOnlyX && comp != 1) || (components == kOnlyY && comp != 2) ||
        (components == kOnlyZ && comp != 0))
      continue;
    // Rows with another number of fields than the column line, such as remarks or damaged rows,
    // are passed over.
    if (t.size() != names.size()) continue;
    if (c.elevation != kNone && !Given(num(c.elevation))) continue;

    bool fresh = prof.Stations.empty();
    if (c.station != kNone && num(c.station) != lastStation) {
      fresh = true;
      lastStation = num(c.station);
    }
    if (!prof.Stations.empty()) {
      // When repeats are merged and line and station numbers exist, those numbers alone decide, so
      // a repeat with slightly different coordinates stays with its station. Otherwise a change of
      // coordinates opens a new station.
      if (repeats != kAsNew && c.line != kNone && c.station != kNone) {
        const double ln = std::nearbyint(num(c.line)), sn = std::nearbyint(num(c.station));
        if (ln != lastLine || sn != lastNumber) fresh = true;
      } else if (c.east != kNone && c.north != kNone) {
        const StationData& last = prof.Stations.back();
        if (num(c.east) != last.X || num(c.north) != last.Y) fresh = true;
      }
    }
    if (c.line != kNone) lastLine = std::nearbyint(num(c.line));
    if (c.station != kNone) lastNumber = std::nearbyint(num(c.station));
    if (Given(num(c.zone))) h.zone = RoundedInt(num(c.zone));

    if (fresh) {
      // The previous station must be averaged before the new one is appended, while it is still
      // the last and the counts are still its own.
      if (repeats == kAverage && !prof.Stations.empty()) AverageRepeats(prof.Stations.back(), repeatCounts);
      repeatCounts.clear();
      StationData st = NewStation();
      for (int k = 0; k < 2; ++k) {
        st.Data[k].clear();
        st.Calc[k].clear();
        st.Weights[k].clear();
      }
      GrowRows(st, 1, N);
      st.PseudoDepth.assign(N, 0.0);
      prof.Stations.push_back(std::move(st));
    } else {
      // A new station already brings its first receiver; each further row appends one, which the
      // repeat test below may take away again.
      prof.Stations.back().Setup.Receivers.emplace_back();
    }
    StationData& st = prof.Stations.back();
    ABCDMNOParray& receivers = st.Setup.Receivers;
    const size_t index = receivers.size() - 1;
    ABCDMNOPrecords& rx = receivers.back();
    repeatCounts.resize(receivers.size(), 0);

    // The receiver's sweep.
    timerecord sw;
    CopyTimeRecord(ImportWaveform, sw);
    // An on-time or off-time column replaces the header's value even where the cell is missing;
    // the pulse then falls back on the frequency.
    if (c.onTime != kNone) h.onTime = num(c.onTime);
    if (c.offTime != kNone) h.offTime = num(c.offTime);
    if (h.freqPulse != 0 || (c.onTime != kNone && c.offTime != kNone)) {
      if (Given(h.onTime) && Given(h.offTime)) {
        sw.Pulse = h.onTime / tf;
        sw.Pause = h.offTime / tf;
      } else {
        sw.Pulse = sw.Pause = h.freqPulse;
      }
      sw.PulseType = PulseFinite;
      sw.RampFront = -h.turnOff / tf;
      sw.RampBack = h.turnOn / tf;
    }
    if (Given(num(c.turnOff))) sw.RampFront = -num(c.turnOff) / tf;
    // A row's own frequency goes before pulse and pause from the header or from on and off times.
    const double f = num(c.frequency);
    if (Given(f) && f > 0) {
      sw.Pulse = sw.Pause = 1 / f / 4;
      sw.PulseType = PulseFinite;
    }
    // Must follow the pulse length, which scales the shape: eleven points from time 0 back to
    // -Pulse, with the peak sin(pi / 2) = 1 at i = 5, half-way through the pulse.
    if (h.halfSine) {
      sw.PulseType = PulseUserDefined;
      sw.UserShape.clear();
      for (int i = 0; i <= 10; ++i)
        sw.UserShape.push_back({-sw.Pulse * i / 10.0, std::sin(std::numbers::pi * i / 10.0)});
    }
    rx.Sweeps = {sw};
    rx.Times = prof.Times;

    if (Given(num(c.rxArea))) h.rxArea = num(c.rxArea);
    if (Given(num(c.side))) {
      h.sideX = num(c.side);
      if (h.sideY == 1) h.sideY = h.sideX;
    }
    if (Given(num(c.current))) h.current = num(c.current);

    multireceiver& su = st.Setup;
    // Order of preference: the loop file, the header's vertices, then a rectangle about the
    // origin. The first is closed already, while the vertices get their closing point here.
    if (h.defaultLoop.size() >= 2) {
      su.TxGeometry = h.defaultLoop;
    } else if (!h.vertices.empty()) {
      su.TxGeometry = h.vertices;
      su.TxGeometry.push_back(h.vertices.front());
    } else {
      su.TxGeometry = CentredRectangle(0, 0, h.sideX, h.sideY);
    }
    su.TxType = su.TxTypeSaved = TxLoop;
    rx.DfDt = h.dbdt;
    if (h.configuration == 0) {
      rx.RxGeometry = su.TxGeometry;
      rx.RxType = RxLoopHz;
    } else {
      // The first point is the receiver's place. For x and y the second point is a direction,
      // which also keeps the two components from being taken for repeats of each other; for z it
      // repeats the place.
      const Complex at{h.sep, h.across};
      rx.RxType = comp == 0 ? RxHz : RxHxy;
      rx.RxGeometry = {at, comp == 0 ? at : comp == 1 ? Complex{1, 0} : Complex{0, -1}};
      // With a fixed loop the row's coordinates replace the offset, and the direction of a
      // horizontal component is kept.
      if (h.configuration == 2) {
        rx.RxGeometry[0] = {num(c.east), num(c.north)};
        if (comp == 0) rx.RxGeometry[1] = rx.RxGeometry[0];
      }
    }

    // A reading repeated at a receiver already there.
    size_t repeatOf = kNone;
    if (repeats != kAsNew)
      for (size_t i = 0; i < index && repeatOf == kNone; ++i)
        if (receivers[i].RxType == rx.RxType && receivers[i].RxGeometry == rx.RxGeometry) repeatOf = i;
    if (repeatOf != kNone) {
      // Removes the receiver appended for this row, so rx must not be used from here on.
      receivers.pop_back();
      repeatCounts.resize(receivers.size());
      if (repeats == kRemove) continue;
      ++repeatCounts[repeatOf];
    }
    // Chosen components with merged repeats share one data row; otherwise each receiver has its
    // own.
    const bool sharedRow = components != kAll && repeats != kAsNew;
    size_t row = 0;
    if (repeatOf != kNone) {
      row = sharedRow ? 0 : repeatOf;
    } else if (index > 0 && !sharedRow) {
      row = index;
      cells += N;
      // The count is tested before the row is allocated, so a table's size is checked ahead of the
      // memory it takes.
      CheckGrid(1, cells, S.InputBytes);
      GrowRows(st, row + 1, N);
    }
    // Place, height and title come from readings that add a receiver; a merged repeat leaves them
    // alone.
    if (repeatOf == kNone) {
      cells += index == 0 ? N : 0;
      CheckGrid(1, cells, S.InputBytes);
      su.Mode = components == kXyz ? 1 : 0;
      st.TopDepth = 0;
      st.Position = static_cast<double>(prof.Stations.size() - 1);
      if (c.east != kNone && c.north != kNone) {
        st.X = num(c.east);
        st.Y = num(c.north);
      }
      if (c.elevation != kNone) st.TopDepth = num(c.elevation);
      if (c.distance != kNone) {
        st.Position = num(c.distance);
        if (c.east == kNone && c.north == kNone) {
          st.X = num(c.distance);
          st.Y = 0;
        }
      }
      // A level column goes before a transmitter height, and that before radar. Level 130 over
      // elevation 100 gives 30, so TopDepth must be set by now.
      double height = 0;
      if (c.level != kNone)
        height = num(c.level) - st.TopDepth;
      else if (c.txHeight != kNone)
        height = num(c.txHeight);
      else if (c.radar != kNone)
        height = num(c.radar);
      if (!Given(height) || !std::isfinite(height)) height = 0;
      su.TxElevation = su.RxElevation = height;
      // The vertical separation is added before the sign is dropped: height 30 and separation -10
      // give 20.
      if (h.dipole) su.RxElevation += h.vertical;
      su.TxElevation = std::fabs(su.TxElevation);
      su.RxElevation = std::fabs(su.RxElevation);
      st.Title = "st" + std::to_string(prof.Stations.size());
    }

    const double stacks = num(c.stacks);
    for (size_t k = 0; k < N && c.first + k < t.size(); ++k) {
      double v = StrToFloatOrMissing(t[c.first + k], true, 0, 0);
      if (!Given(v)) continue;
      double e = 1;
      const double noise = num(c.noise);
      // One noise value serves all gates of the row. It goes through the same divisions as the
      // data so that both stay in the same unit.
      const bool read = Given(noise);
      if (read) e = noise;
      if (d.CheckBox1 && h.current != 0) {
        v /= h.current;
        if (read) e /= h.current;
      }
      if (d.CheckBox2 && h.turns != 0) {
        v /= h.turns;
        if (read) e /= h.turns;
      }
      // Left out for a coincident loop, even if the user ticked it.
      if (d.CheckBox3 && (h.configuration == 1 || h.configuration == 2) && h.rxArea != 0) {
        v /= h.rxArea;
        if (read) e /= h.rxArea;
      }
      if (d.CheckBox4 && h.configuration == 1 && h.txArea != 0) {
        v /= h.txArea;
        if (read) e /= h.txArea;
      }
      v *= dataFactor;
      if (read) {
        e *= dataFactor;
        // The noise of a mean of stacks falls with the root of their number: noise 8 with 16
        // stacks becomes 2.
        if (c.stacks != kNone && Given(stacks) && stacks > 0) e /= std::sqrt(stacks);
      }
      if (!std::isfinite(v)) continue;
      double& value = st.Data[1][row][k];
      double& err = st.Weights[1][row][k];
      const double ev = read ? e : MissingValue;
      // For the XYZ choice squares are summed and the root is taken in the last pass: x = 3 and y
      // = 4 leave 25 here and 5 at the end.
      const bool squares = components == kXyz;
      if (repeatOf != kNone || (squares && index > 0)) {
        AddTo(value, squares ? v * v : v);
        if (read) AddTo(err, squares ? e * e : e);
      } else {
        value = squares ? v * v : v;
        err = read && squares ? e * e : ev;
      }
    }
    st.HeaderValues.clear();
    for (size_t k = 0; k < 5; ++k) st.ParamActive[k] = true;
    st.ComponentUsed[0] = st.ComponentUsed[1] = true;
  }
  // A row cut off by the file's end belongs to the last station unless its
  // (whole) station number names another.
  if (S.LastFileCut && StartsWithNumber(S.CutLine) && !prof.Stations.empty()) {
    const arofstrM t = StrToStrArray(LowerText(S.CutLine), 0);
    // Requires a field after the station number, since a number at the very end of a cut row may
    // itself be cut short.
    const bool another = c.station != kNone && c.station + 1 < t.size() &&
                         StrToFloatOrMissing(t[c.station], true, 0, 0) != lastStation;
    if (!another) {
      DropCutStation(S, prof.Stations.size() - 1, name);
      // The dropped station was the one being counted. The station before it has been averaged
      // already, and the empty counts keep it from being divided again.
      repeatCounts.clear();
    }
  }
  if (repeats == kAverage && !prof.Stations.empty() && !repeatCounts.empty())
    AverageRepeats(prof.Stations.back(), repeatCounts);

  // Noise into weights; stations without a value go.
  arStationData kept;
  for (StationData& st : prof.Stations) {
    bool any = false;
    for (size_t r = 0; r < st.Data[1].size(); ++r)
      for (size_t k = 0; k < st.Data[1][r].size(); ++k) {
        double& v = st.Data[1][r][k];
        double& w = st.Weights[1][r][k];
        if (!Given(v)) {
          w = 1;
          continue;
        }
        // The roots come before the weight, because ErrorToWeight needs the final noise and value
        // together.
        if (components == kXyz) {
          v = std::sqrt(std::fabs(v));
          if (Given(w)) w = std::sqrt(std::fabs(w));
        }
        // A gate without noise gets the neutral weight 1, as does a table without a noise column.
        w = hasNoise && Given(w) ? ErrorToWeight(true, w, v) : 1.0;
        any = true;
      }
    if (!any) continue;
    if (windowsMatch)
      for (ABCDMNOPrecords& rx : st.Setup.Receivers) {
        rx.Gates.clear();
        for (size_t k = 0; k < N; ++k) {
          tttkrecord g;
          g.Time = prof.Times[k];
          g.Window = h.windows[k];
          // Each receiver holds exactly one sweep, so its gates refer to index 0.
          g.Sweep = 0;
          g.Pulse = 1;
          rx.Gates.push_back(g);
        }
      }
    kept.push_back(std::move(st));
  }
  prof.Stations = std::move(kept);
  prof.HasCurrents = false;
  if (!FinishRead(S, name, "AMIRA data row with a value", Message)) return false;
  prof.HasCurrents = false;
  // The program-wide zone is changed only once the file has been accepted.
  if (h.zone != 0) UtmZone = h.zone;
  // A fixed loop is the one transmitter of every station: without its
  // vertices the loop stands in for it at the origin, which may lie far from
  // stations given in map coordinates (a response of nil there).
  if (h.configuration == 2 && h.defaultLoop.size() < 2 && h.vertices.empty()) {
    const StationData& first = prof.Stations[0];
    const double away = std::hypot(first.X, first.Y);
    Request.Prompter().ShowMessage(
        FileNameOnly(name) + ": the fixed-loop file gives no transmitter loop (no \"LV\" vertices" +
        (h.manualLoop ? ", and no default_loop.tx beside it" : "") + "). A loop of " + FloatToStrFixed(h.sideX, 1, true) +
        " x " + FloatToStrFixed(h.sideY, 1, true) + " m centred at 0, 0 was taken, " + std::to_string(std::llround(away)) +
        " m from station " + first.Title + ". Set the loop in the station set-up before an inversion.");
  } else if (h.configuration == 2) {
    CheckFixedLoopPlace(prof, Request.Prompter(), FileNameOnly(name));
  }
  return true;
}

}  // namespace

Tamfrm& AmiraSettings() {
  // Built on the first call and kept until the program ends, so references to it stay valid.
  static Tamfrm settings;
  return settings;
}
// Assigns new contents to the same object; references held elsewhere then see the defaults.
void ResetAmiraSettings() { AmiraSettings() = Tamfrm{}; }

bool AmiraSettingsAsker::Ask(Tamfrm&) { return true; }
AmiraSettingsAsker& CurrentAmiraSettingsAsker() { return gAsker ? *gAsker : gDefaultAsker; }
// The pointer is kept but not owned: the asker must outlive its use here, and null brings back the
// default one.
void InstallAmiraSettingsAsker(AmiraSettingsAsker* Asker) { gAsker = Asker; }

bool ImportAmiraTem(const ImportRequest& Request, po& P, std::string& Message) {
  return RunReader(Request, Message, [&] { return ReadAmiraTem(Request, P, Message); });
}

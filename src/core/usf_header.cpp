#include "core/usf_header.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/array_helpers.h"
#include "core/number_text.h"
#include "core/text_lines.h"

namespace {

// The words after the first one holding Key; none when no word holds it.
arofstrM WordsAfter(const std::string& line, std::string_view key) {
  const arofstrM words = StrToStrArrayNoEmpty(line, 0);
  for (size_t i = 0; i < words.size(); ++i)
    if (Has(words[i], key)) return arofstrM(words.begin() + static_cast<std::ptrdiff_t>(i) + 1, words.end());
  return {};
}

// Pairs from the last one backwards up to the first zero amplitude other than
// the last pair's own: the pulse the waveform ends with and its turn-off.
void ReadRamp(const arofdoubleM& numbers, UsfHeaderLine& u) {
  const arofcomplexM pairs = DoublesToComplexArray(numbers);
  if (pairs.size() < 12) return;
  arofcomplexM taken;
  for (size_t k = pairs.size(); k-- > 0;) {
    taken.push_back(pairs[k]);
    if (taken.size() > 1 && pairs[k].Im == 0) break;
  }
  if (taken.size() <= 4) return;
  std::reverse(taken.begin(), taken.end());
  const double t = std::fabs(taken.front().Re);
  if (t > 0) u.RampFrequency = 1.0 / (4.0 * t);
  u.Ramp = std::move(taken);
}

}  // namespace

UsfVoltageUnit UsfUnitOf(std::string_view word) {
  struct Unit {
    const char* text;
    UsfVoltageUnit unit;
  };
  static constexpr Unit kUnits[] = {
      {"v/m2", {1e6, true, false}},      {"v/am2", {1e6, false, false}},     {"nv/m2", {0.001, true, false}},
      {"nv/am2", {0.001, false, false}}, {"uv/m2", {1.0, true, false}},      {"uv/am2", {1.0, false, false}},
      {"mv/m2", {1000.0, true, false}},  {"mv/am2", {1000.0, false, false}}, {"mv/a", {1000.0, false, true}},
      {"uv/a", {1.0, false, true}},      {"v/a", {1e6, false, true}},        {"v/amp", {1e6, false, true}},
      {"nv/a", {0.001, false, true}},
  };
  for (const Unit& u : kUnits)
    if (word == u.text) return u.unit;
  return {};
}

UsfHeaderLine ParseUsfHeaderLine(std::string_view Line, double dummy) {
  UsfHeaderLine u;
  std::string l = LowerText(Line);
  for (char& ch : l)
    if (ch == ':' || ch == ',' || ch == '(' || ch == ')') ch = ' ';
  u.Numbers = StrToFloatArray(l, 0);
  const arofdoubleM& a = u.Numbers;
  const size_t n = a.size();
  // Number k when the line has it and it is not the dummy value.
  const auto value = [&](size_t k) { return k < n && a[k] != dummy ? a[k] : MissingValue; };
  if (Has(l, "walktemimporter") || Has(l, "temcompany")) u.Instrument = true;
  if (Has(l, "dummy") && n >= 1) {
    dummy = u.Dummy = a[0];
    u.HasDummy = true;
    u.Header = true;
  }
  const bool first = n >= 1 && a[0] != dummy;
  if (Has(l, "azimuth") && first) {
    u.Azimuth = a[0];
    u.Header = true;
  }
  if ((Has(l, "loop_size") || Has(l, "tx_electrode")) && n >= 2) {
    u.LoopX = value(0);
    u.LoopY = value(1);
    u.Header = true;
  }
  if (Has(l, "tx_electrode") && n >= 4) u.Electrodes.assign(a.begin(), a.begin() + 4);
  if (Has(l, "coil_size") && n >= 1) {
    u.CoilArea = value(0);
    u.Header = true;
  }
  if (Has(l, "coil_location") && n >= 2) {
    u.CoilX = value(0);
    u.CoilY = value(1);
    u.CoilZ = value(2);
    u.Header = true;
  }
  if (Has(l, "frequency") && first && a[0] != 0) {
    u.Frequency = a[0];
    u.Header = true;
  }
  if (Has(l, "location") && !Has(l, "coil") && n >= 2) {
    u.X = value(0);
    u.Y = value(1);
    u.Z = value(2);
    u.Header = true;
  }
  if (Has(l, "voltage_units")) {
    const arofstrM after = WordsAfter(l, "voltage_units");
    u.HasUnits = true;
    u.Units = UsfUnitOf(after.empty() ? std::string_view() : std::string_view(after.front()));
    u.Header = true;
  }
  if (Has(l, "tx_ramp")) {
    u.HasRamp = true;
    ReadRamp(a, u);
    u.Header = true;
  }
  if (Has(l, "ramp_time") && !Has(l, "ramp_time_on") && first) {
    u.RampTime = a[0];
    u.Header = true;
  }
  if (Has(l, "time_delay") && first) {
    u.TimeDelay = a[0];
    u.Header = true;
  }
  if (Has(l, "current") && first) {
    u.Current = a[0];
    u.Header = true;
  }
  if (Has(l, "field_shift_factor") && first && a[0] != MissingValue) {
    u.FieldShift = a[0];
    u.Header = true;
  }
  if (Has(l, "tx_corner") && !Has(l, "no_tx_corner") && n >= 3) {
    u.CornerIndex = std::nearbyint(a[0]);
    u.Corner = {a[1], a[2]};
    u.Header = true;
  }
  if (Has(l, "no_tx_corner") && n >= 1) {
    u.CornerCount = std::nearbyint(a[0]);
    u.Header = true;
  }
  if (Has(l, "points")) {
    u.Points = value(0);
    u.Header = true;
  }
  if (Has(l, "length_units")) u.Header = true;
  u.SoundingName = Has(l, "sounding_name");
  u.GroupName = Has(l, "sounding_group_name");
  if (u.SoundingName || u.GroupName)
    u.NameWords = WordsAfter(l, u.SoundingName ? "sounding_name" : "sounding_group_name");
  if (Has(l, "epsg") && n == 1) u.Epsg = a[0];
  if (Has(l, "array")) {
    if (Has(l, "fixed")) u.ArrayKind = UsfFixedLoop;
    if (Has(l, "central")) u.ArrayKind = UsfCentralLoop;
    if (Has(l, "coincident")) u.ArrayKind = UsfCoincidentLoop;
    const bool wire = Has(l, "grounded") && Has(l, "wire");
    if (wire) u.ArrayKind = UsfGroundedWire;
    if (Has(l, "segmented")) u.ArrayKind = UsfSegmentedLoop;
    u.ArrayLine = Has(l, "loop") || wire;
  }
  return u;
}

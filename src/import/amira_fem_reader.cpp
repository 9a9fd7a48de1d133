/*
 * Imports frequency-domain survey files as stations with amplitude and phase. ReadAmiraFem first
 * scans the header for geometry keys and frequencies until a line names the coordinates, then
 * matches that line's columns to the frequencies, then turns each long enough data row into one
 * station. The index of a frequency in the header list ties everything together: it selects the
 * in-phase and quadrature columns and the slot in the station data. ImportAmira chooses between
 * this reader and the time-domain one by file extension.
 */
#include <cmath>
#include <iterator>
#include <map>

#include "core/missing_value.h"
#include "core/number_text.h"
#include "core/project_state.h"
#include "import/frequency_conventions.h"
#include "import/amira_tem_reader.h"
#include "import/frequency_extra_readers.h"
#include "import/reader_conventions.h"
#include "import/reader_kit.h"
#include "core/text_lines.h"

namespace {

// Marks a column, line or frequency that was not found; as the largest size_t it cannot be a real
// index.
constexpr size_t kNone = static_cast<size_t>(-1);
constexpr double kFrequencyTol = 1e-5;


// Together with NumberChars this splits a label such as "i900.5": here the digits, dots and minus
// signs go and "i" remains, there "900.5" remains and is converted.
std::string KeepLetterChars(const std::string& s) {
  std::string out;
  for (char c : s)
    if (!(c == '-' || c == '.' || (c >= '0' && c <= '9'))) out += c;
  return out;
}

double NumberChars(const std::string& s) {
  std::string out;
  for (char c : s)
    if (c == '-' || c == '.' || (c >= '0' && c <= '9')) out += c;
  return StrToFloatOrMissing(out, true, 0, 0);
}

// The value after the key at Index; "vcp" and "ppmhx" there count as 1.
void KeyValueAfter(const arofstrM& t, size_t Index, const char* Key, double& Value) {
  // The key must equal the whole word, so "sepacross" does not also set "sep"; a key that ends the
  // line has no value and changes nothing.
  if (t[Index] != Key || Index + 1 >= t.size()) return;
  const double v = StrToFloatOrMissing(t[Index + 1], true, 0, 0);
  if (v != MissingValue)
    Value = v;
  else if (Has(t[Index + 1], "vcp") || Has(t[Index + 1], "ppmhx"))
    Value = 1;
}

bool ReadAmiraFem(const ImportRequest& Request, po& P, std::string& Message) {
  ReadSession S = BeginRead(P, true);
  ProfileData& prof = P.Profile;
  const arofstrM lines = ReadLinesOrRefuse(S, Request.FileName);
  double sep = 0, across = 0, vsep = 0, component = 0;
  arofdoubleM frequencies;
  // The frequencies found so far, sorted, for the lookups: a damaged header
  // may list hundreds of thousands, and a scan of the list per entry would
  // cost their square.
  std::map<double, size_t> sorted;  // frequency -> its index
  // A match within the tolerance may lie just above or just below f, so both neighbours in the
  // sorted map are checked.
  const auto known = [&sorted](double f) {
    const auto it = sorted.lower_bound(f);
    if (it != sorted.end() && ValuesMatch(it->first, f, kFrequencyTol)) return it->second;
    if (it != sorted.begin() && ValuesMatch(std::prev(it)->first, f, kFrequencyTol)) return std::prev(it)->second;
    return kNone;
  };
  size_t columnLine = kNone;
  for (size_t i = 0; i < lines.size() && columnLine == kNone; ++i) {
    const std::string low = BlankOut(LowerText(lines[i]), ":,");
    // Tested before the keys are read, so the column line itself adds no frequencies. Latitude and
    // longitude names are enough to end the header, but positions are taken only from the
    // east/north or UTM columns.
    if ((Has(low, "lat") && Has(low, "long")) || (Has(low, "east") && Has(low, "north"))) {
      columnLine = i;
      break;
    }
    const arofstrM t = StrToStrArray(low, 0);
    for (size_t k = 0; k < t.size(); ++k) {
      KeyValueAfter(t, k, "sep", sep);
      KeyValueAfter(t, k, "sepacross", across);
      KeyValueAfter(t, k, "vsep", vsep);
      KeyValueAfter(t, k, "component", component);
      KeyValueAfter(t, k, "comp", component);
      if (!Has(t[k], "freq")) continue;
      for (size_t m = k + 1; m < t.size(); ++m) {
        const std::string letters = KeepLetterChars(t[m]);
        const double f = NumberChars(t[m]);
        // In-phase and quadrature labels of one frequency share an entry: "i900 q900 i7200" gives
        // 900 and 7200, at indexes 0 and 1.
        if ((letters == "q" || letters == "i") && f != MissingValue && f > 0 && known(f) == kNone) {
          // Must come before the push_back, while the list size still equals the new entry's
          // index.
          sorted.emplace(f, frequencies.size());
          frequencies.push_back(f);
        }
      }
    }
  }
  if (columnLine == kNone) {
    Message = "no column line naming the coordinates";
    return false;
  }
  if (frequencies.empty()) {
    Message = "no frequencies in the header";
    return false;
  }
  const size_t N = frequencies.size();
  size_t cEast = kNone, cNorth = kNone, cxUtm = kNone, cyUtm = kNone, cAlt = kNone, cDtm = kNone;
  std::vector<size_t> inPhase(N, kNone), quadrature(N, kNone);
  const arofstrM names = StrToStrArray(BlankOut(LowerText(lines[columnLine]), ":,"), 0);
  for (size_t j = 0; j < names.size(); ++j) {
    const std::string& n = names[j];
    if (n == "east") cEast = j;
    if (n == "north") cNorth = j;
    if (n == "x_utm") cxUtm = j;
    if (n == "y_utm") cyUtm = j;
    if (n == "ralt") cAlt = j;
    if (n == "dtm") cDtm = j;
    const std::string letters = KeepLetterChars(n);
    if (letters != "i" && letters != "q") continue;
    const double f = NumberChars(n);
    const size_t k = f == MissingValue ? kNone : known(f);
    // A data column whose frequency the header did not list is ignored.
    if (k == kNone) continue;
    (letters == "i" ? inPhase : quadrature)[k] = j;
  }
  // The UTM pair wins when both pairs are present; a pair counts only if both its columns exist.
  const bool utm = cxUtm != kNone && cyUtm != kNone;
  const bool eastNorth = cEast != kNone && cNorth != kNone;
  const size_t cx = utm ? cxUtm : cEast, cy = utm ? cyUtm : cNorth;

  const double a = sep, b = across;
  // Transmitter and receiver sit symmetrically about the station: sep 8 and sepacross 0 put them
  // at -4 and 4.
  const Complex tx{-a / 2, -b / 2}, rxPoint{a / 2, b / 2};
  const bool horizontal = component != 0;
  CheckGrid(lines.size() - columnLine, N, S.InputBytes);
  // Rows may be shorter than the column line, so a column beyond the end, kNone included, reads as
  // missing.
  const auto at = [](const arofdoubleM& v, size_t c) { return c < v.size() ? v[c] : MissingValue; };
  for (size_t r = columnLine + 1; r < lines.size(); ++r) {
    const arofdoubleM v = LineToNumbers(lines[r]);
    // Rows with fewer than 11 values are passed over without an error.
    if (v.size() < 11) continue;
    StationData st;
    SizeFrequencyStation(st, 1, N);
    if (utm || eastNorth) {
      st.X = at(v, cx);
      st.Y = at(v, cy);
    }
    st.TopDepth = cDtm != kNone && at(v, cDtm) != MissingValue ? at(v, cDtm) : 0.0;
    // Numbers the stations kept so far, so skipped rows leave no gaps in the titles.
    st.Title = std::to_string(prof.Stations.size() + 1);
    multireceiver& su = st.Setup;
    su.Receivers.resize(1);
    ABCDMNOPrecords& rx = su.Receivers[0];
    // Horizontal dipoles point along x; vertical ones need no direction.
    if (horizontal) {
      su.TxType = su.TxTypeSaved = TxHMD;
      su.TxGeometry = {tx, {1, 0}};
      rx.RxType = RxHxy;
      rx.RxGeometry = {rxPoint, {1, 0}};
    } else {
      su.TxType = su.TxTypeSaved = TxVMD;
      su.TxGeometry = {tx, tx};
      rx.RxType = RxHz;
      rx.RxGeometry = {rxPoint};
    }
    su.Mode = 99;
    rx.Sweeps.resize(1);
    if (cAlt != kNone && at(v, cAlt) != MissingValue) {
      su.TxElevation = at(v, cAlt);
      // vsep is the receiver's height relative to the transmitter, whose elevation is the altitude
      // column; without an altitude both elevations keep their defaults.
      su.RxElevation = at(v, cAlt) + vsep;
    }
    for (size_t k = 0; k < 5; ++k) st.ParamActive[k] = true;
    st.ComponentUsed[0] = st.ComponentUsed[1] = true;
    for (size_t k = 0; k < N; ++k) {
      const double I = inPhase[k] == kNone ? MissingValue : at(v, inPhase[k]);
      const double Q = quadrature[k] == kNone ? MissingValue : at(v, quadrature[k]);
      // Amplitude and phase need both parts: one part alone is neither.
      if (I == MissingValue || Q == MissingValue) continue;
      // Scales parts per million to fractions: 300 and 400 become 3e-4 and 4e-4, which gives an
      // amplitude of 5e-4.
      const double i = I / 1e6, q = Q / 1e6;
      st.Data[0][0][k] = std::sqrt(i * i + q * q);
      st.Data[1][0][k] = FullPhaseDegrees(i, q);
    }
    prof.Stations.push_back(std::move(st));
  }
  return EndFrequencyRead(S, P, frequencies, Request.FileName, "data row of 11 values", {true, true}, Message);
}

}  // namespace

bool ImportAmiraFem(const ImportRequest& Request, po& P, std::string& Message) {
  return RunReader(Request, Message, [&] { return ReadAmiraFem(Request, P, Message); });
}

bool ImportAmira(const ImportRequest& Request, po& P, std::string& Message) {
  // The extension only has to contain "fem", in upper or lower case; any other file goes to the
  // time-domain reader.
  if (LowerExtension(Request.FileName).find("fem") != std::string::npos) return ImportAmiraFem(Request, P, Message);
  return ImportAmiraTem(Request, P, Message);
}

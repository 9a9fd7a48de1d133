#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/missing_value.h"
#include "core/number_text.h"
#include "core/project_state.h"
#include "core/text_lines.h"
#include "import/frequency_conventions.h"
#include "import/frequency_readers.h"
#include "import/reader_conventions.h"
#include "import/reader_kit.h"

int ParseCmdColumnName(const std::string& Name, const arofdoubleM& Spacings, size_t& SpacingIndex) {
  const bool low = Name.find("l)") != std::string::npos;
  const bool high = Name.find("h)") != std::string::npos;
  if (Name.find("ond.(") == std::string::npos || !(low || high)) return -1;
  const size_t open = Name.find('(');
  std::string digits;
  for (size_t i = open; i + 1 < Name.size(); ++i)
    if ((Name[i] >= '0' && Name[i] <= '9') || Name[i] == '.') digits += Name[i];
  const double x = StrToFloatOrMissing(digits, true, 0, 0);
  if (x == MissingValue) return -1;
  bool found = false;
  for (size_t i = 0; i < Spacings.size(); ++i)
    if (std::fabs(x - Spacings[i]) / Spacings[i] < 0.05) {
      SpacingIndex = i;
      found = true;
    }
  if (!found) return -1;
  return high ? 0 : 4;
}

namespace {

double At(const arofdoubleM& v, size_t column) { return column < v.size() ? v[column] : MissingValue; }
bool Reading(double v) { return v != MissingValue && v != 0.0; }

// The header line's numbers; a number glued to a colon counts.
arofdoubleM HeaderNumbers(const std::string& line) { return StrToFloatArray(BlankOut(line, ":=,"), 0); }

// The places (east, north) read so far: one open-addressed table instead of
// a tree node per place, since nearly every row of a file asks about its place.
// Coordinates are equal as numbers (-0 is 0); the readers' numbers are never NaN.
class PlaceSet {
 public:
  bool Contains(double East, double North) const {
    if (slots_.empty()) return false;
    for (size_t k = Slot(East, North);; k = (k + 1) & (slots_.size() - 1)) {
      const Entry& e = slots_[k];
      if (!e.used) return false;
      if (e.east == East && e.north == North) return true;
    }
  }
  // Adds a place not in the set yet.
  void Add(double East, double North) {
    if (2 * (count_ + 1) > slots_.size()) Grow();
    Put(East, North);
    ++count_;
  }

 private:
  struct Entry {
    double east = 0.0, north = 0.0;
    bool used = false;
  };
  static std::uint64_t Bits(double v) { return std::bit_cast<std::uint64_t>(v + 0.0); }  // -0 hashes as 0
  size_t Slot(double East, double North) const {
    // Whole numbers leave the low bits of a double zero: the mix folds the
    // high bits down before the table's low bits are taken.
    std::uint64_t h = Bits(East) ^ std::rotl(Bits(North), 32);
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDULL;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ULL;
    h ^= h >> 33;
    return static_cast<size_t>(h) & (slots_.size() - 1);
  }
  void Put(double East, double North) {
    size_t k = Slot(East, North);
    while (slots_[k].used) k = (k + 1) & (slots_.size() - 1);
    slots_[k] = {East, North, true};
  }
  void Grow() {
    std::vector<Entry> old(std::max<size_t>(64, 2 * slots_.size()));
    old.swap(slots_);
    for (const Entry& e : old)
      if (e.used) Put(e.east, e.north);
  }
  std::vector<Entry> slots_;
  size_t count_ = 0;
};

struct Filled {
  int txType;  // the receiver's transmitter kind
  bool ownTx;
  double spacing;
  size_t channel;
  double q;
};

bool ReadCmd(const ImportRequest& Request, po& P, std::string& Message) {
  ReadSession S = BeginRead(P, true);
  ProfileData& prof = P.Profile;
  TextLineViews file;
  ReadLineViewsOrRefuse(S, Request.FileName, file);
  const std::vector<std::string_view>& lines = file.Lines;

  arofdoubleM spacing, freq, heights;
  size_t columnLine = lines.size();
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string l = LowerText(lines[i]);
    const auto has = [&l](const char* part) { return l.find(part) != std::string::npos; };
    if (has("spacings") || has("separation")) spacing = HeaderNumbers(l);
    if (has("freq")) freq = HeaderNumbers(l);
    if (has("heigh") && has("vmd")) heights = HeaderNumbers(l);
    if ((has("north") && has("east")) || has("cond.") || has("_q")) {
      columnLine = i;
      break;
    }
  }
  if (columnLine >= lines.size()) {
    Message = "no column line";
    return false;
  }
  const std::string header = LowerText(lines[columnLine]);
  const arofstrM names = StrToStrArrayNoEmpty(header, 0);
  size_t r = 3;
  if (header.find("cond.") != std::string::npos)
    for (size_t j = 0; j < names.size(); ++j)
      if (names[j].find("cond.") != std::string::npos) {
        r = j;
        break;
      }
  const bool named = header.find("l)") != std::string::npos || header.find("h)") != std::string::npos;
  arofdoubleM channels;
  for (double f : freq)
    if (f > 0.0 && std::find(channels.begin(), channels.end(), f) == channels.end()) channels.push_back(f);
  const size_t n = channels.size();
  const auto channelOf = [&](size_t i) {
    return static_cast<size_t>(std::find(channels.begin(), channels.end(), freq[i]) - channels.begin());
  };
  // A spacing without its frequency (or a frequency of 0) reads nothing.
  const auto usable = [&](size_t i) { return i < spacing.size() && i < freq.size() && freq[i] > 0.0; };

  // The kind and spacing of every named conductivity column.
  std::vector<std::pair<int, size_t>> roles(names.size(), {-1, 0});
  size_t maxReceivers = 2 * spacing.size();
  if (named) {
    maxReceivers = 0;
    for (size_t j = r; j < names.size(); ++j) {
      size_t si = 0;
      const int kind = ParseCmdColumnName(names[j], spacing, si);
      if (kind < 0 || !usable(si)) continue;
      roles[j] = {kind, si};
      ++maxReceivers;
    }
  }
  CheckGrid(lines.size() - columnLine, std::max<size_t>(1, n * maxReceivers), S.InputBytes);
  const double height = heights.empty() ? 0.0 : heights[0];

  // The rows that make stations, with the receivers each fills, are found
  // first; the stations are then made in their places in an array sized
  // once (a station record is large: grown row by row, the array would move
  // the stations read so far again and again).
  struct Place {
    double east, north, top;
    int tx;
    size_t first, count;  // its receivers in filled
  };
  std::vector<Place> found;
  std::vector<Filled> filled;
  PlaceSet places;
  arofdoubleM v;
  for (size_t row = columnLine + 1; row < lines.size(); ++row) {
    // A row at a place already read adds nothing, whatever else it holds:
    // its first two words tell, without converting the rest.
    LineNumbersInto(lines[row], v, 2);
    if (places.Contains(At(v, 1), At(v, 0))) continue;
    if (LineNumbersInto(lines[row], v) <= 3) continue;
    const double north = At(v, 0), east = At(v, 1);

    const size_t first = filled.size();
    int stationTx = -1;
    if (named) {
      for (size_t j = r; j < v.size() && j < names.size(); ++j) {
        if (!(v[j] != MissingValue && v[j] > 0.0) || roles[j].first < 0) continue;
        const int kind = roles[j].first;
        const size_t si = roles[j].second;
        if (stationTx < 0) stationTx = kind;
        filled.push_back({kind, kind != stationTx, spacing[si], channelOf(si),
                          QuadratureFromConductivity(v[j], freq[si], spacing[si])});
      }
    } else {
      const size_t count = spacing.size();
      for (size_t j = 0; j < count; ++j)
        if (usable(j) && Reading(At(v, r + j)))
          filled.push_back({TxVMD, false, spacing[j], channelOf(j),
                            QuadratureFromConductivity(At(v, r + j), freq[j], spacing[j])});
      stationTx = filled.size() == first ? TxHMD : TxVMD;
      for (size_t j = 0; j < count; ++j)
        if (usable(j) && Reading(At(v, r + count + j)))
          filled.push_back({TxHMD, stationTx == TxVMD, spacing[j], channelOf(j),
                            QuadratureFromConductivity(At(v, r + count + j), freq[j], spacing[j])});
    }
    // Columns past the conductivities add no receiver of their own.
    if (filled.size() == first) continue;
    places.Add(east, north);
    found.push_back({east, north, At(v, 2), stationTx, first, filled.size() - first});
  }

  ReserveStations(prof.Stations.vec(), prof.Stations.size() + found.size());
  for (const Place& place : found) {
    const size_t index = prof.Stations.size();
    StationData& st = prof.Stations.vec().emplace_back();
    st.X = place.east;
    st.Y = place.north;
    if (r > 2) st.TopDepth = place.top;
    multireceiver& su = st.Setup;
    su.TxElevation = su.RxElevation = height;
    su.Mode = 98;
    st.ComponentUsed[0] = true;
    st.ComponentUsed[1] = false;
    su.TxType = su.TxTypeSaved = place.tx;
    su.TxGeometry = place.tx == TxHMD ? arofcomplexM{{0, 0}, {0, 1}} : arofcomplexM{{0, 0}, {0, 0}};
    const size_t e = place.count;
    su.Receivers.resize(e);
    SizeFrequencyStation(st, e, n);
    for (size_t k = 0; k < e; ++k) {
      const Filled& f = filled[place.first + k];
      ABCDMNOPrecords& rx = su.Receivers[k];
      rx.Sweeps.resize(1);
      if (f.ownTx) {
        rx.TxType = f.txType;
        rx.TxGeometry = f.txType == TxHMD ? arofcomplexM{{0, 0}, {0, 1}} : arofcomplexM{{0, 0}, {0, 0}};
      }
      if (f.txType == TxHMD) {
        rx.RxType = RxHxy;
        rx.RxGeometry = {{f.spacing, 0}, {0, 1}};
      } else {
        rx.RxType = RxHz;
        rx.RxGeometry = {{f.spacing, 0}};
      }
      st.Data[0][k][f.channel] = f.q;
    }
    st.Title = std::to_string(index + 1);
  }
  // Every station was made with all n channels.
  S.MadeComplete = prof.Stations.size() - S.OldStations;
  return EndFrequencyRead(S, P, channels, Request.FileName, "reading", {false, false}, Message);
}

}  // namespace

bool ImportCmdXyz(const ImportRequest& Request, po& P, std::string& Message) {
  return RunReader(Request, Message, [&] { return ReadCmd(Request, P, Message); });
}

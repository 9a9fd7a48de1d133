#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "core/missing_value.h"
#include "core/number_text.h"
#include "core/project_state.h"
#include "core/text_lines.h"
#include "import/frequency_conventions.h"
#include "import/frequency_readers.h"
#include "import/reader_conventions.h"
#include "import/reader_kit.h"

namespace {

constexpr double kSpacing = 6.5;
constexpr size_t kNone = static_cast<size_t>(-1);

struct Channel {
  size_t column;
  int kind;  // 1 coplanar in-phase, 2 coplanar quadrature, 3 coaxial in-phase, 4 coaxial quadrature
  double frequency;
};

// The digits, commas and points of a channel's name read as one number.
double NumberFromChannelName(const std::string& Name) {
  std::string digits;
  for (char c : Name)
    if ((c >= '0' && c <= '9') || c == ',' || c == '.') digits += c;
  return StrToFloatOrMissing(digits, true, 0, 0);
}

double At(const arofdoubleM& v, size_t column) { return column < v.size() ? v[column] : MissingValue; }

bool ReadGem2a(const ImportRequest& Request, po& P, std::string& Message) {
  ReadSession S = BeginRead(P, true);
  ProfileData& prof = P.Profile;
  const arofstrM lines = ReadLinesOrRefuse(S, Request.FileName);
  size_t header = kNone;
  for (size_t i = 0; i < lines.size() && header == kNone; ++i) {
    const std::string l = LowerText(lines[i]);
    if (l.find("x_") != std::string::npos && l.find("dem") != std::string::npos && l.find('/') != std::string::npos)
      header = i;
  }
  if (header == kNone) {
    Message = "no column line naming \"x_\" and \"dem\"";
    return false;
  }
  const bool quadratureOnly = Request.Prompter().AskYesNo("Use only quadrature data?", false);

  const arofstrM names = StrToStrArrayNoEmpty(BlankOut(LowerText(lines[header]), "/"), 0);
  size_t cx = kNone, cy = kNone, cdem = kNone, cheight = kNone, cline = kNone, cdistance = kNone;
  std::vector<Channel> channels;
  arofdoubleM frequencies;
  const auto first = [](size_t& role, size_t j) {
    if (role == kNone) role = j;
  };
  for (size_t j = 0; j < names.size(); ++j) {
    const std::string& n = names[j];
    const auto has = [&n](const char* part) { return n.find(part) != std::string::npos; };
    if (has("x_")) first(cx, j);
    if (has("y_")) first(cy, j);
    if (has("dem")) first(cdem, j);
    if (has("bheight")) first(cheight, j);
    if (has("line")) first(cline, j);
    if (has("distance")) first(cdistance, j);
    if (!has("ppm")) continue;
    int kind = 0;
    if (has("cpi")) kind = 1;
    if (has("cpq")) kind = 2;
    if (has("cxi")) kind = 3;
    if (has("cxq")) kind = 4;
    if (kind == 0) continue;
    const double f = NumberFromChannelName(n);
    channels.push_back({j, kind, f});
    if (f != MissingValue && !(std::find(frequencies.begin(), frequencies.end(), f) != frequencies.end()))
      frequencies.push_back(f);
  }
  const size_t cpos = cline != kNone ? cline : cdistance;
  bool coplanar = false, coaxial = false;
  for (const Channel& c : channels) (c.kind <= 2 ? coplanar : coaxial) = true;
  if (frequencies.empty() || (cx == kNone && cy == kNone && cpos == kNone) || !(coplanar || coaxial)) {
    Message = "no data channels or no coordinate columns";
    return false;
  }
  const size_t n = frequencies.size();
  const size_t receivers = coplanar && coaxial ? 2 : 1;
  CheckGrid(lines.size() - header, n * receivers, S.InputBytes);

  // Each quadrature channel's in-phase partner: the last in-phase channel of
  // its pair kind at the same frequency.
  struct Pair {
    size_t q, i;  // columns (i may be kNone)
    size_t receiver, channel;
  };
  std::vector<Pair> pairs;
  for (const Channel& q : channels) {
    if ((q.kind != 2 && q.kind != 4) || q.frequency == MissingValue) continue;
    size_t partner = kNone;
    for (const Channel& c : channels)
      if (c.kind == q.kind - 1 && c.frequency == q.frequency) partner = c.column;
    if (partner == kNone) continue;
    const size_t k = static_cast<size_t>(std::find(frequencies.begin(), frequencies.end(), q.frequency) -
                                         frequencies.begin());
    pairs.push_back({q.column, partner, q.kind == 4 && receivers == 2 ? 1u : 0u, k});
  }

  std::set<std::pair<double, double>> seenXY;
  std::set<double> seenPosition;
  for (size_t r = header + 1; r < lines.size(); ++r) {
    if (StrToFloatArray(lines[r], 0).size() <= 6) continue;
    const arofdoubleM v = LineToNumbers(lines[r]);
    // A place already taken by a station adds none.
    const bool byXY = cx != kNone && cy != kNone;
    if (byXY && seenXY.count({At(v, cx), At(v, cy)})) continue;
    if (cpos != kNone && seenPosition.count(At(v, cpos))) continue;
    if (byXY) seenXY.insert({At(v, cx), At(v, cy)});
    if (cpos != kNone) seenPosition.insert(At(v, cpos));

    StationData st;
    st.X = cx != kNone ? At(v, cx) : MissingValue;
    st.Y = cy != kNone ? At(v, cy) : MissingValue;
    if (cdem != kNone) st.TopDepth = At(v, cdem);
    if (cpos != kNone) st.Position = At(v, cpos);
    multireceiver& su = st.Setup;
    // A file without the bird height leaves the coils on the ground.
    su.TxElevation = su.RxElevation = cheight != kNone ? At(v, cheight) : 0.0;
    su.Mode = quadratureOnly ? 98 : 99;
    st.ComponentUsed[0] = true;
    st.ComponentUsed[1] = !quadratureOnly;
    su.Receivers.assign(receivers, ABCDMNOPrecords{});
    for (ABCDMNOPrecords& rx : su.Receivers) rx.Sweeps.resize(1);
    if (coplanar) {
      su.TxType = TxVMD;
      su.TxGeometry = {{0, 0}, {0, 0}};
      su.Receivers[0].RxType = RxHz;
      su.Receivers[0].RxGeometry = {{kSpacing, 0}};
    } else {
      su.TxType = TxHMD;
      su.TxGeometry = {{0, 0}, {1, 0}};
    }
    if (coaxial) {
      ABCDMNOPrecords& rx = su.Receivers[receivers - 1];
      rx.RxType = RxHxy;
      rx.RxGeometry = {{kSpacing, 0}, {1, 0}};
      if (receivers == 2) {
        rx.TxType = TxHMD;
        rx.TxGeometry = {{0, 0}, {1, 0}};
      }
    }
    su.TxTypeSaved = su.TxType;
    SizeFrequencyStation(st, receivers, n);
    for (const Pair& p : pairs) {
      const double q = At(v, p.q), i = At(v, p.i);
      if (q == MissingValue) continue;
      const double Q = q / 1e6;
      if (quadratureOnly) {
        st.Data[0][p.receiver][p.channel] = std::fabs(Q);
        continue;
      }
      if (i == MissingValue) continue;
      const double I = i / 1e6;
      const double amplitude = std::sqrt(I * I + Q * Q);
      // Without either part there is no phase; a zero reading gives none.
      if (amplitude == 0.0) continue;
      st.Data[0][p.receiver][p.channel] = amplitude;
      st.Data[1][p.receiver][p.channel] = PrincipalPhaseDegrees(I, Q);
    }
    st.Title = std::to_string(prof.Stations.size() + 1);
    prof.Stations.push_back(std::move(st));
  }
  return EndFrequencyRead(S, P, frequencies, Request.FileName, "data row", {false, false}, Message);
}

}  // namespace

bool ImportGem2a(const ImportRequest& Request, po& P, std::string& Message) {
  return RunReader(Request, Message, [&] { return ReadGem2a(Request, P, Message); });
}

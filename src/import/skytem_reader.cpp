#include "import/skytem_reader.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/acquisition.h"
#include "core/field_data_file.h"
#include "core/missing_value.h"
#include "core/number_text.h"
#include "core/project_state.h"
#include "core/text_lines.h"
#include "import/reader_conventions.h"
#include "import/reader_kit.h"

namespace {

struct GateRow {
  int moment;
  double centre, width;  // us
};
constexpr std::array<GateRow, SkyTemChannels> kGates = {{
    {1, 20.915, 4.57},      {1, 26.415, 5.57},      {1, 33.415, 7.57},      {1, 42.415, 9.57},
    {1, 53.915, 12.57},     {1, 68.415, 15.57},     {1, 86.415, 19.57},     {1, 108.915, 24.57},
    {1, 136.915, 30.57},    {1, 172.415, 39.57},    {1, 217.915, 50.57},    {1, 274.915, 62.57},
    {1, 346.915, 80.57},    {1, 437.915, 100.57},   {1, 551.915, 126.57},   {1, 695.915, 160.57},
    {1, 877.415, 201.57},   {2, 376.415, 5.57},     {2, 383.415, 7.57},     {2, 392.415, 9.57},
    {2, 403.915, 12.57},    {2, 418.415, 15.57},    {2, 436.415, 19.57},    {2, 458.915, 24.57},
    {2, 486.915, 30.57},    {2, 522.415, 39.57},    {2, 567.915, 50.57},    {2, 624.915, 62.57},
    {2, 696.915, 80.57},    {2, 787.915, 100.57},   {2, 901.915, 126.57},   {2, 1045.915, 160.57},
    {2, 1227.415, 201.57},  {2, 1455.915, 254.57},  {2, 1744.415, 321.57},  {2, 2108.415, 405.57},
    {2, 2566.915, 510.57},  {2, 3144.915, 644.57},  {2, 3873.915, 812.57},  {2, 4792.915, 1024.57},
    {2, 5951.415, 1291.57}, {2, 7411.415, 1627.57}, {2, 9252.415, 2053.57}, {2, 11392.415, 2225.57},
    {2, 13660.415, 2309.57},
}};

const arofcomplexM kLowMoment = {{-8.0e-4, 0},         {-7.6473e-4, 0.063431}, {-6.2818e-4, 0.24971},
                                 {-4.3497e-4, 0.47453}, {-9.2197e-5, 0.89044},  {-2.0929e-6, 1},
                                 {6.627e-8, 1},         {6.9564e-7, 0.97325},   {2.148e-6, 0.79865},
                                 {3.7941e-6, 0.53172},  {5.6822e-6, 0.27653},   {7.1829e-6, 0.15062},
                                 {8.5385e-6, 0.075073}, {1.0136e-5, 0.031423},  {1.1976e-5, 0.0079197},
                                 {1.3138e-5, 0}};
const arofcomplexM kHighMoment = {{-5.0e-3, 0},          {-4.8681e-3, 0.4938},   {-4.7076e-3, 0.92737},
                                  {-4.6904e-3, 0.95949}, {0, 1},                 {7.2018e-6, 0.9792},
                                  {9.9971e-5, 0.69067},  {2.8748e-4, 0.065734},  {3.0229e-4, 0.015661},
                                  {3.0504e-4, 0.0070146}, {3.0705e-4, 0.0028248}, {3.1197e-4, 0}};

const arofcomplexM kLoop = {{-12.64, -2.13}, {-6.15, -8.59}, {5.74, -8.59},  {11.13, -3.19}, {11.13, 3.19},
                            {5.74, 8.59},    {-6.15, 8.59},  {-12.64, 2.13}, {-12.64, -2.13}};

// Token positions of the columns the reader uses (-1: not in the file).
struct ColumnMap {
  int e = -1, n = -1, alt = -1, height = -1;
  std::array<int, SkyTemChannels> gate;
  size_t columns = 0;  // the tokens of a whole row
  ColumnMap() { gate.fill(-1); }
};

int GateNumber(const std::string& name) {
  const size_t bracket = name.find('[');
  const arofdoubleM v = StrToFloatArray(KeepNumberCharacters(bracket == std::string::npos ? name : name.substr(bracket)), 0);
  // A gate number far beyond any channel names none (and stays clear of the int range's end).
  return v.empty() || !(std::fabs(v[0]) < 1e6) ? -1 : RoundedInt(v[0], -1);
}

ColumnMap MapColumns(const std::string& header) {
  arofstrM names = StrToStrArrayNoEmpty(BlankOut(LowerText(header), "\""), 0);
  for (size_t j = 0; j < names.size(); ++j)
    if (names[j] == "g") {
      names.erase(names.begin() + static_cast<std::ptrdiff_t>(j));
      break;
    }
  ColumnMap m;
  // The header's first name (a comment mark) has no token in the rows.
  for (size_t j = 1; j < names.size(); ++j) {
    const std::string& w = names[j];
    const int token = static_cast<int>(j) - 1;
    if (w == "e") m.e = token;
    if (w == "n") m.n = token;
    if (w == "alt") m.alt = token;
    if (w == "height") m.height = token;
    int channel = -1;
    if (w.find("lm_z_g") != std::string::npos) {
      const int g = GateNumber(w);
      if (g >= 9) channel = g - 9;
    } else if (w.find("hm_z_g") != std::string::npos) {
      const int g = GateNumber(w);
      if (g >= 10) channel = g + 7;
    }
    if (channel >= 0 && channel < SkyTemChannels) m.gate[static_cast<size_t>(channel)] = token;
  }
  // Exports that name the coordinates after their projection ("E_UTM32N")
  // give them in the first column of that kind when plain "e" and "n" are absent.
  for (size_t j = 1; j < names.size(); ++j) {
    const int token = static_cast<int>(j) - 1;
    if (m.e < 0 && names[j].rfind("e_", 0) == 0) m.e = token;
    if (m.n < 0 && names[j].rfind("n_", 0) == 0) m.n = token;
  }
  m.columns = names.empty() ? 0 : names.size() - 1;
  return m;
}

// A header or comment line of the export: its comment mark first.
bool CommentLine(std::string_view Line) {
  const size_t p = Line.find_first_not_of(" \t");
  return p != std::string_view::npos && Line[p] == '/';
}

// Whether the numbers of a line make a sounding under the columns: a token
// for every column, numbers where the position is, and gates among the
// columns (a header repeated further down, or a comment, makes none).
bool SoundingRow(const arofdoubleM& v, size_t numbers, const ColumnMap& m) {
  if (v.size() < m.columns || numbers == 0) return false;
  // Columns that name no gate hold no sounding.
  if (std::all_of(m.gate.begin(), m.gate.end(), [](int g) { return g < 0; })) return false;
  for (int p : {m.e, m.n})
    if (p >= 0 && v[static_cast<size_t>(p)] == MissingValue) return false;
  return true;
}

double At(const arofdoubleM& v, int p) {
  return p >= 0 && static_cast<size_t>(p) < v.size() ? v[static_cast<size_t>(p)] : MissingValue;
}

}  // namespace

double SkyTemGateTime(int Channel) { return kGates[static_cast<size_t>(Channel)].centre / 1e6; }
double SkyTemGateWidth(int Channel) { return kGates[static_cast<size_t>(Channel)].width / 1e6; }
int SkyTemGateMoment(int Channel) { return kGates[static_cast<size_t>(Channel)].moment; }

arofdoubleM ParseNumberTokens(std::string_view Line) {
  arofdoubleM v;
  LineNumbersInto(Line, v);
  return v;
}

std::string KeepNumberCharacters(std::string_view Text) {
  std::string out(Text);
  for (char& c : out)
    if (!((c >= '0' && c <= '9') || c == '.')) c = ' ';
  return out;
}

static bool ReadSkyTem(const ImportRequest& Request, po& P, std::string& Message) {
  size_t bytes = 0;
  TextLineViews file;
  ReadLineViewsOrRefuse(Request.FileName, bytes, file);
  const std::vector<std::string_view>& lines = file.Lines;
  size_t i = 0;
  while (i < lines.size() && LowerText(lines[i]).find("height") == std::string::npos) ++i;
  if (i >= lines.size()) {
    Message = "no header row naming a \"height\" column";
    return false;
  }
  const ColumnMap header = MapColumns(std::string(lines[i]));

  ReadSession S = BeginRead(P, true);
  S.InputBytes = bytes;
  ProfileData& prof = P.Profile;
  prof.Times.clear();
  prof.Currents.clear();
  for (int k = 0; k < SkyTemChannels; ++k) {
    prof.Times.push_back(SkyTemGateTime(k));
    prof.Currents.push_back(SkyTemGateMoment(k));
  }
  prof.HasCurrents = true;

  // The set-up every sounding shares.
  StationData proto = NewStation();
  multireceiver& su = proto.Setup;
  su.TxGeometry = kLoop;
  su.TxType = su.TxTypeSaved = TxLoop;
  ABCDMNOPrecords& rx = su.Receivers[0];
  rx.RxGeometry = {{-13.36, 0}, {-13.36, 0}};
  rx.RxType = RxHz;
  rx.DfDt = true;
  rx.Times = prof.Times;
  for (const arofcomplexM* shape : {&kLowMoment, &kHighMoment}) {
    timerecord sw;
    sw.PulseType = PulseUserDefined;
    sw.Unipolar = false;
    sw.UserShape = *shape;
    rx.Sweeps.push_back(sw);
  }
  for (int k = 0; k < SkyTemChannels; ++k) {
    tttkrecord g;
    g.Time = SkyTemGateTime(k);
    g.Window = SkyTemGateWidth(k);
    g.Sweep = SkyTemGateMoment(k) - 1;
    g.Pulse = SkyTemGateMoment(k);
    rx.Gates.push_back(g);
  }
  for (int c = 0; c < 2; ++c) {
    proto.Data[c][0].assign(SkyTemChannels, MissingValue);
    proto.Calc[c][0].assign(SkyTemChannels, MissingValue);
    proto.Weights[c][0].assign(SkyTemChannels, 1.0);
  }
  proto.PseudoDepth.assign(SkyTemChannels, 0.0);
  proto.ParamActive.fill(true);

  // Room for every row at once: a station record is large, and growing the
  // array row by row would move the stations read so far again and again.
  // Headers (a repeated one may name the columns anew) and comments start
  // with the comment mark; the other lines are rows when their columns are.
  std::vector<ColumnMap> maps;
  std::vector<std::pair<size_t, size_t>> soundings;  // line, map
  maps.push_back(header);
  arofdoubleM v;
  const size_t first = i + 1;
  for (size_t k = first; k < lines.size(); ++k) {
    if (CommentLine(lines[k])) {
      if (LowerText(lines[k]).find("height") != std::string::npos) maps.push_back(MapColumns(std::string(lines[k])));
      continue;
    }
    const size_t numbers = LineNumbersInto(lines[k], v);
    if (SoundingRow(v, numbers, maps.back())) {
      soundings.emplace_back(k, maps.size() - 1);
    } else if (k + 1 == lines.size() && numbers > 0 && !file.Text.empty() && file.Text.back() != '\n' &&
               file.Text.back() != '\r') {
      // The file ends without a line break inside a row short of its columns.
      NoteLeftOut(FileNameOnly(Request.FileName) + ": the file ends inside line " + std::to_string(k + 1) +
                  "; the line was left out");
    }
  }
  // A whole last row ends in a value written as its column's values above
  // it are; a shorter one was cut inside its number.
  if (!soundings.empty() && soundings.back().first + 1 == lines.size() && !file.Text.empty() &&
      file.Text.back() != '\n' && file.Text.back() != '\r' &&
      LastValueCut({lines.begin() + static_cast<std::ptrdiff_t>(first), lines.end()}, {})) {
    NoteLeftOut(FileNameOnly(Request.FileName) + ": the file ends inside line " + std::to_string(lines.size()) +
                "; the line was left out");
    soundings.pop_back();
  }
  CheckGrid(soundings.size(), SkyTemChannels, S.InputBytes);
  ReserveStations(prof.Stations.vec(), soundings.size());
  for (const auto& [line, map] : soundings) {
    const ColumnMap& cols = maps[map];
    LineNumbersInto(lines[line], v);
    CheckGrid(prof.Stations.size() + 1, SkyTemChannels, S.InputBytes);
    StationData& st = prof.Stations.vec().emplace_back(proto);
    st.X = At(v, cols.e);
    st.Y = At(v, cols.n);
    // Elevations take part in the computation: an absent one is level
    // ground, not the missing-value marker.
    const double alt = At(v, cols.alt);
    st.TopDepth = st.Z = alt == MissingValue ? 0.0 : alt;
    const double h = At(v, cols.height);
    // The receiver coil rides 2 m above the transmitter frame, whatever sign
    // the file gives the height.
    st.Setup.TxElevation = h == MissingValue ? 0.0 : std::fabs(h);
    st.Setup.RxElevation = st.Setup.TxElevation + 2.0;
    for (int k = 0; k < SkyTemChannels; ++k) {
      const double g = At(v, cols.gate[static_cast<size_t>(k)]);
      st.Data[1][0][static_cast<size_t>(k)] = (g == MissingValue || g <= -1e31) ? MissingValue : g / 1e6 * 337.0;
    }
  }
  if (prof.Stations.empty()) {
    Message = "no sounding rows under the header";
    return false;
  }
  prof.Lines.clear();
  return true;
}

bool ImportSkyTem(const ImportRequest& Request, po& P, std::string& Message) {
  return RunReader(Request, Message, [&] { return ReadSkyTem(Request, P, Message); });
}

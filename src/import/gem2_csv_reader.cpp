#include <algorithm>
#include <cmath>
#include <functional>
#include <cctype>
#include <map>
#include <string_view>

#include "core/missing_value.h"
#include "core/number_text.h"
#include "core/project_image.h"
#include "core/project_state.h"
#include "import/frequency_conventions.h"
#include "import/frequency_extra_readers.h"
#include "import/reader_conventions.h"
#include "import/reader_kit.h"
#include "core/utm.h"
#include "core/text_lines.h"

namespace {

constexpr size_t kNone = static_cast<size_t>(-1);


std::string RemoveBlanks(std::string s) {
  s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
  return s;
}

// The pieces between runs of Sep; leading and trailing runs give none.
arofstrM SplitAtRuns(const std::string& s, char sep) {
  arofstrM out;
  std::string piece;
  for (char c : s) {
    if (c != sep) {
      piece += c;
      continue;
    }
    if (!piece.empty()) out.push_back(piece);
    piece.clear();
  }
  if (!piece.empty()) out.push_back(piece);
  return out;
}

// Comma-separated fields, empty ones kept in their places.
arofstrM SplitCommas(const std::string& s) {
  arofstrM out(1);
  for (char c : s) {
    if (c == ',')
      out.emplace_back();
    else
      out.back() += c;
  }
  return out;
}

enum class Separator { Comma, Blank, Tab };

arofstrM Split(std::string line, Separator sep) {
  switch (sep) {
    case Separator::Comma:
      return SplitCommas(line);
    case Separator::Blank:
      std::replace(line.begin(), line.end(), '\t', ' ');
      return SplitAtRuns(line, ' ');
    case Separator::Tab:
      break;
  }
  return SplitAtRuns(line, '\t');
}

// The fields of a row as views into it, cut as Split cuts the column line.
void SplitFields(std::string_view line, Separator sep, std::vector<std::string_view>& out) {
  out.clear();
  if (sep == Separator::Comma) {
    size_t from = 0;
    for (size_t k = 0; k <= line.size(); ++k)
      if (k == line.size() || line[k] == ',') {
        out.push_back(line.substr(from, k - from));
        from = k + 1;
      }
    return;
  }
  const auto separates = [sep](char c) { return sep == Separator::Tab ? c == '\t' : c == ' ' || c == '\t'; };
  size_t k = 0;
  while (k < line.size()) {
    while (k < line.size() && separates(line[k])) ++k;
    const size_t from = k;
    while (k < line.size() && !separates(line[k])) ++k;
    if (k > from) out.push_back(line.substr(from, k - from));
  }
}

// A field's number; blanks inside a field (" 12 ") do not count.
double FieldNumber(std::string_view field) {
  // Most fields are plain decimals: one pass of the exact conversion.
  double v = 0.0;
  if (ParsePlainDecimal(field, v)) return v;
  if (field.find(' ') == std::string_view::npos) return StrToFloatOrMissing(field, true, 0, 0);
  return StrToFloatOrMissing(RemoveBlanks(std::string(field)), true, 0, 0);
}

// Out becomes the field lower-cased without its blanks; false when nothing is left.
bool LowerWithoutBlanks(std::string_view field, std::string& out) {
  out.clear();
  for (char c : field)
    if (c != ' ') out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return !out.empty();
}

struct Channel {
  double frequency;
  int kind;  // 0 in-phase, 1 quadrature (ppm), 2 apparent conductivity (mS/m)
  size_t column;
};

bool ReadGem2Csv(const ImportRequest& Request, po& P, std::string& Message) {
  ReadSession S = BeginRead(P, true);
  ProfileData& prof = P.Profile;
  TextLineViews file;
  ReadLineViewsOrRefuse(S, Request.FileName, file);
  const std::vector<std::string_view>& lines = file.Lines;
  size_t header = kNone;
  for (size_t i = 0; i < lines.size() && header == kNone; ++i)
    if (Has(LowerText(lines[i]), "line")) header = i;
  if (header == kNone) {
    Message = "no column line naming \"line\"";
    return false;
  }
  const std::string head = LowerText(lines[header]);
  Separator sep = Separator::Comma;
  arofstrM names = Split(head, sep);
  if (names.size() <= 2) names = Split(head, sep = Separator::Blank);
  if (names.size() <= 2) names = Split(head, sep = Separator::Tab);

  size_t cx = kNone, cy = kNone, cline = kNone;
  bool geographic = false;
  std::vector<Channel> channels;
  arofdoubleM frequencies;
  for (size_t j = 0; j < names.size(); ++j) {
    const std::string n = RemoveBlanks(names[j]);
    int kind = 0;
    double f = 0;
    if (n == "x") {
      cx = j;
      geographic = false;
    } else if (n == "latitude" && cx == kNone) {
      cx = j;
      geographic = true;
    } else if (n == "y") {
      cy = j;
      geographic = false;
    } else if (n == "longitude" && cy == kNone) {
      cy = j;
      geographic = true;
    } else if (n == "line") {
      cline = j;
    } else if (ParseGem2ColumnName(n, kind, f)) {
      channels.push_back({f, kind, j});
      if (std::find(frequencies.begin(), frequencies.end(), f) == frequencies.end()) frequencies.push_back(f);
    }
  }
  if (channels.empty()) {
    Message = "no in-phase, quadrature or conductivity columns";
    return false;
  }
  std::sort(frequencies.begin(), frequencies.end(), std::greater<double>());

  // The rows kept: the line each belongs to and the numbers the stations
  // take (x, y, then one per channel), read straight from the line's text.
  const size_t stride = 2 + channels.size();
  std::vector<size_t> rowLines;
  arofdoubleM rowValues;
  // Room for every line under the header at once: grown row by row, the
  // values of a large table would be copied again and again.
  rowLines.reserve(lines.size() - header - 1);
  rowValues.reserve((lines.size() - header - 1) * stride);
  arofstrM lineNames;
  std::map<std::string, size_t, std::less<>> lineIndex;  // a lookup per new name that stays cheap with many lines
  const auto lineNumber = [&](const std::string& name) {
    const auto [it, added] = lineIndex.try_emplace(name, lineNames.size());
    if (added) lineNames.push_back(name);
    return it->second;
  };
  // A row without a line name belongs to the line named last.
  std::string current = "0";
  size_t currentLine = kNone;
  std::string name;
  std::vector<std::string_view> fields;
  for (size_t r = header + 1; r < lines.size(); ++r) {
    SplitFields(lines[r], sep, fields);
    size_t line = kNone;
    if (cline != kNone) {
      if (cline < fields.size() && LowerWithoutBlanks(fields[cline], name) && name != current) {
        current = name;
        currentLine = kNone;
      }
      if (currentLine == kNone) currentLine = lineNumber(current);
      line = currentLine;
    }
    // The line column reads as the name it stands for.
    const auto number = [&](size_t column) {
      if (column >= fields.size()) return MissingValue;
      return column == cline ? FieldNumber(current) : FieldNumber(fields[column]);
    };
    if (fields.size() < names.size() || number(1) == MissingValue) continue;
    rowLines.push_back(line);
    rowValues.push_back(cx != kNone ? number(cx) : 0.0);
    rowValues.push_back(cy != kNone ? number(cy) : 0.0);
    for (const Channel& c : channels) rowValues.push_back(number(c.column));
  }

  Tgemfrm& d = GemSettings();
  d.Edit4 = "1.658";
  d.ComboBox1Items.clear();
  if (cline == kNone) {
    d.ComboBox1Items = {"Line"};
    d.ComboBox1Enabled = false;
  } else {
    d.ComboBox1Items = lineNames;
    d.ComboBox1Items.push_back("All");
    d.ComboBox1Enabled = true;
  }
  d.ComboBox1 = d.ComboBox1Items.front();
  const bool ok = CurrentGemSettingsAsker().Ask(d);
  d.ComboBox1Enabled = true;
  if (!ok) {
    Message = ReaderCancelledText;
    return false;
  }
  const double s = GemNumber(d.Edit4);
  const double K = GemNumber(d.Edit3);
  const double h = GemNumber(d.Edit2);
  const double step = GemNumber(d.Edit1);
  const bool phase = d.CheckBox1;
  const bool all = cline == kNone || d.ComboBox1 == "All";
  const std::string chosen = d.ComboBox1;
  if (s == MissingValue || K == MissingValue) {
    Message = "the spacing or the factor is no number";
    return false;
  }

  const size_t N = frequencies.size();
  CheckGrid(rowLines.size(), N, S.InputBytes);
  arofintM channelOf;  // the grid channel of every channel column
  for (const Channel& c : channels)
    channelOf.push_back(static_cast<int>(std::find(frequencies.begin(), frequencies.end(), c.frequency) -
                                         frequencies.begin()));
  const size_t chosenLine = all || !lineIndex.count(chosen) ? kNone : lineIndex.find(chosen)->second;
  size_t wanted = rowLines.size();
  if (!all) wanted = static_cast<size_t>(std::count(rowLines.begin(), rowLines.end(), chosenLine));
  ReserveStations(prof.Stations.vec(), prof.Stations.size() + wanted);
  int zone = 0;
  for (size_t r = 0; r < rowLines.size(); ++r) {
    if (!all && (chosenLine == kNone || rowLines[r] != chosenLine)) continue;
    const double* values = rowValues.data() + r * stride;
    const size_t i = prof.Stations.size();
    // Made in its place: a station record is large, and one built aside
    // would be moved into the array and thrown away again.
    StationData& st = prof.Stations.vec().emplace_back();
    SizeFrequencyStation(st, 1, N);
    st.Position = step == MissingValue ? static_cast<double>(i) : static_cast<double>(i) * step;
    st.TopDepth = 0;
    st.Title = std::to_string(i + 1);
    ApplyCoilConfiguration(st, d.ComboBox2, s);
    multireceiver& su = st.Setup;
    su.Mode = phase ? 99 : 98;
    su.TxElevation = su.RxElevation = h == MissingValue ? 0.0 : h;
    su.Receivers[0].Sweeps.resize(1);
    for (size_t k = 0; k < 5; ++k) st.ParamActive[k] = true;
    st.ComponentUsed[0] = st.ComponentUsed[1] = true;
    st.X = values[0];
    st.Y = values[1];
    if (geographic) {
      // One zone for the whole read, so that the stations share one frame.
      if (st.X != MissingValue && st.Y != MissingValue && std::fabs(st.X) <= 90) {
        const UtmPoint p = zone == 0 ? LatLonToUtmZone(st.X, st.Y) : LatLonToUtmInZone(st.X, st.Y, zone);
        zone = p.Zone;
        st.X = p.Easting;
        st.Y = p.Northing;
      } else {
        st.X = st.Y = MissingValue;
      }
    }
    for (size_t j = 0; j < channels.size(); ++j) {
      const Channel& c = channels[j];
      const size_t k = static_cast<size_t>(channelOf[j]);
      const double v = values[2 + j];
      if (v == MissingValue) continue;
      if (c.kind == 0) st.Data[0][0][k] = v / 1e6 * K;
      if (c.kind == 1) st.Data[1][0][k] = K * v / 1e6;
      if (c.kind == 2 && !phase) st.Data[1][0][k] = QuadratureFromConductivity(v, c.frequency, s);
    }
    for (size_t k = 0; k < N; ++k) {
      double& a = st.Data[0][0][k];
      double& b = st.Data[1][0][k];
      const double I = a, Q = b;
      if (phase) {
        // Without either part there is no amplitude and no phase; a zero
        // reading has no phase either.
        if (I == MissingValue || Q == MissingValue || (I == 0 && Q == 0)) {
          a = b = MissingValue;
          continue;
        }
        a = std::sqrt(I * I + Q * Q);
        b = I == 0 ? (Q > 0 ? 90.0 : -90.0) : PrincipalPhaseDegrees(I, Q);
        if (d.CheckBox2) b = -b;
      } else {
        a = Q == MissingValue ? MissingValue : std::fabs(Q);
        b = MissingValue;
      }
    }
  }
  // Every station was made with all N channels.
  S.MadeComplete = prof.Stations.size() - S.OldStations;
  if (!EndFrequencyRead(S, P, frequencies, Request.FileName, "data row of the chosen line", {true, false}, Message))
    return false;
  if (zone != 0) UtmZone = zone;
  return true;
}

}  // namespace

bool ParseGem2ColumnName(const std::string& Name, int& Kind, double& Freq) {
  if (!(Has(Name, "q_") || Has(Name, "i_") || Has(Name, "ms/m"))) return false;
  if (Has(Name, "q")) Kind = 1;
  if (Has(Name, "i")) Kind = 0;
  if (Has(Name, "ms/m")) Kind = 2;
  const size_t from = Name.find('_');
  std::string digits;
  for (size_t k = from == std::string::npos ? 0 : from; k < Name.size(); ++k)
    if ((Name[k] >= '0' && Name[k] <= '9') || Name[k] == '.') digits += Name[k];
  Freq = StrToFloatOrMissing(digits, true, 0, 0);
  return Freq != MissingValue && Freq > 0;
}

bool ImportGem2Csv(const ImportRequest& Request, po& P, std::string& Message) {
  return RunReader(Request, Message, [&] { return ReadGem2Csv(Request, P, Message); });
}

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "core/field_data_file.h"
#include "core/globals.h"
#include "core/missing_value.h"
#include "core/number_text.h"
#include "core/project_state.h"
#include "core/services.h"
#include "core/text_lines.h"
#include "import/reader_conventions.h"
#include "import/reader_kit.h"
#include "import/table_readers.h"

namespace {

constexpr const char* kKeys[] = {"pk_name", "x_md_pk", "y_md_pk", "deep_ave", "x0a", "y0a", "x0b", "y0b",
                                 "xx1",     "yx1",     "xx2",     "yx2",      "xx3", "yx3", "xx4", "yx4",
                                 "xx5",     "yx5",     "xx6",     "yx6",      "xx7", "yx7"};
constexpr int kKeyCount = 22;
enum Key { Name, XText, YText, Deep, X0a, Y0a, X0b, Y0b, Xx1 };

constexpr const char* kDecayKeys[] = {"idux", "idxdux", "iidux", "iidxdux", "iiidux", "iiidxdux"};

std::string F(double x) { return FloatToStr23(x); }

// The field data a table may make: a floor, and a multiple of the bytes of
// the table and of its decay files (each counted once).
constexpr size_t kFieldDataFloor = size_t{2} << 20;
constexpr size_t kFieldDataPerByte = 8;

struct StationRow {
  arofstrM words;
  arofdoubleM numbers;
  std::string decay;  // path of the decay file
};

// The column of each key (-1: none).
std::array<int, kKeyCount> KeyColumns(const arofstrM& names) {
  std::array<int, kKeyCount> col;
  col.fill(-1);
  for (int k = 0; k < kKeyCount; ++k)
    for (size_t i = 0; i < names.size() && col[static_cast<size_t>(k)] < 0; ++i)
      if (names[i].find(kKeys[k]) != std::string::npos) col[static_cast<size_t>(k)] = static_cast<int>(i);
  return col;
}

// Decay rows: [0..2] the first three numbers (row[1], row[2] the gate's start
// and end), then value and error of receivers 1 to 6.
std::vector<arofdoubleM> ReadDecay(const std::string& file, size_t& bytes) {
  const arofstrM lines = ReadLinesOrRefuse(file, bytes);
  std::vector<arofdoubleM> rows;
  if (lines.size() < 2) return rows;
  // "st" written against the name that follows it ("stidux") is its own word.
  const std::string low = LowerText(lines[1]);
  std::string head;
  for (size_t p = 0; p < low.size(); ++p) {
    head += low[p];
    if (low[p] == 't' && p > 0 && low[p - 1] == 's' && p + 1 < low.size() && low[p + 1] == 'i') head += ' ';
  }
  const arofstrM names = StrToStrArrayNoEmpty(head, 0);
  int keyAt[6];
  for (int k = 0; k < 6; ++k) {
    keyAt[k] = -1;
    for (size_t i = 0; i < names.size() && keyAt[k] < 0; ++i)
      if (names[i] == kDecayKeys[k]) keyAt[k] = static_cast<int>(i);
  }
  for (size_t i = 2; i < lines.size(); ++i) {
    if (StrToStrArrayNoEmpty(lines[i], 0).size() < names.size()) continue;
    const arofdoubleM n = StrToFloatArray(lines[i], 0);
    arofdoubleM row(20, MissingValue);
    for (size_t j = 0; j < 3 && j < n.size(); ++j) row[j] = n[j];
    for (int k = 0; k < 6; ++k) {
      const size_t c = static_cast<size_t>(keyAt[k]);
      if (keyAt[k] < 0 || c + 1 >= n.size()) continue;
      row[3 + 2 * static_cast<size_t>(k)] = n[c];
      row[4 + 2 * static_cast<size_t>(k)] = n[c + 1];
    }
    rows.push_back(row);
  }
  return rows;
}

void WriteStationBlock(std::ostream& out, const StationRow& r, const std::array<int, kKeyCount>& col,
                       const std::vector<arofdoubleM>& rows) {
  const auto word = [&](Key k) {
    const int c = col[k];
    return c >= 0 && static_cast<size_t>(c) < r.words.size() ? r.words[static_cast<size_t>(c)] : std::string("0");
  };
  const auto num = [&](int k) {
    const int c = col[static_cast<size_t>(k)];
    return c >= 0 && static_cast<size_t>(c) < r.numbers.size() ? r.numbers[static_cast<size_t>(c)] : 0.0;
  };
  out << "title: " << word(Name) << "\n";
  out << "extra: " << F(num(Deep)) << " " << F(0.3) << "\n";
  out << word(XText) << " " << word(YText) << " 0\n";
  // The comments are the field-data layout's own: the reader knows where a
  // receiver's block starts by its type line.
  out << "2 !type of transmitter/HEL\n";
  out << F((num(X0a) + num(X0b)) / 2) << " " << F((num(Y0a) + num(Y0b)) / 2) << "  0\n";
  out << F(num(X0a)) << " " << F(num(Y0a)) << " " << F(num(X0b)) << " " << F(num(Y0b)) << "\n";
  out << "6  65 !numer of receivers\n";
  double m = 0.0;
  for (const arofdoubleM& row : rows) m = std::max(m, (row[1] + row[2]) / 2);
  const double p = m < 1 ? 1 : m < 2 ? 2 : m < 4 ? 4 : m < 8 ? 8 : m;
  for (int j = 1; j <= 6; ++j) {
    const int xa = Xx1 + 2 * (j - 1), ya = xa + 1, xb = xa + 2, yb = xa + 3;
    out << "1 !type of receiver/MN\n";
    out << F((num(xa) + num(xb)) / 2) << " " << F((num(ya) + num(yb)) / 2) << "  0\n";
    out << F(num(xa)) << " " << F(num(ya)) << " " << F(num(xb)) << " " << F(num(yb)) << "\n";
    out << "1 !number of sweep\n";
    // The field-data layout gives every sweep its pulse type before its timing.
    out << "1 !sweep1 Pulse 0 - step, 1 - finite, 2 - user\n";
    out << F(p) << " " << F(p) << " 0 0\n";
    out << (rows.empty() ? 0 : rows.size() - 1) << " !number of points\n";
    out << "#  t(sec) sweep  U(uV) weight window\n";
    for (size_t k = 1; k < rows.size(); ++k) {
      const arofdoubleM& row = rows[k];
      const double v = row[3 + 2 * static_cast<size_t>(j - 1)];
      const double e = row[4 + 2 * static_cast<size_t>(j - 1)];
      // A reading the decay file does not hold is written as the missing value.
      const bool present = v != MissingValue && e != MissingValue;
      out << k << " " << F((row[1] + row[2]) / 2) << " 1 " << F(present ? v * 1e6 : MissingValue) << " "
          << F(present ? 1 - std::fabs(e) / (std::fabs(v) + 1e-9) : 1.0) << " " << F(std::fabs(row[1] - row[2]))
          << "\n";
    }
  }
}

}  // namespace

static bool ReadOrg(const ImportRequest& Request, po& P, std::string& Message) {
  size_t bytes = 0;
  const arofstrM lines = ReadLinesOrRefuse(Request.FileName, bytes);
  if (lines.empty()) {
    Message = "empty station table";
    return false;
  }
  const arofstrM names = StrToStrArrayNoEmpty(LowerText(lines[0]), 0);
  const auto col = KeyColumns(names);
  const std::filesystem::path folder = std::filesystem::path(Request.FileName).parent_path();
  std::vector<StationRow> stations;
  for (size_t i = 1; i < lines.size(); ++i) {
    StationRow r;
    r.words = StrToStrArrayNoEmpty(LowerText(lines[i]), 0);
    if (r.words.size() != names.size() || col[Name] < 0) continue;
    r.numbers = StrToFloatArray(lines[i], 0);
    if (r.words.size() > r.numbers.size()) r.numbers.insert(r.numbers.begin(), 0.0);
    // Decay files lie beside the table and carry the station's name.
    const std::string original = StrToStrArrayNoEmpty(lines[i], 0)[static_cast<size_t>(col[Name])];
    r.words[static_cast<size_t>(col[Name])] = original;
    std::filesystem::path decay(original);
    decay.replace_extension(".prn");
    if (decay.is_relative()) decay = folder / decay;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(decay, ec)) continue;
    r.decay = decay.string();
    stations.push_back(std::move(r));
  }
  if (stations.empty()) {
    Message = "no station has a decay file";
    return false;
  }
  // Every row names its decay file, and nothing stops many rows from naming
  // the same one: each file is read once, and the field data made from them
  // may outgrow the table and its files only so far (a station takes some
  // 600 bytes of field data per decay row, about four times the row).
  std::map<std::string, std::vector<arofdoubleM>> decays;
  std::ostringstream out;
  out << "qorvtem3.0\n" << stations.size() << "\n";
  for (const StationRow& r : stations) {
    std::error_code ec;
    std::string key = std::filesystem::weakly_canonical(r.decay, ec).string();
    if (ec) key = r.decay;
    auto it = decays.find(key);
    if (it == decays.end()) it = decays.emplace(key, ReadDecay(r.decay, bytes)).first;
    WriteStationBlock(out, r, col, it->second);
    if (static_cast<size_t>(out.tellp()) > kFieldDataFloor + kFieldDataPerByte * bytes)
      throw RefusedFile("its rows name the same decay files so often that the stations would outgrow the files "
                        "many times over");
  }

  const std::string work = UniqueTempFile(Request.TempFolder, "org", ".tdf");
  {
    std::ofstream f(work, std::ios::binary | std::ios::trunc);
    f << out.str();
    if (!f) {
      std::error_code ec;
      std::filesystem::remove(work, ec);
      Message = "cannot write the work file " + work;
      return false;
    }
  }
  // The table replaces the stations; the field-data reader asks nothing then.
  P.Profile.AllStations.clear();
  P.Profile.Stations = arStationData{};
  P.Profile.Stations.ShareWith(P.Profile.AllStations);
  const arofstrM kept = SelectedFiles;
  SelectedFiles.clear();
  std::string message;
  const bool read = ReadTdfFiles(work, P, &message);
  SelectedFiles = kept;
  std::error_code ec;
  std::filesystem::remove(work, ec);
  if (!read) Message = "its stations do not convert: " + message;
  return read;
}

bool ImportOrg(const ImportRequest& Request, po& P, std::string& Message) {
  return RunReader(Request, Message, [&] { return ReadOrg(Request, P, Message); });
}

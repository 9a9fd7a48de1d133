#include <cmath>
#include <numbers>

#include "core/acquisition.h"
#include "core/field_data_file.h"
#include "core/missing_value.h"
#include "core/number_text.h"
#include "core/project_state.h"
#include "core/services.h"
#include "import/reader_conventions.h"
#include "import/reader_kit.h"
#include "import/table_readers.h"
#include "core/text_lines.h"

namespace {


constexpr int kChannels = 14;
const arofdoubleM kTimes = {2.5e-06, 7.5e-06, 1.5e-05,  2.75e-05,  4.5e-05,  7.5e-05,  0.000125,
                            0.000205, 0.0003375, 0.0005525, 0.000905, 0.001485, 0.0024325, 0.003985};

// The number formed by all the digits of a name.
int DigitsOf(const std::string& name) {
  std::string d;
  for (char c : name)
    if (c >= '0' && c <= '9') d += c;
  if (d.empty() || d.size() > 6) return -1;
  return std::stoi(d);
}

struct Columns {
  int raltr = -1, raltt = -1, xdiff = -1, ydiff = -1, xtdiff = -1, ytdiff = -1, relief = -1;
  int field[kChannels], conductivity[kChannels];
  Columns() {
    for (int k = 0; k < kChannels; ++k) field[k] = conductivity[k] = -1;
  }
};

Columns ColumnsOf(arofstrM names) {
  Columns c;
  const auto first = [&](const char* key) {
    for (size_t i = 0; i < names.size(); ++i)
      if (Has(names[i], key)) return static_cast<int>(i);
    return -1;
  };
  c.raltr = first("raltr");
  c.raltt = first("raltt");
  c.xdiff = first("xdiff");
  c.ydiff = first("ydiff");
  c.xtdiff = first("xtdiff");
  c.ytdiff = first("ytdiff");
  c.relief = first("relief");
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string& w = names[i];
    const int k = DigitsOf(w);
    if (k < 0 || k >= kChannels) continue;
    if ((Has(w, "bz[") && !Has(w, "db")) || Has(w, "bz [")) c.field[k] = static_cast<int>(i);
    if (Has(w, "s[") || Has(w, "s [")) c.conductivity[k] = static_cast<int>(i);
  }
  return c;
}

double Col(const arofdoubleM& mean, int c, double otherwise) {
  if (c < 0 || static_cast<size_t>(c) >= mean.size() || mean[static_cast<size_t>(c)] == MissingValue) return otherwise;
  return mean[static_cast<size_t>(c)];
}

StationData StationOf(const Columns& col, const arofdoubleM& mean) {
  StationData st = NewStation(3);
  multireceiver& su = st.Setup;
  su.Mode = 6;
  MakeCircleLoop(5, {0, 0}, su.TxGeometry, 3.75);
  su.TxType = su.TxTypeSaved = TxLoop;
  su.TxElevation = Col(mean, col.raltt, 0.0);
  su.RxElevation = Col(mean, col.raltr, 0.0);
  timerecord sw;
  sw.PulseType = PulseUserDefined;
  sw.Unipolar = false;
  for (int i = 0; i <= 9; ++i) {
    const double f = i / 9.0;
    sw.UserShape.push_back({f * 0.0019 - 0.0019, std::cos(f * std::numbers::pi - std::numbers::pi / 2)});
  }
  const double xd = Col(mean, col.xdiff, 0.0), yd = Col(mean, col.ydiff, 0.0);
  const double xt = Col(mean, col.xtdiff, 0.0), yt = Col(mean, col.ytdiff, 0.0);
  const double d = std::hypot(xd - xt, yd - yt);
  const Complex p{d, 0};
  const arofcomplexM geometry[3] = {{p, p}, {p, {1, 0}}, {p, {0, 1}}};
  const int types[3] = {RxHz, RxHxy, RxHxy};
  for (int r = 0; r < 3; ++r) {
    ABCDMNOPrecords& rx = su.Receivers[static_cast<size_t>(r)];
    rx.Sweeps = {sw};
    rx.Times = kTimes;
    rx.DfDt = false;
    rx.RxType = types[r];
    rx.RxGeometry = geometry[r];
  }
  st.X = (xd + xt) / 2;
  st.Y = (yd + yt) / 2;
  st.TopDepth = Col(mean, col.relief, 0.0);
  // The field is read for the vertical receiver; the horizontal ones have
  // no rows of their own.
  for (int c = 0; c < 2; ++c) {
    st.Data[c].resize(1);
    st.Calc[c].resize(1);
    st.Weights[c].resize(1);
    st.Data[c][0].assign(kChannels, MissingValue);
    st.Calc[c][0].assign(kChannels, MissingValue);
    st.Weights[c][0].assign(kChannels, 1.0);
  }
  st.PseudoDepth.assign(kChannels, 0.0);
  for (int j = 0; j < kChannels; ++j) {
    st.Data[1][0][static_cast<size_t>(j)] = Col(mean, col.field[j], MissingValue);
    if (col.conductivity[j] >= 0) {
      const double s = Col(mean, col.conductivity[j], MissingValue);
      st.Data[0][0][static_cast<size_t>(j)] = s == MissingValue || s == 0.0 ? MissingValue : 1.0 / s;
    }
  }
  st.ParamActive.fill(true);
  return st;
}

}  // namespace

double MeanOfPresent(const arofdoubleM& Values) {
  double sum = 0.0;
  size_t n = 0;
  for (double v : Values)
    if (v != MissingValue) {
      sum += v;
      ++n;
    }
  return n == 0 ? MissingValue : sum / static_cast<double>(n);
}

static bool ReadEquator(const ImportRequest& Request, po& P, std::string& Message) {
  size_t bytes = 0;
  std::string cutLine;
  const arofstrM lines = ReadLinesOrRefuse(Request.FileName, bytes, &cutLine);
  size_t i = 0;
  std::string header;
  for (; i < lines.size(); ++i) {
    const std::string low = BlankOut(LowerText(lines[i]), ",");
    if (Has(low, "dbz[") || Has(low, "dbz [")) {
      header = low;
      ++i;
      break;
    }
  }
  // A file without the layout's column line is refused before the user is
  // asked anything about it.
  if (header.empty()) {
    Message = "no header naming \"dbz[\" columns";
    return false;
  }
  const std::optional<std::string> answer =
      Request.Prompter().InputText("Set numb of sounding in window", "1..20", "1");
  if (!answer) {
    Message = ReaderCancelledText;
    return false;
  }
  arofstrM names = StrToStrArrayNoEmpty(header, 0);
  if (!names.empty() && (names[0] == "/" || names[0] == "//")) names.erase(names.begin());
  const Columns col = ColumnsOf(names);
  const double n = StrToFloatOrMissing(*answer, false, 0, 0);
  // Below one, or no number: the rest of the file is one window.
  const size_t window = n == MissingValue || !(std::nearbyint(n) >= 1) ? lines.size() + 1 : static_cast<size_t>(std::min(std::nearbyint(n), 1e9));

  ReadSession S = BeginRead(P, true);
  S.InputBytes = bytes;
  ProfileData& prof = P.Profile;
  prof.Times = kTimes;
  prof.Currents.clear();
  prof.HasCurrents = false;
  std::vector<arofdoubleM> rows;
  const auto closeWindow = [&] {
    if (rows.empty()) return;
    CheckGrid(prof.Stations.size() + 1, kChannels, S.InputBytes);
    arofdoubleM mean(names.size(), MissingValue);
    arofdoubleM column;
    for (size_t c = 0; c < names.size(); ++c) {
      column.clear();
      for (const arofdoubleM& r : rows) column.push_back(c < r.size() ? r[c] : MissingValue);
      mean[c] = MeanOfPresent(column);
    }
    prof.Stations.push_back(StationOf(col, mean));
    rows.clear();
  };
  for (; i < lines.size(); ++i) {
    const std::string low = BlankOut(LowerText(lines[i]), ",");
    if (StrToFloatArray(low, 0).size() <= 7) continue;
    arofdoubleM values;
    for (const std::string& w : StrToStrArrayNoEmpty(low, 0)) values.push_back(StrToFloatOrMissing(w, false, 0, 0));
    rows.push_back(std::move(values));
    if (rows.size() >= window) closeWindow();
  }
  // A row cut off by the file's end belonged to the last window: its mean
  // would be of fewer rows than the others.
  if (!rows.empty() && StartsWithNumber(cutLine)) {
    NoteLeftOut(FileNameOnly(Request.FileName) + ": the sounding of the last " + std::to_string(rows.size()) +
                " rows is cut short by the end of the file and was left out");
    rows.clear();
  }
  closeWindow();
  if (prof.Stations.empty()) {
    Message = "no data rows";
    return false;
  }
  prof.Lines.clear();
  return true;
}

bool ImportEquator(const ImportRequest& Request, po& P, std::string& Message) {
  return RunReader(Request, Message, [&] { return ReadEquator(Request, P, Message); });
}

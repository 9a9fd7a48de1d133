#include <algorithm>
#include <cmath>

#include "core/globals.h"
#include "core/missing_value.h"
#include "core/number_text.h"
#include "core/project_state.h"
#include "core/text_lines.h"
#include "import/frequency_conventions.h"
#include "import/frequency_readers.h"
#include "import/reader_conventions.h"
#include "import/reader_kit.h"

double Ix1dFrequencyFromName(const std::string& Name) {
  double v = 0.0;
  if (ParseNumber(Name, v)) return v;
  if (Name.find("_q") == std::string::npos && Name.find("_i") == std::string::npos) return MissingValue;
  std::string bare;
  for (char c : Name)
    if (c != '_' && c != 'q' && c != 'i' && c != 'h' && c != 'z') bare += c;
  return StrToFloatOrMissing(bare, true, 0, 0);
}

namespace {

constexpr size_t kNone = static_cast<size_t>(-1);

struct Columns {
  size_t x = kNone, y = kNone, elev = kNone, first = kNone;
  arofdoubleM frequencies;
  size_t widest = 0;  // the largest column index any role uses
};

Columns FindColumns(const std::string& line) {
  Columns c;
  const arofstrM tokens = StrToStrArrayNoEmpty(line, 0);
  for (size_t j = 0; j < tokens.size(); ++j) {
    const std::string& t = tokens[j];
    if (t == "x") c.x = j;
    if (t == "y") c.y = j;
    if (t.find("elev") != std::string::npos) c.elev = j;
    const double f = Ix1dFrequencyFromName(t);
    if (f == MissingValue) continue;
    if (c.first == kNone) c.first = j;
    AddValueIfNew(c.frequencies, f, 1e-5);
  }
  for (size_t j : {c.x, c.y, c.elev})
    if (j != kNone) c.widest = std::max(c.widest, j);
  if (c.first != kNone && !c.frequencies.empty()) c.widest = std::max(c.widest, c.first + 2 * c.frequencies.size() - 1);
  return c;
}

arofdoubleM RowValues(const std::string& line) {
  arofdoubleM v = LineToNumbers(line);
  if (v.size() == 1) v = LineToNumbers(BlankOut(line, ","));
  return v;
}

// Restores the captions and controls the reader changed, however the dialog ends.
struct DialogAdaptation {
  Tgemfrm& d;
  explicit DialogAdaptation(Tgemfrm& settings) : d(settings) {
    d.StepAndFactorShown = false;
    d.Label1 = "Units";
    d.ComboBox1Items = {"Percent", "PPM"};
    d.ComboBox1 = "Percent";
    d.CheckBox2Caption = "Positive phase";
  }
  ~DialogAdaptation() {
    d.CheckBox2Caption = "Phase mul  (-1)";
    d.Label1 = "Select line";
    d.StepAndFactorShown = true;
  }
};

bool ReadIx1d(const ImportRequest& Request, po& P, std::string& Message) {
  ReadSession S = BeginRead(P, true);
  ProfileData& prof = P.Profile;
  const arofstrM lines = ReadLinesOrRefuse(S, Request.FileName);

  double separation = 25.0;
  size_t columnLine = kNone;
  for (size_t i = 0; i < lines.size() && i < 9; ++i) {
    const std::string l = LowerText(lines[i]);
    if (l.find("elev") != std::string::npos || l.find("_q") != std::string::npos) {
      columnLine = i;
      break;
    }
    if (l.find("separation") != std::string::npos) {
      const double s = LastNumberOfLine(l);
      if (s != MissingValue) separation = s;
    }
  }
  if (columnLine == kNone || columnLine + 1 >= lines.size()) {
    Message = "no column line among the first nine lines";
    return false;
  }
  const Columns cols = FindColumns(LowerText(lines[columnLine]));
  const size_t n = cols.frequencies.size();
  if (n == 0) {
    Message = "no frequency columns";
    return false;
  }
  CheckGrid(lines.size() - columnLine - 1, n, S.InputBytes);

  Tgemfrm& d = GemSettings();
  {
    DialogAdaptation adapted(d);
    d.Edit4 = FloatToStrFixed(separation, 0, true);
    if (!CurrentGemSettingsAsker().Ask(d)) {
      Message = ReaderCancelledText;
      return false;
    }
  }
  NegatePhase = d.CheckBox2;
  const bool positivePhase = d.CheckBox2;
  const bool includePhase = d.CheckBox1;
  const double spacing = GemNumber(d.Edit4);
  const double height = GemNumber(d.Edit2);
  const double unit = d.ComboBox1 == "PPM" ? 1e6 : 100.0;

  prof.Stations.clear();

  for (size_t r = columnLine + 1; r < lines.size(); ++r) {
    const arofdoubleM v = RowValues(lines[r]);
    if (v.size() <= cols.widest || v.size() <= 5) continue;
    bool anyInPhase = false;
    for (size_t k = 0; k < n; ++k) anyInPhase = anyInPhase || v[cols.first + 2 * k] != MissingValue;
    if (!anyInPhase) continue;

    const size_t i = prof.Stations.size();
    StationData st;
    SizeFrequencyStation(st, 1, n);
    st.ComponentUsed = {true, true};
    if (cols.x != kNone && cols.y != kNone) {
      st.X = v[cols.x];
      st.Y = v[cols.y];
    } else if (cols.x != kNone || cols.y != kNone) {
      st.Position = v[cols.x != kNone ? cols.x : cols.y];
    } else {
      st.Position = static_cast<double>(i);
    }
    st.TopDepth = cols.elev != kNone ? v[cols.elev] : 0.0;
    st.Title = std::to_string(i + 1);
    ApplyCoilConfiguration(st, d.ComboBox2, spacing);
    st.Setup.Mode = 99;
    st.Setup.TxElevation = st.Setup.RxElevation = height;
    st.Setup.Receivers.resize(1);
    st.Setup.Receivers[0].Sweeps.resize(1);
    for (bool& a : st.ParamActive) a = true;

    for (size_t k = 0; k < n; ++k) {
      const double I = v[cols.first + 2 * k];
      const double Q = v[cols.first + 2 * k + 1];
      // A pair needs both parts: one part alone gives neither amplitude nor phase.
      if (I == MissingValue || Q == MissingValue) continue;
      const double re = I / unit, im = Q / unit;
      const double amplitude = std::sqrt(re * re + im * im);
      if (amplitude == 0.0 || !std::isfinite(amplitude)) continue;
      st.Data[0][0][k] = amplitude;
      if (includePhase)
        st.Data[1][0][k] = positivePhase ? std::fabs(PrincipalPhaseDegrees(re, im)) : FullPhaseDegrees(re, im);
    }
    prof.Stations.push_back(std::move(st));
  }
  return EndFrequencyRead(S, P, cols.frequencies, Request.FileName, "station row", {}, Message);
}

}  // namespace

bool ImportIx1dFrq(const ImportRequest& Request, po& P, std::string& Message) {
  return RunReader(Request, Message, [&] { return ReadIx1d(Request, P, Message); });
}

#include "import/native_layouts.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "core/acquisition.h"
#include "core/array_helpers.h"
#include "core/field_data_file.h"
#include "core/layer_primitives.h"
#include "core/line_cursor.h"
#include "core/model_limits.h"
#include "core/missing_value.h"
#include "core/number_text.h"
#include "core/open_progress.h"
#include "core/project_image.h"
#include "core/project_state.h"
#include "core/services.h"
#include "core/settings.h"
#include "import/import_hooks.h"
#include "import/install_imported_data.h"
#include "import/reader_conventions.h"
#include "core/text_lines.h"

namespace {

arofcomplexM Points(const arofdoubleM& v, size_t count) {
  arofcomplexM p;
  for (size_t i = 0; i < count; ++i) p.push_back({v[2 * i], v[2 * i + 1]});
  return p;
}

void ApplyColumnLine(int kind, const arofdoubleM& v, StationData& st, const ProfileData& prof) {
  multireceiver& setup = st.Setup;
  ABCDMNOPrecords& rx = setup.Receivers[0];
  switch (kind) {
    case TdfLoopTx:
      if (v.size() < 8) return;  // a loop needs its four corners
      setup.TxGeometry = Points(v, 4);
      setup.TxGeometry.push_back(setup.TxGeometry[0]);
      setup.TxType = setup.TxTypeSaved = TxLoop;
      return;
    case TdfLoopRx:
      if (v.size() < 8) return;
      rx.RxGeometry = Points(v, 4);
      rx.RxGeometry.push_back(rx.RxGeometry[0]);
      rx.RxType = RxLoopHz;
      rx.DfDt = true;
      return;
    case TdfPointRx:
      if (v.size() < 2) return;
      rx.RxGeometry = {{v[0], v[1]}, {v[0], v[1]}};
      rx.RxType = RxHz;
      rx.DfDt = true;
      return;
    case TdfLineRx:
      if (v.size() < 4) return;
      rx.RxGeometry = Points(v, 2);
      rx.RxType = RxLineExy;
      rx.DfDt = false;
      return;
    case TdfLineTx:
      if (v.size() < 4) return;
      setup.TxGeometry = Points(v, 2);
      setup.TxType = setup.TxTypeSaved = TxLine;
      return;
    case TdfWeights:
      st.Weights[0][0] = v;
      st.Weights[1][0] = v;
      return;
    case TdfSignal: {
      arofdoubleM values = v;
      const auto firstValid =
          std::find_if(values.begin(), values.end(), [](double x) { return x != MissingValue; });
      if (firstValid != values.end() && *firstValid < 0)
        for (double& x : values)
          if (x != MissingValue) x = -x;
      st.Data[1][0] = values;
      if (!prof.HasCurrents || rx.Sweeps.empty()) return;
      for (size_t j = 0; j < values.size() && j < prof.Currents.size(); ++j) {
        if (values[j] == MissingValue) continue;
        size_t best = 0;
        double diff = 1e10;
        for (size_t s = 0; s < rx.Sweeps.size(); ++s) {
          const double d = std::fabs(rx.Sweeps[s].Pulse - prof.Currents[j]);
          if (d < diff) {
            diff = d;
            best = s;
          }
        }
        tttkrecord gate;
        gate.Time = prof.Times[j];
        gate.Sweep = static_cast<int>(best);
        gate.Pulse = rx.Sweeps[best].Pulse;
        rx.Gates.push_back(gate);
      }
      return;
    }
    default:
      return;
  }
}

// Reads the optional waveform and sweep lines after a station title into
// Header (the header-values line; empty at the end of the file). False for a
// sweep count the file cannot hold.
bool ReadWaveformLines(LineCursor& src, ABCDMNOPrecords& rx, std::string& Header) {
  Header.clear();
  if (src.AtEnd()) return true;
  std::string line = src.Next();
  if (!Has(LowerText(line), "time_config")) {
    Header = line;
    return true;
  }
  const arofdoubleM p = StrToFloatArray(line, 0);
  if (p.size() > 0) ImportWaveform.Pulse = p[0];
  if (p.size() > 1) ImportWaveform.Pause = p[1];
  if (p.size() > 2) ImportWaveform.RampFront = p[2];
  if (p.size() > 3) ImportWaveform.Pulses = static_cast<int>(std::nearbyint(std::clamp(p[3], -1e9, 1e9)));
  if (src.AtEnd()) return true;
  line = LowerText(src.Next());
  if (!Has(line, "pulse_config")) {
    Header = line;
    return true;
  }
  const arofdoubleM c = StrToFloatArray(line, 0);
  const double wanted = c.empty() ? 0.0 : std::nearbyint(c[0]);
  // One line per sweep: the count cannot exceed the lines that are left.
  if (!(wanted >= 0 && wanted <= static_cast<double>(src.Left()))) return false;
  for (int i = 0; i < static_cast<int>(wanted); ++i) {
    const arofdoubleM s = StrToFloatArray(src.Next(), 0);
    timerecord sweep;
    CopyTimeRecord(ImportWaveform, sweep);
    if (s.size() > 2) sweep.RampFront = s[2];
    if (s.size() > 3) sweep.Pulse = sweep.Pause = s[3];
    rx.Sweeps.push_back(sweep);
  }
  if (!src.AtEnd()) Header = src.Next();
  return true;
}

// Each station block of the older layout holds seven rows of the times
// line's length: a fixed allowance plus so many values per byte of the file
// bounds them, so a long times line over many short blocks is refused before
// it is allocated.
constexpr size_t kOlderLayoutBaseValues = size_t{1} << 20;
constexpr size_t kOlderLayoutValuesPerByte = 16;

bool ReadTdfTextLines(const std::string& FileName, const arofstrM& lines, ProfileData& prof) {
  LineCursor src(lines, FileName);
  size_t bytes = 0;
  for (const std::string& l : lines) bytes += l.size() + 1;
  const size_t budget = kOlderLayoutBaseValues + kOlderLayoutValuesPerByte * bytes;
  if (src.AtEnd()) return false;
  const std::string signature = LowerText(src.Next());
  if (Has(signature, "qorvtem2")) {
    if (src.AtEnd()) return false;
    const arofdoubleM counted = StrToFloatArray(src.Next(), 0);
    const double L = counted.empty() ? 0.0 : std::nearbyint(counted[0]);
    // Three lines per survey line must still be in the file.
    if (L < 0 || L * 3 > static_cast<double>(src.Left())) return false;
    prof.Lines.clear();
    for (double k = 0; k < L; ++k) {
      linedata& line = prof.Lines.emplace_back();
      line.Trace = DoublesToComplexArray(StrToFloatArray(src.Next(), 0));
      line.StationIndices = StrToIntArray(src.Next(), 0);
      line.Positions = StrToFloatArray(src.Next(), 0);
    }
  }
  if (src.Left() < 3) return false;
  prof.ExtraValues = StrToFloatArray(src.Next(), 0);
  if (prof.ExtraValues.size() < 2) prof.ExtraValues.resize(2, 0.0);
  InitTimeRecord(ImportWaveform);
  prof.FileName = FileName;
  prof.Stations = arStationData{};
  prof.Times = StrToFloatArray(src.Next(), 0);
  prof.Currents = StrToFloatArray(src.Next(), 0);
  prof.HasCurrents = prof.Currents.size() == prof.Times.size();
  if (!prof.HasCurrents) prof.Currents.clear();
  const size_t n = prof.Times.size();
  size_t values = 0;

  while (!src.AtEnd()) {
    if (!Has(src.Next(), "{")) continue;
    values += 7 * n;
    if (values > budget) return false;
    StationData st;
    st.Setup.Receivers.resize(1);
    ABCDMNOPrecords& rx = st.Setup.Receivers[0];
    if (!src.AtEnd()) st.Title = src.Next();
    std::string header;
    if (!ReadWaveformLines(src, rx, header)) return false;
    if (rx.Sweeps.empty()) {
      rx.Sweeps.resize(1);
      CopyTimeRecord(ImportWaveform, rx.Sweeps[0]);
    }
    const arofdoubleM h = StrToFloatArray(header, 0);
    if (h.size() >= 2) {
      st.Position = h[0];
      st.TopDepth = h[1];
      st.X = h.size() >= 4 ? h[2] : h[0];
      st.Y = h.size() >= 4 ? h[3] : 0.0;
      st.HeaderValues.assign(h.begin() + 2, h.end());
    }
    for (int c = 0; c < 2; ++c) {
      st.Data[c] = {arofdoubleM(n, MissingValue)};
      st.Calc[c] = {arofdoubleM(n, MissingValue)};
      st.Weights[c] = {arofdoubleM(n, 1.0)};
      st.ComponentUsed[c] = true;
    }
    st.PseudoDepth.assign(n, 0.0);
    st.ParamActive[0] = true;
    while (!src.AtEnd()) {
      const std::string line = LowerText(src.Next());
      int kind = TdfOther;
      arofdoubleM values;
      ReadTdfColumnLine(line, n, kind, values);
      ApplyColumnLine(kind, values, st, prof);
      if (Has(line, "}")) break;
    }
    prof.Stations.push_back(std::move(st));
  }
  return !prof.Stations.empty();
}

struct KindLines {
  arofdoubleM values;
  arofcomplexM ranges, limits;
  arofboolM fixed;
  bool closed = false;  // one of the four lines ends the block
};

KindLines ReadKind(LineCursor& src) {
  KindLines k;
  std::string line[4];
  for (std::string& l : line) {
    l = src.NextOrEmpty();
    if (Has(l, "}")) k.closed = true;
  }
  k.values = StrToFloatArray(line[0], 0);
  k.ranges = StrToComplexArray(line[1], 0);
  k.limits = StrToComplexArray(line[2], 0);
  k.fixed = StrToBoolArray(line[3], 0);
  return k;
}

// How reading one station block of a model file ended.
enum class BlockResult { Read, EndOfFile, FewerKinds, TooManyLayers };

// A value line of more layers than a model may have: its own count, plus one
// for a line of thicknesses (the half-space has none).
bool BeyondLayerBound(const KindLines& k, size_t fewerThanLayers = 0) {
  return !LayerCountAllowed(k.values.size() + fewerThanLayers);
}

BlockResult ReadModelBlock(LineCursor& src, int kinds, StationData& st) {
  while (true) {
    if (src.AtEnd()) return BlockResult::EndOfFile;
    if (Has(src.Next(), "{")) break;
  }
  src.Overrun = false;
  src.NextOrEmpty();  // the station's name
  StationData m = st;
  for (int k = 0; k < kinds; ++k) {
    KindLines kl = ReadKind(src);
    // A block written for the resistivity only runs out of kinds early: its
    // fixed flags come out empty, or its closing brace turns up among them.
    if (kl.fixed.empty() || kl.closed) return src.Overrun ? BlockResult::EndOfFile : BlockResult::FewerKinds;
    if (BeyondLayerBound(kl)) return BlockResult::TooManyLayers;
    m.Params[k] = std::move(kl.values);
    m.ParamRange[k] = std::move(kl.ranges);
    m.ParamLimits[k] = std::move(kl.limits);
    m.ParamFixed[k] = std::move(kl.fixed);
  }
  KindLines t = ReadKind(src);
  if (BeyondLayerBound(t, 1)) return BlockResult::TooManyLayers;
  m.Thickness = std::move(t.values);
  m.ThicknessRange = std::move(t.ranges);
  m.ThicknessLimits = std::move(t.limits);
  m.ThicknessFixed = std::move(t.fixed);
  KindLines d = ReadKind(src);
  if (BeyondLayerBound(d)) return BlockResult::TooManyLayers;
  m.Depth = std::move(d.values);
  m.DepthRange = std::move(d.ranges);
  m.DepthLimits = std::move(d.limits);
  m.DepthFixed = std::move(d.fixed);
  // A block cut off by the end of the file leaves the station as it was.
  if (src.Overrun) return BlockResult::EndOfFile;
  DepthsFromThicknesses(m);
  if (kinds == 1) {
    for (int k = 1; k < ParamKindCount; ++k) {
      m.Params[k].assign(m.Params[0].size(), ParametersInitialValues[k]);
      m.ParamRange[k].assign(m.ParamRange[0].size(), Complex{0.0, 0.0});
      m.ParamLimits[k].assign(m.ParamLimits[0].size(), Complex{0.0, 0.0});
      m.ParamFixed[k].assign(m.ParamFixed[0].size(), DefaultFixed[k]);
    }
  }
  st = std::move(m);
  while (!src.AtEnd())
    if (Has(src.Next(), "}")) return BlockResult::Read;
  return BlockResult::EndOfFile;
}

// Applies the station blocks of a model file to the stations in order; a
// file that ends early leaves the remaining stations as they were. False (and
// why) for a model of more layers than a model may have.
bool ReadModelBlocks(const arofstrM& lines, arStationData& st, std::string& why) {
  int kinds = ParamKindCount;
  LineCursor src(lines, "", 2);
  for (size_t d = 0; d < st.size();) {
    const BlockResult r = ReadModelBlock(src, kinds, st[d]);
    if (r == BlockResult::TooManyLayers) {
      // The four lines of the kind just read end at src.next; its values are the first.
      why = "line " + std::to_string(src.Index() - 3) + ": the model has more than " + std::to_string(MaxModelLayers) +
            " layers, the most a model may have";
      return false;
    }
    if (r == BlockResult::EndOfFile) return true;
    if (r == BlockResult::FewerKinds) {
      if (kinds == 1) return true;
      // A file written for the resistivity only: read it again from the start.
      kinds = 1;
      src.MoveTo(2);
      d = 0;
      continue;
    }
    ++d;
  }
  return true;
}

std::string ResolveDataFile(const std::string& named, const std::string& modelFile) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (fs::exists(named, ec)) return named;
  // The data file may have moved together with the model file: look beside it.
  std::string base = named;
  const size_t cut = base.find_last_of("/\\");
  if (cut != std::string::npos) base = base.substr(cut + 1);
  return (fs::path(modelFile).parent_path() / base).string();
}

}  // namespace

void ReadTdfColumnLine(std::string_view Line, size_t ChannelCount, int& Kind, arofdoubleM& Values) {
  static constexpr std::pair<const char*, int> kKeywords[] = {
      {"tabcd", TdfLoopTx}, {"rabcd", TdfLoopRx},  {"ra", TdfPointRx}, {"rmn", TdfLineRx},
      {"tab", TdfLineTx},   {"u_t_w", TdfWeights}, {"u_t", TdfSignal}};
  Kind = TdfOther;
  for (const auto& [word, kind] : kKeywords) {
    if (Has(Line, word)) {
      Kind = kind;
      break;
    }
  }
  Values.clear();
  if (Kind == TdfOther) return;
  if (Kind != TdfSignal && Kind != TdfWeights) {
    Values = StrToFloatArray(Line, 0);
    return;
  }
  Values.assign(ChannelCount, Kind == TdfWeights ? 1.0 : MissingValue);
  const arofstrM words = StrToStrArray(Line, 0);
  const size_t last = std::min(ChannelCount + 1, words.size());
  for (size_t i = 1; i < last; ++i) Values[i - 1] = StrToFloatOrMissing(words[i], true, 0, 0);
}

bool ReadTdfText(const std::string& FileName, po& P) {
  arofstrM lines;
  if (!ReadTextFileLines(FileName, lines)) return false;
  ProfileData prof = P.Profile;
  if (!ReadTdfTextLines(FileName, lines, prof)) return false;
  P.Profile = std::move(prof);
  return true;
}

bool OpenTdfFile(const std::string& FileName, po& P, const arofstrM& Files, std::string* Message) {
  // The field-data reader takes the list of files through SelectedFiles; it
  // gets exactly the files of this call.
  const arofstrM kept = SelectedFiles;
  SelectedFiles = Files.size() > 1 ? Files : arofstrM{};
  std::string message;
  const size_t before = P.Profile.AllStations.size();
  const bool read = ReadTdfFiles(FileName, P, &message);
  SelectedFiles = kept;
  // Adding files that hold no station is a failed read, not an empty success.
  if (read) return ReplaceProject || P.Profile.Stations.size() > before;
  if (Message) *Message = message;
  arofstrM lines;
  if (!ReadTextFileLines(FileName, lines) || lines.empty()) return false;
  const std::string first = LowerText(lines[0]);
  // A damaged file of the current layout is not read again as an older one.
  if (!Has(first, "qorvtem") || Has(first, "tem3")) return false;
  if (Message) Message->clear();
  return ReadTdfText(FileName, P);
}

bool ReadProjectOrModelFile(const std::string& FileName, po& P, bool AddModels, std::string* Message) {
  ImportHooks& hooks = CurrentImportHooks();
  std::string refused;
  if (hooks.LoadProjectFile(FileName, P, &refused)) {
    hooks.ClearHankelBasisCache();
    SetLabelTrimming(P.Profile.Stations.vec());
    return true;
  }
  // A project file the user stopped is not a model file to try next.
  if (LastOpenStopped()) {
    if (Message) *Message = OpeningStoppedText(FileName);
    return false;
  }
  // Nor is a file of the project layout that its reader refused (a model of
  // too many layers, a file cut short): read as the older text layout it
  // would only fail again, with a reason that is not the file's.
  if (!refused.empty() && refused != NotAProjectFileText) {
    if (Message) *Message = "Cannot open " + FileName + ":\n" + refused;
    return false;
  }
  arofstrM lines;
  if (!ReadTextFileLines(FileName, lines) || lines.size() < 2) return false;
  const bool loadedData = P.Profile.Stations.empty() || !AddModels;
  const arofstrM count = StrToStrArray(lines[1], 0);
  const double S = count.empty() ? MissingValue : StrToFloatOrMissing(count[0], true, 0, 0);
  const auto badCount = [&] {
    if (Message) *Message = DataFileErrorText(FileName, "line 2: the station count is missing or too small");
    return false;
  };
  if (S == MissingValue) return badCount();
  if (loadedData) {
    std::string data = lines[0];
    while (!data.empty() && (data.back() == ' ' || data.back() == '\t')) data.pop_back();
    data = ResolveDataFile(data, FileName);
    std::error_code ec;
    if (!std::filesystem::exists(data, ec)) {
      if (Message) *Message = DataFileErrorText(FileName, "line 1: the data file " + data + " is missing");
      return false;
    }
    if (!OpenTdfFile(data, P, {}, Message)) return false;
    // The count is checked before the data are installed: the installation
    // changes project-wide values that a refusal must leave alone.
    if (static_cast<double>(P.Profile.Stations.size()) > S) return badCount();
    P.Profile.FileName = data;
    InstallImportedData(P);
  }
  if (static_cast<double>(P.Profile.Stations.size()) > S) return badCount();

  std::string why;
  if (!ReadModelBlocks(lines, P.Profile.Stations.vec(), why)) {
    if (Message) *Message = DataFileErrorText(FileName, why);
    return false;
  }
  if (!loadedData && !P.Profile.Lines.empty()) {
    // The models went to the current line's working copies. The line
    // activation that follows rebuilds the master set from the working set,
    // so hand it every station, with these copies written back, not one line.
    StoreCurrentLine(P);
    P.Profile.Stations = arStationData(P.Profile.AllStations.vec());
  }
  return true;
}

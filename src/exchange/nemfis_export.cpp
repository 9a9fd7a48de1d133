#include "exchange/nemfis_export.h"

#include <cmath>
#include <numbers>

#include "core/atomic_file.h"
#include "core/missing_value.h"
#include "core/number_text.h"
#include "core/text_lines.h"
#include "exchange/spreadsheet_report.h"

double ParamAtDepth(int Param, const StationData& St, double Depth) {
  if (Param < 0 || Param >= ParamKindCount) return MissingValue;
  const arofdoubleM& P = St.Params[Param];
  const arofdoubleM& D = St.Depth;
  if (P.empty()) return MissingValue;
  if (Depth <= 0 || D.empty()) return P.front();
  double value = MissingValue;
  for (size_t i = 0; i + 1 < D.size() && i < P.size(); ++i)
    if (D[i] - D[0] <= Depth && Depth <= D[i + 1] - D[0]) value = P[i];
  if (value != MissingValue) return value;
  return Depth > D.back() - D[0] ? P.back() : P.front();
}

Complex AmplitudePhaseToComplex(double PhaseDegrees, double Amplitude) {
  if (PhaseDegrees == MissingValue || Amplitude == MissingValue) return {MissingValue, MissingValue};
  const double phi = PhaseDegrees * std::numbers::pi / 180.0;
  return {Amplitude * std::cos(phi), -Amplitude * std::sin(phi)};
}

namespace {

double At(const ararofdoubleM& m, size_t r, size_t j) {
  return r < m.size() && j < m[r].size() ? m[r][j] : MissingValue;
}

double Frequency(const ProfileData& prof, int c) {
  return c >= 0 && static_cast<size_t>(c) < prof.Times.size() && prof.Times[c] != 0 ? 1.0 / prof.Times[c]
                                                                                      : MissingValue;
}

}  // namespace

std::string NemfisDatabaseText(const ProfileData& Profile, const NemfisExportOptions& O, ExportProgress* Progress) {
  const bool kinds[4] = {O.AppRes, O.Phase, O.Re, O.Im};
  static const char* const prefixes[4] = {"app.res_", "phs_", "Re_", "Im_"};
  std::string out = "name x,m  y,m z,m linepos ";
  for (int k = 0; k < 4; ++k) {
    if (!kinds[k]) continue;
    for (int c : O.Channels) out += prefixes[k] + FloatToStrFixed(Frequency(Profile, c), 0, true) + " ";
  }
  const std::string param = O.Param >= 0 && O.Param < ParamKindCount ? ParamNames[O.Param] : "";
  for (double d : O.Depths) out += param + "_" + FloatToStrFixed(d, 0, true) + " ";
  out += "\n";
  size_t done = 0;
  for (const StationData& st : Profile.AllStations) {
    if (!ExportStep(Progress, done++, Profile.AllStations.size())) break;
    std::string line = st.Title + " " + FloatToStr23(st.X) + " " + FloatToStr23(st.Y) + " " + FloatToStr23(st.Z) +
                       " " + FloatToStr23(st.Position) + " ";
    for (int k = 0; k < 4; ++k) {
      if (!kinds[k]) continue;
      for (int c : O.Channels) {
        const size_t j = static_cast<size_t>(c);
        double v = MissingValue;
        if (k == 0) {
          v = !st.AppResData.empty() && j < st.AppResData[0].size() ? st.AppResData[0][j] : MissingValue;
        } else if (k == 1) {
          v = At(st.Data[1], 0, j);
        } else {
          const Complex z = AmplitudePhaseToComplex(At(st.Data[1], 0, j), At(st.Data[0], 0, j));
          v = k == 2 ? z.Re : z.Im;
        }
        line += FloatToStrFixed(v, 1, true) + " ";
      }
    }
    for (double d : O.Depths) line += FloatToStrFixed(ParamAtDepth(O.Param, st, d), 1, true) + " ";
    out += line + "\n";
  }
  return out;
}

bool WriteNemfisDatabase(const std::string& FileName, const ProfileData& Profile, const NemfisExportOptions& Options,
                         std::string& Written, std::string& Message, ExportProgress* Progress) {
  Written = WithExtension(FileName, ".dat");
  if (Progress) Progress->Part(0, 80);
  const std::string text = NemfisDatabaseText(Profile, Options, Progress);
  if (Progress && Progress->Stopped()) {
    Message = ExportStoppedText(Written);
    return false;
  }
  if (Progress) Progress->Part(80, 100);
  return WriteExportFile(Written, text, Message, Progress);
}

// ---- converter ----

ararofdoubleM ReadPpmTable(const std::string& Text) {
  const arofstrM lines = SplitTextLines(Text);
  ararofdoubleM rows;
  for (size_t i = 1; i < lines.size(); ++i) {
    arofdoubleM v = StrToFloatArray(lines[i], 0);
    if (v.size() >= 4) rows.push_back(std::move(v));
  }
  return rows;
}

namespace {

double Cell(const ararofdoubleM& m, size_t r, size_t c) { return c < m[r].size() ? m[r][c] : MissingValue; }

// Without exactly 14 rows the tables hold one row per reading: turned so
// that each of their columns (last first) becomes a row, the first column dropped.
ararofdoubleM Turned(const ararofdoubleM& m) {
  const size_t L = m[0].size() - 1;
  ararofdoubleM t(L, arofdoubleM(m.size()));
  for (size_t i = 0; i < L; ++i)
    for (size_t r = 0; r < m.size(); ++r) t[i][r] = Cell(m, r, L - i);
  return t;
}

}  // namespace

bool ConvertPpmTables(ararofdoubleM& P, ararofdoubleM& Q, const NemfisConversion& O, std::string& Message) {
  if (P.empty() || P.size() != Q.size() || P[0].empty() || P[0].size() != Q[0].size()) {
    Message = "The in-phase and quadrature tables do not match";
    return false;
  }
  if (P.size() == 14) {
    for (auto* m : {&P, &Q})
      for (arofdoubleM& row : *m)
        if (!row.empty()) row.erase(row.begin());
  } else {
    P = Turned(P);
    Q = Turned(Q);
  }
  if (O.CorrectQ) {
    double low = MissingValue;
    for (const arofdoubleM& row : Q)
      for (double v : row)
        if (v != MissingValue && (low == MissingValue || v < low)) low = v;
    if (low != MissingValue)
      for (arofdoubleM& row : Q)
        for (double& v : row)
          if (v != MissingValue) v -= low;
  }
  for (size_t r = 0; r < P.size(); ++r) {
    Q[r].resize(P[r].size(), MissingValue);
    for (size_t c = 0; c < P[r].size(); ++c) {
      if (P[r][c] == MissingValue || Q[r][c] == MissingValue) {
        P[r][c] = Q[r][c] = MissingValue;
        continue;
      }
      const double a = O.AbsType == 2 ? 0.0 : P[r][c] / 1e6;
      const double q = O.AbsType == 1 ? 0.0 : Q[r][c] / 1e6;
      P[r][c] = std::sqrt(a * a + q * q);
      // arctan(q / a); no signal at all has no phase angle, taken as 0.
      Q[r][c] = a == 0 && q == 0 ? 0.0 : std::atan(q / a) * 180.0 / std::numbers::pi;
      if (O.ResponsePart != 0) Q[r][c] = MissingValue;
    }
  }
  return true;
}

bool NemfisConvertedText(const std::string& SourceText, const std::string& InPhaseText,
                         const std::string& QuadratureText, const NemfisConversion& O, std::string& Result,
                         std::string& Message) {
  const arofstrM src = SplitTextLines(SourceText);
  // The inversion file's header runs to its positions line: five lines, the
  // count of frequencies, one line per frequency, then the positions.
  if (src.size() < 7) {
    Message = "The source is not a Nemfis inversion file: it is cut short";
    return false;
  }
  const arofdoubleM count = StrToFloatArray(src[5], 0);
  if (count.empty() || !(count[0] >= 1) || count[0] > static_cast<double>(src.size())) {
    Message = "The source is not a Nemfis inversion file: line 6 holds no number of frequencies";
    return false;
  }
  const size_t m = static_cast<size_t>(std::nearbyint(count[0]));
  if (6 + m >= src.size()) {
    Message = "The source is not a Nemfis inversion file: it is cut short";
    return false;
  }
  const size_t stations = StrToFloatArray(src[6 + m], 0).size();
  ararofdoubleM P = ReadPpmTable(InPhaseText), Q = ReadPpmTable(QuadratureText);
  if (!ConvertPpmTables(P, Q, O, Message)) return false;
  if (P.size() != m) {
    Message = "The tables give " + std::to_string(P.size()) + " frequencies, the inversion file has " +
              std::to_string(m);
    return false;
  }
  for (const arofdoubleM& row : P)
    if (row.size() != stations) {
      Message = "The tables give " + std::to_string(row.size()) + " stations, the inversion file has " +
                std::to_string(stations);
      return false;
    }
  Result.clear();
  for (size_t i = 0; i <= 6 + m; ++i) {
    if (i == 4)
      Result += "0 " + std::to_string(O.AbsType) + " 2\n";
    else
      Result += src[i] + "\n";
  }
  for (const arofdoubleM& row : P) Result += FloatArrayToStr(row, "", 3, true) + "\n";
  if (O.WithPhases) {
    Result += "**\n";
    for (const arofdoubleM& row : Q) Result += FloatArrayToStr(row, "", 3, true) + "\n";
  }
  return true;
}

bool ConvertNemfisFiles(const std::string& SourceFile, const std::string& InPhaseFile,
                        const std::string& QuadratureFile, const NemfisConversion& Options,
                        const std::string& TargetFile, std::string& Written, std::string& Message) {
  std::string source, inPhase, quadrature;
  if (!ReadWholeFile(SourceFile, source, &Message) || !ReadWholeFile(InPhaseFile, inPhase, &Message) ||
      !ReadWholeFile(QuadratureFile, quadrature, &Message))
    return false;
  std::string result;
  if (!NemfisConvertedText(source, inPhase, quadrature, Options, result, Message)) return false;
  Written = WithExtension(TargetFile, ".nempr");
  return WriteFileAtomically(Written, result, &Message);
}

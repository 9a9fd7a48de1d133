#include "exchange/segy_export.h"

#include <cmath>
#include <cstdint>
#include <cctype>
#include <cstring>
#include <vector>

#include "core/atomic_file.h"
#include "core/missing_value.h"
#include "core/number_text.h"

namespace {

void Put16(std::string& b, size_t at, int v) {
  const auto u = static_cast<std::uint16_t>(v);
  b[at] = static_cast<char>(u & 0xff);
  b[at + 1] = static_cast<char>(u >> 8);
}

void Put32(std::string& b, size_t at, std::int64_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((u >> (8 * i)) & 0xff);
}

void PutFloat(std::string& b, size_t at, float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, 4);
  Put32(b, at, u);
}

void Put64(std::string& b, size_t at, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
}

void PutDouble(std::string& b, size_t at, double d) {
  std::uint64_t u;
  std::memcpy(&u, &d, 8);
  Put64(b, at, u);
}

// EBCDIC (code page 037) of the characters the text header uses; anything
// else becomes a blank.
char Ebcdic(char c) {
  if (c >= '0' && c <= '9') return static_cast<char>(0xF0 + (c - '0'));
  if (c >= 'A' && c <= 'I') return static_cast<char>(0xC1 + (c - 'A'));
  if (c >= 'J' && c <= 'R') return static_cast<char>(0xD1 + (c - 'J'));
  if (c >= 'S' && c <= 'Z') return static_cast<char>(0xE2 + (c - 'S'));
  switch (c) {
    case '.': return static_cast<char>(0x4B);
    case '(': return static_cast<char>(0x4D);
    case '+': return static_cast<char>(0x4E);
    case ')': return static_cast<char>(0x5D);
    case ';': return static_cast<char>(0x5E);
    case '-': return static_cast<char>(0x60);
    case '/': return static_cast<char>(0x61);
    case ',': return static_cast<char>(0x6B);
    case '_': return static_cast<char>(0x6D);
    case ':': return static_cast<char>(0x7A);
    case '=': return static_cast<char>(0x7E);
    case '\'': return static_cast<char>(0x7D);
    default: return static_cast<char>(0x40);
  }
}

// The 3200-byte text header: 40 card images of 80 characters, "C 1" to
// "C40", in EBCDIC as every revision of the standard reads it, with the
// closing lines of revision 2. It says what the traces hold, since the
// binary headers have no field for a model parameter or a depth axis.
std::string TextHeader(const arStationData& Stations, const SegyOptions& Options, std::int64_t Samples) {
  std::string param = ParamNames[static_cast<size_t>(Options.Param)];
  for (char& c : param) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::vector<std::string> lines = {
      "LAYERED-EARTH MODEL SECTION OF ONE SURVEY LINE, WRITTEN BY QORVTEM1D",
      "PARAMETER: " + param + (Options.Logarithms ? " (DECIMAL LOGARITHMS, 0 KEPT AS 0)" : ""),
      "TRACES: " + std::to_string(Stations.size()) + ", ONE PER STATION, SAMPLES PER TRACE: " +
          std::to_string(Samples),
      "DEPTH AXIS: SAMPLE J AT J X " + FloatToStrGeneral(Options.Step, 6) +
          " M BELOW THE HIGHEST STATION OF THE LINE",
      "SAMPLE INTERVAL FIELDS: THE DEPTH STEP IN MM",
      "SAMPLES: 0 ABOVE A STATION'S SURFACE, THE HALF-SPACE BELOW ITS DEEPEST LAYER",
      std::string("TRACE BYTES 81-88: ") +
          (Options.XYCoordinates ? "MAP X AND Y OF THE STATION (M)" : "POSITION ALONG THE LINE (M) AND 0"),
      "DATA: 4-BYTE IEEE FLOATING POINT (FORMAT CODE 5)",
      "BYTE ORDER: LITTLE-ENDIAN THROUGHOUT, AS THE CONSTANT 16909060 AT",
      "BINARY HEADER BYTES 3297-3300 SHOWS (SEG Y REVISION 2)",
  };
  std::string text(3200, ' ');
  for (int card = 1; card <= 40; ++card) {
    // "C 1 " .. "C 9 ", then "C10 " .. "C40 ".
    std::string line = "C";
    if (card < 10) line += ' ';
    line += std::to_string(card);
    line += ' ';
    if (card <= static_cast<int>(lines.size()))
      line += lines[static_cast<size_t>(card - 1)];
    else if (card == 39)
      line += "SEG Y REV2.0";
    else if (card == 40)
      line += "END TEXTUAL HEADER";
    line.resize(80, ' ');
    for (size_t i = 0; i < 80; ++i)
      text[static_cast<size_t>(card - 1) * 80 + i] =
          Ebcdic(static_cast<char>(std::toupper(static_cast<unsigned char>(line[i]))));
  }
  return text;
}

std::int64_t RoundHalfEven(double v) { return static_cast<std::int64_t>(std::nearbyint(v)); }

// A coordinate for a 32-bit header field (missing or huge values give 0).
std::int64_t Coordinate(double v) {
  if (v == MissingValue || !std::isfinite(v) || std::fabs(v) > 2.0e9) return 0;
  return RoundHalfEven(v);
}

}  // namespace

int TraceSampleCount(const StationData& St, double Step) {
  if (St.Depth.empty()) return 0;
  const double span = St.Depth.back() - St.Depth.front() + St.TopDepth;
  const double n = std::floor(span / Step);
  if (!std::isfinite(n) || n < 0) return 0;
  return n > 1e9 ? 1000000000 : static_cast<int>(n);
}

double SampleValue(const StationData& St, int Param, int j, double Step) {
  const arofdoubleM& P = St.Params[Param];
  const arofdoubleM& D = St.Depth;
  if (P.empty() || D.empty()) return 0.0;
  const double z = j * Step;
  const double T = St.TopDepth;
  for (size_t i = 0; i + 1 < D.size() && i < P.size(); ++i)
    if (T + (D[i] - D[0]) <= z && z <= T + (D[i + 1] - D[0])) return P[i];
  if (z <= T + (D.back() - D[0])) return 0.0;
  return P[std::min(P.size(), D.size()) - 1];
}

bool BuildSegy(const arStationData& Stations, const SegyOptions& Options, std::string& Bytes,
               std::string& Message, ExportProgress* Progress) {
  const double step = Options.Step;
  if (step == MissingValue || !std::isfinite(step) || step <= 0) {
    Message = "The depth step must be a positive number";
    return false;
  }
  const double interval = std::nearbyint(step * 1000.0);
  if (interval < 1 || interval > 2147483647.0) {
    Message = "The depth step must lie between 0.001 m and 2000000 m";
    return false;
  }
  if (Options.Param < 0 || Options.Param >= ParamKindCount) {
    Message = "Unknown model parameter";
    return false;
  }
  if (Stations.size() > 32767) {
    Message = "A SEG-Y file holds at most 32767 traces; the line has " + std::to_string(Stations.size());
    return false;
  }
  int largest = 0;
  for (const StationData& st : Stations) largest = std::max(largest, TraceSampleCount(st, step));
  const std::int64_t N = static_cast<std::int64_t>(largest) + 1;
  if (N > 32767) {
    Message = "A SEG-Y trace holds at most 32767 samples; the depth step gives " + std::to_string(N) +
              ": choose a larger step";
    return false;
  }
  const size_t traceBytes = 240 + 4 * static_cast<size_t>(N);
  Bytes.assign(3600 + Stations.size() * traceBytes, '\0');
  const auto iv = static_cast<std::int64_t>(interval);
  Put16(Bytes, 3212, static_cast<int>(Stations.size()));
  Put32(Bytes, 3216, iv);
  Put16(Bytes, 3220, static_cast<int>(N));
  Put16(Bytes, 3224, 5);
  Put16(Bytes, 3254, 0);
  // The byte-order constant lets a reader tell this little-endian file from
  // the big-endian files of the standard (it reads 0x04030201 when it would
  // have to swap); the revision (major 2, minor 0, one byte each) tells it
  // that the constant is meaningful.
  Put32(Bytes, 3296, 0x01020304);
  Bytes[3500] = 2;
  Bytes[3501] = 0;
  // The rest of what a revision-2 reader looks for: every trace of one
  // length, no extended text headers, the counts and the interval in their
  // wide forms (the 16-bit ones overflow first), and where the traces start.
  Bytes.replace(0, 3200, TextHeader(Stations, Options, N));
  Put16(Bytes, 3502, 1);
  Put16(Bytes, 3504, 0);
  Put32(Bytes, 3260, static_cast<std::int64_t>(Stations.size()));
  Put32(Bytes, 3268, N);
  PutDouble(Bytes, 3272, static_cast<double>(iv));
  Put64(Bytes, 3512, Stations.size());
  Put64(Bytes, 3520, 3600);
  for (size_t k = 0; k < Stations.size(); ++k) {
    if (!ExportStep(Progress, k, Stations.size())) {
      Bytes.clear();
      Message = ExportStoppedText("the SEG-Y file");
      return false;
    }
    const StationData& st = Stations[k];
    const size_t t = 3600 + k * traceBytes;
    // Trace numbers within the line and within the file, the keys readers
    // index traces by, besides the record number.
    Put32(Bytes, t + 0, static_cast<std::int64_t>(k) + 1);
    Put32(Bytes, t + 4, static_cast<std::int64_t>(k) + 1);
    Put32(Bytes, t + 8, static_cast<std::int64_t>(k) + 1);
    Put16(Bytes, t + 68, 1);
    Put16(Bytes, t + 70, 1);
    Put32(Bytes, t + 80, Options.XYCoordinates ? Coordinate(st.X) : Coordinate(st.Position));
    Put32(Bytes, t + 84, Options.XYCoordinates ? Coordinate(st.Y) : 0);
    Put16(Bytes, t + 114, static_cast<int>(N));
    Put32(Bytes, t + 116, iv);
    for (std::int64_t j = 0; j < N; ++j) {
      double v = SampleValue(st, Options.Param, static_cast<int>(j), step);
      if (Options.Logarithms && v != 0.0) v = std::log10(v);
      PutFloat(Bytes, t + 240 + 4 * static_cast<size_t>(j), static_cast<float>(v));
    }
  }
  return true;
}

bool WriteSegy(const std::string& FileName, const arStationData& Stations, const SegyOptions& Options,
               std::string& Message, ExportProgress* Progress) {
  std::string bytes;
  if (Progress) Progress->Part(0, 60);
  if (!BuildSegy(Stations, Options, bytes, Message, Progress)) {
    if (Progress && Progress->Stopped()) Message = ExportStoppedText(FileName);
    return false;
  }
  if (Progress) Progress->Part(60, 100);
  return WriteExportFile(FileName, bytes, Message, Progress);
}

/*
 * Turns text files into decoded lines and matches readings against growing value lists by relative
 * tolerance. File text is loaded as raw bytes, optionally tested for a cut-off end, decoded and
 * then split. Waveform parsing writes to the shared ImportWaveform, so its result lasts only until
 * the next reset or parse.
 */
#include "import/reader_conventions.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <sstream>

#include "core/missing_value.h"
#include "core/number_text.h"
#include "core/text_encoding.h"

timerecord ImportWaveform;

bool ValuesMatch(double a, double b, double Tol) {
  // The 1e-30 floor avoids dividing zero by zero, so two zeros match for any positive Tol.
  const double scale = std::max({std::fabs(a), std::fabs(b), 1e-30});
  return std::fabs(a - b) / scale < Tol;
}

int FindValueIndex(const arofdoubleM& Values, double Value, double Tol) {
  if (Value == MissingValue) return -1;
  for (size_t i = 0; i < Values.size(); ++i)
    if (ValuesMatch(Values[i], Value, Tol)) return static_cast<int>(i);
  return -1;
}

void AddValueIfNew(arofdoubleM& Values, double Value, double Tol) {
  // The explicit missing test is needed because FindValueIndex also answers -1 for a missing
  // value, which would otherwise be appended.
  if (Value == MissingValue || FindValueIndex(Values, Value, Tol) >= 0) return;
  Values.push_back(Value);
}

int FindOrAppendValue(arofdoubleM& Values, int Default, double Value, double Tol) {
  if (Value == MissingValue) return Default;
  const int found = FindValueIndex(Values, Value, Tol);
  if (found >= 0) return found;
  Values.push_back(Value);
  return static_cast<int>(Values.size()) - 1;
}

void ReadWaveformSegments(std::string_view Line) {
  const arofdoubleM v = StrToFloatArray(Line, 0);
  // Cleared before the empty check, so a blank line leaves a user-defined pulse without points.
  ImportWaveform.UserShape.clear();
  ImportWaveform.PulseType = PulseUserDefined;
  if (v.empty()) return;
  // The count comes from the file: only groups that are really on the line are read.
  const double wanted = std::nearbyint(v[0]);
  // Ten numbers give (10 - 1) / 4 = 2 groups; the odd one left over is ignored.
  const size_t available = (v.size() - 1) / 4;
  // Capped before the cast, since converting a double too large for size_t is undefined.
  const size_t n = wanted <= 0 ? 0 : std::min(available, static_cast<size_t>(std::min(wanted, 1e9)));
  const auto addPoint = [](double t, double a) {
    for (const Complex& p : ImportWaveform.UserShape)
      if (p.Re == t && p.Im == a) return;
    ImportWaveform.UserShape.push_back({t, a});
  };
  // "2 0 1 0 1 1 5 1 1" yields (0, 0), (1, 1) and (5, 1): the second group starts where the first
  // ended, and that point is kept once.
  for (size_t i = 0; i < n; ++i) {
    const double t1 = v[4 * i + 1], t2 = v[4 * i + 2], a1 = v[4 * i + 3], a2 = v[4 * i + 4];
    addPoint(t1, a1);
    addPoint(t2, a2);
  }
}

bool TextEndsInsideLine(std::string_view Text) {
  if (Text.empty()) return false;
  const char last = Text.back();
  if (last == '\n' || last == '\r') return false;
  const size_t lineStart = Text.find_last_of("\r\n") == std::string_view::npos ? 0 : Text.find_last_of("\r\n") + 1;
  const std::string_view line = Text.substr(lineStart);
  // A tail of blanks after something written: the rest of the line is missing.
  if (last == ' ' || last == '\t' || last == ',' || last == ';')
    return line.find_first_not_of(" \t,;") != std::string_view::npos;
  // The last token: the run of number characters the line ends with. A run
  // glued to a letter ("P10", "Date") ends a word, not a number.
  const auto isNumberChar = [](char c) {
    return std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '+' || c == '-' || c == 'e' || c == 'E';
  };
  size_t start = line.size();
  while (start > 0 && isNumberChar(line[start - 1])) --start;
  if (start == line.size()) return false;
  if (start > 0) {
    // Bytes from 0x80 up count as letters, because ReadTextFile passes text that is not yet
    // decoded.
    const unsigned char before = static_cast<unsigned char>(line[start - 1]);
    if (std::isalpha(before) || before == '_' || before >= 0x80) return false;
  }
  // A number starts with a digit, a sign or a point ("e5" is a word).
  const char first = line[start];
  return first != 'e' && first != 'E';
}

bool ReadTextFile(const std::string& FileName, std::string& Text, bool* EndsInside) {
  // Binary mode keeps the size found by seeking equal to the bytes read, and leaves CR for
  // SplitTextLines to strip.
  std::ifstream in(FileName, std::ios::binary);
  if (!in) return false;
  std::string& raw = Text;
  raw.clear();
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  in.seekg(0, std::ios::beg);
  if (size > 0) {
    raw.resize(static_cast<size_t>(size));
    in.read(raw.data(), size);
    // Drops the zero-filled tail if fewer bytes arrived than the size promised.
    raw.resize(static_cast<size_t>(in.gcount()));
  } else {
    // Not a plain file (a pipe): read what comes.
    in.clear();
    std::ostringstream buffer;
    buffer << in.rdbuf();
    raw = buffer.str();
  }
  if (in.bad()) return false;
  if (EndsInside) *EndsInside = TextEndsInsideLine(raw);
  DecodeEightBitTextInPlace(raw);
  return true;
}

// The views point into Text, which must outlive them unchanged. A final line break adds no empty
// line, but blank lines inside are kept.
void SplitTextLines(std::string_view Text, std::vector<std::string_view>& Lines) {
  Lines.clear();
  size_t start = 0;
  while (start < Text.size()) {
    size_t end = Text.find('\n', start);
    if (end == std::string_view::npos) end = Text.size();
    size_t stop = end;
    // The stop > start test keeps an empty line from looking at the character before it.
    if (stop > start && Text[stop - 1] == '\r') --stop;
    Lines.push_back(Text.substr(start, stop - start));
    start = end + 1;
  }
}

bool ReadTextFileLines(const std::string& FileName, arofstrM& Lines, bool* EndsInside) {
  std::string text;
  if (!ReadTextFile(FileName, text, EndsInside)) return false;
  std::vector<std::string_view> views;
  SplitTextLines(text, views);
  // Copies the views into strings before the local text they point to is destroyed.
  Lines.assign(views.begin(), views.end());
  return true;
}

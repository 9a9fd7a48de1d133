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
  ImportWaveform.UserShape.clear();
  ImportWaveform.PulseType = PulseUserDefined;
  if (v.empty()) return;
  // The count comes from the file: only groups that are really on the line are read.
  const double wanted = std::nearbyint(v[0]);
  const size_t available = (v.size() - 1) / 4;
  const size_t n = wanted <= 0 ? 0 : std::min(available, static_cast<size_t>(std::min(wanted, 1e9)));
  const auto addPoint = [](double t, double a) {
    for (const Complex& p : ImportWaveform.UserShape)
      if (p.Re == t && p.Im == a) return;
    ImportWaveform.UserShape.push_back({t, a});
  };
  for (size_t i = 0; i < n; ++i) {
    const double t1 = v[4 * i + 1], t2 = v[4 * i + 2], a1 = v[4 * i + 3], a2 = v[4 * i + 4];
    addPoint(t1, a1);
    addPoint(t2, a2);
  }
}

bool ReadTextFileLines(const std::string& FileName, arofstrM& Lines) {
  std::ifstream in(FileName, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (in.bad()) return false;
  const std::string text = DecodeEightBitText(buffer.str());
  Lines.clear();
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    size_t stop = end;
    if (stop > start && text[stop - 1] == '\r') --stop;
    Lines.push_back(text.substr(start, stop - start));
    start = end + 1;
  }
  return true;
}


#include <cctype>
#include <cmath>
#include <string>

#include "core/atomic_file.h"
#include "core/number_text.h"
#include "core/text_encoding.h"
#include "core/text_lines.h"
#include "corrector/raw_readers.h"

namespace corrector {
namespace {


arofdoubleM Times(std::initializer_list<double> us, double factor = 1) {
  arofdoubleM t;
  for (double v : us) t.push_back(v * factor * 1e-6);
  return t;
}

// The first number of a text after the given characters were blanked (0 when none).
double FirstNumber(const std::string& text) {
  for (const std::string& w : StrToStrArrayNoEmpty(text, 0)) {
    double v = 0;
    if (ParseNumber(w, v)) return v;
  }
  return 0;
}

// A coordinate word: trailing letters (one for X, up to two for Y) and
// leading zeros blanked, then its first number.
double CoordinateWord(std::string w, int trailing) {
  for (int k = 0; k < trailing; ++k) {
    const size_t i = w.size() - 1 - k;
    if (i < w.size() && !std::isdigit(static_cast<unsigned char>(w[i]))) w[i] = ' ';
  }
  for (char& ch : w) {
    if (ch == '0')
      ch = ' ';
    else if (ch != ' ')
      break;
  }
  return FirstNumber(w);
}

// A gate value word: "..4" stands for ".4".
double ValueWord(std::string w) {
  const size_t dots = w.find("..");
  if (dots != std::string::npos) w[dots] = ' ';
  double v = 0;
  return ParseNumber(w, v) ? v : MissingValue;
}

struct TimeBase {
  double f60, f50;
  int table20;  // index into the 20-gate tables outside 30-gate mode
  int table30;  // index into the 20-gate (-1 - i) or 30-gate (i) tables in 30-gate mode
};

bool LookupTimeBase(char letter, TimeBase& tb) {
  switch (letter) {
    case 'u': tb = {237.5, 285, 0, -1}; return true;
    case 'v': tb = {62.5, 75, 1, -2}; return true;
    case 'H': case 'x': tb = {25, 30, 2, 0}; return true;
    case 'M': case 'w': tb = {6.25, 7.5, 3, 1}; return true;
    case 'L': case 'l': tb = {2.5, 3, 4, 2}; return true;
    case 'K': case 'k': tb = {0.625, 0.75, 5, 3}; return true;
    case 'J': case 'j': tb = {0.25, 0.3, 6, 4}; return true;
    default: return false;
  }
}

}  // namespace

void BuildGx7GateTables(ararofdoubleM& Gx7GateTables20, ararofdoubleM& Gx7GateTables30) {
  const auto a1 = {35.25, 42.75, 52.5, 64.75, 80.25, 100.3, 125.8, 158.3, 199.8, 252.5,
                   319.8, 405.5, 514.8, 654.3, 832.3, 1059.0, 1349.0, 1719.0, 2190.0, 2792.0};
  const auto a2 = {88.13, 106.9, 131.3, 161.9, 200.6, 250.6, 314.4, 395.6, 499.4, 631.3,
                   799.4, 1014.0, 1287.0, 1636.0, 2081.0, 2648.0, 3373.0, 4297.0, 5475.0, 6978.0};
  Gx7GateTables20 = {Times({6.813, 8.688, 11.13, 14.19, 18.07, 23.06, 29.44, 37.56, 47.94, 61.13, 77.94, 99.38,
                            126.7, 166.4, 206.0, 262.8, 335.2, 427.7, 545.6, 695.9}),
                     Times(a1), Times(a2), Times(a1, 10), Times(a2, 10), Times(a1, 100), Times(a2, 100)};
  const auto b1 = {36.0,   45.25,  57.0,   72.25,  92.0,   117.0,  148.0,   186.5,   234.0,   290.0,
                   352.5,  427.5,  525.0,  647.5,  802.5,  1002.5, 1257.5,  1582.5,  1997.5,  2525.0,
                   3197.5, 4055.0, 5147.5, 6542.5, 8322.5, 10592., 13490.0, 17187.0, 21902.0, 27915.0};
  const auto b2 = {90.0,   113.1,  142.5,   180.6,   230.0,   292.5,   370.0,   466.3,   585.0,   725.0,
                   881.3,  1069.0, 1313.0,  1619.0,  2006.0,  2506.0,  3144.0,  3957.0,  4994.0,  6313.0,
                   7994.0, 10138., 12870.0, 16350.0, 20806.0, 26475.0, 33725.0, 42975.0, 54750.0, 69800.0};
  Gx7GateTables30 = {Times({6.8,   9.11,  12.0,  15.9,  20.8,  27.0,  34.8,  44.4,  56.3,  70.3,
                            85.9,  104.7, 129.1, 159.7, 198.4, 248.6, 312.3, 393.5, 497.1, 629.0,
                            797.3, 1012,  1285,  1634,  2079,  2645,  3370,  4295,  5473,  6978}),
                     Times(b1), Times(b2), Times(b1, 10), Times(b2, 10)};
}

bool ReadGx7File(const std::string& path, bool family60Hz, arofdatarec& records, std::string* message) {
  std::string bytes;
  if (!ReadWholeFile(path, bytes)) {
    if (message) *message = "Cannot read the file\n" + path;
    return false;
  }
  const arofstrM lines = SplitTextLines(DecodeEightBitText(bytes));
  ararofdoubleM tables20, tables30;
  BuildGx7GateTables(tables20, tables30);
  arofdatarec out;
  double sx = 1, sy = 1, rxArea = 1;
  bool mode30 = true;
  std::string comment;
  TimeBase tb{};
  char letter = '\0';
  auto fail = [&](size_t line, const std::string& why) {
    if (message) *message = "Error in data file\n" + path + "\nline " + std::to_string(line + 1) + ": " + why;
    return false;
  };
  auto word = [](const arofstrM& w, size_t i) { return i < w.size() ? w[i] : std::string(); };
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string low = LowerText(lines[i]);
    if (Has(low, "comment") && Has(low, ":")) {
      comment = lines[i].substr(lines[i].find(':') + 1);
      continue;
    }
    if (Has(low, "hdr") && Has(low, "rxa")) {
      if (++i >= lines.size()) return fail(i - 1, "the header values are missing");
      const arofstrM w = StrToStrArrayNoEmpty(lines[i], 0);
      if (w.size() < 11) return fail(i, "too few header values");
      mode30 = w[1] == "30";
      sx = StrToFloatOrMissing(w[6], false, 0, 0);
      sy = StrToFloatOrMissing(w[7], false, 0, 0);
      rxArea = StrToFloatOrMissing(w[10], false, 0, 0);
      if (sx == MissingValue || sy == MissingValue || rxArea == MissingValue || rxArea == 0)
        return fail(i, "loop sides or receiver area are not numbers");
      continue;
    }
    if (!Has(low, "opr")) continue;
    std::string text = lines[i];
    arofstrM w = StrToStrArrayNoEmpty(text, 0);
    if (!w.empty() && w[0].size() > 5 && text.size() > 4) {
      text[4] = ' ';
      w = StrToStrArrayNoEmpty(text, 0);
    }
    if (w.size() <= 5) continue;
    const size_t oprLine = i;
    datarec r;
    r.X = CoordinateWord(w[1], 1);
    r.Y = CoordinateWord(w[2], 2);
    const char comp = static_cast<char>(std::tolower(static_cast<unsigned char>(w[2].back())));
    r.Component = comp == 'x' ? CompX : comp == 'y' ? CompY : CompZ;
    r.Name = w.back();
    r.FileName = BareFileName(path);
    r.Comment = comment;
    r.RxArea = rxArea;
    r.Z = 0;
    r.Geometry = LoopGeometry(sx, sy, 3.0);
    const std::string gw = word(w, 6);
    const int g = !gw.empty() && std::isdigit(static_cast<unsigned char>(gw[0])) ? gw[0] - '0' : 0;
    const double gain = std::ldexp(52.1, g);
    // A time-base letter that is none of the instrument's keeps the previous
    // record's time base.
    const char read = word(w, 5).empty() ? '\0' : word(w, 5)[0];
    if (LookupTimeBase(read, tb)) letter = read;
    const bool known = letter != '\0';
    // The data line, and in 30-gate mode the two lines after it.
    if (i + 1 >= lines.size()) return fail(oprLine, "the data line is missing");
    const arofstrM d = StrToStrArrayNoEmpty(lines[++i], 0);
    arofstrM later;
    if (mode30) {
      if (i + 2 >= lines.size()) return fail(oprLine, "the lines after the data line are missing");
      later = StrToStrArrayNoEmpty(lines[i + 2], 0);
      i += 2;
    }
    // Before any known time base a record has no gate times: it is left out.
    if (!known) continue;
    r.Pulse = 1.0 / (family60Hz ? tb.f60 : tb.f50) / 4;
    const arofdoubleM* table = nullptr;
    if (!mode30)
      table = &tables20[tb.table20];
    else
      table = tb.table30 < 0 ? &tables20[-1 - tb.table30] : &tables30[tb.table30];
    const bool wide = mode30 && d.size() < 24;
    if (d.size() < (mode30 ? 14u : 24u)) return fail(oprLine + 1, "too few values");
    const double current = ValueWord(word(d, wide ? 13 : 23));
    const double ramp = ValueWord(word(d, wide ? 11 : 21));
    if (current == MissingValue || current == 0) return fail(oprLine + 1, "the transmitter current is missing");
    r.Current = current;
    r.Ramp = ramp != MissingValue ? ramp / 1000 : 0.0;
    std::vector<std::string> gateWords(table->size());
    if (table->size() == 20) {
      for (size_t k = 0; k < 20; ++k) gateWords[k] = word(d, k + 1);
    } else {
      const bool lower = std::islower(static_cast<unsigned char>(letter));
      const size_t first = lower ? 10 : 20;
      for (size_t k = 0; k < first; ++k) gateWords[k] = word(d, k + 1);
      for (size_t k = first; k < 30; ++k) gateWords[k] = word(later, k - first + 1);
    }
    for (size_t k = 0; k < table->size(); ++k) {
      const double v = ValueWord(gateWords[k]);
      // A value that does not parse is left out rather than scaled as a number.
      if (v == MissingValue) continue;
      r.Samples.push_back({(*table)[k], v / current / rxArea / gain * 1000});
    }
    out.push_back(std::move(r));
  }
  records.insert(records.end(), out.begin(), out.end());
  return true;
}

bool ReadGx7Files(const arofstrM& paths, arofdatarec& alre, int& ImportArrayType, std::string* message) {
  arofdatarec records;
  for (const std::string& path : paths)
    if (!ReadGx7File(path, true, records, message)) return false;
  alre = std::move(records);
  ImportArrayType = 2;
  return true;
}

}  // namespace corrector

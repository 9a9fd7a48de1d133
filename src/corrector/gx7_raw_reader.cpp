#include <cctype>
#include <cmath>
#include <string>

#include "core/atomic_file.h"
#include "core/gx7_gate_times.h"
#include "core/number_text.h"
#include "core/text_encoding.h"
#include "core/text_lines.h"
#include "corrector/raw_readers.h"

namespace corrector {
namespace {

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

}  // namespace

void BuildGx7GateTables(ararofdoubleM& Gx7GateTables20, ararofdoubleM& Gx7GateTables30) {
  Gx7GateTimesUs(Gx7GateTables20, Gx7GateTables30);
  for (ararofdoubleM* table : {&Gx7GateTables20, &Gx7GateTables30})
    for (arofdoubleM& row : *table)
      for (double& t : row) t *= 1e-6;
}

bool ReadGx7File(const std::string& path, bool Hz50, arofdatarec& records, std::string* message) {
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
  const Gx7TimeBase* tb = nullptr;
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
    if (const Gx7TimeBase* b = FindGx7TimeBase(read)) {
      tb = b;
      letter = read;
    }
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
    r.Pulse = 1.0 / (Hz50 ? tb->Rate50 : tb->Rate60) / 4;
    const arofdoubleM* table = nullptr;
    if (!mode30)
      table = &tables20[static_cast<size_t>(tb->Row20)];
    else
      table = tb->Row30 < 0 ? &tables20[static_cast<size_t>(tb->Row20)] : &tables30[static_cast<size_t>(tb->Row30)];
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

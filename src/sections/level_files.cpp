#include "sections/level_files.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "core/atomic_file.h"
#include "core/missing_value.h"
#include "core/number_text.h"
#include "core/text_lines.h"
#include "sections/grad_palette.h"

namespace {

int Rgb(int r, int g, int b) { return (r & 255) | ((g & 255) << 8) | ((b & 255) << 16); }

std::string QuotedColor(int c) {
  return "\"R" + std::to_string(c & 255) + " G" + std::to_string((c >> 8) & 255) + " B" +
         std::to_string((c >> 16) & 255) + "\"";
}

bool SameText(const std::string& a, const char* b) {
  const std::string lb = LowerText(b);
  return LowerText(a) == lb;
}

// The band above the last level repeats the last fill; the set replaces the
// caller's only when it holds a level.
bool FinishRead(LevelSet& read, LevelSet& levels, std::string* message) {
  if (read.Levels.empty()) {
    if (message) *message = "The level file holds no levels";
    return false;
  }
  read.FillColors.push_back(read.FillColors.back());
  read.NumLevels = static_cast<int>(read.Levels.size());
  levels = std::move(read);
  return true;
}

}  // namespace

const std::array<ColorName, 99>& LevelColorNames() {
  static const std::array<ColorName, 99> names = {{
      {"Black", 0, 0, 0},           {"90% Black", 25, 25, 25},      {"80% Black", 51, 51, 51},
      {"70% Black", 77, 77, 77},    {"60% Black", 102, 102, 102},   {"50% Black", 128, 128, 128},
      {"40% Black", 153, 153, 153}, {"30% Black", 179, 179, 179},   {"20% Black", 204, 204, 204},
      {"10% Black", 230, 230, 230}, {"White", 255, 255, 255},       {"Blue", 0, 0, 255},
      {"Cyan", 0, 255, 255},        {"Green", 0, 255, 0},           {"Yellow", 255, 255, 0},
      {"Red", 255, 0, 0},           {"Magenta", 255, 0, 255},       {"Purple", 153, 0, 204},
      {"Orange", 255, 102, 0},      {"Pink", 255, 153, 204},        {"Dark Brown", 102, 51, 51},
      {"Powder Blue", 204, 204, 255}, {"Pastel Blue", 153, 153, 255}, {"Baby Blue", 102, 153, 255},
      {"Electric Blue", 102, 102, 255}, {"Twilight Blue", 102, 102, 204}, {"Navy Blue", 0, 51, 153},
      {"Deep Navy Blue", 0, 0, 102}, {"Desert Blue", 51, 102, 153}, {"Sky Blue", 0, 204, 255},
      {"Ice Blue", 153, 255, 255},  {"Light BlueGreen", 153, 204, 204}, {"Ocean Green", 102, 153, 153},
      {"Moss Green", 51, 102, 102}, {"Dark Green", 0, 51, 51},      {"Forest Green", 0, 102, 51},
      {"Grass Green", 0, 153, 51},  {"Kentucky Green", 51, 153, 102}, {"Light Green", 51, 204, 102},
      {"Spring Green", 51, 204, 51}, {"Turquoise", 102, 255, 204},  {"Sea Green", 51, 204, 153},
      {"Faded Green", 153, 204, 153}, {"Ghost Green", 204, 255, 204}, {"Mint Green", 153, 255, 153},
      {"Army Green", 102, 153, 102}, {"Avocado Green", 102, 153, 51}, {"Martian Green", 153, 204, 51},
      {"Dull Green", 153, 204, 102}, {"Chartreuse", 153, 255, 0},   {"Moon Green", 204, 255, 102},
      {"Murky Green", 51, 51, 0},   {"Olive Drab", 102, 102, 51},   {"Khaki", 153, 153, 102},
      {"Olive", 153, 153, 51},      {"Banana Yellow", 204, 204, 51}, {"Light Yellow", 255, 255, 102},
      {"Chalk", 255, 255, 153},     {"Pale Yellow", 255, 255, 204}, {"Brown", 153, 102, 51},
      {"Red Brown", 204, 102, 51},  {"Gold", 204, 153, 51},         {"Autumn Orange", 255, 102, 51},
      {"Light Orange", 255, 153, 51}, {"Peach", 255, 153, 102},     {"Deep Yellow", 255, 204, 0},
      {"Sand", 255, 204, 153},      {"Walnut", 102, 51, 0},         {"Ruby Red", 153, 0, 0},
      {"Brick Red", 204, 51, 0},    {"Tropical Pink", 255, 102, 102}, {"Soft Pink", 255, 153, 153},
      {"Faded Pink", 255, 204, 204}, {"Crimson", 153, 51, 102},     {"Regal Red", 204, 51, 102},
      {"Deep Rose", 204, 51, 153},  {"Neon Red", 255, 0, 102},      {"Deep Pink", 255, 102, 153},
      {"Hot Pink", 255, 51, 153},   {"Dusty Rose", 204, 102, 153},  {"Plum", 102, 0, 102},
      {"Deep Violet", 153, 0, 153}, {"Light Violet", 255, 153, 255}, {"Violet", 204, 102, 204},
      {"Dusty Plum", 153, 102, 153}, {"Pale Purple", 204, 153, 204}, {"Majestic Purple", 153, 51, 204},
      {"Neon Purple", 204, 51, 255}, {"Light Purple", 204, 102, 255}, {"Twilight Violet", 153, 102, 204},
      {"Easter Purple", 204, 153, 255}, {"Deep Purple", 51, 0, 102}, {"Grape", 102, 51, 153},
      {"Blue Violet", 153, 102, 255}, {"Blue Purple", 153, 0, 255}, {"Deep River", 102, 0, 204},
      {"Deep Azure", 102, 51, 255}, {"Storm Blue", 51, 0, 153},     {"Deep Blue", 51, 0, 204},
  }};
  return names;
}

std::vector<std::string> SplitQuoted(const std::string& line) {
  std::vector<std::string> fields;
  std::string field;
  bool quoted = false, any = false;
  for (char ch : line) {
    if (ch == '"') {
      quoted = !quoted;
      any = true;
      continue;
    }
    if (!quoted && (ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n')) {
      if (any) fields.push_back(field);
      field.clear();
      any = false;
      continue;
    }
    field += ch == '_' ? ' ' : ch;
    any = true;
  }
  if (any) fields.push_back(field);
  return fields;
}

bool ColorFromText(const std::string& text, int& color) {
  for (const ColorName& n : LevelColorNames())
    if (SameText(text, n.Name)) {
      color = Rgb(n.R, n.G, n.B);
      return true;
    }
  std::vector<long long> numbers;
  long long v = 0;
  bool in = false;
  for (char ch : text + " ") {
    if (std::isdigit(static_cast<unsigned char>(ch))) {
      // Only the low 8 bits count: keep the number small however long it is.
      v = (v * 10 + (ch - '0')) % 256;
      in = true;
    } else if (in) {
      numbers.push_back(v);
      v = 0;
      in = false;
    }
  }
  if (numbers.size() < 3) return false;
  color = Rgb(static_cast<int>(numbers[0]), static_cast<int>(numbers[1]), static_cast<int>(numbers[2]));
  return true;
}

std::string LevelsToLvl2(const LevelSet& s) {
  std::string text = "LVL2\r\n'Level Flags LColor LStyle LWidth FFGColor FBGColor FPattern FMode\r\n";
  for (int k = 0; k < s.NumLevels && k < static_cast<int>(s.Levels.size()); ++k) {
    const int iso = k < static_cast<int>(s.IsoColors.size()) ? s.IsoColors[k] : 0;
    const int fill = k < static_cast<int>(s.FillColors.size()) ? s.FillColors[k] : 0;
    const bool visible = k >= static_cast<int>(s.LevelVisible.size()) || s.LevelVisible[k] != 0;
    text += FloatToStr23(s.Levels[k]) + " " + (k == 0 ? "1" : "0") + " " + QuotedColor(iso) + " " +
            (visible ? "\"Solid\"" : "\"Invisible\"") + " 0 " + QuotedColor(fill) +
            " \"Black\" \"Solid\" 1 1 1\r\n";
  }
  return text;
}

bool SaveLevelsLvl(const std::string& fileName, const LevelSet& levels, std::string* message) {
  return WriteFileAtomically(fileName, LevelsToLvl2(levels), message);
}

bool LevelsFromLvl2(const std::string& text, LevelSet& levels, std::string* message) {
  const arofstrM lines = SplitTextLines(text);
  int fillColumn = 5, lineColumn = 2, styleColumn = -1;
  if (lines.size() >= 2) {
    const std::vector<std::string> head = SplitQuoted(LowerText(lines[1]));
    for (int i = 0; i < static_cast<int>(head.size()); ++i) {
      if (head[i].find("fgcolor") != std::string::npos) fillColumn = i;
      if (head[i].find("lcolor") != std::string::npos) lineColumn = i;
      if (head[i].find("lstyle") != std::string::npos) styleColumn = i;
    }
  }
  const int used = std::max({fillColumn, lineColumn, styleColumn, 1}) + 1;
  LevelSet read;
  for (size_t n = 2; n < lines.size(); ++n) {
    const std::vector<std::string> f = SplitQuoted(lines[n]);
    if (static_cast<int>(f.size()) < used) continue;
    int lineColor = 0, fillColor = 0;
    if (!ColorFromText(f[lineColumn], lineColor) || !ColorFromText(f[fillColumn], fillColor)) continue;
    double flags = 0.0;
    if (!ParseNumber(f[1], flags) || flags != std::floor(flags) || !(std::fabs(flags) < 9.0e15)) {
      if (message) *message = "Error in level file: line " + std::to_string(n + 1) + " has no whole-number flags";
      return false;
    }
    // The writer keeps a level's visibility in its line style (the flags
    // mark only the first level), so the style decides when the file has
    // one; files without that column keep the flags' meaning.
    bool visible = (static_cast<long long>(flags) & 255) != 0;
    if (styleColumn >= 0) visible = !SameText(f[styleColumn], "Invisible");
    read.Levels.push_back(StrToFloatOrMissing(f[0], false, 0, 0));
    read.LevelVisible.push_back(visible ? 1 : 0);
    read.IsoColors.push_back(lineColor);
    read.FillColors.push_back(fillColor);
  }
  return FinishRead(read, levels, message);
}

bool LevelsFromClr(const std::string& text, LevelSet& levels, std::string* message) {
  LevelSet read;
  for (const ClrEntry& e : ReadClrEntries(text)) {
    read.Levels.push_back(e.Value);
    read.FillColors.push_back(e.Color);
    read.IsoColors.push_back(0);
    read.LevelVisible.push_back(1);
  }
  return FinishRead(read, levels, message);
}

bool LoadLevelsFile(const std::string& fileName, LevelSet& levels, std::string* message) {
  const std::string ext = LowerFileExtension(fileName);
  const bool lvl = ext.find("lvl") != std::string::npos, clr = ext.find("clr") != std::string::npos;
  if (!lvl && !clr) {
    if (message) *message = "Level files end in .lvl or .clr";
    return false;
  }
  std::string text;
  if (!ReadWholeFile(fileName, text, message)) return false;
  return lvl ? LevelsFromLvl2(text, levels, message) : LevelsFromClr(text, levels, message);
}

bool AutomaticLevels(int count, double lo, double hi, bool logarithmic, arofdoubleM& levels) {
  if (count < 1 || lo == MissingValue || hi == MissingValue || !(lo < hi) || (logarithmic && !(lo > 0.0)))
    return false;
  const int m = count - 1;
  arofdoubleM raw(count);
  for (int i = 0; i < count; ++i) {
    // A single level stays at the low end.
    const double t = m > 0 ? static_cast<double>(i) / m : 0.0;
    raw[i] = logarithmic ? std::exp(std::log(lo) + (std::log(hi) - std::log(lo)) * t) : lo + (hi - lo) * t;
  }
  levels = raw;
  for (int i = 0; i < count; ++i) {
    const double x = raw[i];
    if (x == 0.0 || count < 2) continue;
    const double step = std::fabs(i + 1 < count ? raw[i + 1] - x : x - raw[i - 1]);
    const double e = std::floor(std::min(std::log10(std::fabs(x)), std::log10(step)));
    const double p = std::pow(10.0, e);
    levels[i] = std::nearbyint(x / p) * p;
  }
  for (int i = 1; i + 1 < count; ++i)
    if (levels[i - 1] < 0.0 && levels[i + 1] > 0.0) levels[i] = 0.0;
  return true;
}

arofintM BuildLevelHistogram(const arofdoubleM& levels, const arofdoubleM& values, bool logarithmic) {
  const int n = static_cast<int>(levels.size());
  if (n < 2) return {};
  auto map = [&](double v) { return logarithmic ? std::log(v) : v; };
  arofdoubleM ext;
  ext.push_back(map(levels[0]) - (map(levels[1]) - map(levels[0])));
  for (double l : levels) ext.push_back(map(l));
  ext.push_back(map(levels[n - 1]) + (map(levels[n - 1]) - map(levels[n - 2])));
  arofdoubleM edges{ext[0]};
  for (size_t i = 0; i + 1 < ext.size(); ++i)
    for (int f = 1; f <= 5; ++f) edges.push_back(ext[i] + (ext[i + 1] - ext[i]) * f / 5.0);
  if (logarithmic)
    for (size_t i = 1; i + 1 < edges.size(); ++i) edges[i] = std::exp(edges[i]);
  edges.front() = -1e30;
  edges.back() = 1e30;
  arofintM counts(edges.size() - 1, 0);
  for (double v : values)
    for (size_t j = 0; j + 1 < edges.size(); ++j)
      if (edges[j] <= v && v <= edges[j + 1]) {
        ++counts[j];
        break;
      }
  return counts;
}

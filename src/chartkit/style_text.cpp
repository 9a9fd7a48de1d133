/*
 * Splits style texts into words and fields and converts them to and from numbers and Booleans.
 * Integer fields are checked character by character, while real fields and integer lists share
 * ConvertReal, which accepts a word only as a whole. Bad input is reported by an empty optional,
 * by the missing value or by leaving the word out, not by an exception.
 */
#include "chartkit/style_text.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/missing_value.h"

std::string ReplaceCharByBlank(const std::string& text, char ch) {
  std::string out = text;
  for (char& c : out)
    if (c == ch) c = ' ';
  return out;
}

TEEarofstr SplitTextWords(const std::string& text, int skip) {
  TEEarofstr words;
  std::string cur;
  for (char c : text) {
    if (c == ' ' || c == '\t') {
      // The check keeps leading blanks and runs of blanks from producing empty words.
      if (!cur.empty()) words.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) words.push_back(cur);
  // The minimum keeps the erase inside the list: skipping 5 of 3 words leaves none.
  if (skip > 0) words.erase(words.begin(), words.begin() + std::min<size_t>(skip, words.size()));
  return words;
}

namespace {

// Whole-word conversion of a real number with the first "," as point.
bool ConvertReal(const std::string& word, double& out) {
  std::string w = word;
  const auto comma = w.find(',');
  // Only one comma is replaced, so "1,5" reads as 1.5 while "1,2,3" becomes "1.2,3" and is refused
  // at the second comma.
  if (comma != std::string::npos) w[comma] = '.';
  if (w.empty()) return false;
  const char* s = w.c_str();
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(s, &end);
  // Refuses words without a number, words with trailing characters, and infinities, NaN or
  // overflow such as "1e999".
  if (end == s || *end != '\0' || !std::isfinite(v)) return false;
  out = v;
  return true;
}

}  // namespace

TEEarofint ParseTextIntegers(const std::string& text, int skip) {
  TEEarofint out;
  const TEEarofstr words = SplitTextWords(text, 0);
  for (size_t i = 0; i < words.size(); ++i) {
    double v;
    if (!ConvertReal(words[i], v)) continue;
    // The position in the text counts, not the converted numbers: "a 7 8" with skip 2 gives only
    // 8.
    if (static_cast<int>(i) < skip) continue;
    // Must come before the cast, which is undefined for a value outside the int range.
    if (v > 2147483647.0 || v < -2147483648.0) continue;  // not a 32-bit integer
    out.push_back(static_cast<int>(std::nearbyint(v)));
  }
  return out;
}

std::string StyleIntText(long long v) { return std::to_string(v); }
std::string StyleBoolText(bool v) { return v ? "1" : "0"; }

std::string StyleRealText(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15G", v);
  return buf;
}

std::optional<long long> StyleIntField(const std::string& word) {
  // The limit includes the sign. Nineteen digits can still exceed a long long, in which case
  // strtoll gives the largest value.
  if (word.empty() || word.size() > 19) return std::nullopt;
  size_t i = (word[0] == '-' || word[0] == '+') ? 1 : 0;
  if (i == word.size()) return std::nullopt;
  for (size_t k = i; k < word.size(); ++k)
    if (word[k] < '0' || word[k] > '9') return std::nullopt;
  return std::strtoll(word.c_str(), nullptr, 10);
}

std::optional<bool> StyleBoolField(const std::string& word) {
  const auto v = StyleIntField(word);
  if (!v) return std::nullopt;
  return *v != 0;
}

double StyleRealField(const std::string& word) {
  double v;
  if (!ConvertReal(word, v)) return MissingValue;
  return v;
}

std::string JoinStyleFields(const std::vector<std::string>& fields, char separator) {
  std::string out;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i) out += separator;
    out += fields[i];
  }
  return out;
}

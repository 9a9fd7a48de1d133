#include "core/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsSeparator(char c) { return c == ' ' || c == '\t'; }

// Converts a validated "digits.digitsEsdigits" text; false on overflow. Values
// too small for a Double underflow towards 0, as the extended accumulation would.
bool ConvertNormalized(std::string_view s, char exponentSign, double& value) {
  const char* first = s.data();
  const char* last = s.data() + s.size();
  double d = 0.0;
  auto r = std::from_chars(first, last, d);
  if (r.ec == std::errc()) {
    value = d;
    return true;
  }
  long double ld = 0.0L;
  auto rl = std::from_chars(first, last, ld);
  if (rl.ec == std::errc() && std::isfinite(ld)) {
    if (std::fabs(ld) > std::numeric_limits<double>::max()) return false;
    value = static_cast<double>(ld);
    return true;
  }
  if (exponentSign == '-') {
    value = 0.0;
    return true;
  }
  return false;
}

// The value as 18 significant decimal digits: value = 0.digits * 10^exponent.
struct Decimal {
  std::string digits;
  int exponent = 0;
  bool negative = false;
};

Decimal ToDecimal18(double x) {
  Decimal d;
  d.negative = std::signbit(x);
  if (x == 0.0) {
    d.digits = std::string(18, '0');
    d.exponent = 1;
    return d;
  }
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.17e", std::fabs(x));
  // buf: "d.ddddddddddddddddde+xx"
  d.digits.push_back(buf[0]);
  int i = 2;
  while (IsDigit(buf[i])) d.digits.push_back(buf[i++]);
  d.exponent = std::atoi(buf + i + 1) + 1;
  return d;
}

bool AllZero(const std::string& digits) { return digits.find_first_not_of('0') == std::string::npos; }

// Keeps n digits of d, rounding half away from zero on the dropped ones. n <= 0
// keeps nothing except a carry into a new leading digit.
void RoundToDigits(Decimal& d, int n) {
  const int len = static_cast<int>(d.digits.size());
  if (n >= len) {
    d.digits.append(n - len, '0');
    return;
  }
  if (n < 0) {
    d.digits.clear();
    return;
  }
  const bool up = d.digits[n] >= '5';
  d.digits.resize(n);
  if (!up) return;
  int k = n - 1;
  while (k >= 0 && d.digits[k] == '9') d.digits[k--] = '0';
  if (k >= 0) {
    ++d.digits[k];
  } else {
    d.digits.insert(d.digits.begin(), '1');
    ++d.exponent;
  }
}

// Fixed-point text of 0.digits * 10^exponent with exactly `decimals` decimals,
// rounded half away from zero.
std::string FixedText(double x, int decimals) {
  Decimal d = ToDecimal18(x);
  RoundToDigits(d, d.exponent + decimals);
  std::string intPart, frac;
  const int len = static_cast<int>(d.digits.size());
  if (d.exponent > 0) {
    intPart = d.digits.substr(0, std::min(d.exponent, len));
    intPart.append(d.exponent - static_cast<int>(intPart.size()), '0');
    if (d.exponent < len) frac = d.digits.substr(d.exponent);
  } else {
    intPart = "0";
    frac = std::string(-d.exponent, '0') + d.digits;
  }
  frac.resize(decimals, '0');
  const size_t nz = intPart.find_first_not_of('0');
  intPart = nz == std::string::npos ? "0" : intPart.substr(nz);
  std::string s;
  if (d.negative && !(AllZero(intPart) && AllZero(frac))) s.push_back('-');
  s += intPart;
  if (decimals > 0) {
    s += '.';
    s += frac;
  }
  return s;
}

// Scientific text with `digits` significant digits: "d.dddE+x" with at least
// minExponentDigits exponent digits; trailing zeros dropped when trim is set.
std::string ScientificText(double x, int digits, int minExponentDigits, bool trim) {
  Decimal d = ToDecimal18(x);
  if (x == 0.0) d.exponent = 1;
  RoundToDigits(d, digits);
  if (trim) {
    while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
  }
  std::string s = d.negative ? "-" : "";
  s += d.digits[0];
  if (d.digits.size() > 1) {
    s += '.';
    s.append(d.digits, 1);
  }
  const int e = x == 0.0 ? 0 : d.exponent - 1;
  std::string ex = std::to_string(std::abs(e));
  if (static_cast<int>(ex.size()) < minExponentDigits) ex.insert(0, minExponentDigits - ex.size(), '0');
  s += e < 0 ? "E-" : "E+";
  return s + ex;
}

// Non-finite values are written the way the run-time library names them.
std::string NonFiniteText(double x) {
  if (std::isnan(x)) return "NAN";
  return x > 0 ? "INF" : "-INF";
}

// Whole number as a decimal integer; values beyond 64 bits are whole as well.
std::string WholeText(double x) {
  if (std::fabs(x) < 9.2233720368547758e18) return std::to_string(static_cast<long long>(x));
  return FixedText(x, 0);
}

int ExtraDecimals(double x) {
  const long double a = std::fabs(static_cast<long double>(x));
  if (a >= 1.0L) return 1;
  return static_cast<int>(std::ceil(-std::log10(a)));
}

std::string FixedCommon(double x, int decimals, bool afterLeadingZeros, bool wholeWithoutPoint) {
  if (IsMissing(x)) return "*";
  if (!std::isfinite(x)) return NonFiniteText(x);
  if (wholeWithoutPoint && x == std::nearbyint(x)) return WholeText(x);
  int d = decimals;
  if (afterLeadingZeros) d += x == 0.0 ? 1 : ExtraDecimals(x);
  return FixedText(x, std::max(d, 0));
}

// Calls f(token) for each token of SplitTokens, in order, without copying them.
template <class F>
void ForEachToken(std::string_view text, F f) {
  const size_t n = text.size();
  if (n == 0) return;
  size_t pos = 0;
  for (;;) {
    while (pos < n && IsSeparator(text[pos])) ++pos;
    const size_t start = pos;
    while (pos < n && !IsSeparator(text[pos])) ++pos;
    f(text.substr(start, pos - start));
    if (pos >= n - 1) break;
  }
}

// ParseNumber with the first comma taken as the point.
bool ParseWithComma(std::string_view text, double& v) {
  const size_t comma = text.find(',');
  if (comma == std::string_view::npos) return ParseNumber(text, v);
  std::string t(text);
  t[comma] = '.';
  return ParseNumber(t, v);
}

arofdoubleM FloatArrayCommon(std::string_view text, int skip, bool rejectLonePoint) {
  arofdoubleM result;
  int i = 0;
  ForEachToken(text, [&](std::string_view t) {
    const int index = i++;
    // A lone comma reads as a lone point.
    if (rejectLonePoint && (t == "." || t == ",")) return;
    double v = 0.0;
    if (ParseWithComma(t, v) && index >= skip) result.push_back(v);
  });
  return result;
}

template <class T, class F>
std::string JoinItems(const std::vector<T>& values, std::string_view prefix, F item) {
  std::string s(prefix);
  for (size_t i = 0; i < values.size(); ++i) {
    if (i > 0) s += ' ';
    s += item(values[i]);
  }
  return s;
}

}  // namespace

namespace {

// The normalised text of ParseNumber: on the stack for any number a file
// holds, on the heap only for absurdly long digit runs.
class NormalizedText {
 public:
  // Once spilled, everything goes on the heap: a short piece after a long
  // digit run (the exponent after 400 decimals) must not land in small_.
  void push_back(char c) {
    if (!spilled_ && size_ < sizeof small_) {
      small_[size_++] = c;
      return;
    }
    Spill();
    large_.push_back(c);
  }
  NormalizedText& operator+=(std::string_view t) {
    if (!spilled_ && size_ + t.size() <= sizeof small_) {
      t.copy(small_ + size_, t.size());
      size_ += t.size();
      return *this;
    }
    Spill();
    large_ += t;
    return *this;
  }
  NormalizedText& operator+=(char c) {
    push_back(c);
    return *this;
  }
  std::string_view view() const { return spilled_ ? std::string_view(large_) : std::string_view(small_, size_); }

 private:
  void Spill() {
    if (spilled_) return;
    large_.assign(small_, size_);
    spilled_ = true;
  }
  char small_[64];
  size_t size_ = 0;
  bool spilled_ = false;
  std::string large_;
};

// The powers of ten that a Double holds exactly.
constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

}  // namespace

bool ParsePlainDecimal(std::string_view text, double& value) {
  const char* const first = text.data();
  const char* const last = first + text.size();
  const char* p = first;
  const bool negative = p != last && *p == '-';
  if (negative) ++p;
  // The text must be [-]digits[.digits][(e|E)[+-]digits] with a digit
  // somewhere before the exponent; from_chars would also take "inf" and
  // "nan", which the grammar does not. The significant digits are gathered
  // while they fit in 19 decimal places.
  std::uint64_t w = 0;
  int kept = 0;       // digits gathered into w, leading zeros not counted
  int scale = 0;      // power of ten of w's last digit
  bool exact = true;  // every digit went into w
  bool any = false;
  for (; p != last && IsDigit(*p); ++p) {
    any = true;
    if (kept < 19) {
      w = w * 10 + static_cast<unsigned>(*p - '0');
      kept += w != 0;
    } else {
      exact = false;
    }
  }
  if (p != last && *p == '.') {
    for (++p; p != last && IsDigit(*p); ++p) {
      any = true;
      if (kept < 19) {
        w = w * 10 + static_cast<unsigned>(*p - '0');
        kept += w != 0;
        --scale;
      } else {
        exact = false;
      }
    }
  }
  if (!any) return false;
  if (p != last && (*p == 'e' || *p == 'E')) {
    ++p;
    bool down = false;
    if (p != last && (*p == '+' || *p == '-')) down = *p++ == '-';
    if (p == last || !IsDigit(*p)) return false;
    int e = 0;
    for (; p != last && IsDigit(*p); ++p) {
      if (e < 100000) e = e * 10 + (*p - '0');
      else exact = false;
    }
    scale += down ? -e : e;
  }
  if (p != last) return false;
  // Both w (at most 2^53) and the power of ten (at most 10^22) are Doubles
  // exactly, so one multiplication or division, rounded once, gives the
  // correctly rounded value of the text: the Double from_chars gives too.
  constexpr std::uint64_t kExactWhole = std::uint64_t{1} << 53;
  if (exact && w <= kExactWhole && scale >= -22 && scale <= 22) {
    const double m = static_cast<double>(w);
    const double v = scale < 0 ? m / kExactPowersOfTen[-scale] : m * kExactPowersOfTen[scale];
    value = negative ? -v : v;
    return true;
  }
  double d = 0.0;
  const auto r = std::from_chars(first, last, d);
  if (r.ec != std::errc() || r.ptr != last) return false;
  value = d;
  return true;
}

bool ParseNumber(std::string_view s, double& value) {
  const size_t n = s.size();
  size_t i = 0;
  while (i < n && s[i] == ' ') ++i;
  if (i == n) return false;
  // Nearly every number of a data file is already in the exact converter's
  // own form: converted where it stands, it needs no normalised copy.
  if (ParsePlainDecimal(s.substr(i), value)) return true;
  bool negative = false;
  if (s[i] == '+' || s[i] == '-') {
    negative = s[i] == '-';
    ++i;
    if (i == n) return false;
  }
  NormalizedText norm;
  if (negative) norm += '-';
  const size_t intStart = i;
  while (i < n && IsDigit(s[i])) ++i;
  norm += i > intStart ? s.substr(intStart, i - intStart) : std::string_view("0");
  norm += '.';
  if (i < n && s[i] == '.') {
    const size_t fracStart = ++i;
    while (i < n && IsDigit(s[i])) ++i;
    norm += i > fracStart ? s.substr(fracStart, i - fracStart) : std::string_view("0");
  } else {
    norm += '0';
  }
  char exponentSign = '+';
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < n && (s[i] == '+' || s[i] == '-')) exponentSign = s[i++];
    const size_t expStart = i;
    while (i < n && IsDigit(s[i])) ++i;
    if (i == expStart) return false;
    norm += 'e';
    norm += exponentSign;
    norm += s.substr(expStart, i - expStart);
  }
  if (i != n) return false;
  return ConvertNormalized(norm.view(), exponentSign, value);
}

double StrToFloatOrMissing(std::string_view text, bool inclusive, double lower, double upper) {
  double v = 0.0;
  if (!ParseWithComma(text, v)) return MissingValue;
  if (lower == upper) return v;
  if (lower != 0.0 && !(inclusive ? v >= lower : v > lower)) return MissingValue;
  if (upper != 0.0 && !(inclusive ? v <= upper : v < upper)) return MissingValue;
  return v;
}

std::string FloatToStrFixed(double x, int decimals, bool afterLeadingZeros) {
  return FixedCommon(x, decimals, afterLeadingZeros, true);
}

std::string FloatToStrFixed2d(double x, int decimals, bool afterLeadingZeros) {
  return FixedCommon(x, decimals, afterLeadingZeros, false);
}

std::string FloatToStrGeneral(double x, int digits) {
  if (IsMissing(x)) return "*";
  if (!std::isfinite(x)) return NonFiniteText(x);
  if (x == std::nearbyint(x)) return WholeText(x);
  const int precision = std::clamp(digits, 1, 18);
  Decimal d = ToDecimal18(x);
  RoundToDigits(d, precision);
  if (d.exponent <= precision && d.exponent >= -4) {
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
    const int decimals = std::max(0, static_cast<int>(d.digits.size()) - d.exponent);
    return FixedText(x, decimals);
  }
  return ScientificText(x, precision, std::clamp(digits, 0, 4), true);
}

std::string FractionToLabel(double x) {
  if (x < 0.1) return "0.0";
  if (x > 0.95) return " ";
  return FloatToStrFixed(x, 0, true);
}

std::string FloatToStr23(double x) {
  if (!std::isfinite(x)) {
    std::string s = std::isnan(x) ? "Nan" : (x > 0 ? "+Inf" : "-Inf");
    return std::string(23 - s.size(), ' ') + s;
  }
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.14E", std::fabs(x));
  std::string s(buf);  // "d.ddddddddddddddE+xx"
  const size_t e = s.find('E');
  std::string ex = s.substr(e + 2);
  ex.insert(0, 4 - std::min<size_t>(4, ex.size()), '0');
  std::string out(1, x < 0 ? '-' : ' ');
  out.append(s, 0, e + 2);
  out.append(ex);
  return out;
}

arofstrM SplitTokens(std::string_view text) {
  arofstrM tokens;
  ForEachToken(text, [&tokens](std::string_view t) { tokens.emplace_back(t); });
  return tokens;
}

void SplitWords(std::string_view text, std::vector<std::string_view>& words) {
  words.clear();
  ForEachToken(text, [&words](std::string_view t) {
    if (!t.empty()) words.push_back(t);
  });
}

arofdoubleM StrToFloatArray(std::string_view text, int skip) { return FloatArrayCommon(text, skip, true); }

arofdoubleM StrToFloatArray2d(std::string_view text, int skip) { return FloatArrayCommon(text, skip, false); }

bool RoundToInt32(double Value, int& Result) {
  const double r = std::nearbyint(Value);
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) return false;
  Result = static_cast<int>(r);
  return true;
}

int RoundClampedToInt32(double Value, int Fallback) {
  if (Value != Value) return Fallback;
  int r = 0;
  if (RoundToInt32(Value, r)) return r;
  return Value < 0 ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
}

arofintM StrToIntArray(std::string_view text, int skip) {
  arofintM result;
  for (double v : FloatArrayCommon(text, skip, false)) {
    // A number outside the 32-bit range is no integer of the list; it is
    // dropped like any other token that does not convert.
    int r = 0;
    if (RoundToInt32(v, r)) result.push_back(r);
  }
  return result;
}

arofboolM StrToBoolArray(std::string_view text, int skip) {
  arofboolM result;
  for (int v : StrToIntArray(text, skip)) result.push_back((v & 0xFF) != 0 ? 1 : 0);
  return result;
}

arofstrM StrToStrArray(std::string_view text, int skip) {
  arofstrM tokens = SplitTokens(text);
  if (skip <= 0) return tokens;
  if (skip >= static_cast<int>(tokens.size())) return {};
  return arofstrM(tokens.begin() + skip, tokens.end());
}

arofstrM StrToStrArrayNoEmpty(std::string_view text, int skip) {
  arofstrM result;
  for (auto& t : StrToStrArray(text, skip))
    if (!t.empty()) result.push_back(std::move(t));
  return result;
}

arofcomplexM StrToComplexArray(std::string_view text, int skip) {
  const arofdoubleM v = StrToFloatArray(text, skip);
  arofcomplexM result;
  for (size_t i = 0; i + 1 < v.size(); i += 2) result.push_back({v[i], v[i + 1]});
  return result;
}

std::string BoolArrayToStr(const arofboolM& values, std::string_view prefix) {
  return JoinItems(values, prefix, [](unsigned char b) { return std::string(b ? "1" : "0"); });
}

std::string IntArrayToStr(const arofintM& values, std::string_view prefix) {
  return JoinItems(values, prefix, [](int v) { return std::to_string(v); });
}

std::string FloatArrayToStr(const arofdoubleM& values, std::string_view prefix, int decimals,
                            bool afterLeadingZeros) {
  return JoinItems(values, prefix, [&](double v) { return FloatToStrFixed(v, decimals, afterLeadingZeros); });
}

std::string ComplexArrayToStr(const arofcomplexM& values, std::string_view prefix, int decimals,
                              bool afterLeadingZeros) {
  return JoinItems(values, prefix, [&](const Complex& c) {
    return FloatToStrFixed(c.Re, decimals, afterLeadingZeros) + ' ' +
           FloatToStrFixed(c.Im, decimals, afterLeadingZeros);
  });
}

std::string LevelToStr(int index, const arofdoubleM& levels, double factor) {
  const int n = static_cast<int>(levels.size());
  if (index < 0 || index >= n) return "";
  if (levels[index] == 0.0) return "0";
  const double v = levels[index] * factor;
  int p = 0;
  if (n == 1) {
    const double L = std::log10(std::fabs(levels[0]));
    if (L < 0) p = std::min(5, static_cast<int>(-std::floor(L)));
  } else {
    double s;
    if (index == 0)
      s = std::fabs(v - levels[1] * factor);
    else if (index == n - 1)
      s = std::fabs(v - levels[n - 2] * factor);
    else
      s = std::min(std::fabs(v - levels[index + 1] * factor), std::fabs(v - levels[index - 1] * factor));
    if (s > 0 && std::log10(s) < 0) p = static_cast<int>(-std::floor(std::log10(s)));
  }
  // A level prints with the digits it needs: "1", "1.5", "10", never "1.0"
  // or a bare "1.". Dropping trailing zeros keeps neighbours apart, since two
  // different texts of p decimals stay different without them.
  std::string fixed = FixedText(v, p);
  if (fixed.find('.') != std::string::npos) {
    while (fixed.back() == '0') fixed.pop_back();
    if (fixed.back() == '.') fixed.pop_back();
  }
  // A level too small for its decimals must not read as zero, and a long
  // fixed text of a small value is shorter with an exponent ("1.2^-5").
  bool readsZero = fixed == "0" || fixed == "-0";
  if (readsZero) {
    // Spaced far apart (0.1 beside 10 on a logarithmic bar) a level gets no
    // decimals from its neighbours; it takes those its own first two digits
    // need, as its neighbours print theirs, while that stays short.
    const int own = static_cast<int>(-std::floor(std::log10(std::fabs(v)))) + 1;
    std::string digits = FixedText(v, own);
    while (digits.back() == '0') digits.pop_back();
    if (digits.back() == '.') digits.pop_back();
    if (digits.size() <= 7) {
      fixed = digits;
      readsZero = false;
    }
  }
  if (fixed.size() > 7 || readsZero) {
    const int decade = static_cast<int>(std::floor(std::log10(std::fabs(v))));
    const int digits = std::clamp(decade + p + 1, 1, 15);
    std::string ex;
    for (char c : ScientificText(v, readsZero ? std::max(digits, 2) : digits, 1, true)) {
      if (c == '+') continue;
      ex += c == 'E' ? '^' : c;
    }
    if (readsZero || ex.size() < fixed.size()) return ex;
  }
  return fixed;
}

arofdoubleM ComputeLegendLabelValues(int length, int levelCount, int textHeight, double low, double high,
                                     bool logScale) {
  const int n = levelCount;
  if (n <= 0) return {};
  if (n == 1) return {high};
  // A bar without length has no room for labels (and would divide by zero).
  if (length <= 0) return {};
  const int h = std::max(1, static_cast<int>(std::nearbyint(2.0 * std::abs(textHeight) * (n - 1) / length)));
  int lastPosition = n - 1;
  for (int k = h, steps = 0; k <= n - 2 && steps < n; k += h, ++steps) lastPosition = k;
  const int offset = static_cast<int>(std::nearbyint(std::abs(n - 1 - lastPosition) / 2.0));
  arofdoubleM values;
  for (int k = offset; values.size() < static_cast<size_t>(n) && (values.empty() || k <= n - 2); k += h) {
    const double t = static_cast<double>(k + 1) / n;
    if (logScale)
      values.push_back(std::pow(10.0, std::log10(low) + t * (std::log10(high) - std::log10(low))));
    else
      values.push_back(low + t * (high - low));
  }
  return values;
}

void FontRecord::SetSize(int points) {
  Size = points;
  // Rounded like the platform's MulDiv: half away from zero.
  Height = -static_cast<int>(std::round(static_cast<double>(points) * PixelsPerInch / 72.0));
}

std::string FontToStr(const FontRecord& font) {
  std::string name = font.Name;
  for (char& c : name)
    if (c == ' ') c = '*';
  std::string style;
  for (bool b : {font.Bold, font.Italic, font.Underline, font.StrikeOut}) style += b ? '1' : '0';
  return std::to_string(font.Charset & 0xFF) + '#' + std::to_string(font.Color) + '#' +
         std::to_string(font.Height) + '#' + std::to_string(font.Size) + '#' +
         std::to_string(font.PixelsPerInch) + "#0#" + std::to_string(font.Pitch) + '#' + style + '#' + name;
}

FontRecord StrToFont(std::string_view text, FontRecord font) {
  if (text.empty()) return font;
  const std::string plain = ReplaceCharWithBlank(text, '#');
  const arofstrM words = StrToStrArray(plain, 0);
  const arofintM numbers = StrToIntArray(plain, 0);
  // A short or damaged text sets what it holds and leaves the rest alone.
  const auto has = [&](size_t i) { return i < numbers.size(); };
  if (has(0)) font.Charset = numbers[0] & 0xFF;
  if (has(1)) font.Color = numbers[1];
  if (has(2)) font.Height = numbers[2];
  if (has(3)) font.SetSize(numbers[3]);
  if (has(6)) font.Pitch = numbers[6] & 0xFF;
  if (words.size() > 7) {
    const std::string& flags = words[7];
    bool* style[4] = {&font.Bold, &font.Italic, &font.Underline, &font.StrikeOut};
    for (int k = 0; k < 4; ++k) *style[k] = k < static_cast<int>(flags.size()) && flags[k] == '1';
  }
  if (words.size() > 8) {
    font.Name = words[8];
    for (char& c : font.Name)
      if (c == '*') c = ' ';
  }
  return font;
}

void CopyFont(const FontRecord& source, FontRecord& target) { target = StrToFont(FontToStr(source), target); }

std::string ReplaceCharWithBlank(std::string_view text, char c) {
  std::string s(text);
  for (char& ch : s)
    if (ch == c) ch = ' ';
  return s;
}

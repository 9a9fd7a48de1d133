#include "core/number_text.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace {

struct ReadCase {
  const char* text;
  bool inclusive;
  double lower, upper;
  double expected;
};

TEST(NumberText, StrToFloatOrMissingFollowsTheGrammarAndBounds) {
  const double M = MissingValue;
  const ReadCase cases[] = {
      {"1,5", false, 0, 0, 1.5},     {"1,5,6", false, 0, 0, M},
      {"12 ", false, 0, 0, M},       {"   12", false, 0, 0, 12},
      {"\t12", false, 0, 0, M},  // only blanks may lead
      {"1e", false, 0, 0, M},        {"-", false, 0, 0, M},
      {"+", false, 0, 0, M},         {"*", false, 0, 0, M},
      {"", false, 0, 0, M},          {"   ", false, 0, 0, M},
      {".", false, 0, 0, 0},         {"-.", false, 0, 0, 0},
      {"e5", false, 0, 0, 0},        {"+2.5E+2", false, 0, 0, 250},
      {"-3.e-1", false, 0, 0, -0.3}, {"1.5e-400", false, 0, 0, 0},  // underflows to zero
      {"1e400", false, 0, 0, M},                                    // too large for a Double
      {"0x10", false, 0, 0, M},      {"0", false, 0, 10, 0},        // a zero bound is no bound
      {"-7", false, 0, 10, -7},      {"5", false, 5, 10, M},
      {"5", true, 5, 10, 5},         {"10", false, 5, 10, M},
      {"10", true, 5, 10, 10},       {"20", false, 5, 5, 20},  // equal bounds disable the test
      {"11", true, 5, 10, M},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StrToFloatOrMissing(c.text, c.inclusive, c.lower, c.upper), c.expected)
        << "text '" << c.text << "' bounds " << c.lower << ".." << c.upper;
  }
}

TEST(NumberText, ParseNumberIsExactForPlainDecimals) {
  double v = 0;
  ASSERT_TRUE(ParseNumber("0.1", v));
  EXPECT_EQ(v, 0.1);
  ASSERT_TRUE(ParseNumber("123456789", v));
  EXPECT_TRUE(IsMissing(v));
  ASSERT_TRUE(ParseNumber("2.2250738585072014e-308", v));
  EXPECT_EQ(v, 2.2250738585072014e-308);
}

std::uint64_t BitsOf(double v) {
  std::uint64_t b = 0;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

// The C library's conversion, exact in glibc; ERANGE marks a value beyond a
// Double's normal range, where the program's own grammar has its own rules.
bool ReferenceValue(const std::string& text, double& v) {
  errno = 0;
  char* end = nullptr;
  v = std::strtod(text.c_str(), &end);
  return end == text.c_str() + text.size() && errno == 0;
}

// A text the shortcut takes must give the Double the exact conversions give
// and the one the general rules give (a leading "+" sends a text past the
// shortcut); a text it leaves must still read as before.
void ExpectShortcutMatchesGeneral(const std::string& text) {
  SCOPED_TRACE("text '" + text + "'");
  double fast = 0.0, general = 0.0, reference = 0.0;
  const bool took = ParsePlainDecimal(text, fast);
  const bool read = ParseNumber(text, general);
  if (took) {
    ASSERT_TRUE(read);
    EXPECT_EQ(BitsOf(fast), BitsOf(general));
    double chars = 0.0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), chars);
    ASSERT_EQ(r.ec, std::errc());
    EXPECT_EQ(BitsOf(fast), BitsOf(chars));
    if (ReferenceValue(text, reference)) {
      EXPECT_EQ(BitsOf(fast), BitsOf(reference));
    }
  }
  if (!text.empty() && text[0] != '-' && text[0] != '+' && text[0] != ' ') {
    double viaGeneral = 0.0;
    EXPECT_EQ(ParseNumber("+" + text, viaGeneral), read);
    if (read) {
      EXPECT_EQ(BitsOf(viaGeneral), BitsOf(general));
    }
  }
  if (read && ReferenceValue(text, reference)) {
    EXPECT_EQ(BitsOf(general), BitsOf(reference));
  }
}

TEST(NumberText, PlainDecimalShortcutGivesTheSameDoubleAsTheGeneralRules) {
  const struct {
    const char* text;
    bool shortcut;  // the shortcut reads it itself
    bool number;    // the grammar reads it at all
  } cases[] = {
      {"0", true, true},
      {"-0", true, true},  // keeps its sign
      {"00012.500", true, true},
      {"-12.345", true, true},
      {"1.5e-3", true, true},
      {"1E5", true, true},
      {"1e+05", true, true},
      {"1.", true, true},
      {".5", true, true},
      {"-.5", true, true},
      {"0.1", true, true},
      {"0.3", true, true},
      {"-0120073.95302", true, true},
      {"9846.749398907535E+26", true, true},  // more than 2^53 in its digits
      {"0.30000000000000004441", true, true},
      {"9007199254740993", true, true},  // 2^53 + 1 rounds to even
      {"9007199254740995", true, true},
      {"123456789012345678901234567890", true, true},
      {"1.00000000000000011102230246251565404236316680908203125", true, true},  // halfway: to even
      {"1.00000000000000011102230246251565404236316680908203126", true, true},  // just above
      {"0.000000000000000000000000000001e30", true, true},
      {"1000000000000000000000000e-24", true, true},
      {"1.7976931348623157e308", true, true},
      {"2.2250738585072014e-308", true, true},
      {"2.2250738585072011e-308", true, true},  // just under the smallest normal
      {"+1.5", false, true},
      {"  1.5", false, true},  // ParseNumber skips the blanks and then takes the shortcut
      {".", false, true},
      {"-.", false, true},
      {"1e400", false, false},
      {"1.7976931348623159e308", false, false},  // rounds past the largest Double
      {"1e-400", false, true},                   // underflows to zero by the general rules
      {"-1e-400", false, true},
      {"1e", false, false},
      {"1e+", false, false},
      {"-", false, false},
      {"", false, false},
      {"1.5x", false, false},
      {"1.5 ", false, false},
      {"1,5", false, false},
      {"--1", false, false},
      {"-+1", false, false},
      {"inf", false, false},
      {"-inf", false, false},
      {"nan", false, false},
      {"0x1p3", false, false},
      {"1e5000000000000000000000", false, false},
  };
  for (const auto& c : cases) {
    double v = 0.0;
    EXPECT_EQ(ParsePlainDecimal(c.text, v), c.shortcut) << c.text;
    EXPECT_EQ(ParseNumber(c.text, v), c.number) << c.text;
    ExpectShortcutMatchesGeneral(c.text);
  }
  double v = 1.0;
  ASSERT_TRUE(ParseNumber("-0", v));
  EXPECT_TRUE(std::signbit(v));
  // Eight hundred digits: past any fixed-width accumulation; an exponent
  // after a long digit run still counts.
  ExpectShortcutMatchesGeneral("1." + std::string(800, '3'));
  const std::string tiny = "0." + std::string(400, '0') + "17e400";
  ExpectShortcutMatchesGeneral(tiny);
  ASSERT_TRUE(ParseNumber("+" + tiny, v));
  EXPECT_EQ(v, 0.17);
}

// Random decimals of every shape a file may hold: long and short digit runs,
// leading zeros, exponents from the subnormal range to past overflow, and
// Doubles written back with 15, 17 and 6 significant digits.
TEST(NumberText, PlainDecimalShortcutMatchesOnARandomSample) {
  std::mt19937_64 rng(20261217);
  const auto below = [&](unsigned n) { return static_cast<unsigned>(rng() % n); };
  const auto digits = [&](unsigned n) {
    std::string d;
    for (unsigned k = 0; k < n; ++k) d += static_cast<char>('0' + below(10));
    return d;
  };
  std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
  for (int i = 0; i < 200000; ++i) {
    std::string t;
    if (i % 4 == 3) {
      const double x = mantissa(rng) * std::pow(10.0, static_cast<int>(below(640)) - 320);
      char buf[64];
      static const char* const kForms[] = {"%.15g", "%.17g", "%g", "%.17e"};
      std::snprintf(buf, sizeof buf, kForms[below(4)], x);
      t = buf;
    } else {
      if (below(2)) t += '-';
      if (below(5) == 0) t += std::string(below(6), '0');
      t += digits(below(4) == 0 ? below(30) : below(8));
      if (below(3)) t += "." + digits(below(4) == 0 ? below(30) : below(8));
      if (below(3) == 0) {
        t += below(2) ? 'e' : 'E';
        const unsigned s = below(3);
        if (s == 1) t += '-';
        if (s == 2) t += '+';
        t += std::to_string(below(5) == 0 ? below(700) : below(30));
      }
    }
    ExpectShortcutMatchesGeneral(t);
    if (HasFailure()) break;
  }
}

struct FixedCase {
  double x;
  int decimals;
  bool leading;
  const char* expected;
};

TEST(NumberText, FloatToStrFixedWritesTheProgramsFormat) {
  const FixedCase cases[] = {
      {2.0, 3, true, "2"},
      {-17.0, 2, false, "-17"},
      {0.0, 2, true, "0"},
      {MissingValue, 2, true, "*"},
      {0.125, 2, false, "0.13"},  // half away from zero
      {-0.25, 1, false, "-0.3"},
      {0.375, 2, false, "0.38"},
      {2.675, 2, false, "2.67"},  // the Double lies below 2.675
      {0.05, 2, true, "0.0500"},
      {1.5, 2, true, "1.500"},
      {0.5, 0, true, "0.5"},
      {0.001234, 2, true, "0.00123"},
      {-0.001, 2, false, "0.00"},
      {0.996, 2, false, "1.00"},
      {99.95, 1, false, "100.0"},  // 99.9500000000000028...
      {1234.5678, 2, false, "1234.57"},
      {0.001, 1, true, "0.0010"},
      {1e22, 2, true, "10000000000000000000000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FloatToStrFixed(c.x, c.decimals, c.leading), c.expected)
        << c.x << " decimals " << c.decimals << " leading " << c.leading;
  }
}

TEST(NumberText, FixedAndGeneralWritersSurviveValuesBeyondIntegers) {
  EXPECT_EQ(FloatToStrFixed(-1e19, 2, true), "-10000000000000000000");
  EXPECT_EQ(FloatToStrGeneral(1e19, 4), "10000000000000000000");
  EXPECT_EQ(FloatToStrFixed(std::numeric_limits<double>::infinity(), 2, true), "INF");
  EXPECT_EQ(FloatToStrFixed(-std::numeric_limits<double>::infinity(), 2, true), "-INF");
  EXPECT_EQ(FloatToStrGeneral(std::numeric_limits<double>::quiet_NaN(), 4), "NAN");
}

TEST(NumberText, FloatToStrFixed2dKeepsDecimalsOfWholeNumbers) {
  EXPECT_EQ(FloatToStrFixed2d(3.0, 2, false), "3.00");
  EXPECT_EQ(FloatToStrFixed2d(3.0, 2, true), "3.000");
  EXPECT_EQ(FloatToStrFixed2d(0.0, 2, true), "0.000");
  EXPECT_EQ(FloatToStrFixed2d(37.123456789, 6, true), "37.1234568");
  EXPECT_EQ(FloatToStrFixed2d(MissingValue, 2, true), "*");
}

TEST(NumberText, FloatToStrGeneral) {
  const struct {
    double x;
    int digits;
    const char* expected;
  } cases[] = {
      {MissingValue, 4, "*"},
      {5.0, 4, "5"},
      {0.5, 4, "0.5"},
      {1.23456, 4, "1.235"},
      {0.00012345, 3, "0.000123"},
      {0.000001234, 3, "1.23E-006"},
      {12345.6, 3, "1.23E+004"},
      {-2.5, 4, "-2.5"},
      {0.1 + 0.2, 15, "0.3"},
      {1234.5678, 2, "1.2E+03"},
  };
  for (const auto& c : cases) EXPECT_EQ(FloatToStrGeneral(c.x, c.digits), c.expected) << c.x;
}

TEST(NumberText, FractionToLabel) {
  EXPECT_EQ(FractionToLabel(0.05), "0.0");
  EXPECT_EQ(FractionToLabel(0.96), " ");
  EXPECT_EQ(FractionToLabel(0.5), "0.5");
  EXPECT_EQ(FractionToLabel(0.25), "0.3");
}

TEST(NumberText, FloatToStr23) {
  const struct {
    double x;
    const char* expected;
  } cases[] = {
      {0.0015, " 1.50000000000000E-0003"},  {1500, " 1.50000000000000E+0003"},
      {-0.25, "-2.50000000000000E-0001"},   {0.0, " 0.00000000000000E+0000"},
      {1.0 / 3, " 3.33333333333333E-0001"}, {-1e-300, "-1.00000000000000E-0300"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FloatToStr23(c.x), c.expected);
    EXPECT_EQ(FloatToStr23(c.x).size(), 23u);
  }
}

TEST(NumberText, SplitTokensAddsOneEmptyTokenAfterTwoTrailingSeparators) {
  const struct {
    const char* text;
    arofstrM expected;
  } cases[] = {
      {"", {}},
      {" ", {""}},
      {"a b", {"a", "b"}},
      {"a b ", {"a", "b"}},
      {"a b  ", {"a", "b", ""}},
      {"a\t\tb", {"a", "b"}},
      {"  a", {"a"}},
      {"\t \t", {""}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SplitTokens(c.text), c.expected) << "'" << c.text << "'";
    EXPECT_EQ(StrToStrArray(c.text, 0), c.expected) << "'" << c.text << "'";
  }
  EXPECT_EQ(StrToStrArray("a b  ", 1), (arofstrM{"b", ""}));
  EXPECT_EQ(StrToStrArrayNoEmpty("a b  ", 0), (arofstrM{"a", "b"}));
  EXPECT_EQ(StrToStrArrayNoEmpty("a b  ", 2), arofstrM{});
}

TEST(NumberText, ListReadersDropBadTokens) {
  const struct {
    const char* text;
    int skip;
    arofdoubleM expected;
    arofdoubleM expected2d;
  } cases[] = {
      {"1 2 * 3", 0, {1, 2, 3}, {1, 2, 3}},
      {"x 1 2", 1, {1, 2}, {1, 2}},
      {"1 2 3", 1, {2, 3}, {2, 3}},
      {"1 * 2", 2, {2}, {2}},  // skip counts bad tokens too
      {"1\t2", 0, {1, 2}, {1, 2}},
      {"1 . 2", 0, {1, 2}, {1, 0, 2}},
      {"1,5 2,5,1 m 3e2", 0, {1.5, 300}, {1.5, 300}},
      {"depth(m) 12.5 ohm", 0, {12.5}, {12.5}},
      {"", 0, {}, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StrToFloatArray(c.text, c.skip), c.expected) << c.text;
    EXPECT_EQ(StrToFloatArray2d(c.text, c.skip), c.expected2d) << c.text;
  }
}

TEST(NumberText, IntBoolAndComplexListReaders) {
  EXPECT_EQ(StrToIntArray("0.5 1.5 2.5 -2.5 . 7 x", 0), (arofintM{0, 2, 2, -2, 0, 7}));
  EXPECT_EQ(StrToIntArray("1 3e9 -3e9 4", 0), (arofintM{1, 4}));  // beyond 32 bits: dropped
  EXPECT_EQ(StrToBoolArray("1 0 2 256 -1", 0), (arofboolM{1, 0, 1, 0, 1}));
  const arofcomplexM z = StrToComplexArray("1 2 3 4 5", 0);
  ASSERT_EQ(z.size(), 2u);
  EXPECT_EQ(z[1], (Complex{3, 4}));
}

TEST(NumberText, ListWritersAndRoundTrip) {
  EXPECT_EQ(FloatArrayToStr({1, MissingValue, 2.5}, "x=", 1, false), "x=1 * 2.5");
  EXPECT_EQ(FloatArrayToStr({}, "p: ", 2, true), "p: ");
  EXPECT_EQ(IntArrayToStr({-1, 0, 12}, ""), "-1 0 12");
  EXPECT_EQ(BoolArrayToStr({1, 0, 1}, "b "), "b 1 0 1");
  EXPECT_EQ(ComplexArrayToStr({{1, -0.5}, {2, 0}}, "", 1, false), "1 -0.5 2 0");
  // A written list with a missing value reads back shorter.
  EXPECT_EQ(StrToFloatArray(FloatArrayToStr({1, MissingValue, 2.5}, "", 2, true), 0), (arofdoubleM{1, 2.5}));
}

// A colour-bar level prints with the digits that tell it from its
// neighbours and no more: never a bare trailing point, never a trailing zero,
// and a small level never reads as zero.
TEST(NumberText, LevelToStr) {
  const struct {
    arofdoubleM levels;
    int index;
    double factor;
    const char* expected;
  } cases[] = {
      {{0, 0.5, 1}, 0, 1, "0"},
      {{0, 0.5, 1}, 1, 1, "0.5"},
      {{0, 0.5, 1}, 2, 1, "1"},
      {{10, 20, 30}, 0, 1, "10"},
      {{10, 20, 30}, 2, 1, "30"},
      {{0.99, 1, 1.01}, 1, 1, "1"},
      {{0.99, 1, 1.01}, 0, 1, "0.99"},
      {{0.99, 1, 1.01}, 2, 1, "1.01"},
      {{1, 2}, 1, 10, "20"},
      {{1, 1.5, 2}, 0, 1, "1"},
      {{1, 1.5, 2}, 1, 1, "1.5"},
      {{5, 10, 20}, 1, 1, "10"},
      // The levels of a resistivity bar with a step of 0.5 around 1.
      {{0.2, 0.5, 1, 3, 8}, 2, 1, "1"},
      {{0.2, 0.5, 1, 3, 8}, 1, 1, "0.5"},
      {{-1, -0.5, 0, 0.5}, 0, 1, "-1"},
      {{0.25, 0.5, 0.75}, 1, 1, "0.5"},
      {{0.002}, 0, 1, "0.002"},
      // A single level too small for five decimals keeps its value.
      {{0.0000012345}, 0, 1, "1.2^-6"},
      {{123456789, 223456789}, 0, 1, "123456789"},
      {{0.000012, 0.000014}, 0, 1, "1.2^-5"},
      {{0.000012, 0.0000125}, 1, 1, "1.25^-5"},
      // A logarithmic bar's levels a hundredfold apart: the small ones print
      // as numbers, like their neighbours, never as "1^-1".
      {{0.1, 10, 1000}, 0, 1, "0.1"},
      {{0.01, 1, 100}, 0, 1, "0.01"},
      {{0.25, 25, 2500}, 0, 1, "0.25"},
      {{-0.1, 10, 1000}, 0, 1, "-0.1"},
      {{0.001, 0.1, 10}, 0, 1, "0.001"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LevelToStr(c.index, c.levels, c.factor), c.expected) << c.index << " of " << c.levels.size();
  }
}

TEST(NumberText, ComputeLegendLabelValues) {
  const arofdoubleM v = ComputeLegendLabelValues(100, 10, 10, 0, 100, false);
  const arofdoubleM expected{10, 30, 50, 70, 90};
  ASSERT_EQ(v.size(), expected.size());
  for (size_t i = 0; i < v.size(); ++i) EXPECT_NEAR(v[i], expected[i], 1e-12);
  const arofdoubleM lg = ComputeLegendLabelValues(100, 10, 10, 1, 1e10, true);
  ASSERT_EQ(lg.size(), 5u);
  EXPECT_NEAR(lg[0], 10, 1e-9);
  EXPECT_TRUE(ComputeLegendLabelValues(100, 0, 10, 0, 1, false).empty());
  EXPECT_EQ(ComputeLegendLabelValues(100, 1, 10, 0, 7, false), arofdoubleM{7});
  // A bar taller than its labels need: one label per boundary.
  EXPECT_EQ(ComputeLegendLabelValues(1000, 4, 10, 0, 4, false), (arofdoubleM{1, 2, 3}));
  // Labels too high for the bar: h exceeds N - 2, only the first boundary.
  EXPECT_EQ(ComputeLegendLabelValues(10, 5, 20, 0, 5, false), (arofdoubleM{1}));
  EXPECT_TRUE(ComputeLegendLabelValues(0, 5, 20, 0, 5, false).empty());
}

TEST(NumberText, FontRoundTrip) {
  FontRecord f;
  f.Charset = 204;
  f.Color = 0x00336699;
  f.SetSize(12);
  f.Pitch = 2;
  f.Bold = true;
  f.StrikeOut = true;
  f.Name = "Courier New Bold";
  const std::string text = FontToStr(f);
  EXPECT_EQ(text, "204#3368601#-16#12#96#0#2#1001#Courier*New*Bold");
  EXPECT_EQ(StrToFont(text), f);
  FontRecord target;
  target.Italic = true;
  CopyFont(f, target);
  EXPECT_EQ(target, f);

  FontRecord sys;
  sys.Color = static_cast<int>(0x8000000Fu);
  EXPECT_EQ(StrToFont(FontToStr(sys)).Color, sys.Color);
}

TEST(NumberText, StrToFontKeepsWhatAShortTextDoesNotHold) {
  FontRecord f;
  f.Name = "Mono";
  f.Bold = true;
  EXPECT_EQ(StrToFont("", f), f);
  const FontRecord g = StrToFont("0#255#-20", f);
  EXPECT_EQ(g.Charset, 0);
  EXPECT_EQ(g.Color, 255);
  EXPECT_EQ(g.Height, -20);
  EXPECT_EQ(g.Size, f.Size);
  EXPECT_EQ(g.Name, "Mono");
  EXPECT_TRUE(g.Bold);
}

TEST(NumberText, ReplaceCharWithBlank) { EXPECT_EQ(ReplaceCharWithBlank("a#b##c", '#'), "a b  c"); }

}  // namespace

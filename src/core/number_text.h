#pragma once

#include <string>
#include <string_view>

#include "core/arrays.h"
#include "core/missing_value.h"

// The program's number format: how single numbers and number lists pass between
// text and values in every file, table cell, dialog field and settings value.
// Numbers are written with a point; when read, the first comma of a number is
// taken as the decimal separator. Nothing here depends on the user's locale.
// Bad single numbers read as MissingValue, bad list tokens are dropped, and
// MissingValue is written as "*".

// --- single numbers ---

// Converts one number by the program's grammar: leading blanks, optional sign,
// digits, optional point and digits, optional exponent; nothing may follow.
// Either digit run may be empty ("." and "-." read 0). Returns false on error.
bool ParseNumber(std::string_view text, double& value);
// The shortcut ParseNumber takes first: a text of the exact converter's own
// form ([-]digits[.digits][(e|E)[+-]digits], at least one digit before the
// exponent) whose value a Double holds, converted where it stands (up to 2^53
// in its digits and a power of ten within 1e22 by one rounded operation,
// anything longer by std::from_chars). False, with value untouched, for
// anything else (a plus sign, leading blanks, a comma, "." alone, a value out
// of range), which ParseNumber then reads by its general rules; where both
// read a text, they give the same Double.
bool ParsePlainDecimal(std::string_view text, double& value);

// Reads one number (the first comma counts as the point). MissingValue for a bad
// text or a value outside (lower, upper); each bound that is exactly 0 is no
// bound, and lower == upper disables the test. inclusive admits the bounds.
double StrToFloatOrMissing(std::string_view text, bool inclusive, double lower, double upper);

// The value rounded half to even as a 32-bit integer; false (and Result
// untouched) for NaN, infinities and values outside the int range, whose
// conversion would be undefined.
bool RoundToInt32(double Value, int& Result);
// The same, clamped into the int range; NaN gives Fallback.
int RoundClampedToInt32(double Value, int Fallback = 0);

// Fixed-point text with `decimals` decimals; whole numbers without a point.
// afterLeadingZeros adds one decimal for |x| >= 1 and ceil(-log10 |x|) below 1,
// so small values keep about `decimals` significant digits. Rounds half away
// from zero on the value's first 18 significant digits.
std::string FloatToStrFixed(double x, int decimals, bool afterLeadingZeros);
// General form with `digits` significant digits (trailing zeros dropped;
// scientific notation for large or tiny values).
std::string FloatToStrGeneral(double x, int digits);
// Label of a fraction below 1 on a chart: "0.0" below 0.1, a blank above 0.95.
std::string FractionToLabel(double x);

// The plain real form of text files: 23 characters, a blank or "-", one digit,
// a point, 14 digits, "E", the exponent's sign and four exponent digits
// (0.0015 gives " 1.50000000000000E-0003").
std::string FloatToStr23(double x);

// --- number lists ---

// Splits a line at blanks and tabs. The tokens are the maximal runs of
// non-separators, followed by one empty token when the text ends with two or
// more separators or consists of separators only. The list readers number these
// tokens from 0 and ignore the first `skip` of them.
arofstrM SplitTokens(std::string_view text);

// The non-empty tokens as views into text (what StrToStrArrayNoEmpty gives,
// without copies), into a list the caller may reuse line after line.
void SplitWords(std::string_view text, std::vector<std::string_view>& words);

arofdoubleM StrToFloatArray(std::string_view text, int skip);
arofintM StrToIntArray(std::string_view text, int skip);
arofboolM StrToBoolArray(std::string_view text, int skip);
arofstrM StrToStrArray(std::string_view text, int skip);
arofstrM StrToStrArrayNoEmpty(std::string_view text, int skip);
arofcomplexM StrToComplexArray(std::string_view text, int skip);

// The prefix, then the items separated by single blanks (none after the prefix
// and none at the end).
std::string BoolArrayToStr(const arofboolM& values, std::string_view prefix);
std::string IntArrayToStr(const arofintM& values, std::string_view prefix);
std::string FloatArrayToStr(const arofdoubleM& values, std::string_view prefix, int decimals,
                            bool afterLeadingZeros);
std::string ComplexArrayToStr(const arofcomplexM& values, std::string_view prefix, int decimals,
                              bool afterLeadingZeros);

// --- colour-scale labels ---

// Text of level `index` of an ascending level list scaled by factor, with just
// enough decimals to tell it from its neighbours.
std::string LevelToStr(int index, const arofdoubleM& levels, double factor);
// Values at which a colour bar of levelCount colours, length pixels long, gets
// labels of textHeight pixels.
arofdoubleM ComputeLegendLabelValues(int length, int levelCount, int textHeight, double low, double high,
                                     bool logScale);

// --- fonts as text ---

// A font as the settings store it; the windows turn it into a real font.
// Colours are 32-bit values with red in the lowest byte; system colours are
// negative. Setting Size decides Height (see SetSize).
struct FontRecord {
  int Charset = 1;
  int Color = static_cast<int>(0x80000008u);  // the system's window text colour
  int Height = -11;                           // pixels, negative: character height
  int Size = 8;                               // points
  int PixelsPerInch = 96;
  int Pitch = 0;  // 0 default, 1 variable, 2 fixed
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
  bool StrikeOut = false;
  std::string Name = "DejaVu Sans";

  // Sets the size in points and the matching height in pixels.
  void SetSize(int points);
  friend bool operator==(const FontRecord&, const FontRecord&) = default;
};

// "charset#colour#height#size#ppi#0#pitch#BIUS#face" with blanks of the face
// name written as "*".
std::string FontToStr(const FontRecord& font);
// Sets the font from such a text and returns it; an empty text leaves it as it
// is. Fields missing from a short text leave their attribute unchanged.
FontRecord StrToFont(std::string_view text, FontRecord font = FontRecord{});
// Passes source through its text form into target.
void CopyFont(const FontRecord& source, FontRecord& target);

// Copy of text with every occurrence of c replaced by a blank.
std::string ReplaceCharWithBlank(std::string_view text, char c);

// --- variants used by the plan map ---

// As FloatToStrFixed, but whole numbers keep their decimals and 0 counts as a
// value below 1 (one extra decimal with afterLeadingZeros).
std::string FloatToStrFixed2d(double x, int decimals, bool afterLeadingZeros);
// As StrToFloatArray, but a lone "." reads 0 and is kept.
arofdoubleM StrToFloatArray2d(std::string_view text, int skip);

#pragma once
// Text primitives of the chart style texts (Qt-free): one-line texts whose
// fields are split by a separator character per kind of text.

#include <optional>
#include <string>
#include <vector>

using TEEarofstr = std::vector<std::string>;
using TEEarofint = std::vector<int>;

// Copy of text with every occurrence of ch replaced by a blank.
std::string ReplaceCharByBlank(const std::string& text, char ch);
// Words: maximal runs of characters other than blank and tab; the first skip
// words are dropped.
TEEarofstr SplitTextWords(const std::string& text, int skip);
// The same words read as numbers (first "," taken as decimal point), rounded
// half to even; words that do not convert are dropped but still count for skip.
TEEarofint ParseTextIntegers(const std::string& text, int skip);

// Field conversions shared by every style text.
std::string StyleIntText(long long v);
std::string StyleBoolText(bool v);
// General decimal form with up to 15 significant digits and "." as point.
std::string StyleRealText(double v);
// Strict integer field: the whole word is an optional sign and digits.
std::optional<long long> StyleIntField(const std::string& word);
// Strict Boolean field: "0" or "1" (any other integer counts as true).
std::optional<bool> StyleBoolField(const std::string& word);
// Lenient real field: first "," becomes "."; a word that does not convert
// gives the missing value 123456789.
double StyleRealField(const std::string& word);
// Joins fields with a separator, no separator at either end.
std::string JoinStyleFields(const std::vector<std::string>& fields, char separator);

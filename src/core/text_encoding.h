#pragma once

#include <string>
#include <string_view>

// 8-bit text read from files: taken as UTF-8 when it is valid UTF-8, else as
// Windows-1251 (files written by older Windows installations). The program
// itself always writes UTF-8.

// True when the bytes form valid UTF-8 (no overlongs, no surrogates, <= U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

// Converts Windows-1251 bytes to UTF-8.
std::string Cp1251ToUtf8(std::string_view bytes);

// Returns the text as UTF-8: a leading UTF-8 byte-order mark is dropped; bytes
// that are not valid UTF-8 are taken as Windows-1251.
std::string DecodeEightBitText(std::string_view bytes);

// The same in place: valid UTF-8 (the usual case) is kept without a copy.
void DecodeEightBitTextInPlace(std::string& text);

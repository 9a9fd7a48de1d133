#pragma once

#include <string>
#include <string_view>

#include "core/arrays.h"

// The lines of a text file's contents (LF or CRLF ends; no end marks kept).
arofstrM SplitTextLines(const std::string& Text);
// ASCII lower case, as the keyword readers compare.
std::string LowerText(std::string_view Text);
// Whether Text contains Key anywhere (the keyword readers' test of a line).
bool Has(std::string_view Text, std::string_view Key);

#pragma once

#include <string>

#include "core/arrays.h"

// The lines of a text file's contents (LF or CRLF ends; no end marks kept).
arofstrM SplitTextLines(const std::string& Text);
// ASCII lower case, as the keyword readers compare.
std::string LowerText(std::string Text);

#pragma once

#include <string>
#include <string_view>

// The parts of a file's path that messages and format choices use. Either
// slash ends a folder: names read from files written on Windows (a station
// table's decay files, a project's data file) carry backslashes.

// The file name of a path, without its folder.
std::string FileNameOnly(std::string_view Path);
// The lower-cased extension of a path's file name, with its dot ("" without one).
std::string LowerExtension(std::string_view Path);

#pragma once

#include <string>

// Name (with extension) of the running program's file: it heads the polygon
// model text, and a name that contains "mt" (lower-cased) makes the program
// work in kilometres instead of metres (polygon model text, borehole file).
extern std::string ProgramFileName;
bool ProgramWorksInKilometres();

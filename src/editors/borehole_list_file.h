#pragma once
// The older text borehole list: three lines per borehole (the path of its
// data file, its caption, then its numbers: position, graph width, kind,
// norming, data index, curve colour and optionally the log flag, Y and X,
// and the survey line). Each data file holds one point a line: depth, value,
// optionally the layer colour and pattern, and a last word as the layer's
// text ("_" for blanks). Read only.

#include <string>

#include "core/borehole_records.h"

// True when the file can be read and does not start with the borehole
// file's mark: it is read as the older list.
bool IsBoreholeListFile(const std::string& fileName);

// Reads the list into boreholes (replacing them). A borehole whose data file
// cannot be found is left out; its path is tried as written, then relative
// to the list's folder, then by its bare name in the list's folder (lists
// written on another system). False with *error, the list unchanged, when no
// borehole could be read.
bool ReadBoreholeListFile(const std::string& fileName, arcar& boreholes, std::string* error = nullptr);

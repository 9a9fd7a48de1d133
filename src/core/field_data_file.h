#pragma once

#include <string>

#include "core/project_state.h"

// The field-data text file (".tdf"): for every station its title,
// coordinates, transmitter, receivers with their geometry and sweeps, and
// one curve per data receiver.

// Writes all stations of the project (after writing the current line back
// into the master set). Observed false writes the calculated curves in place
// of the observed ones. The file is written to a temporary name and renamed.
bool WriteTdfFile(const std::string& FileName, po& P, bool Observed, std::string* Message = nullptr);

// Reads one file, or every name of SelectedFiles when that list is not empty,
// into the working set; with stations present it first asks "Add data in
// existing project" (Yes appends, No replaces). True when every file read and
// the working set is not empty. On failure (Message "Error in data file" with
// the file's name and the line where the read stopped) the project,
// TimeDomain and ReplaceProject are left exactly as they were. A file cut off
// inside a station's block, or whose time channels would need far more
// memory than its size allows (more than 600 channels, or a grid of stations
// by channels out of proportion to the file), is refused.
bool ReadTdfFiles(const std::string& FileName, po& P, std::string* Message = nullptr);

// The index of the first channel matching (Time, Key) within the relative
// tolerance; appends a new channel when there is none. -1 for a missing time.
int FindOrAddChannel(arofdoubleM& Times, arofdoubleM& Keys, double Time, double Key, double Tol);

// "Error in data file", then on a second line the file's name and, when
// given, a detail such as the line where the read stopped.
std::string DataFileErrorText(const std::string& FileName, const std::string& Detail = {});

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
// the working set is not empty. On failure (Message "Error in data file") the
// project, TimeDomain and ReplaceProject are left exactly as they were.
bool ReadTdfFiles(const std::string& FileName, po& P, std::string* Message = nullptr);

// The index of the first channel matching (Time, Key) within the relative
// tolerance; appends a new channel when there is none. -1 for a missing time.
int FindOrAddChannel(arofdoubleM& Times, arofdoubleM& Keys, double Time, double Key, double Tol);

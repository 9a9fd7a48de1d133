#pragma once

#include <string>

#include "core/project_state.h"

class ExportProgress;

// The layered models of the current line as a tab-separated table for
// mapping packages: one line per station with its title, coordinates,
// elevation, the elevation of the top of every layer and the five parameter
// values of every layer. Every field is followed by a tab, lines end with
// CR LF; a layer a station does not have is written as "*".
// With a progress (null: none) it steps by station; stopped, it returns an
// empty text.
std::string GeosoftModelText(const po& P = Project, ExportProgress* Progress = nullptr);
// Writes the table to FileName with the extension ".dat"; stopped, nothing
// and says ExportStoppedText.
bool ExportGeosoftModel(const std::string& FileName, const po& P = Project, std::string* WrittenName = nullptr,
                        std::string* Message = nullptr, ExportProgress* Progress = nullptr);

#pragma once

#include <string>

#include "corrector/corrector_data.h"

// The corrector's work file (".ttb"): the whole state, stations with every
// gate entry and the window's settings, as a plain sequence of little-endian
// 8-byte reals without header.

namespace corrector {

// The file's contents for a state.
std::string EncodeWorkFile(const CorrectorState& s);
// Reads contents into a new state; false (target untouched, message set) when
// the values end early, hold counts the contents cannot hold, or values that
// are not what their row needs.
bool DecodeWorkFile(const std::string& bytes, CorrectorState& s, std::string* message = nullptr);

// Written atomically.
bool WriteWorkFile(const std::string& path, const CorrectorState& s, std::string* message = nullptr);
// Read into a new state, swapped in only on success; the message names the file.
bool ReadWorkFile(const std::string& path, CorrectorState& s, std::string* message = nullptr);

}  // namespace corrector

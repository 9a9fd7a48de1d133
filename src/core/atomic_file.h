#pragma once

#include <string>
#include <string_view>

// Writes the bytes to a temporary file in the target's folder and renames it
// over the target, so that a reader never sees a half-written file and a failed
// write leaves the old file in place. Creates the folder when it is missing.
bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string* message = nullptr);

// Reads a whole file. Returns false (contents untouched) when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string& contents, std::string* message = nullptr);

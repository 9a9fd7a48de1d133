#pragma once

#include <string>
#include <string_view>

// Who may read a written file: the mode of the file it replaces (a new file
// follows the umask), or its owner only (files that hold keys).
enum class FileAccess { KeepMode, OwnerOnly };

// Writes the bytes to a temporary file in the target's folder and renames it
// over the target, so that a reader never sees a half-written file and a failed
// write leaves the old file in place. Creates the folder when it is missing.
// A symbolic link is written through: the file it names is replaced, the link
// stays. Temporaries of the same target left by a write that was stopped
// (older than a minute) are removed first.
bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string* message = nullptr,
                         FileAccess access = FileAccess::KeepMode);

// For writers that make their temporary file themselves (a library that
// writes by name): the file a write to path replaces, its symbolic links
// followed, and the mode to give the temporary before it is renamed (the
// replaced file's, or what the umask leaves for a new one).
std::string WriteTargetOf(const std::string& path);
bool GiveTargetMode(const std::string& temporary, const std::string& target);

// Reads a whole file. Returns false (contents untouched) when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string& contents, std::string* message = nullptr);

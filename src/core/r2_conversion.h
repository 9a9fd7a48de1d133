#pragma once

#include <string>

// Conversion of ".r2" sounding files (electric-field transients on a grounded
// line with two receiver dipoles, one "{" ... "}" block per sounding) into a
// field-data file that the field-data reader takes.

// Writes the field-data file into a per-user temporary folder under a unique
// name and returns that name in TdfFile. False with a message when the .r2
// file cannot be read or the file cannot be written. The caller reads the
// file and removes it.
bool ConvertR2ToTdf(const std::string& FileName, std::string& TdfFile, std::string* Message = nullptr);

// The same into a file the caller names (replaced through a temporary file).
bool WriteR2AsTdf(const std::string& FileName, const std::string& TdfFile, std::string* Message = nullptr);

// The per-user temporary folder ($TMPDIR or /tmp, then "qorvtem1d-<uid>",
// created private to the user). Empty when it cannot be made safe.
std::string UserTempFolder();

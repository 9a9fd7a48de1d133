#pragma once

#include <functional>
#include <string>

#include "core/arrays.h"

// The readers and writers that the open, save and autosave commands call:
// the import dispatcher and the project file. Tests put recording ones in
// their place; a writer that is empty is not offered.
struct AppFileHandlers {
  // Reads a file by its format code (Files: the files chosen together) and installs the data.
  std::function<bool(int code, const std::string& file, const arofstrM& files)> Import;
  // Writes the whole project; keepObserved false stores the calculated curves as observed.
  std::function<bool(const std::string& file, bool keepObserved, std::string* message)> SaveProject;
};
AppFileHandlers& FileHandlers();

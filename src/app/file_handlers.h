#pragma once

#include <functional>
#include <string>

// The readers and writers that the open, save and autosave commands call.
// Each is empty until the subsystem that provides it is linked in; a command
// whose handler is empty is not offered.
struct AppFileHandlers {
  // The import dispatcher: reads a file by its format code and installs the data.
  std::function<bool(int code, const std::string& file)> Import;
  // Writes the whole project; keepObserved false stores the calculated curves as observed.
  std::function<bool(const std::string& file, bool keepObserved, std::string* message)> SaveProject;
};
AppFileHandlers& FileHandlers();

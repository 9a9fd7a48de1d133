#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "core/ini_file.h"

// The keys of one section of the settings file, named once for both ways: a
// window lists its options in one function, and that list reads them at
// load and writes them at save, so the two can never drift apart.
class SettingsKeys {
 public:
  SettingsKeys(IniFile& Ini, std::string Section, bool Saving)
      : ini_(Ini), section_(std::move(Section)), saving_(Saving) {}
  // Saving writes the value; loading replaces it by the stored one (a missing
  // or unreadable key keeps it).
  void Int(std::string_view Key, int& Value);
  void Bool(std::string_view Key, bool& Value);

 private:
  IniFile& ini_;
  std::string section_;
  bool saving_;
};

// Runs the key list on a section of the program's settings file (SettingsFile):
// loading reads the file, saving reads it, writes the keys and updates it. A
// file that cannot be read changes nothing and is not written.
void ExchangeSettings(const std::string& Section, bool Saving, const std::function<void(SettingsKeys&)>& Keys);

/*
 * Keeps a numbered list of paths in one section of the settings file and works out menu items from
 * it. The object itself holds only the section, the list length and the menu position; the paths
 * are read from the file on each call. SetNumbers and AddFile load, change and write back, and
 * stop with false if loading or writing fails.
 */
#include "core/recent_files.h"

#include <filesystem>
#include <system_error>

#include "core/ini_file.h"

namespace {
// The error_code forms do not throw: a path that cannot be examined counts as not existing.
bool IsExistingFile(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::exists(path, ec) && !std::filesystem::is_directory(path, ec);
}
}  // namespace

TFileMenuOpens::TFileMenuOpens(std::string SettingsFileName, std::string SectionSuffix)
    : fileName_(std::move(SettingsFileName)), suffix_(std::move(SectionSuffix)) {}

bool TFileMenuOpens::SetNumbers(unsigned value, std::string* message) {
  if (value == numbers_) return true;
  IniFile ini(fileName_);
  if (!ini.Load(message)) return false;
  const std::string section = Section();
  if (value > numbers_) {
    for (unsigned k = numbers_ + 1; k <= value; ++k) ini.WriteString(section, std::to_string(k), "");
  } else {
    for (unsigned k = value + 1; k <= numbers_; ++k) ini.DeleteKey(section, std::to_string(k));
  }
  if (!ini.UpdateFile(message)) return false;
  // Taken over only after the file is written, so a failed write leaves the old length in force.
  numbers_ = value;
  return true;
}

bool TFileMenuOpens::AddFile(const std::string& FileName, std::string* message) {
  if (!IsExistingFile(FileName) || numbers_ == 0) return true;
  IniFile ini(fileName_);
  if (!ini.Load(message)) return false;
  const std::string section = Section();
  for (unsigned k = 1; k <= numbers_; ++k)
    if (ini.ReadString(section, std::to_string(k), "") == FileName) return true;
  // A path that cannot be stored on one line of the file is not listed.
  IniFile probe;
  if (!probe.WriteString(section, "1", FileName)) return true;
  // Runs from the last key down so that each entry is read before it is overwritten: with 4 keys,
  // 3 goes to 4, 2 to 3, then 1 to 2.
  for (unsigned k = numbers_; k >= 2; --k)
    ini.WriteString(section, std::to_string(k), ini.ReadString(section, std::to_string(k - 1), ""));
  ini.WriteString(section, "1", FileName);
  return ini.UpdateFile(message);
}

std::vector<std::string> TFileMenuOpens::Files() const {
  IniFile ini(fileName_);
  ini.Load();
  std::vector<std::string> files;
  for (unsigned k = 1; k <= numbers_; ++k) files.push_back(ini.ReadString(Section(), std::to_string(k), ""));
  return files;
}

std::vector<TFileMenuOpens::MenuEntry> TFileMenuOpens::MenuEntries(int MenuItemCount) const {
  std::vector<MenuEntry> entries;
  const std::vector<std::string> files = Files();
  int n = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    if (!IsExistingFile(files[i])) continue;
    ++n;
    const int position = static_cast<int>(menuIndex_) + n - 1;
    if (position > MenuItemCount + static_cast<int>(entries.size())) continue;
    // The key follows the stored list, the position only the existing files. If file 2 is gone,
    // file 3 keeps key 3 but takes the second position.
    const int key = static_cast<int>(i) + 1;
    entries.push_back({key, Section() + std::to_string(key), files[i], position});
  }
  return entries;
}

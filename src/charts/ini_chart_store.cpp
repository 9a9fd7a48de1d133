/*
 * Reads and writes chart settings straight through to an ini file, loading it anew for each call,
 * and hands out one shared store for the current settings file.
 */
#include "charts/ini_chart_store.h"

#include <memory>

#include "charts/view_state.h"
#include "core/ini_file.h"
#include "core/settings.h"

std::string IniChartStore::ReadString(const std::string& section, const std::string& key,
                                      const std::string& def) {
  IniFile ini(fileName_);
  if (!ini.Load()) return def;
  return ini.ReadString(section, key, def);
}

void IniChartStore::WriteString(const std::string& section, const std::string& key,
                                const std::string& value) {
  IniFile ini(fileName_);
  ini.Load();
  if (ini.WriteString(section, key, value)) ini.UpdateFile();
}

// The leading :: names the program-wide switch; without it the name would mean this method.
bool IniChartStore::IgnoreStoredStyles() const { return ::IgnoreStoredStyles; }

ChartSettingsStore& ProgramChartStore() {
  // The settings folder may change (tests), so the store follows SettingsFile().
  static std::unique_ptr<IniChartStore> store;
  static std::string forFile;
  const std::string file = SettingsFile();
  // A changed path replaces the store, so a reference obtained earlier must not be kept.
  if (!store || forFile != file) {
    store = std::make_unique<IniChartStore>(file);
    forFile = file;
  }
  return *store;
}

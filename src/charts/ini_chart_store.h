#pragma once
// The chart kit's settings store bound to the program's settings file: each
// read opens the file as it is now, each write updates it at once, so that
// several charts and windows can share the file without a cache going stale.

#include <string>

#include "chartkit/chart_settings_store.h"

class IniChartStore : public ChartSettingsStore {
 public:
  explicit IniChartStore(std::string fileName) : fileName_(std::move(fileName)) {}
  std::string ReadString(const std::string& section, const std::string& key, const std::string& def) override;
  void WriteString(const std::string& section, const std::string& key, const std::string& value) override;
  // Follows the program-wide switch set while the "Default" layout is built.
  bool IgnoreStoredStyles() const override;

 private:
  std::string fileName_;
};

// The store over SettingsFile().
ChartSettingsStore& ProgramChartStore();

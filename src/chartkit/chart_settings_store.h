#pragma once
// Where a chart keeps its stored axis and series styles: a small key-value
// interface (section, key -> text) that the program binds to its settings
// file. The kit itself knows no file format.

#include <map>
#include <string>
#include <utility>

class ChartSettingsStore {
 public:
  virtual ~ChartSettingsStore() = default;
  // The stored text, or def when the key is missing.
  virtual std::string ReadString(const std::string& section, const std::string& key,
                                 const std::string& def) = 0;
  virtual void WriteString(const std::string& section, const std::string& key, const std::string& value) = 0;
  // True while charts are to start from their built-in styles: loaders then read nothing.
  virtual bool IgnoreStoredStyles() const { return false; }
};

// A store in memory (tests, copying styles between charts).
class MemorySettingsStore : public ChartSettingsStore {
 public:
  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& def) override {
    const auto it = values.find({section, key});
    return it == values.end() ? def : it->second;
  }
  void WriteString(const std::string& section, const std::string& key, const std::string& value) override {
    values[{section, key}] = value;
  }
  bool IgnoreStoredStyles() const override { return ignore; }

  std::map<std::pair<std::string, std::string>, std::string> values;
  bool ignore = false;
};

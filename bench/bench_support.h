#pragma once
// What the benchmark programs that open files share: their own settings and
// data folders, a prompt that answers every question with "No" and a clock
// for the runs they time themselves (to report ratios).

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "core/file_types.h"
#include "core/prompt.h"
#include "core/settings.h"

// Made on the first call (named after the program and its process) and
// installed as the settings and data folders; later calls return it.
inline const std::filesystem::path& BenchWorkFolder(const std::string& program) {
  static const std::filesystem::path dir = [&] {
    namespace fs = std::filesystem;
    fs::path d = fs::temp_directory_path() / ("qorv-bench-" + program + "-" + std::to_string(::getpid()));
    fs::create_directories(d);
    SetSettingsFolder((d / "config").string());
    SetUserDataFolder((d / "data").string());
    return d;
  }();
  return dir;
}

// Answers "No" to every question (so that an open replaces the project without
// keeping unsaved changes) and shows no message.
class AnswerNoPrompt : public Prompt {
 public:
  std::optional<bool> AskYesNoCancel(const std::string&) override { return false; }
  bool AskYesNo(const std::string&, bool) override { return false; }
  void ShowMessage(const std::string&) override {}
};

// Wall-clock seconds of one call.
inline double SecondsOf(const std::function<void()>& f) {
  const auto t0 = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

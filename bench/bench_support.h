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
#include "core/station_data.h"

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

// Frees a station's Cole-Cole values in every layer from the usual start
// (chargeability 10 %, time constant 0.1 ms, exponent 0.5) and lets the
// inversion move them with the resistivities.
inline void FreeColeColeValues(StationData& s) {
  const size_t n = s.Params[0].size();
  const double start[4] = {0, 10.0, 1e-4, 0.5};
  for (int k = 1; k <= 3; ++k) {
    s.ParamActive[k] = true;
    s.Params[k].assign(n, start[k]);
    s.ParamFixed[k].assign(n, false);
    s.ParamLimits[k].assign(n, Complex{});
    s.ParamRange[k].assign(n, Complex{});
  }
  for (int k = 0; k <= 3; ++k) DefaultInvert[k] = true;
}

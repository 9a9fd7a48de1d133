#include "scratch_home.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

std::string& ScratchFolder() {
  static std::string folder;
  return folder;
}

pid_t& ScratchOwner() {
  static pid_t owner = 0;
  return owner;
}

void RemoveScratch() {
  // A forked child that exits must not take its parent's folder with it.
  if (ScratchFolder().empty() || getpid() != ScratchOwner()) return;
  std::error_code ec;
  std::filesystem::remove_all(ScratchFolder(), ec);
}

}  // namespace

void UseScratchHome() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp == '/' ? tmp : "/tmp") + "/qorv-test-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("scratch home");
    std::exit(1);
  }
  // An X server reached through the user's own authority file stays
  // reachable once HOME moves (xvfb-run names its file itself).
  const char* home = std::getenv("HOME");
  if (std::getenv("DISPLAY") != nullptr && std::getenv("XAUTHORITY") == nullptr && home != nullptr)
    setenv("XAUTHORITY", (std::string(home) + "/.Xauthority").c_str(), 1);
  ScratchFolder() = pattern;
  ScratchOwner() = getpid();
  std::atexit(RemoveScratch);
  const struct {
    const char* variable;
    const char* folder;
  } places[] = {{"HOME", "/home"},           {"XDG_CONFIG_HOME", "/config"}, {"XDG_DATA_HOME", "/data"},
                {"XDG_CACHE_HOME", "/cache"}, {"XDG_STATE_HOME", "/state"},   {"XDG_RUNTIME_DIR", "/runtime"},
                {"TMPDIR", "/tmp"}};
  for (const auto& p : places) {
    const std::string folder = pattern + p.folder;
    // The runtime folder must be the user's alone, as Qt checks.
    mkdir(folder.c_str(), 0700);
    setenv(p.variable, folder.c_str(), 1);
  }
}

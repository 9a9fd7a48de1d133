#include "app/app_state.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include <sys/stat.h>
#include <unistd.h>

#include "core/atomic_file.h"
#include "core/file_types.h"
#include "core/station_data.h"

namespace fs = std::filesystem;

std::string LastFileName;
int WorkerThreadCount = 1;

namespace {
bool FolderExists(const fs::path& folder) {
  std::error_code ec;
  return !folder.empty() && fs::is_directory(folder, ec);
}
}  // namespace

std::string AutosaveFallbackFolder() { return (fs::path(UserDataFolder()) / "qorvtem1d").string(); }

std::string CommandLinePath(const std::vector<std::string>& arguments) {
  return arguments.size() > 1 ? arguments[1] : std::string();
}

std::string WithoutExtension(const std::string& path) {
  fs::path p(path);
  if (!p.has_extension()) return path;
  return p.replace_extension().string();
}

namespace {
constexpr std::string_view kAutosaveEnding = "Temp.tdp";

// The copy's name in folder: the project's stem and "Temp.tdp", the stem cut
// (never inside a UTF-8 character) where the whole would pass the longest
// name the folder's file system takes.
std::string AutosaveNameIn(const fs::path& folder, std::string stem) {
  const long limit = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
  const size_t most = (limit > 0 ? static_cast<size_t>(limit) : 255) - kAutosaveEnding.size();
  if (stem.size() > most) {
    size_t cut = most;
    while (cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80) --cut;
    stem.resize(cut);
  }
  return (folder / (stem + std::string(kAutosaveEnding))).string();
}
}  // namespace

std::string AutosaveNameFor(const std::string& projectPath) {
  if (projectPath.empty()) return std::string();
  const fs::path p(WithoutExtension(projectPath));
  return AutosaveNameIn(p.parent_path(), p.filename().string());
}

std::string AutosaveFallbackTarget(const std::string& openedPath) {
  fs::path folder = AutosaveFallbackFolder();
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (!FolderExists(folder)) return std::string();
  std::string stem = fs::path(openedPath).stem().string();
  if (stem.empty()) stem = "project";
  return AutosaveNameIn(folder, stem);
}

bool IsProgramFile(const std::string& path) {
  const std::string ext = LowerFileExtension(path);
  return ext == std::string(".") + FieldDataExt || ext == std::string(".") + ProjectExt;
}

std::string AutosaveTarget(const std::string& openedPath) {
  // An instrument's file lies in the instrument's folder, which may be shared
  // or read-only: nothing of the program's goes there until the user saves
  // the project somewhere.
  if (!IsProgramFile(openedPath)) return AutosaveFallbackTarget(openedPath);
  const std::string name = AutosaveNameFor(openedPath);
  if (!name.empty() && FolderExists(fs::path(name).parent_path())) return name;
  return AutosaveFallbackTarget(openedPath);
}

namespace {
// Whatever lies at path is something else than a regular file (a symbolic
// link above all). False when nothing lies there.
bool SomethingElseThanAFile(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return false;
  return !S_ISREG(st.st_mode);
}
}  // namespace

bool WriteAutosaveCopy(const std::string& target,
                       const std::function<bool(const std::string& path, std::string* message)>& save,
                       std::string* message) {
  auto fail = [message](const std::string& text) {
    if (message) *message = text;
    return false;
  };
  if (target.empty()) return fail("No autosave file name.");
  if (SomethingElseThanAFile(target))
    return fail(target + " is a link or no regular file; the autosave copy is not written there.");
  // A link may be put at the name after the look above: the writer, told not
  // to follow links, refuses one it finds and renames its temporary over the
  // name itself, which replaces a link put there later without following it.
  const NoLinkFollowing noLinks;
  return save(target, message);
}

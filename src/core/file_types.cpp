#include "core/file_types.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "core/atomic_file.h"
#include "core/settings.h"
#include "core/text_lines.h"

namespace {

std::string& DataFolderOverride() {
  static std::string folder;
  return folder;
}

std::string XmlEscape(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// A desktop entry's string value: a backslash is written doubled.
std::string DesktopValue(const std::string& s) {
  std::string value;
  for (char c : s) {
    if (c == '\\') value += '\\';
    value += c;
  }
  return value;
}

// One argument of a desktop entry's Exec key: always in double quotes, with
// the characters special inside quotes escaped, so that paths with blanks or
// shell characters arrive as one argument; '%' is doubled as the field codes
// demand. Backslashes are then doubled once more by the string-value rules.
std::string QuoteExecArgument(const std::string& arg) {
  std::string quoted = "\"";
  for (char c : arg) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += '"';
  return DesktopValue(quoted);
}

bool HasControl(const std::string& s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) < 0x20) return true;
  return false;
}

// The key that marks the files this program wrote into the user's folder, so
// that only those are ever replaced or removed.
const char* const UserCopyKey = "X-Qorvtem1d-User-Copy=true\n";
const char* const UserCopyComment = "<!-- written by qorvtem1d for this user -->\n";

bool ReadIfPresent(const std::string& path, std::string& text) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec) && ReadWholeFile(path, text);
}

bool HasText(const std::string& path, const std::string& part) {
  std::string text;
  return ReadIfPresent(path, text) && text.find(part) != std::string::npos;
}

// Writes the file unless it already holds exactly these bytes.
bool WriteWhenDifferent(const std::string& path, const std::string& text, bool* changed) {
  std::string old;
  if (ReadIfPresent(path, old) && old == text) return true;
  if (!WriteFileAtomically(path, text)) return false;
  *changed = true;
  return true;
}

void RemoveFile(const std::string& path, bool* changed) {
  std::error_code ec;
  if (std::filesystem::remove(path, ec)) *changed = true;
}

// The hidden handlers of one type each that earlier versions wrote, which
// would otherwise keep claiming the types with a stale Exec.
void RemoveOldPerTypeFiles(bool* changed) {
  for (const char* ext : {"tdf", "tdp"}) {
    const std::string entry = UserDataFolder() + "/applications/qorvtem1d-" + ext + ".desktop";
    const std::string package = UserDataFolder() + "/mime/packages/qorvtem1d-" + ext + ".xml";
    if (HasText(entry, "MimeType=" + FileTypeMimeType(ext) + ";")) RemoveFile(entry, changed);
    if (HasText(package, "type=\"" + FileTypeMimeType(ext) + "\"")) RemoveFile(package, changed);
  }
}

// The entry without its MimeType line: still in the menus, but no handler
// of the program's file types, so that it is never their default.
std::string WithoutFileTypes(std::string entry) {
  const size_t at = entry.find("\nMimeType=");
  if (at != std::string::npos) entry.erase(at + 1, entry.find('\n', at + 1) - at);
  return entry;
}

// The desktop's choice of a handler looks through the user's data folder
// before the system's, so a build copy's entry that names the file types
// would be the default even beside an installed copy: it leaves them to it.
void YieldFileTypesOfBuildCopy(bool* changed) {
  std::string entry;
  if (!ReadIfPresent(UserDesktopEntryPath(), entry) || entry.find(UserCopyKey) == std::string::npos) return;
  const std::string yielded = WithoutFileTypes(entry);
  if (yielded != entry) WriteWhenDifferent(UserDesktopEntryPath(), yielded, changed);
}

std::function<void(const std::string&)>& Refresher() {
  static std::function<void(const std::string&)> refresher;
  return refresher;
}

}  // namespace

std::string UserDataFolder() {
  if (!DataFolderOverride().empty()) return DataFolderOverride();
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') return xdg;
  const char* home = std::getenv("HOME");
  return std::string(home ? home : "") + "/.local/share";
}

void SetUserDataFolder(const std::string& folder) { DataFolderOverride() = folder; }

const std::vector<ProgramFileType>& ProgramFileTypes() {
  static const std::vector<ProgramFileType> types = {
      {"tdf", "field data", true},
      {"tdp", "project file", true},
      {"mod1d", "1D model file", false},
      {"mod2d", "2D model grid", false},
  };
  return types;
}

std::string FileTypeMimeType(const std::string& Ext) { return "application/x-qorvtem1d-" + Ext; }

std::string MimePackageText(const std::string& Icon) {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
  for (const ProgramFileType& t : ProgramFileTypes()) {
    // clang-format off
    xml += "  <mime-type type=\"" + XmlEscape(FileTypeMimeType(t.Ext)) + "\">\n"
           "    <comment>" + XmlEscape(ProgramTitle + " " + t.Description) + "</comment>\n"
           // All are text files: a text editor stays among the programs offered.
           "    <sub-class-of type=\"text/plain\"/>\n"
           "    <icon name=\"" + XmlEscape(Icon) + "\"/>\n"
           "    <glob pattern=\"*." + XmlEscape(t.Ext) + "\"/>\n"
           "  </mime-type>\n";
    // clang-format on
  }
  return xml + "</mime-info>\n";
}

std::string DesktopEntryText(const std::string& Exec, const std::string& Icon, const std::string& Name) {
  std::string mimeTypes;
  for (const ProgramFileType& t : ProgramFileTypes())
    if (t.OpensAtStart) mimeTypes += FileTypeMimeType(t.Ext) + ";";
  // clang-format off
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=" + DesktopValue(Name) + "\n"
         "GenericName=TEM sounding interpretation\n"
         "Comment=Interpret time-domain electromagnetic soundings with layered 1D earth models\n"
         "Exec=" + Exec + "\n" +
         (Icon.empty() ? std::string() : "Icon=" + DesktopValue(Icon) + "\n") +
         "Terminal=false\n"
         "Categories=Science;Geoscience;\n"
         "Keywords=TEM;transient;electromagnetic;sounding;inversion;geophysics;resistivity;\n"
         "MimeType=" + mimeTypes + "\n";
  // clang-format on
}

std::string ExecForProgram(const std::string& Program) { return QuoteExecArgument(Program) + " %f"; }

std::string UserMimePackagePath() {
  return UserDataFolder() + "/mime/packages/" + BuildCopyDesktopId + ".xml";
}
std::string UserDesktopEntryPath() { return UserDataFolder() + "/applications/" + BuildCopyDesktopId + ".desktop"; }
std::string UserIconPath() { return UserDataFolder() + "/icons/hicolor/scalable/apps/" + BuildCopyDesktopId + ".svg"; }

bool IsInstalledProgram(const std::string& Program) {
  if (Program.empty()) return false;
  const auto share = std::filesystem::path(Program).parent_path().parent_path() / "share";
  std::error_code ec;
  return std::filesystem::is_regular_file(share / "applications" / "qorvtem1d.desktop", ec);
}

bool InstalledCopyPresent() {
  std::vector<std::string> folders;
  const char* dirs = std::getenv("XDG_DATA_DIRS");
  std::string list = dirs && *dirs ? dirs : "/usr/local/share:/usr/share";
  for (size_t from = 0; from <= list.size();) {
    const size_t colon = std::min(list.find(':', from), list.size());
    if (colon > from) folders.push_back(list.substr(from, colon - from));
    from = colon + 1;
  }
  std::error_code ec;
  for (const std::string& folder : folders)
    if (std::filesystem::is_regular_file(folder + "/applications/" + DesktopId + ".desktop", ec)) return true;
  // A copy installed into the user's own prefix (~/.local); an older build
  // copy's entry under the same name carries its mark.
  const std::string own = UserDataFolder() + "/applications/" + DesktopId + ".desktop";
  std::string text;
  return ReadIfPresent(own, text) && text.find(UserCopyKey) == std::string::npos;
}

bool RegisterProgramForUser(const std::string& Program, const std::string& IconSource, bool* Changed) {
  bool changed = false;
  bool ok = !Program.empty() && !HasControl(Program);
  UnregisterProgramForUser(&changed);
  std::string icon, iconText;
  if (ok && !IconSource.empty() && ReadIfPresent(IconSource, iconText) &&
      WriteWhenDifferent(UserIconPath(), iconText, &changed))
    icon = BuildCopyDesktopId;
  if (ok) {
    std::string package = MimePackageText(icon.empty() ? std::string(DesktopId) : icon);
    package.insert(package.find('\n') + 1, UserCopyComment);
    ok = WriteWhenDifferent(UserMimePackagePath(), package, &changed);
    std::string entry = DesktopEntryText(ExecForProgram(Program), icon, BuildCopyName) + UserCopyKey;
    if (InstalledCopyPresent()) entry = WithoutFileTypes(entry);
    ok = WriteWhenDifferent(UserDesktopEntryPath(), entry, &changed) && ok;
  }
  if (Changed) *Changed = changed;
  return ok;
}

void UnregisterProgramForUser(bool* Changed) {
  bool changed = false;
  RemoveOldPerTypeFiles(&changed);
  // Earlier build copies used the installed copy's own names; only the files
  // they marked go, so an installed copy's launcher, icon and mime package in
  // the same folder (an install into ~/.local) stay as the install left them.
  const std::string entry = UserDataFolder() + "/applications/" + DesktopId + ".desktop";
  const std::string icon = UserDataFolder() + "/icons/hicolor/scalable/apps/" + DesktopId + ".svg";
  const std::string package = UserDataFolder() + "/mime/packages/" + DesktopId + ".xml";
  if (HasText(entry, UserCopyKey)) {
    RemoveFile(entry, &changed);
    RemoveFile(icon, &changed);
  }
  if (HasText(package, UserCopyComment)) RemoveFile(package, &changed);
  if (Changed) *Changed = changed;
}

void SetUserDesktopRefresher(std::function<void(const std::string& DataFolder)> refresher) {
  Refresher() = std::move(refresher);
}

void UpdateUserRegistration(const std::string& Program, const std::string& IconSource) {
  if (Program.empty()) return;
  bool changed = false;
  if (IsInstalledProgram(Program)) {
    UnregisterProgramForUser(&changed);
    YieldFileTypesOfBuildCopy(&changed);
  } else
    RegisterProgramForUser(Program, IconSource, &changed);
  if (changed && Refresher()) Refresher()(UserDataFolder());
}

std::string ProgramPath() {
  std::error_code ec;
  const auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : path.string();
}

std::string WithExtension(const std::string& fileName, const std::string& ext) {
  const size_t slash = fileName.find_last_of("/\\"), dot = fileName.find_last_of('.');
  const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (hasExt ? fileName.substr(0, dot) : fileName) + ext;
}

std::string LowerFileExtension(const std::string& fileName) {
  const size_t slash = fileName.find_last_of("/\\"), dot = fileName.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return LowerText(fileName.substr(dot));
}

#include "core/file_types.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "core/atomic_file.h"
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

bool WriteWhenMissing(const std::string& path, const std::string& text) {
  std::error_code ec;
  if (std::filesystem::exists(path, ec)) return true;
  return WriteFileAtomically(path, text);
}

}  // namespace

std::string UserDataFolder() {
  if (!DataFolderOverride().empty()) return DataFolderOverride();
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') return xdg;
  const char* home = std::getenv("HOME");
  return std::string(home ? home : "") + "/.local/share";
}

void SetUserDataFolder(const std::string& folder) { DataFolderOverride() = folder; }

std::string FileTypeMimeType(const std::string& Ext) { return "application/x-qorvtem1d-" + Ext; }

std::string FileTypeMimePackagePath(const std::string& Ext) {
  return UserDataFolder() + "/mime/packages/qorvtem1d-" + Ext + ".xml";
}

std::string FileTypeDesktopEntryPath(const std::string& Ext) {
  return UserDataFolder() + "/applications/qorvtem1d-" + Ext + ".desktop";
}

bool RegisterFileType(const std::string& Ext, const std::string& Description, const std::string& Icon,
                      const std::string& Command) {
  if (Ext.empty() || Ext.find_first_of("/. ") != std::string::npos || HasControl(Ext) ||
      HasControl(Description) || HasControl(Icon) || HasControl(Command))
    return false;
  const std::string mime = FileTypeMimeType(Ext);
  // clang-format off
  const std::string package =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
      "  <mime-type type=\"" + XmlEscape(mime) + "\">\n"
      "    <comment>" + XmlEscape(Description) + "</comment>\n"
      "    <icon name=\"" + XmlEscape(Icon) + "\"/>\n"
      "    <glob pattern=\"*." + XmlEscape(Ext) + "\"/>\n"
      "  </mime-type>\n"
      "</mime-info>\n";
  const std::string entry =
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name=" + DesktopValue(Description) + "\n"
      "Icon=" + DesktopValue(Icon) + "\n"
      "Exec=" + QuoteExecArgument(Command) + " %f\n"
      "MimeType=" + mime + ";\n"
      "NoDisplay=true\n"
      "Terminal=false\n";
  // clang-format on
  // Each file on its own: one that cannot be written does not stop the other.
  const bool packageOk = WriteWhenMissing(FileTypeMimePackagePath(Ext), package);
  const bool entryOk = WriteWhenMissing(FileTypeDesktopEntryPath(Ext), entry);
  return packageOk && entryOk;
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

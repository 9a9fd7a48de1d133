/*
 * Cuts a path at its last slash of either kind by text search alone, without touching the disk.
 */
#include "core/file_names.h"

#include "core/text_lines.h"

std::string FileNameOnly(std::string_view Path) {
  const size_t slash = Path.find_last_of("/\\");
  return std::string(slash == std::string_view::npos ? Path : Path.substr(slash + 1));
}

std::string LowerExtension(std::string_view Path) {
  const size_t slash = Path.find_last_of("/\\");
  const size_t dot = Path.rfind('.');
  // A dot before the last slash belongs to a folder: "a.b/c" gives "".
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return "";
  return LowerText(Path.substr(dot));
}

/*
 * Parses INI text into an ordered list of sections with ordered entries, answers lookups from it
 * and turns it back into text. Load hands the file's bytes to SetText; the typed readers go
 * through FindValue and the typed writers through WriteString, so name matching and the refusal
 * rules each sit in one place. Edits stay in memory until UpdateFile, which first asks the
 * process-wide list of refused files. SetText and WriteString keep section names, and key names
 * within a section, unique without regard to ASCII case, and the lookups rely on that.
 */
#include "core/ini_file.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <system_error>
#include <type_traits>

#include "core/atomic_file.h"
#include "core/ini_write_guard.h"
#include "core/settings.h"
#include "core/text_encoding.h"

namespace {

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

std::string_view Trim(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// The whole value must be the number (an optional '+' allowed); otherwise, and
// for values out of range or not finite, the default comes back. A real may
// have a comma for its decimal point: files written on Windows with a
// comma-decimal locale hold reals that way, and taking them as bad numbers
// would, among other things, make a valid settings file look outdated.
template <typename T>
T ParseNumber(const std::string* value, T def) {
  if (!value || value->empty()) return def;
  std::string text = *value;
  if constexpr (std::is_floating_point_v<T>) {
    const size_t comma = text.find(',');
    // A lone comma becomes the point, so 1,5 reads as 1.5. With a second comma or a point present,
    // as in 1,234.5, the text is left alone and the parse below stops at the comma, which gives
    // the default.
    if (comma != std::string::npos && text.find(',', comma + 1) == std::string::npos &&
        text.find('.') == std::string::npos)
      text[comma] = '.';
  }
  std::string_view s = text;
  // std::from_chars takes a leading minus but no plus, so the plus is removed here; +-5 is turned
  // away, as the rest would otherwise read as -5.
  if (s.front() == '+') {
    s.remove_prefix(1);
    if (s.empty() || s.front() == '-') return def;
  }
  T result{};
  const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), result);
  // The end pointer must reach the end of the text: 12px stops at the p and gives the default. The
  // finite test is needed because from_chars accepts inf and nan for reals.
  if (ec != std::errc() || ptr != s.data() + s.size() || !std::isfinite(static_cast<double>(result)))
    return def;
  return result;
}

}  // namespace

bool IniFile::Load(std::string* message) {
  std::error_code ec;
  if (!std::filesystem::exists(fileName_, ec)) {
    sections_.clear();
    return true;
  }
  std::string bytes;
  if (!ReadWholeFile(fileName_, bytes, message)) return false;
  SetText(bytes);
  return true;
}

void IniFile::SetText(std::string_view bytes) {
  const std::string text = DecodeEightBitText(bytes);
  // Built aside and moved into place at the end. current points into this list, so it is set again
  // after each push_back, which may move the sections.
  std::vector<Section> parsed;
  Section* current = nullptr;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    const std::string_view line = Trim(std::string_view(text).substr(pos, end - pos));
    pos = end + 1;
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[') {
      const size_t close = line.find(']');
      // The name ends at the first ']' and the rest of the line is ignored; without one,
      // everything after '[' is the name, so [Map and [Map] open the same section.
      const std::string_view name =
          Trim(line.substr(1, close == std::string_view::npos ? line.size() - 1 : close - 1));
      current = nullptr;
      for (auto& s : parsed)
        if (SameName(s.name, name)) current = &s;  // a repeated section continues the first one
      if (!current) {
        parsed.push_back({std::string(name), {}});
        current = &parsed.back();
      }
      continue;
    }
    const size_t eq = line.find('=');
    // Lines skipped here, like comments, are not stored, so Text does not give them back.
    if (!current || eq == std::string_view::npos) continue;  // lines outside a section or without '='
    const std::string_view key = Trim(line.substr(0, eq));
    const std::string_view value = Trim(line.substr(eq + 1));
    bool seen = false;
    for (const auto& e : current->entries)
      if (SameName(e.key, key)) seen = true;  // the first of repeated keys is the one read
    if (!seen) current->entries.push_back({std::string(key), std::string(value)});
  }
  sections_ = std::move(parsed);
}

std::string IniFile::Text() const {
  std::string out;
  for (size_t i = 0; i < sections_.size(); ++i) {
    if (i > 0) out += '\n';
    out += '[' + sections_[i].name + "]\n";
    for (const auto& e : sections_[i].entries) out += e.key + '=' + e.value + '\n';
  }
  return out;
}

namespace {
std::vector<std::string>& RefusedFiles() {
  static std::vector<std::string> files;
  return files;
}
// Makes the path absolute and folds . and .. so that two spellings of one file, such as x.ini and
// ./x.ini, compare equal. Links are not resolved; if the absolute path cannot be had, the name is
// normalised as given.
std::string NormalPath(const std::string& fileName) {
  std::error_code ec;
  const std::filesystem::path p = std::filesystem::absolute(fileName, ec);
  return (ec ? std::filesystem::path(fileName) : p).lexically_normal().string();
}
}  // namespace

void RefuseIniWrites(const std::string& fileName) { RefusedFiles().push_back(NormalPath(fileName)); }

bool IniWritesRefused(const std::string& fileName) {
  const auto& files = RefusedFiles();
  return !files.empty() && std::find(files.begin(), files.end(), NormalPath(fileName)) != files.end();
}

void AllowIniWrites() { RefusedFiles().clear(); }

bool IniFile::UpdateFile(std::string* message) const {
  if (IniWritesRefused(fileName_)) {
    if (message) *message = "the settings were cleared: " + fileName_ + " is left to the restarted program";
    return false;
  }
  // The program's settings hold the map key and the message token: readable
  // by their owner only.
  const bool settings = !fileName_.empty() && fileName_ == SettingsFile();
  return WriteFileAtomically(fileName_, Text(), message, settings ? FileAccess::OwnerOnly : FileAccess::KeepMode);
}

const IniFile::Section* IniFile::FindSection(std::string_view name) const {
  for (const auto& s : sections_)
    if (SameName(s.name, Trim(name))) return &s;
  return nullptr;
}

IniFile::Section* IniFile::FindSection(std::string_view name) {
  return const_cast<Section*>(static_cast<const IniFile*>(this)->FindSection(name));
}

const std::string* IniFile::FindValue(std::string_view section, std::string_view key) const {
  const Section* s = FindSection(section);
  if (!s) return nullptr;
  for (const auto& e : s->entries)
    if (SameName(e.key, Trim(key))) return &e.value;
  return nullptr;
}

std::string IniFile::ReadString(std::string_view section, std::string_view key, std::string_view def) const {
  const std::string* v = FindValue(section, key);
  // A key present with an empty value returns the empty text, not the default; the number readers
  // give the default for it.
  return v ? *v : std::string(def);
}

int IniFile::ReadInteger(std::string_view section, std::string_view key, int def) const {
  return ParseNumber(FindValue(section, key), def);
}

double IniFile::ReadFloat(std::string_view section, std::string_view key, double def) const {
  return ParseNumber(FindValue(section, key), def);
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool def) const {
  // Words are not understood: true or yes does not parse as an integer and gives the default.
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

bool IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  section = Trim(section);
  key = Trim(key);
  // The checks come before the first change, so a refused call leaves the contents as they were. A
  // key starting with '[', ';' or '#' would be read back as a section header or a comment. Line
  // breaks at the ends of the names are already trimmed away, so only inner ones count.
  if (section.empty() || key.empty() || HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value) ||
      section.find(']') != std::string_view::npos || key.find('=') != std::string_view::npos ||
      key.front() == '[' || key.front() == ';' || key.front() == '#')
    return false;
  Section* s = FindSection(section);
  if (!s) {
    sections_.push_back({std::string(section), {}});
    s = &sections_.back();
  }
  for (auto& e : s->entries)
    if (SameName(e.key, key)) {
      e.value = std::string(value);
      return true;
    }
  s->entries.push_back({std::string(key), std::string(value)});
  return true;
}

bool IniFile::WriteInteger(std::string_view section, std::string_view key, int value) {
  return WriteString(section, key, std::to_string(value));
}

bool IniFile::WriteFloat(std::string_view section, std::string_view key, double value) {
  return WriteString(section, key, FormatFloat(value));
}

bool IniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  return WriteString(section, key, value ? "1" : "0");
}

std::string IniFile::FormatFloat(double value) {
  char buf[64];
  // to_chars ignores the locale, so the separator is a point. An infinity or a NaN is written as a
  // word, which ReadFloat answers with its default.
  const auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value);
  return ec == std::errc() ? std::string(buf, ptr) : std::string("0");
}

bool IniFile::SectionExists(std::string_view section) const { return FindSection(section) != nullptr; }

bool IniFile::ValueExists(std::string_view section, std::string_view key) const {
  return FindValue(section, key) != nullptr;
}

std::vector<std::string> IniFile::ReadSections() const {
  std::vector<std::string> names;
  for (const auto& s : sections_) names.push_back(s.name);
  return names;
}

std::vector<std::string> IniFile::ReadSection(std::string_view section) const {
  std::vector<std::string> keys;
  if (const Section* s = FindSection(section))
    for (const auto& e : s->entries) keys.push_back(e.key);
  return keys;
}

void IniFile::EraseSection(std::string_view section) {
  // The first match is the only one, as names are unique; the return is needed because erase
  // invalidates the iterator.
  for (auto it = sections_.begin(); it != sections_.end(); ++it)
    if (SameName(it->name, Trim(section))) {
      sections_.erase(it);
      return;
    }
}

void IniFile::DeleteKey(std::string_view section, std::string_view key) {
  Section* s = FindSection(section);
  if (!s) return;
  // The section stays even when its last key goes, so SectionExists still finds it and Text still
  // writes its header.
  for (auto it = s->entries.begin(); it != s->entries.end(); ++it)
    if (SameName(it->key, Trim(key))) {
      s->entries.erase(it);
      return;
    }
}

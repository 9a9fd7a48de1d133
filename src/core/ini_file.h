#pragma once

#include <string>
#include <string_view>
#include <vector>

// A small INI file with the Windows rules: section and key names compare
// case-insensitively (ASCII), keys and values are trimmed of blanks, nothing is
// escaped, Booleans are written as 1 and 0 and reals with a decimal point.
// Lines starting with ';' or '#' are comments; lines may end in LF or CRLF.
//
// The file is read whole into memory and written whole: write calls change the
// memory only and UpdateFile writes it atomically (a temporary file in the same
// folder, then a rename). Several parts of the program keep their own sections
// in one file, so a part that changes the file should load it fresh, change its
// keys and write it back at once, rather than keep an old copy around.
class IniFile {
 public:
  IniFile() = default;
  explicit IniFile(std::string fileName) : fileName_(std::move(fileName)) {}

  const std::string& FileName() const { return fileName_; }

  // Reads FileName. A missing file gives an empty INI and success; a file that
  // cannot be read leaves the contents as they were and returns false.
  bool Load(std::string* message = nullptr);
  // Replaces the contents by the parsed text (bytes as in a file: UTF-8 when
  // valid, else Windows-1251).
  void SetText(std::string_view bytes);
  // The contents as UTF-8 file text with LF line ends.
  std::string Text() const;
  // Writes the contents to FileName atomically, creating its folder when needed.
  bool UpdateFile(std::string* message = nullptr) const;

  // Readers return the default when the key is missing or its value does not
  // parse completely (integers in decimal, reals with a point or, written
  // on a comma-decimal Windows system, a comma).
  std::string ReadString(std::string_view section, std::string_view key, std::string_view def) const;
  int ReadInteger(std::string_view section, std::string_view key, int def) const;
  double ReadFloat(std::string_view section, std::string_view key, double def) const;
  // A Boolean reads as an integer: non-zero is true.
  bool ReadBool(std::string_view section, std::string_view key, bool def) const;

  // Writers create the section and key when absent (appended at the end) and
  // keep their place otherwise. A name or value that would break the line
  // structure (a line break; '=' in a key; ']' in a section name) is refused
  // and false returned, nothing written.
  bool WriteString(std::string_view section, std::string_view key, std::string_view value);
  bool WriteInteger(std::string_view section, std::string_view key, int value);
  bool WriteFloat(std::string_view section, std::string_view key, double value);
  bool WriteBool(std::string_view section, std::string_view key, bool value);

  bool SectionExists(std::string_view section) const;
  bool ValueExists(std::string_view section, std::string_view key) const;
  // Section names in file order, as first written.
  std::vector<std::string> ReadSections() const;
  // Key names of a section in file order.
  std::vector<std::string> ReadSection(std::string_view section) const;
  void EraseSection(std::string_view section);
  void DeleteKey(std::string_view section, std::string_view key);

  // The text form used for reals: the shortest form that reads back exactly.
  static std::string FormatFloat(double value);

 private:
  struct Entry {
    std::string key, value;
  };
  struct Section {
    std::string name;
    std::vector<Entry> entries;
  };
  const Section* FindSection(std::string_view name) const;
  Section* FindSection(std::string_view name);
  const std::string* FindValue(std::string_view section, std::string_view key) const;

  std::string fileName_;
  std::vector<Section> sections_;
};

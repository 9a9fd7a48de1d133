#pragma once

#include <string>
#include <vector>

// The list of recently opened files, kept in the settings file in section
// "FileOpen" + suffix under the keys "1" .. Numbers ("1" is the newest). The
// main window builds its "Recent" menu items from MenuEntries.
//
// Every change reads the settings file fresh, changes this section and writes
// the file back at once, so that it never overwrites what other parts of the
// program have written meanwhile.
class TFileMenuOpens {
 public:
  // One menu item to create: its settings key, its name, its caption (the
  // path) and where to insert it in the menu.
  struct MenuEntry {
    int Key;
    std::string Name;
    std::string Path;
    int Position;
  };

  // SettingsFileName: the settings file (normally SettingsFile()).
  // SectionSuffix: empty for the program's one list; another list in the same
  // file takes its own suffix.
  explicit TFileMenuOpens(std::string SettingsFileName, std::string SectionSuffix = "");

  // "FileOpen" + suffix.
  std::string Section() const { return "FileOpen" + suffix_; }

  unsigned Numbers() const { return numbers_; }
  // Changes the number of entries: a larger value adds empty keys for the new
  // numbers, a smaller one deletes the keys beyond it.
  bool SetNumbers(unsigned value, std::string* message = nullptr);

  unsigned MenuIndex() const { return menuIndex_; }
  void SetMenuIndex(unsigned value) { menuIndex_ = value; }

  // Records an opened file: nothing happens when it does not exist or is
  // already listed (it keeps its place); otherwise every entry moves one key
  // down, the last one dropped, and the path becomes key "1". Returns false
  // only when the settings file could not be read or written.
  bool AddFile(const std::string& FileName, std::string* message = nullptr);

  // The entries "1" .. Numbers as stored (empty texts for empty keys).
  std::vector<std::string> Files() const;

  // The menu items for a menu that holds MenuItemCount items (not counting
  // items of an earlier build): one per listed file that exists, in key order,
  // inserted from MenuIndex on; an item whose position would lie beyond the
  // end of the menu is left out.
  std::vector<MenuEntry> MenuEntries(int MenuItemCount) const;

 private:
  std::string fileName_;
  std::string suffix_;
  unsigned numbers_ = 4;
  unsigned menuIndex_ = 0;
};

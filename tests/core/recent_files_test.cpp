/*
 * Exercises the recent files list through its settings file: each test adds files with AddFile,
 * then looks at the list in memory, at the keys on disk, or at both. The order of additions
 * decides the expected lists, because a newly listed file takes key 1 and pushes the others down.
 * Further tests cover the menu entries built from the list and a change of its length.
 */
#include "core/recent_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "core/ini_file.h"
#include "temp_folder.h"

namespace {

// Sorting lets the checks compare which keys exist without depending on their order in the file.
std::vector<std::string> SortedKeys(const IniFile& ini) {
  std::vector<std::string> keys = ini.ReadSection("FileOpen");
  std::sort(keys.begin(), keys.end());
  return keys;
}

class RecentFilesTest : public ::testing::Test {
 protected:
  // The files must exist on disk, since AddFile accepts a missing path without listing it.
  void SetUp() override {
    for (const char* name : {"a.tdf", "b.tdf", "c.tdp", "d.tdf", "e.tdp"}) dir.Write(name, "x");
  }
  std::string F(const char* name) const { return dir.File(name); }
  std::string Settings() const { return dir.File("cfg/qorvtem1d.in"); }
  TempFolder dir;
};

TEST_F(RecentFilesTest, GrowsDropsTheOldestAndKeepsListedFilesInPlace) {
  TFileMenuOpens recent(Settings());
  for (const char* name : {"a.tdf", "b.tdf", "c.tdp", "d.tdf", "e.tdp"}) ASSERT_TRUE(recent.AddFile(F(name)));
  // Five additions into four places: a.tdf, the oldest, has dropped out.
  EXPECT_EQ(recent.Files(), (std::vector<std::string>{F("e.tdp"), F("d.tdf"), F("c.tdp"), F("b.tdf")}));
  // Opening a listed file again changes nothing, also for the last entry.
  ASSERT_TRUE(recent.AddFile(F("b.tdf")));
  ASSERT_TRUE(recent.AddFile(F("d.tdf")));
  EXPECT_EQ(recent.Files(), (std::vector<std::string>{F("e.tdp"), F("d.tdf"), F("c.tdp"), F("b.tdf")}));
  // A missing file is not listed; a path that differs in case is another file.
  ASSERT_TRUE(recent.AddFile(F("missing.tdf")));
  EXPECT_EQ(recent.Files().front(), F("e.tdp"));

  // The list lives in section "FileOpen", keys "1".."4", newest first, and a
  // new object on the same file sees it.
  IniFile ini(Settings());
  ASSERT_TRUE(ini.Load());
  EXPECT_EQ(SortedKeys(ini), (std::vector<std::string>{"1", "2", "3", "4"}));
  EXPECT_EQ(ini.ReadString("FileOpen", "1", ""), F("e.tdp"));
  EXPECT_EQ(TFileMenuOpens(Settings()).Files(), recent.Files());
}

TEST_F(RecentFilesTest, KeepsOtherSectionsWrittenMeanwhile) {
  TFileMenuOpens recent(Settings());
  ASSERT_TRUE(recent.AddFile(F("a.tdf")));
  IniFile other(Settings());
  ASSERT_TRUE(other.Load());
  other.WriteString("QORVTEM1d - IPparam", "alpha", "0.5");
  ASSERT_TRUE(other.UpdateFile());
  // The list object was created before the other section was written, so saving from a copy of the
  // file read earlier would lose alpha. The same call moves a.tdf from key 1 to key 2.
  ASSERT_TRUE(recent.AddFile(F("b.tdf")));
  IniFile back(Settings());
  ASSERT_TRUE(back.Load());
  EXPECT_EQ(back.ReadString("QORVTEM1d - IPparam", "alpha", ""), "0.5");
  EXPECT_EQ(back.ReadString("FileOpen", "2", ""), F("a.tdf"));
}

TEST_F(RecentFilesTest, MenuSkipsDeletedFilesAndStopsBeyondTheMenuEnd) {
  TFileMenuOpens recent(Settings());
  for (const char* name : {"a.tdf", "b.tdf", "c.tdp"}) ASSERT_TRUE(recent.AddFile(F(name)));
  std::filesystem::remove(F("b.tdf"));
  // Keys: 1 c, 2 b (deleted), 3 a, 4 empty.
  struct Case {
    // Position of the first entry in a menu that already holds menuItems items; an index equal to
    // that count appends at the end.
    unsigned menuIndex;
    int menuItems;
    std::vector<int> keys, positions;
  };
  // Positions count the entries shown, not the keys: with index 2, keys 1 and 3 land at 2 and 3,
  // leaving no gap for the deleted file.
  const Case cases[] = {
      {0, 0, {1, 3}, {0, 1}},
      {2, 2, {1, 3}, {2, 3}},
      {2, 1, {}, {}},  // MenuIndex beyond the end of the menu: no items
  };
  for (const auto& c : cases) {
    recent.SetMenuIndex(c.menuIndex);
    std::vector<int> keys, positions;
    for (const auto& e : recent.MenuEntries(c.menuItems)) {
      keys.push_back(e.Key);
      positions.push_back(e.Position);
    }
    EXPECT_EQ(keys, c.keys) << c.menuIndex;
    EXPECT_EQ(positions, c.positions) << c.menuIndex;
  }
  recent.SetMenuIndex(0);
  const auto entries = recent.MenuEntries(0);
  ASSERT_EQ(entries.size(), 2u);
  // The name is built from key 3, although this is the second entry shown.
  EXPECT_EQ(entries[1].Name, "FileOpen3");
  EXPECT_EQ(entries[1].Path, F("a.tdf"));
  // The deleted file keeps its key.
  EXPECT_EQ(recent.Files()[1], F("b.tdf"));
}

TEST_F(RecentFilesTest, ChangingNumbersAddsOrDeletesKeys) {
  TFileMenuOpens recent(Settings());
  for (const char* name : {"a.tdf", "b.tdf", "c.tdp"}) ASSERT_TRUE(recent.AddFile(F(name)));
  ASSERT_TRUE(recent.SetNumbers(6));
  IniFile ini(Settings());
  ASSERT_TRUE(ini.Load());
  // Three files are listed but six keys are written, so unused places get a key too.
  EXPECT_EQ(ini.ReadSection("FileOpen").size(), 6u);
  ASSERT_TRUE(recent.SetNumbers(2));
  ASSERT_TRUE(ini.Load());
  EXPECT_EQ(SortedKeys(ini), (std::vector<std::string>{"1", "2"}));
  // Shrinking to two keeps the newest files and drops a.tdf from third place.
  EXPECT_EQ(recent.Files(), (std::vector<std::string>{F("c.tdp"), F("b.tdf")}));
  ASSERT_TRUE(recent.AddFile(F("d.tdf")));
  // The new length also holds for later additions: d.tdf pushes b.tdf out.
  EXPECT_EQ(recent.Files(), (std::vector<std::string>{F("d.tdf"), F("c.tdp")}));
}

}  // namespace

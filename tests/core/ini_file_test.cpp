/*
 * Checks the INI reader and writer and the text decoding beneath it, mostly in memory. Most tests
 * feed raw text through SetText and query it by section and key, or write values and pass Text()
 * to a second IniFile, so that a round trip is judged by a fresh parse. The last test goes through
 * the disk with Load and UpdateFile inside a temporary folder. The expected Cyrillic strings are
 * UTF-8 literals, so this source must stay in that encoding.
 */
#include "core/ini_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/text_encoding.h"
#include "temp_folder.h"

namespace {

TEST(IniFile, SectionsAndKeysIgnoreCaseAndBlanksWithCrlfLines) {
  IniFile ini;
  // Only the first equals sign splits a line, so the value of name keeps its own.
  ini.SetText(
      "; comment\r\n[Main]\r\n  Alpha = 0.5 \r\nname=Some text = with equals\r\n\r\n[other]\r\nx=1\r\n");
  EXPECT_DOUBLE_EQ(ini.ReadFloat("MAIN", "alpha", 0), 0.5);
  EXPECT_EQ(ini.ReadString("main", "NAME", ""), "Some text = with equals");
  EXPECT_EQ(ini.ReadInteger("Other", "X", 0), 1);
  // Lookups ignore case, but the lists return names as first spelled and in file order.
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Main", "other"}));
  EXPECT_EQ(ini.ReadSection("main"), (std::vector<std::string>{"Alpha", "name"}));
  // A write under another spelling changes the existing key in place.
  ini.WriteInteger("MAIN", "ALPHA", 3);
  EXPECT_EQ(ini.ReadSection("main"), (std::vector<std::string>{"Alpha", "name"}));
  EXPECT_EQ(ini.ReadInteger("main", "alpha", 0), 3);
  EXPECT_EQ(ini.Text().find('\r'), std::string::npos);
}

TEST(IniFile, RepeatedSectionsMergeAndTheFirstOfRepeatedKeysWins) {
  IniFile ini;
  // The blocks [a] and [A] form one section: k stays 1 because the later k=3 loses, while j=4 is
  // still picked up from the second block.
  ini.SetText("[a]\nk=1\n[b]\nk=2\n[A]\nk=3\nj=4\n");
  EXPECT_EQ(ini.ReadInteger("a", "k", 0), 1);
  EXPECT_EQ(ini.ReadInteger("a", "j", 0), 4);
  EXPECT_EQ(ini.ReadSections().size(), 2u);
}

TEST(IniFile, NumbersThatDoNotParseGiveTheDefault) {
  struct Case {
    const char* text;
    int asInteger;
    double asReal;
    bool asBool;
  };
  // The numeric default is -1, so -1 marks refused text. One comma may stand for the decimal
  // point, giving 1.5 for "1,5", but a second separator is refused. 99999999999 does not fit a
  // 32-bit integer yet is a valid real. The Boolean default is true, so only "0" yields false
  // here.
  const Case cases[] = {
      {"12", 12, 12, true},
      {"-7", -7, -7, true},
      {"+5", 5, 5, true},
      {"0", 0, 0, false},
      {"1.5", -1, 1.5, true},
      {"1e-3", -1, 1e-3, true},
      {"1,5", -1, 1.5, true},
      {"abc", -1, -1, true},
      {"1,5,0", -1, -1, true},
      {"1.5,0", -1, -1, true},
      {"", -1, -1, true},
      {"12abc", -1, -1, true},
      {"99999999999", -1, 99999999999.0, true},
      {"true", -1, -1, true},
      {"nan", -1, -1, true},
      {"inf", -1, -1, true},
  };
  for (const auto& c : cases) {
    IniFile ini;
    ini.SetText(std::string("[s]\nv=") + c.text + "\n");
    EXPECT_EQ(ini.ReadInteger("s", "v", -1), c.asInteger) << c.text;
    EXPECT_DOUBLE_EQ(ini.ReadFloat("s", "v", -1), c.asReal) << c.text;
    EXPECT_EQ(ini.ReadBool("s", "v", true), c.asBool) << c.text;
  }
  IniFile empty;
  EXPECT_EQ(empty.ReadString("s", "v", "dflt"), "dflt");
  EXPECT_FALSE(empty.ReadBool("s", "v", false));
}

TEST(IniFile, WrittenValuesReadBackExactly) {
  IniFile ini;
  // Values such as 0.1 and 1/3 have no exact binary form, so the exact comparison below fails if
  // the writer emits too few digits.
  const double reals[] = {0.1, 1e-7, 123456789.0, -2.5e300, 1.0 / 3.0};
  for (double r : reals) {
    ini.WriteFloat("s", "r", r);
    IniFile again;
    again.SetText(ini.Text());
    EXPECT_EQ(again.ReadFloat("s", "r", 0), r);
    EXPECT_EQ(ini.ReadString("s", "r", "").find(','), std::string::npos);
  }
  ini.WriteBool("s", "b", true);
  EXPECT_EQ(ini.ReadString("s", "b", ""), "1");
  ini.WriteBool("s", "b", false);
  EXPECT_EQ(ini.ReadString("s", "b", ""), "0");
}

TEST(IniFile, RefusesTextsThatWouldBreakTheLineStructure) {
  IniFile ini;
  // Stored as is, the line break would make the next load see a new section. Likewise the key
  // "a=b" would come back as key a with value "b=v".
  EXPECT_FALSE(ini.WriteString("s", "k", "line1\n[evil]\nk=2"));
  EXPECT_FALSE(ini.WriteString("s", "a=b", "v"));
  EXPECT_FALSE(ini.WriteString("s]x", "k", "v"));
  EXPECT_FALSE(ini.WriteString("s", "", "v"));
  // A refused write must not leave an empty section behind.
  EXPECT_TRUE(ini.ReadSections().empty());
  EXPECT_TRUE(ini.WriteString("s", "k", "a=b;c [d]"));
  IniFile again;
  again.SetText(ini.Text());
  EXPECT_EQ(again.ReadString("s", "k", ""), "a=b;c [d]");
}

TEST(IniFile, EraseSectionAndDeleteKey) {
  IniFile ini;
  ini.SetText("[a]\nx=1\ny=2\n[b]\nz=3\n");
  ini.DeleteKey("A", "X");
  EXPECT_FALSE(ini.ValueExists("a", "x"));
  EXPECT_TRUE(ini.ValueExists("a", "y"));
  ini.EraseSection("B");
  EXPECT_FALSE(ini.SectionExists("b"));
  // Erasing b removes its header along with its keys.
  EXPECT_EQ(ini.Text(), "[a]\ny=2\n");
}

TEST(IniFile, Windows1251TextIsReadAsCyrillicAndUtf8IsKept) {
  IniFile ini;
  // "[Раздел]" / "путь=C:\Данные" in Windows-1251.
  ini.SetText("[\xD0\xE0\xE7\xE4\xE5\xEB]\r\n\xEF\xF3\xF2\xFC=C:\\\xC4\xE0\xED\xED\xFB\xE5\r\n");
  EXPECT_EQ(ini.ReadString("Раздел", "путь", ""), "C:\\Данные");
  IniFile utf;
  utf.SetText("\xEF\xBB\xBF[s]\nk=Данные ё №\n");
  EXPECT_EQ(utf.ReadString("s", "k", ""), "Данные ё №");
  EXPECT_EQ(utf.ReadSections().front(), "s");  // the byte-order mark is not part of the name
}

TEST(TextEncoding, Utf8ValidityAndWindows1251Table) {
  EXPECT_TRUE(IsValidUtf8("plain \xD0\x96 \xE2\x82\xAC \xF0\x9F\x98\x80"));
  EXPECT_FALSE(IsValidUtf8("\xC0\xAF"));          // overlong
  EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));      // surrogate
  EXPECT_FALSE(IsValidUtf8("\xD0"));              // truncated
  EXPECT_FALSE(IsValidUtf8("\xF4\x90\x80\x80"));  // beyond U+10FFFF
  // Letters from 0xC0 to 0xFF follow the alphabet, but the codes below need individual mapping,
  // for example 0xB8 to ё.
  EXPECT_EQ(Cp1251ToUtf8("\x88\xA8\xB8\xB9\xC0\xFF\x97"), "€Ёё№Ая—");
}

TEST(IniFile, LoadAndAtomicUpdate) {
  TempFolder dir;
  IniFile missing(dir.File("none.in"));
  // This unsaved key shows that a successful Load replaces what was in memory.
  missing.WriteString("keep", "k", "v");
  EXPECT_TRUE(missing.Load());  // a missing file is an empty INI
  EXPECT_FALSE(missing.SectionExists("keep"));

  // The test does not create these folders itself; UpdateFile has to.
  IniFile ini(dir.File("sub/folder/a.in"));
  ini.WriteString("s", "k", "v");
  std::string message;
  ASSERT_TRUE(ini.UpdateFile(&message)) << message;
  IniFile back(dir.File("sub/folder/a.in"));
  ASSERT_TRUE(back.Load());
  EXPECT_EQ(back.ReadString("S", "K", ""), "v");
  // No temporary file is left beside it.
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.File("sub/folder")))
    files += e.is_regular_file();
  EXPECT_EQ(files, 1);

  // A file that cannot be read (here a folder) leaves the contents alone.
  IniFile bad(dir.File("sub"));
  bad.WriteString("s", "k", "v");
  EXPECT_FALSE(bad.Load(&message));
  EXPECT_TRUE(bad.ValueExists("s", "k"));
  // A target that cannot be replaced reports failure.
  EXPECT_FALSE(bad.UpdateFile(&message));
  EXPECT_FALSE(message.empty());
}

}  // namespace

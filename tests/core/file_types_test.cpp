#include "core/file_types.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "core/ini_file.h"
#include "core/settings.h"
#include "temp_folder.h"

namespace fs = std::filesystem;

namespace {

std::string read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class FileTypesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUserDataFolder(dir.File("data"));
    dir.Write("icon.svg", "<svg/>");
    // The system's data folders are the test's own: a copy installed on the
    // machine that runs the tests must not change what they see.
    if (const char* dirs = std::getenv("XDG_DATA_DIRS")) savedDataDirs = dirs;
    setenv("XDG_DATA_DIRS", dir.File("system/share").c_str(), 1);
  }
  void TearDown() override {
    SetUserDataFolder("");
    SetUserDesktopRefresher(nullptr);
    if (savedDataDirs)
      setenv("XDG_DATA_DIRS", savedDataDirs->c_str(), 1);
    else
      unsetenv("XDG_DATA_DIRS");
  }
  void Put(const std::string& name, const std::string& text) {
    fs::create_directories(fs::path(dir.File(name)).parent_path());
    dir.Write(name, text);
  }
  std::string Key(const std::string& key) {
    IniFile entry(UserDesktopEntryPath());
    EXPECT_TRUE(entry.Load());
    return entry.ReadString("Desktop Entry", key, "<none>");
  }
  TempFolder dir;
  std::optional<std::string> savedDataDirs;
};

TEST_F(FileTypesTest, WritesAVisibleLauncherOfThisCopyWithItsIconAndAllFileTypes) {
  bool changed = false;
  ASSERT_TRUE(RegisterProgramForUser("/opt/my programs/qorvtem1d", dir.File("icon.svg"), &changed));
  EXPECT_TRUE(changed);
  EXPECT_EQ(UserDesktopEntryPath(), dir.File("data/applications/qorvtem1d-build.desktop"));
  EXPECT_EQ(Key("Type"), "Application");
  // Its name tells it from an installed copy in the menus.
  EXPECT_EQ(Key("Name"), "QORVTEM1d (build copy)");
  // Shown in the menus: no hidden handler.
  EXPECT_EQ(Key("NoDisplay"), "<none>");
  // The program's path stays one argument although it holds a blank; the
  // opened file's path follows as the next one.
  EXPECT_EQ(Key("Exec"), "\"/opt/my programs/qorvtem1d\" %f");
  EXPECT_EQ(Key("MimeType"), "application/x-qorvtem1d-tdf;application/x-qorvtem1d-tdp;");
  // The icon the entry names exists in the user's hicolor theme.
  EXPECT_EQ(Key("Icon"), "qorvtem1d-build");
  EXPECT_EQ(dir.Read("data/icons/hicolor/scalable/apps/qorvtem1d-build.svg"), "<svg/>");
  const std::string mime = dir.Read("data/mime/packages/qorvtem1d-build.xml");
  EXPECT_NE(mime.find("<icon name=\"qorvtem1d-build\"/>"), std::string::npos);
  for (const char* ext : {"tdf", "tdp", "mod1d", "mod2d"}) {
    EXPECT_NE(mime.find("<mime-type type=\"application/x-qorvtem1d-" + std::string(ext) + "\">"),
              std::string::npos)
        << ext;
    EXPECT_NE(mime.find("<glob pattern=\"*." + std::string(ext) + "\"/>"), std::string::npos) << ext;
  }
  EXPECT_NE(mime.find("<comment>QORVTEM1d - IP field data</comment>"), std::string::npos);
}

TEST_F(FileTypesTest, WithoutAnIconFileTheEntryNamesNone) {
  ASSERT_TRUE(RegisterProgramForUser("/usr/local/bin/q", dir.File("missing.svg"), nullptr));
  EXPECT_EQ(Key("Icon"), "<none>");
  EXPECT_FALSE(fs::exists(UserIconPath()));
}

TEST_F(FileTypesTest, AnotherCopyRewritesTheEntryAndTheSameCopyLeavesItAlone) {
  bool changed = false;
  ASSERT_TRUE(RegisterProgramForUser("/home/u/build/qorvtem1d", dir.File("icon.svg"), &changed));
  const auto written = fs::last_write_time(UserDesktopEntryPath());
  ASSERT_TRUE(RegisterProgramForUser("/home/u/build/qorvtem1d", dir.File("icon.svg"), &changed));
  EXPECT_FALSE(changed);
  EXPECT_EQ(fs::last_write_time(UserDesktopEntryPath()), written);
  ASSERT_TRUE(RegisterProgramForUser("/home/u/other/qorvtem1d", dir.File("icon.svg"), &changed));
  EXPECT_TRUE(changed);
  EXPECT_EQ(Key("Exec"), "\"/home/u/other/qorvtem1d\" %f");
  // A stale icon is replaced as well.
  dir.Write("icon.svg", "<svg>new</svg>");
  ASSERT_TRUE(RegisterProgramForUser("/home/u/other/qorvtem1d", dir.File("icon.svg"), &changed));
  EXPECT_TRUE(changed);
  EXPECT_EQ(dir.Read("data/icons/hicolor/scalable/apps/qorvtem1d-build.svg"), "<svg>new</svg>");
}

TEST_F(FileTypesTest, HiddenPerTypeHandlersOfEarlierVersionsAreRemoved) {
  Put("data/applications/qorvtem1d-tdf.desktop",
      "[Desktop Entry]\nExec=\"/old/q\" %f\nMimeType=application/x-qorvtem1d-tdf;\nNoDisplay=true\n");
  Put("data/mime/packages/qorvtem1d-tdp.xml", "<mime-type type=\"application/x-qorvtem1d-tdp\">");
  Put("data/applications/qorvtem1d-tdp.desktop", "[Desktop Entry]\nName=mine\n");  // not ours
  bool changed = false;
  ASSERT_TRUE(RegisterProgramForUser("/new/q", "", &changed));
  EXPECT_TRUE(changed);
  EXPECT_FALSE(fs::exists(dir.File("data/applications/qorvtem1d-tdf.desktop")));
  EXPECT_FALSE(fs::exists(dir.File("data/mime/packages/qorvtem1d-tdp.xml")));
  EXPECT_TRUE(fs::exists(dir.File("data/applications/qorvtem1d-tdp.desktop")));
}

TEST_F(FileTypesTest, ExecQuoting) {
  struct Case {
    const char* command;
    const char* exec;  // as the desktop file holds it
  };
  const Case cases[] = {
      {"/usr/bin/qorvtem1d", "\"/usr/bin/qorvtem1d\" %f"},
      {"/home/a$b/100%/q\"t", "\"/home/a\\\\$b/100%%/q\\\\\"t\" %f"},
      {"/x\\y", "\"/x\\\\\\\\y\" %f"},
      {"/a`b", "\"/a\\\\`b\" %f"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(RegisterProgramForUser(c.command, "", nullptr));
    std::string line = "\nExec=";
    line.append(c.exec).append("\n");
    EXPECT_NE(dir.Read("data/applications/qorvtem1d-build.desktop").find(line), std::string::npos) << c.command;
  }
  // A path that cannot be stored in an entry is refused and nothing is written.
  fs::remove(UserDesktopEntryPath());
  EXPECT_FALSE(RegisterProgramForUser("/two\nlines", "", nullptr));
  EXPECT_FALSE(fs::exists(UserDesktopEntryPath()));
}

// An installed copy (a desktop entry in <prefix>/share/applications beside
// <prefix>/bin) leaves the menus and file types to the system's files and
// removes only what older build copies wrote under its own names and marked
// as theirs; the current build copy's files and the user's own stay.
TEST_F(FileTypesTest, AnInstalledCopyRemovesOnlyMarkedFilesOfOlderBuildCopies) {
  Put("usr/bin/qorvtem1d", "");
  EXPECT_FALSE(IsInstalledProgram(dir.File("usr/bin/qorvtem1d")));
  Put("usr/share/applications/qorvtem1d.desktop", DesktopEntryText("qorvtem1d %f", "qorvtem1d"));
  EXPECT_TRUE(IsInstalledProgram(dir.File("usr/bin/qorvtem1d")));
  EXPECT_FALSE(IsInstalledProgram(dir.File("build/qorvtem1d")));

  std::vector<std::string> refreshed;
  SetUserDesktopRefresher([&](const std::string& data) { refreshed.push_back(data); });
  UpdateUserRegistration(dir.File("build/qorvtem1d"), dir.File("icon.svg"));
  ASSERT_EQ(refreshed, std::vector<std::string>{dir.File("data")});
  UpdateUserRegistration(dir.File("build/qorvtem1d"), dir.File("icon.svg"));
  EXPECT_EQ(refreshed.size(), 1u);  // nothing changed, nothing to rebuild

  // What an older build copy wrote under the installed copy's names.
  Put("data/applications/qorvtem1d.desktop", DesktopEntryText("\"/old/q\" %f", "qorvtem1d") + "X-Qorvtem1d-User-Copy=true\n");
  Put("data/icons/hicolor/scalable/apps/qorvtem1d.svg", "<svg/>");
  Put("data/mime/packages/qorvtem1d.xml", "<?xml version=\"1.0\"?>\n<!-- written by qorvtem1d for this user -->\n");
  UpdateUserRegistration(dir.File("usr/bin/qorvtem1d"), "");
  EXPECT_EQ(refreshed.size(), 2u);
  for (const char* old : {"data/applications/qorvtem1d.desktop", "data/icons/hicolor/scalable/apps/qorvtem1d.svg",
                          "data/mime/packages/qorvtem1d.xml"})
    EXPECT_FALSE(fs::exists(dir.File(old))) << old;
  for (const std::string& path : {UserDesktopEntryPath(), UserMimePackagePath(), UserIconPath()})
    EXPECT_TRUE(fs::exists(path)) << path;

  // A launcher the user wrote by hand under the same name is the user's.
  Put("data/applications/qorvtem1d.desktop", "[Desktop Entry]\nName=mine\n");
  UpdateUserRegistration(dir.File("usr/bin/qorvtem1d"), "");
  EXPECT_EQ(refreshed.size(), 2u);
  EXPECT_EQ(dir.Read("data/applications/qorvtem1d.desktop"), "[Desktop Entry]\nName=mine\n");
}

// A copy installed into the user's own prefix (~/.local) has its launcher,
// icon and mime package in the user's data folder, where a build copy
// registers too; one installed under /usr has them elsewhere. Starts of the
// build copy and the installed copies, in any order, leave every installed
// file as the install wrote it.
TEST_F(FileTypesTest, BuildCopyAndInstalledCopiesNeverTouchEachOthersFiles) {
  const std::string packaging = std::string(QORV_TEST_DATA_DIR) + "/../../packaging/";
  const std::string entry = read(packaging + "qorvtem1d.desktop"), mime = read(packaging + "qorvtem1d.xml"),
                    icon = read(packaging + "qorvtem1d.svg");
  ASSERT_FALSE(entry.empty());
  // ~/.local stands as <dir>/local, so the user's data folder is its share.
  SetUserDataFolder(dir.File("local/share"));
  const std::vector<std::pair<std::string, std::string>> installed = {
      {"local/share/applications/qorvtem1d.desktop", entry},
      {"local/share/mime/packages/qorvtem1d.xml", mime},
      {"local/share/icons/hicolor/scalable/apps/qorvtem1d.svg", icon},
      {"usr/share/applications/qorvtem1d.desktop", entry},
      {"usr/share/mime/packages/qorvtem1d.xml", mime},
      {"usr/share/icons/hicolor/scalable/apps/qorvtem1d.svg", icon}};
  for (const auto& [path, text] : installed) Put(path, text);
  Put("local/bin/qorvtem1d", "");
  Put("usr/bin/qorvtem1d", "");
  ASSERT_TRUE(IsInstalledProgram(dir.File("local/bin/qorvtem1d")));
  ASSERT_TRUE(IsInstalledProgram(dir.File("usr/bin/qorvtem1d")));

  for (const std::string& program : {dir.File("build/qorvtem1d"), dir.File("local/bin/qorvtem1d"),
                                     dir.File("build/qorvtem1d"), dir.File("usr/bin/qorvtem1d"),
                                     dir.File("build/qorvtem1d")})
    UpdateUserRegistration(program, dir.File("icon.svg"));

  for (const auto& [path, text] : installed) EXPECT_EQ(dir.Read(path), text) << path;
  // The build copy is registered beside them under its own id.
  EXPECT_EQ(UserDesktopEntryPath(), dir.File("local/share/applications/qorvtem1d-build.desktop"));
  EXPECT_EQ(Key("Exec"), ExecForProgram(dir.File("build/qorvtem1d")));
}

// The desktop picks the handler of a file type from the user's entries before
// the system's: a build copy's entry that names the types would open them
// even where the program is installed. Beside an installed copy, wherever the
// desktop finds it, the build copy's launcher names none.
TEST_F(FileTypesTest, BesideAnInstalledCopyTheBuildCopyClaimsNoFileType) {
  const std::string types = "application/x-qorvtem1d-tdf;application/x-qorvtem1d-tdp;";
  const std::string installedEntry = DesktopEntryText("qorvtem1d %f", "qorvtem1d");
  const struct {
    const char* name;
    const char* installed;  // the installed copy's entry; none when empty
    std::string text;
    const char* mimeType;   // of the build copy's entry
  } cases[] = {
      {"alone", "", "", types.c_str()},
      {"installed for everyone", "system/share/applications/qorvtem1d.desktop", installedEntry, "<none>"},
      {"in a later system folder", "opt/share/applications/qorvtem1d.desktop", installedEntry, "<none>"},
      {"installed into ~/.local", "data/applications/qorvtem1d.desktop", installedEntry, "<none>"},
      // What an older build copy wrote under the installed name is no install.
      {"older build copy's entry", "data/applications/qorvtem1d.desktop",
       installedEntry + "X-Qorvtem1d-User-Copy=true\n", types.c_str()},
  };
  setenv("XDG_DATA_DIRS", (dir.File("system/share") + ":" + dir.File("opt/share")).c_str(), 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* folder : {"data", "system", "opt"}) fs::remove_all(dir.File(folder));
    if (*c.installed) Put(c.installed, c.text);
    UpdateUserRegistration(dir.File("build/qorvtem1d"), dir.File("icon.svg"));
    EXPECT_EQ(Key("MimeType"), c.mimeType);
    // Still in the menus, starting this copy.
    EXPECT_EQ(Key("Exec"), ExecForProgram(dir.File("build/qorvtem1d")));
    EXPECT_EQ(Key("NoDisplay"), "<none>");
  }
}

// A package installed after the build copy registered: the installed copy's
// start takes the file types from the build copy's launcher, once, and leaves
// the rest of it as it was.
TEST_F(FileTypesTest, AnInstalledCopysStartTakesTheFileTypesFromTheBuildCopy) {
  UpdateUserRegistration(dir.File("build/qorvtem1d"), dir.File("icon.svg"));
  ASSERT_NE(Key("MimeType"), "<none>");
  const std::string before = read(UserDesktopEntryPath());
  Put("usr/bin/qorvtem1d", "");
  Put("usr/share/applications/qorvtem1d.desktop", DesktopEntryText("qorvtem1d %f", "qorvtem1d"));
  int refreshed = 0;
  SetUserDesktopRefresher([&](const std::string&) { ++refreshed; });
  UpdateUserRegistration(dir.File("usr/bin/qorvtem1d"), "");
  EXPECT_EQ(refreshed, 1);
  EXPECT_EQ(Key("MimeType"), "<none>");
  std::string expected = before;
  const size_t line = expected.find("MimeType=");
  expected.erase(line, expected.find('\n', line) + 1 - line);
  EXPECT_EQ(read(UserDesktopEntryPath()), expected);
  UpdateUserRegistration(dir.File("usr/bin/qorvtem1d"), "");
  EXPECT_EQ(refreshed, 1);  // nothing left to change
}

// The files the package installs are the ones the program writes for a copy
// run from a build folder, so the two can never tell the desktop different things.
TEST_F(FileTypesTest, PackagedLauncherAndMimeFileMatchTheProgramsOwn) {
  const std::string packaging = std::string(QORV_TEST_DATA_DIR) + "/../../packaging/";
  EXPECT_EQ(read(packaging + "qorvtem1d.xml"), MimePackageText());
  EXPECT_EQ(read(packaging + "qorvtem1d.desktop"), DesktopEntryText("qorvtem1d %f", "qorvtem1d"));
}

TEST_F(FileTypesTest, StartUpRegistersTheTypesAndLoadsSettings) {
  SetSettingsFolder(dir.File("config"));
  MainWindowSettingsState state;
  EXPECT_TRUE(InitProgramSettings(state));
  SetSettingsFolder("");
  EXPECT_TRUE(fs::exists(UserDesktopEntryPath()));
  EXPECT_NE(dir.Read("data/mime/packages/qorvtem1d-build.xml").find("QORVTEM1d - IP project file"), std::string::npos);
  // The entry starts this very program (the test).
  EXPECT_EQ(Key("Exec"), ExecForProgram(ProgramPath()));
  EXPECT_FALSE(fs::exists(dir.File("config")));  // no settings file yet, none created
}

}  // namespace

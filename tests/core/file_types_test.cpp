#include "core/file_types.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/ini_file.h"
#include "core/settings.h"
#include "temp_folder.h"

namespace {

class FileTypesTest : public ::testing::Test {
 protected:
  void SetUp() override { SetUserDataFolder(dir.File("data")); }
  void TearDown() override { SetUserDataFolder(""); }
  TempFolder dir;
};

TEST_F(FileTypesTest, WritesDesktopEntryAndMimePackageOnceAndNeverOverwrites) {
  const std::string command = "/opt/my programs/qorvtem1d";
  ASSERT_TRUE(RegisterFileType("tdp", "QORVTEM1d - IP project file", "qorvtem1d", command));
  const std::string desktopPath = FileTypeDesktopEntryPath("tdp");
  const std::string mimePath = FileTypeMimePackagePath("tdp");
  EXPECT_EQ(desktopPath, dir.File("data/applications/qorvtem1d-tdp.desktop"));
  EXPECT_EQ(mimePath, dir.File("data/mime/packages/qorvtem1d-tdp.xml"));

  IniFile desktop(desktopPath);
  ASSERT_TRUE(desktop.Load());
  EXPECT_EQ(desktop.ReadString("Desktop Entry", "Type", ""), "Application");
  EXPECT_EQ(desktop.ReadString("Desktop Entry", "Name", ""), "QORVTEM1d - IP project file");
  // The program's path stays one argument although it holds a blank; the
  // opened file's path follows as the next one.
  EXPECT_EQ(desktop.ReadString("Desktop Entry", "Exec", ""), "\"/opt/my programs/qorvtem1d\" %f");
  EXPECT_EQ(desktop.ReadString("Desktop Entry", "MimeType", ""), "application/x-qorvtem1d-tdp;");
  std::string mime;
  {
    std::ifstream in(mimePath);
    mime.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  EXPECT_NE(mime.find("<mime-type type=\"application/x-qorvtem1d-tdp\">"), std::string::npos);
  EXPECT_NE(mime.find("<glob pattern=\"*.tdp\"/>"), std::string::npos);
  EXPECT_NE(mime.find("<comment>QORVTEM1d - IP project file</comment>"), std::string::npos);

  // A second registration (the next start) and a user's own edit stay untouched.
  dir.Write("data/applications/qorvtem1d-tdp.desktop", "[Desktop Entry]\nName=mine\n");
  ASSERT_TRUE(RegisterFileType("tdp", "other", "other", "/other"));
  EXPECT_EQ(dir.Read("data/applications/qorvtem1d-tdp.desktop"), "[Desktop Entry]\nName=mine\n");
  EXPECT_EQ(dir.Read("data/mime/packages/qorvtem1d-tdp.xml"), mime);
}

TEST_F(FileTypesTest, ExecQuotingAndXmlEscaping) {
  struct Case {
    const char* ext;
    const char* command;
    const char* exec;  // as the desktop file holds it
  };
  const Case cases[] = {
      {"e0", "/usr/bin/qorvtem1d", "\"/usr/bin/qorvtem1d\" %f"},
      {"e1", "/home/a$b/100%/q\"t", "\"/home/a\\\\$b/100%%/q\\\\\"t\" %f"},
      {"e2", "/x\\y", "\"/x\\\\\\\\y\" %f"},
  };
  for (const auto& c : cases) {
    const std::string ext = c.ext;
    ASSERT_TRUE(RegisterFileType(ext, "A & <B>", "icon", c.command));
    const std::string text = dir.Read("data/applications/qorvtem1d-" + ext + ".desktop");
    std::string line = "\nExec=";
    line.append(c.exec).append("\n");
    EXPECT_NE(text.find(line), std::string::npos) << text;
    EXPECT_NE(
        dir.Read("data/mime/packages/qorvtem1d-" + ext + ".xml").find("<comment>A &amp; &lt;B&gt;</comment>"),
        std::string::npos);
  }
  // Texts that cannot be stored safely are refused and nothing is written.
  EXPECT_FALSE(RegisterFileType("bad", "two\nlines", "icon", "/p"));
  EXPECT_FALSE(RegisterFileType("../x", "d", "icon", "/p"));
  EXPECT_FALSE(std::filesystem::exists(FileTypeDesktopEntryPath("bad")));
}

TEST_F(FileTypesTest, StartUpRegistersBothTypesAndLoadsSettings) {
  SetSettingsFolder(dir.File("config"));
  MainWindowSettingsState state;
  EXPECT_TRUE(InitProgramSettings(state));
  SetSettingsFolder("");
  for (const char* ext : {"tdf", "tdp"}) {
    EXPECT_TRUE(std::filesystem::exists(FileTypeDesktopEntryPath(ext))) << ext;
    EXPECT_TRUE(std::filesystem::exists(FileTypeMimePackagePath(ext))) << ext;
  }
  EXPECT_NE(dir.Read("data/mime/packages/qorvtem1d-tdf.xml").find("QORVTEM1d - IP field data"),
            std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir.File("config")));  // no settings file yet, none created
}

}  // namespace

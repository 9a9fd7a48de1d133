// Saving never surprises the user: a file marked read-only is replaced only
// after a question, and a save that fails leaves the folder as it found it.
#include <sys/stat.h>

#include <cerrno>

#include <QAction>
#include <filesystem>
#include <fstream>
#include <set>

#include "app/file_formats.h"
#include "app/file_handlers.h"
#include "app_fixture.h"
#include "core/atomic_file.h"
#include "core/project_file_reader.h"
#include "core/prompt.h"

namespace fs = std::filesystem;

namespace {

class SaveSafetyAnsweringPrompt : public Prompt {
 public:
  std::vector<std::string> Messages, Questions;
  bool Answer = false;
  void ShowMessage(const std::string& text) override { Messages.push_back(text); }
  bool AskYesNo(const std::string& q, bool) override {
    Questions.push_back(q);
    return Answer;
  }
};

class SaveSafetyTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    std::ifstream in(kExampleLine, std::ios::binary);
    dir_.Write("line1.tdf", std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    fs::create_directories(dir_.File("out"));
  }
  void TearDown() override {
    AppTest::TearDown();
    InstallPrompt(nullptr);
  }
  TMainForm& Opened() {
    TMainForm& w = StartWindow();
    InstallPrompt(&prompt_);
    EXPECT_TRUE(w.OpenChosenFiles({QString::fromStdString(dir_.File("line1.tdf"))}, 1));
    return w;
  }
  // The index of a save format in the dialog's list (1-based), 0 if not offered.
  static int FilterOf(TMainForm& w, SaveTarget target) {
    const std::vector<int> offered = w.OfferedSaveFormats();
    for (size_t i = 0; i < offered.size(); ++i)
      if (AllSaveFormats()[offered[i]].Target == target) return static_cast<int>(i) + 1;
    return 0;
  }
  std::set<std::string> Folder(const std::string& sub) const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_.File(sub))) names.insert(e.path().filename().string());
    return names;
  }
  SaveSafetyAnsweringPrompt prompt_;
};

// Each save target over a file marked read-only asks first: No keeps the file
// as it was (bytes and mode), Yes replaces it and the mark stays.
TEST_F(SaveSafetyTest, SaveOverAReadOnlyFileAsks) {
  const struct {
    SaveTarget Target;
    const char* File;
  } cases[] = {{SaveTarget::ProjectWithData, "p.tdp"},
               {SaveTarget::ProjectWithData, "p.tdf"},
               {SaveTarget::ProjectCalculated, "p.tdp"},
               {SaveTarget::ObservedData, "p.tdf"}};
  TMainForm& w = Opened();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.File);
    const int filter = FilterOf(w, c.Target);
    ASSERT_GT(filter, 0);
    for (const char* name : {"p.tdp", "p.tdf"}) fs::remove(dir_.File(std::string("out/") + name));
    const std::string file = dir_.File(std::string("out/") + c.File);
    dir_.Write(std::string("out/") + c.File, "kept");
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    prompt_.Questions.clear();
    prompt_.Answer = false;
    EXPECT_FALSE(w.SaveChosen(QString::fromStdString(dir_.File("out/p")), filter));
    ASSERT_EQ(prompt_.Questions.size(), 1u);
    EXPECT_NE(prompt_.Questions[0].find("read-only"), std::string::npos) << prompt_.Questions[0];
    EXPECT_EQ(dir_.Read(std::string("out/") + c.File), "kept");
    EXPECT_EQ(Folder("out"), std::set<std::string>{c.File});
    prompt_.Answer = true;
    EXPECT_TRUE(w.SaveChosen(QString::fromStdString(dir_.File("out/p")), filter));
    EXPECT_NE(dir_.Read(std::string("out/") + c.File), "kept");
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u);
    ::chmod(file.c_str(), 0644);
  }
}

// A writable file is replaced without a question.
TEST_F(SaveSafetyTest, SaveOverAWritableFileDoesNotAsk) {
  TMainForm& w = Opened();
  const int filter = FilterOf(w, SaveTarget::ProjectCalculated);
  ASSERT_GT(filter, 0);
  dir_.Write("out/p.tdp", "old");
  ASSERT_TRUE(w.SaveChosen(QString::fromStdString(dir_.File("out/p")), filter));
  EXPECT_TRUE(prompt_.Questions.empty());
  EXPECT_NE(dir_.Read("out/p.tdp"), "old");
}

// The project file cannot be written after its data file was: a new data
// file goes again, one that was there before is back as it was, and the user
// is told why.
TEST_F(SaveSafetyTest, AFailedProjectSaveLeavesTheFolderAsItWas) {
  // A USB stick's file system (exFAT) makes no hard links: the older data
  // file is kept by other means.
  struct NoHardLinks {
    static int Link(const char*, const char*) {
      errno = EPERM;
      return -1;
    }
  };
  const struct {
    const char* Name;
    bool DataThere;
    bool HardLinks;
  } cases[] = {{"new project", false, true},
               {"over an older data file", true, true},
               {"over an older data file, no hard links", true, false}};
  TMainForm& w = Opened();
  const auto link = MakeHardLink;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    MakeHardLink = c.HardLinks ? link : &NoHardLinks::Link;
    const int filter = FilterOf(w, SaveTarget::ProjectWithData);
    ASSERT_GT(filter, 0);
    fs::remove_all(dir_.File("out"));
    fs::create_directories(dir_.File("out"));
    if (c.DataThere) dir_.Write("out/p.tdf", "older");
    const std::set<std::string> before = Folder("out");
    const auto kept = FileHandlers().SaveProject;
    FileHandlers().SaveProject = [](const std::string&, bool, std::string* message) {
      if (message) *message = "No space left on device";
      return false;
    };
    prompt_.Messages.clear();
    prompt_.Answer = true;
    EXPECT_FALSE(w.SaveChosen(QString::fromStdString(dir_.File("out/p")), filter));
    FileHandlers().SaveProject = kept;
    MakeHardLink = link;
    EXPECT_EQ(Folder("out"), before);
    if (c.DataThere) {
      EXPECT_EQ(dir_.Read("out/p.tdf"), "older");
    }
    ASSERT_EQ(prompt_.Messages.size(), 1u);
    EXPECT_NE(prompt_.Messages[0].find("No space"), std::string::npos);
  }
}

// A project named with up to 250 bytes is saved with its data under its own
// name, and autosaved beside it: the temporary and kept names fit the file
// system's limit however long the name is.
TEST_F(SaveSafetyTest, AProjectWithALongNameIsSavedAndAutosaved) {
  TMainForm& w = Opened();
  const int filter = FilterOf(w, SaveTarget::ProjectWithData);
  ASSERT_GT(filter, 0);
  AutosaveEnabled = true;
  for (size_t length : {241u, 250u, 255u}) {
    SCOPED_TRACE(length);
    fs::remove_all(dir_.File("out"));
    fs::create_directories(dir_.File("out"));
    const std::string base = std::string(length - 4, 'n');
    // Saved twice: the second save keeps the first one's data file aside.
    for (int save = 0; save < 2; ++save) {
      prompt_.Messages.clear();
      ASSERT_TRUE(w.SaveChosen(QString::fromStdString(dir_.File("out/" + base)), filter))
          << (prompt_.Messages.empty() ? "" : prompt_.Messages[0]);
    }
    std::string message;
    ASSERT_TRUE(w.AutosaveNow());
    // The copy's name is cut where it would pass 255 bytes.
    const std::set<std::string> saved = {base + ".tdf", base + ".tdp", base.substr(0, 247) + "Temp.tdp"};
    std::set<std::string> files = Folder("out");
    std::erase_if(files, [](const std::string& n) { return n[0] == '.'; });  // the copy's lock
    EXPECT_EQ(files, saved);
    po reread;
    ASSERT_TRUE(LoadProjectFile(dir_.File("out/" + base + ".tdp"), reread, &message)) << message;
    EXPECT_EQ(reread.Profile.AllStations.size(), Project.Profile.AllStations.size());
  }
}

}  // namespace

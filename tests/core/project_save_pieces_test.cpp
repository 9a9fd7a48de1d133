// A project file is written in pieces while it is encoded: the bytes are the
// ones the whole-file encoder gives, the save reports its progress and can be
// stopped, and a save that stops or fails leaves the folder as it was.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <set>

#include "core/ares_filter.h"
#include "core/globals.h"
#include "core/progress_observer.h"
#include "core/project_file_reader.h"
#include "core/project_file_writer.h"
#include "core/project_fixture.h"
#include "core/services.h"
#include "core/settings.h"
#include "core/temp_folder.h"

namespace {

// Records the save's progress texts; stops at the given report (0: never).
class RecordingProgress : public ProgressObserver {
 public:
  explicit RecordingProgress(int stopAt = 0) : stopAt_(stopAt) { InstallProgress(this); }
  ~RecordingProgress() override { InstallProgress(nullptr); }
  void Progress(int Panel, const std::string& Text) override {
    if (Panel == 5 && !Text.empty()) Texts.push_back(Text);
  }
  bool StopPolled() override { return stopAt_ > 0 && ++polls_ >= stopAt_; }
  std::vector<std::string> Texts;

 private:
  int stopAt_, polls_ = 0;
};

class ProjectSavePiecesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGlobalsToDefaults();
    ResetSettingsToDefaults();
    AresFilter = aresfilter{};
    InstallPolygonAttributeText(TestAttributesToText, TestTextToAttributes);
  }
  void TearDown() override {
    InstallPolygonAttributeText(nullptr, nullptr);
    CurrentPolygonEditor().LoadDrawing(linedata{});
    ResetGlobalsToDefaults();
  }
  // The test project with its stations repeated until its file takes several
  // megabytes (several pieces).
  static void MakeLarge(po& p) {
    InstallProjectImage(MakeTestImage(), p);
    arStationData& all = p.Profile.AllStations.vec();
    const arStationData three(all.begin(), all.end());
    while (EncodeProjectImage(CaptureProjectImage(p), true, "/x/p.tdp").size() < (size_t{3} << 20)) {
      const size_t n = all.size();
      for (size_t i = 0; i < n; ++i) all.push_back(three[i % three.size()]);
    }
  }
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(tmp.Path())) names.insert(e.path().filename().string());
    return names;
  }
  TempFolder tmp;
};

TEST_F(ProjectSavePiecesTest, PiecesMakeTheWholeFileBytesWithProgressUpTo100) {
  po p;
  MakeLarge(p);
  const std::string file = tmp.File("p.tdp");
  for (bool keepObserved : {true, false}) {
    SCOPED_TRACE(keepObserved);
    RecordingProgress progress;
    std::string message;
    ASSERT_TRUE(SaveProjectFile(file, keepObserved, p, &message)) << message;
    EXPECT_TRUE(tmp.Read("p.tdp") == EncodeProjectImage(CaptureProjectImage(p), keepObserved, file));
    // Several reports, counting up, the last one at the end.
    ASSERT_GE(progress.Texts.size(), 3u);
    EXPECT_EQ(progress.Texts.back(), "Saving p.tdp: 100 %");
    int last = -1;
    for (const std::string& t : progress.Texts) {
      const int percent = std::stoi(t.substr(t.find(": ") + 2));
      EXPECT_GE(percent, last) << t;
      last = percent;
    }
  }
  // The older layout in pieces gives its whole-file bytes too.
  std::string pieces;
  std::vector<size_t> done;
  const ProjectImage settings = CaptureProjectImage(p, false);
  ASSERT_TRUE(StreamProjectImage(settings, p.Profile, true, file,
                                 [&](std::string_view bytes, size_t stations, size_t) {
                                   pieces.append(bytes);
                                   done.push_back(stations);
                                   return true;
                                 },
                                 1979.0));
  EXPECT_TRUE(pieces == EncodeProjectImage(CaptureProjectImage(p), true, file, 1979.0));
  EXPECT_GE(done.size(), 2u);
  EXPECT_EQ(done.back(), p.Profile.AllStations.size());
}

// Stopped after its first piece, the save leaves the old file whole and no
// temporary beside it, and says so.
TEST_F(ProjectSavePiecesTest, AStoppedSaveLeavesTheOldFileWhole) {
  po p;
  MakeLarge(p);
  tmp.Write("p.tdp", "the old project");
  RecordingProgress stopAtOnce(1);
  std::string message;
  EXPECT_FALSE(SaveProjectFile(tmp.File("p.tdp"), true, p, &message));
  EXPECT_NE(message.find("stopped"), std::string::npos) << message;
  EXPECT_EQ(tmp.Read("p.tdp"), "the old project");
  EXPECT_EQ(Names(), std::set<std::string>{"p.tdp"});
  EXPECT_FALSE(StopRequested.load());
}

// A file-size limit below the project's size (the disk as good as full): the
// save fails with the system's reason and the folder is as it was, with an
// old file and without one.
TEST_F(ProjectSavePiecesTest, ASaveThatRunsOutOfRoomLeavesTheFolderAsItWas) {
  po p;
  MakeLarge(p);
  for (bool oldFile : {true, false}) {
    SCOPED_TRACE(oldFile);
    std::filesystem::remove(tmp.File("p.tdp"));
    if (oldFile) tmp.Write("p.tdp", "the old project");
    const std::set<std::string> before = Names();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      std::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{size_t{1} << 20, size_t{1} << 20};
      setrlimit(RLIMIT_FSIZE, &limit);
      std::string message;
      const bool saved = SaveProjectFile(tmp.File("p.tdp"), true, p, &message);
      const bool told = message.find("too large") != std::string::npos;
      _exit(saved ? 1 : told ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(Names(), before);
    if (oldFile) {
      EXPECT_EQ(tmp.Read("p.tdp"), "the old project");
    }
  }
}

}  // namespace

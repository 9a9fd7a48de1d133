#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProcess>
#include <QSpinBox>
#include <QSplashScreen>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <csignal>
#include <deque>
#include <filesystem>
#include <functional>
#include <thread>

#include "app/help_window.h"
#include "app/project_lock.h"
#include "core/atomic_file.h"
#include "chartkit/chart.h"
#include "chartkit/chart_axis.h"
#include "chartkit/chart_series.h"
#include "app/info_window.h"
#include "app/project_info_dialog.h"
#include "app/qt_prompt.h"
#include "app/restart.h"
#include "app/setup_window.h"
#include "app/stations_positions_window.h"
#include "app_fixture.h"
#include "core/ini_file.h"
#include "core/ini_write_guard.h"
#include "core/project_image.h"
#include "core/prompt.h"

namespace fs = std::filesystem;

namespace {
// Answers questions with a fixed reply and keeps the messages.
class MainWindowPrompt : public Prompt {
 public:
  std::vector<std::string> Messages, Questions;
  bool Answer = false;
  std::optional<std::string> Input;
  // Answers taken before Input, one per input box, with the boxes' captions.
  std::deque<std::optional<std::string>> Inputs;
  std::vector<std::string> InputCaptions;
  void ShowMessage(const std::string& text) override { Messages.push_back(text); }
  bool AskYesNo(const std::string& q, bool) override {
    Questions.push_back(q);
    return Answer;
  }
  std::optional<std::string> InputText(const std::string& caption, const std::string&, const std::string&) override {
    InputCaptions.push_back(caption);
    if (Inputs.empty()) return Input;
    const std::optional<std::string> a = Inputs.front();
    Inputs.pop_front();
    return a;
  }
};

// An importer that records its calls and fills the project with one station.
struct RecordingImporter {
  std::vector<std::pair<int, std::string>> Calls;
  std::vector<arofstrM> Lists;
  bool Succeed = true;
  void Install() {
    FileHandlers().Import = [this](int code, const std::string& file, const arofstrM& files) {
      Calls.push_back({code, file});
      Lists.push_back(files);
      if (!Succeed) return false;
      Project.Profile.AllStations = arStationData(1);
      Project.Profile.Stations.ShareWith(Project.Profile.AllStations);
      Project.Profile.FileName = file;
      return true;
    };
  }
};

struct RecordingSaver {
  std::vector<std::pair<std::string, bool>> Calls;
  void Install() {
    FileHandlers().SaveProject = [this](const std::string& file, bool keep, std::string*) {
      Calls.push_back({file, keep});
      return true;
    };
  }
};
}  // namespace

class MainWindowTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    InstallPrompt(&prompt_);
  }
  void TearDown() override {
    AppTest::TearDown();
    InstallPrompt(nullptr);
  }
  // The window installs its own prompt; tests answer through this one.
  TMainForm& Start(std::vector<std::string> args = {"qorvtem1d"}) {
    TMainForm& w = StartWindow(std::move(args));
    InstallPrompt(&prompt_);
    return w;
  }
  std::string MakeFile(const std::string& name) {
    dir_.Write(name, "x");
    return dir_.File(name);
  }
  // Opening gives one station; autosave writes with the program's own writer
  // (which writes through the links the user made) into the folder "shared",
  // beside a folder "victim".
  void AutosaveWithTheProgramsWriter() {
    FileHandlers().Import = [](int, const std::string& file, const arofstrM&) {
      Project.Profile.AllStations = arStationData(1);
      Project.Profile.Stations.ShareWith(Project.Profile.AllStations);
      Project.Profile.FileName = file;
      return true;
    };
    FileHandlers().SaveProject = [](const std::string& file, bool, std::string* message) {
      return WriteFileAtomically(file, "autosave copy", message);
    };
    AutosaveEnabled = true;
    fs::create_directories(dir_.File("shared"));
    fs::create_directories(dir_.File("victim"));
  }
  MainWindowPrompt prompt_;
  RecordingImporter importer_;
  RecordingSaver saver_;
};

TEST_F(MainWindowTest, CommandLineFileOpensOnTheFirstTickAndStartsAutosave) {
  importer_.Install();
  saver_.Install();
  AutosaveEnabled = true;
  const std::string file = MakeFile("line1.TDF");
  TMainForm& w = Start({"qorvtem1d", file, "ignored"});
  EXPECT_TRUE(w.Timer1()->isActive());
  EXPECT_EQ(w.Timer1()->interval(), 1000);
  w.Timer1Timer();
  ASSERT_EQ(importer_.Calls.size(), 1u);
  EXPECT_EQ(importer_.Calls[0], (std::pair<int, std::string>{0, file}));
  EXPECT_EQ(w.windowTitle().toStdString(), ProgramTitle + " [line1.TDF]");
  EXPECT_TRUE(w.ModelCommandsEnabled());
  EXPECT_EQ(w.RecentFiles().Files()[0], file);
  // The autosave copy is written in the same tick, named after the file itself.
  ASSERT_EQ(saver_.Calls.size(), 1u);
  EXPECT_EQ(saver_.Calls[0].first, dir_.File("line1Temp.tdp"));
  EXPECT_TRUE(w.Timer1()->isActive());
  EXPECT_EQ(w.Timer1()->interval(), AutosaveMinutes * 60000);
}

TEST_F(MainWindowTest, CommandLineWithOtherExtensionOrFailedImportOpensNothing) {
  importer_.Install();
  {
    const std::string tem = MakeFile("a.tem");
    TMainForm& w = Start({"qorvtem1d", tem});
    w.Timer1Timer();
    EXPECT_TRUE(importer_.Calls.empty());
    EXPECT_FALSE(w.Timer1()->isActive());
    // The user is told why nothing opened.
    ASSERT_EQ(prompt_.Messages.size(), 1u);
    EXPECT_NE(prompt_.Messages[0].find(tem), std::string::npos);
    EXPECT_NE(prompt_.Messages[0].find("Open data file"), std::string::npos);
    prompt_.Messages.clear();
  }
  importer_.Succeed = false;
  TMainForm& w = Start({"qorvtem1d", MakeFile("b.tdf")});
  w.Timer1Timer();
  EXPECT_EQ(importer_.Calls.size(), 1u);
  EXPECT_EQ(w.windowTitle().toStdString(), ProgramTitle);
  EXPECT_FALSE(w.ModelCommandsEnabled());
  EXPECT_TRUE(w.RecentFiles().Files()[0].empty());
}

TEST_F(MainWindowTest, OpenCommandRunsTheRulesAndUpdatesCaptionRecentAndTimer) {
  importer_.Install();
  TMainForm& w = Start();
  w.Timer1Timer();
  const std::string a = MakeFile("a.tem"), b = MakeFile("b.tem");
  // "Podbor data files" with a ".tem" file: two imports, both with the list
  // (the TEM-FAST48 reader takes every chosen file).
  EXPECT_TRUE(w.OpenChosenFiles({QString::fromStdString(a), QString::fromStdString(b)}, 6));
  ASSERT_EQ(importer_.Calls.size(), 2u);
  EXPECT_EQ(importer_.Calls[0].first, 3);
  EXPECT_EQ(importer_.Calls[1].first, 5);
  EXPECT_EQ(importer_.Lists[0], (arofstrM{a, b}));
  EXPECT_EQ(importer_.Lists[1], (arofstrM{a, b}));
  EXPECT_EQ(w.windowTitle().toStdString(), ProgramTitle + " [New project]");
  EXPECT_EQ(LastFileName, a);
  EXPECT_TRUE(w.Timer1()->isActive());
  EXPECT_TRUE(w.Action("Savefile1")->isEnabled());
  // The temporary folder's path holds no "tdf": the file is not listed.
  EXPECT_TRUE(w.RecentFiles().Files()[0].empty());
}

TEST_F(MainWindowTest, OpenOfAMissingFileSaysSoAndLeavesTheTimerStopped) {
  importer_.Install();
  TMainForm& w = Start();
  w.Timer1Timer();
  EXPECT_FALSE(w.OpenChosenFiles({QString::fromStdString(dir_.File("none.tdf"))}, 1));
  EXPECT_EQ(prompt_.Messages, (std::vector<std::string>{"filename contains incorrect symbols"}));
  EXPECT_FALSE(w.Timer1()->isActive());
  EXPECT_TRUE(importer_.Calls.empty());
}

TEST_F(MainWindowTest, RecentFilesGrowReorderAndSurviveARestart) {
  importer_.Install();
  TMainForm& w = Start();
  std::vector<std::string> files;
  for (const char* n : {"l1.tdf", "l2.tdp", "l3.tdf"}) {
    files.push_back(MakeFile(n));
    ASSERT_TRUE(w.OpenChosenFiles({QString::fromStdString(files.back())}, 1));
  }
  // Names with "tdf"/"tdp" in them are listed, the newest first.
  auto recentCaptions = [](TMainForm& form) {
    QStringList captions;
    for (QAction* a : form.Menu("Recent1")->actions()) captions << a->text();
    return captions;
  };
  const QStringList expected = {QString::fromStdString(files[2]), QString::fromStdString(files[1]),
                                QString::fromStdString(files[0])};
  EXPECT_EQ(recentCaptions(w), expected);
  // Choosing an entry opens it by its extension.
  QAction* second = w.Menu("Recent1")->actions()[1];
  second->trigger();
  EXPECT_EQ(importer_.Calls.back(), (std::pair<int, std::string>{1, files[1]}));
  EXPECT_EQ(w.windowTitle().toStdString(), ProgramTitle + " [l2.tdp]");
  EXPECT_TRUE(w.Timer1()->isActive());
  CloseWindow();
  ResetAll();
  TMainForm& again = Start();
  EXPECT_EQ(recentCaptions(again), expected);
}

TEST_F(MainWindowTest, SettingsWrittenOnCloseAreReadAtTheNextStart) {
  TMainForm& w = Start();
  w.Action("Invertvisibledata1")->trigger();
  w.Action("Correctcoildirections1")->trigger();
  AutosaveMinutes = 7;
  Project.Profile.FileName = "/some/where/line9.tdp";
  CloseWindow();
  ResetAll();
  TMainForm& again = Start();
  EXPECT_EQ(AutosaveMinutes, 7);
  EXPECT_TRUE(again.Action("Invertvisibledata1")->isChecked());
  EXPECT_TRUE(MenuChecks.InvertVisibleData);
  EXPECT_TRUE(again.Action("Correctcoildirections1")->isChecked());
  EXPECT_FALSE(again.Action("Setabsolutedataonload1")->isChecked());
  EXPECT_EQ(Project.Profile.FileName, "/some/where/line9.tdp");
}

TEST_F(MainWindowTest, TheServerAddressSurvivesASave) {
  {
    IniFile ini(SettingsFile());
    ini.WriteString("common", "server", "https://example.invalid/q");
    ASSERT_TRUE(ini.UpdateFile());
  }
  Start();
  CloseWindow();
  IniFile ini(SettingsFile());
  ASSERT_TRUE(ini.Load());
  EXPECT_EQ(ini.ReadString("common", "server", ""), "https://example.invalid/q");
}

TEST_F(MainWindowTest, CloseIsRefusedWhileAnInversionRuns) {
  TMainForm& w = Start();
  InversionInProgress = true;
  EXPECT_FALSE(w.close());
  EXPECT_FALSE(fs::exists(SettingsFile()));
  InversionInProgress = false;
  EXPECT_TRUE(w.close());
  EXPECT_TRUE(fs::exists(SettingsFile()));
}

TEST_F(MainWindowTest, AutosaveRunsOnItsClockButNotUnderAModalDialog) {
  importer_.Install();
  saver_.Install();
  AutosaveEnabled = true;
  TMainForm& w = Start();
  w.Timer1Timer();
  // No project shown yet: nothing to save.
  EXPECT_TRUE(saver_.Calls.empty());
  const std::string file = MakeFile("survey.tdf");
  ASSERT_TRUE(w.OpenChosenFiles({QString::fromStdString(file)}, 1));
  EXPECT_EQ(w.Timer1()->interval(), AutosaveMinutes * 60000);
  QDialog modal(&w);
  modal.setModal(true);
  modal.show();
  ASSERT_NE(QApplication::activeModalWidget(), nullptr);
  w.Timer1()->timeout({});
  EXPECT_TRUE(saver_.Calls.empty());
  EXPECT_LT(w.Timer1()->interval(), 60000);  // tried again soon
  modal.hide();
  w.Timer1()->timeout({});
  ASSERT_EQ(saver_.Calls.size(), 1u);
  EXPECT_EQ(saver_.Calls[0], (std::pair<std::string, bool>{dir_.File("surveyTemp.tdp"), true}));
  EXPECT_EQ(w.Timer1()->interval(), AutosaveMinutes * 60000);
  // Nor while a long computation runs.
  InversionBusy = true;
  w.Timer1()->timeout({});
  EXPECT_EQ(saver_.Calls.size(), 1u);
  InversionBusy = false;
  // Switched off: no copy.
  AutosaveEnabled = false;
  w.Timer1()->timeout({});
  EXPECT_EQ(saver_.Calls.size(), 1u);
}

TEST_F(MainWindowTest, AutosaveFallsBackWhenTheProjectFolderIsGone) {
  Start();
  EXPECT_EQ(AutosaveTarget(dir_.File("last.tdf")), dir_.File("lastTemp.tdp"));
  EXPECT_EQ(AutosaveTarget("/no/such/folder/p.tdp"), AutosaveFallbackFolder() + "/pTemp.tdp");
  EXPECT_EQ(AutosaveTarget(""), AutosaveFallbackFolder() + "/projectTemp.tdp");
}

TEST_F(MainWindowTest, AutosaveGoesBesideTheOpenedFileNotWhereTheProjectSays) {
  // The project names a data file in another existing folder (it was moved).
  fs::create_directories(dir_.File("elsewhere"));
  fs::create_directories(dir_.File("moved"));
  FileHandlers().Import = [this](int, const std::string&, const arofstrM&) {
    Project.Profile.AllStations = arStationData(1);
    Project.Profile.Stations.ShareWith(Project.Profile.AllStations);
    Project.Profile.FileName = dir_.File("elsewhere/p.tdf");
    return true;
  };
  // The opened file's folder cannot be written; the per-user folder can.
  std::vector<std::string> tried;
  FileHandlers().SaveProject = [&tried, this](const std::string& file, bool, std::string* message) {
    tried.push_back(file);
    if (file.rfind(dir_.File("moved"), 0) == 0) {
      if (message) *message = "Cannot write " + file + ": Permission denied";
      return false;
    }
    return true;
  };
  AutosaveEnabled = true;
  dir_.Write("moved/p.tdp", "x");
  TMainForm& w = Start();
  ASSERT_TRUE(w.OpenChosenFiles({QString::fromStdString(dir_.File("moved/p.tdp"))}, 1));
  ASSERT_TRUE(w.AutosaveNow());
  ASSERT_TRUE(w.AutosaveNow());
  const std::string beside = dir_.File("moved/pTemp.tdp"), fallback = AutosaveFallbackFolder() + "/pTemp.tdp";
  EXPECT_EQ(tried, (std::vector<std::string>{beside, fallback, beside, fallback}));
  for (const std::string& t : tried) EXPECT_EQ(t.find("elsewhere"), std::string::npos) << t;
  // Said once, with both places.
  ASSERT_EQ(prompt_.Messages.size(), 1u);
  EXPECT_NE(prompt_.Messages[0].find("Permission denied"), std::string::npos) << prompt_.Messages[0];
  EXPECT_NE(prompt_.Messages[0].find(fallback), std::string::npos) << prompt_.Messages[0];
}

// In a shared folder another user may plant a link named like the autosave
// copy. The copy is never written through it: the file it leads to (or would
// make) stays as it was, and the copy goes to the per-user folder instead.
TEST_F(MainWindowTest, AutosaveNeverWritesThroughALinkItDidNotMake) {
  AutosaveWithTheProgramsWriter();
  const struct {
    const char* name;
    bool targetExists;
  } cases[] = {{"kept", true}, {"dangling", false}};
  for (const auto& c : cases) {
    prompt_.Messages.clear();
    const std::string victim = dir_.File(std::string("victim/") + c.name + ".txt");
    if (c.targetExists) dir_.Write(std::string("victim/") + c.name + ".txt", "the victim's own file");
    const std::string project = MakeFile(std::string("shared/") + c.name + ".tdf");
    const std::string link = dir_.File(std::string("shared/") + c.name + "Temp.tdp");
    fs::create_symlink(victim, link);
    Project = po{};
    LastFileName.clear();
    TMainForm& w = Start();
    ASSERT_TRUE(w.OpenChosenFiles({QString::fromStdString(project)}, 1)) << c.name;
    EXPECT_TRUE(w.AutosaveNow()) << c.name;
    EXPECT_TRUE(fs::is_symlink(link)) << c.name;
    EXPECT_EQ(fs::read_symlink(link), victim) << c.name;
    if (c.targetExists)
      EXPECT_EQ(dir_.Read(std::string("victim/") + c.name + ".txt"), "the victim's own file");
    else
      EXPECT_FALSE(fs::exists(victim)) << c.name;
    const std::string fallback = AutosaveFallbackFolder() + "/" + c.name + "Temp.tdp";
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(fallback))) << fallback;
    ASSERT_EQ(prompt_.Messages.size(), 1u) << c.name;
    EXPECT_NE(prompt_.Messages[0].find("is a link"), std::string::npos) << prompt_.Messages[0];
    EXPECT_NE(prompt_.Messages[0].find(fallback), std::string::npos) << prompt_.Messages[0];
  }
}

// A link swapped in at the copy's name while autosave runs (between its look
// at the name and its write) never carries a write: round after round, the
// file a link leads to stays as it was, or is never made.
TEST_F(MainWindowTest, ALinkSwappedInDuringAutosavesIsNeverWrittenThrough) {
  AutosaveWithTheProgramsWriter();
  const std::string victim = dir_.File("victim/own.txt");
  dir_.Write("victim/own.txt", "the victim's own file");
  const std::string project = MakeFile("shared/race.tdf");
  const std::string target = dir_.File("shared/raceTemp.tdp");
  TMainForm& w = Start();
  ASSERT_TRUE(w.OpenChosenFiles({QString::fromStdString(project)}, 1));
  std::atomic<bool> stop{false};
  const std::string link = target + ".link";
  // The link appears at the name (a rename replaces whatever stands there)
  // and goes again, as fast as the thread runs.
  std::thread swapper([&] {
    while (!stop) {
      ::unlink(link.c_str());
      if (::symlink(victim.c_str(), link.c_str()) == 0) ::rename(link.c_str(), target.c_str());
      std::this_thread::yield();
      ::unlink(target.c_str());
    }
  });
  for (int round = 0; round < 400; ++round) w.AutosaveNow();
  stop = true;
  swapper.join();
  EXPECT_EQ(dir_.Read("victim/own.txt"), "the victim's own file");
  EXPECT_FALSE(fs::is_symlink(victim));
}

// Autosave failing minute after minute says so once in the status bar (no
// box stopping the user each time), and again after a copy was written since.
TEST_F(MainWindowTest, AutosaveFailuresAreSaidOnceInTheStatusBar) {
  importer_.Install();
  bool fail = true;
  FileHandlers().SaveProject = [&fail](const std::string& file, bool, std::string* message) {
    if (fail && message) *message = "Cannot write " + file + ": No space left on device";
    return !fail;
  };
  AutosaveEnabled = true;
  const std::string project = MakeFile("p.tdf");
  TMainForm& w = Start();
  ASSERT_TRUE(w.OpenChosenFiles({QString::fromStdString(project)}, 1));
  QLabel* panel = w.StatusPanel(5);
  ASSERT_NE(panel, nullptr);
  const struct {
    bool fails;
    bool said;  // the status bar tells of it this time
  } rounds[] = {{true, true}, {true, false}, {true, false}, {false, false}, {true, true}};
  for (size_t i = 0; i < std::size(rounds); ++i) {
    SCOPED_TRACE(i);
    fail = rounds[i].fails;
    panel->setText("other text");
    EXPECT_EQ(w.AutosaveNow(), !rounds[i].fails);
    if (rounds[i].said) {
      EXPECT_EQ(panel->text().toStdString(),
                "Autosave failed: Cannot write " + dir_.File("pTemp.tdp") + ": No space left on device");
    } else {
      EXPECT_EQ(panel->text(), "other text");
    }
  }
  EXPECT_TRUE(prompt_.Messages.empty());
}

// A second copy of the program that opens a project another copy has open is
// told so and writes no autosave copy over the other's; once the other copy
// has ended (here without letting go, as after a crash) its lock is taken over.
TEST_F(MainWindowTest, ASecondCopyOnTheSameProjectIsToldAndLeavesTheAutosaveCopyAlone) {
  importer_.Install();
  saver_.Install();
  AutosaveEnabled = true;
  const std::string project = MakeFile("p.tdf");
  const std::string target = dir_.File("pTemp.tdp");
  int ready[2], release[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(release), 0);
  const pid_t other = ::fork();
  ASSERT_GE(other, 0);
  if (other == 0) {
    // The other copy: holds the lock until told, then ends without a word.
    ::close(ready[0]);
    ::close(release[1]);
    ProjectLock lock;
    const char held = lock.Claim(target) ? '1' : '0';
    (void)!::write(ready[1], &held, 1);
    char c;
    (void)!::read(release[0], &c, 1);
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(release[0]);
  char held = 0;
  ASSERT_EQ(::read(ready[0], &held, 1), 1);
  ASSERT_EQ(held, '1');

  TMainForm& w = Start();
  ASSERT_TRUE(w.OpenChosenFiles({QString::fromStdString(project)}, 1));
  ASSERT_EQ(prompt_.Messages.size(), 1u);
  EXPECT_NE(prompt_.Messages[0].find("open in another copy of the program (process " + std::to_string(other)),
            std::string::npos)
      << prompt_.Messages[0];
  EXPECT_NE(prompt_.Messages[0].find(target), std::string::npos) << prompt_.Messages[0];
  EXPECT_FALSE(w.AutosaveNow());
  EXPECT_FALSE(w.AutosaveNow());
  EXPECT_TRUE(saver_.Calls.empty());
  EXPECT_EQ(prompt_.Messages.size(), 1u);  // told once

  ::close(release[1]);
  int status = 0;
  ASSERT_EQ(::waitpid(other, &status, 0), other);
  ::close(ready[0]);
  EXPECT_TRUE(w.AutosaveNow());
  ASSERT_EQ(saver_.Calls.size(), 1u);
  EXPECT_EQ(saver_.Calls[0].first, target);
  // Now this copy holds it: a third one is refused.
  ProjectLock third;
  std::string holder;
  EXPECT_FALSE(third.Claim(target, &holder));
  EXPECT_NE(holder.find("process " + std::to_string(::getpid())), std::string::npos) << holder;
}

// The autosave lock's name taken by a pipe or by a link to a device that
// never ends: the open goes on, the user is told (the lock's name named) and
// no autosave copy is written, instead of the program waiting on the pipe for
// good or reading the device without end. An alarm ends a test that hangs.
TEST_F(MainWindowTest, AnAutosaveLockNameThatIsNoFileIsRefused) {
  const struct {
    const char* Name;
    const char* Stem;
    bool Pipe;
  } cases[] = {{"a named pipe", "p", true}, {"a link to /dev/zero", "q", false}};
  const auto hung = [](int) {
    static const char text[] = "the autosave lock's name held the program\n";
    (void)!::write(2, text, sizeof text - 1);
    ::_exit(1);
  };
  const auto before = std::signal(SIGALRM, +hung);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case from a fresh start: no project open, no window.
    TearDown();
    SetUp();
    importer_.Install();
    saver_.Install();
    AutosaveEnabled = true;
    const std::string project = MakeFile(std::string(c.Stem) + ".tdf");
    const std::string lock = ProjectLock::LockFileBeside(dir_.File(std::string(c.Stem) + "Temp.tdp"));
    ASSERT_EQ(c.Pipe ? ::mkfifo(lock.c_str(), 0600) : ::symlink("/dev/zero", lock.c_str()), 0);
    prompt_.Messages.clear();
    saver_.Calls.clear();
    ::alarm(20);
    TMainForm& w = Start();
    EXPECT_TRUE(w.OpenChosenFiles({QString::fromStdString(project)}, 1));
    EXPECT_FALSE(w.AutosaveNow());
    ::alarm(0);
    ASSERT_EQ(prompt_.Messages.size(), 1u);
    EXPECT_NE(prompt_.Messages[0].find(lock + " is a link or no regular file"), std::string::npos)
        << prompt_.Messages[0];
    EXPECT_TRUE(saver_.Calls.empty());
    struct stat st {};
    ASSERT_EQ(::lstat(lock.c_str(), &st), 0);
    EXPECT_TRUE(c.Pipe ? S_ISFIFO(st.st_mode) : S_ISLNK(st.st_mode));
  }
  std::signal(SIGALRM, before);
}

TEST_F(MainWindowTest, EveryCommandIsDisabledWhileAComputationRuns) {
  TMainForm& w = Start();
  w.SetComputationRunning(true);
  for (const char* name : {"Opendatafile1", "Exit1", "Setup2", "abcToolbarButton10", "About1"})
    EXPECT_FALSE(w.Action(name)->isEnabled()) << name;
  w.SetComputationRunning(false);
  EXPECT_TRUE(w.Action("Opendatafile1")->isEnabled());
  EXPECT_FALSE(w.Action("Savefile1")->isEnabled());
}

TEST_F(MainWindowTest, RightClickOnAMenuItemShowsItsHint) {
  TMainForm& w = Start();
  w.ShowHintOf(w.Action("Opendatafile1"));
  EXPECT_TRUE(w.HelpWindow()->isVisible());
  EXPECT_EQ(w.HelpWindow()->Text().toStdString(),
            "Load project or data file. Most of TDEM formats are supported. Choose particular format in open "
            "dialog's combobox.");
  w.ShowHintOf(w.Action("Setlines1"));
  EXPECT_EQ(w.HelpWindow()->Text().toStdString(),
            "In case of areal survey this option helps to set profile lines up, add or remove some stations from "
            "profile lines, change coordinates. Show survey on map's background.");
  // An item without a hint keeps the text.
  w.ShowHintOf(w.Action("Exit1"));
  EXPECT_TRUE(w.HelpWindow()->Text().startsWith("In case"));
  EXPECT_EQ(NormalizeHint("a!!b  | c"), "a b c");
}

TEST_F(MainWindowTest, SetupWindowTakesOnlyNumbersWithinRange) {
  TMainForm& w = Start();
  const double alarm = ErrorAlarmLevel;
  const struct {
    const char* Text;
    bool Taken;
  } cases[] = {{"0.05", false}, {"150", false}, {"abc", false}, {"0.1", true}, {"100", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    ErrorAlarmLevel = alarm;
    w.ShowSetupWindow();
    w.SetupWindow()->Edit4->setText(c.Text);
    w.CloseSetupWindow();
    EXPECT_EQ(ErrorAlarmLevel, c.Taken ? std::stod(c.Text) : alarm);
  }
  // A minimum above the maximum is ignored as a pair.
  const double lo = ParametersDefaultMin[0], hi = ParametersDefaultMax[0];
  w.ShowSetupWindow();
  w.SetupWindow()->StringGrid1->item(1, 2)->setText("100");
  w.SetupWindow()->StringGrid1->item(1, 3)->setText("10");
  w.CloseSetupWindow();
  EXPECT_EQ(ParametersDefaultMin[0], lo);
  EXPECT_EQ(ParametersDefaultMax[0], hi);
  // Depth smoothing unchecked gives 0 and shows unchecked next time.
  w.ShowSetupWindow();
  w.SetupWindow()->CheckBox7->setChecked(false);
  w.CloseSetupWindow();
  EXPECT_EQ(DepthSmoothing, 0);
  w.ShowSetupWindow();
  EXPECT_FALSE(w.SetupWindow()->CheckBox7->isChecked());
  // The autosave period takes effect on the timer.
  w.SetupWindow()->SpinEdit2->setValue(5);
  w.SetupDock()->close();
  EXPECT_EQ(AutosaveMinutes, 5);
  EXPECT_EQ(w.Timer1()->interval(), 5 * 60000);
}

TEST_F(MainWindowTest, ProjectInformationNeedsStationsAndFillsTheTable) {
  TMainForm& w = Start();
  // No stations: nothing opens.
  w.ProjectInformation();
  EXPECT_FALSE(w.ProjectInfoDialog()->isVisible());
  TProjectInfoDialog& d = *w.ProjectInfoDialog();
  Project.Profile.ProjectInfo[0] = "ACME";
  d.Fill(Project.Profile.ProjectInfo);
  EXPECT_EQ(w.InfoWindow()->Cell(0, 0), "");  // set by the program: not copied
  d.Edits[4]->textEdited("2026-12");           // typing in "Project dates"
  EXPECT_EQ(w.InfoWindow()->Cell(1, 3), "2026-12");
  d.Edits[6]->setText("Loop kit");
  d.Store(Project.Profile.ProjectInfo);
  EXPECT_EQ(Project.Profile.ProjectInfo[6], "Loop kit");
  EXPECT_EQ(w.InfoWindow()->Cell(0, 0), "ACME");
  EXPECT_EQ(w.InfoWindow()->Cell(1, 0), "Loop kit");
  EXPECT_EQ(w.InfoWindow()->Cell(1, 3), "2026-12");
}

TEST_F(MainWindowTest, InformationTableRoundTripsItsCells) {
  TMainForm& w = Start();
  TInfoWindow& info = *w.InfoWindow();
  info.SetCell(0, 0, "Company\twith tab");
  info.SetCell(1, 3, "two\nlines \\ slash");
  const std::string file = dir_.File("head.tbl");
  ASSERT_TRUE(info.SaveToFile(file, nullptr));
  info.SetCell(0, 0, "changed");
  info.SetCell(1, 2, "extra");
  ASSERT_TRUE(info.LoadFromFile(file, nullptr));
  EXPECT_EQ(info.Cell(0, 0), "Company\twith tab");
  EXPECT_EQ(info.Cell(1, 3), "two\nlines \\ slash");
  EXPECT_EQ(info.Cell(1, 2), "");
  std::string message;
  EXPECT_FALSE(info.LoadFromFile(dir_.File("none.tbl"), &message));
  EXPECT_EQ(message, "Cannot open file " + dir_.File("none.tbl"));
  EXPECT_EQ(info.Cell(0, 0), "Company\twith tab");
}

TEST_F(MainWindowTest, StationsPositionsPastesOnlyIntoPosAndKeepsItsSize) {
  TMainForm& w = Start();
  QTableWidget& grid = *w.StationsPositions()->AdvStringGrid1;
  grid.setRowCount(3);
  grid.setCurrentCell(0, 1);
  w.StationsPositions()->PasteText("5\n6");
  EXPECT_EQ(grid.item(0, 1), nullptr);
  grid.setCurrentCell(1, 2);
  w.StationsPositions()->PasteText("5\n6\n7\n8");
  EXPECT_EQ(grid.rowCount(), 3);
  EXPECT_EQ(grid.item(1, 2)->text(), "5");
  EXPECT_EQ(grid.item(2, 2)->text(), "6");
}

TEST_F(MainWindowTest, SwitchCommandsFlipTheirSettings) {
  TMainForm& w = Start();
  w.Action("BiLogequalscale1")->trigger();
  EXPECT_TRUE(BiLogEqualScale);
  w.Action("Linearphase1")->trigger();
  EXPECT_FALSE(LinearPhase);
  w.UpdateMenu("Options1");
  EXPECT_FALSE(w.Action("Linearphase1")->isChecked());
  EXPECT_FALSE(w.Action("Linearphase1")->isVisible());  // time-domain project
  TimeDomain = false;
  w.UpdateMenu("Options1");
  EXPECT_TRUE(w.Action("Linearphase1")->isVisible());
  EXPECT_FALSE(w.Action("Borninversion1")->isVisible());
  w.Action("Holdsettings1")->trigger();
  EXPECT_FALSE(HoldSettings);
  HoldSettings = true;
  w.UpdateMenu("Window1");
  EXPECT_TRUE(w.Action("Holdsettings1")->isChecked());
  // The key, then the map service's address, which is empty until given.
  EXPECT_EQ(MapServiceAddress, "");
  prompt_.Inputs = {"KEY1", " maps.example.com "};
  w.Action("Bingmapsapikey1")->trigger();
  EXPECT_EQ(MapApiKey, "KEY1");
  EXPECT_EQ(MapServiceAddress, "maps.example.com");
  EXPECT_EQ(prompt_.InputCaptions, (std::vector<std::string>{"API_KEY", "Map service address"}));
  prompt_.Input = std::nullopt;  // cancelled: unchanged
  w.Action("Bingmapsapikey1")->trigger();
  EXPECT_EQ(MapApiKey, "KEY1");
  EXPECT_EQ(MapServiceAddress, "maps.example.com");
}

TEST_F(MainWindowTest, ClearSettingsAsksFirstAndWritesNothingAfterwards) {
  Start();
  CloseWindow();
  ASSERT_TRUE(fs::exists(SettingsFile()));
  TMainForm& again = Start();
  prompt_.Answer = false;
  again.Action("ErrorClearsettings1")->trigger();
  ASSERT_FALSE(prompt_.Questions.empty());
  EXPECT_EQ(prompt_.Questions.back(), "Clear all settings and restart the program?");
  EXPECT_TRUE(fs::exists(SettingsFile()));
  EXPECT_FALSE(again.RestartRequested());
  prompt_.Answer = true;
  again.ClearSettingsAndRestart();
  EXPECT_FALSE(fs::exists(SettingsFile()));
  // The restart waits for main, after this copy's event loop.
  EXPECT_TRUE(again.RestartRequested());
  CloseWindow();
  EXPECT_FALSE(fs::exists(SettingsFile()));
  AllowIniWrites();
}

TEST(Restart, TheNewCopyWaitsForTheOldOne) {
  std::vector<std::string> args = {"qorvtem1d", "--after=4242", "line.tdf"};
  EXPECT_EQ(TakeWaitForPid(args), 4242);
  EXPECT_EQ(args, (std::vector<std::string>{"qorvtem1d", "line.tdf"}));
  EXPECT_EQ(TakeWaitForPid(args), 0);
  std::vector<std::string> bad = {"qorvtem1d", WaitForArgument(-3)};
  EXPECT_EQ(TakeWaitForPid(bad), 0);

  QProcess running;
  running.start("sleep", {"5"});
  ASSERT_TRUE(running.waitForStarted());
  const long long pid = running.processId();
  EXPECT_FALSE(WaitForProcessEnd(pid, 100));
  running.kill();
  EXPECT_TRUE(WaitForProcessEnd(pid, 5000));
  running.waitForFinished();
}

TEST_F(MainWindowTest, AuxiliaryPlotsStartHiddenWithTheirAxes) {
  TMainForm& w = Start();
  EXPECT_FALSE(w.VesPlotDock()->isVisible());
  EXPECT_EQ(w.VesPlotDock()->windowTitle(), "VES plot");
  EXPECT_EQ(w.MtPlotDock()->windowTitle(), "MT plot");
  auto* mt = qobject_cast<Chart*>(w.MtPlotDock()->widget());
  ASSERT_NE(mt, nullptr);
  EXPECT_TRUE(mt->LeftAxis().Logarithmic());
  EXPECT_TRUE(mt->BottomAxis().Logarithmic());
  EXPECT_FALSE(mt->RightAxis().Logarithmic());
  EXPECT_EQ(mt->RightAxis().Increment, 10);
  ASSERT_EQ(mt->SeriesCount(), 4);
  EXPECT_EQ(mt->Series(3)->VertAxis, AxisSide::Right);
  EXPECT_TRUE(mt->Legend.CheckBoxes);
}

TEST_F(MainWindowTest, RightButtonReleasedOverAnOpenMenuShowsTheHint) {
  TMainForm& w = Start();
  QMenu* file = w.Menu("File1");
  file->popup(QPoint(0, 0));
  QApplication::processEvents();
  const QPoint at = file->actionGeometry(w.Action("Opendatafile1")).center();
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), file->mapToGlobal(QPointF(at)), Qt::RightButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(file, &release);
  EXPECT_TRUE(w.HelpWindow()->Text().startsWith("Load project or data file."));
  file->hide();
}

namespace {
bool SplashShown() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<QSplashScreen*>(w) && w->isVisible()) return true;
  return false;
}
}  // namespace

TEST_F(MainWindowTest, ACommandLineFileThatIsNotThereIsReported) {
  importer_.Install();
  for (const char* name : {"gone.tdf", "gone.tdp", "gone"}) {
    SCOPED_TRACE(name);
    prompt_.Messages.clear();
    const std::string path = dir_.File(name);
    TMainForm& w = Start({"qorvtem1d", path});
    w.Timer1Timer();
    ASSERT_EQ(prompt_.Messages.size(), 1u);
    EXPECT_NE(prompt_.Messages[0].find(path), std::string::npos) << prompt_.Messages[0];
    EXPECT_TRUE(importer_.Calls.empty());
    EXPECT_FALSE(w.Timer1()->isActive());
    window_.reset();
  }
}

// The start-up picture stays on top of everything; a message raised while it
// shows (a damaged file named on the command line) would hide behind it.
TEST_F(MainWindowTest, NoMessageOrQuestionHidesBehindTheSplash) {
  TMainForm& w = Start();
  w.show();
  QtPrompt prompt(&w);
  const std::vector<std::function<void()>> asks = {
      [&] { prompt.ShowMessage("Error in data file"); },
      [&] { prompt.AskYesNo("Add data in existing project", true); },
      [&] { prompt.AskYesNoCancel("The project has changed. Save it?"); },
  };
  for (size_t i = 0; i < asks.size(); ++i) {
    SCOPED_TRACE(i);
    w.ShowSplash(5);
    ASSERT_TRUE(SplashShown());
    bool boxSeen = false, splashWithBox = true;
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      boxSeen = true;
      splashWithBox = SplashShown();
      box->done(QMessageBox::No);
    });
    asks[i]();
    EXPECT_TRUE(boxSeen);
    EXPECT_FALSE(splashWithBox);
  }
}

// At start-up the picture goes once the window is on the screen: it does
// not stand over the window, or over its first dialog, for its full time.
// The About picture keeps its time.
TEST_F(MainWindowTest, TheStartUpSplashGoesOnceTheWindowIsShown) {
  TMainForm& w = Start();
  w.show();
  w.ShowSplash(5, true);
  ASSERT_TRUE(SplashShown());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  EXPECT_TRUE(QTest::qWaitFor([] { return !SplashShown(); }, 2000));
  w.ShowSplash(5);
  QTest::qWait(300);
  EXPECT_TRUE(SplashShown());
  for (QWidget* s : QApplication::topLevelWidgets())
    if (qobject_cast<QSplashScreen*>(s)) s->close();
}

// Files written whole: the mode they get, links written through, and the
// temporaries a stopped write leaves.
#include "core/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <chrono>
#include <filesystem>
#include <set>

#include "core/ini_file.h"
#include "core/settings.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// Runs with the given umask and puts the old one back.
class Umask {
 public:
  explicit Umask(mode_t m) : old_(::umask(m)) {}
  ~Umask() { ::umask(old_); }

 private:
  mode_t old_;
};

TEST(AtomicFile, WrittenFilesKeepTheirModeAndNewOnesFollowTheUmask) {
  TempFolder dir;
  const struct {
    const char* what;
    mode_t umask;
    int oldMode;  // -1: no old file
    FileAccess access;
    mode_t expected;
  } cases[] = {
      {"new file, umask 022", 022, -1, FileAccess::KeepMode, 0644},
      {"new file, umask 077", 077, -1, FileAccess::KeepMode, 0600},
      {"new file, umask 002", 002, -1, FileAccess::KeepMode, 0664},
      {"old file 0640", 022, 0640, FileAccess::KeepMode, 0640},
      {"old file 0600", 000, 0600, FileAccess::KeepMode, 0600},
      {"old file 0666 for its owner only", 022, 0666, FileAccess::OwnerOnly, 0600},
      {"new file for its owner only", 000, -1, FileAccess::OwnerOnly, 0600},
  };
  int k = 0;
  for (const auto& c : cases) {
    const std::string path = dir.File("f" + std::to_string(k++) + ".txt");
    if (c.oldMode >= 0) {
      dir.Write(fs::path(path).filename().string(), "old");
      ASSERT_EQ(::chmod(path.c_str(), static_cast<mode_t>(c.oldMode)), 0);
    }
    {
      Umask mask(c.umask);
      ASSERT_TRUE(WriteFileAtomically(path, "new", nullptr, c.access)) << c.what;
    }
    EXPECT_EQ(ModeOf(path), c.expected) << c.what;
  }
}

TEST(AtomicFile, TheSettingsFileIsReadableByItsOwnerOnly) {
  TempFolder dir;
  SetSettingsFolder(dir.Path());
  {
    Umask mask(022);
    IniFile ini(SettingsFile());
    ini.WriteString("messaging", "bottoken", "secret");
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_EQ(ModeOf(SettingsFile()), 0600u);
    // Other INI files keep the usual mode.
    IniFile other(dir.File("chart.ini"));
    other.WriteString("a", "b", "c");
    ASSERT_TRUE(other.UpdateFile());
    EXPECT_EQ(ModeOf(dir.File("chart.ini")), 0644u);
  }
  SetSettingsFolder("");
}

TEST(AtomicFile, ALinkIsWrittenThrough) {
  TempFolder dir;
  fs::create_directories(dir.File("data"));
  dir.Write("data/p.tdp", "old");
  // A relative link, and a link to that link.
  fs::create_symlink("data/p.tdp", dir.File("link.tdp"));
  fs::create_symlink(dir.File("link.tdp"), dir.File("link2.tdp"));
  ASSERT_TRUE(WriteFileAtomically(dir.File("link2.tdp"), "new"));
  EXPECT_TRUE(fs::is_symlink(dir.File("link.tdp")));
  EXPECT_TRUE(fs::is_symlink(dir.File("link2.tdp")));
  EXPECT_EQ(dir.Read("data/p.tdp"), "new");
  // A link that names no file yet makes that file.
  fs::create_symlink("data/q.tdp", dir.File("dangling.tdp"));
  ASSERT_TRUE(WriteFileAtomically(dir.File("dangling.tdp"), "made"));
  EXPECT_TRUE(fs::is_symlink(dir.File("dangling.tdp")));
  EXPECT_EQ(dir.Read("data/q.tdp"), "made");
}

TEST(AtomicFile, StaleTemporariesOfTheSameFileGoAtTheNextWrite) {
  TempFolder dir;
  const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(5);
  const char* names[] = {"p.tdp.tmp-a1B2c3", "p.tdp.tmp-fresh1", "q.tdp.tmp-a1B2c3", "p.tdp.tmp-toolong1",
                         "p.tdp.tmp-x"};
  for (const char* n : names) {
    dir.Write(n, "partial");
    if (std::string(n) != "p.tdp.tmp-fresh1") fs::last_write_time(dir.File(n), old);
  }
  ASSERT_TRUE(WriteFileAtomically(dir.File("p.tdp"), "whole"));
  EXPECT_FALSE(fs::exists(dir.File("p.tdp.tmp-a1B2c3")));
  // A write of another process may be running: a young temporary stays; so
  // do other files' temporaries and names that mkstemp does not make.
  for (const char* n : {"p.tdp.tmp-fresh1", "q.tdp.tmp-a1B2c3", "p.tdp.tmp-toolong1", "p.tdp.tmp-x"})
    EXPECT_TRUE(fs::exists(dir.File(n))) << n;
  EXPECT_EQ(dir.Read("p.tdp"), "whole");
}

// A replaced file keeps its group where the user may give it; where not, the
// group loses its access rather than pass it to the user's own group.
TEST(AtomicFile, AReplacedFileKeepsItsGroup) {
  TempFolder dir;
  dir.Write("p.tdp", "old");
  const std::string path = dir.File("p.tdp");
  ASSERT_EQ(::chmod(path.c_str(), 0664), 0);
  const gid_t other = ::getegid() + 4242;
  if (::chown(path.c_str(), static_cast<uid_t>(-1), other) != 0) GTEST_SKIP() << "this user cannot give a file another group";
  std::string message;
  ASSERT_TRUE(WriteFileAtomically(path, "new", &message)) << message;
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_gid, other);
  EXPECT_EQ(st.st_mode & 07777, 0664u);
  EXPECT_EQ(dir.Read("p.tdp"), "new");
}

// Whether the user may write a file, by its mode for the user's class (the
// superuser too: a file marked read-only counts as such).
TEST(AtomicFile, UserMayWriteFollowsTheMode) {
  TempFolder dir;
  const struct {
    mode_t Mode;
    bool May;
  } cases[] = {{0644, true}, {0444, false}, {0200, true}, {0066, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Mode);
    dir.Write("f", "x");
    ASSERT_EQ(::chmod(dir.File("f").c_str(), c.Mode), 0);
    EXPECT_EQ(UserMayWrite(dir.File("f")), c.May);
    ::chmod(dir.File("f").c_str(), 0644);
  }
  EXPECT_TRUE(UserMayWrite(dir.File("missing")));
  // Through a link, the mode of the file it names.
  dir.Write("target", "x");
  ASSERT_EQ(::chmod(dir.File("target").c_str(), 0444), 0);
  fs::create_symlink(dir.File("target"), dir.File("link"));
  EXPECT_FALSE(UserMayWrite(dir.File("link")));
}

// The file before a save: restored, the old bytes come back, or a file that
// was not there goes; kept, nothing of it is left beside the new file.
TEST(AtomicFile, AFileBeforeASaveComesBackOrGoes) {
  TempFolder dir;
  const auto names = [&] {
    std::set<std::string> n;
    for (const auto& e : fs::directory_iterator(dir.Path())) n.insert(e.path().filename().string());
    return n;
  };
  for (bool existed : {true, false}) {
    for (bool restore : {true, false}) {
      SCOPED_TRACE(std::string(existed ? "old file" : "new file") + (restore ? ", restored" : ", kept"));
      fs::remove(dir.File("d.tdf"));
      if (existed) dir.Write("d.tdf", "before");
      {
        FileBeforeSave before(dir.File("d.tdf"));
        ASSERT_TRUE(WriteFileAtomically(dir.File("d.tdf"), "after"));
        if (restore) before.Restore();
      }
      if (restore && !existed) {
        EXPECT_TRUE(names().empty());
      } else {
        EXPECT_EQ(names(), std::set<std::string>{"d.tdf"});
        EXPECT_EQ(dir.Read("d.tdf"), restore ? "before" : "after");
      }
    }
  }
}

// Writing past the file-size limit (ulimit -f) fails with the writer's own
// message; the program lives and the old file is whole. Run in a child
// process: the limit and the signal's handling are the process's.
TEST(AtomicFile, AWritePastTheFileSizeLimitFailsWithAMessage) {
  TempFolder dir;
  const std::string old(1000, 'o');
  dir.Write("p.tdp", old);
  const struct {
    const char* what;
    bool pieces;
  } cases[] = {{"in one piece", false}, {"in pieces", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      IgnoreFileSizeSignal();
      const rlimit limit{4096, 4096};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(3);
      const std::string bytes(64 * 1024, 'n');
      std::string message;
      bool written;
      if (c.pieces) {
        AtomicFileWriter out;
        written = out.Open(dir.File("p.tdp"), &message);
        for (size_t at = 0; written && at < bytes.size(); at += 1000)
          out.Write(std::string_view(bytes).substr(at, 1000));
        written = written && out.Commit(&message);
      } else {
        written = WriteFileAtomically(dir.File("p.tdp"), bytes, &message);
      }
      const bool said = message.rfind("Cannot write " + dir.File("p.tdp") + ": File too large", 0) == 0;
      ::_exit(written ? 1 : said ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(dir.Read("p.tdp"), old);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
  }
}

// Where the file system has no hard links (exFAT, FAT), the file before a
// save is kept by a copy: it comes back whole after a failed save, and a
// save that went through leaves no copy behind.
int gRefusedLinkError = 0;
int RefuseLink(const char*, const char*) {
  errno = gRefusedLinkError;
  return -1;
}

TEST(AtomicFile, TheFileBeforeASaveIsKeptWhereHardLinksFail) {
  const auto kept = MakeHardLink;
  TempFolder dir;
  for (int code : {EPERM, EOPNOTSUPP, EXDEV, EMLINK}) {
    for (bool restore : {true, false}) {
      SCOPED_TRACE(std::string(std::strerror(code)) + (restore ? ", restored" : ", kept"));
      gRefusedLinkError = code;
      MakeHardLink = &RefuseLink;
      dir.Write("d.tdf", "before");
      {
        FileBeforeSave before(dir.File("d.tdf"));
        EXPECT_TRUE(before.Ready()) << before.Problem();
        ASSERT_TRUE(WriteFileAtomically(dir.File("d.tdf"), "after"));
        if (restore) before.Restore();
      }
      MakeHardLink = kept;
      EXPECT_EQ(dir.Read("d.tdf"), restore ? "before" : "after");
      EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
    }
  }
}

// Kept copies that a killed save left ("<name>.keep-PID-N") go at the next
// write of that file when their process has ended; those of a running
// process, of other files and other names stay.
TEST(AtomicFile, KeptCopiesOfEndedProcessesGoAtTheNextWrite) {
  const pid_t ended = ::fork();
  ASSERT_GE(ended, 0);
  if (ended == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
  const std::string gone = std::to_string(ended), here = std::to_string(::getpid());
  TempFolder dir;
  const std::string longName = std::string(250, 'p') + ".tdp";
  // A long name's kept copy has its name cut to fit.
  const std::string longKept = std::string(255 - 8 - gone.size(), 'p') + ".keep-" + gone + "-0";
  const std::vector<std::string> swept = {"d.tdf.keep-" + gone + "-0", "d.tdf.keep-" + gone + "-12"};
  const std::vector<std::string> stay = {
      "d.tdf.keep-" + here + "-0", "e.tdf.keep-" + gone + "-0",  "d.tdf.keep-x-0",
      "d.tdf.keep-" + gone,        "d.tdf.keep-" + gone + "-0x", "xd.tdf.keep-" + gone + "-0"};
  for (const auto& n : swept) dir.Write(n, "old");
  for (const auto& n : stay) dir.Write(n, "old");
  dir.Write(longKept, "old");
  ASSERT_TRUE(WriteFileAtomically(dir.File("d.tdf"), "new"));
  ASSERT_TRUE(WriteFileAtomically(dir.File(longName), "new"));
  for (const auto& n : swept) EXPECT_FALSE(fs::exists(dir.File(n))) << n;
  EXPECT_FALSE(fs::exists(dir.File(longKept)));
  for (const auto& n : stay) EXPECT_TRUE(fs::exists(dir.File(n))) << n;
}

// Names up to the file system's limit are written and kept, their temporary
// and kept names cut to fit (never inside a UTF-8 character).
TEST(AtomicFile, NamesUpToTheLimitAreWrittenAndKept) {
  TempFolder dir;
  std::string accented;
  while (accented.size() + 2 <= 250) accented += "\xC3\xA9";  // e acute, two bytes
  for (const std::string& name : {std::string(241, 'n') + ".tdp", std::string(251, 'n') + ".tdp",
                                  std::string(255, 'n'), accented + ".tdp"}) {
    SCOPED_TRACE(name.size());
    dir.Write(name, "before");
    std::string message;
    {
      FileBeforeSave before(dir.File(name));
      EXPECT_TRUE(before.Ready()) << before.Problem();
      ASSERT_TRUE(WriteFileAtomically(dir.File(name), "after", &message)) << message;
      EXPECT_EQ(dir.Read(name), "after");
      before.Restore();
    }
    EXPECT_EQ(dir.Read(name), "before");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
    fs::remove(dir.File(name));
  }
}

// Where links are not to be followed, a link at the name is refused and the
// file it names stays as it was; without one, a link is written through as before.
TEST(AtomicFile, ALinkIsRefusedWhereLinksAreNotFollowed) {
  TempFolder dir;
  dir.Write("victim", "mine");
  fs::create_symlink(dir.File("victim"), dir.File("copy.tdp"));
  {
    NoLinkFollowing guard;
    std::string message;
    EXPECT_FALSE(WriteFileAtomically(dir.File("copy.tdp"), "autosave", &message));
    EXPECT_EQ(message, "Cannot write " + dir.File("copy.tdp") + ": it is a symbolic link");
  }
  EXPECT_EQ(dir.Read("victim"), "mine");
  EXPECT_TRUE(fs::is_symlink(dir.File("copy.tdp")));
  ASSERT_TRUE(WriteFileAtomically(dir.File("copy.tdp"), "through"));
  EXPECT_EQ(dir.Read("victim"), "through");
}

}  // namespace

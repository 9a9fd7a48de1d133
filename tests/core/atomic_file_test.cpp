// Files written whole: the mode they get, links written through, and the
// temporaries a stopped write leaves.
#include "core/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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

}  // namespace

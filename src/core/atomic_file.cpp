#include "core/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/heap_pages.h"

namespace {

namespace fs = std::filesystem;

bool Fail(std::string* message, const std::string& text) {
  if (message) *message = text;
  return false;
}

constexpr std::string_view kTempMark = ".tmp-";
constexpr size_t kTempLetters = 6;  // mkstemp's XXXXXX

// The file a path names once its symbolic links are followed (a link to a
// link, relative or absolute; a dangling one names the file it would make).
// The path itself when it is no link or the links run in a circle.
std::string ThroughLinks(const std::string& path) {
  fs::path p(path);
  for (int hop = 0; hop < 40; ++hop) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(p, ec))) return p.string();
    const fs::path next = fs::read_symlink(p, ec);
    if (ec) return path;
    p = next.is_absolute() ? next : p.parent_path() / next;
  }
  return path;
}

// The permission bits a new file gets: 0666 less the process's umask.
mode_t NewFileMode() {
  // Read without changing it (the kernel reports it in /proc since 4.7).
  if (FILE* f = std::fopen("/proc/self/status", "re")) {
    char line[256];
    unsigned mask = 0;
    bool found = false;
    while (!found && std::fgets(line, sizeof line, f)) found = std::sscanf(line, "Umask: %o", &mask) == 1;
    std::fclose(f);
    if (found) return static_cast<mode_t>(0666 & ~mask);
  }
  const mode_t mask = ::umask(022);
  ::umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

// The longest file name the folder's file system takes (255 bytes on the
// common ones).
size_t NameLimit(int dir) {
  const long limit = dir >= 0 ? ::fpathconf(dir, _PC_NAME_MAX) : -1;
  return limit > 0 ? static_cast<size_t>(limit) : 255;
}

// The start of a file name cut to at most `bytes` bytes, never inside a
// UTF-8 character; the whole name when it fits.
std::string NameStart(const std::string& name, size_t bytes) {
  if (name.size() <= bytes) return name;
  size_t cut = bytes;
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  return name.substr(0, cut);
}

// "<name>.tmp-" with the name cut so that the temporary's whole name fits.
std::string TemporaryPrefix(const std::string& name, size_t limit) {
  const size_t suffix = kTempMark.size() + kTempLetters;
  return NameStart(name, limit > suffix ? limit - suffix : 1) + std::string(kTempMark);
}

constexpr std::string_view kKeepMark = ".keep-";

std::string KeptName(const std::string& name, size_t limit, long pid, int attempt) {
  const std::string suffix = std::string(kKeepMark) + std::to_string(pid) + "-" + std::to_string(attempt);
  return NameStart(name, limit > suffix.size() ? limit - suffix.size() : 1) + suffix;
}

// The process whose id a kept copy's name carries, when the name is one of
// the target's kept copies ("<name>.keep-PID-N", the name cut as KeptName
// cuts it); 0 otherwise.
long KeptCopyOwner(const std::string& file, const std::string& name, size_t limit) {
  const size_t mark = file.rfind(kKeepMark);
  if (mark == std::string::npos || mark == 0) return 0;
  const std::string start = file.substr(0, mark);
  if (name.compare(0, start.size(), start) != 0) return 0;
  // A cut name fills the limit, less a UTF-8 character's remainder at most.
  if (start.size() != name.size() && file.size() + 4 <= limit) return 0;
  const std::string rest = file.substr(mark + kKeepMark.size());
  const size_t dash = rest.find('-');
  if (dash == 0 || dash == std::string::npos || dash + 1 == rest.size()) return 0;
  const auto digits = [](std::string_view t) {
    return std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (!digits(std::string_view(rest).substr(0, dash)) || !digits(std::string_view(rest).substr(dash + 1)) ||
      dash > 9)
    return 0;
  return std::stol(rest.substr(0, dash));
}

bool ProcessIsGone(long pid) { return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH; }

// Removes what stopped saves of the target left behind: "<name>.tmp-XXXXXX"
// files a minute old (a write of another process that runs now is younger)
// and kept copies of processes that have ended (a killed save). The folder is
// read through its descriptor with readdir: the standard library's directory
// iterator builds each entry's path inside a function that may not throw, so
// an allocation failing there would end the program instead of the save.
void RemoveLeftovers(int dir, const std::string& name, size_t limit) {
  const int listed = ::fcntl(dir, F_DUPFD_CLOEXEC, 0);
  if (listed < 0) return;
  DIR* folder = ::fdopendir(listed);
  if (!folder) {
    ::close(listed);
    return;
  }
  // The folder is closed however the loop ends (a name's copy may throw).
  const std::unique_ptr<DIR, int (*)(DIR*)> closer(folder, &::closedir);
  const std::string prefix = TemporaryPrefix(name, limit);
  const auto now = std::chrono::system_clock::now();
  while (const dirent* entry = ::readdir(folder)) {
    const std::string file = entry->d_name;
    struct stat st {};
    if (::fstatat(dir, file.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    if (file.size() == prefix.size() + kTempLetters && file.compare(0, prefix.size(), prefix) == 0) {
      const auto written = std::chrono::system_clock::from_time_t(st.st_mtim.tv_sec);
      if (now - written < std::chrono::minutes(1)) continue;
      ::unlinkat(dir, file.c_str(), 0);
    } else if (ProcessIsGone(KeptCopyOwner(file, name, limit))) {
      ::unlinkat(dir, file.c_str(), 0);
    }
  }
}

thread_local int tNoLinkFollowing = 0;

// Letters for a temporary's name, from the kernel's random source (the clock
// and the process id as a fall-back).
std::string RandomLetters() {
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[kTempLetters] = {};
  if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    unsigned long long v =
        static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
        (static_cast<unsigned long long>(::getpid()) << 32);
    for (unsigned char& b : bytes) {
      b = static_cast<unsigned char>(v);
      v = v * 6364136223846793005ULL + 1442695040888963407ULL;
    }
  }
  std::string s;
  for (unsigned char b : bytes) s += kLetters[b % (sizeof kLetters - 1)];
  return s;
}

}  // namespace

int (*MakeHardLink)(const char* existing, const char* name) = ::link;

NoLinkFollowing::NoLinkFollowing() { ++tNoLinkFollowing; }
NoLinkFollowing::~NoLinkFollowing() { --tNoLinkFollowing; }

void IgnoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

AtomicFileWriter::~AtomicFileWriter() { Abandon(); }

bool AtomicFileWriter::Open(const std::string& givenPath, std::string* message, FileAccess access) {
  Abandon();
  // The link stays a link: the file it names is the one replaced. It is
  // looked up here once; from here on every step names the folder by its
  // open descriptor and the file by its name in it, and none follows a link.
  const bool followLinks = tNoLinkFollowing == 0;
  path_ = followLinks ? ThroughLinks(givenPath) : givenPath;
  const fs::path target(path_);
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  name_ = target.filename().string();
  std::error_code ec;
  if (target.has_parent_path()) {
    fs::create_directories(folder, ec);
    if (ec) return Fail(message, "Cannot create folder " + folder.string() + ": " + ec.message());
  }
  dir_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_ < 0 || name_.empty() || name_ == "." || name_ == "..") {
    const std::string reason = dir_ < 0 ? std::strerror(errno) : "no file name";
    Abandon();
    return Fail(message, "Cannot write " + path_ + ": " + reason);
  }
  const size_t limit = NameLimit(dir_);
  RemoveLeftovers(dir_, name_, limit);
  // The mode the written file gets: the old file's, else what the umask leaves.
  struct stat old {};
  bool haveOld = ::fstatat(dir_, name_.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
  if (haveOld && S_ISLNK(old.st_mode)) {
    if (!followLinks) {
      Abandon();
      return Fail(message, "Cannot write " + path_ + ": it is a symbolic link");
    }
    // A link put there since it was looked up: the rename replaces it.
    haveOld = false;
  }
  mode_ = haveOld ? (old.st_mode & 07777) : NewFileMode();
  if (access == FileAccess::OwnerOnly) mode_ = S_IRUSR | S_IWUSR;
  keepGroup_ = haveOld && access == FileAccess::KeepMode && old.st_gid != ::getegid();
  group_ = old.st_gid;
  const std::string prefix = TemporaryPrefix(name_, limit);
  for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
    temporary_ = prefix + RandomLetters();
    fd_ = ::openat(dir_, temporary_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                   S_IRUSR | S_IWUSR);
    if (fd_ < 0 && errno != EEXIST) break;
  }
  if (fd_ < 0) {
    const std::string reason = std::strerror(errno);
    temporary_.clear();
    Abandon();
    return Fail(message, "Cannot write " + path_ + ": " + reason);
  }
  error_ = 0;
  return true;
}

bool AtomicFileWriter::Write(std::string_view bytes) {
  if (fd_ < 0) return false;
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0 && error_ == 0) {
    const ssize_t n = ::write(fd_, p, left);
    if (n < 0) {
      if (errno != EINTR) error_ = errno;
      continue;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return error_ == 0;
}

bool AtomicFileWriter::Commit(std::string* message) {
  if (fd_ < 0) return Fail(message, "Cannot write " + path_);
  // The temporary is made readable by its owner only; it gets its group and
  // mode before it takes the target's name (the group first: a change of
  // group may clear the set-group bit).
  if (error_ == 0 && keepGroup_ && ::fchown(fd_, static_cast<uid_t>(-1), group_) != 0)
    mode_ &= static_cast<mode_t>(~(S_IRWXG | S_ISGID));
  if (error_ == 0 && ::fchmod(fd_, mode_) != 0) error_ = errno;
  if (error_ == 0 && ::fsync(fd_) != 0) error_ = errno;
  if (::close(fd_) != 0 && error_ == 0) error_ = errno;
  fd_ = -1;
  if (error_ == 0 && ::renameat(dir_, temporary_.c_str(), dir_, name_.c_str()) == 0) {
    temporary_.clear();
    // The new name is written to the disk with the folder; without this a
    // power cut soon after may bring the old file back. Some file systems
    // cannot sync a folder (EINVAL): the file is in place all the same.
    ::fsync(dir_);
    Abandon();
    return true;
  }
  const std::string reason = std::strerror(error_ != 0 ? error_ : errno);
  Abandon();
  return Fail(message, "Cannot write " + path_ + ": " + reason);
}

void AtomicFileWriter::Abandon() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temporary_.empty() && dir_ >= 0) ::unlinkat(dir_, temporary_.c_str(), 0);
  temporary_.clear();
  if (dir_ >= 0) ::close(dir_);
  dir_ = -1;
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string* message,
                         FileAccess access) {
  AtomicFileWriter out;
  if (!out.Open(path, message, access)) return false;
  out.Write(bytes);
  return out.Commit(message);
}

std::string WriteTargetOf(const std::string& path) { return ThroughLinks(path); }

bool GiveTargetMode(const std::string& temporary, const std::string& target) {
  struct stat old {};
  const mode_t mode = ::stat(target.c_str(), &old) == 0 ? (old.st_mode & 07777) : NewFileMode();
  return ::chmod(temporary.c_str(), mode) == 0;
}

namespace {
// Copies the file at `from` to a new file `to` (which must not exist), synced.
// 0, or the errno of the failure (the partial copy removed).
int CopyToNewFile(const std::string& from, const std::string& to) {
  // Allocated before anything is opened or made: failing, it leaves nothing.
  std::vector<char> buffer(1 << 20);
  const int in = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (in < 0) return errno;
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (out < 0) {
    const int e = errno;
    ::close(in);
    return e;
  }
  int error = 0;
  for (;;) {
    const ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    for (ssize_t done = 0; done < n && error == 0;) {
      const ssize_t w = ::write(out, buffer.data() + done, static_cast<size_t>(n - done));
      if (w < 0 && errno != EINTR) error = errno;
      if (w > 0) done += w;
    }
    if (error != 0) break;
  }
  struct stat st {};
  if (error == 0 && ::fstat(in, &st) == 0) ::fchmod(out, st.st_mode & 07777);
  if (error == 0 && ::fsync(out) != 0) error = errno;
  if (::close(out) != 0 && error == 0) error = errno;
  ::close(in);
  if (error != 0) ::unlink(to.c_str());
  return error;
}
}  // namespace

FileBeforeSave::FileBeforeSave(const std::string& path) : path_(ThroughLinks(path)) {
  struct stat st {};
  existed_ = ::lstat(path_.c_str(), &st) == 0;
  regular_ = existed_ && S_ISREG(st.st_mode);
  if (!regular_) return;
  const fs::path target(path_);
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  const size_t nameLimit = limit > 0 ? static_cast<size_t>(limit) : 255;
  const std::string name = target.filename().string();
  // A second name costs no copy; the write that follows replaces the name
  // by a new file and leaves this one untouched. A file system without hard
  // links (a USB stick's exFAT) gets a copy instead.
  bool copy = false;
  int error = 0;
  // The name is moved, never copied, into kept_ once the file is made: a
  // copy may fail for memory, and the second name would then stay behind.
  for (int attempt = 0; attempt < 100 && kept_.empty(); ++attempt) {
    std::string kept = (folder / KeptName(name, nameLimit, ::getpid(), attempt)).string();
    if (!copy) {
      if (MakeHardLink(path_.c_str(), kept.c_str()) == 0) {
        kept_ = std::move(kept);
        break;
      }
      if (errno == EEXIST) continue;
      copy = true;
    }
    error = CopyToNewFile(path_, kept);
    if (error == 0)
      kept_ = std::move(kept);
    else if (error != EEXIST)
      break;
  }
  if (kept_.empty())
    problem_ = "Cannot keep " + path_ + " while the save runs: " + std::strerror(error != 0 ? error : EEXIST);
}

FileBeforeSave::~FileBeforeSave() {
  if (!kept_.empty()) ::unlink(kept_.c_str());
}

void FileBeforeSave::Restore() noexcept {
  if (!existed_) {
    ::unlink(path_.c_str());
    return;
  }
  if (kept_.empty()) return;
  // Still the same file (the save failed before replacing it): rename would
  // do nothing and leave the second name, which the destructor removes.
  struct stat kept {}, now {};
  if (::stat(kept_.c_str(), &kept) == 0 && ::stat(path_.c_str(), &now) == 0 && kept.st_dev == now.st_dev &&
      kept.st_ino == now.st_ino)
    return;
  if (std::rename(kept_.c_str(), path_.c_str()) == 0) kept_.clear();
}

bool UserMayWrite(const std::string& path) {
  struct stat st {};
  if (::stat(ThroughLinks(path).c_str(), &st) != 0) return true;
  if (st.st_uid == ::geteuid()) return (st.st_mode & S_IWUSR) != 0;
  bool member = st.st_gid == ::getegid();
  const int count = ::getgroups(0, nullptr);
  if (!member && count > 0) {
    std::vector<gid_t> groups(static_cast<size_t>(count));
    const int got = ::getgroups(count, groups.data());
    member = got > 0 && std::find(groups.begin(), groups.begin() + got, st.st_gid) != groups.begin() + got;
  }
  return (st.st_mode & (member ? S_IWGRP : S_IWOTH)) != 0;
}

bool ReadWholeFile(const std::string& path, std::string& contents, std::string* message) {
  // Opened without waiting: a named pipe would otherwise hold the open until
  // something writes to it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Fail(message, "Cannot open " + path + ": " + std::strerror(errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return Fail(message, "Cannot open " + path + ": it is no regular file");
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::string bytes;
  // Read straight into the string at the size the file has now; a file that
  // grows meanwhile is read to its end all the same, one that shrinks is cut
  // to what came.
  const size_t want = st.st_size > 0 ? static_cast<size_t>(st.st_size) + 1 : 65536;
  // The text of a large survey file is a block of a hundred megabytes and
  // more: offered for huge pages before it is filled, it costs a few page
  // faults instead of one per 4 KB.
  bytes.reserve(want);
  OfferBlockForHugePages(bytes.data(), bytes.capacity());
  size_t have = 0;
  for (;;) {
    if (have == bytes.size()) bytes.resize(std::max(want, 2 * have));
    const ssize_t n = ::read(fd, bytes.data() + have, bytes.size() - have);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      const std::string reason = std::strerror(errno);
      ::close(fd);
      return Fail(message, "Cannot read " + path + ": " + reason);
    }
    have += static_cast<size_t>(n);
  }
  bytes.resize(have);
  ::close(fd);
  contents = std::move(bytes);
  return true;
}

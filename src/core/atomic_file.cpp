#include "core/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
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

// Removes "<name>.tmp-XXXXXX" files of the target that a stopped write left
// behind. A minute's age keeps a write of another process that runs now.
void RemoveStaleTemporaries(const fs::path& target) {
  const std::string prefix = target.filename().string() + std::string(kTempMark);
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  std::error_code ec;
  const auto now = fs::file_time_type::clock::now();
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() != prefix.size() + kTempLetters || name.compare(0, prefix.size(), prefix) != 0) continue;
    std::error_code e2;
    if (!it->is_regular_file(e2) || it->is_symlink(e2)) continue;
    const auto written = it->last_write_time(e2);
    if (e2 || now - written < std::chrono::minutes(1)) continue;
    fs::remove(it->path(), e2);
  }
}

}  // namespace

AtomicFileWriter::~AtomicFileWriter() { Abandon(); }

bool AtomicFileWriter::Open(const std::string& givenPath, std::string* message, FileAccess access) {
  Abandon();
  // The link stays a link: the file it names is the one replaced.
  path_ = ThroughLinks(givenPath);
  const fs::path target(path_);
  std::error_code ec;
  if (target.has_parent_path()) {
    fs::create_directories(target.parent_path(), ec);
    if (ec)
      return Fail(message, "Cannot create folder " + target.parent_path().string() + ": " + ec.message());
  }
  RemoveStaleTemporaries(target);
  // The mode the written file gets: the old file's, else what the umask leaves.
  struct stat old {};
  const bool haveOld = ::stat(path_.c_str(), &old) == 0;
  mode_ = haveOld ? (old.st_mode & 07777) : NewFileMode();
  if (access == FileAccess::OwnerOnly) mode_ = S_IRUSR | S_IWUSR;
  keepGroup_ = haveOld && access == FileAccess::KeepMode && old.st_gid != ::getegid();
  group_ = old.st_gid;
  temporary_ = path_ + std::string(kTempMark) + std::string(kTempLetters, 'X');
  fd_ = mkstemp(temporary_.data());
  if (fd_ < 0) {
    temporary_.clear();
    return Fail(message, "Cannot write " + path_ + ": " + std::strerror(errno));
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
  // mkstemp makes the file readable by its owner only; it gets its group and
  // mode before it takes the target's name (the group first: a change of
  // group may clear the set-group bit).
  if (error_ == 0 && keepGroup_ && ::fchown(fd_, static_cast<uid_t>(-1), group_) != 0)
    mode_ &= static_cast<mode_t>(~(S_IRWXG | S_ISGID));
  if (error_ == 0 && ::fchmod(fd_, mode_) != 0) error_ = errno;
  if (error_ == 0 && ::fsync(fd_) != 0) error_ = errno;
  if (::close(fd_) != 0 && error_ == 0) error_ = errno;
  fd_ = -1;
  if (error_ == 0 && std::rename(temporary_.c_str(), path_.c_str()) == 0) {
    temporary_.clear();
    return true;
  }
  const std::string reason = std::strerror(error_ != 0 ? error_ : errno);
  Abandon();
  return Fail(message, "Cannot write " + path_ + ": " + reason);
}

void AtomicFileWriter::Abandon() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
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

FileBeforeSave::FileBeforeSave(const std::string& path) : path_(ThroughLinks(path)) {
  struct stat st {};
  existed_ = ::lstat(path_.c_str(), &st) == 0;
  if (!existed_ || !S_ISREG(st.st_mode)) return;
  // A second name costs no copy; the write that follows replaces the name
  // by a new file and leaves this one untouched.
  for (int attempt = 0; attempt < 100 && kept_.empty(); ++attempt) {
    const std::string name = path_ + ".keep-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    if (::link(path_.c_str(), name.c_str()) == 0) kept_ = name;
    else if (errno != EEXIST) break;
  }
}

FileBeforeSave::~FileBeforeSave() {
  if (!kept_.empty()) ::unlink(kept_.c_str());
}

void FileBeforeSave::Restore() {
  if (!existed_) {
    ::unlink(path_.c_str());
  } else if (!kept_.empty() && std::rename(kept_.c_str(), path_.c_str()) == 0) {
    kept_.clear();
  }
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
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Fail(message, "Cannot open " + path + ": " + std::strerror(errno));
  std::string bytes;
  // Read straight into the string at the size the file has now; a file that
  // grows meanwhile is read to its end all the same, one that shrinks is cut
  // to what came.
  struct stat st {};
  const size_t want = ::fstat(fd, &st) == 0 && st.st_size > 0 ? static_cast<size_t>(st.st_size) + 1 : 65536;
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

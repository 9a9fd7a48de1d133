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

bool WriteFileAtomically(const std::string& givenPath, std::string_view bytes, std::string* message,
                         FileAccess access) {
  // The link stays a link: the file it names is the one replaced.
  const std::string path = ThroughLinks(givenPath);
  const fs::path target(path);
  std::error_code ec;
  if (target.has_parent_path()) {
    fs::create_directories(target.parent_path(), ec);
    if (ec)
      return Fail(message, "Cannot create folder " + target.parent_path().string() + ": " + ec.message());
  }
  RemoveStaleTemporaries(target);
  // The mode the written file gets: the old file's, else what the umask leaves.
  struct stat old {};
  mode_t mode = ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : NewFileMode();
  if (access == FileAccess::OwnerOnly) mode = S_IRUSR | S_IWUSR;
  std::string tmpl = path + std::string(kTempMark) + std::string(kTempLetters, 'X');
  const int fd = mkstemp(tmpl.data());
  if (fd < 0) return Fail(message, "Cannot write " + path + ": " + std::strerror(errno));
  const char* p = bytes.data();
  size_t left = bytes.size();
  int error = 0;  // the first failure's errno
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  // mkstemp makes the file readable by its owner only; it gets its mode before
  // it takes the target's name.
  if (error == 0 && ::fchmod(fd, mode) != 0) error = errno;
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && std::rename(tmpl.c_str(), path.c_str()) == 0) return true;
  const std::string reason = std::strerror(error != 0 ? error : errno);
  ::unlink(tmpl.c_str());
  return Fail(message, "Cannot write " + path + ": " + reason);
}

std::string WriteTargetOf(const std::string& path) { return ThroughLinks(path); }

bool GiveTargetMode(const std::string& temporary, const std::string& target) {
  struct stat old {};
  const mode_t mode = ::stat(target.c_str(), &old) == 0 ? (old.st_mode & 07777) : NewFileMode();
  return ::chmod(temporary.c_str(), mode) == 0;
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

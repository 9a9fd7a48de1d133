#include "core/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace {
bool Fail(std::string* message, const std::string& text) {
  if (message) *message = text;
  return false;
}
}  // namespace

bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string* message) {
  namespace fs = std::filesystem;
  const fs::path target(path);
  std::error_code ec;
  if (target.has_parent_path()) {
    fs::create_directories(target.parent_path(), ec);
    if (ec)
      return Fail(message, "Cannot create folder " + target.parent_path().string() + ": " + ec.message());
  }
  std::string tmpl = path + ".tmp-XXXXXX";
  const int fd = mkstemp(tmpl.data());
  if (fd < 0) return Fail(message, "Cannot write " + path + ": " + std::strerror(errno));
  const char* p = bytes.data();
  size_t left = bytes.size();
  bool ok = true;
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  const int savedErrno = errno;
  if (ok && ::fsync(fd) != 0) ok = false;
  if (::close(fd) != 0) ok = false;
  if (ok) {
    // mkstemp creates the file readable by the owner only; give it the usual mode.
    ::chmod(tmpl.c_str(), 0644);
    if (std::rename(tmpl.c_str(), path.c_str()) == 0) return true;
  }
  const std::string reason = std::strerror(ok ? errno : savedErrno);
  ::unlink(tmpl.c_str());
  return Fail(message, "Cannot write " + path + ": " + reason);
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

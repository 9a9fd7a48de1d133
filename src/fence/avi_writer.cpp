#include "fence/avi_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "core/atomic_file.h"

namespace {
constexpr std::uint32_t kHasIndex = 0x10;  // AVIF_HASINDEX
constexpr std::uint32_t kKeyFrame = 0x10;  // AVIIF_KEYFRAME
// The sizes and offsets in an AVI file are 32-bit numbers.
constexpr std::uint64_t kLargestFile = std::numeric_limits<std::uint32_t>::max();

// The header is made in memory and written at once.
struct Bytes {
  std::string b;
  void Put32(std::uint32_t v) {
    const char c[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
    b.append(c, 4);
  }
  void Put16(std::uint16_t v) {
    const char c[2] = {static_cast<char>(v), static_cast<char>(v >> 8)};
    b.append(c, 2);
  }
  void PutTag(const char* tag) { b.append(tag, 4); }
  std::uint64_t tellp() const { return b.size(); }
};
}  // namespace

AviWriter::~AviWriter() { Close(); }

void AviWriter::Fail(const std::string& what, int error) {
  if (failed_) return;  // the first failure is the reason
  failed_ = true;
  error_ = what + " " + target_;
  if (error != 0) error_ += ": " + std::string(std::strerror(error));
}

bool AviWriter::Write(std::string_view bytes) {
  if (failed_) return false;
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that takes nothing without an error is a full disk as well.
      Fail("Cannot write the film", n < 0 ? errno : ENOSPC);
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
    size_ += static_cast<std::uint64_t>(n);
  }
  return true;
}

bool AviWriter::Patch32(std::uint64_t at, std::uint32_t v) {
  if (failed_) return false;
  const char b[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                     static_cast<char>(v >> 24)};
  ssize_t n;
  do n = ::pwrite(fd_, b, 4, static_cast<off_t>(at));
  while (n < 0 && errno == EINTR);
  if (n != 4) {
    Fail("Cannot write the film", n < 0 ? errno : ENOSPC);
    return false;
  }
  return true;
}

bool AviWriter::Open(const std::string& path, int width, int height, int frameMicroseconds,
                     std::string& message) {
  Abandon();
  error_.clear();
  failed_ = false;
  width_ = EvenFrameSide(width);
  height_ = EvenFrameSide(height);
  if (width_ <= 0 || height_ <= 0 || frameMicroseconds <= 0) {
    message = error_ = "The film needs a picture of at least 2 x 2 pixels and a positive frame time";
    return false;
  }
  // The film is made under a temporary name in its own folder (a rename
  // within a folder cannot fail half-way); a link named by path stays a
  // link to the film.
  target_ = WriteTargetOf(path);
  std::string pattern = target_ + ".tmp-XXXXXX";
  fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd_ < 0) {
    Fail("Cannot create the film", errno);
    message = error_;
    return false;
  }
  temporary_ = pattern;
  size_ = 0;
  index_.clear();
  maxFrame_ = 0;
  Bytes head;
  const std::uint32_t w = static_cast<std::uint32_t>(width_), h = static_cast<std::uint32_t>(height_);
  head.PutTag("RIFF");
  riffSize_ = head.tellp();
  head.Put32(0);
  head.PutTag("AVI ");
  head.PutTag("LIST");
  head.Put32(4 + 8 + 56 + 8 + 4 + 8 + 56 + 8 + 40);
  head.PutTag("hdrl");
  head.PutTag("avih");
  head.Put32(56);
  head.Put32(static_cast<std::uint32_t>(frameMicroseconds));
  head.Put32(0);  // max bytes per second: unknown
  head.Put32(0);
  head.Put32(kHasIndex);
  totalFrames_ = head.tellp();
  head.Put32(0);
  head.Put32(0);
  head.Put32(1);  // streams
  avihBuffer_ = head.tellp();
  head.Put32(0);
  head.Put32(w);
  head.Put32(h);
  for (int i = 0; i < 4; ++i) head.Put32(0);
  head.PutTag("LIST");
  head.Put32(4 + 8 + 56 + 8 + 40);
  head.PutTag("strl");
  head.PutTag("strh");
  head.Put32(56);
  head.PutTag("vids");
  head.PutTag("MJPG");
  head.Put32(0);  // flags
  head.Put16(0);  // priority
  head.Put16(0);  // language
  head.Put32(0);  // initial frames
  // Rate / scale frames per second: one frame per frameMicroseconds.
  head.Put32(static_cast<std::uint32_t>(frameMicroseconds));
  head.Put32(1000000);
  head.Put32(0);  // start
  streamLength_ = head.tellp();
  head.Put32(0);
  strhBuffer_ = head.tellp();
  head.Put32(0);
  head.Put32(0xFFFFFFFFu);  // default quality
  head.Put32(0);            // sample size: frames vary
  head.Put16(0);
  head.Put16(0);
  head.Put16(static_cast<std::uint16_t>(w));
  head.Put16(static_cast<std::uint16_t>(h));
  head.PutTag("strf");
  head.Put32(40);
  head.Put32(40);
  head.Put32(w);
  head.Put32(h);
  head.Put16(1);
  head.Put16(24);
  head.PutTag("MJPG");
  head.Put32(w * h * 3);
  head.Put32(0);
  head.Put32(0);
  head.Put32(0);
  head.Put32(0);
  head.PutTag("LIST");
  moviSize_ = head.tellp();
  head.Put32(0);
  moviStart_ = head.tellp();
  head.PutTag("movi");
  if (!Write(head.b)) {
    message = error_;
    Abandon();
    return false;
  }
  return true;
}

bool AviWriter::AddFrame(std::string_view jpeg) {
  if (fd_ < 0 || failed_ || jpeg.empty()) return false;
  const std::uint64_t padded = jpeg.size() + jpeg.size() % 2;
  // Room for this frame, the index with its entry, and no more than the
  // 32-bit sizes of the format can tell.
  if (size_ + 8 + padded + 8 + 16 * (index_.size() + 1) > kLargestFile) {
    Fail("The film has reached the largest size of an AVI file:", 0);
    return false;
  }
  const std::uint32_t size = static_cast<std::uint32_t>(jpeg.size());
  Bytes chunk;
  chunk.PutTag("00dc");
  chunk.Put32(size);
  const std::uint64_t at = size_;
  if (!Write(chunk.b) || !Write(jpeg) || (size % 2 && !Write(std::string_view("\0", 1)))) return false;
  index_.push_back({static_cast<std::uint32_t>(at - moviStart_), size});
  if (size > maxFrame_) maxFrame_ = size;
  return true;
}

bool AviWriter::Close() {
  if (fd_ < 0) return false;
  if (!failed_) {
    const std::uint64_t moviEnd = size_;
    Bytes idx;
    idx.PutTag("idx1");
    idx.Put32(static_cast<std::uint32_t>(index_.size() * 16));
    for (const IndexEntry& e : index_) {
      idx.PutTag("00dc");
      idx.Put32(kKeyFrame);
      idx.Put32(e.Offset);
      idx.Put32(e.Size);
    }
    if (Write(idx.b)) {
      const std::uint64_t end = size_;
      const std::uint32_t frames = static_cast<std::uint32_t>(index_.size());
      (void)(Patch32(riffSize_, static_cast<std::uint32_t>(end - 8)) &&
             Patch32(moviSize_, static_cast<std::uint32_t>(moviEnd - moviStart_)) &&
             Patch32(totalFrames_, frames) && Patch32(streamLength_, frames) &&
             Patch32(avihBuffer_, maxFrame_ + 8) && Patch32(strhBuffer_, maxFrame_ + 8));
    }
    // On the disk before it takes the old film's place: a power cut must not
    // leave an empty film under the name.
    if (!failed_ && ::fsync(fd_) != 0) Fail("Cannot write the film", errno);
  }
  if (::close(fd_) != 0 && !failed_) Fail("Cannot write the film", errno);
  fd_ = -1;
  if (!failed_ && !GiveTargetMode(temporary_, target_)) Fail("Cannot give the film the mode of", errno);
  if (!failed_ && ::rename(temporary_.c_str(), target_.c_str()) != 0)
    Fail("Cannot put the film in place of", errno);
  if (failed_) {
    ::unlink(temporary_.c_str());
    temporary_.clear();
    return false;
  }
  temporary_.clear();
  return true;
}

void AviWriter::Abandon() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
}

#include "fence/avi_writer.h"

namespace {
constexpr std::uint32_t kHasIndex = 0x10;  // AVIF_HASINDEX
constexpr std::uint32_t kKeyFrame = 0x10;  // AVIIF_KEYFRAME
}  // namespace

AviWriter::~AviWriter() { Close(); }

void AviWriter::Put32(std::uint32_t v) {
  const char b[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                     static_cast<char>(v >> 24)};
  out_.write(b, 4);
}

void AviWriter::Put16(std::uint16_t v) {
  const char b[2] = {static_cast<char>(v), static_cast<char>(v >> 8)};
  out_.write(b, 2);
}

void AviWriter::PutTag(const char* tag) { out_.write(tag, 4); }

void AviWriter::Patch32(std::streamoff at, std::uint32_t v) {
  const std::streamoff here = out_.tellp();
  out_.seekp(at);
  Put32(v);
  out_.seekp(here);
}

bool AviWriter::Open(const std::string& path, int width, int height, int frameMicroseconds, std::string& message) {
  Close();
  width_ = EvenFrameSide(width);
  height_ = EvenFrameSide(height);
  if (width_ <= 0 || height_ <= 0 || frameMicroseconds <= 0) {
    message = "The film needs a picture of at least 2 x 2 pixels and a positive frame time";
    return false;
  }
  out_.open(path, std::ios::binary | std::ios::trunc);
  if (!out_) {
    message = "Cannot create the file " + path;
    return false;
  }
  index_.clear();
  maxFrame_ = 0;
  const std::uint32_t w = static_cast<std::uint32_t>(width_), h = static_cast<std::uint32_t>(height_);
  PutTag("RIFF");
  riffSize_ = out_.tellp();
  Put32(0);
  PutTag("AVI ");
  PutTag("LIST");
  Put32(4 + 8 + 56 + 8 + 4 + 8 + 56 + 8 + 40);
  PutTag("hdrl");
  PutTag("avih");
  Put32(56);
  Put32(static_cast<std::uint32_t>(frameMicroseconds));
  Put32(0);  // max bytes per second: unknown
  Put32(0);
  Put32(kHasIndex);
  totalFrames_ = out_.tellp();
  Put32(0);
  Put32(0);
  Put32(1);  // streams
  avihBuffer_ = out_.tellp();
  Put32(0);
  Put32(w);
  Put32(h);
  for (int i = 0; i < 4; ++i) Put32(0);
  PutTag("LIST");
  Put32(4 + 8 + 56 + 8 + 40);
  PutTag("strl");
  PutTag("strh");
  Put32(56);
  PutTag("vids");
  PutTag("MJPG");
  Put32(0);  // flags
  Put16(0);  // priority
  Put16(0);  // language
  Put32(0);  // initial frames
  // Rate / scale frames per second: one frame per frameMicroseconds.
  Put32(static_cast<std::uint32_t>(frameMicroseconds));
  Put32(1000000);
  Put32(0);  // start
  streamLength_ = out_.tellp();
  Put32(0);
  strhBuffer_ = out_.tellp();
  Put32(0);
  Put32(0xFFFFFFFFu);  // default quality
  Put32(0);            // sample size: frames vary
  Put16(0);
  Put16(0);
  Put16(static_cast<std::uint16_t>(w));
  Put16(static_cast<std::uint16_t>(h));
  PutTag("strf");
  Put32(40);
  Put32(40);
  Put32(w);
  Put32(h);
  Put16(1);
  Put16(24);
  PutTag("MJPG");
  Put32(w * h * 3);
  Put32(0);
  Put32(0);
  Put32(0);
  Put32(0);
  PutTag("LIST");
  moviSize_ = out_.tellp();
  Put32(0);
  moviStart_ = out_.tellp();
  PutTag("movi");
  if (!out_) {
    message = "Cannot write the file " + path;
    out_.close();
    return false;
  }
  return true;
}

bool AviWriter::AddFrame(std::string_view jpeg) {
  if (!out_.is_open() || jpeg.empty()) return false;
  const std::uint32_t size = static_cast<std::uint32_t>(jpeg.size());
  index_.push_back({static_cast<std::uint32_t>(out_.tellp() - moviStart_), size});
  PutTag("00dc");
  Put32(size);
  out_.write(jpeg.data(), static_cast<std::streamsize>(jpeg.size()));
  if (size % 2) out_.put('\0');  // chunks are padded to even lengths
  if (size > maxFrame_) maxFrame_ = size;
  return static_cast<bool>(out_);
}

bool AviWriter::Close() {
  if (!out_.is_open()) return false;
  const std::streamoff moviEnd = out_.tellp();
  PutTag("idx1");
  Put32(static_cast<std::uint32_t>(index_.size() * 16));
  for (const IndexEntry& e : index_) {
    PutTag("00dc");
    Put32(kKeyFrame);
    Put32(e.Offset);
    Put32(e.Size);
  }
  const std::streamoff end = out_.tellp();
  Patch32(riffSize_, static_cast<std::uint32_t>(end - 8));
  Patch32(moviSize_, static_cast<std::uint32_t>(moviEnd - moviStart_));
  Patch32(totalFrames_, static_cast<std::uint32_t>(index_.size()));
  Patch32(streamLength_, static_cast<std::uint32_t>(index_.size()));
  Patch32(avihBuffer_, maxFrame_ + 8);
  Patch32(strhBuffer_, maxFrame_ + 8);
  const bool ok = static_cast<bool>(out_);
  out_.close();
  return ok;
}

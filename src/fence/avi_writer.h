#pragma once
// A small AVI writer for screen films: one video stream of Motion-JPEG
// frames (each frame a complete JPEG picture, encoded by the caller), with a
// frame index so that players can seek. The file is written as the frames
// come and completed by Close(). Qt-free.

#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

class AviWriter {
 public:
  AviWriter() = default;
  AviWriter(const AviWriter&) = delete;
  AviWriter& operator=(const AviWriter&) = delete;
  ~AviWriter();

  // Starts a film of width x height pixels (both made even: many decoders
  // refuse odd sizes) showing one frame every frameMicroseconds.
  bool Open(const std::string& path, int width, int height, int frameMicroseconds, std::string& message);
  // Appends one JPEG picture as the next frame.
  bool AddFrame(std::string_view jpeg);
  // Writes the index and the sizes; the file is a complete film afterwards.
  bool Close();

  bool IsOpen() const { return out_.is_open(); }
  int Width() const { return width_; }
  int Height() const { return height_; }
  int FrameCount() const { return static_cast<int>(index_.size()); }

 private:
  struct IndexEntry {
    std::uint32_t Offset;
    std::uint32_t Size;
  };
  void Put32(std::uint32_t v);
  void Put16(std::uint16_t v);
  void PutTag(const char* tag);
  void Patch32(std::streamoff at, std::uint32_t v);

  std::ofstream out_;
  int width_ = 0, height_ = 0;
  std::uint32_t maxFrame_ = 0;
  std::streamoff riffSize_ = 0, totalFrames_ = 0, streamLength_ = 0, moviSize_ = 0, moviStart_ = 0;
  std::streamoff avihBuffer_ = 0, strhBuffer_ = 0;
  std::vector<IndexEntry> index_;
};

// Even size of a grabbed rectangle: each side rounded down to an even number.
inline int EvenFrameSide(int side) { return side > 0 ? side - side % 2 : 0; }

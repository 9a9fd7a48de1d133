#pragma once
// A small AVI writer for screen films: one video stream of Motion-JPEG
// frames (each frame a complete JPEG picture, encoded by the caller), with a
// frame index so that players can seek. The frames go into a temporary file
// beside the film's name as they come; Close() writes the index and the
// sizes and only then puts the film in place of the one before, so a film
// cut short (a full disk, a stopped program) never replaces a good one and
// never leaves a broken file under the film's name. Qt-free.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class AviWriter {
 public:
  AviWriter() = default;
  AviWriter(const AviWriter&) = delete;
  AviWriter& operator=(const AviWriter&) = delete;
  // An open film is completed (as Close()).
  ~AviWriter();

  // Starts a film of width x height pixels (both made even: many decoders
  // refuse odd sizes) showing one frame every frameMicroseconds. The file
  // under path stays as it is until Close().
  bool Open(const std::string& path, int width, int height, int frameMicroseconds, std::string& message);
  // Appends one JPEG picture as the next frame. False when it could not be
  // written (Error() says why); the film is unusable then, and Close() only
  // removes it.
  bool AddFrame(std::string_view jpeg);
  // Writes the index and the sizes and renames the complete film over the
  // path given to Open. False (Error() says why) when any write failed: the
  // unfinished film is removed and the file before stays.
  bool Close();
  // Removes the unfinished film; the file before stays.
  void Abandon();

  bool IsOpen() const { return fd_ >= 0; }
  // Why the last Open, AddFrame or Close failed.
  const std::string& Error() const { return error_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  int FrameCount() const { return static_cast<int>(index_.size()); }

 private:
  struct IndexEntry {
    std::uint32_t Offset;
    std::uint32_t Size;
  };
  bool Write(std::string_view bytes);
  bool Patch32(std::uint64_t at, std::uint32_t v);
  void Fail(const std::string& what, int error);

  int fd_ = -1;
  std::string target_, temporary_, error_;
  bool failed_ = false;
  std::uint64_t size_ = 0;  // bytes written so far
  int width_ = 0, height_ = 0;
  std::uint32_t maxFrame_ = 0;
  std::uint64_t riffSize_ = 0, totalFrames_ = 0, streamLength_ = 0, moviSize_ = 0, moviStart_ = 0;
  std::uint64_t avihBuffer_ = 0, strhBuffer_ = 0;
  std::vector<IndexEntry> index_;
};

// Even size of a grabbed rectangle: each side rounded down to an even number.
inline int EvenFrameSide(int side) { return side > 0 ? side - side % 2 : 0; }

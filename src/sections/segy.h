#pragma once
// SEG-Y sections read as grey-scale background pictures of the model
// section: the traces are averaged down to at most 200 traces of 400
// samples, scaled between their 2 % and 98 % values and spread over a bitmap
// of about 200 pixels between data points along each axis. Every count and
// size read from the file is checked against the file before anything is
// allocated; a damaged file is refused with a message. Qt-free.

#include <cstdint>
#include <string>
#include <vector>

#include "core/arrays.h"

// Reverses the four bytes of a word.
std::uint32_t ByteSwap32(std::uint32_t word);
// An IBM hexadecimal single to the bits of an IEEE single (fraction
// truncated); values below the IEEE range give 0, above it the largest single.
std::uint32_t IbmToIeee(std::uint32_t word);
// A 4-byte sample: optionally swapped, then optionally converted from IBM.
float SegyReadFloat(std::uint32_t word, bool swap, bool ibm);
std::uint32_t SegySwap32(std::uint32_t word, bool swap);
std::uint16_t SegySwap16(std::uint16_t word, bool swap);

// The traces of a file's bytes (at most 32000), every trace as long as the
// first. False with a message for a file too short for its headers, a sample
// format other than 1, 2, 3 or 5, a trace that runs past the end of the file,
// traces of unequal length, or fewer than two traces or two samples.
bool ReadSegyTraces(const std::string& bytes, ararofdoubleM& traces, std::string* message = nullptr);

// A grey picture: Width x Height bytes, row by row, traces along x and
// samples downwards.
struct SegyPicture {
  int Width = 0, Height = 0;
  std::vector<std::uint8_t> Grey;
};

// The averaged, scaled and spread picture of the traces.
SegyPicture SegyTracesToPicture(const ararofdoubleM& traces);
// The picture of a SEG-Y file; false with a message when it cannot be read.
bool LoadSegyPicture(const std::string& fileName, SegyPicture& picture, std::string* message = nullptr);

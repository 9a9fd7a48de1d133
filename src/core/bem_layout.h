#pragma once

#include <string>

#include "core/arrays.h"

// The binary layout of a ".bem" decay file (one vertical-field decay of a
// loop instrument, little-endian like the machines that read it): a 64-byte
// header, then the samples of two overlapping channels as 4-byte floats.
// The import and the corrector read it alike and differ only in what they
// make of the numbers.

constexpr size_t kBemHeaderBytes = 64;

struct BemHeader {
  int RangeExponent = 0;  // the reading range is 10^(RangeExponent - 1)
  int TimeBaseMs = 0;     // the pulse length
  int HalfCount = 0;      // samples per channel
  double Current = 0;
  double X = 0, Y = 0;
  double TxArea = 0, RxArea = 0;
  double Divisor1 = 1, Divisor2 = 1;  // the two gains, whole numbers in [1, 8]
};

// False when the bytes are shorter than the header.
bool ReadBemHeader(const std::string& bytes, BemHeader& header);

// The raw sample at index (0 = the first after the header); the caller keeps
// index within the bytes.
double BemSample(const std::string& bytes, size_t index);
// How many whole samples the bytes hold after the header.
size_t BemSampleCount(const std::string& bytes);

// Where the second channel repeats the first: the start S of the second half
// and the index I from which they agree best (mean relative difference over
// three samples at most 0.5); Join false when they nowhere agree. Shift is
// the mean offset of the second channel over the first there. Samples that
// are missing or not finite neither take part nor move.
struct BemSplice {
  bool Join = false;
  int Start = 0, Index = 0;
  double Shift = 0;
};
BemSplice FindBemSplice(const arofdoubleM& samples);
// Lifts the first channel's samples [0, (n-1)/2] by the splice's shift.
void ApplyBemSplice(const BemSplice& splice, arofdoubleM& samples);

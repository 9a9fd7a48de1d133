#pragma once

#include "core/arrays.h"

// The gate centre times of the ".gx7" decay files in microseconds, one row a
// time base: seven rows of the 20-gate layout and five of the 30-gate one.
// The import and the corrector both read these files; each turns the
// microseconds into seconds itself.
void Gx7GateTimesUs(ararofdoubleM& Table20, ararofdoubleM& Table30);

// A time base of the instrument, chosen by the record's letter (compared
// case-sensitively): its rows in the 20-gate and the 30-gate tables (Row30 < 0:
// the 20-gate row Row20 in both layouts) and its repetition rates (Hz) where
// the mains are 50 Hz and 60 Hz.
struct Gx7TimeBase {
  const char* Letters;
  int Row20, Row30;
  double Rate50, Rate60;
};
// Null for a letter that names no time base.
const Gx7TimeBase* FindGx7TimeBase(char Letter);

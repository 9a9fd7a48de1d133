#pragma once

#include "core/arrays.h"

// The gate centre times of the ".gx7" decay files in microseconds, one row a
// time base: seven rows of the 20-gate layout and five of the 30-gate one.
// The import and the corrector both read these files; each turns the
// microseconds into seconds itself.
void Gx7GateTimesUs(ararofdoubleM& Table20, ararofdoubleM& Table30);

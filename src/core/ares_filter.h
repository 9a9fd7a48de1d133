#pragma once

#include <vector>

#include "core/arrays.h"

// Half-space look-up tables for the "true apparent resistivity" transform, one
// entry per distinct acquisition set-up. A station selects its entry with
// StationData.AppResFilter = 1000 + entry index. Only Resistivities and
// Responses are stored in the project file; LnGrid, Tables and Scales are
// derived from them by PrepareAppResFilterTables.
using ararararofdoubleM = std::vector<arararofdoubleM>;

struct aresfilter {
  // The 50 resistivities of the table (Ohm m), 0.01 to 1e5, evenly spaced in ln.
  arofdoubleM Resistivities;
  // 246 values of ln(resistivity): each interval of ln(Resistivities) cut into
  // 5 equal steps, plus the last value.
  arofdoubleM LnGrid;
  // [entry][resistivity index][receiver][channel]: calculated curve of the
  // half-space with that resistivity (time domain: signal, frequency domain:
  // modulus).
  ararararofdoubleM Responses;
  // [entry][receiver][channel][LnGrid index]: SignedLog of the response with
  // the channel's scale, interpolated onto LnGrid.
  ararararofdoubleM Tables;
  // [entry][receiver][channel]: the scale of that channel's SignedLog.
  std::vector<ararofdoubleM> Scales;
};

extern aresfilter AresFilter;

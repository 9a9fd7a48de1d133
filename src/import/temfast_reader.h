#pragma once

#include <string>

#include "core/acquisition.h"
#include "import/import_reader.h"

struct po;

// Text exports of the TEM-FAST48 instrument: soundings with a square
// transmitter loop and a square receiver loop centred on it, the time range
// and mains frequency of the instrument and a table of channel times (us),
// signals and errors (V/A).

// Reads every file of the request (files without "fast" on their first line
// are passed over) into the stations of P, replacing them; the survey lines
// are emptied. True when at least one station was read.
bool ImportTemFast(const ImportRequest& Request, po& P, std::string& Message);

// The width (s) of the instrument's gate whose centre lies within 1 % of Time;
// 0 when no gate does.
double TemFastGateWidth(double Time);

// The sweep of time range R (1..9) with front and back ramps Ramp (s) at mains
// frequency Mains (Hz): a unipolar finite pulse whose pause and period follow
// the instrument's tables. Any other R gives the reset import waveform.
timerecord TemFastSweep(int R, double Ramp, int Mains);

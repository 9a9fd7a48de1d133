#pragma once

#include <string>
#include <string_view>

#include "core/arrays.h"
#include "import/import_reader.h"

struct po;

// Column text files of the SkyTEM airborne system: one row per sounding
// under a header row naming the columns, with position, altitude and the
// gate values of the low and high transmitter moments. The system's loop,
// gate times and current waveforms are built in.

// Reads the file of the request into the stations of P (replacing them).
// True when at least one row became a station.
bool ImportSkyTem(const ImportRequest& Request, po& P, std::string& Message);

// One value per blank- or tab-separated token, MissingValue for a token that
// is no number, so that values keep their column positions.
arofdoubleM ParseNumberTokens(std::string_view Line);
// Text with every character other than a digit or '.' made a blank.
std::string KeepNumberCharacters(std::string_view Text);

// The built-in gate table: channel count, centre and width (s) and moment
// (1 low, 2 high) of channel k.
constexpr int SkyTemChannels = 45;
double SkyTemGateTime(int Channel);
double SkyTemGateWidth(int Channel);
int SkyTemGateMoment(int Channel);

#pragma once

#include <string>

#include "import/import_reader.h"

struct po;

// Readers of frequency-domain soundings (two-coil instruments and frequency
// sounding programs' exports). Each replaces the stations of P and switches
// the project to the frequency domain when it read at least one station.

// The XYZ layout of the IX1D program: header lines (one may give the coil
// separation), a column line with coordinates, elevation and an in-phase and
// a quadrature column per frequency, then one row per station.
bool ImportIx1dFrq(const ImportRequest& Request, po& P, std::string& Message);

// The frequency of an IX1D column name: the name itself when it is a number,
// else for a name holding "_q" or "_i" the name without '_', 'q', 'i', 'h'
// and 'z' ("110hz_i" gives 110); MissingValue otherwise.
double Ix1dFrequencyFromName(const std::string& Name);

// Nemfis soundings: every ".nempr" file of the request (one profile of two
// receivers at fixed offsets from a vertical dipole, several frequencies)
// and ".dat" coordinate files, whose records are paired with the stations
// in order. Asks the survey height and whether coordinates are latitudes
// and longitudes.
bool ImportNemfis(const ImportRequest& Request, po& P, std::string& Message);

// The data export of an airborne GEM-2A system: a header line naming the
// columns, then one row per reading with coordinates, terrain elevation, bird
// height and in-phase and quadrature values (ppm) of coplanar and coaxial
// coil pairs at several frequencies, the coils 6.5 m apart. Asks whether
// only the quadrature part is to be kept.
bool ImportGem2a(const ImportRequest& Request, po& P, std::string& Message);

// Conductivity-meter surveys in the IX1D XYZ layout for multi-spacing
// instruments: header lines with the coil spacings, the frequencies and the
// instrument height, a column line, then rows of north, east, elevation and
// apparent conductivities (mS/m) of vertical- and horizontal-dipole coil
// pairs, kept as quadrature readings.
bool ImportCmdXyz(const ImportRequest& Request, po& P, std::string& Message);

// The coil pair of a named conductivity column ("cond.(0.71m l)"): 4 for a
// horizontal-dipole pair ("l)"), 0 for a vertical one ("h)"), with the index
// of the header spacing within 5 % of the one named; -1 when the name is no
// such column or no spacing matches.
int ParseCmdColumnName(const std::string& Name, const arofdoubleM& Spacings, size_t& SpacingIndex);

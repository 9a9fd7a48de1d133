#pragma once

#include <string>

#include "import/import_reader.h"

struct po;

// More readers of frequency-domain soundings, on the conventions of
// frequency_conventions.h. Each replaces the stations of P and switches the
// project to the frequency domain when it read at least one station.

// The table export of a multi-frequency conductivity meter: a header line
// naming the columns (one holds "line"), comma-, blank- or tab-separated
// rows of in-phase and quadrature values in ppm (or apparent conductivity in
// mS/m) per frequency, a survey-line name and coordinates (projected, or
// latitude and longitude turned into UTM). The user picks the line, spacing,
// height, factor and phase handling in the "Settings" dialog.
bool ImportGem2Csv(const ImportRequest& Request, po& P, std::string& Message);

// A column name of that export: true for a name holding "q_", "i_" or "ms/m"
// with a frequency in its digits from the first '_' on; Kind 0 in-phase, 1
// quadrature, 2 apparent conductivity.
bool ParseGem2ColumnName(const std::string& Name, int& Kind, double& Freq);

// Frequency-domain data in the AMIRA text layout: key-value header lines
// (coil separations, component, frequencies), a column line with the
// coordinates, then one row per reading with an in-phase and a quadrature
// value in ppm per frequency. No dialog.
bool ImportAmiraFem(const ImportRequest& Request, po& P, std::string& Message);

// The AMIRA layout's time-domain data (amira_tem_reader.h) and frequency-
// domain data share one format: a file whose extension holds "fem" is read
// as frequency-domain data, any other as time-domain data.
bool ImportAmira(const ImportRequest& Request, po& P, std::string& Message);

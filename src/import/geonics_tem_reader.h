#pragma once

#include <string>

#include "core/arrays.h"
#include "import/import_reader.h"

struct po;

// Loop soundings of the Geonics instrument in ".tem" text files: header key
// lines and blocks of time and voltage rows, each block of more than four
// rows one station. Latitude and longitude become UTM coordinates.

// Reads every file of the request whose extension holds "tem"; adds to the
// stations when the request says so. True when stations result.
bool ImportGeonicsTem(const ImportRequest& Request, po& P, std::string& Message);

// The Geonics entry of the Open dialog: ".tem" text files through the reader
// above; false, with a message, for the other Geonics files.
bool ImportGeonics(const ImportRequest& Request, po& P, std::string& Message);

// Degrees from the numbers of a latitude or longitude line: with three or
// more, degrees, minutes and seconds under the sign of the degrees; else the
// first. MissingValue for none or 0.
double GeonicsDegrees(const arofdoubleM& Numbers);

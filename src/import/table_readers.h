#pragma once

#include <string>

#include "core/arrays.h"
#include "import/import_reader.h"

struct po;

// Readers of station tables: the Equator airborne database (rows of one
// flight averaged over a window the user chooses into stations of a fixed
// set-up) and the ORG station table with one decay file per station
// (converted into a field-data work file that the field-data reader reads).

bool ImportEquator(const ImportRequest& Request, po& P, std::string& Message);
bool ImportOrg(const ImportRequest& Request, po& P, std::string& Message);

// The mean of the values other than MissingValue; MissingValue when none is.
double MeanOfPresent(const arofdoubleM& Values);

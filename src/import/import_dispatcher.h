#pragma once

#include <string>

#include "core/arrays.h"
#include "import/import_reader.h"

struct po;

// The one entry through which field data and project files enter the
// program. FormatCode picks the reader (see ImportFormats); Files are the
// files chosen together in the Open dialog for the formats that read several
// (empty: FileName alone). The reader fills a copy of the project; only when
// it succeeds is the copy installed, given start models and first responses,
// and swapped in, so a failed read leaves the open project as it was. A
// failure shows "Error in data file" (a code without a reader fails silently).
// Returns true when the data were read and installed.
bool ImportDataFile(int FormatCode, const std::string& FileName, const arofstrM& Files = {});

// As above on any project state, with the request spelled out (tests, tools).
bool ImportDataFile(const ImportRequest& Request, po& P);

// True while ImportDataFile runs: the window lets its messages run while a
// large file is read, and must not close under it.
bool ProjectOpenUnderWay();

// The start-model settings derived from newly read data (time-domain or
// frequency-domain rule); nothing changes when no value qualifies.
void DeriveStartSettings(const po& P);

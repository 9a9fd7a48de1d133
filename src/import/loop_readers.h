#pragma once

#include <string>

#include "import/import_reader.h"

struct po;

// Readers of loop soundings written one block or one file per station by
// older instruments and interpretation programs: ERA ".tqq" files (several
// "#tqq" blocks in one file), Podbor files, Interpex TEM files and Emma TEM
// files (one station per file, several files per call, replacing the
// stations or added to them as the request says).

bool ImportEra(const ImportRequest& Request, po& P, std::string& Message);
bool ImportPodbor(const ImportRequest& Request, po& P, std::string& Message);
bool ImportInterpex(const ImportRequest& Request, po& P, std::string& Message);
bool ImportEmma(const ImportRequest& Request, po& P, std::string& Message);

#pragma once

#include <string>
#include <vector>

#include "import/import_reader.h"

struct po;

// The readers of outside instruments' and programs' files by format code:
// one entry per code of the dispatcher's format table.
struct InstrumentReader {
  int Code;
  bool (*Read)(const ImportRequest& Request, po& Target, std::string& Message);
};
const std::vector<InstrumentReader>& InstrumentReaders();

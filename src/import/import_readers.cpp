#include <map>

#include "import/import_reader.h"
#include "import/instrument_readers.h"
#include "import/native_layouts.h"

namespace {

std::map<int, ImportReader> DefaultReaders() {
  std::map<int, ImportReader> r;
  const ImportReader tdf = [](const ImportRequest& q, po& p, std::string& m) {
    return OpenTdfFile(q.FileName, p, q.Files, &m);
  };
  r[0] = tdf;
  r[33] = tdf;  // the dispatcher hands over the converted work file
  r[1] = [](const ImportRequest& q, po& p, std::string& m) {
    return ReadProjectOrModelFile(q.FileName, p, false, &m);
  };
  r[2] = [](const ImportRequest& q, po& p, std::string& m) {
    return ReadProjectOrModelFile(q.FileName, p, true, &m);
  };
  // Instrument formats, one entry per format code.
  for (const InstrumentReader& e : InstrumentReaders()) r[e.Code] = e.Read;
  return r;
}

std::map<int, ImportReader>& Readers() {
  static std::map<int, ImportReader> readers = DefaultReaders();
  return readers;
}

}  // namespace

ImportReader FindImportReader(int FormatCode) {
  const auto it = Readers().find(FormatCode);
  return it == Readers().end() ? ImportReader{} : it->second;
}

void RegisterImportReader(int FormatCode, ImportReader Reader) {
  if (Reader)
    Readers()[FormatCode] = std::move(Reader);
  else
    Readers().erase(FormatCode);
}

void ResetImportReaders() { Readers() = DefaultReaders(); }

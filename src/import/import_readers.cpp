#include <map>

#include "import/import_formats.h"
#include "import/import_reader.h"
#include "import/reader_kit.h"

namespace {

std::map<int, ImportReader> DefaultReaders() {
  std::map<int, ImportReader> r;
  // Every reader runs under its format's rule for a last line without a
  // line break, its refusals as a false result and what it left out told.
  for (const ImportFormat& f : ImportFormats) {
    const ImportReaderFunction read = f.Read;
    const CutRule rule = f.Cut();
    r[f.Code] = [read, rule](const ImportRequest& q, po& p, std::string& m) {
      const CutRuleScope scope(rule);
      return RunReader(q, m, [&] { return read(q, p, m); });
    };
  }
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

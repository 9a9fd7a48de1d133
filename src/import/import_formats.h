#pragma once

#include <string>
#include <vector>

#include "import/import_reader.h"
#include "import/reader_kit.h"

struct po;

// Every format the Open command reads, one registration row each: its code,
// what it reads, its entry in the Open dialog's filter list, its reader and
// the flags through which the dispatcher treats it. A new reader is one row
// of ImportFormats (import_formats.cpp); nothing else counts formats.

enum ImportFlag : unsigned {
  TakesFileList = 1u << 0,     // gets the dialog's whole file list, not only the chosen file
  AsksToAdd = 1u << 1,         // asks "Add data in existing project" when the project has stations
  KeepsLines = 1u << 2,        // the survey lines are left to the reader (not emptied before it runs)
  SharesStations = 1u << 3,    // reads into new station arrays: its working copy shares the open ones
  ProjectFile = 1u << 4,       // a project or model file: taken as stored, not installed as new data
  AddsModels = 1u << 5,        // a model file: the first station's response is computed after it
  ReadsR2Conversion = 1u << 6, // runs on the field-data file the R2 conversion writes
  ClearsCacheFirst = 1u << 7,  // the forward-model cache is cleared before it runs, not after
  PickedByFilter = 1u << 8,    // its filter picks it whatever the chosen file's extension
  FilterFallback = 1u << 9,    // its filter picks it for files no extension rule of ours takes
  CommaRows = 1u << 10,        // commas and semicolons separate the words of its rows
  JudgesOwnEnd = 1u << 11,     // judges itself a last line without a line break (see CutRule)
  NameLedRows = 1u << 12,      // its rows may start with a name ("st1.dat 100 200 ...")
  HeaderNamesColumns = 1u << 13,  // a line above its rows names each of their columns
};

using ImportReaderFunction = bool (*)(const ImportRequest& Request, po& Target, std::string& Message);

struct ImportFormat {
  int Code;
  const char* Name;         // what is read
  const char* Filter;       // the Open dialog's description; nullptr: no filter of its own
  const char* Mask;         // the filter's patterns separated by ';'
  const char* Extension;    // files of this extension (".tem") run it under any filter that
                            // picks no reader of that extension itself; nullptr: none
  ImportReaderFunction Read;
  unsigned Flags;
  size_t RowWords = 0;      // the words a row of its tables needs (0: as the row above)
  bool Has(ImportFlag F) const { return (Flags & F) != 0; }
  // How its files' last lines without a line break are judged.
  CutRule Cut() const;
};
// Every code that reads something, in the order of the Open dialog's filters
// (rows without a filter of their own in between).
extern const std::vector<ImportFormat> ImportFormats;
// The entry of a code; nullptr for a code that reads nothing.
const ImportFormat* FindImportFormat(int Code);

// One entry of the Open dialog's filter list (index 1 is the first).
struct OpenDialogFilter {
  const char* Description;
  const char* Mask;  // patterns separated by ';'
};
// The rows with a filter, in their order.
extern const std::vector<OpenDialogFilter> OpenDialogFilters;
// "description|mask|description|mask|..." in filter order.
std::string OpenDialogFilterText();

// One import the Open command runs: the code and whether the dialog's whole
// file list goes with it (else the chosen file alone).
struct OpenImport {
  int Code;
  bool WithFileList;
  friend bool operator==(const OpenImport&, const OpenImport&) = default;
};
// The imports for a chosen file under a filter index (1-based), in the order
// they run. Two can apply (a ".tem" file under "Podbor data files" runs code 3,
// then code 5); none for a file no rule knows.
std::vector<OpenImport> OpenImportsFor(int FilterIndex, const std::string& FileName);

// The format a file's first lines show, for the instruments' layouts that
// tell themselves apart (a TEM-FAST48 export's title line, an AMIRA header
// with its "ch1 ch2" column line, an Equator "dbz[" column line, a SkyTEM
// column line with its height and gate columns); nullptr when none shows.
const ImportFormat* GuessImportFormat(const std::string& FileName);
// What a refused file's message adds: when the file looks like another
// format of the Open dialog than the code that ran, the advice to choose
// that type in the dialog's file type list; else nothing.
std::string FileTypeAdvice(const std::string& FileName, int CodeRun);
// The message for a file that no reader of the chosen filter takes.
std::string NoReaderForFileText(const std::string& FileName, int FilterIndex);

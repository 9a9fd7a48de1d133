#pragma once

#include <array>
#include <string>
#include <vector>

// The format codes of the import dispatcher and the open dialog's filter list
// that chooses among them. The main window builds its Open dialog from this
// table and turns the chosen filter and file into the codes to import.

struct ImportFormat {
  int Code;
  const char* Name;  // what is read
  bool MultiFile;    // the reader takes every chosen file and may add to the project
  bool KeepsLines;   // the survey lines are left to the reader (not emptied before it runs)
};
// Every code that reads something, in code order.
extern const std::array<ImportFormat, 22> ImportFormats;
// The entry of a code; nullptr for a code that reads nothing.
const ImportFormat* FindImportFormat(int Code);

// One entry of the Open dialog's filter list (index 1 is the first).
struct OpenDialogFilter {
  const char* Description;
  const char* Mask;  // patterns separated by ';'
};
extern const std::array<OpenDialogFilter, 19> OpenDialogFilters;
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

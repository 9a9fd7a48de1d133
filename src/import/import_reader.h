#pragma once

#include <functional>
#include <string>

#include "core/arrays.h"
#include "core/prompt.h"

struct po;

// One read handed to a reader. Readers take exactly the files named here; the
// open dialog's selection is never consulted behind their back.
struct ImportRequest {
  int FormatCode = 0;
  std::string FileName;    // the file the dispatcher was called with
  arofstrM Files;          // every file of the call (at least FileName)
  std::string TempFolder;  // where a reader may write its work files
  Prompt* Ask = nullptr;   // questions and messages during the read
  bool Replace = true;     // multi-file readers: true replaces the stations, false adds
  Prompt& Prompter() const { return Ask ? *Ask : CurrentPrompt(); }
};

// A reader fills Target, a fresh copy of the project made by the dispatcher,
// and returns true when it read at least one station. On false the dispatcher
// throws Target away, so a reader never needs to undo a half-done read.
// Message may carry what went wrong: either a whole text that begins with
// "Error in data file" (shown as it is) or a short detail, which the user sees
// after "Error in data file" and the file's name.
// The Message of a reader whose own question or settings window the user
// cancelled: the dispatcher says nothing then, as the user chose to stop.
inline const std::string ReaderCancelledText = "cancelled";

using ImportReader = std::function<bool(const ImportRequest& Request, po& Target, std::string& Message)>;

// The reader of a format code; an empty function when the code reads nothing.
ImportReader FindImportReader(int FormatCode);
// Installs (or, with an empty function, removes) the reader of a code. The
// program's own layouts are installed from the start; instrument readers and
// tests add theirs.
void RegisterImportReader(int FormatCode, ImportReader Reader);
// Back to the readers installed at start.
void ResetImportReaders();

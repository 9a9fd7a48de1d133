#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/arrays.h"
#include "core/file_names.h"
#include "core/line_cursor.h"
#include "core/station_data.h"
#include "import/import_reader.h"

struct po;

// The working steps the instrument readers share beyond the matching helpers:
// starting a read that replaces or adds stations, growing a station's rows
// as channels appear, completing every station to the final channel grid,
// and the guards that keep a damaged or hostile file from asking for more
// memory than its size can justify.

// Runs a reader's body; a refusal becomes a false result with its reason in
// Message, so that no reader lets one escape.
template <class Body>
bool RefusalsAsFalse(std::string& Message, Body&& body) {
  try {
    return body();
  } catch (const RefusedFile& e) {
    Message = e.what();
    return false;
  }
}

// What a read left out of its files (a line cut off by a file's end, a
// sounding cut short), one text each naming the file and the line or
// sounding. Collected while a reader runs under RunReader and shown to the
// user once: as a message after a read that found data, or after the
// refusal's reason when nothing was left. Outside RunReader it is dropped.
void NoteLeftOut(std::string Text);

// The notes of the read in progress; the outermost scope owns them.
class LeftOutNotes {
 public:
  LeftOutNotes();
  ~LeftOutNotes();
  LeftOutNotes(const LeftOutNotes&) = delete;
  LeftOutNotes& operator=(const LeftOutNotes&) = delete;
  // Shows the notes (Ok) or adds them to the refusal's Message.
  void Report(const ImportRequest& Request, bool Ok, std::string& Message);

 private:
  bool owner_;
  std::vector<std::string> notes_;
};

// A reader's entry point: its body with refusals as a false result and what
// it left out reported as above.
template <class Body>
bool RunReader(const ImportRequest& Request, std::string& Message, Body&& body) {
  LeftOutNotes notes;
  const bool ok = RefusalsAsFalse(Message, std::forward<Body>(body));
  notes.Report(Request, ok, Message);
  return ok;
}

// The stations a read works on and what it must remember to pad the stations
// it found when adding.
struct ReadSession {
  ProfileData& Profile;
  bool Adding = false;
  size_t OldStations = 0;  // stations that were there before the read
  size_t OldChannels = 0;  // channels that were there before the read
  size_t InputBytes = 0;   // size of the files read, for the memory guard
  // How many of the new stations (those after OldStations) the reader made
  // already on the final channel grid: every row of data, weights and
  // calculated curves and the pseudo-depths at the final channel count, the
  // response flags clear. Completing passes them by instead of touching
  // every large station record once more.
  size_t MadeComplete = 0;
  // The last file read ended inside its last line, which was left out (see
  // ReadLinesOrRefuse): a reader whose blocks carry no count of their rows
  // drops the block that ran to that end (DropCutStation).
  bool LastFileCut = false;
  std::string CutLine = {};  // the line left out
  std::string FileName = {};  // the file read, where a step needs its name
};

// Replacing (Replace, or a project without stations): the stations, channel
// times, keys and survey lines are emptied. Adding: the working set becomes a
// copy of every station of the project and the old counts are remembered.
// Sets ReplaceProject accordingly.
ReadSession BeginRead(po& P, bool Replace);

// The cells (stations x channels) a read may build for input of a size: a
// generous floor plus a multiple of the bytes read.
size_t GridCellBudget(size_t InputBytes);
// Refuses (RefusedFile) a grid of Stations x Channels beyond the budget.
void CheckGrid(size_t Stations, size_t Channels, size_t InputBytes);

// A station with one receiver and one empty row per component (data, weights
// and calculated curves), the component flags and the resistivity flag set.
StationData NewStation(size_t Receivers = 1);

// Writes a value into row Row of component Comp at channel Ch, growing the
// station's rows of both components (data MissingValue, calculated curves
// MissingValue, weights 1) as needed. The grid guard runs first.
void PutValue(ReadSession& S, StationData& St, int Comp, size_t Row, size_t Ch, double Value);
void PutWeight(ReadSession& S, StationData& St, int Comp, size_t Row, size_t Ch, double Weight);

// Every station's rows of both components (and its pseudo-depths) get the
// final channel count; the stations that were there before an adding read get
// MissingValue and weight 1 in the new channels. Response flags are cleared.
void CompleteChannels(ReadSession& S);

// The end of a read: false with a message naming the file and what was
// looked for when it found no station; else the stations are completed to
// the channel grid.
bool FinishRead(ReadSession& S, const std::string& FileName, const std::string& What, std::string& Message);

// How a file whose last line has no line break is judged, set for a
// reader's run by its registration (CutRuleScope): the characters between
// the words of its rows, the words a row of its tables needs (0: as many as
// the row above of its kind has, or its header names), whether its rows may
// start with a name, or whether the
// reader judges that line itself (then it is kept, and the reader notes what
// it leaves out).
struct CutRule {
  std::string_view Separators = " \t";
  size_t RowWords = 0;
  bool WordLedRows = false;
  bool ReaderJudges = false;
  bool HeaderNamesColumns = false;  // a row has a word for each name of the header above
};
class CutRuleScope {
 public:
  explicit CutRuleScope(CutRule Rule);
  ~CutRuleScope();
  CutRuleScope(const CutRuleScope&) = delete;
  CutRuleScope& operator=(const CutRuleScope&) = delete;

 private:
  CutRule saved_;
};

// Whether the last line of a file written without a final line break was
// cut off. A row of a table is cut when it has fewer words than a row needs,
// or when its last value could not be a whole value of its column in the
// rows above (fewer decimals or exponent digits: "1.675e-00" of
// "1.675e-007"; a whole number among decimals of a fixed form; a shorter
// whole number in a column of fixed width); otherwise a whole row is data. A line that is no row, or a
// table's first row with nothing to measure it by, is cut when it stops
// inside a number (TextEndsInsideLine).
bool LastLineCut(const std::vector<std::string_view>& Lines, const CutRule& Rule = {});
// Only the judgement of the last row's last value against its column (for a
// reader that has counted the row's words itself): false when no row above
// gives the column's form.
bool LastValueCut(const std::vector<std::string_view>& Lines, const CutRule& Rule = {});

// The file's lines (CR LF accepted); refuses an unreadable file. Adds the
// file's size to the session's input bytes. A last line without a line
// break that the file's end cut off (LastLineCut, under the reader's
// CutRule) is left out and noted, so that a cut reading never becomes data;
// the session remembers it.
arofstrM ReadLinesOrRefuse(ReadSession& S, const std::string& FileName);
// The same without a session (single-file readers that size nothing).
arofstrM ReadLinesOrRefuse(const std::string& FileName, size_t& Bytes, std::string* CutLine = nullptr,
                           bool* Cut = nullptr);
// A file's decoded text and its lines as views into it, for the readers of
// large files: no line is copied. Neither copied nor moved, as the views
// point into Text.
struct TextLineViews {
  std::string Text;
  std::vector<std::string_view> Lines;
  TextLineViews() = default;
  TextLineViews(const TextLineViews&) = delete;
  TextLineViews& operator=(const TextLineViews&) = delete;
};
// ReadLinesOrRefuse into views.
void ReadLineViewsOrRefuse(ReadSession& S, const std::string& FileName, TextLineViews& Out);
void ReadLineViewsOrRefuse(const std::string& FileName, size_t& Bytes, TextLineViews& Out,
                           std::string* CutLine = nullptr, bool* Cut = nullptr);
// The numbers of a line's blank- or tab-separated words, a word that is no
// number giving MissingValue in its place (the first comma of a word is its
// point), into a list reused line after line: no word is copied. Returns how
// many words are numbers proper (a lone "." or "," reads 0 but is not one).
// With Words given, only the line's first Words words are read.
size_t LineNumbersInto(std::string_view Line, arofdoubleM& Out, size_t Words = static_cast<size_t>(-1));
// Whether a line starts with a number (a table's row, not a header's words).
bool StartsWithNumber(std::string_view Line);

// Removes station Index, a sounding that its file's end cut short, and notes
// it by its title ("<file>: sounding \"<title>\" is cut short by the end of the
// file"). Channels that only it used are removed with it.
void DropCutStation(ReadSession& S, size_t Index, const std::string& FileName);
// Drops station Index (DropCutStation) when the last file read ended inside
// a row of a table (a line starting with a number) and the station's table
// ran to that end; a header line cut off takes no station with it.
void DropIfCutRow(ReadSession& S, size_t Index, const std::string& FileName);
// The same for a sounding whose rows fall short of the count its header
// gives: Found of Expected rows.
void DropShortStation(ReadSession& S, size_t Index, const std::string& FileName, size_t Found, size_t Expected);

// The nearest integer of a number from a file, clamped to the int range
// (NaN gives Otherwise).
int RoundedInt(double Value, int Otherwise = 0);

// Sets one entry of the project's information list; a list shorter than
// Index (a project saved with fewer entries) is lengthened first.
void SetProjectInfo(arofstrM& Info, size_t Index, std::string Text);

// Copy of Text with every character of Chars replaced by a blank.
std::string BlankOut(std::string_view Text, std::string_view Chars);

// A closed axis-parallel rectangle centred on (Cx, Cy): four corners counter-
// clockwise from the lower left and the first again.
arofcomplexM CentredRectangle(double Cx, double Cy, double SideX, double SideY);

// A name in Folder that no other file has, made by creating the file (empty)
// with exclusive access; refused when none can be made.
std::string UniqueTempFile(const std::string& Folder, std::string_view Stem, std::string_view Extension);

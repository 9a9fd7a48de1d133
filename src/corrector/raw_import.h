#pragma once

#include <string>

#include "core/arrays.h"
#include "corrector/raw_records.h"

// What the raw-data import dialog does to the records, without the dialog:
// reading by format code, the decay scale of the thumbnails, comment tails,
// station grouping (by position, by name, by a selection), sorting and the
// set-up edits.

namespace corrector {

struct RawImportState {
  arofdatarec alre;
  int ImportArrayType = 0;
  // 5th and 95th percentiles of the absolute non-zero sample values and the
  // time range of those samples: the scale of the decay thumbnails.
  double DecayValueLow = 1e-3, DecayValueHigh = 1e3;
  double DecayTimeMin = 1e-6, DecayTimeMax = 1e-1;
  int DecayDecades = 3;  // decade count of the decays chart's signed-log axis
  int UtmZone = 0;       // zone of positions converted from degrees (0 none)
};

// Format codes of the open dialogs.
enum { FormatGx7 = 1, FormatBem = 2, FormatUsf = 3, FormatWorkFile = 4 };

// Reads the files (code 3 USF, 1 GX7, 2 BEM) and prepares the records:
// all active, decay scale, comment tails stripped, grouped by position. On a
// failure, also when the files hold no record for that format, the state is
// unchanged and message says why.
bool ImportRawFiles(RawImportState& s, const arofstrM& files, int formatCode, std::string* message = nullptr);

// The format to read a file as: its extension decides when it names one of
// the formats (a name typed into the open dialog passes by its filter);
// otherwise the format of the dialog's filter.
int RawFormatForFile(const std::string& path, int filterFormat);

// Every record active; the decay scale from the samples (kept when no sample qualifies).
void PrepareRawRecords(RawImportState& s);
void StripCommentTails(arofdatarec& records);
// Records closer than 0.1 m join one station, numbered in order of first appearance.
void GroupByPosition(arofdatarec& records);
void GroupByName(arofdatarec& records);
// The selected records become one station; all stations renumbered from 0 in
// order of first appearance.
void RenumberSelected(arofdatarec& records, const arofintM& selected);

enum RawSortMode { SortByX = 0, SortByY = 1, SortByInd = 2, SortByRec = 3 };
void SortRawRecords(arofdatarec& records, int mode);

// The Config edits of the dialog.
enum RawSetupField { SetupX, SetupY, SetupZ, SetupSideX, SetupSideY, SetupRxX, SetupRxY };
// Applies a value to every record of the current record's station, or to all.
void ApplySetupEdit(arofdatarec& records, int current, bool all, int field, double value);
// Every record's receiver offset x (or y) := its station X (or Y).
void CopyReceiverOffsetFromStation(arofdatarec& records, bool x);
// Negates every sample value of one record.
void ChangeRecordSign(datarec& record);
// Loop area shown in the grid: the first corner's coordinates each doubled, multiplied.
double GridLoopArea(const datarec& record);

}  // namespace corrector

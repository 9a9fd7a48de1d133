#pragma once

#include <string>
#include <vector>

#include "core/acquisition.h"
#include "core/arrays.h"

// The TEM notepad's records: soundings typed in by hand, each with its
// coordinates and caption, a table of time, sweep and value as typed, and
// its acquisition set-up; the notepad's text database and the field-data
// file it hands over to interpretation. The window lives in ui/.

constexpr int NotepadRows = 99;  // data rows of the table

extern const char* const NotepadDataUnits[8];  // "nV/A" .. "V"
extern const char* const NotepadTimeUnits[4];  // "nS" .. "S"
extern const char* const NotepadTxNames[5];    // the transmitter list: "VMD", "HED", "Line", "Loop", "HMD"
extern const char* const NotepadRxNames[5];    // the receiver list: "Exy", "Line Exy", "Loop Hz", "Hz", "Hxy"

// One sounding point.
struct datasheet {
  std::vector<arofstrM> Columns;  // time, sweep, value: NotepadRows texts each
  double X = 0.0, Y = 0.0, Z = 0.0;
  std::string Name;
  multireceiver Setup;  // exactly one receiver; its sweeps hold times in the point's unit
  int DataUnits = 0;    // index into NotepadDataUnits
  int TimeUnits = 0;    // index into NotepadTimeUnits
  double TxArea = 1.0;  // effective area of a dipole transmitter (or loop turns)
  double RxArea = 1.0;  // effective area of the receiving coil
  double Current = 1.0; // A, for data not normalised by the current
};
using datasheets = std::vector<datasheet>;

// A 50 m square transmitter loop around the origin (open), an Hz receiver at
// the origin, one step sweep, elevations 0.
void SetDefaultSetup(multireceiver& Setup);
// Position 0, caption "name1", areas and current 1, the default set-up, an empty table.
void SetDefaultPoint(datasheet& Point);
// The first point of a new notepad: the default point in "uV/A" and "uS".
datasheet FirstNotepadPoint();
// Three empty columns of NotepadRows rows.
void ClearTable(datasheet& Point);

// The square loop of side s around the origin, or no node for a side outside
// 0.01 .. 100000 (or MissingValue).
void SquareLoopNodes(double Side, arofcomplexM& Nodes);
// 2n + 2 nodes of a circle of radius R around Centre (reversed order): the
// left point, n on the upper half, the right point, n on the lower half.
void CircleLoopNodes(int HalfCount, const Complex& Centre, arofcomplexM& Nodes, double Radius);

// One sample of the table for the chart.
struct adata {
  double Time = 0.0;
  int Sweep = 1;
  double Value = 0.0;
  int Row = 0;  // 0-based table row
};
// Rows whose time, sweep and value are numbers, ordered by sweep and then time.
std::vector<adata> CollectSamples(const datasheet& Point);

// A table entry as the table accepts it: a time from 1e-8 to 1e6, a sweep
// from 1 to the point's sweep count, a value from -1e6 to 1e6.
bool AcceptTableEntry(int Column, const std::string& Text, int Sweeps);

// ---- list and table operations ----
// A new point after the current one, copied from it with position 0,
// caption "name" + its number and the value column emptied; the point that
// stood after the current one moves to the end. The new point becomes current.
void NotepadAddPoint(datasheets& Points, int& Current);
// Removes the current point when there are at least two; false otherwise.
bool NotepadDeletePoint(datasheets& Points, int& Current);
// Appends a copy of the last sweep.
void NotepadAddSweep(datasheet& Point);
// Removes a sweep when there are more than one; rows naming a sweep beyond
// the new count get the last sweep. False when nothing was removed.
bool NotepadDeleteSweep(datasheet& Point, int Index);
// Table rows (0-based) moved up over a deleted row or down for an inserted one.
void NotepadDeleteRow(datasheet& Point, int Row);
void NotepadInsertRow(datasheet& Point, int Row);

// ---- files ----
// Seconds per unit of a point's time unit.
double NotepadTimeFactor(int TimeUnits);
// Factor from the point's data unit to microvolts per ampere, divided by
// the transmitter's and the receiver's effective areas where they count.
double NotepadDataFactor(const datasheet& Point);

std::string NotepadDatabaseText(const datasheets& Points);
// Reads a database; the points keep what the file does not set (Old gives
// the earlier records, new ones start empty). False with a message for a
// damaged file, Points untouched.
bool ParseNotepadDatabase(const std::string& Text, const std::string& FileName, const datasheets& Old,
                          datasheets& Points, std::string& Message);
// The hand-over field-data file.
std::string NotepadFieldDataText(const datasheets& Points);

bool SaveNotepadDatabase(const std::string& FileName, const datasheets& Points, std::string& Message);
bool LoadNotepadDatabase(const std::string& FileName, datasheets& Points, std::string& Message);
bool WriteNotepadFieldData(const std::string& FileName, const datasheets& Points, std::string& Message);

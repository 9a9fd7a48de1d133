#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/acquisition.h"
#include "core/arrays.h"

// The point tables of the station parameters dialog as text, and the tools
// that work on them: the square loop, the reversal of a point list ("Turn
// over") and the size of a loop or a line ("Get size"); the preview of a
// sweep's current waveform; the node list of a user-drawn pulse shape. All of
// it works on cell texts, so the dialogs only move texts in and out.

// One row of a point table: the texts of its X and Y cells.
struct PointRowText {
  std::string X;
  std::string Y;
  friend bool operator==(const PointRowText&, const PointRowText&) = default;
};
using PointTableText = std::vector<PointRowText>;

// How a table's points are used, from the transmitter or receiver type.
enum class PointGeometry { Loop, Line, Dipole, Single };
PointGeometry TransmitterGeometry(int TxType);
PointGeometry ReceiverGeometry(int RxType);

// The rows of the table in which both X and Y read as numbers, in order.
arofcomplexM NumberRows(const PointTableText& Table);
// The tools' reading: from the first row down, stopping at the first row in
// which neither X nor Y reads; a row with one number keeps the other missing.
arofcomplexM ToolRows(const PointTableText& Table);

// Corners of a square loop of the given side centred on the origin,
// anticlockwise from (-s/2, -s/2).
arofcomplexM MakeSquareLoop(double Side);
// "Create square loop ": with a side within 0.01 .. 100000 m the corners go
// into the first four rows; the cells of every row below them are cleared
// (every row when the side is out of range).
void WriteSquareLoop(PointTableText& Table, double Side);
// The side "Create square loop " proposes: that of a square as large as the
// loop in the table ("100" for a 100 m square, whichever way it is turned),
// so that OK keeps the loop's size; "50" when the table holds no loop.
std::string SquareLoopSideText(const PointTableText& Table);
// "Turn over": loops and lines in reverse order; dipoles keep their centre and
// mirror the direction (Y negated); single points are left alone.
void TurnOverPoints(PointTableText& Table, PointGeometry Geometry);
// "Get size": the text to report (loop area, line length, "0" for a dipole),
// nothing for a single point or too few points.
std::optional<std::string> PointsSizeText(const PointTableText& Table, PointGeometry Geometry);

// Seconds as microseconds for display, to whole picoseconds, so that a time
// typed as -50 us is shown as -50 again and not with the last bit of its
// conversion to seconds.
double SecondsToMicroseconds(double Seconds);

// ---- waveform preview ----

// The numbers of the "Time mode" fields, in microseconds as typed. A field
// that does not read as a number is MissingValue.
struct WaveformFields {
  int PulseType = PulseStep;
  double Pulse = MissingValue;
  double Pause = MissingValue;
  double RampFront = MissingValue;
  double RampBack = MissingValue;
  int Pulses = 1;
  bool Unipolar = false;
};
struct WaveformPreview {
  arofcomplexM Current;  // (time in us, amplitude)
  arofcomplexM Gates;    // (gate time in us, 0)
};
// The waveform of a sweep (Shape its user-drawn nodes in s) and the marks of
// the receiver's gates that belong to sweep Sweep.
WaveformPreview BuildWaveformPreview(const WaveformFields& Fields, const arofcomplexM& Shape, const tttk& Gates,
                                     int Sweep);

// ---- pulse shape nodes ----

// The node table of the pulse-shape dialog: time in us, amplitude.
// Rows whose time is a number within -1e8 .. 1e4 us and whose amplitude is
// within -1.1 .. 1.1 become nodes (time in s); the others are dropped.
arofcomplexM ShapeFromTable(const PointTableText& Table);
// One row per node: time in us with 3 decimals, amplitude with 2.
PointTableText ShapeToTable(const arofcomplexM& Shape);
// N nodes evenly inside every segment that is neither flat nor vertical.
arofcomplexM InsertIntermediateNodes(const arofcomplexM& Shape, int N);

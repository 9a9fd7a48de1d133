#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/acquisition.h"
#include "core/arrays.h"

// What every reader of outside data files shares: the transmitter waveform of
// the file being read and the small matching routines that turn a stream of
// readings into channel and value lists. The channel lookup FindOrAddChannel,
// the circular-loop polygon MakeCircleLoop and the standard gate times
// StandardTimes live with the field-data file and station operations of core.

// The waveform of the file being read. A time-domain reader resets it with
// InitTimeRecord, fills it from the file header and copies it into every new
// sweep, so later changes never reach stations already read.
extern timerecord ImportWaveform;

// Two values match when |a - b| / max(|a|, |b|, 1e-30) < Tol.
bool ValuesMatch(double a, double b, double Tol);

// Index of the first element matching Value; -1 when none matches or Value is
// MissingValue.
int FindValueIndex(const arofdoubleM& Values, double Value, double Tol);
// Appends Value unless it is MissingValue or an element already matches it.
void AddValueIfNew(arofdoubleM& Values, double Value, double Tol);
// Default for MissingValue (nothing appended); else the first matching index,
// or the index of Value appended at the end.
int FindOrAppendValue(arofdoubleM& Values, int Default, double Value, double Tol);

// A user-defined current shape written as ramp segments on one line: the
// segment count n, then n groups (t1, t2, a1, a2). ImportWaveform gets the
// points (t1, a1), (t2, a2) in order, each exact repeat of a point already
// stored left out, and PulseType "User defined". Groups missing from a short
// line are not read.
void ReadWaveformSegments(std::string_view Line);

// The lines of a text file (LF or CR LF; 8-bit text taken as UTF-8 when valid,
// else as Windows-1251); false when the file cannot be read. With EndsInside
// given, it tells whether the file ends inside its last line (see
// TextEndsInsideLine).
bool ReadTextFileLines(const std::string& FileName, arofstrM& Lines, bool* EndsInside = nullptr);
// The same as one decoded text, and its lines as views into it (no line
// copied): for readers of large files.
bool ReadTextFile(const std::string& FileName, std::string& Text, bool* EndsInside = nullptr);
void SplitTextLines(std::string_view Text, std::vector<std::string_view>& Lines);

// Whether a text was cut off inside its last line: it does not end with a line
// break, and its last line stops inside a number ("1.675e-00" of "1.675e-007")
// or right after a separator. Such a tail is what an interrupted copy or
// export leaves; the number it ends with may be a prefix of the one written,
// so the line cannot be read as data. A last line that ends in a word is
// taken as written (some programs end their files without a line break).
bool TextEndsInsideLine(std::string_view Text);

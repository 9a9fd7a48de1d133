#pragma once

#include <string>
#include <vector>

#include "core/arrays.h"

// Raw decay records of the TDEM corrector: one decay curve (one transmitter
// cycle sum of one receiver component) per record, many records per station.
// Unlike the field-data importers of the main window the raw readers keep
// every record apart, so that the corrector can stack and clean them itself.

namespace corrector {

// One raw decay record.
struct datarec {
  double X = 0, Y = 0;  // station easting and northing (m)
  double Z = 0;         // station elevation (m)
  double RxArea = 1;    // effective receiver area (m^2)
  int Component = 2;    // 0 X, 1 Y, 2 Z
  std::string FileName;  // source file without folder and extension
  std::string Name;      // sounding name
  std::string Comment;   // GX7 only
  double Pulse = 0;      // pulse length (s), a quarter of the base period
  double Ramp = 0;       // turn-off ramp as the reader delivers it
  // Point 0 = (transmitter type, receiver type), points 1..4 the loop corners
  // relative to the station, point 10 the receiver offset; 20 points.
  arofcomplexM Geometry = arofcomplexM(20);
  double Current = 0;    // transmitter current (A)
  arofcomplexM Samples;  // (time in s, value)
  int Station = 0;       // station number given by the import grouping
  bool Active = false;   // takes part in the correction
};
using arofdatarec = std::vector<datarec>;

// Array types, numbered as the import dialog's array-type box.
enum { ArrayCoincident = 0, ArrayCentral = 1, ArrayFixed = 2 };
// Component numbers.
enum { CompX = 0, CompY = 1, CompZ = 2 };

// Geometry of a loop of sides sx (along X) and sy (along Y) with the given
// receiver type (3 point receiver Hz, 2 loop receiver) and receiver offset.
arofcomplexM LoopGeometry(double sx, double sy, double rxType, double offsetX = 0, double offsetY = 0);
// Sets the corners of one side: the X side (corners' x = -+side/2) or the Y side.
void SetLoopSideX(arofcomplexM& geometry, double side);
void SetLoopSideY(arofcomplexM& geometry, double side);
// Sides read back from the corners: |corner1.x - corner2.x|, |corner1.y - corner3.y|.
double LoopSideX(const arofcomplexM& geometry);
double LoopSideY(const arofcomplexM& geometry);

// The file name without folder and extension.
std::string BareFileName(const std::string& path);

// Decades from Low to High for a signed-log axis: at least Least, and no more
// than doubles span (a zero, infinite or NaN ratio gives Least).
int DecadeSpan(double High, double Low, int Least);

}  // namespace corrector

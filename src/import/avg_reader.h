#pragma once

#include <array>
#include <string>

#include "import/import_reader.h"

struct po;

// Averaged transient soundings in ".avg" text files, in either of two
// layouts: header key lines with a "win.center" column line per station, or
// the older layout of "$" header lines and a "magnitude" column line whose
// rows carry station, component and frequency.

// The header state of the keyword layout.
struct AvgHeader {
  double TxCenterX = 0, TxCenterY = 0;
  double RxCenterX = 0, RxCenterY = 0;
  double TimeFactor = 1;
  double LengthFactor = 1;
  double Current = 1;
  double Station = 123456789.0;  // none yet
  int ArrayKind = 0;             // 1: coincident loops
  double TxLengthX = 1, TxLengthY = 1;
  double RxArea = 1;
  double Ramp = 0;
  double Frequency = 0;
  int Component = 2;  // 0 hx, 1 hy, 2 hz
  bool DivideByCurrent = false, DivideByArea = false;
};

// Reads the file of the request; adds to the stations when the request says
// so. True when stations result.
bool ImportAvg(const ImportRequest& Request, po& P, std::string& Message);

// Lower-cases Line, blanks its commas and equals signs and applies the keys
// it holds to Header; true when a key matched.
bool ParseAvgHeaderLine(std::string& Line, AvgHeader& Header);

// The "$" header values of the older layout, in this order: array
// (1 coincident), txdx, txdy, txarea, rxarea, txramp; MissingValue when not given.
using AvgDollarValues = std::array<double, 6>;
// Lower-cases Line, blanks its commas and equals signs; for a "$" line takes
// the keys it holds into Values and returns true.
bool ParseAvgDollarLine(std::string& Line, AvgDollarValues& Values);

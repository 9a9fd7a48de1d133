#pragma once

#include <string>
#include <vector>

#include "core/arrays.h"

// A small reader of ASCII DXF drawings used as map backgrounds: the LINE,
// LWPOLYLINE, POLYLINE (with its VERTEX records), CIRCLE, ARC and POINT
// entities of the ENTITIES section become polylines in drawing units. Other
// entities are counted and left out. Binary DXF and files without any
// readable entity are refused with a message.
struct DxfDrawing {
  std::vector<arofcomplexM> Polylines;  // a POINT is a polyline of one node
  int Skipped = 0;                      // entities of other kinds
  double Left = 0, Bottom = 0, Right = 0, Top = 0;  // extents of the polylines
};

bool ReadDxfDrawing(const std::string& Text, DxfDrawing& Drawing, std::string& Error);

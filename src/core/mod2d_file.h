#pragma once

#include <string>

#include "core/arrays.h"
#include "core/project_state.h"

// The MOD2D model grid file (".mod2d"), read only: a two-dimensional model
// on a rectangular cell grid along a line, in keyword text.

struct Mod2DGrid {
  arofdoubleM XGrid, ZGrid, TopoGrid;  // cell boundaries along the line and in depth; topography
  int ParamCount = 1;
  std::string Units = "m";
  arofstrM ParamNames;     // per parameter, lower case
  arararofdoubleM Values;  // [parameter][column][cell from the top]
  arofcomplexM Ranges;     // per parameter: display range
  arofcomplexM GeoCoords;
  arofboolM IsLog;  // per parameter
  double TopoC = 0.0;
  double TopoShift = 0.0;
  arofcomplexM Cutting;  // polygon
};

// Reads the file into its parts. Parameter numbers outside 1 .. ParamCount
// are ignored. False when the file cannot be read.
bool ReadMod2DGrid(const std::string& FileName, Mod2DGrid& Grid, std::string* Message = nullptr);

// Lengths (nodes, relief, "topo_shift", outline, geographic points) into the
// program's length unit (setting UnitsKilometres) from the file's "units".
void ConvertMod2DUnits(Mod2DGrid& Grid);

// Every parameter has a value block of one line per cell column, each with a
// value per cell row; false with a message naming the first short block.
bool Mod2DValueBlocksComplete(const Mod2DGrid& Grid, std::string& Message);

// Builds the grid's resistivities into the layered models of the current
// line's stations (asks "Enter shift of stations in meters"); only the
// resistivities change. Nothing without lines or a "rho" parameter.
void BuildInMod2D(const std::string& FileName, po& P = Project);

#pragma once

#include <string>

#include "core/project_state.h"

// The model table's cell texts and its ".mdl" text file. The table has a
// layer-number column, one column per shown parameter kind (the first
// ParamCount kinds), the thickness and the top depth below the station top;
// the first row's depth cell also holds "/" and the station elevation.

// The text of cell (Col, Row) of the table (Row 1 is layer 0); empty for
// the header row, the number column and cells without a value.
std::string ModelTableCellText(const StationData& Station, int ParamCount, int Precision, int Col, int Row);

// The file text: "units km" or "units m", then per layer the cells of its
// row (columns 1 on: a blank and the text, or two blanks when empty); every
// line ends with CR LF.
std::string ModelTableText(const StationData& Station, int ParamCount, int Precision, bool Kilometres);
// Writes the text to FileName with the extension ".mdl" (replaced or
// added); WrittenName receives the name used.
bool WriteModelTable(const std::string& FileName, const StationData& Station, int ParamCount, int Precision,
                     bool Kilometres, std::string* WrittenName = nullptr, std::string* Message = nullptr);

// Reads a table into the station (its shown kinds and the thicknesses;
// limits and remembered ranges cleared, fixed flags kept). Lines with one
// number fewer than the table's ParamCount + 3 columns are layers, a line
// with two fewer after a layer the half-space; other lines are ignored.
// Thicknesses are scaled by the file's "units" line against Kilometres.
// False, with the station untouched, when fewer than two layers are read,
// more than MaxModelLayers (Message then says so) or the file cannot be read.
bool ApplyModelTableText(const std::string& Text, StationData& Station, int ParamCount, bool Kilometres,
                         std::string* Message = nullptr);
bool ReadModelTable(const std::string& FileName, StationData& Station, int ParamCount, bool Kilometres,
                    std::string* Message = nullptr);

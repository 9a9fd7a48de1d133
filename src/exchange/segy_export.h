#pragma once

#include <string>

#include "core/export_progress.h"
#include "core/station_data.h"

// The layered models of a line's stations as a SEG-Y section: one trace per
// station, each sample the value of one model parameter at one depth below
// the line's reference level (the highest station), at a fixed depth step.
// Binary numbers are little-endian, the byte order the program has always
// written, not the big-endian order of the standard; the binary header's
// byte-order constant and revision number (2.0) tell a reader so, with the
// other fields of revision 2 (fixed-length traces, no extended text
// headers, wide counts, the first trace's offset). The text header says in
// EBCDIC what the traces hold.

struct SegyOptions {
  int Param = 0;              // model parameter kind 0..4
  double Step = 1.0;          // depth step between samples in m
  bool Logarithms = false;    // decimal logarithms of the values (0 stays 0)
  bool XYCoordinates = false; // map coordinates in the trace headers, else the position along the line
};

// floor((Depth[last] - Depth[0] + TopDepth) / step); 0 for a station without layers.
int TraceSampleCount(const StationData& St, double Step);
// Sample j of a station's trace: the layer value at depth j * step below the
// reference level (the upper layer on a boundary), 0 above the station's
// surface, the half-space below the deepest boundary.
double SampleValue(const StationData& St, int Param, int j, double Step);

// The whole file as bytes; false with a message for a step that is not a
// positive number or counts that the 16-bit fields cannot hold.
// With a progress, a stop returns false with ExportStoppedText.
bool BuildSegy(const arStationData& Stations, const SegyOptions& Options, std::string& Bytes,
               std::string& Message, ExportProgress* Progress = nullptr);
// Builds and writes the file (through a temporary file and a rename).
bool WriteSegy(const std::string& FileName, const arStationData& Stations, const SegyOptions& Options,
               std::string& Message, ExportProgress* Progress = nullptr);

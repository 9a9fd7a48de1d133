#pragma once

#include <string>
#include <vector>

#include "core/arrays.h"
#include "core/project_state.h"

// Start models of the current line's stations from geological boundaries:
// a text table of horizon depths ("Load boundaries from file"), or the
// boundary polylines drawn on the model section ("Create start model from
// boundaries").

// One point of a boundaries file: map or line coordinates and its horizon
// depths (absolute values, those that read as numbers, in file order).
struct BoundaryPoint {
  double X = MissingValue;
  double Y = MissingValue;
  arofdoubleM Depths;
};

// Reads the table: header line with "hor" (else false), the x, y and horizon
// columns named by it (at most 49 horizons); lines of fewer than five words
// are skipped. HasX / HasY tell whether the header names those columns.
bool ReadBoundariesFile(const std::string& FileName, std::vector<BoundaryPoint>& Points, bool& HasX,
                        bool& HasY);

// Every station of the current line takes the horizons of the nearest point
// (by position without a y column, else in the map plane) as the boundaries
// of a new start model: the first horizon marks the station top. Nothing
// without an x column or a "hor" header.
void LoadBoundariesFile(const std::string& FileName, po& P = Project);

// Mode 0 "Boundaries geometry", 1 "New geometry", 2 "Current geometry";
// Smooth: "Smooth horizontally". Each boundary polyline is (position along
// the line, depth) points. False when there is no polyline.
bool ModelFromBoundaries(int Mode, bool Smooth, const std::vector<arofcomplexM>& Boundaries, po& P = Project);

// Values of the layers with the tops Depths[0..n-1] and the bottom Depths[n],
// carried onto the layers of NewDepths (thickness-weighted mean; geometric
// with LogMean). Depths within 1e-7 count as equal.
void ResampleLayerValues(const arofdoubleM& Values, const arofdoubleM& Depths, const arofdoubleM& NewDepths,
                         arofdoubleM& Result, bool LogMean);

// Each station's values averaged with its neighbours' of the same length
// (the station itself stands in for a missing or different neighbour).
void SmoothProfilesAlongLine(const ararofdoubleM& Profiles, bool LogMean, ararofdoubleM& Result);

#pragma once

#include <string>
#include <vector>

#include "core/arrays.h"

// One borehole: a logging curve (values along depth) or a lithological column
// (layers with colour, fill pattern and text), placed on a survey line. Lengths
// are in the program's length unit.
//
// Layers are held in one of two forms. Editor form (also the borehole file):
// n layers, and Thickness, Depth, LayerColor, LayerPattern, LayerText hold n
// entries each. Section form (columns of kinds 1, 2, 3 loaded outside the
// editor): Thickness and Depth keep n entries; LogPoints holds the 2n step
// points 0, Depth[0], Depth[0], Depth[1], ..., Depth[n-1]; LayerColor,
// LayerPattern and LayerText hold 2n entries, 2k and 2k+1 both for layer k.
struct carotagedata {
  // Data file the borehole came from.
  std::string SourceFile;
  // 0 logging curve; 2 lithological column; 1 and 3 value columns read from a
  // text borehole file (3 for resistivity or polarizability).
  int Kind = 0;
  // The curve's values are shown as natural logarithms.
  bool LogScale = false;
  // Position along the profile (or X) of the borehole's axis.
  double Position = 0.0;
  // Edges of the drawn graphic; set whenever the borehole is drawn.
  double GraphLeft = 0.0;
  double GraphRight = 0.0;
  // Half-width of the graphic in percent of the visible span; 0 = not yet set.
  double GraphWidth = 0.0;
  // The curve as (depth below the top, value) points; for columns in section
  // form the step outline.
  arofcomplexM LogPoints;
  // Display copy of LogPoints; run-time only.
  arofcomplexM PlotPoints;
  // Colour (RGB value) and fill pattern code of each layer.
  arofintM LayerColor;
  arofintM LayerPattern;
  // Display range of PlotPoints.
  double ValueMin = 0.0;
  double ValueMax = 0.0;
  // Chart objects that draw the borehole: run-time only, owned by the chart
  // they are attached to, never stored.
  void* PictureTool = nullptr;
  void* Series = nullptr;
  std::string Caption;
  // 0 "common limits", 1 "common limits/med", 2 "med".
  int Norming = 0;
  // Group of curves sharing common limits; for kind 3 the model parameter.
  int DataIndex = 0;
  int CurveColor = 0;
  // Median of the display values.
  double MedianValue = 0.0;
  arofstrM LayerText;
  // Tilt of the axis in degrees; 0 or MissingValue = vertical.
  double Angle = 0.0;
  // Set by the model section.
  double StationTopDepth = 0.0;
  double SurfaceDepth = 0.0;
  // Run-time only; set by the model section.
  double Elevation = 0.0;
  // Map coordinates (MissingValue = none).
  double X = MissingValue;
  double Y = MissingValue;
  // 0-based survey line; -1 shown on every line; -2 not drawn on sections.
  int LineIndex = 0;
  // Station (within the line) whose column contains the borehole.
  int StationIndex = 0;
  bool HasCoordinates = false;
  arofdoubleM Thickness;
  // Depth of the bottom of each layer: Depth[k] = Thickness[0] + ... + Thickness[k].
  arofdoubleM Depth;
  // Kept and stored in the borehole file; nothing else uses it.
  double SpareValue = 0.0;
  // Drawing object of the plan map or 3D window; run-time only.
  void* MapObject = nullptr;
};

using arcar = std::vector<carotagedata>;

// The project's boreholes, stored with the project.
extern arcar Boreholes;
// The borehole file last read; empty = none.
extern std::string BoreholeFileName;

// Chart objects of a borehole (picture tool, series, map object) belong to the
// windows; they install this to release them. Failures are theirs to swallow.
extern void (*ReleaseBoreholeChartObjects)(carotagedata& borehole, bool mapObjectToo);
// Rebuilds PlotPoints, MedianValue, ValueMin and ValueMax of every borehole.
void PrepareLoggingCurves(arcar& boreholes);
// Releases the chart objects of every borehole, then empties the list.
void ClearBoreholes(arcar& boreholes);

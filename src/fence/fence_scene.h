#pragma once
// The 3D fence diagram without its window: the row table, the geometry that
// turns rows into points and cells, the horizontal slice through them, its
// outline, the plan and depth bounds and the colour mapping of values. The
// window (fence/ui) adds the table, the line map, the OpenGL view and the
// commands. Qt-free.

#include <string>
#include <vector>

#include "core/arrays.h"
#include "core/station_data.h"
#include "fence/fence_rows.h"
#include "sections/grad_palette.h"

struct po;

class FenceScene {
 public:
  // Row 0 is the slice; rows 1.. are the table's rows.
  std::vector<fdata> Rows;
  int CurrentParam = 0;
  // Per parameter of the parameter list: averaged, interpolated and coloured
  // in logarithms. Sized to the list, so every parameter has its own state.
  arofboolM LogScale;
  double XMin = 1e19, XMax = -1e19, YMin = 1e19, YMax = -1e19, ZMin = 1e19, ZMax = -1e19;

  // Inputs of the geometry and the slice (the window's controls).
  std::string MaxDepthText = "*";  // "Maximal depth for sections"
  bool WithoutTopography = false;
  std::string SliceLevelText = "0";  // "Sets depth of XY plane cutting "
  bool SliceDepthMode = false;       // true: depth below each column's top
  int SliceTriangleCount = 0;

  // Colours: per parameter (minimum, maximum); (1e10, -1e10) not yet set.
  arofcomplexM ColorLimits;
  bool AutomaticColors = true;  // "Automatic color scale"
  TGradPalette Palette;
  arofintM ColorTable;  // 512 colours of the palette

  // Counts the changes of the rows' points and cells (geometry, slice), so
  // that a view can keep what it derived from them until the next change.
  unsigned Generation = 0;

  FenceScene();

  // Rows 1.. from the project's survey lines (one row of 1D columns per line,
  // the current line's stations written back first), each prepared and built.
  // Returns the largest parameter index a row carries (-1 none).
  int FillFromProject(po& project);

  // Cuts the table to the slice row alone.
  void ClearRows();

  void PrepareRow(int r);
  void BuildRowGeometry(int r);
  void ComputeBounds();
  // Geometry of rows 1.., then the slice.
  void RebuildAll();

  // The slice at the level of SliceLevelText: true when at least two
  // triangles were made. With a base name, also writes base.dat1 (X, Y,
  // elevation), base.dat2 (X, Y, value) and base.bln (outline); a write
  // failure is reported in error.
  bool BuildSlice(const std::string& fileBase = {}, std::string* error = nullptr);
  // The outline of the slice triangulation, closed (first point repeated);
  // empty without triangles.
  arofcomplexM TraceSliceOutline() const;
  // Number of cut points in the slice (row 0's points 1..n).
  int SliceCutCount() const;

  // Colours.
  void BuildPaletteBitmap();
  // Relative position of a value between the current parameter's limits (in
  // logarithms when logarithmic); not clamped.
  double RelativeValue(double v) const;
  int ValueToColor(double v) const;
  // Counts of the values of rows 1.. in equal bins from the lower to the
  // upper colour limit (bins equal in the logarithm when logarithmic), for
  // the palette editor's histogram.
  arofintM ValueHistogram(int bins) const;
  // Coordinate into the texture of PaletteTexels(ColorTable): 0 at the top of
  // the range, clamped to 0.01 .. 0.99.
  double ValueToTexCoord(double v) const;
  // Recomputes the current parameter's limits when automatic (or not yet set);
  // comboIndex picks the ranges for all-zero values (1: 0..100, 3: 0..1).
  void UpdateColorLimits(int comboIndex);
  Complex CurrentLimits() const;
  bool CurrentLog() const;
  // Label values of a colour bar h pixels high with text t pixels high.
  arofdoubleM ColorScaleLabels(int h, int t) const;

  // Largest ParamHigh over rows 1.. (-1 none).
  int MaxParamHigh() const;

 private:
  void BuildSectionPanel(fdata& row);
  void BuildColumnRibbons(fdata& row);
  double MaxDepth() const;
};

// Boundary of a triangulation: the boundary edges chained into one closed
// ring of vertex indices (first repeated at the end). The walk never uses an
// edge twice, so it always ends; when it cannot return to its start (a
// boundary through a vertex twice), the ring is closed there. Triangles hold
// three vertex indices each.
arofintM TraceOutlineRing(const CellList& triangles);

// The label values of a colour bar rounded to nice values (coarsest power of
// ten within fraction of the spacing; near-zero inner values become 0).
void RoundLabelValues(arofdoubleM& values, double fraction, bool logarithmic);

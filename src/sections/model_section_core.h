#pragma once
// The model section without its window: the layered models of the current
// line's stations laid out as columns along the line, the depth range, the
// colour scale (limits, levels, value to colour), the smoothing grid of the
// contour style, and the geometry of every cell and smooth quadrilateral in
// pixels of the section image. The chart (sections/ui/model_section.h) adds
// the axes, the station marks, the legend and the mouse. Qt-free.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/arrays.h"
#include "core/missing_value.h"
#include "core/station_data.h"
#include "sections/grad_palette.h"
#include "sections/smooth_raster.h"

struct po;
class ExportProgress;

// Linear map of section coordinates onto pixels of the section image:
// column = XOffset + XScale * x, row = DepthOffset + DepthScale * depth.
struct SectionPixels {
  double XOffset = 0.0, XScale = 1.0;
  double DepthOffset = 0.0, DepthScale = 1.0;
  int Width = 0, Height = 0;
  double X(double x) const { return XOffset + XScale * x; }
  double Row(double depth) const { return DepthOffset + DepthScale * depth; }
  int XToPixel(double x) const;
  int DepthToPixel(double depth) const;
};

// One cell of the flat styles in pixels: the filled outline, the edges that
// get a border line, the label box and the surface line on top.
struct CellShape {
  std::vector<Complex> Polygon;     // (column, row)
  std::vector<Complex> TopEdge;     // drawn when DiffersAbove and the borders are on
  std::vector<Complex> BottomEdge;  // drawn when DiffersBelow and the borders are on
  std::vector<Complex> Surface;     // drawn over the first and the last layer; empty: none
  bool DiffersAbove = false, DiffersBelow = false;
  bool HasLabel = false;
  int LabelLeft = 0, LabelTop = 0, LabelRight = 0, LabelBottom = 0;
  double Value = 0.0;
  int Color = 0;
};

class ModelSectionModel {
 public:
  // The project's data whose current line is drawn. A pointer, not a copy:
  // a model changed in the project shows in the section at its next drawing.
  ProfileData* Profile = nullptr;

  int ParamIndex = 0;  // 0 resistivity .. 4 magnetic permeability
  int DrawStyle = 1;   // 0 layered, 1 layered following the surface, 2 contour, 3 smooth, 4 smooth2
  bool Ready = false;  // a layout exists
  int ColorTableSize = 1023;
  TGradPalette Palette;
  int NumLevels = 10;
  arofintM LevelColors;  // NumLevels + 1
  arofdoubleM Levels;    // NumLevels, ascending
  double SectionTop = 0.0, MaxDepth = 0.0;
  double SectionLeft = 0.0, SectionRight = 0.0;
  double ColorMin = 0.0, ColorMax = 0.0;
  double UserMin = MissingValue, UserMax = MissingValue;
  double DataMin = 0.0, DataMax = 0.0;
  bool UseUserLimits = false;
  bool JoinedLevelScale = false;
  bool SharedMargins = false;
  bool LogScale = false;
  arofcomplexM ColumnExtents;     // per station (left, right); (-1, -2) no column
  ararofcomplexM ColumnOutlines;  // per station: the surface under the column
  bool DrawLabels = false;
  bool DrawBorder = true;
  int MarkedStation = 0;
  double ColumnWidthPercent = 0.0;
  arofdoubleM ReliefDepths, ReliefPositions;

  ModelSectionModel();

  // The stations drawn (empty without a profile).
  const arStationData& Stations() const;
  // The station exists and carries the shown parameter.
  bool Carries(int station) const;

  // Columns, outlines, depth range, colour limits, section edges; Ready.
  void LayoutSection();
  void ComputeDepthRange();
  void ComputeColorLimits();
  // The section's own levels and level colours (not those of a linked pseudo-section).
  void ComputeLevels();
  // Index 0 or 1 of the pseudo-section showing the data kind linked to the
  // parameter, given the data kinds of the two pseudo-sections; -1 none.
  int LinkedPseudoSection(const std::array<int, 2>& pseudoSectionKinds) const;
  int ValueToColor(double value) const;
  // Counts of the shown parameter's values of every layer of every station
  // in bins equal bins from ColorMin to ColorMax (decimal logarithms on a
  // logarithmic scale); a value beyond a limit counts in the end bin, one a
  // logarithm cannot take in none. Empty without a colour range.
  arofintM ValueHistogram(int bins) const;
  // Texture coordinate of a value for the smooth styles: 0 at ColorMax,
  // clamped to 0.01 .. 0.99.
  double ValueToTexCoord(double value) const;

  static void SortAscending(arofdoubleM& values);
  static int AddUniquePoint(arofcomplexM& points, Complex point);

  // Per station of the line a column of (depth, value) samples at adaptive
  // depths (the contour style's grid).
  void BuildSmoothGrid(ararofcomplexM& grid) const;

  // The cell of layer k of station s in styles 0 and 1; false when nothing is drawn.
  bool CellGeometry(const SectionPixels& map, int s, int k, CellShape& cell) const;
  // Styles 2 to 4 into the image (cleared to the transparent colour first).
  void RenderSmooth(const SectionPixels& map, PixelView& image) const;
  // A background picture of W x H pixels placed over (left .. right, top ..
  // bottom) in section coordinates, the bottom already lowered by the span of
  // the relief: every pixel column moved down by the surface depth at its x
  // (ReliefPositions, ReliefDepths), white above. The new picture is W wide
  // and its height is returned in height.
  std::vector<std::uint32_t> ShiftPictureByRelief(const PixelView& picture, double left, double right, double top,
                                                  double bottom, int& height) const;
  // The box of the label of layer k of station s in the smooth styles.
  bool SmoothLabelBox(const SectionPixels& map, int s, int k, int& left, int& top, int& right,
                      int& bottom) const;

 private:
  void LayoutColumns(const std::vector<int>& carriers);
  void ComputeOutlines();
  void RenderGridQuads(const SectionPixels& map, PixelView& image, const std::vector<std::uint32_t>& texels) const;
  void RenderLayerQuads(const SectionPixels& map, PixelView& image, const std::vector<std::uint32_t>& texels) const;
  void RenderMergedProfiles(const SectionPixels& map, PixelView& image,
                            const std::vector<std::uint32_t>& texels) const;
};

// The section image's transparent background: RGB(255, 255, 254) with no opacity.
inline constexpr std::uint32_t SectionTransparentPixel = 0x00FFFFFEu;

// Inserts a vertex (depth, value) into a step profile (ascending depths):
// nothing when a vertex has exactly that depth; else before the first deeper
// vertex (or at the end) with the value of the vertex that follows it, twice
// when asked.
void InsertProfileVertex(arofcomplexM& profile, Complex vertex, bool twice);

// The value label of a cell: |v| > 10 to a whole number, above 1 to 0.1,
// above 0.1 to 0.01, small positive values to their leading decade.
std::string CellLabelText(double value);

// The layered models of the line's stations between stations a and b
// (exclusive) replaced by models interpolated by position between the two
// (logarithmically for the parameters on a logarithmic scale); each changed
// station is recomputed and redrawn through the views.
void InterpolateModels(po& project, int a, int b);

// The column table of the line's models for an outside contouring program
// (the file given, extension ".dat") and its blanking outline (".bln"), both
// or neither. A long line takes a while: with a progress (null: none) it
// steps by station and, stopped, writes nothing and says ExportStoppedText
// of the ".dat" in message.
bool ExportModelSectionText(const std::string& fileName, const ProfileData& profile,
                            std::string* message = nullptr, ExportProgress* progress = nullptr);
// The two texts ExportModelSectionText writes; false when stopped.
bool ModelSectionTexts(const ProfileData& profile, std::string& table, std::string& blanking,
                       ExportProgress* progress = nullptr);

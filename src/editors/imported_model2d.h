#pragma once
// An imported two-dimensional earth model as the viewer shows it, without
// its window: a cell mesh (column nodes along X, row nodes in depth, one
// value per cell, hung under a relief line) or a layered model (boundary
// polylines with values spread along each layer), the colour scale (linear,
// logarithmic and signed logarithmic, automatic range, histogram colours)
// and the smooth pictures of both kinds through the sections' rasteriser.
// Qt-free; the chart (editors/ui/model2d_window.h) draws the plain cells,
// the colour bar and the labels.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/arrays.h"
#include "core/mod2d_file.h"
#include "sections/grad_palette.h"
#include "sections/model_section_core.h"
#include "sections/smooth_raster.h"

// One geological layer of a layered model.
struct layer {
  int Count = 0;  // number of values in Params[0]
  // Values along the layer for "rho", "eta", "mag", "grav", "vel" (also
  // "vp"), "vs", evenly spaced from XMin to XMax.
  std::array<arofdoubleM, 6> Params;
  std::array<arofboolM, 6> Fixed;
  std::array<double, 12> SpareReals{};
  arofcomplexM Points;  // top boundary (abscissa, depth), ascending; layer 0: the ground
  arofboolM PointFlags;
  std::array<int, 2> SpareInts{};
  std::array<std::uint8_t, 16> SpareBlock{};
};
using alayers = std::vector<layer>;

// An independent deep copy (every array of every record).
void CopyLayers(const alayers& source, alayers& target);

// Colours are 24-bit values with red in the low byte.
inline constexpr int kModel2DGray = 0x808080;
inline constexpr int kModel2DBlack = 0x000000;
inline constexpr int kModel2DWhite = 0xFFFFFF;

// A label of the layered picture: its pixel, text and alignment (-1 starts
// at the pixel, 0 centred, 1 ends there); centred vertically.
struct Model2DLabel {
  double X = 0.0, Y = 0.0;
  std::string Text;
  int Align = 0;
};

class ImportedModel2D {
 public:
  ImportedModel2D();

  arofdoubleM XNodes, ZNodes;
  int ColumnCount = 0, RowCount = 0;
  ararofdoubleM Values;  // [column][row]
  double DefaultValue = 1.0;
  arofdoubleM ReliefX, ReliefElevation;
  bool HasRelief = false;
  arofdoubleM ReliefDepth;  // one per column node
  double MaxReliefDepth = 0.0;
  double ReferenceLevel = 0.0;
  double Compression = 1.0;
  double XMin = 0.0, XMax = 10.0;
  double TopDepth = 0.0, BottomDepth = 10.0;
  double ColorMin = 0.1, ColorMax = 10.0;
  int LogMode = 1;  // 0 linear, 1 logarithmic, 2 signed logarithmic
  double SignedLogScale = 0.0;
  TGradPalette Palette;
  bool HistogramColors = false;
  bool SmoothMode = false;
  bool LayeredMode = false;
  alayers Layers;
  std::string ValueCaption = "<font name=symbol>r<font name=arial size=-3>m";
  bool ViewOnly = false;

  // Drawing and display settings.
  bool ShowMesh = true;
  bool ShowBorders = false;
  int MeshColor = kModel2DGray;
  int BorderColor = kModel2DBlack;
  int ContrastThreshold = 10;  // percent
  int SelectionColor = kModel2DWhite;
  bool InvertedSelection = true;
  int FixedColor = kModel2DBlack;
  int WandTolerancePercent = 10;
  int AlterationPercent = 10;
  int TransparencyPercent = 50;
  bool ShowColorBar = true;
  int BarGap = 10, BarWidth = 15;
  int ColorSteps = 1023;

  // Installs a mesh; nothing when the column nodes are empty. Relief points
  // are (abscissa, elevation); none: a flat top.
  void SetMesh(const arofdoubleM& columns, const arofdoubleM& rows, const arofcomplexM* relief, double defaultValue);
  double CellValue(int column, int row) const;
  // Depth of the node on column node i and row node j, with the relief.
  double NodeDepth(int i, int j) const;
  // The mesh can be drawn (at least two columns and two rows).
  bool Drawable() const { return ColumnCount >= 2 && RowCount >= 2; }

  // The mode in which values are mapped: logarithmic with a range that
  // reaches zero or below maps signed-logarithmically.
  int EffectiveLogMode() const { return LogMode == 1 && ColorMin <= 0.0 ? 2 : LogMode; }
  // Makes that fallback permanent (before drawing).
  void FixLogMode();
  int ValueToColor(double value) const;
  double ValueToTexCoord(double value) const;
  double ContrastPercent(double a, double b) const;
  void SetColorRange(double minimum, double maximum);
  void AutomaticColorRange();
  void UpdateSignedLogScale();
  // Histogram colours on (palette positions equalised over the values) or off.
  void HistogramPalette(bool on);
  void SetLogScale();
  // The palette's table of ColorSteps + 1 colours.
  void RebuildColorTable();

  // The values of the colour histogram and of the automatic range.
  arofdoubleM ScaleValues() const;
  // Mean value of every node from the cells around it ([column node][row node]).
  ararofdoubleM NodeValues() const;
  // The smooth cell picture (cleared to the transparent colour first).
  void RenderSmoothCells(const SectionPixels& map, PixelView& image) const;
  // The layered picture with the boundaries in black, and the value labels;
  // depths beyond axisBottom are clipped to it.
  void RenderLayers(const SectionPixels& map, PixelView& image) const;
  std::vector<Model2DLabel> LayerLabels(const SectionPixels& map, double axisBottom) const;

 private:
  double Fraction(double value) const;
  void UpdateReliefDepths();
  // Top and bottom line of layer k at abscissa a.
  double LayerTop(int k, double a) const;
  double LayerBottom(int k, double a) const;
  double LayerValue(int k, double a) const;
};

// Caption of the colour bar for a parameter's name.
std::string Model2DValueCaption(const std::string& name);

// The window's part of a MOD2D file: the outline in model depths (each
// depth d becomes -(d + topo_shift)) and the relief points (column node i,
// -topo_shift - relief depth i).
arofcomplexM Mod2DOutline(const Mod2DGrid& grid);
arofcomplexM Mod2DReliefPoints(const Mod2DGrid& grid);
// One parameter of a MOD2D file installed into a model (mesh, range, values).
void LoadMod2DParameter(ImportedModel2D& model, const Mod2DGrid& grid, int parameter);
// Slot p of a layered model: the layers with slot p as their first values,
// the mesh under the first layer's boundary, the automatic range.
void LoadLayeredParameter(ImportedModel2D& model, const alayers& layers, double referenceElevation,
                          double bottomDepth, int slot);

// --- colour bar scale ---

// Tick values between lo and hi for a scale length pixels long with labels
// textHeight high: the step whose labels fill about 70 % of the length.
arofdoubleM LinearTicks(double length, double hi, double lo, double textHeight);
// Ticks within tolerance x spacing of a round value take that value.
void SnapTicks(arofdoubleM& ticks, bool logarithmic, double tolerance);
// Short label: the general form, or 2 significant digits with "^" and the
// exponent when that is shorter than 7 characters (1234567 gives "1.2^6").
std::string TickLabel(double value);

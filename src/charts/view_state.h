#pragma once
// State shared by the station view: which data kinds and model parameters the
// charts show, the flags that tie a mouse drag to the recalculation and the
// undo ring, and the engine operations the view calls. The engine operations
// are hooks so that the view builds and runs before (and without) the
// inversion and forward subsystems; the application binds the real ones.

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "core/arrays.h"
#include "core/project_state.h"

// Kinds shown by the chart slots of a layout; -1 = the slot has no chart.
extern std::array<int, 2> ModelChartParams;     // parameter kinds on the station chart's left/right axis
extern std::array<int, 2> ModelChartDataKinds;  // data kinds on the station chart's left/right axis
extern std::array<int, 2> CurvePlotKinds;
extern std::array<int, 2> PseudoSectionKinds;
extern std::array<bool, 2> PseudoSectionEnabled;
extern std::array<int, 2> ProfileChartKinds;
extern std::array<bool, 2> ProfileChartEnabled;
extern std::array<int, 5> LayoutSectionParams;  // the model section's parameter slot of the layout

// The k-th kind of a kind list that is in use (not -1); -1 when there is
// none. The k-th chart of a sort shows the k-th kind in use of its list.
int NthKindInUse(const std::array<int, 2>& kinds, int k);

// After new data are installed: slots that name a parameter or data kind the
// project does not have are emptied (-1), and the pseudo-section and profile
// charts of a missing data kind are switched off.
void DropUnavailableViewKinds(const ProfileData& Data);

// Curve colours of the two value axes (0xRRGGBB): red left, blue right.
extern const std::array<std::uint32_t, 2> AxisCurveColors;

// Drag and recalculation flags.
extern bool ModelEdited;      // an edit happened since the last recalculation
extern bool MouseReleased;    // false from a chart press to its release
extern bool EditLayersBelow;  // a Ctrl value drag reports values from the layer down
extern bool InversionInProgress;
extern bool IgnoreStoredSettings;
extern bool IgnoreStoredStyles;
extern bool HoldSettings;
extern bool LineSwitching;
// The main menu's "Display app.res in FD" check mark (on at start): the
// pseudo-section of kind 0 shows the frequency-domain apparent resistivities.
extern bool DisplayAppResInFD;

// The engine operations the view calls. Each has a working default so that
// the charts and the table run on their own: SetLayerValue stores a value
// within its fixed flag and limits, the response runs the forward engine,
// the inversion and model commands do nothing.
struct ViewEngine {
  // Calculated curves, misfit and ResponseValid of one station.
  std::function<void(po&, int Station)> StationForwardResponse;
  // Group 0 value of kind Kind, 1 thickness, 2 depth; false when refused or unchanged.
  std::function<bool(po&, int Station, int Kind, int Group, int Layer, double Value)> SetLayerValue;
  // 0 copy, 1 / -1 paste (Range: to the end / from the start), 2 split, 3 delete, 4 merge.
  std::function<void(po&, int Command, bool Range)> ModelEditCommand;
  std::function<void(po&, int Station)> InvertOneStation;
  std::function<void(po&, int From, int To, bool Forward)> InvertStationRange;
  std::function<void(po&)> InvertPseudo2D;
  // Model table cell operations: 0 limits, 1 lock, 2 free, 3 default value,
  // 4 default limits, for one cell, a layer (Col 0) or a column (Row 0).
  std::function<void(po&, int Station, int Operation, int Col, int Row, bool AllFollowing, bool PercentMode,
                     double Upper, double Lower)>
      ApplyTableEdit;
  // Keyboard commands of the chart windows; true when the key was used.
  std::function<bool(po&, int Key)> HandleChartKey;
};
ViewEngine& Engine();
// Restores the defaults of every hook.
void ResetViewEngine();

// The default layer-value store: refuses fixed values and values outside
// (lower, upper) limits when such are set; thickness and depth edits keep
// Depth and Thickness consistent.
bool DefaultSetLayerValue(po& P, int Station, int Kind, int Group, int Layer, double Value);
// The default cell operation: lock (1) and free (2) of single value cells.
void DefaultApplyTableEdit(po& P, int Station, int Operation, int Col, int Row, bool AllFollowing, bool,
                           double, double);
// Parameter kind, group (0 value, 1 thickness, 2 depth) and layer of a table
// cell of the station; false for cells that hold no model value.
bool TableCellModelTarget(const StationData& S, int Col, int Row, int& Kind, int& Group, int& Layer);

// True when the station's response is not valid or its model differs from
// the copy kept at the last check; then the copy is renewed. The copies live
// here, per station index, because the station record has no room for them.
bool ModelChangedSinceResponse(po& P, int Station);

// Text written in the "symbol" font (r, h, t, m, ...) as the Greek letters
// that font shows; other fonts keep the text.
std::string SymbolFontText(const std::string& text, const std::string& font);

// Restores the globals of this file to their start values (tests).
void ResetViewState();

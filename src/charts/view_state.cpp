/*
 * Holds the shared choice of what the station view shows, its drag and recalculation flags, and
 * the table of engine hooks through which the view edits models and computes responses. An edit
 * enters through SetLayerValue, whose default changes one number, keeps depths and thicknesses in
 * step and clears ResponseValid; ModelChangedSinceResponse then tells whether a new response is
 * due. Table cells are translated to kind, group and layer by TableCellModelTarget before a lock
 * or release is stored. The hooks receive their defaults during static initialisation, so they are
 * callable before an application binds its own.
 */
#include "charts/view_state.h"

#include <cmath>
#include <vector>

#include "chartkit/tagged_text.h"
#include "core/globals.h"
#include "forward/station_response.h"

std::array<int, 2> ModelChartParams = {0, -1};
std::array<int, 2> ModelChartDataKinds = {0, 1};
std::array<int, 2> CurvePlotKinds = {-1, -1};
std::array<int, 2> PseudoSectionKinds = {-1, -1};
std::array<bool, 2> PseudoSectionEnabled = {false, false};
std::array<int, 2> ProfileChartKinds = {-1, -1};
std::array<bool, 2> ProfileChartEnabled = {false, false};
std::array<int, 5> LayoutSectionParams = {0, -1, -1, -1, -1};

int NthKindInUse(const std::array<int, 2>& kinds, int k) {
  // The countdown k-- runs only for kinds in use, because && stops at a negative kind. With {-1,
  // 1} and k = 0 the result is 1; with k = 1 nothing is left and it is -1.
  for (int kind : kinds)
    if (kind >= 0 && k-- == 0) return kind;
  return -1;
}

const std::array<std::uint32_t, 2> AxisCurveColors = {0xFF0000, 0x0000FF};

bool ModelEdited = false;
bool MouseReleased = true;
bool EditLayersBelow = false;
bool InversionInProgress = false;
bool IgnoreStoredSettings = false;
bool IgnoreStoredStyles = false;
bool LineSwitching = false;
bool DisplayAppResInFD = true;

namespace {

ViewEngine engine;

// Recomputes the top depths below Layer from the thicknesses.
void DepthsFromThicknessesLocal(StationData& s) {
  // Depth[0] is the starting point and is not changed; without it there is nothing to add the
  // thicknesses to.
  if (s.Depth.empty()) return;
  for (size_t i = 0; i < s.Thickness.size() && i + 1 < s.Depth.size(); ++i)
    s.Depth[i + 1] = s.Depth[i] + s.Thickness[i];
}

// Limits are the pair Re = lower, Im = upper, both inclusive. The pair (0, 0) means that no limits
// are set, so it accepts any value.
bool WithinLimits(const Complex& lim, double v) {
  if (lim.Re == 0.0 && lim.Im == 0.0) return true;
  return v >= lim.Re && v <= lim.Im;
}

template <class T>
bool FlagAt(const std::vector<T>& flags, int i) {
  // Flag and limit arrays may be shorter than the value arrays; an entry beyond their end reads as
  // not fixed and, in LimitAt, as unlimited.
  return i >= 0 && i < static_cast<int>(flags.size()) && flags[i];
}

Complex LimitAt(const arofcomplexM& lims, int i) {
  return i >= 0 && i < static_cast<int>(lims.size()) ? lims[i] : Complex{0.0, 0.0};
}

// The part of a station's model that ModelChangedSinceResponse compares. Depths are not kept: a
// depth or thickness edit made by DefaultSetLayerValue shows in the thicknesses.
struct ResponseCopy {
  ParamValues Params;
  arofdoubleM Thickness;
};
std::vector<ResponseCopy> responseCopies;

}  // namespace

// Checks come before the first write, so a refused edit leaves the station untouched. An equal
// value also returns false and keeps ResponseValid, which spares a needless recalculation.
bool DefaultSetLayerValue(po& P, int Station, int Kind, int Group, int Layer, double Value) {
  if (Station < 0 || Station >= static_cast<int>(P.Profile.Stations.size())) return false;
  if (!std::isfinite(Value)) return false;
  StationData& s = P.Profile.Stations[Station];
  if (Group == 0) {
    if (Kind < 0 || Kind >= ParamKindCount) return false;
    auto& v = s.Params[Kind];
    if (Layer < 0 || Layer >= static_cast<int>(v.size())) return false;
    if (FlagAt(s.ParamFixed[Kind], Layer) || !WithinLimits(LimitAt(s.ParamLimits[Kind], Layer), Value))
      return false;
    if (v[Layer] == Value) return false;
    v[Layer] = Value;
  } else if (Group == 1) {
    if (Layer < 0 || Layer >= static_cast<int>(s.Thickness.size())) return false;
    if (Value <= 0.0 || FlagAt(s.ThicknessFixed, Layer) ||
        !WithinLimits(LimitAt(s.ThicknessLimits, Layer), Value))
      return false;
    if (s.Thickness[Layer] == Value) return false;
    s.Thickness[Layer] = Value;
    // Deeper boundaries shift with the thickness. With depths {0, 10, 30} and thicknesses {10,
    // 20}, setting layer 0 to 15 gives depths {0, 15, 35}.
    DepthsFromThicknessesLocal(s);
  } else {
    // A boundary stays between its neighbours.
    if (Layer < 1 || Layer >= static_cast<int>(s.Depth.size())) return false;
    if (FlagAt(s.DepthFixed, Layer) || !WithinLimits(LimitAt(s.DepthLimits, Layer), Value)) return false;
    if (Value <= s.Depth[Layer - 1]) return false;
    if (Layer + 1 < static_cast<int>(s.Depth.size()) && Value >= s.Depth[Layer + 1]) return false;
    if (s.Depth[Layer] == Value) return false;
    s.Depth[Layer] = Value;
    // Unlike a thickness edit, a moved boundary leaves the deeper ones in place and the two
    // adjoining layers take up the change. With depths {0, 10, 30}, moving boundary 1 to 12 turns
    // thicknesses {10, 20} into {12, 18}.
    if (Layer - 1 < static_cast<int>(s.Thickness.size())) s.Thickness[Layer - 1] = Value - s.Depth[Layer - 1];
    if (Layer < static_cast<int>(s.Thickness.size())) s.Thickness[Layer] = s.Depth[Layer + 1] - Value;
  }
  s.ResponseValid = false;
  return true;
}

// Row 0 and column 0 are headings. With two active parameters and three layers, columns 1 and 2
// hold values, 3 thicknesses and 4 depths. The last layer has no thickness cell and the first no
// depth cell. Use the outputs only after a true result, since Layer is written even when the cell
// is rejected.
bool TableCellModelTarget(const StationData& S, int Col, int Row, int& Kind, int& Group, int& Layer) {
  int n = 0;
  for (bool a : S.ParamActive) n += a ? 1 : 0;
  const int L = static_cast<int>(S.Params[0].size());
  Layer = Row - 1;
  if (Row < 1 || Row > L || Col < 1 || Col > n + 2) return false;
  if (Col <= n) {
    Kind = Col - 1;
    Group = 0;
    return true;
  }
  Kind = 0;
  Group = Col == n + 1 ? 1 : 2;
  if (Group == 1) return Layer < L - 1;
  return Layer >= 1;
}

void DefaultApplyTableEdit(po& P, int Station, int Operation, int Col, int Row, bool AllFollowing, bool,
                           double, double) {
  auto& st = P.Profile.Stations;
  if (Operation != 1 && Operation != 2) return;
  const int last = AllFollowing ? static_cast<int>(st.size()) - 1 : Station;
  // Testing i at both ends makes a negative or too large Station a no-op.
  for (int i = Station; i <= last && i >= 0 && i < static_cast<int>(st.size()); ++i) {
    StationData& s = st[i];
    int kind, group, layer;
    // Layer counts may differ between stations; one that lacks this cell is skipped and the loop
    // goes on.
    if (!TableCellModelTarget(s, Col, Row, kind, group, layer)) continue;
    arofboolM* flags = group == 0 ? &s.ParamFixed[kind] : group == 1 ? &s.ThicknessFixed : &s.DepthFixed;
    arofcomplexM* lims = group == 0 ? &s.ParamLimits[kind] : group == 1 ? &s.ThicknessLimits : &s.DepthLimits;
    const arofdoubleM& vals = group == 0 ? s.Params[kind] : group == 1 ? s.Thickness : s.Depth;
    if (layer >= static_cast<int>(vals.size())) continue;
    if (flags->size() < vals.size()) flags->resize(vals.size(), 0);
    if (lims->size() < vals.size()) lims->resize(vals.size(), Complex{0.0, 0.0});
    // Locking also pins both limits to the present value. For a value of 0 the limits read as
    // unset, and the fixed flag alone makes DefaultSetLayerValue refuse the edit.
    if (Operation == 1) {
      (*flags)[layer] = 1;
      (*lims)[layer] = Complex{vals[layer], vals[layer]};
    } else {
      (*flags)[layer] = 0;
      (*lims)[layer] = Complex{0.0, 0.0};
    }
  }
}

ViewEngine& Engine() { return engine; }

// A default-constructed std::function throws when called, so a hook added to ViewEngine needs an
// assignment here too, even if it does nothing.
void ResetViewEngine() {
  engine = ViewEngine{};
  engine.StationForwardResponse = [](po& P, int Station) {
    if (Station >= 0 && Station < static_cast<int>(P.Profile.Stations.size()))
      StationForwardResponse(P.Profile.Stations[Station], true, true, false, P);
  };
  engine.SetLayerValue = DefaultSetLayerValue;
  engine.ModelEditCommand = [](po&, int, bool) {};
  engine.InvertOneStation = [](po&, int) {};
  engine.InvertStationRange = [](po&, int, int, bool) {};
  engine.InvertPseudo2D = [](po&) {};
  engine.HandleChartKey = [](po&, int) { return false; };
  engine.ApplyTableEdit = DefaultApplyTableEdit;
}

namespace {
// Stands below the engine object on purpose: objects of one source file are constructed in order
// of definition, so engine exists when this constructor fills it.
struct EngineInit {
  EngineInit() { ResetViewEngine(); }
} engineInit;
}  // namespace

bool ModelChangedSinceResponse(po& P, int Station) {
  if (Station < 0 || Station >= static_cast<int>(P.Profile.Stations.size())) return false;
  StationData& s = P.Profile.Stations[Station];
  // Grows only. A new, empty copy differs from any station that has parameter values or
  // thicknesses, so its first check reports a change.
  if (responseCopies.size() < P.Profile.Stations.size()) responseCopies.resize(P.Profile.Stations.size());
  ResponseCopy& c = responseCopies[Station];
  // Asking renews the copy, so a second call returns false once the response is valid. While
  // ResponseValid stays false, the answer remains true.
  const bool changed = !s.ResponseValid || c.Params != s.Params || c.Thickness != s.Thickness;
  if (changed) {
    c.Params = s.Params;
    c.Thickness = s.Thickness;
  }
  return changed;
}

// The text is wrapped in a symbol font tag and HtmlTextPlain does the conversion. Only the
// spellings "symbol" and "Symbol" are recognised.
std::string SymbolFontText(const std::string& text, const std::string& font) {
  if (font != "symbol" && font != "Symbol") return text;
  return HtmlTextPlain(QString::fromStdString("<font name=symbol>" + text)).toStdString();
}

void ResetViewState() {
  ModelChartParams = {0, -1};
  ModelChartDataKinds = {0, 1};
  CurvePlotKinds = {-1, -1};
  PseudoSectionKinds = {-1, -1};
  PseudoSectionEnabled = {false, false};
  ProfileChartKinds = {-1, -1};
  ProfileChartEnabled = {false, false};
  LayoutSectionParams = {0, -1, -1, -1, -1};
  ModelEdited = false;
  MouseReleased = true;
  EditLayersBelow = false;
  InversionInProgress = false;
  IgnoreStoredSettings = false;
  IgnoreStoredStyles = false;
  HoldSettings = false;
  LineSwitching = false;
  DisplayAppResInFD = true;
  responseCopies.clear();
  ResetViewEngine();
}

// A kind beyond the end of the project's flag list counts as missing, just like one whose flag is
// off.
void DropUnavailableViewKinds(const ProfileData& Data) {
  const auto param = [&](int& k) {
    if (k >= 0 && (k >= static_cast<int>(Data.ParamFlags.size()) || !Data.ParamFlags[k])) k = -1;
  };
  const auto data = [&](int& k) {
    if (k >= 0 && (k >= static_cast<int>(Data.DataKindPresent.size()) || !Data.DataKindPresent[k])) k = -1;
  };
  for (int& k : LayoutSectionParams) param(k);
  for (int& k : ModelChartParams) param(k);
  for (auto* kinds : {&PseudoSectionKinds, &ProfileChartKinds, &ModelChartDataKinds, &CurvePlotKinds})
    for (int& k : *kinds) data(k);
  for (size_t k = 0; k < Data.DataKindPresent.size(); ++k) {
    if (Data.DataKindPresent[k]) continue;
    // The enabled flags are indexed by data kind, whereas the kind lists above are indexed by
    // chart slot.
    PseudoSectionEnabled[k] = false;
    ProfileChartEnabled[k] = false;
  }
}

/*
 * Edits single values of a station's layered model, together with their limits, remembered ranges
 * and locks. FindSlot turns kind, group and layer into pointers to one value and its constraints,
 * and the editing functions work through that slot. Thicknesses and depths describe the same
 * geometry, so SetLayerValue recomputes one from the other and rolls back if the result breaks a
 * limit. For the table, TableCellTarget translates a cell into a target, and ApplyTableEdit runs
 * one operation on it over one or more stations, rebuilds the depths and records a single undo
 * step.
 */
#include "inversion/layer_values.h"

#include <algorithm>
#include <cmath>

#include "core/layer_primitives.h"
#include "core/services.h"
#include "core/settings.h"
#include "core/undo.h"

namespace {

// One editable value of the model with its limits, range and fixed flag.
struct ValueSlot {
  // The pointers lead into the station's own arrays and hold only until those are resized or
  // replaced.
  double* Value = nullptr;
  // Re is the lower and Im the upper limit; (0, 0) means that none are set.
  Complex* Limits = nullptr;
  // The last real interval given as limits. A lock leaves it alone, so unlocking can bring the
  // limits back.
  Complex* Range = nullptr;
  // Nonzero means locked: SetLayerValue refuses to change the value.
  unsigned char* Fixed = nullptr;
};

template <class A>
bool Has(const A& a, int i) {
  return i >= 0 && i < static_cast<int>(a.size());
}

// The slot of (Kind, Group, Layer) when it exists in the model; a depth must
// be below the surface (Layer >= 1).
bool FindSlot(StationData& s, int Kind, int Group, int Layer, ValueSlot& slot) {
  // Tested for every group, so callers pass kind 0 for a thickness or a depth.
  if (Kind < 0 || Kind >= ParamKindCount) return false;
  switch (Group) {
    case GroupParam:
      // All four arrays are tested, since a slot with one pointer outside its array must never be
      // handed out.
      if (!Has(s.Params[Kind], Layer) || !Has(s.ParamLimits[Kind], Layer) ||
          !Has(s.ParamRange[Kind], Layer) || !Has(s.ParamFixed[Kind], Layer))
        return false;
      slot = {&s.Params[Kind][Layer], &s.ParamLimits[Kind][Layer], &s.ParamRange[Kind][Layer],
              &s.ParamFixed[Kind][Layer]};
      return true;
    case GroupThickness:
      if (!Has(s.Thickness, Layer) || !Has(s.ThicknessLimits, Layer) || !Has(s.ThicknessRange, Layer) ||
          !Has(s.ThicknessFixed, Layer))
        return false;
      slot = {&s.Thickness[Layer], &s.ThicknessLimits[Layer], &s.ThicknessRange[Layer],
              &s.ThicknessFixed[Layer]};
      return true;
    case GroupDepth:
      if (Layer < 1 || !Has(s.Depth, Layer) || !Has(s.DepthLimits, Layer) || !Has(s.DepthRange, Layer) ||
          !Has(s.DepthFixed, Layer))
        return false;
      slot = {&s.Depth[Layer], &s.DepthLimits[Layer], &s.DepthRange[Layer], &s.DepthFixed[Layer]};
      return true;
    default:
      return false;
  }
}

// One nonzero end is enough: (0, 5) is a limit, only (0, 0) is not.
bool LimitsSet(const Complex& l) { return !(l.Re == 0.0 && l.Im == 0.0); }

// Moves Value into [lo, hi] with Force, else reports a violation.
bool Bound(double& Value, double lo, double hi, bool Force) {
  if (Value < lo) {
    if (!Force) return false;
    Value = lo;
  }
  if (Value > hi) {
    if (!Force) return false;
    Value = hi;
  }
  return true;
}

// Null when the layer has no entry. Kind is not tested here; CheckLayerValue has done that for
// parameters.
const Complex* OwnLimits(const StationData& s, int Kind, int Group, int Layer) {
  switch (Group) {
    case GroupParam:
      return Has(s.ParamLimits[Kind], Layer) ? &s.ParamLimits[Kind][Layer] : nullptr;
    case GroupThickness:
      return Has(s.ThicknessLimits, Layer) ? &s.ThicknessLimits[Layer] : nullptr;
    default:
      return Has(s.DepthLimits, Layer) ? &s.DepthLimits[Layer] : nullptr;
  }
}

}  // namespace

// Tests the general bounds of the group first, then the value's own limits. With Force, a
// parameter or thickness is moved to the nearest bound and written back through Value, but a depth
// that crosses a neighbour is refused even then, as moving it would not restore the order.
bool CheckLayerValue(const StationData& Station, int Kind, int Group, int Layer, double& Value, bool Force) {
  if (Value == MissingValue) return false;
  if (Group == GroupParam) {
    if (Kind < 0 || Kind >= ParamKindCount) return false;
    if (!Bound(Value, ParamMinLimits[Kind], ParamMaxLimits[Kind], Force)) return false;
  } else if (Group == GroupThickness) {
    // The tolerance absorbs rounding, since thicknesses may come from differences of depths.
    if (Value + 1e-10 < ThicknessMinLimit) {
      if (!Force) return false;
      Value = ThicknessMinLimit;
    }
    if (Value - 1e-10 > ThicknessMaxLimit) {
      if (!Force) return false;
      Value = ThicknessMaxLimit;
    }
  } else if (Group == GroupDepth) {
    const auto& d = Station.Depth;
    const int n = static_cast<int>(d.size());
    // Depths must increase strictly. The first has no neighbour above and the last none below, so
    // each end skips one test.
    if (Layer > 0 && Layer - 1 < n && !(Value > d[Layer - 1])) return false;
    if (Layer >= 0 && Layer < n - 1 && !(Value < d[Layer + 1])) return false;
  } else {
    return false;
  }
  const Complex* lim = OwnLimits(Station, Kind, Group, Layer);
  if (lim != nullptr && LimitsSet(*lim)) return Bound(Value, lim->Re, lim->Im, Force);
  return true;
}

bool CheckLayerArray(const StationData& Station, int Kind, int Group, const arofdoubleM& Values) {
  for (size_t i = 0; i < Values.size(); ++i) {
    // A copy, because CheckLayerValue takes its value by reference. When Values is the station's
    // own Depth, each element is compared with its neighbours, which verifies the order of the
    // whole array.
    double v = Values[i];
    if (!CheckLayerValue(Station, Kind, Group, static_cast<int>(i), v, false)) return false;
  }
  return true;
}

// For a parameter, true means the stored value differs from before; for a thickness or depth it
// means the value was accepted.
bool SetLayerValue(StationData& Station, int Kind, int Group, int Layer, double Value) {
  ValueSlot slot;
  if (Value == MissingValue || !FindSlot(Station, Kind, Group, Layer, slot) || *slot.Fixed) return false;
  // Forced, so Value may be moved to a bound here before it is stored.
  if (!CheckLayerValue(Station, Kind, Group, Layer, Value, true)) return false;
  const double old = *slot.Value;
  if (Group == GroupParam) {
    *slot.Value = Value;
    return Value != old;
  }
  if (Group == GroupThickness) {
    *slot.Value = Value;
    // One thickness shifts every boundary beneath it, and each of those may have limits. If one is
    // broken, the old thickness returns and the depths are rebuilt from it.
    DepthsFromThicknesses(Station);
    if (!CheckLayerArray(Station, 0, GroupDepth, Station.Depth)) {
      Station.Thickness[Layer] = old;
      DepthsFromThicknesses(Station);
      return false;
    }
    return true;
  }
  // Moving a boundary changes the layers on both sides: with depths 0, 10, 30, moving 10 to 15
  // turns thicknesses 10, 20 into 15, 15. The whole array is saved because the recalculation
  // overwrites it.
  const arofdoubleM oldThickness = Station.Thickness;
  *slot.Value = Value;
  ThicknessesFromDepths(Station);
  if (!CheckLayerArray(Station, 0, GroupThickness, Station.Thickness)) {
    Station.Depth[Layer] = old;
    Station.Thickness = oldThickness;
    return false;
  }
  return true;
}

// With two active kinds, columns 1 and 2 are kinds 0 and 1, column 3 is thickness and column 4
// depth. Outputs that the cell does not determine keep their values, so callers must initialise
// them.
void TableCellTarget(int Col, int Row, int& Kind, int& Group, int& Layer, int& Scope, const po& P) {
  int A = 0;
  if (P.CurrentStation >= 0 && P.CurrentStation < static_cast<int>(P.Profile.Stations.size()))
    for (bool active : P.Profile.Stations[P.CurrentStation].ParamActive) A += active ? 1 : 0;
  if (Col >= 1 && Col <= A) {
    Kind = Col - 1;
    Group = GroupParam;
  } else if (Col == A + 1) {
    Kind = 0;
    Group = GroupThickness;
  } else if (Col == A + 2) {
    Kind = 0;
    Group = GroupDepth;
  }
  // The header row addresses a whole column (scope 2). Below it, row 3 is layer 2, and column 0
  // addresses the whole layer (scope 1) instead of one cell (scope 0).
  if (Row == 0) {
    Scope = 2;
  } else if (Row >= 1) {
    Layer = Row - 1;
    Scope = Col == 0 ? 1 : 0;
  }
}

void GetTableCellLimits(const StationData& Station, int Col, int Row, double& Min, double& Max,
                        std::string& Name, const po& P) {
  int Kind = 0, Group = 0, Layer = 0, Scope = 0;
  TableCellTarget(Col, Row, Kind, Group, Layer, Scope, P);
  const Complex* range = nullptr;
  if (Group == GroupParam) {
    if (Has(Station.ParamRange[Kind], Layer)) range = &Station.ParamRange[Kind][Layer];
    Min = ParametersDefaultMin[Kind];
    Max = ParametersDefaultMax[Kind];
    Name = ParamNames[Kind];
  } else if (Group == GroupThickness) {
    if (Has(Station.ThicknessRange, Layer)) range = &Station.ThicknessRange[Layer];
    Min = ThicknessMinLimit;
    Max = ThicknessMaxLimit;
    Name = "thickness";
  } else {
    // For a depth, Min, Max and Name stay as the caller set them.
    return;
  }
  // A remembered range belongs to one layer, so it replaces the general bounds only for a single
  // cell.
  if (Scope == 0 && range != nullptr && LimitsSet(*range)) {
    Min = range->Re;
    Max = range->Im;
  }
}

// Stores the limits and moves the value into them. A refusal comes before the first write, so the
// slot is then unchanged.
bool SetLayerLimits(StationData& Station, int Kind, int Group, int Layer, double Min, double Max) {
  ValueSlot slot;
  if (Kind < 0 || Kind >= ParamKindCount || Min > Max || Min < 0) return false;
  if (!FindSlot(Station, Kind, Group, Layer, slot)) return false;
  if (Group == GroupParam) {
    if (Min < ParamMinLimits[Kind] || Max > ParamMaxLimits[Kind]) return false;
  } else if (Group == GroupThickness) {
    if (Min < ThicknessMinLimit || Max > ThicknessMaxLimit) return false;
  } else {
    const auto& d = Station.Depth;
    const int n = static_cast<int>(d.size());
    // The interval only has to reach into the gap between the neighbours. With those at 10 and 40,
    // (5, 20) passes while (2, 8) and (45, 60) are refused. FindSlot guarantees Layer >= 1 for a
    // depth.
    if (Min < d[Layer - 1] && Max < d[Layer - 1]) return false;
    if (Layer < n - 1 && Min > d[Layer + 1]) return false;
  }
  const bool cleared = Min == 0.0 && Max == 0.0;
  // Equal limits, as a lock sets them, are not remembered, which preserves the earlier range for
  // unlocking.
  if (Min < Max || cleared) *slot.Range = {Min, Max};
  *slot.Limits = {Min, Max};
  if (cleared) return true;
  // Only this value moves. After a thickness changes here, the depths are out of step until
  // DepthsFromThicknesses runs, as ApplyTableEdit does.
  if (*slot.Value > Max) *slot.Value = Max;
  if (*slot.Value < Min) *slot.Value = Min;
  return true;
}

bool SetLimitsFromTable(StationData& Station, int Kind, int Group, int Layer, double MinOrPercent, double Max,
                        bool Lock, bool Percent) {
  ValueSlot slot;
  if (!FindSlot(Station, Kind, Group, Layer, slot)) return false;
  double Min = MinOrPercent;
  const double v = *slot.Value;
  if (Lock) {
    // A lock pins both limits to the current value and ignores the numbers passed in.
    Min = Max = v;
    *slot.Fixed = 1;
  } else if (Percent) {
    const double p = MinOrPercent;
    // A linear parameter gets a symmetric band: 50 with 10 percent gives 45 to 55. Otherwise the
    // band is a ratio: 100 with 25 percent gives 80 to 125, equally wide both ways on a
    // logarithmic scale.
    if (Group == GroupParam && ParamLinearScale[Kind]) {
      Min = v - p * v / 100.0;
      Max = v + p * v / 100.0;
    } else {
      Min = v / (1.0 + p / 100.0);
      Max = v * (1.0 + p / 100.0);
    }
    // Trimmed because SetLayerLimits refuses a parameter interval that leaves the general bounds
    // instead of shortening it.
    if (Group == GroupParam) {
      Min = std::max(Min, ParamMinLimits[Kind]);
      Max = std::min(Max, ParamMaxLimits[Kind]);
    }
  }
  return SetLayerLimits(Station, Kind, Group, Layer, Min, Max);
}

// Works in two stages. A value with limits (10, 100) locked at 50 has limits (50, 50); the first
// unlock restores (10, 100), a second one clears limits and range to (0, 0).
bool UnlockLayerValue(StationData& Station, int Kind, int Group, int Layer) {
  ValueSlot slot;
  if (!FindSlot(Station, Kind, Group, Layer, slot)) return false;
  if (*slot.Fixed) {
    *slot.Fixed = 0;
    *slot.Limits = *slot.Range;
  } else {
    *slot.Limits = {0.0, 0.0};
    *slot.Range = {0.0, 0.0};
  }
  return true;
}

bool ResetLayerValue(StationData& Station, int Kind, int Group, int Layer) {
  ValueSlot slot;
  if (Group == GroupDepth || !FindSlot(Station, Kind, Group, Layer, slot)) return false;
  // A thickness grows from the one above it, so resetting a column from the top down builds each
  // layer on one already reset.
  if (Group == GroupParam)
    *slot.Value = ParametersInitialValues[Kind];
  else
    *slot.Value =
        Layer == 0 ? ThicknessInitialValue : Station.Thickness[Layer - 1] * ForwardModelDefaultThicknessKoeff;
  // Applying the existing limits again pulls the new value into them; a value locked at 50 has
  // limits (50, 50) and so returns to 50.
  const Complex lim = *slot.Limits;
  return SetLayerLimits(Station, Kind, Group, Layer, lim.Re, lim.Im);
}

bool SetDefaultLimits(StationData& Station, int Kind, int Group, int Layer) {
  ValueSlot slot;
  if (!FindSlot(Station, Kind, Group, Layer, slot)) return false;
  if (Group == GroupParam)
    return SetLayerLimits(Station, Kind, Group, Layer, ParametersDefaultMin[Kind],
                          ParametersDefaultMax[Kind]);
  if (Group == GroupThickness)
    return SetLayerLimits(Station, Kind, Group, Layer, MinThicknessDefault, MaxThicknessDefault);
  const int n = static_cast<int>(Station.Depth.size());
  // The last boundary has no finite layer beneath it, so the thickness above is used on both
  // sides.
  if (!Has(Station.Thickness, Layer - 1) || !Has(Station.Thickness, std::min(Layer, n - 2))) return false;
  // The boundary may move to the middle of the layers around it. With depths 10, 30, 70 the one at
  // 30 gets 20 to 50, narrowed by ThicknessMinLimit at each end, so ranges of adjacent boundaries
  // do not meet.
  const Complex r{Station.Depth[Layer - 1] + Station.Thickness[Layer - 1] / 2.0 + ThicknessMinLimit,
                  Station.Depth[Layer] + Station.Thickness[std::min(Layer, n - 2)] / 2.0 - ThicknessMinLimit};
  *slot.Range = r;
  *slot.Limits = r;
  return true;
}

namespace {

bool ApplyOperation(StationData& s, int Operation, int Kind, int Group, int Layer, double MinOrPercent,
                    double Max, bool Percent) {
  switch (Operation) {
    case EditSetLimits:
      return SetLimitsFromTable(s, Kind, Group, Layer, MinOrPercent, Max, false, Percent);
    case EditLock:
      return SetLimitsFromTable(s, Kind, Group, Layer, MinOrPercent, Max, true, Percent);
    case EditUnlock:
      return UnlockLayerValue(s, Kind, Group, Layer);
    case EditDefaultValue:
      return ResetLayerValue(s, Kind, Group, Layer);
    case EditDefaultLimits:
      return SetDefaultLimits(s, Kind, Group, Layer);
    default:
      return false;
  }
}

}  // namespace

void ApplyTableEdit(int FirstStation, int Operation, int Col, int Row, double MinOrPercent, double Max,
                    bool ToEnd, bool Percent, po& P) {
  int Kind = 0, Group = 0, Layer = 0, Scope = 0;
  // Resolved once, from the current station's active kinds, and then used for every station in the
  // run.
  TableCellTarget(Col, Row, Kind, Group, Layer, Scope, P);
  auto& stations = P.Profile.Stations;
  const int count = static_cast<int>(stations.size());
  if (FirstStation < 0 || FirstStation >= count) return;
  const int last = ToEnd ? count - 1 : FirstStation;
  for (int st = FirstStation; st <= last; ++st) {
    // The edits go to a copy, which replaces the station when all of them are done.
    StationData copy = stations[st];
    if (Scope == 0) {
      ApplyOperation(copy, Operation, Kind, Group, Layer, MinOrPercent, Max, Percent);
    } else if (Scope == 1) {
      // Slots that do not exist, such as the thickness of the last layer or the depth of the
      // first, are refused by FindSlot and simply skipped.
      for (int k = 0; k < ParamKindCount; ++k)
        ApplyOperation(copy, Operation, k, GroupParam, Layer, MinOrPercent, Max, Percent);
      ApplyOperation(copy, Operation, 0, GroupThickness, Layer, MinOrPercent, Max, Percent);
      ApplyOperation(copy, Operation, 0, GroupDepth, Layer, MinOrPercent, Max, Percent);
    } else {
      const int n = static_cast<int>(copy.Params[0].size());
      for (int l = 0; l < n; ++l) ApplyOperation(copy, Operation, Kind, Group, l, MinOrPercent, Max, Percent);
    }
    stations[st] = std::move(copy);
    // Operations on a thickness leave Depth untouched, so it is rebuilt before the station is
    // recalculated.
    DepthsFromThicknesses(stations[st]);
    CurrentViews().RecalcStation(P, st, true, false, true, true);
  }
  // One step covers all edited stations, so a single undo reverts the whole run.
  UndoPush(P);
}

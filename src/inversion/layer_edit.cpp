/*
 * Changes the layer structure of a station's model and carries models between stations through a
 * template. Parameters, thicknesses and depths sit in parallel arrays beside their limits, ranges
 * and locks, so an edit has to insert or erase matching entries in all of them. Splitting places a
 * new depth and derives the thicknesses from it, while deleting, merging and pasting change
 * thicknesses and derive the depths. ModelEditCommand picks the operation, notifies the views and
 * ends with an undo step.
 */
#include "inversion/layer_edit.h"

#include <cmath>

#include "core/layer_primitives.h"
#include "core/model_limits.h"
#include "core/settings.h"
#include "core/undo.h"
#include "inversion/layer_values.h"
#include "inversion/view_inputs.h"

namespace {

// The array of kind 0 defines the layer count n. The edits below rely on n depths and n - 1
// thicknesses, because the last layer has no lower boundary.
int LayerCount(const StationData& s) { return static_cast<int>(s.Params[0].size()); }

template <class A, class V>
void InsertAt(A& a, int i, const V& v) {
  // An index past the end appends, so a shorter array grows by one entry instead of being written
  // out of bounds.
  a.insert(a.begin() + std::min<int>(i, static_cast<int>(a.size())), v);
}

template <class A>
void EraseAt(A& a, int i) {
  // An index outside the array is ignored, which lets callers pass -1 for an empty array.
  if (i >= 0 && i < static_cast<int>(a.size())) a.erase(a.begin() + i);
}

// Drops boundary Layer+1 from the depth constraints and clears the
// constraints of every boundary from Layer on: the boundaries below moved.
void ResetDepthConstraints(StationData& s, int Layer) {
  // Deleting the last of 5 layers gives min(5, 4) = 4, so the last boundary goes; empty arrays
  // give -1 and EraseAt does nothing.
  const int remove = std::min(Layer + 1, static_cast<int>(s.DepthLimits.size()) - 1);
  EraseAt(s.DepthLimits, remove);
  EraseAt(s.DepthRange, remove);
  EraseAt(s.DepthFixed, remove);
  for (size_t i = static_cast<size_t>(Layer); i < s.DepthLimits.size(); ++i) s.DepthLimits[i] = {0.0, 0.0};
  for (size_t i = static_cast<size_t>(Layer); i < s.DepthRange.size(); ++i) s.DepthRange[i] = {0.0, 0.0};
  for (size_t i = static_cast<size_t>(Layer); i < s.DepthFixed.size(); ++i) s.DepthFixed[i] = 0;
}

void EraseThickness(StationData& s, int i) {
  EraseAt(s.Thickness, i);
  EraseAt(s.ThicknessLimits, i);
  EraseAt(s.ThicknessRange, i);
  EraseAt(s.ThicknessFixed, i);
}

}  // namespace

bool SplitLayer(StationData& Station, int Layer, double AxisMin, double AxisMax) {
  const int n = LayerCount(Station);
  if (Layer < 0 || n < 1 || static_cast<int>(Station.Depth.size()) != n) return false;
  // A model file is read back only up to this many layers: a split beyond it
  // would make a model the user could save but never open again.
  if (!LayerCountAllowed(static_cast<size_t>(n) + 1)) return false;
  // A layer number past the end means the last layer.
  Layer = std::min(Layer, n - 1);
  const auto& D = Station.Depth;
  // The new boundary must fall inside the split layer, or the depths would
  // no longer increase; an axis limit on the wrong side gives the middle of
  // the layer (first layer) or twice the depth of the last boundary.
  double z;
  if (n == 1) {
    // Boundaries are placed at geometric means, the middle on a logarithmic depth scale. Depths
    // count from D[0], so that a model whose top is not at zero splits the same way.
    z = std::sqrt(AxisMin * AxisMax);
    if (!(z > 0.0)) z = 1.0;
  } else if (Layer == 0) {
    const double top = D[1] - D[0];
    // With top = 100 and AxisMin = 1 the boundary lands at 10; AxisMin = 400 would give 200,
    // outside the layer, so 50 is taken. The negated test also catches NaN.
    z = std::sqrt(top * AxisMin);
    if (!(z > 0.0 && z < top)) z = top / 2.0;
  } else if (Layer == n - 1) {
    const double last = D[n - 1] - D[0];
    // The last layer is open below, so the axis end stands in for its bottom: last = 100 and
    // AxisMax = 10000 give 1000.
    z = std::sqrt(last * AxisMax);
    if (!(z > last)) z = 2.0 * last;
  } else {
    z = std::sqrt((D[Layer] - D[0]) * (D[Layer + 1] - D[0]));
  }
  // Computed before the insertions, because D refers to Station.Depth itself and its indices shift
  // there.
  const double depth = D[0] + z;
  // Both halves keep the split layer's values with their locks, limits and
  // ranges: a half that came unlocked would be inverted freely while the
  // user had fixed that layer.
  auto at = [Layer](const auto& a, auto none) { return Layer < static_cast<int>(a.size()) ? a[Layer] : none; };
  // The copy goes in at Layer and pushes the original to Layer + 1, which leaves two equal
  // neighbours.
  for (int k = 0; k < ParamKindCount; ++k) {
    InsertAt(Station.Params[k], Layer, at(Station.Params[k], 0.0));
    InsertAt(Station.ParamLimits[k], Layer, at(Station.ParamLimits[k], Complex{}));
    InsertAt(Station.ParamRange[k], Layer, at(Station.ParamRange[k], Complex{}));
    InsertAt(Station.ParamFixed[k], Layer, at(Station.ParamFixed[k], static_cast<unsigned char>(0)));
  }
  // Boundary Layer is the top of the split layer and stays; the new one follows it, without limits
  // and unlocked.
  InsertAt(Station.Depth, Layer + 1, depth);
  InsertAt(Station.DepthLimits, Layer + 1, Complex{});
  InsertAt(Station.DepthRange, Layer + 1, Complex{});
  InsertAt(Station.DepthFixed, Layer + 1, static_cast<unsigned char>(0));
  // Needs the new boundary in Depth already.
  ThicknessesFromDepths(Station);
  InsertAt(Station.ThicknessLimits, Layer, Complex{});
  InsertAt(Station.ThicknessRange, Layer, Complex{});
  InsertAt(Station.ThicknessFixed, Layer, static_cast<unsigned char>(0));
  return true;
}

bool DeleteLayer(StationData& Station, int Layer) {
  const int n = LayerCount(Station);
  // At least two layers must remain, so that the model keeps one thickness.
  if (Layer < 0 || Layer >= n || n < 3) return false;
  for (int k = 0; k < ParamKindCount; ++k) {
    EraseAt(Station.Params[k], Layer);
    EraseAt(Station.ParamLimits[k], Layer);
    EraseAt(Station.ParamRange[k], Layer);
    EraseAt(Station.ParamFixed[k], Layer);
  }
  // The last layer has no thickness of its own. Deleting it removes the thickness above it, and
  // the layer above becomes the open bottom.
  EraseThickness(Station, std::min(Layer, n - 2));
  DepthsFromThicknesses(Station);
  ResetDepthConstraints(Station, Layer);
  return true;
}

bool MergeLayer(StationData& Station, int Layer) {
  const int n = LayerCount(Station);
  if (Layer < 0 || Layer >= n || n < 3) return false;
  // The last layer has nothing below to merge with, so it is merged with the one above.
  if (Layer == n - 1) Layer = n - 2;
  for (int k = 0; k < ParamKindCount; ++k) {
    // A kind with fewer values than layers would be read past its end at Layer + 1.
    if (static_cast<int>(Station.Params[k].size()) < n) continue;
    const double a = Station.Params[k][Layer], b = Station.Params[k][Layer + 1];
    EraseAt(Station.Params[k], Layer);
    EraseAt(Station.ParamLimits[k], Layer);
    EraseAt(Station.ParamRange[k], Layer);
    EraseAt(Station.ParamFixed[k], Layer);
    // Logarithmic kinds take the geometric mean: 10 and 1000 merge to 100, not 505.
    const double m = ParamLinearScale[k] ? (a + b) / 2.0 : std::sqrt(a * b);
    // The entry left at Layer is the former lower layer's, with its limits and lock. SetLayerValue
    // brings the mean into those limits and leaves a locked value alone.
    SetLayerValue(Station, k, GroupParam, Layer, m);
  }
  if (Layer < n - 2) {
    // Summed before the erase shifts the entries: 20 and 30 become one layer of 50, and the
    // boundaries beneath keep their depths.
    const double sum = Station.Thickness[Layer] + Station.Thickness[Layer + 1];
    EraseThickness(Station, Layer);
    Station.Thickness[Layer] = sum;
  } else {
    // Merging into the open last layer makes the result open too, so its upper part's thickness
    // disappears.
    EraseThickness(Station, n - 2);
  }
  DepthsFromThicknesses(Station);
  ResetDepthConstraints(Station, Layer);
  return true;
}

void CopyModelToTemplate(const StationData& Station, StationData& Template) {
  // The casts limit the assignment to the LayerModel part; the template's other members stay as
  // they are, apart from ParamActive below.
  static_cast<LayerModel&>(Template) = static_cast<const LayerModel&>(Station);
  Template.ParamActive = Station.ParamActive;
}

void PasteModel(StationData& Station, const StationData& Template) {
  // A template without thicknesses holds no layered model to paste.
  if (Template.Thickness.empty()) return;
  const bool top = !Station.TopLayer.empty();
  // A station with a TopLayer keeps its own first thickness: it is stored here, overwritten by the
  // merge and put back before the depths are rebuilt.
  if (top && !Station.Thickness.empty()) Station.TopLayer[0] = Station.Thickness[0];
  for (int k = 0; k < ParamKindCount; ++k) {
    // The template's locks, not the station's, decide which elements the station may keep.
    const arofboolM& f = Template.ParamFixed[k];
    MergeTemplateValues(Station.Params[k], Template.Params[k], f, Station.Params[k]);
    MergeTemplateValues(Station.ParamLimits[k], Template.ParamLimits[k], f, Station.ParamLimits[k]);
    MergeTemplateValues(Station.ParamRange[k], Template.ParamRange[k], f, Station.ParamRange[k]);
    MergeTemplateValues(Station.ParamFixed[k], Template.ParamFixed[k], f, Station.ParamFixed[k]);
  }
  const arofboolM& tf = Template.ThicknessFixed;
  MergeTemplateValues(Station.Thickness, Template.Thickness, tf, Station.Thickness);
  MergeTemplateValues(Station.ThicknessLimits, Template.ThicknessLimits, tf, Station.ThicknessLimits);
  MergeTemplateValues(Station.ThicknessRange, Template.ThicknessRange, tf, Station.ThicknessRange);
  MergeTemplateValues(Station.ThicknessFixed, Template.ThicknessFixed, tf, Station.ThicknessFixed);
  const arofboolM& df = Template.DepthFixed;
  MergeTemplateValues(Station.DepthLimits, Template.DepthLimits, df, Station.DepthLimits);
  MergeTemplateValues(Station.DepthRange, Template.DepthRange, df, Station.DepthRange);
  MergeTemplateValues(Station.DepthFixed, Template.DepthFixed, df, Station.DepthFixed);
  if (top) Station.Thickness[0] = Station.TopLayer[0];
  DepthsFromThicknesses(Station);
  // The merge gives these arrays the template's length; the limits themselves are dropped because
  // the boundaries now lie elsewhere.
  for (auto& l : Station.DepthLimits) l = {0.0, 0.0};
  for (auto& r : Station.DepthRange) r = {0.0, 0.0};
  // Counted after the merge, so inactive kinds are filled to the pasted number of layers.
  const size_t n = Station.Params[0].size();
  for (int k = 0; k < ParamKindCount; ++k)
    if (!Station.ParamActive[k]) Station.Params[k].assign(n, ParametersInitialValues[k]);
}

void ModelEditCommand(int Command, bool Range, po& P) {
  auto& stations = P.Profile.Stations;
  const int S = P.CurrentStation;
  if (S < 0 || S >= static_cast<int>(stations.size()) || P.ModelChartCount <= 0) return;
  const int L = P.CurrentLayer;
  switch (Command) {
    case EditCopy:
      CopyModelToTemplate(stations[S], P.ModelTemplate);
      break;
    case EditPasteForward:
    case EditPasteBackward: {
      int first = S, last = S;
      if (Range && Command == EditPasteForward) last = static_cast<int>(stations.size()) - 1;
      if (Range && Command == EditPasteBackward) first = 0;
      for (int i = first; i <= last; ++i) {
        PasteModel(stations[i], P.ModelTemplate);
        // The stored response and misfit belong to the model that was just replaced.
        stations[i].ResponseValid = false;
        stations[i].Misfit = MissingValue;
      }
      CurrentViews().ModelsReplaced(P);
      break;
    }
    case EditSplit:
    case EditDelete:
    case EditMerge:
      if (Command == EditSplit)
        SplitLayer(stations[S], L, WindowInputs.DepthAxisMin, WindowInputs.DepthAxisMax);
      else if (Command == EditDelete)
        DeleteLayer(stations[S], L);
      else
        MergeLayer(stations[S], L);
      CurrentViews().RecalcStation(P, S, true, true, true, true);
      break;
    default:
      break;
  }
  // Reached after a copy and after a refused split, delete or merge as well, since their results
  // are not tested.
  UndoPush(P);
}

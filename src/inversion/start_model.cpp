/*
 * Builds the layered model from which a station's inversion starts. AutoStartModel places layer
 * centres at the turning points of the measured curve and reads parameter values off the curve
 * there, or falls back to a grid of geometrically growing thicknesses when no centres result. It
 * then sets the fixed flags and limits and puts a known top layer back on top. FitLayerGrid
 * separately tunes such a grid to reach a wanted depth.
 */
#include "inversion/start_model.h"

#include <algorithm>
#include <cmath>

#include "core/array_helpers.h"
#include "core/interpolation.h"
#include "core/layer_primitives.h"
#include "core/settings.h"

namespace {

// Smoothing passes after which a curve that still has more turning points than
// layers is given up for the layer grid (the passes converge in far fewer).
constexpr int kMaxSmoothingPasses = 100000;

// Sums layers - 1 thicknesses, since the last layer has no bottom: h = 10, f = 2 and 4 layers give
// 10 + 20 + 40 = 70.
double GridBottom(double h, double f, int layers) {
  double sum = 0.0, term = h;
  for (int i = 0; i < layers - 1; ++i) {
    sum += term;
    term *= f;
  }
  return sum;
}

bool PositiveFinite(double x) { return std::isfinite(x) && x > 0.0; }

bool LogScale(int kind) { return DataKindScale[kind] == 0; }

// Values on the data kind's plotting scale: ln for logarithmic kinds, unchanged
// otherwise. Points with a non-positive value on a logarithmic kind are dropped
// from both lists.
void ToKindScale(int kind, arofdoubleM& xs, arofdoubleM& ys) {
  if (!LogScale(kind)) return;
  arofdoubleM nx, ny;
  for (size_t i = 0; i < ys.size(); ++i)
    if (ys[i] > 0) {
      nx.push_back(xs[i]);
      ny.push_back(std::log(ys[i]));
    }
  xs.swap(nx);
  ys.swap(ny);
}

// Prefers the asked kind, then whichever of 0 and 1 is used. If neither is, the kind comes back
// unchanged and StartModelCurve rejects it when it is outside 0..1.
int UsedKind(const StationData& s, int kind) {
  if (kind >= 0 && kind < 2 && s.ComponentUsed[kind]) return kind;
  if (s.ComponentUsed[0]) return 0;
  if (s.ComponentUsed[1]) return 1;
  return kind;
}

// The layer count is set first because the loop fills the Thickness entries that exist by then;
// each is the one above times koeff.
void BuildGrid(StationData& s, int layers, double koeff) {
  SetLayerCount(s, layers);
  for (size_t i = 0; i < s.Thickness.size(); ++i)
    s.Thickness[i] = i == 0 ? ThicknessInitialValue : s.Thickness[i - 1] * koeff;
  DepthsFromThicknesses(s);
}

// Layer centres from the turning points of the curve; empty when the grid is to be built.
arofdoubleM CurveCentres(const StationData& s, int layerNumb) {
  arofdoubleM x, y;
  StartModelCurve(s, 0, 0, x, y);
  // Four or more points are smoothed until few enough turning points remain, and their depths
  // become the centres. With fewer points, two layers take the first and last depth, and any other
  // count takes every point as a centre.
  if (x.size() >= 4) {
    ToKindScale(0, x, y);
    // The change of scale may have dropped points, so the count is tested again.
    if (x.size() < 4) return {};
    // The turning points cannot fall below two, so fewer layers cannot be reached.
    const size_t target = static_cast<size_t>(std::max(layerNumb, 2));
    arofintM runs = FindMonotonicRuns(y);
    for (int pass = 0; runs.size() > target; ++pass) {
      if (pass == kMaxSmoothingPasses) return {};
      y = SmoothThreePoint(y, 6);
      runs = FindMonotonicRuns(y);
    }
    arofdoubleM centres;
    AppendDoublesAtIndices(x, runs, centres);
    return centres;
  }
  if (layerNumb == 2) {
    if (x.size() < 2) return {};
    return {x.front(), x.back()};
  }
  return x;  // empty: no usable point, the grid is built
}

// Interpolates the curve over ln depth at the layer centres, then strengthens the contrast between
// layers.
void CurveParameterValues(StationData& s, int k, int dimensionIndex, const arofdoubleM& logCentres,
                          double paramKoeff) {
  const int kind = ParamDataKinds[k];
  arofdoubleM d, v;
  StartModelCurve(s, kind, dimensionIndex, d, v);
  ToKindScale(kind, d, v);
  if (d.empty()) return;  // nothing to interpolate: the initial values stay
  for (double& x : d) x = std::log(x);
  const auto [vmin, vmax] = std::minmax_element(v.begin(), v.end());
  arofdoubleM w;
  ResampleCubicSpline(logCentres, d, v, w);
  arofdoubleM& values = s.Params[k];
  for (size_t i = 0; i < w.size() && i < values.size(); ++i) {
    // A cubic spline can overshoot between points, so its result is held within the range of the
    // curve before it leaves the plotting scale.
    double x = std::clamp(w[i], *vmin, *vmax);
    if (LogScale(kind)) x = std::exp(x);
    values[i] = std::clamp(x, ParamMinLimits[k], ParamMaxLimits[k]);
  }
  const size_t n = values.size();
  // A single layer has no neighbours and would pass both the maximum and the minimum test below.
  if (n < 2) return;
  // Comparisons use this unchanged copy, so one layer's adjustment does not affect the next. With
  // paramKoeff 1.5 the values 10, 50, 20 become 6.67, 75, 13.33; a layer equal to a neighbour is
  // left as it is.
  const arofdoubleM p = values;
  for (size_t i = 0; i < n; ++i) {
    const bool hasUp = i > 0, hasDown = i + 1 < n;
    const bool above = (!hasUp || p[i - 1] < p[i]) && (!hasDown || p[i + 1] < p[i]);
    const bool below = (!hasUp || p[i - 1] > p[i]) && (!hasDown || p[i + 1] > p[i]);
    if (above) values[i] = p[i] * paramKoeff;
    if (below) values[i] = p[i] / paramKoeff;
  }
}

// Fixed entries get both limits equal to their present value, so this must run after values and
// thicknesses are final. For free entries limits and ranges are reset to 0.
void ApplyDefaultFixed(StationData& s) {
  for (int k = 0; k < ParamKindCount; ++k) {
    if (!s.ParamActive[k]) continue;
    for (size_t i = 0; i < s.Params[k].size(); ++i) {
      s.ParamFixed[k][i] = DefaultFixed[k];
      if (DefaultFixed[k]) {
        s.ParamLimits[k][i] = {s.Params[k][i], s.Params[k][i]};
      } else {
        s.ParamLimits[k][i] = {0, 0};
        s.ParamRange[k][i] = {0, 0};
      }
    }
  }
  for (size_t i = 0; i < s.Thickness.size(); ++i) {
    s.ThicknessFixed[i] = DefaultFixed[5];
    // Offset by one because depth 0 is the top of the model and depth i + 1 the bottom of layer i.
    s.DepthLimits[i + 1] = {0, 0};
    if (DefaultFixed[5]) {
      s.ThicknessLimits[i] = {s.Thickness[i], s.Thickness[i]};
    } else {
      s.ThicknessLimits[i] = {0, 0};
      s.ThicknessRange[i] = {0, 0};
    }
  }
}

// Every per-layer list grows by one entry at the front, for inactive kinds too, so that their
// indices keep matching. The new layer is marked fixed, and the depths are recomputed once its
// thickness is in place.
void InsertKnownTopLayer(StationData& s) {
  for (int k = 0; k < ParamKindCount; ++k) {
    s.Params[k].insert(s.Params[k].begin(), k == 1 ? 0.0 : ParametersInitialValues[k]);
    s.ParamLimits[k].insert(s.ParamLimits[k].begin(), Complex{});
    s.ParamRange[k].insert(s.ParamRange[k].begin(), Complex{});
    s.ParamFixed[k].insert(s.ParamFixed[k].begin(), 1);
  }
  s.Thickness.insert(s.Thickness.begin(), 0.0);
  s.ThicknessLimits.insert(s.ThicknessLimits.begin(), Complex{});
  s.ThicknessRange.insert(s.ThicknessRange.begin(), Complex{});
  s.ThicknessFixed.insert(s.ThicknessFixed.begin(), 1);
  s.DepthLimits.insert(s.DepthLimits.begin(), Complex{});
  s.DepthRange.insert(s.DepthRange.begin(), Complex{});
  s.DepthFixed.insert(s.DepthFixed.begin(), 0);
  s.Depth.insert(s.Depth.begin(), 0.0);
  s.Params[0][0] = s.TopLayer[1];
  s.Thickness[0] = s.TopLayer[0];
  DepthsFromThicknesses(s);
}

}  // namespace

// Halves the thickness until the grid ends no deeper than Depth, then raises the factor in steps
// of 1% until it reaches Depth; this order means the factor only has to grow. Four layers with
// thickness 100, factor 1 and depth 200 give 50 and, after 27 steps, about 1.308. On false both
// arguments are unchanged.
bool FitLayerGrid(double& FirstThickness, double& Factor, double Depth) {
  const int layers = ForwardModelDefaultLayerNumb;
  // With fewer than 3 layers the bottom does not depend on the factor, and a
  // non-positive thickness, factor or depth would make either loop endless.
  if (layers < 3 || !PositiveFinite(FirstThickness) || !PositiveFinite(Factor) || !PositiveFinite(Depth))
    return false;
  while (GridBottom(FirstThickness, Factor, layers) > Depth) FirstThickness /= 2;
  while (GridBottom(FirstThickness, Factor, layers) < Depth) Factor *= 1.01;
  return true;
}

void StartModelCurve(const StationData& Station, int Kind, int Key, arofdoubleM& Depths,
                     arofdoubleM& Values) {
  Depths.clear();
  Values.clear();
  const int kind = UsedKind(Station, Kind);
  if (kind < 0 || kind > 1) return;
  size_t receiver = 0;
  // Only curve mode 2 selects by receiver number; an unknown Key falls back to the first curve.
  if (DataKindCurveMode[kind] == 2)
    for (size_t i = 0; i < Station.ReceiverNumbers.size(); ++i)
      if (Station.ReceiverNumbers[i] == Key) receiver = i;
  const ararofdoubleM& curves = Station.Data[kind];
  if (receiver >= curves.size()) return;
  const arofdoubleM& curve = curves[receiver];
  // Pseudo-depths are logarithms' arguments later: only positive ones are usable.
  double last = 0.0;
  for (size_t i = 0; i < curve.size() && i < Station.PseudoDepth.size(); ++i) {
    const double v = curve[i];
    if (v == MissingValue || v < DataKindMinValue[kind] || v > DataKindMaxValue[kind]) continue;
    // Keeps the depths strictly increasing, as the spline over them needs: 5, 3, 8 gives 5, 8. The
    // negated test also drops a depth that is not a number.
    if (!(Station.PseudoDepth[i] > last)) continue;
    last = Station.PseudoDepth[i];
    Depths.push_back(last);
    Values.push_back(v);
  }
}

void AutoStartModel(StationData& Station, int DivideType, int ParamType, int DimensionIndex, int LayerNumb,
                    double ThicknessKoeff, double ParamKoeff) {
  StationData& s = Station;
  // Takes the known top layer from the current model before the layers are rebuilt; with fewer
  // than two layers the stored one stays.
  if (s.TopLayer.size() >= 2 && s.Params[0].size() >= 2 && !s.Thickness.empty())
    s.TopLayer = {s.Thickness[0], s.Params[0][0]};
  s.ResponseValid = false;
  s.Misfit = MissingValue;
  SetLayerCount(s, 1);
  const int gridLayers = std::max(LayerNumb, 1);
  arofdoubleM centres;
  if (DivideType == 0) centres = CurveCentres(s, LayerNumb);
  if (centres.empty()) {
    BuildGrid(s, gridLayers, ThicknessKoeff);
  } else {
    SetLayerCount(s, static_cast<int>(centres.size()));
    const arofdoubleM logCentres = LnDoubleArray(centres);
    for (int k = 0; k < ParamKindCount; ++k) {
      if (!s.ParamActive[k] || ParamType != 0 || ParamDataKinds[k] == -1) continue;
      if (!s.ComponentUsed[ParamDataKinds[k]]) continue;
      CurveParameterValues(s, k, DimensionIndex, logCentres, ParamKoeff);
    }
    s.Depth[0] = s.TopDepth;
    // Boundaries lie at the geometric mean of neighbouring centres, below the station top: centres
    // 10 and 40 give 20 + TopDepth.
    for (size_t i = 0; i + 1 < logCentres.size(); ++i)
      s.Depth[i + 1] = std::exp((logCentres[i] + logCentres[i + 1]) / 2) + s.TopDepth;
    ThicknessesFromDepths(s);
    // Here ThicknessKoeff stretches all layers equally, while in the grid it is the growth from
    // one layer to the next. The depths have to be recomputed afterwards.
    for (double& h : s.Thickness) h *= ThicknessKoeff;
    DepthsFromThicknesses(s);
  }
  // Comes before the top layer is inserted; otherwise the default flags would overwrite that
  // layer's own fixed state.
  ApplyDefaultFixed(s);
  if (s.TopLayer.size() >= 2) InsertKnownTopLayer(s);
}

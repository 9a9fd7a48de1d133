/*
 * Computes forward responses, residuals and the Jacobian for the stations of an inversion window,
 * and converts parameter values to and from the optimiser's free variables. The model of the
 * current station serves as shared scratch: for each window station its entries are written there,
 * the other geometry is rebuilt, and the curves or sensitivities are then computed from it. After
 * such a pass the shared model holds the entries of the last window station. SetValues changes
 * parameters and shifts but leaves the calculated data as they were, so ComputeWindowResponses has
 * to follow it before residuals are read or BuildJacobian uses the raw calculated values.
 */
#include <algorithm>
#include <cmath>

#include "core/globals.h"
#include "core/layer_primitives.h"
#include "core/station_ops.h"
#include "forward/forward_engine.h"
#include "forward/mt_model.h"
#include "forward/station_response.h"
#include "forward/ves_model.h"
#include "inversion/station_inversion.h"

namespace {

bool IsDepth(const InversionParameter& e) { return e.IsGeometry && !InvertThicknesses; }

// Value v of entry e into the station's model (kinds 0..5).
void WriteModelValue(StationData& st, const InversionParameter& e, double v) {
  if (e.Kind < 5) {
    if (e.Layer < static_cast<int>(st.Params[e.Kind].size())) st.Params[e.Kind][e.Layer] = v;
  } else if (InvertThicknesses) {
    if (e.Layer < static_cast<int>(st.Thickness.size())) st.Thickness[e.Layer] = v;
  } else if (e.Layer + 1 < static_cast<int>(st.Depth.size())) {
    // Depth entries are relative to the first depth, and entry layer k addresses boundary k + 1:
    // with Depth[0] = 100, layer 0 and v = 5, Depth[1] becomes 105.
    st.Depth[e.Layer + 1] = v + st.Depth[0];
  }
}

// The inverted geometry (thicknesses or depths) rebuilds the other one.
void RebuildGeometry(StationData& st) {
  if (InvertThicknesses)
    DepthsFromThicknesses(st);
  else
    ThicknessesFromDepths(st);
}

}  // namespace

// Kinds 4 and 6 are used unmapped; ValueOf must exempt the same kinds, or a round trip through the
// free vector would change them.
double StationInversion::FreeOf(const InversionParameter& e, double v) const {
  if (e.Kind == 4 || e.Kind == 6) return v;
  return BoundedMapForward(e.Map, v);
}

double StationInversion::ValueOf(const InversionParameter& e, double y) const {
  if (e.Kind == 4 || e.Kind == 6) return y;
  return BoundedMapInverse(e.Map, y);
}

// The values of the entries of station s go into the current station's model.
void StationInversion::WriteEntries(int s) {
  StationData& st = Cur();
  // Kind 6 has no place in the layer model: its value reaches the data as a shift in SetValues.
  for (const auto& e : Params)
    if (e.Station == s && e.Kind != 6) WriteModelValue(st, e, e.Value);
  RebuildGeometry(st);
}

void StationInversion::ComputeWindowResponses(bool WithMisfit) {
  ++ForwardRuns;
  StationResponses += static_cast<int>(Window.size());
  auto& stations = P.Profile.Stations;
  for (int s : Window) {
    WriteEntries(s);
    StationData& st = Cur();
    StationData& sd = stations[s];
    if (s == Current) {
      StationForwardResponse(st, false, WithMisfit, false, P);
    } else {
      // The neighbour is computed with the shared model carrying its own
      // entries; its stored model stays as it was.
      const LayerModel own = sd;
      // The casts restrict the copy to the LayerModel part, so the neighbour keeps its own
      // measured data and setup.
      static_cast<LayerModel&>(sd) = static_cast<const LayerModel&>(st);
      StationForwardResponse(sd, false, false, false, P);
      static_cast<LayerModel&>(sd) = own;
      // The curves just computed belong to the shared model, not to the restored one, so they must
      // not pass as its valid response.
      sd.ResponseValid = false;
    }
    arofdoubleM work;
    // Uses the shared model because a neighbour's own layers have already been put back.
    if (!sd.Ves.empty()) VesForwardResponse(st.Params[0], st.Thickness, sd.Ves, work);
    if (!sd.Mt.empty()) MtForwardResponse(st.Params[0], st.Thickness, sd.Mt, work);
    for (auto& dt : Data) {
      if (dt.Station != s) continue;
      // Stays missing when the curve is shorter than the datum's indices; CalculatedOf then
      // returns the observed value, which gives a zero residual.
      double raw = MissingValue;
      if (dt.Kind <= 1) {
        const CurveSet& c = InvertReIm ? sd.CalcReIm : sd.Calc;
        if (dt.Receiver < static_cast<int>(c[dt.Kind].size()) &&
            dt.Channel < static_cast<int>(c[dt.Kind][dt.Receiver].size()))
          raw = c[dt.Kind][dt.Receiver][dt.Channel];
      } else if (dt.Kind == 5) {
        raw = sd.Ves[dt.Channel].RhoCalc;
      } else if (dt.Kind == 6) {
        raw = sd.Mt[dt.Channel].RhoCalc;
      } else {
        raw = sd.Mt[dt.Channel].PhaseCalc;
      }
      dt.RawCalculated = raw;
      dt.Calculated = CalculatedOf(dt, raw);
    }
  }
  UpdateLateralTies();
}

// A zero on either side does not count as opposite, since the product must be strictly negative.
bool StationInversion::OppositeSigns(const InversionDatum& dt, double raw) const {
  return TimeDomain && dt.Kind == 1 && dt.Scale > 0 && !DataMadePositive && raw * dt.RawObserved < 0;
}

double StationInversion::CalculatedOf(const InversionDatum& dt, double raw) const {
  if (raw == MissingValue) return dt.Observed;
  // The floor keeps the logarithm finite for zero or negative values.
  if (dt.Kind == LateralTieKind) return dt.Scale == 0.0 ? std::log(std::max(raw, 1e-300)) : raw;
  if (FollowsSignReversal && OppositeSigns(dt, raw)) return dt.Shift;
  return DataTransform(dt.Scale, raw) + dt.Shift;
}

double StationInversion::DataResidual(int i) const {
  const InversionDatum& dt = Data[i];
  const double r = dt.Observed - dt.Calculated;
  if (dt.Kind != 1 || TimeDomain || InvertReIm || Cur().Setup.Mode != 99) return r;
  // Phases may differ by a half turn, so both shifted candidates are tried. With an identity
  // transform and no shift, observed 170 and calculated -5 give r = 175, c1 = 355 and c2 = -5; r
  // exceeds 1.2 times |c2|, and c2 is returned. The factor 1.2 keeps r when a candidate is only
  // slightly smaller.
  const double c1 = dt.Observed - DataTransform(dt.Scale, dt.RawCalculated - 180.0);
  const double c2 = dt.Observed - DataTransform(dt.Scale, dt.RawCalculated + 180.0);
  if (std::fabs(r) >= 1.2 * std::fabs(c1) || std::fabs(r) >= 1.2 * std::fabs(c2))
    return (std::fabs(r) <= std::fabs(c1) || std::fabs(c1) >= std::fabs(c2)) ? c2 : c1;
  return r;
}

arofdoubleM StationInversion::GetFreeVector() const {
  arofdoubleM v(Params.size());
  for (size_t i = 0; i < Params.size(); ++i) v[i] = FreeOf(Params[i], Params[i].Value);
  return v;
}

// The values pass through the limits in SetValues, so GetFreeVector may afterwards return
// something other than xv.
void StationInversion::SetFreeVector(const arofdoubleM& xv) {
  arofdoubleM values(Params.size());
  for (size_t i = 0; i < Params.size(); ++i) values[i] = ValueOf(Params[i], xv[i]);
  SetValues(values);
}

void StationInversion::SetValues(const arofdoubleM& Values) {
  StationData& st = Cur();
  const auto& D = StartDepths;
  for (size_t i = 0; i < Params.size(); ++i) {
    InversionParameter& e = Params[i];
    double v = Values[i];
    if (!IsDepth(e)) {
      // The inner max keeps the bounds ordered, as std::clamp requires; a Max below Min yields
      // Min.
      v = std::clamp(v, e.Min, std::max(e.Min, e.Max));
    } else {
      // A boundary does not move past the middle of the layer above or below it.
      const int k = e.Layer;
      const int nb = static_cast<int>(D.size());
      // Limits come from the starting depths, so they do not depend on the order of entries. For D
      // = {0, 10, 30}, layer 0 may range from 5.1 to 19.9 and layer 1 from 20.1 to 3000, which
      // keeps the boundaries from crossing. The entry's Max and then Min are applied afterwards
      // and take precedence.
      const double b = k + 2 < nb ? (D[k + 1] + D[k + 2]) / 2.0 - D[0] - 0.1 : 3000.0;
      v = std::min(v, b);
      if (k + 1 < nb) v = std::max(v, (D[k] + D[k + 1]) / 2.0 - D[0] + 0.1);
      v = std::min(v, e.Max);
      v = std::max(v, e.Min);
    }
    e.Value = v;
    if (e.Kind == 6) {
      for (auto& dt : Data)
        if (dt.ShiftParameter == static_cast<int>(i)) dt.Shift = v;
    } else if (e.Station == Current) {
      WriteModelValue(st, e, v);
    }
  }
  RebuildGeometry(st);
}

void StationInversion::BuildJacobian() {
  // Rows are parameters and columns are data; combinations skipped below keep their zero.
  J.assign(Params.size(), arofdoubleM(Data.size(), 0.0));
  auto& stations = P.Profile.Stations;
  const size_t n = P.Profile.Times.size();
  for (int s : Window) {
    WriteEntries(s);
    StationData& st = Cur();
    StationData& sd = stations[s];
    arararofdoubleM sens;
    StationSensitivities(sd, st, P, sens);
    // By boundary depth: a boundary moves the thickness above and below it.
    auto toDepths = [](ararofdoubleM& rows) {
      // Ascending order matters, because each row subtracts the next one while that is still
      // unmodified: rows 5, 3, 2 become 2, 1, 2. The last boundary has no finite layer below it
      // and stays unchanged.
      for (size_t j = 0; j + 1 < rows.size(); ++j)
        for (size_t c = 0; c < rows[j].size() && c < rows[j + 1].size(); ++c) rows[j][c] -= rows[j + 1][c];
    };
    if (!InvertThicknesses && sens.size() > 5) toDepths(sens[5]);
    arararofdoubleM ves, mt;
    if (JointInversionVES && !sd.Ves.empty()) {
      VesSensitivities(st.Params[0], st.Thickness, sd.Ves, ves);
      if (!InvertThicknesses && ves.size() > 1) toDepths(ves[1]);
    }
    if (JointInversionMT && !sd.Mt.empty()) {
      MtSensitivities(st.Params[0], st.Thickness, sd.Mt, mt);
      if (!InvertThicknesses && mt.size() > 1) toDepths(mt[1]);
    }
    for (size_t p = 0; p < Params.size(); ++p) {
      const InversionParameter& e = Params[p];
      if (e.Kind == 6) {
        if (e.Station != s) continue;
        for (size_t d = 0; d < Data.size(); ++d)
          if (Data[d].ShiftParameter == static_cast<int>(p)) J[p][d] = 0.1;
        continue;
      }
      // Without Criteria, entries from layer Inversion15DLayers downwards act on the data of every
      // window station, and shallower ones only on their own station's.
      const bool takesPart =
          Criteria ? e.Station == s
                   : ((e.Station == s && e.Layer < Inversion15DLayers) || e.Layer >= Inversion15DLayers);
      if (!takesPart) continue;
      // Chain rule factor from the physical value to the free variable; kind 4 is unmapped, hence
      // 1.
      const double chain = e.Kind == 4 ? 1.0 : BoundedMapDerivative(e.Map, e.Value);
      for (size_t d = 0; d < Data.size(); ++d) {
        const InversionDatum& dt = Data[d];
        if (dt.Station != s) continue;
        double v = 0;
        if (dt.Kind <= 1) {
          // Outside the time domain each receiver takes 2n columns, kind 0 before kind 1: n = 20,
          // receiver 1, kind 1, channel 3 gives 40 + 20 + 3 = 63.
          const size_t col =
              TimeDomain ? n * dt.Receiver + dt.Channel : 2 * n * dt.Receiver + n * dt.Kind + dt.Channel;
          if (static_cast<size_t>(e.Kind) >= sens.size() ||
              static_cast<size_t>(e.Layer) >= sens[e.Kind].size() || col >= sens[e.Kind][e.Layer].size())
            continue;
          const double sv = sens[e.Kind][e.Layer][col];
          const CurveSet& c = sd.CalcReIm;
          double cv = MissingValue;
          if (dt.Receiver < static_cast<int>(c[dt.Kind].size()) &&
              dt.Channel < static_cast<int>(c[dt.Kind][dt.Receiver].size()))
            cv = c[dt.Kind][dt.Receiver][dt.Channel];
          if (sv == MissingValue || cv == MissingValue) continue;
          // A sign-reversed datum has its calculated value held at the shift, so the model has no
          // influence on it.
          v = FollowsSignReversal && OppositeSigns(dt, cv)
                  ? 0.0
                  : DataTransformDerivative(dt.Scale, cv) * sv * (TimeDomain ? 1e6 : 1.0);
        } else {
          const arararofdoubleM& src = dt.Kind == 5 ? ves : mt;
          // Only kinds 0 and 5 have rows here, matching the two model arrays passed to these
          // solvers; other kinds keep a zero derivative.
          const int which = e.Kind == 0 ? 0 : (e.Kind == 5 ? 1 : -1);
          if (which < 0 || src.size() < 2) continue;
          size_t idx = static_cast<size_t>(dt.Channel);
          // Phase columns follow all the resistivity columns: with 10 MT points, phase 4 is column
          // 14.
          if (dt.Kind == 7) idx += sd.Mt.size();
          const auto& rows = src[which];
          if (static_cast<size_t>(e.Layer) >= rows.size() || idx >= rows[e.Layer].size()) continue;
          v = DataTransformDerivative(dt.Scale, dt.RawCalculated) * rows[e.Layer][idx];
        }
        J[p][d] = v * chain;
      }
    }
  }
  LateralTieJacobian();
}

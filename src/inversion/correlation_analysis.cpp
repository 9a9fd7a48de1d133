#include "inversion/correlation_analysis.h"

#include <algorithm>
#include <cmath>

#include "core/array_helpers.h"
#include "core/globals.h"
#include "core/linear_algebra.h"
#include "core/missing_value.h"
#include "core/settings.h"
#include "core/station_ops.h"
#include "forward/station_response.h"

namespace {

// Derivative of a signed logarithm of scale 1e-10 at v.
double SignedLogDerivative(double v) { return 1.0 / ((std::fabs(v) / 1e-10 + 1.0) * 1e-10 * 2.3026); }

// Kinds whose intervals and Jacobian rows are logarithmic: resistivity, time
// constant and the thickness (kind 5).
bool LogScaleKind(int kind) { return kind == 5 || !ParamLinearScale[kind]; }

double ModelValue(const StationData& s, int kind, int layer) {
  if (kind == 5) return layer < static_cast<int>(s.Thickness.size()) ? s.Thickness[layer] : MissingValue;
  return layer < static_cast<int>(s.Params[kind].size()) ? s.Params[kind][layer] : MissingValue;
}

int FlagCount(const CorrelationFlags& f) {
  int p = 0;
  for (const arofboolM& row : f)
    for (bool b : row) p += b ? 1 : 0;
  return p;
}

}  // namespace

bool CorrelationParameter(const CorrelationFlags& Flags, int j, int& Kind, int& Layer) {
  if (j < 0) return false;
  int count = 0;
  for (int k = 0; k < 6; ++k)
    for (size_t i = 0; i < Flags[k].size(); ++i)
      if (Flags[k][i] && count++ == j) {
        Kind = k;
        Layer = static_cast<int>(i);
        return true;
      }
  return false;
}

void CorrelationJacobian(StationData& Station, const CorrelationFlags& Flags, ararofdoubleM& J,
                         arofdoubleM& Weights, std::array<bool, 2> Components, const po& P) {
  J.clear();
  Weights.clear();
  arararofdoubleM sens;
  StationSensitivities(Station, Station, P, sens);
  const size_t n = P.Profile.Times.size();
  struct Point {
    int c, m, k;
  };
  std::vector<Point> points;
  for (int c = 0; c < 2; ++c) {
    if (!Components[c]) continue;
    const ararofdoubleM& w = Station.Weights[c];
    const ararofdoubleM& calc = Station.Calc[c];
    for (size_t m = 0; m < w.size() && m < calc.size(); ++m)
      for (size_t k = 0; k < w[m].size() && k < calc[m].size(); ++k)
        if (w[m][k] > 0 && calc[m][k] != MissingValue) {
          points.push_back({c, static_cast<int>(m), static_cast<int>(k)});
          Weights.push_back(w[m][k]);
        }
  }
  for (int kind = 0; kind < 6; ++kind)
    for (size_t layer = 0; layer < Flags[kind].size(); ++layer) {
      if (!Flags[kind][layer]) continue;
      arofdoubleM row(points.size(), 0.0);
      const double value = ModelValue(Station, kind, static_cast<int>(layer));
      // A derivative by the logarithm of the value for the logarithmic kinds.
      const double scale = LogScaleKind(kind) && value != MissingValue ? value : 1.0;
      for (size_t p = 0; p < points.size(); ++p) {
        const Point& pt = points[p];
        const size_t col = TimeDomain ? n * pt.m + pt.k : 2 * n * pt.m + n * pt.c + pt.k;
        if (static_cast<size_t>(kind) >= sens.size() || layer >= sens[kind].size() ||
            col >= sens[kind][layer].size())
          continue;
        const double sv = sens[kind][layer][col];
        if (sv == MissingValue) continue;
        row[p] = SignedLogDerivative(Station.Calc[pt.c][pt.m][pt.k]) * sv * 1e6 * scale;
      }
      J.push_back(std::move(row));
    }
}

void ComputeCorrelationMatrix(StationData& Station, CorrelationFlags& Flags, ararofdoubleM& Result,
                              const po& P, arofboolM* Unresolved) {
  Result.clear();
  if (Unresolved) Unresolved->clear();
  const std::array<bool, 2> components = {!TimeDomain && Station.ComponentUsed[0], Station.ComponentUsed[1]};
  const size_t layers = Station.Params[0].size();
  for (int k = 0; k < 5; ++k) {
    Flags[k].assign(layers, DefaultInvert[k] && Station.ParamActive[k]);
    for (size_t i = 0; i < layers; ++i)
      if (i < Station.ParamFixed[k].size() && Station.ParamFixed[k][i]) Flags[k][i] = false;
  }
  Flags[5].assign(Station.Thickness.size(), DefaultInvert[5]);
  for (size_t i = 0; i < Station.Thickness.size(); ++i)
    if (i < Station.ThicknessFixed.size() && Station.ThicknessFixed[i]) Flags[5][i] = false;
  const int p = FlagCount(Flags);
  if (p < 2) return;
  if (!Station.ResponseValid) StationForwardResponse(Station, false, true, false, P);

  ararofdoubleM J;
  arofdoubleM w;
  CorrelationJacobian(Station, Flags, J, w, components, P);
  const double N = std::max<double>(1.0, static_cast<double>(w.size()));
  for (arofdoubleM& row : J)
    for (double& v : row) v /= N;
  ararofdoubleM A(p, arofdoubleM(p, 0.0));
  for (int i = 0; i < p; ++i)
    for (int j = i; j < p; ++j) {
      double s = 0;
      for (size_t k = 0; k < w.size(); ++k) s += w[k] * w[k] * J[i][k] * J[j][k];
      A[i][j] = A[j][i] = s;
    }
  ararofdoubleM copy = A, vectors;
  arofdoubleM eigen;
  SymmetricEigen(copy, eigen, vectors);
  const double mean = MeanValid(eigen);
  // A parameter the data do not see is out of the inversion and correlated
  // with nothing. Only the others are inverted: a pseudo-inverse over the
  // unseen ones leaves rounding noise on their diagonal, whose square roots
  // made coefficients beyond +-1 (or not numbers at all).
  arofboolM unseen(p, false);
  std::vector<int> seen;
  for (int i = 0; i < p; ++i) {
    unseen[i] = !(A[i][i] > 1e-10) || !std::isfinite(A[i][i]);
    if (!unseen[i]) seen.push_back(i);
  }
  const int q = static_cast<int>(seen.size());
  ararofdoubleM reduced(q, arofdoubleM(q, 0.0)), inverse;
  for (int a = 0; a < q; ++a)
    for (int b = 0; b < q; ++b) reduced[a][b] = A[seen[a]][seen[b]] + (a == b ? mean : 0.0);
  if (q > 0) InvertMatrixSVD(reduced, inverse);
  ararofdoubleM C(p, arofdoubleM(p, 0.0));
  for (int a = 0; a < q && a < static_cast<int>(inverse.size()); ++a)
    for (int b = 0; b < q && b < static_cast<int>(inverse[a].size()); ++b)
      C[seen[a]][seen[b]] = 0.5 * (inverse[a][b] + inverse[b][a]);
  for (int i = 0; i < p; ++i)
    if (!unseen[i] && !(C[i][i] > 0 && std::isfinite(C[i][i]))) unseen[i] = true;
  Result.assign(p, arofdoubleM(p, 0.0));
  for (int i = 0; i < p; ++i) {
    Result[i][i] = 1.0;
    if (unseen[i]) continue;
    for (int j = 0; j < p; ++j) {
      if (j == i || unseen[j]) continue;
      const double r = C[i][j] / std::sqrt(C[i][i] * C[j][j]);
      Result[i][j] = std::isfinite(r) ? std::clamp(r, -1.0, 1.0) : 0.0;
    }
  }
  if (Unresolved) *Unresolved = unseen;
  arofdoubleM values(p), lower(p, MissingValue), upper(p, MissingValue);
  for (int i = 0; i < p; ++i) {
    int kind = 0, layer = 0;
    CorrelationParameter(Flags, i, kind, layer);
    const double v = ModelValue(Station, kind, layer);
    values[i] = v;
    const double sigma = 0.03 * std::sqrt(std::max(0.0, C[i][i]));
    if (v == MissingValue || unseen[i]) continue;
    if (!LogScaleKind(kind)) {
      // A linear kind spreads by the same half-width on its own scale.
      if (sigma != 0.0) {
        lower[i] = std::max(v - sigma / 2, 0.0);
        upper[i] = v + sigma / 2;
      }
    } else if (v > 0 && std::fabs(sigma) > 0 && std::fabs(sigma) < 10) {
      lower[i] = std::exp(std::log(v) - sigma / 2);
      upper[i] = std::exp(std::log(v) + sigma / 2);
    }
    if (lower[i] > upper[i]) std::swap(lower[i], upper[i]);
  }
  Result.push_back(values);
  Result.push_back(lower);
  Result.push_back(upper);
}

bool CorrelationMisfitMap(int Kind1, int Layer1, int Kind2, int Layer2, CorrelationMap& Result, po& P) {
  if (P.CurrentStation < 0 || P.CurrentStation >= static_cast<int>(P.Profile.Stations.size())) return false;
  StationData& s = P.Profile.Stations[P.CurrentStation];
  if (Kind1 < 0 || Kind1 > 5 || Kind2 < 0 || Kind2 > 5) return false;
  if (Layer1 < 0 || Layer2 < 0 || ModelValue(s, Kind1, Layer1) == MissingValue ||
      ModelValue(s, Kind2, Layer2) == MissingValue)
    return false;
  // Read and written through the same accessors, so the map's centre is the
  // value it puts back.
  const double v1 = GetLayerParameter(Kind1, Layer1, P), v2 = GetLayerParameter(Kind2, Layer2, P);
  if (!s.ResponseValid) StationForwardResponse(s, false, true, false, P);
  const CurveSet observed = s.Data;
  s.Data = s.Calc;

  auto range = [](int kind, double v, arofdoubleM& values, arofdoubleM& axis, double& centre) {
    values.assign(9, 0.0);
    axis.assign(9, 0.0);
    if (LogScaleKind(kind)) {
      const double lo = std::log(v / 5), hi = std::log(v * 5);
      for (int i = 0; i < 9; ++i) {
        axis[i] = lo + (hi - lo) * i / 8.0;
        values[i] = std::exp(axis[i]);
      }
      centre = std::log(v);
    } else {
      const double R = ParamMaxLimits[kind] - ParamMinLimits[kind];
      const double lo = std::max(0.0, v - 0.1 * R), hi = std::min(ParamMaxLimits[kind], v + 0.1 * R);
      for (int i = 0; i < 9; ++i) values[i] = axis[i] = lo + (hi - lo) * i / 8.0;
      centre = v;
    }
  };
  range(Kind1, v1, Result.Values1, Result.Axis1, Result.Centre1);
  range(Kind2, v2, Result.Values2, Result.Axis2, Result.Centre2);
  Result.Map.assign(9, arofdoubleM(9, MissingValue));
  for (int j = 0; j < 9; ++j)
    for (int k = 0; k < 9; ++k) {
      SetLayerParameter(Kind1, Layer1, Result.Values1[j], P);
      SetLayerParameter(Kind2, Layer2, Result.Values2[k], P);
      StationForwardResponse(s, false, true, false, P);
      Result.Map[j][k] = s.Misfit;
    }
  s.Data = observed;
  SetLayerParameter(Kind1, Layer1, v1, P);
  SetLayerParameter(Kind2, Layer2, v2, P);
  StationForwardResponse(s, false, true, false, P);
  return true;
}

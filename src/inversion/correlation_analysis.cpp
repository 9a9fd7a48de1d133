#include "inversion/correlation_analysis.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "core/array_helpers.h"
#include "core/globals.h"
#include "core/linear_algebra.h"
#include "core/missing_value.h"
#include "core/settings.h"
#include "core/station_ops.h"
#include "forward/station_response.h"
#include "inversion/lent_station.h"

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

namespace {

// Directions of the unit-scaled Jacobian with a singular value below this
// part of the largest are taken as null.
constexpr double kNullDirection = 1e-6;

struct CurvePoint {
  int c, m, k;
};

// The points of the station that an inversion fits, in the order component,
// receiver, channel: positive weight and a calculated value; with
// NeedObserved also an observed one.
std::vector<CurvePoint> FittedPoints(const StationData& Station, std::array<bool, 2> Components, bool NeedObserved) {
  std::vector<CurvePoint> points;
  for (int c = 0; c < 2; ++c) {
    if (!Components[c]) continue;
    const ararofdoubleM& w = Station.Weights[c];
    const ararofdoubleM& calc = Station.Calc[c];
    const ararofdoubleM& data = Station.Data[c];
    for (size_t m = 0; m < w.size() && m < calc.size(); ++m)
      for (size_t k = 0; k < w[m].size() && k < calc[m].size(); ++k) {
        if (!(w[m][k] > 0) || calc[m][k] == MissingValue) continue;
        if (NeedObserved &&
            (m >= data.size() || k >= data[m].size() || data[m][k] == MissingValue || data[m][k] == 0.0))
          continue;
        points.push_back({c, static_cast<int>(m), static_cast<int>(k)});
      }
  }
  return points;
}

// The derivative of the point's calculated value by the parameter, in the
// units of the curves (the engine works in volts, the time-domain curves
// are microvolts); MissingValue when the engine gave none.
double PointSensitivity(const arararofdoubleM& sens, int kind, size_t layer, const CurvePoint& pt, size_t n) {
  const size_t col = TimeDomain ? n * pt.m + pt.k : 2 * n * pt.m + n * pt.c + pt.k;
  if (static_cast<size_t>(kind) >= sens.size() || layer >= sens[kind].size() || col >= sens[kind][layer].size())
    return MissingValue;
  const double sv = sens[kind][layer][col];
  return sv == MissingValue ? MissingValue : sv * (TimeDomain ? 1e6 : 1.0);
}

std::array<bool, 2> StationComponents(const StationData& Station) {
  return {!TimeDomain && Station.ComponentUsed[0], Station.ComponentUsed[1]};
}

}  // namespace

void CorrelationJacobian(StationData& Station, const CorrelationFlags& Flags, ararofdoubleM& J,
                         arofdoubleM& Weights, std::array<bool, 2> Components, const po& P) {
  J.clear();
  Weights.clear();
  arararofdoubleM sens;
  StationSensitivities(Station, Station, P, sens);
  const size_t n = P.Profile.Times.size();
  const std::vector<CurvePoint> points = FittedPoints(Station, Components, false);
  for (const CurvePoint& pt : points) Weights.push_back(Station.Weights[pt.c][pt.m][pt.k]);
  for (int kind = 0; kind < 6; ++kind)
    for (size_t layer = 0; layer < Flags[kind].size(); ++layer) {
      if (!Flags[kind][layer]) continue;
      arofdoubleM row(points.size(), 0.0);
      const double value = ModelValue(Station, kind, static_cast<int>(layer));
      // A derivative by the logarithm of the value for the logarithmic kinds.
      const double scale = LogScaleKind(kind) && value != MissingValue ? value : 1.0;
      for (size_t p = 0; p < points.size(); ++p) {
        const CurvePoint& pt = points[p];
        const double sv = PointSensitivity(sens, kind, layer, pt, n);
        if (sv == MissingValue) continue;
        row[p] = SignedLogDerivative(Station.Calc[pt.c][pt.m][pt.k]) * sv * scale;
      }
      J.push_back(std::move(row));
    }
}

void FreeParameterFlags(const StationData& Station, CorrelationFlags& Flags) {
  const size_t layers = Station.Params[0].size();
  for (int k = 0; k < 5; ++k) {
    Flags[k].assign(layers, DefaultInvert[k] && Station.ParamActive[k]);
    for (size_t i = 0; i < layers; ++i)
      if (i < Station.ParamFixed[k].size() && Station.ParamFixed[k][i]) Flags[k][i] = false;
  }
  Flags[5].assign(Station.Thickness.size(), DefaultInvert[5]);
  for (size_t i = 0; i < Station.Thickness.size(); ++i)
    if (i < Station.ThicknessFixed.size() && Station.ThicknessFixed[i]) Flags[5][i] = false;
}

double PointRelativeError(double Weight, double FloorPercent) {
  // ErrorToWeight turns a relative error e into 1 - e up to e = 1/2 and into
  // 1/(4e) beyond; a weight of 1 carries no error.
  const double w = std::fabs(Weight);
  double e = 0;
  if (w > 0 && w < 1) e = w >= 0.5 ? 1.0 - w : 1.0 / (4.0 * w);
  return std::max(e, FloorPercent / 100.0);
}

std::string AppraisalErrorText(const LinearisedAppraisal& a) {
  const std::string FloorName = a.FloorIsMisfit ? "the station's misfit" : "the inversion's stop level";
  auto percent = [](double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3g %%", v);
    return std::string(text);
  };
  const int floored = a.PointsBelowFloor + a.PointsWithoutError;
  if (a.Points == 0) return "No observed point took part.";
  if (floored == 0) return "Errors used: the file's errors of the points (median " + percent(a.MedianOwnErrorPercent) + ").";
  std::string text = "Errors used: " + FloorName + ", " + percent(a.ErrorFloorPercent);
  if (floored < a.Points)
    text += ", at " + std::to_string(floored) + " of " + std::to_string(a.Points) + " points";
  else
    text += ", at every point";
  if (a.PointsBelowFloor > 0 && a.PointsWithoutError > 0)
    text += " (the file gives " + std::to_string(a.PointsWithoutError) + " of them no error and the others smaller ones, median " +
            percent(a.MedianOwnErrorPercent) + ")";
  else if (a.PointsBelowFloor > 0)
    text += ": the file's errors there are smaller (median " + percent(a.MedianOwnErrorPercent) +
            ") than the fit reaches";
  else
    text += ": the file gives " + std::string(floored < a.Points ? "them" : "the points") + " no error";
  if (a.PointsAtOwnError > 0) text += "; the file's errors at the others";
  return text + ".";
}

bool PoorlyResolvedSigma(int Kind, double Value, double Sigma) {
  if (!std::isfinite(Sigma)) return true;
  if (LogScaleKind(Kind)) return Sigma > std::log(2.0);
  return Sigma > std::fabs(Value);
}

void ParameterBounds(const StationData& Station, int Kind, int Layer, double& Min, double& Max) {
  const Complex none{};
  if (Kind == 5) {
    const Complex l = Layer < static_cast<int>(Station.ThicknessLimits.size()) ? Station.ThicknessLimits[Layer] : none;
    Min = l.Re == 0 && l.Im == 0 ? 0.1 : l.Re;
    Max = l.Re == 0 && l.Im == 0 ? 500.0 : l.Im;
    return;
  }
  const arofcomplexM& limits = Station.ParamLimits[Kind];
  const Complex l = Layer < static_cast<int>(limits.size()) ? limits[Layer] : none;
  Min = l.Re == 0 && l.Im == 0 ? ParamMinLimits[Kind] : l.Re;
  Max = l.Re == 0 && l.Im == 0 ? ParamMaxLimits[Kind] : l.Im;
}

void SigmaInterval(int Kind, double Value, double Sigma, double Min, double Max, double& Lower, double& Upper) {
  if (LogScaleKind(Kind)) {
    // exp of a huge 1-sigma is infinity or zero: the bounds take over.
    Lower = Value * std::exp(-std::min(Sigma, 700.0));
    Upper = Value * std::exp(std::min(Sigma, 700.0));
  } else {
    Lower = Value - Sigma;
    Upper = Value + Sigma;
  }
  // Beyond its bounds the inversion never takes the parameter; a value
  // already outside them stays inside its own interval.
  Lower = std::min(Value, std::max(Lower, Min));
  Upper = std::max(Value, std::min(Upper, Max));
}

void LinearisedCovariance(StationData& Station, const CorrelationFlags& Flags, double ErrorFloorPercent,
                          LinearisedAppraisal& Out, const po& P) {
  Out = LinearisedAppraisal{};
  Out.ErrorFloorPercent = ErrorFloorPercent;
  const int p = FlagCount(Flags);
  Out.Covariance.assign(p, arofdoubleM(p, 0.0));
  Out.Values.assign(p, MissingValue);
  Out.Sigma.assign(p, std::numeric_limits<double>::infinity());
  Out.Unresolved.assign(p, true);
  Out.PoorlyResolved.assign(p, true);
  if (p == 0) return;
  if (!Station.ResponseValid) StationForwardResponse(Station, false, true, false, P);
  arararofdoubleM sens;
  StationSensitivities(Station, Station, P, sens);
  const size_t n = P.Profile.Times.size();
  const std::vector<CurvePoint> points = FittedPoints(Station, StationComponents(Station), true);
  Out.Points = static_cast<int>(points.size());
  {
    arofdoubleM own;
    for (const CurvePoint& pt : points) {
      const double e = PointRelativeError(Station.Weights[pt.c][pt.m][pt.k], 0.0) * 100.0;
      if (!(e > 0))
        ++Out.PointsWithoutError;
      else if (e < ErrorFloorPercent)
        ++Out.PointsBelowFloor;
      else
        ++Out.PointsAtOwnError;
      if (e > 0) own.push_back(e);
    }
    if (!own.empty()) {
      std::sort(own.begin(), own.end());
      const size_t h = own.size() / 2;
      Out.MedianOwnErrorPercent = own.size() % 2 ? own[h] : (own[h - 1] + own[h]) / 2.0;
    }
  }
  // Rows: points, each divided by its error; columns: parameters.
  const size_t N = points.size();
  ararofdoubleM A(std::max<size_t>(N, 1), arofdoubleM(p, 0.0));
  arofintM kinds(p);
  for (int j = 0; j < p; ++j) {
    int kind = 0, layer = 0;
    CorrelationParameter(Flags, j, kind, layer);
    kinds[j] = kind;
    const double v = ModelValue(Station, kind, layer);
    Out.Values[j] = v;
    if (v == MissingValue) continue;
    const double scale = LogScaleKind(kind) ? v : 1.0;
    for (size_t i = 0; i < N; ++i) {
      const CurvePoint& pt = points[i];
      const double sv = PointSensitivity(sens, kind, static_cast<size_t>(layer), pt, n);
      if (sv == MissingValue || !std::isfinite(sv)) continue;
      const double d = Station.Data[pt.c][pt.m][pt.k];
      const double error = PointRelativeError(Station.Weights[pt.c][pt.m][pt.k], ErrorFloorPercent) * std::fabs(d);
      if (error > 0) A[i][j] = sv * scale / error;
    }
  }
  // A parameter whose column is (next to) nothing beside the others is not
  // seen by the data at all; it stays out of the decomposition.
  arofdoubleM norms(p, 0.0);
  double largest = 0;
  for (int j = 0; j < p; ++j) {
    for (size_t i = 0; i < N; ++i) norms[j] += A[i][j] * A[i][j];
    norms[j] = std::sqrt(norms[j]);
    if (std::isfinite(norms[j])) largest = std::max(largest, norms[j]);
  }
  std::vector<int> seen;
  for (int j = 0; j < p; ++j) {
    Out.Unresolved[j] = !(std::isfinite(norms[j]) && norms[j] > 1e-7 * largest && norms[j] > 0);
    if (!Out.Unresolved[j]) seen.push_back(j);
  }
  const int q = static_cast<int>(seen.size());
  if (q > 0) {
    // Columns scaled to unit length: the decomposition then measures how
    // nearly the parameters' effects on the data repeat one another,
    // whatever the units of each parameter.
    ararofdoubleM U(A.size(), arofdoubleM(q, 0.0)), V;
    for (size_t i = 0; i < A.size(); ++i)
      for (int b = 0; b < q; ++b) U[i][b] = A[i][seen[b]] / norms[seen[b]];
    arofdoubleM w;
    SVDecompose(U, w, V);
    double top = 0;
    for (double x : w) top = std::max(top, x);
    // Below this the derivatives' own inaccuracy decides the direction.
    const double cut = kNullDirection * top;
    arofdoubleM nullLoad(q, 0.0);
    for (int k = 0; k < static_cast<int>(w.size()); ++k) {
      const bool kept = w[k] > cut && w[k] > 0;
      for (int a = 0; a < q; ++a) {
        if (!kept) {
          nullLoad[a] += V[a][k] * V[a][k];
          continue;
        }
        for (int b = 0; b < q; ++b)
          Out.Covariance[seen[a]][seen[b]] += V[a][k] * V[b][k] / (w[k] * w[k] * norms[seen[a]] * norms[seen[b]]);
      }
    }
    for (int a = 0; a < q; ++a) {
      const int j = seen[a];
      const double var = Out.Covariance[j][j];
      // A parameter that takes part in a dropped direction can move along it
      // without the data noticing: its 1-sigma has no bound.
      if (nullLoad[a] < 1e-2 && std::isfinite(var) && var >= 0) Out.Sigma[j] = std::sqrt(var);
    }
  }
  for (int j = 0; j < p; ++j)
    Out.PoorlyResolved[j] = Out.Unresolved[j] || Out.Values[j] == MissingValue ||
                            PoorlyResolvedSigma(kinds[j], Out.Values[j], Out.Sigma[j]);
}

void ComputeCorrelationMatrix(StationData& Station, CorrelationFlags& Flags, ararofdoubleM& Result,
                              const po& P, arofboolM* Unresolved, LinearisedAppraisal* Appraisal) {
  Result.clear();
  if (Unresolved) Unresolved->clear();
  FreeParameterFlags(Station, Flags);
  const int p = FlagCount(Flags);
  if (p < 2) return;
  if (!Station.ResponseValid) StationForwardResponse(Station, false, true, false, P);
  // The points without an error of their own are taken as good as the fit
  // the model reaches, and never better than the level at which an
  // inversion stops.
  const double floor = std::max(Station.Misfit == MissingValue ? 0.0 : Station.Misfit, MinRelativeError);
  LinearisedAppraisal a;
  LinearisedCovariance(Station, Flags, floor, a, P);
  a.FloorIsMisfit = Station.Misfit != MissingValue && Station.Misfit >= MinRelativeError;
  const ararofdoubleM& C = a.Covariance;
  Result.assign(p, arofdoubleM(p, 0.0));
  for (int i = 0; i < p; ++i) {
    Result[i][i] = 1.0;
    if (a.Unresolved[i]) continue;
    for (int j = 0; j < p; ++j) {
      if (j == i || a.Unresolved[j] || !(C[i][i] > 0) || !(C[j][j] > 0)) continue;
      const double r = C[i][j] / std::sqrt(C[i][i] * C[j][j]);
      Result[i][j] = std::isfinite(r) ? std::clamp(r, -1.0, 1.0) : 0.0;
    }
  }
  // Symmetric to the last bit, whatever the rounding of the two products.
  for (int i = 0; i < p; ++i)
    for (int j = 0; j < i; ++j) Result[i][j] = Result[j][i];
  arofdoubleM lower(p, MissingValue), upper(p, MissingValue);
  for (int i = 0; i < p; ++i) {
    int kind = 0, layer = 0;
    CorrelationParameter(Flags, i, kind, layer);
    const double v = a.Values[i];
    if (v == MissingValue || a.Unresolved[i]) continue;
    double lo = 0, hi = 0;
    ParameterBounds(Station, kind, layer, lo, hi);
    SigmaInterval(kind, v, a.Sigma[i], lo, hi, lower[i], upper[i]);
  }
  if (Unresolved) *Unresolved = a.Unresolved;
  Result.push_back(a.Values);
  Result.push_back(lower);
  Result.push_back(upper);
  if (Appraisal) *Appraisal = std::move(a);
}

bool CorrelationMisfitMap(int Kind1, int Layer1, int Kind2, int Layer2, CorrelationMap& Result, po& P) {
  if (P.CurrentStation < 0 || P.CurrentStation >= static_cast<int>(P.Profile.Stations.size())) return false;
  StationData& s = P.Profile.Stations[P.CurrentStation];
  if (Kind1 < 0 || Kind1 > 5 || Kind2 < 0 || Kind2 > 5) return false;
  if (Layer1 < 0 || Layer2 < 0 || ModelValue(s, Kind1, Layer1) == MissingValue ||
      ModelValue(s, Kind2, Layer2) == MissingValue)
    return false;
  // Read and written through the same accessors, so the map's centre is the
  // value the model has.
  const double v1 = GetLayerParameter(Kind1, Layer1, P), v2 = GetLayerParameter(Kind2, Layer2, P);
  if (!s.ResponseValid) StationForwardResponse(s, false, true, false, P);
  // The map is computed in the station's place: the record (model,
  // response) goes back exactly as it was however the computation ends, an
  // allocation that fails included. The misfits are against the observed
  // curves, the misfit the station shows everywhere else: against the
  // present response instead the map's centre would read 0 % and its colour
  // scale would start below the misfit the model really has, offering
  // parameter pairs as fitting better than any model can.
  const LentStation lent(s);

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
  CorrelationMap map;
  range(Kind1, v1, map.Values1, map.Axis1, map.Centre1);
  range(Kind2, v2, map.Values2, map.Axis2, map.Centre2);
  map.Present1 = v1;
  map.Present2 = v2;
  map.Map.assign(9, arofdoubleM(9, MissingValue));
  for (int j = 0; j < 9; ++j)
    for (int k = 0; k < 9; ++k) {
      SetLayerParameter(Kind1, Layer1, map.Values1[j], P);
      SetLayerParameter(Kind2, Layer2, map.Values2[k], P);
      StationForwardResponse(s, false, true, false, P);
      map.Map[j][k] = s.Misfit;
    }
  Result = std::move(map);
  return true;
}

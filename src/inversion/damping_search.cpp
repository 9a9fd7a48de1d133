#include <libalglib/linalg.h>

#include <algorithm>
#include <cmath>

#include "core/globals.h"
#include "core/progress_observer.h"
#include "core/settings.h"
#include "core/sort_stats.h"
#include "inversion/station_inversion.h"
#include "inversion/view_inputs.h"

// x := V diag(1/w) U^T b with every singular value below RelTol * w_max dropped.
void SolvePseudoInverse(const ararofdoubleM& A, const arofdoubleM& b, arofdoubleM& x, double RelTol) {
  const int n = static_cast<int>(b.size());
  x.assign(n, 0.0);
  if (n == 0) return;
  alglib::real_2d_array a, u, vt;
  alglib::real_1d_array w;
  a.setlength(n, n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) a[i][j] = std::isfinite(A[i][j]) ? A[i][j] : 0.0;
  if (!alglib::rmatrixsvd(a, n, n, 2, 2, 2, w, u, vt)) return;
  double wmax = 0;
  for (int k = 0; k < n; ++k) wmax = std::max(wmax, w[k]);
  for (int k = 0; k < n; ++k) {
    if (!(w[k] >= RelTol * wmax) || w[k] <= 0) continue;
    double ub = 0;
    for (int i = 0; i < n; ++i) ub += u[i][k] * (std::isfinite(b[i]) ? b[i] : 0.0);
    ub /= w[k];
    for (int j = 0; j < n; ++j) x[j] += vt[k][j] * ub;
  }
}

void StationInversion::NormalMatrix() {
  const size_t M = Params.size(), N = Data.size();
  H.assign(M, arofdoubleM(M, 0.0));
  for (size_t i = 0; i < M; ++i)
    for (size_t j = i; j < M; ++j) {
      double s = 0;
      for (size_t k = 0; k < N; ++k) s += Data[k].Weight * Data[k].Weight * J[i][k] * J[j][k];
      H[i][j] = H[j][i] = s;
    }
  if (Criteria && !GGt.empty())
    for (size_t i = 0; i < M; ++i)
      for (size_t j = 0; j < M; ++j) H[i][j] += Inversion15DCorrelationFactor * GGt[i][j];
}

void StationInversion::NormalGradient() {
  const size_t M = Params.size(), N = Data.size();
  g.assign(M, 0.0);
  for (size_t k = 0; k < N; ++k) {
    const double r = DataResidual(static_cast<int>(k)) * Data[k].Weight;
    for (size_t i = 0; i < M; ++i) g[i] += r * Data[k].Weight * J[i][k];
  }
  if (Criteria && !GtC.empty())
    for (size_t i = 0; i < M; ++i) g[i] -= Inversion15DCorrelationFactor * GtC[i];
}

double StationInversion::ObjectiveValue() const {
  const size_t N = Data.size(), M = Params.size();
  double phi = 0;
  for (size_t k = 0; k < N; ++k) {
    const double r = DataResidual(static_cast<int>(k)) * Data[k].Weight;
    phi += r * r;
  }
  if (N != 1) phi /= static_cast<double>(N) - 1.0;
  if ((InversionStyle == 1 || InversionStyle == 2) && M > 0) {
    double R = 0;
    for (size_t j = 0; j < M && j < W.size(); ++j) {
      double t = 0;
      for (size_t k = 0; k < M; ++k) t += W[j][k] * (x[k] - m0[k]);
      if (SmoothnessNorm == 1 || SmoothnessNorm == 2) t *= x[j] - m0[j];
      R += std::fabs(t);
    }
    phi += Alpha0 * R / static_cast<double>(M) * 0.5;
  }
  if (Criteria && Iteration > 1) {
    const arofdoubleM c = CorrelationCriteria(x);
    if (!c.empty()) {
      double s = 0;
      for (double v : c) s += v * v;
      phi += Inversion15DCorrelationFactor * s / static_cast<double>(c.size());
    }
  }
  return phi;
}

double StationInversion::TrialObjective(double Step) {
  const arofdoubleM kept = m0;
  x = xs;
  SetFreeVector(x);
  for (size_t j = 0; j < x.size(); ++j) x[j] += Params[j].Kind == 6 ? Step * d[j] / 10.0 : Step * d[j];
  SetFreeVector(x);
  ComputeWindowResponses(false);
  x = GetFreeVector();
  MatchBoundaries();
  if (ReferenceModelKind == 2)
    m0 = xs;
  else
    UpdateReferenceModel();
  if (InversionStyle != 0 || RobustModelNorm) W = BuildSmoothingOperator();
  const double result = ObjectiveValue();
  m0 = kept;
  return result;
}

double StationInversion::SolveDampedStep(double LogAlpha) {
  x = xs;
  SetFreeVector(x);
  MatchBoundaries();
  if (InversionStyle != 0 || RobustModelNorm) W = BuildSmoothingOperator();
  Alpha = std::exp(LogAlpha);
  const size_t M = Params.size();
  arofdoubleM s(M);
  for (size_t j = 0; j < M; ++j) s[j] = Alpha0 != 0 ? g[j] - 0.5 * Alpha * SmoothGrad[j] : g[j];
  ararofdoubleM A = H;
  for (size_t j = 0; j < M; ++j)
    for (size_t k = 0; k < M; ++k) A[j][k] += Alpha * Wp[j][k];
  SolvePseudoInverse(A, s, d, 1e-6);
  if (Stop()) return 0.0;
  return TrialObjective(1.0);
}

double StationInversion::DampingSearch(double& LogAlpha, int Count, double LogHi, double LogLo) {
  if (Optimization) {
    arofdoubleM v(Count), e(Count);
    for (int i = Count - 1; i >= 0; --i) {
      ChartInputs.RunButtonImage ^= 1;
      if (Stop()) return 0.0;
      v[i] = LogLo + (LogHi - LogLo) * i / std::max(Count - 1, 1);
      e[i] = std::log(std::max(SolveDampedStep(v[i]), 1e-30));
      if (Stop()) return 0.0;
    }
    double best = 1e40;
    for (int i = Count - 1; i >= 0; --i)
      if (e[i] < best) {
        best = e[i];
        LogAlpha = v[i];
      }
  } else {
    LogAlpha = std::log(SmoothingFactor);
  }
  const double result = SolveDampedStep(LogAlpha);
  ChartInputs.RunButtonImage ^= 1;
  return result;
}

void StationInversion::AveragedJacobian() {
  if (Iteration == 1) Vicinity = LinearizationVicinity;
  const arofdoubleM xc = x;
  BuildJacobian();
  const ararofdoubleM J0 = J;
  const size_t N = Data.size(), M = Params.size();
  arofdoubleM c0(N), c1(N), c2(N), d1(M), d2(M);
  for (size_t k = 0; k < N; ++k) c0[k] = Data[k].Calculated;
  auto side = [&](double sign, arofdoubleM& c, arofdoubleM& delta, ararofdoubleM& Jside) {
    x = xc;
    for (size_t j = 0; j < M; ++j)
      if (!Params[j].IsGeometry) x[j] = xc[j] + sign * Vicinity;
    SetFreeVector(x);
    ComputeWindowResponses(false);
    x = GetFreeVector();
    for (size_t j = 0; j < M; ++j) delta[j] = x[j] - xc[j];
    BuildJacobian();
    Jside = J;
    for (size_t k = 0; k < N; ++k) c[k] = Data[k].Calculated;
  };
  ararofdoubleM J1, J2;
  side(-1.0, c1, d1, J1);
  side(+1.0, c2, d2, J2);
  double e[3] = {0, 0, 0};
  for (size_t k = 0; k < N; ++k) {
    e[0] += std::fabs(c0[k] - Data[k].Observed) * Data[k].Weight;
    e[1] += std::fabs(c1[k] - Data[k].Observed) * Data[k].Weight;
    e[2] += std::fabs(c2[k] - Data[k].Observed) * Data[k].Weight;
  }
  const double t = e[0] + e[1] + e[2];
  double a[3], sa = 0;
  for (int i = 0; i < 3; ++i) {
    a[i] = e[i] > 0 ? t / e[i] : 1e30;
    sa += a[i];
  }
  const double w0 = a[0] / sa, w1 = a[1] / sa, w2 = a[2] / sa;
  for (size_t p = 0; p < M; ++p)
    for (size_t k = 0; k < N; ++k) J[p][k] = w0 * J0[p][k] + w1 * J1[p][k] + w2 * J2[p][k];
  for (size_t k = 0; k < N; ++k) {
    double corr = 0;
    for (size_t p = 0; p < M; ++p) corr += w1 * J1[p][k] * d1[p] + w2 * J2[p][k] * d2[p];
    Data[k].Calculated = w0 * c0[k] + w1 * c1[k] + w2 * c2[k] - corr;
  }
  x = xc;
  SetFreeVector(x);
  Vicinity /= 1.2;
  // The current model's values, put back after the normal equations.
  AveragedCalculated = c0;
}

void StationInversion::RobustReweightData() {
  const size_t N = Data.size();
  arofdoubleM r(N);
  for (size_t k = 0; k < N; ++k) r[k] = std::fabs(DataResidual(static_cast<int>(k))) * Data[k].BaseWeight;
  size_t start = 0;
  while (start < N) {
    size_t end = start + 1;
    while (end < N && Data[end].Station == Data[start].Station && Data[end].Kind == Data[start].Kind) ++end;
    double S = 0, T = 0;
    for (size_t k = start; k < end; ++k) {
      S += std::sqrt(Data[k].Weight) * r[k];
      T += std::pow(Data[k].Weight, 0.25) * std::sqrt(r[k]);
    }
    for (size_t k = start; k < end; ++k) {
      if (r[k] == 0 || T == 0) continue;
      const double b = std::sqrt(Data[k].Weight) / r[k] * S / T;
      if (Data[k].Weight > b) Data[k].Weight = b;
    }
    start = end;
  }
}

void StationInversion::UpdateDataScales() {
  if (InvertReIm || MinLogDecade > 0) return;
  arofdoubleM list;
  auto retransform = [&](InversionDatum& dt) {
    dt.Observed = DataTransform(dt.Scale, dt.RawObserved);
    if (dt.RawCalculated != MissingValue)
      dt.Calculated = DataTransform(dt.Scale, dt.RawCalculated) + dt.Shift;
  };
  for (auto& dt : Data) {
    if (dt.Kind > 1 || dt.RawCalculated == MissingValue) continue;
    const double ro = dt.RawObserved, rc = dt.RawCalculated;
    if (dt.Kind == 1 && !TimeDomain) {
      dt.Scale = LinearPhase ? -1.0 : 10.0;
      if (!LinearPhase && !DataMadePositive && !NegatePhase && ro * rc <= 0) dt.Scale = -1.0;
    } else if (dt.Kind == 1 && TimeDomain) {
      if (DataMadePositive) dt.Scale = 0;
      if (ro * rc <= 0) {
        const double q = std::max(std::fabs(rc), ro);
        dt.Scale = q == 0 ? 1.0 : std::fabs(0.1 * q);
      } else if (!DataMadePositive) {
        dt.Scale = 0.01 * std::fabs(ro);
      }
    }
    retransform(dt);
    list.push_back(std::fabs(dt.Observed - dt.Calculated) * dt.Weight);
  }
  if (list.size() < 5) return;
  const double med = Median(list);
  for (auto& dt : Data) {
    if (!(dt.Kind == 1 && TimeDomain) || dt.RawCalculated == MissingValue) continue;
    const double r = std::fabs(dt.Observed - dt.Calculated) * dt.Weight;
    if (r > 3 * med && r > 2) {
      dt.Scale = std::fabs(0.01 * std::max(std::fabs(dt.RawCalculated), dt.RawObserved));
      retransform(dt);
    }
  }
}

#include <libalglib/linalg.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "core/globals.h"
#include "core/progress_observer.h"
#include "core/settings.h"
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
      for (size_t j = 0; j < M; ++j) H[i][j] += CorrelationFactor * GGt[i][j];
}

void StationInversion::NormalGradient() {
  const size_t M = Params.size(), N = Data.size();
  g.assign(M, 0.0);
  for (size_t k = 0; k < N; ++k) {
    const double r = DataResidual(static_cast<int>(k)) * Data[k].Weight;
    for (size_t i = 0; i < M; ++i) g[i] += r * Data[k].Weight * J[i][k];
  }
  if (Criteria && !GtC.empty())
    for (size_t i = 0; i < M; ++i) g[i] -= CorrelationFactor * GtC[i];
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
      phi += CorrelationFactor * s / static_cast<double>(c.size());
    }
  }
  return phi;
}

// The objective of the model in x with its boundaries matched and the
// reference model and smoothing made for it; the reference model m0 is put
// back to `kept` afterwards.
double StationInversion::ObjectiveKeepingReference(const arofdoubleM& kept) {
  MatchBoundaries();
  if (ReferenceKindInUse() == 2)
    m0 = xs;
  else
    UpdateReferenceModel();
  if (InversionStyle != 0 || RobustModelNorm) W = BuildSmoothingOperator();
  const double result = ObjectiveValue();
  m0 = kept;
  return result;
}

double StationInversion::TrialObjective(double Step) {
  const arofdoubleM kept = m0;
  x = xs;
  SetFreeVector(x);
  for (size_t j = 0; j < x.size(); ++j) x[j] += Params[j].Kind == 6 ? Step * d[j] / 10.0 : Step * d[j];
  SetFreeVector(x);
  ComputeWindowResponses(false);
  x = GetFreeVector();
  return ObjectiveKeepingReference(kept);
}

arofdoubleM StationInversion::DampingScales() const {
  const size_t M = Params.size();
  // Each variable is damped in units of the range its kind may take (on the
  // scale of its map: decades for the logarithmic kinds, percent for the
  // chargeability, the plain value for the exponent), relative to the range
  // of the log-resistivity. A step of a tenth of the permitted range then
  // costs the same for every kind. A damping scaled to the normal matrix
  // instead weakens the damping of a kind with the sensitivity the data give
  // it at the current model: the time constant and the exponent, which the
  // data see only through the chargeability, lose their damping wherever the
  // chargeability is small, jump to their limits and stay there. The kind's
  // widest range is taken, so that a narrow limit set on one value does not
  // hold that value still.
  std::array<double, 6> span{};
  for (const auto& e : Params)
    if (e.Kind >= 0 && e.Kind <= 5) span[e.Kind] = std::max(span[e.Kind], e.Map.Upper - e.Map.Lower);
  double reference = span[0];
  if (!(reference > 0))
    for (double v : span) reference = std::max(reference, v);
  arofdoubleM scale(M, 1.0);
  if (!(reference > 0)) return scale;
  for (size_t j = 0; j < M; ++j) {
    const int k = Params[j].Kind;
    // Static shifts keep the plain damping: their step has its own scale.
    if (k < 0 || k > 5 || !(span[k] > 0)) continue;
    scale[j] = std::clamp(reference * reference / (span[k] * span[k]), 1e-6, 1e6);
  }
  return scale;
}

int OutwardAtLimit(const InversionParameter& e, double Step) {
  if (e.Kind == 6 || !(e.Max > e.Min)) return 0;
  if (e.Value <= e.Min && Step < 0) return -1;
  if (e.Value >= e.Max && Step > 0) return 1;
  return 0;
}

double FirstStepReach = 0.8;
bool BracketedDampingSearch = true;

void StationInversion::ShortenTowardsLimits(const std::vector<bool>& Held) {
  double factor = 1.0;
  for (size_t j = 0; j < d.size() && j < Params.size(); ++j) {
    const InversionParameter& e = Params[j];
    // Static shifts and the permeability have no bounded map.
    if (Held[j] || e.Kind == 6 || e.Kind == 4 || d[j] == 0.0 || !(e.Max > e.Min)) continue;
    const double limit = BoundedMapForward(e.Map, d[j] > 0 ? e.Max : e.Min);
    const double room = std::fabs(limit - xs[j]);
    if (std::fabs(d[j]) > FirstStepReach * room) factor = std::min(factor, FirstStepReach * room / std::fabs(d[j]));
  }
  if (factor < 1.0)
    for (double& v : d) v *= factor;
}

double StationInversion::SolveDampedStep(double LogAlpha, bool TowardsReference) {
  x = xs;
  SetFreeVector(x);
  MatchBoundaries();
  if (InversionStyle != 0 || RobustModelNorm) W = BuildSmoothingOperator();
  Alpha = std::exp(LogAlpha);
  const size_t M = Params.size();
  // The damping (and, in the smooth styles, the roughness) of each variable
  // is scaled to the range its kind may take: a chargeability in percent
  // spans some five times the log-resistivity's range, and an unscaled
  // damping that suits the resistivities would hold it still. The pull
  // towards the reference model, which grows with the damping, is scaled
  // alike, so that a strong damping shortens the step of every kind in the
  // same measure.
  const arofdoubleM D = DampingScales();
  arofdoubleM root(M);
  for (size_t j = 0; j < M; ++j) root[j] = std::sqrt(D[j]);
  arofdoubleM s = g;
  if (Alpha0 != 0 && TowardsReference) {
    // SmoothGrad is W (x_s - m0); here with both sides scaled.
    for (size_t j = 0; j < M && j < W.size(); ++j) {
      double pull = 0;
      for (size_t k = 0; k < M && k < W[j].size(); ++k) pull += W[j][k] * root[k] * (xs[k] - m0[k]);
      s[j] -= 0.5 * Alpha * root[j] * pull;
    }
  }
  ararofdoubleM A = H;
  for (size_t j = 0; j < M; ++j)
    for (size_t k = 0; k < M; ++k) A[j][k] += Alpha * root[j] * root[k] * Wp[j][k];
  // A value at its limit whose step points out of the permitted range is
  // held there and the step solved again for the others: clamping it after
  // the solve would keep the share of the fit the solve gave it, and the
  // other values would move as if it had moved. Each pass can only add held
  // values.
  std::vector<bool> held(M, false);
  for (size_t pass = 0; pass <= M; ++pass) {
    ararofdoubleM Ah = A;
    arofdoubleM sh = s;
    for (size_t j = 0; j < M; ++j) {
      if (!held[j]) continue;
      for (size_t k = 0; k < M; ++k) Ah[j][k] = Ah[k][j] = 0.0;
      Ah[j][j] = 1.0;
      sh[j] = 0.0;
    }
    SolvePseudoInverse(Ah, sh, d, 1e-6);
    bool more = false;
    for (size_t j = 0; j < M; ++j) {
      const int side = held[j] ? 0 : OutwardAtLimit(Params[j], d[j]);
      if (side == 0) continue;
      held[j] = true;
      more = true;
    }
    if (!more) break;
  }
  // The first iteration searches the whole damping range from the start
  // model, down to a nearly undamped step, on the linearisation that is
  // furthest from the data's model. Its best trial may throw a value that the
  // data see only weakly (a Cole-Cole exponent, a time constant) onto its
  // limit in one step; at the limit the value is held and, with the
  // polarisation switched off or out of the time window, the fit is caught
  // on a plateau that no later linearisation leaves. So the first step takes
  // no value more than FirstStepReach of the way to the limit it heads for
  // (on its free variable); the whole step is shortened, keeping its
  // direction. Later steps, which start from a model the data have already
  // moved, go all the way where the data ask for it.
  if (Iteration <= 1) ShortenTowardsLimits(held);
  // A held value keeps its limit exactly: a step just outwards, which the
  // clamp takes back, rather than the round trip through its map.
  for (size_t j = 0; j < M; ++j)
    if (held[j]) d[j] = Params[j].Value <= Params[j].Min ? -1e-9 : 1e-9;
  if (Stop()) return 0.0;
  return TrialObjective(1.0);
}

double StationInversion::StartObjective() {
  const arofdoubleM kept = m0;
  x = xs;
  return ObjectiveKeepingReference(kept);
}

double StationInversion::DataObjective() const {
  const size_t N = Data.size();
  double phi = 0;
  for (size_t k = 0; k < N; ++k) {
    const double r = DataResidual(static_cast<int>(k)) * Data[k].Weight;
    phi += r * r;
  }
  return N != 1 ? phi / (static_cast<double>(N) - 1.0) : phi;
}

StationInversion::Snapshot StationInversion::Keep() const {
  Snapshot S;
  for (int s : Window) S.Stations.push_back(P.Profile.Stations[s]);
  S.Params = Params;
  S.Data = Data;
  return S;
}

void StationInversion::Restore(const Snapshot& S) {
  for (size_t i = 0; i < Window.size() && i < S.Stations.size(); ++i)
    P.Profile.Stations[Window[i]] = S.Stations[i];
  Params = S.Params;
  Data = S.Data;
  x = GetFreeVector();
}

double StationInversion::DataObjectiveOf(const Snapshot& S) {
  if (S.Data.size() != Data.size()) return DataObjective();
  std::vector<InversionDatum> today = Data;
  for (size_t k = 0; k < Data.size(); ++k) {
    InversionDatum& dt = Data[k];
    dt.RawCalculated = S.Data[k].RawCalculated;
    dt.Shift = S.Data[k].Shift;
    dt.Calculated = CalculatedOf(dt, dt.RawCalculated);
  }
  const double phi = DataObjective();
  Data.swap(today);
  return phi;
}

double StationInversion::DampingSearch(double& LogAlpha, int Count, double LogHi, double LogLo,
                                       bool AroundLast) {
  Improved = false;
  const double before = StartObjective();
  SearchStartObjective = before;
  const Snapshot start = Keep();
  double result = before;
  double top = LogHi;
  if (Optimization) {
    // The trial of each damping is kept while it is the best so far, so the
    // chosen one needs no second forward computation.
    Snapshot best;
    double bestLog = 1e40;
    // The logarithm of the objective of each grid point's trial.
    std::vector<double> tried(std::max(Count, 0), 0.0);
    auto trial = [&](int i) {
      if (Stop()) return false;
      const double v = LogLo + (LogHi - LogLo) * i / std::max(Count - 1, 1);
      const double phi = SolveDampedStep(v);
      if (Stop()) return false;
      const double e = std::log(std::max(phi, 1e-30));
      tried[i] = e;
      // On a tie the larger damping stays chosen.
      if (e < bestLog || (e == bestLog && v > LogAlpha)) {
        bestLog = e;
        LogAlpha = v;
        result = phi;
        best = Keep();
      }
      return true;
    };
    if (!AroundLast || !BracketedDampingSearch || Count < 3) {
      for (int i = Count - 1; i >= 0 && trial(i); --i) {
      }
    } else {
      // A range spanning the last chosen damping a few times either way:
      // along it the objective falls to one low point and rises again, and
      // the best damping is mostly the middle one or a neighbour. The search
      // tries the middle and one neighbour, then walks towards the better
      // side and ends at the first trial that is no better than the one
      // before it. Where the objective has that one low point it picks the
      // damping a trial of every grid point would, at three or four forward
      // computations instead of Count. The first neighbour is the one on the
      // side the last search moved to: a damping that fell tends to fall
      // again, one that held or rose tends to hold or rise.
      const int c = (Count - 1) / 2;
      const int first = DampingFell ? -1 : 1;
      if (trial(c) && trial(c + first)) {
        const int side = tried[c + first] < tried[c] ? first : -first;
        for (int i = side == first ? c + 2 * first : c - first;
             i >= 0 && i < Count && trial(i) && tried[i] < tried[i - side]; i += side) {
        }
      }
      DampingFell = LogAlpha < LogLo + (LogHi - LogLo) * c / (Count - 1);
    }
    if (!best.Params.empty() && result < before) {
      Restore(best);
      Improved = true;
    }
    top = std::max(LogHi, LogLo);
  } else {
    LogAlpha = std::log(SmoothingFactor);
    result = SolveDampedStep(LogAlpha);
    Improved = !Stopped && result < before;
    top = LogAlpha;
  }
  // No damping lowered the objective: stronger dampings, ten times apart and
  // without the pull towards the reference model, give ever shorter steps
  // turned towards the gradient; the first that lowers it is taken. When
  // none does, the model is as good as this linearisation can make it.
  for (int k = 1; k <= 4 && !Improved && !Stopped; ++k) {
    if (Stop()) break;
    const double v = top + k * std::log(10.0);
    const double phi = SolveDampedStep(v, false);
    if (Stop()) break;
    if (phi < before) {
      LogAlpha = v;
      result = phi;
      Improved = true;
    }
  }
  // A step that does not lower the objective is not taken: the station keeps
  // the model and the response of the start of the iteration.
  if (!Improved) {
    Restore(start);
    result = before;
  }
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

void StationInversion::CapOutlierNeighbours() {
  if (Window.size() < 2) return;
  const size_t W = Window.size();
  arofdoubleM sum(W, 0.0);
  arofintM count(W, 0);
  auto slot = [&](int station) {
    for (size_t i = 0; i < W; ++i)
      if (Window[i] == station) return static_cast<int>(i);
    return -1;
  };
  for (size_t k = 0; k < Data.size(); ++k) {
    const int i = slot(Data[k].Station);
    if (i < 0) continue;
    const double r = DataResidual(static_cast<int>(k)) * Data[k].Weight;
    sum[i] += r * r;
    ++count[i];
  }
  const int own = slot(Current);
  if (own < 0 || count[own] == 0) return;
  const double bound = OutlierSoundingRatio * OutlierSoundingRatio * sum[own] / count[own];
  if (!(bound > 0) || !std::isfinite(bound)) return;
  arofdoubleM factor(W, 1.0);
  for (size_t i = 0; i < W; ++i) {
    if (static_cast<int>(i) == own || count[i] == 0) continue;
    const double share = sum[i] / count[i];
    if (share > bound && std::isfinite(share)) factor[i] = std::sqrt(bound / share);
  }
  for (auto& dt : Data) {
    const int i = slot(dt.Station);
    if (i >= 0) dt.Weight *= factor[i];
  }
}

void StationInversion::UpdateDataScales() {
  if (InvertReIm || MinLogDecade > 0) return;
  // A time-domain signal keeps the scale it was set up with, 1 % of its own
  // observed value: a scale taken from the calculated value (as for a point
  // whose calculated sign differs, or one far off the curve) would move the
  // point's target with every iteration, so that no step could be judged
  // against the last one, and a sign-reversing decay would be fitted by
  // driving the model towards the values that make the signal vanish.
  for (auto& dt : Data) {
    if (dt.Kind != 1 || TimeDomain || dt.RawCalculated == MissingValue) continue;
    const double ro = dt.RawObserved, rc = dt.RawCalculated;
    dt.Scale = LinearPhase ? -1.0 : 10.0;
    if (!LinearPhase && !DataMadePositive && !NegatePhase && ro * rc <= 0) dt.Scale = -1.0;
    dt.Observed = DataTransform(dt.Scale, dt.RawObserved);
    dt.Calculated = DataTransform(dt.Scale, dt.RawCalculated) + dt.Shift;
  }
}

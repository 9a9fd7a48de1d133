#include "inversion/born_inversion.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/decay_smoothing.h"
#include "core/globals.h"
#include "core/interpolation.h"
#include "core/layer_primitives.h"
#include "core/progress_observer.h"
#include "core/settings.h"
#include "forward/station_response.h"

double BornMinDepth = 5.0;
double BornMaxDepth = 300.0;
int BornLayerCount = 20;
double BornRhoMin = 0.01;
double BornRhoMax = 1e6;
bool BornUseSmoothedData = true;
bool BornControlledFlatness = true;
double BornDepthCoefficient = 1.3;
int BornSmoothnessPosition = 5;

arofdoubleM BornRhoList;
double BornLnRhoMin = 0.0;
double BornLnRhoStep = 0.0;
std::vector<BornKernelEntry> BornKernels;
std::function<void(int Done, int Count)> BornKernelProgress;
arofdoubleM BornBoundaries;
arofdoubleM BornModel;
arofrec BornPoints;
BoundedMap BornMap;
bool BornResetEstimates = false;

namespace {

constexpr double kMu0 = 4e-7 * std::numbers::pi;
constexpr double kHalfSpaceTop = 1e30;
constexpr double kBornMapShape = 0.85;
constexpr int kFixedPointPasses = 31;
constexpr int kOuterIterations = 21;
constexpr int kDampingTrials = 10;
constexpr int kSyntheticModels = 10;
constexpr int kCoefficientSteps = 40;

BornDecaySmoother installedSmoother = BornSmoothDecays;

void BuildRhoList() {
  BornLnRhoMin = std::log(BornRhoMin);
  BornLnRhoStep = (std::log(BornRhoMax) - BornLnRhoMin) / (BornTableSize - 1);
  BornRhoList.resize(BornTableSize);
  for (int k = 0; k < BornTableSize; ++k) BornRhoList[k] = std::exp(BornLnRhoMin + BornLnRhoStep * k);
}

void ForgetKernelIndices(StationArray& stations) {
  for (StationData& s : stations) s.BornKernelIndex = -1;
}

bool HasKernel(const StationData& s) {
  return s.BornKernelIndex >= 0 && s.BornKernelIndex < static_cast<int>(BornKernels.size());
}

const BornKernelEntry* EntryOf(int Station, const po& P) {
  const StationArray& st = P.Profile.Stations;
  if (Station < 0 || Station >= static_cast<int>(st.size()) || !HasKernel(st[Station])) return nullptr;
  return &BornKernels[st[Station].BornKernelIndex];
}

// Cumulative weight of depth z for a point of diffusion depth d: the integral
// of a triangular density that falls from the surface to zero at d.
double CumulativeWeight(double z, double d) {
  if (z > d) return 1.0;
  const double r = z / d;
  return r * (2.0 - r);
}

// The table bracket of a point: rows k and k+1 around ln(1/conductivity),
// held inside the table, so that points beyond it are extrapolated.
struct Bracket {
  int k = 0;
  double L = 0.0;  // ln of the point's resistivity
  double p = 0.0, q = 0.0;
};

Bracket BracketOf(const BornPoint& pt, const BornKernelEntry& entry) {
  Bracket b;
  b.L = -std::log(pt.Conductivity);
  const double pos = std::floor((b.L - BornLnRhoMin) / BornLnRhoStep);
  b.k = static_cast<int>(std::clamp(pos, 0.0, static_cast<double>(BornTableSize - 2)));
  b.p = entry[b.k][pt.Receiver][pt.Channel];
  b.q = entry[b.k + 1][pt.Receiver][pt.Channel];
  return b;
}

double Sign(double x) { return x < 0 ? -1.0 : 1.0; }

// Roughness of a model in free variables: each layer against its neighbours.
arofdoubleM Roughness(const arofdoubleM& m) {
  const size_t n = m.size();
  arofdoubleM u(n), rough(n, 0.0);
  for (size_t k = 0; k < n; ++k) u[k] = BoundedMapForward(BornMap, m[k]);
  for (size_t k = 0; k < n; ++k) {
    if (k > 0) rough[k] += u[k] - u[k - 1];
    if (k + 1 < n) rough[k] += u[k] - u[k + 1];
  }
  return rough;
}

double SumOfSquares(const arofdoubleM& v) {
  double s = 0.0;
  for (double x : v) s += x * x;
  return s;
}

bool StopWanted() { return StopRequested || CurrentProgress().StopPolled(); }

// The station's model becomes the Born layer grid with the given conductivities.
void SetStationToBornModel(StationData& s, const arofdoubleM& sigma) {
  const size_t n = sigma.size();
  for (size_t k = 0; k < n; ++k) {
    s.Params[0][k] = 1.0 / sigma[k];
    s.Params[1][k] = 0.0;
  }
  for (size_t k = 0; k + 1 < n; ++k) s.Thickness[k] = BornBoundaries[k + 1] - BornBoundaries[k];
  DepthsFromThicknesses(s);
}

}  // namespace

void BornSmoothDecays(po& P, int Station) { SmoothDecays(P, Station, 1, 0, false, false, 1.0); }

void InstallBornDecaySmoother(BornDecaySmoother Smoother) { installedSmoother = std::move(Smoother); }

void ResetBornModule(po& P) {
  BornBoundaries.clear();
  BornKernels.clear();
  ForgetKernelIndices(P.Profile.Stations);
  ForgetKernelIndices(P.Profile.AllStations);
  BuildRhoList();
  BornDepthCoefficient = 1.3;
}

void ClearBornKernels(po& P) {
  BornKernels.clear();
  ForgetKernelIndices(P.Profile.Stations);
  ForgetKernelIndices(P.Profile.AllStations);
}

bool SameBornSetup(const multireceiver& a, const multireceiver& b) {
  if (a.Mode != b.Mode || a.TxType != b.TxType || a.TxElevation != b.TxElevation ||
      a.RxElevation != b.RxElevation || a.Receivers.size() != b.Receivers.size() ||
      a.TxGeometry != b.TxGeometry)
    return false;
  for (size_t r = 0; r < a.Receivers.size(); ++r) {
    const ABCDMNOPrecords &x = a.Receivers[r], &y = b.Receivers[r];
    // The factor scales (and may turn) the whole response: a table of another
    // factor would predict the wrong signal.
    if (x.DfDt != y.DfDt || x.RxType != y.RxType || x.Factor != y.Factor ||
        x.Sweeps.size() != y.Sweeps.size() || x.RxGeometry != y.RxGeometry)
      return false;
    for (size_t w = 0; w < x.Sweeps.size(); ++w) {
      const timerecord &u = x.Sweeps[w], &v = y.Sweeps[w];
      if (u.PulseType != v.PulseType || u.Pulse != v.Pulse || u.RampFront != v.RampFront) return false;
    }
  }
  return true;
}

void FindSharedBornKernel(int Station, po& P) {
  StationArray& st = P.Profile.Stations;
  StationData& s = st[Station];
  if (HasKernel(s)) return;
  // An index left over from an earlier opening names no table of this one.
  s.BornKernelIndex = -1;
  if (!BornKernels.empty())
    for (int i = 0; i < Station; ++i)
      if (HasKernel(st[i]) && SameBornSetup(st[i].Setup, s.Setup)) {
        s.BornKernelIndex = st[i].BornKernelIndex;
        return;
      }
  BornKernels.emplace_back();
  s.BornKernelIndex = static_cast<int>(BornKernels.size()) - 1;
  BuildBornKernel(Station, s.BornKernelIndex, P);
}

void BuildBornKernel(int Station, int Entry, po& P) {
  if (BornRhoList.size() != BornTableSize) BuildRhoList();
  StationData& s = P.Profile.Stations[Station];
  const StationData saved = s;
  // The observed values only mark the channels to compute; the sign check of
  // a first computation must not judge the set-up by them.
  const bool keptSignCorrection = SignCorrection;
  SignCorrection = false;
  for (ararofdoubleM& comp : s.Data)
    for (arofdoubleM& row : comp) std::fill(row.begin(), row.end(), 1.0);
  for (int k = 0; k < ParamKindCount; ++k) {
    const double first = s.Params[k].empty() ? ParametersInitialValues[k] : s.Params[k][0];
    s.Params[k].assign(1, first);
  }
  s.Params[1][0] = 0.0;
  s.Thickness.clear();
  BornKernelEntry entry(BornTableSize);
  for (int k = 0; k < BornTableSize; ++k) {
    s.Params[0][0] = BornRhoList[k];
    StationForwardResponse(s, false, false, true, P);
    entry[k] = s.Calc[1];
    if (BornKernelProgress) BornKernelProgress(k + 1, BornTableSize);
  }
  SignCorrection = keptSignCorrection;
  // Everything but the set-up's prepared work data returns as it was.
  multireceiver setup = std::move(s.Setup);
  s = saved;
  s.Setup = std::move(setup);
  s.BornKernelIndex = Entry;
  BornKernels[Entry] = std::move(entry);
}

void PrepareBornPoints(int Station, po& P) {
  FindSharedBornKernel(Station, P);
  StationData& s = P.Profile.Stations[Station];
  const BornKernelEntry& entry = BornKernels[s.BornKernelIndex];
  ararofdoubleM kept;
  const bool smoothed = BornUseSmoothedData && installedSmoother;
  if (smoothed) {
    kept = s.Data[1];
    installedSmoother(P, Station);
  }
  BornPoints.clear();
  const arofdoubleM& times = P.Profile.Times;
  const ararofdoubleM& signal = s.Data[1];
  const ararofdoubleM& appRes = s.Data[0];
  for (size_t i = 0; i < signal.size(); ++i)
    for (size_t j = 0; j < signal[i].size(); ++j) {
      const double v = signal[i][j];
      if (v == MissingValue || j >= times.size()) continue;
      // A channel the table does not hold cannot be predicted, and a time
      // that is not positive has no diffusion depth.
      if (i >= entry[0].size() || j >= entry[0][i].size() || !(times[j] > 0.0)) continue;
      BornPoint pt;
      pt.Time = times[j];
      pt.Receiver = static_cast<int>(i);
      pt.Channel = static_cast<int>(j);
      pt.Observed = v;
      pt.Scale = v == 0.0 ? 1.0 : std::fabs(v) / 10.0;
      pt.ObservedT = SignedLog(v, pt.Scale);
      pt.Conductivity = 0.1;
      pt.AppRes = i < appRes.size() && j < appRes[i].size() ? appRes[i][j] : MissingValue;
      BornPoints.push_back(pt);
    }
  if (smoothed) s.Data[1] = std::move(kept);
}

double GoldenSectionMinimum(const std::function<double(double)>& f, double lo, double hi) {
  const double phi = (1.0 + std::sqrt(5.0)) / 2.0;
  while (std::fabs(hi - lo) > 1e-6) {
    const double x1 = hi - (hi - lo) / phi, x2 = lo + (hi - lo) / phi;
    if (f(x2) > f(x1))
      hi = x2;
    else
      lo = x1;
  }
  return (lo + hi) / 2.0;
}

void BuildBornStartModel() {
  double sum = 0.0;
  int count = 0;
  for (const BornPoint& pt : BornPoints)
    if (pt.AppRes != MissingValue && pt.AppRes != 0.0) {
      sum += 1.0 / pt.AppRes;
      ++count;
    }
  const double sigma0 = count > 0 ? sum / count : 0.1;
  const int N = BornLayerCount;
  BornModel.assign(N, sigma0);
  const double q = GoldenSectionMinimum(
      [N](double x) {
        double s = 0.0, term = 1.0;
        for (int k = 0; k < N; ++k, term *= x) s += term;
        return std::fabs(BornMinDepth * s - BornMaxDepth);
      },
      0.1, 10.0);
  BornBoundaries.assign(N + 1, 0.0);
  if (N >= 1) BornBoundaries[1] = BornMinDepth;
  for (int k = 1; k < N; ++k)
    BornBoundaries[k + 1] = q >= 1.0
                                ? BornBoundaries[k] + BornMinDepth * std::pow(q, k)
                                : std::exp(std::log(BornMinDepth) +
                                           (std::log(BornMaxDepth) - std::log(BornMinDepth)) * k / (N - 1));
  BornBoundaries[N] = kHalfSpaceTop;
}

double BornDiffusionDepth(double t, double sigma) {
  return std::sqrt(BornDepthCoefficient * t / (kMu0 * sigma));
}

double BornLayerWeight(const BornPoint& Point, int Layer) {
  return CumulativeWeight(BornBoundaries[Layer + 1], Point.Depth) -
         CumulativeWeight(BornBoundaries[Layer], Point.Depth);
}

void BornForward(int Station, const arofdoubleM& Model, const po& P) {
  const BornKernelEntry* entry = EntryOf(Station, P);
  const size_t N = Model.size();
  if (!entry || BornPoints.empty() || N == 0 || BornBoundaries.size() != N + 1) return;
  if (BornResetEstimates) {
    double mean = 0.0;
    for (double m : Model) mean += m;
    mean /= static_cast<double>(N);
    for (BornPoint& pt : BornPoints) pt.Conductivity = mean;
    BornResetEstimates = false;
  }
  const size_t R = BornPoints.size();
  arofdoubleM average(R);
  for (int pass = 0; pass < kFixedPointPasses; ++pass) {
    for (size_t i = 0; i < R; ++i) {
      BornPoint& pt = BornPoints[i];
      pt.Depth = BornDiffusionDepth(pt.Time, pt.Conductivity);
      double s = 0.0;
      for (size_t k = 0; k < N; ++k) s += BornLayerWeight(pt, static_cast<int>(k)) * Model[k];
      average[i] = s;
    }
    double change = 0.0;
    for (size_t i = 0; i < R; ++i) {
      const double next = 0.6 * BornPoints[i].Conductivity + 0.4 * average[i];
      change += (next - BornPoints[i].Conductivity) * (next - BornPoints[i].Conductivity);
      BornPoints[i].Conductivity = next;
    }
    // A single point has no spread to divide by; its change alone decides.
    if (std::sqrt(change / static_cast<double>(std::max<size_t>(R - 1, 1))) < 1e-10) break;
  }
  for (BornPoint& pt : BornPoints) {
    const Bracket b = BracketOf(pt, *entry);
    const double l0 = std::log(BornRhoList[b.k]), l1 = std::log(BornRhoList[b.k + 1]);
    double r;
    if (b.p * b.q > 0)
      r = Sign(b.p) *
          std::exp(LinearInterpolate(b.L, l0, l1, std::log(std::fabs(b.p)), std::log(std::fabs(b.q))));
    else
      r = LinearInterpolate(b.L, l0, l1, b.p, b.q);
    pt.Predicted = r;
    pt.PredictedT = SignedLog(r, pt.Scale);
  }
}

double SignedLogDerivative(double r, double s) { return 1.0 / ((std::fabs(r) / s + 1.0) * s * 2.3026); }

ararofdoubleM BornJacobian(int Station, const po& P) {
  const size_t N = BornModel.size(), R = BornPoints.size();
  ararofdoubleM J(N, arofdoubleM(R, 0.0));
  const BornKernelEntry* entry = EntryOf(Station, P);
  if (!entry) return J;
  arofdoubleM a(N);
  for (size_t k = 0; k < N; ++k) a[k] = BoundedMapDerivative(BornMap, BornModel[k]);
  for (size_t i = 0; i < R; ++i) {
    const BornPoint& pt = BornPoints[i];
    const double v = SignedLogDerivative(pt.Predicted, pt.Scale) * pt.Weight;
    const Bracket b = BracketOf(pt, *entry);
    const double rho = 1.0 / pt.Conductivity;
    const double dl = std::log(1.0 / BornRhoList[b.k + 1]) - std::log(1.0 / BornRhoList[b.k]);
    // d(prediction)/d(conductivity). In the log-log branch the prediction
    // keeps the sign of its table values, and so does its slope.
    const double g = b.p * b.q > 0
                         ? rho * pt.Predicted * (std::log(std::fabs(b.q)) - std::log(std::fabs(b.p))) / dl
                         : rho * (b.q - b.p) / dl;
    for (size_t k = 0; k < N; ++k) J[k][i] = BornLayerWeight(pt, static_cast<int>(k)) * g * a[k] * v;
  }
  return J;
}

bool SolveLDLT(ararofdoubleM& A, const arofdoubleM& b, arofdoubleM& x) {
  const size_t n = b.size();
  x.clear();
  // A = L D L^T in the lower triangle: A[i][j] (j < i) holds L, A[i][i] holds D.
  for (size_t j = 0; j < n; ++j) {
    double d = A[j][j];
    for (size_t k = 0; k < j; ++k) d -= A[j][k] * A[j][k] * A[k][k];
    if (!(d > 0.0) || !std::isfinite(d)) return false;
    A[j][j] = d;
    for (size_t i = j + 1; i < n; ++i) {
      double s = A[j][i];  // the upper triangle still holds the input
      for (size_t k = 0; k < j; ++k) s -= A[i][k] * A[j][k] * A[k][k];
      A[i][j] = s / d;
    }
  }
  arofdoubleM y(b);
  for (size_t i = 0; i < n; ++i)
    for (size_t k = 0; k < i; ++k) y[i] -= A[i][k] * y[k];
  for (size_t i = 0; i < n; ++i) y[i] /= A[i][i];
  for (size_t i = n; i-- > 0;)
    for (size_t k = i + 1; k < n; ++k) y[i] -= A[k][i] * y[k];
  x = std::move(y);
  return true;
}

void UpdateBornWeights() {
  double e1 = 0.0, e2 = 0.0;
  for (const BornPoint& pt : BornPoints) {
    const double e = std::fabs(pt.ObservedT - pt.PredictedT);
    e1 += e;
    e2 += std::sqrt(e);
  }
  for (BornPoint& pt : BornPoints) {
    const double e = std::fabs(pt.ObservedT - pt.PredictedT);
    if (e == 0.0) continue;
    const double b = (e1 / e2) / e;
    if (b < 1.0) pt.Weight = b;
  }
}

bool InvertBornStation(int Station, po& P) {
  const double S = std::pow(10.0, -3.0 + 0.4 * std::clamp(BornSmoothnessPosition, 0, 10));
  PrepareBornPoints(Station, P);
  BuildBornStartModel();
  BoundedMapSetup(BornMap, true, 1.0 / BornRhoMax, 1.0 / BornRhoMin, kBornMapShape);
  if (BornPoints.empty()) return false;
  const size_t N = BornModel.size(), R = BornPoints.size();
  double bestL = 1e30;
  arofdoubleM best = BornModel;
  BornResetEstimates = true;
  BornForward(Station, BornModel, P);
  for (BornPoint& pt : BornPoints) pt.Weight = 1.0;
  const double mLow = 1.1 / BornRhoMax, mHigh = 1.0 / (1.1 * BornRhoMin);

  for (int it = 0; it < kOuterIterations; ++it) {
    if (StopWanted()) break;
    const ararofdoubleM J = BornJacobian(Station, P);
    // The residuals count fully only after the first iterations have found
    // the broad level of the model.
    const double kappa = std::min(1.0, 0.3 + 0.07 * it);
    arofdoubleM e(R);
    for (size_t i = 0; i < R; ++i) {
      const BornPoint& pt = BornPoints[i];
      e[i] = (pt.ObservedT - pt.PredictedT) * pt.Weight * kappa;
    }
    ararofdoubleM A(N, arofdoubleM(N, 0.0));
    arofdoubleM g(N, 0.0);
    for (size_t k = 0; k < N; ++k) {
      for (size_t l = 0; l <= k; ++l) {
        double s = 0.0;
        for (size_t i = 0; i < R; ++i) s += J[k][i] * J[l][i];
        A[k][l] = A[l][k] = s;
      }
      for (size_t i = 0; i < R; ++i) g[k] += J[k][i] * e[i];
    }
    const arofdoubleM M0 = BornModel;
    double lo = 0.0, hi = 0.0;
    bool anyPositive = false;
    for (size_t k = 0; k < N; ++k)
      if (A[k][k] > 0.0) {
        lo = anyPositive ? std::min(lo, A[k][k]) : A[k][k];
        hi = anyPositive ? std::max(hi, A[k][k]) : A[k][k];
        anyPositive = true;
      }
    // Without sensitivity the damping range is undefined: keep the model.
    if (!anyPositive) break;
    lo = std::max(lo, 1e-6 * hi);
    hi = 2.0 * hi;
    const arofdoubleM rough0 = Roughness(M0);
    arofdoubleM u0(N);
    for (size_t k = 0; k < N; ++k) u0[k] = BoundedMapForward(BornMap, M0[k]);

    double bestK = 1e30, bestLambda = lo;
    for (int j = 0; j <= kDampingTrials; ++j) {
      const double lambda =
          j < kDampingTrials ? std::exp(std::log(lo) + (std::log(hi) - std::log(lo)) * j / 9.0) : bestLambda;
      ararofdoubleM A1 = A;
      arofdoubleM rhs = g;
      for (size_t k = 0; k < N; ++k) {
        A1[k][k] += lambda * ((k > 0) + (k + 1 < N));
        if (k > 0) {
          A1[k][k - 1] -= lambda;
          A1[k - 1][k] -= lambda;
        }
        if (BornControlledFlatness) rhs[k] -= lambda * rough0[k];
      }
      arofdoubleM delta;
      // A system that cannot be solved makes no step.
      if (!SolveLDLT(A1, rhs, delta)) delta.assign(N, 0.0);
      for (size_t k = 0; k < N; ++k)
        BornModel[k] = std::clamp(BoundedMapInverse(BornMap, u0[k] + delta[k]), mLow, mHigh);
      BornForward(Station, BornModel, P);
      double K = 0.0, L = 0.0;
      for (const BornPoint& pt : BornPoints) {
        const double r = pt.Weight * (pt.ObservedT - pt.PredictedT);
        K += r * kappa * r * kappa;
        L += r * r;
      }
      if (BornControlledFlatness) {
        const double penalty = SumOfSquares(Roughness(BornModel)) * std::sqrt(lambda) * S;
        K += penalty;
        L += penalty;
      }
      if (K < bestK) {
        bestK = K;
        bestLambda = lambda;
      }
      if (L < bestL) {
        bestL = L;
        best = BornModel;
      }
    }
    UpdateBornWeights();
  }
  BornModel = best;
  BornForward(Station, BornModel, P);
  return true;
}

void OptimizeDepthCoefficient(int Station, double cFrom, double cTo, std::mt19937_64& Rng, po& P) {
  StationArray& st = P.Profile.Stations;
  if (Station < 0 || Station >= static_cast<int>(st.size())) return;
  const StationData saved = st[Station];
  PrepareBornPoints(Station, P);
  const int kernelIndex = st[Station].BornKernelIndex;
  BuildBornStartModel();
  const int N = BornLayerCount;
  if (!BornPoints.empty()) {
    StationData& s = st[Station];
    SetLayerCount(s, N);
    // The synthetic curves must keep the sign of the tables they are compared with.
    const bool keptSignCorrection = SignCorrection;
    SignCorrection = false;
    std::uniform_int_distribution<int> draw(0, 999);
    std::vector<arofdoubleM> models(kSyntheticModels);
    std::vector<ararofdoubleM> synthetic(kSyntheticModels);
    for (int m = 0; m < kSyntheticModels; ++m) {
      arofdoubleM sigma(N);
      for (double& x : sigma)
        x = std::exp(std::log(0.001) + (std::log(1.0) - std::log(0.001)) * draw(Rng) / 1000.0);
      sigma = SmoothThreePoint(SmoothThreePoint(sigma, 1), 1);
      SetStationToBornModel(s, sigma);
      StationForwardResponse(s, false, false, false, P);
      models[m] = sigma;
      synthetic[m] = s.Calc[1];
    }
    SignCorrection = keptSignCorrection;
    double bestMisfit = 0.0, bestC = BornDepthCoefficient;
    bool any = false;
    for (int i = 0; i <= kCoefficientSteps && !StopWanted(); ++i) {
      BornDepthCoefficient = cFrom + (cTo - cFrom) * i / kCoefficientSteps;
      double misfit = 0.0;
      for (int m = 0; m < kSyntheticModels; ++m) {
        BornModel = models[m];
        BornResetEstimates = true;
        BornForward(Station, BornModel, P);
        for (const BornPoint& pt : BornPoints) {
          const ararofdoubleM& syn = synthetic[m];
          if (static_cast<size_t>(pt.Receiver) >= syn.size() ||
              static_cast<size_t>(pt.Channel) >= syn[pt.Receiver].size())
            continue;
          const double d = syn[pt.Receiver][pt.Channel], r = pt.Predicted;
          if (d == MissingValue) continue;
          // Relative difference against the larger magnitude of the two.
          double term = std::fabs(r - d) / (std::max(std::fabs(d), std::fabs(r)) + 1e-19);
          if (r * d < 0) term /= 2.0;
          misfit += term;
        }
      }
      if (!any || misfit < bestMisfit) {
        bestMisfit = misfit;
        bestC = BornDepthCoefficient;
        any = true;
      }
    }
    BornDepthCoefficient = bestC;
  }
  st[Station] = saved;
  st[Station].BornKernelIndex = kernelIndex;
  BornBoundaries.clear();
}

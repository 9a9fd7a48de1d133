#include <libalglib/linalg.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/globals.h"
#include "core/settings.h"
#include "inversion/station_inversion.h"

// The step control of the station run: a trust-region Levenberg-Marquardt
// method with Moré's scaling and step acceptance ("The Levenberg-Marquardt
// algorithm: implementation and theory", 1978; the method of MINPACK's
// lmder). Each iteration linearises the objective once (the analytic
// Jacobian); a step d solves (A + mu D^2) d = s, where A and s are the
// normal equations of the data and the smoothing term, D the scale of each
// free variable (the largest column norm of its weighted sensitivities seen
// so far) and mu the smallest damping that keeps |D d| within the trust
// radius. A step is taken when the objective falls by at least a
// ten-thousandth of what the linear model predicts; the radius grows after
// steps the model predicted well and shrinks after poor ones. Unlike a fixed
// grid of dampings, the radius carries what one iteration learnt about the
// reach of the linearisation into the next, and the run cannot stall on a
// damping rule that suits one sounding only.

bool TrustRegionSteps = true;
bool TrustRegionFirstGrid = true;
bool TrustRegionWalk = true;
bool GeodesicAcceleration = true;

namespace {

// The share of its predicted fall a step must make for the walk to follow
// its linearisation further: the middle of Moré's band between a poor
// (0.25) and a good (0.75) prediction (each further step of the walk must be
// predicted well, 0.75). On the 48 runs of the station table
// (and its 12 synthetic ones) 0.25, 0.5 and 0.75 end alike (39 of 48 within
// 1.25 times the converged reference); on sounding P08 without IP from the
// import's start, whose path the linearisation predicts only about half
// right, 0.5 reaches the plain fit within 1 % in 20 iterations where 0.25
// and 0.75 end 1.2 % above it.
constexpr double kWalkQuality = 0.5;

// The damped system on the scaled variables D d, with the held variables
// taken out: B = D^-1 A D^-1 = V diag(lambda) V^T and z = V^T D^-1 s.
struct ScaledSystem {
  arofdoubleM Lambda, Z;
  ararofdoubleM V;  // [row][eigenvector]
  double Cut = 0;   // eigenvalues at or below it carry no undamped step
};

bool Decompose(const ararofdoubleM& A, const arofdoubleM& s, const arofdoubleM& D, const std::vector<bool>& Held,
               ScaledSystem& S) {
  const int n = static_cast<int>(s.size());
  alglib::real_2d_array b, z;
  alglib::real_1d_array w;
  b.setlength(n, n);
  arofdoubleM rhs(n, 0.0);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      double v = Held[i] || Held[j] ? (i == j ? 1.0 : 0.0) : 0.5 * (A[i][j] + A[j][i]) / (D[i] * D[j]);
      b[i][j] = std::isfinite(v) ? v : 0.0;
    }
    rhs[i] = Held[i] || !std::isfinite(s[i]) ? 0.0 : s[i] / D[i];
  }
  if (!alglib::smatrixevd(b, n, 1, true, w, z)) return false;
  S.Lambda.assign(n, 0.0);
  S.Z.assign(n, 0.0);
  S.V.assign(n, arofdoubleM(n, 0.0));
  double top = 0;
  for (int k = 0; k < n; ++k) {
    S.Lambda[k] = std::max(w[k], 0.0);
    top = std::max(top, S.Lambda[k]);
    for (int i = 0; i < n; ++i) {
      S.V[i][k] = z[i][k];
      S.Z[k] += z[i][k] * rhs[i];
    }
  }
  // The truncation of the undamped solve, as for the pseudo-inverse of the
  // damping grid: directions the data do not see get no step of their own.
  S.Cut = 1e-12 * top;
  return true;
}

double ScaledLength(const ScaledSystem& S, double Mu) {
  double sum = 0;
  for (size_t k = 0; k < S.Z.size(); ++k) {
    const double den = S.Lambda[k] + Mu;
    if (Mu == 0.0 && S.Lambda[k] <= S.Cut) continue;
    if (!(den > 0)) continue;
    const double t = S.Z[k] / den;
    sum += t * t;
  }
  return std::sqrt(sum);
}

// The solution of the damped system from its right-hand side in the
// eigenvectors' coordinates z: D^-1 V (Lambda + Mu)^-1 z. Without damping,
// directions at or below the truncation get no step.
void FromEigenCoordinates(const ScaledSystem& S, double Mu, const arofdoubleM& D, const arofdoubleM& z,
                          arofdoubleM& d) {
  const size_t n = z.size();
  d.assign(n, 0.0);
  for (size_t k = 0; k < n; ++k) {
    const double den = S.Lambda[k] + Mu;
    if ((Mu == 0.0 && S.Lambda[k] <= S.Cut) || !(den > 0)) continue;
    const double t = z[k] / den;
    for (size_t i = 0; i < n; ++i) d[i] += S.V[i][k] * t;
  }
  for (size_t i = 0; i < n; ++i) d[i] /= D[i];
}

// The step of the damping Mu: (A + Mu D^2) d = s.
void ScaledStep(const ScaledSystem& S, double Mu, const arofdoubleM& D, arofdoubleM& d) {
  FromEigenCoordinates(S, Mu, D, S.Z, d);
}

// The solution of (A + Mu D^2) a = r on the decomposed system (held
// variables get 0).
void ScaledSolve(const ScaledSystem& S, double Mu, const arofdoubleM& D, const std::vector<bool>& Held,
                 const arofdoubleM& r, arofdoubleM& a) {
  const size_t n = S.Z.size();
  arofdoubleM z(n, 0.0);
  for (size_t k = 0; k < n; ++k)
    for (size_t i = 0; i < n; ++i)
      if (!Held[i] && std::isfinite(r[i])) z[k] += S.V[i][k] * r[i] / D[i];
  FromEigenCoordinates(S, Mu, D, z, a);
  for (size_t i = 0; i < n; ++i)
    if (Held[i]) a[i] = 0.0;
}

// The damping whose step has the scaled length Radius, within a tenth
// (Moré's acceptance of the Levenberg-Marquardt parameter); 0 when the
// undamped step is no longer.
double DampingForRadius(const ScaledSystem& S, double Radius) {
  if (ScaledLength(S, 0.0) <= 1.1 * Radius) return 0.0;
  double zn = 0;
  for (double v : S.Z) zn += v * v;
  zn = std::sqrt(zn);
  // |D d(mu)| <= |z| / mu, so hi brings the step within the radius.
  double hi = zn / Radius, lo = 1e-14 * hi;
  if (ScaledLength(S, lo) <= Radius) return lo;
  for (int it = 0; it < 200; ++it) {
    const double mid = std::sqrt(lo * hi);
    const double len = ScaledLength(S, mid);
    if (std::fabs(len - Radius) <= 0.1 * Radius) return mid;
    (len > Radius ? lo : hi) = mid;
    if (hi / lo < 1 + 1e-12) break;
  }
  return hi;
}

// Solves (A + Mu D^2) d = s for the step d. A value at its limit whose step
// points out of the permitted range is held there (Held) and the step solved
// again for the others: clamping it after the solve would keep the share of
// the fit the solve gave it. A value that has reached the flat end of its
// bounded map counts as at its limit too (FlatEnd: the side of that limit):
// a step along that end spends the radius on a move the model barely makes.
// Radius >= 0: Mu is the damping whose step has that scaled length (0 for
// Radius 0); a negative Radius takes Mu as given. False (and d = 0) when the
// system cannot be decomposed; S is the decomposition of the last solve.
bool SolveHoldingLimits(const ararofdoubleM& A, const arofdoubleM& s, const arofdoubleM& D,
                        const std::vector<InversionParameter>& Params, double Radius, double& Mu, arofdoubleM& d,
                        std::vector<bool>& Held, std::vector<int>& FlatEnd, ScaledSystem& S) {
  const size_t M = Params.size();
  Held.assign(M, false);
  FlatEnd.assign(M, 0);
  const bool fixedDamping = Radius < 0;
  if (!fixedDamping) Mu = 0;
  for (size_t pass = 0; pass <= M; ++pass) {
    if (!Decompose(A, s, D, Held, S)) {
      d.assign(M, 0.0);
      return false;
    }
    if (!fixedDamping) Mu = Radius > 0 ? DampingForRadius(S, Radius) : 0.0;
    ScaledStep(S, Mu, D, d);
    bool more = false;
    for (size_t j = 0; j < M; ++j) {
      if (Held[j]) continue;
      const int side = LimitSide(Params[j]);
      if (OutwardAtLimit(Params[j], d[j]) != 0) {
        Held[j] = more = true;
      } else if (d[j] != 0 && side * d[j] > 0) {
        Held[j] = more = true;
        FlatEnd[j] = side;
      }
    }
    if (!more) break;
  }
  return true;
}

// Geodesic acceleration (Transtrum and Sethna, "Improvements to the
// Levenberg-Marquardt algorithm for nonlinear least-squares minimization",
// 2012): the step v of the damped system is a velocity along the curve the
// responses follow; their second derivative along it, c'' (from one forward
// computation at a tenth of the step), gives the acceleration a that solves
// the same damped system for -J^T W c''. The step taken is v + a/2. Models
// with many loosely determined values (layered earths with Cole-Cole terms)
// have narrow curved valleys that a first-order step crosses instead of
// following; the correction lets one linearisation follow the curve further.
// The acceleration is used only while it stays small against the velocity
// (2 |D a| <= 0.75 |D v|, the authors' bound), where the second-order
// expansion can be trusted; otherwise the plain step is tried.
void AddGeodesicAcceleration(StationInversion& v, const ScaledSystem& S, double Mu, const std::vector<bool>& Held) {
  const size_t M = v.Params.size(), N = v.Data.size();
  if (v.J.size() != M || v.StartCalculated.size() != N) return;
  double velocity = 0;
  for (size_t j = 0; j < M; ++j) velocity += (v.TrustScale[j] * v.d[j]) * (v.TrustScale[j] * v.d[j]);
  velocity = std::sqrt(velocity);
  if (!(velocity > 0)) return;
  constexpr double h = 0.1;
  v.TrialObjective(h);
  arofdoubleM rhs(M, 0.0);
  for (size_t k = 0; k < N; ++k) {
    const InversionDatum& dt = v.Data[k];
    double jd = 0;
    for (size_t j = 0; j < M; ++j) jd += v.J[j][k] * v.d[j];
    const double c2 = 2.0 / h * ((dt.Calculated - v.StartCalculated[k]) / h - jd);
    if (!std::isfinite(c2)) continue;
    const double w2 = dt.Weight * dt.Weight;
    for (size_t j = 0; j < M; ++j) rhs[j] -= w2 * v.J[j][k] * c2;
  }
  arofdoubleM a;
  ScaledSolve(S, Mu, v.TrustScale, Held, rhs, a);
  double acceleration = 0;
  for (size_t j = 0; j < M; ++j) acceleration += (v.TrustScale[j] * a[j]) * (v.TrustScale[j] * a[j]);
  acceleration = std::sqrt(acceleration);
  v.ResetToIterationStart();
  if (!(2 * acceleration <= 0.75 * velocity)) return;
  for (size_t j = 0; j < M; ++j) v.d[j] += 0.5 * a[j];
}

}  // namespace

double StationInversion::RegularisationWeight() const {
  const size_t M = Params.size(), N = Data.size();
  if (!(InversionStyle == 1 || InversionStyle == 2) || M == 0 || Alpha0 == 0) return 0.0;
  // ObjectiveValue adds Alpha0 R / M / 2 to a data term divided by N - 1;
  // in the normal equations (the data term times N - 1, halved) the
  // smoothing term carries this weight.
  return Alpha0 * (N > 1 ? N - 1.0 : 1.0) / (2.0 * static_cast<double>(M));
}

void StationInversion::TrustSystem(ararofdoubleM& A, arofdoubleM& s) const {
  const size_t M = Params.size();
  const double beta = RegularisationWeight();
  A = H;
  s = g;
  if (beta == 0) return;
  for (size_t j = 0; j < M && j < W.size(); ++j) {
    for (size_t k = 0; k < M && k < W[j].size(); ++k) A[j][k] += beta * 0.5 * (W[j][k] + W[k][j]);
    if (j < SmoothGrad.size()) s[j] -= beta * SmoothGrad[j];
  }
}

double StationInversion::SolveTrustStep(const ararofdoubleM& A, const arofdoubleM& s, double Radius, double& Mu,
                                       StepShaping Shaping) {
  const size_t M = Params.size();
  ResetToIterationStart();
  std::vector<bool> held;
  std::vector<int> flatEnd;
  ScaledSystem S;
  const bool solved = SolveHoldingLimits(A, s, TrustScale, Params, Radius, Mu, d, held, flatEnd, S);
  if (Shaping == StepShaping::Accelerated && GeodesicAcceleration && solved)
    AddGeodesicAcceleration(*this, S, Mu, held);
  if (Shaping == StepShaping::WithinReach) ShortenTowardsLimits(held);
  // A value held at the flat end of its map is put on its limit, where the
  // data push it and where the status bar says it is; the map's inverse
  // reaches beyond the bound, and the clamp of the trial lands on it.
  for (size_t j = 0; j < M; ++j)
    if (flatEnd[j] != 0 && j < xs.size()) {
      const InversionParameter& e = Params[j];
      const double bound = BoundedMapForward(e.Map, flatEnd[j] > 0 ? e.Max : e.Min);
      d[j] = bound - xs[j] + flatEnd[j] * 1e-6 * (1.0 + std::fabs(bound));
    }
  return TrialStep();
}

arofdoubleM StationInversion::UndampedStep(const ararofdoubleM& A, const arofdoubleM& s) const {
  const size_t M = Params.size();
  arofdoubleM scale(M, 1.0), step;
  for (size_t j = 0; j < M; ++j)
    if (A[j][j] > 0 && std::isfinite(A[j][j])) scale[j] = std::sqrt(A[j][j]);
  std::vector<bool> held;
  std::vector<int> flatEnd;
  ScaledSystem S;
  double mu = 0;
  SolveHoldingLimits(A, s, scale, Params, -1.0, mu, step, held, flatEnd, S);
  return step;
}

double StationInversion::SolveScaledDamping(const ararofdoubleM& A, const arofdoubleM& s, double Mu,
                                           StepShaping Shaping) {
  return SolveTrustStep(A, s, -1.0, Mu, Shaping);
}

void StationInversion::ResetToIterationStart() {
  x = xs;
  SetFreeVector(x);
  MatchBoundaries();
}

double StationInversion::TrialStep() {
  for (size_t j = 0; j < d.size() && j < Params.size(); ++j)
    if (OutwardAtLimit(Params[j], d[j]) != 0) d[j] = 0.0;
  return TrialObjective(1.0);
}

double StationInversion::PredictedFall(const ararofdoubleM& A, const arofdoubleM& s, const arofdoubleM& step) const {
  // The fall of the objective the linear model promises for the step:
  // (2 s.d - d.A.d) / (N - 1), the data term's normalisation.
  const size_t M = step.size(), N = Data.size();
  double lin = 0, quad = 0;
  for (size_t j = 0; j < M; ++j) {
    lin += s[j] * step[j];
    double row = 0;
    for (size_t k = 0; k < M; ++k) row += A[j][k] * step[k];
    quad += step[j] * row;
  }
  return (2 * lin - quad) / (N > 1 ? N - 1.0 : 1.0);
}

double StationInversion::TrustRegionIteration() {
  Improved = false;
  const double before = StartObjective();
  SearchStartObjective = before;
  LastPredictedShare = 0;
  const Snapshot start = Keep();
  const size_t M = Params.size();
  // The responses of the start (the geodesic acceleration's second
  // difference); an averaged linearisation has no such start.
  StartCalculated.clear();
  if (!(LinearizationActive && Iteration <= LinearizationIterations))
    for (const auto& dt : Data) StartCalculated.push_back(dt.Calculated);
  ararofdoubleM A;
  arofdoubleM s;
  TrustSystem(A, s);
  // Moré's scale: the largest weighted column norm of each variable so far
  // (1 for a variable the data have never seen), so that the radius weighs
  // each variable by what the data can tell of it.
  if (TrustScale.size() != M) TrustScale.assign(M, 0.0);
  for (size_t j = 0; j < M; ++j) TrustScale[j] = std::max(TrustScale[j], std::sqrt(std::max(A[j][j], 0.0)));
  // A variable the data barely see (a value at the flat end of its map, a
  // time constant without chargeability) would get a scale near 0 and with
  // it a step that throws it across its whole range. Its scale is held at
  // no less than a hundredth of the largest (the floor on the damped
  // diagonal that maintained least-squares codes keep for the same reason).
  double largest = 0;
  for (double v : TrustScale)
    if (std::isfinite(v)) largest = std::max(largest, v);
  const double floorScale = 1e-2;
  for (double& v : TrustScale)
    if (!(v > 0) || !std::isfinite(v)) v = largest > 0 ? floorScale * largest : 1.0;
    else v = std::max(v, floorScale * largest);

  auto scaledLength = [&](const arofdoubleM& step) {
    double sum = 0;
    for (size_t j = 0; j < step.size(); ++j) sum += (TrustScale[j] * step[j]) * (TrustScale[j] * step[j]);
    return std::sqrt(sum);
  };
  auto takenStep = [&]() {
    arofdoubleM step(M);
    // TrialObjective moves a static shift by a tenth of its entry of d (its
    // column of the Jacobian is scaled alike): the step is taken back to d.
    for (size_t j = 0; j < M; ++j) step[j] = (x[j] - xs[j]) * (Params[j].Kind == 6 ? 10.0 : 1.0);
    return step;
  };
  double result = before;
  // On the same 24 runs the grid's first radius ended at a geometric mean of
  // 5.7e-5, MINPACK's start (a hundred times the scaled model) at 1.4e-4.
  if (!(TrustRadius > 0)) {
    if (TrustRegionFirstGrid) {
      // The first radius comes from the damping grid of the first iteration:
      // dampings evenly in the logarithm over the span of the scaled normal
      // matrix (1e-6 to 2 times its largest eigenvalue, the span the grid
      // has on the unscaled diagonal), each tried with a forward
      // computation; the best one's step sets the radius.
      double top = 0;
      for (size_t j = 0; j < M; ++j) top = std::max(top, A[j][j] / (TrustScale[j] * TrustScale[j]));
      if (!(top > 0)) top = 1;
      const int count = 12;
      const double lo = std::log(1e-6 * top), hi = std::log(2 * top);
      Snapshot best;
      double bestPhi = before, bestMu = 0, bestLength = 0, bestPred = 0;
      for (int i = count - 1; i >= 0; --i) {
        if (Stop()) return before;
        const double mu = std::exp(lo + (hi - lo) * i / (count - 1));
        // As the damping grid's own first steps, a trial goes at most
        // FirstStepReach of the way to the limit it heads for: the least
        // damped trials of the first linearisation otherwise throw values
        // the data barely see (an exponent, a chargeability) to a limit, and
        // the run stays in the corner it lands in. On the station table (48
        // measured runs, 12 synthetic) a reach of 0.5, 0.65, 0.8, 0.9 and 1
        // leaves 44, 44, 45, 45 and 45 of the 48 at the converged fit (37
        // to 39 with the objective within 1.25 times the reference) and all
        // 12 synthetic ones; without the shortening 43, and the exponent of
        // a sign-reversing sounding with positive late gates ends on its
        // limit.
        const double phi = SolveScaledDamping(A, s, mu, StepShaping::WithinReach);
        if (Stop()) return before;
        if (phi < bestPhi) {
          bestPhi = phi;
          bestMu = mu;
          best = Keep();
          const arofdoubleM step = takenStep();
          bestLength = scaledLength(step);
          bestPred = PredictedFall(A, s, step);
        }
      }
      if (!best.Params.empty()) {
        Restore(best);
        Improved = true;
        result = bestPhi;
        LevenbergParameter = bestMu;
        TrustRadius = std::max(bestLength, 1e-12);
        LastPredictedShare = before > 0 ? bestPred / before : 0;
        return result;
      }
      Restore(start);
      // No damping of the grid lowered the objective: the trust region
      // starts from half the shortest step it tried (its strongest damping).
      double mu = std::exp(hi);
      SolveScaledDamping(A, s, mu);
      TrustRadius = 0.5 * scaledLength(takenStep());
      Restore(start);
    } else {
      // MINPACK's start: a hundred times the scaled length of the model.
      TrustRadius = 100 * scaledLength(xs);
      if (!(TrustRadius > 0)) TrustRadius = 100;
    }
  }
  const double xNorm = scaledLength(xs);
  // A rejected step shrinks the radius at least by half: ten rejections
  // in a row leave a thousandth of it, a step the linearisation should
  // predict well; beyond that the iteration gives up.
  for (int trial = 0; trial < 10 && !Stop(); ++trial) {
    double mu = 0;
    const double phi = SolveTrustStep(A, s, TrustRadius, mu, StepShaping::Accelerated);
    if (Stop()) break;
    const arofdoubleM step = takenStep();
    const double length = scaledLength(step);
    const double pred = PredictedFall(A, s, step);
    const double actual = before - phi;
    const double rho = pred > 0 ? actual / pred : (actual > 0 ? 1.0 : -1.0);
    if (rho < 0.25) {
      // Moré's shrink: the minimiser of the quadratic through the
      // objective at both ends and its slope at the start, held within a
      // tenth and a half.
      double temp = 0.5;
      if (actual < 0) {
        double slope = 0;
        for (size_t j = 0; j < M; ++j) slope -= 2 * s[j] * step[j];
        slope /= Data.size() > 1 ? Data.size() - 1.0 : 1.0;
        if (slope < 0) temp = slope / (2 * (slope - actual));
      }
      temp = std::clamp(temp, 0.1, 0.5);
      TrustRadius = temp * std::min(TrustRadius, 10 * length);
    } else if (mu == 0 || rho >= 0.75) {
      TrustRadius = std::max(TrustRadius, 2 * length);
    }
    if (rho >= 1e-4 && phi < before) {
      Improved = true;
      result = phi;
      LevenbergParameter = mu;
      LastPredictedShare = before > 0 ? pred / before : 0;
      // A step the linear model predicted well that the radius cut short:
      // the same linearisation is followed further, doubling the radius
      // while the objective keeps falling (each trial one forward
      // computation, against a Jacobian for a new iteration).
      // Over 24 runs of the graphite survey (P03, P07, P08, L15, L01, P01;
      // both windows; two starts; Cole-Cole values free) the walk lowered the
      // geometric mean of the final objective from 8.1e-5 to 5.7e-5 (lower in
      // 20 of the 24) for 169 forward computations a run instead of 117.
      if (TrustRegionWalk && rho >= kWalkQuality && mu > 0) {
        Snapshot best = Keep();
        double radius = TrustRadius;
        for (int more = 0; more < 4 && !Stop(); ++more) {
          double muMore = 0;
          const double phiMore = SolveTrustStep(A, s, radius, muMore);
          if (Stop() || !(phiMore < result)) break;
          const arofdoubleM stepMore = takenStep();
          const double predMore = PredictedFall(A, s, stepMore);
          best = Keep();
          result = phiMore;
          LevenbergParameter = muMore;
          LastPredictedShare = before > 0 ? predMore / before : 0;
          TrustRadius = std::max(TrustRadius, 2 * scaledLength(stepMore));
          if (muMore == 0 || !(predMore > 0 && (before - phiMore) / predMore >= 0.75)) break;
          radius = TrustRadius;
        }
        Restore(best);
      }
      break;
    }
    Restore(start);
    if (!(TrustRadius > 1e-10 * std::max(xNorm, 1.0))) break;
  }
  if (!Improved) {
    Restore(start);
    result = before;
  }
  return result;
}

#include "inversion/bounded_least_squares.h"

#include <libalglib/linalg.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using Vec = std::vector<double>;
using Mat = std::vector<std::vector<double>>;

constexpr double kEpsilon = std::numeric_limits<double>::epsilon();
constexpr double kRankTolerance = 1e-10;
// The least scale of a variable, relative to the largest: MINPACK scales
// each variable by the largest norm its column has had (1 for a column that
// has been exactly zero); a column of rounding noise would get a scale near
// 0, and with it a step that spans the variable's whole range for any trust
// radius. Maintained codes floor the scaled diagonal for the same reason
// (Ceres: min_diagonal).
constexpr double kLeastScale = 1e-3;

double Norm(const Vec& v) {
  double s = 0;
  for (double a : v) s += a * a;
  return std::sqrt(s);
}

bool AllFinite(const Vec& v) {
  return std::all_of(v.begin(), v.end(), [](double a) { return std::isfinite(a); });
}

// The scaled Jacobian of the free variables, J D^-1 = U diag(s) V^T, with
// c = U^T f: every Levenberg-Marquardt step of the iteration follows from it
// without another factorisation. (MINPACK factors J by QR with pivoting; the
// singular values give the same steps and make the radius equation a sum of
// known terms.)
struct ScaledJacobian {
  std::vector<int> Free;  // the variables the iteration moves
  Vec S, C;               // singular values, U^T f
  Mat V;                  // [free variable][singular vector]
  double Cut = 0;         // singular values at or below it carry no Gauss-Newton step
};

bool Factor(const Mat& J, const Vec& f, const Vec& D, const std::vector<int>& Free, ScaledJacobian& F) {
  const int m = static_cast<int>(f.size()), n = static_cast<int>(Free.size());
  F.Free = Free;
  F.S.clear();
  F.C.clear();
  F.V.assign(n, Vec());
  if (n == 0) return true;
  alglib::real_2d_array a, u, vt;
  alglib::real_1d_array w;
  a.setlength(m, n);
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < n; ++j) a[i][j] = J[i][Free[j]] / D[Free[j]];
  if (!alglib::rmatrixsvd(a, m, n, 1, 1, 2, w, u, vt)) return false;
  const int k = std::min(m, n);
  F.S.assign(k, 0.0);
  F.C.assign(k, 0.0);
  for (int j = 0; j < n; ++j) F.V[j].assign(k, 0.0);
  for (int r = 0; r < k; ++r) {
    F.S[r] = w[r];
    double c = 0;
    for (int i = 0; i < m; ++i) c += u[i][r] * f[i];
    F.C[r] = c;
    for (int j = 0; j < n; ++j) F.V[j][r] = vt[r][j];
  }
  // The numerical rank. A column whose sensitivities are rounding noise
  // (a thickness of a half-space, a time constant without chargeability)
  // must not count: a Gauss-Newton step would throw that variable across
  // its range on noise. Residuals from a forward computation carry about
  // ten significant digits.
  F.Cut = (k > 0 ? F.S[0] : 0.0) * kRankTolerance;
  return true;
}

// The i-th coordinate (on the singular vectors) of the scaled step D p of the
// parameter Par, negated: the step is -sum t_i v_i.
double Coordinate(const ScaledJacobian& F, size_t i, double Par) {
  const double s = F.S[i];
  if (Par == 0.0) return s > F.Cut ? F.C[i] / s : 0.0;
  return s * F.C[i] / (s * s + Par);
}

double ScaledLength(const ScaledJacobian& F, double Par) {
  double sum = 0;
  for (size_t i = 0; i < F.S.size(); ++i) {
    const double t = Coordinate(F, i, Par);
    sum += t * t;
  }
  return std::sqrt(sum);
}

// The step p of the parameter Par on all variables (0 on the held ones).
Vec Step(const ScaledJacobian& F, double Par, const Vec& D, size_t n) {
  Vec p(n, 0.0);
  for (size_t i = 0; i < F.S.size(); ++i) {
    const double t = Coordinate(F, i, Par);
    if (t == 0.0) continue;
    for (size_t j = 0; j < F.Free.size(); ++j) p[F.Free[j]] -= t * F.V[j][i];
  }
  for (size_t j = 0; j < n; ++j) p[j] /= D[j];
  return p;
}

// MINPACK's lmpar: Par = 0 when the Gauss-Newton step is within a tenth
// beyond the radius Delta, else the Par whose step's scaled length is within
// a tenth of Delta, found by the safeguarded Newton iteration on 1/|D p|
// (Hebden; Moré's bounds parl <= Par <= paru). Par is the previous value on
// entry (MINPACK's warm start).
double LevenbergParameter(const ScaledJacobian& F, double Delta, double Par) {
  const double q0 = ScaledLength(F, 0.0);
  if (q0 - Delta <= 0.1 * Delta) return 0.0;
  // Lower bound: the Newton step from 0 where the scaled Jacobian has full
  // rank; upper: |(J D^-1)^T f| / Delta.
  double parl = 0.0;
  bool fullRank = !F.S.empty() && F.S.back() > F.Cut && F.S.size() == F.Free.size();
  if (fullRank) {
    double sum = 0;
    for (size_t i = 0; i < F.S.size(); ++i) {
      const double t = F.C[i] / F.S[i];
      sum += t * t / (F.S[i] * F.S[i]);
    }
    if (sum > 0) parl = (q0 - Delta) * q0 / (Delta * sum);
  }
  double gnorm = 0;
  for (size_t i = 0; i < F.S.size(); ++i) gnorm += F.S[i] * F.C[i] * F.S[i] * F.C[i];
  gnorm = std::sqrt(gnorm);
  double paru = gnorm / Delta;
  if (paru == 0) paru = std::numeric_limits<double>::min() / std::min(Delta, 0.1);
  Par = std::clamp(Par, parl, paru);
  if (Par == 0) Par = gnorm / std::max(q0, 1e-300);
  for (int it = 0; it < 60; ++it) {
    if (Par == 0) Par = std::max(std::numeric_limits<double>::min(), 0.001 * paru);
    const double q = ScaledLength(F, Par);
    const double phi = q - Delta;
    if (std::fabs(phi) <= 0.1 * Delta) return Par;
    if (phi > 0)
      parl = std::max(parl, Par);
    else
      paru = std::min(paru, Par);
    double sum = 0;
    for (size_t i = 0; i < F.S.size(); ++i) {
      const double den = F.S[i] * F.S[i] + Par;
      sum += F.S[i] * F.S[i] * F.C[i] * F.C[i] / (den * den * den);
    }
    double next = sum > 0 ? Par + phi * q * q / (Delta * sum) : 0.5 * (parl + paru);
    if (!(next > parl && next < paru)) next = parl > 0 ? std::sqrt(parl * paru) : 0.5 * (parl + paru);
    if (paru - parl <= 1e-15 * paru) return Par;
    Par = next;
  }
  return Par;
}

// A variable at a bound whose gradient g = J^T f points out of the box:
// the descent direction -g would take it further out.
bool HeldAtBound(double x, double g, double lo, double hi) {
  const double tolLo = 1e-12 * (1 + std::fabs(lo)), tolHi = 1e-12 * (1 + std::fabs(hi));
  return (x <= lo + tolLo && g > 0) || (x >= hi - tolHi && g < 0);
}

}  // namespace

std::string LeastSquaresEndName(LeastSquaresEnd End) {
  switch (End) {
    case LeastSquaresEnd::Converged: return "converged";
    case LeastSquaresEnd::IterationLimit: return "iteration limit";
    case LeastSquaresEnd::EvaluationLimit: return "evaluation limit";
    case LeastSquaresEnd::NoProgress: return "no progress";
    case LeastSquaresEnd::Stopped: return "stopped";
    case LeastSquaresEnd::Failed: return "failed";
  }
  return "";
}

BoundedLeastSquaresResult SolveBoundedLeastSquares(LeastSquaresProblem& Problem, Vec x,
                                                   const BoundedLeastSquaresOptions& Options) {
  BoundedLeastSquaresResult out;
  const size_t n = static_cast<size_t>(Problem.Variables());
  const size_t m = static_cast<size_t>(Problem.Residuals());
  Vec lo(n), hi(n);
  for (size_t j = 0; j < n; ++j) {
    lo[j] = Problem.Lower(static_cast<int>(j));
    hi[j] = Problem.Upper(static_cast<int>(j));
    x[j] = std::clamp(x[j], lo[j], std::max(lo[j], hi[j]));
  }
  Problem.Project(x);
  auto project = [&](Vec& v) {
    for (size_t j = 0; j < n; ++j) v[j] = std::clamp(v[j], lo[j], std::max(lo[j], hi[j]));
    Problem.Project(v);
  };
  const int maxEvaluations = Options.MaxEvaluations > 0 ? Options.MaxEvaluations : 100 * static_cast<int>(n + 1);
  out.x = x;
  Vec f;
  ++out.Evaluations;
  if (!Problem.Evaluate(x, f) || f.size() != m || !AllFinite(f)) return out;
  double fnorm = Norm(f);
  out.SumOfSquares = fnorm * fnorm;
  if (n == 0 || m == 0 || fnorm == 0) {
    out.End = LeastSquaresEnd::Converged;
    return out;
  }
  Vec D(n, 0.0);
  double delta = 0, par = 0, xnorm = 0;
  Mat J;
  auto scaledNorm = [&](const Vec& v) {
    double s = 0;
    for (size_t j = 0; j < n; ++j) s += (D[j] * v[j]) * (D[j] * v[j]);
    return std::sqrt(s);
  };
  for (;;) {
    if (out.Iterations >= Options.MaxIterations) {
      out.End = LeastSquaresEnd::IterationLimit;
      break;
    }
    ++out.Jacobians;
    if (!Problem.Jacobian(x, J) || J.size() != m) {
      out.End = LeastSquaresEnd::Failed;
      break;
    }
    for (auto& row : J)
      for (double& v : row)
        if (!std::isfinite(v)) v = 0.0;  // a sensitivity the forward could not give moves nothing
    ++out.Iterations;
    // Column norms; MINPACK's scaling (mode 1): D_j is the largest column
    // norm seen so far, 1 for a column that has never been non-zero.
    Vec colNorm(n, 0.0), g(n, 0.0);
    for (size_t j = 0; j < n; ++j) {
      double s = 0;
      for (size_t i = 0; i < m; ++i) {
        s += J[i][j] * J[i][j];
        g[j] += J[i][j] * f[i];
      }
      colNorm[j] = std::sqrt(s);
    }
    if (out.Iterations == 1) {
      for (size_t j = 0; j < n; ++j) D[j] = colNorm[j] > 0 ? colNorm[j] : 1.0;
    } else {
      for (size_t j = 0; j < n; ++j) D[j] = std::max(D[j], colNorm[j]);
    }
    const double largest = *std::max_element(colNorm.begin(), colNorm.end());
    for (size_t j = 0; j < n; ++j) D[j] = std::max(D[j], kLeastScale * largest);
    if (out.Iterations == 1) {
      xnorm = scaledNorm(x);
      delta = Options.StepBound * xnorm;
      if (delta == 0) delta = Options.StepBound;
    }
    // The variables this iteration moves: all but those held at a bound.
    std::vector<int> free;
    for (size_t j = 0; j < n; ++j)
      if (!HeldAtBound(x[j], g[j], lo[j], hi[j])) free.push_back(static_cast<int>(j));
    // The gradient test, on the free variables (the projected gradient).
    double gnorm = 0;
    for (int j : free)
      if (colNorm[j] > 0) gnorm = std::max(gnorm, std::fabs(g[j]) / (fnorm * colNorm[j]));
    if (free.empty() || gnorm <= Options.GTolerance) {
      out.End = LeastSquaresEnd::Converged;
      break;
    }
    ScaledJacobian F;
    if (!Factor(J, f, D, free, F)) {
      out.End = LeastSquaresEnd::Failed;
      break;
    }
    bool done = false;
    double ratio = 0;
    do {
      par = LevenbergParameter(F, delta, par);
      Vec trial = x, p = Step(F, par, D, n);
      for (size_t j = 0; j < n; ++j) trial[j] += p[j];
      project(trial);
      // The step taken is the projected one; the ratio judges it against the
      // linear model it came from.
      Vec taken(n);
      for (size_t j = 0; j < n; ++j) taken[j] = trial[j] - x[j];
      const double pnorm = scaledNorm(taken);
      if (out.Iterations == 1) delta = std::min(delta, pnorm);
      Vec ftrial;
      ++out.Evaluations;
      const bool ok = Problem.Evaluate(trial, ftrial) && ftrial.size() == m && AllFinite(ftrial);
      const double fnorm1 = ok ? Norm(ftrial) : std::numeric_limits<double>::infinity();
      double actred = -1;
      if (0.1 * fnorm1 < fnorm) actred = 1 - (fnorm1 / fnorm) * (fnorm1 / fnorm);
      // Predicted reduction: (|f|^2 - |f + J p|^2) / |f|^2; the directional
      // derivative f.J p / |f|^2. For the unprojected step these are
      // MINPACK's temp1^2 + 2 temp2^2 and -(temp1^2 + temp2^2).
      double fJp = 0, Jp2 = 0;
      for (size_t i = 0; i < m; ++i) {
        double jp = 0;
        for (size_t j = 0; j < n; ++j) jp += J[i][j] * taken[j];
        fJp += f[i] * jp;
        Jp2 += jp * jp;
      }
      const double f2 = fnorm * fnorm;
      const double prered = (-2 * fJp - Jp2) / f2;
      const double dirder = fJp / f2;
      ratio = prered > 0 ? actred / prered : 0.0;
      if (ratio <= 0.25) {
        double temp = actred >= 0 ? 0.5 : 0.5 * dirder / (dirder + 0.5 * actred);
        if (0.1 * fnorm1 >= fnorm || !(temp >= 0.1)) temp = 0.1;
        delta = temp * std::min(delta, pnorm / 0.1);
        par /= temp;
      } else if (par == 0 || ratio >= 0.75) {
        delta = pnorm / 0.5;
        par *= 0.5;
      }
      if (ratio >= 1e-4) {
        x = trial;
        f = ftrial;
        xnorm = scaledNorm(x);
        fnorm = fnorm1;
        out.LastReduction = actred;
      }
      // MINPACK's tests.
      if (std::fabs(actred) <= Options.FTolerance && prered <= Options.FTolerance && 0.5 * ratio <= 1) {
        out.End = LeastSquaresEnd::Converged;
        done = true;
      } else if (delta <= Options.XTolerance * xnorm) {
        out.End = LeastSquaresEnd::Converged;
        done = true;
      } else if (out.Evaluations >= maxEvaluations) {
        out.End = LeastSquaresEnd::EvaluationLimit;
        done = true;
      } else if ((std::fabs(actred) <= kEpsilon && prered <= kEpsilon && 0.5 * ratio <= 1) ||
                 delta <= kEpsilon * xnorm || !(delta > 0)) {
        out.End = LeastSquaresEnd::NoProgress;
        done = true;
      }
    } while (!done && ratio < 1e-4);
    if (Options.Progress && !Options.Progress(out.Iterations, fnorm * fnorm)) {
      out.End = LeastSquaresEnd::Stopped;
      break;
    }
    if (done || fnorm == 0) {
      if (fnorm == 0) out.End = LeastSquaresEnd::Converged;
      break;
    }
  }
  out.x = x;
  out.SumOfSquares = fnorm * fnorm;
  return out;
}

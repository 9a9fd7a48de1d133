#pragma once

// An independent reference for the station inversion: a plain least-squares
// fit of the program's own forward, written here without any part of the
// program's damping search.

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "inversion/station_inversion.h"
#include "inversion_fixture.h"

// Plain Levenberg-Marquardt on the free variables of a fresh set-up of the
// station (the same parameters, bounds, data, weights and objective as the
// program's run), with a central-difference Jacobian and Levenberg's damping
// (a multiple of the identity on the free variables, starting at a hundredth
// of the largest diagonal of the normal matrix), raised by 4 on a rejected
// step and lowered by 3 on an accepted one; it runs until the damping exceeds 1e12 or the objective changes by
// less than 1e-10 of itself over five accepted steps. It shares nothing with
// the program's damping search.
struct PlainFit {
  double Objective = 0;
  int Iterations = 0;
};

inline bool SolveSymmetric(std::vector<std::vector<double>> A, std::vector<double> b, std::vector<double>& x) {
  const size_t n = b.size();
  for (size_t c = 0; c < n; ++c) {
    size_t p = c;
    for (size_t r = c + 1; r < n; ++r)
      if (std::fabs(A[r][c]) > std::fabs(A[p][c])) p = r;
    if (!(std::fabs(A[p][c]) > 0)) return false;
    std::swap(A[p], A[c]);
    std::swap(b[p], b[c]);
    for (size_t r = c + 1; r < n; ++r) {
      const double f = A[r][c] / A[c][c];
      for (size_t k = c; k < n; ++k) A[r][k] -= f * A[c][k];
      b[r] -= f * b[c];
    }
  }
  x.assign(n, 0.0);
  for (size_t c = n; c-- > 0;) {
    double s = b[c];
    for (size_t k = c + 1; k < n; ++k) s -= A[c][k] * x[k];
    x[c] = s / A[c][c];
  }
  return true;
}

inline PlainFit PlainLevenbergMarquardt(int MaxIterations) {
  std::mt19937_64 rng(1);
  StationInversion p(Project, rng);
  p.Components = {false, true};
  p.StartDepths = Project.Profile.Stations[Project.CurrentStation].Depth;
  PlainFit out;
  if (!p.SetUp()) return out;
  const size_t M = p.Params.size(), N = p.Data.size();
  auto residuals = [&](const std::vector<double>& y, std::vector<double>& r) {
    p.SetFreeVector(y);
    p.ComputeWindowResponses(false);
    r.resize(N);
    for (size_t k = 0; k < N; ++k) r[k] = p.DataResidual(static_cast<int>(k)) * p.Data[k].Weight;
    double f = 0;
    for (double v : r) f += v * v;
    return f / (N > 1 ? N - 1.0 : 1.0);
  };
  std::vector<double> y = p.GetFreeVector(), r;
  double f = residuals(y, r);
  double lambda = -1;
  int flat = 0;
  for (int it = 0; it < MaxIterations; ++it) {
    out.Iterations = it + 1;
    std::vector<std::vector<double>> J(M, std::vector<double>(N));
    for (size_t j = 0; j < M; ++j) {
      std::vector<double> yp = y, ym = y, rp, rm;
      const double h = 1e-4 * std::max(1.0, std::fabs(y[j]));
      yp[j] += h;
      ym[j] -= h;
      residuals(yp, rp);
      residuals(ym, rm);
      for (size_t k = 0; k < N; ++k) J[j][k] = (rp[k] - rm[k]) / (2 * h);
    }
    std::vector<std::vector<double>> A(M, std::vector<double>(M, 0.0));
    std::vector<double> g(M, 0.0);
    for (size_t i = 0; i < M; ++i) {
      for (size_t k = 0; k < N; ++k) g[i] -= J[i][k] * r[k];
      for (size_t j = 0; j < M; ++j)
        for (size_t k = 0; k < N; ++k) A[i][j] += J[i][k] * J[j][k];
    }
    if (lambda < 0) {
      lambda = 0;
      for (size_t i = 0; i < M; ++i) lambda = std::max(lambda, 1e-2 * A[i][i]);
    }
    bool accepted = false;
    while (lambda < 1e12) {
      std::vector<std::vector<double>> B = A;
      for (size_t i = 0; i < M; ++i) B[i][i] += lambda;
      std::vector<double> d, yt = y, rt;
      if (SolveSymmetric(B, g, d)) {
        for (size_t i = 0; i < M; ++i) yt[i] += d[i];
        const double ft = residuals(yt, rt);
        if (ft < f) {
          flat = (f - ft) < 1e-10 * f ? flat + 1 : 0;
          y = yt;
          r = rt;
          f = ft;
          lambda = std::max(lambda / 3, 1e-12);
          accepted = true;
          break;
        }
      }
      lambda *= 4;
    }
    if (!accepted || flat >= 5) break;
  }
  residuals(y, r);
  out.Objective = f;
  return out;
}

// The objective of PlainLevenbergMarquardt from the current station's
// present model, leaving the project as it was: the reference a test
// computes when it runs, rather than a number stored from one build.
inline double PlainFitReference(int MaxIterations) {
  const po kept = Project;
  const double objective = PlainLevenbergMarquardt(MaxIterations).Objective;
  Project = kept;
  return objective;
}

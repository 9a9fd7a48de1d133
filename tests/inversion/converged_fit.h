#pragma once

// A converged reference for the station inversion.

#include <cmath>
#include <random>
#include <vector>

#include <libalglib/optimization.h>

#include "inversion/correlation_analysis.h"
#include "inversion/noise_level.h"
#include "inversion/station_inversion.h"

// The chi-square per point of the current station's fit at its data's own
// errors, none taken below Floor (a fraction): a file's errors of a tenth of
// a percent say more about its stacking than about how well a layered earth
// can follow the sounding, and 3 % is the level a layered model is expected
// to reach on measured decays. A run counts as fitting to the noise at 1.
inline double FlooredChiSquare(const StationInversion& p, double Floor = 0.03) {
  const StationData& st = p.P.Profile.Stations[p.Current];
  std::vector<double> residuals, errors;
  for (const auto& dt : p.Data) {
    if (dt.Station != p.Current || dt.Kind > 1 || !(dt.BaseWeight > 0)) continue;
    if (dt.RawObserved == 0) continue;
    residuals.push_back((dt.RawObserved - dt.RawCalculated) / std::fabs(dt.RawObserved));
    errors.push_back(PointRelativeError(PointWeight(st, dt), 100.0 * Floor));
  }
  return ChiSquarePerPoint(residuals, errors);
}

// A second, converged reference: ALGLIB's Levenberg-Marquardt (minlm, which
// shares no code with the station run's step control) on the same free
// variables, residuals and weights as a fresh set-up of the current station
// of P, with the program's analytic sensitivities as its Jacobian. It is
// restarted from where it ended until a restart gains less than a
// thousandth, so that it stands for what the model class can fit from this
// start rather than for where one run happened to stop.
struct ConvergedFit {
  double Objective = 0;
  double Chi = 0;  // FlooredChiSquare of the best model
  int Iterations = 0;
  int Responses = 0;
};

struct ConvergedFitContext {
  StationInversion* p;
  size_t M, N;
  double norm;
  int responses = 0;
  void Load(const alglib::real_1d_array& y, alglib::real_1d_array& fi) {
    std::vector<double> v(M);
    for (size_t j = 0; j < M; ++j) v[j] = y[j];
    p->SetFreeVector(v);
    p->ComputeWindowResponses(false);
    ++responses;
    for (size_t k = 0; k < N; ++k) fi[k] = p->DataResidual(static_cast<int>(k)) * p->Data[k].Weight * norm;
  }
};

inline ConvergedFit ConvergedReference(po& P, int MaxRestarts = 6) {
  std::mt19937_64 rng(1);
  StationInversion p(P, rng);
  p.Components = {false, true};
  p.StartDepths = P.Profile.Stations[P.CurrentStation].Depth;
  ConvergedFit out;
  if (!p.SetUp()) return out;
  const size_t M = p.Params.size(), N = p.Data.size();
  const double norm = 1.0 / std::sqrt(N > 1 ? N - 1.0 : 1.0);
  ConvergedFitContext ctx{&p, M, N, norm};
  auto fvec = [](const alglib::real_1d_array& y, alglib::real_1d_array& fi, void* ptr) {
    static_cast<ConvergedFitContext*>(ptr)->Load(y, fi);
  };
  auto jac = [](const alglib::real_1d_array& y, alglib::real_1d_array& fi, alglib::real_2d_array& J, void* ptr) {
    ConvergedFitContext& c = *static_cast<ConvergedFitContext*>(ptr);
    c.Load(y, fi);
    c.p->BuildJacobian();
    for (size_t k = 0; k < c.N; ++k)
      for (size_t j = 0; j < c.M; ++j) J[k][j] = -c.p->J[j][k] * c.p->Data[k].Weight * c.norm;
  };
  std::vector<double> y = p.GetFreeVector();
  p.ComputeWindowResponses(false);
  double f = p.DataObjective();
  for (int restart = 0; restart < MaxRestarts; ++restart) {
    alglib::real_1d_array a;
    a.setlength(static_cast<alglib::ae_int_t>(M));
    for (size_t j = 0; j < M; ++j) a[j] = y[j];
    alglib::minlmstate state;
    alglib::minlmreport rep;
    alglib::minlmcreatevj(static_cast<alglib::ae_int_t>(N), a, state);
    alglib::minlmsetcond(state, 1e-9, 200);
    alglib::minlmoptimize(state, fvec, jac, nullptr, &ctx);
    alglib::minlmresults(state, a, rep);
    out.Iterations += static_cast<int>(rep.iterationscount);
    std::vector<double> next(M);
    for (size_t j = 0; j < M; ++j) next[j] = a[j];
    p.SetFreeVector(next);
    p.ComputeWindowResponses(false);
    ++ctx.responses;
    const double g = p.DataObjective();
    const bool gained = g < f * (1.0 - 1e-3);
    if (g < f) {
      y = p.GetFreeVector();
      f = g;
    }
    if (!gained) break;
  }
  out.Objective = f;
  p.SetFreeVector(y);
  p.ComputeWindowResponses(false);
  out.Chi = FlooredChiSquare(p);
  out.Responses = ctx.responses;
  return out;
}

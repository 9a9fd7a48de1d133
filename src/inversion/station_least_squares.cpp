#include "inversion/station_least_squares.h"

#include <algorithm>
#include <cmath>
#include <limits>

StationLeastSquares::StationLeastSquares(StationInversion& Run)
    : run_(Run), bestSum_(std::numeric_limits<double>::infinity()) {
  const size_t M = run_.Params.size(), N = run_.Data.size();
  norm_ = 1.0 / std::sqrt(N > 1 ? N - 1.0 : 1.0);
  lo_.resize(M);
  hi_.resize(M);
  log_.resize(M);
  for (size_t j = 0; j < M; ++j) {
    const InversionParameter& e = run_.Params[j];
    // The kinds that span decades are judged on their logarithm, as the
    // bounded map judges them.
    log_[j] = e.Kind != 4 && e.Kind != 6 && e.Map.LogScale && e.Min > 0;
    lo_[j] = log_[j] ? std::log(e.Min) : e.Min;
    hi_[j] = log_[j] ? std::log(e.Max) : e.Max;
  }
}

double StationLeastSquares::ValueOf(size_t j, double u) const { return log_[j] ? std::exp(u) : u; }

std::vector<double> StationLeastSquares::Current() const {
  std::vector<double> u(lo_.size());
  for (size_t j = 0; j < u.size(); ++j) {
    const double v = run_.Params[j].Value;
    u[j] = log_[j] ? std::log(v) : v;
  }
  return u;
}

void StationLeastSquares::Load(const std::vector<double>& u) {
  std::vector<double> values(u.size());
  for (size_t j = 0; j < u.size(); ++j) values[j] = ValueOf(j, u[j]);
  run_.SetValues(values);
  run_.MatchBoundaries();
  run_.ComputeWindowResponses(false);
  lastU_ = u;
}

void StationLeastSquares::Project(std::vector<double>& u) {
  // The model's own limits beyond the box (a boundary depth stays off the
  // middle of the layers next to it): the values as SetValues leaves them.
  std::vector<double> values(u.size());
  for (size_t j = 0; j < u.size(); ++j) values[j] = ValueOf(j, u[j]);
  run_.SetValues(values);
  u = Current();
  lastU_.clear();  // the model changed without its responses
}

bool StationLeastSquares::Evaluate(const std::vector<double>& u, std::vector<double>& f) {
  Load(u);
  const size_t N = run_.Data.size();
  f.resize(N);
  double sum = 0;
  for (size_t k = 0; k < N; ++k) {
    f[k] = run_.DataResidual(static_cast<int>(k)) * run_.Data[k].Weight * norm_;
    if (!std::isfinite(f[k])) return false;
    sum += f[k] * f[k];
  }
  if (sum < bestSum_) {
    bestSum_ = sum;
    bestU_ = u;
    best_ = run_.Keep();
    haveBest_ = true;
  }
  return true;
}

void StationLeastSquares::ToBest() {
  if (!haveBest_) return;
  run_.Restore(best_);
  lastU_ = bestU_;
}

bool StationLeastSquares::Jacobian(const std::vector<double>& u, std::vector<std::vector<double>>& Jac) {
  if (lastU_ != u) {
    if (haveBest_ && bestU_ == u)
      ToBest();
    else
      Load(u);
  }
  for (auto& e : run_.Params) e.LinearisationValue = e.Value;
  run_.BuildJacobian();
  run_.Jacobians += static_cast<int>(run_.Window.size());
  const size_t M = run_.Params.size(), N = run_.Data.size();
  Jac.assign(N, std::vector<double>(M, 0.0));
  for (size_t j = 0; j < M; ++j) {
    const InversionParameter& e = run_.Params[j];
    // The program's Jacobian is by the bounded map's free variable (a static
    // shift's by a tenth of it); taken back to the model value, then to the
    // variable here.
    double chain = 1.0;
    if (e.Kind == 6) {
      chain = 10.0;
    } else if (e.Kind != 4) {
      const double dv = BoundedMapDerivative(e.Map, e.Value);
      chain = dv != 0 && std::isfinite(dv) ? (log_[j] ? e.Value : 1.0) / dv : 0.0;
    }
    for (size_t k = 0; k < N && k < run_.J[j].size(); ++k)
      Jac[k][j] = -run_.J[j][k] * chain * run_.Data[k].Weight * norm_;
  }
  return true;
}

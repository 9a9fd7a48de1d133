#include "inversion/noise_level.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "core/missing_value.h"

namespace {

// The middle residual of the least-squares quadratic through five points,
// divided by the square root of one minus its leverage, so that each
// residual has the variance of the noise whatever the spacing of the gates.
bool MiddleResidual(const std::array<double, 5>& x, const std::array<double, 5>& y, double& r) {
  const double c = x[2];
  // Normal equations of y = a + b (x - c) + q (x - c)^2.
  double S[5] = {0, 0, 0, 0, 0}, T[3] = {0, 0, 0};
  for (int i = 0; i < 5; ++i) {
    const double u = x[i] - c;
    double p = 1;
    for (int k = 0; k < 5; ++k) {
      S[k] += p;
      if (k < 3) T[k] += y[i] * p;
      p *= u;
    }
  }
  double A[3][3] = {{S[0], S[1], S[2]}, {S[1], S[2], S[3]}, {S[2], S[3], S[4]}};
  // Inverse of A by cofactors.
  const double det = A[0][0] * (A[1][1] * A[2][2] - A[1][2] * A[2][1]) -
                     A[0][1] * (A[1][0] * A[2][2] - A[1][2] * A[2][0]) +
                     A[0][2] * (A[1][0] * A[2][1] - A[1][1] * A[2][0]);
  if (!(std::fabs(det) > 1e-300)) return false;
  // At u = 0 the fitted value is a, and the leverage of the middle point is
  // the (0, 0) element of the inverse.
  const double i00 = (A[1][1] * A[2][2] - A[1][2] * A[2][1]) / det;
  const double i01 = -(A[0][1] * A[2][2] - A[0][2] * A[2][1]) / det;
  const double i02 = (A[0][1] * A[1][2] - A[0][2] * A[1][1]) / det;
  const double a = i00 * T[0] + i01 * T[1] + i02 * T[2];
  const double leverage = i00;
  if (!(leverage < 1)) return false;
  r = (y[2] - a) / std::sqrt(1 - leverage);
  return std::isfinite(r);
}

}  // namespace

double CurveScatter(const arofdoubleM& Times, const arofdoubleM& Values, int* Runs) {
  if (Runs) *Runs = 0;
  std::vector<double> t, v;
  for (size_t k = 0; k < Times.size() && k < Values.size(); ++k) {
    if (Values[k] == MissingValue || Values[k] == 0 || !std::isfinite(Values[k]) || !(Times[k] > 0)) continue;
    t.push_back(std::log(Times[k]));
    v.push_back(Values[k]);
  }
  std::vector<double> residuals;
  for (size_t k = 0; k + 5 <= t.size(); ++k) {
    std::array<double, 5> x{}, y{};
    bool oneSign = true;
    for (size_t i = 0; i < 5; ++i) {
      oneSign = oneSign && (v[k + i] > 0) == (v[k] > 0);
      x[i] = t[k + i];
      y[i] = std::log(std::fabs(v[k + i]));
    }
    double r = 0;
    if (oneSign && MiddleResidual(x, y, r)) residuals.push_back(std::fabs(r));
  }
  if (residuals.size() < 3) return 0;
  if (Runs) *Runs = static_cast<int>(residuals.size());
  const auto mid = residuals.begin() + static_cast<std::ptrdiff_t>(residuals.size() / 2);
  std::nth_element(residuals.begin(), mid, residuals.end());
  double median = *mid;
  if (residuals.size() % 2 == 0) median = (median + *std::max_element(residuals.begin(), mid)) / 2;
  return median / 0.6745;
}

double ScatterLowerBound(double Scatter, int Runs) {
  if (Runs <= 0) return 0;
  return std::max(0.0, Scatter * (1.0 - 1.166 / std::sqrt(static_cast<double>(Runs))));
}

double ChiSquarePerPoint(const std::vector<double>& RelativeResiduals, const std::vector<double>& RelativeErrors) {
  const size_t n = std::min(RelativeResiduals.size(), RelativeErrors.size());
  if (n == 0) return std::numeric_limits<double>::infinity();
  double sum = 0;
  for (size_t i = 0; i < n; ++i) {
    const double e = RelativeErrors[i], r = RelativeResiduals[i];
    if (!(e > 0) || !std::isfinite(r)) return std::numeric_limits<double>::infinity();
    sum += (r / e) * (r / e);
  }
  return sum / static_cast<double>(n);
}

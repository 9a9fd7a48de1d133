/*
 * Evaluates tables of points by straight lines, by a cubic spline and by ALGLIB's Akima spline,
 * and smooths or log-scales values. The linear functions find the interval by a forward scan and
 * pass its ends to LinearInterpolate. The cubic takes two steps: CubicSplineCoeffs fills b, c and
 * d, and CubicSplineValue reads them together with the same xs and ys. Except for the Akima input,
 * abscissas are taken to ascend, without a check.
 */
#include "core/interpolation.h"

#include <algorithm>
#include <cmath>

namespace {

// The table rules shared by tables and point lists: x(i) and y(i) read entry i.
template <typename XAt, typename YAt>
double InterpolateAt(size_t n, XAt x, YAt y, double u) {
  if (n == 0) return 0.0;
  if (n == 1) return y(0);
  // Stops at the first entry not below u, so u lies in (x(i-1), x(i)]. Where an abscissa is
  // repeated, u equal to it takes the ordinate of the first such entry.
  size_t i = 0;
  while (i < n && u > x(i)) ++i;
  if (i == 0) return y(0);
  if (i == n) return y(n - 1);
  return LinearInterpolate(u, x(i - 1), x(i), y(i - 1), y(i));
}

}  // namespace

double LinearInterpolate(double x, double x1, double x2, double y1, double y2) {
  if (y1 == y2) return y1;
  // Tested before the division: at x = x2 the result is exactly y2, free of rounding, also on a
  // vertical segment.
  if (x - x1 == x2 - x1) return y2;
  if (x2 - x1 != 0.0) return y1 + (y2 - y1) * (x - x1) / (x2 - x1);
  return 0.5 * (y1 + y2);
}

double InterpolateTable(const arofdoubleM& xs, const arofdoubleM& ys, double x) {
  return InterpolateAt(
      std::min(xs.size(), ys.size()), [&](size_t i) { return xs[i]; }, [&](size_t i) { return ys[i]; }, x);
}

double InterpolatePoints(const arofcomplexM& points, double x) {
  return InterpolateAt(
      points.size(), [&](size_t i) { return points[i].Re; }, [&](size_t i) { return points[i].Im; }, x);
}

void ResampleLinear(const arofdoubleM& newXs, const arofdoubleM& xs, const arofdoubleM& ys,
                    arofdoubleM& result) {
  const size_t n = std::min(xs.size(), ys.size());
  result.assign(newXs.size(), 0.0);
  if (n == 0) return;
  size_t i = 0;  // never moves back: newXs is ascending
  for (size_t k = 0; k < newXs.size(); ++k) {
    const double x = newXs[k];
    while (i < n && x > xs[i]) ++i;
    if (i == 0)
      result[k] = ys[0];
    else if (i == n)
      result[k] = ys[n - 1];
    else
      result[k] = LinearInterpolate(x, xs[i - 1], xs[i], ys[i - 1], ys[i]);
  }
}

void CubicSplineCoeffs(const arofdoubleM& xs, const arofdoubleM& ys, arofdoubleM& b, arofdoubleM& c,
                       arofdoubleM& d) {
  const int n = static_cast<int>(std::min(xs.size(), ys.size()));
  b.assign(n, 0.0);
  c.assign(n, 0.0);
  d.assign(n, 0.0);
  if (n < 2) return;
  if (n == 2) {
    b[0] = b[1] = (ys[1] - ys[0]) / (xs[1] - xs[0]);
    return;
  }
  // Tridiagonal system for sigma (a sixth of the second derivatives): diag in
  // b, right-hand side (then sigma) in c, interval widths in d.
  d[0] = xs[1] - xs[0];
  b[0] = -d[0];
  c[1] = (ys[1] - ys[0]) / d[0];
  for (int i = 1; i < n - 1; ++i) {
    d[i] = xs[i + 1] - xs[i];
    b[i] = 2.0 * (d[i - 1] + d[i]);
    c[i + 1] = (ys[i + 1] - ys[i]) / d[i];
    c[i] = c[i + 1] - c[i];
  }
  b[n - 1] = -d[n - 2];
  c[0] = 0.0;
  c[n - 1] = 0.0;
  // Three points do not fix a cubic, so for n = 3 the zeros stay and make all sigmas equal, which
  // gives a parabola. For y = x^3 at 0, 1, 2, 3 the loop above leaves c[1] = 6 and c[2] = 12, so
  // c[0] = (12/2 - 6/2) / 3 = 1, which fits sigma = x.
  if (n > 3) {
    // Third derivative at each end from the cubic through the four end points.
    c[0] = c[2] / (xs[3] - xs[1]) - c[1] / (xs[2] - xs[0]);
    c[n - 1] = c[n - 2] / (xs[n - 1] - xs[n - 3]) - c[n - 3] / (xs[n - 2] - xs[n - 4]);
    c[0] = c[0] * d[0] * d[0] / (xs[3] - xs[0]);
    c[n - 1] = -c[n - 1] * d[n - 2] * d[n - 2] / (xs[n - 1] - xs[n - 4]);
  }
  for (int i = 1; i < n; ++i) {
    const double t = d[i - 1] / b[i - 1];
    b[i] -= t * d[i - 1];
    c[i] -= t * c[i - 1];
  }
  c[n - 1] /= b[n - 1];
  for (int i = n - 2; i >= 0; --i) c[i] = (c[i] - d[i] * c[i + 1]) / b[i];

  // From here c turns from sigma into a coefficient and d from a width into one. The last b comes
  // first because it still needs d[n - 2] as a width, and the loop ascends because step i reads
  // c[i + 1] as sigma.
  b[n - 1] = (ys[n - 1] - ys[n - 2]) / d[n - 2] + d[n - 2] * (c[n - 2] + 2.0 * c[n - 1]);
  for (int i = 0; i < n - 1; ++i) {
    b[i] = (ys[i + 1] - ys[i]) / d[i] - d[i] * (c[i + 1] + 2.0 * c[i]);
    d[i] = (c[i + 1] - c[i]) / d[i];
    c[i] = 3.0 * c[i];
  }
  c[n - 1] = 3.0 * c[n - 1];
  d[n - 1] = d[n - 2];
}

double CubicSplineValue(const arofdoubleM& xs, const arofdoubleM& ys, const arofdoubleM& b,
                        const arofdoubleM& c, const arofdoubleM& d, double u) {
  const size_t n = std::min({xs.size(), ys.size(), b.size(), c.size(), d.size()});
  if (n == 0) return 0.0;
  size_t i = 0, j = n;
  // Bisection for the last point at or below u. Below the table i stays 0 and t is negative; above
  // it i is n - 1. The end cubics are thus extended, not held flat as in InterpolateTable.
  do {
    const size_t k = (i + j) / 2;
    if (u < xs[k])
      j = k;
    else
      i = k;
  } while (j > i + 1);
  const double t = u - xs[i];
  return ys[i] + t * (b[i] + t * (c[i] + t * d[i]));
}

void ResampleCubicSpline(const arofdoubleM& newXs, const arofdoubleM& xs, const arofdoubleM& ys,
                         arofdoubleM& result) {
  arofdoubleM b, c, d;
  CubicSplineCoeffs(xs, ys, b, c, d);
  result.resize(newXs.size());
  for (size_t k = 0; k < newXs.size(); ++k) result[k] = CubicSplineValue(xs, ys, b, c, d, newXs[k]);
}

arofdoubleM SmoothThreePoint(const arofdoubleM& values, int weight) {
  const size_t n = values.size();
  if (n <= 3) return values;
  const double w = weight;
  arofdoubleM out(n);
  out[0] = (w * values[0] + values[1]) / (w + 1.0);
  out[n - 1] = (w * values[n - 1] + values[n - 2]) / (w + 1.0);
  // With weight 2, a value 4 between two zeros becomes 8 / 4 = 2. Dividing by the sum of the
  // weights leaves a constant table unchanged.
  for (size_t i = 1; i + 1 < n; ++i) out[i] = (w * values[i] + values[i - 1] + values[i + 1]) / (w + 2.0);
  return out;
}

double SignedLog(double x, double scale) {
  // Needs a positive scale. With scale 1, x = -99 gives -log10(100) = -2, and SignedLogInverse
  // turns -2 back into -(100 - 1) = -99.
  const double sign = x >= 0.0 ? 1.0 : -1.0;
  return sign * std::log10(std::fabs(x) / scale + 1.0);
}

double SignedLogInverse(double y, double scale) {
  const double sign = y >= 0.0 ? 1.0 : -1.0;
  return sign * scale * (std::pow(10.0, std::fabs(y)) - 1.0);
}

void BuildAkimaSpline(const arofdoubleM& xs, const arofdoubleM& ys, int n, AkimaSpline& spline) {
  const int available = static_cast<int>(std::min(xs.size(), ys.size()));
  if (n < 5 || available < 5) throw alglib::ap_error("BuildAkimaSpline: N<5!");
  const int count = std::min(n, available);
  alglib::real_1d_array x, y;
  x.setcontent(count, xs.data());
  y.setcontent(count, ys.data());
  alglib::spline1dbuildakima(x, y, count, spline);
}

double SplineTableValue(const AkimaSpline& spline, double x) { return alglib::spline1dcalc(spline, x); }

double SplineTableSlope(const AkimaSpline& spline, double x) {
  alglib::ae_int_t n = 0;
  alglib::real_2d_array table;  // row i: x_i, x_(i+1), then the cubic's c0..c3 in t = x - x_i
  alglib::spline1dunpack(spline, n, table);
  const long intervals = static_cast<long>(n) - 1;
  if (intervals < 1) return 0.0;
  long lo = 0, hi = intervals;  // bisection for the last interval starting at or below x
  while (hi - lo > 1) {
    const long mid = (lo + hi) / 2;
    if (x < table[mid][0])
      hi = mid;
    else
      lo = mid;
  }
  const double t = x - table[lo][0];
  // The derivative c1 + 2 c2 t + 3 c3 t^2; c1 to c3 sit in columns 3 to 5.
  return table[lo][3] + t * (2.0 * table[lo][4] + t * 3.0 * table[lo][5]);
}

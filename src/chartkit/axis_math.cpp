/*
 * Holds the arithmetic of chart axes: rounding limits, mapping values to pixels and back, placing
 * labels and minor ticks, and matching the scales of two axes. Three scales are handled: linear,
 * logarithmic, and a signed logarithm that passes through zero and whose constant c sets how
 * closely the decades approach it. The label functions yield axis values, FittingLogLabels thins
 * them by their pixel distance in an AxisMapping, and the minor tick functions fill the gaps from
 * the resulting list. Nothing is kept between calls; results come back as return values or through
 * reference parameters.
 */
#include "chartkit/axis_math.h"

#include <algorithm>
#include <cmath>

namespace {

// Zero counts as positive, so the result is never 0.
double Sign(double v) { return v >= 0 ? 1.0 : -1.0; }
// Under the default rounding mode halves go to the even neighbour: 0.5 gives 0, 1.5 and 2.5 both
// give 2.
double RoundEven(double v) { return std::nearbyint(v); }
constexpr double kTiny = 1e-100;

}  // namespace

// Adding 1 keeps the logarithm's argument at 1 or more, so zero and negative values work. With c =
// 1, 9 gives 1, 0 gives 0 and -99 gives -2. A c that is not positive counts as 1.
double AxisSignedLog(double v, double c) {
  if (!(c > 0)) c = 1;
  return Sign(v) * std::log10(std::fabs(v) / c + 1.0);
}

// Must mirror AxisSignedLog, including the fallback for c, or pixels would no longer convert back
// to their values: with c = 1, -2 gives -99.
double AxisSignedLogInverse(double y, double c) {
  if (!(c > 0)) c = 1;
  return Sign(y) * c * (std::pow(10.0, std::fabs(y)) - 1.0);
}

// Moves v by k decades on the signed scale and snaps to a power of ten; k = 0 just snaps. With c =
// 1, 10 moves to 109 and becomes 100.
double DecadeRound(double v, int k, double c) {
  const double m = AxisSignedLogInverse(AxisSignedLog(v, c) + k, c);
  if (m == 0) return 0;
  const double r = Sign(m) * std::pow(10.0, RoundEven(std::log10(std::fabs(m))));
  // Powers too close to zero collapse into it, which lets a walk cross the sign change: with c = 1
  // and k = 1, -10 lands on -0.1 and becomes 0, and 0 lands on 9 and becomes 10.
  if (6 * c > std::fabs(r)) return 0;
  return r;
}

// A quotient a hair above a whole number must not gain a step: 3.00000000001 gives 3, not 4.
double CeilTolerant(double v) {
  const double n = RoundEven(v);
  if (std::fabs(v - n) < 1e-10) return n;
  return std::ceil(v);
}

// The counterpart for lower limits: 0.3 / 0.1 comes out just below 3 in floating point and still
// gives 3.
double FloorTolerant(double v) {
  const double n = RoundEven(v);
  if (std::fabs(v - n) < 1e-10) return n;
  return std::floor(v);
}

// Moves the limits outwards in place. On a linear axis a fixed increment wins over the last label
// step: 3 to 97 with increment 10 becomes 0 to 100.
void RoundAxisLimits(const AxisLimitRule& rule, double& minimum, double& maximum) {
  if (!rule.roundedLimits) return;
  if (!rule.logarithmic) {
    if (rule.increment > 0) {
      const double inc = rule.increment;
      maximum = CeilTolerant(maximum / inc) * inc;
      minimum = FloorTolerant(minimum / inc) * inc;
      // Equal limits on a multiple of the step would leave an empty range, so 20 to 20 with
      // increment 10 becomes 10 to 30.
      if (rule.roundToLabelStep && maximum == minimum) {
        maximum += inc;
        minimum -= inc;
      }
    } else if (rule.roundToLabelStep && rule.lastLabelStep != 0) {
      const double s = std::fabs(rule.lastLabelStep);
      maximum = CeilTolerant(maximum / s) * s;
      minimum = FloorTolerant(minimum / s) * s;
    }
    return;
  }
  if (!rule.signedLog) {
    const double b = rule.logBase > 1 ? rule.logBase : 10;
    const double lb = std::log(b);
    // Rounds to whole powers of the base, 3 to 250 becoming 1 to 1000 for base 10. A limit of 0
    // has no logarithm and stays. The tolerance matters because log(1000) / log(10) can fall just
    // short of 3.
    if (maximum != 0) maximum = std::pow(b, CeilTolerant(std::log(std::fabs(maximum)) / lb));
    if (minimum != 0) minimum = std::pow(b, FloorTolerant(std::log(std::fabs(minimum)) / lb));
    if (maximum == minimum) {
      maximum *= b;
      minimum /= b;
    }
    return;
  }
  // For negative limits the magnitude rounds the other way so that the range still grows: a
  // maximum of -30 becomes -10, a minimum of -30 becomes -100. Zero stays.
  if (maximum > 0)
    maximum = std::pow(10.0, CeilTolerant(std::log10(maximum)));
  else if (maximum < 0)
    maximum = -std::pow(10.0, FloorTolerant(std::log10(-maximum)));
  if (minimum > 0)
    minimum = std::pow(10.0, FloorTolerant(std::log10(minimum)));
  else if (minimum < 0)
    minimum = -std::pow(10.0, CeilTolerant(std::log10(-minimum)));
}

// Returns c = 10^e / 9, which puts 10^e exactly one unit from zero on the signed scale. For limits
// up to 1000 and a shift of 3, e is 0 and c is 1/9, so 1 maps to log10(9 + 1) = 1.
double SignedLogScaleFor(double minimum, double maximum, int decadeShift, bool minDecadeOn,
                         double& minDecade) {
  const double m = std::max(std::fabs(minimum), std::fabs(maximum));
  if (m == 0 || !std::isfinite(m)) return 1;
  double e;
  if (minDecadeOn) {
    // A minimum decade that is not positive is replaced by a hundredth of the largest magnitude,
    // and the caller gets it back through the reference.
    if (minDecade <= 0) minDecade = m / 100;
    if (minDecade <= m)
      e = RoundEven(std::log10(minDecade));
    else
      e = std::floor(std::log10(minDecade));
  } else if (maximum >= 0) {
    e = RoundEven(std::log10(m)) - decadeShift;
  } else {
    // With both limits negative the scale follows the one nearer zero, five decades below it: a
    // maximum of -10 gives e = -4.
    e = RoundEven(std::log10(std::fabs(maximum) * 1e-5));
  }
  return std::pow(10.0, e) / 9;
}

double AxisMapping::Transform(double v) const {
  switch (mode) {
    case SignedLog:
      return AxisSignedLog(v, scale);
    case Logarithmic:
      // Natural logarithm whatever the label base, since the base cancels out in the pixel
      // fraction.
      return v > 0 ? std::log(v) : 0;
    default:
      return v;
  }
}

double AxisMapping::InverseTransform(double u) const {
  switch (mode) {
    case SignedLog:
      return AxisSignedLogInverse(u, scale);
    case Logarithmic:
      return std::exp(u);
    default:
      return u;
  }
}

// True when the conversions would divide by zero or have no length to work on; the negated
// comparison also catches NaN ends. Both conversions ask this first.
bool AxisMapping::Degenerate() const {
  return std::fabs(Transform(maximum) - Transform(minimum)) < kTiny || !(end > start);
}

// Values outside the limits are not clamped and land beyond the pixel ends. A degenerate axis puts
// everything at its middle.
double AxisMapping::ValueToPixel(double v) const {
  const double length = end - start;
  if (Degenerate()) return (start + end) / 2;
  double frac;
  if (mode == Logarithmic && !(v > 0)) {
    frac = 0;  // no logarithm: the value sits at the low end of the axis
  } else {
    const double u0 = Transform(minimum), u1 = Transform(maximum);
    frac = (Transform(v) - u0) / (u1 - u0);
  }
  if (!std::isfinite(frac)) frac = 0;
  if (horizontal) return inverted ? end - frac * length : start + frac * length;
  // Pixels grow downwards, so a vertical axis counts from its end: on pixels 0 to 200 with limits
  // 0 to 100, 25 lies at 150, or at 50 when inverted.
  return inverted ? start + frac * length : end - frac * length;
}

// Reverses ValueToPixel, so the four direction cases must stay matched with it.
double AxisMapping::PixelToValue(double p) const {
  const double length = end - start;
  if (Degenerate()) return minimum;
  double frac;
  if (horizontal)
    frac = inverted ? (end - p) / length : (p - start) / length;
  else
    frac = inverted ? (p - start) / length : (end - p) / length;
  // The pixel ends give the limits exactly.
  if (frac == 0) return minimum;
  if (frac == 1) return maximum;
  const double u0 = Transform(minimum), u1 = Transform(maximum);
  return InverseTransform(u0 + frac * (u1 - u0));
}

// Picks the smallest 1, 2 or 5 times a power of ten that is not below range / maxLabels: 100 over
// 8 labels needs 12.5 and gives 20. The small tolerance keeps an exact fit from being skipped
// through rounding.
double NiceLinearStep(double range, int maxLabels) {
  range = std::fabs(range);
  if (maxLabels < 1) maxLabels = 1;
  if (!(range > 0) || !std::isfinite(range)) return 1;
  const double raw = range / maxLabels;
  double p = std::pow(10.0, std::floor(std::log10(raw)));
  for (int guard = 0; guard < 4; ++guard, p *= 10) {
    for (double f : {1.0, 2.0, 5.0}) {
      if (f * p >= raw * (1 - 1e-12)) return f * p;
    }
  }
  return 10 * p;
}

// Places labels on round displayed values, (value + offset) * factor, and returns them as axis
// values: 0 to 2500 with factor 0.001 and step 1 gives 0, 1000 and 2000. The factor's sign is
// dropped, as it does not move the positions.
std::vector<double> LinearLabelValues(double minimum, double maximum, double step, double offset,
                                      double factor) {
  std::vector<double> out;
  const double f = std::fabs(factor) > 0 ? std::fabs(factor) : 1;
  if (!(step > 0) || !std::isfinite(minimum) || !std::isfinite(maximum)) return out;
  double d0 = (std::min(minimum, maximum) + offset) * f;
  double d1 = (std::max(minimum, maximum) + offset) * f;
  const double first = std::ceil(d0 / step - 1e-9) * step;
  if ((d1 - first) / step > 1000) return out;  // labels could not be read anyway
  for (double d = first; d <= d1 + step * 1e-9; d += step) {
    // Repeated adding can leave a tiny remainder where 0 is meant, which would show up in the
    // label.
    const double snapped = std::fabs(d) < step * 1e-9 ? 0 : d;
    out.push_back(snapped / f - offset);
  }
  return out;
}

// The range shared among the labels, snapped to a decade: 1000 with 4 labels gives 200, hence 100
// for a small c. The result is 0 when it falls within 6c of zero.
double SignedLogFirstStep(double range, int labelCount, double c) {
  return DecadeRound(range / (labelCount + 1), 0, c);
}

std::vector<double> LogLabelValues(const AxisMapping& m, double logBase) {
  std::vector<double> out;
  const double lo = std::min(m.minimum, m.maximum), hi = std::max(m.minimum, m.maximum);
  if (m.mode == AxisMapping::SignedLog) {
    // Walks upwards decade by decade through zero: for -10 to 10 with c = 1/9 this gives -10, -1,
    // 0, 1, 10. The walk ends if a step makes no progress.
    double v = DecadeRound(lo, 0, m.scale);
    for (int guard = 0; v <= hi && guard < 400; ++guard) {
      if (v >= lo) out.push_back(v);
      const double next = DecadeRound(v, 1, m.scale);
      if (next <= v) break;
      v = next;
    }
    return out;
  }
  const double b = logBase > 1 ? logBase : 10;
  if (!(lo > 0)) return out;
  // The nearest power may lie below the lower limit and is then filtered out; if it lies above,
  // the power before it was out of range anyway, so no label is lost.
  double v = std::pow(b, RoundEven(std::log(lo) / std::log(b)));
  for (int guard = 0; v <= hi * (1 + 1e-12) && guard < 400; ++guard, v *= b) {
    if (v >= lo * (1 - 1e-12)) out.push_back(v);
  }
  return out;
}

std::vector<double> FittingLogLabels(const AxisMapping& m, const std::vector<double>& all, double minGap,
                                     int maxLabels) {
  auto fits = [&](const std::vector<double>& v) {
    for (size_t i = 1; i < v.size(); ++i)
      if (std::fabs(m.ValueToPixel(v[i]) - m.ValueToPixel(v[i - 1])) < minGap) return false;
    return true;
  };
  if (all.size() < 2 || fits(all)) return all;
  // Labels crowd around zero here, so the smallest magnitudes go first while 0 itself stays: -10,
  // -1, 0, 1, 10 becomes -10, 0, 10. Once the threshold reaches the largest magnitude the rest is
  // kept even if it is still tight.
  if (m.mode == AxisMapping::SignedLog) {
    double top = 0;
    for (double v : all) top = std::max(top, std::fabs(v));
    const double lo = std::min(m.minimum, m.maximum), hi = std::max(m.minimum, m.maximum);
    double step = SignedLogFirstStep(hi - lo, std::max(1, maxLabels), m.scale);
    std::vector<double> kept;
    for (int guard = 0; guard < 400; ++guard) {
      kept.clear();
      for (double v : all)
        if (v == 0 || std::fabs(v) >= step * (1 - 1e-9)) kept.push_back(v);
      if (fits(kept) || step >= top) break;
      double next = DecadeRound(step, 1, m.scale);
      // Steps within 6C of zero round to 0: go on from the next label magnitude.
      if (!(next > step)) {
        next = top;
        for (double v : all)
          if (std::fabs(v) > step) next = std::min(next, std::fabs(v));
      }
      step = next;
    }
    return kept;
  }
  std::vector<double> kept;
  // Keeps every k-th label from the first, so spacing stays regular. At the latest, k = all.size()
  // leaves one label, which always fits.
  for (size_t k = 2; k <= all.size(); ++k) {
    kept.clear();
    for (size_t i = 0; i < all.size(); i += k) kept.push_back(all[i]);
    if (fits(kept)) break;
  }
  return kept;
}

// Divides each gap into count + 1 parts: labels 0 and 10 with count 4 give 2, 4, 6 and 8. Nothing
// is added outside the outer labels, and fewer than two labels give no ticks.
std::vector<double> LinearMinorTickValues(const std::vector<double>& labels, int count) {
  std::vector<double> out;
  const int minor = std::clamp(count, 0, 100);
  for (size_t i = 0; i + 1 < labels.size(); ++i)
    for (int j = 1; j <= minor; ++j) out.push_back(labels[i] + j * (labels[i + 1] - labels[i]) / (minor + 1));
  return out;
}

std::vector<double> LogMinorTickValues(const AxisMapping& m, double logBase,
                                       const std::vector<double>& labels) {
  std::vector<double> out;
  if (labels.empty()) return out;
  const double lo = std::min(m.minimum, m.maximum), hi = std::max(m.minimum, m.maximum);
  const double b = logBase > 1 ? logBase : 10;
  const bool signedLog = m.mode == AxisMapping::SignedLog;
  auto next = [&](double a) { return signedLog ? DecadeRound(a, 1, m.scale) : a * b; };
  std::vector<double> starts;
  // Starts one decade before the first label so that the stretch between the lower limit and that
  // label gets ticks too.
  starts.push_back(signedLog ? DecadeRound(labels.front(), -1, m.scale) : labels.front() / b);
  starts.insert(starts.end(), labels.begin(), labels.end());
  for (double a : starts) {
    const double n = next(a);
    if (n <= a) continue;
    // Eight ticks cut the decade into nine equal parts, so 1 to 10 gives 2 to 9. Ticks on or
    // beyond a limit are left out.
    for (int j = 1; j <= 8; ++j) {
      const double t = a + j * (n - a) / 9;
      if (t > lo && t < hi) out.push_back(t);
    }
  }
  return out;
}

// Widens the axis with fewer units per pixel around its centre until both match. With 0 to 100 on
// 100 pixels against 0 to 400 on 200, the first becomes -50 to 150. Returns 1 or 2 for the axis
// adjusted, 0 when nothing could be done.
int EqualizeLinearScales(double& aMin, double& aMax, double aPixels, double& bMin, double& bMax,
                         double bPixels) {
  if (!(aPixels > 0) || !(bPixels > 0)) return 0;
  const double ua = (aMax - aMin) / aPixels, ub = (bMax - bMin) / bPixels;
  if (ua == 0 && ub == 0) return 0;
  if (ub >= ua) {
    const double d = (aPixels * ub - (aMax - aMin)) / 2;
    aMax += d;
    aMin -= d;
    return 1;
  }
  const double d = (bPixels * ua - (bMax - bMin)) / 2;
  bMax += d;
  bMin -= d;
  return 2;
}

// The same in logarithms, so all limits must be positive and both ends change by the same factor:
// 1 to 100 against 1 to 10000 on equal lengths becomes 0.1 to 1000.
int EqualizeLogScales(double& aMin, double& aMax, double aPixels, double& bMin, double& bMax,
                      double bPixels) {
  if (!(aPixels > 0) || !(bPixels > 0) || !(aMin > 0) || !(bMin > 0) || !(aMax > 0) || !(bMax > 0)) return 0;
  const double ua = (std::log(aMax) - std::log(aMin)) / aPixels;
  const double ub = (std::log(bMax) - std::log(bMin)) / bPixels;
  if (ub >= ua) {
    const double d = (aPixels * ub - (std::log(aMax) - std::log(aMin))) / 2;
    aMax = std::exp(std::log(aMax) + d);
    aMin = std::exp(std::log(aMin) - d);
    return 1;
  }
  const double d = (bPixels * ua - (std::log(bMax) - std::log(bMin))) / 2;
  bMax = std::exp(std::log(bMax) + d);
  bMin = std::exp(std::log(bMin) - d);
  return 2;
}

// The coarser step wins, so that neither axis gets denser labels than it asked for. A result that
// is not positive or reaches 1e10 is returned as 0.
double EqualScaleSharedStep(double stepA, double stepB) {
  const double step = std::max(stepA, stepB);
  return step > 0 && step < 1e10 ? step : 0;
}

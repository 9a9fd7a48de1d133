#pragma once
// Axis arithmetic of the chart kit, free of Qt so that it can be tested and
// reused on its own: the signed logarithmic transform, decade rounding, the
// rounding of axis limits, label and minor-tick values and the mapping of
// values to pixel positions.

#include <vector>

// Signed logarithmic transform with the linear scale c: logarithmic for
// magnitudes well above c, linear near zero, odd in sign.
double AxisSignedLog(double v, double c);
double AxisSignedLogInverse(double y, double c);

// Decade rounding used for the label steps of signed-log axes: the value k
// transformed units away from v, rounded to a power of ten; 0 when that lies
// within 6c of zero.
double DecadeRound(double v, int k, double c);

// Ceil and Floor that take a value within 1e-10 of an integer as that integer.
double CeilTolerant(double v);
double FloorTolerant(double v);

// What the limit rounding of an axis needs to know.
struct AxisLimitRule {
  bool logarithmic = false;
  bool signedLog = false;  // only meaningful when logarithmic
  bool roundedLimits = false;
  bool roundToLabelStep = false;
  double increment = 0;      // linear axes: 0 = none
  double lastLabelStep = 0;  // label step of the last drawing, 0 = none
  double logBase = 10;
};

// Rounds the limits in place as a chart axis does before drawing.
void RoundAxisLimits(const AxisLimitRule& rule, double& minimum, double& maximum);

// The linear scale C of a signed-log axis for the working limits. minDecade is
// updated when it is used and not positive.
double SignedLogScaleFor(double minimum, double maximum, int decadeShift, bool minDecadeOn,
                         double& minDecade);

// Value transform of one axis and its mapping to pixels.
struct AxisMapping {
  enum Mode { Linear, Logarithmic, SignedLog };
  Mode mode = Linear;
  double minimum = 0, maximum = 1;
  double scale = 1;             // C of the signed-log mode
  double start = 0, end = 100;  // pixel ends (start < end)
  bool horizontal = true;
  bool inverted = false;

  double Transform(double v) const;         // u(v)
  double InverseTransform(double u) const;  // v(u)
  // Pixel position without rounding; NaN-free for every finite input.
  double ValueToPixel(double v) const;
  double PixelToValue(double p) const;
  // True when the limits give no usable range (all values map to the middle).
  bool Degenerate() const;
};

// Step of linear labels: the smallest "nice" step (1, 2, 5 times a power of
// ten) that puts at most maxLabels labels into the range.
double NiceLinearStep(double range, int maxLabels);

// Values of linear labels: round numbers of the displayed quantity
// (v + offset) * |factor|, returned as axis values v.
std::vector<double> LinearLabelValues(double minimum, double maximum, double step, double offset,
                                      double factor);

// First candidate label step of a signed-log axis for a range and a label count.
double SignedLogFirstStep(double range, int labelCount, double c);

// Label values of a logarithmic axis (plain or signed) within the limits.
std::vector<double> LogLabelValues(const AxisMapping& m, double logBase);

// The label-step search of logarithmic axes: which of the decade labels
// (all, ascending) are drawn so that neighbours lie at least minGap pixels
// apart. Signed-log axes start from the step SignedLogFirstStep(range,
// maxLabels) and grow it a decade at a time, dropping the labels of smaller
// magnitude (0 stays); plain logarithmic axes label every k-th decade with
// the smallest k that fits.
std::vector<double> FittingLogLabels(const AxisMapping& m, const std::vector<double>& all, double minGap,
                                     int maxLabels);

// Minor-tick values of a linear axis: count evenly spaced between each two
// neighbouring labels (count clamped to 0..100).
std::vector<double> LinearMinorTickValues(const std::vector<double>& labels, int count);

// Minor-tick values of a logarithmic axis: 8 per interval between labels,
// also below the first label, inside the limits.
std::vector<double> LogMinorTickValues(const AxisMapping& m, double logBase,
                                       const std::vector<double>& labels);

// Equal scale of two linear axes (units per pixel made equal by widening the
// finer one about its middle). Returns which one changed: 0 none, 1 a, 2 b.
int EqualizeLinearScales(double& aMin, double& aMax, double aPixels, double& bMin, double& bMax,
                         double bPixels);
// The same for two logarithmic axes in natural-log units.
int EqualizeLogScales(double& aMin, double& aMax, double aPixels, double& bMin, double& bMax, double bPixels);

// Label step that two equal-scale axes share for a drawing: the larger of
// their steps, or 0 (none) when that is not below 1e10 or not positive.
double EqualScaleSharedStep(double stepA, double stepB);

/*
 * Turns an axis's settings and the values of its series into limits, a mapping between values and
 * pixels, tick positions and label texts. The limits come first: they are taken from the series or
 * kept as set, rounded, and copied into map_, which the conversions and the label search read. The
 * pixel span has to be set before labels are computed, because the number that fits depends on its
 * length. The label step found on a linear axis is fed back into the next rounding of the limits.
 */
#include "chartkit/chart_axis.h"

#include <algorithm>
#include <cmath>

#include "chartkit/chart.h"
#include "chartkit/chart_text.h"

// Members are initialised in the order of their declaration, so TitleAngle may read Horizontal
// only while Horizontal is declared before it.
ChartAxis::ChartAxis(Chart* owner, AxisSide side)
    : Horizontal(side == AxisSide::Top || side == AxisSide::Bottom),
      TitleAngle(Horizontal ? 0 : 90),
      owner_(owner),
      side_(side) {
  Grid.Color = ChartRgb(192, 192, 192);
  Grid.Style = psDot;
  MinorGrid.Visible = false;
  MinorTicks.Color = ChartRgb(128, 128, 128);
  TicksInner.Visible = false;
  map_.horizontal = Horizontal;
}

// Switching off keeps the present limits; only switching on adjusts them, after logarithmic_ is
// set because the adjustment reads it.
void ChartAxis::SetLogarithmic(bool on) {
  if (ResetLogFormat) ValueFormat = "##0.###";
  const bool changed = on != logarithmic_;
  logarithmic_ = on;
  if (on) AdjustRange();
  // AdjustRange returns early on a frozen range and is not called when switching off, so the new
  // mode reaches map_ in those cases only through this call.
  SelectPositionMapping();
  if (changed && OnAxisChange) OnAxisChange(*this);
}

void ChartAxis::SetMinMax(double minimum, double maximum) {
  // Any flag left on would let the next AdjustRange overwrite the limits given here.
  Automatic = AutomaticMinimum = AutomaticMaximum = false;
  Minimum = std::min(minimum, maximum);
  Maximum = std::max(minimum, maximum);
  SelectPositionMapping();
}

// Leaves lo and hi untouched when no finite value is found, so the caller must test any before
// using them.
void ChartAxis::SeriesExtremes(double& lo, double& hi, bool& any) const {
  any = false;
  if (!owner_) return;
  const bool horizontal = IsHorizontalSide();
  for (int s = 0; s < owner_->SeriesCount(); ++s) {
    const ChartSeries& ser = *owner_->Series(s);
    if (!ser.Active() || ser.Count() == 0) continue;
    if (horizontal ? (ser.HorizAxis != side_ || ser.ExcludeFromAutoX)
                   : (ser.VertAxis != side_ || ser.ExcludeFromAutoY))
      continue;
    auto take = [&](double v) {
      if (!std::isfinite(v)) return;
      if (!any) {
        lo = hi = v;
        any = true;
      } else {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
      }
    };
    for (double v : horizontal ? ser.XValues() : ser.YValues()) take(v);
    if (horizontal) continue;
    // The low values of a high-low series and the whiskers of error bars count too.
    if (ser.Kind() == SeriesKind::HighLow && ser.ValueListCount() > 0)
      for (double v : ser.ValueList(0)) take(v);
    if (ser.Kind() == SeriesKind::ErrorBar && ser.ValueListCount() > 0)
      for (int i = 0; i < ser.Count(); ++i) {
        take(ser.YValue(i) + std::fabs(ser.ListValue(0, i)));
        take(ser.YValue(i) - std::fabs(ser.ListValue(0, i)));
        // Zero counts as well, so an automatic range includes it: a value of 5 with an error of 2
        // offers 7, 3 and 0, giving 0 to 7.
        take(0.0);
      }
  }
}

// While the chart is zoomed the limits stay as they are and only the mapping is renewed. Without
// any finite series value an automatic end keeps its previous limit, unless a saved range replaces
// it.
void ChartAxis::AdjustRange() {
  if (RangeFrozen) return;
  // changed_ compares with the limits last mapped, so a write to Minimum or Maximum since then
  // counts as a change too.
  const double prevMin = map_.minimum, prevMax = map_.maximum;
  if (!(owner_ && owner_->Zoomed())) {
    const bool autoMin = Automatic || AutomaticMinimum, autoMax = Automatic || AutomaticMaximum;
    if (autoMin || autoMax) {
      double lo = 0, hi = 0;
      bool any;
      SeriesExtremes(lo, hi, any);
      if (any) {
        if (autoMin) Minimum = lo;
        if (autoMax) Maximum = hi;
      }
    }
    // A saved range takes precedence over the series, but only at the automatic ends, and it is
    // still rounded below.
    if (UseSavedRange) {
      if (autoMin) Minimum = SavedMinimum;
      if (autoMax) Maximum = SavedMaximum;
    }
    // Zero and negative values have no logarithm: 0.1 to 100 stays plain, -5 to 100 becomes
    // signed. This must be settled before the rounding, which receives it through LimitRule.
    if (logarithmic_) SignedLogActive = std::min(Maximum, Minimum) <= 0;
    RoundAxisLimits(LimitRule(), Minimum, Maximum);
    // The scale is derived from the rounded limits, hence after RoundAxisLimits.
    if (logarithmic_ && SignedLogActive)
      SignedLogScale = SignedLogScaleFor(Minimum, Maximum, DecadeShift, MinDecadeOn, MinDecade);
  }
  SelectPositionMapping();
  changed_ = map_.minimum != prevMin || map_.maximum != prevMax;
}

AxisLimitRule ChartAxis::LimitRule() const {
  AxisLimitRule rule;
  rule.logarithmic = logarithmic_;
  rule.signedLog = SignedLogActive;
  rule.roundedLimits = RoundedLimits;
  rule.roundToLabelStep = RoundToLabelStep;
  rule.increment = Increment;
  // Comes from the previous ComputeLabels call, so the rounding works with the step of the labels
  // computed last.
  rule.lastLabelStep = lastLabelStep_;
  rule.logBase = LogarithmicBase;
  return rule;
}

void ChartAxis::ApplyRangeChange() {
  AdjustRange();
  if (owner_) owner_->Repaint();
  if (OnAxisChange) OnAxisChange(*this);
}

// map_ holds copies: a change to the limits, Inverted or the signed scale affects positions only
// after this has run. The pixel ends are left alone.
void ChartAxis::SelectPositionMapping() {
  map_.mode = !logarithmic_     ? AxisMapping::Linear
              : SignedLogActive ? AxisMapping::SignedLog
                                : AxisMapping::Logarithmic;
  map_.minimum = Minimum;
  map_.maximum = Maximum;
  map_.scale = SignedLogScale;
  map_.horizontal = IsHorizontalSide();
  map_.inverted = Inverted;
}

void ChartAxis::SetPixelRange(double start, double end, int posAxis, int lowRoom, int highRoom) {
  SelectPositionMapping();
  end = std::max(end, start);
  // The axis line keeps the full span; only the mapped stretch is shortened by the rooms.
  lineStart_ = static_cast<int>(start);
  lineEnd_ = static_cast<int>(end);
  // The minimum lies at the start of a horizontal axis and at the end of a
  // vertical one (the other way round when inverted).
  if (IsHorizontalSide() == Inverted) std::swap(lowRoom, highRoom);
  const double length = end - start;
  double a = std::max(0, lowRoom), b = std::max(0, highRoom);
  // Both rooms shrink by the same factor: on 100 pixels, rooms of 40 and 60 are halved to 20 and
  // 30, leaving 50 for the values.
  if (a + b > length / 2 && a + b > 0) {  // never eat more than half the axis
    const double f = length / 2 / (a + b);
    a *= f;
    b *= f;
  }
  map_.start = start + a;
  map_.end = end - b;
  posAxis_ = posAxis;
}

namespace {
constexpr double kPixelLimit = 1e6;  // keeps far-off points drawable
}

double ChartAxis::ValueToPosition(double value) const { return map_.ValueToPixel(value); }

int ChartAxis::CalcPosValue(double value) const {
  double p = map_.ValueToPixel(value);
  if (std::isnan(p)) p = 0;  // callers skip values that are not numbers
  // Infinite or huge positions must be limited before the cast, since converting a double outside
  // the range of int is undefined. The test for NaN comes first because clamp would let it
  // through.
  p = std::clamp(p, -kPixelLimit, kPixelLimit);
  return static_cast<int>(std::nearbyint(p));
}

double ChartAxis::CalcPosPoint(int pixel) const { return map_.PixelToValue(pixel); }

namespace {

// On a positive logarithmic axis of base 10 holding fewer than two decades:
// round values within it, so that the axis gets more than one labelled tick.
// Otherwise empty.
std::vector<double> LogSubDecadeLabelValues(const AxisMapping& m, double logBase) {
  std::vector<double> out;
  const double lo = std::min(m.minimum, m.maximum), hi = std::max(m.minimum, m.maximum);
  // A base of 1 or less is treated as 10 here. The negated comparisons also turn away limits that
  // are NaN.
  if (m.mode == AxisMapping::SignedLog || !(lo > 0) || !(hi > lo) || (logBase > 1 && logBase != 10) ||
      LogLabelValues(m, 10).size() >= 2)
    return out;
  // 1, 2 and 5 times the decades first, then every multiple of them, then
  // (within one decade's part) evenly spaced round values.
  for (const std::vector<double>& mantissas :
       {std::vector<double>{1, 2, 5}, std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8, 9}}) {
    out.clear();
    // Starts at the decade at or below the lower limit. For 3 to 8 the first set yields only 5, so
    // the second is used and gives 3, 4, 5, 6, 7 and 8. The tolerances keep a value that lies on a
    // limit despite rounding errors.
    for (double decade = std::pow(10.0, std::floor(std::log10(lo))); decade <= hi * (1 + 1e-12); decade *= 10)
      for (double f : mantissas) {
        const double v = f * decade;
        if (v >= lo * (1 - 1e-12) && v <= hi * (1 + 1e-12)) out.push_back(v);
      }
    if (out.size() >= 2) return out;
  }
  out.clear();
  // Reached by ranges such as 3.2 to 3.8, which hold no such multiple. Finer steps are asked for
  // until two values fall inside; the result may still be shorter, so the caller checks its size.
  for (int count = 4; count <= 64 && out.size() < 2; count *= 2) {
    const double step = NiceLinearStep(hi - lo, count);
    out.clear();
    for (double v = std::ceil(lo / step - 1e-9) * step; v <= hi * (1 + 1e-12); v += step) out.push_back(v);
  }
  return out;
}

}  // namespace

// Needs the pixel span from SetPixelRange. With 400 pixels, a label extent of 40 and a separation
// of 25 percent, each label takes 50 pixels and 8 fit.
void ChartAxis::ComputeLabels(int maxLabelExtent) {
  labelValues_.clear();
  minorValues_.clear();
  const double length = map_.end - map_.start;
  const double extent = std::max(1.0, maxLabelExtent * (1 + LabelsSeparation / 100.0));
  const int maxLabels = std::max(1, static_cast<int>(length / extent));
  if (map_.mode == AxisMapping::Linear) {
    const double f = std::fabs(LabelFactor) > 0 ? std::fabs(LabelFactor) : 1;
    const double displayRange = std::fabs(Maximum - Minimum) * f;
    const double increment = Increment > 0 ? Increment : drawIncrement_;
    // The step is in displayed units, so an increment, given in axis units, is multiplied by the
    // factor. Even a fixed increment is doubled while too many labels result: 1 over a range of
    // 100 with room for 8 grows to 16.
    double step = increment > 0 ? increment * f : NiceLinearStep(displayRange, maxLabels);
    while (step > 0 && displayRange / step > maxLabels && displayRange / step > 1) step *= 2;
    labelValues_ = LinearLabelValues(Minimum, Maximum, step, LabelOffset, LabelFactor);
    // Back in axis units, as LimitRule passes it on beside Increment.
    lastLabelStep_ = step / f;
    minorValues_ = LinearMinorTickValues(labelValues_, MinorTickCount);
    return;
  }
  // Every decade is a label candidate; the step search keeps those that fit.
  // The minor ticks stay on every decade, also between thinned labels.
  const std::vector<double> all = LogLabelValues(map_, LogarithmicBase);
  const std::vector<double> within = LogSubDecadeLabelValues(map_, LogarithmicBase);
  labelValues_ = FittingLogLabels(map_, within.size() >= 2 ? within : all, extent, maxLabels);
  // Logarithmic labels have no constant step, and a step left from a linear axis must not reach
  // the next rounding.
  lastLabelStep_ = 0;
  minorValues_ = LogMinorTickValues(map_, LogarithmicBase, all);
}

// The offset applies to linear axes only and is added before scaling: 2 with offset 1 and factor
// -10 reads -30.
QString ChartAxis::LabelText(double value) const {
  double shown;
  if (map_.mode == AxisMapping::Linear)
    shown = (value + LabelOffset) * std::fabs(LabelFactor);
  else
    shown = value * std::fabs(LabelFactor);
  if (LabelFactor < 0) shown = -shown;
  return LabelsExponent ? ExponentAxisValue(shown, ValueFormat) : FormatAxisValue(shown, ValueFormat);
}

void ChartAxis::RememberSettings() { RememberedText = AxisSettingsToText(*this); }

// Counts the 0 and # signs directly after the first point, so "##0.###" gives 3 and "0.0e+0" gives
// 1.
int ValueFormatDecimals(const std::string& format) {
  const auto point = format.find('.');
  int decimals = 0;
  if (point != std::string::npos)
    for (size_t i = point + 1; i < format.size() && (format[i] == '0' || format[i] == '#'); ++i) ++decimals;
  return decimals;
}

// With three decimals 1500 becomes 1.5 times ten to the power 3, the power written as tagged text.
// Trailing zeros of the mantissa go even where the format demands them.
QString ExponentAxisValue(double v, const std::string& format) {
  if (!std::isfinite(v)) return QString();
  if (v == 0) return QStringLiteral("0");
  // Formatting first keeps a mantissa that rounds up to 10 in the next decade.
  const QString s = QString::number(v, 'e', std::max(ValueFormatDecimals(format), 0));
  const int e = s.indexOf('e');
  QString mant = s.left(e);
  const int exponent = s.mid(e + 1).toInt();
  if (mant.contains('.')) {
    while (mant.endsWith('0')) mant.chop(1);
    if (mant.endsWith('.')) mant.chop(1);
  }
  // A zero exponent leaves the plain number, and a mantissa of 1 or -1 is dropped in favour of the
  // bare power.
  if (exponent == 0) return mant;
  const QString power = QStringLiteral("10<SUPER>%1</SUPER>").arg(exponent);
  if (mant == QStringLiteral("1")) return power;
  if (mant == QStringLiteral("-1")) return '-' + power;
  return mant + QChar(0x00D7) + power;
}

QString FormatAxisValue(double v, const std::string& format) {
  if (!std::isfinite(v)) return QString();
  const auto point = format.find('.');
  const int decimals = ValueFormatDecimals(format);
  const bool scientific = format.find_first_of("eE") != std::string::npos;
  if (v == 0) return QStringLiteral("0");
  if (scientific) {
    QString s = QString::number(v, 'e', decimals);
    // "1.0e-03" -> "1.0e-3": exponents without leading zeros read better on an axis.
    const int e = s.indexOf('e');
    QString mant = s.left(e), exp = s.mid(e + 1);
    const QChar sign = exp[0];
    exp = exp.mid(1);
    while (exp.size() > 1 && exp[0] == '0') exp.remove(0, 1);
    // Only a minus sign is kept, so 1500 in "0.0e+0" reads 1.5e3.
    return mant + 'e' + (sign == '-' ? QStringLiteral("-") : QString()) + exp;
  }
  QString s = QString::number(v, 'f', decimals);
  // "0.0##" demands one decimal and allows three: 2.5 is cut from 2.500 to 2.5, while 2 stays 2.0.
  if (s.contains('.')) {
    // Optional decimals ("#") are dropped when zero.
    int required = 0;
    if (point != std::string::npos)
      for (size_t i = point + 1; i < format.size() && format[i] == '0'; ++i) ++required;
    while (s.endsWith('0') && s.size() - s.indexOf('.') - 1 > required) s.chop(1);
    if (s.endsWith('.')) s.chop(1);
  }
  // A small value that rounds to zero is shown in general form rather than as "0".
  if (s.toDouble() == 0) return QString::number(v, 'g', 3);
  if (s == QStringLiteral("-0")) s = QStringLiteral("0");
  return s;
}

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "chartkit/chart.h"
#include "chartkit/chart_axis.h"
#include "chartkit/chart_text.h"
#include "chartkit/style_text.h"

namespace {

std::string PosText(double v) { return StyleIntText(static_cast<long long>(std::nearbyint(v))); }

}  // namespace

std::string AxisSettingsToText(const ChartAxis& a) {
  std::string caption = a.TitleCaption.toStdString();
  // Blanks become "*"; a "~" would split the text, so it goes the same way.
  std::replace(caption.begin(), caption.end(), ' ', '*');
  std::replace(caption.begin(), caption.end(), '~', '*');
  std::replace(caption.begin(), caption.end(), '\t', '*');
  std::vector<std::string> f = {StyleBoolText(a.Automatic),
                                PenToText(a.AxisPen),
                                PenToText(a.Grid),
                                StyleBoolText(a.GridCentered),
                                StyleBoolText(a.Inverted),
                                StyleBoolText(a.Horizontal),
                                StyleBoolText(a.OtherSide),
                                StyleBoolText(a.Labels),
                                StyleIntText(a.LabelsAlign),
                                StyleIntText(a.LabelsAngle),
                                StyleBoolText(a.LabelsExponent),
                                FontToText(a.LabelsFont),
                                StyleBoolText(a.LabelsMultiLine),
                                StyleBoolText(a.LabelsOnAxis),
                                StyleIntText(a.LabelsSeparation),
                                StyleIntText(a.LabelsSize),
                                StyleIntText(a.LabelStyle),
                                StyleBoolText(a.Logarithmic()),
                                StyleIntText(a.MaximumOffset),
                                StyleIntText(a.MinimumOffset),
                                PenToText(a.MinorGrid),
                                StyleIntText(a.MinorTickCount),
                                StyleIntText(a.MinorTickLength),
                                PenToText(a.MinorTicks),
                                PosText(a.StartPosition),
                                PosText(a.EndPosition),
                                PosText(a.PositionPercent),
                                StyleIntText(a.PositionUnits),
                                StyleBoolText(a.RoundFirstLabel),
                                StyleIntText(a.TickInnerLength),
                                StyleIntText(a.TickLength),
                                PenToText(a.Ticks),
                                PenToText(a.TicksInner),
                                StyleBoolText(a.TickOnLabelsOnly),
                                StyleIntText(a.TitleAngle),
                                FontToText(a.TitleFont),
                                StyleBoolText(a.TitleVisible),
                                StyleIntText(a.TitleSize),
                                StyleBoolText(a.Visible),
                                StyleIntText(a.DecadeShift),
                                StyleBoolText(a.RoundedLimits),
                                StyleBoolText(a.MinDecadeOn),
                                StyleRealText(a.MinDecade),
                                StyleBoolText(a.AutomaticMinimum),
                                StyleBoolText(a.AutomaticMaximum),
                                StyleRealText(a.LogarithmicBase),
                                StyleRealText(a.Increment),
                                StyleRealText(a.SavedMinimum),
                                StyleRealText(a.SavedMaximum),
                                StyleRealText(a.Minimum),
                                StyleRealText(a.Maximum),
                                StyleBoolText(a.ResetLogFormat),
                                StyleBoolText(a.UseSavedRange),
                                caption};
  if (a.Owner()) {
    f.push_back(StyleBoolText(a.Owner()->AxisBehind));
    f.push_back(StyleBoolText(a.DrawRuler));
  }
  return JoinStyleFields(f, '~');
}

bool AxisSettingsFromText(ChartAxis& axis, const std::string& text, bool applyPlacement) {
  TEEarofstr w = SplitTextWords(ReplaceCharByBlank(text, '~'), 0);
  if (w.size() < 32) return false;
  // An empty title caption leaves no word, so the two chart fields behind it
  // move forward by one; the writer always writes both of them, which tells
  // the cases apart. Put an empty caption back in its place.
  if (w.size() == 55) w.insert(w.begin() + 53, std::string());
  ChartAxis t = axis;  // read into a copy; the axis changes only if all reads
  bool ok = true;
  bool logarithmic = axis.Logarithmic();
  bool axisBehind = axis.Owner() ? axis.Owner()->AxisBehind : false;
  auto has = [&](size_t i) { return i < w.size(); };
  auto boolean = [&](size_t i, bool& dst) {
    if (!ok || !has(i)) return;
    const auto v = StyleBoolField(w[i]);
    if (v)
      dst = *v;
    else
      ok = false;
  };
  auto integer = [&](size_t i, int& dst, int lo, int hi) {
    if (!ok || !has(i)) return;
    const auto v = StyleIntField(w[i]);
    if (v)
      dst = static_cast<int>(std::clamp<long long>(*v, lo, hi));
    else
      ok = false;
  };
  auto rounded = [&](size_t i, int& dst, int lo, int hi) {
    if (!ok || !has(i)) return;
    const double v = StyleRealField(w[i]);
    dst = static_cast<int>(std::clamp(std::nearbyint(v), double(lo), double(hi)));
  };
  auto real = [&](size_t i, double& dst) {
    if (ok && has(i)) dst = StyleRealField(w[i]);
  };
  auto pen = [&](size_t i, ChartPen& dst) {
    if (ok && has(i) && !PenFromText(w[i], dst)) ok = false;
  };
  auto font = [&](size_t i, ChartFont& dst) {
    if (ok && has(i) && !FontFromText(w[i], dst)) ok = false;
  };
  boolean(0, t.Automatic);
  pen(1, t.AxisPen);
  pen(2, t.Grid);
  boolean(3, t.GridCentered);
  boolean(4, t.Inverted);
  bool horizontal = t.Horizontal, otherSide = t.OtherSide;
  boolean(5, horizontal);
  boolean(6, otherSide);
  if (applyPlacement) {
    t.Horizontal = horizontal;
    t.OtherSide = otherSide;
  }
  boolean(7, t.Labels);
  integer(8, t.LabelsAlign, 0, 2);
  integer(9, t.LabelsAngle, 0, 360);
  boolean(10, t.LabelsExponent);
  font(11, t.LabelsFont);
  boolean(12, t.LabelsMultiLine);
  boolean(13, t.LabelsOnAxis);
  integer(14, t.LabelsSeparation, 0, 1000);
  integer(15, t.LabelsSize, 0, 1000);
  integer(16, t.LabelStyle, 0, 10);
  boolean(17, logarithmic);
  integer(18, t.MaximumOffset, -1000, 1000);
  integer(19, t.MinimumOffset, -1000, 1000);
  pen(20, t.MinorGrid);
  integer(21, t.MinorTickCount, 0, 100);
  integer(22, t.MinorTickLength, -100, 100);
  pen(23, t.MinorTicks);
  rounded(24, t.StartPosition, -100, 200);
  rounded(25, t.EndPosition, -100, 200);
  rounded(26, t.PositionPercent, -1000, 1000);
  integer(27, t.PositionUnits, 0, 1);
  boolean(28, t.RoundFirstLabel);
  integer(29, t.TickInnerLength, -100, 100);
  integer(30, t.TickLength, -100, 100);
  pen(31, t.Ticks);
  pen(32, t.TicksInner);
  boolean(33, t.TickOnLabelsOnly);
  integer(34, t.TitleAngle, 0, 360);
  font(35, t.TitleFont);
  boolean(36, t.TitleVisible);
  integer(37, t.TitleSize, 0, 1000);
  // Field 38 (Visible) is written for information only.
  integer(39, t.DecadeShift, 1, 15);
  boolean(40, t.RoundedLimits);
  boolean(41, t.MinDecadeOn);
  real(42, t.MinDecade);
  boolean(43, t.AutomaticMinimum);
  boolean(44, t.AutomaticMaximum);
  real(45, t.LogarithmicBase);
  if (!(t.LogarithmicBase > 1)) t.LogarithmicBase = axis.LogarithmicBase;
  real(46, t.Increment);
  if (!(t.Increment >= 0)) t.Increment = 0;
  // Fields 47 and 48 (saved range) belong to the chart that set them.
  real(49, t.Minimum);
  real(50, t.Maximum);
  boolean(51, t.ResetLogFormat);
  boolean(52, t.UseSavedRange);
  // Field 53 (title caption) is not applied: each chart sets its own.
  boolean(54, axisBehind);
  boolean(55, t.DrawRuler);
  if (!ok) return false;

  const bool logChanged = logarithmic != axis.Logarithmic();
  auto onChange = axis.OnAxisChange;
  axis = t;
  if (axis.ResetLogFormat) axis.ValueFormat = "##0.###";
  axis.logarithmic_ = logarithmic;
  if (axis.Owner() && has(54)) axis.Owner()->AxisBehind = axisBehind;
  axis.SelectPositionMapping();
  if (logChanged && onChange) onChange(axis);
  return true;
}

bool AxisSettingsTextValid(const std::string& text) {
  ChartAxis probe(nullptr, AxisSide::Left);
  return AxisSettingsFromText(probe, text, false);
}

void CopyAxisSettings(const ChartAxis& from, ChartAxis& to) {
  AxisSettingsFromText(to, AxisSettingsToText(from), false);
}

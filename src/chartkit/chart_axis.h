#pragma once
// One axis of a chart: limits (automatic or fixed), linear, logarithmic or
// signed-logarithmic scale, labels, ticks, grid, title and ruler, and the
// mapping between values and pixels of the last layout.

#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "chartkit/axis_math.h"
#include "chartkit/chart_styles.h"

class Chart;

enum class AxisSide { Left, Right, Top, Bottom };

class ChartAxis {
 public:
  ChartAxis(Chart* owner, AxisSide side);

  Chart* Owner() const { return owner_; }
  AxisSide Side() const { return side_; }
  bool IsHorizontalSide() const { return side_ == AxisSide::Top || side_ == AxisSide::Bottom; }

  // Scale and limits.
  bool Automatic = true;
  bool AutomaticMinimum = true;
  bool AutomaticMaximum = true;
  double Minimum = 0;
  double Maximum = 1;
  double Increment = 0;
  bool Inverted = false;
  double LogarithmicBase = 10;
  int MinimumOffset = 0, MaximumOffset = 0;  // pixels of room beyond the limits

  // Signed-log mode and limit rounding.
  bool SignedLogActive = false;
  double SignedLogScale = 1.0;
  int DecadeShift = 3;
  bool MinDecadeOn = false;
  double MinDecade = 0.01;
  bool RoundedLimits = false;
  bool RoundToLabelStep = false;
  bool UseSavedRange = false;
  double SavedMinimum = 0, SavedMaximum = 0;
  bool ResetLogFormat = false;
  bool RangeFrozen = false;
  bool EqualScale = false;

  // Labels.
  bool Labels = true;
  int LabelsAlign = 0;
  int LabelsAngle = 0;
  bool LabelsExponent = false;
  ChartFont LabelsFont;
  bool LabelsMultiLine = false;
  bool LabelsOnAxis = true;
  int LabelsSeparation = 10;  // percent of a label's size kept free between labels
  int LabelsSize = 0;
  int LabelStyle = 0;
  bool RoundFirstLabel = true;
  double LabelOffset = 0.0;  // displayed value = (value + LabelOffset) * LabelFactor
  double LabelFactor = 1.0;
  std::string ValueFormat = "#,##0.###";

  // Lines and ticks.
  ChartPen AxisPen;
  ChartPen Grid;
  bool GridCentered = false;
  ChartPen MinorGrid;
  int MinorTickCount = 3;
  int MinorTickLength = 2;
  ChartPen MinorTicks;
  int TickInnerLength = 0;
  int TickLength = 4;
  ChartPen Ticks;
  ChartPen TicksInner;
  bool TickOnLabelsOnly = true;
  bool DrawRuler = false;

  // Placement: percent of the plot side the axis spans; OtherSide puts a
  // left axis on the right edge (and so on).
  bool Horizontal;
  bool OtherSide = false;
  int StartPosition = 0;
  int EndPosition = 100;
  int PositionPercent = 0;
  int PositionUnits = 0;
  bool Visible = true;

  // Title (tagged text).
  QString TitleCaption;
  int TitleAngle;
  ChartFont TitleFont;
  bool TitleVisible = true;
  int TitleSize = 0;
  bool TitleCorner = false;
  int TitlePosition = 0;

  // Fired after a range or logarithmic-mode change.
  std::function<void(ChartAxis&)> OnAxisChange;

  bool Logarithmic() const { return logarithmic_; }
  // Switching the scale runs the range adjustment and fires OnAxisChange on a change.
  void SetLogarithmic(bool on);
  void SetMinMax(double minimum, double maximum);  // fixes the limits (Automatic off)

  // Working limits and signed-log scale from the series, the saved range and
  // the rounding rules; nothing while RangeFrozen.
  void AdjustRange();
  // AdjustRange, repaint, OnAxisChange.
  void ApplyRangeChange();

  // Mapping of the last layout. CalcPosValue rounds to whole pixels.
  const AxisMapping& Mapping() const { return map_; }
  int CalcPosValue(double value) const;
  double ValueToPosition(double value) const;  // unrounded, unclamped
  double CalcPosPoint(int pixel) const;        // pixel to value
  // Pixel ends of the axis line; the values map inside them, less any room
  // kept beyond the limits (offsets and inflated margins).
  int IStartPos() const { return lineStart_; }
  int IEndPos() const { return lineEnd_; }
  int PosAxis() const { return posAxis_; }  // pixel of the axis line across its direction

  // Label values of the last layout, their texts and the label step. With
  // LabelsExponent the text is tagged text in exponent form ("2×10<SUPER>3</SUPER>").
  const std::vector<double>& LabelValues() const { return labelValues_; }
  QString LabelText(double value) const;
  double LastLabelStep() const { return lastLabelStep_; }
  // How this axis rounds its limits (its own settings, the label step last
  // drawn and whether it is signed-logarithmic now).
  AxisLimitRule LimitRule() const;
  double DisplayValue(double value) const { return (value + LabelOffset) * LabelFactor; }

  // The style text kept by RememberSettings (restored by the axis menu).
  std::string RememberedText;
  void RememberSettings();

  // Layout (done by the chart).
  // lowRoom and highRoom: pixels kept free beyond the minimum and the maximum.
  void SetPixelRange(double start, double end, int posAxis, int lowRoom = 0, int highRoom = 0);
  void ComputeLabels(int maxLabelExtent);
  // Label step used for one drawing where Increment is 0 (equal-scale axes
  // share their steps); 0 clears it.
  void SetDrawingIncrement(double step) { drawIncrement_ = step; }
  bool Changed() const { return changed_; }

 private:
  friend class Chart;
  friend bool AxisSettingsFromText(ChartAxis&, const std::string&, bool);
  void SelectPositionMapping();
  void SeriesExtremes(double& lo, double& hi, bool& any) const;

  Chart* owner_;
  AxisSide side_;
  bool logarithmic_ = false;
  AxisMapping map_;
  int posAxis_ = 0;
  std::vector<double> labelValues_;
  std::vector<double> minorValues_;
  double lastLabelStep_ = 0;
  double drawIncrement_ = 0;
  int lineStart_ = 0, lineEnd_ = 100;
  bool changed_ = false;
};

// Formats a number with a Delphi-like value format ("#,##0.###", "0.0e-0").
QString FormatAxisValue(double v, const std::string& format);
// Number of decimals a value format shows at most ("#,##0.###" -> 3).
int ValueFormatDecimals(const std::string& format);
// The same number in exponent form as tagged text: mantissa with the format's
// decimals (trailing zeros dropped), "×10" and the exponent raised; a mantissa
// of 1 is left out ("10<SUPER>-3</SUPER>"), an exponent of 0 gives the mantissa.
QString ExponentAxisValue(double v, const std::string& format);

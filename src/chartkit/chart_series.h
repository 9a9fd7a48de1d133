#pragma once
// A data series of a chart: points (x, y) with a colour, a label and any
// number of extra named value lists per point; drawn as a line (optionally
// as stairs) or as points only, with pointer shapes, marks and error gates.

#include <QString>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "chartkit/chart_axis.h"
#include "chartkit/chart_styles.h"

class Chart;
class ChartAxis;

// ErrorBar: bars from 0 to y with an error whisker of the "Error" list;
// HighLow: y is the high value, the "Low" list the low one, the band between filled.
enum class SeriesKind { Line, Point, ErrorBar, HighLow };

enum PointerStyle {
  psRectangle,
  psCircle,
  psTriangle,
  psDownTriangle,
  psCross,
  psDiagCross,
  psStar,
  psDiamond,
  psSmallDot,
  psNothing,
  psLeftTriangle,
  psRightTriangle
};

inline constexpr int kCursorHandPoint = -21;  // series Cursor value of the hand
inline constexpr int kMarksValue = 0;
inline constexpr int kMarksLabel = 2;

struct SeriesPointer {
  ChartColor Color = kColorDefault;  // fill; kColorDefault = series colour
  ChartBrush Brush;
  bool Dark3D = false;
  ChartGradient Gradient;
  int HorizSize = 4;
  ChartPen Pen;
  int Style = psRectangle;
  int VertSize = 4;
  bool Visible = true;
  bool InflateMargins = true;
};

// Callout of the marks (the line from the point to its mark).
struct MarksCallout {
  int Length = 0;
  bool Visible = false;
  ChartPen Arrow;
  int ArrowHead = 0;
  int ArrowHeadSize = 8;
  int Distance = 0;
  int Style = 0;
  ChartColor Color = kColorBlack;
  ChartBrush Brush;
  int HorizSize = 4;
  ChartPen Pen;
  int VertSize = 4;
  ChartGradient Gradient;
};

// Marks: the point labels drawn beside the points.
struct SeriesMarks {
  int Angle = 0;
  ChartPen Arrow;
  int ArrowLength = 8;
  MarksCallout Callout;
  ChartColor BackColor = ChartRgb(255, 255, 225);
  int Bevel = 0;
  int BevelWidth = 2;
  ChartBrush Brush{ChartRgb(255, 255, 225), 0};
  bool Clip = false;
  ChartColor Color = ChartRgb(255, 255, 225);
  ChartFont Font;
  ChartPen Frame;
  ChartGradient Gradient;
  bool MultiLine = false;
  int ShapeStyle = 0;
  int Style = kMarksLabel;  // kMarksValue, kMarksLabel
  bool Visible = false;
  int Transparency = 0;
  ChartShadow Shadow;
  bool Transparent = false;
  int DrawEvery = 1;
  // The chart keeps room above the plot for the marks (labels standing on
  // points at the plot's top edge), however small the chart or the page.
  bool ReserveRoom = false;
  // An upright mark is moved into the plot where it would reach past it.
  bool KeepInside = false;
  // Marks that would cover one already drawn are left out (ThinMarkBoxes),
  // ThinGap pixels kept clear around each; FirstMark's point, when it has a
  // label, is placed before all others (the current station of a section).
  bool Thin = false;
  int ThinGap = 2;
  int FirstMark = -1;
};

class ChartSeries {
 public:
  ChartSeries(Chart* owner, SeriesKind kind);

  Chart* Owner() const { return owner_; }
  SeriesKind Kind() const { return kind_; }
  // Name of the series type in style texts and settings keys ("Line", "Point").
  std::string TypeName() const;
  std::string ClassName() const;

  QString Title;
  // The legend's caption for the series when set, else the title (which
  // stays the series' name in settings and style texts).
  QString LegendText;
  // Drawn only inside the frame its two axes span (the plot may reach past
  // the axes' ends).
  bool ClipToAxes = false;
  const QString& LegendCaption() const { return LegendText.isEmpty() ? Title : LegendText; }
  ChartColor SeriesColor = ChartRgb(255, 0, 0);
  bool ColorEachPoint = false;
  ChartBrush Brush;
  ChartPen Pen;      // the line between points
  ChartPen LinePen;  // outline pen kept for style texts
  int Cursor = 0;    // mouse cursor over the series; kCursorHandPoint shows the hand
  SeriesPointer Pointer;
  SeriesMarks Marks;
  bool Stairs = false;          // each value holds until the next point's x
  bool InvertedStairs = false;  // the step comes first, then the level
  bool ClickableLine = true;    // a press on a line segment counts as a hit
  bool ErrorGates = false;      // draw the two "StdError" lists as vertical gates

  // Error-bar series.
  ChartPen ErrorPen;
  int ErrorStyle = 5;         // 0 left, 1 right, 2 left and right, 3 top, 4 bottom, 5 top and bottom
  int ErrorWidth = 100;       // whisker width
  int ErrorWidthUnits = 0;    // 0 percent of the bar, 1 pixels
  // High-low series.
  ChartBrush HighBrush{kColorWhite, 1};
  ChartPen HighPen;
  ChartBrush LowBrush{kColorWhite, 1};
  ChartPen LowPen;
  int Transparency = 0;  // percent

  AxisSide HorizAxis;  // Bottom or Top
  AxisSide VertAxis;   // Left or Right
  bool ExcludeFromAutoX = false;
  bool ExcludeFromAutoY = false;
  bool ShowInLegend = true;
  bool NoMenu = false;
  bool ClickableInside = false;
  bool NotClickable = false;
  ChartSeries* LinkedSeries = nullptr;
  int CurveSet = -1;  // index of the curve set the series belongs to, -1 none

  std::function<void(ChartSeries&, int index)> OnClick;

  bool Active() const { return active_; }
  void SetActive(bool on);

  // Points.
  int Count() const { return static_cast<int>(x_.size()); }
  int AddXY(double x, double y, const QString& label = QString(), ChartColor color = kColorDefault);
  void Clear();
  void Delete(int index);
  double XValue(int i) const { return x_[i]; }
  double YValue(int i) const { return y_[i]; }
  void SetXValue(int i, double v);
  void SetYValue(int i, double v);
  ChartColor ValueColor(int i) const { return colors_[i]; }
  void SetValueColor(int i, ChartColor c);
  const QString& Label(int i) const { return labels_[i]; }
  const std::vector<QString>& Labels() const { return labels_; }
  void SetLabel(int i, const QString& text);
  const std::vector<double>& XValues() const { return x_; }
  const std::vector<double>& YValues() const { return y_; }
  // Colour a point is drawn in (kColorNone for a gap).
  ChartColor DrawColor(int i) const;

  // Extra value lists, by position; several lists may share a name.
  int AddValueList(const std::string& name);
  int ValueListCount() const { return static_cast<int>(lists_.size()); }
  const std::string& ValueListName(int list) const { return lists_[list].first; }
  // Index of the first list of that name, -1 when none.
  int FindValueList(const std::string& name) const;
  std::vector<double>& ValueList(int list) { return lists_[list].second; }
  const std::vector<double>& ValueList(int list) const { return lists_[list].second; }
  // Value of list at point i, 0 when the list is shorter.
  double ListValue(int list, int i) const;

  // Style text kept for the series menu's "Default".
  std::string RememberedStyle;
  void RememberStyle();

  void Repaint();

 private:
  Chart* owner_;
  SeriesKind kind_;
  bool active_ = true;
  std::vector<double> x_, y_;
  std::vector<ChartColor> colors_;
  std::vector<QString> labels_;
  std::vector<std::pair<std::string, std::vector<double>>> lists_;
};

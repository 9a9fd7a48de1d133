#pragma once
// The chart widget of the kit: a title, a legend with check boxes, four axes
// around a plot rectangle and any number of series. It draws on any
// QPainter (widget, image of any size, SVG, printer) with the layout redone
// for the target rectangle, finds the part under the mouse, zooms and pans,
// and offers the settings gesture (Shift + right button) with axis and series
// menus.

#include <QFont>
#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "chartkit/chart_axis.h"
#include "chartkit/chart_series.h"
#include "chartkit/chart_styles.h"

class QMenu;
class QPainter;
class QPrinter;
class ChartSettingsStore;

// While set, the repaint requests that chart elements make when they change
// are ignored (set around large rebuilds and given back its previous value).
extern bool ChartRepaintLocked;

struct ChartTitle {
  QString Text;  // tagged text
  ChartFont Font;
  bool Visible = true;
};

// A scroll bar at the legend's right edge, shown while the legend holds
// more rows than fit: a click above or below the thumb pages, the thumb
// drags.
struct ChartLegendScrollBar {
  bool Visible = false;
  int Size = 7;  // width in pixels
  ChartBrush Brush;
  ChartPen Pen;
  ChartColor ThumbColor = ChartRgb(192, 192, 192);
};

struct ChartLegend {
  bool Visible = true;
  bool CheckBoxes = false;
  int MaxRows = 0;   // 0: as many as fit
  int FirstRow = 0;  // first row shown (paging and scrolling)
  int HideBelowWidth = 0;  // a chart narrower than this (pixels) leaves the legend out
  ChartFont Font;
  ChartPen Frame;
  ChartBrush Brush;
  ChartLegendScrollBar ScrollBar;
};

// The nearest-point marker: while the mouse moves over the plot, a circle
// around the point nearest to the mouse (of Series, or of every shown series
// when Series is null), Size pixels clear of the point's own marker, with a
// line from the mouse to it.
struct ChartNearestPoint {
  bool Active = false;
  ChartSeries* Series = nullptr;
  int Size = 5;
  ChartPen Pen;
  bool DrawLine = true;
};

// Which of a chart's mark boxes stay when marks may not cover each other:
// box `first` (when valid) is kept, then the others from left to right, each
// kept when it keeps `gap` pixels clear of every box kept before it. Empty
// boxes are never kept.
std::vector<bool> ThinMarkBoxes(const std::vector<QRect>& boxes, int first, int gap);

// A map's scale bar: the longest round length (1, 2 or 5 times a power of
// ten) that fits in maxPixels at unitsPerPixel; 0 when nothing fits.
double ScaleBarLength(double unitsPerPixel, int maxPixels);
// Draws a scale bar for a linear horizontal axis in the lower left corner of
// the plot: a bar of ScaleBarLength for a fifth of the plot's width, halved
// black and white, with its length and unit under it. Nothing on a
// logarithmic axis or a plot too small.
void DrawScaleBar(QPainter& painter, const ChartAxis& horizontal, const QRect& plot, const QString& unit);

// The part of a chart under a pixel.
struct ChartPart {
  enum Kind { None, Legend, Series, SeriesMark, Axis, Title, Background };
  Kind kind = None;
  ChartSeries* series = nullptr;
  int index = -1;  // point index; -999 inside a polygon without a point
  ChartAxis* axis = nullptr;
  int legendItem = -1;       // series index of the legend row
  bool legendCheck = false;  // on the row's check box
};

class Chart : public QWidget {
  Q_OBJECT

 public:
  explicit Chart(QWidget* parent = nullptr);
  ~Chart() override;

  // Axes.
  ChartAxis& Axis(AxisSide side) { return *axes_[static_cast<int>(side)]; }
  ChartAxis& LeftAxis() { return Axis(AxisSide::Left); }
  ChartAxis& RightAxis() { return Axis(AxisSide::Right); }
  ChartAxis& TopAxis() { return Axis(AxisSide::Top); }
  ChartAxis& BottomAxis() { return Axis(AxisSide::Bottom); }
  bool OwnsAxis(const ChartAxis* axis) const;

  // Series, drawn in order; the chart owns them.
  ChartSeries* AddSeries(SeriesKind kind);
  void RemoveSeries(ChartSeries* series);
  int SeriesCount() const { return static_cast<int>(series_.size()); }
  ChartSeries* Series(int i) const { return series_[i].get(); }
  int IndexOfSeries(const ChartSeries* series) const;

  ChartTitle Title;
  ChartLegend Legend;
  ChartNearestPoint NearestPoint;
  ChartColor BackColor = kColorWhite;
  ChartColor PlotColor = kColorWhite;                                    // back wall; kColorNone: not filled
  int MarginLeft = 3, MarginRight = 3, MarginTop = 4, MarginBottom = 4;  // percent of the chart
  bool AxisBehind = true;
  bool AllowZoom = true;
  bool AllowPanning = true;
  bool AllowMeasureLine = false;
  bool SeriesHitTest = false;
  bool DisableSeriesMenus = false;
  bool SegmentClicked = false;

  // Hooks for free drawing and the mouse. Keys and the wheel reach
  // OnKey and OnWheel before the chart's own handling.
  std::function<void(QPainter&)> OnBeforeDrawSeries;
  std::function<void(QPainter&)> OnAfterDraw;
  std::function<void(Chart&, ChartSeries&, int index, Qt::MouseButton, Qt::KeyboardModifiers, int x, int y)>
      OnSeriesIndexClick;
  std::function<void(ChartSeries&, int index, Qt::MouseButton)> OnClickSeries;
  std::function<void(Qt::MouseButton, Qt::KeyboardModifiers, int x, int y)> OnMouseDown;
  std::function<void(Qt::KeyboardModifiers, int x, int y)> OnMouseMove;
  // The mouse has left the chart (a read-out of the place under it is stale).
  std::function<void()> OnMouseLeave;
  std::function<void(Qt::MouseButton, Qt::KeyboardModifiers, int x, int y)> OnMouseUp;
  std::function<bool(int delta, Qt::KeyboardModifiers, int x, int y)> OnWheel;  // true: handled
  std::function<bool(int key, Qt::KeyboardModifiers)> OnKey;                    // true: handled
  std::function<void(Chart&)> OnLegendToggle;
  std::function<void(ChartAxis&)> OnAxisMenuAction;
  std::function<void(ChartSeries&)> OnSeriesMenuAction;
  std::function<void(ChartSeries&)> OnCurveSetClick;
  std::function<void()> OnClickTitle;
  std::function<void()> OnZoom;

  // Drawing. Draw lays the chart out for rect and paints it.
  void Draw(QPainter& painter, const QRect& rect);
  // Draws the chart into target as it looks on the screen: laid out at its
  // own width (and target's proportions) and scaled onto target, so that
  // margins kept in pixels, fonts and pens keep their proportions; on a
  // printer or PDF the texts and lines stay vector.
  void DrawScaled(QPainter& painter, const QRect& target);
  void AdjustAllRanges();
  QRect PlotRect() const { return plot_; }
  QRect LastRect() const { return lastRect_; }
  void Repaint();

  // Export. The layout is redone for each target size.
  QImage ToImage(const QSize& size);
  bool SaveToPng(const QString& path, const QSize& size);
  bool SaveToBmp(const QString& path, const QSize& size);
  bool SaveToSvg(const QString& path, const QSize& size);
  void Print(QPrinter& printer);

  // Finding the part under a pixel of the last layout.
  ChartPart PartAt(QPoint p);
  // Point index of a series under p (its points, then its line), -1 none.
  int SeriesClicked(ChartSeries& series, QPoint p);
  // Legend rows of the last layout (series index and row rectangle).
  struct LegendRow {
    int series;
    QRect rect;
    QRect check;
  };
  const std::vector<LegendRow>& LegendRows() const { return legendRows_; }
  QRect LegendRect() const { return legendRect_; }
  // The legend scroll bar's track and thumb of the last layout (empty when
  // it is not shown), and how many rows the legend shows at once.
  QRect LegendScrollTrack() const { return scrollTrack_; }
  QRect LegendScrollThumb() const { return scrollThumb_; }
  int LegendRowsShown() const { return static_cast<int>(legendRows_.size()); }
  // The point the nearest-point marker is on (none: null and -1).
  ChartSeries* NearestSeries() const { return nearestSeries_; }
  int NearestIndex() const { return nearestSeries_ ? nearestIndex_ : -1; }
  // Puts the marker on a point without the mouse (no line is drawn to it).
  void ShowNearestPoint(ChartSeries* series, int index);
  QRect TitleRect() const { return titleRect_; }
  // Where the last layout put an axis's title (empty when none is drawn;
  // a rotated title's box is its turned extent) and its tick labels' boxes.
  QRect AxisTitleRect(const ChartAxis& axis) const;
  std::vector<QRect> AxisLabelRects(const ChartAxis& axis) const;
  // The box of a point's mark in the last layout (empty when none was drawn).
  QRect MarkRect(const ChartSeries* series, int index) const;
  // Height the reserving series' marks need above the plot.
  int MarkRoomAbove() const;

  // Mouse handling, also callable from tests.
  void MousePress(QPoint p, Qt::MouseButton button, Qt::KeyboardModifiers mods);
  void MouseMove(QPoint p, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods);
  void MouseRelease(QPoint p, Qt::MouseButton button, Qt::KeyboardModifiers mods);
  void MouseWheel(QPoint p, int delta, Qt::KeyboardModifiers mods);

  // Zoom and scroll. While zoomed the axes keep the limits set here.
  void ZoomRect(const QRect& pixels);
  void UndoZoom();
  bool Zoomed() const { return zoomed_; }
  void Pan(int dxPixels, int dyPixels);

  // Legend toggling (the series' linked series follows), then OnLegendToggle.
  void ToggleSeries(ChartSeries& series);

  // Settings gesture and menus.
  bool SettingsGesture() const { return settingsGesture_; }
  ChartAxis* ClickedAxis() const { return clickedAxis_; }
  ChartSeries* ClickedSeries() const { return clickedSeries_; }
  QMenu* AxisMenu();    // "Options", "Default", "Fix range"
  QMenu* SeriesMenu();  // "Options", "Default", "Save", "to clipboard"
  void AxisMenuAction(int item);
  void SeriesMenuAction(int item);
  // Writes the displayed x and y values of a series as a text file.
  bool SaveSeriesToFile(const ChartSeries& series, const QString& path) const;
  QString SeriesPairsText(const ChartSeries& series) const;
  ChartSeries* MeasureSeries() const { return measure_; }
  QString HintText() const { return hint_; }
  int AxisHintCount() const { return axisHints_; }

  // Stored styles: sections name + "_axes", "_series", "_serie".
  void RememberAxes();
  void SaveAxesSettings(ChartSettingsStore& store, const std::string& name);
  void LoadAxesSettings(ChartSettingsStore& store, const std::string& name);
  void SaveAllSeriesStyles(ChartSettingsStore& store, const std::string& name);
  void LoadAllSeriesStyles(ChartSettingsStore& store, const std::string& name);
  void SaveSeriesStyle(ChartSettingsStore& store, const std::string& name, ChartSeries* series);
  void LoadSeriesStyle(ChartSettingsStore& store, const std::string& name, ChartSeries* series);

  // Dialogs (modal).
  void ShowSeriesEditor(ChartSeries& series);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void leaveEvent(QEvent* e) override;

 private:
  void Layout(QPainter& painter, const QRect& rect);
  // True when two equal-scale linear axes were matched and share label steps.
  bool ApplyEqualScale();
  void DrawAxis(QPainter& painter, ChartAxis& axis, bool gridOnly);
  void DrawAxisTitle(QPainter& painter, ChartAxis& axis);
  // The plot corner (1 top left, 2 top right, 3 bottom right, 4 bottom left)
  // a corner title takes, 0 for a title along its axis.
  int TitleCornerOf(const ChartAxis& axis) const;
  QRect LabelRect(const ChartAxis& axis, const QFont& font, double value) const;
  void DrawSeries(QPainter& painter, ChartSeries& series);
  void DrawHighLow(QPainter& painter, const ChartSeries& s, const std::vector<QPointF>& px,
                   const std::vector<char>& valid);
  void DrawErrorBars(QPainter& painter, const ChartSeries& s, const std::vector<QPointF>& px,
                     const std::vector<char>& valid);
  // styled: the painter already holds this pointer's pen and brush for this
  // colour (the point drawn before had the same), so they are not set again.
  void DrawPointer(QPainter& painter, const ChartSeries& series, QPointF at, ChartColor color, bool styled = false);
  void DrawLegend(QPainter& painter);
  void DrawNearestPoint(QPainter& painter);
  void FindNearestPoint(QPoint p);
  bool LegendScrollPress(QPoint p);
  void DragLegendThumb(int y);
  QPointF PointPixel(const ChartSeries& series, int i) const;
  ChartAxis* AxisAt(QPoint p);
  ChartPart PartUnder(QPoint p, bool press);
  bool Listened(const ChartSeries& s) const;
  void SaveZoomLimits();
  void FireAxisChanges();
  void ShowAxisHint(QPoint p);

  std::unique_ptr<ChartAxis> axes_[4];
  std::vector<std::unique_ptr<ChartSeries>> series_;
  QRect plot_, lastRect_, legendRect_, titleRect_;
  QRect axisRects_[4];
  // Room the tick labels take above and below the plot, without the corner
  // titles' row, which the layout reserves beyond them.
  int labelRoomAbove_ = 0, labelRoomBelow_ = 0;
  std::map<const ChartSeries*, std::vector<std::pair<int, QRect>>> markRects_;
  // The last point drawn on each plot pixel of a crowded series, -1 on all
  // others between paints (a paint puts back the entries it set), so that a
  // paint touches the pixels its points fall on, not all of the plot's.
  std::vector<int> lastOnPixel_;
  // The widest and the tallest mark of a reserving series, kept with the
  // labels and the font they were measured in: a layout measures the labels
  // again only when one of them or the font changed.
  struct MarkExtents {
    QFont Font;
    std::vector<QString> Labels;
    int Width = 0, Height = 0;
  };
  mutable std::map<const ChartSeries*, MarkExtents> markExtents_;
  // The size of every label of a marked series, kept with the labels and the
  // font they were measured in. Thinning lays out every mark of the series
  // on each redraw, and measuring text is what that would cost most; only a
  // change of the labels or the font measures them again.
  struct MarkSizes {
    QFont Font;
    std::vector<QString> Labels;
    std::vector<QSize> Sizes;  // empty size: an empty label
  };
  std::map<const ChartSeries*, MarkSizes> markSizes_;
  const std::vector<QSize>& MarkLabelSizes(const ChartSeries& series, const QFont& font);
  std::vector<LegendRow> legendRows_;
  QRect scrollTrack_, scrollThumb_;
  int legendItems_ = 0;
  int thumbGrab_ = 0;  // mouse offset into the thumb while it is dragged
  ChartSeries* nearestSeries_ = nullptr;
  int nearestIndex_ = -1;
  QPoint nearestMouse_;
  bool zoomed_ = false;
  struct SavedLimits {
    double minimum, maximum;
    bool automatic, autoMin, autoMax;
  } zoomSaved_[4] = {};
  bool settingsGesture_ = false;
  ChartAxis* clickedAxis_ = nullptr;
  ChartSeries* clickedSeries_ = nullptr;
  ChartSeries* measure_ = nullptr;
  bool measuring_ = false;
  QPoint measureStart_;
  enum class Drag { None, Zoom, Pan, LegendThumb } drag_ = Drag::None;
  QPoint dragStart_, dragNow_;
  QString hint_;
  int axisHints_ = 0;
  bool inMenuAction_ = false;
};

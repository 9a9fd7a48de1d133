#pragma once
// TPolygonChart: the chart on which the geological model of one survey line
// is drawn and edited. The model, the undo ring and the edit modes are the
// window-free PolygonEditorCore; this chart draws the bodies as filled shapes
// over an optional background picture, the free polylines, the node marks and
// the feedback of the edit in progress, and feeds the mouse to the core.

#include <QImage>
#include <functional>

#include "chartkit/chart.h"
#include "editors/polygon_edit_modes.h"

class TPolygonChart : public Chart, public PolygonEditorCore {
  Q_OBJECT

 public:
  explicit TPolygonChart(QWidget* parent = nullptr);

  // The background picture and its corners (x1, y1, x2, y2 in model units).
  QImage Background;
  std::array<double, 4> BackgroundCorners{};
  bool BackgroundVisible = false;
  // Bodies drawn 50 % transparent (over a background).
  bool Transparent = false;
  bool AutoScale = true;

  // Fired on every mouse move with MouseX, MouseZ updated.
  std::function<void()> OnModelMouseMove;
  // The body dialog of a double click; body 0, sub 0 is the base polygon.
  std::function<void(int body, int sub)> OnBodyDialog;

  void RebuildShapes() override;
  void UpdateAxisScale() override;

  // Free polylines: each is drawn by a line series of its own, whose look the
  // user changes through the chart's series menu (Shift + right click on the
  // line). The polyline's Style text is the look kept with the model.
  void RebuildLineSeries() override;
  void FreeLineSeries() override;
  void NewLineSeries(int line) override;
  void UpdateLineSeries(int line) override;
  // Every polyline's Style := the style text of its series.
  void RefreshLineStyles() override;
  // The series drawing polyline i; null when it has none.
  ChartSeries* LineSeries(int i) const;
  // The line record gets the polylines with the looks their series show.
  void SaveDrawing(linedata& line) const override;
  // Axes to the model box.
  void SyncAxes();
  // On: the chart fills its window; off: one model unit has the same size along both axes.
  void SetAutoScale(bool on);

  // The caption of a sub-polygon by its caption kind.
  static QString ShapeCaption(const aaa& attributes);
  // The model's position under a chart pixel.
  Complex ModelAt(int x, int y);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;

 private:
  // A series for polyline l in the default look, then style when not empty,
  // with l's points; l.Series points to it.
  ChartSeries* AddLineSeries(line& l, const std::string& style);
  // A series menu action on a polyline: a changed look becomes one undo step.
  void LineLookChanged(ChartSeries& series);
  // The series this chart made for polylines (the chart owns them).
  std::vector<ChartSeries*> lineSeries_;

  void DrawModel(QPainter& p);
  void DrawOverlay(QPainter& p);
  QPointF Pixel(double x, double z);
};

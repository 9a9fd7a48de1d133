#pragma once
// The 3D view of the fence diagram: a box with walls, axes and labels in
// which the rows stand as lit surfaces coloured through a one-dimensional
// texture of the colour scale, with the slice, the 1D columns, the boreholes
// and a map picture on the floor, and a draggable colour scale. Left drag
// turns the view, right drag pans it (or moves the colour scale when the
// press was on it), the wheel zooms. OpenGL compatibility profile.

#include <QFont>
#include <QImage>
#include <QMatrix4x4>
#include <QOpenGLWidget>
#include <QPen>
#include <QRect>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/arrays.h"
#include "fence/ui/gl_canvas.h"

class ChartAxis;
class FenceScene;
struct AxisMapping;
class QOpenGLFunctions_2_1;

// The map picture on the floor of the box: a picture and its four plan corners.
struct adatamap {
  QImage Picture;
  arofcomplexM Corners;
};

// Triangles over shared vertices: positions and normals (x, y, z each),
// texture coordinates, and a shade per vertex filled in for each frame.
struct SurfaceMesh {
  std::vector<float> V, N, T, C;
  std::vector<std::uint32_t> Index;
};
// Quadrilaterals (four vertices each) and triangles (three each), given
// vertex by vertex, as triangles over the distinct vertices.
SurfaceMesh ShareVertices(const std::vector<float>& quadV, const std::vector<float>& quadN,
                          const std::vector<float>& quadT, const std::vector<float>& triV,
                          const std::vector<float>& triN, const std::vector<float>& triT);

// Window x and y (pixels, OpenGL's y upward) of the vertices V (x, y, z
// each) taken through the matrix (projection x model-view) onto a viewport
// w x h pixels; NaN for a vertex the projection cannot place (at or behind
// the eye).
void WindowPositions(const std::vector<float>& V, const QMatrix4x4& matrix, int w, int h, std::vector<float>& xy);
// For each window position of xy (x, y each), the pixel centres within a
// thirty-second of a pixel of it, four numbers per vertex: the first and the
// last column, the first and the last row whose centre c + 0.5 lies at most
// that far beyond it on the near side, clamped to the viewport w x h pixels
// (first one past the last when there is none). A vertex without a position
// gets the whole viewport. A triangle's box holds a centre exactly when the
// least of its corners' firsts is not past the greatest of their lasts, in
// columns and in rows. w and h at most 32767.
void CentreSpans(const std::vector<float>& xy, int w, int h, std::vector<std::int16_t>& spans);
// Appends to kept the triangles (three indices each) of index[first, first +
// count) that may hold the centre of a pixel of the viewport, their vertices
// at the window positions xy with the spans CentreSpans made of them for
// that viewport. A triangle between the pixel centres colours no pixel, drawn or
// not: it is left out. Kept are also those with a vertex that has no window
// position. The test allows a thirty-second of a pixel for the renderer's
// rounding, so no triangle that could colour a pixel is dropped. Without
// exact, a triangle whose box holds a centre is kept; with it, a small one
// only when a centre lies inside it (or that little outside an edge).
void TrianglesOnPixelCentres(const std::vector<float>& xy, const std::vector<std::int16_t>& spans,
                             const std::vector<std::uint32_t>& index, size_t first, size_t count, bool exact,
                             std::vector<std::uint32_t>& kept);

// The elevation at the box's z: the box's z is minus the elevation (measured
// from sea level, it grows downwards with depth). The upright's labels and
// the limits in the Z axis editor read elevations, as the model section's
// vertical axis does. Its own inverse; never -0.
inline double FenceElevation(double z) { return z == 0 ? 0.0 : -z; }

// How one axis of the box is labelled: a title replacing the axis's letter
// when not empty, the step between labels (0 chooses one), the fonts, the
// value format of the labels, what is shown, the scale (logarithmic with its
// base), the direction, the pens of the grid lines drawn on the walls at the
// labels and between them (no pen: no grid), the ticks (lengths in pixels,
// no pen: not drawn) and the ruler along the labelled edge.
struct FenceAxisStyle {
  QString Title;
  double Increment = 0;
  QFont LabelsFont, TitleFont;
  bool Visible = true, Labels = true, Ticks = true, TitleVisible = true;
  std::string ValueFormat;
  bool Logarithmic = false;
  double LogBase = 10;
  // As on a chart axis: a vertical axis not inverted has its values growing
  // upward, a horizontal one away from the box's origin corner.
  bool Inverted = false;
  QPen GridPen, MinorGridPen;
  int MinorTickCount = 3;
  QPen TickPen{Qt::black}, InnerTickPen{Qt::NoPen}, MinorTickPen{Qt::gray};
  int TickLength = 4, TickInnerLength = 0, MinorTickLength = 2;
  bool Ruler = false;
  int RulerWidth = 2;
};

// The value format, log base, grid and tick pens, tick lengths and ruler of
// a chart axis, for a side of the box.
void TakeLinesAndFormat(FenceAxisStyle& style, const ChartAxis& axis);

// Where a value lies along one side of the box, as a fraction of the side (0
// at the lower limit, 1 at the upper). Logarithmic only when asked for and
// both limits are positive; otherwise linear. On a logarithmic side a value
// below the lower limit (zero and negative ones too) lies at the lower limit,
// so no value gives a coordinate that is not a number.
// Inverted, the fractions run from the upper limit (0) to the lower (1).
struct FenceBoxScale {
  FenceBoxScale(double lo, double hi, bool logarithmic, bool inverted = false);
  bool Logarithmic = false;
  bool Inverted = false;
  double Low = 0;
  double Fraction(double v) const {
    const double f = Logarithmic ? (std::log(v > Low ? v : Low) - u0_) / span_ : (v - Low) / span_;
    return Inverted ? 1.0 - f : f;
  }
  double ValueAt(double fraction) const;  // the inverse of Fraction

 private:
  double u0_ = 0, span_ = 1;
};

class TFenceView : public QOpenGLWidget {
  Q_OBJECT

 public:
  explicit TFenceView(FenceScene& scene, QWidget* parent = nullptr);
  ~TFenceView() override;

  // View: rotation about the vertical and elevation above the horizon in
  // degrees, zoom (20 frames the box), pan offsets in pixels.
  double Rotation = 30.0;
  double Elevation = 25.0;
  double Zoom = 20.0;
  double HOffset = 0.0, VOffset = 0.0;
  double Perspective = 50.0;

  // Axis proportions: with EqualScale the box keeps X:Y:Z in the ratio of the
  // value spans multiplied by the factors.
  bool EqualScale = false;
  double ScaleX = 1.0, ScaleY = 1.0, ScaleZ = 1.0;

  // Switches of the "Options" page.
  bool DrawColumns = false;
  bool DrawBoreholes = true;
  int ComboIndex = 0;
  QRect ScaleBox{QPoint(10, 10), QPoint(60, 200)};
  adatamap MapData;

  // Axis ranges; ApplyAxisScales of the window sets them from the bounds.
  double XMin = 0, XMax = 1, YMin = 0, YMax = 1, ZMin = 0, ZMax = 1;
  // Labelling of the X, Y and Z axes, set by the window from its axis settings.
  std::array<FenceAxisStyle, 3> AxisStyles;
  // The title drawn at axis i (0 X, 1 Y, 2 Z), the values it is labelled at
  // (and the grid lines drawn at) and the text of a label.
  QString AxisTitle(int i) const;
  std::vector<double> AxisLabelValues(int i) const;
  QString AxisLabelText(int i, double v) const;
  // The window pixel of value v on the edge axis i is labelled along.
  QPointF AxisEdgePoint(int i, double v) const;
  // The texts of the last frame's axes as drawn: the axis, whether it is the
  // title, the text and its box in window pixels.
  struct DrawnAxisText {
    int Axis = 0;
    bool Title = false;
    QString Text;
    QRectF Box;
  };
  std::vector<DrawnAxisText> DrawnAxisTexts;
  // The values of the minor ticks and the minor grid of axis i, between the
  // labels as a chart axis has them.
  std::vector<double> AxisMinorValues(int i) const;
  // The value of axis i at a fraction of its side as the canvas runs (x to
  // the right, y into the picture, z down): the walls, the floor and the labelled edges stay where they
  // are when an axis is inverted, only the values along them run the other way.
  double AxisValueAt(int i, double fraction) const { return AxisScale(i).ValueAt(fraction); }
  // The scale of axis i as drawn: logarithmic only while its limits allow.
  FenceBoxScale AxisScale(int i) const;

  // Canvas position (x right, y down, z into the picture, pixels relative to
  // the box centre) of a value triple.
  float3d ToCanvas(double x, double y, double z) const;
  // Window pixel of a value triple in the current view.
  QPointF ToWindow(double x, double y, double z) const;
  // Box side lengths in pixels along X, Y (depth) and Z (vertical).
  std::array<double, 3> AxisLengths() const;

  // Renders the view into an image of the widget's size (offscreen allowed).
  QImage RenderImage();

 signals:
  void ViewChanged();

 protected:
  void initializeGL() override;
  void resizeGL(int w, int h) override;
  void paintGL() override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;

 private:
  void SetupMatrices();
  void DrawWalls();
  void DrawScene();
  void DrawSurfaces();
  void DrawColumnBoxes();
  void DrawBoreholeColumns();
  void DrawMapTexture();
  void DrawAxesLabels(class QPainter& painter);
  void DrawColorScale(class QPainter& painter, int left, int top, int bottom);
  void UploadPalette();
  void UploadDashes(unsigned short pattern);

  // The surfaces in OpenGL coordinates with their normals and texture
  // coordinates, kept until the rows, the colour limits or the box change
  // (turning, zooming and panning reuse them).
  struct SurfaceCache {
    std::vector<double> Key;
    std::vector<float> QuadV, QuadN, QuadT, TriV, TriN, TriT;  // while building
    SurfaceMesh Mesh;
    std::uint32_t SliceFirst = 0;  // the slice's triangles follow the rows'
  };
  // Side lengths and scales of the box, taken once for many points.
  struct BoxFrame {
    std::array<double, 3> L;
    std::array<FenceBoxScale, 3> S;
    float3d ToCanvas(double x, double y, double z) const;
  };
  BoxFrame Frame() const;
  // Decade labels of a logarithmic axis i with the mapping they were taken
  // on; false where the axis is not logarithmic or has fewer than two.
  bool AxisDecades(int i, AxisMapping& m, std::vector<double>& decades) const;
  void DrawGrid(const BoxFrame& frame);
  void DrawGridLines(const BoxFrame& frame, int i, const QPen& pen, const std::vector<double>& values);
  std::vector<double> SurfaceKey() const;
  void BuildSurfaceCache();

  FenceScene& scene_;
  SurfaceCache cache_;
  QOpenGLFunctions_2_1* gl_ = nullptr;
  GlCanvas canvas_;
  unsigned paletteTexture_ = 0;
  unsigned dashTexture_ = 0;
  unsigned short dashPattern_ = 0;  // the pattern in dashTexture_
  unsigned buffers_[4] = {0, 0, 0, 0};  // positions, texture coordinates, shades, triangles
  // The triangles drawn in the current frame and the window positions of
  // the vertices they were chosen by.
  std::vector<std::uint32_t> drawnIndex_;
  std::vector<float> windowScratch_;
  std::vector<std::int16_t> spanScratch_;
  // The view the triangle buffer's choice and the shades were made for:
  // the surfaces (counted by cacheSerial_), the framebuffer's size and the
  // matrix, the normal matrix. A frame in the same view sends nothing anew.
  unsigned cacheSerial_ = 0;
  std::vector<float> drawnView_, shadedView_;
  std::uint32_t drawnSliceFirst_ = 0;
  bool cacheUploaded_ = false;
  bool wholeIndexUploaded_ = false;  // the triangle buffer holds every triangle of the surfaces
  arofintM uploadedTable_;
  QMatrix4x4 projection_, modelView_;
  QPoint lastMouse_;
  bool draggingScale_ = false;
  bool rotating_ = false;
};

#include "fence/ui/fence_view.h"

#include <QMouseEvent>
#include <QOpenGLFunctions_2_1>
#include <QOpenGLVersionFunctionsFactory>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>

#include "chartkit/axis_math.h"
#include "chartkit/chart_axis.h"
#include "chartkit/hatch_brushes.h"
#include "core/borehole_records.h"
#include "core/globals.h"
#include "core/number_text.h"
#include "chartkit/tagged_text.h"
#include "sections/ui/section_common.h"
#include "fence/fence_scene.h"
#include "sections/smooth_raster.h"

namespace {

QColor ColorOf(int c) { return QColor(c & 255, (c >> 8) & 255, (c >> 16) & 255); }

double Span(double lo, double hi) { return hi > lo ? hi - lo : 1.0; }

float3d Gl(const float3d& c) { return {c.X, -c.Y, -c.Z}; }

float3d Mean(const float3d& a, const float3d& b) { return {(a.X + b.X) / 2, (a.Y + b.Y) / 2, (a.Z + b.Z) / 2}; }

// The dashes of a pen as 16 pixels (lowest bit first, a set bit drawn), the
// nearest to the pen's own; 0 for a solid line.
unsigned short StipplePattern(Qt::PenStyle style) {
  switch (style) {
    case Qt::DashLine:
      return 0x1F1F;
    case Qt::DotLine:
      return 0x9249;
    case Qt::DashDotLine:
      return 0x18FF;
    case Qt::DashDotDotLine:
      return 0x123F;
    default:
      return 0;
  }
}

}  // namespace

FenceBoxScale::FenceBoxScale(double lo, double hi, bool logarithmic, bool inverted)
    : Logarithmic(logarithmic && lo > 0 && hi > lo && std::isfinite(hi)), Inverted(inverted), Low(lo) {
  if (Logarithmic) {
    u0_ = std::log(lo);
    span_ = std::log(hi) - u0_;
  } else {
    span_ = Span(lo, hi);
  }
}

double FenceBoxScale::ValueAt(double fraction) const {
  if (Inverted) fraction = 1.0 - fraction;
  return Logarithmic ? std::exp(u0_ + fraction * span_) : Low + fraction * span_;
}

SurfaceMesh ShareVertices(const std::vector<float>& quadV, const std::vector<float>& quadN,
                          const std::vector<float>& quadT, const std::vector<float>& triV,
                          const std::vector<float>& triN, const std::vector<float>& triT) {
  SurfaceMesh m;
  // A vertex is shared only where position, normal and texture coordinate
  // are the same to the bit, so every triangle gets exactly what it had.
  using Key = std::array<std::uint32_t, 7>;
  struct Hash {
    size_t operator()(const Key& k) const {
      std::uint64_t h = 1469598103934665603ull;
      for (std::uint32_t w : k) h = (h ^ w) * 1099511628211ull;
      return static_cast<size_t>(h);
    }
  };
  std::unordered_map<Key, std::uint32_t, Hash> seen;
  seen.reserve((quadT.size() + triT.size()) / 2);
  auto vertex = [&](const std::vector<float>& v, const std::vector<float>& n, const std::vector<float>& t,
                    size_t i) {
    Key k;
    std::memcpy(k.data(), &v[3 * i], 3 * sizeof(float));
    std::memcpy(k.data() + 3, &n[3 * i], 3 * sizeof(float));
    std::memcpy(k.data() + 6, &t[i], sizeof(float));
    const auto [at, added] = seen.try_emplace(k, static_cast<std::uint32_t>(m.T.size()));
    if (added) {
      m.V.insert(m.V.end(), &v[3 * i], &v[3 * i] + 3);
      m.N.insert(m.N.end(), &n[3 * i], &n[3 * i] + 3);
      m.T.push_back(t[i]);
    }
    m.Index.push_back(at->second);
  };
  // A quadrilateral a b c d as the triangles (a, b, c) and (a, c, d): the
  // split the renderer itself makes of a quadrilateral, so the colours
  // across a cell stay as they were drawn as quadrilaterals.
  for (size_t q = 0; q + 3 < quadT.size(); q += 4)
    for (size_t k : {q, q + 1, q + 2, q, q + 2, q + 3}) vertex(quadV, quadN, quadT, k);
  for (size_t i = 0; i < triT.size(); ++i) vertex(triV, triN, triT, i);
  return m;
}

void WindowPositions(const std::vector<float>& V, const QMatrix4x4& matrix, int w, int h, std::vector<float>& xy) {
  const size_t n = V.size() / 3;
  xy.resize(2 * n);
  const float* m = matrix.constData();  // column-major
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const double hw = 0.5 * w, hh = 0.5 * h;
  for (size_t i = 0; i < n; ++i) {
    const double x = V[3 * i], y = V[3 * i + 1], z = V[3 * i + 2];
    const double cx = m[0] * x + m[4] * y + m[8] * z + m[12];
    const double cy = m[1] * x + m[5] * y + m[9] * z + m[13];
    const double cw = m[3] * x + m[7] * y + m[11] * z + m[15];
    const bool placed = cw > 1e-9 && std::isfinite(cx) && std::isfinite(cy);
    const double r = 1.0 / cw;
    xy[2 * i] = placed ? static_cast<float>((cx * r + 1.0) * hw) : nan;
    xy[2 * i + 1] = placed ? static_cast<float>((cy * r + 1.0) * hh) : nan;
  }
}

namespace {
// How far beyond a triangle's edge a pixel centre may lie and still count
// as covered: room for the renderer's own rounding of the corners.
constexpr float kCentreMargin = 1.0f / 32.0f;

// The round step after s in the run 1, 2, 5, 10, 20 ...; a step that is not
// of that run goes to the round one above it.
double NextRoundStep(double s) {
  const double decade = std::pow(10.0, std::floor(std::log10(s) + 1e-9));
  const double m = s / decade;
  return (m < 1.5 ? 2.0 : m < 3.5 ? 5.0 : 10.0) * decade;
}
}  // namespace

void CentreSpans(const std::vector<float>& xy, int w, int h, std::vector<std::int16_t>& spans) {
  const size_t n = xy.size() / 2;
  spans.resize(4 * n);
  // The first centre at or after lo and the last at or before hi, clamped
  // to 0 .. size and -1 .. size - 1: clamped first (and the last moved up
  // by one), the values are not negative and round toward zero as floor
  // would. Clamped to the viewport a span keeps its answer: the least first
  // and the greatest last of a triangle's corners are clamped alike.
  const float fw = static_cast<float>(w), fh = static_cast<float>(h);
  auto firstAfter = [](float lo, float size) {
    const float u = std::min(std::max(lo, 0.0f), size);
    const int i = static_cast<int>(u);
    return static_cast<std::int16_t>(i + (u > static_cast<float>(i)));
  };
  auto lastBefore = [](float hi, float size) {
    const float u = std::min(std::max(hi, -1.0f), size - 1.0f) + 1.0f;
    return static_cast<std::int16_t>(static_cast<int>(u) - 1);
  };
  for (size_t i = 0; i < n; ++i) {
    float x = xy[2 * i], y = xy[2 * i + 1];
    // A vertex without a position spans the whole viewport.
    const bool placed = x == x && y == y;
    x = placed ? x : 0.0f;
    y = placed ? y : 0.0f;
    std::int16_t* s = &spans[4 * i];
    s[0] = placed ? firstAfter(x - kCentreMargin - 0.5f, fw) : std::int16_t{0};
    s[1] = placed ? lastBefore(x + kCentreMargin - 0.5f, fw) : static_cast<std::int16_t>(w - 1);
    s[2] = placed ? firstAfter(y - kCentreMargin - 0.5f, fh) : std::int16_t{0};
    s[3] = placed ? lastBefore(y + kCentreMargin - 0.5f, fh) : static_cast<std::int16_t>(h - 1);
  }
}

void TrianglesOnPixelCentres(const std::vector<float>& xy, const std::vector<std::int16_t>& spans,
                             const std::vector<std::uint32_t>& index, size_t first, size_t count, bool exact,
                             std::vector<std::uint32_t>& kept) {
  // A triangle whose box holds more centres than this is kept without
  // looking at them one by one: it most likely covers one.
  constexpr int kMostCentres = 24;
  const size_t end = std::min(first + count, index.size());
  kept.reserve(kept.size() + (end > first ? end - first : 0));
  auto keep = [&kept](std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    kept.push_back(a);
    kept.push_back(b);
    kept.push_back(c);
  };
  for (size_t t = first; t + 3 <= end; t += 3) {
    const std::uint32_t a = index[t], b = index[t + 1], c = index[t + 2];
    const std::int16_t* sa = &spans[4 * a];
    const std::int16_t* sb = &spans[4 * b];
    const std::int16_t* sc = &spans[4 * c];
    const int cx0 = std::min({sa[0], sb[0], sc[0]}), cx1 = std::max({sa[1], sb[1], sc[1]});
    const int cy0 = std::min({sa[2], sb[2], sc[2]}), cy1 = std::max({sa[3], sb[3], sc[3]});
    if (cx0 > cx1 || cy0 > cy1) continue;
    if (!exact || (cx1 - cx0 + 1) * (cy1 - cy0 + 1) > kMostCentres) {
      keep(a, b, c);
      continue;
    }
    const double px[3] = {xy[2 * a], xy[2 * b], xy[2 * c]}, py[3] = {xy[2 * a + 1], xy[2 * b + 1], xy[2 * c + 1]};
    if (std::isnan(px[0]) || std::isnan(px[1]) || std::isnan(px[2]) || std::isnan(py[0]) || std::isnan(py[1]) ||
        std::isnan(py[2])) {
      keep(a, b, c);
      continue;
    }
    // The centres in the box one by one: one inside every edge, or outside
    // it by no more than the margin, keeps the triangle. The edges are
    // turned to have the inside on their left whichever way the corners
    // run; when the corners lie on one line either turn will do, as every
    // point of the triangle lies on every edge's line then.
    const double turn = (px[1] - px[0]) * (py[2] - py[0]) - (py[1] - py[0]) * (px[2] - px[0]) < 0 ? -1.0 : 1.0;
    double ex[3], ey[3], slack[3];
    for (int e = 0; e < 3; ++e) {
      const int f = e == 2 ? 0 : e + 1;
      ex[e] = turn * (px[f] - px[e]);
      ey[e] = turn * (py[f] - py[e]);
      slack[e] = -static_cast<double>(kCentreMargin) * std::sqrt(ex[e] * ex[e] + ey[e] * ey[e]);
    }
    bool covers = false;
    for (int cy = cy0; cy <= cy1 && !covers; ++cy)
      for (int cx = cx0; cx <= cx1 && !covers; ++cx) {
        const double qx = cx + 0.5, qy = cy + 0.5;
        covers = ex[0] * (qy - py[0]) - ey[0] * (qx - px[0]) >= slack[0] &&
                 ex[1] * (qy - py[1]) - ey[1] * (qx - px[1]) >= slack[1] &&
                 ex[2] * (qy - py[2]) - ey[2] * (qx - px[2]) >= slack[2];
      }
    if (covers) keep(a, b, c);
  }
}

void TakeLinesAndFormat(FenceAxisStyle& style, const ChartAxis& axis) {
  style.ValueFormat = axis.ValueFormat;
  style.LogBase = axis.LogarithmicBase;
  style.GridPen = axis.Grid.ToQPen();
  style.MinorGridPen = axis.MinorGrid.ToQPen();
  style.MinorTickCount = axis.MinorTickCount;
  style.TickPen = axis.Ticks.ToQPen();
  style.InnerTickPen = axis.TicksInner.ToQPen();
  style.MinorTickPen = axis.MinorTicks.ToQPen();
  style.TickLength = axis.TickLength;
  style.TickInnerLength = axis.TickInnerLength;
  style.MinorTickLength = axis.MinorTickLength;
  style.Ruler = axis.DrawRuler;
  style.RulerWidth = std::max(2, 2 * axis.AxisPen.Width);
}

TFenceView::TFenceView(FenceScene& scene, QWidget* parent) : QOpenGLWidget(parent), scene_(scene) {
  setObjectName("Chart3");
  setMinimumSize(200, 150);
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  QFont labels("DejaVu Sans");
  labels.setPixelSize(11);
  QFont title = labels;
  title.setBold(true);
  // Value format and grid as a chart axis has them until the window hands
  // over the axis settings.
  const ChartAxis plain(nullptr, AxisSide::Bottom);
  for (FenceAxisStyle& style : AxisStyles) {
    style.LabelsFont = labels;
    style.TitleFont = title;
    TakeLinesAndFormat(style, plain);
  }
  // Depths grow downward.
  AxisStyles[2].Inverted = true;
}

TFenceView::~TFenceView() {
  if (gl_ && (paletteTexture_ || dashTexture_ || buffers_[0])) {
    makeCurrent();
    if (paletteTexture_) gl_->glDeleteTextures(1, &paletteTexture_);
    if (dashTexture_) gl_->glDeleteTextures(1, &dashTexture_);
    if (buffers_[0]) gl_->glDeleteBuffers(4, buffers_);
    doneCurrent();
  }
}

void TFenceView::initializeGL() {
  gl_ = QOpenGLVersionFunctionsFactory::get<QOpenGLFunctions_2_1>(QOpenGLContext::currentContext());
  if (gl_) gl_->initializeOpenGLFunctions();
  canvas_.Gl = gl_;
  paletteTexture_ = 0;
  dashTexture_ = 0;
  uploadedTable_.clear();
  // A new context: the surfaces go into new buffers.
  std::fill(std::begin(buffers_), std::end(buffers_), 0u);
  cacheUploaded_ = false;
}

void TFenceView::resizeGL(int, int) {}

std::array<double, 3> TFenceView::AxisLengths() const {
  const double base = 0.55 * std::min(width(), height());
  if (!EqualScale) return {base, base, 0.6 * base};
  const double ex = Span(XMin, XMax) * ScaleX, ey = Span(YMin, YMax) * ScaleY, ez = Span(ZMin, ZMax) * ScaleZ;
  const double k = base / std::max({ex, ey, ez});
  return {ex * k, ey * k, ez * k};
}

FenceBoxScale TFenceView::AxisScale(int i) const {
  const double lo = i == 0 ? XMin : i == 1 ? YMin : ZMin;
  const double hi = i == 0 ? XMax : i == 1 ? YMax : ZMax;
  const FenceAxisStyle& style = AxisStyles[static_cast<size_t>(i)];
  // The canvas's z runs down: a vertical axis grows upward unless inverted.
  return FenceBoxScale(lo, hi, style.Logarithmic, i == 2 ? !style.Inverted : style.Inverted);
}

TFenceView::BoxFrame TFenceView::Frame() const { return {AxisLengths(), {AxisScale(0), AxisScale(1), AxisScale(2)}}; }

float3d TFenceView::BoxFrame::ToCanvas(double x, double y, double z) const {
  return {(S[0].Fraction(x) - 0.5) * L[0], (S[2].Fraction(z) - 0.5) * L[2], (S[1].Fraction(y) - 0.5) * L[1]};
}

float3d TFenceView::ToCanvas(double x, double y, double z) const { return Frame().ToCanvas(x, y, z); }

QPointF TFenceView::ToWindow(double x, double y, double z) const {
  const aroffloat3dM p = ProjectPointsToScreen(modelView_, projection_, {0, 0, width(), height()}, height(),
                                               {Gl(ToCanvas(x, y, z))});
  return {p[0].X, p[0].Y};
}

void TFenceView::SetupMatrices() {
  const double fov = 10.0 + 0.5 * std::clamp(Perspective, 0.0, 100.0);
  const double distance = height() / 2.0 / std::tan(fov / 2.0 * M_PI / 180.0);
  projection_.setToIdentity();
  projection_.perspective(static_cast<float>(fov), static_cast<float>(width()) / std::max(height(), 1),
                          static_cast<float>(distance * 0.05), static_cast<float>(distance * 20.0));
  modelView_.setToIdentity();
  modelView_.translate(static_cast<float>(HOffset), static_cast<float>(-VOffset), static_cast<float>(-distance));
  modelView_.rotate(static_cast<float>(Elevation), 1, 0, 0);
  modelView_.rotate(static_cast<float>(-Rotation), 0, 1, 0);
  const float zoom = static_cast<float>(std::pow(1.02, Zoom - 20.0));
  modelView_.scale(zoom);
}

void TFenceView::UploadPalette() {
  if (paletteTexture_ && uploadedTable_ == scene_.ColorTable) return;
  if (!paletteTexture_) gl_->glGenTextures(1, &paletteTexture_);
  const std::vector<std::uint32_t> texels = PaletteTexels(scene_.ColorTable);
  gl_->glBindTexture(GL_TEXTURE_1D, paletteTexture_);
  gl_->glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  gl_->glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  gl_->glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  gl_->glTexImage1D(GL_TEXTURE_1D, 0, GL_RGBA, static_cast<GLsizei>(texels.size()), 0, GL_BGRA, GL_UNSIGNED_BYTE,
                    texels.data());
  uploadedTable_ = scene_.ColorTable;
}

void TFenceView::paintGL() {
  QPainter painter(this);
  painter.beginNativePainting();
  if (gl_) {
    SetupMatrices();
    gl_->glViewport(0, 0, static_cast<GLsizei>(width() * devicePixelRatioF()),
                    static_cast<GLsizei>(height() * devicePixelRatioF()));
    gl_->glClearColor(1, 1, 1, 1);
    gl_->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gl_->glEnable(GL_DEPTH_TEST);
    gl_->glDepthFunc(GL_LEQUAL);
    gl_->glMatrixMode(GL_PROJECTION);
    gl_->glLoadMatrixf(projection_.constData());
    gl_->glMatrixMode(GL_MODELVIEW);
    gl_->glLoadMatrixf(modelView_.constData());
    DrawWalls();
    DrawScene();
    gl_->glDisable(GL_DEPTH_TEST);
    gl_->glDisable(GL_LIGHTING);
  }
  painter.endNativePainting();
  painter.setRenderHint(QPainter::Antialiasing, true);
  DrawAxesLabels(painter);
  if (scene_.Rows.size() > 1) DrawColorScale(painter, ScaleBox.left(), ScaleBox.top(), ScaleBox.bottom());
}

void TFenceView::DrawWalls() {
  gl_->glDisable(GL_LIGHTING);
  gl_->glDisable(GL_TEXTURE_1D);
  gl_->glDisable(GL_TEXTURE_2D);
  // Floor, back and left walls: light planes a little behind the box so
  // that surfaces lying on them stay in front.
  const BoxFrame f = Frame();
  // The corners by their place on the canvas, whichever way the axes run.
  auto corner = [&f](int x, int y, int z) {
    return float3d{(x - 0.5) * f.L[0], (z - 0.5) * f.L[2], (y - 0.5) * f.L[1]};
  };
  const float3d c[8] = {corner(0, 0, 0), corner(1, 0, 0), corner(1, 1, 0), corner(0, 1, 0),
                        corner(0, 0, 1), corner(1, 0, 1), corner(1, 1, 1), corner(0, 1, 1)};
  auto quad = [&](int a, int b, int d, int e, float grey) {
    gl_->glColor3f(grey, grey, grey);
    gl_->glBegin(GL_QUADS);
    for (int i : {a, b, d, e}) EmitVertex3D(gl_, c[i].X, c[i].Y, c[i].Z);
    gl_->glEnd();
  };
  gl_->glEnable(GL_POLYGON_OFFSET_FILL);
  gl_->glPolygonOffset(2.0f, 2.0f);
  if (!MapData.Picture.isNull()) {
    // The floor is the map picture.
  } else {
    quad(4, 5, 6, 7, 0.93f);
  }
  quad(3, 2, 6, 7, 0.96f);
  quad(0, 3, 7, 4, 0.96f);
  gl_->glDisable(GL_POLYGON_OFFSET_FILL);
  gl_->glColor3f(0.45f, 0.45f, 0.45f);
  gl_->glLineWidth(1.0f);
  const int edges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6}, {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
  gl_->glBegin(GL_LINES);
  for (const auto& e : edges)
    for (int i : e) EmitVertex3D(gl_, c[i].X, c[i].Y, c[i].Z);
  gl_->glEnd();
  DrawGrid(f);
}

void TFenceView::DrawGrid(const BoxFrame& f) {
  // Each axis's grid lies on the two walls that hold its direction: X on the
  // back wall and the floor, Y on the left wall and the floor, Z on the back
  // and the left wall. The walls lie a little behind, so the lines stay
  // visible on them; the lines leave the depths alone, so that a surface
  // drawn later covers them even where it lies in a wall's plane.
  gl_->glDepthMask(GL_FALSE);
  for (int i = 0; i < 3; ++i) {
    const FenceAxisStyle& style = AxisStyles[static_cast<size_t>(i)];
    if (!style.Visible) continue;
    // The minor grid first, so that the major lines lie over it.
    if (style.MinorGridPen.style() != Qt::NoPen) DrawGridLines(f, i, style.MinorGridPen, AxisMinorValues(i));
    if (style.GridPen.style() != Qt::NoPen) DrawGridLines(f, i, style.GridPen, AxisLabelValues(i));
  }
  gl_->glDepthMask(GL_TRUE);
  gl_->glLineWidth(1.0f);
}

void TFenceView::DrawGridLines(const BoxFrame& f, int i, const QPen& pen, const std::vector<double>& values) {
  // The walls by their place on the canvas: x0 the left one, y1 the back
  // one, z1 the floor.
  const double x0 = AxisValueAt(0, 0), x1 = AxisValueAt(0, 1), y0 = AxisValueAt(1, 0), y1 = AxisValueAt(1, 1),
               z0 = AxisValueAt(2, 0), z1 = AxisValueAt(2, 1);
  std::vector<float3d> ends;
  ends.reserve(values.size() * 4);
  for (double v : values) {
    const float3d line[4] = {
        i == 0 ? f.ToCanvas(v, y1, z0) : i == 1 ? f.ToCanvas(x0, v, z0) : f.ToCanvas(x0, y1, v),
        i == 0 ? f.ToCanvas(v, y1, z1) : i == 1 ? f.ToCanvas(x0, v, z1) : f.ToCanvas(x1, y1, v),
        i == 0 ? f.ToCanvas(v, y0, z1) : i == 1 ? f.ToCanvas(x0, v, z1) : f.ToCanvas(x0, y0, v),
        i == 0 ? f.ToCanvas(v, y1, z1) : i == 1 ? f.ToCanvas(x1, v, z1) : f.ToCanvas(x0, y1, v)};
    for (const float3d& p : line) ends.push_back(Gl(p));
  }
  if (ends.empty()) return;
  const QColor color = pen.color();
  gl_->glColor3f(static_cast<float>(color.redF()), static_cast<float>(color.greenF()),
                 static_cast<float>(color.blueF()));
  const int penWidth = std::max(1, pen.width());
  gl_->glLineWidth(static_cast<float>(penWidth));
  // Dashes come from a repeating texture of the pattern whose gaps are
  // discarded, its coordinate running with the line's length on the
  // screen: the renderer's own line stipple costs more than all the rest
  // of a frame's box.
  const unsigned short dashes = StipplePattern(pen.style());
  std::vector<float> along(ends.size(), 0.0f);
  if (dashes) {
    UploadDashes(dashes);
    gl_->glEnable(GL_TEXTURE_1D);
    gl_->glBindTexture(GL_TEXTURE_1D, dashTexture_);
    gl_->glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    gl_->glEnable(GL_ALPHA_TEST);
    gl_->glAlphaFunc(GL_GREATER, 0.5f);
    const double scale = devicePixelRatioF();
    const aroffloat3dM window =
        ProjectPointsToScreen(modelView_, projection_, {0, 0, width(), height()}, height(), ends);
    for (size_t k = 0; k + 1 < ends.size(); k += 2)
      along[k + 1] = static_cast<float>(std::hypot(window[k + 1].X - window[k].X, window[k + 1].Y - window[k].Y) *
                                        scale / (16.0 * penWidth));
  }
  gl_->glBegin(GL_LINES);
  for (size_t k = 0; k < ends.size(); ++k) {
    gl_->glTexCoord1f(along[k]);
    gl_->glVertex3f(static_cast<float>(ends[k].X), static_cast<float>(ends[k].Y), static_cast<float>(ends[k].Z));
  }
  gl_->glEnd();
  if (dashes) {
    gl_->glDisable(GL_ALPHA_TEST);
    gl_->glBindTexture(GL_TEXTURE_1D, 0);
    gl_->glDisable(GL_TEXTURE_1D);
  }
}

void TFenceView::UploadDashes(unsigned short pattern) {
  if (dashTexture_ && dashPattern_ == pattern) return;
  if (!dashTexture_) gl_->glGenTextures(1, &dashTexture_);
  std::uint32_t texels[16];
  for (int i = 0; i < 16; ++i) texels[i] = (pattern >> i) & 1 ? 0xFFFFFFFFu : 0x00FFFFFFu;
  gl_->glBindTexture(GL_TEXTURE_1D, dashTexture_);
  gl_->glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  gl_->glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  gl_->glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  gl_->glTexImage1D(GL_TEXTURE_1D, 0, GL_RGBA, 16, 0, GL_BGRA, GL_UNSIGNED_BYTE, texels);
  dashPattern_ = pattern;
}

void TFenceView::DrawScene() {
  if (scene_.Rows.size() <= 1) return;
  // A light from the viewer's side and a little above; lit surfaces are
  // modulated by the palette texture.
  gl_->glMatrixMode(GL_MODELVIEW);
  gl_->glPushMatrix();
  gl_->glLoadIdentity();
  const float position[4] = {0.3f, 0.6f, 1.0f, 0.0f};
  const float ambient[4] = {0.45f, 0.45f, 0.45f, 1.0f};
  const float diffuse[4] = {0.65f, 0.65f, 0.65f, 1.0f};
  gl_->glLightfv(GL_LIGHT0, GL_POSITION, position);
  gl_->glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
  gl_->glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
  gl_->glPopMatrix();
  const float none[4] = {0, 0, 0, 1};
  gl_->glLightModelfv(GL_LIGHT_MODEL_AMBIENT, none);
  // Both sides of a panel are lit (its normal turned to the viewer).
  gl_->glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
  gl_->glDisable(GL_LIGHT1);
  gl_->glEnable(GL_LIGHT0);
  gl_->glEnable(GL_LIGHTING);
  gl_->glEnable(GL_NORMALIZE);
  gl_->glEnable(GL_COLOR_MATERIAL);
  gl_->glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
  if (DrawBoreholes) DrawBoreholeColumns();
  if (DrawColumns) DrawColumnBoxes();
  DrawSurfaces();
  DrawMapTexture();
  gl_->glDisable(GL_LIGHTING);
  gl_->glDisable(GL_COLOR_MATERIAL);
}

std::vector<double> TFenceView::SurfaceKey() const {
  const Complex limits = scene_.CurrentLimits();
  std::vector<double> key = {static_cast<double>(scene_.Generation), static_cast<double>(width()),
                             static_cast<double>(height()), EqualScale ? 1.0 : 0.0, ScaleX, ScaleY, ScaleZ, XMin,
                             XMax, YMin, YMax, ZMin, ZMax, limits.Re, limits.Im, scene_.CurrentLog() ? 1.0 : 0.0,
                             static_cast<double>(scene_.CurrentParam)};
  for (int i = 0; i < 3; ++i) {
    const FenceBoxScale s = AxisScale(i);
    key.push_back(s.Logarithmic ? 1.0 : 0.0);
    key.push_back(s.Inverted ? 1.0 : 0.0);
  }
  for (const fdata& row : scene_.Rows) key.push_back(row.Visible ? 1.0 : 0.0);
  return key;
}

void TFenceView::BuildSurfaceCache() {
  std::vector<double> key = SurfaceKey();
  if (key == cache_.Key) return;
  SurfaceCache c;
  c.Key = std::move(key);
  const BoxFrame frame = Frame();
  auto add = [](std::vector<float>& v, const float3d& p) {
    v.insert(v.end(), {static_cast<float>(p.X), static_cast<float>(p.Y), static_cast<float>(p.Z)});
  };
  const int param = scene_.CurrentParam;
  for (size_t r = 1; r < scene_.Rows.size(); ++r) {
    const fdata& row = scene_.Rows[r];
    if (!row.Visible || row.ParamHigh < param || row.Corners.empty()) continue;
    std::vector<float3d> g(row.Points.size());
    std::vector<float> tex(row.Points.size());
    for (size_t i = 0; i < row.Points.size(); ++i) {
      const point3d& p = row.Points[i];
      g[i] = Gl(frame.ToCanvas(p.X, p.Y, p.Z));
      tex[i] = static_cast<float>(scene_.ValueToTexCoord(p.Value));
    }
    auto same = [](const float3d& a, const float3d& b) { return a.X == b.X && a.Y == b.Y && a.Z == b.Z; };
    for (const CellList::Cell cell : row.Cells) {
      if (cell.size() != 4) continue;
      // A cell whose two sides both have no height covers nothing.
      if (same(g[cell[0]], g[cell[3]]) && same(g[cell[1]], g[cell[2]])) continue;
      // Ribbon cells often have two coincident corners (both clipped to one
      // depth): take the normal of the other three then.
      float3d normal = TriangleNormal(g[cell[0]], g[cell[1]], g[cell[2]]);
      if (normal.X == 0 && normal.Y == 0 && normal.Z == 0) normal = TriangleNormal(g[cell[0]], g[cell[2]], g[cell[3]]);
      if (normal.X == 0 && normal.Y == 0 && normal.Z == 0) normal = {0, 0, 1};
      for (int k : cell) {
        add(c.QuadV, g[k]);
        add(c.QuadN, normal);
        c.QuadT.push_back(tex[k]);
      }
    }
  }
  const fdata& slice = scene_.Rows[0];
  if (slice.Visible && scene_.SliceTriangleCount > 1 && scene_.MaxParamHigh() >= param) {
    const size_t n = slice.Points.size();
    std::vector<float3d> g(n), normals(n);
    std::vector<double> tex(n);
    for (size_t i = 0; i < n; ++i) {
      g[i] = Gl(frame.ToCanvas(slice.Points[i].X, slice.Points[i].Y, slice.Points[i].Z));
      tex[i] = scene_.ValueToTexCoord(slice.Points[i].Value);
    }
    // Smooth shading: each point's normal is the sum of its triangles' normals.
    for (const CellList::Cell t : slice.Cells) {
      float3d nt = TriangleNormal(g[t[0]], g[t[1]], g[t[2]]);
      // Triangles come in either orientation: turn every normal upward first.
      if (nt.Y < 0) nt = {-nt.X, -nt.Y, -nt.Z};
      for (int k : t) normals[k] = {normals[k].X + nt.X, normals[k].Y + nt.Y, normals[k].Z + nt.Z};
    }
    auto vertex = [&](const float3d& p, const float3d& nv, double t) {
      add(c.TriV, p);
      add(c.TriN, nv);
      c.TriT.push_back(static_cast<float>(t));
    };
    for (const CellList::Cell t : slice.Cells) {
      // Each triangle as four: the edge midpoints take mean positions,
      // normals and texture coordinates.
      const float3d A = g[t[0]], B = g[t[1]], C = g[t[2]];
      const float3d nA = normals[t[0]], nB = normals[t[1]], nC = normals[t[2]];
      const double tA = tex[t[0]], tB = tex[t[1]], tC = tex[t[2]];
      const float3d AB = Mean(A, B), BC = Mean(B, C), AC = Mean(A, C);
      const float3d nAB = Mean(nA, nB), nBC = Mean(nB, nC), nAC = Mean(nA, nC);
      const double tAB = (tA + tB) / 2, tBC = (tB + tC) / 2, tAC = (tA + tC) / 2;
      vertex(A, nA, tA), vertex(AB, nAB, tAB), vertex(AC, nAC, tAC);
      vertex(AB, nAB, tAB), vertex(B, nB, tB), vertex(BC, nBC, tBC);
      vertex(BC, nBC, tBC), vertex(C, nC, tC), vertex(AC, nAC, tAC);
      vertex(AC, nAC, tAC), vertex(AB, nAB, tAB), vertex(BC, nBC, tBC);
    }
  }
  // Each quadrilateral becomes two triangles, six indices.
  c.SliceFirst = static_cast<std::uint32_t>(c.QuadT.size() / 4 * 6);
  c.Mesh = ShareVertices(c.QuadV, c.QuadN, c.QuadT, c.TriV, c.TriN, c.TriT);
  c.QuadV.clear(), c.QuadN.clear(), c.QuadT.clear(), c.TriV.clear(), c.TriN.clear(), c.TriT.clear();
  cache_ = std::move(c);
  cacheUploaded_ = false;
  ++cacheSerial_;
}

void TFenceView::DrawSurfaces() {
  BuildSurfaceCache();
  // Lighting by the vertex colours: a light from the viewer's side and a
  // little above, both faces of a panel lit alike. Computed here rather than
  // by OpenGL: the software renderer's per-vertex lighting of a large fence
  // costs more than the whole frame may.
  const QMatrix3x3 normalMatrix = modelView_.normalMatrix();
  const double lx = 0.3, ly = 0.6, lz = 1.0, ll = std::sqrt(lx * lx + ly * ly + lz * lz);
  auto shade = [&](const std::vector<float>& normals, std::vector<float>& colors) {
    colors.resize(normals.size());
    const float* m = normalMatrix.constData();  // column-major
    // Neighbouring vertices mostly share a normal (the cells of a ribbon
    // between two columns): their shade is taken over, the very same value.
    float px = 0, py = 0, pz = 0, grey = 0;
    for (size_t i = 0; i + 2 < normals.size(); i += 3) {
      const float nx = normals[i], ny = normals[i + 1], nz = normals[i + 2];
      if (i == 0 || nx != px || ny != py || nz != pz) {
        const double x = nx, y = ny, z = nz;
        const double ex = m[0] * x + m[3] * y + m[6] * z;
        const double ey = m[1] * x + m[4] * y + m[7] * z;
        const double ez = m[2] * x + m[5] * y + m[8] * z;
        const double len = std::sqrt(ex * ex + ey * ey + ez * ez);
        const double d = len > 0 ? std::fabs(ex * lx + ey * ly + ez * lz) / (len * ll) : 1.0;
        grey = static_cast<float>(std::min(1.0, 0.45 + 0.6 * d));
        px = nx, py = ny, pz = nz;
      }
      colors[i] = colors[i + 1] = colors[i + 2] = grey;
    }
  };
  // The shades follow the turn of the view alone (not its pan or its size).
  const std::vector<float> shadedView = {static_cast<float>(cacheSerial_), normalMatrix.constData()[0],
                                         normalMatrix.constData()[1], normalMatrix.constData()[2],
                                         normalMatrix.constData()[3], normalMatrix.constData()[4],
                                         normalMatrix.constData()[5], normalMatrix.constData()[6],
                                         normalMatrix.constData()[7], normalMatrix.constData()[8]};
  const bool newShades = shadedView != shadedView_ || !cacheUploaded_;
  if (newShades) {
    shade(cache_.Mesh.N, cache_.Mesh.C);
    shadedView_ = shadedView;
  }
  gl_->glDisable(GL_LIGHTING);
  gl_->glDisable(GL_COLOR_MATERIAL);
  UploadPalette();
  if (!cache_.Mesh.Index.empty()) {
    gl_->glEnable(GL_TEXTURE_1D);
    gl_->glBindTexture(GL_TEXTURE_1D, paletteTexture_);
    gl_->glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    // Positions, texture coordinates and triangles stay in buffers until the
    // surfaces change; a turn sends only the new shades.
    if (!buffers_[0]) gl_->glGenBuffers(4, buffers_);
    const SurfaceMesh& m = cache_.Mesh;
    auto upload = [&](GLenum target, GLuint buffer, const auto& data, GLenum usage) {
      gl_->glBindBuffer(target, buffer);
      gl_->glBufferData(target, static_cast<GLsizeiptr>(data.size() * sizeof(data[0])), data.data(), usage);
    };
    const bool freshCache = !cacheUploaded_;
    if (!cacheUploaded_) {
      upload(GL_ARRAY_BUFFER, buffers_[0], m.V, GL_STATIC_DRAW);
      upload(GL_ARRAY_BUFFER, buffers_[1], m.T, GL_STATIC_DRAW);
      upload(GL_ARRAY_BUFFER, buffers_[2], m.C, GL_DYNAMIC_DRAW);
      cacheUploaded_ = true;
    } else if (newShades) {
      // The shades overwrite the buffer in place (no new buffer each turn).
      gl_->glBindBuffer(GL_ARRAY_BUFFER, buffers_[2]);
      gl_->glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(m.C.size() * sizeof(float)), m.C.data());
    }
    gl_->glEnableClientState(GL_VERTEX_ARRAY);
    gl_->glEnableClientState(GL_COLOR_ARRAY);
    gl_->glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    gl_->glBindBuffer(GL_ARRAY_BUFFER, buffers_[0]);
    gl_->glVertexPointer(3, GL_FLOAT, 0, nullptr);
    gl_->glBindBuffer(GL_ARRAY_BUFFER, buffers_[1]);
    gl_->glTexCoordPointer(1, GL_FLOAT, 0, nullptr);
    gl_->glBindBuffer(GL_ARRAY_BUFFER, buffers_[2]);
    gl_->glColorPointer(3, GL_FLOAT, 0, nullptr);
    // Only the triangles that can colour a pixel of this view go to the
    // renderer: a large survey has many cells narrower than a pixel, which
    // the renderer would set up one by one to colour nothing. The picture
    // is the same as with every triangle drawn. A multisampled picture
    // takes its colours elsewhere than at the pixel centres: all are drawn.
    std::uint32_t sliceFirst = cache_.SliceFirst;
    size_t drawnCount = m.Index.size();
    const GLsizei fbWidth = static_cast<GLsizei>(width() * devicePixelRatioF());
    const GLsizei fbHeight = static_cast<GLsizei>(height() * devicePixelRatioF());
    if (format().samples() <= 1 && fbWidth <= 32767 && fbHeight <= 32767) {
      // The choice stays while the surfaces and the view stay: a frame drawn
      // again (a repaint, a picture taken) sends nothing anew.
      const QMatrix4x4 matrix = projection_ * modelView_;
      std::vector<float> view = {static_cast<float>(cacheSerial_), static_cast<float>(fbWidth),
                                 static_cast<float>(fbHeight)};
      view.insert(view.end(), matrix.constData(), matrix.constData() + 16);
      if (freshCache || wholeIndexUploaded_ || view != drawnView_) {
        WindowPositions(m.V, matrix, fbWidth, fbHeight, windowScratch_);
        CentreSpans(windowScratch_, fbWidth, fbHeight, spanScratch_);
        drawnIndex_.clear();
        // The ribbons' cells are slivers of many pixels' height whose box
        // hardly ever holds a centre they do not cover: the box decides.
        // The slice's small triangles often leave the centres of their box
        // outside: those are looked at one by one.
        TrianglesOnPixelCentres(windowScratch_, spanScratch_, m.Index, 0, cache_.SliceFirst, false, drawnIndex_);
        drawnSliceFirst_ = static_cast<std::uint32_t>(drawnIndex_.size());
        TrianglesOnPixelCentres(windowScratch_, spanScratch_, m.Index, cache_.SliceFirst,
                                m.Index.size() - cache_.SliceFirst, true, drawnIndex_);
        upload(GL_ELEMENT_ARRAY_BUFFER, buffers_[3], drawnIndex_, GL_STREAM_DRAW);
        drawnView_ = std::move(view);
        wholeIndexUploaded_ = false;
      } else {
        gl_->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers_[3]);
      }
      sliceFirst = drawnSliceFirst_;
      drawnCount = drawnIndex_.size();
    } else if (freshCache || !wholeIndexUploaded_) {
      // Every triangle: the index goes to the renderer once per surfaces.
      upload(GL_ELEMENT_ARRAY_BUFFER, buffers_[3], m.Index, GL_STATIC_DRAW);
      wholeIndexUploaded_ = true;
    } else {
      gl_->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers_[3]);
    }
    auto drawRange = [&](std::uint32_t first, std::uint32_t count) {
      if (count == 0) return;
      gl_->glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_INT,
                          reinterpret_cast<const void*>(static_cast<std::uintptr_t>(first) * sizeof(std::uint32_t)));
    };
    // A cell has one shade at all its corners: flat shading spares the
    // renderer interpolating it. The slice is shaded smoothly.
    gl_->glShadeModel(GL_FLAT);
    drawRange(0, sliceFirst);
    gl_->glShadeModel(GL_SMOOTH);
    drawRange(sliceFirst, static_cast<std::uint32_t>(drawnCount) - sliceFirst);
    gl_->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    gl_->glBindBuffer(GL_ARRAY_BUFFER, 0);
    gl_->glDisableClientState(GL_VERTEX_ARRAY);
    gl_->glDisableClientState(GL_COLOR_ARRAY);
    gl_->glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    gl_->glBindTexture(GL_TEXTURE_1D, 0);
    gl_->glDisable(GL_TEXTURE_1D);
  }
  gl_->glEnable(GL_LIGHTING);
  gl_->glEnable(GL_COLOR_MATERIAL);
}

void TFenceView::DrawColumnBoxes() {
  const double maxDepth = StrToFloatOrMissing(scene_.MaxDepthText, false, 0.0, 0.0);
  const BoxFrame frame = Frame();
  canvas_.Height = height();
  canvas_.PenClear = true;
  canvas_.BrushClear = false;
  const int param = scene_.CurrentParam;
  for (size_t r = 1; r < scene_.Rows.size(); ++r) {
    const fdata& row = scene_.Rows[r];
    if (row.Kind != 1) continue;
    const double first = row.Columns.empty() ? 0.0 : row.Columns.front().Position;
    const double last = row.Columns.empty() ? 0.0 : row.Columns.back().Position;
    for (const soundrec& c : row.Columns) {
      if (static_cast<int>(c.Values.size()) <= param) continue;
      const Complex xy = row.OwnCoordinates == 1
                             ? Complex{c.X, c.Y}
                             : PointAlongTrace(row.Trace, last != first ? (c.Position - first) / (last - first) : 0);
      const arofdoubleM& v = c.Values[param];
      for (size_t k = 0; k + 1 < c.Depths.size() && k < v.size(); ++k) {
        if (maxDepth != MissingValue && c.Depths[k] >= maxDepth) break;
        const double bottom = maxDepth != MissingValue ? std::min(maxDepth, c.Depths[k + 1]) : c.Depths[k + 1];
        const float3d top = frame.ToCanvas(xy.Re, xy.Im, c.Depths[k] - c.Z);
        const float3d low = frame.ToCanvas(xy.Re, xy.Im, bottom - c.Z);
        canvas_.BrushColor = ColorOf(scene_.ValueToColor(v[k]));
        DrawBox3D(canvas_, static_cast<int>(std::lround(top.X - 3)), static_cast<int>(std::lround(top.X + 3)),
                  static_cast<int>(std::lround(top.Y)), static_cast<int>(std::lround(low.Y)),
                  static_cast<int>(std::lround(top.Z - 3)), static_cast<int>(std::lround(top.Z + 3)));
      }
    }
  }
}

void TFenceView::DrawBoreholeColumns() {
  // Boreholes with map coordinates: logging curves as a line in the vertical
  // plane through the borehole along X, columns as tubes of 15 sides wrapped
  // in a picture of their layers (value columns of the shown parameter in
  // the fence's colours, lithology in the layers' colours and patterns).
  const BoxFrame frame = Frame();
  const auto& L = frame.L;
  const arofintM& table = scene_.ColorTable;
  for (size_t i = 0; i < Boreholes.size(); ++i) {
    const carotagedata& b = Boreholes[i];
    if (b.X == MissingValue || b.Y == MissingValue || b.LogPoints.size() < 2) continue;
    const double first = b.LogPoints.front().Re, last = b.LogPoints.back().Re;
    if (!(last != first)) continue;
    const double top = first - b.Elevation;
    // The value range, shared with the boreholes of the same group and kind
    // unless the borehole keeps its own ("med").
    double lo = b.ValueMin, hi = b.ValueMax;
    if (b.Norming == 0 || b.Norming == 1)
      for (const carotagedata& o : Boreholes)
        if (o.DataIndex == b.DataIndex && o.Kind == b.Kind) {
          lo = std::min(lo, o.ValueMin);
          hi = std::max(hi, o.ValueMax);
        }
    const double graphWidth = b.GraphWidth > 0.0 ? b.GraphWidth : 1.0;
    if (b.Kind == 0) {
      const double w = 2.0 * Span(XMin, XMax) * graphWidth / 100.0;
      gl_->glDisable(GL_LIGHTING);
      gl_->glDisable(GL_TEXTURE_2D);
      // Each curve in its own colour, as in the borehole editor.
      const QColor curve = ColorOf(b.CurveColor);
      gl_->glColor3f(static_cast<float>(curve.redF()), static_cast<float>(curve.greenF()),
                     static_cast<float>(curve.blueF()));
      gl_->glLineWidth(1.5f);
      gl_->glBegin(GL_LINE_STRIP);
      for (const Complex& p : b.PlotPoints.empty() ? b.LogPoints : b.PlotPoints) {
        const double f = hi != lo ? (p.Im - lo) / (hi - lo) - 0.5 : 0.0;
        const float3d c = frame.ToCanvas(b.X + f * w, b.Y, top + p.Re - first);
        EmitVertex3D(gl_, c.X, c.Y, c.Z);
      }
      gl_->glEnd();
      gl_->glEnable(GL_LIGHTING);
      continue;
    }
    // The layers lie along the tube as the vertical axis places them (on a
    // logarithmic axis not in proportion to depth).
    const double fTop = frame.S[2].Fraction(top), fBottom = frame.S[2].Fraction(top + (last - first));
    if (!std::isfinite(fBottom - fTop) || fBottom == fTop) continue;
    const double radius = std::max(2.0, (L[0] + L[1]) * graphWidth / 100.0 / 2.0);
    const float3d axisTop = frame.ToCanvas(b.X, b.Y, top), axisBottom = frame.ToCanvas(b.X, b.Y, top + (last - first));
    // The picture has a texel per pixel of the tube's length (at most the
    // box's height), so that the patterns keep their 8-pixel cells; it is
    // repeated around the tube, kTexWidth texels at a time.
    constexpr int kTexWidth = 32;
    const int texHeight = std::clamp(static_cast<int>(std::lround(std::fabs(axisBottom.Y - axisTop.Y))), 8,
                                     std::max(8, static_cast<int>(std::lround(L[2]))));
    auto rowOf = [&](double d) {
      return static_cast<int>(std::lround(texHeight * (frame.S[2].Fraction(top + d - first) - fTop) / (fBottom - fTop)));
    };
    QImage picture(kTexWidth, texHeight, QImage::Format_RGBA8888);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    for (size_t j = 0; j + 1 < b.LogPoints.size(); j += 2) {
      const double d0 = b.LogPoints[j].Re, d1 = b.LogPoints[j + 1].Re;
      if (d0 == d1) continue;
      const double value = b.LogPoints[j].Im;
      int color = 0x808080;
      int pattern = 0;
      if (b.Kind == 2) {
        if (j < b.LayerColor.size()) color = b.LayerColor[j];
        if (j < b.LayerPattern.size()) pattern = b.LayerPattern[j];
      } else if (b.Kind == 3 && b.DataIndex == scene_.CurrentParam) {
        color = scene_.ValueToColor(b.LogScale ? std::exp(value) : value);
      } else if (!table.empty() && hi != lo) {
        const int k = static_cast<int>(std::nearbyint((hi - value) * 250.0 / std::fabs(hi - lo)));
        color = table[std::clamp(k, 0, static_cast<int>(table.size()) - 1)];
      }
      const int r0 = std::clamp(std::min(rowOf(d0), rowOf(d1)), 0, texHeight);
      const int r1 = std::clamp(std::max(rowOf(d0), rowOf(d1)), 0, texHeight);
      // The lithology's pattern in the layer's colour on white.
      if (r1 > r0) FillPattern(painter, QRect(0, r0, kTexWidth, r1 - r0), pattern, ColorOf(color));
    }
    painter.end();
    GLuint texture = 0;
    gl_->glGenTextures(1, &texture);
    gl_->glBindTexture(GL_TEXTURE_2D, texture);
    gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl_->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kTexWidth, texHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                      picture.constBits());
    gl_->glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    gl_->glEnable(GL_TEXTURE_2D);
    gl_->glColor3f(1, 1, 1);
    const double side = 2.0 * radius * std::sin(M_PI / 15.0);
    gl_->glBegin(GL_QUADS);
    for (int k = 0; k < 15; ++k) {
      const double a0 = 2.0 * M_PI * k / 15.0, a1 = 2.0 * M_PI * (k + 1) / 15.0;
      const float3d c[4] = {
          {axisTop.X + radius * std::cos(a0), axisTop.Y, axisTop.Z + radius * std::sin(a0)},
          {axisTop.X + radius * std::cos(a1), axisTop.Y, axisTop.Z + radius * std::sin(a1)},
          {axisBottom.X + radius * std::cos(a1), axisBottom.Y, axisBottom.Z + radius * std::sin(a1)},
          {axisBottom.X + radius * std::cos(a0), axisBottom.Y, axisBottom.Z + radius * std::sin(a0)}};
      const float3d n = TriangleNormal(Gl(c[0]), Gl(c[1]), Gl(c[2]));
      gl_->glNormal3f(static_cast<float>(n.X), static_cast<float>(n.Y), static_cast<float>(n.Z));
      const double s0 = k * side / kTexWidth, s1 = (k + 1) * side / kTexWidth;
      const double tc[4][2] = {{s0, 0}, {s1, 0}, {s1, 1}, {s0, 1}};
      for (int v = 0; v < 4; ++v) {
        gl_->glTexCoord2f(static_cast<float>(tc[v][0]), static_cast<float>(tc[v][1]));
        EmitVertex3D(gl_, c[v].X, c[v].Y, c[v].Z);
      }
    }
    gl_->glEnd();
    gl_->glDisable(GL_TEXTURE_2D);
    gl_->glBindTexture(GL_TEXTURE_2D, 0);
    gl_->glDeleteTextures(1, &texture);
  }
  gl_->glLineWidth(1.0f);
}

void TFenceView::DrawMapTexture() {
  if (MapData.Picture.isNull() || MapData.Corners.size() < 4) return;
  std::array<std::array<int, 3>, 4> quad;
  for (int i = 0; i < 4; ++i) {
    const float3d c = ToCanvas(MapData.Corners[i].Re, MapData.Corners[i].Im, AxisValueAt(2, 1));
    quad[i] = {static_cast<int>(std::lround(c.X)), static_cast<int>(std::lround(c.Y)),
               static_cast<int>(std::lround(c.Z))};
  }
  gl_->glDisable(GL_LIGHTING);
  canvas_.BrushColor = Qt::white;
  canvas_.BrushClear = false;
  canvas_.PenClear = true;
  DrawTexturedQuad3D(canvas_, quad, MapData.Picture);
  gl_->glEnable(GL_LIGHTING);
}

QString TFenceView::AxisTitle(int i) const {
  static const char* const letters[3] = {"x, m", "y, m", "z, m"};
  const QString& title = AxisStyles[static_cast<size_t>(i)].Title;
  return title.isEmpty() ? QString(letters[i]) : title;
}

bool TFenceView::AxisDecades(int i, AxisMapping& m, std::vector<double>& decades) const {
  if (!AxisScale(i).Logarithmic) return false;
  m.mode = AxisMapping::Logarithmic;
  m.minimum = i == 0 ? XMin : i == 1 ? YMin : ZMin;
  m.maximum = i == 0 ? XMax : i == 1 ? YMax : ZMax;
  decades = LogLabelValues(m, AxisStyles[static_cast<size_t>(i)].LogBase);
  return decades.size() >= 2;
}

std::vector<double> TFenceView::AxisLabelValues(int i) const {
  const double lo = i == 0 ? XMin : i == 1 ? YMin : ZMin;
  const double hi = i == 0 ? XMax : i == 1 ? YMax : ZMax;
  const FenceAxisStyle& style = AxisStyles[static_cast<size_t>(i)];
  if (!(hi > lo)) return {};
  // Whole powers of the base, as a logarithmic chart axis has them, every
  // k-th one when they would stand closer than a sixth of the side apart
  // (the step of a user's does not apply). A range within one decade or two
  // gets the linear labels rather than none.
  AxisMapping m;
  std::vector<double> decades;
  if (AxisDecades(i, m, decades)) return FittingLogLabels(m, decades, (m.end - m.start) * 0.16, 6);
  // A step of the user's is taken unless it would crowd the axis with
  // thousands of labels; then one is chosen as for an automatic step.
  const double own = style.Increment;
  double step = own > 0 && std::isfinite(own) && (hi - lo) / own <= 200 ? own : NiceLinearStep(hi - lo, 5);
  std::vector<double> values = LinearLabelValues(lo, hi, step, 0.0, 1.0);
  // Where the upright is short on the screen (a flat box, a view from
  // above) its labels, stacked one over another, would run into each other:
  // the step grows to the next round one until each label has its own
  // extent along the edge and half as much again between it and the next,
  // as a chart axis keeps them apart. The floor's edges run across the
  // screen, their labels side by side, and keep their steps.
  const QFontMetricsF fm(style.LabelsFont);
  for (int guard = 0; i == 2 && guard < 40 && values.size() >= 2; ++guard) {
    bool crowded = false;
    QPointF previous = AxisEdgePoint(i, values[0]);
    for (size_t k = 1; k < values.size() && !crowded; ++k) {
      const QPointF p = AxisEdgePoint(i, values[k]);
      const QPointF d = p - previous;
      const double spacing = std::hypot(d.x(), d.y());
      if (!std::isfinite(spacing)) return values;
      const double ux = spacing > 0 ? std::fabs(d.x()) / spacing : 0, uy = spacing > 0 ? std::fabs(d.y()) / spacing : 1;
      double extent = 0;
      for (double v : {values[k - 1], values[k]})
        extent = std::max(extent, ux * fm.horizontalAdvance(AxisLabelText(i, v)) + uy * fm.height());
      crowded = spacing < 1.5 * extent;
      previous = p;
    }
    if (!crowded) break;
    step = NextRoundStep(step);
    values = LinearLabelValues(lo, hi, step, 0.0, 1.0);
  }
  return values;
}

QPointF TFenceView::AxisEdgePoint(int i, double v) const {
  // Along the front edge of the floor, its right edge and the front left
  // upright, wherever the values along them run.
  if (i == 0) return ToWindow(v, AxisValueAt(1, 0), AxisValueAt(2, 1));
  if (i == 1) return ToWindow(AxisValueAt(0, 1), v, AxisValueAt(2, 1));
  return ToWindow(AxisValueAt(0, 0), AxisValueAt(1, 0), v);
}

std::vector<double> TFenceView::AxisMinorValues(int i) const {
  // On decades the minor ticks stay on every decade, also between thinned
  // labels, as on a logarithmic chart axis.
  AxisMapping m;
  std::vector<double> decades;
  if (AxisDecades(i, m, decades)) return LogMinorTickValues(m, AxisStyles[static_cast<size_t>(i)].LogBase, decades);
  return LinearMinorTickValues(AxisLabelValues(i), AxisStyles[static_cast<size_t>(i)].MinorTickCount);
}

QString TFenceView::AxisLabelText(int i, double v) const {
  // Elevations, falling with depth, on a logarithmic upright too: the axis
  // editor takes the limits in the same values.
  if (i == 2) v = FenceElevation(v);
  return FormatAxisValue(v, AxisStyles[static_cast<size_t>(i)].ValueFormat);
}

void TFenceView::DrawAxesLabels(QPainter& painter) {
  painter.setPen(Qt::black);
  // Labels that would overlap one already drawn (at the corners the axes
  // share) are left out.
  DrawnAxisTexts.clear();
  auto label = [&](int i, bool title, QPointF at, const QString& text, QPointF away) {
    const QFontMetrics fm(painter.font());
    const QRectF box = QRectF(at.x() - fm.horizontalAdvance(text) / 2.0, at.y() - fm.height() / 2.0,
                              fm.horizontalAdvance(text), fm.height())
                           .translated(away);
    for (const DrawnAxisText& d : DrawnAxisTexts)
      if (d.Box.intersects(box)) return;
    DrawnAxisTexts.push_back({i, title, text, box});
    painter.drawText(box, Qt::AlignCenter, text);
  };
  // Labels stand away from the middle of the box.
  const QPointF centre = ToWindow(AxisScale(0).ValueAt(0.5), AxisScale(1).ValueAt(0.5), AxisScale(2).ValueAt(0.5));
  // Unit vector from the middle of the box to a point.
  auto outward = [&centre](QPointF p) {
    const QPointF dir = p - centre;
    const double len = std::hypot(dir.x(), dir.y());
    return len > 0 ? dir / len : QPointF(0, 1);
  };
  auto axis = [&](int i, auto point, double ox, double oy) {
    const FenceAxisStyle& style = AxisStyles[static_cast<size_t>(i)];
    if (!style.Visible) return;
    const std::vector<double> labels = AxisLabelValues(i);
    if (style.Ruler && !labels.empty()) {
      // Blocks from label to label along the edge, alternately black and
      // white, as a chart axis draws its ruler.
      const FenceBoxScale scale = AxisScale(i);
      std::vector<double> edges{0.0, 1.0};
      for (double v : labels) {
        const double f = scale.Fraction(v);
        if (f > 0.005 && f < 0.995) edges.push_back(f);
      }
      std::sort(edges.begin(), edges.end());
      const double thick = std::max(2, style.RulerWidth);
      painter.setPen(QPen(Qt::black, thick + 2, Qt::SolidLine, Qt::FlatCap));
      painter.drawLine(point(AxisValueAt(i, 0)), point(AxisValueAt(i, 1)));
      painter.setPen(QPen(Qt::white, thick, Qt::SolidLine, Qt::FlatCap));
      for (size_t k = 1; k + 1 < edges.size(); k += 2)
        painter.drawLine(point(AxisValueAt(i, edges[k])), point(AxisValueAt(i, edges[k + 1])));
    }
    if (style.MinorTickLength != 0 && style.MinorTickPen.style() != Qt::NoPen) {
      painter.setPen(style.MinorTickPen);
      for (double v : AxisMinorValues(i)) {
        const QPointF p = point(v);
        painter.drawLine(p, p + outward(p) * style.MinorTickLength);
      }
    }
    painter.setFont(style.LabelsFont);
    // Labels stand off by a little more than a line of their font, and
    // beyond long ticks.
    const double fh = QFontMetrics(style.LabelsFont).height();
    const double off = std::max({18.0, fh * 1.4, style.TickLength + fh * 0.8});
    // The widest label, for the title to stand beyond the labels rather
    // than be left out where it would cover one.
    const QFontMetricsF lm(style.LabelsFont);
    double widest = 0;
    for (double v : labels) {
      const QPointF p = point(v);
      const QPointF unit = outward(p);
      if (style.Ticks && style.TickPen.style() != Qt::NoPen) {
        painter.setPen(style.TickPen);
        painter.drawLine(p, p + unit * style.TickLength);
        if (style.TickInnerLength > 0 && style.InnerTickPen.style() != Qt::NoPen) {
          painter.setPen(style.InnerTickPen);
          painter.drawLine(p, p - unit * style.TickInnerLength);
        }
      }
      painter.setPen(Qt::black);
      if (!style.Labels) continue;
      const QString text = AxisLabelText(i, v);
      widest = std::max(widest, lm.horizontalAdvance(text));
      label(i, false, p, text, unit * off);
    }
    if (!style.TitleVisible) return;
    painter.setPen(Qt::black);
    const QPointF mid = point(AxisScale(i).ValueAt(0.5));
    QPointF dir = mid - centre;
    const double len = std::hypot(dir.x(), dir.y());
    const QPointF unit = len > 0 ? dir / len : QPointF(ox, oy) / std::hypot(ox, oy);
    const QString title = AxisTitle(i);
    const QFontMetricsF tm(style.TitleFont);
    // Half the extent of a box along the direction out.
    auto reach = [&unit](double w, double h) { return (std::fabs(unit.x()) * w + std::fabs(unit.y()) * h) / 2.0; };
    const double labelReach = widest > 0 ? reach(widest, lm.height()) : 0.0;
    const double titleReach = reach(tm.horizontalAdvance(title), tm.height());
    painter.setFont(style.TitleFont);
    label(i, true, mid, title, unit * std::max(off + 22.0, off + labelReach + titleReach + 6.0));
  };
  axis(0, [&](double v) { return AxisEdgePoint(0, v); }, 0, 30);
  axis(1, [&](double v) { return AxisEdgePoint(1, v); }, 30, 0);
  axis(2, [&](double v) { return AxisEdgePoint(2, v); }, -30, 0);
}

void TFenceView::DrawColorScale(QPainter& painter, int left, int top, int bottom) {
  const arofintM& table = scene_.ColorTable;
  if (table.size() < 2) return;
  QFont font("DejaVu Sans");
  font.setPixelSize(10);
  painter.setFont(font);
  painter.setRenderHint(QPainter::Antialiasing, false);
  const QFontMetrics fm(font);
  const int t = fm.height();
  const int h = bottom - top + 1;
  const int last = static_cast<int>(table.size()) - 1;
  for (int c = 0; c < h; ++c) {
    const int index = last - static_cast<int>(std::nearbyint(c * (last - 1.0) / std::max(h - 1, 1)));
    painter.setPen(ColorOf(table[std::clamp(index, 0, last)]));
    painter.drawLine(left, top + t + c, left + 15, top + t + c);
  }
  painter.setPen(Qt::black);
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(left, top + t, 16, h);
  arofdoubleM values = scene_.ColorScaleLabels(h, t);
  arofdoubleM rounded = values;
  RoundLabelValues(rounded, 0.1, scene_.CurrentLog());
  painter.setBackgroundMode(Qt::OpaqueMode);
  painter.setBackground(Qt::white);
  for (size_t i = 0; i < values.size(); ++i) {
    double r = scene_.RelativeValue(values[i]);
    if (!std::isfinite(r)) continue;
    r = std::clamp(r, 0.0, 1.0);
    const int y = top + static_cast<int>(std::nearbyint((h - 1) + t - r * (h - 1)));
    painter.drawLine(left + 15, y, left + 18, y);
    painter.drawText(left + 20, y - t / 2, 200, t, Qt::AlignLeft | Qt::AlignVCenter,
                     QString::fromStdString(LevelToStr(static_cast<int>(i), rounded, 1.0)));
  }
  painter.setBackgroundMode(Qt::TransparentMode);
  // The quantity and unit of the colours, over the bar.
  const QString caption = ParamCaption(scene_.CurrentParam);
  if (!caption.isEmpty()) DrawHtmlText(painter, left, top - t / 2, caption);
}

QImage TFenceView::RenderImage() { return grabFramebuffer(); }

void TFenceView::mousePressEvent(QMouseEvent* e) {
  setFocus();
  lastMouse_ = e->pos();
  draggingScale_ = false;
  rotating_ = e->button() != Qt::RightButton;
  if (e->button() == Qt::RightButton) {
    const QRect box(ScaleBox.left(), ScaleBox.top(), 60, ScaleBox.height() + 20);
    draggingScale_ = box.contains(e->pos());
  }
}

void TFenceView::mouseMoveEvent(QMouseEvent* e) {
  const QPoint d = e->pos() - lastMouse_;
  if (e->buttons() & Qt::RightButton) {
    if (draggingScale_) {
      // The scale moves only on moves that change both x and y.
      if (d.x() != 0 && d.y() != 0) {
        ScaleBox.translate(d);
        lastMouse_ = e->pos();
        update();
      }
      return;
    }
    HOffset += d.x();
    VOffset += d.y();
    lastMouse_ = e->pos();
    update();
    emit ViewChanged();
  } else if (rotating_ && (e->buttons() & (Qt::LeftButton | Qt::MiddleButton))) {
    Rotation = std::fmod(Rotation + d.x() * 0.5 + 360.0, 360.0);
    Elevation = std::clamp(Elevation + d.y() * 0.5, -90.0, 90.0);
    lastMouse_ = e->pos();
    update();
    emit ViewChanged();
  }
}

void TFenceView::mouseReleaseEvent(QMouseEvent*) {
  if (draggingScale_) update();
  draggingScale_ = false;
  rotating_ = false;
}

void TFenceView::wheelEvent(QWheelEvent* e) {
  Zoom += e->angleDelta().y() > 0 ? 2 : -2;
  update();
  emit ViewChanged();
}

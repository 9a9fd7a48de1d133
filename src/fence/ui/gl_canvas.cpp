#include "fence/ui/gl_canvas.h"

#include <QOpenGLFunctions_2_1>
#include <algorithm>
#include <cmath>

aroffloat3dM ProjectPointsToScreen(const QMatrix4x4& modelView, const QMatrix4x4& projection,
                                   const std::array<int, 4>& viewport, int height, const aroffloat3dM& points) {
  const QMatrix4x4 m = projection * modelView;
  aroffloat3dM out(points.size());
  for (size_t i = 0; i < points.size(); ++i) {
    const QVector4D c = m * QVector4D(points[i].X, points[i].Y, points[i].Z, 1.0);
    const double w = c.w() != 0.0f ? c.w() : 1.0;
    const double nx = c.x() / w, ny = c.y() / w, nz = c.z() / w;
    const double wx = viewport[0] + viewport[2] * (nx + 1.0) / 2.0;
    const double wy = viewport[1] + viewport[3] * (ny + 1.0) / 2.0;
    out[i] = {wx, height - wy, (nz + 1.0) / 2.0};
  }
  return out;
}

void EmitVertex3D(QOpenGLFunctions_2_1* gl, double x, double y, double z) {
  gl->glVertex3f(static_cast<float>(x), static_cast<float>(-y), static_cast<float>(-z));
}

void EmitNormal3D(QOpenGLFunctions_2_1* gl, double x, double y, double z) {
  gl->glNormal3f(static_cast<float>(x), static_cast<float>(y), static_cast<float>(-z));
}

namespace {
void SetColor(QOpenGLFunctions_2_1* gl, const QColor& c) { gl->glColor4f(c.redF(), c.greenF(), c.blueF(), c.alphaF()); }
}  // namespace

void DrawBox3D(GlCanvas& canvas, int left, int right, int top, int bottom, int z0, int z1) {
  QOpenGLFunctions_2_1* gl = canvas.Gl;
  gl->glEnable(GL_CULL_FACE);
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  if (z0 > z1) std::swap(z0, z1);
  if (!canvas.BrushClear) {
    SetColor(gl, canvas.BrushColor);
    gl->glBegin(GL_QUADS);
    // Front, left, back, right, top, bottom; vertices counter-clockwise as
    // seen from outside so that culling keeps the faces turned to the viewer.
    EmitNormal3D(gl, 0, 0, -1);
    EmitVertex3D(gl, left, top, z0);
    EmitVertex3D(gl, left, bottom, z0);
    EmitVertex3D(gl, right, bottom, z0);
    EmitVertex3D(gl, right, top, z0);
    EmitNormal3D(gl, -1, 0, 0);
    EmitVertex3D(gl, left, top, z1);
    EmitVertex3D(gl, left, bottom, z1);
    EmitVertex3D(gl, left, bottom, z0);
    EmitVertex3D(gl, left, top, z0);
    EmitNormal3D(gl, 0, 0, 1);
    EmitVertex3D(gl, right, top, z1);
    EmitVertex3D(gl, right, bottom, z1);
    EmitVertex3D(gl, left, bottom, z1);
    EmitVertex3D(gl, left, top, z1);
    EmitNormal3D(gl, 1, 0, 0);
    EmitVertex3D(gl, right, top, z0);
    EmitVertex3D(gl, right, bottom, z0);
    EmitVertex3D(gl, right, bottom, z1);
    EmitVertex3D(gl, right, top, z1);
    EmitNormal3D(gl, 0, 1, 0);
    EmitVertex3D(gl, left, top, z1);
    EmitVertex3D(gl, left, top, z0);
    EmitVertex3D(gl, right, top, z0);
    EmitVertex3D(gl, right, top, z1);
    EmitNormal3D(gl, 0, -1, 0);
    EmitVertex3D(gl, left, bottom, z0);
    EmitVertex3D(gl, left, bottom, z1);
    EmitVertex3D(gl, right, bottom, z1);
    EmitVertex3D(gl, right, bottom, z0);
    gl->glEnd();
  }
  if (!canvas.PenClear) {
    SetColor(gl, canvas.PenColor);
    gl->glLineWidth(static_cast<float>(std::max(canvas.PenWidth, 1)));
    const int faces[5][4][3] = {
        {{left, top, z0}, {right, top, z0}, {right, bottom, z0}, {left, bottom, z0}},
        {{left, top, z1}, {right, top, z1}, {right, bottom, z1}, {left, bottom, z1}},
        {{right, top, z0}, {right, top, z1}, {right, bottom, z1}, {right, bottom, z0}},
        {{left, top, z0}, {left, top, z1}, {left, bottom, z1}, {left, bottom, z0}},
        {{left, top, z0}, {right, top, z0}, {right, top, z1}, {left, top, z1}}};
    for (const auto& face : faces) {
      gl->glBegin(GL_LINE_LOOP);
      for (const auto& v : face) EmitVertex3D(gl, v[0], v[1], v[2]);
      gl->glEnd();
    }
  }
  gl->glDisable(GL_CULL_FACE);
}

TextureSquare TextureSquareOf(int width, int height) {
  TextureSquare s;
  if (width <= 0 || height <= 0) return s;
  int n = 1;
  while (n < width || n < height) n *= 2;
  s.Side = n;
  s.S = static_cast<double>(width) / n;
  s.T = static_cast<double>(height) / n;
  return s;
}

void DrawTexturedQuad3D(GlCanvas& canvas, const std::array<std::array<int, 3>, 4>& quad, const QImage& picture) {
  QOpenGLFunctions_2_1* gl = canvas.Gl;
  const TextureSquare sq = TextureSquareOf(picture.width(), picture.height());
  if (!canvas.BrushClear && sq.Side > 0) {
    // The picture in the top left corner of a power-of-two square.
    QImage square(sq.Side, sq.Side, QImage::Format_RGBA8888);
    square.fill(Qt::white);
    const QImage rgba = picture.convertToFormat(QImage::Format_RGBA8888);
    for (int y = 0; y < rgba.height(); ++y)
      std::copy_n(rgba.constScanLine(y), rgba.width() * 4, square.scanLine(y));
    GLuint texture = 0;
    gl->glGenTextures(1, &texture);
    gl->glBindTexture(GL_TEXTURE_2D, texture);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, sq.Side, sq.Side, 0, GL_RGBA, GL_UNSIGNED_BYTE, square.constBits());
    gl->glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    SetColor(gl, canvas.BrushColor);
    gl->glEnable(GL_TEXTURE_2D);
    const double tc[4][2] = {{0, 0}, {sq.S, 0}, {sq.S, sq.T}, {0, sq.T}};
    gl->glBegin(GL_POLYGON);
    for (int i = 0; i < 4; ++i) {
      EmitNormal3D(gl, quad[i][0], quad[i][1], quad[i][2]);
      gl->glTexCoord2f(static_cast<float>(tc[i][0]), static_cast<float>(tc[i][1]));
      EmitVertex3D(gl, quad[i][0], quad[i][1], quad[i][2]);
    }
    gl->glEnd();
    gl->glDisable(GL_TEXTURE_2D);
    gl->glDeleteTextures(1, &texture);
  }
  if (!canvas.PenClear) {
    SetColor(gl, canvas.PenColor);
    gl->glBegin(GL_LINE_LOOP);
    for (const auto& v : quad) EmitVertex3D(gl, v[0], v[1], v[2]);
    gl->glEnd();
  }
}

float3d TriangleNormal(const float3d& p0, const float3d& p1, const float3d& p2) {
  const double ax = p0.X - p1.X, ay = p0.Y - p1.Y, az = p0.Z - p1.Z;
  const double bx = p2.X - p1.X, by = p2.Y - p1.Y, bz = p2.Z - p1.Z;
  const double nx = ay * bz - az * by, ny = az * bx - ax * bz, nz = ax * by - ay * bx;
  const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
  if (!(len > 0.0)) return {};
  return {nx / len, ny / len, nz / len};
}

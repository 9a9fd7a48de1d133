#pragma once
// 3-D drawing helpers on an OpenGL canvas (compatibility profile, fixed
// function pipeline): projecting points to the window, sending vertices and
// normals in the canvas convention, solid boxes and textured quadrilaterals.
//
// Canvas convention: x to the right, y down, z into the picture, in pixels.
// A canvas point (x, y, z) is the OpenGL vertex (x, -y, -z).

#include <QColor>
#include <QImage>
#include <QMatrix4x4>
#include <array>
#include <vector>

class QOpenGLFunctions_2_1;

struct float3d {
  double X = 0.0, Y = 0.0, Z = 0.0;
};
using aroffloat3dM = std::vector<float3d>;

// What the helpers draw with: the functions, the window height and the
// current pen and brush.
struct GlCanvas {
  QOpenGLFunctions_2_1* Gl = nullptr;
  int Height = 0;  // window height in pixels
  QColor BrushColor = Qt::white;
  bool BrushClear = false;
  QColor PenColor = Qt::black;
  bool PenClear = true;
  int PenWidth = 1;
};

// Window coordinates (x, height - y of OpenGL's window, depth) of points
// given in OpenGL coordinates, by the standard projection through the given
// model-view and projection matrices and viewport (x, y, width, height).
aroffloat3dM ProjectPointsToScreen(const QMatrix4x4& modelView, const QMatrix4x4& projection,
                                   const std::array<int, 4>& viewport, int height, const aroffloat3dM& points);

void EmitVertex3D(QOpenGLFunctions_2_1* gl, double x, double y, double z);
void EmitNormal3D(QOpenGLFunctions_2_1* gl, double x, double y, double z);

// A solid box between two corners (each pair in either order), faces with
// outward normals, edges in the pen unless the pen is clear.
void DrawBox3D(GlCanvas& canvas, int left, int right, int top, int bottom, int z0, int z1);

// The texture square a picture is sent in: side N is the larger of the powers
// of two that hold its width and its height; the picture covers (W / N, H / N).
struct TextureSquare {
  int Side = 0;
  double S = 0.0, T = 0.0;
};
TextureSquare TextureSquareOf(int width, int height);

// The quadrilateral (four canvas corners in drawing order) filled with the
// picture. The picture itself is not changed.
void DrawTexturedQuad3D(GlCanvas& canvas, const std::array<std::array<int, 3>, 4>& quad, const QImage& picture);

// Unit normal of the triangle (P0 - P1) x (P2 - P1); (0, 0, 0) when degenerate.
float3d TriangleNormal(const float3d& p0, const float3d& p1, const float3d& p2);

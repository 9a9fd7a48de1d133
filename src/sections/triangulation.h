#pragma once
// The geometric core of the contoured sections: vertex and triangle records,
// the Delaunay triangulation of scattered points (incremental Bowyer-Watson
// with a super-triangle), the neighbour links between triangles, the removal
// of thin slivers along the outer boundary and the ready-made triangulation
// of a regular grid. Qt-free so that it can be tested and reused directly.

#include <string>
#include <vector>

struct dVertex3d {
  double X = 0.0;  // working abscissa (logarithm on a logarithmic axis)
  double Y = 0.0;  // working ordinate
  double Value = 0.0;
  bool ColumnEnd = false;  // last point of a station's column
  double DisplayX = 0.0;   // as given, in axis units; never changed
  double DisplayY = 0.0;
  std::string Label;  // the value as text
};
using adVertex3d = std::vector<dVertex3d>;

// Edge l runs from V[l] to V[(l + 1) mod 3].
struct dTriangle {
  int V[3] = {0, 0, 0};
  int N[3] = {0, 0, 0};                     // triangle across edge l; 0 none
  unsigned char E[3] = {255, 255, 255};     // edge of N[l] that is shared; 255 none
  int B[3] = {0, 0, 0};                     // 1: edge l lies on the boundary of the visible mesh
  bool Visited[3] = {false, false, false};  // work flags of isoline tracing
  bool Hidden = false;                      // removed by the trimming
};
using adTriangle = std::vector<dTriangle>;

// Set only around a triangulation that must keep the y coordinates as they
// are (no mapping of y onto the x range while the mesh is built).
extern bool KeepSectionCoordinates;

struct SectionExtent {
  double XMin = 0.0, XMax = 0.0, YMin = 0.0, YMax = 0.0;
  double XRange() const { return XMax - XMin; }
  double YRange() const { return YMax - YMin; }
};

// Extent of vertices 1 .. n, of the working (X, Y) or the display coordinates.
SectionExtent VertexExtent(const adVertex3d& vertices, int n, bool display);

// Circumcircle of (x1, y1), (x2, y2), (x3, y3); r2 is the squared radius.
// Returns whether (xp, yp) lies inside or on it. Degenerate triangles (all x
// or all y equal within 1e-9) leave xc, yc untouched, set r2 to MissingValue
// and report false.
bool CircumCircle(double xp, double yp, double x1, double y1, double x2, double y2, double x3, double y3,
                  double& xc, double& yc, double& r2);

// Delaunay triangulation of vertices 1 .. n within the given extent. The
// vertex array needs three spare slots after n (the super-triangle is kept
// there). Triangles 1 .. result are written into triangles (resized), all
// clockwise with y up. Fewer than 3 points or no extent give 0 triangles.
int DelaunayTriangulate(adVertex3d& vertices, int n, const SectionExtent& extent, adTriangle& triangles);

// Neighbour links N and E and boundary flags B of triangles 1 .. count.
void BuildAdjacency(adTriangle& triangles, int count);

// Screen geometry the trimming measures in.
struct TrimView {
  int mode = -1;  // -1 none, 0 linear, 1 cubed logarithm, 2 logarithm of y
  int width = 1;  // plot rectangle in pixels
  int height = 1;
};

// Hides long flat triangles on the outer boundary until none is left, then
// renews the boundary flags B.
void TrimBoundary(adTriangle& triangles, const adVertex3d& vertices, int count, const SectionExtent& extent,
                  const TrimView& view);

// Boundary flags from the links: B[l] = 1 where N[l] = 0.
void MarkBoundaryEdges(adTriangle& triangles, int count);

// Vertex of a regular grid whose points were added column by column.
inline int GridVertexIndex(int column, int row, int rows) { return row + column * rows + 1; }

// Two triangles per cell of an nx x ny grid with their links; returns the
// triangle count 2 (nx - 1)(ny - 1) (0 when nx or ny is below 2).
int BuildGridTriangles(adTriangle& triangles, int nx, int ny);

// Signed area, counter-clockwise positive with y up.
inline double SignedArea(double xa, double ya, double xb, double yb, double xc, double yc) {
  return ((xb - xa) * (yc - ya) - (xc - xa) * (yb - ya)) / 2.0;
}

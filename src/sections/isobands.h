#pragma once
// Vector picture of a triangulated section: the filled bands between contour
// levels inside each triangle, the isolines traced across the mesh, the
// smoothing of point lists into quadratic B-splines, distinct isoline colours
// and the choice of the labelled levels. Everything works in the working
// coordinates of the vertices and hands its shapes to a sink. Qt-free.

#include <string>
#include <vector>

#include "core/arrays.h"
#include "sections/triangulation.h"

struct ContourPoint {
  double x = 0.0, y = 0.0;
  bool operator==(const ContourPoint&) const = default;
};
using ContourPath = std::vector<ContourPoint>;

// Receives the shapes of the picture; colours are 24-bit values, red low.
class ContourSink {
 public:
  virtual ~ContourSink() = default;
  virtual void FillPolygon(const ContourPath& polygon, int color) = 0;
  virtual void DrawPolyline(const ContourPath& line, int color) = 0;
};

// Strictly between a and b, in either order.
inline bool StrictlyBetween(double level, double a, double b) {
  return (a < b) ? (a < level && level < b) : (b < level && level < a);
}

// The band polygons of triangle t: one polygon per band the triangle's
// values span, each in fillColors[band] (levels.size() + 1 colours).
void FillTriangleBands(const adVertex3d& vertices, const adTriangle& triangles, int t,
                       const arofdoubleM& levels, const arofintM& fillColors, ContourSink& sink);

struct IsolinePath {
  ContourPath points;  // the crossings of the level with the triangle edges
  bool closed = false;
};

// Traces the isoline of one level over triangles 1 .. count (hidden ones are
// skipped): the open lines that start on the boundary first, then the closed
// ones. Uses and leaves the Visited flags.
std::vector<IsolinePath> TraceIsolines(const adVertex3d& vertices, adTriangle& triangles, int count,
                                       double level);

// The points of the smoothed curve through a point list: a quadratic B-spline
// through the midpoints of successive points, 11 points per piece; an open
// list gets straight end pieces to its first and last point.
ContourPath SmoothPolyline(const ContourPath& points, bool closed);

// Adds delta to red, green and blue, each clamped to 0 .. 255.
int ShiftColor(int color, int delta);

// Moves every shown isoline colour off all band colours and off the colours
// of earlier shown isolines, to the nearest free colour up or down.
void MakeIsolineColorsDistinct(arofintM& isoColors, const arofintM& fillColors, const arofboolM& visible);

struct LabelledLevel {
  int index = 0;
  int color = 0;
  std::string text;
};

// The levels whose isolines get labels: every visible one up to 10, else
// those at multiples of the smallest step that leaves 1 .. 9 of them.
std::vector<LabelledLevel> SelectLabelledLevels(const arofdoubleM& levels, const arofintM& isoColors,
                                                const arofboolM& visible, bool logScale);

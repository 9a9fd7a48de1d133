#pragma once
// The blanking files of a triangulated section for an outside contouring
// program: the boundary loops of the mesh (".bln" beside an XYZ export) and
// the one blanking polygon of the plan map's gridding (the outer boundary
// joined to a slightly larger box). Working coordinates of the vertices;
// reals in the 23-character form, lines ended by CR LF. Qt-free.
// The section of a long line has a boundary of tens of thousands of edges:
// both walks look the next edge up by its vertex, and both take an export's
// progress (null: none); stopped, they return an empty text.

#include <string>

#include "sections/triangulation.h"

class ExportProgress;

// Every loop of edges without a neighbour among the triangles 1 ..
// triangleCount that are not hidden: a count line, then "x,y" lines; a
// single loop starts at its vertex nearest the lower-left corner and is
// followed by its bounding box and its first vertex again.
std::string BoundaryLoopsText(const adVertex3d& vertices, const adTriangle& triangles, int triangleCount,
                              ExportProgress* progress = nullptr);

// The outer boundary, clockwise from its point nearest the lower-left corner
// of the points' box (vertices 1 .. pointCount - 1), then around that box
// widened by 1e-7 and back: "N,1", then "x y" lines with y times yFactor.
// Empty without a triangle that has a free edge.
std::string BlankingPolygonText(const adVertex3d& vertices, int pointCount, const adTriangle& triangles,
                                int triangleCount, double yFactor, ExportProgress* progress = nullptr);

#pragma once

#include "core/arrays.h"
#include "core/project_state.h"

// Geometry of survey lines on the plan: projection of stations onto a line's
// polyline (chainage), the selection corridor around a line and the point in
// polygon test. All in map units; no window involved.

// Result of the foot of a perpendicular on one segment of a polyline.
struct SegmentFootResult {
  double Distance = 1e99;  // perpendicular distance, 1e99 when the foot is off the segment
  Complex Foot;            // the foot F
  double Sign = 1.0;       // -1 when F lies on the backward extension of the first segment
};

// The foot of the perpendicular from P on segment k (nodes k, k+1) of a
// polyline. The first segment is extended 100000 map units backwards and the
// last one 100000 forwards, so stations beyond either end of a line still
// project onto it.
SegmentFootResult SegmentFoot(const arofcomplexM& Polyline, int k, Complex P);

// Projects one point on a polyline: ProjX/ProjY, Chainage (negative before the
// first node), Distance, LineIndex and PointIndex of the point are set. A
// point that no segment takes (the outer side of a bend) gets the nearest
// node and that node's chainage. Returns false for a polyline without nodes.
bool ProjectPointOnPolyline(p3& Point, const arofcomplexM& Polyline, int LineIndex, int PointIndex);

// Length of a polyline.
double PolylineLength(const arofcomplexM& Polyline);

// The corridor polygon around a polyline of at least two nodes (else empty):
// every segment offset by +-HalfWidth, inner corners at the intersection of
// the offset lines, the last segment lengthened to 1.0001 of its length;
// closed (the first point repeated at the end).
arofcomplexM SelectionCorridor(const arofcomplexM& Polyline, double HalfWidth);

// The corridor's half-width for a width in the editor's units (tenths of a
// percent of the view's diagonal) and the current ranges of the two axes.
double CorridorHalfWidth(double Width, double RangeX, double RangeY);

// Even-odd crossing rule on a ray in +x.
bool PointInPolygon(const arofcomplexM& Polygon, double X, double Y);

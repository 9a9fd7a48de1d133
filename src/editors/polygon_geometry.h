#pragma once

#include <string>

#include "core/arrays.h"
#include "core/polygon_records.h"

// Plain geometry on the polygon model records: predicates, nearest-element
// queries, the initial model and deep copies. Points are (X, Z) pairs held as
// Complex (Re = X, Im = Z); a ring is a point list whose closing edge is
// implied. sx, sz are the editor's pixels per model unit along X and Z.
//
// Walks over edges use the ring part of the base polygon (body 0,
// sub-polygon 0) only; point-in-polygon tests use its whole index list, whose
// ring and reversed permanent part cancel so that no point is ever inside it.

// Indices of the attribute vector.
inline constexpr int AttrShapeId = 0;
inline constexpr int AttrBrush = 1;
inline constexpr int AttrPen = 2;
inline constexpr int AttrGradient = 3;
inline constexpr int AttrColor = 4;
inline constexpr int AttrCaption = 7;
inline constexpr int AttrCaptionKind = 8;
inline constexpr int AttrDensity = 10;
inline constexpr int AttrSusceptibility = 11;
inline constexpr int AttrResistivity = 12;
inline constexpr int AttrPolarizability = 13;

// The attributes given to every polygon that the edit operations create.
extern aaa DefaultAttributes;
// Resets DefaultAttributes to the built-in defaults; the three style texts come
// from the chart that owns the model.
void ResetDefaultAttributes(const std::string& brushText, const std::string& penText,
                            const std::string& gradientText);

// Number of entries of a sub-polygon's index list that form its ring: the whole
// list, except for the base polygon, where the ring ends before the first repeat
// of its first index.
int RingLength(const AllSpolygon& model, int body, int sub);

bool PointInRing(Complex p, const arofcomplexM& ring);
bool PointInNodeRing(Complex p, const arofintM& indices, const Tnodes& nodes);
bool SegmentsCross(Complex a, Complex b, Complex c, Complex d);
bool NodeSegmentsCross(int a, int b, int c, int d, const Tnodes& nodes);
bool RingIsClockwise(const arofcomplexM& ring);
bool NodeRingIsClockwise(const arofintM& indices, const Tnodes& nodes);
void ReverseIfClockwise(arofcomplexM& ring);
// True unless two successive vertex triangles (counted as in RingIsClockwise)
// have areas of opposite sign.
bool RingWindingIsUniform(const arofcomplexM& ring);
bool PolylineIsSimple(const arofcomplexM& points);

struct BodySub {
  int Body = -1;
  int Sub = -1;
};
BodySub PolygonAtPoint(const AllSpolygon& model, Complex p, const Tnodes& nodes);

double PixelDistanceToSegment(Complex p, Complex a, Complex b, double sx, double sz);

struct NodeHit {
  int Node = -1;
  double Distance = 0.0;
  double PixelDistance = 0.0;
};
NodeHit NearestNode(Complex p, const Tnodes& nodes, double sx, double sz);

struct EdgeHit {
  int Node = -1;  // node picked near an end of the edge, -1 none
  int A = -1;
  int B = -1;
  int Body = -1;
  bool OnNode = false;
  double Distance = 1e30;  // pixels
};
EdgeHit NearestEdge(Complex p, const Tnodes& nodes, const AllSpolygon& model, double sx, double sz);
EdgeHit NearestOutlineEdge(Complex p, const Tnodes& nodes, const AllSpolygon& model, double sx, double sz);

struct LineVertexHit {
  int Line = -1;
  int Vertex = -1;
  double Distance = 0.0;
  double PixelDistance = 0.0;
};
LineVertexHit NearestLineVertex(Complex p, const lines& polylines, double sx, double sz);

struct LineSegmentHit {
  int Line = -1;
  int Segment = -1;
  double PixelDistance = 1e30;
};
LineSegmentHit NearestLineSegment(Complex p, const lines& polylines, double sx, double sz);

void SnapToEdgeLine(Complex& p, double sx, double sz, Complex a, Complex b);
double VectorAngle(Complex u, Complex v);

int NodePlacement(int n, int body, const AllSpolygon& model);
// Recomputes Placement of every node of every sub-polygon of the body.
void RecomputePlacement(int body, const AllSpolygon& model, Tnodes& nodes);
bool SubPolygonsShareNode(const AllSpolygon& model, int body, int i, int j);

bool SegmentCrossesOutline(Complex p, Complex q, int body, const Tnodes& nodes, const AllSpolygon& model);
bool SegmentCrossesOtherOutlines(Complex p, Complex q, int excluded, const Tnodes& nodes,
                                 const AllSpolygon& model);
bool PointInOtherBodies(Complex p, int excluded, const AllSpolygon& model, const Tnodes& nodes);
bool BodiesNest(int a, int b, const AllSpolygon& model, const Tnodes& nodes);
// True when body b nests with any other body.
bool BodyNestsWithAny(int b, const AllSpolygon& model, const Tnodes& nodes);
bool EdgeCrossesBody(int a, int b, int body, const Tnodes& nodes, const AllSpolygon& model);
bool EdgeCrossesSubPolygon(int a, int b, int body, int sub, const Tnodes& nodes, const AllSpolygon& model);
bool DrawnPolylineIsValid(const arofcomplexM& points, const AllSpolygon& model, const Tnodes& nodes,
                          bool closing);
bool PolylineHitsPolygons(const arofcomplexM& points, const AllSpolygon& model, const Tnodes& nodes);
bool BodyGeometryIsValid(const arofintM& moved, int body, const AllSpolygon& model, bool outlineOnly,
                         const Tnodes& nodes);

bool NodesInsideBox(const Tnodes& nodes, double left, double right, double top, double bottom);
struct NodeExtents {
  double MinX = 1e30;
  double MaxX = -1e30;
  double MaxZ = -1e30;
};
NodeExtents OrdinaryNodeExtents(const Tnodes& nodes);
// Extents that decide whether a model fits a box: X over Kind 0 and 3 nodes,
// Z over Kind 0, 1 and 5 nodes.
NodeExtents BoxFitExtents(const Tnodes& nodes);
int ClassifyNode(int n, const AllSpolygon& model, const Tnodes& nodes, double left, double right, double top,
                 double bottom);
void FitBoxNode(node& n, double left, double right, double bottom);
void FitBoxNodes(Tnodes& nodes, double left, double right, double top, double bottom);
// The box model: relief as (x, depth) points.
void InitialModel(const arofcomplexM& relief, bool hasRelief, double left, double right, double top,
                  double bottom, Tnodes& nodes, AllSpolygon& model);

bool BodyOfNode(int n, const AllSpolygon& model, int& body);
arofintM BodyNodes(bool movableOnly, int body, const AllSpolygon& model, const Tnodes& nodes,
                   bool& allMovable);
arofintM SubPolygonNodes(bool movableOnly, int body, int sub, const AllSpolygon& model, const Tnodes& nodes,
                         bool& allMovable);

struct ShapeRefs {
  arofintM ShapeIds;
  arofintM Bodies;
  arofintM Subs;
};
ShapeRefs ShapesOfNodes(const arofintM& nodeList, int body, const AllSpolygon& model);
ShapeRefs ShapesOfBody(int body, const AllSpolygon& model);
ShapeRefs ShapeOfSubPolygon(int body, int sub, const AllSpolygon& model);

int RingNext(const arofintM& list, int pos);
int RingPrev(const arofintM& list, int pos);
// Position of a value, -1 when absent.
int IndexOfInt(const arofintM& list, int value);
int AddUniqueInt(arofintM& list, int value);

node CopyNode(const node& n);
Tnodes CopyNodes(const Tnodes& nodes);
Polygon CopyPolygon(const Polygon& p);
SPolygon CopyBody(const SPolygon& body);
AllSpolygon CopyModel(const AllSpolygon& model);
lines CopyLines(const lines& polylines);

// Integer value of an attribute (integers, reals rounded half to even, texts
// parsed), def when it holds none.
int AttributeInt(const AttributeValue& v, int def);

// The structural invariants of a model: a base polygon with its ring and
// permanent part, node indices in range, every other sub-polygon a ring of at
// least three entries without a repeated neighbour and running counter-clockwise,
// bodies connected, no node shared by two bodies, every node used, Placement in
// step with the topology. On failure *why names the first violation.
bool ModelIsValid(const AllSpolygon& model, const Tnodes& nodes, std::string* why = nullptr);

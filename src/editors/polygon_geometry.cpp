/*
 * Answers geometric questions about a model of bodies, each a list of sub-polygons that hold
 * indices into one shared node vector, and builds and checks that model. Hit tests measure in
 * pixels through the scales sx and sz, while containment, crossing and winding tests work in model
 * units. Ring walks go through RingLength, because the base polygon (body 0, sub 0) stores more
 * than its ring. The outline tests read the Placement kept in the nodes, so RecomputePlacement has
 * to run after a change to a body's rings and before those tests or ModelIsValid.
 */
#include "editors/polygon_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <utility>

#include "core/interpolation.h"
#include "core/number_text.h"

aaa DefaultAttributes;

void ResetDefaultAttributes(const std::string& brushText, const std::string& penText,
                            const std::string& gradientText) {
  // Built in a local and assigned last, so arguments that refer to strings inside
  // DefaultAttributes stay readable until the end.
  aaa a;
  // Slots not set below keep this "*", which AttributeInt turns into its default because it holds
  // no digits.
  for (auto& v : a) v = std::string("*");
  a[AttrShapeId] = -1;
  a[AttrBrush] = brushText;
  a[AttrPen] = penText;
  a[AttrGradient] = gradientText;
  a[AttrColor] = 0;
  a[AttrCaption] = std::string(" ");
  a[AttrCaptionKind] = 3;
  a[AttrDensity] = 0.0;
  a[AttrSusceptibility] = 0.0;
  a[AttrResistivity] = 100.0;
  a[AttrPolarizability] = 1.0;
  a[19] = 0.0;
  DefaultAttributes = a;
}

namespace {

// X becomes Re and Z becomes Im throughout. The index is not checked, so callers need indices that
// fit the node vector.
Complex At(const Tnodes& nodes, int i) { return Complex{nodes[i].X, nodes[i].Z}; }

arofcomplexM RingPoints(const arofintM& indices, const Tnodes& nodes) {
  arofcomplexM ring;
  ring.reserve(indices.size());
  for (int i : indices) ring.push_back(At(nodes, i));
  return ring;
}

double Hypot(double dx, double dz) { return std::sqrt(dx * dx + dz * dz); }

double PixelDistance(Complex p, Complex q, double sx, double sz) {
  return Hypot((p.Re - q.Re) * sx, (p.Im - q.Im) * sz);
}

// Half the doubled signed area of the vertex triangle at i, or 0 when its
// centroid lies outside the ring.
double CountedTriangleArea(const arofcomplexM& ring, size_t i) {
  const size_t n = ring.size();
  const Complex p0 = ring[i], p1 = ring[(i + 1) % n], p2 = ring[(i + 2) % n];
  // Positive when the three points turn counterclockwise with Im pointing up: (0,0), (1,0), (0,1)
  // gives a2 = 1 and an area of 0.5. If Z is drawn downward, the sense on screen is the opposite.
  const double a2 = (p1.Im - p2.Im) * p0.Re + (p2.Im - p0.Im) * p1.Re + (p0.Im - p1.Im) * p2.Re;
  const Complex c{(p0.Re + p1.Re + p2.Re) / 3.0, (p0.Im + p1.Im + p2.Im) / 3.0};
  return PointInRing(c, ring) ? a2 / 2.0 : 0.0;
}

// Visits the edges of the ring including the closing one from the last node back to the first. For
// the base polygon it stops at RingLength, so the repeated tail adds no edges. The visitor cannot
// end the walk early, which is why callers keep a flag.
template <class Visit>
void ForEachEdge(const AllSpolygon& model, int body, int sub, Visit visit) {
  const arofintM& r = model[body][sub].NodeIndices;
  const int n = RingLength(model, body, sub);
  for (int k = 0; k < n; ++k) visit(r[k], r[(k + 1) % n]);
}

// Finds the nearest edge first and then decides whether the pointer is on one of its ends. With
// outlineOnly, edges that have an inner end (Placement 2) are skipped and the node limit grows
// from 2 to 7 pixels.
EdgeHit NearestEdgeImpl(Complex p, const Tnodes& nodes, const AllSpolygon& model, double sx, double sz,
                        bool outlineOnly) {
  EdgeHit hit;
  for (int b = 0; b < static_cast<int>(model.size()); ++b)
    for (int s = 0; s < static_cast<int>(model[b].size()); ++s)
      ForEachEdge(model, b, s, [&](int a, int c) {
        if (outlineOnly && (nodes[a].Placement >= 2 || nodes[c].Placement >= 2)) return;
        const double d = PixelDistanceToSegment(p, At(nodes, a), At(nodes, c), sx, sz);
        // The strict comparison keeps the first of equally near edges, so an edge shared by two
        // sub-polygons is reported once, in the direction of the sub-polygon that comes first.
        if (d < hit.Distance) {
          hit.Distance = d;
          hit.A = a;
          hit.B = c;
          hit.Body = b;
        }
      });
  if (hit.A < 0) return hit;
  const double limit = outlineOnly ? 7.0 : 2.0;
  const double dA = PixelDistance(p, At(nodes, hit.A), sx, sz);
  const double dB = PixelDistance(p, At(nodes, hit.B), sx, sz);
  const double len = PixelDistance(At(nodes, hit.A), At(nodes, hit.B), sx, sz);
  if (dB < dA && dB < limit)
    hit.Node = hit.B;
  else if (dA < limit)
    hit.Node = hit.A;
  const double dMin = std::min(dA, dB);
  // OnNode is stricter than Node: the end must also be nearer than a tenth of the edge length. In
  // outline mode, 5 pixels from an end is on the node for a 100 pixel edge (0.05), but for a 30
  // pixel edge (0.17) just Node is set, which leaves room to hit a short edge itself.
  hit.OnNode = dMin < limit && dMin / len < 0.1;
  if (outlineOnly && hit.OnNode) hit.Distance = dMin;
  return hit;
}

}  // namespace

// The base polygon lists its ring, then its first index again, then more indices; the ring ends
// where the first index returns. The list 0 1 2 3 0 3 2 1 has length 4. Without a repeat the full
// size comes back, which ModelIsValid takes as a missing ring part.
int RingLength(const AllSpolygon& model, int body, int sub) {
  const arofintM& r = model[body][sub].NodeIndices;
  if (body != 0 || sub != 0 || r.empty()) return static_cast<int>(r.size());
  for (size_t k = 1; k < r.size(); ++k)
    if (r[k] == r[0]) return static_cast<int>(k);
  return static_cast<int>(r.size());
}

// Even-odd test that counts the edges crossed to the right of p. An empty ring gives false.
bool PointInRing(Complex p, const arofcomplexM& ring) {
  // A point within 1e-10 of a vertex in both coordinates counts as outside, so bodies that touch
  // at a corner are not taken as nested through that corner.
  for (const Complex& v : ring)
    if (std::fabs(v.Re - p.Re) < 1e-10 && std::fabs(v.Im - p.Im) < 1e-10) return false;
  bool inside = false;
  const size_t n = ring.size();
  for (size_t i = 0, j = n - 1; i < n; j = i++) {
    const Complex vi = ring[i], vj = ring[j];
    // The half-open range counts a vertex at the height of p for just one of two edges that pass
    // through it; with both ends included it would toggle twice. Horizontal edges fail both
    // conditions, so the division below has no zero divisor.
    if ((vi.Im <= p.Im && p.Im < vj.Im) || (vj.Im <= p.Im && p.Im < vi.Im)) {
      if (vi.Re + (vj.Re - vi.Re) * (p.Im - vi.Im) / (vj.Im - vi.Im) > p.Re) inside = !inside;
    }
  }
  return inside;
}

bool PointInNodeRing(Complex p, const arofintM& indices, const Tnodes& nodes) {
  return PointInRing(p, RingPoints(indices, nodes));
}

// Two segments cross when the ends of each lie on different sides of the other's line. Segments
// with a common end point do not count as crossing, which lets neighbouring edges of a ring pass.
// For (0,0)-(2,2) and (0,2)-(2,0), k1 is 0 with side values 4 and -4, and k2 is 4 with side values
// 0 and 8, so both pairs differ and the answer is true.
bool SegmentsCross(Complex a, Complex b, Complex c, Complex d) {
  if (a == c || a == d || b == c || b == d) return false;
  const double maxABx = std::max(a.Re, b.Re), minABx = std::min(a.Re, b.Re);
  const double maxABz = std::max(a.Im, b.Im), minABz = std::min(a.Im, b.Im);
  // Cheap rejection: both ends of one segment lie beyond the same side of the other's extent.
  if (maxABx < c.Re && maxABx < d.Re) return false;
  if (minABx > c.Re && minABx > d.Re) return false;
  if (maxABz < c.Im && maxABz < d.Im) return false;
  if (minABz > c.Im && minABz > d.Im) return false;
  const double d1x = b.Re - a.Re, d1z = b.Im - a.Im;
  const double k1 = d1x * a.Im - d1z * a.Re;
  const bool sC = d1x * c.Im - d1z * c.Re < k1;
  const bool sD = d1x * d.Im - d1z * d.Re < k1;
  if (sC == sD) return false;
  const double d2x = d.Re - c.Re, d2z = d.Im - c.Im;
  const double k2 = d2x * c.Im - d2z * c.Re;
  const bool tA = d2x * a.Im - d2z * a.Re < k2;
  const bool tB = d2x * b.Im - d2z * b.Re < k2;
  return tA != tB;
}

bool NodeSegmentsCross(int a, int b, int c, int d, const Tnodes& nodes) {
  return SegmentsCross(At(nodes, a), At(nodes, b), At(nodes, c), At(nodes, d));
}

// Adds up the vertex triangles whose centroid lies inside the ring; the sign matters, not the
// size, since the triangles overlap. The square (0,0), (1,0), (1,1), (0,1) sums to 2, twice its
// area, and is not clockwise. A sum of 0 counts as clockwise, so flat rings are refused wherever
// clockwise rings are.
bool RingIsClockwise(const arofcomplexM& ring) {
  if (ring.empty()) return true;
  double sum = 0.0;
  for (size_t i = 0; i < ring.size(); ++i) sum += CountedTriangleArea(ring, i);
  return sum <= 0.0;
}

bool NodeRingIsClockwise(const arofintM& indices, const Tnodes& nodes) {
  return RingIsClockwise(RingPoints(indices, nodes));
}

void ReverseIfClockwise(arofcomplexM& ring) {
  if (RingIsClockwise(ring)) std::reverse(ring.begin(), ring.end());
}

// True when the counted vertex triangles have the same sign. Zero areas, including triangles whose
// centroid lies outside, are skipped, and previous keeps the last sign that counted.
bool RingWindingIsUniform(const arofcomplexM& ring) {
  double previous = 0.0;
  for (size_t i = 0; i < ring.size(); ++i) {
    const double a = CountedTriangleArea(ring, i);
    if (a == 0.0) continue;
    if (previous != 0.0 && (a > 0.0) != (previous > 0.0)) return false;
    previous = a;
  }
  return true;
}

// Tests the open polyline, without the segment from its last point to its first. Adjacent segments
// share a point, so j starts at i + 2, and up to three points leave no pair to compare.
bool PolylineIsSimple(const arofcomplexM& points) {
  const int n = static_cast<int>(points.size());
  if (n <= 3) return true;
  for (int i = 0; i + 1 < n; ++i)
    for (int j = i + 2; j + 1 < n; ++j)
      if (SegmentsCross(points[i], points[i + 1], points[j], points[j + 1])) return false;
  return true;
}

// Skips the base polygon and returns the first sub-polygon in model order that contains p, or a
// default BodySub.
BodySub PolygonAtPoint(const AllSpolygon& model, Complex p, const Tnodes& nodes) {
  for (int b = 0; b < static_cast<int>(model.size()); ++b)
    for (int s = 0; s < static_cast<int>(model[b].size()); ++s) {
      if (b == 0 && s == 0) continue;
      if (PointInNodeRing(p, model[b][s].NodeIndices, nodes)) return {b, s};
    }
  return {};
}

double PixelDistanceToSegment(Complex p, Complex a, Complex b, double sx, double sz) {
  const bool inX = std::min(a.Re, b.Re) < p.Re && p.Re < std::max(a.Re, b.Re);
  const bool inZ = std::min(a.Im, b.Im) < p.Im && p.Im < std::max(a.Im, b.Im);
  // The perpendicular distance is used when p lies within the segment's X or Z range and its foot
  // falls on the segment. One range is enough, because a horizontal or vertical segment has an
  // empty range in the other direction.
  if (inX || inZ) {
    const double t = ((p.Re - b.Re) * (a.Re - b.Re) + (p.Im - b.Im) * (a.Im - b.Im)) /
                     ((a.Re - b.Re) * (a.Re - b.Re) + (a.Im - b.Im) * (a.Im - b.Im) + 1e-18);
    // The cross product is scaled as an area and divided by the length in pixels. For
    // (0,0)-(10,0), p = (5,2) and both scales 3, that is 20 * 9 / 30 = 6 pixels. The tiny addends
    // keep a zero-length segment from dividing by zero.
    if (t >= 0.0 && t <= 1.0)
      return std::fabs((b.Im - a.Im) * p.Re + (a.Re - b.Re) * p.Im + (b.Re * a.Im - a.Re * b.Im) + 1e-50) *
             sx * sz / (Hypot((a.Re - b.Re) * sx, (a.Im - b.Im) * sz) + 1e-50);
  }
  // Beyond the ends the distance counts double, so 3 pixels past an end reads as 6 and an edge
  // that p lies beside tends to win over one that p lies beyond.
  return 2.0 * std::min(PixelDistance(p, a, sx, sz), PixelDistance(p, b, sx, sz));
}

// Picks by pixel distance but also reports the distance in model units; with unequal scales the
// two can rank nodes differently. Testing Node < 0 takes the first node whatever its distance.
// Without nodes, the pixel distance stays at 1e300.
NodeHit NearestNode(Complex p, const Tnodes& nodes, double sx, double sz) {
  NodeHit hit;
  hit.PixelDistance = 1e300;
  for (int i = 0; i < static_cast<int>(nodes.size()); ++i) {
    const double d = PixelDistance(p, At(nodes, i), sx, sz);
    if (hit.Node < 0 || d < hit.PixelDistance) {
      hit.Node = i;
      hit.PixelDistance = d;
      hit.Distance = Hypot(p.Re - nodes[i].X, p.Im - nodes[i].Z);
    }
  }
  return hit;
}

EdgeHit NearestEdge(Complex p, const Tnodes& nodes, const AllSpolygon& model, double sx, double sz) {
  return NearestEdgeImpl(p, nodes, model, sx, sz, false);
}

EdgeHit NearestOutlineEdge(Complex p, const Tnodes& nodes, const AllSpolygon& model, double sx, double sz) {
  return NearestEdgeImpl(p, nodes, model, sx, sz, true);
}

LineVertexHit NearestLineVertex(Complex p, const lines& polylines, double sx, double sz) {
  LineVertexHit hit;
  // The search starts from the pixel length of an offset of 1e5 units along both axes, and
  // 141421.356 is the same length in model units. Vertices at or beyond that pixel distance are
  // not reported.
  hit.PixelDistance = std::sqrt(sx * sx * 1e10 + sz * sz * 1e10);
  hit.Distance = 141421.35623730952;
  for (int l = 0; l < static_cast<int>(polylines.size()); ++l)
    for (int v = 0; v < static_cast<int>(polylines[l].Points.size()); ++v) {
      const Complex q = polylines[l].Points[v];
      const double d = PixelDistance(p, q, sx, sz);
      if (d < hit.PixelDistance) {
        hit = {l, v, Hypot(p.Re - q.Re, p.Im - q.Im), d};
      }
    }
  return hit;
}

// The second value of a hit is the index of the segment's first vertex, so a new vertex on that
// segment belongs at that index plus one. Polylines with fewer than two points have no segment to
// hit.
LineSegmentHit NearestLineSegment(Complex p, const lines& polylines, double sx, double sz) {
  LineSegmentHit hit;
  for (int l = 0; l < static_cast<int>(polylines.size()); ++l) {
    const arofcomplexM& pts = polylines[l].Points;
    for (int j = 0; j + 1 < static_cast<int>(pts.size()); ++j) {
      const double d = PixelDistanceToSegment(p, pts[j], pts[j + 1], sx, sz);
      if (d < hit.PixelDistance) hit = {l, j, d};
    }
  }
  return hit;
}

// Keeps the coordinate along which the edge is longer in pixels and takes the other from the
// edge's line, so a nearly vertical edge is not interpolated over its tiny X span.
void SnapToEdgeLine(Complex& p, double sx, double sz, Complex a, Complex b) {
  if (std::fabs(b.Re - a.Re) * sx > std::fabs(b.Im - a.Im) * sz)
    p.Im = LinearInterpolate(p.Re, a.Re, b.Re, a.Im, b.Im);
  else
    p.Re = LinearInterpolate(p.Im, a.Im, b.Im, a.Re, b.Re);
}

double VectorAngle(Complex u, Complex v) {
  double c = (u.Re * v.Re + u.Im * v.Im) / (Hypot(u.Re, u.Im) * Hypot(v.Re, v.Im));
  // A zero vector makes 0 / 0, and the angle is then 180 degrees. The clamp below keeps a rounded
  // cosine just above 1 from turning acos into NaN.
  if (std::isnan(c)) c = -1.0;
  c = std::clamp(c, -1.0, 1.0);
  return std::fabs(std::acos(c) * 180.0 / M_PI);
}

// Returns 2 for an inner node, whose edges each occur at least twice in the body; 1 for an outline
// node that occurs more than once; 0 for an outline node that occurs once. A corner of a lone
// triangle has two single edges and gives 0. If two sub-polygons share one edge, its end has three
// distinct edges, one of them doubled, and gives 1. A node without edges in the body compares 0
// with 0 and gives 2.
int NodePlacement(int n, int body, const AllSpolygon& model) {
  std::set<std::pair<int, int>> seen, twice;
  int occurrences = 0;
  for (int s = 0; s < static_cast<int>(model[body].size()); ++s) {
    ForEachEdge(model, body, s, [&](int a, int b) {
      if (a != n && b != n) return;
      // The sorted pair makes an edge match when the neighbouring sub-polygon runs through it the
      // other way.
      const auto key = std::minmax(a, b);
      if (!seen.insert(key).second) twice.insert(key);
    });
    const arofintM& r = model[body][s].NodeIndices;
    const int len = RingLength(model, body, s);
    occurrences += static_cast<int>(std::count(r.begin(), r.begin() + len, n));
  }
  if (seen.size() == twice.size()) return 2;
  return occurrences > 1 ? 1 : 0;
}

// NodePlacement reads indices and not stored placements, so the order of nodes does not matter and
// repeated ones just get the same value again.
void RecomputePlacement(int body, const AllSpolygon& model, Tnodes& nodes) {
  for (const Polygon& p : model[body])
    for (int n : p.NodeIndices) nodes[n].Placement = NodePlacement(n, body, model);
}

// Compares node indices, not positions: two nodes at the same place with different indices do not
// connect sub-polygons.
bool SubPolygonsShareNode(const AllSpolygon& model, int body, int i, int j) {
  if (i == j) return true;
  const arofintM& a = model[body][i].NodeIndices;
  const arofintM& b = model[body][j].NodeIndices;
  const int la = RingLength(model, body, i), lb = RingLength(model, body, j);
  for (int x = 0; x < la; ++x)
    for (int y = 0; y < lb; ++y)
      if (a[x] == b[y]) return true;
  return false;
}

// Edges with an inner end are skipped, so a stale Placement changes the answer. The flag ends the
// loop over sub-polygons, while the edge walk in progress runs to its end.
bool SegmentCrossesOutline(Complex p, Complex q, int body, const Tnodes& nodes, const AllSpolygon& model) {
  bool crosses = false;
  for (int s = 0; s < static_cast<int>(model[body].size()) && !crosses; ++s)
    ForEachEdge(model, body, s, [&](int a, int b) {
      if (nodes[a].Placement < 2 && nodes[b].Placement < 2 && SegmentsCross(p, q, At(nodes, a), At(nodes, b)))
        crosses = true;
    });
  return crosses;
}

// Pass -1 as excluded to test against the whole model, as DrawnPolylineIsValid does.
bool SegmentCrossesOtherOutlines(Complex p, Complex q, int excluded, const Tnodes& nodes,
                                 const AllSpolygon& model) {
  for (int b = 0; b < static_cast<int>(model.size()); ++b)
    if (b != excluded && SegmentCrossesOutline(p, q, b, nodes, model)) return true;
  return false;
}

bool PointInOtherBodies(Complex p, int excluded, const AllSpolygon& model, const Tnodes& nodes) {
  for (int b = 0; b < static_cast<int>(model.size()); ++b) {
    if (b == excluded) continue;
    // The base polygon takes part here but does not claim the points inside it: the list
    // InitialModel builds runs the ring forward and then back, so its edges toggle PointInRing in
    // pairs.
    for (const Polygon& s : model[b])
      if (PointInNodeRing(p, s.NodeIndices, nodes)) return true;
  }
  return false;
}

// Tests one node of each body against the other. That is enough when their outlines do not cross,
// because then a body lies wholly inside or wholly outside; BodyGeometryIsValid tests the
// crossings before it asks this.
bool BodiesNest(int a, int b, const AllSpolygon& model, const Tnodes& nodes) {
  if (a == b) return false;
  auto firstInside = [&](int x, int y) {
    if (model[x].empty() || model[x][0].NodeIndices.empty()) return false;
    const Complex p = At(nodes, model[x][0].NodeIndices[0]);
    for (const Polygon& s : model[y])
      if (PointInNodeRing(p, s.NodeIndices, nodes)) return true;
    return false;
  };
  return firstInside(a, b) || firstInside(b, a);
}

bool BodyNestsWithAny(int b, const AllSpolygon& model, const Tnodes& nodes) {
  for (int o = 0; o < static_cast<int>(model.size()); ++o)
    if (BodiesNest(b, o, model, nodes)) return true;
  return false;
}

bool EdgeCrossesSubPolygon(int a, int b, int body, int sub, const Tnodes& nodes, const AllSpolygon& model) {
  bool crosses = false;
  ForEachEdge(model, body, sub, [&](int c, int d) {
    // Edges that share a node by index meet there by design and are not compared, which also keeps
    // an edge from being tested against itself.
    if (a == c || a == d || b == c || b == d) return;
    if (NodeSegmentsCross(a, b, c, d, nodes)) crosses = true;
  });
  return crosses;
}

bool EdgeCrossesBody(int a, int b, int body, const Tnodes& nodes, const AllSpolygon& model) {
  for (int s = 0; s < static_cast<int>(model[body].size()); ++s)
    if (EdgeCrossesSubPolygon(a, b, body, s, nodes, model)) return true;
  return false;
}

// Checks just the newest point and the segment leading to it, so it must be called after each
// added point; earlier segments are taken as already checked. With closing, the segment back to
// the first point is also tested against the outlines.
bool DrawnPolylineIsValid(const arofcomplexM& points, const AllSpolygon& model, const Tnodes& nodes,
                          bool closing) {
  const int n = static_cast<int>(points.size());
  if (n == 0) return true;
  const Complex newest = points[n - 1];
  if (PointInOtherBodies(newest, -1, model, nodes)) return false;
  if (n == 2 && SegmentCrossesOtherOutlines(points[0], points[1], -1, nodes, model)) return false;
  if (n < 3) return true;
  const Complex start = points[n - 2];
  if (SegmentCrossesOtherOutlines(start, newest, -1, nodes, model)) return false;
  for (int j = 0; j + 1 < n - 1; ++j) {
    // Skips the segment that ends at the start of the newest one. With four points, the newest
    // segment runs from point 2 to point 3; segment 1-2 is skipped and 0-1 is tested.
    if (points[j] == start || points[j + 1] == start) continue;
    if (SegmentsCross(start, newest, points[j], points[j + 1])) return false;
  }
  if (closing && SegmentCrossesOtherOutlines(points[0], newest, -1, nodes, model)) return false;
  return true;
}

// Tests containment in both directions with one point each: the first drawn point in the polygon,
// or the polygon's first node in the drawn points taken as a closed ring. The second test finds a
// polygon that the drawing surrounds.
bool PolylineHitsPolygons(const arofcomplexM& points, const AllSpolygon& model, const Tnodes& nodes) {
  if (points.empty()) return false;
  for (int b = 0; b < static_cast<int>(model.size()); ++b)
    for (int s = 0; s < static_cast<int>(model[b].size()); ++s) {
      if (b == 0 && s == 0) continue;
      const arofintM& r = model[b][s].NodeIndices;
      if (PointInNodeRing(points[0], r, nodes)) return true;
      if (!r.empty() && PointInRing(At(nodes, r[0]), points)) return true;
    }
  return false;
}

// Checks a body after the nodes in moved have new positions: winding first, then the edges that
// have a moved end, and nesting last. Edges with both ends unmoved are not tested themselves. With
// outlineOnly the body's edges are not compared with each other, which fits a move that leaves its
// inner shape unchanged.
bool BodyGeometryIsValid(const arofintM& moved, int body, const AllSpolygon& model, bool outlineOnly,
                         const Tnodes& nodes) {
  for (int s = 0; s < static_cast<int>(model[body].size()); ++s) {
    // The base polygon is exempt because the ring InitialModel builds, down the left side and up
    // the right, counts as clockwise here when bottom is the larger Z.
    if (body == 0 && s == 0) continue;
    if (NodeRingIsClockwise(model[body][s].NodeIndices, nodes)) return false;
  }
  bool valid = true;
  for (int s = 0; s < static_cast<int>(model[body].size()) && valid; ++s)
    ForEachEdge(model, body, s, [&](int c, int d) {
      if (!valid) return;
      if (IndexOfInt(moved, c) < 0 && IndexOfInt(moved, d) < 0) return;
      if (outlineOnly && (nodes[c].Placement >= 2 || nodes[d].Placement >= 2)) return;
      if (!outlineOnly && EdgeCrossesBody(c, d, body, nodes, model)) valid = false;
      if (SegmentCrossesOtherOutlines(At(nodes, c), At(nodes, d), body, nodes, model)) valid = false;
    });
  return valid && !BodyNestsWithAny(body, model, nodes);
}

// For nodes on the box border, counts the coordinate that FitBoxNode leaves free: X for kind 3, Z
// for kinds 1 and 5. Kinds 2 and 4 are pinned in both directions, and kind 6 is not counted.
NodeExtents BoxFitExtents(const Tnodes& nodes) {
  NodeExtents e;
  for (const node& n : nodes) {
    if (n.Kind == 0 || n.Kind == 3) {
      e.MinX = std::min(e.MinX, n.X);
      e.MaxX = std::max(e.MaxX, n.X);
    }
    if (n.Kind == 0 || n.Kind == 1 || n.Kind == 5) e.MaxZ = std::max(e.MaxZ, n.Z);
  }
  return e;
}

bool NodesInsideBox(const Tnodes& nodes, double left, double right, double /*top*/, double bottom) {
  const NodeExtents e = BoxFitExtents(nodes);
  // MinX still at 1e30 means that no node of kind 0 or 3 was found.
  if (e.MinX == 1e30) return true;
  return e.MinX >= left && e.MaxX <= right && e.MaxZ <= bottom;
}

NodeExtents OrdinaryNodeExtents(const Tnodes& nodes) {
  NodeExtents e;
  for (const node& n : nodes)
    if (n.Kind == 0) {
      e.MinX = std::min(e.MinX, n.X);
      e.MaxX = std::max(e.MaxX, n.X);
      e.MaxZ = std::max(e.MaxZ, n.Z);
    }
  return e;
}

// Derives a node's kind from its position: 1 left, 2 lower left, 3 bottom, 4 lower right, 5 right,
// 6 on a node of the base polygon, 0 elsewhere. The sides are tested before the bottom so that the
// corners get their own kinds, and the base polygon comes last because its corner nodes would
// match there too.
int ClassifyNode(int n, const AllSpolygon& model, const Tnodes& nodes, double left, double right,
                 double /*top*/, double bottom) {
  const double tol = 1e-5;
  const node& p = nodes[n];
  if (std::fabs(p.X - left) < tol) return std::fabs(p.Z - bottom) < tol ? 2 : 1;
  if (std::fabs(p.X - right) < tol) return std::fabs(p.Z - bottom) < tol ? 4 : 5;
  if (std::fabs(p.Z - bottom) < tol) return 3;
  if (!model.empty() && !model[0].empty())
    for (int i : model[0][0].NodeIndices)
      if (Hypot(nodes[i].X - p.X, nodes[i].Z - p.Z) < tol) return 6;
  return 0;
}

// Puts a border node back on the box after the box has changed. Kinds 0 and 6 stay where they are.
void FitBoxNode(node& n, double left, double right, double bottom) {
  switch (n.Kind) {
    case 1:
      n.X = left;
      break;
    case 2:
      n.X = left;
      n.Z = bottom;
      break;
    case 3:
      n.Z = bottom;
      break;
    case 4:
      n.Z = bottom;
      n.X = right;
      break;
    case 5:
      n.X = right;
      break;
    default:
      break;
  }
}

void FitBoxNodes(Tnodes& nodes, double left, double right, double /*top*/, double bottom) {
  for (node& n : nodes) FitBoxNode(n, left, right, bottom);
}

void InitialModel(const arofcomplexM& relief, bool hasRelief, double left, double right, double top,
                  double bottom, Tnodes& nodes, AllSpolygon& model) {
  arofcomplexM kept;
  if (hasRelief) {
    const int n = static_cast<int>(relief.size());
    for (int i = 0; i < n; ++i)
      if ((i == n - 1 || relief[i + 1].Re > left) && (i == 0 || relief[i - 1].Re < right))
        kept.push_back(relief[i]);
  }
  const bool withRelief = !kept.empty();
  auto surface = [&](double x) { return withRelief ? InterpolatePoints(kept, x) : top; };
  nodes.clear();
  auto add = [&](double x, double z, int kind) {
    node p;
    p.X = x;
    p.Z = z;
    p.Kind = kind;
    nodes.push_back(p);
  };
  // The order of these calls is the ring order: down the left side, along the bottom, up the right
  // side, then the relief points from right to left back to node 0.
  add(left, surface(left), 1);
  add(left, bottom, 2);
  add(right, bottom, 4);
  add(right, surface(right), 5);
  for (int i = static_cast<int>(kept.size()) - 1; i >= 0; --i)
    if (left < kept[i].Re && kept[i].Re < right) add(kept[i].Re, surface(kept[i].Re), 6);
  const int n = static_cast<int>(nodes.size());
  Polygon base;
  for (int i = 0; i < n; ++i) base.NodeIndices.push_back(i);
  // The first index again marks the end of the ring for RingLength, and the way back follows. Four
  // nodes give 0 1 2 3 0 3 2 1.
  base.NodeIndices.push_back(0);
  for (int i = n - 1; i >= 1; --i) base.NodeIndices.push_back(i);
  base.Attributes[AttrShapeId] = -1;
  model.assign(1, SPolygon{base});
}

// Leaves body unchanged when it returns false. The first match is enough in a valid model, where a
// node belongs to one body.
bool BodyOfNode(int n, const AllSpolygon& model, int& body) {
  for (int b = 0; b < static_cast<int>(model.size()); ++b)
    for (const Polygon& s : model[b])
      if (IndexOfInt(s.NodeIndices, n) >= 0) {
        body = b;
        return true;
      }
  return false;
}

namespace {
// Lists a node once even if several sub-polygons share it. A node is movable when it is not fixed
// and has kind 0. allMovable covers the nodes left out by movableOnly too, and is true for an
// empty list.
arofintM CollectNodes(bool movableOnly, const SPolygon& polys, const Tnodes& nodes, bool& allMovable) {
  arofintM out, seen;
  allMovable = true;
  for (const Polygon& s : polys)
    for (int n : s.NodeIndices) {
      if (IndexOfInt(seen, n) >= 0) continue;
      seen.push_back(n);
      const bool movable = !nodes[n].Fixed && nodes[n].Kind == 0;
      if (!movable) allMovable = false;
      if (!movableOnly || movable) out.push_back(n);
    }
  return out;
}
}  // namespace

arofintM BodyNodes(bool movableOnly, int body, const AllSpolygon& model, const Tnodes& nodes,
                   bool& allMovable) {
  return CollectNodes(movableOnly, model[body], nodes, allMovable);
}

arofintM SubPolygonNodes(bool movableOnly, int body, int sub, const AllSpolygon& model, const Tnodes& nodes,
                         bool& allMovable) {
  return CollectNodes(movableOnly, SPolygon{model[body][sub]}, nodes, allMovable);
}

int AttributeInt(const AttributeValue& v, int def) {
  if (const int* i = std::get_if<int>(&v)) return *i;
  if (const double* d = std::get_if<double>(&v)) return RoundClampedToInt32(*d, def);
  if (const std::string* s = std::get_if<std::string>(&v)) {
    char* end = nullptr;
    const long x = std::strtol(s->c_str(), &end, 10);
    // No digits read means the default; text after the digits is ignored, so "12abc" gives 12.
    if (end != s->c_str()) return RoundClampedToInt32(static_cast<double>(x), def);
  }
  return def;
}

// Lists a shape id once, with the first sub-polygon that has it and holds one of the nodes. The
// three lists run in parallel. Sub-polygons without an id share -1 and so yield one entry.
ShapeRefs ShapesOfNodes(const arofintM& nodeList, int body, const AllSpolygon& model) {
  ShapeRefs r;
  for (int s = 0; s < static_cast<int>(model[body].size()); ++s) {
    bool hit = false;
    for (int n : nodeList)
      if (IndexOfInt(model[body][s].NodeIndices, n) >= 0) hit = true;
    const int id = AttributeInt(model[body][s].Attributes[AttrShapeId], -1);
    if (!hit || IndexOfInt(r.ShapeIds, id) >= 0) continue;
    r.ShapeIds.push_back(id);
    r.Bodies.push_back(body);
    r.Subs.push_back(s);
  }
  return r;
}

// Unlike ShapesOfNodes, this keeps repeated ids, so entry s belongs to sub-polygon s.
ShapeRefs ShapesOfBody(int body, const AllSpolygon& model) {
  ShapeRefs r;
  for (int s = 0; s < static_cast<int>(model[body].size()); ++s) {
    r.ShapeIds.push_back(AttributeInt(model[body][s].Attributes[AttrShapeId], -1));
    r.Bodies.push_back(body);
    r.Subs.push_back(s);
  }
  return r;
}

ShapeRefs ShapeOfSubPolygon(int body, int sub, const AllSpolygon& model) {
  return {{AttributeInt(model[body][sub].Attributes[AttrShapeId], -1)}, {body}, {sub}};
}

// These wrap at the end of the whole list, not at RingLength, so on the base polygon they step
// into its tail. On an empty list RingNext gives 0 and RingPrev -1, neither of them a usable
// position.
int RingNext(const arofintM& list, int pos) { return pos + 1 >= static_cast<int>(list.size()) ? 0 : pos + 1; }
int RingPrev(const arofintM& list, int pos) { return pos <= 0 ? static_cast<int>(list.size()) - 1 : pos - 1; }

int IndexOfInt(const arofintM& list, int value) {
  const auto it = std::find(list.begin(), list.end(), value);
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

int AddUniqueInt(arofintM& list, int value) {
  const int i = IndexOfInt(list, value);
  if (i >= 0) return i;
  list.push_back(value);
  return static_cast<int>(list.size()) - 1;
}

// Copies field by field, so a field added to node must be added here too, or copies and the undo
// data made from them would lose it.
node CopyNode(const node& n) {
  node c;
  c.X = n.X;
  c.Z = n.Z;
  c.Fixed = n.Fixed;
  c.Placement = n.Placement;
  c.Kind = n.Kind;
  return c;
}

Tnodes CopyNodes(const Tnodes& nodes) {
  Tnodes c;
  c.reserve(nodes.size());
  for (const node& n : nodes) c.push_back(CopyNode(n));
  return c;
}

Polygon CopyPolygon(const Polygon& p) { return p; }
SPolygon CopyBody(const SPolygon& body) { return body; }
AllSpolygon CopyModel(const AllSpolygon& model) { return model; }

lines CopyLines(const lines& polylines) {
  lines c = polylines;
  // A copy must not refer to the series of the original line.
  for (line& l : c) l.Series = nullptr;
  return c;
}

// Checks structure: index range, ring sizes, winding, ownership, connection and placement.
// Crossing edges and nested bodies are the concern of BodyGeometryIsValid. The first failure is
// written to why, which may be null and is left alone on success.
bool ModelIsValid(const AllSpolygon& model, const Tnodes& nodes, std::string* why) {
  auto fail = [&](std::string m) {
    if (why) *why = std::move(m);
    return false;
  };
  if (model.empty() || model[0].empty()) return fail("no base polygon");
  const int nn = static_cast<int>(nodes.size());
  // Comes first because the later checks use the indices on nodes and owner without testing them.
  for (size_t b = 0; b < model.size(); ++b)
    for (size_t s = 0; s < model[b].size(); ++s)
      for (int i : model[b][s].NodeIndices)
        if (i < 0 || i >= nn)
          return fail("dangling index " + std::to_string(i) + " in body " + std::to_string(b));
  const arofintM& base = model[0][0].NodeIndices;
  const int ring = RingLength(model, 0, 0);
  // RingLength returns the whole size when the first index does not come back, so equality means
  // the tail is missing.
  if (ring < 3 || ring == static_cast<int>(base.size())) return fail("base polygon without ring part");
  std::vector<int> owner(nn, -1);
  for (int b = 0; b < static_cast<int>(model.size()); ++b) {
    if (model[b].empty()) return fail("empty body " + std::to_string(b));
    for (int s = 0; s < static_cast<int>(model[b].size()); ++s) {
      const arofintM& r = model[b][s].NodeIndices;
      const std::string where = "body " + std::to_string(b) + " sub " + std::to_string(s);
      if (!(b == 0 && s == 0)) {
        if (r.size() < 3) return fail(where + " has fewer than 3 nodes");
        for (size_t k = 0; k < r.size(); ++k)
          if (r[k] == r[(k + 1) % r.size()]) return fail(where + " repeats a node");
        if (NodeRingIsClockwise(r, nodes)) return fail(where + " runs clockwise");
      }
      for (int i : r) {
        if (owner[i] >= 0 && owner[i] != b) return fail("node " + std::to_string(i) + " in two bodies");
        owner[i] = b;
      }
    }
    // Connected through shared nodes.
    const int ns = static_cast<int>(model[b].size());
    std::vector<char> reached(ns, 0);
    // Spreads from sub-polygon 0 through shared nodes until a pass adds nothing; what is then
    // unreached is a separate piece. Index 0 exists because empty bodies were refused above.
    reached[0] = 1;
    for (bool grew = true; grew;) {
      grew = false;
      for (int i = 0; i < ns; ++i)
        for (int j = 0; j < ns; ++j)
          if (reached[i] && !reached[j] && SubPolygonsShareNode(model, b, i, j)) reached[j] = grew = true;
    }
    for (int i = 0; i < ns; ++i)
      if (!reached[i]) return fail("body " + std::to_string(b) + " is not connected");
    for (const Polygon& p : model[b])
      for (int i : p.NodeIndices)
        if (nodes[i].Placement != NodePlacement(i, b, model))
          return fail("node " + std::to_string(i) + " has a stale placement");
  }
  // Removing a polygon therefore also means removing the nodes that no other polygon uses, and
  // renumbering the indices behind them.
  for (int i = 0; i < nn; ++i)
    if (owner[i] < 0) return fail("node " + std::to_string(i) + " is used by no polygon");
  return true;
}

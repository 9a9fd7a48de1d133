/*
 * Places points along a polyline, measures it, and builds and tests the closed band around it.
 * ProjectPointOnPolyline takes the perpendicular foot from SegmentFoot for the segments in node
 * order, keeps the nearest and turns it into a chainage with a running sum of segment lengths;
 * when no segment accepts the point, it falls back to the nodes. SelectionCorridor returns a
 * closed polygon that PointInPolygon can test. Nothing is kept between calls.
 */
#include "maps/line_projection.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kExtension = 100000.0;

double Dist(Complex a, Complex b) { return std::hypot(a.Re - b.Re, a.Im - b.Im); }

}  // namespace

SegmentFootResult SegmentFoot(const arofcomplexM& Polyline, int k, Complex P) {
  SegmentFootResult r;
  const int n = static_cast<int>(Polyline.size());
  if (k < 0 || k + 1 >= n) return r;
  // Kept before A is moved by the extension below: the sign test needs the real first node.
  const Complex node0 = Polyline[k];
  Complex A = Polyline[k], B = Polyline[k + 1];
  const double len = Dist(A, B);
  if (!(len > 0.0)) return r;  // a doubled node has no direction
  const double ux = (B.Re - A.Re) / len, uy = (B.Im - A.Im) / len;
  const bool first = k == 0, last = k + 1 == n - 1;
  if (first) A = {A.Re - ux * kExtension, A.Im - uy * kExtension};
  if (last) B = {B.Re + ux * kExtension, B.Im + uy * kExtension};

  const double t = (P.Re - A.Re) * ux + (P.Im - A.Im) * uy;
  r.Foot = {A.Re + t * ux, A.Im + t * uy};
  // On the backward extension: before node 0 along the direction.
  if (first && (r.Foot.Re - node0.Re) * ux + (r.Foot.Im - node0.Im) * uy < 0.0) r.Sign = -1.0;

  // The box of a horizontal or vertical segment has no thickness, so without this slack rounding
  // in the foot could reject a good projection.
  constexpr double w = 1e-7;
  const bool inside = r.Foot.Re >= std::min(A.Re, B.Re) - w && r.Foot.Re <= std::max(A.Re, B.Re) + w &&
                      r.Foot.Im >= std::min(A.Im, B.Im) - w && r.Foot.Im <= std::max(A.Im, B.Im) + w;
  // The cross product with a unit direction is the perpendicular distance: A = (0, 0), direction
  // (1, 0) and P = (3, 4) give |3 * 0 - 4 * 1| = 4.
  r.Distance = inside ? std::abs((P.Re - A.Re) * uy - (P.Im - A.Im) * ux) : 1e99;
  return r;
}

bool ProjectPointOnPolyline(p3& Point, const arofcomplexM& Polyline, int LineIndex, int PointIndex) {
  Point.ProjX = MissingValue;
  Point.Chainage = 0.0;
  Point.Distance = 1e100;
  if (Polyline.empty()) return false;
  const Complex P{Point.X, Point.Y};
  const int n = static_cast<int>(Polyline.size());
  double c = 0.0;
  for (int k = 0; k + 1 < n; ++k) {
    const SegmentFootResult f = SegmentFoot(Polyline, k, P);
    // The strict comparison keeps the earlier segment when two are equally near.
    if (f.Distance < Point.Distance) {
      Point.Distance = f.Distance;
      Point.ProjX = f.Foot.Re;
      Point.ProjY = f.Foot.Im;
      Point.LineIndex = LineIndex;
      Point.PointIndex = PointIndex;
      // c is still the chainage of node k here. For nodes (0, 0), (10, 0) and the point (-3, 4)
      // the foot is (-3, 0), the sign -1 and the chainage -3.
      Point.Chainage = f.Sign * Dist(f.Foot, Polyline[k]) + c;
    }
    c += Dist(Polyline[k], Polyline[k + 1]);
  }
  // A rejected segment's 1e99 is below the starting 1e100, so the loop may have stored a foot that
  // is off its segment. Any distance above 1e98 therefore means that no segment took the point,
  // and the node search overwrites those values.
  if (Point.Distance > 1e98) {
    c = 0.0;
    for (int k = 0; k < n; ++k) {
      if (k > 0) c += Dist(Polyline[k - 1], Polyline[k]);
      const double d = Dist(P, Polyline[k]);
      if (d < Point.Distance) {
        Point.Distance = d;
        Point.ProjX = Polyline[k].Re;
        Point.ProjY = Polyline[k].Im;
        Point.LineIndex = LineIndex;
        Point.PointIndex = PointIndex;
        Point.Chainage = c;
      }
    }
  }
  return true;
}

double PolylineLength(const arofcomplexM& Polyline) {
  double s = 0.0;
  for (size_t i = 1; i < Polyline.size(); ++i) s += Dist(Polyline[i - 1], Polyline[i]);
  return s;
}

double CorridorHalfWidth(double Width, double RangeX, double RangeY) {
  // Width 10 with ranges 300 and 400 gives 10 * 500 / 1000 = 5.
  return Width * std::sqrt(RangeY * RangeY + RangeX * RangeX) / 1000.0;
}

arofcomplexM SelectionCorridor(const arofcomplexM& Polyline, double h) {
  const size_t n = Polyline.size();
  if (n < 2) return {};
  arofcomplexM nodes = Polyline;
  {
    Complex& b = nodes[n - 1];
    const Complex a = nodes[n - 2];
    b = {a.Re + (b.Re - a.Re) * 1.0001, a.Im + (b.Im - a.Im) * 1.0001};
  }
  // Unit normals (to the left of the direction of travel) per segment.
  std::vector<Complex> normal(n - 1);
  for (size_t k = 0; k + 1 < n; ++k) {
    const double dx = nodes[k + 1].Re - nodes[k].Re, dy = nodes[k + 1].Im - nodes[k].Im;
    const double len = std::hypot(dx, dy);
    normal[k] = len > 0 ? Complex{-dy / len, dx / len} : Complex{0.0, 0.0};
  }
  auto side = [&](double s) {
    arofcomplexM pts;
    const double o = s * h;
    pts.push_back({nodes[0].Re + normal[0].Re * o, nodes[0].Im + normal[0].Im * o});
    for (size_t k = 1; k + 1 < n; ++k) {
      // Offset lines of segments k-1 and k: p1 + t d1 and p2 + u d2.
      const Complex p1{nodes[k - 1].Re + normal[k - 1].Re * o, nodes[k - 1].Im + normal[k - 1].Im * o};
      const Complex e1{nodes[k].Re + normal[k - 1].Re * o, nodes[k].Im + normal[k - 1].Im * o};
      const Complex p2{nodes[k].Re + normal[k].Re * o, nodes[k].Im + normal[k].Im * o};
      const Complex d1{nodes[k].Re - nodes[k - 1].Re, nodes[k].Im - nodes[k - 1].Im};
      const Complex d2{nodes[k + 1].Re - nodes[k].Re, nodes[k + 1].Im - nodes[k].Im};
      const double den = d1.Re * d2.Im - d1.Im * d2.Re;
      // Scaled by both segment lengths, the test compares the sine of the angle between the
      // segments with 1e-12, whatever the map units.
      if (std::abs(den) < 1e-12 * (std::hypot(d1.Re, d1.Im) * std::hypot(d2.Re, d2.Im))) {
        pts.push_back(e1);  // parallel: the first segment's offset end point
      } else {
        // For nodes (0, 0), (10, 0), (10, 10) and o = 1 the offset lines are y = 1 and x = 9; t is
        // 0.9 and the corner (9, 1).
        const double t = ((p2.Re - p1.Re) * d2.Im - (p2.Im - p1.Im) * d2.Re) / den;
        pts.push_back({p1.Re + t * d1.Re, p1.Im + t * d1.Im});
      }
    }
    pts.push_back({nodes[n - 1].Re + normal[n - 2].Re * o, nodes[n - 1].Im + normal[n - 2].Im * o});
    return pts;
  };
  arofcomplexM left = side(1.0), right = side(-1.0);
  arofcomplexM poly = left;
  // The right side is added backwards so that the outline runs up one side and returns along the
  // other instead of jumping back to the start.
  poly.insert(poly.end(), right.rbegin(), right.rend());
  poly.push_back(poly.front());
  return poly;
}

bool PointInPolygon(const arofcomplexM& Polygon, double X, double Y) {
  bool inside = false;
  const size_t n = Polygon.size();
  for (size_t i = 0, j = n ? n - 1 : 0; i < n; j = i++) {
    const Complex a = Polygon[i], b = Polygon[j];
    // Counting an end exactly at Y as not above lets a node shared by two edges count
    // consistently. Horizontal edges fail the first test, so the division never meets a zero
    // height, and the repeated closing point adds no crossing.
    if ((a.Im > Y) != (b.Im > Y) && X < (b.Re - a.Re) * (Y - a.Im) / (b.Im - a.Im) + a.Re) inside = !inside;
  }
  return inside;
}

#pragma once
// Area of a closed polygon given by its corners (shoelace formula).

#include <cmath>
#include <vector>

template <typename Point, typename X, typename Y>
double ShapeArea(const std::vector<Point>& p, X x, Y y) {
  double a = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    const Point& q = p[i];
    const Point& r = p[(i + 1) % p.size()];
    a += x(q) * y(r) - x(r) * y(q);
  }
  return std::fabs(a) / 2;
}

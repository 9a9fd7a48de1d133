#include "maps/shaded_relief.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr double kAzimuths[3] = {315.0, 270.0, 225.0};
constexpr double kAltitudeDegrees = 45.0;
constexpr double kExaggeration = 100.0;
constexpr double kReferenceShade = 107.76;

struct ReliefWork {
  double Gx = 0.0, Gy = 0.0;
  double Wx = 0.0, Wy = 0.0;
  double X = 0.0, Y = 0.0, Z = 0.0;
  std::vector<int> Neighbours;
  double Shade[3] = {0.0, 0.0, 0.0};
  bool InTriangle = false;
};

void AddNeighbour(ReliefWork& w, int n) {
  if (std::find(w.Neighbours.begin(), w.Neighbours.end(), n) == w.Neighbours.end()) w.Neighbours.push_back(n);
}

// Direction weights of a vertex from the two triangle edges that meet there.
void EdgeWeights(const ReliefWork& at, const ReliefWork& p, const ReliefWork& q, double& wx, double& wy) {
  const double dx1 = p.X - at.X, dy1 = p.Y - at.Y, dx2 = q.X - at.X, dy2 = q.Y - at.Y;
  const double l1 = std::hypot(dx1, dy1), l2 = std::hypot(dx2, dy2);
  if (l1 <= 0.0 || l2 <= 0.0) {
    wx = wy = 0.0;
    return;
  }
  wx = std::pow(std::fabs(dx1) / l1 + std::fabs(dx2) / l2, 2);
  wy = std::pow(std::fabs(dy1) / l1 + std::fabs(dy2) / l2, 2);
}

double Aspect(double gx, double gy) {
  if (gx == 0.0) {
    if (gy > 0.0) return std::numbers::pi / 2.0;
    if (gy < 0.0) return 3.0 * std::numbers::pi / 2.0;
    return 0.0;
  }
  double a = std::atan2(gy, -gx);
  if (a < 0.0) a += 2.0 * std::numbers::pi;
  return a;
}

}  // namespace

arofdoubleM ShadeRelief(const adVertex3d& vertices, int n, const adTriangle& triangles, int count,
                        const ReliefFrame& f) {
  if (n < 4 || static_cast<int>(vertices.size()) <= n) return {};
  double lo = f.LevelFirst / 1.01, hi = f.LevelLast * 1.01;
  if (lo > hi) std::swap(lo, hi);
  std::vector<ReliefWork> w(static_cast<size_t>(n) + 1);
  for (int i = 1; i <= n; ++i) {
    const dVertex3d& v = vertices[i];
    w[i].X = v.DisplayX * f.XScale;
    w[i].Y = v.DisplayY * f.YScale;
    double z = std::clamp(v.Value, lo, hi);
    if (f.Logarithmic) z = z > 0.0 ? std::log(z) : 0.0;
    w[i].Z = z;
  }
  const int tcount = std::min(count, static_cast<int>(triangles.size()) - 1);
  for (int t = 1; t <= tcount; ++t) {
    const dTriangle& T = triangles[t];
    if (T.Hidden) continue;
    const int iu = T.V[0], iv = T.V[1], iw = T.V[2];
    if (iu < 1 || iu > n || iv < 1 || iv > n || iw < 1 || iw > n) continue;
    ReliefWork &u = w[iu], &v = w[iv], &x = w[iw];
    const double c = (v.X - u.X) * (x.Y - u.Y) - (v.Y - u.Y) * (x.X - u.X);
    if (c == 0.0) continue;
    const double a = (v.Y - u.Y) * (x.Z - u.Z) - (v.Z - u.Z) * (x.Y - u.Y);
    const double b = (v.Z - u.Z) * (x.X - u.X) - (v.X - u.X) * (x.Z - u.Z);
    const double gx = -a / c, gy = -b / c;
    const int corner[3] = {iu, iv, iw};
    for (int k = 0; k < 3; ++k) {
      ReliefWork& at = w[corner[k]];
      const int p = corner[(k + 1) % 3], q = corner[(k + 2) % 3];
      double wx = 0.0, wy = 0.0;
      EdgeWeights(at, w[p], w[q], wx, wy);
      at.Gx += gx * wx;
      at.Wx += wx;
      at.Gy += gy * wy;
      at.Wy += wy;
      at.InTriangle = true;
      AddNeighbour(at, p);
      AddNeighbour(at, q);
    }
  }
  // A vertex in no kept triangle has no slope of its own: it counts as flat
  // and stays out of the statistics (it is not drawn either).
  for (int i = 1; i <= n; ++i) {
    w[i].Gx = w[i].Wx > 0.0 ? w[i].Gx / w[i].Wx : 0.0;
    w[i].Gy = w[i].Wy > 0.0 ? w[i].Gy / w[i].Wy : 0.0;
  }
  const double zenith = (90.0 - kAltitudeDegrees) * std::numbers::pi / 180.0;
  double spread[3] = {0.0, 0.0, 0.0};
  int used = 0;
  for (int i = 1; i <= n; ++i) used += w[i].InTriangle ? 1 : 0;
  for (int k = 0; k < 3; ++k) {
    double m = 360.0 - kAzimuths[k] + 90.0;
    if (m >= 360.0) m -= 360.0;
    m *= std::numbers::pi / 180.0;
    double sum = 0.0;
    for (int i = 1; i <= n; ++i) {
      ReliefWork& r = w[i];
      const double slope = std::atan(kExaggeration * std::hypot(r.Gx, r.Gy));
      const double aspect = Aspect(r.Gx, r.Gy);
      r.Shade[k] = std::max(0.0, 255.0 * (std::cos(zenith) * std::cos(slope) +
                                          std::sin(zenith) * std::sin(slope) * std::cos(m - aspect)));
      if (r.InTriangle) sum += (r.Shade[k] - kReferenceShade) * (r.Shade[k] - kReferenceShade);
    }
    spread[k] = used > 0 ? std::sqrt(sum / used) : 0.0;
  }
  const double total = spread[0] + spread[1] + spread[2];
  for (int i = 1; i <= n; ++i) {
    ReliefWork& r = w[i];
    double s = 0.0;
    for (int k = 0; k < 3; ++k) s += (total > 0.0 ? spread[k] / total : 1.0 / 3.0) * r.Shade[k];
    r.Shade[0] = s;
  }
  for (int pass = 0; pass < 2; ++pass)
    for (int i = 1; i <= n; ++i) {
      ReliefWork& r = w[i];
      double nearest = 0.0;
      for (int nb : r.Neighbours) {
        const double d = std::hypot(w[nb].X - r.X, w[nb].Y - r.Y);
        if (d > 0.0 && (nearest == 0.0 || d < nearest)) nearest = d;
      }
      if (nearest <= 0.0) continue;
      const double g = nearest / 3.0;
      double num = r.Shade[0] / (2.0 * g), den = 1.0 / (2.0 * g);
      for (int nb : r.Neighbours) {
        const double d = std::hypot(w[nb].X - r.X, w[nb].Y - r.Y);
        num += w[nb].Shade[0] / (d + g);
        den += 1.0 / (d + g);
      }
      r.Shade[0] = num / den;
    }
  double smallest = 1e300, largest = -1e300;
  for (int i = 1; i <= n; ++i)
    if (w[i].InTriangle) {
      smallest = std::min(smallest, w[i].Shade[0]);
      largest = std::max(largest, w[i].Shade[0]);
    }
  arofdoubleM greys(static_cast<size_t>(n) + 1, 239.0);
  if (used == 0 || largest - smallest < 0.1) return greys;
  for (int i = 1; i <= n; ++i)
    greys[i] = std::clamp((w[i].Shade[0] - smallest) / (largest - smallest) * 234.0 + 5.0, 0.0, 239.0);
  return greys;
}

void DrawReliefTriangles(PixelView& image, const arofcomplexM& corners, const arofdoubleM& greys,
                         const adTriangle& triangles, int count) {
  for (int y = 0; y < image.height; ++y) std::fill(image.Row(y), image.Row(y) + image.width, 0xFFFFFFFFu);
  // A grey ramp as the texture: texel g is the grey g, so the rasteriser's
  // interpolated coordinate gives the interpolated grey.
  std::vector<std::uint32_t> ramp(256);
  for (int g = 0; g < 256; ++g) ramp[g] = OpaquePixel(g | (g << 8) | (g << 16));
  const int n = static_cast<int>(std::min(corners.size(), greys.size()));
  const int tcount = std::min(count, static_cast<int>(triangles.size()) - 1);
  for (int t = 1; t <= tcount; ++t) {
    const dTriangle& T = triangles[t];
    if (T.Hidden) continue;
    TexVertex c[3];
    bool ok = true;
    for (int k = 0; k < 3 && ok; ++k) {
      const int i = T.V[k];
      ok = i >= 1 && i < n;
      if (ok) c[k] = {corners[i].Re, corners[i].Im, (greys[i] + 0.5) / 256.0};
    }
    if (ok) FillTexturedTriangle(image, c[0], c[1], c[2], ramp);
  }
}

#include "sections/smooth_raster.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

double TextureCoordinate(double v, double low, double high, bool logarithmic) {
  double t = logarithmic ? std::log(high / v) / std::log(high / low) : (high - v) / (high - low);
  if (!(t >= 0.01)) t = 0.01;
  if (t > 0.99) t = 0.99;
  return t;
}

std::vector<std::uint32_t> PaletteTexels(const arofintM& table) {
  std::vector<std::uint32_t> texels(table.size());
  for (size_t i = 0; i < table.size(); ++i) texels[table.size() - 1 - i] = OpaquePixel(table[i]);
  return texels;
}

void FillTexturedTriangle(PixelView& image, const TexVertex& a, const TexVertex& b, const TexVertex& c,
                          const std::vector<std::uint32_t>& texels) {
  if (texels.empty() || image.width <= 0 || image.height <= 0) return;
  const double px[3] = {a.x, b.x, c.x}, py[3] = {a.y, b.y, c.y}, tc[3] = {a.t, b.t, c.t};
  const double area = (px[1] - px[0]) * (py[2] - py[0]) - (px[2] - px[0]) * (py[1] - py[0]);
  if (area == 0.0 || !std::isfinite(area)) return;
  const int w = image.width, h = image.height;
  // The corners may lie anywhere (an imported model's coordinates): the
  // bounding box is cut to the image before it becomes integers.
  const auto inside = [](double v, int size) { return static_cast<int>(std::clamp(v, -1.0, static_cast<double>(size))); };
  const int xa = std::max(0, inside(std::floor(std::min({px[0], px[1], px[2]})), w));
  const int xb = std::min(w - 1, inside(std::ceil(std::max({px[0], px[1], px[2]})), w));
  const int ya = std::max(0, inside(std::floor(std::min({py[0], py[1], py[2]})), h));
  const int yb = std::min(h - 1, inside(std::ceil(std::max({py[0], py[1], py[2]})), h));
  const int texelCount = static_cast<int>(texels.size());
  for (int y = ya; y <= yb; ++y) {
    std::uint32_t* line = image.Row(y);
    const double cy = y + 0.5;
    for (int x = xa; x <= xb; ++x) {
      const double cx = x + 0.5;
      const double w0 = ((px[1] - cx) * (py[2] - cy) - (px[2] - cx) * (py[1] - cy)) / area;
      const double w1 = ((px[2] - cx) * (py[0] - cy) - (px[0] - cx) * (py[2] - cy)) / area;
      const double w2 = 1.0 - w0 - w1;
      constexpr double eps = -1e-9;
      if (w0 < eps || w1 < eps || w2 < eps) continue;
      const double tex = w0 * tc[0] + w1 * tc[1] + w2 * tc[2];
      const double k = std::clamp(tex * texelCount, 0.0, texelCount - 1.0);
      line[x] = texels[std::isnan(k) ? 0 : static_cast<size_t>(k)];
    }
  }
}

void DrawQuadFan(PixelView& image, const TexVertex quad[4], const std::vector<std::uint32_t>& texels) {
  TexVertex centre;
  for (int i = 0; i < 4; ++i) {
    centre.x += quad[i].x / 4.0;
    centre.y += quad[i].y / 4.0;
    centre.t += quad[i].t / 4.0;
  }
  for (int i = 0; i < 4; ++i) FillTexturedTriangle(image, centre, quad[i], quad[(i + 1) % 4], texels);
}

void DrawQuadPolygon(PixelView& image, const TexVertex quad[4], const std::vector<std::uint32_t>& texels) {
  FillTexturedTriangle(image, quad[0], quad[1], quad[2], texels);
  FillTexturedTriangle(image, quad[0], quad[2], quad[3], texels);
}

void DrawPixelLine(PixelView& image, double x0, double y0, double x1, double y1, std::uint32_t color) {
  if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return;
  // Far outside the image nothing shows; keep the step count bounded.
  constexpr double far = 1e6;
  if (std::fabs(x0) > far || std::fabs(y0) > far || std::fabs(x1) > far || std::fabs(y1) > far) return;
  int xa = static_cast<int>(std::nearbyint(x0)), ya = static_cast<int>(std::nearbyint(y0));
  const int xb = static_cast<int>(std::nearbyint(x1)), yb = static_cast<int>(std::nearbyint(y1));
  const int dx = std::abs(xb - xa), dy = -std::abs(yb - ya);
  const int sx = xa < xb ? 1 : -1, sy = ya < yb ? 1 : -1;
  int err = dx + dy;
  for (;;) {
    if (xa >= 0 && xa < image.width && ya >= 0 && ya < image.height) image.Row(ya)[xa] = color;
    if (xa == xb && ya == yb) break;
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      xa += sx;
    }
    if (e2 <= dx) {
      err += dx;
      ya += sy;
    }
  }
}

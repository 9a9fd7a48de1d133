#pragma once
// The rasteriser of the smooth section images: triangles whose corners carry
// a texture coordinate into a one-dimensional palette texture, filled pixel
// by pixel with the coordinate interpolated linearly over the triangle and
// the texel looked up nearest and clamped. Pixels are 32-bit 0xAARRGGBB
// values in rows (the layout of a Qt ARGB32 image), so a window can hand its
// image's memory over without a copy. Qt-free.

#include <cstdint>
#include <vector>

#include "core/arrays.h"

// Rows of 32-bit pixels; stride in pixels from one row to the next.
struct PixelView {
  std::uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;
  std::uint32_t* Row(int y) const { return pixels + static_cast<std::ptrdiff_t>(y) * stride; }
};

// A corner: pixel position (origin top left, y downwards) and texture coordinate.
struct TexVertex {
  double x = 0.0, y = 0.0, t = 0.0;
};

// An opaque pixel of a palette colour (red in the low byte).
inline std::uint32_t OpaquePixel(int color) {
  return 0xFF000000u | (static_cast<std::uint32_t>(color & 255) << 16) |
         (static_cast<std::uint32_t>((color >> 8) & 255) << 8) | static_cast<std::uint32_t>((color >> 16) & 255);
}

// Texture coordinate of a value between the colour limits low and high: 0 at
// the top of the range, clamped to 0.01 .. 0.99 (also a value that gives no
// number), so the outermost texels are never sampled.
double TextureCoordinate(double value, double low, double high, bool logarithmic);

// The texture of a colour table: texel 0 holds the colour of the top of the
// range (the table reversed).
std::vector<std::uint32_t> PaletteTexels(const arofintM& table);

// Every pixel whose centre lies inside the triangle (edges included) takes
// the texel at the interpolated coordinate: index floor(t * texel count),
// clamped. A triangle of no area draws nothing.
void FillTexturedTriangle(PixelView& image, const TexVertex& a, const TexVertex& b, const TexVertex& c,
                          const std::vector<std::uint32_t>& texels);

// A quadrilateral as a fan of four triangles around its centre (the mean of
// the corners, also in t), through corners 0, 1, 2, 3 and back to 0.
void DrawQuadFan(PixelView& image, const TexVertex quad[4], const std::vector<std::uint32_t>& texels);

// A convex polygon of four corners as the two triangles (0, 1, 2) and (0, 2, 3).
void DrawQuadPolygon(PixelView& image, const TexVertex quad[4], const std::vector<std::uint32_t>& texels);

// A one-pixel line between two pixel positions (rounded), clipped to the image.
void DrawPixelLine(PixelView& image, double x0, double y0, double x1, double y1, std::uint32_t color);

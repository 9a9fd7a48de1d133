#include "chartkit/png_files.h"

#include <QFile>
#include <QPainter>
#include <cmath>
#include <cstdint>

bool SaveBitmapAsPng(const QImage& bitmap, const QString& path) {
  if (bitmap.isNull()) return false;
  QImage png(bitmap.size(), QImage::Format_RGBX64);
  png.fill(Qt::white);
  QPainter p(&png);
  p.drawImage(0, 0, bitmap);
  p.end();
  return png.save(path, "PNG");
}

bool ConvertBmpFileToPng(const QString& path) {
  QImage bmp;
  if (!bmp.load(path, "BMP")) return false;
  return SaveBitmapAsPng(bmp, path);
}

bool SaveGraphicAsPngSized(const QImage& picture, int width, int height, const QString& path) {
  const int h = std::abs(height);
  if (picture.isNull() || width <= 0 || h == 0) return false;
  QImage png(width, h, QImage::Format_RGB32);
  png.fill(Qt::black);  // black is the transparent colour of the file
  QPainter p(&png);
  if (height > 0) {
    p.drawImage(QRect(0, 0, width, h), picture);
  } else {
    p.translate(0, h);
    p.scale(1, -1);
    p.drawImage(QRect(0, 0, width, h), picture);
  }
  p.end();
  return png.save(path, "PNG");
}

bool LoadPngIntoBitmap(QImage& bitmap, const QString& path) {
  QImage image;
  if (!image.load(path, "PNG")) return false;
  bitmap = image;
  return true;
}

bool SetBmpFileResolution(const QString& path, int dotsPerInch) { return SetBmpFileResolutionF(path, dotsPerInch); }

bool SetBmpFileResolutionF(const QString& path, double dotsPerInch) {
  if (!std::isfinite(dotsPerInch) || dotsPerInch <= 0 || dotsPerInch > 1e6) return false;
  QFile f(path);
  if (!f.open(QIODevice::ReadWrite)) return false;
  uint8_t head[18];
  if (f.read(reinterpret_cast<char*>(head), 18) != 18) return false;
  if (head[0] != 'B' || head[1] != 'M') return false;
  const uint32_t infoSize = head[14] | head[15] << 8 | head[16] << 16 | static_cast<uint32_t>(head[17]) << 24;
  if (infoSize != 40) return false;
  // Skip width, height, planes, bit count, compression and image size.
  if (!f.seek(14 + 4 + 4 + 4 + 2 + 2 + 4 + 4)) return false;
  const uint32_t ppm = static_cast<uint32_t>(std::nearbyint(dotsPerInch * 39.37007874));
  uint8_t out[8];
  for (int k = 0; k < 2; ++k)
    for (int b = 0; b < 4; ++b) out[k * 4 + b] = static_cast<uint8_t>(ppm >> (8 * b));
  return f.write(reinterpret_cast<const char*>(out), 8) == 8;
}

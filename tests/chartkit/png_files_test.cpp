#include <gtest/gtest.h>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "chartkit/png_files.h"

namespace {

TEST(PngFiles, SizedPictureWithNegativeHeightIsFlipped) {
  QImage pic(2, 2, QImage::Format_RGB32);
  pic.setPixelColor(0, 0, Qt::red);
  pic.setPixelColor(1, 0, Qt::red);
  pic.setPixelColor(0, 1, Qt::blue);
  pic.setPixelColor(1, 1, Qt::blue);
  QTemporaryDir dir;
  const QString up = dir.filePath("up.png"), down = dir.filePath("down.png");
  ASSERT_TRUE(SaveGraphicAsPngSized(pic, 4, 4, up));
  ASSERT_TRUE(SaveGraphicAsPngSized(pic, 4, -4, down));
  QImage a, b;
  ASSERT_TRUE(LoadPngIntoBitmap(a, up));
  ASSERT_TRUE(LoadPngIntoBitmap(b, down));
  ASSERT_EQ(b.size(), QSize(4, 4));
  EXPECT_EQ(a.pixelColor(0, 0), QColor(Qt::red));
  EXPECT_EQ(b.pixelColor(0, 0), QColor(Qt::blue));
  EXPECT_EQ(b.pixelColor(3, 3), QColor(Qt::red));
  QImage kept(1, 1, QImage::Format_RGB32);
  EXPECT_FALSE(LoadPngIntoBitmap(kept, dir.filePath("missing.png")));
  EXPECT_EQ(kept.size(), QSize(1, 1));
}

TEST(PngFiles, BmpResolutionAndConversion) {
  QTemporaryDir dir;
  const QString bmp = dir.filePath("a.bmp");
  QImage img(3, 2, QImage::Format_RGB32);
  img.fill(Qt::green);
  ASSERT_TRUE(img.save(bmp, "BMP"));
  ASSERT_TRUE(SetBmpFileResolution(bmp, 300));
  QFile f(bmp);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray data = f.readAll();
  f.close();
  auto le32 = [&](int at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(data[at])) | static_cast<uint8_t>(data[at + 1]) << 8 |
           static_cast<uint8_t>(data[at + 2]) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(data[at + 3])) << 24;
  };
  EXPECT_EQ(le32(38), 11811u);  // round(300 * 39.37007874) pixels per metre
  EXPECT_EQ(le32(42), 11811u);
  // A file whose info header is not 40 bytes long stays as it was.
  const QString other = dir.filePath("b.bmp");
  QByteArray odd = data;
  odd[14] = 108;
  QFile o(other);
  ASSERT_TRUE(o.open(QIODevice::WriteOnly));
  o.write(odd);
  o.close();
  EXPECT_FALSE(SetBmpFileResolution(other, 96));
  ASSERT_TRUE(o.open(QIODevice::ReadOnly));
  EXPECT_EQ(o.readAll(), odd);
  o.close();
  ASSERT_TRUE(ConvertBmpFileToPng(bmp));
  QImage back;
  ASSERT_TRUE(LoadPngIntoBitmap(back, bmp));
  EXPECT_EQ(back.pixelColor(1, 1), QColor(Qt::green));
}

}  // namespace

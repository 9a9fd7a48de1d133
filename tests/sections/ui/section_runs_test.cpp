// Painting in runs at once: the runs laid over each other must make the
// picture that one painter painting every item in turn makes, and a run that
// sets pixels partly must be refused.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPolygon>
#include <QThreadPool>
#include <vector>

#include "sections/ui/section_common.h"

namespace {

// Item i: a small polygon or line wandering over the image, overlapping its
// neighbours, in a colour of its own.
void PaintItem(QPainter& painter, int i, int alpha) {
  const int x = (i * 37) % 180, y = (i * 53) % 110;
  const QColor c((i * 71) % 256, (i * 29) % 256, (i * 13) % 256, alpha);
  painter.setPen(QPen(c, 0));
  if (i % 3 == 2) {
    painter.drawPolyline(QPolygon({QPoint(x, y), QPoint(x + 25, y + 7), QPoint(x + 9, y + 30)}));
    return;
  }
  painter.setBrush(c);
  painter.drawPolygon(QPolygon({QPoint(x, y), QPoint(x + 19, y + 2), QPoint(x + 11, y + 17), QPoint(x + 1, y + 9)}));
}

}  // namespace

TEST(PaintOpaqueRunsTest, RunsMakeThePictureOfOnePainter) {
  struct Case {
    const char* name;
    QImage::Format format;
    QRgb background;
    int count;
  };
  const Case cases[] = {
      {"premultiplied, clear", QImage::Format_ARGB32_Premultiplied, 0u, 400},
      {"straight alpha, clear off-white", QImage::Format_ARGB32, 0x00FFFFFEu, 400},
      {"fewer items than runs need", QImage::Format_ARGB32, 0x00FFFFFEu, 7},
  };
  QThreadPool* pool = QThreadPool::globalInstance();
  const int threads = pool->maxThreadCount();
  pool->setMaxThreadCount(std::max(4, threads));
  for (const Case& c : cases) {
    QImage expected(200, 140, c.format);
    expected.fill(c.background);
    {
      QPainter painter(&expected);
      for (int i = 0; i < c.count; ++i) PaintItem(painter, i, 255);
    }
    QImage runs(200, 140, c.format);
    runs.fill(c.background);
    std::vector<QImage> kept;
    for (int round = 0; round < 2; ++round) {  // the second with the kept images, this thread painting too
      runs.fill(c.background);
      const bool done = PaintOpaqueRuns(runs, c.count, 10, [](QPainter& painter, int begin, int end) {
        for (int i = begin; i < end; ++i) PaintItem(painter, i, 255);
        return true;
      }, round == 1, &kept);
      EXPECT_TRUE(done) << c.name;
      EXPECT_EQ(runs, expected) << c.name << " round " << round;
    }
  }
  pool->setMaxThreadCount(threads);
}

TEST(PaintOpaqueRunsTest, PartlySetPixelsAreRefused) {
  QThreadPool* pool = QThreadPool::globalInstance();
  const int threads = pool->maxThreadCount();
  pool->setMaxThreadCount(std::max(4, threads));
  QImage image(200, 140, QImage::Format_ARGB32_Premultiplied);
  image.fill(0);
  // A later run paints half-transparent colours though it claims otherwise.
  EXPECT_FALSE(PaintOpaqueRuns(image, 400, 10, [](QPainter& painter, int begin, int end) {
    for (int i = begin; i < end; ++i) PaintItem(painter, i, begin == 0 ? 255 : 128);
    return true;
  }, false));
  // A run that says so.
  EXPECT_FALSE(PaintOpaqueRuns(image, 400, 10, [](QPainter& painter, int begin, int end) {
    for (int i = begin; i < end; ++i) PaintItem(painter, i, 255);
    return begin != 0;
  }, true));
  pool->setMaxThreadCount(threads);
}

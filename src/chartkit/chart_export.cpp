// Drawing a chart onto other targets than its widget: images of any size,
// SVG files (vector pictures for other programs) and printers.

#include <QPainter>
#include <QPrinter>
#include <cmath>
#include <QSvgGenerator>

#include "chartkit/chart.h"

QImage Chart::ToImage(const QSize& size) {
  QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  QPainter painter(&image);
  Draw(painter, QRect(QPoint(0, 0), image.size()));
  painter.end();
  Repaint();  // the widget lays itself out again for its own size
  return image;
}

bool Chart::SaveToPng(const QString& path, const QSize& size) {
  return ToImage(size).convertToFormat(QImage::Format_RGB32).save(path, "PNG");
}

bool Chart::SaveToBmp(const QString& path, const QSize& size) {
  return ToImage(size).convertToFormat(QImage::Format_RGB32).save(path, "BMP");
}

bool Chart::SaveToSvg(const QString& path, const QSize& size) {
  QSvgGenerator svg;
  svg.setFileName(path);
  svg.setSize(size);
  svg.setViewBox(QRect(QPoint(0, 0), size));
  svg.setTitle(Title.Text);
  QPainter painter;
  if (!painter.begin(&svg)) return false;
  Draw(painter, QRect(QPoint(0, 0), size));
  const bool ok = painter.end();
  Repaint();
  return ok;
}

void Chart::DrawScaled(QPainter& painter, const QRect& target) {
  if (target.width() <= 0 || target.height() <= 0) return;
  const int w = std::max(width(), 100);
  const int h = std::max(1, static_cast<int>(std::lround(static_cast<double>(w) * target.height() / target.width())));
  painter.save();
  painter.translate(target.topLeft());
  painter.scale(static_cast<double>(target.width()) / w, static_cast<double>(target.height()) / h);
  Draw(painter, QRect(0, 0, w, h));
  painter.restore();
  Repaint();
}

void Chart::Print(QPrinter& printer) {
  QPainter painter;
  if (!painter.begin(&printer)) return;
  // Lay the chart out at screen scale and let the painter scale it to the
  // page, so fonts and pens keep their proportions at printer resolution.
  DrawScaled(painter, painter.viewport());
  painter.end();
}

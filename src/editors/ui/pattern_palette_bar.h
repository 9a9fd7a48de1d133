#pragma once
// The borehole editor's row of frequently used layer looks: one cell per
// palette entry, each drawn with its pattern and colour. A press on a cell is
// reported with its mouse button; the editor decides what it means.

#include <QWidget>
#include <functional>

#include "editors/borehole_palette.h"

class TPatternPaletteBar : public QWidget {
  Q_OBJECT

 public:
  // The bar shows (and the editor changes) the palette it is given.
  explicit TPatternPaletteBar(TPatternPalette& palette, QWidget* parent = nullptr);

  QRect CellRect(int cell) const;
  // The cell under a point of the widget, -1 outside every cell.
  int CellAt(QPoint p) const;

  std::function<void(int cell, Qt::MouseButton button)> OnCellPressed;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* e) override;

 private:
  TPatternPalette& palette_;
};

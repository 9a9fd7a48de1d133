/*
 * Paints the palette as a row of equal cells and passes presses on them to OnCellPressed, with
 * CellRect giving the geometry for both painting and hit testing.
 */
#include "editors/ui/pattern_palette_bar.h"

#include <QMouseEvent>
#include <QPainter>

#include "chartkit/chart_styles.h"
#include "chartkit/hatch_brushes.h"

TPatternPaletteBar::TPatternPaletteBar(TPatternPalette& palette, QWidget* parent)
    : QWidget(parent), palette_(palette) {
  setObjectName("StringGrid1");
  setToolTip(
      "Frequently used patterns. Use right-click on blank cell  to copy current \r\nlayer from borehole table "
      "pattern to here. Use  left-click to copy pattern\r\nto borehole table.");
  setMinimumHeight(22);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize TPatternPaletteBar::sizeHint() const { return {kPaletteCells * 30, 26}; }

QRect TPatternPaletteBar::CellRect(int cell) const {
  // Integer division leaves any remainder pixels unused at the right end; with w = 30, cell 2
  // covers x 61 to 88, so a press at 89 or 90 hits no cell.
  const int w = width() / kPaletteCells;
  return {cell * w + 1, 1, w - 2, height() - 2};
}

int TPatternPaletteBar::CellAt(QPoint p) const {
  for (int i = 0; i < kPaletteCells; ++i)
    if (CellRect(i).contains(p)) return i;
  return -1;
}

void TPatternPaletteBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  for (int i = 0; i < kPaletteCells; ++i) {
    const QRect r = CellRect(i);
    FillPattern(p, r, palette_[i].Pattern, ToQColor(palette_[i].Color));
    p.setPen(Qt::darkGray);
    p.setBrush(Qt::NoBrush);
    p.drawRect(r.adjusted(0, 0, -1, -1));
  }
}

void TPatternPaletteBar::mousePressEvent(QMouseEvent* e) {
  const int cell = CellAt(e->position().toPoint());
  if (cell >= 0 && OnCellPressed) OnCellPressed(cell, e->button());
  // The handler may have changed the palette, which is held by reference, hence the repaint.
  update();
}

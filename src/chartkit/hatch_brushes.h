#pragma once
// Fill patterns by number, as charts store them: 0..7 the plain brush styles
// (0 solid, 1 clear drawn solid, 2 horizontal, 3 vertical, 4 forward
// diagonal, 5 backward diagonal, 6 cross, 7 diagonal cross); from 9 on our own
// set of 8 x 8 hatch bitmaps, repeated cyclically (8 draws no brush of its own).

#include <QBrush>
#include <QColor>

inline constexpr int kHatchPatternCount = 16;

// The brush of a pattern number in the given colour; the caller fills white
// first (the patterns are transparent between their strokes).
QBrush HatchBrush(int pattern, const QColor& color);

class QPainter;
class QRect;
class QImage;
class QSize;

// Fills a rectangle with a pattern in the colour on opaque white.
void FillPattern(QPainter& p, const QRect& r, int pattern, const QColor& color);
// A swatch of a pattern (for tables, palettes and the pattern editor).
QImage PatternSwatch(int pattern, const QColor& color, const QSize& size);

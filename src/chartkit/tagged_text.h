#pragma once
// Tagged text: one-line captions with HTML-like tags for sub- and
// superscripts, font changes and styles (<SUB>, <SUPER>, <FONT NAME= SIZE=
// COLOR= WEIGHT=>, <B>, <I>, <U>, <STRIKE>, </>, <BR>, <HR>, ...). Letters in
// the font "symbol" are drawn as the Greek letters they stand for. Painting
// never fails: an unknown tag or a tag with a bad value is drawn as text.
// The painter's font and pen are the same after the call as before.

#include <QSize>
#include <QString>

class QColor;
class QFont;
class QPainter;
class QPixmap;

// Draws text from (x, y); y is the top of the first line.
void DrawHtmlText(QPainter& painter, int x, int y, const QString& text);
// Width and height the text takes, measured from (0, 0) without drawing.
QSize HtmlTextExtent(QPainter& painter, const QString& text);
// The same with the painter's current font, without a painter (layout).
QSize HtmlTextExtent(const class QFont& font, const QString& text);
// Plain text of a tagged text (tags dropped, entities and Greek resolved).
QString HtmlTextPlain(const QString& text);
// A preview of the text on a white picture of the given size, drawn from
// x 10 with the bottom of the text on y bottom (editor previews).
QPixmap HtmlTextPreview(const QFont& font, const QColor& color, const QString& text, QSize size, int bottom);

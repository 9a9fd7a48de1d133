/*
 * Checks how HtmlTextExtent, DrawHtmlText and HtmlTextPlain treat tagged strings, by comparing
 * them with plain QFontMetrics sizes, with pixels or with expected text. Base() supplies the font
 * that is measured and drawn, Render() draws black text on white at a fixed origin, and InkRows()
 * turns a column range of that image into the top and bottom rows holding ink. The column ranges
 * start from the same left offset of 5 that Render() draws at, so the two must change together.
 */
#include <gtest/gtest.h>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include "chartkit/chart_styles.h"
#include "chartkit/tagged_text.h"

namespace {

QFont Base() {
  ChartFont f;
  f.Size = 12;
  return f.ToQFont();
}

// Ink rows (top, bottom) of the dark pixels in columns [x0, x1).
std::pair<int, int> InkRows(const QImage& img, int x0, int x1) {
  // With no dark pixel in the range the pair stays {height, -1}, with top greater than bottom.
  int top = img.height(), bottom = -1;
  for (int y = 0; y < img.height(); ++y)
    for (int x = x0; x < x1 && x < img.width(); ++x)
      if (qGray(img.pixel(x, y)) < 128) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  return {top, bottom};
}

QImage Render(const QString& text) {
  QImage img(200, 60, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  p.setFont(Base());
  p.setPen(Qt::black);
  DrawHtmlText(p, 5, 20, text);
  return img;
}

TEST(TaggedText, PlainTextMeasuresAsTheFont) {
  const QFontMetrics fm(Base());
  EXPECT_EQ(HtmlTextExtent(Base(), "Time, s"), QSize(fm.horizontalAdvance("Time, s"), fm.height()));
}

TEST(TaggedText, TextDrawnAsTextWhereTagsDoNotApply) {
  const QFontMetrics fm(Base());
  struct Case {
    const char* tagged;
    const char* shown;
  } cases[] = {
      {"&lt;B&gt;x", "<B>x"},                            // entities are not tags
      {"a</BIG>", "a</BIG>"},                            // a closing tag without a handler
      {"<FONT WEIGHT=HEAVY>x", "<FONT WEIGHT=HEAVY>x"},  // an unknown weight word
      {"<FONT COLOR=NOCOLOUR>x", "<FONT COLOR=NOCOLOUR>x"},
      {"a<b", "a<b"},  // "<" without ">"
      {"<WHAT>", "<WHAT>"},
  };
  // Drawn piece by piece, so the widths may differ by a rounded pixel.
  for (const auto& c : cases)
    EXPECT_NEAR(HtmlTextExtent(Base(), c.tagged).width(), fm.horizontalAdvance(c.shown), 1) << c.tagged;
}

TEST(TaggedText, SuperscriptIsRaisedBySameFontAndRestored) {
  const QFontMetrics fm(Base());
  // Same font: the width is that of "m2".
  EXPECT_EQ(HtmlTextExtent(Base(), "m<SUPER>2</SUPER>").width(), fm.horizontalAdvance("m2"));
  const int wm = fm.horizontalAdvance("m");
  const QImage plain = Render("m2"), raised = Render("m<SUPER>2</SUPER>m");
  const auto two = InkRows(plain, 5 + wm, 5 + wm + fm.horizontalAdvance("2"));
  const auto two2 = InkRows(raised, 5 + wm, 5 + wm + fm.horizontalAdvance("2"));
  // Rows grow downwards, so raising subtracts. The equality holds only if the drawing code rounds
  // half the line height the same way, e.g. 15 / 2 = 7.
  EXPECT_EQ(two2.first, two.first - fm.height() / 2);
  // The "m" after it sits where the first one does.
  const auto m1 = InkRows(raised, 5, 5 + wm);
  const auto m2 = InkRows(raised, 5 + wm + fm.horizontalAdvance("2"), 5 + 2 * wm + fm.horizontalAdvance("2"));
  EXPECT_EQ(m1, m2);
}

TEST(TaggedText, SubscriptIsHalfSizeAndLowered) {
  QFont small = Base();
  // Pixels become points at 96 dpi, are halved, and become pixels again, with both integer steps
  // dropping the fraction: 15 px gives 11 pt, then 5 pt, then 7 px. QFont::pixelSize() is -1 for a
  // font sized in points, so Base() must be sized in pixels.
  small.setPixelSize(
      static_cast<int>(static_cast<int>(Base().pixelSize() * 72.0 / 96.0) / 2 * 96.0 / 72.0 + 0.5));
  const QFontMetrics fm(Base()), fs(small);
  EXPECT_EQ(HtmlTextExtent(Base(), "H<SUB>2</SUB>O").width(),
            fm.horizontalAdvance("H") + fs.horizontalAdvance("2") + fm.horizontalAdvance("O"));
  const QImage img = Render("H<SUB>2</SUB>O");
  const int wh = fm.horizontalAdvance("H");
  const auto h = InkRows(img, 5, 5 + wh);
  const auto two = InkRows(img, 5 + wh, 5 + wh + fs.horizontalAdvance("2"));
  EXPECT_GT(two.second, h.second);  // lowered below the line
  const auto o = InkRows(img, 5 + wh + fs.horizontalAdvance("2"), 200);
  EXPECT_EQ(o.second, h.second);  // back on the line
}

TEST(TaggedText, BoldItalicSurvivesSubscript) {
  QFont bi = Base();
  bi.setBold(true);
  bi.setItalic(true);
  const QFontMetrics fb(bi);
  // "<B><I>x<SUB>1</SUB>yy": the "yy" after the subscript is bold italic again.
  const int whole = HtmlTextExtent(Base(), "<B><I>x<SUB>1</SUB>yy").width();
  const int head = HtmlTextExtent(Base(), "<B><I>x<SUB>1</SUB>").width();
  EXPECT_EQ(whole - head, fb.horizontalAdvance("yy"));
}

TEST(TaggedText, SymbolFontGivesGreekAndPainterIsRestored) {
  // The second font tag takes over although the first is still open: "r" turns into rho, while
  // "a_o" stays Latin.
  EXPECT_EQ(HtmlTextPlain("<font name=symbol>r<font name=arial size=-3>a_o"), QString::fromUtf8("ρa_o"));
  EXPECT_EQ(HtmlTextPlain("<FONT NAME=SYMBOL>Dr</FONT> m"), QString::fromUtf8("Δρ m"));
  QImage img(50, 50, QImage::Format_RGB32);
  QPainter p(&img);
  p.setFont(Base());
  p.setPen(Qt::blue);
  // BIG and SUB stay open to the end, so the painter gets its font and pen back only if
  // DrawHtmlText restores them without waiting for closing tags.
  DrawHtmlText(p, 0, 0, "<FONT SIZE=30 COLOR=RED><B>x</B></FONT><BIG><SUB>y");
  EXPECT_EQ(p.font(), Base());
  EXPECT_EQ(p.pen().color(), QColor(Qt::blue));
}

}  // namespace

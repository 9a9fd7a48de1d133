/*
 * Drives ChartTitleEditor from code and checks that each edit reaches chart.Title while the editor
 * is still open. A second test reaches the editor through the chart's own mouse handling, and the
 * last one checks that HtmlTextExtent counts the lines of a multi-line text.
 */
#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTimer>

#include "chartkit/chart.h"
#include "chartkit/tagged_text.h"
#include "chartkit/title_editor.h"

namespace {

TEST(ChartTitleEditor, EditsTextLinesVisibilityFontAndColourAtOnce) {
  Chart chart;
  // The title parts its lines with CR LF while QPlainTextEdit gives a bare LF, so the editor has
  // to convert in both directions.
  chart.Title.Text = "Station 1\r\nline <B>A</B>";
  ChartTitleEditor editor(chart);
  EXPECT_TRUE(editor.windowFlags() & Qt::Tool);
  EXPECT_TRUE(editor.windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_TRUE(editor.windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(editor.windowFlags() & Qt::WindowSystemMenuHint);
  // One editor line per title line.
  EXPECT_EQ(editor.text->toPlainText(), "Station 1\nline <B>A</B>");
  editor.text->setPlainText("m<SUPER>2</SUPER>\nsecond");
  EXPECT_EQ(chart.Title.Text, "m<SUPER>2</SUPER>\r\nsecond");
  ASSERT_FALSE(editor.preview->pixmap().isNull());
  // Two lines need a taller preview than the single-line minimum.
  EXPECT_GT(editor.preview->pixmap().height(), 25);
  editor.visible->setChecked(false);
  EXPECT_FALSE(chart.Title.Visible);
  QFont f("DejaVu Sans");
  f.setPointSize(14);
  f.setBold(true);
  editor.ApplyFont(f);
  EXPECT_EQ(chart.Title.Font.Size, 14);
  EXPECT_TRUE(chart.Title.Font.Bold);
  EXPECT_EQ(chart.Title.Font.Name, "DejaVu Sans");
  editor.ApplyColor(QColor(255, 0, 0));
  EXPECT_EQ(chart.Title.Font.Color, ChartRgb(255, 0, 0));
}

TEST(ChartTitleEditor, SettingsGestureOnTheTitleOpensIt) {
  Chart chart;
  chart.Title.Text = "Title text";
  chart.ToImage(chart.size());
  const QRect title = chart.TitleRect();
  ASSERT_FALSE(title.isNull());
  bool opened = false;
  // The edit must be queued before MousePress, which does not return while the modal editor is
  // open. The zero timer fires inside the editor's event loop, and closing the editor there lets
  // MousePress return. Without an active editor, opened stays false.
  QTimer::singleShot(0, [&]() {
    auto* editor = qobject_cast<ChartTitleEditor*>(QApplication::activeModalWidget());
    if (!editor) return;
    opened = true;
    editor->text->setPlainText("New title");
    editor->close();
  });
  chart.MousePress(title.center(), Qt::RightButton, Qt::ShiftModifier);
  EXPECT_TRUE(opened);
  EXPECT_EQ(chart.Title.Text, "New title");
}

}  // namespace

namespace {

TEST(TaggedTextLines, ExtentCountsEveryLine) {
  const QFont font("DejaVu Sans", 10);
  const int one = HtmlTextExtent(font, "Ab").height();
  const struct {
    const char* text;
    int lines;
  } cases[] = {{"Ab", 1}, {"Ab\r\nCd", 2}, {"m<SUPER>2</SUPER>\r\nsecond", 2}, {"a<BR>b<BR>c", 3}};
  // The lower bound leaves one pixel of slack: with a line height of 15, two lines must reach at
  // least 29.
  for (const auto& c : cases) EXPECT_GE(HtmlTextExtent(font, c.text).height(), c.lines * one - 1) << c.text;
  // The second line starts at the left again: two short lines are no wider than one.
  EXPECT_LE(HtmlTextExtent(font, "Ab\r\nAb").width(), HtmlTextExtent(font, "Ab").width());
}

}  // namespace

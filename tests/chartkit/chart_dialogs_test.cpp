#include <gtest/gtest.h>
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>

#include "chartkit/axis_editor.h"
#include "chartkit/chart.h"

namespace {

TEST(AxisEditor, ControlsActOnTheAxisAtOnce) {
  Chart chart;
  ChartAxis& axis = chart.LeftAxis();
  axis.SetMinMax(-1, 10);
  int changes = 0;
  axis.OnAxisChange = [&](ChartAxis&) { ++changes; };
  AxisEditor editor(chart, axis);
  EXPECT_EQ(editor.windowTitle(), "Left axis edit");
  EXPECT_TRUE(editor.linLog->isHidden());  // only for logarithmic axes
  editor.logarithmic->setChecked(true);
  EXPECT_TRUE(axis.Logarithmic());
  EXPECT_FALSE(editor.linLog->isHidden());
  editor.decShift->setValue(6);
  EXPECT_EQ(axis.DecadeShift, 6);
  editor.minDec->setChecked(true);
  EXPECT_TRUE(axis.MinDecadeOn);
  EXPECT_FALSE(editor.decShift->isEnabled());
  emit editor.minDecade->textEdited("0.5");
  EXPECT_EQ(axis.MinDecade, 0.5);
  emit editor.minDecade->textEdited("50");  // not below the larger limit magnitude: ignored
  EXPECT_EQ(axis.MinDecade, 0.5);
  emit editor.minDecade->textEdited("abc");
  EXPECT_EQ(axis.MinDecade, 0.5);
  EXPECT_GE(changes, 3);
  editor.roundedLimits->setChecked(true);
  EXPECT_TRUE(axis.RoundedLimits);
  editor.drawRuler->setChecked(true);
  EXPECT_TRUE(axis.DrawRuler);
  emit editor.title->textEdited("m<SUPER>2</SUPER>");
  EXPECT_EQ(axis.TitleCaption, "m<SUPER>2</SUPER>");
  EXPECT_FALSE(editor.preview->pixmap().isNull());
  EXPECT_EQ(Chart().LeftAxis().DecadeShift, 3);
  // An axis of another chart: nothing happens (no dialog blocks here).
  Chart other;
  ShowAxisEditor(chart, other.LeftAxis());
}

TEST(AxisEditor, LimitsReadAsTheLabelsWithTheSmallerAsMinimum) {
  // Depths 20..300 shown as elevations from 212 (offset -212, factor -1), as
  // the model section shows them; a plain axis; a shown limit of -0.
  struct Case {
    double offset, factor, lo, hi;
    const char *shownLo, *shownHi, *typedLo, *typedHi;
    double wantLo, wantHi;
  };
  const Case cases[] = {
      {-212, -1, 20, 300, "-88", "192", "-100", "200", 12, 312},
      {0, 1, 20, 300, "20", "300", "10", "400", 10, 400},
      {0, -1, 0, 50, "-50", "0", "-60", "0", 0, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shownLo);
    Chart chart;
    ChartAxis& axis = chart.LeftAxis();
    axis.LabelOffset = c.offset;
    axis.LabelFactor = c.factor;
    axis.SetMinMax(c.lo, c.hi);
    AxisEditor editor(chart, axis);
    EXPECT_EQ(editor.minimum->text().toStdString(), c.shownLo);
    EXPECT_EQ(editor.maximum->text().toStdString(), c.shownHi);
    editor.minimum->setText(c.typedLo);
    editor.maximum->setText(c.typedHi);
    emit editor.maximum->editingFinished();
    EXPECT_DOUBLE_EQ(axis.Minimum, c.wantLo);
    EXPECT_DOUBLE_EQ(axis.Maximum, c.wantHi);
  }
}

TEST(ChartPrinting, PrintsAPage) {
  Chart chart;
  ChartSeries* s = chart.AddSeries(SeriesKind::Line);
  for (int i = 0; i < 10; ++i) s->AddXY(i, i * i);
  QTemporaryDir dir;
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(dir.filePath("chart.pdf"));
  chart.Print(printer);
  QFile f(dir.filePath("chart.pdf"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray pdf = f.readAll();
  EXPECT_TRUE(pdf.startsWith("%PDF"));
  EXPECT_GT(pdf.size(), 1000);
}

TEST(ChartZoom, AxisChangesFireOnZoomAndUndo) {
  Chart chart;
  ChartSeries* s = chart.AddSeries(SeriesKind::Line);
  for (int i = 0; i < 10; ++i) s->AddXY(i, i);
  chart.ToImage(QSize(300, 200));
  int changes = 0;
  chart.BottomAxis().OnAxisChange = [&](ChartAxis&) { ++changes; };
  chart.ZoomRect(QRect(chart.PlotRect().center(), QSize(40, 40)));
  EXPECT_EQ(changes, 1);
  chart.UndoZoom();
  EXPECT_EQ(changes, 2);
  EXPECT_FALSE(chart.Zoomed());
}

}  // namespace

namespace {

TEST(AxisEditor, IncrementTicksGridAndFontsActOnTheAxis) {
  Chart chart;
  chart.resize(400, 300);
  ChartAxis& axis = chart.BottomAxis();
  AxisEditor editor(chart, axis);
  editor.increment->setText("0,5");  // not a number here: the axis keeps its step
  emit editor.increment->editingFinished();
  EXPECT_EQ(axis.Increment, 0);
  editor.increment->setText("2.5");
  emit editor.increment->editingFinished();
  EXPECT_EQ(axis.Increment, 2.5);
  editor.tickLength->setValue(9);
  editor.minorTickCount->setValue(4);
  editor.ticksVisible->setChecked(false);
  EXPECT_EQ(axis.TickLength, 9);
  EXPECT_EQ(axis.MinorTickCount, 4);
  EXPECT_FALSE(axis.Ticks.Visible);
  editor.gridVisible->setChecked(false);
  editor.minorGridVisible->setChecked(true);
  EXPECT_FALSE(axis.Grid.Visible);
  EXPECT_TRUE(axis.MinorGrid.Visible);
  editor.ChooseFont = [](QFont& f, QWidget*) {
    f.setPointSize(14);
    f.setBold(true);
    return true;
  };
  editor.labelsFont->click();
  EXPECT_EQ(axis.LabelsFont.Size, 14);
  EXPECT_TRUE(axis.LabelsFont.Bold);
  editor.ChooseFont = [](QFont&, QWidget*) { return false; };  // cancelled
  editor.titleFont->click();
  EXPECT_FALSE(axis.TitleFont.Bold);
}

}  // namespace

// Texts a reader relies on in the main window: the program setup's captions
// and buttons, the status bar's labelled and current read-outs, model table
// cells wide enough for their values, and whole station labels over the
// sections of both lines.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <cstdlib>

#include "app/setup_window.h"
#include "app_fixture.h"
#include "charts/data_table.h"
#include "charts/model_chart.h"
#include "charts/table_colors.h"
#include "charts/view_refresh.h"
#include "core/globals.h"
#include "core/settings.h"
#include "sections/ui/model_section.h"
#include "sections/ui/pseudo_section.h"

namespace {

class ReadableViewsPrompt : public Prompt {
 public:
  void ShowMessage(const std::string&) override {}
  bool AskYesNo(const std::string&, bool) override { return false; }
};

void Shot(QWidget& w, const char* name) {
  if (const char* d = std::getenv("QORV_SHOTS")) w.grab().save(QString(d) + "/" + name);
}

class ReadableViewsTest : public ExampleLineTest {
 protected:
  ReadableViewsPrompt prompt_;
};

// The Defaults page names its columns and rows in words, every check box has
// a caption, and OK, Apply and Cancel do what their names say.
TEST_F(ReadableViewsTest, ProgramSetupHasCaptionsAndOkApplyCancel) {
  TMainForm& w = OpenExampleWith(prompt_);
  w.ShowSetupWindow();
  TSetupWindow* s = w.SetupWindow();
  QTableWidget* grid = s->StringGrid1;
  s->Pages->setCurrentIndex(1);
  QApplication::processEvents();
  Shot(*w.SetupDock(), "setup-defaults.png");
  s->Pages->setCurrentIndex(3);
  QApplication::processEvents();
  Shot(*w.SetupDock(), "setup-inversion.png");
  EXPECT_EQ(grid->item(0, 0)->text(), "Parameter");
  const char* rows[] = {"resistivity", "polarizability", "time constant", "exponent", "permeability", "thickness"};
  for (int r = 0; r < 6; ++r)
    EXPECT_TRUE(grid->item(r + 1, 0)->text().contains(rows[r])) << grid->item(r + 1, 0)->text().toStdString();
  EXPECT_FALSE(grid->item(1, 0)->flags() & Qt::ItemIsEditable);
  for (QCheckBox* box : s->findChildren<QCheckBox*>()) EXPECT_FALSE(box->text().trimmed().isEmpty());

  const double before = ErrorAlarmLevel;
  s->Edit4->setText("7");
  s->Buttons->button(QDialogButtonBox::Apply)->click();
  EXPECT_EQ(ErrorAlarmLevel, 7.0);
  EXPECT_TRUE(w.SetupDock()->isVisible());
  s->Edit4->setText("9");
  s->Buttons->button(QDialogButtonBox::Cancel)->click();
  EXPECT_EQ(ErrorAlarmLevel, 7.0);
  EXPECT_FALSE(w.SetupDock()->isVisible());
  w.ShowSetupWindow();
  EXPECT_EQ(s->Edit4->text(), "7");
  s->Edit4->setText("8");
  s->Buttons->button(QDialogButtonBox::Ok)->click();
  EXPECT_EQ(ErrorAlarmLevel, 8.0);
  EXPECT_FALSE(w.SetupDock()->isVisible());
  ErrorAlarmLevel = before;
}

// Numbers in the status bar say what they are, and the read-out of the
// place under the mouse goes when the mouse leaves the chart.
TEST_F(ReadableViewsTest, StatusBarLabelsItsNumbersAndDropsStaleReadouts) {
  TMainForm& w = OpenExampleWith(prompt_);
  EXPECT_TRUE(w.StatusPanel(3)->text().startsWith("Misfit ")) << w.StatusPanel(3)->text().toStdString();
  EXPECT_TRUE(w.StatusPanel(3)->text().endsWith("%"));
  TModelChart* chart = Project.ModelCharts[0];
  ASSERT_NE(chart, nullptr);
  const QRect plot = chart->PlotRect();
  chart->MouseMove(plot.center(), Qt::NoButton, Qt::NoModifier);
  const QString readout = w.StatusPanel(1)->text();
  EXPECT_TRUE(readout.startsWith("H ") || readout.startsWith("t ")) << readout.toStdString();
  EXPECT_TRUE(readout.contains(QString::fromUtf8("\u03c1"))) << readout.toStdString();
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(chart, &leave);
  EXPECT_TRUE(w.StatusPanel(1)->text().isEmpty());
  // The documentation's picture of the station chart with its legend.
  if (std::getenv("QORV_SCREENSHOTS"))
    chart->ToImage(QSize(900, 420)).save(QString::fromStdString(kDocs + "station-chart.png"));
}

// A value of 100000 and more fits its model table cell.
TEST_F(ReadableViewsTest, LargeValuesFitTheModelTableCells) {
  OpenExampleWith(prompt_);
  TDataTable* table = Project.ModelTable;
  ASSERT_NE(table, nullptr);
  const int station = Project.CurrentStation;
  ASSERT_GE(station, 0);
  Project.Profile.Stations[station].Params[0][1] = 1234567.0;
  CurrentViews().ShowStation(Project, station, true);
  QApplication::processEvents();
  const QFontMetrics fm(CellQFont(table->Colors.CellFont));
  int checked = 0;
  for (int c = 1; c < table->columnCount(); ++c)
    for (int r = 1; r < table->rowCount(); ++r)
      if (const QTableWidgetItem* it = table->item(r, c)) {
        ++checked;
        EXPECT_GE(table->columnWidth(c), fm.horizontalAdvance(it->text()) + 4)
            << it->text().toStdString() << " in column " << c;
      }
  EXPECT_GT(checked, 10);
  EXPECT_TRUE(table->item(2, 1)->text().startsWith("1234567")) << table->item(2, 1)->text().toStdString();
}

// The station labels over both sections of each line stay whole, on a
// small pane and on pages of other proportions.
TEST_F(ReadableViewsTest, StationLabelsStayWholeOnBothLinesAndOnPaper) {
  TMainForm& w = OpenExampleWith(prompt_);
  ASSERT_GE(Project.Profile.Lines.size(), 2u);
  for (int line = 0; line < 2; ++line) {
    w.LineSelector()->setCurrentIndex(line);
    QApplication::processEvents();
    if (line == 1) Shot(w, "line2.png");
    std::vector<std::pair<Chart*, ChartSeries*>> charts = {{Project.ModelSection, Project.ModelSection->StationMarks}};
    if (TPseudoSection* p = Project.PseudoSections[0]) charts.push_back({p, p->StationMarkSeries});
    for (const auto& [chart, marks] : charts) {
      ASSERT_NE(marks, nullptr);
      // Every station is labelled by its whole name (line 2's L2-PK000 too).
      ASSERT_GT(marks->Count(), 0);
      EXPECT_EQ(marks->Label(0).toStdString(), Project.Profile.Stations[0].Title) << "line " << line;
      for (const QSize size : {QSize(700, 120), QSize(1100, 300), QSize(2000, 700)}) {
        chart->ToImage(size);
        const QRect whole(QPoint(0, 0), size);
        ASSERT_GT(marks->Count(), 1);
        for (int i = 0; i < marks->Count(); ++i) {
          const QRect box = chart->MarkRect(marks, i);
          if (box.isEmpty()) continue;
          EXPECT_TRUE(whole.contains(box)) << "line " << line << " " << marks->Label(i).toStdString() << " at "
                                           << size.width() << "x" << size.height() << ": " << box.top();
        }
      }
    }
  }
}

}  // namespace

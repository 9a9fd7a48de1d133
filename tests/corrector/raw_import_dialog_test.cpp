#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <fstream>

#include "chartkit/chart.h"
#include "core/scripted_prompt.h"
#include "core/temp_folder.h"
#include "corrector/ui/raw_import_dialog.h"

using namespace corrector;

namespace {

// Four USF soundings: two at one position (two sweeps), two elsewhere.
std::string UsfText() {
  std::string t = "//SOUNDINGS: 4\n/ARRAY: CENTRAL LOOP\n/LOOP_SIZE: 40, 40\n/VOLTAGE_UNITS: uV/AM2\n/CURRENT: 5\n";
  const double xs[] = {100, 100, 300, 200};
  for (int k = 0; k < 4; ++k) {
    t.append("/LOCATION: ").append(std::to_string(xs[k])).append(", 50\n/FREQUENCY: ");
    t.append(std::to_string(25 * (k + 1))).append("\n/POINTS: 3\nTIME, VOLTAGE\n");
    for (int g = 1; g <= 3; ++g)
      t.append(std::to_string(g * 1e-4)).append(", ").append(std::to_string(100.0 / g / (k + 1))).append("\n");
  }
  return t;
}

}  // namespace

TEST(RawImportDialog, ReadsGroupsEditsAndSorts) {
  TempFolder dir;
  std::ofstream(dir.File("line.usf")) << UsfText();
  QueuedPrompt prompt;
  Tfrmimptem d;
  d.resize(1100, 650);
  ASSERT_TRUE(d.ImportRawFiles({QString::fromStdString(dir.File("line.usf"))}, FormatUsf));
  EXPECT_EQ(d.windowTitle(), "Importing of TDEM data");
  ASSERT_EQ(d.AdvStringGrid1->rowCount(), 4);
  EXPECT_EQ(d.ArrayTypeIndex(), ArrayCentral);
  EXPECT_EQ(d.AdvStringGrid1->item(0, 1)->text(), "1");
  EXPECT_EQ(d.AdvStringGrid1->item(1, 1)->text(), "1");
  EXPECT_EQ(d.AdvStringGrid1->item(2, 1)->text(), "2");
  EXPECT_EQ(d.AdvStringGrid1->item(0, 7)->text(), "1600|1");
  EXPECT_EQ(d.AdvStringGrid1->item(0, 9)->checkState(), Qt::Checked);
  EXPECT_EQ(d.Edit7->text(), "10000");  // pulse in us at 25 Hz
  // Ctrl-click rows 3 and 4, release a key: records 2 and 3 become one station.
  d.ClickRow(2, Qt::ControlModifier);
  d.ClickRow(3, Qt::ControlModifier);
  EXPECT_EQ(d.AdvStringGrid1->item(2, 0)->background().color(), QColor(Qt::yellow));
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
  QApplication::sendEvent(d.AdvStringGrid1, &release);
  EXPECT_TRUE(d.SelectedRows.empty());
  EXPECT_EQ(d.State.alre[2].Station, d.State.alre[3].Station);
  EXPECT_EQ(d.State.alre[3].Station, 1);
  // Typing a loop side changes the current station's records only.
  d.AdvStringGrid1->setCurrentCell(0, 0);
  d.Edit3->setFocus();
  d.Edit3->selectAll();
  QTest::keyClicks(d.Edit3, "60");
  EXPECT_EQ(d.State.alre[0].Geometry[2].Re, 30);
  EXPECT_EQ(d.State.alre[1].Geometry[2].Re, 30);
  EXPECT_EQ(d.State.alre[2].Geometry[2].Re, 20);
  // Text that is not a number stores the missing value.
  d.Edit1->selectAll();
  QTest::keyClicks(d.Edit1, "abc");
  EXPECT_EQ(d.State.alre[0].X, MissingValue);
  // Sort by ind keeps stations together.
  d.SetSortMode(SortByInd);
  d.abcToolbarButton1->click();
  EXPECT_EQ(d.State.alre[0].Station, 0);
  EXPECT_EQ(d.State.alre[3].Station, 1);
  // The decays chart shows the current record's station and component.
  d.AdvStringGrid1->setCurrentCell(2, 0);
  EXPECT_EQ(d.ShownStation, 1);
  int shown = 0;
  for (int i = 0; i < d.Chart2->SeriesCount(); ++i) shown += d.Chart2->Series(i)->Count() > 0;
  EXPECT_EQ(shown, 2);
  // A damaged file leaves the records.
  std::ofstream(dir.File("bad.usf")) << "nothing\n";
  EXPECT_FALSE(d.ImportRawFiles({QString::fromStdString(dir.File("bad.usf"))}, FormatUsf));
  EXPECT_EQ(d.AdvStringGrid1->rowCount(), 4);
}

TEST(RawImportDialog, WheelOverLegendMovesShownDecaysAndMenuDeactivates) {
  TempFolder dir;
  std::string t = "//SOUNDINGS\n/ARRAY: CENTRAL LOOP\n/LOOP_SIZE: 40, 40\n/CURRENT: 5\n/LOCATION: 100, 50\n";
  for (int k = 1; k <= 4; ++k) t.append("/FREQUENCY: 25\nTIME, VOLTAGE\n1e-4, ").append(std::to_string(k)).append("\n2e-4, 1\n/END\n");
  std::ofstream(dir.File("four.usf")) << t;
  QueuedPrompt prompt;
  Tfrmimptem d;
  d.resize(1100, 650);
  ASSERT_TRUE(d.ImportRawFiles({QString::fromStdString(dir.File("four.usf"))}, FormatUsf));
  ASSERT_EQ(d.State.alre.size(), 4u);
  d.Chart2->Series(1)->SetActive(false);
  d.ShiftShownDecays(1);
  EXPECT_FALSE(d.Chart2->Series(0)->Active());
  EXPECT_TRUE(d.Chart2->Series(1)->Active());
  EXPECT_FALSE(d.Chart2->Series(2)->Active());
  EXPECT_TRUE(d.Chart2->Series(3)->Active());
  EXPECT_EQ(d.Chart2->Legend.FirstRow, 1);
  d.ClickedRecord = 2;
  d.DecayMenu->actions()[0]->trigger();  // "Deactivate decay"
  EXPECT_FALSE(d.State.alre[2].Active);
  EXPECT_EQ(d.AdvStringGrid1->item(2, 9)->checkState(), Qt::Unchecked);
  d.DecayMenu->actions()[1]->trigger();  // "Change sign"
  EXPECT_EQ(d.State.alre[2].Samples[0].Im, -3 * 1e6);
}

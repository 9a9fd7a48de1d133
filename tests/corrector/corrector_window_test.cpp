#include <cstdlib>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <filesystem>

#include "app/app_fixture.h"
#include "chartkit/chart.h"
#include "core/scripted_prompt.h"
#include "corrector/corrector_edits.h"
#include "corrector/decay_fit.h"
#include "corrector/ui/corrector_window.h"
#include "corrector/ui/raw_import_dialog.h"
#include "corrector_fixture.h"

using namespace corrector;

namespace {

arofstrM RealUsfFiles() {
  const std::filesystem::path folder = std::filesystem::path(QORV_REALDATA_DIR) / "usf";
  arofstrM files;
  if (!std::filesystem::exists(folder)) return files;
  for (const char* f : {"L001_S001_2025_0108_104414.usf", "L001_S002_2025_0108_104614.usf",
                        "L001_S005_2025_0108_094849.usf"})
    files.push_back((folder / f).string());
  return files;
}

class CorrectorWindowTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    Tfrmimptem::ModalRun = [](Tfrmimptem&) {};
  }
  void TearDown() override {
    Tfrmimptem::ModalRun = nullptr;
    Tfrmcor::ModalRun = nullptr;
    AppTest::TearDown();
  }
};

// Noisy stacks of a half-space-like decay at five stations along a line.
arofdatarec SyntheticRecords() {
  arofdatarec records;
  std::mt19937_64 rng(17);
  std::normal_distribution<double> gauss(0, 1);
  for (int st = 0; st < 5; ++st)
    for (int stack = 0; stack < 3; ++stack) {
      datarec r;
      r.Station = st;
      r.Component = CompZ;
      r.Pulse = 2.5e-3;
      r.Current = 10;
      r.Active = true;
      r.X = 500000 + 50.0 * st;
      r.Y = 6000000;
      r.FileName = "line1";
      r.Name = std::string("S").append(std::to_string(st + 1));
      r.Geometry = LoopGeometry(100, 100, 2.0);
      for (int g = 0; g < 24; ++g) {
        const double t = 2e-5 * std::pow(10.0, 2.5 * g / 23);
        // The late-time signal of a 100 Ohm m half-space under a 100 m loop.
        const double v = SignalFromResistivity(true, 100 * (1 + 2 * std::exp(-t / 1e-4)), t, 1e8, 0);
        r.Samples.push_back({t, v * (1 + 0.03 * gauss(rng))});
      }
      records.push_back(r);
    }
  return records;
}

}  // namespace

TEST_F(CorrectorWindowTest, OpensFromTheMainWindow) {
  TMainForm& w = StartWindow();
  QAction* item = w.Action("TDEMcorrector1");
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(item->isEnabled());
  int shown = 0;
  Tfrmcor::ModalRun = [&](Tfrmcor& c) {
    ++shown;
    EXPECT_EQ(c.windowTitle(), "TDEM-Corrector");
    c.State.Smoothness = 9;
  };
  item->trigger();
  item->trigger();
  EXPECT_EQ(shown, 2);
  // One window, kept between openings.
  ASSERT_NE(w.findChild<Tfrmcor*>("frmcor"), nullptr);
  EXPECT_EQ(w.findChild<Tfrmcor*>("frmcor")->State.Smoothness, 9);
}

TEST_F(CorrectorWindowTest, RealUsfFilesProcessedAndDrawn) {
  const arofstrM files = RealUsfFiles();
  if (files.empty()) GTEST_SKIP() << "no real USF files";
  QueuedPrompt prompt;
  Tfrmcor c;
  c.resize(1200, 800);
  QStringList list;
  for (const std::string& f : files) list << QString::fromStdString(f);
  ASSERT_TRUE(c.OpenFiles(list, 3));
  ASSERT_EQ(c.State.CorrStations.size(), 3u);
  EXPECT_EQ(c.State.CorrArrayType, ArrayFixed);
  EXPECT_EQ(c.State.UtmZone, 32);
  EXPECT_EQ(c.State.CurrentComponent, 2);
  EXPECT_EQ(c.SpeedButton8->text(), " Z");
  // Both sweeps of a file are stacks of one station, brought to the longest pulse.
  EXPECT_EQ(c.State.CorrStations[0].Stacks, 2);
  EXPECT_DOUBLE_EQ(c.State.CorrStations[0].Pulse, 1.6e-3);
  c.ProcessAll();
  EXPECT_EQ(c.StatusPanels[1]->text().toStdString(), StationStatusText(c.State));
  EXPECT_GT(c.Chart1->Series(1)->Count(), 10);
  EXPECT_TRUE(c.Chart1->Series(1)->ErrorGates);
  EXPECT_EQ(c.Chart1->Series(0)->Count(), 28);
  // The neighbour's curve is drawn, there is no previous station.
  EXPECT_GT(c.Chart1->Series(3)->Count(), 0);
  EXPECT_EQ(c.Chart1->Series(2)->Count(), 0);
  c.show();
  QApplication::processEvents();
  const QImage shot = c.grab().toImage();
  const QString docs = QString(QORV_TEST_DATA_DIR) + "/../../docs";
  if (std::getenv("QORV_SCREENSHOTS") && QDir(docs).exists()) shot.save(docs + "/corrector_window.png");
  // The fitted line is drawn in red on the signal chart.
  int red = 0;
  const QImage chart = c.Chart1->grab().toImage();
  for (int y = 0; y < chart.height(); ++y)
    for (int x = 0; x < chart.width(); ++x) {
      const QColor px = chart.pixelColor(x, y);
      red += px.red() > 200 && px.green() < 60 && px.blue() < 60;
    }
  EXPECT_GT(red, 100);
}

TEST_F(CorrectorWindowTest, OneRealUsfFileOpensAsOneStation) {
  const arofstrM files = RealUsfFiles();
  if (files.empty()) GTEST_SKIP() << "no real USF files";
  QueuedPrompt prompt;
  Tfrmcor c;
  // The first file alone, as the user opens it.
  ASSERT_TRUE(c.OpenFiles({QString::fromStdString(files[0])}, RawFormatForFile(files[0], FormatGx7)));
  ASSERT_EQ(c.State.CorrStations.size(), 1u);
  EXPECT_EQ(c.State.CorrStations[0].Stacks, 2);
}

TEST_F(CorrectorWindowTest, MarkingRadiusStackMenuAndBuffers) {
  QueuedPrompt prompt;
  Tfrmcor c;
  c.resize(1000, 700);
  ASSERT_TRUE(OpenRawRecords(c.State, SyntheticRecords(), ArrayCoincident, 0));
  c.show();
  c.ShowStation();
  QApplication::processEvents();
  c.Chart1->grab();  // lay out
  ChartSeries* meas = c.Chart1->Series(0);
  ASSERT_GT(meas->Count(), 10);
  const int i = 5;
  const QPointF p(c.Chart1->BottomAxis().ValueToPosition(meas->XValue(i)),
                  c.Chart1->LeftAxis().ValueToPosition(meas->YValue(i)));
  const int entry = static_cast<int>(meas->ListValue(0, i));
  // About 21 pixels away is outside the radius 20, about 19 inside.
  const auto& gates = c.State.CorrStations[0].Gates;
  c.MarkAt(0, QPoint(static_cast<int>(std::lround(p.x())) + 21, static_cast<int>(std::lround(p.y()))), true);
  EXPECT_EQ(gates[entry].Marks[4], 0);
  c.MarkAt(0, QPoint(static_cast<int>(std::lround(p.x())) + 19, static_cast<int>(std::lround(p.y()))), true);
  EXPECT_EQ(c.State.CorrStations[0].Gates[entry].Marks[4], 1);
  EXPECT_EQ(c.State.CorrStations[0].Gates[entry].Marks[5], 1);
  // The wheel keeps the radius within 10..200.
  for (int k = 0; k < 30; ++k) c.Chart1->OnWheel(-120, Qt::NoModifier, static_cast<int>(p.x()), static_cast<int>(p.y()));
  EXPECT_EQ(c.CursorRadius[0], 10);
  // Stack menu "Select stack all" on that entry, "Deselect all" clears the component.
  c.MenuEntry = entry;
  c.MenuChart = 0;
  c.StackItems[2]->trigger();
  for (const avsentry& e : c.State.CorrStations[0].Gates) EXPECT_EQ(e.Marks[0], e.Stack == gates[entry].Stack ? 1 : 0);
  c.StackItems[4]->trigger();
  for (const avsentry& e : c.State.CorrStations[0].Gates) EXPECT_EQ(e.Marks[4], 0);
  // Process, keep in buffer 2, remove the spline, restore.
  c.ProcessCurrent();
  const double fitted = c.State.CorrStations[0].Gates[3].Fitted[4];
  ASSERT_NE(fitted, MissingValue);
  c.BufferItem2->trigger();
  c.StackItems[6]->trigger();
  EXPECT_EQ(c.State.CorrStations[0].Gates[3].Fitted[4], MissingValue);
  Tfrmcor::AskToBuffer = [] { return false; };
  c.BufferItem2->trigger();
  Tfrmcor::AskToBuffer = nullptr;
  EXPECT_EQ(c.State.CorrStations[0].Gates[3].Fitted[4], fitted);
  // With one neighbour on each side the neighbour curves are drawn.
  c.State.CurrentStation = 1;
  c.ProcessAll();
  EXPECT_GT(c.Chart1->Series(2)->Count(), 0);
  EXPECT_GT(c.Chart1->Series(3)->Count(), 0);
}

TEST_F(CorrectorWindowTest, ExportOpensInTheMainWindowAndInverts) {
  QueuedPrompt prompt;
  {
    Tfrmcor c;
    ASSERT_TRUE(OpenRawRecords(c.State, SyntheticRecords(), ArrayCoincident, 0));
    c.ProcessAll();
    ASSERT_TRUE(c.SaveFile(QString::fromStdString(dir_.File("corrected")), 1));
    ASSERT_TRUE(c.SaveFile(QString::fromStdString(dir_.File("corrected")), 2));
    Tfrmcor again;
    ASSERT_TRUE(again.OpenFiles({QString::fromStdString(dir_.File("corrected.ttb"))}, 4));
    EXPECT_EQ(again.State.CorrStations, c.State.CorrStations);
    EXPECT_EQ(again.Edit3->text(), c.Edit3->text());
  }
  TMainForm& w = StartWindow();
  w.resize(1400, 900);
  w.show();
  w.Timer1Timer();
  ASSERT_TRUE(w.OpenChosenFiles({QString::fromStdString(dir_.File("corrected.tdf"))}, 1));
  QApplication::processEvents();
  ASSERT_EQ(Project.Profile.AllStations.size(), 5u);
  const int station = Project.CurrentStation;
  ASSERT_GE(station, 0);
  MaxIterations = 3;
  const double before = Project.Profile.Stations[station].Misfit;
  w.Action("abcToolbarButton4")->trigger();
  QApplication::processEvents();
  EXPECT_LT(Project.Profile.Stations[station].Misfit, before);
}

TEST_F(CorrectorWindowTest, PointStylesDragAndReferencePoint) {
  QueuedPrompt prompt;
  Tfrmcor c;
  c.resize(1000, 700);
  ASSERT_TRUE(OpenRawRecords(c.State, SyntheticRecords(), ArrayCoincident, 0));
  auto& gates = c.State.CorrStations[0].Gates;
  gates[2].Marks[4] = gates[2].Marks[5] = 1;
  gates[4].Values[4] = -gates[4].Values[4];
  c.ProcessCurrent();
  c.show();
  QApplication::processEvents();
  // Excluded points are crosses on both charts, a negative signal a triangle on the resistivity chart.
  EXPECT_EQ(c.Chart1->Series(5)->Count(), 1);
  EXPECT_EQ(c.Chart2->Series(5)->Count(), 1);
  EXPECT_EQ(c.Chart2->Series(6)->Count(), 1);
  EXPECT_EQ(c.Chart1->Series(5)->Pointer.Style, psDiagCross);
  EXPECT_EQ(c.Chart1->Series(5)->ListValue(0, 0), 2);
  EXPECT_EQ(c.Chart2->Series(6)->ListValue(0, 0), 4);
  // Drag with "S" held: only the grabbed stack's resistivities move.
  c.Chart2->grab();
  ChartSeries* meas = c.Chart2->Series(0);
  int point = -1;
  for (int i = 0; i < meas->Count(); ++i)
    if (gates[static_cast<int>(meas->ListValue(0, i))].Stack == 1 && meas->XValue(i) > 1e-4) {
      point = i;
      break;
    }
  ASSERT_GE(point, 0);
  const int entry = static_cast<int>(meas->ListValue(0, point));
  const QPoint at(c.Chart2->BottomAxis().CalcPosValue(meas->XValue(point)),
                  c.Chart2->LeftAxis().CalcPosValue(meas->YValue(point)));
  const double rhoBefore = gates[entry].Values[5];
  const avsentry otherStack = gates[1];
  const double fittedBefore = gates[entry].Fitted[5];
  QKeyEvent press(QEvent::KeyPress, Qt::Key_S, Qt::NoModifier);
  QApplication::sendEvent(&c, &press);
  c.Chart2->MousePress(at, Qt::LeftButton, Qt::NoModifier);
  const QPoint to(at.x(), at.y() - 40);
  c.Chart2->MouseRelease(to, Qt::LeftButton, Qt::NoModifier);
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_S, Qt::NoModifier);
  QApplication::sendEvent(&c, &release);
  const double target = c.Chart2->LeftAxis().CalcPosPoint(to.y());
  EXPECT_NEAR(gates[entry].Values[5], target, 1e-6 * target);
  EXPECT_GT(gates[entry].Values[5], rhoBefore);
  EXPECT_EQ(gates[1].Values[5], otherStack.Values[5]);
  EXPECT_EQ(gates[entry].Fitted[5], fittedBefore);
  // "Reference point" makes the current station the reference.
  c.State.CurrentStation = 2;
  c.ShowStation();
  c.ComboBox2->setCurrentIndex(1);
  emit c.ComboBox2->activated(1);
  EXPECT_EQ(c.State.ReferenceStation, 2);
  EXPECT_EQ(c.State.CorrStations[2].PointType, 1);
  // Arrow keys step through the stations, not beyond the ends.
  for (int k = 0; k < 6; ++k) {
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QApplication::sendEvent(&c, &right);
  }
  EXPECT_EQ(c.State.CurrentStation, 4);
}

// The main road: the example's two lines opened in the main window, the
// current line inverted, and "3D fence diagram" showing both lines.

#include <QMouseEvent>
#include <QPainter>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <cstdlib>

#include "app/app_fixture.h"
#include "app/print_sheets.h"
#include "chartkit/print_preview.h"
#include "charts/ini_chart_store.h"
#include "charts/model_commands.h"
#include "fence/ui/fence_view.h"
#include "fence/ui/sect3d_window.h"

namespace {

// Answers yes to every question and drops every message, so no prompt can hold up the scripted
// run.
class YesPrompt : public Prompt {
 public:
  void ShowMessage(const std::string&) override {}
  bool AskYesNo(const std::string&, bool) override { return true; }
};

// Tsect3dfrm::ModalRun is static and outlives a test, while the test's lambda captures locals by
// reference. TearDown clears it so that no later test calls into a finished one.
class FenceFromMainWindow : public ExampleLineTest {
 protected:
  void SetUp() override {
    // The skip returns from SetUp at once, so neither the example's setup nor the test body runs;
    // TearDown is still called.
    if (QGuiApplication::platformName() == "offscreen") GTEST_SKIP() << "OpenGL views need an X display";
    ExampleLineTest::SetUp();
  }
  void TearDown() override {
    Tsect3dfrm::ModalRun = nullptr;
    ExampleLineTest::TearDown();
  }
  YesPrompt prompt_;
};

}  // namespace

TEST_F(FenceFromMainWindow, TheInvertedExampleLinesStandInTheFenceAndTurn) {
  TMainForm& w = OpenExampleWith(prompt_);
  ASSERT_EQ(Project.Profile.Lines.size(), 2u);
  // One iteration is enough: the test compares the models shown with those in the project, not
  // with a good fit.
  MaxIterations = 1;
  w.Commands()->RunToEnd->trigger();
  w.Action("abcToolbarButton4")->trigger();
  QApplication::processEvents();
  w.Commands()->RunCurrent->trigger();
  // Taken after the current line's run, for comparison inside the window with the station that the
  // line's first index names in AllStations.
  const arStationData inverted = Project.Profile.Stations.vec();

  QAction* command = w.Action("N3Dsections1");
  // The enabled state is read only after the menu that holds the command has been updated.
  w.UpdateMenu("Options1");
  ASSERT_TRUE(command->isEnabled());
  bool shown = false;
  // Runs in place of the modal loop while the command is being triggered. A failed ASSERT leaves
  // this lambda only, not the test, so shown is set first and checked after the trigger.
  Tsect3dfrm::ModalRun = [&](Tsect3dfrm& f) {
    shown = true;
    ASSERT_EQ(f.Scene.Rows.size(), 3u);
    EXPECT_EQ(f.Table()->rowCount(), 2);
    // The current line's row carries the models just inverted.
    const linedata& line = Project.Profile.Lines[Project.Profile.CurrentLine];
    const fdata& row = f.Scene.Rows[Project.Profile.CurrentLine + 1];
    ASSERT_EQ(row.Columns.size(), line.StationIndices.size());
    for (size_t j = 0; j < row.Columns.size(); ++j) {
      const StationData& st = Project.Profile.AllStations.vec()[line.StationIndices[j]];
      EXPECT_EQ(row.Columns[j].Values[0], st.Params[0]) << j;
    }
    EXPECT_EQ(inverted.front().Params[0], Project.Profile.AllStations.vec()[line.StationIndices.front()].Params[0]);
    EXPECT_FALSE(f.Scene.Rows[1].Cells.empty());
    EXPECT_FALSE(f.Scene.Rows[2].Cells.empty());

    f.resize(1280, 800);
    f.show();
    f.Pages()->setCurrentIndex(1);
    f.SetSliceLevelText("-40");
    // Read before events are processed, so setting the level must rebuild the slice at once.
    EXPECT_GE(f.Scene.SliceTriangleCount, 2);
    QApplication::processEvents();
    // A scripted drag turns the view.
    TFenceView* view = f.View();
    const double rotation = view->Rotation;
    const QPoint from(view->width() / 2, view->height() / 2);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(from), view->mapToGlobal(QPointF(from)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &press);
    // The last move ends 24 pixels right of and 12 below the press. The rotation must then have
    // grown by 12, wrapped at 360: from 355 it would come to 7.
    for (int step = 1; step <= 6; ++step) {
      const QPointF at(from.x() + 4 * step, from.y() + 2 * step);
      QMouseEvent move(QEvent::MouseMove, at, view->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(view, &move);
    }
    // Released back at the starting point: the rotation expected below holds only if the release
    // itself does not turn the view.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(from), view->mapToGlobal(QPointF(from)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view, &release);
    EXPECT_DOUBLE_EQ(view->Rotation, std::fmod(rotation + 12.0, 360.0));
    QApplication::processEvents();
    // The window with the view's own picture (labels and colour scale included).
    QImage shot = f.grab().toImage();
    ASSERT_FALSE(shot.isNull());
    {
      // The inner scope ends the painter before shot is used again.
      QPainter painter(&shot);
      painter.drawImage(view->mapTo(&f, QPoint(0, 0)), view->grabFramebuffer());
    }
    // Something besides the white background and the grey walls is drawn
    // in the middle of the view: the coloured panels.
    const QImage frame = view->grabFramebuffer();
    int coloured = 0;
    for (int y = frame.height() / 4; y < 3 * frame.height() / 4; y += 4)
      for (int x = frame.width() / 4; x < 3 * frame.width() / 4; x += 4) {
        const QColor c = frame.pixelColor(x, y);
        // The spread between the channels tells colour from grey: (200, 200, 200) gives 0, (200,
        // 150, 100) gives 100.
        if (std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) > 40) ++coloured;
      }
    EXPECT_GT(coloured, 200);
    // "Print preview": the view's picture above the information table, on
    // a landscape sheet whose layout is kept as "sectdata3d".
    bool previewed = false;
    // Called during the button's click below, with the sheet ready to inspect and change.
    PrintSheetHook = [&](TTeePreviewPanel& page) {
      previewed = true;
      EXPECT_EQ(page.Orientation, QPageLayout::Landscape);
      ASSERT_NE(page.FindItem(0), nullptr);
      ASSERT_NE(page.FindItem(2), nullptr);
      EXPECT_EQ(page.FindItem(0)->Margins[1], 20);
      EXPECT_EQ(page.FindItem(0)->Margins[3], 25);
      EXPECT_EQ(page.FindItem(2)->ItemKind, kItemTable);
      EXPECT_EQ(page.FindItem(2)->Margins[1], 85);
      EXPECT_TRUE(static_cast<bool>(page.FindItem(2)->OnTableEdit));
      QImage sheet(842, 595, QImage::Format_RGB32);
      {
        QPainter p(&sheet);
        page.RenderPage(p, sheet.rect());
      }
      // The coloured panels of the view appear inside the view's item.
      const QRect r = TTeePreviewPanel::ItemRect(*page.FindItem(0), sheet.rect());
      // The bounds are inclusive because QRect's right and bottom are the last pixels inside.
      int coloured = 0;
      for (int y = r.top(); y <= r.bottom(); y += 2)
        for (int x = r.left(); x <= r.right(); x += 2) {
          const QColor c = sheet.pixelColor(x, y);
          if (std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) > 40) ++coloured;
        }
      EXPECT_GT(coloured, 100);
      if (const char* out = std::getenv("QORV_FENCE_SCREENSHOT")) sheet.save(QString(out).replace(".png", "_print.png"));
      // The changed top margin must reach the chart store once the preview ends; it is read back
      // below as "15" from the section named by the layout and the item's index.
      page.FindItem(0)->Margins[1] = 15;
    };
    f.findChild<QToolButton*>("SpeedButton3")->click();
    PrintSheetHook = nullptr;
    EXPECT_TRUE(previewed);
    EXPECT_EQ(ProgramChartStore().ReadString("sectdata3d0", "top", ""), "15");
    // Pictures are written only when the variable is set. It should name a .png file: fence.png
    // also gives fence_print.png, fence_page0.png and fence_page2.png, while a name without .png
    // would be the same for all.
    if (const char* out = std::getenv("QORV_FENCE_SCREENSHOT")) {
      shot.save(out);
      f.CopySliceToMap();
      for (int page : {0, 2}) {
        f.Pages()->setCurrentIndex(page);
        QApplication::processEvents();
        f.grab().save(QString(out).replace(".png", QString("_page%1.png").arg(page)));
      }
      f.Pages()->setCurrentIndex(1);
    }
    f.hide();
  };
  command->trigger();
  EXPECT_TRUE(shown);

  // A project without lines: the command does nothing.
  shown = false;
  // The hook is still installed, so a window opened now would set shown again.
  Project.Profile.Lines.clear();
  command->trigger();
  EXPECT_FALSE(shown);
}

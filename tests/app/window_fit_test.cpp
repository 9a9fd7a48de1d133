// The main window's layout on small screens and after the frame is resized:
// every chart window and the model table stay inside the MDI area and the
// area is used again when the frame grows.
#include <QApplication>
#include <QDockWidget>
#include <QMenuBar>
#include <QToolBar>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <cstdlib>

#include "app/dialog_fit.h"
#include "app_fixture.h"
#include "charts/model_chart.h"
#include "charts/ves_mt_plots.h"
#include "editors/ui/geological_editor.h"
#include "charts/window_layout.h"
#include "maps/ui/plan_map_window.h"
#include "sections/ui/pseudo_section.h"

namespace {

class WindowFitPrompt : public Prompt {
 public:
  std::vector<std::string> Messages;
  void ShowMessage(const std::string& text) override { Messages.push_back(text); }
  bool AskYesNo(const std::string&, bool) override { return false; }
};

void Save(QWidget& w, const std::string& name) {
  if (const char* d = std::getenv("QORV_SHOTS")) w.grab().save(QString::fromStdString(std::string(d) + "/" + name));
}

class WindowFitTest : public ExampleLineTest {
 protected:
  WindowFitPrompt prompt_;
};

// The share of the area's pixels covered by its shown frames.
double CoveredShare(QMdiArea* area) {
  const QRect inside = area->viewport()->rect();
  QRegion covered;
  for (QMdiSubWindow* f : area->subWindowList())
    if (f->isVisible()) covered += f->geometry() & inside;
  double pixels = 0;
  for (const QRect& r : covered) pixels += static_cast<double>(r.width()) * r.height();
  return pixels / (static_cast<double>(inside.width()) * inside.height());
}

// Frames keep their share of the area: touching edges stay touching, and a
// frame that fills the area fills the new one.
TEST(FrameScaling, EdgesKeepTheirShareOfTheArea) {
  const struct {
    QRect frame;
    QSize from, to;
    QRect expected;
  } cases[] = {
      {{0, 0, 933, 566}, {1400, 850}, {800, 440}, {0, 0, 533, 293}},
      {{933, 0, 467, 566}, {1400, 850}, {800, 440}, {533, 0, 267, 293}},  // meets the first at 533
      {{0, 0, 800, 440}, {800, 440}, {1400, 850}, {0, 0, 1400, 850}},
      {{10, 10, 100, 100}, {0, 0}, {800, 440}, {10, 10, 100, 100}},  // no old size: left alone
  };
  for (const auto& c : cases)
    EXPECT_EQ(ScaleFrameGeometry(c.frame, c.from, c.to), c.expected) << c.frame.x() << "," << c.frame.y();
}

// At 800 x 550 every window of the layout lies inside the frame; tiled there
// and enlarged again, the windows fill the larger area instead of leaving it
// grey.
TEST_F(WindowFitTest, SmallFrameKeepsEveryWindowInsideAndALargerOneIsFilledAgain) {
  TMainForm& w = OpenExampleWith(prompt_);
  QMdiArea* area = w.MdiArea();
  ASSERT_GE(area->subWindowList().size(), 3);
  w.resize(800, 550);
  QApplication::processEvents();
  EXPECT_TRUE(FramesInsideArea(area));
  EXPECT_GT(CoveredShare(area), 0.95);
  for (QMdiSubWindow* f : area->subWindowList()) {
    if (f->isVisible()) {
      EXPECT_GE(f->height(), 100) << f->windowTitle().toStdString();
    }
  }
  Save(w, "main-window-800x550.png");
  if (std::getenv("QORV_SCREENSHOTS")) w.grab().save(QString::fromStdString(kDocs + "main-window-800x550.png"));
  TileWindows(0);
  w.resize(1400, 900);
  QApplication::processEvents();
  EXPECT_TRUE(FramesInsideArea(area));
  EXPECT_GT(CoveredShare(area), 0.95);
}

// Tiled at 800 x 550 (as a file opens on that screen, or "Tile" there), the
// station charts keep plot areas that can be read and clicked, not a strip
// between their axes; so they do on a large frame.
TEST_F(WindowFitTest, StationChartsKeepAUsablePlotAreaOnASmallScreen) {
  TMainForm& w = OpenExampleWith(prompt_);
  for (const QSize frame : {QSize(800, 550), QSize(1400, 900)}) {
    w.resize(frame);
    QApplication::processEvents();
    TileWindows(WindowTileMode);
    QApplication::processEvents();
    EXPECT_TRUE(FramesInsideArea(w.MdiArea()));
    int charts = 0;
    for (TModelChart* c : Project.ModelCharts) {
      if (!c || !c->isVisible()) continue;
      ++charts;
      c->ToImage(c->size());
      const std::string at = std::to_string(frame.width()) + "x" + std::to_string(frame.height()) + ": chart " +
                             std::to_string(charts) + " of " + std::to_string(c->width()) + " x " +
                             std::to_string(c->height());
      EXPECT_GE(c->PlotRect().height(), 80) << at;
      EXPECT_GE(c->PlotRect().width(), 80) << at;
    }
    EXPECT_GE(charts, 2);
  }
  w.resize(800, 550);
  QApplication::processEvents();
  TileWindows(WindowTileMode);
  QApplication::processEvents();
  Save(w, "main-window-800x550-station-charts.png");
}

// The geological editor opens inside the screen and below the main
// window's menu bar, on a large screen as on the smallest.
TEST_F(WindowFitTest, GeologicalEditorOpensInsideTheScreenBelowTheMenuBar) {
  TMainForm& w = OpenExampleWith(prompt_);
  for (const QSize screen : {QSize(1600, 1000), QSize(800, 550)}) {
    const QRect area(QPoint(0, 0), screen);
    SetDialogFitArea(area);
    w.setGeometry(area);
    QApplication::processEvents();
    w.Action("Geologicaleditor1")->trigger();
    QApplication::processEvents();
    auto* editor = w.findChild<Teditboundfrm*>();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->isVisible());
    const QRect frame = editor->frameGeometry();
    const int menuBottom = w.menuBar()->mapToGlobal(QPoint(0, w.menuBar()->height())).y();
    const std::string at = std::to_string(screen.width()) + "x" + std::to_string(screen.height()) + ": editor at " +
                           std::to_string(frame.x()) + "," + std::to_string(frame.y()) + " " +
                           std::to_string(frame.width()) + "x" + std::to_string(frame.height());
    EXPECT_TRUE(area.contains(frame)) << at;
    EXPECT_GE(frame.top(), menuBottom) << at;
    editor->hide();
  }
  SetDialogFitArea(QRect());
}

// A layout stored for a larger frame is not restored outside a smaller one.
TEST_F(WindowFitTest, StoredLayoutOfALargerFrameIsTiledAfresh) {
  TMainForm& w = OpenExampleWith(prompt_);
  SaveWindowLayout();
  w.resize(800, 550);
  QApplication::processEvents();
  for (QMdiSubWindow* f : w.MdiArea()->subWindowList()) f->setGeometry(f->geometry().adjusted(0, 0, 600, 400));
  SaveWindowLayout();
  BuildWindowLayout(Project, ProgramStyle);
  QApplication::processEvents();
  EXPECT_TRUE(FramesInsideArea(w.MdiArea()));
}

// "Display VES plot" and "Display MT plot" open readable windows inside the
// chart area, not 200 x 100 pixels over the menu bar, and not on each other.
TEST_F(WindowFitTest, PlotWindowsOpenReadableInsideTheChartArea) {
  TMainForm& w = OpenExampleWith(prompt_);
  const QRect area(w.MdiArea()->mapToGlobal(QPoint(0, 0)), w.MdiArea()->size());
  w.Action("DisplayVESplot1")->trigger();
  w.Action("DisplayMTplot1")->trigger();
  QApplication::processEvents();
  QDockWidget* ves = w.VesPlotDock();
  QDockWidget* mt = w.MtPlotDock();
  for (QDockWidget* d : {ves, mt}) {
    ASSERT_TRUE(d->isVisible());
    EXPECT_GE(d->width(), 320);
    EXPECT_GE(d->height(), 240);
    EXPECT_TRUE(area.contains(d->geometry())) << d->windowTitle().toStdString();
  }
  EXPECT_FALSE(ves->geometry().intersects(mt->geometry()));
  Save(*ves, "ves-plot.png");
  EXPECT_FALSE(VesPlotChart->TopAxis().Visible);
  EXPECT_FALSE(VesPlotChart->RightAxis().Visible);
  // Moved by the user, a window comes back where it was left.
  ves->hide();
  ves->move(ves->pos() + QPoint(-30, 20));
  const QPoint left = ves->pos();
  w.Action("DisplayVESplot1")->trigger();
  EXPECT_EQ(ves->pos(), left);
}

// "Set apriori boundaries" shows its toolbar as a row above the charts and
// hides it when chosen again; the chart windows stay inside the frame.
TEST_F(WindowFitTest, BoundariesToolbarTogglesAndTheWindowsStayInside) {
  TMainForm& w = OpenExampleWith(prompt_);
  QAction* item = w.Action("Setboundaries1");
  item->trigger();
  QApplication::processEvents();
  ASSERT_TRUE(w.BoundariesToolWindow()->isVisible());
  EXPECT_TRUE(item->isChecked());
  EXPECT_EQ(w.toolBarArea(w.BoundariesToolWindow()), Qt::TopToolBarArea);
  EXPECT_EQ(w.BoundariesToolWindow()->orientation(), Qt::Horizontal);
  EXPECT_TRUE(FramesInsideArea(w.MdiArea()));
  Save(w, "boundaries.png");
  item->trigger();
  QApplication::processEvents();
  EXPECT_FALSE(w.BoundariesToolWindow()->isVisible());
  EXPECT_FALSE(item->isChecked());
  EXPECT_TRUE(FramesInsideArea(w.MdiArea()));
}

// "Plane XY" opens with its map drawn.
TEST_F(WindowFitTest, PlanMapOpensDrawn) {
  TMainForm& w = OpenExampleWith(prompt_);
  ASSERT_GE(Project.Profile.Lines.size(), 2u);
  int triangles = -1;
  Tplfrm::ModalRun = [&](Tplfrm& map) {
    triangles = map.PseudoSection1->TriangleCount;
    EXPECT_FALSE(map.Points.empty());
    map.resize(900, 650);
    map.show();
    QApplication::processEvents();
    Save(map, "plan-map.png");
  };
  w.Action("Planedata1")->trigger();
  Tplfrm::ModalRun = nullptr;
  EXPECT_GT(triangles, 0);
}

}  // namespace

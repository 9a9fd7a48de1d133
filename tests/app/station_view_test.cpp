// The main road of the program, end to end in the real main window: open the
// example line as the Open dialog does, see the station chart, invert the
// current station and the line from the toolbar, undo, and step through the
// stations with the chart keys.
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QDockWidget>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <algorithm>
#include <cmath>
#include <numeric>
#include <map>
#include <fstream>

#include "app/file_formats.h"
#include "app/setup_window.h"
#include "app_fixture.h"
#include "charts/data_table.h"
#include "charts/model_chart.h"
#include "charts/model_commands.h"
#include "charts/three_window.h"
#include "charts/ves_mt_plots.h"
#include "charts/view_refresh.h"
#include "charts/view_state.h"
#include "charts/window_layout.h"
#include "core/missing_value.h"
#include "core/progress_observer.h"
#include "core/prompt.h"
#include "core/undo.h"
#include "inversion/line_threads.h"
#include "inversion/view_inputs.h"
#include "sections/ui/model_section.h"
#include "sections/ui/pseudo_section.h"

namespace {

class SilentPrompt : public Prompt {
 public:
  std::vector<std::string> Messages;
  void ShowMessage(const std::string& text) override { Messages.push_back(text); }
  bool AskYesNo(const std::string&, bool) override { return true; }
};

// Pixel of point i of a series, from the axes the series is drawn against.
QPoint PixelOf(Chart& chart, const ChartSeries& s, int i) {
  return {chart.Axis(s.HorizAxis).CalcPosValue(s.XValue(i)),
          chart.Axis(s.VertAxis).CalcPosValue(s.YValue(i))};
}

bool ColourNear(const QImage& img, QPoint p, QColor colour, int r = 2) {
  for (int dx = -r; dx <= r; ++dx)
    for (int dy = -r; dy <= r; ++dy) {
      const QPoint q = p + QPoint(dx, dy);
      if (!img.rect().contains(q)) continue;
      const QColor c = img.pixelColor(q);
      if (std::abs(c.red() - colour.red()) < 60 && std::abs(c.green() - colour.green()) < 60 &&
          std::abs(c.blue() - colour.blue()) < 60)
        return true;
    }
  return false;
}

// The number of the stairs' flat steps drawn in the series' colour at their middles.
int StepsShown(TModelChart& chart, const QImage& img, const ChartSeries& s) {
  const QColor colour = ToQColor(s.SeriesColor);
  int shown = 0;
  for (int i = 0; i + 1 < s.Count(); ++i) {
    const QPoint a = PixelOf(chart, s, i), b = PixelOf(chart, s, i + 1);
    if (a.y() != b.y() || std::abs(a.x() - b.x()) < 6) continue;
    const QPoint mid((a.x() + b.x()) / 2, a.y());
    if (chart.PlotRect().contains(mid) && ColourNear(img, mid, colour)) ++shown;
  }
  return shown;
}

// The number of the series' points drawn in its own colour where the axes put them.
int PointsShown(TModelChart& chart, const QImage& img, const ChartSeries& s) {
  const QColor colour = ToQColor(s.SeriesColor);
  int shown = 0;
  for (int i = 0; i < s.Count(); ++i) {
    if (s.YValue(i) == MissingValue || s.YValue(i) <= 0) continue;
    const QPoint p = PixelOf(chart, s, i);
    if (chart.PlotRect().contains(p) && ColourNear(img, p, colour)) ++shown;
  }
  return shown;
}

class StationViewTest : public ExampleLineTest {
 protected:
  TMainForm& OpenExample() { return OpenExampleWith(prompt_); }
  static TModelChart& StationChart() {
    TModelChart* c = Project.ModelCharts[0];
    EXPECT_NE(c, nullptr);
    return *c;
  }
  static QImage Picture(TModelChart& c) { return c.ToImage(c.size()); }
  // The number of a labelled panel ("Misfit 37.2%" gives 37.2).
  static double PanelNumber(TMainForm& w, int panel) {
    const QRegularExpressionMatch m = QRegularExpression("-?[0-9.]+").match(w.StatusPanel(panel)->text());
    return m.hasMatch() ? m.captured(0).toDouble() : 0.0;
  }
  SilentPrompt prompt_;
};

TEST_F(StationViewTest, OpenInvertUndoInvertTheLineAndStepWithTheKeys) {
  ASSERT_TRUE(std::ifstream(kExampleLine).good()) << kExampleLine;
  TMainForm& w = OpenExample();
  ASSERT_FALSE(Project.Profile.Stations.empty());
  ASSERT_NE(Project.ModelCharts[0], nullptr);
  TModelChart& chart = StationChart();
  ASSERT_GT(chart.width(), 200);
  const QImage before = Picture(chart);

  // Observed and calculated curves and the model stairs where the axes put them.
  int observed = 0, calculated = 0;
  for (int axis = 0; axis < 2; ++axis) {
    for (ChartSeries* s : chart.ObservedSeries[axis]) observed += PointsShown(chart, before, *s);
    for (ChartSeries* s : chart.CalculatedSeries[axis]) calculated += PointsShown(chart, before, *s);
  }
  EXPECT_GT(observed, 5);
  EXPECT_GT(calculated, 5);
  ASSERT_NE(chart.ModelSeries[0], nullptr);
  EXPECT_GT(StepsShown(chart, before, *chart.ModelSeries[0]), 0);

  // Invert the current station through its toolbar action.
  const int station = Project.CurrentStation;
  ASSERT_GE(station, 0);
  const StationData start = Project.Profile.Stations[station];
  const double misfitBefore = PanelNumber(w, 3);
  ASSERT_FALSE(w.StatusPanel(3)->text().isEmpty());
  w.Action("abcToolbarButton4")->trigger();
  QApplication::processEvents();
  EXPECT_LT(Project.Profile.Stations[station].Misfit, start.Misfit);
  EXPECT_LT(PanelNumber(w, 3), misfitBefore);
  EXPECT_NE(Project.Profile.Stations[station].Params[0], start.Params[0]);
  const QImage after = Picture(chart);
  EXPECT_NE(after, before);
  EXPECT_GT(StepsShown(chart, after, *chart.ModelSeries[0]), 0);
  EXPECT_FALSE(InversionInProgress);
  EXPECT_TRUE(w.Action("Savefile1")->isEnabled());  // the run gave the commands back

  // Undo restores the model.
  w.Action("SpeedButton10")->trigger();
  EXPECT_EQ(Project.Profile.Stations[station].Params[0], start.Params[0]);
  EXPECT_EQ(Project.Profile.Stations[station].Thickness, start.Thickness);
  // Another mouse button on the same toolbar button redoes.
  QWidget* undoButton = w.ToolBar()->widgetForAction(w.Action("SpeedButton10"));
  ASSERT_NE(undoButton, nullptr);
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(3, 3), undoButton->mapToGlobal(QPointF(3, 3)),
                      Qt::RightButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(undoButton, &release);
  EXPECT_NE(Project.Profile.Stations[station].Params[0], start.Params[0]);
  w.Action("SpeedButton10")->trigger();
  EXPECT_EQ(Project.Profile.Stations[station].Params[0], start.Params[0]);

  // Invert the line from the current station to its end.
  MaxIterations = 1;
  std::vector<double> misfits;
  for (const StationData& s : Project.Profile.Stations) misfits.push_back(s.Misfit);
  w.Commands()->RunToEnd->trigger();
  w.Action("abcToolbarButton4")->trigger();
  int improved = 0;
  for (size_t i = station; i < Project.Profile.Stations.size(); ++i)
    improved += Project.Profile.Stations[i].Misfit < misfits[i];
  EXPECT_GE(improved, static_cast<int>(Project.Profile.Stations.size() - station) - 1);
  w.Commands()->RunCurrent->trigger();

  // The chart keys step through the stations.
  TThreeWindow* window = nullptr;
  for (QWidget* p = &chart; p && !window; p = p->parentWidget()) window = qobject_cast<TThreeWindow*>(p);
  ASSERT_NE(window, nullptr);
  const int at = Project.CurrentStation;
  ASSERT_GT(at, 0);  // the line run ends on the last station
  QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
  QApplication::sendEvent(window, &left);
  EXPECT_EQ(Project.CurrentStation, at - 1);
  EXPECT_EQ(chart.Station, at - 1);
  QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
  QApplication::sendEvent(window, &right);
  EXPECT_EQ(Project.CurrentStation, at);
  EXPECT_TRUE(prompt_.Messages.empty());
}

TEST_F(StationViewTest, WindowStylesAndTilingRebuildTheLayout) {
  TMainForm& w = OpenExample();
  ASSERT_FALSE(ChartWindows.empty());
  for (const char* style : {"QorvProfile1", "Qorvxx1", "QorvStandart1"}) {
    SCOPED_TRACE(style);
    w.Action(style)->trigger();
    EXPECT_NE(Project.ModelTable, nullptr);
    EXPECT_FALSE(w.MdiArea()->subWindowList().isEmpty());
  }
  EXPECT_EQ(ProgramStyle, 0);
  EXPECT_NE(Project.ModelCharts[0], nullptr);
  // "Default" rebuilds the active style.
  // Watched, not compared by address: a new chart may be allocated where the old one was.
  const QPointer<TModelChart> before = Project.ModelCharts[0];
  w.Action("Default1")->trigger();
  EXPECT_EQ(ProgramStyle, 0);
  EXPECT_NE(Project.ModelCharts[0], nullptr);
  EXPECT_TRUE(before.isNull());
  EXPECT_FALSE(IgnoreStoredSettings);
  // "Display VES plot" shows its tool window and the menu's check follows it.
  w.Action("DisplayVESplot1")->trigger();
  EXPECT_TRUE(w.VesPlotDock()->isVisible());
  w.UpdateMenu("VESdata1");
  EXPECT_TRUE(w.Action("DisplayVESplot1")->isChecked());
  w.Action("Standartstyle1")->trigger();
  w.Action("Extendedstyle1")->trigger();
  // Tiled frames do not overlap.
  const auto frames = w.MdiArea()->subWindowList();
  for (int i = 0; i < frames.size(); ++i)
    for (int j = i + 1; j < frames.size(); ++j)
      if (frames[i]->isVisible() && frames[j]->isVisible()) {
        EXPECT_FALSE(frames[i]->geometry().intersects(frames[j]->geometry())) << i << " " << j;
      }
}

TEST_F(StationViewTest, TheSetupWindowsButtonShowsTheOneAndAHalfDOptions) {
  TMainForm& w = StartWindow();
  Inversion15DWindowSize = 2;
  QString title;
  QTimer::singleShot(0, [&title] {
    if (QWidget* dialog = QApplication::activeModalWidget()) {
      title = dialog->windowTitle();
      dialog->close();
    }
  });
  w.SetupWindow()->SpeedButton2->click();
  EXPECT_EQ(title, "1.5D inversion options");
  EXPECT_EQ(Inversion15DWindowSize, 2);  // read back unchanged however it closed
}

TEST_F(StationViewTest, SettingsSubmenusShowTheCurrentChoices) {
  TMainForm& w = StartWindow();
  w.Action("L11")->trigger();
  EXPECT_EQ(SmoothnessNorm, 0);
  w.Action("N180points1")->trigger();
  EXPECT_EQ(FilterLength, 180);
  emit w.Menu("Smoothnessnorm1")->aboutToShow();
  emit w.Menu("Digitalfilter1")->aboutToShow();
  emit w.Menu("Deeplinearization1")->aboutToShow();
  EXPECT_TRUE(w.Action("L11")->isChecked());
  EXPECT_FALSE(w.Action("L01")->isChecked());
  EXPECT_TRUE(w.Action("N180points1")->isChecked());
  EXPECT_FALSE(w.Action("N1001")->isChecked());
  EXPECT_EQ(w.Action("Numbofiter1")->text(),
            QString("First %1 iterations").arg(LinearizationIterations));
}

// Every native filter of the Open dialog opens the example line: the field
// data under "Field data files", and a project saved from it under both
// filters that take project files.
TEST_F(StationViewTest, EveryNativeOpenFilterOpensTheExampleLine) {
  {
    TMainForm& w = OpenExample();
    (void)w;
    std::string message;
    ASSERT_TRUE(FileHandlers().SaveProject(dir_.File("saved.tdp"), true, &message)) << message;
    CloseWindow();
  }
  const std::size_t stations = 16;
  const struct {
    const char* File;
    int Filter;
  } cases[] = {{"line1.tdf", 1}, {"saved.tdp", 1}, {"saved.tdp", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.File) + " " + std::to_string(c.Filter));
    ResetAll();
    TMainForm& w = StartWindow();
    w.Timer1Timer();
    ASSERT_TRUE(w.OpenChosenFiles({QString::fromStdString(dir_.File(c.File))}, c.Filter));
    EXPECT_EQ(Project.Profile.AllStations.size(), stations);
    EXPECT_NE(Project.ModelCharts[0], nullptr);
    EXPECT_TRUE(prompt_.Messages.empty());
    CloseWindow();
  }
}

// "Invert visible data only" inverts the points the station chart shows: with
// every curve shown the inversion fits the data; a hidden curve's points
// weigh nothing. The split of the first layer takes the chart's depth axis.
TEST_F(StationViewTest, TheInversionAndTheSplitReadTheStationChart) {
  TMainForm& w = OpenExample();
  w.Action("Invertvisibledata1")->trigger();
  ASSERT_TRUE(MenuChecks.InvertVisibleData);
  const int station = Project.CurrentStation;
  ASSERT_GE(station, 0);
  const double misfit = Project.Profile.Stations[station].Misfit;
  w.Action("abcToolbarButton4")->trigger();
  EXPECT_LT(Project.Profile.Stations[station].Misfit, 0.8 * misfit);

  // Hide the first observed curve carrying points: its points are hidden, the rest shown.
  TModelChart& chart = StationChart();
  ChartSeries* hidden = nullptr;
  for (int i = 0; i < chart.SeriesCount() && !hidden; ++i)
    if (chart.Series(i)->FindValueList("ind1") >= 0 && chart.Series(i)->Count() > 0) hidden = chart.Series(i);
  ASSERT_NE(hidden, nullptr);
  hidden->SetActive(false);
  const int kind = static_cast<int>(hidden->ListValue(2, 0)), receiver = static_cast<int>(hidden->ListValue(3, 0));
  const int channel = static_cast<int>(hidden->ListValue(4, 0));
  Project.CurrentLayer = 0;
  // The depth axis as the user set it (a logarithmic axis keeps whole decades).
  chart.BottomAxis().SetMinMax(10.0, 1000.0);
  chart.BottomAxis().AdjustRange();
  const double shallowest = chart.BottomAxis().Minimum;
  ASSERT_EQ(shallowest, 10.0);
  const StationData before = Project.Profile.Stations[station];
  w.Action("abcToolbarButton11")->trigger();  // split the first layer
  const StationData& after = Project.Profile.Stations[station];
  ASSERT_EQ(after.Depth.size(), before.Depth.size() + 1);
  EXPECT_NEAR(after.Depth[1] - after.Depth[0], std::sqrt((before.Depth[1] - before.Depth[0]) * shallowest), 1e-9);
  EXPECT_EQ(WindowInputs.PointVisible[kind][receiver][channel], 0.0);
  int shown = 0;
  for (int k = 0; k < 2; ++k)
    for (const auto& row : WindowInputs.PointVisible[k])
      for (double v : row) shown += v == 1.0;
  EXPECT_GT(shown, 10);

  // The "MT plot" hides its apparent resistivities: their data weigh nothing.
  ASSERT_NE(MtPlotChart, nullptr);
  ASSERT_GE(MtPlotChart->SeriesCount(), 3);
  MtPlotChart->Series(0)->SetActive(false);
  w.Action("abcToolbarButton1")->trigger();  // copy the model: any model command reads the windows
  EXPECT_EQ(WindowInputs.MtSeriesVisible, (std::array<bool, 3>{false, true, true}));
  MtPlotChart->Series(0)->SetActive(true);
}

// The right button opens the range menus of "Run inversion" and "Paste
// model" (and only those: not the window's own menu), running nothing; the
// middle button pastes onto the current station and leaves the run alone.
TEST_F(StationViewTest, OtherMouseButtonsOnTheRunAndPasteButtons) {
  TMainForm& w = OpenExample();
  const int station = Project.CurrentStation;
  ASSERT_GE(station, 0);
  auto click = [&](const char* name, Qt::MouseButton button) {
    QWidget* b = w.ToolBar()->widgetForAction(w.Action(name));
    EXPECT_NE(b, nullptr);
    if (!b) return;
    EXPECT_TRUE(b->isEnabled());
    const QPointF at(5, 5), global = b->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, button, button, Qt::NoModifier);
    QApplication::sendEvent(b, &press);
    if (button == Qt::RightButton) {
      // Should the event reach the window, close the menu it opens.
      QTimer::singleShot(0, [] {
        if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
      });
      QContextMenuEvent context(QContextMenuEvent::Mouse, at.toPoint(), global.toPoint());
      EXPECT_TRUE(QApplication::sendEvent(b, &context));
    }
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, button, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(b, &release);
  };
  const struct {
    const char* Button;
    QMenu* Menu;
  } menus[] = {{"abcToolbarButton4", w.Commands()->RunRangeMenu}, {"abcToolbarButton2", w.Commands()->PasteRangeMenu}};
  for (const auto& m : menus) {
    SCOPED_TRACE(m.Button);
    const StationData before = Project.Profile.Stations[station];
    click(m.Button, Qt::RightButton);
    EXPECT_TRUE(m.Menu->isVisible());
    EXPECT_EQ(QApplication::activePopupWidget(), m.Menu);
    m.Menu->close();
    EXPECT_EQ(Project.Profile.Stations[station].Params[0], before.Params[0]);
    EXPECT_EQ(Project.Profile.Stations[station].Misfit, before.Misfit);
  }
  // Middle button: the run button does nothing, the paste button pastes.
  w.Action("abcToolbarButton1")->trigger();  // copy the model
  const StationData copied = Project.Profile.Stations[station];
  Project.Profile.Stations[station].Params[0][0] *= 3;
  const arofdoubleM changed = Project.Profile.Stations[station].Params[0];
  click("abcToolbarButton4", Qt::MiddleButton);
  EXPECT_EQ(Project.Profile.Stations[station].Params[0], changed);
  click("abcToolbarButton2", Qt::MiddleButton);
  EXPECT_EQ(Project.Profile.Stations[station].Params[0], copied.Params[0]);
}

// While an inversion runs every toolbar command but Stop is off (the run
// itself included); afterwards each one is as it was before the run.
TEST_F(StationViewTest, ToolbarCommandsAreOffWhileAnInversionRunsAndBackAfter) {
  TMainForm& w = OpenExample();
  std::map<QString, bool> idle, running;
  auto states = [&] {
    std::map<QString, bool> m;
    for (QAction* a : w.ToolBar()->actions())
      if (!a->isSeparator() && !a->objectName().isEmpty()) m[a->objectName()] = a->isEnabled();
    return m;
  };
  idle = states();
  ASSERT_TRUE(idle.count("abcToolbarButton16"));
  ASSERT_TRUE(idle.at("abcToolbarButton4"));
  // Stop is the one command on while a run goes on, and off otherwise.
  ASSERT_TRUE(idle.count("StopRun"));
  EXPECT_FALSE(idle.at("StopRun"));
  Engine().InvertOneStation = [&](po&, int) { running = states(); };
  w.Action("abcToolbarButton4")->trigger();
  ASSERT_EQ(running.size(), idle.size());
  for (const auto& [name, enabled] : running) EXPECT_EQ(enabled, name == "StopRun") << name.toStdString();
  EXPECT_EQ(states(), idle);
}

}  // namespace

// A line run on the window thread still hears Esc: the key, posted as a user
// would type it, arrives while the run lets window messages through, and the
// stations after the one being inverted keep their models. A mouse press on
// the station chart meanwhile is held back from the chart.
TEST_F(StationViewTest, EscStopsALineRunAndChartInputWaits) {
  TMainForm& w = OpenExample();
  ASSERT_GE(Project.Profile.Stations.size(), 4u);
  // On the window thread the stations run one after the other, so the key is
  // heard before the last one begins; with a worker per core the whole short
  // line can end between two looks at the window's messages.
  SetLineRunThreads(1);
  struct ThreadsBack {
    ~ThreadsBack() { SetLineRunThreads(0); }
  } threadsBack;
  Project.CurrentStation = 0;
  const StationData last = Project.Profile.Stations.back();
  int chartPresses = 0;
  struct PressCounter : QObject {
    int* count;
    explicit PressCounter(int* c) : count(c) {}
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::MouseButtonPress) ++*count;
      return false;
    }
  } counter(&chartPresses);
  StationChart().installEventFilter(&counter);
  bool posted = false;
  // The first status report of the run posts the key and the press.
  QTimer::singleShot(0, [&] {
    posted = true;
    QCoreApplication::postEvent(&StationChart(), new QMouseEvent(QEvent::MouseButtonPress, QPointF(50, 50),
                                                                 StationChart().mapToGlobal(QPointF(50, 50)),
                                                                 Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(&w, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
  });
  w.Commands()->RunToEnd->trigger();
  w.Action("abcToolbarButton4")->trigger();
  EXPECT_TRUE(posted);
  EXPECT_EQ(chartPresses, 0);
  EXPECT_EQ(Project.Profile.Stations.back().Params[0], last.Params[0]);
  EXPECT_FALSE(InversionInProgress);
  EXPECT_TRUE(w.Action("Savefile1")->isEnabled());
  StationChart().removeEventFilter(&counter);
}

// Esc typed to close a menu while a line run goes on closes the menu only:
// the run carries on to the last station.
TEST_F(StationViewTest, EscClosingAMenuDuringALineRunLetsTheRunGoOn) {
  TMainForm& w = OpenExample();
  MaxIterations = 1;
  Project.CurrentStation = 0;
  std::vector<double> misfits;
  for (const StationData& s : Project.Profile.Stations) misfits.push_back(s.Misfit);
  QMenu* menu = w.Menu("File1");
  ASSERT_NE(menu, nullptr);
  bool closedDuringRun = false;
  QTimer::singleShot(0, [&] {
    menu->popup(w.mapToGlobal(QPoint(10, 30)));
    QApplication::processEvents();
    if (!menu->isVisible()) return;
    QTest::keyClick(menu, Qt::Key_Escape);
    closedDuringRun = !menu->isVisible();
  });
  w.Commands()->RunToEnd->trigger();
  w.Action("abcToolbarButton4")->trigger();
  w.Commands()->RunCurrent->trigger();
  EXPECT_TRUE(closedDuringRun);
  EXPECT_FALSE(StopRequested.load());
  int improved = 0;
  for (size_t i = 0; i < Project.Profile.Stations.size(); ++i) improved += Project.Profile.Stations[i].Misfit < misfits[i];
  EXPECT_GE(improved, static_cast<int>(Project.Profile.Stations.size()) - 1);
}

// A line run tells in the status bar how far it got ("Station k of n", with
// the iteration of that station when it runs on the window thread), counting
// up and never past the last station, on one thread and on several; when it
// ends the status bar says how it went.
TEST_F(StationViewTest, LineRunShowsTheStationCountInTheStatusBar) {
  TMainForm& w = OpenExample();
  MaxIterations = 2;
  const int count = static_cast<int>(Project.Profile.Stations.size()) - 2;
  // Reads the status bar right after each progress report of the run.
  class Watch : public ProgressObserver {
   public:
    Watch(TMainForm& w, int count) : w_(w), outer_(CurrentProgress()), count_(count) { InstallProgress(this); }
    ~Watch() override { InstallProgress(&outer_); }
    void Progress(int Panel, const std::string& Text) override {
      outer_.Progress(Panel, Text);
      if (Panel != 5) return;
      const QRegularExpressionMatch m =
          QRegularExpression(QString("^Station (\\d+) of %1(, iteration \\d+: .*%)?$").arg(count_))
              .match(w_.StatusPanel(5)->text());
      if (m.hasMatch() && (Seen.empty() || Seen.back() != m.captured(1).toInt())) Seen.push_back(m.captured(1).toInt());
      if (!m.captured(2).isEmpty()) ++IterationTexts;
    }
    bool StopPolled() override { return outer_.StopPolled(); }
    std::vector<int> Seen;
    int IterationTexts = 0;

   private:
    TMainForm& w_;
    ProgressObserver& outer_;
    int count_;
  };
  for (int threads : {1, 4}) {
    SCOPED_TRACE(threads);
    SetLineRunThreads(threads);
    Project.CurrentStation = 2;
    std::vector<int> seen;
    int iterationTexts = 0;
    std::string status;
    {
      Watch watch(w, count);
      w.Commands()->RunToEnd->trigger();
      w.Action("abcToolbarButton4")->trigger();
      status = w.StatusPanel(5)->text().toStdString();
      w.Commands()->RunCurrent->trigger();
      seen = watch.Seen;
      iterationTexts = watch.IterationTexts;
    }
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_GE(seen.front(), 1);
    EXPECT_LE(seen.back(), count);
    if (threads == 1) {
      // One after the other on the window thread: every station, in order,
      // with its iterations.
      std::vector<int> all(count);
      std::iota(all.begin(), all.end(), 1);
      EXPECT_EQ(seen, all);
      EXPECT_GT(iterationTexts, 0);
    }
    EXPECT_EQ(status.rfind("Line run done: " + std::to_string(count) + " of " + std::to_string(count) +
                               " stations, median misfit ",
                           0),
              0u)
        << status;
    EXPECT_EQ(Project.CurrentStation, count + 1);
  }
  SetLineRunThreads(0);
  EXPECT_EQ(LineRunStatusText(3, 16, "Iteration 2: 4.50 %"), "Station 3 of 16, iteration 2: 4.50 %");
}

// Stop, on the toolbar beside the run button, ends a line run: enabled only
// while a run goes on, it keeps what was inverted and the status bar says so.
TEST_F(StationViewTest, StopOnTheToolbarEndsALineRunAndSaysSo) {
  TMainForm& w = OpenExample();
  MaxIterations = 3;
  QAction* stop = w.Commands()->Stop;
  bool onToolbar = false;
  for (QToolBar* t : w.findChildren<QToolBar*>()) onToolbar = onToolbar || t->actions().contains(stop);
  EXPECT_TRUE(onToolbar);
  EXPECT_FALSE(stop->isEnabled());
  for (int threads : {1, 4}) {
    SCOPED_TRACE(threads);
    SetLineRunThreads(threads);
    Project.CurrentStation = 0;
    const int count = static_cast<int>(Project.Profile.Stations.size());
    const po before = Project;
    // Stop is pressed as the first station is installed. Pressing it on the
    // status count instead raced: on a busy machine every station may finish
    // before the window thread first shows a count. The window's own views
    // still do their work behind this one.
    class PressStop : public ViewServices {
     public:
      explicit PressStop(QAction* stop) : stop_(stop), outer_(CurrentViews()) { InstallViews(this); }
      ~PressStop() override { InstallViews(&outer_); }
      void RecalcStation(po& P, int Station, bool Redraw, bool StairsFlag, bool Recompute,
                         bool RescaleAxes) override {
        outer_.RecalcStation(P, Station, Redraw, StairsFlag, Recompute, RescaleAxes);
        if (!pressed && stop_->isEnabled()) {
          EnabledWhileRunning = true;
          stop_->trigger();
          pressed = true;
        }
      }
      void ShowStation(po& P, int Station, bool Force) override { outer_.ShowStation(P, Station, Force); }
      void RefreshSections(po& P) override { outer_.RefreshSections(P); }
      void RefreshCurves(po& P) override { outer_.RefreshCurves(P); }
      void RedrawCalculatedCurves(po& P, int Station) override { outer_.RedrawCalculatedCurves(P, Station); }
      void RedrawAllDataWindows(po& P, int Kind, bool Flag) override { outer_.RedrawAllDataWindows(P, Kind, Flag); }
      void BuildWindowLayout(po& P, int Style) override { outer_.BuildWindowLayout(P, Style); }
      void SetupViewsForLine(po& P) override { outer_.SetupViewsForLine(P); }
      void SetChartStation(po& P, int Slot, int Station) override { outer_.SetChartStation(P, Slot, Station); }
      void CaptureViewSettings(po& P) override { outer_.CaptureViewSettings(P); }
      void SaveLineViewState(po& P, int LineIndex) override { outer_.SaveLineViewState(P, LineIndex); }
      void GrowLineViewStates(po& P) override { outer_.GrowLineViewStates(P); }
      bool pressed = false;
      bool EnabledWhileRunning = false;

     private:
      QAction* stop_;
      ViewServices& outer_;
    };
    bool enabled = false;
    std::string status;
    {
      PressStop press(stop);
      w.Commands()->RunToEnd->trigger();
      w.Action("abcToolbarButton4")->trigger();
      status = w.StatusPanel(5)->text().toStdString();
      w.Commands()->RunCurrent->trigger();
      enabled = press.EnabledWhileRunning;
    }
    EXPECT_TRUE(enabled);
    EXPECT_FALSE(stop->isEnabled());
    const LineRunReport& r = LastLineRun();
    EXPECT_TRUE(r.Stopped);
    EXPECT_GE(r.Done, 1);
    EXPECT_LT(r.Done, count);
    EXPECT_EQ(status.rfind("Line run stopped: " + std::to_string(r.Done) + " of " + std::to_string(count) + " stations",
                           0),
              0u)
        << status;
    // The stations after the stop are as they were.
    for (int i = r.Done; i < count; ++i)
      EXPECT_EQ(Project.Profile.Stations[i].Params[0], before.Profile.Stations[i].Params[0]) << i;
    Project = before;
  }
  SetLineRunThreads(0);
}

// "Pseudo 2D" runs like "Run inversion": the commands are off while it runs
// and come back afterwards.
TEST_F(StationViewTest, PseudoTwoDRunsWithTheCommandsOff) {
  TMainForm& w = OpenExample();
  bool offDuringRun = false, inProgress = false;
  Engine().InvertPseudo2D = [&](po&) {
    offDuringRun = !w.Action("Savefile1")->isEnabled() && !w.Commands()->RunInversion->isEnabled();
    inProgress = InversionInProgress;
  };
  // "Pseudo 2D" in the run menu chooses what the run button runs, like "To end".
  w.Commands()->Pseudo2D->trigger();
  EXPECT_FALSE(inProgress);
  EXPECT_NE(w.Commands()->RunInversion->toolTip().indexOf("Pseudo 2D"), -1);
  w.Action("abcToolbarButton4")->trigger();
  w.Commands()->RunCurrent->trigger();
  EXPECT_TRUE(offDuringRun);
  EXPECT_TRUE(inProgress);
  EXPECT_FALSE(InversionInProgress);
  EXPECT_TRUE(w.Action("Savefile1")->isEnabled());
}

TEST_F(StationViewTest, TheInvertedLineShowsInTheModelSection) {
  ASSERT_TRUE(std::ifstream(kExampleLine).good()) << kExampleLine;
  TMainForm& w = OpenExample();
  TModelSection* section = Project.ModelSection;
  ASSERT_NE(section, nullptr);
  ASSERT_TRUE(section->Ready);
  const int n = static_cast<int>(Project.Profile.Stations.size());
  ASSERT_GE(n, 4);
  // Invert the whole line from the toolbar.
  MaxIterations = 1;
  w.Commands()->RunToEnd->trigger();
  w.Action("abcToolbarButton4")->trigger();
  QApplication::processEvents();
  w.Commands()->RunCurrent->trigger();

  // Every station's first two layers in their colours where the axes put them.
  const QImage img = section->ToImage(section->size());
  for (int i = 0; i < n; ++i) {
    const StationData& st = Project.Profile.Stations[i];
    // In the wider part of the column beside the station, clear of its mark and label.
    const Complex c = section->ColumnExtents[i];
    const double x = st.Position - c.Re > c.Im - st.Position ? (c.Re + st.Position) / 2.0 : (c.Im + st.Position) / 2.0;
    for (int k = 0; k < 2; ++k) {
      const QPoint p(section->BottomAxis().CalcPosValue(x),
                     section->LeftAxis().CalcPosValue((st.Depth[k] + st.Depth[k + 1]) / 2.0));
      if (std::abs(section->LeftAxis().CalcPosValue(st.Depth[k]) - section->LeftAxis().CalcPosValue(st.Depth[k + 1])) < 4)
        continue;  // too thin to probe clear of the borders
      EXPECT_EQ(img.pixelColor(p), ToQColor(section->ValueToColor(st.Params[0][k]))) << "station " << i << " layer " << k;
    }
  }
  // The current station's mark is red; a click in another column picks that station.
  const int current = Project.CurrentStation;
  ASSERT_GE(current, 0);
  EXPECT_EQ(section->StationMarks->ValueColor(current), ChartRgb(255, 0, 0));
  const int target = current == 1 ? 2 : 1;
  const StationData& t = Project.Profile.Stations[target];
  const QPoint click(section->BottomAxis().CalcPosValue(t.Position),
                     section->LeftAxis().CalcPosValue((t.Depth[0] + t.Depth[1]) / 2.0));
  section->MousePress(click, Qt::LeftButton, Qt::NoModifier);
  section->MouseRelease(click, Qt::LeftButton, Qt::NoModifier);
  EXPECT_EQ(Project.CurrentStation, target);
  EXPECT_EQ(section->StationMarks->ValueColor(target), ChartRgb(255, 0, 0));
  EXPECT_TRUE(prompt_.Messages.empty());
}

namespace {

struct SectionLook {
  bool log = false;
  arofdoubleM levels;
  std::string Text() const {
    std::string t = log ? "log" : "linear";
    for (double l : levels) t += " " + std::to_string(l);
    return t;
  }
};

std::vector<SectionLook> SectionLooks() {
  std::vector<SectionLook> looks;
  for (TPseudoSection* s : Project.PseudoSections)
    if (s) looks.push_back({s->LogScale, s->Levels});
  // The model section's levels follow the pseudo-section's when joined: its
  // scale is what is compared.
  if (Project.ModelSection) looks.push_back({Project.ModelSection->LogScale, {}});
  return looks;
}

}  // namespace

// A reopened project shows its sections as they were saved: logarithmic
// levels between the colour limits the user set stay logarithmic (the
// settings file, which says nothing of the scale, does not decide).
TEST_F(StationViewTest, AReopenedProjectShowsItsSavedSectionLevels) {
  std::vector<SectionLook> saved;
  {
    TMainForm& w = OpenExample();
    for (TPseudoSection* s : Project.PseudoSections)
      if (s) {
        ASSERT_TRUE(s->LogScale);
        s->UserMin = 15;
        s->UserMax = 300;
        s->UseUserLimits = true;
      }
    for (TPseudoSection* s : Project.PseudoSections)
      if (s) FillPseudoSection(Project, s->DataIndex, -1, 0);
    CurrentViews().RefreshSections(Project);
    saved = SectionLooks();
    ASSERT_FALSE(saved.empty());
    for (const SectionLook& l : saved) ASSERT_TRUE(l.log);
    // Saved as File > Save does: the views are taken from the windows, then
    // the chosen file is written.
    CurrentViews().CaptureViewSettings(Project);
    const auto offered = w.OfferedSaveFormats();
    int filter = 0;
    for (size_t i = 0; i < offered.size() && filter == 0; ++i)
      if (AllSaveFormats()[offered[i]].Target == SaveTarget::ProjectWithData) filter = static_cast<int>(i) + 1;
    ASSERT_TRUE(w.SaveChosen(QString::fromStdString(dir_.File("saved.tdp")), filter));
    CloseWindow();
  }
  ResetAll();
  TMainForm& w = StartWindow();
  InstallPrompt(&prompt_);
  w.resize(1400, 900);
  w.show();
  w.Timer1Timer();
  ASSERT_TRUE(w.OpenChosenFiles({QString::fromStdString(dir_.File("saved.tdp"))}, 2));
  QApplication::processEvents();
  const std::vector<SectionLook> reopened = SectionLooks();
  ASSERT_EQ(reopened.size(), saved.size());
  for (size_t i = 0; i < saved.size(); ++i) EXPECT_EQ(reopened[i].Text(), saved[i].Text()) << "section " << i;
  CloseWindow();
}

// "Smooth current model" changes every station of the line; Ctrl+Z takes all
// of it back in one step and Ctrl+Y brings it again.
TEST_F(StationViewTest, ALineCommandIsOneUndoStepOnTheKeys) {
  TMainForm& w = OpenExample();
  QApplication::setActiveWindow(&w);
  auto models = [] {
    std::vector<arofdoubleM> m;
    for (const StationData& s : Project.Profile.Stations) m.push_back(s.Params[0]);
    return m;
  };
  // The start models are alike: one station gets another model first.
  for (double& v : Project.Profile.Stations[3].Params[0]) v *= 10;
  UndoPush(Project);
  const auto before = models();
  w.Action("Smoothmodel1")->trigger();
  const auto smoothed = models();
  int changed = 0;
  for (size_t i = 0; i < before.size(); ++i) changed += smoothed[i] != before[i];
  ASSERT_GT(changed, 1);
  QTest::keyClick(&w, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(models(), before);
  QTest::keyClick(&w, Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(models(), smoothed);
  QTest::keyClick(&w, Qt::Key_Z, Qt::ControlModifier);
  QTest::keyClick(&w, Qt::Key_Z, Qt::ShiftModifier | Qt::ControlModifier);
  EXPECT_EQ(models(), smoothed);
}

// Split keeps the selection on the split layer, so that a Merge right after
// it works on that layer and not on the top one.
TEST_F(StationViewTest, SplitKeepsTheSelectionOnTheSplitLayer) {
  TMainForm& w = OpenExample();
  ASSERT_NE(Project.ModelTable, nullptr);
  TDataTable& table = *Project.ModelTable;
  StationData& s = Project.Profile.Stations[Project.CurrentStation];
  const size_t layers = s.Params[0].size();
  ASSERT_GE(layers, 4u);
  const arofdoubleM top = {s.Params[0][0], s.Params[0][1]};
  table.setCurrentCell(3, 1);  // layer 3 (index 2)
  ASSERT_EQ(Project.CurrentLayer, 2);
  w.Action("abcToolbarButton11")->trigger();  // Split layer
  EXPECT_EQ(s.Params[0].size(), layers + 1);
  EXPECT_EQ(table.currentRow(), 3);
  EXPECT_EQ(Project.CurrentLayer, 2);
  w.Action("abcToolbarButton5")->trigger();  // Merge layers
  EXPECT_EQ(s.Params[0].size(), layers);
  EXPECT_EQ((arofdoubleM{s.Params[0][0], s.Params[0][1]}), top);
}

namespace {
// The number in "..., 9 layers" of the status bar's station text.
int StatusLayerCount(TMainForm& w) {
  const QRegularExpressionMatch m = QRegularExpression("(\\d+) layers").match(w.StatusPanel(5)->text());
  return m.hasMatch() ? m.captured(1).toInt() : -1;
}
}  // namespace

// The layer count in the status bar follows every change of the layers: the
// edit itself, its undo and its redo.
TEST_F(StationViewTest, TheStatusBarLayerCountFollowsEditsUndoAndRedo) {
  TMainForm& w = OpenExample();
  ASSERT_NE(Project.ModelTable, nullptr);
  const struct {
    const char* name;
    const char* action;
    int change;
  } cases[] = {{"split", "abcToolbarButton11", +1}, {"merge", "abcToolbarButton5", -1}, {"delete", "abcToolbarButton3", -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StationData& s = Project.Profile.Stations[Project.CurrentStation];
    const int layers = static_cast<int>(s.Params[0].size());
    Project.ModelTable->setCurrentCell(3, 1);  // the third layer
    ASSERT_EQ(Project.CurrentLayer, 2);
    w.Action(c.action)->trigger();
    ASSERT_EQ(static_cast<int>(s.Params[0].size()), layers + c.change);
    EXPECT_EQ(StatusLayerCount(w), layers + c.change);
    w.Commands()->Undo->trigger();
    ASSERT_EQ(static_cast<int>(s.Params[0].size()), layers);
    EXPECT_EQ(StatusLayerCount(w), layers);
    w.Commands()->Redo->trigger();
    ASSERT_EQ(static_cast<int>(s.Params[0].size()), layers + c.change);
    EXPECT_EQ(StatusLayerCount(w), layers + c.change);
  }
}

// Focus that comes back to the station chart after a dialog does not arm the
// letter keys: typed text meant for the closed dialog leaves the model as it
// is and the status bar says why. A click on the chart arms them again, and
// a key that changes the model says what it did.
TEST_F(StationViewTest, ModelKeysWaitForAClickOnTheChartAfterADialog) {
  TMainForm& w = OpenExample();
  QApplication::setActiveWindow(&w);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  TModelChart& chart = StationChart();
  const QPoint corner(4, 4);  // clear of the curves, the stairs and the cursor
  QTest::mouseClick(&chart, Qt::LeftButton, Qt::NoModifier, corner);
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == &chart; }, 1000));
  const int station = Project.CurrentStation;
  const StationData before = Project.Profile.Stations[station];
  const size_t layers = before.Params[0].size();
  // File > Save data, closed with Esc.
  bool closed = false;
  QTimer::singleShot(200, [&closed] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      QTest::keyClick(modal, Qt::Key_Escape);
      closed = true;
    }
  });
  w.Action("Savefile1")->trigger();
  ASSERT_TRUE(closed);
  // The window manager gives the frame back its activation, and with it the
  // chart its focus.
  QApplication::setActiveWindow(&w);
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == &chart; }, 1000))
      << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "no focus");
  QTest::keyClicks(QApplication::focusWidget(), "tmp/xmd");
  EXPECT_EQ(Project.Profile.Stations[station].Params[0], before.Params[0]);
  EXPECT_EQ(Project.Profile.Stations[station].Thickness, before.Thickness);
  EXPECT_TRUE(w.StatusPanel(5)->text().contains("click the station chart")) << w.StatusPanel(5)->text().toStdString();
  // Clicked again, S splits the current layer and says so.
  QTest::mouseClick(&chart, Qt::LeftButton, Qt::NoModifier, corner);
  Project.CurrentLayer = 1;
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_S);
  EXPECT_EQ(Project.Profile.Stations[station].Params[0].size(), layers + 1);
  const QString said = w.StatusPanel(5)->text();
  EXPECT_TRUE(said.contains("layer split")) << said.toStdString();
  EXPECT_TRUE(said.contains(QString("%1 to %2 layers").arg(layers).arg(layers + 1))) << said.toStdString();
}

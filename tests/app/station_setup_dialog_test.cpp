// The station parameters dialog, the pulse-shape dialog and the VES and MT
// data commands in the real main window over the example line.
#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QImage>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QWindow>
#include <cstdlib>
#include <fstream>
#include <functional>

#include "app/pulse_shape_dialog.h"
#include "app/qt_prompt.h"
#include "app/station_params_dialog.h"
#include "app/stations_positions_window.h"
#include "app/table_cells.h"
#include "app_fixture.h"
#include "charts/model_chart.h"
#include "charts/model_commands.h"
#include "charts/view_state.h"
#include "charts/ves_mt_plots.h"
#include "chartkit/chart_series.h"
#include "core/missing_value.h"
#include "core/prompt.h"

namespace {

// Drives the real main window over the example line and checks that what is entered in its dialogs
// reaches the project data, the charts and the status bar. A scripted prompt replaces the message
// and input boxes: a test queues answers, then reads back what was shown or offered. A modal
// dialog blocks the call that opens it, so a test first queues its checks on a zero timer and then
// triggers the command; the checks run in the dialog's event loop and close it, which lets the
// test go on. The tests work on the global project, so state from before a command is kept as a
// copy.
class StationSetupDialogAnsweringPrompt : public Prompt {
 public:
  std::vector<std::string> Messages;
  // Scripted answers, taken from the front, one per input box. A test queues them before the tool
  // that asks.
  std::vector<std::string> Inputs;
  std::vector<std::string> Offered;  // the default text of every input box
  bool AcceptOffered = false;        // an input box without a scripted answer takes its default
  void ShowMessage(const std::string& text) override { Messages.push_back(text); }
  // Answers yes to every question, so a command that asks for confirmation goes on without a
  // script.
  bool AskYesNo(const std::string&, bool) override { return true; }
  std::optional<std::string> InputText(const std::string&, const std::string&, const std::string& offered) override {
    // Recorded before an answer is chosen, so the proposed default can be checked whichever way
    // the box is answered.
    Offered.push_back(offered);
    // A scripted answer wins: the default is taken only when the queue is empty.
    if (Inputs.empty() && AcceptOffered) return offered;
    // No value at all, which is not the same as an empty text.
    if (Inputs.empty()) return std::nullopt;
    std::string t = Inputs.front();
    Inputs.erase(Inputs.begin());
    return t;
  }
};

// Runs `body` once the next modal dialog's event loop runs.
void WhenModal(std::function<void()> body) { QTimer::singleShot(0, std::move(body)); }

class StationSetupDialogTest : public ExampleLineTest {
 protected:
  TMainForm& OpenExample() { return OpenExampleWith(prompt_); }
  // Looks the station up anew on each call, so it follows a change of the current station. There
  // is no range check: CurrentStation must be a valid index.
  static StationData& Current() { return Project.Profile.Stations[Project.CurrentStation]; }
  // GoogleTest builds a new fixture object for each test, so the queue and the recorded messages
  // start empty.
  StationSetupDialogAnsweringPrompt prompt_;
};

TEST_F(StationSetupDialogTest, ALargerLoopChangesTheCalculatedCurveAndTheMisfit) {
  ASSERT_TRUE(std::ifstream(ExamplePath()).good()) << ExamplePath();
  TMainForm& w = OpenExample();
  ASSERT_GE(Project.CurrentStation, 0);
  // A copy, because applying the dialog changes the station in place and a reference would change
  // with it.
  const StationData before = Current();
  const QString misfitText = w.StatusPanel(3)->text();
  ASSERT_FALSE(misfitText.isEmpty());
  ASSERT_NE(Project.ModelCharts[0], nullptr);
  const QImage chartBefore = Project.ModelCharts[0]->ToImage(Project.ModelCharts[0]->size());
  // A failed ASSERT in the lambda leaves only the lambda. This flag, set on its last line, tells
  // the test that all the steps were reached.
  bool ran = false;
  WhenModal([&] {
    Tlpfrm& d = *w.StationDialog();
    ASSERT_TRUE(d.isVisible());
    EXPECT_EQ(d.Edit10->text().toStdString(), before.Title);
    d.Pages->setCurrentIndex(1);
    EXPECT_EQ(d.ComboBox1->currentText(), "Loop");
    EXPECT_EQ(d.AdvStringGrid3->rowCount(), 32);
    // The example's loop is 100 m square: four corners, without the closing one.
    EXPECT_EQ(CellText(d.AdvStringGrid3, 0, 0), "A");
    // A 100 m side centred on the origin puts the corners at -50 and 50.
    EXPECT_EQ(CellText(d.AdvStringGrid3, 0, 1), "-50");
    EXPECT_EQ(CellText(d.AdvStringGrid3, 3, 2), "50");
    EXPECT_EQ(CellText(d.AdvStringGrid3, 4, 1), "");
    // The single answer is used up by SquareLoopTool; GetSizeTool reports its result as a message
    // instead of asking.
    prompt_.Inputs = {"200"};
    d.SquareLoopTool(d.AdvStringGrid3);
    // Half of the new 200 m side.
    EXPECT_EQ(CellText(d.AdvStringGrid3, 2, 1), "100");
    d.GetSizeTool(d.AdvStringGrid3);
    ASSERT_FALSE(prompt_.Messages.empty());
    // The loop's area: 200 * 200 = 40000.
    EXPECT_EQ(prompt_.Messages.back(), "40000");
    // Applies the values but leaves the dialog open, so the station can be checked while the
    // dialog still runs.
    d.Button1->click();
    // Applied: the station has the new loop and its curve was computed again.
    EXPECT_EQ(Current().Setup.TxGeometry.size(), 5u);
    // The stored loop has five points because it includes the closing corner that the table leaves
    // out. Index 1 is the second corner, at 200 / 2 = 100.
    EXPECT_DOUBLE_EQ(Current().Setup.TxGeometry[1].Re, 100);
    EXPECT_TRUE(Current().ResponseValid);
    EXPECT_NE(Current().Calc[1], before.Calc[1]);
    EXPECT_NE(w.StatusPanel(3)->text(), misfitText);
    // Runs only when the variable is set, and comes after the checks on the pages because it
    // switches between them.
    if (const char* docs = std::getenv("QORV_SCREENSHOT_DIR")) {
      // Pictures for the documentation: the pages after the new loop was applied.
      d.grab().save(QString(docs) + "/station-parameters-transmitter.png");
      d.Pages->setCurrentIndex(0);
      d.grab().save(QString(docs) + "/station-parameters-survey.png");
      d.Pages->setCurrentIndex(3);
      d.grab().save(QString(docs) + "/station-parameters-time-mode.png");
    }
    // Closes the dialog and so ends its event loop; only then does the trigger below return.
    d.Button3->click();
    ran = true;
  });
  w.Action("abcToolbarButton16")->trigger();
  ASSERT_TRUE(ran);
  EXPECT_FALSE(w.StationDialog()->isVisible());
  EXPECT_NE(Current().Misfit, before.Misfit);
  EXPECT_NE(w.StatusPanel(3)->text(), misfitText);
  // Lets the pending events be handled before the chart is pictured again.
  QApplication::processEvents();
  EXPECT_NE(Project.ModelCharts[0]->ToImage(Project.ModelCharts[0]->size()), chartBefore);
  // The station itself stays where it was: only the loop changed.
  EXPECT_EQ(Current().X, before.X);
  EXPECT_EQ(Current().Title, before.Title);
}

// "Create square loop " from the transmitter table's popup, opened and
// chosen with the mouse: the box proposes the loop's own side, so that OK
// keeps the 100 m loop as it is instead of shrinking it.
TEST_F(StationSetupDialogTest, SquareLoopProposesTheLoopsOwnSide) {
  TMainForm& w = OpenExample();
  bool ran = false;
  WhenModal([&] {
    Tlpfrm& d = *w.StationDialog();
    d.Pages->setCurrentIndex(1);
    // Lets the page change take effect before a cell's position is read from the table.
    QApplication::processEvents();
    ASSERT_EQ(CellText(d.AdvStringGrid3, 0, 1), "-50");
    QWidget* cells = d.AdvStringGrid3->viewport();
    // The rectangle is in viewport coordinates, while the click goes to the window, hence the
    // detour through global coordinates below.
    const QPoint at = d.AdvStringGrid3->visualRect(d.AdvStringGrid3->model()->index(1, 1)).center();
    QWindow* window = d.windowHandle();
    ASSERT_NE(window, nullptr);
    const QPoint local = window->mapFromGlobal(cells->mapToGlobal(at));
    // Sent to the window and not to the table, so that Qt delivers it like a user's click, with
    // the context menu event that follows a right click.
    QTest::mouseClick(window, Qt::RightButton, Qt::NoModifier, local);
    QApplication::processEvents();
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    // Stays null unless an entry's text matches exactly, trailing space included.
    QAction* square = nullptr;
    for (QAction* a : menu->actions())
      if (a->text() == "Create square loop ") square = a;
    ASSERT_NE(square, nullptr);
    // Set with no scripted answer waiting, so the box returns the side it proposes.
    prompt_.AcceptOffered = true;
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(square).center());
    QApplication::processEvents();
    ASSERT_EQ(prompt_.Offered.size(), 1u);
    EXPECT_EQ(prompt_.Offered[0], "100");
    // A side of 100 gives -50 and 50 again. Had the box offered the half side, 50, this corner
    // would have moved to -25.
    EXPECT_EQ(CellText(d.AdvStringGrid3, 0, 1), "-50");
    EXPECT_EQ(CellText(d.AdvStringGrid3, 2, 2), "50");
    d.reject();
    ran = true;
  });
  w.Action("Loopsconfiguration1")->trigger();
  EXPECT_TRUE(ran);
}

// A receiver whose response the program cannot compute (one down a
// borehole) leaves a calculated curve of zero: "Run inversion", clicked,
// says why and leaves the model as it was instead of fitting to nothing.
TEST_F(StationSetupDialogTest, AStationWithoutAComputableResponseIsNotInverted) {
  TMainForm& w = OpenExample();
  ASSERT_TRUE(Current().ResponseValid);
  // Imitates the zero curve by hand. Missing values are left alone, since they mark gaps and not
  // computed results.
  for (auto& row : Current().Calc[1])
    for (double& c : row)
      if (c != MissingValue) c = 0;
  // Keeps only the layer model part of the station, which is what the refused run must not touch.
  const LayerModel before = Current();
  w.Commands()->RunCurrent->setChecked(true);
  // Drops earlier messages, so that the count of one below belongs to this click alone.
  prompt_.Messages.clear();
  QWidget* run = w.ToolBar()->widgetForAction(w.Action("abcToolbarButton4"));
  ASSERT_NE(run, nullptr);
  QTest::mouseClick(run, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  QApplication::processEvents();
  ASSERT_EQ(prompt_.Messages.size(), 1u);
  EXPECT_NE(prompt_.Messages[0].find("Station " + Current().Title), std::string::npos) << prompt_.Messages[0];
  EXPECT_NE(prompt_.Messages[0].find("does not run"), std::string::npos) << prompt_.Messages[0];
  EXPECT_EQ(Current().Params, before.Params);
  EXPECT_EQ(Current().Thickness, before.Thickness);
}

TEST_F(StationSetupDialogTest, ClosingWithoutCloseChangesNothing) {
  TMainForm& w = OpenExample();
  const StationData before = Current();
  // Edits two pages, the loop and the time settings, then rejects. Neither the station's geometry
  // and pulse nor its calculated curve may change.
  WhenModal([&] {
    Tlpfrm& d = *w.StationDialog();
    d.Pages->setCurrentIndex(1);
    prompt_.Inputs = {"300"};
    d.SquareLoopTool(d.AdvStringGrid3);
    d.Pages->setCurrentIndex(3);
    d.Edit1->setText("5000");
    d.reject();
  });
  w.Action("Loopsconfiguration1")->trigger();
  EXPECT_EQ(Current().Setup.TxGeometry, before.Setup.TxGeometry);
  EXPECT_EQ(Current().Setup.Receivers[0].Sweeps[0].Pulse, before.Setup.Receivers[0].Sweeps[0].Pulse);
  EXPECT_EQ(Current().Calc, before.Calc);
}

TEST_F(StationSetupDialogTest, TimeModePageShowsTheWaveformAndGates) {
  TMainForm& w = OpenExample();
  WhenModal([&] {
    Tlpfrm& d = *w.StationDialog();
    d.Pages->setCurrentIndex(3);
    EXPECT_EQ(d.ComboBox5->currentText(), "Finite pulse");
    EXPECT_EQ(d.Edit1->text(), "20000");
    // One row per gate, the same 19 that the second chart series draws below.
    EXPECT_EQ(d.AdvStringGrid2->rowCount(), 19);
    ASSERT_GE(d.Chart3->SeriesCount(), 2);
    EXPECT_EQ(d.Chart3->Series(0)->Count(), 4);  // one pulse
    EXPECT_EQ(d.Chart3->Series(1)->Count(), 19);
    // A pause that is no number leaves the preview empty.
    d.Edit2->setText("x");
    // Called directly, so the check does not depend on the edit's own signals.
    d.DrawWaveform();
    EXPECT_EQ(d.Chart3->Series(0)->Count(), 0);
    d.reject();
  });
  w.StationSettings();
}

TEST_F(StationSetupDialogTest, AClickOnThePlanLoadsThatStation) {
  TMainForm& w = OpenExample();
  ASSERT_GE(Project.Profile.Stations.size(), 3u);
  const StationData third = Project.Profile.Stations[2];
  WhenModal([&] {
    Tlpfrm& d = *w.StationDialog();
    // Every station of the project is on the plan, the current one in red.
    ASSERT_EQ(d.Chart2->Series(0)->Count(), static_cast<int>(Project.Profile.AllStations.size()));
    ASSERT_GE(d.PlanIndex, 0);
    EXPECT_EQ(d.Chart2->Series(0)->DrawColor(d.PlanIndex), ChartRgb(255, 0, 0));
    int index = -1;
    // The plan draws all stations of the project while CurrentStation indexes the current profile,
    // so the point is found by its coordinates.
    for (int i = 0; i < d.Chart2->Series(0)->Count(); ++i)
      if (d.Chart2->Series(0)->XValue(i) == third.X && d.Chart2->Series(0)->YValue(i) == third.Y) index = i;
    ASSERT_GE(index, 0);
    // Takes a point index of the plan; the station index that results is 2, the third station.
    d.PlanClick(index);
    EXPECT_EQ(Project.CurrentStation, 2);
    EXPECT_EQ(d.Edit10->text().toStdString(), third.Title);
    EXPECT_EQ(d.WorkStation.X, third.X);
    EXPECT_EQ(d.Chart2->Series(0)->DrawColor(index), ChartRgb(255, 0, 0));
    d.reject();
  });
  w.StationSettings();
}

TEST_F(StationSetupDialogTest, PulseShapeTableTools) {
  TMainForm& w = StartWindow();
  InstallPrompt(&prompt_);
  Tpulseform form(&w);
  EXPECT_EQ(form.AdvStringGrid1->rowCount(), 1);
  EXPECT_EQ(CellText(form.AdvStringGrid1, 0, 1), "0");
  form.RemoveNodeClick();  // the last node row stays
  EXPECT_EQ(form.AdvStringGrid1->rowCount(), 1);
  // Times are in seconds here and in microseconds in the table: 10e-6 shows as 10. The last two
  // nodes share a time and form a vertical edge.
  form.Shape = {{0, 0}, {10e-6, 1}, {10e-6, 0}};
  form.LoadShape();
  EXPECT_EQ(CellText(form.AdvStringGrid1, 1, 1), "10");
  // One node goes halfway between 0 and 10, at 5 with amplitude 0.500. The vertical edge gets
  // none, so three rows become four and not five.
  prompt_.Inputs = {"1"};
  form.CreateIntermediateClick();
  ASSERT_EQ(form.AdvStringGrid1->rowCount(), 4);
  EXPECT_EQ(CellText(form.AdvStringGrid1, 1, 1), "5");
  EXPECT_EQ(CellText(form.AdvStringGrid1, 1, 2), "0.500");
  form.AddNodeClick();
  // Row numbers count from 1, and a new node repeats the amplitude of the last one.
  EXPECT_EQ(CellText(form.AdvStringGrid1, 4, 0), "5");
  EXPECT_EQ(CellText(form.AdvStringGrid1, 4, 2), CellText(form.AdvStringGrid1, 3, 2));
  SetCellText(form.AdvStringGrid1, 4, 2, "1.2");  // out of range: dropped when stored
  // Removal works on the current row: without the first node, the one at 5 moves to the top.
  form.AdvStringGrid1->setCurrentCell(0, 1);
  form.RemoveNodeClick();
  EXPECT_EQ(CellText(form.AdvStringGrid1, 0, 1), "5");
  form.StoreShape();
  // Five rows less the removed one leave four, and the 1.2 is not stored: three nodes.
  EXPECT_EQ(form.Shape.size(), 3u);
  // A count that is no whole number stops with a message and changes nothing.
  prompt_.Inputs = {"two"};
  form.CreateIntermediateClick();
  EXPECT_EQ(prompt_.Messages.size(), 1u);
  EXPECT_EQ(form.AdvStringGrid1->rowCount(), 4);
}

// The "x" button's input box, as the program shows it: it says in its body
// what it asks, and it is wide enough for its caption, which a narrow box
// cuts to "Set in...umber" in the title bar. Its answer inserts the nodes.
TEST_F(StationSetupDialogTest, PulseShapeNodeCountBoxShowsItsQuestion) {
  TMainForm& w = StartWindow();
  // Shows real Qt boxes, because the box itself is tested here and not only its answer.
  QtPrompt boxes(&w);
  InstallPrompt(&boxes);
  Tpulseform form(&w);
  form.Shape = {{0, 0}, {10e-6, 1}};
  form.LoadShape();
  form.show();
  QApplication::processEvents();
  QToolBar* tools = form.findChild<QToolBar*>();
  ASSERT_NE(tools, nullptr);
  QWidget* x = tools->widgetForAction(form.CreateIntermediate);
  ASSERT_NE(x, nullptr);
  QString title, label;
  int width = 0, titleWidth = 0;
  WhenModal([&] {
    auto* box = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    title = box->windowTitle();
    label = box->labelText();
    width = box->width();
    // Measured in the box's font, not the title bar's, so the comparison below is an estimate and
    // keeps 60 pixels in hand.
    titleWidth = box->fontMetrics().horizontalAdvance(title);
    if (const char* folder = std::getenv("QORV_SCREENSHOT_DIR"))
      box->grab().save(QString(folder) + "/pulse-node-count-box.png");
    box->setTextValue("1");
    box->accept();
  });
  QTest::mouseClick(x, Qt::LeftButton);
  EXPECT_EQ(title, "Set intermediate nodes number");
  EXPECT_FALSE(label.trimmed().isEmpty());
  EXPECT_GT(width, titleWidth + 60) << "caption " << titleWidth << " px in a box of " << width;
  EXPECT_EQ(form.AdvStringGrid1->rowCount(), 3);
  // The prompt is a local object, so it is uninstalled before it is destroyed.
  InstallPrompt(nullptr);
}

TEST_F(StationSetupDialogTest, VesMtAndMdfDataLoadShowAndGo) {
  TMainForm& w = OpenExample();
  // The files carry the current station's position, so that their soundings are matched to that
  // station.
  const double pos = Current().Position;
  // The MT and MDF files give the position in kilometres, the VES file in metres.
  const std::string km = std::to_string(pos / 1000);
  dir_.Write("dc.txt", "pos " + std::to_string(pos) + "\nAB/2 3 10 30 100\nApp.Res 100 80 40 30\n");
  dir_.Write("mt.txt", "pos " + km + "\nPeriod 0.01 0.1 1 10\nApp.Res 50 40 30 60\nPhase 40 45 50 42\n");
  dir_.Write("mt.mdf", "0.01 0.1 1\n{\nheader\n" + km + "\nro_a 7 8 9\nphi 41 42 43\n}\n");
  dir_.Write("bad.txt", "no sounding here\n");

  bool confirmed = false;
  WhenModal([&] {
    QTableWidget& grid = *w.StationsPositions()->AdvStringGrid1;
    EXPECT_EQ(grid.rowCount(), 1);
    EXPECT_EQ(grid.item(0, 3)->checkState(), Qt::Checked);
    confirmed = true;
    w.StationsPositions()->accept();
  });
  ASSERT_TRUE(w.LoadVesChosen(QString::fromStdString(dir_.File("dc.txt"))));
  EXPECT_TRUE(confirmed);
  ASSERT_EQ(Current().Ves.size(), 4u);
  EXPECT_TRUE(w.VesPlotDock()->isVisible());
  ASSERT_NE(VesPlotChart, nullptr);
  EXPECT_EQ(VesPlotChart->Series(0)->Count(), 4);

  WhenModal([&] { w.StationsPositions()->accept(); });
  ASSERT_TRUE(w.LoadMtChosen(QString::fromStdString(dir_.File("mt.txt"))));
  ASSERT_EQ(Current().Mt.size(), 4u);
  EXPECT_TRUE(w.MtPlotDock()->isVisible());
  EXPECT_EQ(MtPlotChart->Series(0)->Count(), 4);
  EXPECT_EQ(MtPlotChart->Series(2)->Count(), 4);

  // No answer is queued for this load: it has to finish without the confirmation dialog. Its three
  // periods replace the four loaded before.
  ASSERT_TRUE(w.LoadMdfChosen(QString::fromStdString(dir_.File("mt.mdf"))));
  ASSERT_EQ(Current().Mt.size(), 3u);
  EXPECT_EQ(Current().Mt[0].RhoObserved, 7);
  EXPECT_EQ(MtPlotChart->Series(0)->Count(), 3);

  // A file without soundings: refused by name, the data stay.
  EXPECT_FALSE(w.LoadVesChosen(QString::fromStdString(dir_.File("bad.txt"))));
  ASSERT_FALSE(prompt_.Messages.empty());
  EXPECT_NE(prompt_.Messages.back().find("bad.txt"), std::string::npos);
  EXPECT_EQ(Current().Ves.size(), 4u);

  // Unchecking "use" in the confirmation keeps the sounding out.
  WhenModal([&] {
    w.StationsPositions()->AdvStringGrid1->item(0, 3)->setCheckState(Qt::Unchecked);
    w.StationsPositions()->reject();
  });
  EXPECT_FALSE(w.LoadMtChosen(QString::fromStdString(dir_.File("mt.txt"))));
  // Still the three periods from the MDF file, not the four in this one.
  EXPECT_EQ(Current().Mt.size(), 3u);

  // The switch starts on, so the first trigger clears it and the second restores it.
  w.Action("JointinversionVES1")->trigger();
  EXPECT_FALSE(JointInversionVES);
  w.Action("JointinversionVES1")->trigger();
  EXPECT_TRUE(JointInversionVES);
  w.Action("RemoveVESdata1")->trigger();
  EXPECT_TRUE(Current().Ves.empty());
  EXPECT_EQ(VesPlotChart->Series(0)->Count(), 0);
  w.Action("RemoveMTdata1")->trigger();
  EXPECT_TRUE(Current().Mt.empty());
}

TEST_F(StationSetupDialogTest, InvertReImIsAFrequencyDomainSwitch) {
  TMainForm& w = StartWindow();
  TimeDomain = false;
  // Emitted by hand to update the entries without opening the menu. It is repeated after each
  // change, before the entries are read again.
  emit w.Menu("Inversesettings1")->aboutToShow();
  EXPECT_TRUE(w.Action("Invertreim1")->isVisible());
  w.Action("Invertreim1")->trigger();
  EXPECT_TRUE(MenuChecks.InvertReIm);
  emit w.Menu("Inversesettings1")->aboutToShow();
  EXPECT_EQ(w.Action("Linearphase1")->text(), "Use linear norm");
  TimeDomain = true;
  emit w.Menu("Inversesettings1")->aboutToShow();
  EXPECT_FALSE(w.Action("Invertreim1")->isVisible());
  w.Action("Invertreim1")->trigger();
  EXPECT_FALSE(MenuChecks.InvertReIm);
  emit w.Menu("Inversesettings1")->aboutToShow();
  EXPECT_EQ(w.Action("Linearphase1")->text(), "Use linear phase");
}

}  // namespace

/*
 * Drives the plan map from the command or call that opens it to what it draws. The map's work is
 * done inside a callback put in the static Tplfrm::ModalRun, which runs while the opening call is
 * still in progress; it copies points and pictures into locals that are checked after that call
 * returns. The first test inverts both example lines, then maps a depth slice, elevations and
 * backgrounds. The second builds two small lines by hand and checks that the values and caption
 * swapped in for the map are put back once it closes.
 */
#include <QAction>
#include <QComboBox>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <cmath>
#include <cstdlib>
#include <set>

#include "app_fixture.h"
#include "chartkit/chart.h"
#include "core/project_state.h"
#include "charts/model_commands.h"
#include "charts/setup_objects_dialog.h"
#include "core/ares_filter.h"
#include "core/services.h"
#include "maps/ui/plan_map_window.h"
#include "sections/ui/pseudo_section.h"

namespace {

// Answers without a user so that no command waits: messages are dropped, questions get yes, and a
// text input gets back the default it was offered.
class PlanMapCommandPrompt : public Prompt {
 public:
  void ShowMessage(const std::string&) override {}
  bool AskYesNo(const std::string&, bool) override { return true; }
  std::optional<std::string> InputText(const std::string&, const std::string&, const std::string& d) override {
    return d;
  }
};

class PlanMapCommandTest : public ExampleLineTest {
 protected:
  // The hook is static and its lambda captures the test's locals by reference, so it is cleared
  // here, which also covers a test that an ASSERT ends early.
  void TearDown() override {
    Tplfrm::ModalRun = nullptr;
    ExampleLineTest::TearDown();
  }
  PlanMapCommandPrompt prompt_;
};

TEST_F(PlanMapCommandTest, TheExamplesTwoLinesShowAsADepthSliceAfterALineInversion) {
  ASSERT_TRUE(std::ifstream(ExamplePath()).good()) << ExamplePath();
  TMainForm& w = OpenExampleWith(prompt_);
  ASSERT_EQ(Project.Profile.Lines.size(), 2u);
  // Both lines inverted from their first station to their end.
  w.Commands()->RunToEnd->trigger();
  // The run starts from the station shown, so each line is selected and put on station 0 before
  // the command is triggered.
  for (int line = 0; line < 2; ++line) {
    w.LineSelector()->setCurrentIndex(line);
    QApplication::processEvents();
    CurrentViews().ShowStation(Project, 0, true);
    w.Action("abcToolbarButton4")->trigger();
  }
  w.Commands()->RunCurrent->trigger();
  w.LineSelector()->setCurrentIndex(0);
  QApplication::processEvents();
  CurrentViews().ShowStation(Project, 3, true);
  // The map needs two lines.
  w.UpdateMenu("Options1");
  ASSERT_TRUE(w.Action("Planedata1")->isEnabled());

  int shown = 0;
  QImage picture;
  arofp3 slice;
  // Runs during the trigger below; shown counts the calls, so a command that opens no map fails
  // the test instead of passing unchecked.
  Tplfrm::ModalRun = [&](Tplfrm& map) {
    ++shown;
    map.resize(1000, 720);
    map.show();
    map.Edit1->setText("40");
    map.DrawPlanMap();
    QApplication::processEvents();
    // Picture and points are taken now, because the elevations and backgrounds drawn next replace
    // the slice.
    picture = map.grab().toImage();
    slice = map.Points;
    if (std::getenv("QORV_SCREENSHOTS")) picture.save(QString::fromStdString(kDocs + "plan-map-depth-slice.png"));
    // The hover text goes to the main window's status bar.
    TPseudoSection& s = *map.PseudoSection1;
    const QRect plot = s.PlotRect();
    s.MouseMove(plot.center(), Qt::NoButton, Qt::NoModifier);
    EXPECT_FALSE(w.StatusPanel(1)->text().isEmpty());
    // The elevations, with their shaded relief under them.
    map.SpeedButton3->setChecked(true);
    map.SliceKindChanged();
    map.DrawPlanMap();
    map.Createshadedmap1Click();
    EXPECT_TRUE(map.Background.Active);
    QApplication::processEvents();
    if (std::getenv("QORV_SCREENSHOTS")) map.grab().save(QString::fromStdString(kDocs + "plan-map-shaded-relief.png"));
    // Removed so that the Active check after the grid is loaded cannot pass on the relief's
    // background.
    map.Removebackground1Click();
    // A regional grid of elevations, contoured under the stations' own.
    std::string grid;
    // 31 by 21 nodes at a spacing of 20: x runs from -100 to 500 and y from -100 to 300.
    for (int i = 0; i <= 30; ++i)
      for (int j = 0; j <= 20; ++j) {
        const double x = -100.0 + 20.0 * i, y = -100.0 + 20.0 * j;
        grid += std::to_string(x) + " " + std::to_string(y) + " " +
                std::to_string(100.0 + 15.0 * std::sin(x / 90.0) * std::cos(y / 70.0) + 0.02 * x) + "\n";
      }
    dir_.Write("region.dat", grid);
    ChartSetupHook = [](TSetupObjectsForm&) {};
    EXPECT_TRUE(map.LoadXyzBackground(QString::fromStdString(dir_.File("region.dat"))));
    ChartSetupHook = nullptr;
    EXPECT_TRUE(map.Background.Active);
    QApplication::processEvents();
    if (std::getenv("QORV_SCREENSHOTS")) map.grab().save(QString::fromStdString(kDocs + "plan-map-xyz-background.png"));
    map.Removebackground1Click();
    map.hide();
  };
  w.Action("Planedata1")->trigger();
  ASSERT_EQ(shown, 1);
  Tplfrm& map = *w.PlanMap();
  // Sixteen stations, each a point of the slice labelled with its whole name.
  ASSERT_EQ(slice.size(), 16u);
  const ChartSeries& marks = *map.PseudoSection1->GridPointSeries;
  ASSERT_EQ(marks.Count(), 16);
  for (int i = 0; i < marks.Count(); ++i)
    EXPECT_EQ(marks.Label(i).toStdString(), Project.Profile.AllStations[i].Title) << i;
  EXPECT_EQ(marks.ValueColor(3), ChartRgb(255, 0, 0));  // the current station
  // The inverted models differ along the lines: the slice is not one colour.
  std::set<double> values;
  for (const pp3& p : slice) values.insert(p.Value);
  EXPECT_GT(values.size(), 8u);
  std::set<QRgb> colours;
  for (int y = 0; y < picture.height(); y += 3)
    for (int x = 0; x < picture.width(); x += 3) colours.insert(picture.pixel(x, y));
  EXPECT_GT(colours.size(), 20u);
}

}  // namespace

namespace {

TEST_F(AppTest, FrequencyDomainMapsShowTheFiltersApparentResistivityAndGiveTheDataBack) {
  TMainForm& w = StartWindow();
  TimeDomain = false;
  AresFilter.Responses.assign(1, {});
  // The filter is the program's: given back however the test ends.
  struct FilterReset {
    // Runs on an early return from a failed ASSERT too.
    ~FilterReset() { AresFilter = aresfilter{}; }
  } filterReset;
  ProfileData& prof = Project.Profile;
  // Stations 0 to 2 go to the first line and 3 to 5 to the second. Data and AppResData differ on
  // purpose: station 1 holds 2.0 and 101.0 as first values, so the result tells which one was
  // mapped.
  for (int line = 0; line < 2; ++line) {
    linedata l;
    for (int i = 0; i < 3; ++i) {
      StationData s;
      s.Title = "S";
      s.Title += std::to_string(line * 3 + i);
      s.X = 10.0 * i;
      s.Y = 10.0 * line;
      s.Data[0] = {{1.0 + i, 2.0}};
      s.AppResData = {{100.0 + i, 200.0}};
      l.StationIndices.push_back(static_cast<int>(prof.AllStations.size()));
      prof.AllStations.push_back(s);
    }
    prof.Lines.push_back(l);
  }
  prof.Times = {1.0, 2.0};
  const std::string firstKind = DataKindNames[0];
  std::string shownKind;
  arofp3 shown;
  Tplfrm::ModalRun = [&](Tplfrm& map) {
    // Read while the map is open, since the caption is back to its old text after closing.
    shownKind = DataKindNames[0];
    map.SpeedButton2->setChecked(true);
    map.SliceKindChanged();
    map.DrawPlanMap();
    shown = map.Points;
  };
  w.ShowPlanMap();
  // Cleared before the first ASSERT, as the hook refers to this test's locals and
  // PlanMapCommandTest's TearDown does not run here.
  Tplfrm::ModalRun = nullptr;
  EXPECT_EQ(shownKind, "Apparent resistivity");
  ASSERT_EQ(shown.size(), 6u);
  EXPECT_EQ(shown[1].Value, 101.0);
  // Closed: the observed data and the caption are as they were.
  EXPECT_EQ(DataKindNames[0], firstKind);
  EXPECT_EQ(prof.AllStations[1].Data[0], (ararofdoubleM{{2.0, 2.0}}));
  EXPECT_EQ(prof.AllStations[1].AppResData, (ararofdoubleM{{101.0, 200.0}}));
}

}  // namespace

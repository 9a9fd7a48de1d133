#include <QAction>
#include <QComboBox>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <cstdlib>
#include <set>

#include "app_fixture.h"
#include "chartkit/chart.h"
#include "core/project_state.h"
#include "charts/model_commands.h"
#include "core/services.h"
#include "maps/ui/plan_map_window.h"
#include "sections/ui/pseudo_section.h"

namespace {

const std::string kDocs = std::string(QORV_TEST_DATA_DIR) + "/../../docs/";

class QuietPrompt : public Prompt {
 public:
  void ShowMessage(const std::string&) override {}
  bool AskYesNo(const std::string&, bool) override { return true; }
  std::optional<std::string> InputText(const std::string&, const std::string&, const std::string& d) override {
    return d;
  }
};

class PlanMapCommandTest : public ExampleLineTest {
 protected:
  void TearDown() override {
    Tplfrm::ModalRun = nullptr;
    ExampleLineTest::TearDown();
  }
  QuietPrompt prompt_;
};

TEST_F(PlanMapCommandTest, TheExamplesTwoLinesShowAsADepthSliceAfterALineInversion) {
  ASSERT_TRUE(std::ifstream(ExamplePath()).good()) << ExamplePath();
  TMainForm& w = OpenExampleWith(prompt_);
  ASSERT_EQ(Project.Profile.Lines.size(), 2u);
  // Both lines inverted from their first station to their end.
  w.Commands()->RunToEnd->trigger();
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
  Tplfrm::ModalRun = [&](Tplfrm& map) {
    ++shown;
    map.resize(1000, 720);
    map.show();
    map.Edit1->setText("40");
    map.DrawPlanMap();
    QApplication::processEvents();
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
    map.Removebackground1Click();
    map.hide();
  };
  w.Action("Planedata1")->trigger();
  ASSERT_EQ(shown, 1);
  Tplfrm& map = *w.PlanMap();
  // Sixteen stations, each a point of the slice with its short label.
  ASSERT_EQ(slice.size(), 16u);
  const ChartSeries& marks = *map.PseudoSection1->GridPointSeries;
  ASSERT_EQ(marks.Count(), 16);
  for (int i = 0; i < marks.Count(); ++i)
    EXPECT_EQ(marks.Label(i).toStdString(), PlanLabel(Project.Profile.AllStations[i].Title, map.Labels)) << i;
  EXPECT_EQ(marks.Label(1).toStdString(), "PK050");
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

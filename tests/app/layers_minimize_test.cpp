// "Layers minimize" from the program setup with the default inversion: the
// box chooses the focused inversion, and the station inversion then joins
// the layers that came out alike.
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "app/setup_window.h"
#include "app_fixture.h"
#include "charts/model_commands.h"
#include "core/globals.h"
#include "core/services.h"

namespace {

class LayersMinimizePrompt : public Prompt {
 public:
  void ShowMessage(const std::string&) override {}
  bool AskYesNo(const std::string&, bool) override { return true; }
};

}  // namespace

TEST_F(ExampleLineTest, LayersMinimizeJoinsLikeLayersWithTheDefaultInversion) {
  LayersMinimizePrompt prompt;
  TMainForm& w = OpenExampleWith(prompt);
  // Neither a focused inversion nor a robust model norm to start with.
  ASSERT_NE(InversionStyle, 2);
  ASSERT_FALSE(RobustModelNorm);
  ASSERT_GE(Project.CurrentStation, 0);
  const size_t before = Project.Profile.Stations[Project.CurrentStation].Params[0].size();
  ASSERT_GE(before, 10u);
  w.ShowSetupWindow();
  w.SetupWindow()->CheckBox4->click();
  w.CloseSetupWindow();
  EXPECT_EQ(InversionStyle, 2);
  EXPECT_TRUE(MenuChecks.MinimizeLayers);
  MaxIterations = 3;
  w.Commands()->RunCurrent->trigger();
  w.Action("abcToolbarButton4")->trigger();
  const StationData& st = Project.Profile.Stations[Project.CurrentStation];
  EXPECT_LT(st.Params[0].size(), before);
  EXPECT_EQ(st.Depth.size(), st.Params[0].size());
  MenuChecks.MinimizeLayers = false;
}

// The boxes of the inversion page act at once; Cancel closes the window with
// the settings as they were when it opened, whatever was clicked.
TEST_F(ExampleLineTest, CancelInProgramSetupTakesBackWhatTheBoxesChanged) {
  struct Case {
    const char* name;
    bool minimizeBefore;
    int styleBefore;
    int referenceBefore;
    bool optimizationBefore;
  } cases[] = {
      {"tick Layers minimize on a standard inversion against the start model", false, 0, 1, true},
      {"tick Layers minimize on a smooth inversion against the previous iteration", false, 1, 2, false},
      {"untick Layers minimize", true, 2, 0, true},
  };
  LayersMinimizePrompt prompt;
  TMainForm& w = OpenExampleWith(prompt);
  TSetupWindow* setup = w.SetupWindow();
  for (const Case& c : cases) {
    MenuChecks.MinimizeLayers = c.minimizeBefore;
    InversionStyle = c.styleBefore;
    ReferenceModelKind = c.referenceBefore;
    Optimization = c.optimizationBefore;
    w.ShowSetupWindow();
    QApplication::processEvents();
    setup->Pages->setCurrentIndex(3);
    QTest::mouseClick(setup->CheckBox4, Qt::LeftButton, Qt::NoModifier, QPoint(8, setup->CheckBox4->height() / 2));
    QTest::mouseClick(setup->CheckBox3, Qt::LeftButton, Qt::NoModifier, QPoint(8, setup->CheckBox3->height() / 2));
    ASSERT_NE(MenuChecks.MinimizeLayers, c.minimizeBefore) << c.name;  // the click took effect at once
    ASSERT_NE(Optimization, c.optimizationBefore) << c.name;
    QPushButton* cancel = setup->Buttons->button(QDialogButtonBox::Cancel);
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_EQ(MenuChecks.MinimizeLayers, c.minimizeBefore) << c.name;
    EXPECT_EQ(InversionStyle, c.styleBefore) << c.name;
    EXPECT_EQ(ReferenceModelKind, c.referenceBefore) << c.name;
    EXPECT_EQ(Optimization, c.optimizationBefore) << c.name;
    // Opened again, the window shows them as they were.
    w.ShowSetupWindow();
    EXPECT_EQ(setup->CheckBox4->isChecked(), c.minimizeBefore) << c.name;
    EXPECT_EQ(setup->ComboBox1->currentIndex(), c.styleBefore) << c.name;
    EXPECT_EQ(setup->ComboBox4->currentIndex(), c.referenceBefore) << c.name;
    w.CloseSetupWindow();
  }
  MenuChecks.MinimizeLayers = false;
}

// "Layers minimize" from the program setup with the default inversion: the
// box chooses the focused inversion, and the station inversion then joins
// the layers that came out alike.
#include <QCheckBox>
#include <QComboBox>

#include "app/setup_window.h"
#include "app_fixture.h"
#include "charts/model_commands.h"
#include "core/globals.h"
#include "core/services.h"

namespace {

class QuietPrompt : public Prompt {
 public:
  void ShowMessage(const std::string&) override {}
  bool AskYesNo(const std::string&, bool) override { return true; }
};

}  // namespace

TEST_F(ExampleLineTest, LayersMinimizeJoinsLikeLayersWithTheDefaultInversion) {
  QuietPrompt prompt;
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

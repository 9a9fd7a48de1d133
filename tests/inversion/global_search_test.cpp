/*
 * Runs GlobalSearch on a synthetic sounding with seeded generators and checks what it leaves in
 * Project: model, misfit, undo position and status text. The grid comes first because MakeSounding
 * sizes its curves by Project.Profile.Times. SetModel then replaces only the model, so the
 * observed data stay those of the true layers. SignedLogScaleForData is checked alone, without the
 * fixture.
 */
#include "inversion/global_search.h"

#include <gtest/gtest.h>

#include "core/undo.h"
#include "inversion_fixture.h"

namespace {

using GlobalSearchTest = InversionTest;

TEST_F(GlobalSearchTest, FixedSeedLowersTheMisfitOfAPoorStartAndRepeats) {
  MakeGrid(true);
  StationData s = MakeSounding({{100, 10, 1000}, {20, 40}}, true);
  SetModel(s, {{1000, 1000, 1000}, {20, 40}});
  StationData& st = Install(s);
  StationForwardResponse(st, true, true, false);
  const double before = st.Misfit;
  std::mt19937_64 rng(7);
  GlobalSearch(0, 15, 8, rng);
  // A copy, because station 0 is overwritten below for the second run.
  const StationData first = Project.Profile.Stations[0];
  EXPECT_LT(first.Misfit, before / 2);
  // The start is 20 + 40 = 60 m thick in total; the result must stay between half and twice that.
  EXPECT_GE(first.Thickness[0] + first.Thickness[1], 30.0);
  EXPECT_LT(first.Thickness[0] + first.Thickness[1], 120.0);
  // The same seed gives the same model.
  Project.Profile.Stations[0] = s;
  // A new generator is needed: the first one has advanced, so reusing it would draw other numbers.
  std::mt19937_64 again(7);
  GlobalSearch(0, 15, 8, again);
  EXPECT_EQ(Project.Profile.Stations[0].Params[0], first.Params[0]);
}

TEST_F(GlobalSearchTest, OneUndoTakesTheSearchBack) {
  MakeGrid(true);
  StationData s = MakeSounding({{100, 10, 1000}, {20, 40}}, true);
  SetModel(s, {{1000, 1000, 1000}, {20, 40}});
  Install(s);
  UndoInit(Project.Undo);
  UndoPush(Project);  // the starting state, as after opening data
  std::mt19937_64 rng(7);
  GlobalSearch(0, 3, 4, rng);
  // Without a changed model the undo check below would pass trivially.
  ASSERT_NE(Project.Profile.Stations[0].Params[0], (arofdoubleM{1000, 1000, 1000}));
  EXPECT_EQ(Project.Undo.Position, 1);
  UndoStep(Project, -1);
  EXPECT_EQ(Project.Profile.Stations[0].Params[0], (arofdoubleM{1000, 1000, 1000}));
  EXPECT_EQ(Project.Profile.Stations[0].Thickness, (arofdoubleM{20, 40}));
}

TEST_F(GlobalSearchTest, NoFreeItemKeepsTheModel) {
  MakeGrid(true);
  StationData s = MakeSounding({{100, 10, 1000}, {20, 40}}, true);
  DefaultInvert = {false, false, false, false, false, false};
  Install(s);
  std::mt19937_64 rng(1);
  GlobalSearch(0, 5, 5, rng);
  EXPECT_EQ(Project.Profile.Stations[0].Params[0], (arofdoubleM{100, 10, 1000}));
}

class LastStatus : public ProgressObserver {
 public:
  std::string Text;
  void Progress(int Panel, const std::string& t) override {
    if (Panel == 5) Text = t;
  }
};

// The smooth style's annealing weighs roughness with the misfit: from the
// rough true model it finds smoother ones that fit worse. The search must not
// leave such a model behind silently.
TEST_F(GlobalSearchTest, ABestModelThatFitsWorseThanTheStartLeavesTheStartAndSaysSo) {
  struct Case {
    const char* name;
    LayeredModel start;
    int steps, trials;
  } cases[] = {
      {"start at the truth, short search", {{100, 10, 1000}, {20, 40}}, 3, 4},
      {"start at the truth, longer search", {{100, 10, 1000}, {20, 40}}, 10, 8},
  };
  for (const Case& c : cases) {
    // The framework resets only once per test. Without this, Install would append a second station
    // and return the stale first one.
    TearDown();
    SetUp();
    MakeGrid(true);
    InversionStyle = 1;
    StationData s = MakeSounding({{100, 10, 1000}, {20, 40}}, true);
    SetModel(s, c.start);
    StationData& st = Install(s);
    StationForwardResponse(st, true, true, false);
    const double before = st.Misfit;
    LastStatus status;
    InstallProgress(&status);
    std::mt19937_64 rng(3);
    GlobalSearch(0, c.steps, c.trials, rng);
    const StationData& after = Project.Profile.Stations[0];
    // The start already fits its own data, so there is hardly room to improve; 1e-12 allows for
    // rounding.
    EXPECT_LE(after.Misfit, before + 1e-12) << c.name;
    // A different model that fits no worse is also accepted, and then no note is required.
    if (after.Params[0] == c.start.rho) {
      EXPECT_EQ(status.Text, GlobalSearchKeptStartNote()) << c.name;
    }
  }
}

TEST(SignedLogScaleTest, EndsAboveTheLargestValueOrWhenTheSpreadFalls) {
  // Empty data must still give a scale that can be divided by.
  EXPECT_GT(SignedLogScaleForData({}), 0.0);
  const double s = SignedLogScaleForData({1, 10, 100, 1000});
  EXPECT_GT(s, 0.2);
  EXPECT_LE(s, 2 * 1000.0 + 1e-9);
}

}  // namespace

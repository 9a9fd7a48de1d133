// Station inversions of induced-polarization soundings made by the program's
// own forward engine: sign-reversing decays, the chargeability, the rule that
// a run never ends worse than it started, the stop when nothing is gained and
// the note about values held at a limit.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "inversion/inversion_drivers.h"
#include "inversion/station_inversion.h"
#include "ip_fixture.h"

namespace {

// A chargeable layer of 200 Ohm m, 40 m thick, over 1000 Ohm m: the central
// loop's decay turns negative after about 70 us and stays negative.
const IpModel SignReversing{{200, 1000}, {40, 0}, {3e-4, 1e-4}, {0.7, 0.5}, {40}};

class IpInversionTest : public InversionTest {
 protected:
  // Cole-Cole free in the first layer only; resistivities and the thickness free.
  StationData& InstallIp(StationData s) {
    for (int k = 1; k <= 3; ++k) s.ParamFixed[k] = {0, 1};
    for (int k = 0; k <= 3; ++k) DefaultInvert[k] = true;
    DefaultInvert[5] = true;
    StationData& st = Install(s);
    StationForwardResponse(st, false, true, false);
    return st;
  }
};

TEST_F(IpInversionTest, SignReversingSoundingFromAHalfSpaceFitsToTheNoise) {
  TimeDomain = true;
  MakeGrid(true);
  StationData s = MakeIpSounding(SignReversing);
  ASSERT_EQ(SignChanges(s.Data[1][0]), 1);
  AddNoise(s);
  SetIpModel(s, {{500, 500}, {10, 0}, {1e-3, 1e-3}, {0.5, 0.5}, {40}});
  StationData& st = InstallIp(s);
  ASSERT_GT(st.Misfit, 50.0);
  std::mt19937_64 rng(1);
  StationInversion inv(Project, rng);
  inv.Run({false, true});
  // The noise is 2 %: the fit reaches it, with nothing held at a limit.
  EXPECT_LT(st.Misfit, 2.5);
  EXPECT_TRUE(inv.ValuesAtLimits().empty()) << inv.LimitNote;
  EXPECT_TRUE(inv.LimitNote.empty());
  EXPECT_NEAR(st.Params[0][0] / 200, 1.0, 0.1);
  EXPECT_NEAR(st.Params[1][0], 40, 5);
  EXPECT_NEAR(st.Thickness[0] / 40, 1.0, 0.1);
}

TEST_F(IpInversionTest, LateGatesOfTheWrongSignDoNotDriveTheModelToItsLimits) {
  // The last five gates turn positive again (as late noisy gates of real
  // sign-reversing soundings do), which no layered Cole-Cole model of the
  // start's kind follows. Killing the whole response would bring these gates
  // nearer: the fit must rather keep the rest of the decay.
  TimeDomain = true;
  MakeGrid(true);
  StationData s = MakeIpSounding(SignReversing);
  AddNoise(s);
  arofdoubleM& d = s.Data[1][0];
  for (size_t k = d.size() - 5; k < d.size(); ++k) d[k] = -d[k];
  ASSERT_EQ(SignChanges(d), 2);
  SetIpModel(s, {{500, 500}, {10, 0}, {1e-3, 1e-3}, {0.5, 0.5}, {40}});
  StationData& st = InstallIp(s);
  const double before = st.Misfit;
  std::mt19937_64 rng(1);
  StationInversion inv(Project, rng);
  inv.Run({false, true});
  EXPECT_TRUE(inv.ValuesAtLimits().empty()) << inv.LimitNote;
  EXPECT_LT(st.Misfit, before);
  EXPECT_LT(st.Params[0][0], 1000.0);
}

TEST_F(IpInversionTest, ColeColeFreeEverywhereOnAnUnchargeableEarthFitsWithoutDriftingToItsLimits) {
  // The data do not see a time constant or an exponent where the
  // chargeability is small; free in every layer, they must not be thrown to
  // their limits and stuck there while the resistivities still have to fit.
  TimeDomain = true;
  MakeGrid(true);
  const IpModel truth{{100, 10, 1000}, {0, 0, 0}, {1e-4, 1e-4, 1e-4}, {0.5, 0.5, 0.5}, {20, 40}};
  StationData s = MakeIpSounding(truth);
  AddNoise(s);
  SetIpModel(s, {{50, 50, 50}, {10, 10, 10}, {1e-4, 1e-4, 1e-4}, {0.5, 0.5, 0.5}, {10, 20}});
  for (int k = 0; k <= 3; ++k) DefaultInvert[k] = true;
  DefaultInvert[5] = true;
  StationData& st = Install(s);
  StationForwardResponse(st, false, true, false);
  std::mt19937_64 rng(1);
  StationInversion inv(Project, rng);
  inv.Run({false, true});
  for (const auto& h : inv.ValuesAtLimits()) EXPECT_TRUE(h.Kind != 2 && h.Kind != 3) << inv.LimitNote;
  EXPECT_LT(st.Misfit, 3.0);
}

TEST_F(IpInversionTest, ChargeabilityMovesToTheTruthFromHalfItsValue) {
  struct Case {
    const char* name;
    IpModel truth;
  } cases[] = {
      {"chargeable half-space", {{100}, {20}, {1e-3}, {0.5}, {}}},
      {"chargeable top layer", {{100, 300}, {20, 0}, {1e-3, 1e-3}, {0.5, 0.5}, {30}}},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    TimeDomain = true;
    MakeGrid(true);
    StationData s = MakeIpSounding(c.truth);
    IpModel start = c.truth;
    start.eta[0] = 10;
    SetIpModel(s, start);
    if (c.truth.rho.size() > 1)
      for (int k = 1; k <= 3; ++k) s.ParamFixed[k] = {0, 1};
    for (int k = 0; k <= 3; ++k) DefaultInvert[k] = true;
    StationData& st = Install(s);
    InvertOneStation(st, st);
    EXPECT_GE(st.Params[1][0], 15.0) << c.name;
    EXPECT_LE(st.Params[1][0], 25.0) << c.name;
    EXPECT_LT(st.Misfit, 1.0) << c.name;
  }
}

TEST_F(IpInversionTest, ARunNeverEndsWithAHigherObjectiveThanItStarted) {
  struct Case {
    const char* name;
    int style;
    bool optimization;
    int iterations;
    bool robust;
    int window;
  } cases[] = {
      {"standard", 0, true, 20, false, 0},
      {"smooth", 1, true, 20, false, 0},
      {"focused", 2, true, 20, false, 0},
      {"fixed damping", 0, false, 20, false, 0},
      {"one iteration", 0, true, 1, false, 0},
      {"robust weights", 0, true, 20, true, 0},
      {"1.5D", 0, true, 20, false, 1},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    TimeDomain = true;
    MakeGrid(true);
    StationData s = MakeIpSounding(SignReversing);
    AddNoise(s);
    // Far from the truth: a conductive start without chargeability.
    SetIpModel(s, {{5, 5}, {0, 0}, {1e-3, 1e-3}, {0.5, 0.5}, {10}});
    InversionStyle = c.style;
    Optimization = c.optimization;
    MaxIterations = c.iterations;
    RobustWeights = c.robust;
    Inversion15DEnabled = c.window > 0;
    Inversion15DWindowSize = std::max(c.window, 1);
    for (int k = 1; k <= 3; ++k) s.ParamFixed[k] = {0, 1};
    for (int k = 0; k <= 3; ++k) DefaultInvert[k] = true;
    Install(s, c.window > 0 ? 3 : 1);
    Project.CurrentStation = c.window > 0 ? 1 : 0;
    StationData& st = Project.Profile.Stations[Project.CurrentStation];
    const double before = DataObjectiveNow();
    InvertOneStation(st, st);
    const double after = DataObjectiveNow();
    EXPECT_TRUE(Finite(st)) << c.name;
    EXPECT_LE(after, before) << c.name;
  }
}

TEST_F(IpInversionTest, ARunStopsWhenNothingIsGainedAnyMore) {
  // A clean three-layer sounding: the fit settles long before 20 iterations,
  // each of which would cost at least six forward computations.
  TimeDomain = true;
  MakeGrid(true);
  StationData s = MakeSounding({{100, 10, 1000}, {20, 40}}, true);
  AddNoise(s);
  SetModel(s, {{50, 50, 50}, {10, 20}});
  Install(s);
  std::mt19937_64 rng(1);
  StationInversion inv(Project, rng);
  inv.Run({false, true});
  EXPECT_LT(inv.Iteration, MaxIterations);
  EXPECT_LT(inv.ForwardRuns, 1 + 13 + 6 * (MaxIterations - 1));
  EXPECT_LT(Project.Profile.Stations[0].Misfit, 3.0);
}

TEST_F(IpInversionTest, AValueHeldAtItsLimitIsNamedInTheStatusBar) {
  class Recorder : public ProgressObserver {
   public:
    std::string Last;
    void Progress(int Panel, const std::string& Text) override {
      if (Panel == 5) Last = Text;
    }
  } recorder;
  InstallProgress(&recorder);
  TimeDomain = true;
  MakeGrid(true);
  StationData s = MakeSounding({{100, 10, 1000}, {20, 40}}, true);
  SetModel(s, {{50, 50, 50}, {10, 20}});
  // The top layer may not go above 60 Ohm m; the data ask for 100.
  s.ParamLimits[0][0] = {20, 60};
  StationData& st = Install(s);
  InvertOneStation(st, st);
  EXPECT_DOUBLE_EQ(st.Params[0][0], 60.0);
  // The run's closing note comes first, then the values at a limit.
  EXPECT_EQ(recorder.Last.rfind("Inversion done", 0), 0u) << recorder.Last;
  EXPECT_NE(recorder.Last.find(". At a parameter limit: Resistivity 1 = 60"), std::string::npos) << recorder.Last;
}

}  // namespace

/*
 * Inverts synthetic soundings from a uniform start under different settings and compares the
 * result with the state before the run. The order matters: reset, grid, sounding, start model,
 * options, Install, then a forward response that gives the misfit to beat. The joint test drives
 * StationInversion directly to read its parameters, while the others go through InvertOneStation
 * and look only at the station and the globals.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "forward/mt_model.h"
#include "inversion/inversion_drivers.h"
#include "inversion/station_inversion.h"
#include "inversion/view_inputs.h"
#include "inversion_fixture.h"

namespace {

using InversionOptionsTest = InversionTest;

// Every option of the settings runs to the end without bad values and
// lowers the misfit.
TEST_F(InversionOptionsTest, OptionsFinishAndLowerTheMisfit) {
  struct Case {
    const char* name;
    bool timeDomain;
    int stations;
    // Called after the reset, so a case lists only what differs from the defaults.
    std::function<void()> set;
  } cases[] = {
      {"1.5D with correlation criteria", true, 3,
       [] {
         Inversion15DEnabled = true;
         WindowInputs.CorrelationCriteria = true;
         WindowInputs.CorrelationFactorText = "10";
       }},
      {"averaged Jacobian", true, 1, [] { LinearizationActive = true; }},
      {"robust weights and model norm, median reference", true, 1,
       [] {
         RobustWeights = true;
         RobustModelNorm = true;
         InversionStyle = 1;
         ReferenceModelKind = 0;
       }},
      {"focused, L1, start-model reference", true, 1,
       [] {
         InversionStyle = 2;
         SmoothnessNorm = 0;
         ReferenceModelKind = 1;
       }},
      {"fixed noise level", true, 1, [] { MinLogDecade = 1e-3; }},
      {"a-priori boundary", true, 1,
       [] {
         // The points at -10 and 10 straddle position 0, which Install gives the single station;
         // 22 is close to the true boundary at 20 m.
         BoundaryEditMode = true;
         InversionStyle = 1;
         WindowInputs.Boundaries = {{{-10, 22}, {10, 22}}};
       }},
      {"re/im parts", false, 1,
       [] {
         MenuChecks.InvertReIm = true;
         LinearPhase = false;
       }},
      {"phase on the signed-log scale", false, 1, [] { LinearPhase = false; }},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    TimeDomain = c.timeDomain;
    MakeGrid(c.timeDomain);
    StationData s = MakeSounding(kThreeLayerTruth, c.timeDomain);
    SetModel(s, kUniformStart);
    c.set();
    MaxIterations = 3;
    Install(s, c.stations);
    // With three stations 3 / 2 = 1, so the 1.5D case inverts the middle one, with a neighbour on
    // both sides; a single station gives 0.
    Project.CurrentStation = c.stations / 2;
    // Taken after Install, since adding stations may move the vector's elements.
    StationData& st = Project.Profile.Stations[Project.CurrentStation];
    StationForwardResponse(st, false, true, false);
    const double before = st.Misfit;
    InvertOneStation(st, st);
    EXPECT_TRUE(Finite(st)) << c.name;
    EXPECT_LT(st.Misfit, before) << c.name;
    EXPECT_FALSE(InversionBusy) << c.name;
    // The re/im case asks through MenuChecks; the global of the same name must be off after the
    // run.
    EXPECT_FALSE(InvertReIm) << c.name;
  }
}

TEST_F(InversionOptionsTest, JointMtWithStaticShiftFitsBothDataSets) {
  MakeGrid(true);
  StationData s = MakeSounding(kThreeLayerTruth, true);
  for (double period : {1e-3, 1e-2, 0.1, 1.0, 10.0}) s.Mt.push_back({period, 0, 0, 1.0, 0, 0});
  arofdoubleM work;
  MtForwardResponse(kThreeLayerTruth.rho, kThreeLayerTruth.h, s.Mt, work);
  for (MtRecord& r : s.Mt) {
    r.RhoObserved = r.RhoCalc * 1.3;  // a galvanic shift of ln 1.3
    // The phase stays unshifted, as a static shift scales only the apparent resistivity.
    r.PhaseObserved = r.PhaseCalc;
  }
  SetModel(s, kUniformStart);
  Inversion15DShiftReduce = true;
  MaxIterations = 8;
  StationData& st = Install(s);
  std::mt19937_64 rng(3);
  StationInversion inv(Project, rng);
  inv.Run({false, true});
  // Calling back() on an empty list would be undefined, so the test stops here.
  ASSERT_FALSE(inv.Params.empty());
  const InversionParameter& shift = inv.Params.back();
  EXPECT_EQ(shift.Kind, 6);
  // The shift is held as a natural logarithm: ln 1.3 is about 0.262, and 0.05 either way accepts
  // factors from about 1.24 to 1.37.
  EXPECT_NEAR(shift.Value, std::log(1.3), 0.05);
  EXPECT_LT(st.Misfit, 1.0);
  // Had the first layer absorbed the shift, it would be near 130 instead of 100.
  EXPECT_NEAR(st.Params[0][0] / 100, 1.0, 0.1);
}

}  // namespace

// The vicinity set in the model menu is the one the averaged Jacobian spans:
// a wider one gives another first step.
TEST_F(InversionOptionsTest, TheVicinitySetInTheMenuShapesTheAveragedJacobian) {
  std::vector<double> firstSteps[2];
  const double vicinities[2] = {0.1, 2.0};
  for (int k = 0; k < 2; ++k) {
    TearDown();
    SetUp();
    TimeDomain = true;
    MakeGrid(true);
    StationData s = MakeSounding(kThreeLayerTruth, true);
    SetModel(s, kUniformStart);
    LinearizationActive = true;
    LinearizationVicinity = vicinities[k];
    // One iteration, so the results differ by the first step alone.
    MaxIterations = 1;
    Install(s, 1);
    Project.CurrentStation = 0;
    StationData& st = Project.Profile.Stations[0];
    StationForwardResponse(st, false, true, false);
    InvertOneStation(st, st);
    ASSERT_TRUE(Finite(st));
    for (const auto& values : st.Params) firstSteps[k].insert(firstSteps[k].end(), values.begin(), values.end());
    firstSteps[k].insert(firstSteps[k].end(), st.Thickness.begin(), st.Thickness.end());
  }
  // Set before the assertion below, which leaves the test when it fails.
  LinearizationVicinity = 0.5;
  ASSERT_EQ(firstSteps[0].size(), firstSteps[1].size());
  double largest = 0;
  // The largest relative change of any value: 50 against 51 gives 1 / 51, about 0.02. The 1e-30
  // floor avoids 0 / 0 where both are zero, such as parameters SetModel cleared.
  for (size_t i = 0; i < firstSteps[0].size(); ++i)
    largest = std::max(largest, std::abs(firstSteps[0][i] - firstSteps[1][i]) /
                                    std::max({std::abs(firstSteps[0][i]), std::abs(firstSteps[1][i]), 1e-30}));
  EXPECT_GT(largest, 1e-3);
}

#include <gtest/gtest.h>

#include <cmath>

#include "forward/ves_model.h"
#include "inversion/inversion_drivers.h"
#include "inversion_fixture.h"

// Joint inversion of a loop sounding with a Schlumberger sounding at the same
// place: both curves must be fitted by one model.

namespace {

double WorstVesMisfit(const vesdata& recs) {
  double worst = 0;
  for (const VesRecord& r : recs)
    if (r.RhoObserved != MissingValue) worst = std::max(worst, std::abs(r.RhoCalc / r.RhoObserved - 1));
  return worst;
}

using JointVesInversionTest = InversionTest;

TEST_F(JointVesInversionTest, FitsLoopAndDcSoundingsWithOneModel) {
  struct Case {
    const char* name;
    int missingEvery;  // 0: every VES point observed; k: every k-th point missing
    bool loopData;  // false: the loop curve is all missing, the DC curve alone drives the model
  } cases[] = {{"all points", 0, true}, {"gaps in the DC curve", 3, true}, {"DC curve alone", 0, false}};
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    TimeDomain = true;
    JointInversionVES = true;
    MakeGrid(true);
    StationData s = MakeSounding(kThreeLayerTruth, true);
    s.Ves = SchlumbergerSounding(kThreeLayerTruth, 2, 400, 14);  // AB/2 = 2 .. 400 m
    if (c.missingEvery > 0)
      for (size_t k = 0; k < s.Ves.size(); k += c.missingEvery) s.Ves[k].RhoObserved = MissingValue;
    if (!c.loopData)
      for (auto& row : s.Data[1]) row.assign(row.size(), MissingValue);
    SetModel(s, kUniformStart);
    StationData& st = Install(s);
    InvertOneStation(st, st);
    EXPECT_LT(WorstVesMisfit(st.Ves), 0.03) << c.name;
    EXPECT_NEAR(st.Params[0][0] / 100, 1.0, 0.1) << c.name;
    if (!c.loopData) continue;
    ASSERT_TRUE(Finite(st)) << c.name;
    EXPECT_LT(st.Misfit, 1.0) << c.name;
    EXPECT_NEAR(st.Params[0][2] / 1000, 1.0, 0.1) << c.name;
  }
}

}  // namespace

// A station run with the Cole-Cole values free on a measured sign-reversing
// sounding (P08 of the graphite survey, 5-200 us) against a plain
// least-squares fit of the same forward from the same start.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <random>

#include "graphite_survey.h"
#include "inversion/inversion_drivers.h"
#include "inversion/station_inversion.h"
#include "ip_fixture.h"
#include "plain_fit.h"

namespace {

class IpFieldFitTest : public InversionTest {
 protected:
  void SetUp() override {
    InversionTest::SetUp();
    // The digital filter the program works with on real data.
    FilterLength = 180;
  }
  // Opens the survey at P08 and gives it a neutral start of six layers of
  // 30 Ohm m (boundaries at 5, 12.5, 23.5, 40.5 and 65.5 m) with
  // chargeability, time constant and exponent free in every layer (10 %,
  // 0.1 ms, 0.5), besides the resistivities and thicknesses.
  int OpenP08WithIpFree() {
    const int index = OpenGraphiteSurveyAt("P08");
    if (index < 0) return index;
    StationData& s = Project.Profile.Stations[index];
    SetLayerCount(s, 6);
    s.Params[0].assign(6, 30.0);
    s.Thickness = {5, 7.5, 11, 17, 25};
    DepthsFromThicknesses(s);
    const double start[4] = {0, 10.0, 1e-4, 0.5};
    for (int k = 1; k <= 3; ++k) {
      s.ParamActive[k] = true;
      s.Params[k].assign(6, start[k]);
      s.ParamFixed[k].assign(6, false);
      s.ParamLimits[k].assign(6, Complex{});
      s.ParamRange[k].assign(6, Complex{});
    }
    for (int k = 0; k <= 3; ++k) DefaultInvert[k] = true;
    DefaultInvert[5] = true;
    StationForwardResponse(s, false, true, false);
    return index;
  }
};

// The reference is the objective (data part, N - 1 normalised, as the run
// reckons it) of PlainLevenbergMarquardt from this start in 320 iterations,
// where it has settled (0.00231 after 40, 0.00228 after 160, 0.00227 after
// 320 in this build), computed when the test runs.

TEST_F(IpFieldFitTest, DISABLED_PrintP08PlainReference) {
  if (!std::filesystem::exists(GraphiteSurveyFile())) GTEST_SKIP() << "no survey file";
  ASSERT_GE(OpenP08WithIpFree(), 0);
  const double start = DataObjectiveNow();
  const po kept = Project;
  for (int n : {20, 40, 160, 320}) {
    Project = kept;
    const PlainFit f = PlainLevenbergMarquardt(n);
    std::printf("P08 with IP: start %.6g plain %.6g (%d iterations)\n", start, f.Objective, f.Iterations);
  }
}

// The run the toolbar makes with the default settings (20 iterations). The
// first step used to carry the exponent of every layer onto its limit of 1,
// where the run stalled at 0.79 after four iterations.
TEST_F(IpFieldFitTest, FieldSoundingP08WithIpReachesThePlainFitWithinTheDefaultIterations) {
  if (!std::filesystem::exists(GraphiteSurveyFile())) GTEST_SKIP() << "no survey file at " << GraphiteSurveyFile();
  const int index = OpenP08WithIpFree();
  ASSERT_GE(index, 0);
  const double start = DataObjectiveNow();
  const double reference = PlainFitReference(320);
  // The reference restored the project: the station is taken afresh.
  StationData& run = Project.Profile.Stations[index];
  InvertOneStation(run, run);
  const double reached = DataObjectiveNow();
  EXPECT_LE(reached, 1.2 * reference) << "start " << start << ", plain fit " << reference;
  EXPECT_TRUE(Finite(run));
}

}  // namespace

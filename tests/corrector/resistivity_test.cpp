#include <gtest/gtest.h>

#include <cmath>

#include "corrector/corrector_resistivity.h"

using namespace corrector;

TEST(CorrectorResistivity, WorkedStepValue) {
  // K = 100, t = 1 ms, dB/dt, step: v = 1e-3 uV gives (1.2566e-4 / 2e-11)^(2/3) * 4e-4.
  const double rho = ApparentResistivity(true, 1e-3, 1e-3, 100, 0);
  EXPECT_NEAR(rho, 13.62, 0.01);
  EXPECT_DOUBLE_EQ(rho, std::pow(1.2566370614359173e-4 / 2e-11, 2.0 / 3.0) * 4e-4);
}

TEST(CorrectorResistivity, NoValueNoResistivity) {
  EXPECT_EQ(ApparentResistivity(true, 0, 1e-3, 100, 0), MissingValue);
  EXPECT_EQ(ApparentResistivity(true, 1e-22, 1e-3, 100, 0), MissingValue);
  EXPECT_EQ(ApparentResistivity(true, MissingValue, 1e-3, 100, 0), MissingValue);
  EXPECT_DOUBLE_EQ(ApparentResistivity(true, -2.5, 1e-3, 100, 0), ApparentResistivity(true, 2.5, 1e-3, 100, 0));
  EXPECT_DOUBLE_EQ(ApparentResistivity(false, -2.5, 1e-3, 100, 0), ApparentResistivity(false, 2.5, 1e-3, 100, 0));
}

struct InverseCase {
  bool dbdt;
  double v, t, K, P;
};

class CorrectorInverse : public ::testing::TestWithParam<InverseCase> {};

TEST_P(CorrectorInverse, InverseOfForwardIsMagnitude) {
  const InverseCase c = GetParam();
  const double rho = ApparentResistivity(c.dbdt, c.v, c.t, c.K, c.P);
  ASSERT_NE(rho, MissingValue);
  const double back = SignalFromResistivity(c.dbdt, rho, c.t, c.K, c.P);
  EXPECT_NEAR(back, std::fabs(c.v), 1e-6 * std::fabs(c.v));
}

INSTANTIATE_TEST_SUITE_P(
    StepAndPulse, CorrectorInverse,
    ::testing::Values(InverseCase{true, 1e-3, 1e-3, 100, 0}, InverseCase{false, 1e-3, 1e-3, 100, 0},
                      InverseCase{true, -0.37, 2e-5, 2500, 0}, InverseCase{true, 0.37, 2e-5, 2500, 1e-4},
                      InverseCase{true, -5e-4, 3e-3, 2500, 1.6e-3}, InverseCase{false, 2e-2, 1e-4, 400, 5e-3},
                      InverseCase{false, -7e-5, 5e-3, 10000, 2e-4}, InverseCase{true, 1e-3, 1e-3, 100, MissingValue}));

TEST(CorrectorResistivity, NormalisationKeepsResistivityAndLeavesOnePulseAlone) {
  CorrectorState s;
  corrector::stat st;
  st.Moment = 2500;
  for (double pulse : {2e-4, 1.6e-3}) {
    avsentry e;
    e.Time = 1e-3;
    e.Pulse = pulse;
    e.Values[4] = -0.05;
    e.Values[5] = ApparentResistivity(true, -0.05, e.Time, st.Moment, pulse);
    st.Gates.push_back(e);
  }
  s.CorrStations = {st, st};
  for (avsentry& e : s.CorrStations[1].Gates) e.Pulse = 1.6e-3;  // one pulse only
  const corrector::stat unchanged = s.CorrStations[1];
  NormalizeToMaxPulse(s);
  const avsentry& shorter = s.CorrStations[0].Gates[0];
  EXPECT_DOUBLE_EQ(s.CorrStations[0].Pulse, 1.6e-3);
  EXPECT_EQ(shorter.Pulse, 2e-4);
  EXPECT_NEAR(shorter.Values[5], st.Gates[0].Values[5], 1e-6 * st.Gates[0].Values[5]);
  EXPECT_LT(shorter.Values[4], 0);
  EXPECT_NE(shorter.Values[4], -0.05);
  EXPECT_EQ(s.CorrStations[1].Gates, unchanged.Gates);
  // A second run changes nothing.
  const arofstat once = s.CorrStations;
  NormalizeToMaxPulse(s);
  EXPECT_EQ(s.CorrStations, once);
}

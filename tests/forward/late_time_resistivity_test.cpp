/*
 * Checks late-time apparent resistivities against signals whose true resistivity is known.
 * Closed-form signals of a half-space, exact or asymptotic, are fed in, and the result divided by
 * the true resistivity must come out near one. The two single-value inversions are tested
 * directly; the function that works channel by channel is also tested for missing results, scaling
 * and its choice of sweep. That function depends on the global TimeDomain switch, so the fixture
 * resets the globals before and after each test.
 */
#include "forward/late_time_resistivity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/globals.h"

namespace {

constexpr double kMu0 = 4e-7 * std::numbers::pi;
constexpr double kPi = std::numbers::pi;

// Exact step-off responses at the centre of a circular loop (radius a, unit
// current) on a half-space of conductivity sigma.
double CentralLoopDhzDt(double sigma, double a, double t) {
  // With sigma = 0.01, a = 50 and t = 1e-3 this is about 0.089; late time means that it is well
  // below one.
  const double ta = std::sqrt(kMu0 * sigma / (4 * t)) * a;
  return -(1 / (sigma * kMu0 * a * a * a)) *
         (3 * std::erf(ta) - 2 / std::sqrt(kPi) * ta * (3 + 2 * ta * ta) * std::exp(-ta * ta));
}
double CentralLoopHz(double a, double sigma, double t) {
  const double ta = std::sqrt(kMu0 * sigma / (4 * t)) * a;
  return (1 / (2 * a)) *
         (3 / (std::sqrt(kPi) * ta) * std::exp(-ta * ta) + (1 - 3 / (2 * ta * ta)) * std::erf(ta));
}

// With a receiver size of one the moment equals the loop area. The single default sweep counts as
// a step.
multireceiver LoopSetup(bool dfdt, double loopArea) {
  multireceiver s;
  s.Mode = 0;
  s.TxType = TxLoop;
  ABCDMNOPrecords rx;
  rx.RxType = RxLoopHz;
  rx.DfDt = dfdt;
  rx.RxSize = 1.0;
  rx.TxSize = loopArea;
  rx.Sweeps.resize(1);
  s.Receivers.push_back(rx);
  return s;
}

class LateTime : public ::testing::Test {
 protected:
  void SetUp() override { ResetGlobalsToDefaults(); }
  void TearDown() override { ResetGlobalsToDefaults(); }
};

TEST_F(LateTime, HalfSpaceCentralLoopTendsToTrueResistivity) {
  const double rho = 100.0, a = 50.0, area = kPi * a * a;
  const arofdoubleM times{1e-3, 3e-3, 1e-2, 3e-2};
  for (bool dfdt : {true, false}) {
    arofdoubleM values;
    // The field decays, so its derivative is negated to give a positive signal. The factor 1e6 *
    // mu0 turns A/m into microtesla, the unit the function takes its channel values in.
    for (double t : times)
      values.push_back(1e6 * kMu0 * (dfdt ? -CentralLoopDhzDt(1 / rho, a, t) : CentralLoopHz(a, 1 / rho, t)));
    arofdoubleM result;
    LateTimeApparentResistivity(LoopSetup(dfdt, area), 0, times, result, 1.0, values);
    ASSERT_EQ(result.size(), times.size());
    // The inversion is only asymptotic while the input is exact, hence the wide 2 percent.
    for (size_t i = 0; i < times.size(); ++i)
      EXPECT_NEAR(result[i] / rho, 1.0, 0.02) << dfdt << " t=" << times[i];
  }
}

// The pulse forms invert the late-time asymptote of a pulse, the difference of
// two step responses P apart.
TEST_F(LateTime, FinitePulseInvertsPulseAsymptote) {
  const double rho = 30.0, M = 400.0, P = 2e-3;
  for (bool dfdt : {true, false}) {
    for (double t : {1e-4, 1e-3, 1e-2}) {
      auto step = [&](double tt) {
        // The derivative form is minus the time derivative of the field form below: 1.5 / 30 gives
        // the 1 / 20, and the power of time goes from -1.5 to -2.5.
        return dfdt ? kMu0 * M * std::pow(kMu0 / rho, 1.5) / (20 * std::pow(kPi, 1.5) * std::pow(tt, 2.5))
                    : kMu0 * M * std::pow(kMu0 / rho, 1.5) / (30 * std::pow(kPi, 1.5) * std::pow(tt, 1.5));
      };
      EXPECT_NEAR(LateTimeMagnetic(dfdt, step(t), t, M, MissingValue) / rho, 1.0, 1e-9);
      // A pulse length of zero must be taken as a step, just like a missing one.
      EXPECT_NEAR(LateTimeMagnetic(dfdt, step(t), t, M, 0.0) / rho, 1.0, 1e-9);
      EXPECT_NEAR(LateTimeMagnetic(dfdt, step(t) - step(t + P), t, M, P) / rho, 1.0, 1e-5) << dfdt << t;
    }
  }
}

TEST_F(LateTime, ElectricStepAndPulse) {
  const double rho = 20.0, M = 100.0, P = 1e-3;
  // step: V = M / (12 sqrt(rho)) (mu0 / (pi t))^(3/2)
  auto step = [&](double t) { return M / 12 * std::pow(kMu0 / (kPi * t), 1.5) / std::sqrt(rho); };
  for (double t : {1e-3, 1e-2}) {
    EXPECT_NEAR(LateTimeElectric(step(t), t, M, MissingValue) / rho, 1.0, 1e-9);
    const double pulse = LateTimeElectric(step(t) - step(t + P), t, M, P);
    EXPECT_NEAR(pulse / rho, 1.0, 1e-5) << t;
  }
}

TEST_F(LateTime, MissingResults) {
  multireceiver s = LoopSetup(true, 100.0);
  const arofdoubleM times{1e-3, 2e-3, 3e-3};
  arofdoubleM result;
  LateTimeApparentResistivity(s, 0, times, result, 1.0, {0.0, MissingValue, 1.0});
  EXPECT_EQ(result[0], MissingValue);  // zero signal
  EXPECT_EQ(result[1], MissingValue);
  EXPECT_NE(result[2], MissingValue);

  struct Case {
    const char* name;
    int mode, rxType, txType;
    bool timeDomain;
  } cases[] = {
      {"frequency domain", 0, RxLoopHz, TxLoop, false},
      {"mode 2", 2, RxLoopHz, TxLoop, true},
      {"electric receiver of a loop", 0, RxExy, TxLoop, true},
  };
  // The rows share one setup, so each pass sets every switch again and nothing carries over from
  // the row before.
  for (const Case& c : cases) {
    TimeDomain = c.timeDomain;
    s.Mode = c.mode;
    s.TxType = c.txType;
    s.Receivers[0].RxType = c.rxType;
    LateTimeApparentResistivity(s, 0, times, result, 1.0, {1.0, 1.0, 1.0});
    ASSERT_EQ(result.size(), 3u);
    for (double v : result) EXPECT_EQ(v, MissingValue) << c.name;
  }
}

TEST_F(LateTime, SweepOfEachObservedChannel) {
  // Two sweeps: a step and a finite pulse; gates say channel sweep 0, 1.
  multireceiver s = LoopSetup(true, 100.0);
  ABCDMNOPrecords& rx = s.Receivers[0];
  rx.Sweeps.resize(2);
  rx.Sweeps[1].PulseType = PulseFinite;
  rx.Sweeps[1].Pulse = 1e-3;
  // Gates exist only for the two observed channels. Looked up by plain channel number, channel 1
  // would wrongly get the second gate and its pulse.
  rx.Gates = {{1e-3, 0, 0, 0}, {2e-3, 1e-3, 0, 1}};
  const arofdoubleM times{5e-4, 1e-3, 2e-3};
  arofdoubleM result;
  // The first channel is missing, so the observed channels 1 and 2 are counted 0 and 1.
  LateTimeApparentResistivity(s, 0, times, result, 2.0, {MissingValue, 1.0, 1.0});
  // A value of 1.0 at a current of 2.0 becomes 0.5, and 0.5e-6 after the change from micro-units;
  // the moment is 100 * 1.
  EXPECT_DOUBLE_EQ(result[1], LateTimeMagnetic(true, 0.5e-6, 1e-3, 100.0, MissingValue));
  EXPECT_DOUBLE_EQ(result[2], LateTimeMagnetic(true, 0.5e-6, 2e-3, 100.0, 1e-3));
}

}  // namespace

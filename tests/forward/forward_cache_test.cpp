#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/transform_weights.h"
#include "forward/forward_setups.h"

namespace {

using std::numbers::pi;

multireceiver SquareLoop(double half, bool dfdt) { return PolygonLoopSetup(half * std::sqrt(2.0), 4, dfdt); }

timerecord FinitePulse(double pulse, double pause) {
  timerecord w;
  InitTimeRecord(w);
  w.PulseType = PulseFinite;
  w.Pulse = pulse;
  w.Pause = pause;
  return w;
}

const Model kTwoLayers{{100, 10}, {0, 0}, {0, 0}, {1, 1}, {1, 1}, {40}};

arofcomplexM Respond(ForwardEngine& e, multireceiver& s, const arofdoubleM& grid) {
  return Respond(e, s, grid, kTwoLayers)[0];
}

// The caches behave alike for every filter length; the shortest is the
// quickest to build.
class ForwardCacheTest : public ForwardTest {
 protected:
  void SetUp() override {
    ForwardTest::SetUp();
    FilterLength = 100;
  }
};

TEST_F(ForwardCacheTest, StationsWithTheSameGeometryShareOffsetsAndATooCloseReceiverGetsTheMinimumOffset) {
  multireceiver a = VmdHzSetup(0.0, true), b = VmdHzSetup(0.0, true);
  Respond(engine, a, {1e-4});
  const size_t offsets = engine.KernelCache().size();
  ASSERT_EQ(offsets, 1u);
  EXPECT_EQ(engine.KernelCache()[0], MinimumOffset);
  Respond(engine, b, {1e-4});
  EXPECT_EQ(engine.KernelCache().size(), offsets);
}

TEST_F(ForwardCacheTest, GateWidthIsPartOfTheTransformCacheKey) {
  // Two receivers with the same channel and waveform, one a point sample and
  // one integrating over a wide gate: they must not share weights.
  multireceiver s = SquareLoop(50, true);
  s.Receivers.push_back(s.Receivers[0]);
  s.Receivers[1].Gates = {{1e-3, 1.0, 1.5e-3, 0}};
  ararofdoubleM mask(2, arofdoubleM(1, 1.0)), aux;
  ararofcomplexM resp;
  engine.ForwardResponse(s, mask, {1e-3}, {}, {100}, {0}, {0}, {1}, {1}, {}, aux, resp);
  EXPECT_EQ(engine.TransformCache().size(), 2u);
  // A gate over a transient that falls like t^-5/2 averages to more than the
  // value at its centre.
  EXPECT_GT(resp[1][0].Re, resp[0][0].Re * 1.05);
}

TEST_F(ForwardCacheTest, NewChannelTimesOfTheSameCountRebuildTheTransform) {
  multireceiver s = SquareLoop(50, true);
  const auto early = Respond(engine, s, {1e-4, 1e-3});
  const auto late = Respond(engine, s, {2e-4, 2e-3});
  ForwardEngine fresh;
  multireceiver t = SquareLoop(50, true);
  const auto reference = Respond(fresh, t, {2e-4, 2e-3});
  EXPECT_NE(late[0].Re, early[0].Re);
  EXPECT_EQ(late[0].Re, reference[0].Re);
  EXPECT_EQ(late[1].Re, reference[1].Re);
}

TEST_F(ForwardCacheTest, StationWithAnotherNodeRangeLeavesEarlierStationsUnchanged) {
  TimeDomain = false;
  multireceiver a = VmdHzSetup(100, true), b = VmdHzSetup(100, true);
  b.Mode = 5;  // frequency-domain data of the wide node range
  const arofdoubleM periods = {0.01, 0.001};
  const auto before = Respond(engine, a, periods);
  Respond(engine, b, periods);
  const auto after = Respond(engine, a, periods);
  for (size_t k = 0; k < periods.size(); ++k) {
    EXPECT_EQ(after[k].Re, before[k].Re);
    EXPECT_EQ(after[k].Im, before[k].Im);
  }
}

TEST_F(ForwardCacheTest, FrequencyDomainAfterTimeDomainUsesItsOwnHankelWeights) {
  // The time-domain fit of the order-0 transform cuts its singular values
  // more coarsely; those weights must not serve a later frequency-domain
  // response, neither from this engine's node sets nor from the shared
  // pseudo-inverse of the same size.
  arofdoubleM periods;
  for (int i = 0; i < 16; ++i) periods.push_back(1.0 / std::pow(1e5, i / 15.0));
  auto fdResponse = [&](ForwardEngine& e) {
    TimeDomain = false;
    multireceiver s = VmdHzSetup(200, false);
    return Respond(e, s, periods);
  };
  ClearHankelBasisCache();
  ForwardEngine clean;
  const auto reference = fdResponse(clean);
  ClearHankelBasisCache();
  TimeDomain = true;
  multireceiver loop = SquareLoop(50, true);
  Respond(engine, loop, {1e-4, 1e-3});
  ForwardEngine other;
  const auto sameEngine = fdResponse(engine);
  const auto otherEngine = fdResponse(other);
  for (size_t k = 0; k < periods.size(); ++k) {
    SCOPED_TRACE(periods[k]);
    EXPECT_EQ(sameEngine[k].Re, reference[k].Re);
    EXPECT_EQ(sameEngine[k].Im, reference[k].Im);
    EXPECT_EQ(otherEngine[k].Re, reference[k].Re);
    EXPECT_EQ(otherEngine[k].Im, reference[k].Im);
  }
  // And back: the time-domain response is unchanged by the detour.
  TimeDomain = true;
  multireceiver again = SquareLoop(50, true);
  ForwardEngine td;
  ClearHankelBasisCache();
  const auto tdReference = Respond(td, again, {1e-4, 1e-3});
  multireceiver loop2 = SquareLoop(50, true);
  const auto tdAfter = Respond(engine, loop2, {1e-4, 1e-3});
  EXPECT_EQ(tdAfter[0].Re, tdReference[0].Re);
  EXPECT_EQ(tdAfter[1].Re, tdReference[1].Re);
}

TEST_F(ForwardCacheTest, FilterLengthChangeAndClearedCachesGiveFreshWeights) {
  multireceiver s = SquareLoop(50, true);
  const auto with100 = Respond(engine, s, {1e-3});
  FilterLength = 120;
  engine.ResetModellingCache();
  const auto with120 = Respond(engine, s, {1e-3});
  EXPECT_EQ(engine.WavenumberNodes().size(), 120u);
  EXPECT_NEAR(with120[0].Re / with100[0].Re, 1.0, 1e-2);
  // A station still marked prepared after the caches were emptied is prepared
  // again instead of reading past them.
  engine.ClearForwardModelCache();
  const auto again = Respond(engine, s, {1e-3});
  EXPECT_EQ(again[0].Re, with120[0].Re);
}

TEST_F(ForwardCacheTest, ModelsSharingTheirLowerLayersGiveTheResponsesOfAFreshEngine) {
  // The stations of a 1.5D window are computed one after the other with the
  // same lower layers: the engine starts each from the recursion of the one
  // before. Every response must be the one a fresh engine gives, bit for bit,
  // also when a deeper layer differs after all, between other node ranges,
  // and with a computation with sensitivities in between.
  const Model base{{100, 10, 300, 30}, {0, 0, 0, 0}, {0, 0, 0, 0}, {1, 1, 1, 1}, {1, 1, 1, 1}, {20, 40, 60}};
  Model top = base, thick = base, deep = base;
  top.rho[0] = 150;
  top.h[0] = 25;
  thick.h[2] = 70;
  deep.rho[3] = 35;
  const arofdoubleM grid{1e-5, 1e-4, 1e-3};
  multireceiver loop = SquareLoop(50, true);
  const Model order[] = {base, top, base, thick, top, deep, top};
  for (const Model& m : order) {
    multireceiver s = loop, f = loop;
    ForwardEngine fresh;
    EXPECT_EQ(Respond(engine, s, grid, m), Respond(fresh, f, grid, m));
  }
  // A sensitivity run between two plain ones leaves the kept levels alone.
  multireceiver s = loop;
  ararofdoubleM mask(1, arofdoubleM(grid.size(), 1.0));
  arararofdoubleM sens;
  Respond(engine, s, grid, base);
  engine.ForwardResponseWithSensitivities(s, mask, grid, {}, deep.rho, deep.eta, deep.tau, deep.c, deep.mu,
                                          deep.h, sens);
  multireceiver f = loop;
  ForwardEngine fresh;
  EXPECT_EQ(Respond(engine, s, grid, top), Respond(fresh, f, grid, top));
  // A station of another node range in between.
  multireceiver vmd = VmdHzSetup(0.0, true), v2 = vmd;
  Respond(engine, vmd, grid, base);
  ForwardEngine fresh2;
  EXPECT_EQ(Respond(engine, vmd, grid, top), Respond(fresh2, v2, grid, top));
  multireceiver l2 = loop, l3 = loop;
  ForwardEngine fresh3;
  EXPECT_EQ(Respond(engine, l2, grid, top), Respond(fresh3, l3, grid, top));
}

TEST_F(ForwardCacheTest, WaveformStepsOfPulses) {
  struct Case {
    const char* name;
    int pulseType, pulses;
    bool unipolar;
    arofcomplexM expected;  // the non-zero current steps
  };
  const double P = 1e-3, Q = 2e-3;
  const Case cases[] = {
      {"step", PulseStep, 1, false, {{0, 1}}},
      {"one pulse", PulseFinite, 1, false, {{0, 1}, {-P, -1}}},
      {"no pulses counts as one", PulseFinite, 0, false, {{0, 1}, {-P, -1}}},
      {"two bipolar pulses", PulseFinite, 2, false, {{0, 1}, {-P, -1}, {-P - Q, -1}, {-2 * P - Q, 1}}},
      {"two unipolar pulses", PulseFinite, 2, true, {{0, 1}, {-P, -1}, {-P - Q, 1}, {-2 * P - Q, -1}}},
  };
  for (const auto& c : cases) {
    multireceiver s = SquareLoop(50, true);
    timerecord w = FinitePulse(P, Q);
    w.PulseType = c.pulseType;
    w.Pulses = c.pulses;
    w.Unipolar = c.unipolar;
    s.Receivers[0].Sweeps = {w};
    Respond(engine, s, {1e-4});
    arofcomplexM nonZero;
    for (const auto& st : s.Receivers[0].Sweeps[0].Current)
      if (st.Im != 0) nonZero.push_back(st);
    ASSERT_EQ(nonZero.size(), c.expected.size()) << c.name;
    for (size_t i = 0; i < nonZero.size(); ++i) {
      EXPECT_NEAR(nonZero[i].Re, c.expected[i].Re, 1e-15) << c.name;
      EXPECT_EQ(nonZero[i].Im, c.expected[i].Im) << c.name;
    }
  }
}

TEST_F(ForwardCacheTest, FinitePulseIsTheDifferenceOfTwoStepResponses) {
  // Superposition: a rectangular pulse of length P seen at t equals the step
  // response at t minus the step response at t + P.
  const double P = 2e-3;
  multireceiver pulse = SquareLoop(50, true);
  pulse.Receivers[0].Sweeps = {FinitePulse(P, P)};
  const arofdoubleM times = {1e-4, 1e-3};
  const auto p = Respond(engine, pulse, times);
  multireceiver step = SquareLoop(50, true);
  const auto s = Respond(engine, step, {1e-4, 1e-3, 1e-4 + P, 1e-3 + P});
  for (size_t k = 0; k < times.size(); ++k) EXPECT_NEAR(p[k].Re / (s[k].Re - s[k + 2].Re), 1.0, 1e-6);
}

TEST_F(ForwardCacheTest, LinearTurnOffRampAveragesTheStepResponseOverTheRamp) {
  // A long pulse whose current falls linearly over F, with times counted from
  // the end of the ramp (negative RampFront): the response at t is the mean of
  // the step response over [t, t + F]. The reference integrates the engine's
  // own step response by Simpson's rule on 64 intervals.
  const double F = 1e-4;
  multireceiver ramp = SquareLoop(50, true);
  timerecord w = FinitePulse(1.0, 1.0);
  w.RampFront = -F;
  w.RampBack = 1e-3;
  ramp.Receivers[0].Sweeps = {w};
  const arofdoubleM times = {5e-5, 2e-4, 1e-3};
  const auto r = Respond(engine, ramp, times);
  const int intervals = 64;
  for (size_t k = 0; k < times.size(); ++k) {
    arofdoubleM grid;
    for (int i = 0; i <= intervals; ++i) grid.push_back(times[k] + F * i / intervals);
    multireceiver step = SquareLoop(50, true);
    const auto s = Respond(engine, step, grid);
    double sum = s[0].Re + s[intervals].Re;
    for (int i = 1; i < intervals; ++i) sum += (i % 2 ? 4 : 2) * s[i].Re;
    const double mean = sum / (3.0 * intervals);
    EXPECT_NEAR(r[k].Re / mean, 1.0, 1e-5) << "t = " << times[k];
  }
}

}  // namespace

#include <gtest/gtest.h>

#include <cmath>

#include "core/setup_point_tools.h"
#include "forward/forward_setups.h"

// A current waveform drawn by the user in the pulse-shape table: a linear
// switch-off ramp of length F typed as two nodes and refined by the
// intermediate-node tool. By superposition the response at t is the mean of
// the step-off response over [t, t + F]; the reference integrates the
// engine's own step response by Simpson's rule.

namespace {

const Model kTwoLayerEarth{{100, 10}, {0, 0}, {0, 0}, {1, 1}, {1, 1}, {40}};

using UserWaveformTest = ForwardTest;

TEST_F(UserWaveformTest, DrawnLinearRampAveragesTheStepResponse) {
  FilterLength = 100;
  const double F = 1e-4;
  // The table as typed: time in us, amplitude.
  arofcomplexM shape = ShapeFromTable({{"-100", "1"}, {"0", "0"}});
  ASSERT_EQ(shape.size(), 2u);
  shape = InsertIntermediateNodes(shape, 99);
  ASSERT_EQ(shape.size(), 101u);
  timerecord w;
  InitTimeRecord(w);
  w.PulseType = PulseUserDefined;
  w.Pulse = 1;
  w.Pause = 1;
  w.UserShape = shape;
  multireceiver drawn = PolygonLoopSetup(50 * std::sqrt(2.0), 4, true);
  drawn.Receivers[0].Sweeps = {w};
  const arofdoubleM times = {5e-5, 2e-4, 1e-3};
  const arofcomplexM r = Respond(engine, drawn, times, kTwoLayerEarth)[0];
  const int intervals = 64;
  for (size_t k = 0; k < times.size(); ++k) {
    arofdoubleM grid;
    for (int i = 0; i <= intervals; ++i) grid.push_back(times[k] + F * i / intervals);
    multireceiver step = PolygonLoopSetup(50 * std::sqrt(2.0), 4, true);
    const arofcomplexM s = Respond(engine, step, grid, kTwoLayerEarth)[0];
    double sum = s[0].Re + s[intervals].Re;
    for (int i = 1; i < intervals; ++i) sum += (i % 2 ? 4 : 2) * s[i].Re;
    const double mean = sum / (3.0 * intervals);
    // The drawn ramp is a staircase of 100 steps: a midpoint rule of the same mean.
    EXPECT_NEAR(r[k].Re / mean, 1.0, 2e-3) << "t = " << times[k];
    if (k == 0) {
      EXPECT_GT(std::abs(r[k].Re / s[0].Re - 1), 0.2) << "the ramp must matter at early times";
    }
  }
}

}  // namespace

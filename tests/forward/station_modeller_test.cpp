/*
 * Checks that a station's calculated signal and a direct call of the engine agree for a two-layer
 * earth. The same set-up, times and layers go once through StationForwardResponse and once through
 * Respond, and Calc[1] must equal the real part of the direct response scaled by 1e6.
 */
#include <gtest/gtest.h>

#include "forward/forward_setups.h"
#include "forward/station_response.h"

namespace {

using StationModellerTest = ForwardTest;

TEST_F(StationModellerTest, StationResponseRunsOnTheForwardEngine) {
  // The calculated signal of a station is the engine's response times 1e6.
  StationData s;
  s.Params = {arofdoubleM{100, 10}, {0, 0}, {0, 0}, {1, 1}, {1, 1}};
  s.Thickness = {40};
  s.Setup = VmdHzSetup(100, true);
  const arofdoubleM times = {1e-5, 1e-4, 1e-3};
  for (int c = 0; c < 2; ++c) {
    s.Data[c].assign(1, arofdoubleM(times.size(), 1.0));
    s.Calc[c].assign(1, arofdoubleM(times.size(), MissingValue));
  }
  Project = po{};
  Project.Profile.Times = times;
  InstallStationModeller(nullptr);
  StationForwardResponse(s, false, false, true);
  multireceiver setup = VmdHzSetup(100, true);
  const auto direct = Respond(engine, setup, times, {{100, 10}, {0, 0}, {0, 0}, {1, 1}, {1, 1}, {40}});
  // The ratio makes 1e-12 a relative tolerance.
  for (size_t k = 0; k < times.size(); ++k)
    EXPECT_NEAR(s.Calc[1][0][k] / (direct[0][k].Re * 1e6), 1.0, 1e-12);
  Project = po{};
}

}  // namespace

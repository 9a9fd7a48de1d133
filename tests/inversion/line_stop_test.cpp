// The line runs' stop at the noise against a run of every station to the
// iteration limit, on lines made by the program's own forward from known
// models with noise of a known level: the stop may save iterations, never
// fit.
#include <gtest/gtest.h>

#include "noisy_line.h"

namespace {

class StopKeepsFitTest : public LineNoiseTest {};

// Lines whose points carry their noise as errors (1, 2 and 3 %), and one
// whose points carry none (the decays' own scatter stands for the noise),
// from the ten-layer start the program makes: with the stop, every station
// ends within 2 % of the misfit it reaches when it runs all its iterations
// (twice the share of itself the stop lets a fit still change by). Ending
// a station at the first iteration whose chi-square at the errors is at
// most 1 leaves several of them 3-10 % higher, while their fits still fall
// by a few percent an iteration. Where the errors are given the stop still
// ends some stations early.
TEST_F(StopKeepsFitTest, LineRunWithTheStopKeepsTheMisfitOfAFullRun) {
  struct Case {
    const char* name;
    double noise, error;
    bool saves;
  };
  const Case cases[] = {
      {"1 % noise", 0.01, 0.01, true},
      {"2 % noise", 0.02, 0.02, true},
      {"3 % noise", 0.03, 0.03, true},
      {"2 % noise, no errors given", 0.02, 0.0, false},
  };
  constexpr int kStations = 6;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeNoisyLine(kStations, c.noise, c.error, TenLayerStart());
    const Outcome stop = Run(true), full = Run(false);
    for (int i = 0; i < kStations; ++i) {
      SCOPED_TRACE(i);
      const StationData &a = stop.Line.Profile.Stations[i], &b = full.Line.Profile.Stations[i];
      EXPECT_TRUE(Finite(a));
      EXPECT_LE(a.Misfit, 1.02 * b.Misfit);
    }
    if (c.saves) {
      EXPECT_LT(stop.Responses, full.Responses);
    } else {
      EXPECT_LE(stop.Responses, full.Responses);
    }
  }
}

}  // namespace

// The damping search that walks from the middle of its range towards the
// better neighbour (BracketedDampingSearch) against the search that tries
// every damping of the range, on lines made by the program's own forward from
// known models (a conductor that thins and deepens along the line) with
// seeded noise of a known level: the walk must reach the fit of the full
// search with fewer forward computations, never by giving up fit.
#include <gtest/gtest.h>

#include "inversion/station_inversion.h"
#include "noisy_line.h"

namespace {

// The grid of dampings is the step control of the 1.5D windows and the tied
// passes; station runs take the trust region's steps. The lines here are run
// station by station with the grid, so that the search is what is compared.
class DampingWalkTest : public LineNoiseTest {
 protected:
  void TearDown() override {
    BracketedDampingSearch = true;
    TrustRegionSteps = true;
    LineNoiseTest::TearDown();
  }
  Outcome RunWith(bool walk, bool noiseStop) {
    BracketedDampingSearch = walk;
    TrustRegionSteps = false;
    const Outcome o = Run(noiseStop);
    TrustRegionSteps = true;
    BracketedDampingSearch = true;
    return o;
  }
};

// Every station run to the iteration limit (and again with the line runs'
// stop at the noise) ends within 1 % of the misfit the full search reaches in
// the same run, while the line costs at least a fifth fewer forward
// computations (responses and responses with sensitivities; the walk saves
// about a quarter). Where the objective along the range has one low point the
// walk picks the same damping as the full search. A walk that ends after the
// middle and one neighbour when the neighbour is worse (a trial fewer in most
// iterations) leaves three stations of the 1 % line 1.1-1.3 % above the full
// search, and one that ends each station after 15 iterations several by 1-5 %.
TEST_F(DampingWalkTest, ReachesTheFitOfTheFullSearchWithFewerForwardComputations) {
  const NoisyLineCase cases[] = {
      {"1 % noise", 0.01, 0.01},
      {"2 % noise", 0.02, 0.02},
      {"3 % noise", 0.03, 0.03},
      {"2 % noise, no errors given", 0.02, 0.0},
      {"1 % noise, other seed", 0.01, 0.01, 9},
  };
  constexpr int kStations = 8;
  for (const NoisyLineCase& c : cases) {
    SCOPED_TRACE(c.name);
    MakeNoisyLine(kStations, c.noise, c.error, TenLayerStart(), c.seed);
    for (bool noiseStop : {false, true}) {
      SCOPED_TRACE(noiseStop ? "with the stop at the noise" : "to the iteration limit");
      const Outcome full = RunWith(false, noiseStop), walk = RunWith(true, noiseStop);
      for (int i = 0; i < kStations; ++i) {
        SCOPED_TRACE(i);
        const StationData &a = walk.Line.Profile.Stations[i], &b = full.Line.Profile.Stations[i];
        ASSERT_TRUE(Finite(a));
        EXPECT_LE(a.Misfit, 1.01 * b.Misfit);
      }
      EXPECT_LT(walk.Responses, 0.8 * full.Responses);
    }
  }
}

}  // namespace

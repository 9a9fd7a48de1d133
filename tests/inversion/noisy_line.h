#pragma once

// Lines of soundings made by the program's own forward with seeded relative
// noise of a known level, for the tests of the line runs' stop at the noise.

#include <cstdint>
#include <random>

#include "forward/forward_engine.h"
#include "inversion/inversion_drivers.h"
#include "inversion/line_threads.h"
#include "inversion_fixture.h"

// The start model the program makes: ten layers of one resistivity on a grid
// of thin layers thickening with depth.
inline LayeredModel TenLayerStart() {
  LayeredModel start;
  double h = 2.54;
  for (int k = 0; k < 10; ++k) {
    start.rho.push_back(50);
    if (k < 9) start.h.push_back(h);
    h *= 1.3;
  }
  return start;
}

// Replaces the project with a line of `count` soundings 50 m apart over a
// conductor that thins and deepens along the line, with seeded relative
// noise `noise`; each point carries the error `error` in its weight (the
// readers' weight 1 - e of an error e; 0: none). Every station starts from
// `start`.
inline void MakeNoisyLine(int count, double noise, double error, const LayeredModel& start, unsigned seed = 5) {
  Project = po{};
  ClearForwardModelCache();
  MakeGrid(true);
  std::mt19937_64 rng(seed);
  std::normal_distribution<double> gauss(0.0, noise);
  for (int i = 0; i < count; ++i) {
    const LayeredModel truth{{150, 8 + 2.0 * i, 400}, {25 + 2.0 * i, 30 - 2.0 * i}};
    StationData s = MakeSounding(truth, true);
    for (double& v : s.Data[1][0]) v *= 1.0 + gauss(rng);
    for (double& w : s.Weights[1][0]) w = error > 0 ? 1.0 - error : 1.0;
    SetModel(s, start);
    s.Position = 50.0 * i;
    Project.Profile.Stations.push_back(s);
  }
  Project.CurrentStation = 0;
}

// A line of a test's table: its name, the noise, the points' error (0: none)
// and the noise's seed.
struct NoisyLineCase {
  const char* name;
  double noise, error;
  unsigned seed = 5;
};

// Line runs on one thread (the results are the same bits on any number),
// with the stop at the noise on or off.
class LineNoiseTest : public InversionTest {
 protected:
  void SetUp() override {
    InversionTest::SetUp();
    StartTimeDomainLine();
    SetLineRunThreads(1);
  }
  void TearDown() override {
    SetLineRunThreads(0);
    LineRunNoiseStop = true;
    InversionTest::TearDown();
  }
  // The line's models after a station-by-station ("To end") or 1.5D run over
  // the whole line, with the forward calls it took; the project is left as
  // it was.
  struct Outcome {
    po Line;
    std::uint64_t Responses = 0;  // responses and responses with sensitivities
  };
  Outcome Run(bool noiseStop, bool window = false) {
    const po start = Project;
    LineRunNoiseStop = noiseStop;
    Inversion15DEnabled = window;
    const std::uint64_t r0 = ForwardResponseCount() + SensitivityResponseCount();
    InvertStationRange(0, static_cast<int>(Project.Profile.Stations.size()) - 1, true);
    Outcome o{Project, ForwardResponseCount() + SensitivityResponseCount() - r0};
    Inversion15DEnabled = false;
    LineRunNoiseStop = true;
    Project = start;
    return o;
  }
};

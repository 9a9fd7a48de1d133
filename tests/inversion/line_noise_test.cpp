// Line runs that end each station at the noise of its data, on lines made by
// the program's own forward with noise of a known level: the noise estimate
// of a decay, the stop against a run of every iteration, and the cost and
// the lateral tie of the 1.5D run against station by station.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "core/sort_stats.h"
#include "core/transform_weights.h"
#include "forward/forward_engine.h"
#include "inversion/inversion_drivers.h"
#include "inversion/line_threads.h"
#include "inversion/noise_level.h"
#include "inversion_fixture.h"
#include "noisy_line.h"

namespace {

// Chi-square per point of a station's fit at the errors its weights carry,
// reckoned here from the records alone.
double ChiSquare(const StationData& s) {
  double sum = 0;
  int n = 0;
  for (size_t k = 0; k < s.Data[1][0].size(); ++k) {
    const double d = s.Data[1][0][k], m = s.Calc[1][0][k], e = 1.0 - s.Weights[1][0][k];
    sum += std::pow((d - m) / (e * std::fabs(d)), 2);
    ++n;
  }
  return sum / n;
}

// The noise of a decay made by the forward with seeded noise of a known
// level, estimated from the decay alone: averaged over 32 seeds it is
// within a fifth of the level; a clean decay shows (next to) none, so that
// the bends of a layered earth's decay are not taken for noise.
TEST_F(LineNoiseTest, ScatterOfADecayIsItsNoise) {
  struct Case {
    LayeredModel truth;
    double noise;
  };
  const Case cases[] = {
      {{{100, 10, 300}, {20, 40}}, 0.01},
      {{{100, 10, 300}, {20, 40}}, 0.03},
      {{{20, 300, 5}, {10, 60}}, 0.05},
      {{{500, 50, 5, 200}, {15, 30, 50}}, 0.02},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.noise);
    const StationData clean = MakeSounding(c.truth, true);
    EXPECT_LT(CurveScatter(Project.Profile.Times, clean.Data[1][0]), 0.002);
    double sum = 0;
    for (unsigned seed = 1; seed <= 32; ++seed) {
      std::mt19937_64 rng(seed);
      std::normal_distribution<double> gauss(0.0, c.noise);
      arofdoubleM v = clean.Data[1][0];
      for (double& x : v) x *= 1.0 + gauss(rng);
      sum += CurveScatter(Project.Profile.Times, v);
    }
    EXPECT_NEAR(sum / 32, c.noise, 0.2 * c.noise);
  }
}

// A chi-square is only known where every point has an error.
TEST_F(LineNoiseTest, ChiSquareNeedsAnErrorAtEveryPoint) {
  EXPECT_DOUBLE_EQ(ChiSquarePerPoint({0.02, -0.01}, {0.02, 0.01}), 1.0);
  EXPECT_DOUBLE_EQ(ChiSquarePerPoint({0.04}, {0.02}), 4.0);
  EXPECT_TRUE(std::isinf(ChiSquarePerPoint({0.01, 0.01}, {0.02, 0.0})));
  EXPECT_TRUE(std::isinf(ChiSquarePerPoint({}, {})));
}

// A line whose points carry their errors (the noise added), from a start of
// the true layer count and from the ten-layer start the program makes: each
// station ends at the noise, with a fit no worse at the data's errors than
// when every station runs all its iterations (a chi-square of at most the
// larger of 1 and that run's, a misfit within 2 % of that run's), at fewer
// forward calls.
TEST_F(LineNoiseTest, LineRunEndsEachStationAtTheNoise) {
  struct Case {
    const char* name;
    double noise;
    LayeredModel start;
  };
  const Case cases[] = {
      {"3 % noise, three layers", 0.03, {{100, 100, 100}, {25, 30}}},
      {"5 % noise, three layers", 0.05, {{100, 100, 100}, {25, 30}}},
      {"3 % noise, ten layers", 0.03, TenLayerStart()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeNoisyLine(5, c.noise, c.noise, c.start);
    const Outcome noise = Run(true), full = Run(false);
    for (size_t i = 0; i < 5; ++i) {
      SCOPED_TRACE(i);
      const StationData &a = noise.Line.Profile.Stations[i], &b = full.Line.Profile.Stations[i];
      EXPECT_LE(ChiSquare(a), std::max(1.0, ChiSquare(b)));
      EXPECT_LE(a.Misfit, 1.02 * b.Misfit) << b.Misfit;
      EXPECT_TRUE(Finite(a));
    }
    EXPECT_LT(noise.Responses, full.Responses);
  }
}

// Errors far below the noise (as stacking statistics of field data often
// are): no station is at the noise, and the run is the run of every
// iteration, bit for bit.
TEST_F(LineNoiseTest, ErrorsBelowTheNoiseDoNotEndTheRun) {
  MakeNoisyLine(4, 0.03, 0.002, {{100, 100, 100}, {25, 30}});
  const Outcome noise = Run(true), full = Run(false);
  EXPECT_EQ(noise.Responses, full.Responses);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(noise.Line.Profile.Stations[i].Params[0], full.Line.Profile.Stations[i].Params[0]);
    EXPECT_EQ(noise.Line.Profile.Stations[i].Misfit, full.Line.Profile.Stations[i].Misfit);
  }
}

// The 1.5D run from the ten-layer start, with and without errors on the
// points: at most twice the forward calls of station by station, and where
// the errors are known each station's fit no worse at them than alone (its
// total chi-square up by at most 1 at errors scaled so that its fit alone
// stands at the noise).
TEST_F(LineNoiseTest, WindowRunCostsAtMostTwiceStationByStation) {
  for (double error : {0.03, 0.0}) {
    SCOPED_TRACE(error);
    MakeNoisyLine(6, 0.03, error, TenLayerStart());
    const Outcome alone = Run(true, false), window = Run(true, true);
    EXPECT_LE(window.Responses, 2 * alone.Responses);
    for (size_t i = 0; i < 6; ++i) {
      SCOPED_TRACE(i);
      const StationData &a = alone.Line.Profile.Stations[i], &w = window.Line.Profile.Stations[i];
      EXPECT_TRUE(Finite(w));
      if (error == 0) continue;
      const double n = static_cast<double>(a.Data[1][0].size());
      EXPECT_LE(n * (ChiSquare(w) - ChiSquare(a)) / std::max(ChiSquare(a), 1.0), 1.0 + 1e-9);
    }
  }
}

// log10 of the resistivity at depth z of a station's model.
double Log10RhoAt(const StationData& s, double z) {
  double top = 0;
  for (size_t k = 0; k + 1 < s.Params[0].size() && k < s.Thickness.size(); ++k) {
    top += s.Thickness[k];
    if (z < top) return std::log10(s.Params[0][k]);
  }
  return std::log10(s.Params[0].back());
}

// The mean |difference of log10 resistivity| of two models over 40 depths
// from 2 to 160 m (evenly in the logarithm): models of different layer
// grids compare by what they say of the ground.
double ProfileDistance(const StationData& a, const StationData& b) {
  double sum = 0;
  for (int i = 0; i < 40; ++i) {
    const double z = 2.0 * std::pow(80.0, i / 39.0);
    sum += std::fabs(Log10RhoAt(a, z) - Log10RhoAt(b, z));
  }
  return sum / 40;
}

// The line's mean difference between neighbours, mean distance from the
// truth MakeNoisyLine made and mean chi-square at the points' errors.
struct LineFigures {
  double Neighbours = 0, Truth = 0, Chi = 0;
};
LineFigures Figures(const po& line) {
  const auto& st = line.Profile.Stations;
  const int n = static_cast<int>(st.size());
  LineFigures f;
  for (int i = 0; i < n; ++i) {
    StationData truth = st[i];
    SetModel(truth, {{150, 8 + 2.0 * i, 400}, {25 + 2.0 * i, 30 - 2.0 * i}});
    f.Truth += ProfileDistance(st[i], truth) / n;
    f.Chi += ChiSquare(st[i]) / n;
    if (i + 1 < n) f.Neighbours += ProfileDistance(st[i], st[i + 1]) / (n - 1);
  }
  return f;
}

// A line over a conductor that deepens slowly, from the ten-layer start:
// fitted station by station the models of neighbours differ by far more
// than the ground does, where a sounding's data leave its layers free. The
// 1.5D run makes neighbours at least 30 % more alike, at a chi-square
// within 10 % of station by station's and no farther from the truth.
TEST_F(LineNoiseTest, WindowRunMakesNeighboursAlikeAtTheSameMisfit) {
  const NoisyLineCase cases[] = {
      {"4 % noise", 0.04, 0.04, 5},
      {"3 % noise, another seed", 0.03, 0.03, 11},
  };
  for (const NoisyLineCase& c : cases) {
    SCOPED_TRACE(c.name);
    MakeNoisyLine(16, c.noise, c.error, TenLayerStart(), c.seed);
    const Outcome alone = Run(true, false), window = Run(true, true);
    const LineFigures a = Figures(alone.Line), w = Figures(window.Line);
    EXPECT_LE(w.Neighbours, 0.7 * a.Neighbours) << a.Neighbours << " " << w.Neighbours;
    EXPECT_LE(w.Chi, 1.1 * a.Chi) << a.Chi << " " << w.Chi;
    EXPECT_LE(w.Truth, a.Truth) << a.Truth << " " << w.Truth;
    EXPECT_TRUE(LastLineRun().Lateral);
    EXPECT_EQ(LineRunSummaryText(LastLineRun()).rfind("1.5D line run done: 16 of 16 stations", 0), 0u)
        << LineRunSummaryText(LastLineRun());
  }
}

// A 1.5D run over the whole line with `observer` watching its progress.
LineRunReport WindowRunWatchedBy(ProgressObserver& observer) {
  InstallProgress(&observer);
  Inversion15DEnabled = true;
  const LineRunReport r = InvertStationRange(0, static_cast<int>(Project.Profile.Stations.size()) - 1, true);
  Inversion15DEnabled = false;
  InstallProgress(nullptr);
  return r;
}

// Stops the run at the first report of a tied pass.
class StopInTiedPass : public ProgressObserver {
 public:
  void Progress(int, const std::string& Text) override {
    if (Text.rfind("1.5D pass", 0) == 0) StopRequested = true;
  }
};

// A stop while a 1.5D run ties its stations keeps the fits already made:
// every station of the range holds a fit of its own data (none is left at
// its start model), and the report names the stopped 1.5D run.
TEST_F(LineNoiseTest, StopInATiedPassKeepsTheFitsMade) {
  MakeNoisyLine(5, 0.03, 0.03, TenLayerStart());
  const po before = Project;
  StopInTiedPass stopper;
  const LineRunReport r = WindowRunWatchedBy(stopper);
  EXPECT_TRUE(r.Stopped);
  EXPECT_EQ(r.Done, 5);
  for (size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const StationData& s = Project.Profile.Stations[i];
    EXPECT_NE(s.Params[0], before.Profile.Stations[i].Params[0]);
    EXPECT_LT(ChiSquare(s), 2.0);
  }
  EXPECT_EQ(LineRunSummaryText(r).rfind("1.5D line run stopped: 5 of 5 stations", 0), 0u) << LineRunSummaryText(r);
}

// A stop while a 1.5D run fits the stations alone ends the run there: it
// reports the stop, installs no station and leaves every model as it was.
TEST_F(LineNoiseTest, StopWhileFittingTheStationsAloneChangesNoStation) {
  MakeNoisyLine(4, 0.03, 0.03, TenLayerStart());
  const po before = Project;
  StopAtFirstReport stopper;
  InstallProgress(&stopper);
  Inversion15DEnabled = true;
  const LineRunReport r = InvertStationRange(0, 3, true);
  Inversion15DEnabled = false;
  EXPECT_TRUE(r.Stopped);
  EXPECT_EQ(r.Done, 0);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(Project.Profile.Stations[i].Params[0], before.Profile.Stations[i].Params[0]);
    EXPECT_EQ(Project.Profile.Stations[i].Thickness, before.Profile.Stations[i].Thickness);
  }
}

}  // namespace

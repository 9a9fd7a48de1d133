// Smoothing and denoising of decays made by the forward engine, with seeded noise.

#include <random>

#include "core/decay_denoising.h"
#include "core/decay_smoothing.h"
#include "inversion/born_inversion.h"
#include "inversion_fixture.h"

namespace {

// RMS of ln(a / b) over channels [from, to) of one curve.
double LogRms(const arofdoubleM& a, const arofdoubleM& b, size_t from, size_t to) {
  double s = 0.0;
  int n = 0;
  for (size_t c = from; c < to; ++c) {
    const double r = std::log(a[c] / b[c]);
    s += r * r;
    ++n;
  }
  return std::sqrt(s / n);
}

class DecayProcessingTest : public InversionTest {
 protected:
  void SetUp() override {
    InversionTest::SetUp();
    MakeGrid(true);
    TimeDomain = true;
    clean = MakeSounding({{100, 20}, {80}}, true);
    truth = clean.Data[1][0];
  }
  // The clean decay with relative Gaussian noise of the given level.
  StationData Noisy(double level, std::uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::normal_distribution<double> g(0.0, 1.0);
    StationData s = clean;
    for (double& v : s.Data[1][0]) v *= 1.0 + level * g(rng);
    return s;
  }
  StationData clean;
  arofdoubleM truth;
};

}  // namespace

// The smoothness is the weakest of the smoothing dialog (factor 0.1): on 25
// gates stronger settings pull the curve towards the quadratic trend of the
// whole decay (the roughness penalty grows as the gates get fewer).
constexpr double kLambda = 0.1;

TEST_F(DecayProcessingTest, SmoothingBringsNoisyLateTimesCloserToTheTruth) {
  // Late times: the last ten of 25 gates, over four noise draws.
  double before = 0.0, after = 0.0;
  for (std::uint64_t seed : {1u, 2u, 3u, 4u}) {
    Install(Noisy(0.05, seed));
    const arofdoubleM noisy = Project.Profile.Stations[0].Data[1][0];
    SmoothDecays(Project, 0, 1, 0, false, false, kLambda);
    before += LogRms(noisy, truth, 15, 25);
    after += LogRms(Project.Profile.Stations[0].Data[1][0], truth, 15, 25);
    Project.Profile.Stations.clear();
  }
  EXPECT_LT(after, before / 1.25) << before << " -> " << after;
}

TEST_F(DecayProcessingTest, CleanDecayIsLeftNearlyUnchanged) {
  Install(clean);
  SmoothDecays(Project, 0, 1, 0, false, false, kLambda);
  const arofdoubleM& v = Project.Profile.Stations[0].Data[1][0];
  for (size_t c = 0; c < v.size(); ++c) EXPECT_NEAR(v[c] / truth[c], 1.0, 0.02) << c;
}

TEST_F(DecayProcessingTest, OutlierGateHardlyMovesItsNeighbours) {
  StationData s = clean;
  s.Data[1][0][17] *= 4.0;
  Install(s);
  SmoothDecays(Project, 0, 1, 0, false, false, kLambda);
  const arofdoubleM& v = Project.Profile.Stations[0].Data[1][0];
  for (size_t c = 0; c < v.size(); ++c)
    if (c != 17) {
      EXPECT_NEAR(v[c] / truth[c], 1.0, 0.03) << c;
    }
  // The spike itself is pulled most of the way back.
  EXPECT_LT(std::fabs(std::log(v[17] / truth[17])), 0.25 * std::log(4.0));
}

TEST_F(DecayProcessingTest, NegativeDecayKeepsItsSignAndMissingValuesStayMissing) {
  StationData s = Noisy(0.03, 7);
  for (double& v : s.Data[1][0]) v = -v;
  s.Data[1][0][5] = MissingValue;
  Install(s);
  SmoothDecays(Project, 0, 1, 0, false, false, kLambda);
  const arofdoubleM& v = Project.Profile.Stations[0].Data[1][0];
  EXPECT_EQ(v[5], MissingValue);
  for (size_t c = 0; c < v.size(); ++c)
    if (c != 5) {
      EXPECT_NEAR(-v[c] / truth[c], 1.0, 0.05) << c;
    }
}

TEST_F(DecayProcessingTest, ShortSweepsPassUnchangedAndValuesReturnToTheirChannels) {
  // Two sweeps whose channels alternate in the time grid; the first has only
  // five values left (fewer than six: not smoothed), the second all of its own.
  Project.Profile.Currents.assign(25, 0.0);
  for (size_t c = 1; c < 25; c += 2) Project.Profile.Currents[c] = 5.0;
  Project.Profile.HasCurrents = true;
  StationData s = Noisy(0.03, 11);
  for (size_t c = 10; c < 25; c += 2) s.Data[1][0][c] = MissingValue;
  Install(s);
  const arofdoubleM before = Project.Profile.Stations[0].Data[1][0];
  // Twelve gates in a sweep: a lighter touch keeps the fit close.
  SmoothDecays(Project, 0, 1, 0, false, false, kLambda / 10.0);
  const arofdoubleM& v = Project.Profile.Stations[0].Data[1][0];
  for (size_t c = 0; c < 10; c += 2) EXPECT_EQ(v[c], before[c]) << c;
  for (size_t c = 1; c < 25; c += 2) EXPECT_NEAR(v[c] / truth[c], 1.0, 0.1) << c;  // 3 % noise
}

TEST_F(DecayProcessingTest, JointWindowWritesOnlyTheCentreStation) {
  Install(Noisy(0.05, 21));
  Project.Profile.Stations.push_back(Noisy(0.05, 22));
  Project.Profile.Stations.push_back(Noisy(0.05, 23));
  const StationData first = Project.Profile.Stations[0], last = Project.Profile.Stations[2];
  const arofdoubleM noisy = Project.Profile.Stations[1].Data[1][0];
  SmoothDecays(Project, 1, 1, 1, false, true, kLambda);
  EXPECT_EQ(Project.Profile.Stations[0].Data, first.Data);
  EXPECT_EQ(Project.Profile.Stations[2].Data, last.Data);
  EXPECT_LT(LogRms(Project.Profile.Stations[1].Data[1][0], truth, 15, 25), LogRms(noisy, truth, 15, 25));
}

TEST_F(DecayProcessingTest, CrossZeroWithoutASignChangeKeepsTheFirstSign) {
  StationData s = Noisy(0.03, 17);
  for (double& v : s.Data[1][0]) v = -v;
  Install(s);
  SmoothDecays(Project, 0, 1, 0, true, false, kLambda);
  for (double v : Project.Profile.Stations[0].Data[1][0]) EXPECT_LT(v, 0.0);
}

// The denoising fits on a signed logarithmic scale whose linear part starts
// two decades below the geometric mean of the segment: the latest gates,
// below that scale, count as noise and are followed loosely. The checks
// cover the gates above it (0 to 19 here).
TEST_F(DecayProcessingTest, DenoisingBringsNoisyLateTimesCloserToTheTruth) {
  double before = 0.0, after = 0.0;
  for (std::uint64_t seed : {1u, 2u, 3u, 4u}) {
    const StationData s = Noisy(0.05, seed);
    arofcomplexM pairs;
    for (size_t c = 0; c < truth.size(); ++c) pairs.push_back({Project.Profile.Times[c], s.Data[1][0][c]});
    const arofcomplexM out = DenoiseCurve(pairs, true, nullptr);
    arofdoubleM noisy, fitted;
    for (size_t c = 0; c < pairs.size(); ++c) {
      EXPECT_EQ(out[c].Re, pairs[c].Re);
      noisy.push_back(pairs[c].Im);
      fitted.push_back(out[c].Im);
    }
    before += LogRms(noisy, truth, 8, 20);
    after += LogRms(fitted, truth, 8, 20);
  }
  EXPECT_LT(after, before / 1.5) << before << " -> " << after;
}

TEST_F(DecayProcessingTest, DenoisingLeavesACleanDecayNearlyUnchanged) {
  arofcomplexM pairs;
  for (size_t c = 0; c < truth.size(); ++c) pairs.push_back({Project.Profile.Times[c], truth[c]});
  const arofcomplexM out = DenoiseCurve(pairs, true, nullptr);
  for (size_t c = 0; c < 20; ++c) EXPECT_NEAR(out[c].Im / truth[c], 1.0, 0.06) << c;
}

TEST_F(DecayProcessingTest, DenoisingAnOutlierGateHardlyMovesTheOthers) {
  arofcomplexM pairs;
  for (size_t c = 0; c < truth.size(); ++c) pairs.push_back({Project.Profile.Times[c], truth[c]});
  const arofcomplexM clean = DenoiseCurve(pairs, true, nullptr);
  pairs[14].Im *= 4.0;
  const arofcomplexM out = DenoiseCurve(pairs, true, nullptr);
  for (size_t c = 0; c < 20; ++c) {
    if (c != 14) {
      EXPECT_NEAR(out[c].Im / clean[c].Im, 1.0, 0.08) << c;
    }
  }
  EXPECT_LT(std::fabs(std::log(out[14].Im / truth[14])), 0.5 * std::log(4.0));
}

TEST(DecayDenoising, RepeatedReadingsShareOnePointsWeight) {
  // Points 1 and 2 at one time, the others spread out.
  const arofdoubleM w = ExpSumPointWeights({0.0, 0.5, 0.5, 1.0});
  EXPECT_EQ(w, (arofdoubleM{1.0, 0.25, 0.25, 1.0}));
}

TEST(DecayDenoising, TooShortOrTimelessSegmentsComeBackUnchanged) {
  const arofcomplexM one{{1e-3, 5.0}};
  EXPECT_EQ(DenoiseCurve(one, true, nullptr), one);
  const arofcomplexM atOneSecond{{1.0, 5.0}, {1.0, 4.0}, {1.0, 3.0}};
  EXPECT_EQ(DenoiseCurve(atOneSecond, true, nullptr), atOneSecond);
}

TEST(DecayDenoising, AnchorWeightPinsAPoint) {
  // A straight decay with one point off the line: anchored, the fit goes through it.
  arofcomplexM pairs;
  for (int i = 0; i < 12; ++i) {
    const double t = 1e-4 * std::pow(10.0, i / 5.0);
    pairs.push_back({t, std::pow(t, -2.5) * 1e-12});
  }
  pairs[6].Im *= 2.0;
  arofdoubleM w(12, 1.0);
  w[6] = 100.0;
  const arofcomplexM free = DenoiseCurve(pairs, true, nullptr);
  const arofcomplexM anchored = DenoiseCurve(pairs, true, &w);
  EXPECT_LT(std::fabs(std::log(anchored[6].Im / pairs[6].Im)), std::fabs(std::log(free[6].Im / pairs[6].Im)));
  EXPECT_NEAR(anchored[6].Im / pairs[6].Im, 1.0, 0.1);
}

TEST(DecaySmoothingCore, SolveLdlSolvesASymmetricSystem) {
  ararofdoubleM a{{4, 1, 2}, {1, 5, 1}, {2, 1, 6}};
  const arofdoubleM x{1.0, -2.0, 3.0};
  arofdoubleM g(3, 0.0);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) g[i] += a[i][j] * x[j];
  const arofdoubleM got = SolveLDL(a, g);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], x[i], 1e-12);
}

TEST(DecaySmoothingCore, FitStaysWithinTheRangeOfTheValues) {
  // A step: a polynomial fit would overshoot on both sides of it.
  arofdoubleM x, y;
  for (int i = 0; i < 20; ++i) {
    x.push_back(i);
    y.push_back(i < 10 ? 0.0 : 10.0);
  }
  for (double v : SmoothCurve(x, y, nullptr, 0.1)) {
    EXPECT_GE(v, -2.0);
    EXPECT_LE(v, 12.0);
  }
}

TEST(DecaySmoothingCore, TrendFollowsAQuadraticDespiteOneOutlier) {
  arofdoubleM x, y;
  for (int i = 0; i < 20; ++i) {
    x.push_back(1.0 + i);
    y.push_back(3.0 - 0.5 * i + 0.02 * i * i);
  }
  y[9] += 50.0;
  const auto c = RobustQuadraticTrend(x, y);
  EXPECT_NEAR(c[0], 3.0, 0.05);
  EXPECT_NEAR(c[1], -0.5, 0.02);
  EXPECT_NEAR(c[2], 0.02, 0.002);
}

TEST(DecaySmoothingCore, ResidualWeightsCapTheLargeResiduals) {
  const arofdoubleM rho = ResidualWeights({0.01, 0.01, 0.01, 10.0, 0.0}, 0.001);
  EXPECT_EQ(rho[4], 0.0);
  EXPECT_GT(rho[0], rho[3] * 10.0);
}

TEST_F(DecayProcessingTest, PrepareDecayMergesRepeatedSweeps) {
  // Three repetitions of the decay at the same times, with noise.
  std::mt19937_64 rng(9);
  std::normal_distribution<double> g(0.0, 0.03);
  arofdoubleM values, times;
  arofintM sweeps;
  for (int rep = 2; rep >= 0; --rep)
    for (size_t c = 0; c < truth.size(); ++c) {
      values.push_back(truth[c] * (1.0 + g(rng)));
      times.push_back(Project.Profile.Times[c]);
      sweeps.push_back(rep);
    }
  const arofcomplexM out = PrepareDecay(values, times, sweeps, nullptr, kLambda);
  ASSERT_EQ(out.size(), truth.size());
  EXPECT_EQ(sweeps.front(), 0);
  for (size_t c = 0; c < out.size(); ++c) {
    EXPECT_EQ(out[c].Re, Project.Profile.Times[c]);
    EXPECT_NEAR(out[c].Im / truth[c], 1.0, 0.04) << c;
  }
}

TEST_F(DecayProcessingTest, BornInversionTakesTheSmoothedDecaysWhenAsked) {
  Install(Noisy(0.05, 31));
  // What the data-processing command makes of the station.
  po copy;
  copy.Profile.Times = Project.Profile.Times;
  copy.Profile.Stations.push_back(Project.Profile.Stations[0]);
  SmoothDecays(copy, 0, 1, 0, false, false, 1.0);
  ResetBornModule(Project);
  InstallBornDecaySmoother(BornSmoothDecays);
  BornUseSmoothedData = true;
  const arofdoubleM noisy = Project.Profile.Stations[0].Data[1][0];
  PrepareBornPoints(0);
  ASSERT_EQ(BornPoints.size(), truth.size());
  for (const BornPoint& p : BornPoints) EXPECT_EQ(p.Observed, copy.Profile.Stations[0].Data[1][0][p.Channel]);
  EXPECT_NE(copy.Profile.Stations[0].Data[1][0], noisy);
  // The station keeps its data.
  EXPECT_EQ(Project.Profile.Stations[0].Data[1][0], noisy);
  ClearBornKernels(Project);
  BornBoundaries.clear();
}

/*
 * Checks the Born inversion of single stations, from the response tables up to the finished layer
 * model, and the numerical routines under it. InstallLine puts synthetic soundings into the global
 * project, PrepareBornPoints turns a station's decay into BornPoints and gives the station its
 * table, BuildBornStartModel lays out the layers, and BornForward predicts from them.
 * InvertBornStation needs no more than InstallLine before it. Results are read from globals such
 * as BornModel and BornBoundaries, which a later call overwrites, so a test copies what it wants
 * to compare.
 */
#include "inversion/born_inversion.h"

#include <gtest/gtest.h>

#include <cmath>

#include "born_fixture.h"

namespace {

// An empty thickness list leaves one layer without a bottom. The sounding carries its computed
// response in Calc, which the table test takes as the exact answer.
StationData HalfSpace(double rho) { return MakeSounding({{rho}, {}}, true); }

// BornModel holds conductivities in S/m. The reciprocals are returned as a copy, so one result
// survives the next inversion.
arofdoubleM Resistivities() {
  arofdoubleM rho(BornModel.size());
  for (size_t k = 0; k < rho.size(); ++k) rho[k] = 1.0 / BornModel[k];
  return rho;
}

// Prediction of a uniform model of resistivity rho through the tables.
void PredictUniform(double rho) {
  BornModel.assign(BornLayerCount, 1.0 / rho);
  BornResetEstimates = true;
  BornForward(0, BornModel);
}

TEST_F(BornTest, HalfSpaceTableReproducesTheExactResponse) {
  InstallLine({HalfSpace(100)});
  PrepareBornPoints(0);
  BuildBornStartModel();
  ASSERT_EQ(BornPoints.size(), Project.Profile.Times.size());
  // Between the tabulated resistivities (steps of a factor 1.2).
  for (double rho : {0.5, 7.3, 45.0, 100.0, 2600.0}) {
    // The reference is computed directly for the same resistivity while the installed station
    // stays at 100 Ohm m, so the table has to serve values far from the station's own model.
    StationData exact = HalfSpace(rho);
    PredictUniform(rho);
    for (const BornPoint& pt : BornPoints) {
      const double e = exact.Calc[1][pt.Receiver][pt.Channel];
      EXPECT_NEAR(pt.Predicted, e, 0.01 * std::fabs(e)) << "rho " << rho << " t " << pt.Time;
      // In a uniform model any averaging over depth must give back the layer value, so the
      // tolerance covers rounding alone.
      EXPECT_NEAR(1.0 / pt.Conductivity, rho, 1e-9 * rho);
    }
  }
  // The station itself is left as it was, apart from its table index.
  EXPECT_EQ(Project.Profile.Stations[0].Params[0], (arofdoubleM{100}));
  EXPECT_EQ(Project.Profile.Stations[0].BornKernelIndex, 0);
}

// Indexes follow first use: station 0 gets table 0, station 1 has the same set-up and shares it,
// and the transmitter raised to 30 m needs table 1. Clearing must also put the stations back to
// -1, or they would point into an empty list.
TEST_F(BornTest, OneTablePerSetupAndAnElevatedTransmitterGetsItsOwn) {
  StationData s = HalfSpace(100);
  StationData raised = s;
  raised.Setup.TxElevation = 30.0;
  InstallLine({s, s, raised});
  for (int i = 0; i < 3; ++i) PrepareBornPoints(i);
  EXPECT_EQ(BornKernels.size(), 2u);
  EXPECT_EQ(Project.Profile.Stations[1].BornKernelIndex, 0);
  EXPECT_EQ(Project.Profile.Stations[2].BornKernelIndex, 1);
  ClearBornKernels(Project);
  EXPECT_TRUE(BornKernels.empty());
  EXPECT_EQ(Project.Profile.Stations[2].BornKernelIndex, -1);
}

TEST_F(BornTest, LayerGridFollowsTheGrowthFactorOrIsLogSpaced) {
  BornPoints.clear();
  BuildBornStartModel();
  ASSERT_EQ(BornBoundaries.size(), 21u);
  // Twenty thicknesses that start at 5 m and grow by 1.1041 add up to the maximum depth: 5 x
  // (1.1041^20 - 1) / 0.1041 is about 300 m. The last boundary is 1e30 instead, so the bottom
  // layer, from 267 m, is open downwards.
  EXPECT_NEAR(BornBoundaries[2] - BornBoundaries[1], 5.0 * 1.1041, 0.01);
  EXPECT_NEAR(BornBoundaries[19], 267.19, 0.1);
  EXPECT_EQ(BornBoundaries[20], 1e30);
  EXPECT_EQ(BornModel, arofdoubleM(20, 0.1));  // no apparent resistivity: 0.1 S/m
  BornMaxDepth = 60.0;                         // below 20 x 5 m
  BuildBornStartModel();
  EXPECT_NEAR(BornBoundaries[1], 5.0, 1e-12);
  // Twenty layers of 5 m already need 100 m, so growing thicknesses cannot fit into 60 m. The
  // boundaries are then spaced evenly in the logarithm, log(12) being log(60 / 5), and boundary 19
  // comes to about 52.6 m.
  EXPECT_NEAR(BornBoundaries[19], std::exp(std::log(5.0) + std::log(12.0) * 18 / 19), 1e-9);
  for (int k = 1; k < 20; ++k) EXPECT_GT(BornBoundaries[k + 1], BornBoundaries[k]);
  EXPECT_EQ(BornBoundaries[20], 1e30);
}

// Gate 0 reads zero and stays as a point with scale 1. Gate 1 is missing and is dropped, so point
// 1 is gate 2 and 12 gates give 11 points. A missing apparent resistivity, as at gate 2, does not
// remove a point.
TEST_F(BornTest, PointsTakeZeroAndMissingObservationsByTheRules) {
  StationData s = HalfSpace(100);
  s.Data[1][0][0] = 0.0;
  s.Data[1][0][1] = MissingValue;
  s.Data[0][0][2] = MissingValue;
  InstallLine({s});
  PrepareBornPoints(0);
  ASSERT_EQ(BornPoints.size(), Project.Profile.Times.size() - 1);
  EXPECT_EQ(BornPoints[0].Scale, 1.0);
  EXPECT_EQ(BornPoints[0].ObservedT, 0.0);
  EXPECT_EQ(BornPoints[1].Channel, 2);
  EXPECT_EQ(BornPoints[1].AppRes, MissingValue);
  // Point 2 is gate 3, an ordinary value. The expected log10(1 + 10) does not depend on the size
  // of the decay.
  EXPECT_NEAR(BornPoints[2].ObservedT, std::log10(11.0), 1e-12);
}

TEST_F(BornTest, InstalledSmootherIsUsedAndTheStationKeepsItsData) {
  InstallLine({HalfSpace(100)});
  // A copy and not a reference, because the smoother below writes into the station itself.
  const ararofdoubleM before = Project.Profile.Stations[0].Data[1];
  InstallBornDecaySmoother([](po& P, int st) { P.Profile.Stations[st].Data[1][0][3] *= 2.0; });
  PrepareBornPoints(0);
  EXPECT_EQ(BornPoints[3].Observed, 2.0 * before[0][3]);
  EXPECT_EQ(Project.Profile.Stations[0].Data[1], before);
  // The smoother is still installed here; the setting alone must bypass it.
  BornUseSmoothedData = false;
  PrepareBornPoints(0);
  EXPECT_EQ(BornPoints[3].Observed, before[0][3]);
}

TEST_F(BornTest, HalfSpaceInvertsToANearlyFlatModel) {
  InstallLine({HalfSpace(100)});
  ASSERT_TRUE(InvertBornStation(0));
  const arofdoubleM rho = Resistivities();
  ASSERT_EQ(rho.size(), 20u);
  for (size_t k = 0; k < 20; ++k) EXPECT_NEAR(rho[k], 100.0, 2.0) << k;
  EXPECT_EQ(Project.Profile.Stations[0].Params[0], (arofdoubleM{100}));
}

TEST_F(BornTest, TwoLayerEarthShowsConductiveBelowResistive) {
  InstallLine({MakeSounding({{300, 10}, {60}}, true)});
  ASSERT_TRUE(InvertBornStation(0));
  const arofdoubleM rho = Resistivities();
  // The boundary at 60 m: layers above 39 m resistive, below 95 m close to
  // 10 Ohm m (the early gates see little of the top tens of metres).
  for (size_t k = 0; k < 7; ++k) EXPECT_GT(rho[k], 200.0) << k;
  // Layers 7 to 10, from about 48 to 95 m, go unchecked, since the change from 300 to 10 Ohm m
  // falls there.
  for (size_t k = 11; k < 20; ++k) EXPECT_NEAR(rho[k], 10.0, 3.0) << k;
}

// Negative decays (a receiver factor of -1) get their own table, of their
// sign, and the slope of the prediction keeps that sign: the inversion finds
// the same model as for the positive decays.
TEST_F(BornTest, NegativeDecaysInvertLikePositiveOnes) {
  StationData s = MakeSounding({{300, 10}, {60}}, true);
  StationData neg = s;
  // The factor helps to tell set-ups apart, hence the two tables expected below. The data are
  // negated to match, as they were computed before the factor changed.
  for (ABCDMNOPrecords& rx : neg.Setup.Receivers) rx.Factor = -1.0;
  for (arofdoubleM& row : neg.Data[1])
    for (double& v : row) v = -v;
  InstallLine({s, neg});
  ASSERT_TRUE(InvertBornStation(0));
  const arofdoubleM positive = Resistivities();
  ASSERT_TRUE(InvertBornStation(1));
  const arofdoubleM negative = Resistivities();
  EXPECT_EQ(BornKernels.size(), 2u);
  // A difference of 0.05 in the logarithm allows about 5 % either way. The four deepest layers are
  // not compared.
  for (size_t k = 0; k < 16; ++k) EXPECT_NEAR(std::log(negative[k]), std::log(positive[k]), 0.05) << k;
}

// The table's channels are marked by observed values of 1: the sign check of
// a first computation must not turn the receivers by them.
TEST_F(BornTest, TableBuildLeavesTheReceiverFactorAlone) {
  StationData neg = HalfSpace(100);
  for (ABCDMNOPrecords& rx : neg.Setup.Receivers) rx.Factor = -1.0;
  // Puts the set-up back to the state before a first computation, with no segments and no
  // calculated values, since that is when the sign check matters.
  neg.Setup.Prepared = false;
  for (ABCDMNOPrecords& rx : neg.Setup.Receivers) rx.Work->SegmentEnds.clear();
  neg.Calc[1].assign(1, arofdoubleM(Project.Profile.Times.size(), MissingValue));
  MenuChecks.CorrectCoilDirections = true;
  InstallLine({neg});
  PrepareBornPoints(0);
  EXPECT_EQ(Project.Profile.Stations[0].Setup.Receivers[0].Factor, -1.0);
  EXPECT_LT(BornKernels[0][50][0][0], 0.0);
  EXPECT_TRUE(SignCorrection);
}

// Lets the first poll pass and asks for a stop from the second on: the count is 1, then 2, and 2
// meets the condition.
class StopAtFirstPoll : public ProgressObserver {
 public:
  int Polls = 0;
  bool StopPolled() override { return ++Polls >= 2; }
};

TEST_F(BornTest, StopRequestEndsEarlyWithAValidModel) {
  InstallLine({MakeSounding({{300, 10}, {60}}, true)});
  StopAtFirstPoll stop;
  InstallProgress(&stop);
  ASSERT_TRUE(InvertBornStation(0));
  EXPECT_EQ(stop.Polls, 2);  // one iteration, then the stop
  ASSERT_EQ(BornModel.size(), 20u);
  for (double m : BornModel) {
    EXPECT_TRUE(std::isfinite(m));
    // A stopped run still returns true, so its model must be usable: from 1.1e-6 S/m up to 1 /
    // 0.011, about 90.9 S/m, with 1e-9 for rounding.
    EXPECT_GE(m, 1.1e-6);
    EXPECT_LE(m, 1.0 / 1.1e-2 + 1e-9);
  }
  EXPECT_EQ(BornBoundaries.size(), 21u);
}

TEST_F(BornTest, SingleOrNoDataPointEndsWithoutFault) {
  StationData one = HalfSpace(100);
  // Leaves gate 0 as the sole observation; the second station loses that one too. One point is
  // enough for a run, while with none the inversion returns false and BornModel still has 20
  // layers.
  for (size_t j = 1; j < one.Data[1][0].size(); ++j) one.Data[1][0][j] = MissingValue;
  StationData none = one;
  none.Data[1][0][0] = MissingValue;
  InstallLine({one, none});
  ASSERT_TRUE(InvertBornStation(0));
  ASSERT_EQ(BornPoints.size(), 1u);
  for (double m : BornModel) EXPECT_TRUE(std::isfinite(m) && m > 0);
  EXPECT_FALSE(InvertBornStation(1));
  EXPECT_TRUE(BornPoints.empty());
  EXPECT_EQ(BornModel.size(), 20u);
}

TEST_F(BornTest, OptimizedCoefficientLeavesTheStationAsItWas) {
  InstallLine({MakeSounding({{300, 10}, {60}}, true)});
  StationData& s = Project.Profile.Stations[0];
  // Flags, limits and a calculated response are filled in first, so that losing them would show.
  // The reference copy comes after the forward call, which may change the station.
  s.ParamFixed[0][1] = 1;
  s.ParamLimits[0][0] = {50, 500};
  StationForwardResponse(s, false, true, false);
  const StationData before = s;
  std::mt19937_64 rng(3);
  OptimizeDepthCoefficient(0, 0.8, 2.0, rng);
  const StationData& after = Project.Profile.Stations[0];
  EXPECT_EQ(after.Params, before.Params);
  EXPECT_EQ(after.Thickness, before.Thickness);
  EXPECT_EQ(after.Depth, before.Depth);
  EXPECT_EQ(after.ParamFixed, before.ParamFixed);
  EXPECT_EQ(after.ParamLimits[0][0].Re, 50);
  EXPECT_EQ(after.Data, before.Data);
  EXPECT_EQ(after.Calc, before.Calc);
  EXPECT_EQ(after.Misfit, before.Misfit);
  EXPECT_GE(BornDepthCoefficient, 0.8);
  EXPECT_LE(BornDepthCoefficient, 2.0);
  // The result lies on a grid: 0.8 plus a whole number of steps of 0.03, with 40 steps reaching
  // 2.0.
  const double steps = (BornDepthCoefficient - 0.8) / 0.03;
  EXPECT_NEAR(steps, std::nearbyint(steps), 1e-9);
  EXPECT_TRUE(BornBoundaries.empty());
}

TEST(BornNumericsTest, SolveLdltSolvesSpdSystemsAndRefusesOthers) {
  ararofdoubleM A = {{4, 2, 0.4}, {2, 5, 1}, {0.4, 1, 3}};
  const arofdoubleM truth = {1, -2, 0.5};
  arofdoubleM b(3, 0.0);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) b[i] += A[i][j] * truth[j];
  arofdoubleM x;
  ASSERT_TRUE(SolveLDLT(A, b, x));
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(x[i], truth[i], 1e-12);
  // Eliminating the first row leaves 1 - 1 x 1 = 0 as the second pivot. x still holds the earlier
  // solution and must come back empty, or it could be taken for an answer.
  ararofdoubleM singular = {{1, 1}, {1, 1}};
  EXPECT_FALSE(SolveLDLT(singular, {1, 2}, x));
  EXPECT_TRUE(x.empty());
}

TEST(BornNumericsTest, RobustWeightsFollowOnlyLargeResiduals) {
  struct Case {
    double residual, weightBefore, weightAfter;
  };
  // E1 = 4.05, E2 = 0.1 + 0.2 + 2 = 2.3: only the residual 4 gets a factor
  // below 1 (it may raise a weight); the others keep what they had.
  const double b = (4.05 / 2.3) / 4.0;
  // E1 sums the residuals and E2 their square roots. For the residual 4 the new weight is 1.761 /
  // 4 = 0.44, which replaces 0.1. For 0.04 the same quotient is 44, above 1, so 0.5 stays, and the
  // zero residual keeps 0.7.
  const Case cases[] = {{0.01, 1.0, 1.0}, {0.04, 0.5, 0.5}, {4.0, 0.1, b}, {0.0, 0.7, 0.7}};
  BornPoints.clear();
  for (const Case& c : cases) {
    BornPoint p;
    p.ObservedT = c.residual;
    p.Weight = c.weightBefore;
    BornPoints.push_back(p);
  }
  UpdateBornWeights();
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_NEAR(BornPoints[i].Weight, cases[i].weightAfter, 1e-12) << i;
  BornPoints.clear();
}

TEST(BornNumericsTest, LayerWeightsOfAPointSumToOne) {
  BornBoundaries = {0, 5, 12, 30, 1e30};
  BornPoint p;
  // The depths fall inside the first layer, on a boundary, in a middle layer and in the open
  // bottom one. A share lost or counted twice at a boundary would move the sum off 1.
  for (double d : {2.0, 5.0, 20.0, 1000.0}) {
    p.Depth = d;
    double sum = 0.0;
    for (int k = 0; k < 4; ++k) sum += BornLayerWeight(p, k);
    EXPECT_NEAR(sum, 1.0, 1e-12) << d;
  }
  p.Depth = 2.0;
  EXPECT_EQ(BornLayerWeight(p, 1), 0.0);  // all weight above 2 m
  // These tests have no fixture to tidy up after them, so the shared globals are emptied by hand.
  BornBoundaries.clear();
  EXPECT_NEAR(GoldenSectionMinimum([](double x) { return (x - 2.5) * (x - 2.5); }, 0.1, 10), 2.5, 1e-5);
}

}  // namespace

#include <gtest/gtest.h>

#include <cmath>

#include "corrector/decay_fit.h"
#include "corrector_fixture.h"

using namespace corrector;

namespace {

// Largest relative deviation of the fitted signal from the truth.
double WorstFitError(const corrector::stat& st) {
  double worst = 0;
  for (const avsentry& e : st.Gates) {
    if (e.Fitted[4] == MissingValue) return 1e9;
    worst = std::max(worst, std::fabs(e.Fitted[4] / SyntheticTruth(e.Time) - 1));
  }
  return worst;
}

}  // namespace

TEST(DecayFit, SmoothnessOfTrackBar) {
  EXPECT_NEAR(SmoothnessLambda(0), 0.1, 1e-12);
  EXPECT_NEAR(SmoothnessLambda(5), 1.0, 1e-12);
  EXPECT_NEAR(SmoothnessLambda(10), 10.0, 1e-12);
}

TEST(DecayFit, NoisyStacksFitTheTruthInBothModes) {
  for (bool signalMode : {true, false}) {
    CorrectorState s = StateOf({SyntheticStation(4, 20, 0.03, 7)});
    ASSERT_TRUE(ProcessStation(s, 0, signalMode, SmoothnessLambda(5)));
    EXPECT_LT(WorstFitError(s.CorrStations[0]), 0.04) << "signal mode " << signalMode;
    // All stacks at one gate time share one fitted value.
    const avsentry& a = s.CorrStations[0].Gates[3];
    const avsentry& b = s.CorrStations[0].Gates[20 + 3];
    EXPECT_EQ(a.Fitted[4], b.Fitted[4]);
    EXPECT_NE(a.Fitted[5], MissingValue);
  }
}

TEST(DecayFit, NegativeDecayIsFittedAsMagnitudeAndNegatedBack) {
  corrector::stat st = SyntheticStation(3, 16, 0.02, 11);
  for (avsentry& e : st.Gates) e.Values[4] = -e.Values[4];
  CorrectorState s = StateOf({st});
  ASSERT_TRUE(ProcessStation(s, 0, true, 1.0));
  for (const avsentry& e : s.CorrStations[0].Gates) {
    EXPECT_LT(e.Fitted[4], 0);
    EXPECT_NEAR(-e.Fitted[4] / SyntheticTruth(e.Time), 1, 0.04);
  }
}

TEST(DecayFit, OutlierHasNoEffect) {
  CorrectorState clean = StateOf({SyntheticStation(4, 20, 0.02, 3)});
  CorrectorState spoilt = clean;
  spoilt.CorrStations[0].Gates[20 + 8].Values[4] *= 6;  // one wild reading in the second stack
  ASSERT_TRUE(ProcessStation(clean, 0, true, 1.0));
  ASSERT_TRUE(ProcessStation(spoilt, 0, true, 1.0));
  for (size_t i = 0; i < 20; ++i) {
    const double a = clean.CorrStations[0].Gates[i].Fitted[4], b = spoilt.CorrStations[0].Gates[i].Fitted[4];
    EXPECT_NEAR(b / a, 1, 0.02) << "gate " << i;
  }
  EXPECT_LT(WorstFitError(spoilt.CorrStations[0]), 0.04);
}

TEST(DecayFit, MarkedValueTakesNoPartButIsFitted) {
  CorrectorState s = StateOf({SyntheticStation(3, 20, 0.02, 5)});
  avsentry& marked = s.CorrStations[0].Gates[10];
  marked.Values[4] *= 50;
  marked.Marks[4] = 1;
  ASSERT_TRUE(ProcessStation(s, 0, true, 1.0));
  EXPECT_NEAR(s.CorrStations[0].Gates[10].Fitted[4] / SyntheticTruth(marked.Time), 1, 0.04);
}

TEST(DecayFit, ErrorsGrowWithNoiseAndWeightsFall) {
  double previousError = 0, previousWeight = 2;
  for (double noise : {0.01, 0.05, 0.2}) {
    CorrectorState s = StateOf({SyntheticStation(5, 20, noise, 21)});
    ASSERT_TRUE(ProcessStation(s, 0, true, 1.0));
    double relError = 0, rhoError = 0, weight = 0;
    for (const avsentry& e : s.CorrStations[0].Gates) {
      relError += e.Errors[4] / std::fabs(e.Fitted[4]);
      rhoError += e.Errors[5];
      weight += e.Weights[4];
    }
    const double n = static_cast<double>(s.CorrStations[0].Gates.size());
    EXPECT_NEAR(relError / n, noise / std::pow(5.0, 0.25), 0.7 * noise) << noise;
    EXPECT_GT(relError / n, previousError);
    EXPECT_LT(weight / n, previousWeight);
    EXPECT_GT(rhoError, 0);
    previousError = relError / n;
    previousWeight = weight / n;
  }
}

TEST(DecayFit, TwoStacksAtPlusMinusTenPercent) {
  corrector::stat st = SyntheticStation(2, 10, 0, 1);
  for (avsentry& e : st.Gates) {
    e.Fitted[4] = SyntheticTruth(e.Time);
    e.Values[4] = e.Fitted[4] * (e.Stack == 0 ? 1.1 : 0.9);
  }
  CorrectorState s = StateOf({st});
  s.SmoothErrorGates = false;
  EstimateGateErrors(s, 0, 0);
  for (const avsentry& e : s.CorrStations[0].Gates)
    EXPECT_NEAR(e.Errors[4], 0.1 * e.Fitted[4] / std::pow(2.0, 0.25), 1e-12 * e.Fitted[4]);
}

TEST(DecayFit, ReferenceSplineExtendsTheRange) {
  corrector::stat ref = SyntheticStation(1, 20, 0, 1);
  corrector::stat own = SyntheticStation(2, 20, 0.02, 9);
  // The station's own late gates are missing.
  for (avsentry& e : own.Gates)
    if (e.Time > 1e-3) e.Values[4] = MissingValue;
  for (avsentry& e : ref.Gates) e.Fitted[4] = e.Values[4];
  CorrectorState s = StateOf({own, ref});
  s.ReferenceStation = 1;
  s.UseReferenceSpline = true;
  ASSERT_TRUE(ProcessStation(s, 0, true, 1.0));
  for (const avsentry& e : s.CorrStations[0].Gates) {
    if (e.Values[4] != MissingValue) {
      EXPECT_NEAR(e.Fitted[4] / SyntheticTruth(e.Time), 1, 0.04);
    }
  }
}

TEST(DecayFit, TooFewPointsLeaveNothingFitted) {
  CorrectorState s = StateOf({SyntheticStation(1, 2, 0, 1)});
  EXPECT_FALSE(ProcessStation(s, 0, true, 1.0));
  for (const avsentry& e : s.CorrStations[0].Gates) EXPECT_EQ(e.Fitted[4], MissingValue);
}

TEST(DecayFit, SignChangingDecayUsesSignedLogarithm) {
  // Positive early, negative late (an induced-polarisation decay).
  corrector::stat st = SyntheticStation(3, 24, 0, 1);
  std::mt19937_64 rng(4);
  std::normal_distribution<double> gauss(0, 1);
  auto truth = [](double t) { return 1e-6 * std::pow(t, -2.5) - 2e4; };
  for (avsentry& e : st.Gates) e.Values[4] = truth(e.Time) * (1 + 0.01 * gauss(rng));
  CorrectorState s = StateOf({st});
  s.ReferenceLevels[2] = 1e4;
  ASSERT_TRUE(ProcessStation(s, 0, true, 0.1));
  int positive = 0, negative = 0;
  for (const avsentry& e : s.CorrStations[0].Gates) {
    const double f = e.Fitted[4], v = truth(e.Time);
    if (std::fabs(v) > 1e5) {
      EXPECT_NEAR(f / v, 1, 0.05) << e.Time;
    }
    positive += f > 0;
    negative += f < 0;
  }
  EXPECT_GT(positive, 0);
  EXPECT_GT(negative, 0);
}

TEST(DecayFit, RobustWeightsAndLdl) {
  const arofdoubleM w = corrector::RobustWeights({0.1, 0.0, 0.1, 10.0}, 0.01);
  EXPECT_EQ(w[1], 0);
  EXPECT_NEAR(w[0], w[2], 1e-15);
  EXPECT_LT(w[3], 0.2 * w[0]);
  arofdoubleM x;
  ASSERT_TRUE(SolveLdl({{4, 2, 0}, {2, 5, 1}, {0, 1, 3}}, {6, 8, 4}, x));
  EXPECT_NEAR(x[0], 1, 1e-12);
  EXPECT_NEAR(x[1], 1, 1e-12);
  EXPECT_NEAR(x[2], 1, 1e-12);
  EXPECT_NEAR(NeighbourGap({0, 1, 3}, 0), 2, 1e-15);
  EXPECT_NEAR(NeighbourGap({0, 1, 3}, 1), 3, 1e-15);
  EXPECT_NEAR(NeighbourGap({0, 1, 1, 3}, 1), 3, 1e-15);
}

/*
 * Checks the layered-earth sounding code against closed forms and numerical derivatives: a uniform
 * half-space, an image series for two layers, and central differences. Tests that need records
 * build them with Electrodes and pass them through PrepareVesRecords, which puts M and N in order,
 * sorts the records and fills in spacings and geometric factors. The same records then go to the
 * response or sensitivity code. Electrode distances collect in the global VesDistances, which
 * outlives a call, so its size is compared before and after and not with a fixed number.
 */
#include "forward/ves_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "layer_perturbation.h"

namespace {

VesRecord Electrodes(double a, double b, double m, double n, double halfAB) {
  VesRecord r;
  r.PosA = a;
  r.PosB = b;
  r.PosM = m;
  r.PosN = n;
  r.HalfAB = halfAB;
  return r;
}

// Image series of a two-layer earth for a unit current at the surface.
double TwoLayerPotential(double rho1, double rho2, double h, double r) {
  // For the case below this is (10 - 100) / 110 = -0.818. Its magnitude stays under 1 for positive
  // resistivities, so the powers of k die out and the series converges.
  const double k = (rho2 - rho1) / (rho2 + rho1);
  double sum = 1.0 / r, kn = 1.0;
  for (int n = 1; n < 20000; ++n) {
    kn *= k;
    sum += 2 * kn / std::sqrt(r * r + 4.0 * n * n * h * h);
  }
  return rho1 * sum / (2 * std::numbers::pi);
}

TEST(VesModel, SchlumbergerHalfSpace) {
  vesdata recs{Electrodes(-10, 10, -1, 1, 10)};
  PrepareVesRecords(recs);
  // AM and BN are 9, BM and AN are 11, so the bracket is 0.0404 and the factor 155.5.
  const double k = 2 * std::numbers::pi / (1.0 / 9 - 1.0 / 11 - 1.0 / 11 + 1.0 / 9);
  EXPECT_NEAR(recs[0].GeomFactor, k, 1e-9);
  EXPECT_NEAR(recs[0].GeomFactor, 155.5, 0.05);
  EXPECT_DOUBLE_EQ(recs[0].MN, 2.0);
  arofdoubleM work;
  VesForwardResponse({100.0}, {}, recs, work);
  EXPECT_NEAR(recs[0].RhoCalc, 100.0, 1e-9);
  ASSERT_EQ(work.size(), 1u);
  EXPECT_EQ(work[0], recs[0].RhoCalc);
}

TEST(VesModel, FilterMatchesImageSeries) {
  const arofdoubleM rho{100.0, 10.0}, h{20.0};
  struct Case {
    double r, tol;
  } cases[] = {{1, 1e-6}, {10, 1e-6}, {100, 1e-6}, {1000, 1e-4}};
  for (const Case& c : cases) {
    const double exact = TwoLayerPotential(100, 10, 20, c.r);
    EXPECT_NEAR(VesPotential(rho, h, c.r) / exact, 1.0, c.tol) << "r = " << c.r;
  }
  EXPECT_NEAR(VesPotential(rho, h, 10), 1.13357, 1e-5);
}

TEST(VesModel, ReversedPotentialElectrodesAreSwapped) {
  // With M at 1 and N at -1 the bracket changes sign and the factor would be -155.5; swapping the
  // two electrodes makes it positive.
  vesdata recs{Electrodes(-10, 10, 1, -1, 10)};
  PrepareVesRecords(recs);
  EXPECT_GT(recs[0].GeomFactor, 0);
  EXPECT_EQ(recs[0].PosM, -1.0);
  EXPECT_EQ(recs[0].PosN, 1.0);
}

TEST(VesModel, SortByMnThenHalfAB) {
  vesdata recs{Electrodes(-5, 5, -1, 1, 5), Electrodes(-20, 20, -0.5, 0.5, 20),
               Electrodes(-10, 10, -0.5, 0.5, 10)};
  PrepareVesRecords(recs);
  const double expected[3][2] = {{1, 10}, {1, 20}, {2, 5}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(recs[i].MN, expected[i][0]);
    EXPECT_EQ(recs[i].HalfAB, expected[i][1]);
  }
}

TEST(VesModel, PoleDipoleAndSharedDistances) {
  vesdata recs{Electrodes(-10, MissingValue, -1, 1, 10)};
  PrepareVesRecords(recs);
  EXPECT_EQ(recs[0].DistBM, 1e30);
  EXPECT_EQ(recs[0].DistBN, 1e30);
  EXPECT_GT(recs[0].GeomFactor, 0);
  arofdoubleM work;
  VesForwardResponse({50.0}, {}, recs, work);
  // The index -1 marks a distance to the absent electrode B, which has no entry in the shared
  // distance list.
  EXPECT_EQ(recs[0].IndexBM, -1);
  EXPECT_EQ(recs[0].IndexBN, -1);
  EXPECT_NEAR(recs[0].RhoCalc, 50.0, 1e-6);
  const size_t before = VesDistances.size();
  vesdata other{Electrodes(-10, MissingValue, -1, 1, 10)};
  PrepareVesRecords(other);
  VesForwardResponse({20.0, 5.0}, {3.0}, other, work);
  // The second record again needs only the distances 9 and 11. They are reused although the layer
  // model differs.
  EXPECT_EQ(VesDistances.size(), before);
}

TEST(VesModel, TanhSaturates) {
  EXPECT_EQ(VesTanh(41), 1.0);
  EXPECT_EQ(VesTanh(-41), -1.0);
  EXPECT_NEAR(VesTanh(0.5), std::tanh(0.5), 1e-15);
}

TEST(VesModel, DerivativesMatchCentralDifferences) {
  vesdata recs;
  for (double ab : {1.5, 5.0, 15.0, 50.0, 150.0}) recs.push_back(Electrodes(-ab, ab, -0.5, 0.5, ab));
  PrepareVesRecords(recs);
  const arofdoubleM rho{50.0, 300.0, 10.0}, h{4.0, 20.0};
  arararofdoubleM der;
  VesSensitivities(rho, h, recs, der);
  ASSERT_EQ(der.size(), 2u);
  ASSERT_EQ(der[0].size(), 3u);
  arofdoubleM plus, minus;
  for (int kind = 0; kind < 2; ++kind)
    for (size_t k = 0; k < (kind == 0 ? rho.size() : h.size()); ++k) {
      const PerturbedModels m = PerturbLayer(rho, h, kind, k, 1e-4);
      VesForwardResponse(m.RhoPlus, m.ThickPlus, recs, plus);
      VesForwardResponse(m.RhoMinus, m.ThickMinus, recs, minus);
      for (size_t j = 0; j < recs.size(); ++j) {
        const double fd = (plus[j] - minus[j]) / (2 * m.Step);
        EXPECT_NEAR(der[kind][k][j], fd, 1e-5 * (std::fabs(fd) + 1e-3)) << kind << " " << k << " " << j;
      }
    }
  // The last layer has no lower boundary, so the thickness block still has a row for it, filled
  // with zeros. The loop above stops at h.size() and does not reach it.
  for (double d : der[1][2]) EXPECT_EQ(d, 0.0);
}

}  // namespace

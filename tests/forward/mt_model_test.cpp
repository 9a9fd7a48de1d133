/*
 * Tests the magnetotelluric response of a layered earth: apparent resistivity and phase in degrees
 * for each period, and their derivatives by layer. The forward call writes its results into the
 * records it is given, while the sensitivities go into a separate array ordered by kind, layer and
 * column. Values are checked against the half-space, worked numbers, the limits of short and long
 * periods, and central differences.
 */
#include "forward/mt_model.h"

#include <gtest/gtest.h>

#include <cmath>

#include "layer_perturbation.h"

namespace {

mtdata Periods(std::initializer_list<double> ts) {
  mtdata recs;
  for (double t : ts) {
    MtRecord r;
    r.Period = t;
    recs.push_back(r);
  }
  return recs;
}

TEST(MtModel, HalfSpace) {
  mtdata recs = Periods({1e-3, 1, 1e3});
  arofdoubleM work;
  MtForwardResponse({100.0}, {}, recs, work);
  for (const MtRecord& r : recs) {
    EXPECT_DOUBLE_EQ(r.RhoCalc, 100.0);
    EXPECT_DOUBLE_EQ(r.PhaseCalc, 45.0);
  }
  arararofdoubleM der;
  MtSensitivities({100.0}, {}, recs, der);
  for (size_t i = 0; i < recs.size(); ++i) {
    // A half-space returns its own resistivity, so the derivative is one, and the phase stays at
    // 45 degrees. The phases follow the three resistivity columns, hence 3 + i.
    EXPECT_DOUBLE_EQ(der[0][0][i], 1.0);
    EXPECT_DOUBLE_EQ(der[0][0][3 + i], 0.0);
  }
}

TEST(MtModel, TwoLayerWorkedExample) {
  struct Case {
    double period, rho, phase, rhoTol, phaseTol;
  } cases[] = {{1e-4, 10.0, 45.0, 0.05, 0.05}, {1, 332.1, 24.3, 0.05, 0.05}, {1e4, 987.6, 44.6, 0.05, 0.05}};
  for (const Case& c : cases) {
    mtdata recs = Periods({c.period});
    arofdoubleM work;
    MtForwardResponse({10.0, 1000.0}, {100.0}, recs, work);
    EXPECT_NEAR(recs[0].RhoCalc, c.rho, c.rhoTol) << c.period;
    EXPECT_NEAR(recs[0].PhaseCalc, c.phase, c.phaseTol) << c.period;
  }
}

TEST(MtModel, TwoLayerLimits) {
  // The skin depth, about 503 * sqrt(rho * T) metres, is some 3 m at the short period, far less
  // than the 50 m layer, and about 1e8 m at the long one.
  mtdata recs = Periods({1e-6, 1e8});
  arofdoubleM work;
  MtForwardResponse({30.0, 500.0}, {50.0}, recs, work);
  EXPECT_NEAR(recs[0].RhoCalc / 30.0, 1.0, 1e-3);
  EXPECT_NEAR(recs[1].RhoCalc / 500.0, 1.0, 1e-2);
}

TEST(MtModel, SortByPeriod) {
  mtdata recs = Periods({10, 0.1, 1});
  // Marks one record, to show that sorting moves whole records and not just periods.
  recs[1].RhoObserved = 7;
  SortMtRecords(recs);
  EXPECT_EQ(recs[0].Period, 0.1);
  EXPECT_EQ(recs[0].RhoObserved, 7);
  EXPECT_EQ(recs[1].Period, 1);
  EXPECT_EQ(recs[2].Period, 10);
}

TEST(MtModel, DerivativesMatchCentralDifferences) {
  mtdata recs = Periods({1e-3, 1e-2, 0.1, 1, 10, 100});
  const size_t nr = recs.size();
  const arofdoubleM rho{20.0, 400.0, 5.0, 100.0}, h{30.0, 200.0, 500.0};
  arararofdoubleM der;
  MtSensitivities(rho, h, recs, der);
  arofdoubleM work;
  for (int kind = 0; kind < 2; ++kind)
    for (size_t k = 0; k < (kind == 0 ? rho.size() : h.size()); ++k) {
      const PerturbedModels m = PerturbLayer(rho, h, kind, k, 1e-5);
      const double step = m.Step;
      // Copies, because each forward run overwrites the calculated values in its records.
      mtdata a = recs, b = recs;
      MtForwardResponse(m.RhoPlus, m.ThickPlus, a, work);
      MtForwardResponse(m.RhoMinus, m.ThickMinus, b, work);
      for (size_t i = 0; i < nr; ++i) {
        const double fr = (a[i].RhoCalc - b[i].RhoCalc) / (2 * step);
        const double fp = (a[i].PhaseCalc - b[i].PhaseCalc) / (2 * step);
        // The absolute 1e-8 takes over where the derivative itself is close to zero.
        EXPECT_NEAR(der[kind][k][i], fr, 1e-5 * std::fabs(fr) + 1e-8) << kind << k << i;
        EXPECT_NEAR(der[kind][k][nr + i], fp, 1e-5 * std::fabs(fp) + 1e-8) << kind << k << i;
      }
    }
  // The half-space has a thickness slot too, and it must hold zeros.
  for (double d : der[1][3]) EXPECT_EQ(d, 0.0);
}

}  // namespace

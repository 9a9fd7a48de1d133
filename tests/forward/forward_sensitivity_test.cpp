/*
 * Checks the engine's model derivatives against central differences of its own responses, in the
 * time and frequency domains. A set-up and a three-layer model go through two helpers: one
 * flattens the responses into a row of data columns, the other returns derivatives indexed by
 * parameter kind, layer and column. The two must use the same column order, since they are
 * compared index by index. The fixture's domain switch, filter length and run flag are globals
 * that both helpers depend on, so a test sets them before calling either. The remaining tests
 * cover suppressed kinds, thread counts and combined receiver data.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <numbers>

#include "forward/forward_setups.h"

namespace {

using std::numbers::pi;

multireceiver LoopSetup() {
  multireceiver s = PolygonLoopSetup(50, 16, true);
  // A factor other than 1 makes a derivative that misses the receiver factor wrong by a factor of
  // two.
  s.Receivers[0].Factor = 2.0;
  return s;
}

// A grounded wire with an oblique grounded receiver line and a horizontal coil:
// both the galvanic and the inductive parts of the kernel are in play.
multireceiver WireSetup() {
  multireceiver s;
  s.TxType = s.TxTypeSaved = TxLine;
  s.TxGeometry = {{-50, 0}, {50, 0}};
  ABCDMNOPrecords E;
  E.RxType = RxLineExy;
  E.RxGeometry = {{100, 50}, {150, 80}};
  s.Receivers.push_back(E);
  ABCDMNOPrecords H;
  H.RxType = RxHxy;
  // The coil direction has unit length: 0.36 + 0.64 = 1.
  H.RxGeometry = {{120, 60}, {0.6, 0.8}};
  s.Receivers.push_back(H);
  return s;
}

Model LayeredIpModel() {
  // Three layers have two thicknesses, because the last layer has no lower boundary. Its zero
  // polarizability also tests the derivatives at eta = 0.
  return {{100, 10, 1000}, {20, 10, 0}, {1e-3, 1e-2, 1e-3}, {0.5, 0.6, 0.5}, {1, 1, 1}, {30, 50}};
}

// The data columns that the derivative columns refer to: the real response in
// the time domain (times the factor); modulus and phase in degrees otherwise.
arofdoubleM DataColumns(ForwardEngine& e, multireceiver& s, const arofdoubleM& grid, const Model& m) {
  // A mask of ones keeps every channel, so no missing-value marker enters the differences.
  ararofdoubleM mask(s.Receivers.size(), arofdoubleM(grid.size(), 1.0)), aux;
  ararofcomplexM resp;
  e.ForwardResponse(s, mask, grid, {}, m.rho, m.eta, m.tau, m.c, m.mu, m.h, aux, resp);
  arofdoubleM out;
  for (const auto& row : resp) {
    if (TimeDomain) {
      for (const auto& v : row) out.push_back(v.Re);
    } else {
      // All moduli of a receiver come before all its phases. Two receivers at four periods
      // therefore give 2 * (4 + 4) = 16 columns.
      for (const auto& v : row) out.push_back(std::hypot(v.Re, v.Im));
      for (const auto& v : row) out.push_back(std::atan2(v.Im, v.Re) * 180 / pi);
    }
  }
  return out;
}

arararofdoubleM Sensitivities(ForwardEngine& e, multireceiver& s, const arofdoubleM& grid, const Model& m) {
  ararofdoubleM mask(s.Receivers.size(), arofdoubleM(grid.size(), 1.0));
  arararofdoubleM sens;
  e.ForwardResponseWithSensitivities(s, mask, grid, {}, m.rho, m.eta, m.tau, m.c, m.mu, m.h, sens);
  return sens;
}

// Derivatives are compared with differences of the same engine, so the
// shortest filter will do (its basis is the quickest to build).
class SensitivityTest : public ForwardTest {
 protected:
  void SetUp() override {
    ForwardTest::SetUp();
    FilterLength = 100;
  }

  // Every derivative the engine returns against central differences.
  void CheckAgainstDifferences(multireceiver& s, const arofdoubleM& grid, const Model& m) {
    ForwardEngine e;
    const auto sens = Sensitivities(e, s, grid, m);
    // A fatal assertion here leaves only this helper, not the test that called it.
    ASSERT_EQ(sens.size(), 6u);
    for (int kind : {0, 1, 2, 3, 5}) {
      const int layers = kind == 5 ? static_cast<int>(m.h.size()) : static_cast<int>(m.rho.size());
      ASSERT_EQ(static_cast<int>(sens[kind].size()), layers);
      for (int j = 0; j < layers; ++j) {
        Model up = m, down = m;
        const double v = up.Kind(kind)[j];
        // Polarizability needs an absolute step: a step relative to the last layer's eta of 0
        // would be zero and the quotient 0/0. The other relative steps scale with the value, so a
        // resistivity of 100 moves by 0.01.
        const double step = kind == 1 ? 0.01 : kind == 3 ? 1e-4 : 1e-4 * v;
        up.Kind(kind)[j] = v + step;
        down.Kind(kind)[j] = v - step;
        const auto a = DataColumns(e, s, grid, up);
        const auto b = DataColumns(e, s, grid, down);
        ASSERT_EQ(a.size(), sens[kind][j].size());
        double rowMax = 0;
        // The largest difference in the row sets an absolute floor for the tolerance. Without it,
        // a column where the derivative passes through zero would have to match almost exactly.
        for (size_t k = 0; k < a.size(); ++k) rowMax = std::max(rowMax, std::abs((a[k] - b[k]) / (2 * step)));
        for (size_t k = 0; k < a.size(); ++k) {
          const double numeric = (a[k] - b[k]) / (2 * step);
          EXPECT_NEAR(sens[kind][j][k], numeric, 1e-4 * std::abs(numeric) + 1e-6 * rowMax)
              << "kind " << kind << " layer " << j << " column " << k;
        }
      }
    }
    // Kind 4, the permeability, is left out of the differences; its rows must be present but
    // exactly zero.
    for (const auto& row : sens[4])
      for (double v : row) EXPECT_EQ(v, 0.0);
  }
};

TEST_F(SensitivityTest, TimeDomainDerivativesMatchCentralDifferences) {
  multireceiver s = LoopSetup();
  arofdoubleM times;
  // The limit lies a little above 1e-2 so that rounding in the repeated product can't drop the
  // last time; seven times result.
  for (double t = 1e-5; t < 1.1e-2; t *= std::pow(10.0, 0.5)) times.push_back(t);
  CheckAgainstDifferences(s, times, LayeredIpModel());
}

TEST_F(SensitivityTest, FrequencyDomainDerivativesMatchCentralDifferences) {
  TimeDomain = false;
  multireceiver s = WireSetup();
  // The grid holds periods here, so these are 1 Hz to 1 kHz.
  CheckAgainstDifferences(s, {1.0, 0.1, 0.01, 0.001}, LayeredIpModel());
}

TEST_F(SensitivityTest, InversionRunWithoutColeColeKindsLeavesThemZero) {
  multireceiver s = LoopSetup();
  SensitivityRun = true;
  ForwardEngine e;
  // The model is polarizable, so zeros in kinds 1 to 3 come from the run's settings and not from
  // the earth.
  const auto sens = Sensitivities(e, s, {1e-4, 1e-3}, LayeredIpModel());
  for (int kind : {1, 2, 3})
    for (const auto& row : sens[kind])
      for (double v : row) EXPECT_EQ(v, 0.0);
  EXPECT_NE(sens[0][0][0], 0.0);
  EXPECT_NE(sens[5][0][0], 0.0);
}

TEST_F(SensitivityTest, OneTwoAndEightThreadsGiveTheSameNumbers) {
  struct Run {
    bool timeDomain;
    // A function rather than a stored set-up: the engine writes into the set-up it is given, so
    // each thread count starts from a new one.
    std::function<multireceiver()> setup;
    arofdoubleM grid;
  };
  const Run runs[] = {{true, LoopSetup, {1e-5, 1e-4, 1e-3}}, {false, WireSetup, {1.0, 0.01, 1e-4}}};
  for (const auto& run : runs) {
    TimeDomain = run.timeDomain;
    std::vector<arararofdoubleM> sens;
    std::vector<arofdoubleM> data;
    for (int threads : {1, 2, 8}) {
      ForwardEngine e;
      e.SetWorkerThreadCount(threads);
      multireceiver s = run.setup();
      data.push_back(DataColumns(e, s, run.grid, LayeredIpModel()));
      sens.push_back(Sensitivities(e, s, run.grid, LayeredIpModel()));
    }
    for (size_t i = 1; i < sens.size(); ++i) {
      // The comparison is exact, with the single-thread run as reference; splitting the work must
      // not change even the rounding.
      EXPECT_EQ(data[i], data[0]) << "thread run " << i;
      EXPECT_EQ(sens[i], sens[0]) << "thread run " << i;
    }
  }
}

TEST_F(SensitivityTest, DataModeCombinationsOfTwoReceiversMatchCentralDifferences) {
  // Mode 2: receiver 0 over receiver 1; mode 4: each receiver over its own
  // primary field. The combined data are formed here from the responses.
  const arofdoubleM times = {1e-5, 1e-4, 1e-3};
  for (int mode : {2, 4}) {
    multireceiver s = PolygonLoopSetup(50, 16, true);
    s.Receivers.push_back(s.Receivers[0]);
    // At about 73 from the centre this receiver lies outside the loop of radius 50. At the same
    // place as receiver 0, the ratio would stay 1 and its derivatives would vanish.
    s.Receivers[1].RxGeometry = {{70, 20}};
    s.Mode = mode;
    ForwardEngine e;
    auto combined = [&](const Model& m) {
      // This call must come before the primary fields are read below, because the response
      // computation fills them in.
      const auto r = Respond(e, s, times, m);
      arofdoubleM out;
      for (size_t k = 0; k < times.size(); ++k) {
        if (mode == 2) out.push_back(r[0][k].Re / r[1][k].Re);
      }
      if (mode == 4)
        for (int w = 0; w < 2; ++w)
          for (size_t k = 0; k < times.size(); ++k) out.push_back(r[w][k].Re / s.Receivers[w].PrimaryField);
      return out;
    };
    const Model m = LayeredIpModel();
    const auto sens = Sensitivities(e, s, times, m);
    for (int j = 0; j < 3; ++j) {
      Model up = m, down = m;
      const double step = 1e-4 * m.rho[j];
      up.rho[j] += step;
      down.rho[j] -= step;
      const auto a = combined(up), b = combined(down);
      ASSERT_EQ(sens[0][j].size(), a.size()) << "mode " << mode;
      for (size_t k = 0; k < a.size(); ++k) {
        const double numeric = (a[k] - b[k]) / (2 * step);
        EXPECT_NEAR(sens[0][j][k], numeric, 1e-4 * std::abs(numeric) + 1e-12)
            << "mode " << mode << " layer " << j;
      }
    }
  }
}

TEST_F(SensitivityTest, ModeNamingMoreReceiversThanTheSetUpHasStaysInBounds) {
  // The set-up has one receiver, fewer than these modes refer to. Only the shape of the result is
  // checked, not its values.
  for (int mode : {3, 6, 65}) {
    multireceiver s = LoopSetup();
    s.Mode = mode;
    const auto sens = Sensitivities(engine, s, {1e-4, 1e-3}, LayeredIpModel());
    ASSERT_EQ(sens.size(), 6u);
    EXPECT_EQ(sens[0].size(), 3u) << "mode " << mode;
  }
}

}  // namespace

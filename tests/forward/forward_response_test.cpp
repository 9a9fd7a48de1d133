#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <complex>
#include <numbers>

#include "forward/forward_constants.h"
#include "forward/forward_setups.h"
#include "forward/layered_kernel.h"

namespace {

using std::numbers::pi;

// Ward and Hohmann (1988) eq. 4.46: Hz of a unit vertical magnetic dipole at
// distance r on the surface of a half-space of conductivity sigma, exp(+i w t),
// with the sign that gives the free-space value -1/(4 pi r^3) at low frequency
// (vertical axis up, as in the modeller).
cplx HalfSpaceVmdHz(double sigma, double omega, double r) {
  const cplx k = std::sqrt(cplx(0.0, -omega * Mu0 * sigma));  // Im k < 0
  const cplx kr = k * r;
  const cplx i(0.0, 1.0);
  return 1.0 / (2 * pi * k * k * std::pow(r, 5)) *
         (9.0 - (9.0 + 9.0 * i * kr - 4.0 * kr * kr - i * kr * kr * kr) * std::exp(-i * kr));
}

// Eq. 4.69: step-off hz of the same dipole, and its time derivative (eq. 4.70,
// written here as the exact derivative of 4.69).
double HalfSpaceVmdStepOffHz(double sigma, double t, double r) {
  const double th = std::sqrt(Mu0 * sigma / (4 * t)), x = th * r;
  return 1.0 / (4 * pi * r * r * r) *
         ((9.0 / (2 * x * x) - 1.0) * std::erf(x) - (9.0 / x + 4.0 * x) * std::exp(-x * x) / std::sqrt(pi));
}
double HalfSpaceVmdStepOffDhzDt(double sigma, double t, double r) {
  const double th = std::sqrt(Mu0 * sigma / (4 * t)), x = th * r;
  return 9.0 / (2 * pi * Mu0 * sigma * std::pow(r, 5)) *
         (std::erf(x) - 2.0 / std::sqrt(pi) * x * (1.0 + 2.0 * x * x / 3.0 + 4.0 * std::pow(x, 4) / 9.0) *
                            std::exp(-x * x));
}

}  // namespace

namespace {

// Eq. 4.98: dhz/dt at the centre of a circular loop of radius a (unit current).
double CircularLoopDhzDt(double sigma, double t, double a) {
  const double x = std::sqrt(Mu0 * sigma / (4 * t)) * a;
  return -1.0 / (Mu0 * sigma * a * a * a) *
         (3 * std::erf(x) - 2 / std::sqrt(pi) * x * (3 + 2 * x * x) * std::exp(-x * x));
}

arofdoubleM LogTimesPerDecade(double from, double to, int perDecade) {
  arofdoubleM t;
  for (double v = from; v < to * 1.0001; v *= std::pow(10.0, 1.0 / perDecade)) t.push_back(v);
  return t;
}

using ForwardResponseTest = ForwardTest;

TEST_F(ForwardResponseTest, VmdVerticalCoilOnHalfSpaceMatchesClosedFormInFrequencyDomain) {
  TimeDomain = false;
  multireceiver s = VmdHzSetup(100, false);
  arofdoubleM periods;
  for (double f : {1.0, 10.0, 100.0, 1e3, 3e3, 1e4}) periods.push_back(1 / f);
  const auto resp = Respond(engine, s, periods, {{100}, {0}, {0}, {1}, {1}, {}});
  for (size_t k = 0; k < periods.size(); ++k) {
    const cplx ref = HalfSpaceVmdHz(0.01, 2 * pi / periods[k], 100);
    const cplx primary = -1.0 / (4 * pi * 1e6);
    // The secondary field is checked on its own: it is small against the
    // primary at low frequencies.
    const cplx eng(resp[0][k].Re, resp[0][k].Im);
    EXPECT_NEAR(std::abs(eng - ref) / std::abs(ref - primary), 0.0, 5e-3) << "f = " << 1 / periods[k];
  }
}

TEST_F(ForwardResponseTest, VmdVerticalCoilOnHalfSpaceMatchesClosedFormInTimeDomain) {
  // dF/dt receivers give -dB/dt (the voltage of a unit-area coil), field
  // receivers B; both per ampere of the switched-off current.
  const arofdoubleM times = LogTimesPerDecade(1e-5, 1e-3, 2);
  for (bool dfdt : {true, false}) {
    multireceiver s = VmdHzSetup(100, dfdt);
    const auto resp = Respond(engine, s, times, {{100}, {0}, {0}, {1}, {1}, {}});
    for (size_t k = 0; k < times.size(); ++k) {
      const double ref = dfdt ? -Mu0 * HalfSpaceVmdStepOffDhzDt(0.01, times[k], 100)
                              : Mu0 * HalfSpaceVmdStepOffHz(0.01, times[k], 100);
      EXPECT_NEAR(resp[0][k].Re / ref, 1.0, 5e-3) << (dfdt ? "dB/dt" : "B") << " t = " << times[k];
    }
  }
}

TEST_F(ForwardResponseTest, CentralLoopStepOffMatchesCircularLoopClosedFormAndLateTimeAsymptote) {
  const int vertices = 64;
  const double radius = 50, sigma = 0.01;
  multireceiver s = PolygonLoopSetup(radius, vertices, true);
  const double area = 0.5 * vertices * radius * radius * std::sin(2 * pi / vertices);
  const double a = std::sqrt(area / pi);
  arofdoubleM times = LogTimesPerDecade(1e-5, 1e-2, 2);
  times.push_back(0.1);
  const auto resp = Respond(engine, s, times, {{1 / sigma}, {0}, {0}, {1}, {1}, {}});
  for (size_t k = 0; k + 1 < times.size(); ++k)
    EXPECT_NEAR(resp[0][k].Re / (-Mu0 * CircularLoopDhzDt(sigma, times[k], a)), 1.0, 5e-3)
        << "t = " << times[k];
  // Late time: -dBz/dt -> mu0 (sigma mu0)^(3/2) a^2 / (20 sqrt(pi) t^(5/2)).
  const double t = times.back();
  const double late = Mu0 * std::pow(sigma * Mu0, 1.5) * a * a / (20 * std::sqrt(pi) * std::pow(t, 2.5));
  EXPECT_NEAR(resp[0].back().Re / late, 1.0, 5e-3);
}

TEST_F(ForwardResponseTest, StaticFieldOfSquareAndCircularLoops) {
  struct Case {
    int vertices;
    double circumradius, expected, tolerance;
  };
  const double side = 40;
  const Case cases[] = {
      // Square of side s: Hz = 2 sqrt(2) / (pi s) at the centre; five
      // quadrature nodes per side leave an error of about 6e-4 this close.
      {4, side / std::sqrt(2.0), 2 * std::sqrt(2.0) / (pi * side), 1e-3},
      // A 256-gon is a circle of radius R to within 1e-4: Hz = 1 / (2 R).
      {256, 30, 1 / (2 * 30.0), 1e-4},
  };
  for (const auto& c : cases) {
    multireceiver s = PolygonLoopSetup(c.circumradius, c.vertices, true);
    Respond(engine, s, {1e-4}, {{100}, {0}, {0}, {1}, {1}, {}});
    EXPECT_NEAR(s.Receivers[0].PrimaryField / c.expected, 1.0, c.tolerance) << c.vertices << " corners";
  }
}

TEST_F(ForwardResponseTest, ColeColeLayerWithZeroPolarizabilityEqualsThePlainLayer) {
  multireceiver s = PolygonLoopSetup(50, 16, true);
  const arofdoubleM times = LogTimesPerDecade(1e-5, 1e-2, 3);
  const Model plain{{100, 10, 1000}, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {1, 1, 1}, {30, 50}};
  Model cole = plain;
  cole.tau = {1e-3, 0.1, 1e-4};
  cole.c = {0.5, 0.3, 0.8};
  const auto a = Respond(engine, s, times, plain);
  const auto b = Respond(engine, s, times, cole);
  for (size_t k = 0; k < times.size(); ++k) EXPECT_EQ(a[0][k].Re, b[0][k].Re);
  // With polarizability the relaxation does show.
  cole.eta = {0, 30, 0};
  const auto c = Respond(engine, s, times, cole);
  EXPECT_GT(std::abs(c[0].back().Re - a[0].back().Re), 1e-3 * std::abs(a[0].back().Re));
}

TEST_F(ForwardResponseTest, UnsupportedSourceReceiverPairGivesZero) {
  TimeDomain = false;
  multireceiver s = VmdHzSetup(100, false);
  s.TxType = s.TxTypeSaved = TxHED;  // a current element has no vertical-coil formula
  const auto resp = Respond(engine, s, {0.01, 0.001}, {{100}, {0}, {0}, {1}, {1}, {}});
  for (const auto& v : resp[0]) {
    EXPECT_EQ(v.Re, 0.0);
    EXPECT_EQ(v.Im, 0.0);
  }
}

TEST_F(ForwardResponseTest, MaskedChannelsAndForeignFrequencies) {
  TimeDomain = false;
  multireceiver s = VmdHzSetup(100, false);
  s.Receivers.push_back(s.Receivers[0]);
  const arofdoubleM periods = {1.0, 0.1, 0.01};
  // Receiver 0 computes the first two periods, receiver 1 only the third,
  // which receiver 0 does not have: it gets a zero.
  ararofdoubleM mask = {{1, 1, MissingValue}, {MissingValue, MissingValue, 1}}, aux;
  ararofcomplexM resp;
  const Model m{{100}, {0}, {0}, {1}, {1}, {}};
  engine.ForwardResponse(s, mask, periods, {}, m.rho, m.eta, m.tau, m.c, m.mu, m.h, aux, resp);
  EXPECT_EQ(resp[0][2].Re, MissingValue);
  EXPECT_EQ(resp[0][2].Im, MissingValue);
  EXPECT_NE(resp[0][0].Re, 0.0);
  EXPECT_EQ(resp[1][0].Re, MissingValue);
  EXPECT_EQ(resp[1][2].Re, 0.0);
  EXPECT_EQ(resp[1][2].Im, 0.0);
  ASSERT_EQ(aux.size(), 2u);
  EXPECT_TRUE(aux[0].empty());
}

TEST_F(ForwardResponseTest, FactorScalesTheTransientButMaskedChannelsStayMissing) {
  multireceiver s = PolygonLoopSetup(50, 8, true);
  const arofdoubleM times = {1e-4, 1e-3};
  const Model m{{100}, {0}, {0}, {1}, {1}, {}};
  const auto plain = Respond(engine, s, times, m);
  s.Receivers[0].Factor = -2;
  ararofdoubleM mask = {{1, MissingValue}}, aux;
  ararofcomplexM resp;
  engine.ForwardResponse(s, mask, times, {}, m.rho, m.eta, m.tau, m.c, m.mu, m.h, aux, resp);
  EXPECT_DOUBLE_EQ(resp[0][0].Re, -2 * plain[0][0].Re);
  EXPECT_EQ(resp[0][1].Re, MissingValue);
  EXPECT_EQ(resp[0][1].Im, MissingValue);
}

TEST_F(ForwardResponseTest, ElectricDipoleAtLowFrequencyGivesTheDirectCurrentField) {
  // A unit current element on a half-space of resistivity rho: inline
  // Ex = rho / (pi r^3), broadside Ex = -rho / (2 pi r^3). Electric receivers
  // give the field with the modeller's sign, -E along the receiver direction
  // (the stored data and the receiver factor follow that convention).
  TimeDomain = false;
  const double rho = 100, r = 200;
  struct Case {
    const char* name;
    Complex at;
    double expected;
  };
  const Case cases[] = {{"inline", {r, 0}, rho / (pi * r * r * r)},
                        {"broadside", {0, r}, -rho / (2 * pi * r * r * r)}};
  for (const auto& c : cases) {
    multireceiver s;
    s.TxType = s.TxTypeSaved = TxHED;
    s.TxGeometry = {{0, 0}, {1, 0}};
    ABCDMNOPrecords R;
    R.RxType = RxExy;
    R.RxGeometry = {c.at, {1, 0}};
    s.Receivers.push_back(R);
    const auto resp = Respond(engine, s, {1e4}, {{rho}, {0}, {0}, {1}, {1}, {}});
    EXPECT_NEAR(-resp[0][0].Re / c.expected, 1.0, 1e-3) << c.name;
  }
}

TEST_F(ForwardResponseTest, MagneticDipolesObeyReciprocity) {
  // A horizontal dipole along x and a vertical coil at (d, 0) against a
  // vertical dipole and a horizontal coil along x at the same place: the
  // fields are equal and opposite (m_A . H_B = m_B . H_A with the radial
  // direction reversed), over a layered earth and at every frequency.
  TimeDomain = false;
  const double d = 150;
  const Model m{{100, 10, 1000}, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {1, 1, 1}, {30, 50}};
  const arofdoubleM periods = {1.0, 1e-2, 1e-4};
  multireceiver hmd;
  hmd.TxType = hmd.TxTypeSaved = TxHMD;
  hmd.TxGeometry = {{0, 0}, {1, 0}};
  ABCDMNOPrecords hz;
  hz.RxType = RxHz;
  hz.RxGeometry = {{d, 0}};
  hmd.Receivers.push_back(hz);
  multireceiver vmd = VmdHzSetup(d, false);
  vmd.Receivers[0].RxType = RxHxy;
  vmd.Receivers[0].RxGeometry = {{d, 0}, {1, 0}};
  const auto a = Respond(engine, hmd, periods, m);
  const auto b = Respond(engine, vmd, periods, m);
  for (size_t k = 0; k < periods.size(); ++k) {
    const double scale = std::hypot(a[0][k].Re, a[0][k].Im);
    EXPECT_GT(scale, 0.0);
    EXPECT_NEAR(a[0][k].Re, -b[0][k].Re, 1e-9 * scale);
    EXPECT_NEAR(a[0][k].Im, -b[0][k].Im, 1e-9 * scale);
  }
}

}  // namespace

// The wide and the default builds of the kernel (recursions and integration)
// give whole responses and their sensitivities to the same bits: a loop, a
// grounded wire whose electric receivers need the galvanic part, and raised
// coils whose node values carry the height attenuation.
TEST_F(ForwardResponseTest, WideAndDefaultKernelBuildsGiveTheSameResponseBits) {
  if (!WideKernelAvailable()) GTEST_SKIP() << "this processor has no x86-64-v3 vector unit";
  multireceiver wire;
  wire.TxType = wire.TxTypeSaved = TxLine;
  wire.TxGeometry = {{-200, 0}, {200, 0}};
  ABCDMNOPrecords ex, hz;
  ex.RxType = RxExy;
  ex.RxGeometry = {{0, 100}, {10, 100}};
  hz.RxType = RxHz;
  hz.RxGeometry = {{0, 100}};
  hz.DfDt = true;
  wire.Receivers = {ex, hz};
  multireceiver raised = PolygonLoopSetup(50, 4, false);
  raised.TxElevation = raised.RxElevation = 30;
  raised.Receivers[0].RxGeometry = {{20, 0}};
  struct Case {
    const char* name;
    multireceiver setup;
    bool timeDomain;
    arofdoubleM grid;
  } cases[] = {
      {"central loop, transient", PolygonLoopSetup(50, 4, true), true, LogTimesPerDecade(1e-5, 1e-2, 10)},
      {"grounded wire, transient", wire, true, LogTimesPerDecade(1e-5, 1e-2, 10)},
      {"raised loop, frequencies", raised, false, LogTimesPerDecade(1.0, 1e4, 8)},
  };
  const Model m{{100, 10, 1000}, {0, 20, 0}, {0, 1e-3, 0}, {1, 0.5, 1}, {1, 1, 1}, {30, 50}};
  auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
  const KernelVectorPath before = ActiveKernelVectorPath();
  for (Case& c : cases) {
    TimeDomain = c.timeDomain;
    const ararofdoubleM mask(c.setup.Receivers.size(), arofdoubleM(c.grid.size(), 1.0));
    ararofcomplexM resp[2];
    arararofdoubleM sens[2];
    for (int q = 0; q < 2; ++q) {
      SelectKernelVectorPath(q == 0 ? KernelVectorPath::Default : KernelVectorPath::Wide);
      resp[q] = Respond(engine, c.setup, c.grid, m);
      engine.ForwardResponseWithSensitivities(c.setup, mask, c.grid, {}, m.rho, m.eta, m.tau, m.c, m.mu, m.h,
                                              sens[q]);
    }
    SelectKernelVectorPath(before);
    ASSERT_EQ(resp[0].size(), c.setup.Receivers.size()) << c.name;
    ASSERT_EQ(resp[0].size(), resp[1].size()) << c.name;
    for (size_t r = 0; r < resp[0].size(); ++r) {
      ASSERT_EQ(resp[0][r].size(), resp[1][r].size()) << c.name;
      for (size_t k = 0; k < resp[0][r].size(); ++k) {
        EXPECT_EQ(bits(resp[0][r][k].Re), bits(resp[1][r][k].Re)) << c.name << " receiver " << r << " " << k;
        EXPECT_EQ(bits(resp[0][r][k].Im), bits(resp[1][r][k].Im)) << c.name << " receiver " << r << " " << k;
      }
    }
    ASSERT_FALSE(sens[0].empty()) << c.name;
    ASSERT_EQ(sens[0].size(), sens[1].size()) << c.name;
    for (size_t i = 0; i < sens[0].size(); ++i) {
      ASSERT_EQ(sens[0][i].size(), sens[1][i].size()) << c.name;
      for (size_t j = 0; j < sens[0][i].size(); ++j) {
        ASSERT_EQ(sens[0][i][j].size(), sens[1][i][j].size()) << c.name;
        for (size_t k = 0; k < sens[0][i][j].size(); ++k)
          EXPECT_EQ(bits(sens[0][i][j][k]), bits(sens[1][i][j][k])) << c.name << " " << i << "/" << j << "/" << k;
      }
    }
  }
}

/*
 * Tests the layered-earth recursion that yields the two complex values Z and W for a wavenumber
 * lambda, and the derivatives of both. Z is held against an independent textbook recursion, and
 * derivatives against central differences of the recursion itself. The single-node form then
 * serves as the reference for the batched forms, which must agree with it exactly, as must a batch
 * that reuses kept levels and the two vector builds. A medium is set for one frequency and then
 * used for many nodes. The vector build is a process-wide choice, so tests that switch it put the
 * earlier one back.
 */
#include "forward/layered_kernel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <numbers>

#include "forward/forward_constants.h"

namespace {

std::vector<cplx> PlainRho(const arofdoubleM& rho) { return std::vector<cplx>(rho.begin(), rho.end()); }

// Real resistivities are widened to complex ones, the type the medium takes. The last layer is the
// half-space, so h has one entry fewer than rho and is empty for a single layer.
KernelMedium Medium(double omega, const arofdoubleM& rho, const arofdoubleM& mu, const arofdoubleM& h) {
  KernelMedium m;
  SetKernelMedium(m, omega, PlainRho(rho), mu, h);
  return m;
}

// Textbook TE input admittance (times i omega mu0) of a layered earth, from
// std::sqrt and std::tanh: Y_j = N_j (Y_(j+1) + N_j tanh(u_j h_j)) / (N_j +
// Y_(j+1) tanh(u_j h_j)), N_j = u_j / mu_j, u_j^2 = lambda^2 - k_j^2,
// k_j^2 = omega^2 mu eps - i omega mu sigma.
cplx ReferenceAdmittance(double omega, const arofdoubleM& rho, const arofdoubleM& mu, const arofdoubleM& h,
                         double lambda) {
  auto u = [&](int j) {
    const double m = Mu0 * mu[j];
    // The imaginary part is negative, so lambda^2 - k2 has a positive one and the principal root
    // has a positive real part: the field decays downwards.
    const cplx k2(omega * omega * m * Eps0, -omega * m / rho[j]);
    return std::sqrt(lambda * lambda - k2);
  };
  const int n = static_cast<int>(rho.size());
  // Start from the half-space, whose admittance needs no thickness, and work upwards. With one
  // layer the loop does not run and this is the answer.
  cplx y = u(n - 1) / mu[n - 1];
  for (int j = n - 2; j >= 0; --j) {
    const cplx nj = u(j) / mu[j];
    const cplx t = std::tanh(u(j) * h[j]);
    y = nj * (y + nj * t) / (nj + y * t);
  }
  return y;
}

TEST(LayeredKernel, MatchesTextbookAdmittanceIncludingPermeabilityAndDisplacementCurrent) {
  struct Case {
    const char* name;
    double omega;
    arofdoubleM rho, mu, h;
    double lambda;
  };
  const Case cases[] = {
      {"half-space", 2 * std::numbers::pi * 1e3, {100}, {1}, {}, 0.01},
      {"magnetic half-space", 2 * std::numbers::pi * 10, {10}, {3}, {}, 0.02},
      {"three layers", 2 * std::numbers::pi * 100, {100, 10, 1000}, {1, 1, 1}, {30, 50}, 0.005},
      {"magnetic middle layer", 2 * std::numbers::pi * 1e4, {100, 10, 1000}, {1, 5, 1}, {30, 50}, 0.05},
      // Near-insulator at 100 MHz: u^2 = lambda^2 - (omega/c)^2, so the sign of
      // the displacement term decides the answer.
      {"displacement current", 2e8, {1e12}, {1}, {}, 1.0},
  };
  for (const auto& c : cases) {
    const KernelMedium m = Medium(c.omega, c.rho, c.mu, c.h);
    cplx Z, W;
    // False leaves out the galvanic part, so only Z is checked here; the null pointer asks for no
    // derivatives.
    KernelRecursion(m, c.lambda, false, Z, W, nullptr);
    const cplx ref = ReferenceAdmittance(c.omega, c.rho, c.mu, c.h, c.lambda);
    // The error is relative, since the admittances of the cases differ by orders of magnitude.
    EXPECT_NEAR(std::abs(Z - ref) / std::abs(ref), 0.0, 1e-12) << c.name;
  }
  // The displacement case against the plain number: u = sqrt(1 - (2/3)^2).
  const KernelMedium air = Medium(2e8, {1e12}, {1}, {});
  // The 2/3 is 2e8 / 3e8, and the root is about 0.745; with the displacement term's sign reversed
  // it would be about 1.20. The tight tolerance rests on Mu0 * Eps0 being 1 / (3e8)^2: a speed of
  // 299792458 m/s would move the root by about 4e-4.
  cplx Z, W;
  KernelRecursion(air, 1.0, false, Z, W, nullptr);
  EXPECT_NEAR(Z.real(), std::sqrt(1.0 - 4.0 / 9.0), 1e-6);
}

TEST(LayeredKernel, BatchEqualsSingleNodeAndTextbookOverTheWholeNodeRange) {
  // The batch runs its own sine, cosine and exponential over rows of nodes:
  // it must give the single-node values bit for bit, and both the textbook
  // admittance, over every node range, frequency and kind of layer
  // (phases in every quadrant, decays near the cut-off, and a long phase in
  // a thick low-loss layer that goes to the library).
  struct Case {
    const char* name;
    double omega;
    arofdoubleM rho, mu, h;
  };
  const Case cases[] = {
      {"three layers, 1 Hz", 2 * std::numbers::pi, {100, 10, 1000}, {1, 1, 1}, {30, 50}},
      {"three layers, 10 kHz", 2 * std::numbers::pi * 1e4, {100, 10, 1000}, {1, 1, 1}, {30, 50}},
      {"thin conductive layers", 1e5, {1, 0.1, 5, 0.5, 200}, {1, 1, 2, 1, 1}, {0.5, 2, 0.1, 7}},
      {"low frequency", 1e-6, {300, 30}, {1, 1}, {100}},
      {"thick low-loss layer at 160 MHz", 1e9, {1e6, 10}, {1, 1}, {1e5}},
      {"phase of 10^8 radians in an insulator", 1e9, {1e12, 1}, {1, 1}, {1e7}},
  };
  arofdoubleM lambdas;
  // Ten nodes per decade from 1e-8 to 1e4, both ends included, which makes 121.
  for (int k = 0; k <= 120; ++k) lambdas.push_back(1e-8 * std::pow(10.0, 12.0 * k / 120));
  for (const auto& c : cases) {
    const KernelMedium m = Medium(c.omega, c.rho, c.mu, c.h);
    for (bool galvanic : {false, true}) {
      std::vector<cplx> Z(lambdas.size()), W(lambdas.size());
      KernelRecursionBatch(m, lambdas.data(), static_cast<int>(lambdas.size()), galvanic, Z.data(), W.data());
      for (size_t k = 0; k < lambdas.size(); ++k) {
        cplx z, w;
        KernelRecursion(m, lambdas[k], galvanic, z, w, nullptr);
        // Exact equality is meant: a tolerance would hide a batch whose arithmetic differs from
        // the single node's in the last bit.
        ASSERT_EQ(Z[k], z) << c.name << " lambda " << lambdas[k];
        ASSERT_EQ(W[k], w) << c.name << " lambda " << lambdas[k];
        const cplx ref = ReferenceAdmittance(c.omega, c.rho, c.mu, c.h, lambdas[k]);
        // The textbook form takes another route through std::tanh, so here only rounding-level
        // agreement can be asked for.
        ASSERT_LT(std::abs(z - ref) / std::abs(ref), 1e-12) << c.name << " lambda " << lambdas[k];
      }
    }
  }
}

TEST(LayeredKernel, KeptLevelsOfSharedBottomLayersGiveTheBitsOfAFreshRecursion) {
  // A model computed after another keeps the levels of the bottom layers the
  // two share and computes only those above: its values must be those of a
  // recursion from scratch, bit for bit, and only layers alike in every
  // respect (resistivity, permeability, thickness) may count as shared.
  struct Case {
    const char* name;
    arofdoubleM rhoB, muB, hB;  // the later model; the earlier one is {100, 10, 1000, 30, 300}
    // Counted from the bottom up to the first layer that differs. A change in the third of five
    // layers leaves the two below it, so 2, even though the layers above it are alike again.
    int shared;
  };
  const arofdoubleM rhoA{100, 10, 1000, 30, 300}, muA{1, 1, 1, 1, 1}, hA{30, 50, 5, 80};
  const Case cases[] = {
      {"the same model", rhoA, muA, hA, 5},
      {"top layer changed", {120, 10, 1000, 30, 300}, muA, hA, 4},
      {"two top layers and their thicknesses changed", {120, 12, 1000, 30, 300}, muA, {35, 45, 5, 80}, 3},
      {"thickness of the third layer changed", rhoA, muA, {30, 50, 6, 80}, 2},
      {"permeability of the fourth layer changed", rhoA, {1, 1, 1, 2, 1}, hA, 1},
      {"half-space changed", {100, 10, 1000, 30, 301}, muA, hA, 0},
  };
  const double omega = 2 * std::numbers::pi * 1e3;
  arofdoubleM lambdas;
  for (int k = 0; k <= 70; ++k) lambdas.push_back(1e-6 * std::pow(10.0, 8.0 * k / 70));
  const int count = static_cast<int>(lambdas.size());
  // One level takes a row of real parts followed by a row of imaginary parts, so with 71 nodes the
  // stride is 142 doubles and five levels need 710.
  const size_t stride = 2 * lambdas.size();
  for (const auto& c : cases) {
    const KernelMedium a = Medium(omega, rhoA, muA, hA), b = Medium(omega, c.rhoB, c.muB, c.hB);
    EXPECT_EQ(SameBottomLayers(b, a), c.shared) << c.name;
    for (bool galvanic : {false, true}) {
      std::vector<double> zLevels(stride * 5), wLevels(stride * 5);
      std::vector<cplx> Z(count), W(count), fresh(count), freshW(count);
      auto run = [&](const KernelMedium& m, int kept) {
        // In two batches, as the modeller's threads take the nodes.
        for (int first : {0, 32}) {
          // The 71 nodes split into 32 and 39.
          const int part = first == 0 ? 32 : count - 32;
          // Both batches write into the same level rows, each shifted by its first node. The
          // stride stays that of the whole row, not of the part, or the levels would overlap.
          KernelRecursionBatchLevels(m, lambdas.data() + first, part, galvanic, kept, zLevels.data() + first,
                                     zLevels.data() + lambdas.size() + first, wLevels.data() + first,
                                     wLevels.data() + lambdas.size() + first, stride, Z.data() + first,
                                     W.data() + first);
        }
      };
      // Nothing is kept for the first model, so this run fills all the levels. It has to come
      // before the run of the second model, which reads the shared ones from the same buffers.
      run(a, 0);
      KernelRecursionBatch(a, lambdas.data(), count, galvanic, fresh.data(), freshW.data());
      for (int k = 0; k < count; ++k) {
        ASSERT_EQ(Z[k], fresh[k]) << c.name << " first model, lambda " << lambdas[k];
        ASSERT_EQ(W[k], freshW[k]) << c.name << " first model, lambda " << lambdas[k];
      }
      // Only the levels above the shared layers are computed anew. A count too high would leave
      // levels of the first model in the result, which the comparison with a fresh recursion
      // shows.
      run(b, SameBottomLayers(b, a));
      KernelRecursionBatch(b, lambdas.data(), count, galvanic, fresh.data(), freshW.data());
      for (int k = 0; k < count; ++k) {
        ASSERT_EQ(Z[k], fresh[k]) << c.name << " lambda " << lambdas[k] << (galvanic ? " galvanic" : "");
        ASSERT_EQ(W[k], freshW[k]) << c.name << " lambda " << lambdas[k] << (galvanic ? " galvanic" : "");
      }
    }
  }
  // Another frequency shares nothing.
  EXPECT_EQ(SameBottomLayers(Medium(omega, rhoA, muA, hA), Medium(2 * omega, rhoA, muA, hA)), 0);
}

TEST(LayeredKernel, BatchedDerivativesEqualThoseOfSingleNodes) {
  // A row of nodes must give each node what it gets alone, for every
  // combination of outputs the modeller asks for.
  const KernelMedium m = Medium(2 * std::numbers::pi * 300, {100, 10, 1000, 30}, {1, 2, 1, 1}, {30, 50, 5});
  const int n = 4;
  arofdoubleM lambdas;
  for (int k = 0; k < 37; ++k) lambdas.push_back(1e-6 * std::pow(10.0, 8.0 * k / 36));
  const int count = static_cast<int>(lambdas.size());
  for (bool galvanic : {false, true})
    for (bool thickness : {false, true}) {
      std::vector<cplx> dz(n * count), dw(n * count), dzh(n * count), dwh(n * count), Z(count), W(count);
      // A null pointer marks an output that is not wanted: the W derivatives go with the galvanic
      // part, the thickness ones with their own flag.
      KernelDerivativeOut rows{dz.data(), galvanic ? dw.data() : nullptr, thickness ? dzh.data() : nullptr,
                               thickness && galvanic ? dwh.data() : nullptr};
      KernelRecursionBatchDerivatives(m, lambdas.data(), count, galvanic, Z.data(), W.data(), rows);
      for (int i = 0; i < count; ++i) {
        std::vector<cplx> a(n), b(n), c(n), d(n);
        KernelDerivativeOut one{a.data(), galvanic ? b.data() : nullptr, thickness ? c.data() : nullptr,
                                thickness && galvanic ? d.data() : nullptr};
        cplx z, w;
        KernelRecursion(m, lambdas[i], galvanic, z, w, &one);
        SCOPED_TRACE(testing::Message() << "galvanic " << galvanic << " thickness " << thickness << " node " << i);
        ASSERT_EQ(Z[i], z);
        ASSERT_EQ(W[i], w);
        for (int j = 0; j < n; ++j) {
          // Batched derivatives are stored layer by layer with all nodes of a layer together, so
          // layer 2 of node 5 is at 2 * 37 + 5 = 79. The single-node form has just one entry per
          // layer.
          EXPECT_EQ(dz[j * count + i], a[j]) << j;
          if (galvanic) {
            EXPECT_EQ(dw[j * count + i], b[j]) << j;
          }
          // The half-space has no thickness, so its row is allocated but not compared.
          if (thickness && j < n - 1) {
            EXPECT_EQ(dzh[j * count + i], c[j]) << j;
          }
          if (thickness && galvanic && j < n - 1) {
            EXPECT_EQ(dwh[j * count + i], d[j]) << j;
          }
        }
      }
    }
}

TEST(LayeredKernel, HalfSpaceReflectionCoefficientAndTmValue) {
  // r_TE = (mu lambda - u) / (mu lambda + u) for a magnetic half-space.
  const double omega = 2 * std::numbers::pi * 50, rho = 30, mu = 2, lambda = 0.01;
  const KernelMedium m = Medium(omega, {rho}, {mu}, {});
  cplx Z, W;
  KernelRecursion(m, lambda, true, Z, W, nullptr);
  // The imaginary part is positive here because this is u^2 itself, lambda^2 minus k^2.
  const cplx u = std::sqrt(cplx(lambda * lambda - omega * omega * Mu0 * mu * Eps0, omega * Mu0 * mu / rho));
  const cplx rTE = (mu * lambda - u) / (mu * lambda + u);
  // Z is u / mu, so multiplying numerator and denominator by mu turns (lambda - Z) / (lambda + Z)
  // into the formula above.
  EXPECT_NEAR(std::abs((lambda - Z) / (lambda + Z) - rTE), 0.0, 1e-13);
  EXPECT_NEAR(std::abs(W - rho * u), 0.0, 1e-12 * std::abs(W));
}

TEST(LayeredKernel, ThickTopLayerHidesWhatLiesBelowAndStaysFinite) {
  // The real part of u is about 0.1, so u * h is about 1e5. A growing exponential of that size
  // overflows a double, whose limit lies near 709, so the recursion must get by without one.
  const KernelMedium m = Medium(2 * std::numbers::pi * 1e3, {10, 1e5}, {1, 1}, {1e6});
  cplx Z, W;
  KernelRecursion(m, 0.1, true, Z, W, nullptr);
  // The layer argument counts from one here: 1 is the top layer. Its relative permeability is one,
  // so u alone is the expected Z.
  const cplx u0 = VerticalWavenumber(m, 1, 0.1);
  EXPECT_NEAR(std::abs(Z - u0), 0.0, 1e-12 * std::abs(u0));
  EXPECT_TRUE(std::isfinite(W.real()) && std::isfinite(W.imag()));
}

TEST(ColeCole, ZeroPolarizabilityIsThePlainResistivityAndDerivativesMatchDifferences) {
  for (double tau : {0.0, 1e-3, 1.0}) {
    for (double c : {0.1, 0.5, 1.0}) {
      // Polarizability zero must give the resistivity exactly, even with tau = 0, so that
      // unpolarizable layers carry no stray imaginary part.
      const Complex r = ColeColeResistivity(300.0, 50.0, 0.0, tau, c);
      EXPECT_EQ(r.Re, 50.0);
      EXPECT_EQ(r.Im, 0.0);
    }
  }
  const double omega = 700, rho = 40, eta = 30, tau = 2e-3, c = 0.6;
  const ColeColePartials d = ColeColeDerivatives(omega, rho, eta, tau, c);
  auto f = [&](double r, double e, double t, double cc) { return ColeColeResistivityC(omega, r, e, t, cc); };
  const double s = 1e-6;
  // The step is relative: 40 * 1e-6 = 4e-5 on each side, and the division is by the full distance
  // between the two points.
  const cplx nRho = (f(rho * (1 + s), eta, tau, c) - f(rho * (1 - s), eta, tau, c)) / (2 * rho * s);
  // eta in the partials is a fraction: one percent is 0.01 of it.
  const cplx nEta = (f(rho, eta + 1e-4, tau, c) - f(rho, eta - 1e-4, tau, c)) / (2e-4 / 100);
  const cplx nTau = (f(rho, eta, tau * (1 + s), c) - f(rho, eta, tau * (1 - s), c)) / (2 * tau * s);
  // The exponent takes an absolute step, being of order one already.
  const cplx nC = (f(rho, eta, tau, c + 1e-6) - f(rho, eta, tau, c - 1e-6)) / 2e-6;
  EXPECT_NEAR(std::abs(d.dRho - nRho), 0.0, 1e-7 * std::abs(nRho));
  EXPECT_NEAR(std::abs(d.dEta - nEta), 0.0, 1e-6 * std::abs(nEta));
  EXPECT_NEAR(std::abs(d.dTau - nTau), 0.0, 1e-6 * std::abs(nTau));
  EXPECT_NEAR(std::abs(d.dC - nC), 0.0, 1e-6 * std::abs(nC));
}

TEST(LayeredKernel, DerivativesMatchCentralDifferences) {
  const double omega = 2 * std::numbers::pi * 300;
  const arofdoubleM mu = {1, 2, 1, 1};
  // Complex resistivities, as polarizable layers have, with one real layer among them.
  const std::vector<cplx> rho = {cplx(100, -5), cplx(10, -1), cplx(300, 0), cplx(30, -2)};
  const arofdoubleM h = {20, 40, 60};
  const int n = 4;
  for (double lambda : {1e-4, 3e-3, 0.02, 0.3}) {
    KernelMedium m;
    SetKernelMedium(m, omega, rho, mu, h);
    // Thickness derivatives have one entry fewer, as the half-space has no thickness.
    std::vector<cplx> dZ(n), dW(n), dZh(n - 1), dWh(n - 1);
    KernelDerivativeOut out{dZ.data(), dW.data(), dZh.data(), dWh.data()};
    cplx Z, W;
    KernelRecursion(m, lambda, true, Z, W, &out);
    auto eval = [&](const std::vector<cplx>& r, const arofdoubleM& hh) {
      KernelMedium mm;
      SetKernelMedium(mm, omega, r, mu, hh);
      cplx z, w;
      KernelRecursion(mm, lambda, true, z, w, nullptr);
      return std::pair(z, w);
    };
    // Below the rounding floor of the difference quotient (deep layers at
    // large lambda) only the absolute agreement can be asked for.
    auto check = [&](cplx analytic, cplx numeric, const char* what, int j, double paramSize, cplx value) {
      // The step is 1e-5 of the parameter, so rounding leaves noise of roughly 1e-11 * |value| /
      // paramSize in the quotient. The floor times the tolerance of 1e-5 allows 1e-10 of the same
      // quantity, just above that noise.
      const double scale = std::max(std::abs(numeric), 1e-5 * std::abs(value) / paramSize);
      EXPECT_NEAR(std::abs(analytic - numeric) / scale, 0.0, 1e-5)
          << what << " layer " << j << " lambda " << lambda;
    };
    for (int j = 0; j < n; ++j) {
      auto rp = rho, rm = rho;
      // The step is real although the resistivity is complex. The outputs are analytic in it, so a
      // step in any direction gives the same complex derivative.
      const double step = 1e-5 * std::abs(rho[j]);
      rp[j] += step;
      rm[j] -= step;
      const auto [zp, wp] = eval(rp, h);
      const auto [zm, wm] = eval(rm, h);
      check(dZ[j], (zp - zm) / (2 * step), "dZ/drho", j, std::abs(rho[j]), Z);
      check(dW[j], (wp - wm) / (2 * step), "dW/drho", j, std::abs(rho[j]), W);
    }
    for (int j = 0; j < n - 1; ++j) {
      auto hp = h, hm = h;
      const double step = 1e-5 * h[j];
      hp[j] += step;
      hm[j] -= step;
      const auto [zp, wp] = eval(rho, hp);
      const auto [zm, wm] = eval(rho, hm);
      check(dZh[j], (zp - zm) / (2 * step), "dZ/dh", j, h[j], Z);
      check(dWh[j], (wp - wm) / (2 * step), "dW/dh", j, h[j], W);
    }
  }
}

}  // namespace

namespace {

// Runs f once on each build of the batched recursions and restores the one
// that ran before.
template <class F>
void OnEachPath(F f) {
  // The choice outlives the call, so it is remembered here; otherwise later tests would run on
  // whichever build came last. Where the wide build is missing, asking for it keeps the default
  // and f runs twice on that.
  const KernelVectorPath before = ActiveKernelVectorPath();
  for (KernelVectorPath p : {KernelVectorPath::Default, KernelVectorPath::Wide}) {
    SelectKernelVectorPath(p);
    f(p);
  }
  SelectKernelVectorPath(before);
}

// Stricter than ==, which takes 0.0 and -0.0 as equal and a NaN as unequal to itself. The sizes
// are compared first because memcmp reads as many bytes from b as a holds.
bool SameBits(const std::vector<cplx>& a, const std::vector<cplx>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(cplx)) == 0;
}

}  // namespace

TEST(LayeredKernel, WideAndDefaultBuildsGiveTheSameBits) {
  if (!WideKernelAvailable()) GTEST_SKIP() << "this processor has no x86-64-v3 vector unit";
  // Odd row lengths leave vector tails; the insulator takes the library's
  // exponential for long phases; the Cole-Cole layer has complex values.
  struct Case {
    double omega;
    std::vector<cplx> rho;
    arofdoubleM mu, h;
  } cases[] = {
      {2 * std::numbers::pi * 300, {100, 10, 1000, 30}, {1, 2, 1, 1}, {30, 50, 5}},
      {1e5, {1, 0.1, cplx(5, -0.7), 0.5, 200}, {1, 1, 2, 1, 1}, {0.5, 2, 0.1, 7}},
      {1e9, {1e12, 1}, {1, 1}, {1e7}},
  };
  for (const Case& c : cases) {
    KernelMedium m;
    SetKernelMedium(m, c.omega, c.rho, c.mu, c.h);
    const int n = m.Layers();
    // A 256-bit vector holds four doubles: 1 and 3 nodes do not fill one, 7 and 37 leave tails of
    // three and one, and 32 leaves none.
    for (int count : {1, 3, 7, 32, 37}) {
      arofdoubleM lambdas;
      // The max keeps a single node from dividing zero by zero; its lambda is then 1e-7.
      for (int k = 0; k < count; ++k) lambdas.push_back(1e-7 * std::pow(10.0, 9.0 * k / std::max(count - 1, 1)));
      std::vector<std::vector<cplx>> plain[2], deriv[2];
      OnEachPath([&](KernelVectorPath p) {
        // Index 0 holds the default build's rows and index 1 the wide one's.
        const int q = p == KernelVectorPath::Wide;
        ASSERT_EQ(ActiveKernelVectorPath(), p);
        std::vector<cplx> Z(count), W(count);
        KernelRecursionBatch(m, lambdas.data(), count, true, Z.data(), W.data());
        plain[q] = {Z, W};
        std::vector<cplx> dz(n * count), dw(n * count), dzh(n * count), dwh(n * count);
        KernelDerivativeOut rows{dz.data(), dw.data(), dzh.data(), dwh.data()};
        KernelRecursionBatchDerivatives(m, lambdas.data(), count, true, Z.data(), W.data(), rows);
        // Z and W are kept again because the derivative recursion has overwritten them with its
        // own values.
        deriv[q] = {Z, W, dz, dw, dzh, dwh};
      });
      SCOPED_TRACE(testing::Message() << "omega " << c.omega << " nodes " << count);
      for (size_t k = 0; k < plain[0].size(); ++k) EXPECT_TRUE(SameBits(plain[0][k], plain[1][k])) << "row " << k;
      for (size_t k = 0; k < deriv[0].size(); ++k) EXPECT_TRUE(SameBits(deriv[0][k], deriv[1][k])) << "row " << k;
    }
  }
}

TEST(LayeredKernel, AskingForTheWideBuildWhereItIsMissingKeepsTheDefault) {
  // Selecting returns the build that was active until then, which is what restores it below. No
  // skip is needed, since the expected build depends on what the processor offers.
  const KernelVectorPath before = SelectKernelVectorPath(KernelVectorPath::Wide);
  EXPECT_EQ(ActiveKernelVectorPath(), WideKernelAvailable() ? KernelVectorPath::Wide : KernelVectorPath::Default);
  SelectKernelVectorPath(before);
  EXPECT_EQ(ActiveKernelVectorPath(), before);
}

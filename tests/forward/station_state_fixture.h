#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/ares_filter.h"
#include "core/globals.h"
#include "core/progress_observer.h"
#include "core/services.h"
#include "forward/station_response.h"

// Step-off -dBz/dt at the centre of a circular loop (unit current) on a
// half-space of resistivity rho.
inline double CentralLoopSignal(double rho, double t, double radius = 50.0) {
  constexpr double mu0 = 4e-7 * std::numbers::pi;
  const double sigma = 1 / rho, a = radius;
  const double ta = std::sqrt(mu0 * sigma / (4 * t)) * a;
  const double dhdt =
      -(1 / (sigma * mu0 * a * a * a)) *
      (3 * std::erf(ta) - 2 / std::sqrt(std::numbers::pi) * ta * (3 + 2 * ta * ta) * std::exp(-ta * ta));
  return -mu0 * dhdt;
}

// Starts from default switches, an empty project and filter, the engine's
// modeller and the default progress observer, and leaves them so.
class StationStateTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  static void Reset() {
    ResetGlobalsToDefaults();
    MenuChecks = {};
    Project = po{};
    AresFilter = {};
    InstallStationModeller(nullptr);
    InstallProgress(nullptr);
  }
};

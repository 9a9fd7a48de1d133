#pragma once

// Small set-ups, models and a fixture shared by the forward-engine tests.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/globals.h"
#include "core/settings.h"
#include "forward/forward_engine.h"

struct Model {
  arofdoubleM rho, eta, tau, c, mu, h;
  arofdoubleM& Kind(int kind) {
    switch (kind) {
      case 0:
        return rho;
      case 1:
        return eta;
      case 2:
        return tau;
      case 3:
        return c;
      case 4:
        return mu;
      default:
        return h;
    }
  }
};

// A vertical magnetic dipole at the origin and a vertical coil at (r, 0).
inline multireceiver VmdHzSetup(double r, bool dfdt) {
  multireceiver s;
  s.TxType = s.TxTypeSaved = TxVMD;
  s.TxGeometry = {{0, 0}, {1, 0}};
  ABCDMNOPrecords R;
  R.RxType = RxHz;
  R.RxGeometry = {{r, 0}};
  R.DfDt = dfdt;
  s.Receivers.push_back(R);
  return s;
}

// A regular polygon loop (closed by repeating its first corner) with a
// vertical coil at its centre; four corners make a square of side
// circumradius * sqrt(2).
inline multireceiver PolygonLoopSetup(double circumradius, int vertices, bool dfdt) {
  using std::numbers::pi;
  multireceiver s;
  s.TxType = s.TxTypeSaved = TxLoop;
  for (int i = 0; i <= vertices; ++i) {
    const double a = 2 * pi * (i % vertices) / vertices + pi / vertices;
    s.TxGeometry.push_back({circumradius * std::cos(a), circumradius * std::sin(a)});
  }
  ABCDMNOPrecords R;
  R.RxType = RxHz;
  R.RxGeometry = {{0, 0}};
  R.DfDt = dfdt;
  s.Receivers.push_back(R);
  return s;
}

// Every receiver's response on the whole grid.
inline ararofcomplexM Respond(ForwardEngine& e, multireceiver& s, const arofdoubleM& grid, const Model& m) {
  ararofdoubleM mask(s.Receivers.size(), arofdoubleM(grid.size(), 1.0)), aux;
  ararofcomplexM resp;
  e.ForwardResponse(s, mask, grid, {}, m.rho, m.eta, m.tau, m.c, m.mu, m.h, aux, resp);
  return resp;
}

// Starts every test from the default switches and leaves them so.
class ForwardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGlobalsToDefaults();
    DefaultInvert = {true, false, false, false, false, true};
  }
  void TearDown() override { ResetGlobalsToDefaults(); }
  ForwardEngine engine;
};

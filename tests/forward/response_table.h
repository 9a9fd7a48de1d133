#pragma once

// A table of stations and models that reaches every road through the
// modeller: resistive and conductive, thin and thick layers, polarizable and
// magnetic ones, a loop, a grounded wire with electric receivers, dipoles,
// raised coils, transients and frequencies; each with its sensitivities.
// ResponseTableValues gives a case's numbers in one row: every response
// (real and imaginary part of every receiver and channel), then every
// sensitivity (kind, layer, column).

#include <cmath>
#include <string>
#include <vector>

#include "core/globals.h"
#include "core/settings.h"
#include "forward/forward_engine.h"
#include "forward_setups.h"

namespace response_table {

struct Layers {
  arofdoubleM rho, eta, tau, c, mu, h;
};

struct Case {
  std::string name;
  multireceiver setup;
  bool timeDomain;
  arofdoubleM grid;
  Layers model;
};

inline arofdoubleM LogGrid(double from, double to, int count) {
  arofdoubleM g;
  for (int k = 0; k < count; ++k) g.push_back(from * std::pow(to / from, static_cast<double>(k) / (count - 1)));
  return g;
}

inline multireceiver GroundedWire() {
  multireceiver s;
  s.TxType = s.TxTypeSaved = TxLine;
  s.TxGeometry = {{-150, 0}, {150, 0}};
  ABCDMNOPrecords E, H;
  E.RxType = RxExy;
  E.RxGeometry = {{20, 80}, {30, 80}};
  H.RxType = RxHz;
  H.RxGeometry = {{20, 80}};
  H.DfDt = true;
  s.Receivers = {E, H};
  return s;
}

inline multireceiver VerticalDipole(double r) {
  multireceiver s;
  s.TxType = s.TxTypeSaved = TxVMD;
  s.TxGeometry = {{0, 0}, {1, 0}};
  ABCDMNOPrecords Z, X;
  Z.RxType = RxHz;
  Z.RxGeometry = {{r, 0}};
  X.RxType = RxHxy;
  X.RxGeometry = {{r, 0}, {1, 0}};
  s.Receivers = {Z, X};
  return s;
}

inline std::vector<Case> Cases() {
  const arofdoubleM transient = LogGrid(1e-5, 1e-2, 16), frequencies = LogGrid(1.0, 1e5, 11);
  multireceiver raised = PolygonLoopSetup(40, 4, false);
  raised.TxElevation = raised.RxElevation = 25;
  raised.Receivers[0].RxGeometry = {{15, 0}};
  multireceiver ramped = PolygonLoopSetup(50, 4, true);
  timerecord sweep;
  sweep.PulseType = PulseFinite;
  sweep.Pulse = sweep.Pause = 2e-2;
  sweep.RampFront = -2e-6;
  ramped.Receivers[0].Sweeps = {sweep};
  const Layers resistive{{300, 1000, 5000}, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {1, 1, 1}, {40, 200}};
  const Layers conductive{{5, 1, 20}, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {1, 1, 1}, {10, 40}};
  const Layers thin{{50, 5, 200, 2, 80, 500}, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {1, 1, 1, 1, 1, 1},
                    {1, 1, 1, 1, 1, 1}, {2, 1, 5, 0.5, 20}};
  const Layers thickTop{{20, 1000}, {0, 0}, {0, 0}, {1, 1}, {1, 1}, {400}};
  const Layers polarizable{{50, 10, 200}, {20, 50, 0}, {1e-3, 1e-2, 0}, {0.5, 0.7, 1}, {1, 1, 1}, {30, 50}};
  const Layers magnetic{{100, 10, 1000}, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {1, 3, 1}, {30, 50}};
  const Layers halfSpace{{100}, {0}, {0}, {1}, {1}, {}};
  return {
      {"loop, resistive", PolygonLoopSetup(50, 4, true), true, transient, resistive},
      {"loop, conductive", PolygonLoopSetup(50, 4, true), true, transient, conductive},
      {"loop, thin layers", PolygonLoopSetup(50, 4, true), true, transient, thin},
      {"loop, thick top layer", PolygonLoopSetup(50, 4, false), true, transient, thickTop},
      {"loop, polarizable", PolygonLoopSetup(50, 4, true), true, transient, polarizable},
      {"loop, magnetic", PolygonLoopSetup(50, 4, true), true, transient, magnetic},
      {"loop, ramped switch-off", ramped, true, transient, conductive},
      {"grounded wire, transient", GroundedWire(), true, transient, polarizable},
      {"grounded wire, frequencies", GroundedWire(), false, frequencies, thin},
      {"vertical dipole, transient", VerticalDipole(100), true, transient, conductive},
      {"vertical dipole, half-space transient", VerticalDipole(100), true, transient, halfSpace},
      {"raised loop, frequencies", raised, false, frequencies, polarizable},
  };
}

// The case's responses and sensitivities in one row, from a fresh modeller
// on one thread, with every kind of sensitivity asked for.
inline std::vector<double> ResponseTableValues(const Case& c) {
  ResetGlobalsToDefaults();
  TimeDomain = c.timeDomain;
  DefaultInvert = {true, true, true, true, false, true};
  ForwardEngine engine;
  engine.SetWorkerThreadCount(1);
  multireceiver s = c.setup;
  const Layers& m = c.model;
  ararofdoubleM mask(s.Receivers.size(), arofdoubleM(c.grid.size(), 1.0)), aux;
  ararofcomplexM resp;
  engine.ForwardResponse(s, mask, c.grid, {}, m.rho, m.eta, m.tau, m.c, m.mu, m.h, aux, resp);
  std::vector<double> row;
  for (const auto& r : resp)
    for (const auto& v : r) {
      row.push_back(v.Re);
      row.push_back(v.Im);
    }
  arararofdoubleM sens;
  engine.ForwardResponseWithSensitivities(s, mask, c.grid, {}, m.rho, m.eta, m.tau, m.c, m.mu, m.h, sens);
  for (const auto& kind : sens)
    for (const auto& layer : kind) row.insert(row.end(), layer.begin(), layer.end());
  ResetGlobalsToDefaults();
  return row;
}

}  // namespace response_table

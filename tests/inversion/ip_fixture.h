#pragma once

// Induced-polarization soundings made by the program's own forward engine.

#include <random>

#include "inversion/station_inversion.h"
#include "inversion_fixture.h"

struct IpModel {
  arofdoubleM rho, eta, tau, c, h;
};

inline void SetIpModel(StationData& s, const IpModel& m) {
  SetModel(s, {m.rho, m.h});
  for (int k = 1; k <= 3; ++k) s.ParamActive[k] = true;
  s.Params[1] = m.eta;
  s.Params[2] = m.tau;
  s.Params[3] = m.c;
}

inline StationData MakeIpSounding(const IpModel& m) {
  StationData s = MakeSounding({m.rho, m.h}, true);
  SetIpModel(s, m);
  StationForwardResponse(s, false, false, false);
  s.Data = s.Calc;
  return s;
}

// Deterministic +-2 % noise.
inline void AddNoise(StationData& s) {
  for (auto& row : s.Data[1])
    for (size_t k = 0; k < row.size(); ++k) row[k] *= 1.0 + 0.02 * (k % 2 == 0 ? 1 : -1);
}

inline int SignChanges(const arofdoubleM& v) {
  int n = 0;
  for (size_t k = 1; k < v.size(); ++k) n += v[k] * v[k - 1] < 0 ? 1 : 0;
  return n;
}

// The data part of the objective of the station's present model, reckoned
// by a fresh set-up (the scales and weights a run starts with).
inline double DataObjectiveNow() {
  std::mt19937_64 rng(1);
  StationInversion probe(Project, rng);
  probe.Components = {false, true};
  probe.StartDepths = Project.Profile.Stations[Project.CurrentStation].Depth;
  if (!probe.SetUp()) return -1;
  probe.ComputeWindowResponses(false);
  return probe.DataObjective();
}

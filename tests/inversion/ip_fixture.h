#pragma once

// Induced-polarization soundings made by the program's own forward engine.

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

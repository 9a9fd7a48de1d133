#pragma once

// Synthetic soundings made by the program's own forward engine and a fixture
// that starts every test from the default settings.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include "core/globals.h"
#include "core/layer_primitives.h"
#include "core/progress_observer.h"
#include "core/project_state.h"
#include "core/prompt.h"
#include "core/services.h"
#include "core/settings.h"
#include "core/transform_weights.h"
#include "core/undo.h"
#include "forward/forward_engine.h"
#include "forward/station_response.h"
#include "forward/ves_model.h"
#include "inversion/view_inputs.h"

// The station response through the program's forward engine.
inline void EngineModeller(StationData& s, const ararofdoubleM& mask, const ProfileData& prof,
                           ararofcomplexM& R) {
  ararofdoubleM aux;
  ForwardResponse(s.Setup, mask, prof.Times, prof.Currents, s.Params[0], s.Params[1], s.Params[2],
                  s.Params[3], s.Params[4], s.Thickness, aux, R);
}

struct LayeredModel {
  arofdoubleM rho, h;
};

// A conductor between two resistors, and a uniform start well away from it.
inline const LayeredModel kThreeLayerTruth{{100, 10, 1000}, {20, 40}};
inline const LayeredModel kUniformStart{{50, 50, 50}, {10, 20}};

inline void SetModel(StationData& s, const LayeredModel& m) {
  SetLayerCount(s, static_cast<int>(m.rho.size()));
  s.Params[0] = m.rho;
  s.Params[1].assign(m.rho.size(), 0.0);
  s.Thickness = m.h;
  DepthsFromThicknesses(s);
}

// A square loop of side 70 m with a central dB/dt coil (time domain) or a
// vertical-dipole pair 200 m apart (frequency domain).
inline StationData MakeSounding(const LayeredModel& truth, bool timeDomain) {
  using std::numbers::pi;
  StationData s;
  multireceiver& m = s.Setup;
  ABCDMNOPrecords R;
  R.RxType = RxHz;
  if (timeDomain) {
    m.TxType = m.TxTypeSaved = TxLoop;
    for (int i = 0; i <= 4; ++i) {
      const double a = 2 * pi * (i % 4) / 4 + pi / 4;
      m.TxGeometry.push_back({50 * std::cos(a), 50 * std::sin(a)});
    }
    R.RxGeometry = {{0, 0}};
    R.DfDt = true;
  } else {
    m.TxType = m.TxTypeSaved = TxVMD;
    m.TxGeometry = {{0, 0}, {1, 0}};
    R.RxGeometry = {{200, 0}};
  }
  m.Receivers.push_back(R);
  s.ParamActive = {true, false, false, false, false};
  s.ComponentUsed = {!timeDomain, true};
  SetModel(s, truth);
  const size_t n = Project.Profile.Times.size();
  for (int c = 0; c < 2; ++c) {
    s.Data[c].assign(1, arofdoubleM(n, 1.0));
    s.Weights[c].assign(1, arofdoubleM(n, 1.0));
    s.Calc[c].assign(1, arofdoubleM(n, MissingValue));
  }
  StationForwardResponse(s, false, false, false);
  s.Data = s.Calc;
  return s;
}

// Schlumberger spreads of `count` AB/2 values from `first` to `last` m, evenly
// in log, with MN/2 = AB/10, and the apparent resistivities of `model` as the
// observed values (RhoCalc missing: the inversion computes its own).
inline vesdata SchlumbergerSounding(const LayeredModel& model, double first, double last, int count) {
  vesdata recs;
  for (int i = 0; i < count; ++i) {
    const double half = first * std::pow(last / first, i / (count - 1.0));
    VesRecord r;
    r.PosA = -half;
    r.PosB = half;
    r.PosM = -half / 10;
    r.PosN = half / 10;
    r.HalfAB = half;
    recs.push_back(r);
  }
  PrepareVesRecords(recs);
  arofdoubleM work;
  VesForwardResponse(model.rho, model.h, recs, work);
  for (VesRecord& r : recs) {
    r.RhoObserved = r.RhoCalc;
    r.RhoCalc = MissingValue;
  }
  return recs;
}

// 25 gates from 10 us to 10 ms, or 16 frequencies from 1 Hz to 100 kHz.
inline void MakeGrid(bool timeDomain) {
  arofdoubleM& t = Project.Profile.Times;
  t.clear();
  if (timeDomain)
    for (int i = 0; i < 25; ++i) t.push_back(1e-5 * std::pow(1000.0, i / 24.0));
  else
    for (int i = 0; i < 16; ++i) t.push_back(1.0 / std::pow(1e5, i / 15.0));
}

// Appends a line of `count` soundings 50 m apart over a conductor that
// deepens along the line, made by the program's forward with 2 % seeded
// noise; every station starts from the same half-space-like model.
inline void AddNoisyLine(ProfileData& prof, int count) {
  std::mt19937_64 rng(42);
  std::normal_distribution<double> noise(0.0, 0.02);
  for (int i = 0; i < count; ++i) {
    const LayeredModel truth{{200, 10 + 2.0 * i, 300}, {15 + 3.0 * i, 30}};
    StationData s = MakeSounding(truth, true);
    for (auto& row : s.Data[1])
      for (double& v : row) v *= 1.0 + noise(rng);
    SetModel(s, {{100, 100, 100}, {20, 40}});
    s.Position = 50.0 * i;
    prof.Stations.push_back(s);
  }
}

// Stops the run at the first iteration report.
class StopAtFirstReport : public ProgressObserver {
 public:
  int Reports = 0;
  void Progress(int, const std::string&) override {
    ++Reports;
    StopRequested = true;
  }
};

class ScriptedPrompt : public Prompt {
 public:
  int Questions = 0;
  bool Answer = true;
  bool AskYesNo(const std::string&, bool) override {
    ++Questions;
    return Answer;
  }
};

class InversionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGlobalsToDefaults();
    ResetSettingsToDefaults();
    FilterLength = 100;
    MenuChecks = {};
    WindowInputs = {};
    Project = po{};
    InstallStationModeller(&EngineModeller);
  }
  void TearDown() override {
    InstallProgress(nullptr);
    InstallPrompt(nullptr);
    InstallStationModeller(nullptr);
    ResetGlobalsToDefaults();
    ResetSettingsToDefaults();
    MenuChecks = {};
    WindowInputs = {};
    Project = po{};
  }
  // A fresh time-domain data set, as after an import (the forward model's
  // caches belong to one data set), with the misfit alarm out of the way of
  // runs that go through a whole line.
  void StartTimeDomainLine() {
    ClearForwardModelCache();
    ClearHankelBasisCache();
    MakeGrid(true);
    TimeDomain = true;
    ErrorAlarmLevel = 1e9;
  }
  // Installs `count` copies of the sounding as the line and makes station 0 current.
  StationData& Install(const StationData& s, int count = 1) {
    for (int i = 0; i < count; ++i) {
      Project.Profile.Stations.push_back(s);
      Project.Profile.Stations.back().Position = 100.0 * i;
    }
    Project.CurrentStation = 0;
    return Project.Profile.Stations[0];
  }
};

// A model and misfit without NaN or infinity: what every inversion run must leave.
inline bool Finite(const StationData& s) {
  for (const auto& p : s.Params)
    for (double v : p)
      if (!std::isfinite(v)) return false;
  for (const arofdoubleM* a : {&s.Thickness, &s.Depth})
    for (double v : *a)
      if (!std::isfinite(v)) return false;
  return std::isfinite(s.Misfit);
}

// One full station inversion of a three-layer loop sounding, and a line of 20
// such stations inverted one after the other.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "core/globals.h"
#include "core/layer_primitives.h"
#include "core/project_state.h"
#include "core/settings.h"
#include "forward/forward_engine.h"
#include "forward/station_response.h"
#include "inversion/inversion_drivers.h"
#include "inversion/station_inversion.h"

namespace {

long gForwardCalls = 0;

// Installed as the station modeller by Prepare, so the count covers the forward responses
// requested through it. The layer parameters go in as five arrays plus the thicknesses; aux is
// dropped on return.
void EngineModeller(StationData& s, const ararofdoubleM& mask, const ProfileData& prof, ararofcomplexM& R) {
  ++gForwardCalls;
  ararofdoubleM aux;
  ForwardResponse(s.Setup, mask, prof.Times, prof.Currents, s.Params[0], s.Params[1], s.Params[2],
                  s.Params[3], s.Params[4], s.Thickness, aux, R);
}

// Expects h to hold one thickness fewer than rho has layers, the last layer being the half-space.
// Depths are derived last because they follow from the thicknesses just set.
void SetModel(StationData& s, const arofdoubleM& rho, const arofdoubleM& h) {
  SetLayerCount(s, static_cast<int>(rho.size()));
  s.Params[0] = rho;
  s.Params[1].assign(rho.size(), 0.0);
  s.Thickness = h;
  DepthsFromThicknesses(s);
}

// Builds a synthetic problem: the response of a known model becomes the data, then the model is
// replaced by a poorer start for the inversion to improve.
void Prepare(int stations) {
  using std::numbers::pi;
  ResetGlobalsToDefaults();
  ResetSettingsToDefaults();
  InstallStationModeller(&EngineModeller);
  Project = po{};
  // Gates evenly spaced in log time: i = 0 gives 1e-5 and i = 24 gives 1e-2.
  for (int i = 0; i < 25; ++i) Project.Profile.Times.push_back(1e-5 * std::pow(1000.0, i / 24.0));
  StationData s;
  s.Setup.TxType = s.Setup.TxTypeSaved = TxLoop;
  // i % 4 makes the fifth point repeat the first, closing the square. Its corners lie 50 from the
  // centre, at about (±35.4, ±35.4), so a side is about 70.7.
  for (int i = 0; i <= 4; ++i) {
    const double a = 2 * pi * (i % 4) / 4 + pi / 4;
    s.Setup.TxGeometry.push_back({50 * std::cos(a), 50 * std::sin(a)});
  }
  ABCDMNOPrecords R;
  R.RxType = RxHz;
  R.RxGeometry = {{0, 0}};
  R.DfDt = true;
  s.Setup.Receivers.push_back(R);
  s.ParamActive = {true, false, false, false, false};
  s.ComponentUsed = {false, true};
  SetModel(s, {100, 10, 1000}, {20, 40});
  for (int c = 0; c < 2; ++c) {
    s.Data[c].assign(1, arofdoubleM(25, 1.0));
    s.Weights[c].assign(1, arofdoubleM(25, 1.0));
  }
  StationForwardResponse(s, false, false, false);
  s.Data = s.Calc;
  // Must follow the copy of Calc into Data, which needs the response of the true model. The start
  // is uniform, with interfaces at 10 and 30 instead of 20 and 60.
  SetModel(s, {50, 50, 50}, {10, 20});
  for (int i = 0; i < stations; ++i) Project.Profile.Stations.push_back(s);
  Project.CurrentStation = 0;
}

// Range 0: the damping grid; 1: the trust-region step control. Counters:
// iterations and forward computations per inversion, and the final misfit.
void BM_OneStation(benchmark::State& state) {
  double iterations = 0, forward = 0, misfit = 0, runs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Prepare(1);
    // Set after Prepare, which resets the settings.
    TrustRegionSteps = state.range(0) != 0;
    // The iteration counter runs on across inversions, so only the difference belongs to this one.
    const std::uint64_t before = StationIterationCount();
    gForwardCalls = 0;
    state.ResumeTiming();
    InvertOneStation(Project.Profile.Stations[0], Project.Profile.Stations[0]);
    state.PauseTiming();
    iterations += static_cast<double>(StationIterationCount() - before);
    forward += static_cast<double>(gForwardCalls);
    misfit += Project.Profile.Stations[0].Misfit;
    runs += 1;
    TrustRegionSteps = true;
    state.ResumeTiming();
  }
  state.counters["iterations"] = iterations / std::max(runs, 1.0);
  state.counters["forward_calls"] = forward / std::max(runs, 1.0);
  state.counters["misfit"] = misfit / std::max(runs, 1.0);
}
BENCHMARK(BM_OneStation)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_LineOf20(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    Prepare(20);
    // Set so high that a large misfit does not interrupt the line.
    ErrorAlarmLevel = 1e9;
    state.ResumeTiming();
    InvertStationRange(0, 19, true);
  }
}
BENCHMARK(BM_LineOf20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

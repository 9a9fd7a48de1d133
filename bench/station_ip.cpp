// Station inversions of induced-polarization soundings, one at a time, as the
// "Run inversion" button runs them on the current station: the real
// TEM-FAST48 soundings whose late gates turn negative (every sounding of the
// glacier file and sounding P08 of the graphite survey) and a synthetic
// sign-reversing sounding made by the program's own forward engine. Each
// sounding starts from the automatic start model of the import with the
// Cole-Cole parameters free in every layer (chargeability 10 %, time
// constant 0.1 ms, exponent 0.5).
//
// Counters per benchmark: the median and the largest final misfit (percent),
// the median start misfit, the number of final values that sit at a
// parameter limit, the iterations and the forward computations per sounding.
// With QORV_BENCH_VERBOSE set, one line per sounding goes to stderr.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "bench_support.h"
#include "core/globals.h"
#include "core/layer_primitives.h"
#include "core/progress_observer.h"
#include "core/project_state.h"
#include "core/prompt.h"
#include "core/services.h"
#include "core/settings.h"
#include "core/station_misfit.h"
#include "forward/forward_engine.h"
#include "forward/station_response.h"
#include "import/import_dispatcher.h"
#include "inversion/inversion_drivers.h"
#include "inversion/station_inversion.h"
#include "inversion/view_inputs.h"

namespace {

long gForwardCalls = 0;

void CountingModeller(StationData& s, const ararofdoubleM& mask, const ProfileData& prof, ararofcomplexM& R) {
  ++gForwardCalls;
  ararofdoubleM aux;
  ForwardResponse(s.Setup, mask, prof.Times, prof.Currents, s.Params[0], s.Params[1], s.Params[2], s.Params[3],
                  s.Params[4], s.Thickness, aux, R);
}

void FreshSettings() {
  ResetGlobalsToDefaults();
  ResetSettingsToDefaults();
  MenuChecks = {};
  WindowInputs = {};
}

// Cole-Cole free in every layer, from a neutral start (or, without IP, the
// resistivities and thicknesses alone).
bool gFreeIp = true;
// Three layers instead of the import's start model: a neutral half-space at
// the resistivity that best fits the gates before the first sign change
// (a scan in steps of a tenth of a decade), split at a quarter and at one
// loop side.
bool gHalfSpace = false;
// Six layers of 30 Ohm m with boundaries at 5, 12.5, 23.5, 40.5 and 65.5 m
// instead of the import's start model.
bool gSixLayers = false;
// The station run steps by the trust region (the program's default; false:
// the damping grid with its hand-over).
bool gTrustRegion = true;

void NeutralHalfSpace(po& P, StationData& s) {
  const arofdoubleM& d = s.Data[1][0];
  size_t first = d.size();
  for (size_t k = 0; k < d.size(); ++k)
    if (d[k] != MissingValue && d[k] != 0) {
      first = k;
      break;
    }
  const double sign = first < d.size() && d[first] < 0 ? -1.0 : 1.0;
  double side = 0;
  for (size_t i = 1; i < s.Setup.TxGeometry.size(); ++i)
    side = std::max(side, std::abs(s.Setup.TxGeometry[i].Re - s.Setup.TxGeometry[i - 1].Re));
  if (side <= 0) side = 50;
  SetLayerCount(s, 1);
  s.Params[0] = {100};
  double best = 1e300, bestRho = 100;
  for (int e = -10; e <= 60; ++e) {
    s.Params[0][0] = std::pow(10.0, e / 10.0);
    StationForwardResponse(s, false, false, false, P);
    double sum = 0;
    for (size_t k = 0; k < d.size(); ++k) {
      if (d[k] == MissingValue || d[k] == 0) continue;
      if (d[k] * sign < 0) break;
      const double c = s.Calc[1][0][k];
      if (c * sign <= 0) {
        sum += 100;
        continue;
      }
      sum += std::pow(std::log(c / d[k]), 2);
    }
    if (sum < best) {
      best = sum;
      bestRho = s.Params[0][0];
    }
  }
  SetLayerCount(s, 3);
  s.Params[0].assign(3, bestRho);
  s.Thickness = {side / 4, side * 3 / 4};
  DepthsFromThicknesses(s);
}

void FreeColeCole(StationData& s) {
  if (!gFreeIp) return;
  FreeColeColeValues(s);
  DefaultInvert[5] = true;
}

int ValuesAtLimit(const StationData& s) {
  int hits = 0;
  for (int k = 0; k <= 3; ++k)
    for (size_t i = 0; i < s.Params[k].size(); ++i) {
      const double v = s.Params[k][i];
      const double lo = ParamMinLimits[k], hi = ParamMaxLimits[k];
      const double tol = ParamLinearScale[k] ? 1e-6 * (hi - lo) : 0.0;
      const bool at = ParamLinearScale[k] ? (v <= lo + tol || v >= hi - tol)
                                          : (v <= lo * (1 + 1e-6) || v >= hi * (1 - 1e-6));
      // An eta of 0 is the chargeability's natural floor, not a stuck value.
      if (at && !(k == 1 && v <= lo + tol)) ++hits;
    }
  return hits;
}

struct Outcome {
  std::string title;
  double start = 0, end = 0;
  int iterations = 0, hits = 0;
  long forward = 0;
};

class IterationCounter : public ProgressObserver {
 public:
  int Iterations = 0;
  void Progress(int, const std::string& text) override {
    if (text.rfind("Iteration", 0) == 0) ++Iterations;
  }
};

Outcome InvertOne(po& P, int index) {
  P.CurrentStation = index;
  StationData& s = P.Profile.Stations[index];
  if (gHalfSpace) NeutralHalfSpace(P, s);
  if (gSixLayers) {
    SetLayerCount(s, 6);
    s.Params[0].assign(6, 30.0);
    s.Thickness = {5, 7.5, 11, 17, 25};
    DepthsFromThicknesses(s);
  }
  FreeColeCole(s);
  StationForwardResponse(s, false, true, false, P);
  Outcome o;
  o.title = s.Title;
  o.start = s.Misfit;
  IterationCounter counter;
  InstallProgress(&counter);
  gForwardCalls = 0;
  InvertOneStation(s, s, P);
  InstallProgress(nullptr);
  o.forward = gForwardCalls;
  o.iterations = counter.Iterations;
  StationMisfit(s);
  o.end = s.Misfit;
  o.hits = ValuesAtLimit(s);
  if (std::getenv("QORV_BENCH_VERBOSE")) {
    std::fprintf(stderr, "%-8s start %7.2f %%  end %7.2f %%  iterations %2d  forward %4ld  at limit %d\n",
                 o.title.c_str(), o.start, o.end, o.iterations, o.forward, o.hits);
    for (int k = 0; k <= 3; ++k) {
      std::fprintf(stderr, "    kind %d:", k);
      for (double v : s.Params[k]) std::fprintf(stderr, " %10.4g", v);
      std::fprintf(stderr, "\n");
    }
    std::fprintf(stderr, "    h     :");
    for (double v : s.Thickness) std::fprintf(stderr, " %10.4g", v);
    std::fprintf(stderr, "\n");
  }
  return o;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

void Report(benchmark::State& state, const std::vector<Outcome>& all) {
  std::vector<double> ends, starts;
  double worst = 0, iterations = 0, forward = 0, hits = 0;
  for (const Outcome& o : all) {
    ends.push_back(o.end);
    starts.push_back(o.start);
    worst = std::max(worst, o.end);
    iterations += o.iterations;
    forward += static_cast<double>(o.forward);
    hits += o.hits;
  }
  const double n = std::max<double>(1.0, static_cast<double>(all.size()));
  state.counters["start_misfit_median"] = Median(starts);
  state.counters["misfit_median"] = Median(ends);
  state.counters["misfit_max"] = worst;
  state.counters["at_limit"] = hits;
  state.counters["iterations_per_station"] = iterations / n;
  state.counters["forward_per_station"] = forward / n;
}

// The soundings of a real file whose titles are in `titles` (all when empty).
void RealSoundings(benchmark::State& state, const std::string& relative, const std::vector<std::string>& titles,
                  bool ip = true, bool halfSpace = false) {
  gFreeIp = ip;
  gHalfSpace = halfSpace;
  const std::string file = std::string(QORV_REALDATA_DIR) + "/" + relative;
  if (!std::filesystem::exists(file)) {
    state.SkipWithError(("real instrument files not found at " + std::string(QORV_REALDATA_DIR)).c_str());
    return;
  }
  BenchWorkFolder("station_ip");
  AnswerNoPrompt prompt;
  InstallPrompt(&prompt);
  InstallStationModeller(&CountingModeller);
  std::vector<Outcome> all;
  for (auto _ : state) {
    state.PauseTiming();
    FreshSettings();
    TrustRegionSteps = gTrustRegion;
    po P;
    ImportRequest req;
    req.FormatCode = 3;
    req.FileName = file;
    req.Ask = &prompt;
    if (!ImportDataFile(req, P)) {
      state.SkipWithError("the file did not import");
      break;
    }
    all.clear();
    state.ResumeTiming();
    for (size_t i = 0; i < P.Profile.Stations.size(); ++i) {
      const std::string t = P.Profile.Stations[i].Title;
      if (!titles.empty() && std::find(titles.begin(), titles.end(), t) == titles.end()) continue;
      all.push_back(InvertOne(P, static_cast<int>(i)));
    }
  }
  InstallStationModeller(nullptr);
  InstallPrompt(nullptr);
  TrustRegionSteps = true;
  Report(state, all);
}

void BM_GlacierSoundings(benchmark::State& state) {
  RealSoundings(state, "temfast48/20210714-sbl_txt.tem", {});
}
BENCHMARK(BM_GlacierSoundings)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_GlacierSoundingsFromHalfSpace(benchmark::State& state) {
  RealSoundings(state, "temfast48/20210714-sbl_txt.tem", {}, true, true);
}
BENCHMARK(BM_GlacierSoundingsFromHalfSpace)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_GraphiteP08FromHalfSpace(benchmark::State& state) {
  RealSoundings(state, "temfast48/20221109-hb_txt.tem", {"P08"}, true, true);
}
BENCHMARK(BM_GraphiteP08FromHalfSpace)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_GraphiteP08(benchmark::State& state) { RealSoundings(state, "temfast48/20221109-hb_txt.tem", {"P08"}); }
BENCHMARK(BM_GraphiteP08)->Unit(benchmark::kMillisecond)->Iterations(1);

// P08 from six layers of 30 Ohm m, with (1) and without (0) its IP free.
void BM_GraphiteP08SixLayers(benchmark::State& state) {
  gSixLayers = true;
  RealSoundings(state, "temfast48/20221109-hb_txt.tem", {"P08"}, state.range(0) != 0);
  gSixLayers = false;
}
BENCHMARK(BM_GraphiteP08SixLayers)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_GraphiteAll(benchmark::State& state) {
  RealSoundings(state, "temfast48/20221109-hb_txt.tem", {});
}
BENCHMARK(BM_GraphiteAll)->Unit(benchmark::kMillisecond)->Iterations(1);

// The whole survey and P08 from six layers (IP free) with the trust-region
// step control (range 1) and with the damping grid (range 0).
void BM_GraphiteAllStepControl(benchmark::State& state) {
  gTrustRegion = state.range(0) != 0;
  RealSoundings(state, "temfast48/20221109-hb_txt.tem", {});
  gTrustRegion = true;
}
BENCHMARK(BM_GraphiteAllStepControl)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_GraphiteP08SixLayersStepControl(benchmark::State& state) {
  gTrustRegion = state.range(0) != 0;
  gSixLayers = true;
  RealSoundings(state, "temfast48/20221109-hb_txt.tem", {"P08"});
  gSixLayers = false;
  gTrustRegion = true;
}
BENCHMARK(BM_GraphiteP08SixLayersStepControl)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_GraphiteAllWithoutIp(benchmark::State& state) {
  RealSoundings(state, "temfast48/20221109-hb_txt.tem", {}, false);
}
BENCHMARK(BM_GraphiteAllWithoutIp)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();

// Timing of the decay smoothing of a whole line: every decay of 1,000
// stations with 30 gates each, one thread, as "Smooth data" runs it; and one
// denoising fit of a 30-gate segment.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "core/decay_denoising.h"
#include "core/decay_smoothing.h"
#include "core/globals.h"

namespace {

// A late-time decay t^-5/2 whose level varies along the line, with 3 % noise.
void MakeLine(po& P, int stations, int gates) {
  TimeDomain = true;
  P.Profile.Times.clear();
  for (int c = 0; c < gates; ++c) P.Profile.Times.push_back(1e-5 * std::pow(1000.0, c / (gates - 1.0)));
  std::mt19937_64 rng(42);
  std::normal_distribution<double> noise(0.0, 0.03);
  P.Profile.Stations.clear();
  for (int i = 0; i < stations; ++i) {
    StationData s;
    s.Data[1].assign(1, arofdoubleM(gates));
    const double level = 1e-12 * (1.0 + 0.5 * std::sin(i / 50.0));
    for (int c = 0; c < gates; ++c)
      s.Data[1][0][c] = level * std::pow(P.Profile.Times[c], -2.5) * (1.0 + noise(rng));
    P.Profile.Stations.push_back(s);
  }
}

void BM_SmoothLine(benchmark::State& state) {
  po P;
  const int stations = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    MakeLine(P, stations, 30);
    state.ResumeTiming();
    for (int i = 0; i < stations; ++i) SmoothDecays(P, i, 1, 0, false, false, 1.0);
    benchmark::DoNotOptimize(P.Profile.Stations.back().Data[1][0].data());
  }
  state.SetItemsProcessed(state.iterations() * stations);
}
BENCHMARK(BM_SmoothLine)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_DenoiseSegment(benchmark::State& state) {
  po P;
  MakeLine(P, 1, 30);
  arofcomplexM pairs;
  for (size_t c = 0; c < P.Profile.Times.size(); ++c)
    pairs.push_back({P.Profile.Times[c], P.Profile.Stations[0].Data[1][0][c]});
  for (auto _ : state) benchmark::DoNotOptimize(DenoiseCurve(pairs, true, nullptr));
}
BENCHMARK(BM_DenoiseSegment)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

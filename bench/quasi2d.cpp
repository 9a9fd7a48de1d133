// The damped system of one quasi-2D iteration on a line of 50 stations with 20
// layers (1000 unknowns, 25 gates per station): one solve of 50 stabilised
// biconjugate-gradient iterations through the sparse Jacobian and the
// smoothness operator, for each smoothness norm.
#include <benchmark/benchmark.h>

#include <random>

#include "core/globals.h"
#include "core/project_state.h"
#include "core/settings.h"
#include "inversion/quasi2d_inversion.h"
#include "inversion/quasi2d_smoothness.h"

namespace {

void Prepare(double norm) {
  ResetGlobalsToDefaults();
  ResetSettingsToDefaults();
  SmoothnessNorm = norm;
  const int stations = 50, layers = 20, gates = 25;
  Project = po{};
  Q2dStations.clear();
  for (int s = 0; s < stations; ++s) {
    StationData st;
    for (int k = 0; k < layers; ++k) st.Depth.push_back(5.0 * k * (k + 1));
    st.Position = 25.0 * s;
    Project.Profile.Stations.push_back(st);
    Q2dStations.push_back(s);
  }
  Q2dLayerCount = layers;
  Q2dCellCount = stations * layers;
  std::mt19937_64 rng(7);
  std::normal_distribution<double> normal;
  Q2dParams.assign(Q2dCellCount, Q2dParameter{});
  for (auto& p : Q2dParams) p.Free = normal(rng);
  Q2dData.assign(stations * gates, Q2dDataPoint{});
  std::vector<std::vector<SparseEntry>> rows(Q2dCellCount);
  for (int s = 0; s < stations; ++s)
    for (int k = 0; k < layers; ++k)
      for (int g = 0; g < gates; ++g) rows[s * layers + k].push_back({s * gates + g, normal(rng) / (k + 1)});
  Q2dColumns = SparseFromRows(rows, stations * gates);
  Q2dColumnScale.assign(Q2dCellCount, 1.0);
  BuildQ2dSmoothness();
  Q2dSmoothingGradient();
}

void BM_Quasi2DSolve(benchmark::State& state) {
  Prepare(static_cast<double>(state.range(0)));
  arofdoubleM b(Q2dCellCount, 1.0);
  const LinearOperator A = [](const arofdoubleM& v, arofdoubleM& y) { ApplyQ2dNormalOperator(v, 0.1, y); };
  for (auto _ : state) benchmark::DoNotOptimize(SolveBiCGStabBest(A, b, 50, 0.0));
}
BENCHMARK(BM_Quasi2DSolve)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// Delaunay triangulation of survey-shaped point sets at 1,000, 10,000 and
// 50,000 points: ten straight lines of stations in map coordinates inside
// the very wide enclosing triangle the fence slice uses, and the columns of
// a pseudo-section (stations along x, twenty times each on a logarithmic
// y). "exponent" is the growth against the size before (log of the time
// ratio over log of the size ratio; 1 is linear). CI runs no benchmark.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <string>

#include "sections/triangulation.h"

namespace {

adVertex3d SurveyLines(int n) {
  const int perLine = n / 10;
  adVertex3d v(static_cast<size_t>(n) + 4);
  for (int i = 0; i < n; ++i) {
    v[i + 1].X = 500000.0 + 25.0 * (i % perLine);
    v[i + 1].Y = 6000000.0 + 200.0 * (i / perLine);
  }
  return v;
}

adVertex3d SectionColumns(int n) {
  const int times = 20;
  adVertex3d v(static_cast<size_t>(n) + 4);
  for (int i = 0; i < n; ++i) {
    v[i + 1].X = 25.0 * (i / times);
    v[i + 1].Y = std::log(1e-5 * std::pow(1.5, i % times));
  }
  return v;
}

std::map<std::string, std::map<int, double>>& Timings() {
  static std::map<std::string, std::map<int, double>> t;
  return t;
}

void Exponent(benchmark::State& state, const std::string& name, int n, double seconds) {
  auto& mine = Timings()[name];
  mine[n] = seconds;
  auto it = mine.find(n);
  if (it != mine.begin()) {
    const auto prev = std::prev(it);
    state.counters["exponent"] = std::log(it->second / prev->second) / std::log(double(n) / prev->first);
  }
}

// kind 0: survey lines in the fence slice's wide triangle; 1: section columns.
void BM_Triangulate(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  const int n = static_cast<int>(state.range(1));
  const adVertex3d points = kind == 0 ? SurveyLines(n) : SectionColumns(n);
  SectionExtent extent = VertexExtent(points, n, false);
  if (kind == 0) {
    const double grow = 500.0 * std::max(extent.XRange(), extent.YRange());
    extent.XMin -= grow;
    extent.XMax += grow;
    extent.YMin -= grow;
    extent.YMax += grow;
  }
  const bool saved = KeepSectionCoordinates;
  KeepSectionCoordinates = kind == 0;
  adTriangle triangles;
  int count = 0;
  double total = 0.0;
  int runs = 0;
  for (auto _ : state) {
    adVertex3d v = points;
    const auto start = std::chrono::steady_clock::now();
    count = DelaunayTriangulate(v, n, extent, triangles);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    total += seconds;
    ++runs;
    benchmark::DoNotOptimize(triangles.data());
  }
  KeepSectionCoordinates = saved;
  state.counters["triangles"] = count;
  if (runs > 0) Exponent(state, std::to_string(kind), n, total / runs);
}

}  // namespace

BENCHMARK(BM_Triangulate)
    ->ArgsProduct({{0, 1}, {1000, 10000, 50000}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

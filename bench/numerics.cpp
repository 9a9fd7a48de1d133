// Timing of the numerics that the forward model and the inversions lean on:
// building the Hankel and Fourier transform weights, and one singular value
// decomposition of the size of a station inversion's Jacobian.
#include <benchmark/benchmark.h>
#include <libalglib/linalg.h>

#include <cmath>

#include "core/linear_algebra.h"
#include "core/transform_weights.h"

namespace {

arofdoubleM Offsets() {
  arofdoubleM offsets;
  for (int i = 0; i <= 40; ++i) offsets.push_back(std::pow(10.0, i / 10.0 - 1.0));  // 0.1 m .. 1 km
  return offsets;
}

// Full build: the cached pseudo-inverse is emptied first, as after a new project.
void BM_HankelWeightsBuild(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const arofdoubleM offsets = Offsets();
  arofdoubleM nodes;
  ararofdoubleM weights;
  for (auto _ : state) {
    ClearHankelBasisCache();
    HankelTransformWeights(0, n, n, 1e-12L, 5000.0L, offsets, nodes, weights);
    benchmark::DoNotOptimize(weights.data());
  }
}
BENCHMARK(BM_HankelWeightsBuild)->Arg(100)->Arg(120)->Arg(180)->Unit(benchmark::kMillisecond);

// Weights for 41 new offsets with the pseudo-inverse already cached.
void BM_HankelWeightsCached(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const arofdoubleM offsets = Offsets();
  arofdoubleM nodes;
  ararofdoubleM weights;
  ClearHankelBasisCache();
  HankelTransformWeights(1, n, n, 1e-12L, 5000.0L, offsets, nodes, weights);
  for (auto _ : state) {
    HankelTransformWeights(1, n, n, 1e-12L, 5000.0L, offsets, nodes, weights);
    benchmark::DoNotOptimize(weights.data());
  }
}
BENCHMARK(BM_HankelWeightsCached)->Arg(100)->Arg(120)->Arg(180)->Unit(benchmark::kMillisecond);

// The Fourier pseudo-inverses are built once per run; this times the build of
// one 100 x 100 pseudo-inverse and the weights of one time.
void BM_FourierPseudoInverse(benchmark::State& state) {
  araroffloatM a(100, aroffloatM(100));
  for (int s = 0; s < 100; ++s)
    for (int b = 0; b < 100; ++b) {
      const long double w = 1e-9L * std::pow(1e18L, s / 99.0L), wb = 1e-9L * std::pow(1e18L, b / 99.0L);
      a[s][b] = std::exp(-(w * wb) * (w * wb));
    }
  for (auto _ : state) benchmark::DoNotOptimize(PseudoInverseExtended(a, 1e-12).data());
}
BENCHMARK(BM_FourierPseudoInverse)->Unit(benchmark::kMillisecond);

void BM_FourierWeightsCached(benchmark::State& state) {
  arofdoubleM freqs, weights;
  FourierTransformWeights(100, 100, freqs, 1e-9L, 1e9L, 1e-3, true, weights);
  double t = 1e-5;
  for (auto _ : state) {
    FourierTransformWeights(100, 100, freqs, 1e-9L, 1e9L, t, true, weights);
    benchmark::DoNotOptimize(weights.data());
    t *= 1.0001;
  }
}
BENCHMARK(BM_FourierWeightsCached)->Unit(benchmark::kMicrosecond);

ararofdoubleM Jacobian(int m, int n) {
  ararofdoubleM a(m, arofdoubleM(n));
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < n; ++j) a[i][j] = std::sin(1.0 + 3.0 * i + 7.0 * j) * std::exp(-0.05 * j);
  return a;
}

// The program's own Golub-Reinsch decomposition.
void BM_SVDecompose(benchmark::State& state) {
  const ararofdoubleM a = Jacobian(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  arofdoubleM w;
  ararofdoubleM v;
  for (auto _ : state) {
    ararofdoubleM u = a;
    SVDecompose(u, w, v);
    benchmark::DoNotOptimize(w.data());
  }
}
BENCHMARK(BM_SVDecompose)->Args({60, 15})->Args({200, 40})->Unit(benchmark::kMicrosecond);

// ALGLIB's decomposition with both singular vector sets, as the inversion step calls it.
void BM_AlglibSvd(benchmark::State& state) {
  const int m = static_cast<int>(state.range(0)), n = static_cast<int>(state.range(1));
  const ararofdoubleM a = Jacobian(m, n);
  alglib::real_2d_array am;
  am.setlength(m, n);
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < n; ++j) am[i][j] = a[i][j];
  alglib::real_1d_array w;
  alglib::real_2d_array u, vt;
  for (auto _ : state) {
    alglib::rmatrixsvd(am, m, n, 1, 1, 2, w, u, vt);
    benchmark::DoNotOptimize(w.getcontent());
  }
}
BENCHMARK(BM_AlglibSvd)->Args({60, 15})->Args({200, 40})->Unit(benchmark::kMicrosecond);

// One extended decomposition of the largest Hankel fit.
void BM_SVDecomposeExtended180(benchmark::State& state) {
  araroffloatM a(180, aroffloatM(180));
  for (int i = 0; i < 180; ++i)
    for (int j = 0; j < 180; ++j) a[i][j] = std::sin(1.0L + 3.0L * i + 7.0L * j);
  aroffloatM w;
  araroffloatM v;
  for (auto _ : state) {
    araroffloatM u = a;
    SVDecomposeExtended(u, w, v);
    benchmark::DoNotOptimize(w.data());
  }
}
BENCHMARK(BM_SVDecomposeExtended180)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// Cost of the complex operations on the forward model's inner loops: the
// layer recursion takes square roots, hyperbolic tangents, products and
// quotients for every wavenumber node and layer.
#include <benchmark/benchmark.h>

#include "core/complex_math.h"

namespace {

arofcomplexM Inputs(int n) {
  arofcomplexM z(n);
  for (int i = 0; i < n; ++i) z[i] = {1e-3 * (i + 1), 2e-3 * (n - i)};
  return z;
}

// Folds every input into an accumulator with step(acc, v).
template <class Step>
void FoldInputs(benchmark::State& state, Complex start, Step step) {
  const arofcomplexM z = Inputs(1024);
  for (auto _ : state) {
    Complex acc = start;
    for (const Complex& v : z) acc = step(acc, v);
    benchmark::DoNotOptimize(acc);
  }
  state.SetItemsProcessed(state.iterations() * z.size());
}

void BM_ComplexMulAdd(benchmark::State& state) {
  FoldInputs(state, {0, 0}, [](Complex acc, Complex v) { return ComplexAdd(acc, ComplexMul(v, v)); });
}
BENCHMARK(BM_ComplexMulAdd);

void BM_ComplexDiv(benchmark::State& state) {
  FoldInputs(state, {1, 0}, [](Complex acc, Complex v) { return ComplexAdd(acc, ComplexDiv(acc, v)); });
}
BENCHMARK(BM_ComplexDiv);

void BM_LayerRecursionStep(benchmark::State& state) {
  FoldInputs(state, {1, 0}, [](Complex acc, Complex v) {
    const Complex u = ComplexSqrt(ComplexPlusReal(v, 1e-4));
    const Complex t = ComplexTanh(ComplexTimesReal(u, 10.0));
    return ComplexDiv(ComplexAdd(acc, ComplexMul(u, t)), ComplexAdd(u, ComplexMul(acc, t)));
  });
}
BENCHMARK(BM_LayerRecursionStep);

}  // namespace

BENCHMARK_MAIN();

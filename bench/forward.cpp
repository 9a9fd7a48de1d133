// One 30-gate central-loop response over a three-layer model (and a
// ten-layer one) with 180 wavenumber nodes, over a new model per call and over the same model
// repeated: on one thread and on all cores, with and without derivatives; on one thread once on the default (SSE2) build of the kernel
// (recursions and wavenumber integration) and once on the wider (x86-64-v3)
// one, side by side.

#include <benchmark/benchmark.h>

#include <cmath>
#include <thread>
#include <utility>

#include "core/globals.h"
#include "forward/forward_engine.h"
#include "forward/layered_kernel.h"

namespace {

multireceiver CentralLoop() {
  multireceiver s;
  s.TxType = s.TxTypeSaved = TxLoop;
  s.TxGeometry = {{-50, -50}, {50, -50}, {50, 50}, {-50, 50}, {-50, -50}};
  ABCDMNOPrecords R;
  R.RxType = RxHz;
  R.RxGeometry = {{0, 0}};
  R.DfDt = true;
  s.Receivers.push_back(R);
  return s;
}

// The three-layer model of most cases, and one of ten layers thickening
// with depth, as the line run's station inversions have them.
struct BenchModel {
  arofdoubleM rho, h;
};
const BenchModel kThreeLayers{{100, 10, 1000}, {30, 50}};
const BenchModel kTenLayers{{50, 60, 40, 30, 20, 30, 50, 100, 300, 1000}, {5, 7, 10, 14, 20, 28, 40, 56, 80}};

// One response per call over the same model each time (the modeller then
// reuses the levels of every layer from the call before), or over a new
// model each time, as an inversion's calls are: every layer's resistivity
// changes from one call to the next.
void Response(benchmark::State& state, bool newModel, const BenchModel& model = kThreeLayers) {
  ResetGlobalsToDefaults();
  FilterLength = 180;
  const bool derivatives = state.range(0) != 0;
  const int threads = state.range(1) == 0 ? 1 : static_cast<int>(std::thread::hardware_concurrency());
  const bool wide = state.range(2) != 0;
  if (wide && threads == 1 && !WideKernelAvailable()) {
    state.SkipWithError("this processor has no x86-64-v3 vector unit");
    return;
  }
  const KernelVectorPath before = SelectKernelVectorPath(wide ? KernelVectorPath::Wide : KernelVectorPath::Default);
  ForwardEngine engine;
  engine.SetWorkerThreadCount(threads);
  multireceiver setup = CentralLoop();
  arofdoubleM times;
  for (int k = 0; k < 30; ++k) times.push_back(1e-5 * std::pow(10.0, 3.0 * k / 29));
  const ararofdoubleM mask = {arofdoubleM(times.size(), 1.0)};
  const arofdoubleM& base = model.rho;
  const arofdoubleM& h = model.h;
  const arofdoubleM eta(base.size(), 0.0), tau(base.size(), 0.0), c(base.size(), 1.0), mu(base.size(), 1.0);
  arofdoubleM rho = base;
  long call = 0;
  ararofdoubleM aux;
  ararofcomplexM resp;
  arararofdoubleM sens;
  // The first call prepares the station and builds the transform weights.
  engine.ForwardResponse(setup, mask, times, {}, rho, eta, tau, c, mu, h, aux, resp);
  for (auto _ : state) {
    if (newModel) {
      // A thousand models in turn, each a few per mille from the last.
      const double f = 1.0 + 0.003 * static_cast<double>(++call % 1000);
      for (size_t i = 0; i < rho.size(); ++i) rho[i] = base[i] * f;
    }
    if (derivatives)
      engine.ForwardResponseWithSensitivities(setup, mask, times, {}, rho, eta, tau, c, mu, h, sens);
    else
      engine.ForwardResponse(setup, mask, times, {}, rho, eta, tau, c, mu, h, aux, resp);
    benchmark::ClobberMemory();
  }
  state.counters["threads"] = threads;
  SelectKernelVectorPath(before);
}

// The transform tables of a session made from nothing, as the program makes
// them in the background at start-up (measured once: they are kept).
void TablesAtStartUp(benchmark::State& state) {
  for (auto _ : state) PrepareTransformTables(180);
}

// A 30-gate, 3-layer time-domain run of the central loop on a one-thread
// modeller, with the session's tables made beforehand.
struct TableRun {
  TableRun() {
    ResetGlobalsToDefaults();
    FilterLength = 180;
    PrepareTransformTables(FilterLength);
    for (int k = 0; k < 30; ++k) times.push_back(1e-5 * std::pow(10.0, 3.0 * k / 29));
    mask = {arofdoubleM(times.size(), 1.0)};
  }
  void Run(ForwardEngine& engine) {
    multireceiver setup = CentralLoop();
    engine.ForwardResponse(setup, mask, times, {}, rho, zero, zero, one, one, h, aux, resp);
  }
  arofdoubleM times;
  ararofdoubleM mask;
  const arofdoubleM rho = {100, 10, 1000}, zero = {0, 0, 0}, one = {1, 1, 1}, h = {30, 50};
  ararofdoubleM aux;
  ararofcomplexM resp;
};

// The first response of a fresh modeller once the tables exist: what a user
// waits for after opening a file.
void FirstResponse(benchmark::State& state) {
  TableRun run;
  for (auto _ : state) {
    ForwardEngine engine;
    engine.SetWorkerThreadCount(1);
    run.Run(engine);
    benchmark::ClobberMemory();
  }
}

// A time-domain station after the cut of the other domain was in use: the
// station is prepared anew each time the domain switches back.
void DomainSwitch(benchmark::State& state) {
  TableRun run;
  ForwardEngine engine;
  engine.SetWorkerThreadCount(1);
  for (auto _ : state) {
    for (bool td : {false, true}) {
      TimeDomain = td;
      engine.ClearForwardModelCache();
      run.Run(engine);
    }
    benchmark::ClobberMemory();
  }
  TimeDomain = true;
}

void ResponseRepeatedModel(benchmark::State& state) { Response(state, false); }
void ResponseNewModel(benchmark::State& state) { Response(state, true); }
void ResponseNewTenLayerModel(benchmark::State& state) { Response(state, true, kTenLayers); }

}  // namespace

BENCHMARK(TablesAtStartUp)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(FirstResponse)->Unit(benchmark::kMillisecond);
BENCHMARK(DomainSwitch)->Unit(benchmark::kMillisecond);

// Both with and without derivatives, on one thread (either kernel build) and
// on all cores.
void ResponseCases(benchmark::internal::Benchmark* b) {
  b->ArgNames({"derivatives", "allcores", "wide"});
  for (int derivatives : {0, 1})
    for (const auto& [allcores, wide] : {std::pair{0, 0}, std::pair{0, 1}, std::pair{1, 1}})
      b->Args({derivatives, allcores, wide});
  b->Unit(benchmark::kMicrosecond)->UseRealTime();
}
BENCHMARK(ResponseNewModel)->Apply(ResponseCases);
BENCHMARK(ResponseRepeatedModel)->Apply(ResponseCases);
// The line run's kind of model on one thread, on either kernel build.
BENCHMARK(ResponseNewTenLayerModel)
    ->ArgNames({"derivatives", "allcores", "wide"})
    ->ArgsProduct({{0, 1}, {0}, {0, 1}})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

BENCHMARK_MAIN();

// The line inversions on a real survey: the two lines of the TEM-FAST48 file
// 20221109-hb_txt.tem (19 soundings along y = 0 and 11 across it along
// x = 90, 5-200 us; one sounding of the cross line, P08, changes sign)
// inverted station by station ("To end"), as 1.5D (window of three
// soundings) and as quasi-2D ("Pseudo 2D"), each from the start models the
// program makes when it opens the file. Reports per line the median and the
// largest misfit (percent), and per run the forward calls (responses and
// responses with sensitivities), the station-inversion iterations and the
// time, on all cores; each also per station, and per line how alike
// neighbouring models come out ("neighbour_dlog10rho", NeighbourDifference). The P08 benchmarks run the
// cross line alone, once as opened (no IP, as the line runs invert) and once
// with the Cole-Cole parameters of P08 free in every layer (chargeability
// 10 %, time constant 0.1 ms, exponent 0.5), and report P08's misfit.
//
// The file is read from QORV_REALDATA_DIR (see the README); without it the
// benchmarks skip.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "bench_support.h"
#include "core/globals.h"
#include "core/project_state.h"
#include "core/prompt.h"
#include "core/settings.h"
#include "core/sort_stats.h"
#include "forward/forward_engine.h"
#include "import/import_dispatcher.h"
#include "inversion/inversion_drivers.h"
#include "inversion/quasi2d_inversion.h"
#include "inversion/station_inversion.h"

#ifndef QORV_REALDATA_DIR
#define QORV_REALDATA_DIR "../shared/realdata"
#endif

namespace {

AnswerNoPrompt gPrompt;

// log10 of a station's resistivity at depth z below its top.
double Log10RhoAt(const StationData& s, double z) {
  const auto& rho = s.Params[0];
  if (rho.empty()) return 0;
  double top = 0;
  for (size_t k = 0; k + 1 < rho.size() && k < s.Thickness.size(); ++k) {
    top += s.Thickness[k];
    if (z < top) return std::log10(rho[k]);
  }
  return std::log10(rho.back());
}

// How alike neighbouring models of a line are: the mean over neighbouring
// pairs of the mean absolute difference of log10 resistivity at 40 depths
// from 1 to 60 m (evenly in log), the depths the 5-200 us gates of a 12.5 m
// loop see on this site.
double NeighbourDifference(const po& P) {
  const auto& st = P.Profile.Stations;
  double sum = 0;
  int pairs = 0;
  for (size_t i = 0; i + 1 < st.size(); ++i) {
    double d = 0;
    for (int k = 0; k < 40; ++k) {
      const double z = std::pow(60.0, k / 39.0);
      d += std::fabs(Log10RhoAt(st[i], z) - Log10RhoAt(st[i + 1], z));
    }
    sum += d / 40;
    ++pairs;
  }
  return pairs > 0 ? sum / pairs : 0;
}

// The same by layer: the mean over neighbouring pairs of the mean absolute
// difference of log10 resistivity of the layers below the first
// Inversion15DLayers ones (the layers a 1.5D window shares), over the layers
// both stations have.
double NeighbourLayerDifference(const po& P) {
  const auto& st = P.Profile.Stations;
  double sum = 0;
  int pairs = 0;
  for (size_t i = 0; i + 1 < st.size(); ++i) {
    const auto &a = st[i].Params[0], &b = st[i + 1].Params[0];
    double d = 0;
    int n = 0;
    for (size_t k = static_cast<size_t>(Inversion15DLayers); k < a.size() && k < b.size(); ++k, ++n)
      d += std::fabs(std::log10(a[k]) - std::log10(b[k]));
    if (n == 0) continue;
    sum += d / n;
    ++pairs;
  }
  return pairs > 0 ? sum / pairs : 0;
}

std::string SurveyFile() { return std::string(QORV_REALDATA_DIR) + "/temfast48/20221109-hb_txt.tem"; }

// The survey as the program opens it.
const po& Survey() {
  static const po survey = [] {
    ResetGlobalsToDefaults();
    ResetSettingsToDefaults();
    InstallPrompt(&gPrompt);
    po target;
    ImportRequest q;
    q.FormatCode = 3;
    q.FileName = SurveyFile();
    q.Files = {q.FileName};
    q.TempFolder = BenchWorkFolder("realdata_lines").string();
    q.Ask = &gPrompt;
    ImportDataFile(q, target);
    return target;
  }();
  return survey;
}

// One line of the survey as a project of its own: the soundings named "L..."
// lie on y = 0 (position x), the others on x = 90 (position y); in position
// order.
po LineOf(bool first) {
  po P = Survey();
  std::vector<StationData> line;
  for (const StationData& s : Survey().Profile.AllStations) {
    if ((s.Title.rfind('L', 0) == 0) != first) continue;
    StationData c = s;
    c.Position = first ? s.X : s.Y;
    line.push_back(c);
  }
  std::stable_sort(line.begin(), line.end(),
                   [](const StationData& a, const StationData& b) { return a.Position < b.Position; });
  P.Profile.Lines.clear();
  P.Profile.AllStations.vec() = line;
  P.Profile.Stations.ShareWith(P.Profile.AllStations);
  P.CurrentStation = 0;
  return P;
}

// Frees the Cole-Cole parameters of sounding P08 in every layer.
void FreeIpAtP08(po& P) {
  for (StationData& s : P.Profile.Stations)
    if (s.Title == "P08") FreeColeColeValues(s);
}

// Which lines a benchmark runs, and whether P08 has its IP free.
struct LineSet {
  bool first = true, second = true, p08Ip = false;
};

void RunLines(benchmark::State& state, const std::function<void(po&)>& run, LineSet set = {}) {
  if (!std::filesystem::exists(SurveyFile())) {
    state.SkipWithError(("no survey file at " + SurveyFile()).c_str());
    return;
  }
  if (Survey().Profile.AllStations.size() != 30) {
    state.SkipWithError("the survey did not open with 30 soundings");
    return;
  }
  ErrorAlarmLevel = 1e9;  // no question after a big misfit
  StartWorkerThreads(std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 10));
  double seconds = 0;
  for (auto _ : state) {
    const std::uint64_t responses = ForwardResponseCount(), sensitivities = SensitivityResponseCount();
    const std::uint64_t iterations = StationIterationCount();
    double stations = 0;
    for (bool first : {true, false}) {
      if (!(first ? set.first : set.second)) continue;
      state.PauseTiming();
      const auto keptInvert = DefaultInvert;
      po P = LineOf(first);
      if (set.p08Ip) FreeIpAtP08(P);
      state.ResumeTiming();
      seconds += SecondsOf([&] { run(P); });
      DefaultInvert = keptInvert;
      arofdoubleM m;
      for (const StationData& s : P.Profile.Stations) m.push_back(s.Misfit);
      // QORV_BENCH_STATIONS=1 lists every sounding's misfit.
      if (std::getenv("QORV_BENCH_STATIONS"))
        for (const StationData& s : P.Profile.Stations)
          std::fprintf(stderr, "%s %.2f\n", s.Title.c_str(), s.Misfit);
      const std::string name = first ? "line1_" : "line2_";
      state.counters[name + "stations"] = static_cast<double>(m.size());
      state.counters[name + "median_%"] = Median(m);
      state.counters[name + "max_%"] = *std::max_element(m.begin(), m.end());
      state.counters[name + "neighbour_dlog10rho"] = NeighbourDifference(P);
      state.counters[name + "neighbour_layer_dlog10rho"] = NeighbourLayerDifference(P);
      stations += static_cast<double>(m.size());
      for (const StationData& s : P.Profile.Stations)
        if (s.Title == "P08") state.counters["P08_%"] = s.Misfit;
    }
    const double r = static_cast<double>(ForwardResponseCount() - responses);
    const double q = static_cast<double>(SensitivityResponseCount() - sensitivities);
    const double it = static_cast<double>(StationIterationCount() - iterations);
    state.counters["responses"] = r;
    state.counters["sensitivities"] = q;
    state.counters["iterations"] = it;
    state.counters["responses_per_station"] = stations > 0 ? r / stations : 0;
    state.counters["sensitivities_per_station"] = stations > 0 ? q / stations : 0;
    state.counters["iterations_per_station"] = stations > 0 ? it / stations : 0;
  }
  state.counters["seconds"] = seconds;
  StopWorkerThreads();
}

void BM_StationByStation(benchmark::State& state) {
  RunLines(state, [](po& P) {
    Inversion15DEnabled = false;
    InvertStationRange(0, static_cast<int>(P.Profile.Stations.size()) - 1, true, P);
  });
}

void BM_OneAndHalfD(benchmark::State& state) {
  RunLines(state, [](po& P) {
    Inversion15DEnabled = true;
    InvertStationRange(0, static_cast<int>(P.Profile.Stations.size()) - 1, true, P);
    Inversion15DEnabled = false;
  });
}

void BM_Quasi2D(benchmark::State& state) {
  RunLines(state, [](po& P) { InvertPseudo2D(P); });
}

BENCHMARK(BM_StationByStation)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_OneAndHalfD)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Quasi2D)->Unit(benchmark::kMillisecond)->Iterations(1);

// The cross line with P08, without (0) and with (1) its IP free.
void StationByStationLine(po& P) {
  Inversion15DEnabled = false;
  InvertStationRange(0, static_cast<int>(P.Profile.Stations.size()) - 1, true, P);
}
void OneAndHalfDLine(po& P) {
  Inversion15DEnabled = true;
  InvertStationRange(0, static_cast<int>(P.Profile.Stations.size()) - 1, true, P);
  Inversion15DEnabled = false;
}
void Quasi2DLine(po& P) { InvertPseudo2D(P); }

void BM_P08_StationByStation(benchmark::State& state) {
  RunLines(state, StationByStationLine, {false, true, state.range(0) != 0});
}
void BM_P08_OneAndHalfD(benchmark::State& state) {
  RunLines(state, OneAndHalfDLine, {false, true, state.range(0) != 0});
}
void BM_P08_Quasi2D(benchmark::State& state) { RunLines(state, Quasi2DLine, {false, true, state.range(0) != 0}); }
BENCHMARK(BM_P08_StationByStation)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_P08_OneAndHalfD)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_P08_Quasi2D)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();

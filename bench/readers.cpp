// Reading large instrument files: column text (SkyTEM, conductivity-meter
// XYZ, GEM-2 table) and the AMIRA time- and frequency-domain layouts, made
// here at 256 kB to 50 MB. The counter "MB/s" is the input read per second;
// equal figures at every size mean the cost grows with the size alone.
//
// The readers that merge repeated places or readings (conductivity-meter XYZ,
// AMIRA TEM) see rows that come back to the same 4096 places, so the stations
// they build stay the same at every size. SkyTEM and the GEM-2 table make a
// station of every row, some kilobytes of project each: at 50 MB they build
// gigabytes of stations (about 1.6 GB for SkyTEM, 5.5 GB for the GEM-2 table).
//
// The counter "allocs/row" is the number of heap allocations (operator new)
// a read makes, over the data rows of its file: the small blocks of a station
// record are most of what a row costs.
//
// Two figures per file. BM_Read reads into memory that earlier reads of the
// run gave back to the allocator: the reading itself. BM_ReadCold hands all
// free memory back to the system before every read, as the first read of a
// session finds it: every page of the new stations is then touched for the
// first time, which on some virtual machines costs tens of microseconds a
// page. Throwing the read project away is not timed in either.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <string>

#include "bench_support.h"
#include "core/globals.h"
#include "core/project_state.h"
#include "core/prompt.h"
#include "import/import_reader.h"
#include "import/reader_conventions.h"

namespace fs = std::filesystem;

namespace {

std::atomic<size_t> gAllocations{0};

}  // namespace

// Every allocation through operator new is counted (the aligned forms keep
// their own, uncounted, definitions; nothing read here uses them).
void* operator new(size_t n) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n != 0 ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

namespace {

AnswerNoPrompt gPrompt;

const fs::path& WorkDir() { return BenchWorkFolder("readers"); }

constexpr size_t kPlaces = 4096;

struct Layout {
  int code;
  const char* ext;
  std::string head;
  std::string (*row)(size_t i);
};

std::string Gates(size_t i, int n) {
  std::string s;
  for (int k = 0; k < n; ++k) {
    s += ' ';
    s += std::to_string(1000.0 / (k + 1) + static_cast<double>(i % 7));
  }
  return s;
}

const Layout kLayouts[] = {
    {333, ".txt", "/ line fid e n alt height lm_z_g[01] c1 c2 c3 c4 c5 c6 c7 c8 c9 c10 c11 c12 c13 c14 c15 c16 c17 c18 c19\r\n",
     [](size_t i) {
       return "720601 " + std::to_string(i % kPlaces) + " " + std::to_string(615963.6 + i % kPlaces) +
              " 6569873.8 13.2 35" + Gates(i, 20) + "\r\n";
     }},
    {199, ".xyz", "/ CMD survey\r\n/ Spacings:0.32 0.71 1.18\r\n/ Frequency 30000 30000 10000\r\n/ Height VMD 0.15\r\n"
                  "North East Elev Cond.1 Cond.2 Cond.3 Cond.4 Cond.5 Cond.6\r\n",
     [](size_t i) { return std::to_string(100 + i % kPlaces) + " 200 5" + Gates(i, 6) + "\r\n"; }},
    {135, ".csv", "GEM-2 survey\r\nX,Y,Line,I_475Hz,Q_475Hz,I_5325Hz,Q_5325Hz,I_1525Hz,Q_1525Hz\r\n",
     [](size_t i) { return std::to_string(100 + i % kPlaces) + ",200,L1,10,20,30,40,50,60\r\n"; }},
    {136, ".tem", "/ AMIRA TEM export\r\nCONFIG: FIXED_LOOP\r\nTIMES(uS):" + Gates(0, 20) + "\r\nCURRENT: 5\r\nLOOPSIDE: 100\r\n"
                  "UNITS: (nV/A)\r\nSTATION EAST NORTH ELEV COMPONENT CH1 CH2 CH3 CH4 CH5 CH6 CH7 CH8 CH9 CH10 CH11 CH12 "
                  "CH13 CH14 CH15 CH16 CH17 CH18 CH19 CH20\r\n",
     [](size_t i) {
       const size_t p = i / 16 % kPlaces;  // 16 repeated readings a place
       return std::to_string(p) + " " + std::to_string(1000 + p) + " 2000 50 z" + Gates(i, 20) + "\r\n";
     }},
    {136, ".fem", "/ AMIRA FEM export\r\nSEP: 10 SEPACROSS 0 VSEP 0.5\r\nCOMPONENT: VCP\r\nFREQ 900Q 900I 7200Q 7200I\r\n"
                  "LINE FID EAST NORTH X_UTM Y_UTM RALT DTM 900I 900Q 7200I 7200Q\r\n",
     [](size_t i) {
       return "1 " + std::to_string(i % kPlaces) + " " + std::to_string(100 + i % kPlaces) + " 200 500100 6000200 30 12" +
              Gates(i, 4) + "\r\n";
     }},
};

// The file of a layout, about Bytes long (made once per run).
std::string FileOf(const Layout& L, size_t Bytes) {
  std::string name = "r";
  name += std::to_string(L.code);
  name += '_';
  name += std::to_string(Bytes);
  name += L.ext;
  const std::string path = (WorkDir() / name).string();
  if (fs::exists(path) && fs::file_size(path) >= Bytes) return path;
  std::ofstream out(path, std::ios::binary);
  std::string text = L.head;
  for (size_t i = 0; text.size() < Bytes; ++i) text += L.row(i);
  out << text;
  return path;
}

// Freed memory stays with the allocator (no trimming, no separate mappings
// for big blocks), so that BM_Read measures the reading; BM_ReadCold trims
// by hand. Finite thresholds would not do at 50 MB: a SkyTEM project frees
// more than 1 GB at once, which went back to the system, and the station
// array of a GEM-2 table (2.7 GB) was a mapping of its own; either way every
// later read met fresh pages.
const bool gKeepFreedMemory = [] {
  mallopt(M_MMAP_MAX, 0);         // no block gets a mapping of its own
  mallopt(M_TRIM_THRESHOLD, -1);  // -1: never trim
  return true;
}();

// Reads the file at Path with the reader of Code into a fresh project, not
// timing the project's making and throwing away; BM_Read's first read is
// not timed either. Cold: free memory goes back to the system before a read.
// Rows: the file's data rows, for the allocation count (0: not counted).
void TimeReads(benchmark::State& state, int code, const std::string& path, bool cold, size_t rows = 0) {
  InstallPrompt(&gPrompt);
  const ImportReader reader = FindImportReader(code);
  const auto read = [&](po& target) {
    ImportRequest q;
    q.FormatCode = code;
    q.FileName = path;
    q.Files = {path};
    q.TempFolder = WorkDir().string();
    q.Ask = &gPrompt;
    std::string message;
    const bool ok = reader(q, target, message);
    if (!ok) state.SkipWithError(("not read: " + message).c_str());
    benchmark::DoNotOptimize(target.Profile.Stations.size());
  };
  if (!cold) {
    // A first read leaves its memory with the allocator.
    po first;
    read(first);
  }
  size_t allocations = 0, reads = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (cold) malloc_trim(0);
    auto target = std::make_unique<po>();
    const size_t before = gAllocations.load(std::memory_order_relaxed);
    state.ResumeTiming();
    read(*target);
    state.PauseTiming();
    allocations += gAllocations.load(std::memory_order_relaxed) - before;
    ++reads;
    target.reset();
    state.ResumeTiming();
  }
  state.counters["MB/s"] = benchmark::Counter(static_cast<double>(fs::file_size(path)) / 1e6,
                                              benchmark::Counter::kIsIterationInvariantRate);
  if (reads > 0 && rows > 0)
    state.counters["allocs/row"] = static_cast<double>(allocations) / static_cast<double>(reads * rows);
}

void Read(benchmark::State& state, size_t which, bool cold) {
  const Layout& L = kLayouts[which];
  const std::string path = FileOf(L, static_cast<size_t>(state.range(0)));
  std::ifstream in(path, std::ios::binary);
  const auto lines = static_cast<size_t>(std::count(std::istreambuf_iterator<char>(in), {}, '\n'));
  const auto headLines = static_cast<size_t>(std::count(L.head.begin(), L.head.end(), '\n'));
  TimeReads(state, L.code, path, cold, lines - headLines);
}

// An AMIRA TEM header whose times line goes on with thousands of "times"
// words, a 42 kB file of one sounding: every such word once read the whole
// line again.
void BM_AmiraTimesWords(benchmark::State& state) {
  const size_t bytes = static_cast<size_t>(state.range(0));
  const std::string path = (WorkDir() / ("times_words_" + std::to_string(bytes) + ".tem")).string();
  std::string t = "CONFIG: FIXED_LOOP\r\nTIMES(uS):" + Gates(0, 20);
  while (t.size() < bytes) t += " times";
  t += "\r\nSTATION EAST NORTH ELEV COMPONENT CH1 CH2 CH3 CH4 CH5 CH6 CH7 CH8 CH9 CH10 CH11 CH12 CH13 CH14 CH15 "
       "CH16 CH17 CH18 CH19 CH20\r\n1 1000 2000 50 z" +
       Gates(0, 20) + "\r\n";
  std::ofstream(path, std::ios::binary) << t;
  TimeReads(state, 136, path, false);
}

void BM_Read(benchmark::State& state, size_t which) { Read(state, which, false); }
void BM_ReadCold(benchmark::State& state, size_t which) { Read(state, which, true); }

}  // namespace

BENCHMARK_CAPTURE(BM_Read, skytem, 0)->Arg(1 << 18)->Arg(1 << 20)->Arg(8 << 20)->Arg(50 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Read, cmd_xyz, 1)->Arg(1 << 18)->Arg(1 << 20)->Arg(8 << 20)->Arg(50 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Read, gem2_csv, 2)->Arg(1 << 18)->Arg(1 << 20)->Arg(8 << 20)->Arg(50 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Read, amira_tem, 3)->Arg(1 << 18)->Arg(1 << 20)->Arg(50 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Read, amira_fem, 4)->Arg(1 << 18)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AmiraTimesWords)->Arg(42000)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadCold, skytem, 0)->Arg(1 << 20)->Arg(16 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadCold, cmd_xyz, 1)->Arg(1 << 20)->Arg(50 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadCold, gem2_csv, 2)->Arg(1 << 20)->Arg(8 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadCold, amira_tem, 3)->Arg(1 << 20)->Arg(50 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReadCold, amira_fem, 4)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

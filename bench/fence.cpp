// Frame time of the 3D fence diagram: 10 lines of 100 stations with 30-layer
// models stand as ribbons with a slice across them, drawn by the OpenGL view
// at 1200 x 800 pixels (Mesa's software renderer under Xvfb: run this under
// xvfb-run), turned a little before each frame. The draw call is timed apart
// from the read-back of the picture. Mesa's renderer colours the pixels in
// threads of its own: "CPU" of the plain runs counts the program's main
// thread only, that of the /process_time runs every thread. Also the
// geometry work after a change: the ribbons of every row and the slice.
// And a frame of the example survey's fence at 1,000, 10,000 and 50,000
// stations on ten lines (run those alone with
// --benchmark_filter=BM_FenceSurvey), and the geometry of that fence as the
// window builds it, with its growth against the size before ("exponent": log
// of the time ratio over log of the size ratio; 1 is linear).

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QApplication>
#include <QImage>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>

#include "bench_support.h"
#include "core/project_state.h"
#include "fence/fence_scene.h"
#include "fence/ui/fence_view.h"
#include "survey_on_lines.h"

namespace {

void FillFence(FenceScene& scene) {
  scene.ClearRows();
  for (int line = 0; line < 10; ++line) {
    fdata row;
    row.Kind = 1;
    row.Trace = {{0.0, 200.0 * line}, {2475.0, 200.0 * line + 30.0}};
    for (int i = 0; i < 100; ++i) {
      soundrec c;
      c.Position = 25.0 * i;
      c.X = c.Position;
      c.Y = 200.0 * line;
      c.Z = 200.0 + 10.0 * std::sin(i / 13.0 + line);
      double depth = 0.0;
      arofdoubleM rho;
      for (int k = 0; k < 30; ++k) {
        c.Depths.push_back(depth);
        depth += 2.0 * std::pow(1.12, k) * (1.0 + 0.3 * std::sin(i / 9.0 + k + line));
        rho.push_back(std::exp(3.0 + 2.5 * std::sin(i / 23.0 + k / 5.0 + line / 3.0)));
      }
      c.Values = {rho};
      row.Columns.push_back(c);
    }
    scene.Rows.push_back(row);
    scene.PrepareRow(static_cast<int>(scene.Rows.size()) - 1);
  }
  scene.SliceLevelText = "100";
  scene.RebuildAll();
  scene.ComputeBounds();
  scene.UpdateColorLimits(0);
}

void BM_FenceGeometry(benchmark::State& state) {
  FenceScene scene;
  FillFence(scene);
  for (auto _ : state) {
    scene.RebuildAll();
    benchmark::DoNotOptimize(scene.Rows[0].Cells);
  }
  state.counters["cells"] = static_cast<double>(scene.Rows[1].Cells.size() * 10);
  state.counters["slice_points"] = scene.SliceCutCount();
}
BENCHMARK(BM_FenceGeometry)->Unit(benchmark::kMillisecond);

// The view drawing one frame on demand, as a turn of the view does.
class BenchView : public TFenceView {
 public:
  using TFenceView::TFenceView;
  // The draw call: the frame drawn into the view's framebuffer, waiting
  // until the renderer's threads have finished it (no read-back).
  void DrawFrame() {
    makeCurrent();
    paintGL();
    context()->functions()->glFinish();
    doneCurrent();
  }
};

// The view at 1200 x 800 pixels showing the whole scene, on screen.
void ShowWholeScene(TFenceView& view, const FenceScene& scene) {
  view.resize(1200, 800);
  view.XMin = scene.XMin;
  view.XMax = scene.XMax;
  view.YMin = scene.YMin;
  view.YMax = scene.YMax;
  view.ZMin = scene.ZMin;
  view.ZMax = scene.ZMax;
  view.show();
  QApplication::processEvents();
}

// A fence (argument 0) or every row hidden (argument 1: the box, the labels
// and the colour scale alone; argument 2: the same with a dotted minor grid
// of three lines between the labels on every axis) in a view of 1200 x 800
// pixels.
struct FrameSetup {
  explicit FrameSetup(int mode) : view(scene) {
    FillFence(scene);
    const bool hidden = mode >= 1;
    if (mode == 2)
      for (FenceAxisStyle& style : view.AxisStyles) style.MinorGridPen = QPen(Qt::gray, 1, Qt::DotLine);
    if (hidden)
      for (fdata& row : scene.Rows) row.Visible = false;
    ShowWholeScene(view, scene);
    view.DrawFrame();  // the first frame builds what later turns reuse
  }
  FenceScene scene;
  BenchView view;
};

// A turn of the view: the draw call alone. "Time" is the wall time of the
// frame, "CPU" the program's main thread (the /process_time runs add the
// renderer's own threads).
void BM_FenceDraw(benchmark::State& state) {
  FrameSetup setup(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    setup.view.Rotation += 4.0;
    setup.view.DrawFrame();
  }
}
BENCHMARK(BM_FenceDraw)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FenceDraw)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// A frame drawn and read back into a picture, as the video recorder and the
// print preview take it.
void BM_FenceGrab(benchmark::State& state) {
  FrameSetup setup(0);
  for (auto _ : state) {
    setup.view.Rotation += 4.0;
    const QImage frame = setup.view.grabFramebuffer();
    benchmark::DoNotOptimize(frame.constBits());
  }
}
BENCHMARK(BM_FenceGrab)->Unit(benchmark::kMillisecond)->UseRealTime();

// The example survey of n stations on ten lines 200 m apart.
bool MakeSurvey(int n, po& project) {
  static AnswerNoPrompt prompt;
  InstallPrompt(&prompt);
  return MakeSurveyOnTenLines(n, project);
}

// The survey's fence as the window opens it, with the slice 30 m below the
// surface, in a view of 1200 x 800 pixels.
struct SurveyFrame {
  explicit SurveyFrame(int n) : view(scene) {
    po project;
    if (!MakeSurvey(n, project)) return;
    scene.SliceLevelText = "182";
    scene.FillFromProject(project);
    scene.ComputeBounds();
    scene.UpdateColorLimits(0);
    scene.BuildSlice();
    for (size_t r = 0; r < scene.Rows.size(); ++r) cells += static_cast<double>(scene.Rows[r].Cells.size());
    ShowWholeScene(view, scene);
    const auto start = std::chrono::steady_clock::now();
    view.DrawFrame();
    firstFrame = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  FenceScene scene;
  BenchView view;
  double cells = 0.0;
  double firstFrame = 0.0;  // seconds; it builds what later turns reuse
};

// A turn of the view of the survey's fence: the draw call alone, as
// BM_FenceDraw times it ("first_frame_ms": the frame after opening, which
// also lays out the surfaces).
void BM_FenceSurveyDraw(benchmark::State& state) {
  SurveyFrame setup(static_cast<int>(state.range(0)));
  if (setup.cells == 0.0) {
    state.SkipWithError("the example survey could not be made");
    return;
  }
  for (auto _ : state) {
    setup.view.Rotation += 4.0;
    setup.view.DrawFrame();
  }
  state.counters["cells"] = setup.cells;
  state.counters["first_frame_ms"] = setup.firstFrame * 1e3;
}
BENCHMARK(BM_FenceSurveyDraw)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FenceSurveyDraw)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// Page faults of the process so far: each is a first touch of memory (4 KB,
// or 2 MB on a huge page), which in a virtual machine may cost tens of
// microseconds.
long MinorFaults() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_minflt;
}

// Growth against the size before, from a map of size to seconds.
void Exponent(benchmark::State& state, const char* name, std::map<int, double>& seconds, int n, double t) {
  seconds[n] = t;
  const auto it = seconds.find(n);
  if (it == seconds.begin()) return;
  const auto prev = std::prev(it);
  state.counters[name] = std::log(it->second / prev->second) / std::log(double(n) / prev->first);
}

// The survey's fence geometry as the window opens it: the rows filled from
// the project (ribbons built) and the slice 30 m below the surface, then the
// geometry rebuilt as a change of the shown parameter or depth does.
// "fill_ms", "slice_ms" and "rebuild_ms" are the parts; the time is their
// sum; "page_faults" the first touches of memory in them. The first run of
// a size fills memory the process has not used before, as the window's
// first fence after opening a survey does: "first_open_ms" is its fill and
// slice, "first_faults" its page faults; later runs reuse what the runs
// before freed: "warm_open_ms" is their fill and slice. Each comes with its
// growth against the size before ("first_exponent", "warm_exponent"); run
// one size per process for the first runs to start alike.
void BM_FenceSurveyGeometry(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  static std::map<int, double> meanSeconds, firstSeconds, warmSeconds;
  po project;
  if (!MakeSurvey(n, project)) {
    state.SkipWithError("the example survey could not be made");
    return;
  }
  double fill = 0.0, slice = 0.0, rebuild = 0.0, total = 0.0, firstOpen = -1.0, firstFaults = 0.0, warmOpen = 0.0;
  int cuts = 0;
  double points = 0.0, cells = 0.0, faults = 0.0;
  for (auto _ : state) {
    FenceScene scene;
    scene.SliceLevelText = "182";
    const long faults0 = MinorFaults();
    const double f = SecondsOf([&] { scene.FillFromProject(project); });
    const double s = SecondsOf([&] { scene.BuildSlice(); });
    if (firstOpen < 0.0) {
      firstOpen = f + s;
      firstFaults = static_cast<double>(MinorFaults() - faults0);
    } else {
      warmOpen += f + s;
    }
    const double r = SecondsOf([&] { scene.RebuildAll(); });
    faults += static_cast<double>(MinorFaults() - faults0);
    cuts = scene.SliceCutCount();
    points = cells = 0.0;
    for (const fdata& row : scene.Rows) {
      points += static_cast<double>(row.Points.size());
      cells += static_cast<double>(row.Cells.size());
    }
    benchmark::DoNotOptimize(scene.Rows.data());
    state.SetIterationTime(f + s + r);
    fill += f;
    slice += s;
    rebuild += r;
    total += f + s + r;
  }
  const double runs = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["fill_ms"] = 1e3 * fill / runs;
  state.counters["slice_ms"] = 1e3 * slice / runs;
  state.counters["rebuild_ms"] = 1e3 * rebuild / runs;
  state.counters["first_open_ms"] = 1e3 * firstOpen;
  state.counters["first_faults"] = firstFaults;
  state.counters["slice_points"] = cuts;
  state.counters["points"] = points;
  state.counters["cells"] = cells;
  state.counters["page_faults"] = faults / runs;
  Exponent(state, "exponent", meanSeconds, n, total / runs);
  Exponent(state, "first_exponent", firstSeconds, n, firstOpen);
  if (runs > 1.0) {
    state.counters["warm_open_ms"] = 1e3 * warmOpen / (runs - 1.0);
    Exponent(state, "warm_exponent", warmSeconds, n, warmOpen / (runs - 1.0));
  }
}
BENCHMARK(BM_FenceSurveyGeometry)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(50000)
    ->Iterations(4)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The outline of the survey fence's slice, as the slice files and the copy
// of the slice to the map trace it (tens of thousands of triangles whose
// boundary runs along the outer lines' stations).
void BM_FenceSurveyOutline(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  po project;
  if (!MakeSurvey(n, project)) {
    state.SkipWithError("the example survey could not be made");
    return;
  }
  FenceScene scene;
  scene.SliceLevelText = "182";
  scene.FillFromProject(project);
  scene.BuildSlice();
  size_t ring = 0;
  for (auto _ : state) {
    const arofcomplexM outline = scene.TraceSliceOutline();
    ring = outline.size();
    benchmark::DoNotOptimize(outline.data());
  }
  state.counters["triangles"] = scene.SliceTriangleCount;
  state.counters["outline_points"] = static_cast<double>(ring);
}
BENCHMARK(BM_FenceSurveyOutline)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // OpenGL needs a window system: the X display when there is one.
  const char* display = std::getenv("DISPLAY");
  setenv("QT_QPA_PLATFORM", display != nullptr && *display != '\0' ? "xcb" : "offscreen", 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

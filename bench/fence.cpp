// Frame time of the 3D fence diagram: 10 lines of 100 stations with 30-layer
// models stand as ribbons with a slice across them, drawn by the OpenGL view
// at 1200 x 800 pixels (Mesa's software renderer under Xvfb: run this under
// xvfb-run), turned a little before each frame. Also the geometry work after
// a change: the ribbons of every row and the slice.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <cmath>
#include <cstdlib>

#include "fence/fence_scene.h"
#include "fence/ui/fence_view.h"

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
    benchmark::DoNotOptimize(scene.Rows[0].Cells.data());
  }
  state.counters["cells"] = static_cast<double>(scene.Rows[1].Cells.size() * 10);
  state.counters["slice_points"] = scene.SliceCutCount();
}
BENCHMARK(BM_FenceGeometry)->Unit(benchmark::kMillisecond);

// Argument 1: every row hidden, leaving the box, the labels and the read-back.
void BM_FenceFrame(benchmark::State& state) {
  FenceScene scene;
  FillFence(scene);
  if (state.range(0) == 1)
    for (fdata& row : scene.Rows) row.Visible = false;
  TFenceView view(scene);
  view.resize(1200, 800);
  view.XMin = scene.XMin;
  view.XMax = scene.XMax;
  view.YMin = scene.YMin;
  view.YMax = scene.YMax;
  view.ZMin = scene.ZMin;
  view.ZMax = scene.ZMax;
  view.show();
  QApplication::processEvents();
  for (auto _ : state) {
    view.Rotation += 4.0;
    // Draws the frame into the view's framebuffer and reads it back.
    const QImage frame = view.grabFramebuffer();
    benchmark::DoNotOptimize(frame.constBits());
  }
}
BENCHMARK(BM_FenceFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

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

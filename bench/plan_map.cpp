// Redraw time of the plan map of 1,000 stations on ten lines: the slice
// collected, triangulated, levelled and contoured, the station marks laid
// and the whole map drawn into an offscreen image of 1600 x 1000 pixels, in
// the contoured and in the smooth style, and the shaded relief computed.

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QToolButton>
#include <QPainter>

#include <cmath>
#include <cstdlib>

#include "core/project_state.h"
#include "maps/ui/plan_map_window.h"
#include "sections/ui/pseudo_section.h"

namespace {

po Survey() {
  po p;
  for (int line = 0; line < 10; ++line) {
    linedata l;
    for (int i = 0; i < 100; ++i) {
      StationData s;
      s.Title = "L";
      s.Title += std::to_string(line);
      s.Title += '-';
      s.Title += std::to_string(1000 + i);
      s.X = 20.0 * i + 3.0 * std::sin(line + i / 7.0);
      s.Y = 150.0 * line + 10.0 * std::sin(i / 11.0);
      s.Z = 100.0 + 20.0 * std::sin(s.X / 400.0) * std::cos(s.Y / 300.0);
      double depth = 0.0;
      for (int k = 0; k < 10; ++k) {
        s.Depth.push_back(depth);
        if (k < 9) s.Thickness.push_back(5.0 * std::pow(1.3, k));
        depth += 5.0 * std::pow(1.3, k);
        s.Params[0].push_back(std::exp(3.0 + 1.5 * std::sin(s.X / 300.0 + k / 3.0) * std::cos(s.Y / 500.0)));
        for (int q = 1; q < ParamKindCount; ++q) s.Params[q].push_back(1.0);
      }
      l.StationIndices.push_back(static_cast<int>(p.Profile.AllStations.size()));
      p.Profile.AllStations.push_back(s);
    }
    p.Profile.Lines.push_back(l);
  }
  return p;
}

// The map of the survey at the benchmark's size, shown as the command shows it.
void Prepare(Tplfrm& map, po& project) {
  map.Proj = &project;
  map.PseudoSection1->resize(1600, 1000);
  map.FormShow();
}

void BM_PlanMapRedraw(benchmark::State& state) {
  po project = Survey();
  Tplfrm map;
  Prepare(map, project);
  map.Edit1->setText("20");
  map.PseudoSection1->SmoothMode = state.range(0) == 1;
  QImage image(1600, 1000, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    map.DrawPlanMap();
    QPainter painter(&image);
    map.PseudoSection1->Draw(painter, image.rect());
    painter.end();
    benchmark::DoNotOptimize(image.bits());
  }
}
BENCHMARK(BM_PlanMapRedraw)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_PlanMapShadedRelief(benchmark::State& state) {
  po project = Survey();
  Tplfrm map;
  Prepare(map, project);
  map.SpeedButton3->setChecked(true);
  map.DrawPlanMap();
  QImage image(1600, 1000, QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&image);
  map.PseudoSection1->Draw(painter, image.rect());
  painter.end();
  for (auto _ : state) benchmark::DoNotOptimize(map.RenderShadedRelief().bits());
}
BENCHMARK(BM_PlanMapShadedRelief)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

// Redraw time of the model section of a long line: 200 stations of 30
// layers in each draw style, drawn whole (cells, marks, legend and axes) into
// an offscreen image of 1600 x 500 pixels, with the section image rebuilt at
// every round as after a change of the models.

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstdlib>

#include "core/project_state.h"
#include "sections/ui/model_section.h"

namespace {

ProfileData LongLine() {
  ProfileData p;
  for (int i = 0; i < 200; ++i) {
    StationData s;
    s.Title = "P";
    s.Title += std::to_string(i);
    s.Position = 25.0 * i;
    s.TopDepth = 5.0 * std::sin(i / 17.0);
    double depth = s.TopDepth;
    for (int k = 0; k < 30; ++k) {
      s.Depth.push_back(depth);
      const double thickness = 2.0 * std::pow(1.12, k) * (1.0 + 0.3 * std::sin(i / 9.0 + k));
      if (k < 29) s.Thickness.push_back(thickness);
      depth += thickness;
      s.Params[0].push_back(std::exp(3.0 + 2.5 * std::sin(i / 23.0 + k / 5.0)));
    }
    for (int k = 1; k < ParamKindCount; ++k) s.Params[k].assign(30, 1.0);
    s.ParamActive[0] = true;
    p.AllStations.push_back(s);
  }
  p.Stations.ShareWith(p.AllStations);
  return p;
}

void BM_ModelSectionRedraw(benchmark::State& state) {
  ProfileData profile = LongLine();
  po project;
  TModelSection section;
  section.LineProject = &project;
  section.resize(1600, 500);
  section.DrawStyle = static_cast<int>(state.range(0));
  section.MaxDepth = MissingValue;
  section.SetProfileData(profile);
  section.HighlightStation(100);
  QImage image(1600, 500, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    section.RedrawImage();
    QPainter painter(&image);
    section.Draw(painter, image.rect());
    painter.end();
    benchmark::DoNotOptimize(image.bits());
  }
}
BENCHMARK(BM_ModelSectionRedraw)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

// Redraw time of a chart of 50 line series of 100 points each, drawn into an
// offscreen image the size of a large chart window.

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstdlib>

#include "chartkit/chart.h"

namespace {

void FillChart(Chart& chart, bool logarithmic) {
  chart.Legend.CheckBoxes = true;
  chart.Legend.MaxRows = 12;
  chart.LeftAxis().SetLogarithmic(logarithmic);
  chart.BottomAxis().SetLogarithmic(logarithmic);
  for (int s = 0; s < 50; ++s) {
    ChartSeries* series = chart.AddSeries(SeriesKind::Line);
    series->Title = QString("curve %1").arg(s);
    // Over the 50 series red climbs from 0 to 245 and green falls from 255 to 10, so both stay
    // within a colour byte.
    series->SeriesColor = ChartRgb(s * 5, 255 - s * 5, (s * 37) % 256);
    series->Pointer.Visible = true;
    series->Pointer.Style = psCircle;
    series->Pointer.HorizSize = series->Pointer.VertSize = 2;
    for (int i = 0; i < 100; ++i) {
      // Points 0, 33, 66 and 99 fall at 1e-5, 1e-4, 1e-3 and 1e-2: three decades, evenly spaced on
      // a logarithmic axis.
      const double t = 1e-5 * std::pow(10.0, i / 33.0);
      // Points 9, 19 and so on to 99 are negative, and a negative value has no real logarithm.
      series->AddXY(t, (s + 1) * std::pow(t, -1.5) * (i % 10 == 9 ? -1 : 1) * 1e-6);
    }
  }
}

void BM_ChartRedraw(benchmark::State& state) {
  Chart chart;
  FillChart(chart, state.range(0) != 0);
  QImage image(1000, 700, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    QPainter painter(&image);
    chart.Draw(painter, image.rect());
    painter.end();
    benchmark::DoNotOptimize(image.bits());
  }
}
// Argument 0 gives both axes a linear scale, 1 a logarithmic one.
BENCHMARK(BM_ChartRedraw)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Qt chooses its platform while the application object is constructed, so this must come first;
  // the final 1 overwrites a value already set.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

#pragma once
// A small project made in the test: stations with one or more receivers, two
// data kinds on ten channels and a three-layer model, and a settings folder
// of its own.

#include <QImage>
#include <QWidget>
#include <cmath>

#include "chartkit/chart.h"
#include "charts/view_state.h"
#include "core/globals.h"
#include "core/project_state.h"
#include "core/settings.h"
#include "core/station_ops.h"
#include "core/temp_folder.h"

inline StationData MakeStation(int receivers, const std::string& title, double position) {
  StationData s;
  s.Title = title;
  s.Position = position;
  s.ParamActive = {true, false, false, false, false};
  s.Params[0] = {100.0, 10.0, 1000.0};
  for (int k = 1; k < 5; ++k) s.Params[k] = {0.0, 0.0, 0.0};
  s.Thickness = {20.0, 40.0};
  s.Depth = {0.0, 20.0, 60.0};
  s.TopDepth = 0.0;
  for (int k = 0; k < 5; ++k) {
    s.ParamLimits[k].assign(3, Complex{0, 0});
    s.ParamFixed[k].assign(3, 0);
  }
  s.ThicknessLimits.assign(2, Complex{0, 0});
  s.ThicknessFixed.assign(2, 0);
  s.DepthLimits.assign(3, Complex{0, 0});
  s.DepthFixed.assign(3, 0);
  s.ComponentUsed = {true, true};
  for (int k = 0; k < 2; ++k) {
    s.Data[k].assign(receivers, arofdoubleM(10));
    s.Calc[k].assign(receivers, arofdoubleM(10));
    s.Weights[k].assign(receivers, arofdoubleM(10, 1.0));
    for (int r = 0; r < receivers; ++r)
      for (int c = 0; c < 10; ++c) {
        const double t = std::pow(10.0, -5 + c / 3.0);
        const double v = k == 0 ? 50.0 * std::pow(10.0, c / 9.0) : 1e-3 * std::pow(t, -2.5) * 1e-12 * (r + 1);
        s.Data[k][r][c] = v;
        s.Calc[k][r][c] = v * 1.1;
      }
  }
  s.Misfit = 10.0;
  return s;
}

class ViewFixture {
 public:
  explicit ViewFixture(int stations = 3, int receivers = 1) {
    SetSettingsFolder(folder.Path());
    ResetViewState();
    IgnoreStoredStyles = true;
    // The made-up stations have no transmitter set-up: the response is the test's business.
    Engine().StationForwardResponse = [](po&, int) {};
    TimeDomain = true;
    SetQuantityCaptions(P);
    for (int c = 0; c < 10; ++c) P.Profile.Times.push_back(std::pow(10.0, -5 + c / 3.0));
    P.Profile.DataKindPresent = {true, true};
    for (int i = 0; i < stations; ++i)
      P.Profile.Stations.push_back(MakeStation(receivers, "St" + std::to_string(i + 1), 10.0 * i));
  }
  ~ViewFixture() {
    SetSettingsFolder("");
    ResetViewState();
  }
  TempFolder folder;
  po P;
};

// Binds one station chart (and the model table, when given) to the project
// as the only linked chart, showing the first station once ShowStation runs.
template <class ChartT, class TableT>
void BindOneStationChart(po& P, ChartT& chart, TableT* table, QSize size) {
  chart.resize(size);
  P.ModelCharts[0] = &chart;
  P.ModelChartCount = 1;
  P.ModelTable = table;
  chart.SetProfileData();
  chart.Station = 0;
}

// A shown host of the given size for one of the main window's tool plots.
struct ToolPlotHost {
  template <class Create>
  explicit ToolPlotHost(Create create) {
    host.resize(300, 200);
    plot = create(&host);
    host.show();
  }
  QWidget host;
  Chart* plot = nullptr;
};

inline bool IsReddish(QRgb c) { return qRed(c) > 180 && qGreen(c) < 90 && qBlue(c) < 90; }
inline bool IsBluish(QRgb c) { return qBlue(c) > 180 && qRed(c) < 90 && qGreen(c) < 90; }

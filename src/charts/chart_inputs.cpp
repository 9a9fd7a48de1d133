/*
 * Records the state of the chart windows in the shared WindowInputs. CaptureWindowInputs finds the
 * active chart, adjusts its depth axis and lets PointVisibility turn the index lists of the series
 * back into a grid shaped like the station's data. The result is a snapshot: it has to be taken
 * again after a series is shown or hidden.
 */
#include "charts/chart_inputs.h"

#include <algorithm>

#include "charts/model_chart.h"
#include "charts/ves_mt_plots.h"
#include "core/missing_value.h"
#include "inversion/view_inputs.h"

namespace {

TModelChart* ActiveStationChart(const po& P) {
  if (P.ActiveModelChart < 0 || P.ActiveModelChart >= static_cast<int>(P.ModelCharts.size())) return nullptr;
  return P.ModelCharts[P.ActiveModelChart];
}

// Per point of the shown station: 1 when a shown series draws it, 0 when the
// series drawing it is hidden. The series are searched in drawing order and
// the first series that carries a point decides; points no series carries
// stay MissingValue (not drawn).
CurveSet PointVisibility(TModelChart& chart, const StationData& station) {
  CurveSet v;
  for (int k = 0; k < 2; ++k) {
    v[k].resize(station.Data[k].size());
    for (size_t r = 0; r < station.Data[k].size(); ++r) v[k][r].assign(station.Data[k][r].size(), MissingValue);
  }
  for (int i = 0; i < chart.SeriesCount(); ++i) {
    const ChartSeries& s = *chart.Series(i);
    const int kindList = s.FindValueList("ind1"), receiverList = s.FindValueList("ind2"),
              channelList = s.FindValueList("ind3");
    // These are the lists AddObservedPointLists adds; a series lacking one of them cannot be tied
    // to data points and is passed over.
    if (kindList < 0 || receiverList < 0 || channelList < 0) continue;
    const auto& kinds = s.ValueList(kindList);
    const auto& receivers = s.ValueList(receiverList);
    const auto& channels = s.ValueList(channelList);
    const size_t n = std::min({static_cast<size_t>(s.Count()), kinds.size(), receivers.size(), channels.size()});
    for (size_t p = 0; p < n; ++p) {
      const double k = kinds[p], r = receivers[p], c = channels[p];
      // The indices are stored as doubles. Testing for the valid range and negating it also
      // rejects NaN, before the casts to size_t.
      if (!(k >= 0 && k < 2 && r >= 0 && c >= 0)) continue;
      auto& rows = v[static_cast<size_t>(k)];
      if (r >= static_cast<double>(rows.size())) continue;
      auto& row = rows[static_cast<size_t>(r)];
      if (c >= static_cast<double>(row.size())) continue;
      double& cell = row[static_cast<size_t>(c)];
      if (cell == MissingValue) cell = s.Active() ? 1.0 : 0.0;
    }
  }
  return v;
}

}  // namespace

void CaptureWindowInputs(po& P) {
  TModelChart* chart = ActiveStationChart(P);
  const auto& stations = P.Profile.Stations;
  if (chart && chart->Station >= 0 && chart->Station < static_cast<int>(stations.size())) {
    ChartAxis& depth = chart->BottomAxis();
    // Adjusted before the two reads, so that they take the range after the adjustment.
    depth.AdjustRange();
    WindowInputs.DepthAxisMin = depth.Minimum;
    WindowInputs.DepthAxisMax = depth.Maximum;
    WindowInputs.PointVisible = PointVisibility(*chart, stations[chart->Station]);
  } else {
    WindowInputs.DepthAxisMin = 1.0;
    WindowInputs.DepthAxisMax = 1000.0;
    WindowInputs.PointVisible = {};
  }
  // A missing plot, or one with fewer than three series, counts as visible, so nothing is left out
  // on its account.
  for (int i = 0; i < 3; ++i)
    WindowInputs.MtSeriesVisible[i] = !MtPlotChart || i >= MtPlotChart->SeriesCount() || MtPlotChart->Series(i)->Active();
}

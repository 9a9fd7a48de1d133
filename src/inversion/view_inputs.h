#pragma once

#include <array>
#include <string>
#include <vector>

#include "core/station_data.h"

// What the model edits and the station inversion read of the windows: the
// depth axis of the active model chart, which curve points its series show,
// the series of the "MT plot" chart, and the "1.5D inversion options" dialog
// fields that are kept only in its controls, and the a-priori boundaries
// drawn on the model section. The windows keep this record up to date; pure
// code and tests fill it themselves.
struct WindowInputRecord {
  // Bottom (depth) axis of the active model chart (SplitLayer of the first
  // and the last layer).
  double DepthAxisMin = 1.0;
  double DepthAxisMax = 1000.0;
  // Per component, receiver and channel of the current station: non-zero when
  // a shown curve series of the active model chart draws the point. Points
  // outside the arrays are not drawn.
  CurveSet PointVisible;
  // Series 0..2 of the main window's "MT plot" chart (0 apparent resistivity,
  // 2 phase).
  std::array<bool, 3> MtSeriesVisible{true, true, true};
  // "1.5D inversion options": "CC criteria" box and "CC factor" text.
  bool CorrelationCriteria = false;
  std::string CorrelationFactorText = "10";
  // Boundary polylines drawn on the model section: points (position along
  // the line, depth with the reference of StationData.TopDepth).
  std::vector<arofcomplexM> Boundaries;
};
// Per thread: a line-run thread works on a copy of the window thread's
// record.
extern thread_local WindowInputRecord WindowInputs;

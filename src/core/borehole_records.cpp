#include "core/borehole_records.h"

#include <algorithm>
#include <cmath>

#include "core/missing_value.h"
#include "core/sort_stats.h"

arcar Boreholes;
std::string BoreholeFileName;
void (*ReleaseBoreholeChartObjects)(carotagedata& borehole, bool mapObjectToo) = nullptr;

void PrepareLoggingCurves(arcar& boreholes) {
  for (carotagedata& b : boreholes) {
    b.PlotPoints = b.LogPoints;
    b.ValueMin = 1e19;
    b.ValueMax = -1e19;
    arofdoubleM values;
    for (Complex& p : b.PlotPoints) {
      // The logarithm of a value at or below zero does not exist: it is missing.
      if (b.LogScale) p.Im = p.Im > 0 && !IsMissing(p.Im) ? std::log(p.Im) : MissingValue;
      values.push_back(p.Im);
    }
    b.MedianValue = b.PlotPoints.empty() ? 0.0 : Median(values);
    if (IsMissing(b.MedianValue)) b.MedianValue = 0.0;
    for (Complex& p : b.PlotPoints) {
      if (IsMissing(p.Im)) continue;
      if (b.Norming == 1 || b.Norming == 2) p.Im -= b.MedianValue;
      b.ValueMin = std::min(b.ValueMin, p.Im);
      b.ValueMax = std::max(b.ValueMax, p.Im);
    }
  }
}

void ClearBoreholes(arcar& boreholes) {
  for (carotagedata& b : boreholes) {
    if (ReleaseBoreholeChartObjects) ReleaseBoreholeChartObjects(b, true);
    b.PictureTool = b.Series = b.MapObject = nullptr;
  }
  boreholes.clear();
}

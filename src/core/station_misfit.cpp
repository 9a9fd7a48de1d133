#include "core/station_misfit.h"

#include <algorithm>
#include <cmath>

#include "core/globals.h"
#include "core/missing_value.h"
#include "core/number_text.h"

double MisfitTerm(double Observed, double Calculated, double Weight) {
  const double sign = Observed * Calculated < 0 ? 2.0 : 1.0;
  return std::fabs(Observed - Calculated) / (std::max(std::fabs(Observed), std::fabs(Calculated)) + 1e-19) / sign *
         std::fabs(Weight);
}

void StationMisfit(StationData& Station) {
  double sum = 0.0;
  long count = 0;
  for (int c = TimeDomain ? 1 : 0; c <= 1; ++c) {
    if (!Station.ComponentUsed[c]) continue;
    const ararofdoubleM& data = Station.Data[c];
    const ararofdoubleM& calc = Station.Calc[c];
    const ararofdoubleM& weights = Station.Weights[c];
    for (size_t k = 0; k < data.size(); ++k) {
      for (size_t j = 0; j < data[k].size(); ++j) {
        const double d = data[k][j];
        if (d == MissingValue) continue;
        // A calculated value that was never computed counts as missing (a
        // term close to |w|); a shape mismatch is treated the same way.
        const double m = (k < calc.size() && j < calc[k].size()) ? calc[k][j] : MissingValue;
        const double w = (k < weights.size() && j < weights[k].size()) ? weights[k][j] : 1.0;
        sum += MisfitTerm(d, m, w);
        ++count;
      }
    }
  }
  Station.Misfit = count > 0 ? 100.0 * sum / static_cast<double>(count) : MissingValue;
}

std::string MisfitPercentText(double Misfit) {
  return Misfit == MissingValue ? "*" : FloatToStrFixed(Misfit, 0, true);
}

std::string MisfitStatusText(double Misfit) {
  return Misfit == MissingValue ? "Misfit *" : "Misfit " + MisfitPercentText(Misfit) + "%";
}

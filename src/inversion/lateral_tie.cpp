// The lateral tie of a 1.5D pass: the current station's values are held
// towards those its neighbours hold, as data of their own in the objective.
// A sounding tells only some combinations of its layers' values; the rest
// a single-station fit leaves wherever its path happened to end, so that
// neighbouring models differ far more than the ground can. The tie lets the
// neighbours decide what the station's data leave free, at the cost of a
// misfit the data can tell from their noise only where they do see it.
#include <algorithm>
#include <cmath>

#include "core/globals.h"
#include "core/settings.h"
#include "inversion/station_inversion.h"

double LateralTieError = 0.3;

namespace {

// The top layers are tied this many times more loosely: near the surface
// the ground changes from one sounding to the next, below it the window
// shares its layers.
constexpr double kTopLayerLooseness = 2.0;

// Resistivities, time constants and thicknesses are tied on their
// logarithms, the linear kinds on their values.
bool TiedOnLog(int Kind) { return Kind == 0 || Kind == 2 || Kind == 5; }

// The neighbour's value of the entry (kind, layer) on the scale of the
// entry (a depth entry: the boundary's depth below the neighbour's top);
// MissingValue when the neighbour's model has no such value.
double NeighbourValue(const StationData& nb, const InversionParameter& e) {
  if (e.Kind < 5) {
    const arofdoubleM& v = nb.Params[e.Kind];
    return e.Layer >= 0 && static_cast<size_t>(e.Layer) < v.size() ? v[e.Layer] : MissingValue;
  }
  if (InvertThicknesses)
    return e.Layer >= 0 && static_cast<size_t>(e.Layer) < nb.Thickness.size() ? nb.Thickness[e.Layer] : MissingValue;
  return static_cast<size_t>(e.Layer) + 1 < nb.Depth.size() ? nb.Depth[e.Layer + 1] - nb.Depth[0] : MissingValue;
}

}  // namespace

double StationInversion::OwnResidualLevel() const {
  double sum = 0;
  int n = 0;
  for (size_t k = 0; k < Data.size(); ++k) {
    if (Data[k].Station != Current || !(Data[k].Weight > 0)) continue;
    const double r = DataResidual(static_cast<int>(k)) * Data[k].Weight;
    sum += r * r;
    ++n;
  }
  return n > 0 ? std::sqrt(sum / n) : 0.0;
}

double StationInversion::ChiSquareRise(double OwnChi) const {
  int points = 0;
  const double chi = ChiSquareAtErrors(&points);
  return points * (chi - OwnChi) / std::max(OwnChi, 1.0);
}

void StationInversion::YieldLateralTies(double Rise) {
  if (!(Rise > 1.0)) return;
  // Near the station's own fit its model moves, in the directions its data
  // see, in proportion to the weight of the ties, and its chi-square rises
  // with the square of that move.
  const double factor = 1.0 / std::sqrt(Rise);
  for (auto& dt : Data)
    if (dt.Kind == LateralTieKind) {
      dt.BaseWeight *= factor;
      dt.Weight *= factor;
    }
}

void StationInversion::AddLateralTies(double NoiseResidual) {
  if (!(NoiseResidual > 0) || !(LateralTieError > 0)) return;
  const StationData& own = Cur();
  for (size_t p = 0; p < Params.size(); ++p) {
    const InversionParameter& e = Params[p];
    if (e.Station != Current || e.Kind > 5) continue;
    const int w = std::max(1, Inversion15DWindowSize);
    const int last = static_cast<int>(P.Profile.Stations.size()) - 1;
    for (int s = std::max(0, Current - w); s <= std::min(last, Current + w); ++s) {
      if (s == Current) continue;
      const StationData& nb = P.Profile.Stations[s];
      // Models of another layer count have no layer-by-layer counterpart.
      if (nb.Params[0].size() != own.Params[0].size()) continue;
      const double v = NeighbourValue(nb, e);
      if (v == MissingValue || (TiedOnLog(e.Kind) && !(v > 0))) continue;
      InversionDatum dt;
      dt.Kind = LateralTieKind;
      dt.Station = -1;
      dt.Receiver = static_cast<int>(p);
      dt.Channel = s;
      dt.RawObserved = v;
      // Scale 0: on the logarithm, as a datum of scale 0 is; 1: the value.
      dt.Scale = TiedOnLog(e.Kind) ? 0.0 : 1.0;
      dt.Observed = CalculatedOf(dt, std::clamp(v, e.Min, e.Max));
      const double D = std::pow(std::abs(s - Current) + 1.0, Inversion15DWeightPower);
      // The top layers (Inversion15DLayers) vary from station to station
      // more freely than the lower ones the window shares.
      // A linear kind's tie is measured against a quarter of its range, as
      // a logarithmic kind's is against the ratio of its values.
      const double unit = TiedOnLog(e.Kind) ? 1.0 : std::max(e.Max - e.Min, 1e-12) / 4.0;
      const double error = unit * LateralTieError * (e.Layer < Inversion15DLayers ? kTopLayerLooseness : 1.0);
      dt.BaseWeight = NoiseResidual / error / D;
      dt.Weight = dt.BaseWeight;
      Data.push_back(dt);
    }
  }
  UpdateLateralTies();
}

void StationInversion::UpdateLateralTies() {
  for (auto& dt : Data) {
    if (dt.Kind != LateralTieKind) continue;
    const InversionParameter& e = Params[dt.Receiver];
    dt.RawCalculated = e.Value;
    dt.Calculated = CalculatedOf(dt, e.Value);
  }
}

void StationInversion::LateralTieJacobian() {
  for (size_t d = 0; d < Data.size(); ++d) {
    const InversionDatum& dt = Data[d];
    if (dt.Kind != LateralTieKind) continue;
    const size_t p = static_cast<size_t>(dt.Receiver);
    const InversionParameter& e = Params[p];
    const double chain = e.Kind == 4 ? 1.0 : BoundedMapDerivative(e.Map, e.Value);
    const double slope = TiedOnLog(e.Kind) ? 1.0 / std::max(e.Value, 1e-300) : 1.0;
    J[p][d] = slope * chain;
  }
}

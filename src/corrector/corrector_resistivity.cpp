#include "corrector/corrector_resistivity.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "forward/late_time_resistivity.h"

namespace corrector {
namespace {

constexpr double kMu0 = 1.2566370614359173e-6;

bool IsPulse(double P) { return P != MissingValue && P != 0.0; }

}  // namespace

double ApparentResistivity(bool DbDt, double v, double t, double K, double P) {
  if (v == MissingValue || std::fabs(v) < 1e-21) return MissingValue;
  // The magnitude: the finite-pulse bracket is not even in V, and a negative
  // value (a decay that changed sign) must give the resistivity of its size.
  return LateTimeMagnetic(DbDt, std::fabs(v) * 1e-6, t, K, P);
}

double FinitePulseResistivity(bool DbDt, double V, double t, double K, double P) {
  return LateTimeMagnetic(DbDt, V, t, K, IsPulse(P) ? P : MissingValue);
}

double SignalFromResistivity(bool DbDt, double rho, double t, double K, double P) {
  if (rho == MissingValue || !(rho > 0) || !(t > 0)) return MissingValue;
  // Start from the step response, which is exact without a pulse.
  double V = DbDt ? kMu0 * K / (std::pow(rho * t / 4e-7, 1.5) * 20 * t)
                  : (kMu0 * K / 30) / std::pow(rho / (kMu0 / (t * std::numbers::pi)), 1.5);
  if (!std::isfinite(V) || V <= 0) return MissingValue;
  if (!IsPulse(P)) return V * 1e6;
  for (int step = 0; step < 11; ++step) {
    const double hi = FinitePulseResistivity(DbDt, 1.01 * V, t, K, P);
    const double lo = FinitePulseResistivity(DbDt, 0.99 * V, t, K, P);
    const double rv = ApparentResistivity(DbDt, V * 1e6, t, K, P);
    if (hi == MissingValue || lo == MissingValue || rv == MissingValue) break;
    const double d = (hi - lo) / (0.02 * V);
    if (d == 0 || !std::isfinite(d)) break;
    const double next = V + (rho - rv) / d;
    // A step that leaves the positive values is halved instead: the formula has
    // no negative branch to go to.
    V = next > 0 ? next : V / 2;
  }
  return V * 1e6;
}

void NormalizeToMaxPulse(CorrectorState& s) {
  const bool dbdt = s.BFieldData == 0;
  for (stat& st : s.CorrStations) {
    double pmax = 0;
    for (const avsentry& e : st.Gates) pmax = std::max(pmax, e.Pulse);
    for (avsentry& e : st.Gates) {
      if (!(e.Pulse < pmax)) continue;
      for (int c = 0; c < 3; ++c) {
        double& v = e.Values[2 * c];
        double& rho = e.Values[2 * c + 1];
        if (v == MissingValue || rho == MissingValue) continue;
        const double mag = SignalFromResistivity(dbdt, rho, e.Time, st.Moment, pmax);
        if (mag == MissingValue) continue;
        v = v < 0 ? -mag : mag;
        rho = ApparentResistivity(dbdt, v, e.Time, st.Moment, pmax);
      }
    }
    st.Pulse = pmax;
  }
}

}  // namespace corrector

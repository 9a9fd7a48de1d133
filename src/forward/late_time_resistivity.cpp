/*
 * Turns one receiver's transient signal into an apparent resistivity for each time, from closed
 * late-time formulas. The entry function picks the magnetic or electric branch from the receiver
 * and source types, looks up the pulse length of each present value, scales the value to volts and
 * passes both on. The formulas share no state, and anything they cannot evaluate stays
 * MissingValue.
 */
#include "forward/late_time_resistivity.h"

#include <cmath>
#include <numbers>

#include "core/globals.h"

namespace {

constexpr double kMu0 = 1.2566370614359173e-6;
constexpr double kPi = std::numbers::pi;

// Catches, for example, t = 0 and the NaN that a negative moment gives under the 2/3 power in the
// magnetic step forms.
double Finite(double x) { return std::isfinite(x) ? x : MissingValue; }

// A zero length must count as a step: with P = 0, T equals t, the two terms of the pulse brackets
// cancel for positive M and V, and the resistivity would come out as 0.
bool IsPulse(double P) { return P != MissingValue && P != 0.0; }

// Pulse length of the sweep of the c-th observed channel, MissingValue for a step.
double ChannelPulse(const ABCDMNOPrecords& rx, size_t c) {
  if (rx.Sweeps.empty()) return MissingValue;  // no sweep: the step formulas
  int sweep = 0;
  // A single sweep serves every channel; with several, ChannelSweep takes precedence over the
  // gates.
  if (rx.Sweeps.size() > 1) {
    if (!rx.ChannelSweep.empty())
      sweep = c < rx.ChannelSweep.size() ? rx.ChannelSweep[c] : 0;
    else
      sweep = c < rx.Gates.size() ? rx.Gates[c].Sweep : 0;
  }
  if (sweep < 0 || sweep >= static_cast<int>(rx.Sweeps.size())) return MissingValue;
  const timerecord& s = rx.Sweeps[sweep];
  return s.PulseType == PulseFinite ? s.Pulse : MissingValue;
}

}  // namespace

double LateTimeMagnetic(bool DfDt, double V, double t, double M, double P) {
  if (V == MissingValue || std::fabs(V) < 1e-21) return MissingValue;
  if (!IsPulse(P)) {
    if (DfDt) return Finite((4e-7 / t) * std::pow(kMu0 * M / (20 * t * std::fabs(V)), 2.0 / 3.0));
    return Finite(kMu0 * std::pow(kMu0 * M / (30 * std::fabs(V)), 2.0 / 3.0) / (kPi * t));
  }
  const double T = t + P;
  const double T2 = T * T, T3 = T2 * T, T5 = T3 * T2, T6 = T3 * T3, T10 = T5 * T5;
  const double t3 = t * t * t, t7 = t3 * t3 * t;
  const double m2v2 = kMu0 * kMu0 * M * M * V * V;
  if (DfDt) {
    // For t = P = 1 and positive M and V, T = 2 and the bracket is (32 - 5.66) mu0 M V.
    const double X = t * T10 * V * (kMu0 * M * V * t * T5 - std::sqrt(m2v2 * t7 * T5));
    return Finite(0.1357209 * kMu0 * std::pow(X, 2.0 / 3.0) / (kPi * V * V * t3 * T10));
  }
  const double tT = t * T;
  const double X = V * T6 * (kMu0 * M * V * T3 - std::sqrt(m2v2 * tT * tT * tT));
  return Finite(0.1035744 * kMu0 * std::pow(X, 2.0 / 3.0) / (kPi * V * V * t * T6));
}

double LateTimeElectric(double V, double t, double M, double P) {
  if (V == MissingValue || std::fabs(V) < 1e-19) return MissingValue;
  if (!IsPulse(P)) {
    const double a = kMu0 / (kPi * t), b = M / (12 * std::fabs(V));
    return Finite(a * a * a * b * b);
  }
  const double T = t + P, tT = t * T;
  const double mu3 = kMu0 * kMu0 * kMu0, pi4 = kPi * kPi * kPi * kPi;
  const double num = kPi * (t * t + t * P + P * P) * (t + P / 2) - T * std::sqrt(kPi * kPi * t * t * t * T);
  return Finite(mu3 * M * M * num / (72 * pi4 * V * V * tT * tT * tT));
}

void LateTimeApparentResistivity(const multireceiver& Setup, int r, const arofdoubleM& Times,
                                 arofdoubleM& Result, double Factor, const arofdoubleM& Values) {
  // Filled before the early returns, so Result must not be the same array as Times or Values.
  Result.assign(Times.size(), MissingValue);
  if ((Setup.Mode != 0 && Setup.Mode != 1) || !TimeDomain) return;
  if (r < 0 || r >= static_cast<int>(Setup.Receivers.size())) return;
  const ABCDMNOPrecords& rx = Setup.Receivers[r];
  const bool magnetic = rx.RxType == RxLoopHz || rx.RxType == RxHz || rx.RxType == RxHxy;
  const bool electric =
      (rx.RxType == RxExy || rx.RxType == RxLineExy) && (Setup.TxType == TxHED || Setup.TxType == TxLine);
  if (!magnetic && !electric) return;
  const double M = rx.RxSize * rx.TxSize;
  size_t c = 0;
  const size_t n = std::min(Times.size(), Values.size());
  for (size_t i = 0; i < n; ++i) {
    if (Values[i] == MissingValue) continue;
    // c advances only on present values: for missing, 5, 7 the channels used are 0 and 1, not 1
    // and 2.
    const double P = ChannelPulse(rx, c++);
    const double V = Values[i] * 1e-6 / Factor;
    Result[i] = magnetic ? LateTimeMagnetic(rx.DfDt, V, Times[i], M, P) : LateTimeElectric(V, Times[i], M, P);
  }
}

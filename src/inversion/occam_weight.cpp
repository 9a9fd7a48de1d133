#include "inversion/occam_weight.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "core/globals.h"
#include "core/run_settings.h"
#include "core/settings.h"
#include "inversion/correlation_analysis.h"
#include "inversion/noise_level.h"
#include "inversion/station_inversion.h"

OccamWeightChoice ChooseOccamWeight(double Start, double Lowest, double Highest,
                                    const std::function<double(double)>& ChiOf) {
  auto chi = [&](double w) {
    const double c = ChiOf(w);
    return std::isfinite(c) ? c : std::numeric_limits<double>::infinity();
  };
  Lowest = std::min(Lowest, Start);
  Highest = std::max(Highest, Start);
  // Half a decade apart: the misfit of a regularised fit changes over
  // decades of its weight, and a step of a factor 3 keeps the bracket the
  // bisection starts from narrow.
  const double step = std::sqrt(10.0);
  // The largest weight whose chi-square is at most Target, between Good (at
  // or below it) and Bad (above it).
  auto bisect = [&](double good, double goodChi, double bad, double target) {
    for (int it = 0; it < 6; ++it) {
      const double mid = std::sqrt(good * bad);
      const double c = chi(mid);
      if (c <= target) {
        good = mid;
        goodChi = c;
      } else {
        bad = mid;
      }
    }
    return OccamWeightChoice{good, goodChi, goodChi <= 1.0};
  };
  OccamWeightChoice out{Start, chi(Start), false};
  if (out.Chi <= 1.0) {
    // At the noise already: the weight rises while the data still allow it.
    double w = Start, c = out.Chi;
    while (w * step <= Highest * (1 + 1e-12)) {
      const double up = w * step, cu = chi(up);
      if (!(cu <= 1.0)) return bisect(w, c, up, 1.0);
      w = up;
      c = cu;
    }
    return OccamWeightChoice{w, c, true};
  }
  std::vector<double> weights{Start}, chis{out.Chi};
  for (double w = Start / step; w >= Lowest * (1 - 1e-12); w /= step) {
    weights.push_back(w);
    chis.push_back(chi(w));
    if (chis.back() <= 1.0) break;
  }
  const double least = *std::min_element(chis.begin(), chis.end());
  if (!std::isfinite(least)) return out;
  // The slack applies only where the noise is out of reach: a weight that
  // fits to the noise is never traded for one above it.
  const double target = least <= 1.0 ? 1.0 : kOccamBestFitSlack * least;
  size_t k = 0;
  while (!(chis[k] <= target)) ++k;
  if (k == 0) return OccamWeightChoice{weights[0], chis[0], chis[0] <= 1.0};
  return bisect(weights[k], chis[k], weights[k - 1], target);
}

namespace {

bool RegularisedStyle() { return InversionStyle == 1 || InversionStyle == 2; }

// The raw value a datum's calculated value takes when its transformed value
// moves by Moved (the inverse of the data transform at the datum's scale).
double MovedRawValue(const InversionDatum& dt, double Moved) {
  const double v = dt.RawCalculated;
  if (dt.Scale < 0) {
    const double slope = DataTransformDerivative(dt.Scale, v);
    return std::fabs(slope) > 0 ? v + Moved / slope : v;
  }
  const double y = DataTransform(dt.Scale, v) + Moved;
  const double sign = v < 0 ? -1.0 : 1.0;
  if (dt.Scale == 0) return sign * std::exp(y);
  const double magnitude = dt.Scale * (std::pow(10.0, std::fabs(y)) - 1.0);
  // Where the transform takes the absolute value, the sign stays that of
  // today's value; otherwise it is the transformed value's.
  const bool absolute = DataTransform(dt.Scale, -std::fabs(v)) == DataTransform(dt.Scale, std::fabs(v));
  return (absolute ? sign : (y < 0 ? -1.0 : 1.0)) * magnitude;
}

}  // namespace

int StationInversion::ReferenceKindInUse() const {
  // A reference that follows the model (the previous iteration's) makes the
  // smoothing term measure the roughness of each step, never of the model:
  // any roughness builds up over the iterations unchecked. The regularised
  // styles then take the median model, whose pull is that of the small
  // diagonal of the smoothing operator only, so that the term measures the
  // model's own roughness.
  if (ReferenceModelKind == 2 && RegularisedStyle()) return 0;
  return ReferenceModelKind;
}

double StationInversion::ChiSquareInUse(const arofdoubleM* RawChange) const {
  return ChiSquareAtErrors(nullptr, RawChange, DataErrorFloor);
}

double StationInversion::PredictedChiSquareAt(double Weight, bool WithinRadius) const {
  const size_t M = Params.size(), N = Data.size();
  if (J.size() != M || H.size() != M || g.size() != M || W.size() != M) return ChiSquareInUse();
  // The smoothing term's weight in the normal equations: ObjectiveValue adds
  // Weight R / M / 2 to a data term divided by N - 1.
  const double beta = Weight * (N > 1 ? N - 1.0 : 1.0) / (2.0 * static_cast<double>(M));
  ararofdoubleM A = H;
  arofdoubleM s = g;
  for (size_t j = 0; j < M; ++j) {
    for (size_t k = 0; k < M && k < W[j].size() && j < W[k].size(); ++k) A[j][k] += beta * 0.5 * (W[j][k] + W[k][j]);
    if (j < SmoothGrad.size()) s[j] -= beta * SmoothGrad[j];
  }
  // A value at its limit that the step would take further out stays there,
  // as the steps of the run hold it.
  arofdoubleM step;
  std::vector<bool> held(M, false);
  // The step with the damping Mu on the trust region's scale (0: none).
  auto solve = [&](double Mu) {
    ararofdoubleM a = A;
    arofdoubleM b = s;
    for (size_t j = 0; j < M; ++j) {
      if (Mu > 0 && j < TrustScale.size()) a[j][j] += Mu * TrustScale[j] * TrustScale[j];
      if (held[j]) {
        for (size_t k = 0; k < M; ++k) a[j][k] = a[k][j] = 0.0;
        a[j][j] = 1.0;
        b[j] = 0.0;
      }
    }
    SolvePseudoInverse(a, b, step, 1e-10);
  };
  auto scaledLength = [&]() {
    double sum = 0;
    for (size_t j = 0; j < M; ++j) sum += (TrustScale[j] * step[j]) * (TrustScale[j] * step[j]);
    return std::sqrt(sum);
  };
  // The step a run can take: within the trust region's radius where it has
  // one. The full Gauss-Newton step of a small weight promises a close fit
  // that a step of the radius does not reach; judged by the full step, the
  // weight would fall to nothing in the first iterations, far from the fit,
  // and the model take up roughness no later iteration removes.
  const bool withinRadius = WithinRadius && TrustRadius > 0 && TrustScale.size() == M;
  for (size_t pass = 0; pass < 4; ++pass) {
    solve(0.0);
    if (withinRadius && scaledLength() > TrustRadius) {
      double lo = 0, hi = 1;
      for (solve(hi); scaledLength() > TrustRadius && hi < 1e30; solve(hi)) hi *= 100;
      for (int it = 0; it < 40 && hi > 1.0001 * lo; ++it) {
        const double mid = lo > 0 ? std::sqrt(lo * hi) : hi / 100;
        solve(mid);
        (scaledLength() > TrustRadius ? lo : hi) = mid;
      }
      solve(hi);
    }
    bool more = false;
    for (size_t j = 0; j < M; ++j)
      if (!held[j] && OutwardAtLimit(Params[j], step[j]) != 0) held[j] = more = true;
    if (!more) break;
  }
  arofdoubleM change(N, 0.0);
  for (size_t k = 0; k < N; ++k) {
    double moved = 0;
    for (size_t j = 0; j < M; ++j)
      if (Params[j].Kind != 6 && k < J[j].size()) moved += J[j][k] * step[j];
    change[k] = MovedRawValue(Data[k], moved) - Data[k].RawCalculated;
  }
  return ChiSquareInUse(&change);
}

void StationInversion::ChooseSmoothingWeight() {
  SmoothingWeightMoved = false;
  if (!RegularisedStyle() || Params.empty()) return;
  // The user's smoothing factor is the first weight; the search spans eight
  // decades below it (where it yields to the data) and six above (where the
  // data allow a smoother model than it gives).
  const double factor = SmoothingFactor;
  if (!(factor > 0) || !(Alpha0 > 0)) return;
  // Without a known noise level (no errors given and a decay too smooth to
  // show its scatter) there is no misfit to aim at: the weight set for the
  // run stays.
  if (!std::isfinite(ChiSquareInUse())) return;
  // The chi-square of each weight is that of its step on this iteration's
  // linearisation. Far from the fit the linearisation promises more than a
  // step makes, so the weight chosen errs on the smooth side; as the run
  // settles, the promise and the step agree and the weight with them.
  OccamWeightChoice c =
      ChooseOccamWeight(Alpha0, factor * 1e-8, factor * 1e6, [&](double w) { return PredictedChiSquareAt(w); });
  // Where the trust region's radius has shrunk, every weight's step within it
  // promises about the same fit and the weight would stay where it holds
  // the model, far above the noise (a graphite sounding at a chi-square of
  // 32 for 40 iterations): the full steps of this linearisation then tell
  // how far the weight must yield.
  if (!c.Reached && !(c.Weight < Alpha0) && !(ChiSquareInUse() <= 1.0)) {
    const OccamWeightChoice full = ChooseOccamWeight(Alpha0, factor * 1e-8, factor * 1e6,
                                                     [&](double w) { return PredictedChiSquareAt(w, false); });
    if (full.Weight < Alpha0) c = full;
  }
  // The weight falls by no more than a factor 4 an iteration: a
  // linearisation far from the fit promises more than the steps make, and
  // the fit is given the iterations to catch up with the weight before it
  // falls further. (A factor 2 left a graphite sounding at a chi-square of
  // 3.9 after 180 iterations where 4 reached 1.04.)
  c.Weight = std::max(c.Weight, Alpha0 / 4.0);
  // The weight rises only once the fit has caught up with what the chosen
  // weight promises: far from the fit, a linearisation that promises the
  // noise at a larger weight made the weight rise and fall by a decade from
  // one iteration to the next while the fit stalled.
  if (c.Weight > Alpha0 && !(ChiSquareInUse() <= kOccamBestFitSlack * std::max(c.Chi, 1.0))) c.Weight = Alpha0;
  SmoothingWeightMoved = std::fabs(c.Weight - Alpha0) > 0.01 * Alpha0;
  Alpha0 = c.Weight;
  NoiseUnreached = !c.Reached;
}

double StationInversion::ClosingObjectiveOf(const Snapshot& S) {
  const double data = DataObjectiveOf(S);
  if (!RegularisedStyle() || Alpha0 == 0 || Criteria || Params.empty()) return data;
  // The smoothing term of the kept model at today's weight: a smoother model
  // that fits to the noise is not given up for a rougher one that fits
  // closer than the noise.
  const Snapshot now = Keep();
  const arofdoubleM keptM0 = m0, keptX = x;
  const ararofdoubleM keptW = W;
  Restore(S);
  x = GetFreeVector();
  MatchBoundaries();
  UpdateReferenceModel();
  W = BuildSmoothingOperator();
  const double roughness = ObjectiveValue() - DataObjective();
  Restore(now);
  m0 = keptM0;
  x = keptX;
  W = keptW;
  MatchBoundaries();
  return data + (std::isfinite(roughness) ? roughness : 0.0);
}

void StationInversion::NoteNoiseReach() {
  NoiseNote.clear();
  if (!RegularisedStyle() || !NoiseUnreached || Stopped) return;
  const double chi = ChiSquareInUse();
  if (!std::isfinite(chi) || chi <= 1.0) return;
  char text[200];
  std::snprintf(text, sizeof text,
                "The layers cannot fit the data to their noise: chi-square %.3g at the data's errors (none below "
                "%.3g %%); the model is the closest fit they allow",
                chi, DataErrorFloor);
  NoiseNote = text;
}

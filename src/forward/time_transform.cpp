// Transmitter waveform and the frequency-to-time transform weights of each
// channel of a receiver.

#include <cmath>

#include "core/globals.h"
#include "core/interpolation.h"
#include "core/station_ops.h"
#include "core/transform_weights.h"
#include "forward/forward_engine.h"
#include "forward/gauss_legendre.h"

namespace {

// Turns each sweep's transmitter waveform into a list of current steps, then sums
// frequency-to-time weights over those steps for each channel of a receiver. A step holds its time
// and the drop in current, so a switch-off counts as positive. PrepareReceiverTimeTransform does
// nothing outside the time domain; otherwise it rebuilds the waveforms first, because the weights
// read Current and UserShape. Results go into transformCache_, whose indexes also serve
// transformWindows_ and transformShapes_, and a channel keeps its entry's index in TransformIndex.
// The ramp handling there relies on BuildWaveform listing the latest steps first.
void BuildWaveform(timerecord& S) {
  if (S.PulseType != PulseUserDefined) {
    if (!(S.Pulse >= 0.0) || S.Pulse > 10000.0) {  // negative or not a number
      S.Pulse = 0.0;
      S.PulseType = PulseStep;
    }
    if (!(S.Pause >= 0.0)) S.Pause = S.Pulse;
  }
  if (S.PulseType == PulseStep) {
    S.UserShape = {{0.0, 1.0}};
    S.Current = {{0.0, 1.0}};
    return;
  }
  const double P = S.Pulse;
  if (S.PulseType == PulseFinite) {
    if (S.RampFront == 0.0 && S.RampBack == 0.0) {
      S.UserShape = {{-P, 0.0}, {-P, 1.0}, {0.0, 1.0}, {0.0, 0.0}};
    } else {
      // The ramp ends at t0: a positive RampFront runs from 0 to RampFront, a negative one from
      // RampFront to 0. With RampFront 8, points 3 to 10 become (0, 1), (1, 7/8) and so on to (7,
      // 1/8), and point 11 closes at (8, 0).
      const double t0 = std::max(S.RampFront, 0.0);
      const double F = std::abs(S.RampFront);
      arofcomplexM shape(12);
      shape[0] = {t0 - P, 0.0};
      shape[1] = {t0 - P + S.RampBack / 2, 0.5};
      shape[2] = {t0 - P + S.RampBack, 1.0};
      for (int m = 1; m <= 8; ++m) shape[11 - m] = {t0 - m * F / 8, m / 8.0};
      shape[11] = {t0, 0.0};
      S.UserShape = shape;
    }
  }
  const auto& shape = S.UserShape;
  S.Current.clear();
  // An empty shape must stop here, since size() - 1 would wrap round to a huge index.
  if (shape.empty()) return;
  double offset = 0.0, sign = 1.0;
  const int pulses = std::max(1, S.Pulses);
  for (int p = 0; p < pulses; ++p) {
    // Going backwards puts the latest step first, so the 12-point shape yields its eight
    // switch-off steps as entries 0 to 7. A rectangle with P = 10 gives +1 at 0, 0 at -5 and -1 at
    // -10.
    for (size_t j = shape.size() - 1; j >= 1; --j)
      S.Current.push_back(
          {(shape[j].Re + shape[j - 1].Re) / 2 + offset, sign * (shape[j - 1].Im - shape[j].Im)});
    S.Current.push_back({shape[0].Re + offset, 0.0});
    // Earlier pulses lie further back: Pulse 10 and Pause 10 put the second one 20 earlier, with
    // opposite sign unless Unipolar.
    offset -= S.Pulse + S.Pause;
    if (!S.Unipolar) sign = -sign;
  }
}

}  // namespace

const arofdoubleM& ForwardEngine::TransformFrequencies() {
  if (transformFrequencies_.empty()) {
    arofdoubleM w;
    // Called for its frequency grid alone; the weights for time 1 are dropped.
    FourierTransformWeights(TransformFrequencyCount, TransformFrequencyCount, transformFrequencies_, 1e-9L,
                            1e9L, 1.0, true, w);
  }
  return transformFrequencies_;
}

void ForwardEngine::PrepareReceiverTimeTransform(multireceiver& Setup, int r) {
  if (!TimeDomain) return;
  auto& R = Setup.Receivers[r];
  R.PreparedTimes = R.Times;
  for (auto& S : R.Sweeps) BuildWaveform(S);
  if (R.Gates.empty()) {
    for (double t : R.Times) R.Gates.push_back({t, 1.0, 0.0, 0});
  }
  const int channels = static_cast<int>(R.Times.size());
  R.ChannelSweep.assign(channels, 0);
  R.TransformIndex.assign(channels, -1);
  std::vector<int> gateOf(channels, -1);
  for (int k = 0; k < channels; ++k) {
    const double key =
        R.ChannelKeys.size() == R.Times.size() && !R.ChannelKeys.empty() ? R.ChannelKeys[k] : -1.0;
    int g = -1;
    const int sweep = FindChannelSweep(Setup, r, g, key, R.Times[k]);
    // Sweep numbers start at 1, so a result of 0 becomes -1, which the next loop treats as a plain
    // step.
    R.ChannelSweep[k] = sweep - 1;
    gateOf[k] = g;
  }
  const arofdoubleM& freqs = TransformFrequencies();
  const timerecord stepOnly{};
  arofcomplexM steps;
  arofdoubleM w;
  for (int k = 0; k < channels; ++k) {
    const int si = R.ChannelSweep[k];
    timerecord stepSweep = stepOnly;
    if (si < 0 || si >= static_cast<int>(R.Sweeps.size())) {
      // No sweep for this channel: a plain step switch-off.
      stepSweep.UserShape = {{0.0, 1.0}};
      stepSweep.Current = {{0.0, 1.0}};
    }
    const timerecord& S = (si >= 0 && si < static_cast<int>(R.Sweeps.size())) ? R.Sweeps[si] : stepSweep;
    const int g = gateOf[k];
    const double window = (g >= 0 && g < static_cast<int>(R.Gates.size())) ? R.Gates[g].Window : 0.0;
    const double tk = R.Times[k];
    double taus[5], tauWeights[5];
    int evalCount = 1;
    if (window != 0.0) {
      evalCount = 5;
      const double lo = tk - window / 2, hi = tk + window / 2;
      for (int c = 0; c < 5; ++c) {
        // Nodes are fractions of the gate: for tk = 10 and window 4 the gate is 8 to 12, and node
        // 0.5 lands on 10.
        taus[c] = lo + (hi - lo) * GaussLegendreNode(5, c);
        tauWeights[c] = GaussLegendreWeight(5, c);
      }
    } else {
      taus[0] = tk;
      tauWeights[0] = 1.0;
    }
    const bool ramp = S.PulseType == PulseFinite && S.RampFront != 0.0;
    int entry = -1;
    for (int c = 0; c < evalCount; ++c) {
      const double tau = taus[c];
      // Copied afresh for each node, because the ramp steps below depend on tau.
      steps = S.Current;
      if (ramp && steps.size() >= 8) {
        const double rf = S.RampFront;
        for (int q = 0; q < 8; ++q) {
          if (rf <= tau) {
            const double node = rf >= 0 ? GaussLegendreNodes8[q] : GaussLegendreNodes8[7 - q];
            steps[q] = {rf * (1.0 - node), GaussLegendreWeights8[q]};
          } else {
            // The ramp is still running at tau, so only the part from 0 to tau counts: with rf = 4
            // and tau = 1 the nodes lie between 0 and 1 and the weights shrink to a quarter.
            steps[q] = {tau * (1.0 - GaussLegendreNodes8[q]), std::abs(tau / rf) * GaussLegendreWeights8[q]};
          }
        }
      }
      if (c == 0) {
        // An entry is shared only when everything its weights depend on is
        // equal: the steps, the measured quantity, the time, the gate width
        // and the waveform shape (the current still flowing at the gate).
        for (size_t e = 0; e < transformCache_.size(); ++e) {
          const auto& T = transformCache_[e];
          if (T.DfDt == R.DfDt && T.Time == tk && T.Steps == steps && transformWindows_[e] == window &&
              transformShapes_[e] == S.UserShape) {
            entry = static_cast<int>(e);
            break;
          }
        }
        if (entry >= 0) {
          // A hit already holds finished weights, so the loop ends before anything is added to
          // them twice.
          R.TransformIndex[k] = entry;
          break;
        }
        timepulserecord T;
        T.Steps = steps;
        T.DfDt = R.DfDt;
        T.Time = tk;
        T.Weights.assign(TransformFrequencyCount, 0.0);
        transformCache_.push_back(std::move(T));
        transformWindows_.push_back(window);
        transformShapes_.push_back(S.UserShape);
        entry = static_cast<int>(transformCache_.size()) - 1;
        R.TransformIndex[k] = entry;
      }
      // Fetched by index on each pass, after the push_back that may move the entries.
      auto& T = transformCache_[entry];
      for (size_t q = 0; q < steps.size(); ++q) {
        double extra = 0.0;
        // Current still flowing at tau adds its own share to the field, once per node, hence the
        // test for q == 0.
        if (!T.DfDt && q == 0 && !S.UserShape.empty() && tau < S.UserShape.back().Re)
          extra = InterpolatePoints(S.UserShape, tau);
        const double a = steps[q].Im;
        const double d = tau - steps[q].Re;
        arofdoubleM f;
        // A step later than tau has no effect yet: a step at 5 seen from tau = 3 gives d = -2 and
        // is skipped.
        if (a != 0.0 && d > 0.0) {
          FourierTransformWeights(TransformFrequencyCount, TransformFrequencyCount, f, 1e-9L, 1e9L, d, T.DfDt,
                                  w);
          for (int i = 0; i < TransformFrequencyCount; ++i) T.Weights[i] += a * tauWeights[c] * w[i];
        }
        if (extra != 0.0) {
          FourierTransformWeights(TransformFrequencyCount, TransformFrequencyCount, f, 1e-9L, 1e9L, 1e-8,
                                  T.DfDt, w);
          for (int i = 0; i < TransformFrequencyCount; ++i) T.Weights[i] += extra * tauWeights[c] * w[i];
        }
      }
      // The division waits for the last node; done on each pass, it would divide the earlier
      // nodes' sums repeatedly.
      if (c == evalCount - 1 && !T.DfDt)
        for (int i = 0; i < TransformFrequencyCount; ++i) T.Weights[i] /= freqs[i];
    }
  }
}

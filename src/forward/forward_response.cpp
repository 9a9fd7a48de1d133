// Forward response entry points, the frequency loop and the engine's caches.

#include <atomic>
#include <cmath>
#include <numbers>
#include <thread>
#include <utility>

#include "core/globals.h"
#include "core/settings.h"
#include "core/transform_weights.h"
#include "forward/forward_engine.h"
#include "forward/station_response.h"

namespace {
// Runs the layered-earth model for a set-up of receivers and shapes the raw channel values into
// responses or layer derivatives. The free functions pass each call to the calling thread's
// current engine. An engine entry point first gives the receivers their unmasked channels and, in
// the frequency domain, rebuilds the frequency list; FrequencyLoop then leaves results in each
// receiver's Work, and these are spread back over the full channel list. The engine's members
// carry state between these steps, so their order matters. The cache functions drop tables
// together with the state that depends on them.
std::atomic<std::uint64_t> nextIdentity{1};
// Raised only by the free clear and reset functions. Clearing an engine through its own methods
// leaves it unchanged.
std::atomic<std::uint64_t> cacheGeneration{0};
// Not owned here: an installed engine must outlive its installation. Null selects the shared
// engine.
thread_local ForwardEngine* threadEngine = nullptr;
// Count calls made through the free functions; calls made directly on an engine are not included.
std::atomic<std::uint64_t> responseCount{0}, sensitivityCount{0};
}  // namespace

std::uint64_t ForwardResponseCount() { return responseCount.load(); }
std::uint64_t SensitivityResponseCount() { return sensitivityCount.load(); }

// Starts with a pool of one thread, so ThreadCount can be asked before any count has been set.
ForwardEngine::ForwardEngine() : pool_(std::make_unique<WorkerPool>(1)) { RenewIdentity(); }

// The counter is shared by all engines, so no two of them get the same number; the first one
// handed out is 1.
void ForwardEngine::RenewIdentity() { identity_ = nextIdentity.fetch_add(1); }
ForwardEngine::~ForwardEngine() = default;

void ForwardEngine::SetWorkerThreadCount(int count) {
  count = std::max(1, count);
  if (count != pool_->ThreadCount()) {
    // The old pool is destroyed before the new one is built, so the two never exist side by side.
    // No kernel run may be in progress here.
    pool_.reset();
    pool_ = std::make_unique<WorkerPool>(count);
  }
}

int ForwardEngine::WorkerThreadCount() const { return pool_->ThreadCount(); }

// Makes the next ComputeNodeKernels share no layers: set -1 and the empty media list match no
// computation, and levelsKept_ false holds keptLayers_ at 0. The level arrays keep their memory.
void ForwardEngine::ForgetLevels() {
  levelSet_ = -1;
  levelMedia_.clear();
  levelsKept_ = false;
}

// Drops the transform tables as well as the Hankel sets. The levels must go with the sets, because
// they are matched by set number and a set built later could take the same number with other
// nodes.
void ForwardEngine::ClearForwardModelCache() {
  RenewIdentity();
  ForgetLevels();
  transformCache_.clear();
  transformWindows_.clear();
  transformShapes_.clear();
  receiverFilters_.clear();
  receiverFilterSet_.clear();
  hankelSets_.clear();
  activeSet_ = -1;
}

// Unlike ClearForwardModelCache, keeps the transform tables but also clears the Hankel basis
// cache.
void ForwardEngine::ResetModellingCache() {
  RenewIdentity();
  ForgetLevels();
  hankelSets_.clear();
  activeSet_ = -1;
  receiverFilters_.clear();
  receiverFilterSet_.clear();
  ClearHankelBasisCache();
}

// Returns the first channel within an absolute 1e-8 of T, or -1. The tolerance absorbs the
// rounding of turning a period into an angular frequency and back.
int FindFrequencyChannel(const arofdoubleM& Times, double T) {
  for (size_t i = 0; i < Times.size(); ++i)
    if (std::abs(Times[i] - T) <= 1e-8) return static_cast<int>(i);
  return -1;
}

// Only the comparison with MissingValue counts, not the mask's other numbers: mask {1, missing, 1}
// with values {5, 6, 7} gives {5, 7}. An empty mask row selects nothing, rather than everything.
arofdoubleM SelectUnmasked(const arofdoubleM& MaskRow, const arofdoubleM& Values) {
  arofdoubleM out;
  for (size_t i = 0; i < MaskRow.size() && i < Values.size(); ++i)
    if (MaskRow[i] != MissingValue) out.push_back(Values[i]);
  return out;
}

// Reverses SelectUnmasked: {5, 7} under mask {1, missing, 1} becomes {5, missing, 7}. The result
// has the mask's length, and open channels left over once the values run out stay missing.
arofdoubleM ExpandToMask(const arofdoubleM& MaskRow, const arofdoubleM& Values) {
  arofdoubleM out(MaskRow.size(), MissingValue);
  size_t k = 0;
  for (size_t i = 0; i < MaskRow.size(); ++i)
    if (MaskRow[i] != MissingValue && k < Values.size()) out[i] = Values[k++];
  return out;
}

// Marks a masked channel in both parts, which is the pair ForwardResponse tests for before it
// scales.
arofcomplexM ExpandComplexToMask(const arofdoubleM& MaskRow, const arofcomplexM& Values) {
  arofcomplexM out(MaskRow.size(), Complex{MissingValue, MissingValue});
  size_t k = 0;
  for (size_t i = 0; i < MaskRow.size(); ++i)
    if (MaskRow[i] != MissingValue && k < Values.size()) out[i] = Values[k++];
  return out;
}

arofdoubleM RealParts(const arofcomplexM& Values) {
  arofdoubleM out(Values.size());
  for (size_t i = 0; i < Values.size(); ++i) out[i] = Values[i].Re;
  return out;
}

namespace {

// The last row serves every receiver beyond the mask's rows, so a one-row mask applies to all. The
// empty row is static because a reference to it is returned.
const arofdoubleM& MaskRowOf(const ararofdoubleM& Mask, size_t i) {
  static const arofdoubleM empty;
  if (Mask.empty()) return empty;
  return Mask[std::min(i, Mask.size() - 1)];
}

double ValueOr(const arofdoubleM& a, size_t i, double fallback) { return i < a.size() ? a[i] : fallback; }

}  // namespace

// Needs the receivers' Times and, in the frequency domain, frequencyList_ to be set. Kernels for
// all frequencies are computed first on the pool; the sums and receiver steps then follow one
// frequency at a time.
void ForwardEngine::FrequencyLoop(multireceiver& Setup, bool WithDerivatives, const arofdoubleM& Rho,
                                  const arofdoubleM& Eta, const arofdoubleM& Tau, const arofdoubleM& C,
                                  const arofdoubleM& Mu, const arofdoubleM& Thickness) {
  // Floating-point modes belong to a thread, so the mode is set on whichever thread runs the loop
  // and not just in StartWorkerThreads.
  SetFlushToZero();
  PrepareStation(Setup);
  // Read by the kernel step: when false, the thickness recursions are left out and their sums are
  // set to zero.
  thicknessDerivatives_ = DefaultInvert[5];
  const int n = static_cast<int>(Rho.size());
  rho_ = Rho;
  eta_.resize(n);
  tau_.resize(n);
  c_.resize(n);
  for (int i = 0; i < n; ++i) {
    // Layers beyond the end of a short or empty vector get eta 0, tau 0 and c 1.
    eta_[i] = ValueOr(Eta, i, 0.0);
    tau_[i] = ValueOr(Tau, i, 0.0);
    c_[i] = ValueOr(C, i, 1.0);
  }
  coleDerivatives_ = thickDerivatives_ = true;
  // Outside a sensitivity run both groups stay on. Within one, a group is on only if one of its
  // invert flags is set.
  if (SensitivityRun) {
    thickDerivatives_ = DefaultInvert[5];
    coleDerivatives_ = DefaultInvert[1] || DefaultInvert[2] || DefaultInvert[3];
  }
  for (auto& R : Setup.Receivers) {
    // Cleared before the exit for an empty model, so a model without layers gives zeros of the
    // right length. Frequency channels that no frequency matches also stay zero.
    R.Work->Response.assign(R.Times.size(), Complex{});
    if (WithDerivatives) {
      for (int kind = 0; kind < 6; ++kind) {
        // Kind 5 belongs to the thicknesses, and the bottom layer has none: 3 layers give 2 rows.
        // The max keeps an empty model from asking for -1 rows.
        const int rows = kind == 5 ? std::max(0, n - 1) : n;
        R.Work->Sens[kind].assign(rows, arofcomplexM(R.Times.size(), Complex{}));
        R.Work->PrimarySens[kind].assign(n, 0.0);
      }
    }
  }
  if (n == 0) return;
  // The plan does not depend on frequency, so it is built once; SumFrequency walks it for every b.
  BuildSumPlan(Setup);
  // In the time domain the frequencies come from the transform and not from the channels. Either
  // way they are angular.
  const arofdoubleM& freqs = TimeDomain ? TransformFrequencies() : frequencyList_;
  rhoOmega_.resize(freqs.size());
  for (size_t b = 0; b < freqs.size(); ++b) {
    rhoOmega_[b].resize(n);
    for (int i = 0; i < n; ++i)
      rhoOmega_[b][i] = ColeColeResistivityC(freqs[b], rho_[i], eta_[i], tau_[i], c_[i]);
  }
  ComputeNodeKernels(WithDerivatives, Setup, rhoOmega_, freqs, Thickness, Mu);
  for (size_t b = 0; b < freqs.size(); ++b) {
    const double omega = freqs[b];
    // The sums hold one frequency at a time, so every receiver must take its share before the next
    // b overwrites them.
    SumFrequency(WithDerivatives, Setup, b);
    for (int j = 0; j < static_cast<int>(Setup.Receivers.size()); ++j) {
      if (TimeDomain) {
        ReceiverFrequencyStep(WithDerivatives, Setup, j, omega, static_cast<int>(b));
      } else {
        // Goes back from angular frequency to period, as Times holds periods here: T = 0.001 gave
        // omega 6283.19, which returns 0.001. A receiver that lacks this period skips the
        // frequency.
        const int column = FindFrequencyChannel(Setup.Receivers[j].Times, 2 * std::numbers::pi / omega);
        if (column != -1) ReceiverFrequencyStep(WithDerivatives, Setup, j, omega, column);
      }
    }
  }
}

namespace {

// Replaces each receiver's Times with its unmasked channels. Keys are filtered by the same mask
// row to stay aligned; if their count differs from Times, ChannelKeys keeps its earlier contents.
void SelectChannels(multireceiver& Setup, const ararofdoubleM& Mask, const arofdoubleM& Times,
                    const arofdoubleM& Keys) {
  for (size_t i = 0; i < Setup.Receivers.size(); ++i) {
    auto& R = Setup.Receivers[i];
    R.Times = SelectUnmasked(MaskRowOf(Mask, i), Times);
    if (Keys.size() == Times.size()) R.ChannelKeys = SelectUnmasked(MaskRowOf(Mask, i), Keys);
  }
}

}  // namespace

// Gives one row per receiver, as long as its mask row. Aux only receives empty rows.
void ForwardEngine::ForwardResponse(multireceiver& Setup, const ararofdoubleM& Mask, const arofdoubleM& Times,
                                    const arofdoubleM& Keys, const arofdoubleM& Rho, const arofdoubleM& Eta,
                                    const arofdoubleM& Tau, const arofdoubleM& C, const arofdoubleM& Mu,
                                    const arofdoubleM& Thickness, ararofdoubleM& Aux,
                                    ararofcomplexM& Responses) {
  const size_t count = Setup.Receivers.size();
  Responses.assign(count, {});
  Aux.assign(count, {});
  SelectChannels(Setup, Mask, Times, Keys);
  arofdoubleM all(Times.size());
  for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<double>(i);
  // Positions of the open channels in the full list, from the last mask row: {1, missing, 1} gives
  // {0, 2}. ForwardResponseWithSensitivities reads channelIndex_ without filling it, so it uses
  // the one left by the last ForwardResponse on this engine.
  const arofdoubleM index = SelectUnmasked(Mask.empty() ? arofdoubleM{} : Mask.back(), all);
  channelIndex_.assign(index.begin(), index.end());
  if (!TimeDomain) {
    frequencyList_.clear();
    // The first receiver's open periods decide which frequencies are run.
    if (count > 0)
      for (double T : Setup.Receivers[0].Times) frequencyList_.push_back(2 * std::numbers::pi / T);
  }
  FrequencyLoop(Setup, false, Rho, Eta, Tau, C, Mu, Thickness);
  for (size_t j = 0; j < count; ++j) {
    const auto& R = Setup.Receivers[j];
    Responses[j] = ExpandComplexToMask(MaskRowOf(Mask, j), R.Work->Response);
    // Masked channels stay (MissingValue, MissingValue): scaled by a factor
    // other than 1 they would read as values downstream.
    if (TimeDomain)
      for (auto& v : Responses[j]) {
        if (v.Re == MissingValue && v.Im == MissingValue) continue;
        v.Re *= R.Factor;
        v.Im *= R.Factor;
      }
  }
}

// Fills Sens[kind][layer] with rows of G channels, G being the full channel count. In the time
// domain channel k of row w is at w * G + k. In the frequency domain each row takes 2 * G, first
// parts then second parts: with G = 3, row 1, channel 2 is at 8 and 11.
void ForwardEngine::ForwardResponseWithSensitivities(multireceiver& Setup, const ararofdoubleM& Mask,
                                                     const arofdoubleM& Times, const arofdoubleM& Keys,
                                                     const arofdoubleM& Rho, const arofdoubleM& Eta,
                                                     const arofdoubleM& Tau, const arofdoubleM& C,
                                                     const arofdoubleM& Mu, const arofdoubleM& Thickness,
                                                     arararofdoubleM& Sens) {
  const int count = static_cast<int>(Setup.Receivers.size());
  SelectChannels(Setup, Mask, Times, Keys);
  if (!TimeDomain) {
    frequencyList_.clear();
    if (count > 0)
      for (double T : Setup.Receivers[0].Times) frequencyList_.push_back(2 * std::numbers::pi / T);
  }
  FrequencyLoop(Setup, true, Rho, Eta, Tau, C, Mu, Thickness);
  const int n = static_cast<int>(Rho.size());
  const size_t G = Times.size();
  Sens.assign(6, {});
  auto& rec = Setup.Receivers;

  if (TimeDomain) {
    // Derivatives of the data-mode combinations on real values.
    const int mode = Setup.Mode;
    int rows = count;
    // Modes 1, 2 and 6 merge the receivers into one data row, mode 3 gives two rows and mode 65
    // six; other modes keep one row per receiver. Rows without a receiver of their own stay 0.
    if (mode == 1 || mode == 2 || mode == 6) rows = 1;
    if (mode == 3) rows = 2;
    if (mode == 65) rows = 6;
    for (int kind = 0; kind < 6; ++kind) {
      const int layers = kind == 5 ? std::max(0, n - 1) : n;
      Sens[kind].assign(layers, arofdoubleM(rows * G, 0.0));
      for (int i = 0; i < layers; ++i) {
        for (int w = 0; w < rows && w < count; ++w) {
          const auto& Rw = rec[w];
          const size_t channels = Rw.Times.size();
          arofdoubleM d(channels, 0.0);
          // A mode that names more receivers than the set-up has reads the
          // missing ones as zero instead of reading past the list.
          auto r = [&](int e, size_t k) {
            return e < count && k < rec[e].Work->Response.size() ? rec[e].Work->Response[k].Re : 0.0;
          };
          auto dr = [&](int e, size_t k) {
            if (e >= count) return 0.0;
            const auto& s = rec[e].Work->Sens[kind];
            return i < static_cast<int>(s.size()) && k < s[i].size() ? s[i][k].Re : 0.0;
          };
          auto P = [&](int e) { return e < count ? rec[e].PrimaryField : 0.0; };
          auto dP = [&](int e) {
            return e < count && i < static_cast<int>(rec[e].Work->PrimarySens[kind].size())
                       ? rec[e].Work->PrimarySens[kind][i]
                       : 0.0;
          };
          for (size_t k = 0; k < channels; ++k) {
            switch (mode) {
              // Derivative of the root of the summed squares. With r = {3, 4} and dr = {1, 0} it
              // is 3 / 5 = 0.6.
              case 1: {
                double num = 0, den = 0;
                for (int e = 0; e < count; ++e) {
                  num += r(e, k) * dr(e, k);
                  den += r(e, k) * r(e, k);
                }
                d[k] = num / std::sqrt(den);
                break;
              }
              // Quotient rule for r0 / r1.
              case 2:
                d[k] = (dr(0, k) * r(1, k) - dr(1, k) * r(0, k)) / (r(1, k) * r(1, k));
                break;
              case 3: {
                const double s = r(0, k) + r(1, k);
                // Row 0 is the derivative of (r0 - r1) / (r0 + r1), where the mixed terms cancel
                // to this form: r = {3, 1}, dr = {1, 0} gives 2 / 16 = 0.125. Row 1 is the
                // derivative of the plain sum.
                d[k] = w == 0 ? 2 * (dr(0, k) * r(1, k) - dr(1, k) * r(0, k)) / (s * s) : dr(0, k) + dr(1, k);
                break;
              }
              // Derivative of r / P; the dP term is needed because the primary field can depend on
              // the layer too.
              case 4:
                d[k] = (dr(w, k) * P(w) - dP(w) * r(w, k)) / (P(w) * P(w));
                break;
              // Derivative of r0 divided by the length of the primary field vector (P0, P1, P2).
              case 6: {
                const double S = P(0) * P(0) + P(1) * P(1) + P(2) * P(2);
                d[k] = dr(0, k) / std::sqrt(S) -
                       r(0, k) * (P(0) * dP(0) + P(1) * dP(1) + P(2) * dP(2)) / std::pow(S, 1.5);
                break;
              }
              // Each row is a signed sum of the six responses over the sum of all six primary
              // fields; row 3, for example, has the numerator r0 + r1 - r2 - r3. The divisor
              // includes all six fields even where a sign is 0.
              case 65: {
                static const int sgn[6][6] = {{1, 1, 1, 1, 1, 1}, {1, 1, 1, -1, -1, -1},
                                              {1, 1, 1, 1, 0, 0}, {1, 1, -1, -1, 0, 0},
                                              {0, 1, 1, 1, 1, 0}, {0, 1, 1, -1, -1, 0}};
                double N = 0, dN = 0, Q = 0, dQ = 0;
                for (int e = 0; e < 6; ++e) {
                  N += sgn[w][e] * r(e, k);
                  dN += sgn[w][e] * dr(e, k);
                  Q += P(e);
                  dQ += dP(e);
                }
                d[k] = (Q * dN - dQ * N) / (Q * Q);
                break;
              }
              default:
                d[k] = dr(w, k);
                break;
            }
          }
          const arofdoubleM full = ExpandToMask(MaskRowOf(Mask, w), d);
          // Missing channels are copied unscaled, since a factor would turn the marker into an
          // ordinary number.
          for (size_t k = 0; k < G && k < full.size(); ++k)
            Sens[kind][i][w * G + k] = full[k] == MissingValue ? MissingValue : full[k] * Rw.Factor;
        }
      }
    }
    return;
  }

  // Frequency domain: the data-mode normalisation on the complex values.
  const int mode = Setup.Mode;
  int rows = count;
  // Modes 5 and 7 leave their single result in F[0] and dF[0], so only that row is written out.
  if (mode == 5 || mode == 7) rows = std::min(1, count);
  // k counts open channels, while the correction table is indexed by the full list: with
  // channelIndex_ {0, 2}, k = 1 reads column 2. An entry outside the table reads as 0.
  auto corr = [&](int w, size_t k) {
    const size_t ch = k < channelIndex_.size() ? static_cast<size_t>(channelIndex_[k]) : k;
    if (w < static_cast<int>(FemCorrections.size()) && ch < FemCorrections[w].size())
      return cplx(FemCorrections[w][ch].Re, FemCorrections[w][ch].Im);
    return cplx(0.0, 0.0);
  };
  auto normFactor = [&](int w, size_t k) {
    const size_t ch = k < channelIndex_.size() ? static_cast<size_t>(channelIndex_[k]) : k;
    if (w < static_cast<int>(FemNormFactors.size()) && ch < FemNormFactors[w].size())
      return FemNormFactors[w][ch];
    return 0.0;
  };
  for (int kind = 0; kind < 6; ++kind) {
    const int layers = kind == 5 ? std::max(0, n - 1) : n;
    Sens[kind].assign(layers, arofdoubleM(rows * 2 * G, 0.0));
    for (int i = 0; i < layers; ++i) {
      // Rebuilt for every layer because the normalisation below overwrites F as well as dF in
      // place.
      std::vector<std::vector<cplx>> F(count), dF(count);
      for (int w = 0; w < count; ++w) {
        const size_t channels = rec[w].Times.size();
        F[w].resize(channels);
        dF[w].resize(channels);
        for (size_t k = 0; k < channels; ++k) {
          F[w][k] = cplx(rec[w].Work->Response[k].Re, rec[w].Work->Response[k].Im);
          const auto& s = rec[w].Work->Sens[kind];
          dF[w][k] = i < static_cast<int>(s.size()) ? cplx(s[i][k].Re, s[i][k].Im) : cplx();
        }
      }
      if (mode == 5 && count >= 2) {
        const size_t channels = std::min(F[0].size(), F[1].size());
        for (size_t k = 0; k < channels; ++k) {
          // Mode 2 scales both receivers, subtracts each one's correction and divides their
          // difference by the difference of the corrections. Mode 1 uses the second receiver alone
          // but stores the result in slot 0. The corrections do not depend on the layer, so they
          // are subtracted from F only.
          if (FemNormalizationMode == 2) {
            for (int w = 0; w < 2; ++w) {
              dF[w][k] = -2.0 * normFactor(w, k) * dF[w][k];
              F[w][k] = -2.0 * normFactor(w, k) * F[w][k] - corr(w, k);
            }
            const cplx den = corr(0, k) - corr(1, k);
            dF[0][k] = (dF[0][k] - dF[1][k]) / den;
            F[0][k] = (F[0][k] - F[1][k]) / den;
          } else if (FemNormalizationMode == 1) {
            dF[1][k] = -2.0 * dF[1][k];
            F[1][k] = -2.0 * F[1][k] - corr(1, k);
            dF[0][k] = dF[1][k] / corr(1, k);
            F[0][k] = F[1][k] / corr(1, k);
          }
          // The part is removed from the value and the derivative alike, so the amplitude and
          // phase below see only the remaining part. With f = -2 and df = 3 the amplitude
          // derivative is -6 / 2 = -3.
          if (ResponsePartMode == 1) {
            dF[0][k].imag(0.0);
            F[0][k].imag(0.0);
          } else if (ResponsePartMode == 2) {
            dF[0][k].real(0.0);
            F[0][k].real(0.0);
          }
        }
      } else if (mode == 7 && count >= 1) {
        for (size_t k = 0; k < F[0].size(); ++k) {
          // Derivative of 1 - F / corr: the constant drops out and the sign turns.
          dF[0][k] = -dF[0][k] / corr(0, k);
          F[0][k] = 1.0 - F[0][k] / corr(0, k);
        }
      } else if (mode == 99 || mode == 98) {
        for (int w = 0; w < count; ++w) {
          const double P = mode == 99 ? DipolePrimaryField(Setup, w) : 0.0;
          for (size_t k = 0; k < F[w].size(); ++k) {
            // Mode 99 divides by the dipole primary field unless it is practically zero, and then
            // by the correction. Mode 98 sets P to 0 and so always takes the correction.
            const cplx den = std::abs(P) > 1e-14 ? cplx(P, 0.0) : corr(w, k);
            dF[w][k] = -dF[w][k] / den;
            F[w][k] = 1.0 - F[w][k] / den;
            if (mode == 98) {
              dF[w][k].real(0.0);
              F[w][k].real(0.0);
            }
          }
        }
      }
      for (int w = 0; w < rows; ++w) {
        const size_t channels = F[w].size();
        arofcomplexM dm(channels);
        for (size_t k = 0; k < channels; ++k) {
          const cplx f = F[w][k], df = dF[w][k];
          if (InvertReIm) {
            dm[k] = {df.real(), df.imag()};
          } else {
            // Derivatives of the amplitude and of the phase in degrees, packed as one complex
            // number. For f = 3 + 4i and df = 1, the amplitude gives 3 / 5 = 0.6 and the phase -4
            // / 25 = -0.16 rad, about -9.17 degrees.
            const double a = std::abs(f);
            dm[k] = {(f.real() * df.real() + f.imag() * df.imag()) / a,
                     (f.real() * df.imag() - f.imag() * df.real()) / (a * a) * 180.0 / std::numbers::pi};
          }
        }
        // Packing both numbers in one complex value lets a single expansion mark a masked channel
        // missing in both halves of the row.
        const arofcomplexM full = ExpandComplexToMask(MaskRowOf(Mask, w), dm);
        for (size_t k = 0; k < G && k < full.size(); ++k) {
          Sens[kind][i][w * 2 * G + k] = full[k].Re;
          Sens[kind][i][w * 2 * G + G + k] = full[k].Im;
        }
      }
    }
  }
}

// --- the program's modeller ---

ForwardEngine& DefaultForwardEngine() {
  if (threadEngine) return *threadEngine;
  // Built on first use and shared by all threads without an installed engine. Its runs write to
  // member state with no lock here, so such threads must not run it at the same time.
  static ForwardEngine engine;
  return engine;
}

// Returns the engine installed before, so that a caller can put it back afterwards; null returns
// the thread to the shared engine.
ForwardEngine* InstallThreadForwardEngine(ForwardEngine* Engine) { return std::exchange(threadEngine, Engine); }

std::uint64_t ForwardCacheGeneration() { return cacheGeneration.load(); }

// Acts on the calling thread's current engine only, so install an engine first if the count is
// meant for it.
void StartWorkerThreads(int Count) {
  SetFlushToZero();
  DefaultForwardEngine().SetWorkerThreadCount(Count);
}

// Leaves a pool of one thread, so the engine can still be used.
void StopWorkerThreads() { DefaultForwardEngine().SetWorkerThreadCount(1); }

void ClearForwardModelCache() {
  // Only the calling thread's current engine is cleared below; the raised generation is what
  // holders of other engines can compare.
  cacheGeneration.fetch_add(1);
  DefaultForwardEngine().ClearForwardModelCache();
}

void ResetModellingCache() {
  cacheGeneration.fetch_add(1);
  DefaultForwardEngine().ResetModellingCache();
}

// The weights are not handed back, so only what the called functions keep remains. Modes 0 and 5
// each need three inverses, order 0 in both domains and order 1 in the time domain, making six
// calls.
void PrepareTransformTables(int FilterLength) {
  arofdoubleM frequencies, weights;
  for (bool sine : {true, false})
    FourierTransformWeights(TransformFrequencyCount, TransformFrequencyCount, frequencies, 1e-9L, 1e9L, 1.0, sine,
                            weights);
  for (int mode : {0, 5}) {
    double mn = 0, mx = 0;
    NodeRange(mode, mn, mx);
    for (bool timeDomain : {true, false})
      for (int kind : {0, 1}) {
        if (kind == 1 && !timeDomain) continue;  // the order-1 fit has one cut only
        PrepareHankelInverse(kind, FilterLength, mn, mx, timeDomain);
      }
  }
}

void ForwardResponse(multireceiver& Setup, const ararofdoubleM& Mask, const arofdoubleM& Times,
                     const arofdoubleM& Keys, const arofdoubleM& Rho, const arofdoubleM& Eta,
                     const arofdoubleM& Tau, const arofdoubleM& C, const arofdoubleM& Mu,
                     const arofdoubleM& Thickness, ararofdoubleM& Aux, ararofcomplexM& Responses) {
  // Relaxed order is enough for a plain tally that guards no other data.
  responseCount.fetch_add(1, std::memory_order_relaxed);
  DefaultForwardEngine().ForwardResponse(Setup, Mask, Times, Keys, Rho, Eta, Tau, C, Mu, Thickness, Aux,
                                         Responses);
}

void ForwardResponseWithSensitivities(multireceiver& Setup, const ararofdoubleM& Mask,
                                      const arofdoubleM& Times, const arofdoubleM& Keys,
                                      const arofdoubleM& Rho, const arofdoubleM& Eta, const arofdoubleM& Tau,
                                      const arofdoubleM& C, const arofdoubleM& Mu,
                                      const arofdoubleM& Thickness, arararofdoubleM& Sens) {
  sensitivityCount.fetch_add(1, std::memory_order_relaxed);
  DefaultForwardEngine().ForwardResponseWithSensitivities(Setup, Mask, Times, Keys, Rho, Eta, Tau, C, Mu,
                                                          Thickness, Sens);
}

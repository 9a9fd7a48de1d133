// Receiver field assembly: the kernel integrals combined along the prepared
// geometry of a receiver, and the storing of a frequency's field and its
// derivatives into the receiver's response.

#include <cmath>
#include <numbers>

#include "core/globals.h"
#include "core/settings.h"
#include "forward/forward_constants.h"
#include "forward/forward_engine.h"
#include "forward/gauss_legendre.h"

// Sums the kernel values in S over source nodes, receiver nodes and segments. Apart from S[6], S
// is indexed by position in the active offset list, so the set chosen by PrepareStation must still
// be active. The derivative sums pass through here too, because the geometry factors do not depend
// on the layer parameters.
Complex ForwardEngine::ReceiverField(const multireceiver& Setup, int r, const KernelFamilies& S) const {
  const auto& R = Setup.Receivers[r];
  const ReceiverWork& W = *R.Work;
  // The loop filter already contains the whole geometry, so its sum is indexed by receiver and
  // needs no further weighting.
  if (R.UsesLoopFilter) {
    const cplx v = S[6][r];
    return {v.real(), v.imag()};
  }
  const int tx = ReceiverTxType(Setup, r);
  const int rx = R.RxType;
  const bool current = tx == TxHED || tx == TxLine || tx == TxLoop;
  const bool electric = rx == RxExy || rx == RxLineExy;
  const bool vertical = rx == RxHz || rx == RxLoopHz;
  // Pairs without a formula give no field.
  const bool supported = (current && (electric || rx == RxHxy)) ||
                         (tx == TxHMD && (rx == RxHxy || vertical)) ||
                         (tx == TxVMD && (electric || rx == RxHxy || vertical));
  if (!supported) return {0.0, 0.0};
  const int txOrder = W.TxOrder.empty() ? 1 : W.TxOrder[0];
  // An unusable receiver was prepared with na = nb = 0, so the loops below add nothing and the
  // field is zero.
  const int na = W.RxOrder.size() > 1 ? W.RxOrder[1] : 0;
  const int nb = W.RxOrder.size() > 2 ? W.RxOrder[2] : 0;
  const auto& offsets = KernelCache();
  const cplx iwm(0.0, omega_ * Mu0);
  cplx result;
  for (size_t j = 0; j < W.NodeVectors.size(); ++j) {
    const double L = W.SegmentLengths[j];
    const Complex dir = W.RxDirections[j];
    cplx segmentSum;
    for (int a = 0; a < na; ++a)
      for (int b = 0; b < nb; ++b) {
        const int q = a * nb + b;
        cplx X, Y, V;
        for (int m = 0; m < txOrder; ++m) {
          // Same layout as in PrepareStationGeometry: source node outermost, then a, then b.
          const int idx = m * na * nb + q;
          const double g = GaussLegendreWeight(txOrder, m) * L;
          const double x = W.NodeVectors[j][idx].Re, y = W.NodeVectors[j][idx].Im;
          const int o = W.NodeOffsets[j][idx];
          // The stored offset may differ slightly from the length of (x, y), as close distances
          // share one entry and tiny ones are raised to MinimumOffset.
          const double rr = offsets[o];
          const double r2 = rr * rr, r3 = r2 * rr;
          if (current && electric) {
            // x runs along the segment and y across it. For x = 3, y = 4 and r = 5 the two factors
            // are -7/125 = -0.056 and 16/25 = 0.64; on the axis they are 1/r and 0.
            X += iwm * (S[2][o] * ((r2 - 2 * y * y) / r3) + S[3][o] * (y * y / r2)) * g;
          } else if (current) {  // Hxy
            X += (S[4][o] * ((1 - 2 * y * y / r2) / rr) + S[5][o] * (y * y / r2)) * g;
          } else if (tx == TxHMD && rx == RxHxy) {
            X += (S[7][o] * (1 / rr - 2 * x * x / r3) + S[8][o] * (x * x / r2)) * g;
            Y += (S[7][o] * (2 * x * y / r3) - S[8][o] * (x * y / r2)) * g;
          } else if (tx == TxHMD) {
            V += S[9][o] * (x / rr) * g;
          } else if (electric) {  // VMD
            X += iwm * S[10][o] * (-y / rr) * g;
            Y += iwm * S[10][o] * (x / rr) * g;
          } else if (rx == RxHxy) {
            X += S[11][o] * (x / rr) * g;
            Y += S[11][o] * (y / rr) * g;
          } else {
            V += S[12][o] * g;
          }
        }
        cplx c;
        if (current && electric) {
          const Complex va = W.StartVectors[j][q], vb = W.EndVectors[j][q];
          const int oa = W.StartOffsets[j][q], ob = W.EndOffsets[j][q];
          const double ra = offsets[oa], rb = offsets[ob];
          // The gradient part integrates along the segment to its value at the end minus its value
          // at the start, so it takes neither a source weight nor the length L.
          const cplx GX = S[0][ob] * (-vb.Re / rb) - S[0][oa] * (-va.Re / ra);
          const cplx GY = S[1][ob] * (-vb.Im / rb) - S[1][oa] * (-va.Im / ra);
          // The source lies along x in this frame, so the y component comes from the end terms
          // alone.
          c = (X + GX) * dir.Re + GY * dir.Im;
        } else if (current) {
          const Complex va = W.StartVectors[j][q], vb = W.EndVectors[j][q];
          const int oa = W.StartOffsets[j][q], ob = W.EndOffsets[j][q];
          const cplx GX = -(S[4][ob] * (vb.Im / offsets[ob]) - S[4][oa] * (va.Im / offsets[oa]));
          c = X * dir.Im + GX * dir.Re;
        } else if (tx == TxHMD && rx == RxHxy) {
          c = Y * dir.Im - X * dir.Re;
        } else if (tx == TxHMD || (tx == TxVMD && vertical)) {
          c = V;
        } else {
          c = X * dir.Re + Y * dir.Im;
        }
        segmentSum += c * (GaussLegendreWeight(na, a) * GaussLegendreWeight(nb, b));
      }
    // RxSize brings in the length or area of an extended receiver and is 1 for a point receiver.
    result += segmentSum * (R.RxSize / (2 * std::numbers::pi));
  }
  return {result.real(), result.imag()};
}

namespace {

cplx C(const Complex& v) { return {v.Re, v.Im}; }
Complex Cx(cplx v) { return {v.real(), v.imag()}; }

}  // namespace

// Reads sums_, layerSums_ and thicknessSums_, which must already hold the values for omega. In the
// time domain each column is added to the channels, so every column may be passed only once and
// Response has to start from zero; in the frequency domain the column is simply overwritten.
void ForwardEngine::ReceiverFrequencyStep(bool WithDerivatives, multireceiver& Setup, int r, double omega,
                                          int Column) {
  auto& R = Setup.Receivers[r];
  ReceiverWork& W = *R.Work;
  const bool magnetic = R.RxType == RxLoopHz || R.RxType == RxHz || R.RxType == RxHxy;
  const double factor = (TimeDomain && magnetic) ? (R.DfDt ? -Mu0 : Mu0) : 1.0;
  cplx F = C(ReceiverField(Setup, r, sums_));
  // Taken before the factor is applied, so the primary field carries neither Mu0 nor the sign for
  // DfDt.
  if (TimeDomain && Column == 0) R.PrimaryField = F.real();
  F *= factor;
  if (TimeDomain) {
    for (size_t k = 0; k < W.Response.size(); ++k) {
      // A negative index marks a channel without a transform; it receives nothing.
      const int e = R.TransformIndex[k];
      if (e >= 0) W.Response[k].Re += F.imag() * transformCache_[e].Weights[Column];
    }
  } else {
    W.Response[Column] = Cx(F);
  }
  if (!WithDerivatives) return;

  const int n = static_cast<int>(rho_.size());
  const bool cole = coleDerivatives_, thick = thickDerivatives_;
  W.dRhoOmega.resize(n);
  // These arrays are zeroed because the Column == 0 block reads them even when their derivatives
  // are switched off. dRhoOmega and dRho are only resized, since the loops below fill them
  // completely.
  W.dThickness.assign(std::max(0, n - 1), Complex{});
  W.dRho.resize(n);
  W.dEta.assign(n, Complex{});
  W.dTau.assign(n, Complex{});
  W.dC.assign(n, Complex{});
  for (int i = 0; i < n; ++i) W.dRhoOmega[i] = Cx(C(ReceiverField(Setup, r, layerSums_[i])) * factor);
  if (thick)
    for (int i = 0; i < n - 1; ++i)
      W.dThickness[i] = Cx(C(ReceiverField(Setup, r, thicknessSums_[i])) * factor);
  for (int i = 0; i < n; ++i) {
    // Chain rule: the field's derivative by the complex resistivity at omega, times that
    // resistivity's derivative by each Cole-Cole parameter.
    const ColeColePartials p = ColeColeDerivatives(omega, rho_[i], eta_[i], tau_[i], c_[i]);
    const cplx d = C(W.dRhoOmega[i]);
    W.dRho[i] = Cx(d * p.dRho);
    if (cole) {
      W.dEta[i] = Cx(d * p.dEta);
      W.dTau[i] = Cx(d * p.dTau);
      W.dC[i] = Cx(d * p.dC);
    }
  }
  const int channels = static_cast<int>(R.Times.size());
  // Sens and PrimarySens were sized and zeroed by the frequency loop: sizing
  // them here at the receiver's first channel would wipe the columns of a
  // frequency-domain receiver whose first channel is not the first frequency.
  if (Column == 0) {
    // Cancels the factor already contained in the derivatives, as -Mu0 * (-1 / Mu0) = 1, so
    // PrimarySens has the same scaling as PrimaryField.
    const double s = (TimeDomain && magnetic) ? (R.DfDt ? -1.0 / Mu0 : 1.0 / Mu0) : 1.0;
    for (int i = 0; i < n; ++i) {
      W.PrimarySens[0][i] = W.dRho[i].Re * s;
      // The eta derivative is divided by 100 here and in both Sens branches below; the three must
      // stay alike.
      W.PrimarySens[1][i] = W.dEta[i].Re * s / 100;
      W.PrimarySens[2][i] = W.dTau[i].Re * s;
      W.PrimarySens[3][i] = W.dC[i].Re * s;
      if (i < n - 1) W.PrimarySens[5][i] = W.dThickness[i].Re * s;
    }
  }
  if (TimeDomain) {
    for (int k = 0; k < channels; ++k) {
      const int e = R.TransformIndex[k];
      if (e < 0) continue;
      const double w = transformCache_[e].Weights[Column];
      for (int i = 0; i < n; ++i) {
        // Only the imaginary part enters the transform, with the same weights as the response, so
        // these sums are the derivatives of the response sums.
        W.Sens[0][i][k].Re += W.dRho[i].Im * w;
        if (cole) {
          W.Sens[1][i][k].Re += W.dEta[i].Im * w / 100;
          W.Sens[2][i][k].Re += W.dTau[i].Im * w;
          W.Sens[3][i][k].Re += W.dC[i].Im * w;
        }
        if (thick && i < n - 1) W.Sens[5][i][k].Re += W.dThickness[i].Im * w;
      }
    }
  } else {
    for (int i = 0; i < n; ++i) {
      // The frequency domain keeps the full complex derivative, one column per frequency.
      W.Sens[0][i][Column] = W.dRho[i];
      if (cole) {
        W.Sens[1][i][Column] = Cx(C(W.dEta[i]) * 0.01);
        W.Sens[2][i][Column] = W.dTau[i];
        W.Sens[3][i][Column] = W.dC[i];
      }
      if (thick && i < n - 1) W.Sens[5][i][Column] = W.dThickness[i];
    }
  }
}

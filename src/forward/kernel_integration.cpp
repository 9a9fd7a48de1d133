// Wavenumber integration of one frequency: the kernel at every node (on the
// worker pool) and its Hankel sums into the thirteen families of integrals.

#include <algorithm>
#include <cmath>

#include "forward/forward_constants.h"
#include "forward/forward_engine.h"

namespace {

enum Source { SrcK = 0, SrcW = 1, SrcG = 2 };

}  // namespace

void ForwardEngine::BuildSumPlan(const multireceiver& Setup) {
  plan_.clear();
  planWeights_.clear();
  const HankelSet& set = ActiveSet();
  const int n = static_cast<int>(set.Nodes.size());
  const auto& lam = set.Nodes;
  bool current = false, hmd = false, vmd = false;
  auto note = [&](int t) {
    t = std::abs(t);
    if (t == TxHED || t == TxLine || t == TxLoop) current = true;
    if (t == TxHMD) hmd = true;
    if (t == TxVMD) vmd = true;
  };
  note(Setup.TxType);
  for (const auto& R : Setup.Receivers)
    if (!R.TxGeometry.empty()) note(R.TxType);

  auto add = [&](int family, int slot, int source, const arofdoubleM& w, int power, double sign) {
    plan_.push_back({family, slot, source, planWeights_.size()});
    for (int k = 0; k < n; ++k) {
      double f = sign * w[k];
      if (power == 1) f *= lam[k];
      if (power == 2) f *= lam[k] * lam[k];
      if (power == -1) f /= lam[k];
      planWeights_.push_back(f);
    }
  };
  planOffsets_ = Setup.UsedOffsets;
  planReceivers_ = static_cast<int>(Setup.Receivers.size());
  if (!Setup.AllLoopFilters) {
    for (size_t p = 0; p < Setup.UsedOffsets.size(); ++p) {
      const int o = Setup.UsedOffsets[p];
      const auto& w0 = set.J0[o];
      const auto& w1 = set.J1[o];
      const bool ex = Setup.NeedEx[p], ey = Setup.NeedEy[p], hx = Setup.NeedHx[p], hy = Setup.NeedHy[p],
                 hz = Setup.NeedHz[p], end = Setup.EndOffsetUsed[p], node = Setup.NodeOffsetUsed[p];
      if (current) {
        if (ex && end) add(0, o, SrcW, w1, 0, 1.0);
        if (ey && end) add(1, o, SrcG, w1, 0, 1.0);
        if (ex && node) {
          add(2, o, SrcK, w1, -1, 1.0);
          add(3, o, SrcK, w0, 0, 1.0);
        }
        if (hx || hy) add(4, o, SrcK, w1, 0, 1.0);
        if (hy && node) add(5, o, SrcK, w0, 1, 1.0);
      }
      if (hmd && (hx || hy) && node) {
        add(7, o, SrcK, w1, 1, -1.0);
        add(8, o, SrcK, w0, 2, -1.0);
      }
      if (hmd && hz && node) add(9, o, SrcK, w1, 2, 1.0);
      if (vmd && (ex || ey) && node) add(10, o, SrcK, w1, 1, 1.0);
      if (vmd && (hx || hy) && node) add(11, o, SrcK, w1, 2, -1.0);
      if (vmd && hz && node) add(12, o, SrcK, w0, 2, 1.0);
    }
  }
  if (Setup.AnyLoopFilter)
    for (int r = 0; r < planReceivers_; ++r) {
      const auto& R = Setup.Receivers[r];
      if (R.UsesLoopFilter) add(6, r, SrcK, receiverFilters_[R.LoopFilterIndex].Weights, 0, 1.0);
    }
}

void ForwardEngine::ZeroPlanSlots(KernelFamilies& target) const {
  const size_t size = std::max(KernelCache().size(), static_cast<size_t>(planReceivers_));
  for (auto& f : target)
    if (f.size() < size) f.resize(size);
  for (int o : planOffsets_)
    for (auto& f : target) f[o] = cplx();
  for (int r = 0; r < planReceivers_; ++r) target[6][r] = cplx();
}

void ForwardEngine::AccumulatePlan(KernelFamilies& target, const cplx* K, const cplx* W, const cplx* G) {
  const int n = nodeCount_;
  const cplx* sources[3] = {K, W, G};
  for (const SumTerm& t : plan_) {
    if (t.source != SrcK && !needGalvanic_) {
      target[t.family][t.slot] = cplx();  // no TM part computed: W = G = 0
      continue;
    }
    const cplx* src = sources[t.source];
    const double* w = planWeights_.data() + t.weightStart;
    double re = 0.0, im = 0.0;
    // From the last node down to the first, always in this order, so that the
    // sums do not depend on how the nodes were shared among threads.
    for (int k = n - 1; k >= 0; --k) {
      re += src[k].real() * w[k];
      im += src[k].imag() * w[k];
    }
    target[t.family][t.slot] = cplx(re, im);
  }
}

void ForwardEngine::KernelChunkThunk(void* self, int chunk) {
  static_cast<ForwardEngine*>(self)->RunKernelChunk(chunk);
}

namespace {

// Per-thread scratch of one node's derivatives; it only grows.
thread_local std::vector<cplx> nodeScratch;

}  // namespace

void ForwardEngine::RunKernelChunk(int chunk) {
  const auto& lam = ActiveSet().Nodes;
  const int N = nodeCount_;
  const int n = layerCount_;
  const int nh = std::max(0, n - 1);
  const size_t first = static_cast<size_t>(chunk) * chunkSize_;
  const size_t last = std::min(first + chunkSize_, static_cast<size_t>(N) * media_.size());
  // Runs of up to kBatch nodes of one frequency go through the batched
  // recursions together.
  constexpr int kBatch = 32;
  cplx Z[kBatch], W[kBatch];
  if (!withDerivatives_) {
    for (size_t item = first; item < last;) {
      const size_t b = item / N;
      const int k0 = static_cast<int>(item % N);
      const int count = static_cast<int>(
          std::min<size_t>({static_cast<size_t>(kBatch), last - item, static_cast<size_t>(N - k0)}));
      const KernelMedium& m = media_[b];
      KernelRecursionBatch(m, lam.data() + k0, count, needGalvanic_, Z, W);
      for (int i = 0; i < count; ++i) {
        const int k = k0 + i;
        const double l = lam[k];
        const cplx lz = l + Z[i];
        const double invNorm = 1.0 / (lz.real() * lz.real() + lz.imag() * lz.imag());
        const cplx inv(lz.real() * invNorm, -lz.imag() * invNorm);
        const size_t at = b * N + k;
        nodeK_[at] = (l - Z[i]) * inv * (0.5 * attenuation_[k]);
        nodeW_[at] = needGalvanic_ ? W[i] : cplx();
        nodeG_[at] = needGalvanic_ ? W[i] - m.iOmegaMu0 * inv : cplx();
      }
      item += count;
    }
    return;
  }
  // The derivative outputs of a batch are [layer * count + node].
  if (nodeScratch.size() < static_cast<size_t>(4 * n * kBatch)) nodeScratch.resize(4 * n * kBatch);
  for (size_t item = first; item < last;) {
    const size_t b = item / N;
    const int k0 = static_cast<int>(item % N);
    const int count = static_cast<int>(
        std::min<size_t>({static_cast<size_t>(kBatch), last - item, static_cast<size_t>(N - k0)}));
    const KernelMedium& m = media_[b];
    KernelDerivativeOut out;
    out.dZdRho = nodeScratch.data();
    out.dWdRho = needGalvanic_ ? out.dZdRho + n * count : nullptr;
    if (thicknessDerivatives_ && n > 1) {
      out.dZdH = out.dZdRho + 2 * n * count;
      out.dWdH = needGalvanic_ ? out.dZdRho + 3 * n * count : nullptr;
    }
    KernelRecursionBatchDerivatives(m, lam.data() + k0, count, needGalvanic_, Z, W, out);
    for (int i = 0; i < count; ++i) {
      const int k = k0 + i;
      const double l = lam[k];
      const double a = attenuation_[k];
      const cplx lz = l + Z[i];
      const double invNorm = 1.0 / (lz.real() * lz.real() + lz.imag() * lz.imag());
      const cplx inv(lz.real() * invNorm, -lz.imag() * invNorm);
      const size_t at = b * N + k;
      nodeK_[at] = (l - Z[i]) * inv * (0.5 * a);
      nodeW_[at] = needGalvanic_ ? W[i] : cplx();
      nodeG_[at] = needGalvanic_ ? W[i] - m.iOmegaMu0 * inv : cplx();
      const cplx inv2 = inv * inv;
      const cplx dKdZ = -l * inv2 * a;
      const cplx dGdZ = m.iOmegaMu0 * inv2;
      // dK = dK/dZ dZ, dW, dG = dW + i omega mu0 dZ / (lambda + Z)^2 of every
      // layer (count n) or thickness (count n - 1), node-contiguous.
      auto store = [&](int layers, const cplx* dZ, const cplx* dW, std::vector<cplx>& K, std::vector<cplx>& Wd,
                       std::vector<cplx>& G) {
        for (int j = 0; j < layers; ++j) {
          const size_t d = (b * layers + j) * N + k;
          const cplx dz = dZ[j * count + i];
          K[d] = dKdZ * dz;
          if (needGalvanic_) {
            const cplx dw = dW[j * count + i];
            Wd[d] = dw;
            G[d] = dw + dGdZ * dz;
          }
        }
      };
      store(n, out.dZdRho, out.dWdRho, derivK_, derivW_, derivG_);
      if (out.dZdH != nullptr) store(nh, out.dZdH, out.dWdH, derivKh_, derivWh_, derivGh_);
    }
    item += count;
  }
}

void ForwardEngine::ComputeNodeKernels(bool WithDerivatives, const multireceiver& Setup,
                                       const std::vector<std::vector<cplx>>& RhoOmega,
                                       const arofdoubleM& Omegas, const arofdoubleM& Thickness,
                                       const arofdoubleM& Mu) {
  const HankelSet& set = ActiveSet();
  const auto& lam = set.Nodes;
  const int N = static_cast<int>(lam.size());
  const size_t F = Omegas.size();
  const int n = RhoOmega.empty() ? 0 : static_cast<int>(RhoOmega[0].size());
  const int nh = std::max(0, n - 1);
  nodeCount_ = N;
  layerCount_ = n;
  withDerivatives_ = WithDerivatives;
  needGalvanic_ = Setup.NeedGalvanic;
  media_.resize(F);
  for (size_t b = 0; b < F; ++b) SetKernelMedium(media_[b], Omegas[b], RhoOmega[b], Mu, Thickness);
  attenuation_.assign(N, 1.0);
  if (Setup.TxElevation != 0.0 || Setup.RxElevation != 0.0) {
    const double height = Setup.TxElevation + Setup.RxElevation;
    for (int k = 0; k < N; ++k) {
      const double e = lam[k] * height;
      attenuation_[k] = e > HeightAttenuationCutoff ? 0.0 : std::exp(-e);
    }
  }
  const size_t items = F * N;
  nodeK_.resize(items);
  nodeW_.resize(items);
  nodeG_.resize(items);
  if (WithDerivatives) {
    // Every entry that the sums read is written by the node loop: W and G
    // only with the galvanic part, the thickness sets only when they are
    // formed (AccumulatePlan gives 0 for W and G without it). So the arrays
    // are only sized, not cleared.
    derivK_.resize(items * n);
    derivW_.resize(items * n);
    derivG_.resize(items * n);
    derivKh_.resize(items * nh);
    derivWh_.resize(items * nh);
    derivGh_.resize(items * nh);
  }
  // The recursions of all frequencies and nodes are independent: the threads
  // take them in chunks, a few per thread so that uneven chunks even out.
  const int threads = WorkerThreadCount();
  const size_t chunks = threads == 1 ? 1 : static_cast<size_t>(threads) * 4;
  chunkSize_ = std::max<size_t>(1, (items + chunks - 1) / chunks);
  const int chunkCount = static_cast<int>((items + chunkSize_ - 1) / chunkSize_);
  pool_->Run(chunkCount, &ForwardEngine::KernelChunkThunk, this);
}

void ForwardEngine::SumFrequency(bool WithDerivatives, const multireceiver& Setup, size_t b) {
  const HankelSet& set = ActiveSet();
  const int N = nodeCount_;
  const int n = layerCount_;
  const int nh = std::max(0, n - 1);
  omega_ = media_[b].omega;
  const size_t at = b * N;
  ZeroPlanSlots(sums_);
  AccumulatePlan(sums_, nodeK_.data() + at, nodeW_.data() + at, nodeG_.data() + at);

  // Free-space parts of the integrals and the static parts of the loop filters.
  const double d = Setup.TxElevation - Setup.RxElevation;
  for (const SumTerm& t : plan_) {
    if (t.family == 6) {
      sums_[6][t.slot] += receiverFilters_[Setup.Receivers[t.slot].LoopFilterIndex].StaticPart;
      continue;
    }
    const double r = set.Offsets[t.slot];
    const double R = std::sqrt(r * r + d * d);
    const double R3 = R * R * R, R5 = R3 * R * R;
    double f = 0.0;
    switch (t.family) {
      case 2:
        f = (R - d) / (2 * r);
        break;
      case 3:
        f = 1.0 / (2 * R);
        break;
      case 4:
        f = (R - d) / (2 * r * R);
        break;
      case 5:
        f = d / (2 * R3);
        break;
      case 7:
      case 10:
        f = r / (2 * R3);
        break;
      case 8:
      case 12:
        f = (2 * d * d - r * r) / (2 * R5);
        break;
      case 9:
      case 11:
        f = 3 * d * r / (2 * R5);
        break;
      default:
        break;
    }
    sums_[t.family][t.slot] += f;
  }

  if (!WithDerivatives) return;
  layerSums_.resize(n);
  thicknessSums_.resize(nh);
  for (int j = 0; j < n; ++j) {
    const size_t o = (b * n + j) * N;
    ZeroPlanSlots(layerSums_[j]);
    AccumulatePlan(layerSums_[j], derivK_.data() + o, derivW_.data() + o, derivG_.data() + o);
  }
  for (int j = 0; j < nh; ++j) {
    ZeroPlanSlots(thicknessSums_[j]);
    if (!thicknessDerivatives_) continue;
    const size_t o = (b * nh + j) * N;
    AccumulatePlan(thicknessSums_[j], derivKh_.data() + o, derivWh_.data() + o, derivGh_.data() + o);
  }
}

void ForwardEngine::ComputeKernelAllWavenumbers(bool WithDerivatives, multireceiver& Setup,
                                                const std::vector<cplx>& RhoOmega, double omega,
                                                const arofdoubleM& Thickness, const arofdoubleM& Mu) {
  ComputeNodeKernels(WithDerivatives, Setup, {RhoOmega}, {omega}, Thickness, Mu);
  SumFrequency(WithDerivatives, Setup, 0);
}

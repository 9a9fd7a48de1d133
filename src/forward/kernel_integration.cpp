// Wavenumber integration of one frequency: the kernel at every node (on the
// worker pool) and its Hankel sums into the thirteen families of integrals.

#include <algorithm>
#include <cmath>

#include "forward/forward_constants.h"
#include "forward/forward_engine.h"
#include "forward/layered_kernel.h"
#include "forward/vector_builds.h"

namespace {

enum Source { SrcK = 0, SrcW = 1, SrcG = 2 };

// The hot loops of the integration, written once and built for the default
// and the wide instruction set like the recursions (vector_builds.h). Each
// node's or term's values are formed by the same operations in the same order
// on both builds; only how many nodes or terms run side by side differs.

// Complex values are read and written as pairs of doubles (std::complex
// guarantees that layout): copies and selects of whole complex objects keep
// the compiler from running the loops in vector instructions. The arithmetic
// is written out as the complex operators form it (ProductRe, ProductIm), so
// the values are those of the operators, bit for bit.

// The node values of a batch from the recursion's Z and W: K = (l - Z) /
// (l + Z) * att / 2, W, and G = W - i omega mu0 / (l + Z); with Derivatives
// also dK/dZ = -l att / (l + Z)^2 and dG/dZ = i omega mu0 / (l + Z)^2.
// Without the galvanic part W and G are not written: the sums never read
// them then (AccumulatePlan).
template <bool Derivatives, bool Galvanic>
QORV_INLINE_BODY void NodeValuesLoop(const double* __restrict lam, const double* __restrict att,
                                     const cplx* Zc, const cplx* Wc, int count, cplx iOmegaMu0, cplx* Kc,
                                     cplx* Woc, cplx* Gc, cplx* dKdZc, cplx* dGdZc) {
  const double* __restrict Z = reinterpret_cast<const double*>(Zc);
  const double* __restrict W = reinterpret_cast<const double*>(Wc);
  double* __restrict K = reinterpret_cast<double*>(Kc);
  double* __restrict Wo = reinterpret_cast<double*>(Woc);
  double* __restrict G = reinterpret_cast<double*>(Gc);
  double* __restrict dKdZ = reinterpret_cast<double*>(dKdZc);
  double* __restrict dGdZ = reinterpret_cast<double*>(dGdZc);
  const double cr = iOmegaMu0.real(), ci = iOmegaMu0.imag();
  for (int i = 0; i < count; ++i) {
    const double l = lam[i];
    const double zr = Z[2 * i], zi = Z[2 * i + 1];
    const double lzr = zr + l, lzi = zi;
    const double invNorm = 1.0 / (lzr * lzr + lzi * lzi);
    const double br = lzr * invNorm, bi = -lzi * invNorm;
    const double ar = -zr + l, ai = -zi;
    const double h = 0.5 * att[i];
    K[2 * i] = ProductRe(ar, ai, br, bi) * h;
    K[2 * i + 1] = ProductIm(ar, ai, br, bi) * h;
    if constexpr (Galvanic) {
      const double wr = W[2 * i], wi = W[2 * i + 1];
      Wo[2 * i] = wr;
      Wo[2 * i + 1] = wi;
      G[2 * i] = wr - ProductRe(cr, ci, br, bi);
      G[2 * i + 1] = wi - ProductIm(cr, ci, br, bi);
    }
    if constexpr (Derivatives) {
      const double qr = ProductRe(br, bi, br, bi), qi = ProductIm(br, bi, br, bi);
      dKdZ[2 * i] = qr * -l * att[i];
      dKdZ[2 * i + 1] = qi * -l * att[i];
      dGdZ[2 * i] = ProductRe(cr, ci, qr, qi);
      dGdZ[2 * i + 1] = ProductIm(cr, ci, qr, qi);
    }
  }
}

template <bool Derivatives>
QORV_INLINE_BODY void NodeValuesBody(const double* lam, const double* att, const cplx* Z, const cplx* W,
                                     int count, bool galvanic, cplx iOmegaMu0, cplx* K, cplx* Wo, cplx* G,
                                     cplx* dKdZ, cplx* dGdZ) {
  if (galvanic)
    NodeValuesLoop<Derivatives, true>(lam, att, Z, W, count, iOmegaMu0, K, Wo, G, dKdZ, dGdZ);
  else
    NodeValuesLoop<Derivatives, false>(lam, att, Z, W, count, iOmegaMu0, K, Wo, G, dKdZ, dGdZ);
}

// The node derivatives of every layer (or thickness) j of a batch: dK = dK/dZ
// dZ, dW, dG = dW + dG/dZ dZ. The inputs are [j * count + node], the outputs
// [j * stride + node]; without dW only dK is formed.
QORV_INLINE_BODY void LayerDerivativesBody(int layers, int count, size_t stride, const cplx* dZc,
                                           const cplx* dWc, const cplx* dKdZc, const cplx* dGdZc, cplx* Kc,
                                           cplx* Wdc, cplx* Gc) {
  const double* __restrict a = reinterpret_cast<const double*>(dKdZc);
  const double* __restrict c = reinterpret_cast<const double*>(dGdZc);
  for (int j = 0; j < layers; ++j) {
    const double* __restrict z = reinterpret_cast<const double*>(dZc + static_cast<size_t>(j) * count);
    double* __restrict k = reinterpret_cast<double*>(Kc + j * stride);
    for (int i = 0; i < count; ++i) {
      const double ar = a[2 * i], ai = a[2 * i + 1], zr = z[2 * i], zi = z[2 * i + 1];
      k[2 * i] = ProductRe(ar, ai, zr, zi);
      k[2 * i + 1] = ProductIm(ar, ai, zr, zi);
    }
    if (dWc == nullptr) continue;
    const double* __restrict w = reinterpret_cast<const double*>(dWc + static_cast<size_t>(j) * count);
    double* __restrict wd = reinterpret_cast<double*>(Wdc + j * stride);
    double* __restrict g = reinterpret_cast<double*>(Gc + j * stride);
    for (int i = 0; i < count; ++i) {
      const double cr = c[2 * i], ci = c[2 * i + 1], zr = z[2 * i], zi = z[2 * i + 1];
      const double wr = w[2 * i], wi = w[2 * i + 1];
      wd[2 * i] = wr;
      wd[2 * i + 1] = wi;
      g[2 * i] = wr + ProductRe(cr, ci, zr, zi);
      g[2 * i + 1] = wi + ProductIm(cr, ci, zr, zi);
    }
  }
}

// One weighted node sum: *out = sum over k of src[k] w[k], always from the
// last node down to the first, so that a sum never depends on how the nodes
// were shared among threads.
struct SumJob {
  const cplx* src;
  const double* w;
  cplx* out;
};

QORV_INLINE_BODY void WeightedSumsBody(const SumJob* jobs, size_t count, int n) {
  size_t t = 0;
  // Four sums side by side: eight independent additions per node instead of
  // one chain of dependent ones.
  for (; t + 4 <= count; t += 4) {
    const double* s0 = reinterpret_cast<const double*>(jobs[t].src);
    const double* s1 = reinterpret_cast<const double*>(jobs[t + 1].src);
    const double* s2 = reinterpret_cast<const double*>(jobs[t + 2].src);
    const double* s3 = reinterpret_cast<const double*>(jobs[t + 3].src);
    const double *w0 = jobs[t].w, *w1 = jobs[t + 1].w, *w2 = jobs[t + 2].w, *w3 = jobs[t + 3].w;
    double r0 = 0.0, i0 = 0.0, r1 = 0.0, i1 = 0.0, r2 = 0.0, i2 = 0.0, r3 = 0.0, i3 = 0.0;
    for (int k = n - 1; k >= 0; --k) {
      r0 += s0[2 * k] * w0[k];
      i0 += s0[2 * k + 1] * w0[k];
      r1 += s1[2 * k] * w1[k];
      i1 += s1[2 * k + 1] * w1[k];
      r2 += s2[2 * k] * w2[k];
      i2 += s2[2 * k + 1] * w2[k];
      r3 += s3[2 * k] * w3[k];
      i3 += s3[2 * k + 1] * w3[k];
    }
    *jobs[t].out = cplx(r0, i0);
    *jobs[t + 1].out = cplx(r1, i1);
    *jobs[t + 2].out = cplx(r2, i2);
    *jobs[t + 3].out = cplx(r3, i3);
  }
  for (; t < count; ++t) {
    const double* src = reinterpret_cast<const double*>(jobs[t].src);
    const double* w = jobs[t].w;
    double re = 0.0, im = 0.0;
    for (int k = n - 1; k >= 0; --k) {
      re += src[2 * k] * w[k];
      im += src[2 * k + 1] * w[k];
    }
    *jobs[t].out = cplx(re, im);
  }
}

void NodeValuesDefault(const double* lam, const double* att, const cplx* Z, const cplx* W, int count,
                       bool galvanic, cplx iOmegaMu0, cplx* K, cplx* Wo, cplx* G) {
  NodeValuesBody<false>(lam, att, Z, W, count, galvanic, iOmegaMu0, K, Wo, G, nullptr, nullptr);
}
void NodeValuesDerivativesDefault(const double* lam, const double* att, const cplx* Z, const cplx* W, int count,
                                  bool galvanic, cplx iOmegaMu0, cplx* K, cplx* Wo, cplx* G, cplx* dKdZ,
                                  cplx* dGdZ) {
  NodeValuesBody<true>(lam, att, Z, W, count, galvanic, iOmegaMu0, K, Wo, G, dKdZ, dGdZ);
}
void LayerDerivativesDefault(int layers, int count, size_t stride, const cplx* dZ, const cplx* dW,
                             const cplx* dKdZ, const cplx* dGdZ, cplx* K, cplx* Wd, cplx* G) {
  LayerDerivativesBody(layers, count, stride, dZ, dW, dKdZ, dGdZ, K, Wd, G);
}
void WeightedSumsDefault(const SumJob* jobs, size_t count, int n) { WeightedSumsBody(jobs, count, n); }

#ifdef QORV_WIDE_KERNEL
QORV_WIDE_TARGET void NodeValuesWide(const double* lam, const double* att, const cplx* Z, const cplx* W,
                                     int count, bool galvanic, cplx iOmegaMu0, cplx* K, cplx* Wo, cplx* G) {
  NodeValuesBody<false>(lam, att, Z, W, count, galvanic, iOmegaMu0, K, Wo, G, nullptr, nullptr);
}
QORV_WIDE_TARGET void NodeValuesDerivativesWide(const double* lam, const double* att, const cplx* Z,
                                                const cplx* W, int count, bool galvanic, cplx iOmegaMu0, cplx* K,
                                                cplx* Wo, cplx* G, cplx* dKdZ, cplx* dGdZ) {
  NodeValuesBody<true>(lam, att, Z, W, count, galvanic, iOmegaMu0, K, Wo, G, dKdZ, dGdZ);
}
QORV_WIDE_TARGET void LayerDerivativesWide(int layers, int count, size_t stride, const cplx* dZ, const cplx* dW,
                                           const cplx* dKdZ, const cplx* dGdZ, cplx* K, cplx* Wd, cplx* G) {
  LayerDerivativesBody(layers, count, stride, dZ, dW, dKdZ, dGdZ, K, Wd, G);
}
QORV_WIDE_TARGET void WeightedSumsWide(const SumJob* jobs, size_t count, int n) {
  WeightedSumsBody(jobs, count, n);
}
#endif

bool WideBuild() {
#ifdef QORV_WIDE_KERNEL
  return ActiveKernelVectorPath() == KernelVectorPath::Wide;
#else
  return false;
#endif
}

void NodeValues(const double* lam, const double* att, const cplx* Z, const cplx* W, int count, bool galvanic,
                cplx iOmegaMu0, cplx* K, cplx* Wo, cplx* G) {
#ifdef QORV_WIDE_KERNEL
  if (WideBuild()) return NodeValuesWide(lam, att, Z, W, count, galvanic, iOmegaMu0, K, Wo, G);
#endif
  NodeValuesDefault(lam, att, Z, W, count, galvanic, iOmegaMu0, K, Wo, G);
}

void NodeValuesDerivatives(const double* lam, const double* att, const cplx* Z, const cplx* W, int count,
                           bool galvanic, cplx iOmegaMu0, cplx* K, cplx* Wo, cplx* G, cplx* dKdZ, cplx* dGdZ) {
#ifdef QORV_WIDE_KERNEL
  if (WideBuild())
    return NodeValuesDerivativesWide(lam, att, Z, W, count, galvanic, iOmegaMu0, K, Wo, G, dKdZ, dGdZ);
#endif
  NodeValuesDerivativesDefault(lam, att, Z, W, count, galvanic, iOmegaMu0, K, Wo, G, dKdZ, dGdZ);
}

void LayerDerivatives(int layers, int count, size_t stride, const cplx* dZ, const cplx* dW, const cplx* dKdZ,
                      const cplx* dGdZ, cplx* K, cplx* Wd, cplx* G) {
#ifdef QORV_WIDE_KERNEL
  if (WideBuild()) return LayerDerivativesWide(layers, count, stride, dZ, dW, dKdZ, dGdZ, K, Wd, G);
#endif
  LayerDerivativesDefault(layers, count, stride, dZ, dW, dKdZ, dGdZ, K, Wd, G);
}

void WeightedSums(const std::vector<SumJob>& jobs, int n) {
#ifdef QORV_WIDE_KERNEL
  if (WideBuild()) return WeightedSumsWide(jobs.data(), jobs.size(), n);
#endif
  WeightedSumsDefault(jobs.data(), jobs.size(), n);
}

// The sums of one frequency, gathered before they run so that the sums of
// all layers go side by side; it only grows.
thread_local std::vector<SumJob> sumJobs;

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
  const cplx* sources[3] = {K, W, G};
  for (const SumTerm& t : plan_) {
    if (t.source != SrcK && !needGalvanic_) {
      target[t.family][t.slot] = cplx();  // no TM part computed: W = G = 0
      continue;
    }
    sumJobs.push_back({sources[t.source], planWeights_.data() + t.weightStart, &target[t.family][t.slot]});
  }
}

void ForwardEngine::KernelChunkThunk(void* self, int chunk) {
  static_cast<ForwardEngine*>(self)->RunKernelChunk(chunk);
}

namespace {

// Per-thread scratch of one batch's derivatives; it only grows.
thread_local std::vector<cplx> nodeScratch;

// Computations that keep writing the levels after the last one that found
// layers to share.
constexpr int kLevelUse = 16;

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
      const size_t at = b * N + k0;
      if (writeLevels_) {
        const size_t items = static_cast<size_t>(N) * media_.size();
        double* w = needGalvanic_ ? levelW_.data() + at : nullptr;
        KernelRecursionBatchLevels(m, lam.data() + k0, count, needGalvanic_, keptLayers_, levelZ_.data() + at,
                                   levelZ_.data() + items + at, w, w ? w + items : nullptr, 2 * items, Z, W);
      } else {
        KernelRecursionBatch(m, lam.data() + k0, count, needGalvanic_, Z, W);
      }
      NodeValues(lam.data() + k0, attenuation_.data() + k0, Z, W, count, needGalvanic_, m.iOmegaMu0,
                 nodeK_.data() + at, nodeW_.data() + at, nodeG_.data() + at);
      item += count;
    }
    return;
  }
  // The derivative outputs of a batch are [layer * count + node], followed by
  // dK/dZ and dG/dZ of each node.
  if (nodeScratch.size() < static_cast<size_t>((4 * n + 2) * kBatch)) nodeScratch.resize((4 * n + 2) * kBatch);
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
    cplx* dKdZ = nodeScratch.data() + 4 * n * kBatch;
    cplx* dGdZ = dKdZ + kBatch;
    KernelRecursionBatchDerivatives(m, lam.data() + k0, count, needGalvanic_, Z, W, out);
    const size_t at = b * N + k0;
    NodeValuesDerivatives(lam.data() + k0, attenuation_.data() + k0, Z, W, count, needGalvanic_, m.iOmegaMu0,
                          nodeK_.data() + at, nodeW_.data() + at, nodeG_.data() + at, dKdZ, dGdZ);
    // Layer (thickness) j of frequency b at [(b * layers + j) * N + node].
    const size_t rho = b * n * N + k0, thick = b * nh * N + k0;
    LayerDerivatives(n, count, N, out.dZdRho, out.dWdRho, dKdZ, dGdZ, derivK_.data() + rho,
                     derivW_.data() + rho, derivG_.data() + rho);
    if (out.dZdH != nullptr)
      LayerDerivatives(nh, count, N, out.dZdH, out.dWdH, dKdZ, dGdZ, derivKh_.data() + thick,
                       derivWh_.data() + thick, derivGh_.data() + thick);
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
  if (!WithDerivatives) {
    // The bottom layers that every frequency shares, bit for bit, with the
    // last computation on the same nodes keep their levels.
    int kept = 0;
    if (levelSet_ == activeSet_ && levelNodes_ == N && levelGalvanic_ == needGalvanic_ &&
        levelMedia_.size() == F) {
      kept = n;
      for (size_t b = 0; b < F && kept > 0; ++b)
        kept = std::min(kept, SameBottomLayers(media_[b], levelMedia_[b]));
    }
    // Layers that could have been shared turn the writing on for a while.
    if (kept > 0) levelUse_ = kLevelUse;
    writeLevels_ = levelUse_ > 0;
    if (levelUse_ > 0) --levelUse_;
    keptLayers_ = levelsKept_ ? kept : 0;
    if (writeLevels_) {
      const size_t levelSize = 2 * static_cast<size_t>(n) * items;
      if (levelZ_.size() < levelSize) levelZ_.resize(levelSize);
      if (needGalvanic_ && levelW_.size() < levelSize) levelW_.resize(levelSize);
    }
  }
  // The recursions of all frequencies and nodes are independent: the threads
  // take them in chunks, a few per thread so that uneven chunks even out.
  const int threads = WorkerThreadCount();
  const size_t chunks = threads == 1 ? 1 : static_cast<size_t>(threads) * 4;
  chunkSize_ = std::max<size_t>(1, (items + chunks - 1) / chunks);
  const int chunkCount = static_cast<int>((items + chunkSize_ - 1) / chunkSize_);
  pool_->Run(chunkCount, &ForwardEngine::KernelChunkThunk, this);
  if (!WithDerivatives) {
    levelsKept_ = writeLevels_;
    levelMedia_ = media_;
    levelSet_ = activeSet_;
    levelNodes_ = N;
    levelGalvanic_ = needGalvanic_;
  }
}

void ForwardEngine::SumFrequency(bool WithDerivatives, const multireceiver& Setup, size_t b) {
  const HankelSet& set = ActiveSet();
  const int N = nodeCount_;
  const int n = layerCount_;
  const int nh = std::max(0, n - 1);
  omega_ = media_[b].omega;
  const size_t at = b * N;
  sumJobs.clear();
  ZeroPlanSlots(sums_);
  AccumulatePlan(sums_, nodeK_.data() + at, nodeW_.data() + at, nodeG_.data() + at);
  if (WithDerivatives) {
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
  WeightedSums(sumJobs, N);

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
}

void ForwardEngine::ComputeKernelAllWavenumbers(bool WithDerivatives, multireceiver& Setup,
                                                const std::vector<cplx>& RhoOmega, double omega,
                                                const arofdoubleM& Thickness, const arofdoubleM& Mu) {
  ComputeNodeKernels(WithDerivatives, Setup, {RhoOmega}, {omega}, Thickness, Mu);
  SumFrequency(WithDerivatives, Setup, 0);
}

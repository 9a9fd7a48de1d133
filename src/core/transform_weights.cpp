#include "core/transform_weights.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <numbers>

#include "core/globals.h"
#include "core/linear_algebra.h"

namespace {

// Module caches, alive for the whole run and shared by every thread. A
// pseudo-inverse depends on its key alone, so once made it stays; an entry is
// made by the first thread that asks for it while later askers wait for it
// (std::call_once) instead of making it again.
struct HankelInverseKey {
  int kind = 0;
  int n = 0;
  // The cut of its singular values (coarser for time-domain order 0), the
  // number of fitted samples and the span of the nodes (the basis matrix
  // depends on the ratio Max / Min).
  double rel = 0.0;
  int count = -1;
  long double ratio = 0.0L;
  auto operator<=>(const HankelInverseKey&) const = default;
};
struct InverseEntry {
  std::once_flag made;
  araroffloatM inverse;
};
std::mutex g_mutex;
std::map<HankelInverseKey, std::shared_ptr<InverseEntry>> g_hankel;
std::once_flag g_fourierMade;
arofdoubleM g_fourierNodes;
std::shared_ptr<InverseEntry> g_cosine = std::make_shared<InverseEntry>();
std::shared_ptr<InverseEntry> g_sine = std::make_shared<InverseEntry>();

std::shared_ptr<InverseEntry> HankelEntry(const HankelInverseKey& key) {
  std::lock_guard<std::mutex> lock(g_mutex);
  std::shared_ptr<InverseEntry>& e = g_hankel[key];
  if (!e) e = std::make_shared<InverseEntry>();
  return e;
}

// n values log-spaced from lo to hi, computed in extended precision.
arofdoubleM LogSpacedNodes(int n, long double lo, long double hi) {
  arofdoubleM nodes(n);
  const long double ratio = hi / lo;
  for (int i = 0; i < n; ++i)
    nodes[i] = static_cast<double>(lo * std::pow(ratio, static_cast<long double>(i) / (n - 1)));
  return nodes;
}

bool ValidNodeRange(int n, long double lo, long double hi) { return n >= 2 && lo > 0.0L && hi > 0.0L; }

// Basis function b of the Hankel fit (node lambdaB) at wavenumber lambda.
long double HankelBasis(int kind, long double lambda, long double lambdaB) {
  const long double u = lambda / lambdaB;
  return kind == 0 ? u * std::exp(-u * u) : u * u * std::exp(1.0L - u * u);
}

// Closed-form Hankel transform of that basis function at distance rho.
long double HankelBasisTransform(int kind, long double rho, long double lambdaB) {
  const long double v = lambdaB * rho / 2.0L;
  const long double half = lambdaB / 2.0L;
  return kind == 0 ? half * std::exp(-v * v) : rho * half * half * std::exp(1.0L - v * v);
}

// Basis function b of the Fourier fit: omegaB is its inverse width.
long double FourierBasis(bool sine, long double omega, long double omegaB) {
  const long double x = omega * omegaB;
  return (sine ? omega : 1.0L) * std::exp(-x * x);
}

// Its closed-form cosine (or sine) transform at time t.
long double FourierBasisTransform(bool sine, long double t, long double omegaB) {
  const long double sqrtPi = std::sqrt(std::numbers::pi_v<long double>);
  const long double decay = std::exp(-t * t / (4.0L * omegaB * omegaB));
  return sine ? sqrtPi * t / (4.0L * omegaB * omegaB * omegaB) * decay : sqrtPi / (2.0L * omegaB) * decay;
}

// The pseudo-inverse of the Hankel fit of one order over these nodes: made by
// the first caller, shared afterwards.
std::shared_ptr<InverseEntry> HankelInverse(int kind, int n, int count, const arofdoubleM& Nodes, long double ratio,
                                            bool timeDomainCut) {
  // The order-0 fit of time-domain data tolerates a coarser cut.
  const HankelInverseKey key{kind, n, (kind == 0 && timeDomainCut) ? 1e-10 : 1e-12, count, ratio};
  const std::shared_ptr<InverseEntry> entry = HankelEntry(key);
  std::call_once(entry->made, [&] {
    araroffloatM m(n, aroffloatM(n, 0.0L));
    for (int b = 0; b < n; ++b)
      for (int s = 0; s < count; ++s) m[b][s] = HankelBasis(kind, Nodes[s], Nodes[b]);
    entry->inverse = PseudoInverseExtended(m, key.rel);
  });
  return entry;
}

}  // namespace

araroffloatM PseudoInverseExtended(const araroffloatM& a, double rel) {
  araroffloatM u(a);
  aroffloatM w;
  araroffloatM v;
  SVDecomposeExtended(u, w, v);
  const size_t n = w.size();
  long double wmax = 0.0L;
  for (long double x : w) wmax = std::max(wmax, x);
  const long double threshold = static_cast<long double>(rel) * wmax;
  for (long double& x : w) x = (x != 0.0L && x >= threshold) ? 1.0L / x : 0.0L;
  const size_t m = u.size();
  araroffloatM r(n, aroffloatM(m, 0.0L));
  for (size_t i = 0; i < n; ++i)
    for (size_t j = 0; j < m; ++j) {
      long double s = 0.0L;
      for (size_t k = 0; k < n; ++k) s += v[i][k] * w[k] * u[j][k];
      r[i][j] = s;
    }
  return r;
}

void PrepareHankelInverse(int Kind, int NodeCount, long double Min, long double Max, bool TimeDomainCut) {
  if (!ValidNodeRange(NodeCount, Min, Max)) return;
  HankelInverse(Kind == 0 ? 0 : 1, NodeCount, NodeCount, LogSpacedNodes(NodeCount, Min, Max), Max / Min, TimeDomainCut);
}

void ClearHankelBasisCache() {
  // A pseudo-inverse depends on its key alone, so nothing made for one data
  // set can be wrong for the next: the made ones are kept, and a new project
  // or a switch between time and frequency domain does not pay for them
  // again. Only a cache that grew past any real use is emptied (entries in
  // use elsewhere stay alive through their shared pointers).
  std::lock_guard<std::mutex> lock(g_mutex);
  if (g_hankel.size() > 64) g_hankel.clear();
}

void HankelTransformWeights(int Kind, int NodeCount, int Count, long double Min, long double Max,
                            const arofdoubleM& Offsets, arofdoubleM& Nodes, ararofdoubleM& Weights) {
  const int kind = Kind == 0 ? 0 : 1;
  if (!ValidNodeRange(NodeCount, Min, Max)) {
    Nodes.clear();
    Weights.assign(Offsets.size(), arofdoubleM());
    return;
  }
  const int n = NodeCount;
  const int count = std::clamp(Count, 0, n);
  Nodes = LogSpacedNodes(n, Min, Max);

  const araroffloatM& p = HankelInverse(kind, n, count, Nodes, Max / Min, TimeDomain)->inverse;

  Weights.assign(Offsets.size(), arofdoubleM(n, 0.0));
  aroffloatM g(n, 0.0L);
  for (size_t r = 0; r < Offsets.size(); ++r) {
    for (int b = 0; b < count; ++b) g[b] = HankelBasisTransform(kind, Offsets[r], Nodes[b]);
    for (int s = 0; s < n; ++s) {
      long double sum = 0.0L;
      for (int b = 0; b < n; ++b) sum += g[b] * p[s][b];
      Weights[r][s] = static_cast<double>(sum);
    }
  }
}

void FourierTransformWeights(int NodeCount, int Count, arofdoubleM& Frequencies, long double Min,
                             long double Max, double Time, bool Sine, arofdoubleM& Weights) {
  std::call_once(g_fourierMade, [&] {
    if (ValidNodeRange(NodeCount, Min, Max)) g_fourierNodes = LogSpacedNodes(NodeCount, Min, Max);
  });
  Frequencies = g_fourierNodes;
  const int n = static_cast<int>(g_fourierNodes.size());
  const int count = std::clamp(Count, 0, n);

  // The count of the first call fixes each inverse, as the nodes are fixed.
  InverseEntry& entry = Sine ? *g_sine : *g_cosine;
  std::call_once(entry.made, [&] {
    if (n == 0) return;
    araroffloatM a(n, aroffloatM(n, 0.0L));
    for (int s = 0; s < n; ++s)
      for (int b = 0; b < count; ++b) a[s][b] = FourierBasis(Sine, g_fourierNodes[s], g_fourierNodes[b]);
    entry.inverse = PseudoInverseExtended(a, 1e-12);
  });
  const araroffloatM& p = entry.inverse;

  aroffloatM g(n, 0.0L);
  for (int b = 0; b < count; ++b) g[b] = FourierBasisTransform(Sine, Time, g_fourierNodes[b]);
  const long double factor = (Sine ? 2.0L : -2.0L) / std::numbers::pi_v<long double>;
  Weights.assign(n, 0.0);
  for (int s = 0; s < n; ++s) {
    long double sum = 0.0L;
    for (int b = 0; b < n; ++b) sum += g[b] * p[b][s];
    Weights[s] = static_cast<double>(factor * sum);
  }
}

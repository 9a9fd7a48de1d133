#pragma once

#include <complex>
#include <vector>

#include "core/arrays.h"

// The layered-earth kernel: for one angular frequency and one real horizontal
// wavenumber lambda, the surface values of a stack of Cole-Cole layers under an
// air half-space (time dependence exp(+i omega t)).
//
// The interfaces speak std::complex<double> (the records that leave the
// modeller use Complex); inside, the batched recursions keep real and
// imaginary parts in separate rows of nodes so that they vectorize.

using cplx = std::complex<double>;

// Cole-Cole resistivity rho * (1 - eta (1 - 1/(1 + (i omega tau)^c))), eta in
// percent.
Complex ColeColeResistivity(double omega, double rho, double etaPercent, double tau, double c);
cplx ColeColeResistivityC(double omega, double rho, double etaPercent, double tau, double c);

// Partial derivatives of the Cole-Cole resistivity at omega with respect to
// rho, eta (as a fraction, not percent), tau and c.
struct ColeColePartials {
  cplx dRho, dEta, dTau, dC;
};
ColeColePartials ColeColeDerivatives(double omega, double rho, double etaPercent, double tau, double c);

// The per-frequency inputs of the recursion.
struct KernelMedium {
  double omega = 0.0;
  std::vector<cplx> rhoOmega;     // complex resistivity per layer (n)
  std::vector<cplx> z;            // medium values: [0] air, [j+1] layer j (n+1)
  std::vector<double> mu;         // relative permeability per layer (n)
  std::vector<double> invMu;      // its inverse
  std::vector<double> thickness;  // n-1
  std::vector<cplx> dzdRho;       // d z_(j+1) / d rho_j(omega) (n)
  cplx iOmegaMu0;
  int Layers() const { return static_cast<int>(rhoOmega.size()); }
};

// Fills the medium: z = -omega^2 mu eps0 + i omega mu / rho(omega), so that
// u^2 = lambda^2 - k^2 with k^2 = omega^2 mu eps - i omega mu sigma. Missing
// permeabilities (a shorter array) count as 1.
void SetKernelMedium(KernelMedium& medium, double omega, const std::vector<cplx>& rhoOmega,
                     const arofdoubleM& mu, const arofdoubleM& thickness);

// u_m = sqrt(lambda^2 + z_m), principal root; m = 0 air, m = j+1 layer j.
cplx VerticalWavenumber(const KernelMedium& medium, int m, double lambda);

// Caller-owned derivative outputs of one node. Null pointers are not written.
struct KernelDerivativeOut {
  cplx* dZdRho = nullptr;  // n
  cplx* dWdRho = nullptr;  // n (only with the galvanic part)
  cplx* dZdH = nullptr;    // n-1 (only when thickness derivatives are wanted)
  cplx* dWdH = nullptr;    // n-1
};

// The TE surface value Z and, when needGalvanic, the TM value W at lambda.
// The TE interface conditions carry u_j / mu_j. With deriv, the exact
// derivatives with respect to each layer's complex resistivity and thickness.
// A layer whose decay factor exp(-2 u h) is below the rounding of 1 (taken as
// 0) hides the layers below it: its value is its own admittance, and the
// partials of the layers below are 0. Every recursion below does the same.
void KernelRecursion(const KernelMedium& medium, double lambda, bool needGalvanic, cplx& Z, cplx& W,
                     const KernelDerivativeOut* deriv);

// The same with derivatives for count wavenumbers at once; the outputs of out
// are laid out [layer * count + node]. KernelRecursion with derivatives is
// this for one node.
void KernelRecursionBatchDerivatives(const KernelMedium& medium, const double* lambda, int count,
                                     bool needGalvanic, cplx* Z, cplx* W, const KernelDerivativeOut& out);

// The same without derivatives for count wavenumbers at once; the values are
// those of KernelRecursion, bit for bit.
void KernelRecursionBatch(const KernelMedium& medium, const double* lambda, int count, bool needGalvanic,
                          cplx* Z, cplx* W);

// The same keeping the value at the top of every layer j (its level) in rows
// of real and imaginary parts: Z's at zRe[j * stride + i] and zIm[j * stride
// + i], W's likewise (only with needGalvanic; W is 0 without). The levels of
// the bottom `kept` layers are read as they stand, made by an earlier call for
// the same nodes and the same bottom layers (SameBottomLayers); only the
// layers above them are computed. The values are those of
// KernelRecursionBatch, bit for bit.
void KernelRecursionBatchLevels(const KernelMedium& medium, const double* lambda, int count,
                                bool needGalvanic, int kept, double* zRe, double* zIm, double* wRe,
                                double* wIm, size_t stride, cplx* Z, cplx* W);
// How many layers, counted from the half-space up, two media of the same
// frequency have bit for bit alike (resistivity, medium value, permeability,
// thickness): the levels of those layers are the same in both.
int SameBottomLayers(const KernelMedium& a, const KernelMedium& b);

// The build of the batched recursions that runs: the default (SSE2) one or
// the wider one for x86-64-v3 processors (AVX2), which is chosen at start-up
// when the processor has it. Both give the same bits.
enum class KernelVectorPath { Default, Wide };
bool WideKernelAvailable();
// Makes Path the running build (Wide only where available, else Default) and
// returns the one that ran before. Meant for tests and benchmarks, between
// computations.
KernelVectorPath SelectKernelVectorPath(KernelVectorPath Path);
KernelVectorPath ActiveKernelVectorPath();

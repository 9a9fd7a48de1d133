#pragma once

#include <array>
#include <memory>
#include <vector>

#include "core/acquisition.h"
#include "core/arrays.h"
#include "forward/layered_kernel.h"
#include "forward/worker_pool.h"

// The layered-earth forward modeller of a station's acquisition set-up: the
// station geometry preparation, the wavenumber integration on a worker pool,
// the time transform, the receiver fields and the response entry points.
//
// One ForwardEngine owns the caches that all stations share (KernelCache with
// its Hankel weights, TransformCache, ReceiverFilters) and the per-frequency
// work arrays; it serves one computation at a time.

// The thirteen families of kernel integrals of one frequency (or of one
// derivative of the kernel). Families 0..5 and 7..12 are indexed by the offset's
// index in KernelCache, family 6 by the receiver.
using KernelFamilies = std::array<std::vector<cplx>, 13>;

inline constexpr int TransformFrequencyCount = 100;

class ForwardEngine {
 public:
  ForwardEngine();
  ~ForwardEngine();
  ForwardEngine(const ForwardEngine&) = delete;
  ForwardEngine& operator=(const ForwardEngine&) = delete;

  // Changes whenever the caches are emptied, and differs between engines: a
  // set-up prepared under one identity is prepared again under another.
  std::uint64_t Identity() const { return identity_; }

  // --- worker pool: count includes the calling thread; 1 runs inline ---
  void SetWorkerThreadCount(int count);
  int WorkerThreadCount() const;

  // --- entry points ---
  // Every receiver's complex response on the channel grid Times (masked
  // channels hold (MissingValue, MissingValue)). Time domain: real part is the
  // transient per unit current times the receiver's Factor.
  void ForwardResponse(multireceiver& Setup, const ararofdoubleM& Mask, const arofdoubleM& Times,
                       const arofdoubleM& Keys, const arofdoubleM& Rho, const arofdoubleM& Eta,
                       const arofdoubleM& Tau, const arofdoubleM& C, const arofdoubleM& Mu,
                       const arofdoubleM& Thickness, ararofdoubleM& Aux, ararofcomplexM& Responses);
  // Sens[kind][layer][column], kinds 0 rho, 1 eta (per percent), 2 tau, 3 c,
  // 4 mu (always 0), 5 thickness; combined by the data mode.
  void ForwardResponseWithSensitivities(multireceiver& Setup, const ararofdoubleM& Mask,
                                        const arofdoubleM& Times, const arofdoubleM& Keys,
                                        const arofdoubleM& Rho, const arofdoubleM& Eta,
                                        const arofdoubleM& Tau, const arofdoubleM& C, const arofdoubleM& Mu,
                                        const arofdoubleM& Thickness, arararofdoubleM& Sens);
  void FrequencyLoop(multireceiver& Setup, bool WithDerivatives, const arofdoubleM& Rho,
                     const arofdoubleM& Eta, const arofdoubleM& Tau, const arofdoubleM& C,
                     const arofdoubleM& Mu, const arofdoubleM& Thickness);

  // --- station preparation ---
  void PrepareStation(multireceiver& Setup);
  void PrepareStationGeometry(multireceiver& Setup);
  void PrepareReceiverTimeTransform(multireceiver& Setup, int r);
  void PrepareLoopFilter(multireceiver& Setup, int r);
  void UseOwnTransmitter(multireceiver& Setup, int r);
  void RestoreTransmitter(multireceiver& Setup, int r);

  // --- one frequency ---
  // The kernel integrals of one frequency into Sums() (and the derivative sets).
  void ComputeKernelAllWavenumbers(bool WithDerivatives, multireceiver& Setup,
                                   const std::vector<cplx>& RhoOmega, double omega,
                                   const arofdoubleM& Thickness, const arofdoubleM& Mu);
  // The same split in two: the kernel at every node of every frequency, shared
  // by the worker pool, then the sums of frequency b on the calling thread.
  void ComputeNodeKernels(bool WithDerivatives, const multireceiver& Setup,
                          const std::vector<std::vector<cplx>>& RhoOmega, const arofdoubleM& Omegas,
                          const arofdoubleM& Thickness, const arofdoubleM& Mu);
  void SumFrequency(bool WithDerivatives, const multireceiver& Setup, size_t b);
  Complex ReceiverField(const multireceiver& Setup, int r, const KernelFamilies& Sums) const;
  void ReceiverFrequencyStep(bool WithDerivatives, multireceiver& Setup, int r, double omega, int Column);

  // --- caches ---
  // Empties TransformCache, ReceiverFilters, the Hankel weights and KernelCache.
  void ClearForwardModelCache();
  // After a change of FilterLength: empties KernelCache, the node lists, the
  // cached Hankel basis and ReceiverFilters.
  void ResetModellingCache();

  // Distinct source-receiver offsets of the node set in use, and their weights.
  const arofdoubleM& KernelCache() const;
  const arofdoubleM& WavenumberNodes() const;
  const std::vector<loopoptfilt>& ReceiverFilters() const { return receiverFilters_; }
  const std::vector<timepulserecord>& TransformCache() const { return transformCache_; }
  // The 100 transform frequencies (rad/s), made on first use.
  const arofdoubleM& TransformFrequencies();
  // Grid indices of the unmasked channels of the last mask row of the last
  // ForwardResponse.
  const arofintM& ChannelIndex() const { return channelIndex_; }
  // Results of the last frequency (tests and diagnostics).
  const KernelFamilies& Sums() const { return sums_; }

 private:
  // Hankel weights for one node set: FilterLength nodes between Min and Max.
  // Keyed by all three and the domain (the time-domain fit cuts more
  // coarsely), so that a station with another node range, a new filter length
  // or the other domain never reads weights made for other nodes or fits.
  struct HankelSet {
    int N = 0;
    double Min = 0, Max = 0;
    bool TimeDomain = false;
    arofdoubleM Nodes;
    arofdoubleM Offsets;
    ararofdoubleM J0, J1;
  };
  // A precomputed term of the node summation: family f at slot (offset or
  // receiver) gets sum over k of source[k] * weights[k].
  struct SumTerm {
    int family, slot, source;  // source 0 K, 1 W, 2 G
    size_t weightStart;
  };

  HankelSet& ActiveSet();
  const HankelSet* FindSet(int n, double mn, double mx) const;
  int FindOrAddOffsetInSet(double value);
  void BuildSumPlan(const multireceiver& Setup);
  void RunKernelChunk(int chunk);
  static void KernelChunkThunk(void* self, int chunk);
  // Queues the plan's node sums of K, W and G into target (SumFrequency runs
  // the queue).
  void AccumulatePlan(KernelFamilies& target, const cplx* K, const cplx* W, const cplx* G);
  void ZeroPlanSlots(KernelFamilies& target) const;
  void StoreTimeSensitivities(ABCDMNOPrecords& R, int Column, bool cole, bool thick) const;

  std::vector<HankelSet> hankelSets_;
  int activeSet_ = -1;
  std::vector<loopoptfilt> receiverFilters_;
  std::vector<int> receiverFilterSet_;  // node set a filter's weights belong to
  std::vector<timepulserecord> transformCache_;
  std::vector<double> transformWindows_;       // gate width each entry was made for
  std::vector<arofcomplexM> transformShapes_;  // waveform shape each entry was made for
  arofdoubleM transformFrequencies_;
  arofintM channelIndex_;
  arofdoubleM frequencyList_;  // angular frequencies of the current run
  bool frequencyDomainRun_ = false;

  // saved transmitter while a receiver's own one is in force
  arofcomplexM savedTxGeometry_;
  int savedTxType_ = 0, savedTxTypeSaved_ = 0;

  // kernel values per frequency b and node k at [b * N + k]; derivatives per
  // layer (thickness) j at [(b * n + j) * N + k], contiguous over the nodes
  std::vector<KernelMedium> media_;
  arofdoubleM attenuation_;
  bool withDerivatives_ = false, thicknessDerivatives_ = false, needGalvanic_ = false;
  int nodeCount_ = 0, layerCount_ = 0;
  size_t chunkSize_ = 0;
  std::vector<cplx> nodeK_, nodeW_, nodeG_;
  std::vector<cplx> derivK_, derivW_, derivG_, derivKh_, derivWh_, derivGh_;
  KernelFamilies sums_;
  std::vector<KernelFamilies> layerSums_, thicknessSums_;
  std::vector<SumTerm> plan_;
  std::vector<double> planWeights_;
  std::vector<int> planOffsets_;  // used offsets, for zeroing
  int planReceivers_ = 0;
  double omega_ = 0;
  // model values of the frequency loop
  arofdoubleM rho_, eta_, tau_, c_;
  std::vector<std::vector<cplx>> rhoOmega_;
  bool coleDerivatives_ = true, thickDerivatives_ = true;

  // The recursion's value at the top of every layer of the last computation
  // without derivatives, per frequency and node (KernelRecursionBatchLevels),
  // with the media and the node set it was made for. A computation whose
  // bottom layers are those of the last one (the stations of a 1.5D window
  // share their lower layers) starts from the kept levels.
  // The levels are only written while computations do share layers (a
  // station-by-station run never does): levelsKept_ tells whether the last
  // computation wrote them, levelUse_ counts down the computations that
  // write them since one found layers it could have shared.
  std::vector<double> levelZ_, levelW_;
  std::vector<KernelMedium> levelMedia_;
  int levelSet_ = -1, levelNodes_ = 0, keptLayers_ = 0, levelUse_ = 0;
  bool levelGalvanic_ = false, levelsKept_ = false, writeLevels_ = false;
  void ForgetLevels();

  std::unique_ptr<WorkerPool> pool_;
  std::uint64_t identity_ = 0;
  void RenewIdentity();
};

// The modeller of the program (the windows, the station response, the
// inversions) and free functions that forward to it. A thread that computes
// stations beside the others (a line-run thread) puts its own modeller in
// front for itself; DefaultForwardEngine() then returns that one.
ForwardEngine& DefaultForwardEngine();
// Returns the previous thread modeller (nullptr: none).
ForwardEngine* InstallThreadForwardEngine(ForwardEngine* Engine);
// Counts every emptying of the program modeller's caches (a new project, a
// new filter length), so that the thread modellers empty theirs as well.
std::uint64_t ForwardCacheGeneration();

// The program's worker pool: the main window passes its WorkerThreadCount
// (min(10, processors); the global lives with the window's state) at start-up
// and stops the pool when it closes.
void StartWorkerThreads(int Count);
void StopWorkerThreads();
void ClearForwardModelCache();
void ResetModellingCache();
// The wavenumber node range of a station's mode.
void NodeRange(int mode, double& mn, double& mx);

// Makes the transform tables a first response needs (the Fourier fits and the
// Hankel fits of both node ranges and both domains for FilterLength nodes), so
// that the program can build them in the background at start-up; a response
// that needs one of them meanwhile waits for it instead of making it again.
void PrepareTransformTables(int FilterLength);
// The entry points on the program's modeller.
void ForwardResponse(multireceiver& Setup, const ararofdoubleM& Mask, const arofdoubleM& Times,
                     const arofdoubleM& Keys, const arofdoubleM& Rho, const arofdoubleM& Eta,
                     const arofdoubleM& Tau, const arofdoubleM& C, const arofdoubleM& Mu,
                     const arofdoubleM& Thickness, ararofdoubleM& Aux, ararofcomplexM& Responses);
void ForwardResponseWithSensitivities(multireceiver& Setup, const ararofdoubleM& Mask,
                                      const arofdoubleM& Times, const arofdoubleM& Keys,
                                      const arofdoubleM& Rho, const arofdoubleM& Eta, const arofdoubleM& Tau,
                                      const arofdoubleM& C, const arofdoubleM& Mu,
                                      const arofdoubleM& Thickness, arararofdoubleM& Sens);

// How many responses (and responses with sensitivities) the entry points
// above computed since the program started, on every thread: the cost of an
// inversion in forward calls.
std::uint64_t ForwardResponseCount();
std::uint64_t SensitivityResponseCount();

// --- list helpers of the entry points ---
int FindFrequencyChannel(const arofdoubleM& Times, double T);
arofdoubleM SelectUnmasked(const arofdoubleM& MaskRow, const arofdoubleM& Values);
arofdoubleM ExpandToMask(const arofdoubleM& MaskRow, const arofdoubleM& Values);
arofcomplexM ExpandComplexToMask(const arofdoubleM& MaskRow, const arofcomplexM& Values);
arofdoubleM RealParts(const arofcomplexM& Values);

// Effective transmitter of receiver r: its own when it has one.
int ReceiverTxType(const multireceiver& Setup, int r);

// Distinct-offset lists of the station preparation.
inline constexpr double OffsetTolerancePercent = 1e-11;
inline constexpr double MinimumOffset = 0.1;
inline constexpr int SourceQuadratureOrder = 5;
inline constexpr int ReceiverQuadratureOrder = 5;
// Index of the first entry equal to Value within OffsetTolerancePercent, else
// Value is appended.
int FindOrAddOffset(arofdoubleM& List, double Value);
// The same for integers, exact match.
int FindOrAddIndex(int Value, arofintM& List);

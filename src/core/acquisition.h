#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "core/arrays.h"

// Records are plain values that start zeroed (as the stored files and the
// readers expect), except where a field names another default.
//
// How one sounding was measured: the transmitter, the receivers with their
// sweeps (current waveforms) and gates, and the forward model's work data for
// the station, kept inside the same records so that a station's geometry is
// prepared once and reused for every model. Lengths in metres, times in
// seconds, points are Complex values used as (x, y) in the station's frame.

// Transmitter types (multireceiver.TxType, ABCDMNOPrecords.TxType).
enum TxTypeCode : int { TxNone = -1, TxVMD = 0, TxHED = 1, TxLine = 2, TxLoop = 3, TxHMD = 4 };
// Receiver types (ABCDMNOPrecords.RxType).
enum RxTypeCode : int { RxExy = 0, RxLineExy = 1, RxLoopHz = 2, RxHz = 3, RxHxy = 4 };
// Waveform kinds (timerecord.PulseType).
enum PulseTypeCode : int { PulseStep = 0, PulseFinite = 1, PulseUserDefined = 2 };

// The current waveform of one sweep.
struct timerecord {
  int PulseType = 0;       // 0 "Step", 1 "Finite pulse", 2 "User defined"
  double Pulse = 0.0;      // on-time in s; also the key tying gates and channels to the sweep
  double Pause = 0.0;      // off-time in s
  int Pulses = 1;          // number of pulses taken into account
  bool Unipolar = false;   // all pulses of one polarity; else alternating
  double RampBack = 0.0;   // turn-on ramp in s
  double RampFront = 0.0;  // turn-off ramp in s; negative: channel times count from its end
  arofcomplexM Current;    // work data: current steps (time, amplitude change); not stored
  arofcomplexM UserShape;  // (time, relative amplitude) points of the waveform
};
using artimerecord = std::vector<timerecord>;

// One gate of a receiver.
struct tttkrecord {
  double Time = 0.0;    // gate centre in s
  double Pulse = 0.0;   // pulse length of the gate's sweep (finds the sweep)
  double Window = 0.0;  // gate width in s; 0 = point sample
  int Sweep = 0;        // 0-based index into ABCDMNOPrecords.Sweeps
};
using tttk = std::vector<tttkrecord>;

// The work data of a receiver: the geometry its preparation derives and the
// modeller's last response with its derivatives.
struct ReceiverWork {
  arofdoubleM SegmentLengths;
  arofcomplexM RxDirections;
  arofcomplexM SegmentEnds;
  arofcomplexM RxPoints;
  ararofcomplexM NodeVectors;
  ararofcomplexM StartVectors;
  ararofcomplexM EndVectors;
  ararofintM NodeOffsets;
  ararofintM StartOffsets;
  ararofintM EndOffsets;
  arofintM TxOrder;
  arofintM RxOrder;
  // work data for one frequency of a run with derivatives
  arofcomplexM dRhoOmega, dThickness, dRho, dEta, dTau, dC;
  arofcomplexM Response;                   // one value per entry of Times
  std::array<ararofcomplexM, 6> Sens;      // [kind][layer][channel]
  std::array<arofdoubleM, 6> PrimarySens;  // [kind][layer]
};

// A value of type T held in a block of its own, made on the first writable
// access: a holder of many records that rarely use T pays a pointer for each
// instead of the whole value. It behaves as a member of type T would: copies
// are deep, an assignment leaves exactly the source's value (an absent one as
// T's default, the block kept so that references into it stay valid), and
// reading through a const holder never makes the block (it sees a default T).
template <typename T>
class LazyBlock {
 public:
  LazyBlock() = default;
  LazyBlock(const LazyBlock& o) : p_(o.p_ ? std::make_unique<T>(*o.p_) : nullptr) {}
  LazyBlock(LazyBlock&&) noexcept = default;
  LazyBlock& operator=(const LazyBlock& o) {
    if (this == &o) return *this;
    if (!o.p_) {
      if (p_) *p_ = T{};
    } else if (p_) {
      *p_ = *o.p_;
    } else {
      p_ = std::make_unique<T>(*o.p_);
    }
    return *this;
  }
  LazyBlock& operator=(LazyBlock&&) noexcept = default;

  T* operator->() {
    if (!p_) p_ = std::make_unique<T>();
    return p_.get();
  }
  const T* operator->() const { return p_ ? p_.get() : &Empty(); }
  T& operator*() { return *operator->(); }
  const T& operator*() const { return *operator->(); }

 private:
  static const T& Empty() {
    static const T empty{};
    return empty;
  }
  std::unique_ptr<T> p_;
};

// One receiver.
struct ABCDMNOPrecords {
  int Tag1 = 0;
  int Tag2 = 0;
  artimerecord Sweeps;
  arofdoubleM Times;          // channel times (periods in the frequency domain)
  arofdoubleM PreparedTimes;  // work data: Times when the time transform was prepared
  arofdoubleM ChannelKeys;    // sweep key of each channel
  arofintM TransformIndex;    // work data: entry per channel in TransformCache
  arofintM ChannelSweep;      // work data: 0-based sweep per channel
  tttk Gates;
  bool DfDt = false;        // model dB/dt (true) or the field itself
  int RxType = 0;           // RxTypeCode
  arofcomplexM TxGeometry;  // the receiver's own transmitter; empty = the station's
  int TxType = 0;           // TxTypeCode of the own transmitter
  arofcomplexM RxGeometry;  // receiver points
  double Factor = 1.0;      // multiplier of the computed time-domain response
  double RxSize = 0.0;      // receiver loop area, line length or 1
  double TxSize = 0.0;      // transmitter loop area, line length or 1
  double PrimaryField = 0.0;  // static field left by the modeller (time domain)
  // Work data of the station preparation and of the modeller: only the
  // stations being modelled have any, yet every station record (master set,
  // working set, copies) holds its receivers.
  LazyBlock<ReceiverWork> Work;
  bool UsesLoopFilter = false;
  int LoopFilterIndex = 0;
};
using ABCDMNOParray = std::vector<ABCDMNOPrecords>;

// The station's acquisition set-up.
struct multireceiver {
  int Mode = 0;                  // data mode (how receivers become the station's curves)
  double PrimaryCombined = 0.0;  // combined primary field (modes 1 and 2)
  bool SpareFlag = false;        // only stored and restored by the project file
  bool Prepared = false;         // the work data below are valid for this set-up
  // The modeller whose caches the work data index (ForwardEngine::Identity);
  // another modeller (a line-run thread's) prepares the set-up again.
  std::uint64_t PreparedBy = 0;
  ABCDMNOParray Receivers;
  int TxType = 0;       // TxTypeCode
  int TxTypeSaved = 0;  // as stored; -2 with TxType 2 swaps line and receiver geometry
  arofcomplexM TxGeometry;
  double TxElevation = 0.0;
  double RxElevation = 0.0;
  // work data of the station preparation
  arofboolM NeedEx, NeedEy, NeedHx, NeedHy, NeedHz;
  arofintM UsedOffsets;
  arofboolM EndOffsetUsed, NodeOffsetUsed;
  bool NeedGalvanic = false;
  bool AllLoopFilters = false;
  bool AnyLoopFilter = false;
};

// One entry of the forward model's TransformCache.
struct timepulserecord {
  arofcomplexM Steps;
  bool DfDt = false;
  double Time = 0.0;
  arofdoubleM Weights;  // one per transform frequency
};

// One entry of the forward model's ReceiverFilters.
struct loopoptfilt {
  int TxType = 0;
  int RxType = 0;
  arofcomplexM TxGeometry;
  arofcomplexM RxGeometry;
  double HeightDiff = 0.0;  // transmitter minus receiver elevation
  double StaticPart = 0.0;
  arofdoubleM Weights;  // one per wavenumber node
};

// Resets a waveform to a single step: Pulses 1, everything else zero/empty.
void InitTimeRecord(timerecord& Rec);
// Copies every stored field (an independent UserShape); Dest.Current is kept.
void CopyTimeRecord(const timerecord& Source, timerecord& Dest);
// |(B-A) x (C-A)| / 2.
double TriangleArea(const Complex& A, const Complex& B, const Complex& C);
// TxSize and RxSize of every receiver, with its own transmitter when it has one.
void ComputeSourceReceiverSizes(multireceiver& Setup);

/*
 * Resets and copies waveform records and works out how large each receiver's source and receiving
 * element are. ComputeSourceReceiverSizes settles which transmitter applies to a receiver, then
 * the type decides the measure: area for a loop, length for a line, 1 for the rest. The geometry
 * must be filled in beforehand, as too few points give size 0.
 */
#include "core/acquisition.h"

#include <cmath>

void InitTimeRecord(timerecord& Rec) {
  Rec.PulseType = PulseStep;
  Rec.Pulse = 0.0;
  Rec.Pause = 0.0;
  Rec.Pulses = 1;
  Rec.Unipolar = false;
  Rec.RampBack = 0.0;
  Rec.RampFront = 0.0;
  Rec.Current.clear();
  Rec.UserShape.clear();
}

void CopyTimeRecord(const timerecord& Source, timerecord& Dest) {
  Dest.PulseType = Source.PulseType;
  Dest.Pulse = Source.Pulse;
  Dest.Pause = Source.Pause;
  Dest.Pulses = Source.Pulses;
  Dest.Unipolar = Source.Unipolar;
  Dest.RampBack = Source.RampBack;
  Dest.RampFront = Source.RampFront;
  Dest.UserShape = Source.UserShape;
}

double TriangleArea(const Complex& A, const Complex& B, const Complex& C) {
  return std::fabs((B.Re - A.Re) * (C.Im - A.Im) - (A.Re - C.Re) * (A.Im - B.Im)) / 2.0;
}

namespace {

// Loop area as a fan of triangles from the first corner; the closing repeat
// of the first corner adds a degenerate triangle only.
double LoopArea(const arofcomplexM& p) {
  // A square (0,0), (2,0), (2,2), (0,2), (0,0) gives 2 + 2 + 0 = 4.
  if (p.size() < 4) return 0.0;
  double area = 0.0;
  for (size_t a = 1; a + 1 < p.size(); ++a) area += std::fabs(TriangleArea(p[0], p[a], p[a + 1]));
  return area;
}

double Distance(const Complex& a, const Complex& b) { return std::hypot(b.Re - a.Re, b.Im - a.Im); }

double SourceSize(int txType, const arofcomplexM& tx) {
  switch (txType) {
    case TxLoop:
      return LoopArea(tx);
    case TxLine:
      // Only the first segment counts, as the grounded-wire formulas assume A-B.
      return tx.size() >= 2 ? Distance(tx[0], tx[1]) : 0.0;
    default:
      return 1.0;
  }
}

double ReceiverSize(int rxType, const arofcomplexM& rx) {
  switch (rxType) {
    case RxLoopHz:
      if (rx.size() < 4) return 0.0;
      // Splits the loop along the diagonal from corner 0 to corner 2; points after the fourth are
      // ignored.
      return std::fabs(TriangleArea(rx[0], rx[1], rx[2]) + TriangleArea(rx[2], rx[3], rx[0]));
    case RxLineExy:
      return rx.size() >= 2 ? Distance(rx[0], rx[1]) : 0.0;
    default:
      return 1.0;
  }
}

}  // namespace

void ComputeSourceReceiverSizes(multireceiver& Setup) {
  for (ABCDMNOPrecords& r : Setup.Receivers) {
    // Type and geometry switch together: without own points, r.TxType is ignored too.
    const bool own = !r.TxGeometry.empty();
    r.TxSize = own ? SourceSize(r.TxType, r.TxGeometry) : SourceSize(Setup.TxType, Setup.TxGeometry);
    r.RxSize = ReceiverSize(r.RxType, r.RxGeometry);
  }
}

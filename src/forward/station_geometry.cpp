// Station geometry preparation: quadrature nodes of sources and receivers, the
// shared list of distinct offsets with their Hankel weights, and loop filters.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/globals.h"
#include "core/transform_weights.h"
#include "forward/forward_engine.h"
#include "forward/gauss_legendre.h"

namespace {

double Length(const Complex& p) { return std::hypot(p.Re, p.Im); }
Complex Sub(const Complex& a, const Complex& b) { return {a.Re - b.Re, a.Im - b.Im}; }
Complex Add(const Complex& a, const Complex& b) { return {a.Re + b.Re, a.Im + b.Im}; }
Complex Scale(const Complex& a, double s) { return {a.Re * s, a.Im * s}; }
Complex Lerp(const Complex& a, const Complex& b, double t) { return Add(a, Scale(Sub(b, a), t)); }

bool IsDipole(int tx) { return tx == TxVMD || tx == TxHED || tx == TxHMD; }

}  // namespace

// FindSet compares these limits with ==, so both callers must take them from here for a stored set
// to be found again.
void NodeRange(int mode, double& mn, double& mx) {
  if (mode == 5) {
    mn = 1e-10;
    mx = 500000.0;
  } else {
    mn = 1e-12;
    mx = 5000.0;
  }
}

int FindOrAddOffset(arofdoubleM& List, double Value) {
  for (size_t i = 0; i < List.size(); ++i) {
    const double a = List[i];
    const double scale = std::max({std::abs(a), std::abs(Value), 1e-20});
    if (100.0 * std::abs(a - Value) / scale < OffsetTolerancePercent) return static_cast<int>(i);
  }
  List.push_back(Value);
  return static_cast<int>(List.size()) - 1;
}

int FindOrAddIndex(int Value, arofintM& List) {
  const auto it = std::find(List.begin(), List.end(), Value);
  if (it != List.end()) return static_cast<int>(it - List.begin());
  List.push_back(Value);
  return static_cast<int>(List.size()) - 1;
}

// An empty TxGeometry on the receiver means that it uses the transmitter of the station.
int ReceiverTxType(const multireceiver& Setup, int r) {
  const auto& R = Setup.Receivers[r];
  return R.TxGeometry.empty() ? Setup.TxType : R.TxType;
}

// Puts the receiver's own transmitter in place of the station's. There is a single save slot, so
// calls must not be nested and every path has to end in RestoreTransmitter before the next
// receiver is handled.
void ForwardEngine::UseOwnTransmitter(multireceiver& Setup, int r) {
  auto& R = Setup.Receivers[r];
  if (R.TxGeometry.empty()) return;
  savedTxGeometry_ = Setup.TxGeometry;
  savedTxType_ = Setup.TxType;
  savedTxTypeSaved_ = Setup.TxTypeSaved;
  Setup.TxGeometry = R.TxGeometry;
  Setup.TxType = R.TxType;
  Setup.TxTypeSaved = R.TxType;
}

void ForwardEngine::RestoreTransmitter(multireceiver& Setup, int r) {
  // Makes the same test as UseOwnTransmitter, so the receiver's TxGeometry must not become empty
  // or filled between the two calls.
  if (Setup.Receivers[r].TxGeometry.empty()) return;
  Setup.TxGeometry = savedTxGeometry_;
  Setup.TxType = savedTxType_;
  // The stored type is given back as it was, so that a line exchange asked for
  // by TxTypeSaved = -2 still holds for the receivers that follow.
  Setup.TxTypeSaved = savedTxTypeSaved_;
}

// The limits must match exactly, and the two domains keep separate sets. The pointer refers to an
// element of hankelSets_ and is lost when a set is added.
const ForwardEngine::HankelSet* ForwardEngine::FindSet(int n, double mn, double mx) const {
  for (const auto& s : hankelSets_)
    if (s.N == n && s.Min == mn && s.Max == mx && s.TimeDomain == TimeDomain) return &s;
  return nullptr;
}

ForwardEngine::HankelSet& ForwardEngine::ActiveSet() {
  // With no set chosen yet, an empty one is created so that the caller can always add offsets.
  if (activeSet_ < 0) {
    hankelSets_.emplace_back();
    activeSet_ = 0;
  }
  return hankelSets_[activeSet_];
}

// Maps an offset index to its distance. The reference is to the active set, so it must be fetched
// again after the active set changes.
const arofdoubleM& ForwardEngine::KernelCache() const {
  static const arofdoubleM empty;
  return activeSet_ < 0 ? empty : hankelSets_[activeSet_].Offsets;
}

const arofdoubleM& ForwardEngine::WavenumberNodes() const {
  static const arofdoubleM empty;
  return activeSet_ < 0 ? empty : hankelSets_[activeSet_].Nodes;
}

// Raises short distances to MinimumOffset, because the field and filter formulas divide by the
// stored value. The node vectors themselves keep their true components.
int ForwardEngine::FindOrAddOffsetInSet(double value) {
  return FindOrAddOffset(ActiveSet().Offsets, std::max(value, MinimumOffset));
}

// Makes the station ready for this engine and reuses earlier work where it still holds. Geometry
// is rebuilt for the whole station or not at all, while time transforms are renewed for single
// receivers.
void ForwardEngine::PrepareStation(multireceiver& Setup) {
  double mn, mx;
  NodeRange(Setup.Mode, mn, mx);
  const int n = FilterLength;
  const HankelSet* set = FindSet(n, mn, mx);
  // The Prepared flag alone is not enough: the stored indices point into the caches of the engine
  // that made them, so its identity and a matching Hankel set are required too.
  bool valid = Setup.Prepared && Setup.PreparedBy == identity_ && set != nullptr;
  if (valid) {
    // Another station may have made a different set active since this one was prepared.
    activeSet_ = static_cast<int>(set - hankelSets_.data());
    // Work data that point past the caches (emptied since the station was
    // prepared) are rebuilt rather than read.
    for (int o : Setup.UsedOffsets)
      if (o < 0 || o >= static_cast<int>(set->Offsets.size())) valid = false;
    for (const auto& R : Setup.Receivers)
      if (R.UsesLoopFilter &&
          (R.LoopFilterIndex < 0 || R.LoopFilterIndex >= static_cast<int>(receiverFilters_.size())))
        valid = false;
  }
  const bool wasPrepared = valid;
  if (!valid) {
    // Stays false if the rebuild throws, so half-built work data are not taken as ready next time.
    Setup.Prepared = false;
    PrepareStationGeometry(Setup);
  }
  for (int r = 0; r < static_cast<int>(Setup.Receivers.size()); ++r) {
    const auto& R = Setup.Receivers[r];
    // After a rebuild every receiver is redone; otherwise only those whose times have changed.
    if (!wasPrepared || R.PreparedTimes != R.Times) PrepareReceiverTimeTransform(Setup, r);
  }
  Setup.Prepared = true;
  Setup.PreparedBy = identity_;
}

// Works in three passes: node vectors and offsets for each receiver, then flags saying which
// components each used offset needs, then Hankel weights and loop filters. The order matters,
// because the flags need the complete offset list and the filters need the weights.
void ForwardEngine::PrepareStationGeometry(multireceiver& Setup) {
  double mn, mx;
  NodeRange(Setup.Mode, mn, mx);
  const int n = FilterLength;
  // The set must be active before any offset is added, since the offsets go into the active one.
  if (const HankelSet* found = FindSet(n, mn, mx)) {
    activeSet_ = static_cast<int>(found - hankelSets_.data());
  } else {
    HankelSet s;
    s.N = n;
    s.Min = mn;
    s.Max = mx;
    s.TimeDomain = TimeDomain;
    hankelSets_.push_back(std::move(s));
    activeSet_ = static_cast<int>(hankelSets_.size()) - 1;
  }
  // Read before the receivers add their offsets; everything from this index on still lacks
  // weights.
  const size_t oldCount = ActiveSet().Offsets.size();
  Setup.UsedOffsets.clear();
  Setup.NeedGalvanic = false;

  for (int r = 0; r < static_cast<int>(Setup.Receivers.size()); ++r) {
    auto& R = Setup.Receivers[r];
    const bool exchange = Setup.TxType == TxLine && Setup.TxTypeSaved == -2;
    // Swaps the roles of line and receiver for this one pass. The swap comes before
    // UseOwnTransmitter, so the slot saves the swapped geometry, and it is undone after
    // RestoreTransmitter in the reverse order.
    if (exchange) std::swap(Setup.TxGeometry, R.RxGeometry);
    UseOwnTransmitter(Setup, r);
    const int tx = Setup.TxType;
    const int rx = R.RxType;
    R.RxSize = 1.0;
    if ((rx == RxExy || rx == RxLineExy || rx == RxLoopHz) && (tx == TxHED || tx == TxLine || tx == TxLoop))
      Setup.NeedGalvanic = true;
    // A dipole source is a single point, so one node is enough; lines and loops are integrated
    // along each segment.
    const int txOrder = IsDipole(tx) ? 1 : SourceQuadratureOrder;
    const int rxOrder = (rx == RxExy || rx == RxHz || rx == RxHxy) ? 1 : ReceiverQuadratureOrder;
    auto& G = R.RxGeometry;
    // The area of the four-cornered loop comes from two triangles that share the diagonal from
    // corner 0 to corner 2.
    if (rx == RxLoopHz && G.size() >= 4)
      R.RxSize = std::abs(TriangleArea(G[0], G[1], G[2]) + TriangleArea(G[2], G[3], G[0]));
    if (rx == RxLineExy && G.size() >= 2) R.RxSize = Length(Sub(G[1], G[0]));
    // Receiver directions of point dipoles are unit vectors from here on.
    if ((rx == RxExy || rx == RxHxy) && G.size() >= 2) {
      const double l = Length(G[1]);
      if (l != 0.0) G[1] = Scale(G[1], 1.0 / l);
    }
    if ((tx == TxHED || tx == TxHMD) && Setup.TxGeometry.size() >= 2) {
      const double l = Length(Setup.TxGeometry[1]);
      // For a receiver's own transmitter this scales only the working copy, which
      // RestoreTransmitter drops; the station's own geometry stays scaled. A zero direction is
      // left as it is.
      if (l != 0.0) Setup.TxGeometry[1] = Scale(Setup.TxGeometry[1], 1.0 / l);
    }
    // Receiver node grid: two dimensions for a receiver loop, one otherwise.
    int na = 1, nb = rxOrder;
    if (rx == RxLoopHz) na = rxOrder;
    bool rxUsable = !G.empty();
    if (rx == RxLoopHz && G.size() < 4) rxUsable = false;
    if ((rx == RxLineExy || rx == RxExy || rx == RxHxy) && G.size() < 2) rxUsable = false;
    // An empty node grid makes the later loops do nothing, so such a receiver yields zero field
    // instead of reading missing points.
    if (!rxUsable) na = nb = 0;
    R.Work->TxOrder = {txOrder};
    R.Work->RxOrder = {rxOrder, na, nb};

    const auto& P = Setup.TxGeometry;
    // Consecutive points form the segments, so a loop has to repeat its first corner to be closed:
    // a square needs five points for four segments. A horizontal dipole stores position and
    // direction, which gives one segment; a vertical one with a single point is set to one below.
    int segments = std::max(0, static_cast<int>(P.size()) - 1);
    if (tx == TxVMD && P.size() == 1) segments = 1;
    R.Work->SegmentLengths.assign(segments, 0.0);
    R.Work->SegmentEnds.assign(2 * segments, Complex{});
    R.Work->RxDirections.assign(segments, Complex{});
    R.Work->RxPoints.clear();
    R.Work->NodeVectors.assign(segments, {});
    R.Work->NodeOffsets.assign(segments, {});
    // Must cover the source and receiver pairs for which ReceiverField reads the start and end
    // vectors.
    const bool grounded =
        (tx == TxHED || tx == TxLine || tx == TxLoop) && (rx == RxExy || rx == RxLineExy || rx == RxHxy);
    R.Work->StartVectors.assign(segments, {});
    R.Work->EndVectors.assign(segments, {});
    R.Work->StartOffsets.assign(segments, {});
    R.Work->EndOffsets.assign(segments, {});

    for (int j = 0; j < segments; ++j) {
      Complex C, A{}, B{};
      double L = 1.0;
      if (tx == TxLine || tx == TxLoop) {
        // Positions are taken relative to the segment centre, with A and B as its two ends.
        C = Scale(Add(P[j], P[j + 1]), 0.5);
        A = Sub(P[j], C);
        B = Sub(P[j + 1], C);
        L = Length(Sub(B, A));
      } else if (tx == TxHED || tx == TxHMD) {
        C = P[j];
        // The dipole is drawn as a segment of unit length around its position, which supplies the
        // ends for the end terms. L stays 1.
        A = Scale(P[j + 1], -0.5);
        B = Scale(P[j + 1], 0.5);
      } else {
        C = P[j];
      }
      // Segment frame: x along the segment. A zero-length segment (a repeated
      // corner) keeps the plain frame; its weight L = 0 removes it anyway.
      double cs = 1.0, sn = 0.0;
      if (tx != TxVMD) {
        const double len = Length(Sub(B, A));
        if (len > 0.0) {
          cs = (B.Re - A.Re) / len;
          sn = (B.Im - A.Im) / len;
        }
      }
      // Turns a vector so that the segment points along +x. For a segment along the second axis cs
      // = 0 and sn = 1, so (0, 2) becomes (2, 0).
      auto rotate = [&](const Complex& v) { return Complex{v.Re * cs + v.Im * sn, v.Im * cs - v.Re * sn}; };
      A = rotate(A);
      B = rotate(B);
      R.Work->SegmentLengths[j] = L;
      R.Work->SegmentEnds[2 * j] = A;
      R.Work->SegmentEnds[2 * j + 1] = B;
      // The length and ends are already stored; the node lists of this segment stay empty,
      // matching na = nb = 0.
      if (!rxUsable) continue;
      // Receiver points in the segment frame.
      std::vector<Complex> pts;
      if (rx == RxExy || rx == RxHxy) {
        // A point receiver becomes a unit segment centred on its position, so that its direction
        // turns with the frame. Its single node is the midpoint, the position itself.
        pts = {rotate(Sub(Sub(G[0], Scale(G[1], 0.5)), C)), rotate(Sub(Add(G[0], Scale(G[1], 0.5)), C))};
      } else {
        for (const auto& g : G) pts.push_back(rotate(Sub(g, C)));
      }
      if (rx == RxExy || rx == RxHxy || rx == RxLineExy) {
        const Complex d = Sub(pts[1], pts[0]);
        const double l = Length(d);
        // The direction differs from segment to segment because it is expressed in the frame of
        // each. Zero length gives a zero direction and so no field.
        R.Work->RxDirections[j] = l > 0 ? Scale(d, 1.0 / l) : Complex{};
      }
      // Receiver nodes (a, b).
      std::vector<Complex> rxNodes(na * nb);
      for (int a = 0; a < na; ++a)
        for (int b = 0; b < nb; ++b) {
          Complex q;
          if (rx == RxLoopHz) {
            // Bilinear grid over the loop: a moves from side 0-1 towards side 3-2, and b moves
            // along the line between them.
            const Complex e1 = Lerp(pts[0], pts[3], GaussLegendreNode(rxOrder, a));
            const Complex e2 = Lerp(pts[1], pts[2], GaussLegendreNode(rxOrder, a));
            q = Lerp(e1, e2, GaussLegendreNode(rxOrder, b));
          } else if (pts.size() == 1) {
            q = pts[0];
          } else {
            q = Lerp(pts[0], pts[1], GaussLegendreNode(rxOrder, b));
          }
          rxNodes[a * nb + b] = q;
        }
      R.Work->RxPoints.insert(R.Work->RxPoints.end(), rxNodes.begin(), rxNodes.end());
      auto& nv = R.Work->NodeVectors[j];
      auto& no = R.Work->NodeOffsets[j];
      nv.resize(txOrder * na * nb);
      no.resize(txOrder * na * nb);
      for (int m = 0; m < txOrder; ++m) {
        const Complex Q = Lerp(A, B, GaussLegendreNode(txOrder, m));
        for (int q = 0; q < na * nb; ++q) {
          // Points from the source node to the receiver node; the sign matters, as the field
          // formulas use x and y as well as the distance.
          const Complex v = Sub(rxNodes[q], Q);
          const int o = FindOrAddOffsetInSet(Length(v));
          nv[m * na * nb + q] = v;
          no[m * na * nb + q] = o;
          // Lists each offset once per station, so kernels are needed only for these and not for
          // every offset in the shared set.
          FindOrAddIndex(o, Setup.UsedOffsets);
        }
      }
      if (grounded) {
        auto& sv = R.Work->StartVectors[j];
        auto& ev = R.Work->EndVectors[j];
        auto& so = R.Work->StartOffsets[j];
        auto& eo = R.Work->EndOffsets[j];
        sv.resize(na * nb);
        ev.resize(na * nb);
        so.resize(na * nb);
        eo.resize(na * nb);
        for (int q = 0; q < na * nb; ++q) {
          // Vectors from both ends to the same receiver node; ReceiverField subtracts the start
          // term from the end term.
          sv[q] = Sub(rxNodes[q], A);
          ev[q] = Sub(rxNodes[q], B);
          so[q] = FindOrAddOffsetInSet(Length(sv[q]));
          eo[q] = FindOrAddOffsetInSet(Length(ev[q]));
          FindOrAddIndex(so[q], Setup.UsedOffsets);
          FindOrAddIndex(eo[q], Setup.UsedOffsets);
        }
      }
    }
    RestoreTransmitter(Setup, r);
    if (exchange) std::swap(Setup.TxGeometry, R.RxGeometry);
  }

  // Which components each used offset needs.
  const size_t used = Setup.UsedOffsets.size();
  // The flags run parallel to UsedOffsets, not to the offsets of the set. Every offset looked up
  // below was registered in the first pass, so pos only finds entries and the sizes stay right.
  for (auto* flags : {&Setup.NeedEx, &Setup.NeedEy, &Setup.NeedHx, &Setup.NeedHy, &Setup.NeedHz,
                      &Setup.EndOffsetUsed, &Setup.NodeOffsetUsed})
    flags->assign(used, 0);
  auto pos = [&](int o) { return FindOrAddIndex(o, Setup.UsedOffsets); };
  for (int r = 0; r < static_cast<int>(Setup.Receivers.size()); ++r) {
    const auto& R = Setup.Receivers[r];
    const int rx = R.RxType;
    // The station's transmitter has been restored by now, so the type has to be asked for per
    // receiver.
    const int tx = ReceiverTxType(Setup, r);
    for (size_t j = 0; j < R.Work->NodeOffsets.size(); ++j) {
      const Complex d = R.Work->RxDirections[j];
      for (int o : R.Work->NodeOffsets[j]) {
        const int p = pos(o);
        Setup.NodeOffsetUsed[p] = 1;
        if (rx == RxExy || rx == RxLineExy) {
          // A direction component of exactly zero in the segment frame removes that field
          // component. Flags are only ever set, so one receiver or segment needing a component is
          // enough.
          if (d.Re != 0) Setup.NeedEx[p] = 1;
          if (d.Im != 0) Setup.NeedEy[p] = 1;
        } else if (rx == RxLoopHz || rx == RxHz) {
          Setup.NeedHz[p] = 1;
        } else if (rx == RxHxy) {
          if (d.Re != 0) Setup.NeedHx[p] = 1;
          if (d.Im != 0) Setup.NeedHy[p] = 1;
        }
      }
      // Magnetic dipoles have no end terms, hence no start or end offsets to mark.
      if (tx == TxVMD || tx == TxHMD) continue;
      for (const auto* list : {&R.Work->StartOffsets[j], &R.Work->EndOffsets[j]})
        for (int o : *list) {
          const int p = pos(o);
          if (rx == RxExy || rx == RxLineExy) {
            if (d.Re != 0) Setup.NeedEx[p] = 1;
            if (d.Im != 0) Setup.NeedEy[p] = 1;
            Setup.EndOffsetUsed[p] = 1;
          } else if (rx == RxHxy) {
            if (d.Re != 0) Setup.NeedHx[p] = 1;
            if (d.Im != 0) Setup.NeedHy[p] = 1;
            Setup.EndOffsetUsed[p] = 1;
          }
        }
    }
  }

  // Hankel weights of the new offsets only.
  HankelSet& set = ActiveSet();
  // Offsets kept from earlier stations already have their rows. A new set is filled even without
  // offsets, because its nodes are still missing.
  if (set.Offsets.size() > oldCount || set.Nodes.empty()) {
    const arofdoubleM fresh(set.Offsets.begin() + oldCount, set.Offsets.end());
    ararofdoubleM w0, w1;
    HankelTransformWeights(0, n, n, mn, mx, fresh, set.Nodes, w0);
    HankelTransformWeights(1, n, n, mn, mx, fresh, set.Nodes, w1);
    // Rows are appended in the order of the offsets, so J0[o] and J1[o] belong to Offsets[o].
    // Adding an offset without its rows would break every later lookup.
    set.J0.insert(set.J0.end(), w0.begin(), w0.end());
    set.J1.insert(set.J1.end(), w1.begin(), w1.end());
  }

  // With no receivers, both flags end up false.
  bool all = !Setup.Receivers.empty(), any = false;
  for (int r = 0; r < static_cast<int>(Setup.Receivers.size()); ++r) {
    // Comes after the weights are appended, since a filter reads the J1 rows of this receiver's
    // offsets.
    PrepareLoopFilter(Setup, r);
    if (Setup.Receivers[r].UsesLoopFilter)
      any = true;
    else
      all = false;
  }
  Setup.AllLoopFilters = all;
  Setup.AnyLoopFilter = any;
}

// Folds the geometry of a line or loop source with a vertical magnetic receiver into one weight
// per wavenumber node, so the field becomes a single sum over the nodes. Filters are shared
// between receivers of equal geometry.
void ForwardEngine::PrepareLoopFilter(multireceiver& Setup, int r) {
  auto& R = Setup.Receivers[r];
  UseOwnTransmitter(Setup, r);
  const int tx = Setup.TxType;
  const int rx = R.RxType;
  R.UsesLoopFilter = (tx == TxLine || tx == TxLoop) && (rx == RxLoopHz || rx == RxHz);
  if (!R.UsesLoopFilter) {
    RestoreTransmitter(Setup, r);
    return;
  }
  const double h = Setup.TxElevation - Setup.RxElevation;
  // All comparisons are exact, including the coordinates. The set index is part of the key because
  // the weights belong to the nodes of one Hankel set.
  for (size_t i = 0; i < receiverFilters_.size(); ++i) {
    const auto& f = receiverFilters_[i];
    if (receiverFilterSet_[i] == activeSet_ && f.TxType == tx && f.RxType == rx && f.HeightDiff == h &&
        f.TxGeometry == Setup.TxGeometry && f.RxGeometry == R.RxGeometry) {
      R.LoopFilterIndex = static_cast<int>(i);
      RestoreTransmitter(Setup, r);
      return;
    }
  }
  const HankelSet& set = ActiveSet();
  loopoptfilt f;
  f.TxType = tx;
  f.RxType = rx;
  f.TxGeometry = Setup.TxGeometry;
  f.RxGeometry = R.RxGeometry;
  f.HeightDiff = h;
  const int n = static_cast<int>(set.Nodes.size());
  f.Weights.assign(n, 0.0);
  const int txOrder = R.Work->TxOrder.empty() ? 1 : R.Work->TxOrder[0];
  const int na = R.Work->RxOrder.size() > 1 ? R.Work->RxOrder[1] : 0;
  const int nb = R.Work->RxOrder.size() > 2 ? R.Work->RxOrder[2] : 0;
  double staticSum = 0.0;
  for (size_t j = 0; j < R.Work->NodeVectors.size(); ++j) {
    const double L = R.Work->SegmentLengths[j];
    for (int m = 0; m < txOrder; ++m)
      for (int a = 0; a < na; ++a)
        for (int b = 0; b < nb; ++b) {
          // Equals m * na * nb + a * nb + b, the layout in which the nodes were stored.
          const int idx = (m * na + a) * nb + b;
          const Complex v = R.Work->NodeVectors[j][idx];
          const int o = R.Work->NodeOffsets[j][idx];
          const double rr = set.Offsets[o];
          const double gu = GaussLegendreWeight(na, a);
          const double gv = GaussLegendreWeight(nb, b);
          // v.Im / rr is the sine of the angle from the segment axis: 0.8 for the vector (3, 4),
          // and 0 for a receiver on the axis.
          const double g = gu * gv * GaussLegendreWeight(txOrder, m) * (v.Im / rr) * L;
          const auto& w1 = set.J1[o];
          for (int k = 0; k < n; ++k) f.Weights[k] += g * w1[k];
          // Closed form of half the integral of lambda exp(-lambda |h|) J1(lambda r), which is r /
          // (2 (h^2 + r^2)^1.5). For r = 30 and h = 40 that is 30 / 250000 = 1.2e-4, before g is
          // applied.
          staticSum += g * rr / (2.0 * std::pow(h * h + rr * rr, 1.5));
        }
  }
  const double scale = R.RxSize / (2.0 * std::numbers::pi);
  // The factor lambda is common to all offsets, so it is applied once after summing.
  for (int k = 0; k < n; ++k) f.Weights[k] *= set.Nodes[k] * scale;
  f.StaticPart = staticSum * scale;
  receiverFilters_.push_back(std::move(f));
  // Kept in step with receiverFilters_: entry i names the Hankel set that filter i was built from.
  receiverFilterSet_.push_back(activeSet_);
  R.LoopFilterIndex = static_cast<int>(receiverFilters_.size()) - 1;
  RestoreTransmitter(Setup, r);
}

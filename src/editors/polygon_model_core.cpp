/*
 * Holds the polygon model behind an editor: a box-shaped base polygon fitted to a relief, the
 * bodies drawn or loaded into it, and an undo history. InitModel builds the base from the relief
 * and the box, and must run before InsertLoadedModel output, divisions or new polygons mean
 * anything. Bodies hold indices into the shared Nodes list, so nodes are appended rather than
 * reordered here, and the shapes are rebuilt or extended after an edit. Undo slots and the working
 * copy hold deep copies, so later edits cannot reach them.
 */
#include "editors/polygon_model_core.h"

#include <algorithm>
#include <cmath>

#include "core/interpolation.h"
#include "core/prompt.h"
#include "editors/polygon_geometry.h"

namespace {

// Kinds whose Z InsertLoadedModel keeps as an absolute depth, while other kinds are held relative
// to the surface. Kind 0 belongs to neither this group nor the top one.
bool IsBottomKind(int kind) { return kind == 2 || kind == 3 || kind == 4; }
// Kinds that count as lying along the surface line; two ring neighbours of these kinds mark a
// stretch that must follow the chart's surface.
bool IsTopKind(int kind) { return kind == 1 || kind == 5 || kind == 6; }

// Stable sort of points by X (neighbour exchange keeps equal X in order).
arofcomplexM SortedByX(arofcomplexM pts) {
  std::stable_sort(pts.begin(), pts.end(), [](const Complex& a, const Complex& b) { return a.Re < b.Re; });
  return pts;
}

// Drops ring entries equal to their cyclic successor.
void DropRepeatedNeighbours(arofintM& r) {
  // After an erase k stays put, so the entry that moved into its place is tested too. The size
  // test stops a one-entry ring from being compared with itself. {4, 4, 7, 4} becomes {4, 7, 4},
  // then the last 4 meets the first one and {4, 7} is left.
  for (size_t k = 0; r.size() > 1 && k < r.size();) {
    if (r[k] == r[(k + 1) % r.size()])
      r.erase(r.begin() + k);
    else
      ++k;
  }
}

}  // namespace

// Construction resets the default attributes; the chart's constructor resets
// them once more with its brush, pen and gradient texts.
PolygonModelCore::PolygonModelCore() { ResetDefaultAttributes("", "", ""); }

void PolygonModelCore::InitModel(const arofcomplexM& relief, bool hasRelief, double left, double right,
                                 double top, double bottom) {
  // The relief is kept as given because rebuilds pass it back to this method; passing the
  // converted Relief instead would invert it a second time.
  ReliefInput = relief;
  Relief = relief;
  if (Relief.size() >= 2) {
    // Turns heights into depths below the highest point: 5, 8, 6 become 3, 0, 2. A relief of fewer
    // than two points is left unconverted.
    double m = -1e300;
    for (const Complex& p : Relief) m = std::max(m, p.Im);
    for (Complex& p : Relief) p.Im = m - p.Im;
  }
  WorkModel.clear();
  WorkNodes.clear();
  ClearUndo();
  FreeLineSeries();
  Lines.clear();
  // The box fields must be settled before InitialModel reads them. Nodes from an earlier model
  // still limit how far the sides may move, so callers that want the exact new box clear Nodes
  // first.
  ApplyModelBox(true, left, right, top, bottom);
  HasRelief = hasRelief;
  InitialModel(Relief, HasRelief, BoxLeft, BoxRight, BoxTop, BoxBottom, Nodes, Model);
  ModelReady = true;
  UndoPush();
  RebuildShapes();
}

// Moves a side only when the extents of the present nodes still fit behind it; otherwise that side
// keeps its old value. With a leftmost extent of 10, a left side of 5 is taken and one of 12 is
// refused. The top is taken unconditionally.
void PolygonModelCore::ApplyModelBox(bool force, double left, double right, double top, double bottom) {
  const NodeExtents e = OrdinaryNodeExtents(Nodes);
  const ModelBox old = Box();
  ModelBox box = old;
  if (left <= e.MinX) box.Left = left;
  if (right >= e.MaxX) box.Right = right;
  if (bottom >= e.MaxZ) box.Bottom = bottom;
  box.Top = top;
  // Runs while the fields still hold the old box, since the refit needs both boxes. A forced call
  // leaves the outline out because its caller rebuilds or overrides it.
  if (!force && !Model.empty()) RefitOutlineToBox(Relief, HasRelief, Model, Nodes, box, old);
  BoxLeft = box.Left;
  BoxRight = box.Right;
  BoxTop = box.Top;
  BoxBottom = box.Bottom;
  FitBoxNodes(Nodes, BoxLeft, BoxRight, BoxTop, BoxBottom);
  RebuildShapes();
}

// Returns false when nothing changes. If drawn polygons would not fit the new box, the model is
// rebuilt whatever the answer: yes widens the box to cover both the old and the requested one, no
// keeps the requested box and leaves InsertLoadedModel to squeeze the polygons in.
bool PolygonModelCore::SetModelBox(bool force, double left, double right, double top, double bottom) {
  if (!force && left == BoxLeft && right == BoxRight && top == BoxTop && bottom == BoxBottom) return false;
  const bool userPolygons = Model.size() > 1 || (Model.size() == 1 && Model[0].size() > 1);
  if (userPolygons && !force && !Nodes.empty() && !NodesInsideBox(Nodes, left, right, top, bottom)) {
    const bool widen = CurrentPrompt().AskYesNo("Cant normally insert polygons, change model size?", true);
    // InitModel replaces Nodes and Model, so the polygons have to be copied out first.
    // InsertLoadedModel also alters the lists it is given, which is harmless on these copies.
    Tnodes keptNodes = CopyNodes(Nodes);
    AllSpolygon keptModel = CopyModel(Model);
    double l = left, r = right, b = bottom;
    if (widen) {
      l = std::min(BoxLeft, left);
      r = std::max(BoxRight, right);
      b = std::max(BoxBottom, bottom);
    }
    // The old model must not hold the new box back: it is inserted afresh.
    Model.clear();
    Nodes.clear();
    InitModel(ReliefInput, !ReliefInput.empty(), l, r, top, b);
    InsertLoadedModel(keptNodes, keptModel);
    left = l;
    right = r;
    bottom = b;
  }
  ApplyModelBox(force, left, right, top, bottom);
  return true;
}

void PolygonModelCore::SaveWorkingCopy() {
  WorkModel = CopyModel(Model);
  WorkNodes = CopyNodes(Nodes);
}

// InitModel empties the working copy, so SaveWorkingCopy has to run after it and before this call.
// Nothing is restored while the current model has no nodes.
void PolygonModelCore::RestoreWorkingCopy() {
  if (Nodes.empty()) return;
  Model = CopyModel(WorkModel);
  Nodes = CopyNodes(WorkNodes);
}

void PolygonModelCore::ClearUndo() {
  UndoModels.clear();
  UndoNodes.clear();
  UndoLines.clear();
  UndoViews.clear();
  UndoSerials.clear();
}

// Stores the current state under the next serial. The four state lists and UndoSerials are
// parallel, so a slot index must mean the same entry in each. After ClearUndo the first push
// starts again at serial 0.
void PolygonModelCore::UndoPush() {
  ++UndoPosition;
  if (UndoSerials.empty()) UndoPosition = 0;
  size_t slot = 0;
  if (static_cast<int>(UndoSerials.size()) < UndoCapacity) {
    slot = UndoSerials.size();
    UndoModels.emplace_back();
    UndoNodes.emplace_back();
    UndoLines.emplace_back();
    UndoViews.emplace_back();
    UndoSerials.push_back(UndoPosition);
  } else {
    // At capacity the smallest serial is overwritten: with serials 3, 1, 2 and position 3, the
    // slot holding 1 receives 4. Slots dropped earlier carry -1 and so are reused before a live
    // state is lost.
    int smallest = 1000000;
    for (size_t i = 0; i < UndoSerials.size(); ++i)
      if (UndoSerials[i] < smallest) {
        smallest = UndoSerials[i];
        slot = i;
      }
    UndoSerials[slot] = UndoPosition;
  }
  UndoModels[slot] = CopyModel(Model);
  UndoNodes[slot] = CopyNodes(Nodes);
  UndoLines[slot] = CopyLines(Lines);
  UndoViews[slot] = Box();
  // Drop the redo branch, and any older slot that carries the new serial: after
  // an undo the next push reuses a serial, and a stale twin would be found first.
  for (size_t i = 0; i < UndoSerials.size(); ++i)
    if (UndoSerials[i] > UndoPosition || (i != slot && UndoSerials[i] == UndoPosition)) UndoSerials[i] = -1;
}

// UndoPosition is left one below the serial just restored. At the newest serial it first steps
// down once more: with serials 0, 1, 2 and position 2, the first call restores 1 and leaves 0, the
// next restores 0 and leaves -1. A further call finds nothing, and resets the position to 0.
void PolygonModelCore::Undo() {
  int largest = -1;
  for (int s : UndoSerials) largest = std::max(largest, s);
  if (UndoPosition == largest) --UndoPosition;
  if (UndoPosition == -1) {
    UndoPosition = 0;
    return;
  }
  const int slot = IndexOfInt(UndoSerials, UndoPosition);
  if (slot < 0) return;
  --UndoPosition;
  RestoreSlot(slot);
}

// Looks for the serial just above the position, so a branch dropped by UndoPush, whose slots carry
// -1, cannot be reached.
void PolygonModelCore::Redo() {
  const int slot = IndexOfInt(UndoSerials, UndoPosition + 1);
  if (slot < 0) return;
  ++UndoPosition;
  RestoreSlot(slot);
}

void PolygonModelCore::RestoreSlot(size_t slot) {
  Model = CopyModel(UndoModels[slot]);
  Nodes = CopyNodes(UndoNodes[slot]);
  // The series belong to the lines being replaced, so they are freed before Lines is overwritten
  // and rebuilt once the restored lines are in place.
  FreeLineSeries();
  Lines = CopyLines(UndoLines[slot]);
  BoxLeft = UndoViews[slot].Left;
  BoxRight = UndoViews[slot].Right;
  BoxTop = UndoViews[slot].Top;
  BoxBottom = UndoViews[slot].Bottom;
  RebuildShapes();
  RebuildLineSeries();
  Editing = false;
}

// Merges a loaded model into a freshly built chart model. N and P are changed on the way and must
// not be Nodes and Model themselves, which are cleared here. The loaded nodes 0 to 3 are taken as
// the box corners. Depths are made relative to the loaded surface, matched against the chart, then
// made absolute again with the chart's surface, so a node 7 below the old surface ends 7 below the
// new one unless it was squeezed.
void PolygonModelCore::InsertLoadedModel(Tnodes& N, AllSpolygon& P) {
  if (N.size() < 4 || P.empty() || P[0].empty()) return;
  // The index lists as loaded are needed later: dropping surface runs from P can remove the last
  // sign that a ring touched the surface.
  const AllSpolygon original = CopyModel(P);
  const int nn = static_cast<int>(N.size());
  for (node& n : N) n.MergeMark = 0;

  // Loaded surface line, left to right: from the last 0 of the base list to the first 3 after it.
  arofcomplexM loadedSurface;
  {
    const arofintM& base = P[0][0].NodeIndices;
    int k = static_cast<int>(base.size()) - 1;
    while (k >= 0 && base[k] != 0) --k;
    for (; k >= 0 && k < static_cast<int>(base.size()); ++k) {
      loadedSurface.push_back({N[base[k]].X, N[base[k]].Z});
      if (base[k] == 3) break;
    }
  }
  for (node& n : N) {
    if (n.Kind == 6)
      n.Z = 0.0;
    else if (!IsBottomKind(n.Kind))
      n.Z -= InterpolatePoints(loadedSurface, n.X);
  }
  const NodeExtents loadedExtents = BoxFitExtents(N);

  // This restarts the undo history too, whose one entry is then the plain box model from before
  // the loaded polygons go in.
  Model.clear();
  Nodes.clear();
  InitModel(ReliefInput, HasRelief, BoxLeft, BoxRight, BoxTop, BoxBottom);
  const ModelBox box = Box();
  const auto surface = [&](double x) {
    return HasRelief && !Relief.empty() ? InterpolatePoints(Relief, x) : BoxTop;
  };

  // Squeeze loaded nodes beyond the box into a margin inside it. A loaded
  // corner exactly on the margin line leaves nothing to scale: no squeeze then.
  {
    // Maps the span from the loaded corner to the margin line onto the margin itself. With a box
    // from 0 to 100 the margin is 5; for a corner at -45, a node at -20 moves to 5 * 25 / 50 = 2.5
    // and the corner to 0. Nodes inside the margin line stay put.
    const double q = std::fabs(box.Right - box.Left) / 20.0;
    if (loadedExtents.MinX < box.Left) {
      const double r = N[0].X, div = std::fabs(box.Left + q - r);
      if (div > 0.0)
        for (node& n : N)
          if (n.X < box.Left + q) n.X = box.Left + q * (n.X - r) / div;
    }
    if (loadedExtents.MaxX > box.Right) {
      const double r = N[2].X, div = std::fabs(box.Right - q - r);
      if (div > 0.0)
        for (node& n : N)
          if (n.X > box.Right - q) n.X = box.Right - q * (r - n.X) / div;
    }
    const double qz = std::fabs(box.Bottom) / 10.0;
    if (loadedExtents.MaxZ > box.Bottom) {
      const double r = N[2].Z, div = std::fabs(box.Bottom - qz - r);
      if (div > 0.0)
        for (node& n : N) {
          // Depth is squeezed in absolute terms, so the chart surface is added for the test and
          // taken off again afterwards.
          const double s = surface(n.X), w = n.Z + s;
          if (w > box.Bottom - qz) n.Z = qz * (w - (box.Bottom - qz)) / div + (box.Bottom - qz) - s;
        }
    }
  }

  // Chart surface nodes, left to right.
  arofintM chartSurface;
  {
    // Collects what lies strictly between node 0 and node 3. If 0 is absent, k ends up at 0 and
    // the k > 0 test skips the loop.
    const arofintM& base = Model[0][0].NodeIndices;
    int k = static_cast<int>(base.size()) - 1;
    while (k >= 0 && base[k] != 0) --k;
    for (++k; k > 0 && k < static_cast<int>(base.size()) && base[k] != 3; ++k)
      chartSurface.push_back(base[k]);
  }
  // Puts the chart nodes in the same surface-relative form as the loaded ones, without which the
  // position matches below would fail. MergeIndex -1 marks a node that has no loaded counterpart.
  for (node& n : Nodes) {
    if (n.Kind == 6)
      n.Z = 0.0;
    else if (!IsBottomKind(n.Kind))
      n.Z -= surface(n.X);
    n.MergeIndex = -1;
  }

  // Loaded surface runs are dropped; the bodies follow the chart's surface instead.
  for (size_t b = 0; b < P.size(); ++b)
    for (size_t s = 0; s < P[b].size(); ++s) {
      if (b == 0 && s == 0) continue;
      arofintM& r = P[b][s].NodeIndices;
      const int m = static_cast<int>(r.size());
      std::vector<char> drop(m, 0);
      // A surface node goes when both its neighbours are top kinds, so the ends of a run next to
      // another kind stay: kinds 0, 6, 6, 6, 0 lose just the middle 6. The mark sits on the node,
      // so other rings that use it skip it as well.
      for (int k = 0; k < m; ++k)
        if (N[r[k]].Kind == 6 && IsTopKind(N[r[RingPrev(r, k)]].Kind) && IsTopKind(N[r[RingNext(r, k)]].Kind))
          drop[k] = 1;
      arofintM kept;
      for (int k = 0; k < m; ++k) {
        if (drop[k])
          N[r[k]].MergeMark = -999;
        else
          kept.push_back(r[k]);
      }
      r = kept;
    }

  // MergeIndex remembers the loaded node behind the copy, which lets the ring matching prefer it
  // over another node at the same position.
  const auto appendLoaded = [&](int i) {
    node c;
    c.X = N[i].X;
    c.Z = N[i].Z;
    c.Fixed = N[i].Fixed;
    c.Kind = N[i].Kind;
    c.Placement = N[i].Placement;
    c.MergeIndex = i;
    Nodes.push_back(c);
    return static_cast<int>(Nodes.size()) - 1;
  };
  for (int i = 0; i < std::min(4, nn); ++i) FitBoxNode(N[i], box.Left, box.Right, box.Bottom);
  for (int i = 4; i < nn; ++i) {
    if (N[i].Kind < 1 || N[i].Kind > 5) continue;
    FitBoxNode(N[i], box.Left, box.Right, box.Bottom);
    const int c = appendLoaded(i);
    if (N[i].Kind != 1 && N[i].Kind != 3 && N[i].Kind != 5) continue;
    arofintM& ring = Model[0][0].NodeIndices;
    const double x = Nodes[c].X, z = Nodes[c].Z;
    // Inserts the node into each base edge it lies on. The comparisons are exact, so the node must
    // already be fitted to the box. Walking backwards keeps the positions still to be visited
    // valid after an insert, and starting at the middle keeps to the first half of the list.
    for (int l = (static_cast<int>(ring.size()) - 1) / 2; l >= 0; --l) {
      if (l + 1 >= static_cast<int>(ring.size())) continue;
      const node& A = Nodes[ring[l]];
      const node& B = Nodes[ring[l + 1]];
      const bool vertical = A.X == x && x == B.X && std::min(A.Z, B.Z) <= z && z <= std::max(A.Z, B.Z);
      const bool horizontal = A.Z == z && z == B.Z && std::min(A.X, B.X) <= x && x <= std::max(A.X, B.X);
      if (vertical || horizontal) ring.insert(ring.begin() + l + 1, c);
    }
  }

  // Loaded surface nodes are matched with the chart's, or become new ones.
  for (size_t b = 0; b < P.size(); ++b)
    for (size_t s = 0; s < P[b].size(); ++s) {
      if (b == 0 && s == 0) continue;
      for (int e : P[b][s].NodeIndices) {
        if (N[e].Kind != 6 || N[e].MergeMark == -999) continue;
        int best = -1;
        double bestD = 1e300;
        for (int c : chartSurface) {
          const double d = std::fabs(Nodes[c].X - N[e].X);
          if (d < bestD) {
            bestD = d;
            best = c;
          }
        }
        // A chart surface node within 0.01 in X stands in for the loaded one; the nearest-node
        // fallback below then picks it up.
        if (best >= 0 && bestD <= 0.01) continue;
        node c;
        c.X = N[e].X;
        c.Z = 0.0;
        c.Kind = 6;
        c.Placement = N[e].Placement;
        c.MergeIndex = -1;
        Nodes.push_back(c);
        const int ci = static_cast<int>(Nodes.size()) - 1;
        arofintM& ring = Model[0][0].NodeIndices;
        // X falls along the surface in this part of the ring, so the new node goes between a
        // larger X and a smaller one. A neighbour of kind 6 is required, which keeps the node off
        // the bottom edge spanning the same X.
        for (int m = (static_cast<int>(ring.size()) - 1) / 2; m >= 0; --m) {
          if (m + 1 >= static_cast<int>(ring.size())) continue;
          if (Nodes[ring[m + 1]].X < c.X && c.X < Nodes[ring[m]].X &&
              (Nodes[ring[m]].Kind == 6 || Nodes[ring[m + 1]].Kind == 6))
            ring.insert(ring.begin() + m + 1, ci);
        }
        // Later references to the same loaded node find this one.
        chartSurface.push_back(ci);
        std::stable_sort(chartSurface.begin(), chartSurface.end(),
                         [&](int a, int b2) { return Nodes[a].X < Nodes[b2].X; });
      }
    }
  for (int i = 0; i < nn; ++i)
    if (N[i].Kind == 0) appendLoaded(i);

  // The chart's own base polygon stays at body 0, sub-polygon 0; the loaded one is skipped.
  Model.resize(P.size());
  for (size_t b = 0; b < P.size(); ++b) {
    Model[b].resize(P[b].size());
    for (size_t s = 0; s < P[b].size(); ++s) {
      if (b == 0 && s == 0) continue;
      arofintM ring;
      for (int e : P[b][s].NodeIndices) {
        if (N[e].MergeMark == -999) continue;
        int found = -1, nearest = -1;
        double bestD = 1e300;
        for (int c = 0; c < static_cast<int>(Nodes.size()); ++c) {
          // Among nodes at exactly this position the copy of loaded node e wins, otherwise the
          // last one found. Without an exact match the smallest |dX| + |dZ| decides, so a surface
          // node at X 10 resolves to a chart node at 10.005 rather than one at 12.
          if (Nodes[c].X == N[e].X && Nodes[c].Z == N[e].Z) {
            if (found < 0 || Nodes[found].MergeIndex != e) found = c;
          }
          const double d = std::fabs(Nodes[c].X - N[e].X) + std::fabs(Nodes[c].Z - N[e].Z);
          if (d < bestD) {
            bestD = d;
            nearest = c;
          }
        }
        ring.push_back(found >= 0 ? found : nearest);
      }
      bool usedSurface = false;
      for (int e : original[b][s].NodeIndices)
        if (N[e].Kind == 6) usedSurface = true;
      if (usedSurface) {
        arofintM routed;
        // Fills each gap between two top-kind neighbours with the chart surface nodes lying
        // strictly between them, in the direction of travel. With chart nodes at 5, 20 and 30,
        // going from 10 to 40 adds 20, 30 and going from 40 to 10 adds 30, 20.
        for (size_t k = 0; k < ring.size(); ++k) {
          const int a = ring[k], c = ring[(k + 1) % ring.size()];
          routed.push_back(a);
          if (!IsTopKind(Nodes[a].Kind) || !IsTopKind(Nodes[c].Kind)) continue;
          const double xa = Nodes[a].X, xb = Nodes[c].X;
          arofintM between;
          for (int sn : chartSurface)
            if (std::min(xa, xb) < Nodes[sn].X && Nodes[sn].X < std::max(xa, xb)) between.push_back(sn);
          if (xa >= xb) std::reverse(between.begin(), between.end());
          routed.insert(routed.end(), between.begin(), between.end());
        }
        ring = routed;
      }
      // Two loaded nodes that land on one chart node would leave a zero-length edge.
      DropRepeatedNeighbours(ring);
      Model[b][s].NodeIndices = ring;
      Model[b][s].Attributes = P[b][s].Attributes;
    }
  }
  // Undoes the relative depths using the chart's surface; it must follow the matching and come
  // before the box fit.
  for (node& n : Nodes)
    if (!IsBottomKind(n.Kind)) n.Z += surface(n.X);
  FitBoxNodes(Nodes, box.Left, box.Right, box.Top, box.Bottom);
  // The loaded placements describe the loaded topology, not this one.
  for (size_t b = 0; b < Model.size(); ++b) RecomputePlacement(static_cast<int>(b), Model, Nodes);
}

// Splits a ring along the chord from node a through points to node b. Both must be valid indices
// into Nodes, as they are read before the ring is searched for them. Nodes and Model are untouched
// until the last check has passed, so a false result leaves the model as it was.
bool PolygonModelCore::DivideByPolyline(int body, int sub, int a, int b, const arofcomplexM& points) {
  if (body < 0 || body >= static_cast<int>(Model.size()) || sub < 0 ||
      sub >= static_cast<int>(Model[body].size()))
    return false;
  arofcomplexM chord{{Nodes[a].X, Nodes[a].Z}};
  chord.insert(chord.end(), points.begin(), points.end());
  chord.push_back({Nodes[b].X, Nodes[b].Z});
  if (!PolylineIsSimple(chord)) return false;
  const arofintM r = Model[body][sub].NodeIndices;
  const int len = RingLength(Model, body, sub);
  for (size_t k = 0; k + 1 < chord.size(); ++k)
    for (int e = 0; e < len; ++e) {
      const int p = r[e], q = r[(e + 1) % len];
      // Ring edges that end at a or b share a point with the chord and are not tested.
      if (p == a || p == b || q == a || q == b) continue;
      if (SegmentsCross(chord[k], chord[k + 1], {Nodes[p].X, Nodes[p].Z}, {Nodes[q].X, Nodes[q].Z}))
        return false;
    }
  const auto last = [&](int v) {
    for (int k = len - 1; k >= 0; --k)
      if (r[k] == v) return k;
    return -1;
  };
  const int la = last(a), lb = last(b);
  // walk stops on meeting its target, so both nodes must be known to lie on the ring before it
  // runs, or it would loop forever.
  if (la < 0 || lb < 0 || a == b) return false;
  arofintM np;
  for (const Complex& p : points) {
    node n;
    n.X = p.Re;
    n.Z = p.Im;
    Nodes.push_back(n);
    np.push_back(static_cast<int>(Nodes.size()) - 1);
  }
  const auto walk = [&](int from, int to) {
    arofintM part;
    for (int k = from;; k = (k + 1) % len) {
      part.push_back(r[k]);
      if (r[k] == to) break;
    }
    return part;
  };
  // The chord nodes close one piece backwards and the other forwards, so both keep the ring's
  // direction. Ring {4, 5, 6, 7} cut from 4 to 6 through new nodes 8, 9 gives {4, 5, 6, 9, 8} and
  // {6, 7, 4, 8, 9}.
  arofintM part1 = walk(la, b), part2 = walk(lb, a);
  part1.insert(part1.end(), np.rbegin(), np.rend());
  part2.insert(part2.end(), np.begin(), np.end());
  Polygon added;
  added.Attributes = Model[body][sub].Attributes;
  added.NodeIndices = part2;
  Model[body][sub].NodeIndices = part1;
  Model[body].push_back(added);
  RecomputePlacement(body, Model, Nodes);
  RecomputePlacement(body, Model, Nodes);
  Nodes[a].Kind = ClassifyNode(a, Model, Nodes, BoxLeft, BoxRight, BoxTop, BoxBottom);
  Nodes[b].Kind = ClassifyNode(b, Model, Nodes, BoxLeft, BoxRight, BoxTop, BoxBottom);
  RebuildShapes();
  return true;
}

// Joins the first line left to right with the second right to left, so that the two ends connect
// without crossing over. Lines at Z 1 and 5 from X 0 to 10 give (0,1), (10,1), (10,5), (0,5). The
// shape is added for the last body, which relies on AddPolygon appending there.
bool PolygonModelCore::PolygonFromTwoLines(int i, int j) {
  const int n = static_cast<int>(Lines.size());
  if (i < 0 || j < 0 || i >= n || j >= n) return false;
  arofcomplexM ring = SortedByX(Lines[i].Points);
  const arofcomplexM second = SortedByX(Lines[j].Points);
  ring.insert(ring.end(), second.rbegin(), second.rend());
  if (!AddPolygon(ring, Model, Nodes)) return false;
  AddShape(static_cast<int>(Model.size()) - 1, 0);
  return true;
}

// Like PolygonFromTwoLines, but limited to the X range both lines share. No points are
// interpolated at the limits. With X values 0, 10, 20, 30 and 5, 15, 25 the right limit is 25 and
// the left is 5, leaving 10, 20 and 5, 15, 25.
bool PolygonModelCore::PolygonFromTwoLinesOverlap(int i, int j) {
  const int n = static_cast<int>(Lines.size());
  if (i < 0 || j < 0 || i >= n || j >= n) return false;
  arofcomplexM p = SortedByX(Lines[i].Points), q = SortedByX(Lines[j].Points);
  if (p.empty() || q.empty()) return false;
  const double d = std::min(p.back().Re, q.back().Re);
  const auto cut = [d](arofcomplexM& v) {
    v.erase(std::find_if(v.begin(), v.end(), [d](const Complex& c) { return c.Re > d; }), v.end());
  };
  cut(p);
  cut(q);
  if (p.empty() || q.empty()) return false;
  // Taken after the right-hand cut, which may have emptied a line; hence the second empty test
  // before front is read.
  const double e = std::max(p.front().Re, q.front().Re);
  const auto trim = [e](arofcomplexM& v) {
    // The points are sorted, so the last one left of the limit marks the end of the part to erase.
    for (int k = static_cast<int>(v.size()) - 1; k >= 0; --k)
      if (v[k].Re < e) {
        v.erase(v.begin(), v.begin() + k + 1);
        return;
      }
  };
  trim(p);
  trim(q);
  arofcomplexM ring = p;
  ring.insert(ring.end(), q.rbegin(), q.rend());
  if (!AddPolygon(ring, Model, Nodes)) return false;
  AddShape(static_cast<int>(Model.size()) - 1, 0);
  return true;
}

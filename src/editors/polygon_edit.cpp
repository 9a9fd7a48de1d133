#include "editors/polygon_edit.h"

#include <algorithm>
#include <cmath>

#include "core/interpolation.h"
#include "editors/polygon_geometry.h"

namespace {

Complex At(const Tnodes& nodes, int i) { return Complex{nodes[i].X, nodes[i].Z}; }

int AppendNode(Tnodes& nodes, Complex p, int kind = 0) {
  node n;
  n.X = p.Re;
  n.Z = p.Im;
  n.Kind = kind;
  nodes.push_back(n);
  return static_cast<int>(nodes.size()) - 1;
}

bool OccursInRing(const AllSpolygon& model, int body, int sub, int n) {
  const arofintM& r = model[body][sub].NodeIndices;
  return std::find(r.begin(), r.begin() + RingLength(model, body, sub), n) !=
         r.begin() + RingLength(model, body, sub);
}

// Every edge of a sub-polygon of the body other than the base polygon.
template <class Visit>
void ForEachInnerEdge(const AllSpolygon& model, int body, Visit visit) {
  for (int s = 0; s < static_cast<int>(model[body].size()); ++s) {
    if (body == 0 && s == 0) continue;
    const arofintM& r = model[body][s].NodeIndices;
    for (size_t k = 0; k < r.size(); ++k) visit(r[k], r[(k + 1) % r.size()]);
  }
}

}  // namespace

void RemoveNode(int n, AllSpolygon& model, Tnodes& nodes) {
  nodes.erase(nodes.begin() + n);
  for (SPolygon& body : model)
    for (Polygon& p : body)
      for (int& i : p.NodeIndices)
        if (i > n) --i;
}

bool AddPolygon(arofcomplexM points, AllSpolygon& model, Tnodes& nodes) {
  if (points.size() < 3) return false;
  ReverseIfClockwise(points);
  if (PolylineHitsPolygons(points, model, nodes)) return false;
  Polygon p;
  for (const Complex& c : points) p.NodeIndices.push_back(AppendNode(nodes, c));
  p.Attributes = DefaultAttributes;
  model.push_back(SPolygon{p});
  return true;
}

bool AddSubPolygon(int startNode, int endNode, int body, bool reverse, Tnodes& nodes, AllSpolygon& model,
                   arofcomplexM polyline) {
  if (polyline.size() < 2) return false;
  if (polyline.size() > 2 && RingIsClockwise(polyline)) {
    std::swap(startNode, endNode);
    std::reverse(polyline.begin(), polyline.end());
  }
  if (reverse) {
    std::swap(startNode, endNode);
    std::reverse(polyline.begin(), polyline.end());
  }
  // Walk the body's outline from the start node, always turning onto the
  // outline edge closest in direction to where we came from.
  arofintM visited, path;
  Complex reference = polyline[1];
  int c = startNode;
  size_t steps = 0, limit = 1;
  for (const Polygon& p : model[body]) limit += p.NodeIndices.size();
  while (c != endNode) {
    if (++steps > limit) return false;  // the outline never leads to the end node
    arofintM candidates;
    int previous = -1;
    for (int s = 0; s < static_cast<int>(model[body].size()); ++s) {
      const arofintM& r = model[body][s].NodeIndices;
      const int len = RingLength(model, body, s);
      for (int k = 0; k < len; ++k) {
        if (r[k] != c) continue;
        const int cand = r[(k + 1) % len];
        if (nodes[cand].Placement >= 2 || IndexOfInt(visited, cand) >= 0 || cand == previous) continue;
        candidates.push_back(cand);
        previous = cand;
      }
    }
    const Complex pc = At(nodes, c);
    int best = -1;
    double bestAngle = 1e300;
    for (int cand : candidates) {
      const Complex pn = At(nodes, cand);
      const double angle = VectorAngle(Complex{reference.Re - pc.Re, reference.Im - pc.Im},
                                       Complex{pn.Re - pc.Re, pn.Im - pc.Im});
      if (best < 0 || angle < bestAngle) {
        best = cand;
        bestAngle = angle;
      }
    }
    reference = pc;
    if (best < 0) return false;
    const size_t count = candidates.size();
    if (count >= 2) visited.push_back(best);
    if (best != endNode) path.push_back(best);
    c = best;
  }
  Polygon p;
  p.NodeIndices.push_back(startNode);
  for (size_t i = 1; i + 1 < polyline.size(); ++i) p.NodeIndices.push_back(AppendNode(nodes, polyline[i]));
  p.NodeIndices.push_back(endNode);
  for (auto it = path.rbegin(); it != path.rend(); ++it) p.NodeIndices.push_back(*it);
  if (NodeRingIsClockwise(p.NodeIndices, nodes)) std::reverse(p.NodeIndices.begin(), p.NodeIndices.end());
  p.Attributes = DefaultAttributes;
  model[body].push_back(p);
  if (p.NodeIndices.size() < 3 || BodyNestsWithAny(body, model, nodes)) return false;
  RecomputePlacement(body, model, nodes);
  return true;
}

bool AddSubPolygonToBase(int startNode, int endNode, int body, bool reverse, Tnodes& nodes,
                         AllSpolygon& model, const arofcomplexM& polyline, double bottom, double top,
                         double right, double left) {
  if (!AddSubPolygon(startNode, endNode, body, reverse, nodes, model, polyline)) return false;
  for (int n : model[0].back().NodeIndices)
    nodes[n].Kind = ClassifyNode(n, model, nodes, left, right, top, bottom);
  return true;
}

bool DivideSubPolygon(int a, int b, int body, int& shapeId, Tnodes& nodes, AllSpolygon& model) {
  const Complex mid{(nodes[a].X + nodes[b].X) / 2.0, (nodes[a].Z + nodes[b].Z) / 2.0};
  int sub = -1;
  for (int s = 0; s < static_cast<int>(model[body].size()) && sub < 0; ++s) {
    const arofintM& r = model[body][s].NodeIndices;
    if (std::count(r.begin(), r.end(), a) + std::count(r.begin(), r.end(), b) == 2 &&
        PointInNodeRing(mid, r, nodes))
      sub = s;
  }
  if (sub < 0) return false;
  const Polygon old = model[body][sub];
  shapeId = AttributeInt(old.Attributes[AttrShapeId], -1);
  const arofintM& r = old.NodeIndices;
  const int n = static_cast<int>(r.size());
  const int ia = IndexOfInt(r, a);
  if (r[RingNext(r, ia)] == b || r[RingPrev(r, ia)] == b) return false;
  if (EdgeCrossesSubPolygon(a, b, body, sub, nodes, model)) return false;
  int p0 = 0;
  while (r[p0] != a && r[p0] != b) ++p0;
  Polygon first, second;
  int k = p0;
  do {
    first.NodeIndices.push_back(r[k]);
    k = (k + 1) % n;
  } while (r[k] != a && r[k] != b);
  first.NodeIndices.push_back(r[k]);
  const int p1 = k;
  do {
    second.NodeIndices.push_back(r[k]);
    k = (k + 1) % n;
  } while (k != p0);
  second.NodeIndices.push_back(r[p0]);
  (void)p1;
  first.Attributes = second.Attributes = old.Attributes;
  first.Attributes[AttrShapeId] = second.Attributes[AttrShapeId] = -1;
  model[body].push_back(first);
  model[body].push_back(second);
  model[body].erase(model[body].begin() + sub);
  RecomputePlacement(body, model, nodes);
  return true;
}

bool InsertNodeOnEdge(int a, int b, int body, double sx, double sz, Tnodes& nodes, AllSpolygon& model,
                      Complex point) {
  const auto near = [&](int i) { return std::hypot(point.Re - nodes[i].X, point.Im - nodes[i].Z) < 1e-4; };
  if (near(a) || near(b)) return false;
  SnapToEdgeLine(point, sx, sz, At(nodes, a), At(nodes, b));
  const int m = AppendNode(nodes, point);
  for (int s = 0; s < static_cast<int>(model[body].size()); ++s) {
    arofintM& r = model[body][s].NodeIndices;
    const int len = RingLength(model, body, s);
    for (int k = 0; k < len; ++k) {
      const int p = r[k], q = r[(k + 1) % len];
      if ((p == a && q == b) || (p == b && q == a)) {
        r.insert(r.begin() + k + 1, m);
        break;
      }
    }
  }
  RecomputePlacement(body, model, nodes);
  return true;
}

bool DeleteNode(int n, int body, AllSpolygon& model, Tnodes& nodes) {
  const int placement = nodes[n].Placement;
  for (Polygon& p : model[body]) {
    std::erase(p.NodeIndices, n);
    if (p.NodeIndices.size() < 3) return false;
  }
  RemoveNode(n, model, nodes);
  bool bad = false;
  if (placement == 2) {
    ForEachInnerEdge(model, body, [&](int c, int d) {
      if (!bad && EdgeCrossesBody(c, d, body, nodes, model)) bad = true;
    });
  } else {
    ForEachInnerEdge(model, body, [&](int c, int d) {
      if (bad) return;
      if (SegmentCrossesOtherOutlines(At(nodes, c), At(nodes, d), body, nodes, model) ||
          SegmentCrossesOutline(At(nodes, c), At(nodes, d), body, nodes, model))
        bad = true;
    });
    if (!bad && BodyNestsWithAny(body, model, nodes)) bad = true;
  }
  if (bad) return false;
  SplitBodyIntoParts(body, model, nodes);
  return true;
}

bool CoupleNodes(int a, int b, int bodyA, Tnodes& nodes, AllSpolygon& model, int bodyB) {
  if (a == b) return false;
  int holder = bodyA;
  if (bodyA != bodyB) {
    if (nodes[a].Placement >= 2 || nodes[b].Placement >= 2) return true;
    for (Polygon& p : model[bodyA]) std::replace(p.NodeIndices.begin(), p.NodeIndices.end(), a, b);
    RemoveNode(a, model, nodes);
    int survivor = bodyB, other = bodyA;
    if (bodyA == 0) std::swap(survivor, other);
    for (const Polygon& p : model[other]) model[survivor].push_back(p);
    model.erase(model.begin() + other);
    holder = other < survivor ? survivor - 1 : survivor;
  } else {
    for (Polygon& p : model[bodyA]) {
      arofintM& r = p.NodeIndices;
      for (bool changed = true; changed;) {
        changed = false;
        for (int k = 0; k < static_cast<int>(r.size()); ++k) {
          if (r[k] != a) continue;
          if (r[RingPrev(r, k)] == b || r[RingNext(r, k)] == b)
            r.erase(r.begin() + k);
          else
            r[k] = b;
          changed = true;
          break;
        }
      }
      // A ring that collapses below three nodes would be no polygon at all.
      if (r.size() < 3) return false;
    }
    RemoveNode(a, model, nodes);
  }
  RecomputePlacement(holder, model, nodes);
  return true;
}

bool UncoupleNode(int n, int body, AllSpolygon& model, Tnodes& nodes) {
  if (nodes[n].Placement == 0) return false;
  bool first = true;
  for (int s = 0; s < static_cast<int>(model[body].size()); ++s) {
    arofintM& r = model[body][s].NodeIndices;
    const int len = RingLength(model, body, s);
    for (int k = 0; k < len; ++k) {
      if (r[k] != n) continue;
      if (first) {
        first = false;
        continue;
      }
      node copy = CopyNode(nodes[n]);
      copy.Kind = 0;
      nodes.push_back(copy);
      r[k] = static_cast<int>(nodes.size()) - 1;
    }
  }
  SplitBodyIntoParts(body, model, nodes);
  PruneOutlineNodes(model, nodes);
  return true;
}

bool UncoupleSubPolygon(int sub, int body, AllSpolygon& model, Tnodes& nodes) {
  arofintM distinct;
  for (int n : model[body][sub].NodeIndices) AddUniqueInt(distinct, n);
  for (int n : distinct) {
    if (nodes[n].Placement == 0) continue;
    bool elsewhere = false;
    for (int s = 0; s < static_cast<int>(model[body].size()); ++s)
      if (s != sub && OccursInRing(model, body, s, n)) elsewhere = true;
    if (!elsewhere) continue;
    arofintM& r = model[body][sub].NodeIndices;
    const auto it = std::find(r.rbegin(), r.rend(), n);
    nodes.push_back(CopyNode(nodes[n]));
    *it = static_cast<int>(nodes.size()) - 1;
  }
  SplitBodyIntoParts(body, model, nodes);
  PruneOutlineNodes(model, nodes);
  return true;
}

bool DeleteSubPolygon(int sub, int body, AllSpolygon& model, Tnodes& nodes) {
  arofintM distinct, counts;
  for (int n : model[body][sub].NodeIndices)
    if (IndexOfInt(distinct, n) < 0) {
      distinct.push_back(n);
      int c = 0;
      for (int s = 0; s < static_cast<int>(model[body].size()); ++s)
        if (OccursInRing(model, body, s, n)) ++c;
      counts.push_back(c);
    }
  model[body].erase(model[body].begin() + sub);
  arofintM lonely;
  for (size_t i = 0; i < distinct.size(); ++i)
    if (counts[i] == 1) lonely.push_back(distinct[i]);
  std::sort(lonely.rbegin(), lonely.rend());
  for (int n : lonely) RemoveNode(n, model, nodes);
  if (model[body].empty())
    model.erase(model.begin() + body);
  else
    SplitBodyIntoParts(body, model, nodes);
  PruneOutlineNodes(model, nodes);
  return true;
}

void SplitBodyIntoParts(int body, AllSpolygon& model, Tnodes& nodes) {
  const int ns = static_cast<int>(model[body].size());
  std::vector<int> label(ns, -1);
  int labels = 0;
  for (int start = 0; start < ns; ++start) {
    if (label[start] >= 0) continue;
    label[start] = labels++;
    for (bool grew = true; grew;) {
      grew = false;
      for (int i = 0; i < ns; ++i)
        for (int j = 0; j < ns; ++j)
          if (label[i] == label[start] && label[j] < 0 && SubPolygonsShareNode(model, body, i, j)) {
            label[j] = label[start];
            grew = true;
          }
    }
  }
  std::vector<int> touched{body};
  if (labels > 1) {
    SPolygon kept;
    std::vector<SPolygon> extra(labels - 1);
    for (int i = 0; i < ns; ++i) (label[i] == 0 ? kept : extra[label[i] - 1]).push_back(model[body][i]);
    model[body] = kept;
    for (SPolygon& e : extra) {
      model.push_back(e);
      touched.push_back(static_cast<int>(model.size()) - 1);
    }
  }
  for (int b : touched) {
    RecomputePlacement(b, model, nodes);
    if (b != 0)
      for (const Polygon& p : model[b])
        for (int n : p.NodeIndices) nodes[n].Kind = 0;
  }
}

void PruneOutlineNodes(AllSpolygon& model, Tnodes& nodes) {
  for (bool changed = true; changed;) {
    changed = false;
    const arofintM& base = model[0][0].NodeIndices;
    const int len = RingLength(model, 0, 0);
    for (int k = 0; k < len && !changed; ++k) {
      const int n = base[k];
      if (std::find(base.begin() + len, base.end(), n) != base.end()) continue;
      bool used = false;
      for (size_t s = 1; s < model[0].size(); ++s)
        if (IndexOfInt(model[0][s].NodeIndices, n) >= 0) used = true;
      if (used) continue;
      DeleteNode(n, 0, model, nodes);
      changed = true;
    }
  }
}

bool ConstrainNodeMove(int n, const arofcomplexM& relief, bool hasRelief, const Tnodes& nodes,
                       const AllSpolygon& model, double& z, double& x, double bottom, double top,
                       double right, double left) {
  const arofintM& base = model[0][0].NodeIndices;
  const int len = RingLength(model, 0, 0);
  int bound = -1;
  for (size_t k = len; k < base.size(); ++k) bound = std::max(bound, base[k]);
  if (n <= bound) return false;
  x = std::clamp(x, left, right);
  z = std::min(z, bottom);
  switch (nodes[n].Kind) {
    case 1:
      x = left;
      return true;
    case 3:
      z = bottom;
      return true;
    case 5:
      x = right;
      return true;
    case 6:
      z = hasRelief ? InterpolatePoints(relief, x) : top;
      return true;
    default:
      return false;
  }
}

void FollowSurface(int n, bool hasRelief, AllSpolygon& model, const Tnodes& nodes) {
  if (!hasRelief || nodes[n].Kind != 6) return;
  arofintM& base = model[0][0].NodeIndices;
  const int len = RingLength(model, 0, 0);
  const int p3 = IndexOfInt(base, 3);
  if (p3 < 0 || p3 >= len) return;
  arofintM surface;
  int k = p3;
  while (k < len && base[k] != 0) surface.push_back(base[k++]);
  surface.push_back(0);
  std::reverse(surface.begin(), surface.end());
  // Keep the surface stretch of the outline ordered from right to left.
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (int i = p3 + 1; i + 1 < k; ++i)
      if (nodes[base[i]].X < nodes[base[i + 1]].X) {
        std::swap(base[i], base[i + 1]);
        swapped = true;
      }
  }
  const auto onSurface = [&](int i) { return IndexOfInt(surface, i) >= 0; };
  for (size_t s = 1; s < model[0].size(); ++s) {
    arofintM& r = model[0][s].NodeIndices;
    const int p = IndexOfInt(r, n);
    if (p < 0) continue;
    const int m = static_cast<int>(r.size());
    const bool prevOn = onSurface(r[RingPrev(r, p)]), nextOn = onSurface(r[RingNext(r, p)]);
    if (!prevOn && !nextOn) continue;
    int posA = p, posB = p;
    if (prevOn) {
      for (int q = RingPrev(r, p), steps = 0; onSurface(r[q]) && steps < m - 1; q = RingPrev(r, q), ++steps)
        posA = q;
    } else {
      for (int q = RingNext(r, p), steps = 0; onSurface(r[q]) && steps < m - 1; q = RingNext(r, q), ++steps)
        posB = q;
    }
    const int a = r[posA], b = r[posB];
    if (a == b) continue;
    arofintM ring;
    for (int q = posB;; q = RingNext(r, q)) {
      ring.push_back(r[q]);
      if (q == posA) break;
    }
    if (nodes[a].X < nodes[b].X)
      for (int i : surface)
        if (nodes[i].X > nodes[a].X && nodes[i].X < nodes[b].X) ring.push_back(i);
    r = ring;
  }
}

void RefitOutlineToBox(const arofcomplexM& relief, bool hasRelief, AllSpolygon& model, Tnodes& nodes,
                       const ModelBox& newBox, const ModelBox& oldBox) {
  if (!hasRelief) return;
  Tnodes oldNodes, newNodes;
  AllSpolygon oldModel, newModel;
  InitialModel(relief, hasRelief, oldBox.Left, oldBox.Right, oldBox.Top, oldBox.Bottom, oldNodes, oldModel);
  InitialModel(relief, hasRelief, newBox.Left, newBox.Right, newBox.Top, newBox.Bottom, newNodes, newModel);
  const int bound = static_cast<int>(oldNodes.size()) - 1;
  const int d = static_cast<int>(newNodes.size()) - static_cast<int>(oldNodes.size());
  const arofintM& cur = model[0][0].NodeIndices;
  arofintM base = newModel[0][0].NodeIndices;
  // The node array: new initial nodes, then every node added after the old ones.
  Tnodes all = newNodes;
  for (size_t i = oldNodes.size(); i < nodes.size(); ++i) all.push_back(nodes[i]);
  const auto moved = [&](int i) { return i > bound ? i + d : i; };
  // Nodes added on the left, bottom and right sides.
  for (size_t k = 1; k < cur.size() && cur[k - 1] != 3; ++k) {
    const int e = cur[k];
    if (e <= bound || nodes[e].Kind == 6) continue;
    const int pos = IndexOfInt(base, moved(cur[k - 1]));
    base.insert(base.begin() + (pos < 0 ? 0 : pos + 1), e + d);
  }
  // Nodes added on the surface: between the two neighbours whose X enclose theirs.
  arofintM carried;
  for (int e : cur) {
    if (e <= bound || nodes[e].Kind != 6 || IndexOfInt(carried, e) >= 0) continue;
    carried.push_back(e);
    const double x = nodes[e].X;
    const int start = IndexOfInt(base, 3);
    for (int k = start; k + 1 < static_cast<int>(base.size()) && base[k] != 0; ++k) {
      if (all[base[k]].X > x && x > all[base[k + 1]].X) {
        base.insert(base.begin() + k + 1, e + d);
        break;
      }
    }
  }
  for (size_t b = 0; b < model.size(); ++b)
    for (size_t s = 0; s < model[b].size(); ++s) {
      if (b == 0 && s == 0) continue;
      for (int& i : model[b][s].NodeIndices) i = moved(i);
    }
  model[0][0].NodeIndices = base;
  nodes = all;
  for (size_t s = 1; s < model[0].size(); ++s)
    for (int i : model[0][s].NodeIndices)
      if (nodes[i].Kind == 6) {
        FollowSurface(i, hasRelief, model, nodes);
        break;
      }
  RecomputePlacement(0, model, nodes);
}

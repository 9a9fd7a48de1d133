// The horizontal slice through the fence (row 0): every vertical cell edge is
// cut at one level, the cut points are joined by a Delaunay triangulation, and
// its outline is traced for the blanking file of the contouring program.

#include <algorithm>
#include <filesystem>
#include <limits>
#include <utility>

#include "core/atomic_file.h"
#include "core/interpolation.h"
#include "core/number_text.h"
#include "fence/fence_scene.h"
#include "sections/triangulation.h"

namespace {

// The triangulation keeps map coordinates as they are: X and Y share units.
class KeepCoordinates {
 public:
  KeepCoordinates() : saved_(KeepSectionCoordinates) { KeepSectionCoordinates = true; }
  ~KeepCoordinates() { KeepSectionCoordinates = saved_; }

 private:
  bool saved_;
};

std::string ReplaceExtension(const std::string& base, const char* ext) {
  return std::filesystem::path(base).replace_extension(ext).string();
}

// Drops every cut point (entries 1..) at the place (X, Y) of an earlier one,
// keeping the order. The places are sorted once instead of kept in a tree
// as they come: a survey's slice has tens of thousands of cuts.
void KeepFirstCutAtEachPlace(arp3d& points) {
  if (points.size() < 3) return;
  auto place = [&](int i) { return std::pair{points[i].X, points[i].Y}; };
  std::vector<int> order(points.size() - 1);
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i) + 1;
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return place(a) < place(b); });
  std::vector<bool> drop(points.size(), false);
  for (size_t k = 1; k < order.size(); ++k)
    if (!(place(order[k - 1]) < place(order[k]))) drop[order[k]] = true;
  size_t kept = 1;
  for (size_t i = 1; i < points.size(); ++i)
    if (!drop[i]) points[kept++] = points[i];
  points.resize(kept);
}

}  // namespace

int FenceScene::SliceCutCount() const {
  // Entry 0 is a placeholder; three more follow the cut points once triangulated.
  const int entries = static_cast<int>(Rows[0].Points.size());
  return SliceTriangleCount > 0 ? entries - 4 : std::max(entries - 1, 0);
}

bool FenceScene::BuildSlice(const std::string& fileBase, std::string* error) {
  fdata& slice = Rows[0];
  if (!slice.Visible) return false;
  const double v = StrToFloatOrMissing(SliceLevelText, false, 0.0, 0.0);
  if (v == MissingValue) return false;
  const double c = SliceDepthMode ? v : -v;
  ++Generation;
  slice.Points.assign(1, point3d{});
  slice.Corners.assign(4, point3d{});
  const double box[4][2] = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
  for (int i = 0; i < 4; ++i) slice.Corners[i] = point3d{box[i][0], box[i][1], c, 0.0, 0.0, 0};
  slice.Cells.clear();
  SliceTriangleCount = 0;

  // An edge shared by two neighbouring ribbons or cells is cut once: the
  // cuts are gathered in order, then every cut at a place met before is
  // dropped.
  for (size_t r = 1; r < Rows.size(); ++r) {
    const fdata& row = Rows[r];
    if (row.ParamHigh < 0) continue;
    const int count = static_cast<int>(row.Points.size());
    for (const CellList::Cell cell : row.Cells) {
      if (cell.size() < 4) continue;
      for (auto [ia, ib] : {std::pair{cell[0], cell[3]}, std::pair{cell[1], cell[2]}}) {
        if (ia < 0 || ib < 0 || ia >= count || ib >= count) continue;
        const point3d& a = row.Points[ia];
        const point3d& b = row.Points[ib];
        double z1 = a.Z, z2 = b.Z, top = 0.0;
        if (SliceDepthMode) {
          const int sa = std::clamp(a.SurfaceIndex, 0, count - 1), sb = std::clamp(b.SurfaceIndex, 0, count - 1);
          top = row.Points[sa].Z;
          z1 = a.Z - top;
          z2 = b.Z - row.Points[sb].Z;
        }
        if (!(z1 < c && c <= z2)) continue;
        point3d p;
        p.X = a.X;
        p.Y = a.Y;
        p.Z = SliceDepthMode ? c + top : c;
        p.Value = LinearInterpolate(c, z1, z2, a.Value, b.Value);
        slice.Points.push_back(p);
      }
    }
  }
  KeepFirstCutAtEachPlace(slice.Points);
  const int n = static_cast<int>(slice.Points.size()) - 1;
  if (n < 3) return false;

  adVertex3d vertices(n + 4);
  for (int i = 1; i <= n; ++i) {
    vertices[i].X = slice.Points[i].X;
    vertices[i].Y = slice.Points[i].Y;
  }
  const SectionExtent extent = VertexExtent(vertices, n, false);
  for (int i = 0; i < 4; ++i) {
    slice.Corners[i].X = (i == 0 || i == 3) ? extent.XMin : extent.XMax;
    slice.Corners[i].Y = i < 2 ? extent.YMin : extent.YMax;
  }
  // The enclosing triangle is built from a box a thousand times wider than
  // the cut points': with one only twice as wide, the thin triangles along
  // a nearly straight survey line have circles that reach its corners, are
  // dropped with it, and the slice loses strips along its outer lines.
  SectionExtent wide = extent;
  const double grow = 500.0 * std::max(extent.XRange(), extent.YRange());
  if (extent.XRange() > 0.0 && extent.YRange() > 0.0) {
    wide.XMin -= grow;
    wide.XMax += grow;
    wide.YMin -= grow;
    wide.YMax += grow;
  }
  adTriangle triangles;
  int count = 0;
  {
    KeepCoordinates keep;
    count = DelaunayTriangulate(vertices, n, wide, triangles);
  }
  // The enclosing triangle's vertices stay behind the cut points.
  slice.Points.resize(n + 4);
  for (int i = n + 1; i <= n + 3 && i < static_cast<int>(vertices.size()); ++i) {
    slice.Points[i].X = vertices[i].X;
    slice.Points[i].Y = vertices[i].Y;
    slice.Points[i].Z = c;
  }
  if (count <= 1) return false;
  slice.Cells.reserve(static_cast<size_t>(count), 3);
  for (int t = 1; t <= count; ++t) slice.Cells.push_back({triangles[t].V[0], triangles[t].V[1], triangles[t].V[2]});
  SliceTriangleCount = count;

  if (!fileBase.empty()) {
    std::string dat1, dat2, bln;
    for (int i = 1; i <= n; ++i) {
      const point3d& p = slice.Points[i];
      double e = -p.Z, value = p.Value;
      // The first point is nudged so that not all grid inputs are equal.
      if (i == 1) {
        e = p.Z != 0.0 ? -p.Z * 1.001 : -0.001;
        value += 0.00001;
      }
      dat1 += FloatToStr23(p.X) + " " + FloatToStr23(p.Y) + " " + FloatToStr23(e) + "\r\n";
      dat2 += FloatToStr23(p.X) + " " + FloatToStr23(p.Y) + " " + FloatToStr23(value) + "\r\n";
    }
    const arofcomplexM outline = TraceSliceOutline();
    bln = std::to_string(outline.size()) + ", 0\r\n";
    for (const Complex& q : outline) bln += FloatToStr23(q.Re) + " " + FloatToStr23(q.Im) + "\r\n";
    std::string message;
    if (!WriteFileAtomically(ReplaceExtension(fileBase, ".dat1"), dat1, &message) ||
        !WriteFileAtomically(ReplaceExtension(fileBase, ".dat2"), dat2, &message) ||
        !WriteFileAtomically(ReplaceExtension(fileBase, ".bln"), bln, &message)) {
      if (error) *error = message;
    }
  }
  return true;
}

arofintM TraceOutlineRing(const CellList& triangles) {
  // Boundary edges belong to one triangle only; found in three passes
  // (edges AB, BC, AC) in triangle order. Every edge's ends, sorted, tell
  // how many triangles share it.
  auto key = [](int a, int b) { return std::pair{std::min(a, b), std::max(a, b)}; };
  std::vector<std::pair<int, int>> keys;
  keys.reserve(3 * triangles.size());
  for (const CellList::Cell t : triangles) {
    if (t.size() < 3) continue;
    keys.push_back(key(t[0], t[1]));
    keys.push_back(key(t[1], t[2]));
    keys.push_back(key(t[0], t[2]));
  }
  std::sort(keys.begin(), keys.end());
  auto once = [&](int a, int b) {
    const auto [from, to] = std::equal_range(keys.begin(), keys.end(), key(a, b));
    return to - from == 1;
  };
  std::vector<std::pair<int, int>> edges;
  const int passes[3][2] = {{0, 1}, {1, 2}, {0, 2}};
  for (const auto& pass : passes)
    for (const CellList::Cell t : triangles) {
      if (t.size() < 3) continue;
      const int a = t[pass[0]], b = t[pass[1]];
      if (once(a, b)) edges.emplace_back(a, b);
    }
  arofintM ring;
  if (edges.empty()) return ring;
  // Each step goes on by the first unused edge (in the order above) at the
  // ring's last vertex. A slice of a survey has a boundary of thousands of
  // edges, so each vertex keeps its edges in that order, (vertex, edge)
  // sorted, with a cursor past the ones used: the walk stays linear.
  std::vector<std::pair<int, int>> ends;
  ends.reserve(2 * edges.size());
  for (size_t e = 0; e < edges.size(); ++e) {
    ends.emplace_back(edges[e].first, static_cast<int>(e));
    ends.emplace_back(edges[e].second, static_cast<int>(e));
  }
  std::sort(ends.begin(), ends.end());
  std::vector<size_t> cursor(ends.size());  // at a vertex's first entry
  for (size_t i = 0; i < ends.size(); ++i) cursor[i] = i;
  std::vector<bool> used(edges.size(), false);
  ring = {edges[0].first, edges[0].second};
  used[0] = true;
  // Every step uses a new edge, so the walk ends after at most edges.size()
  // steps even where the boundary passes through a vertex twice.
  while (ring.back() != ring.front()) {
    const int last = ring.back();
    const size_t first = static_cast<size_t>(
        std::lower_bound(ends.begin(), ends.end(), std::pair{last, std::numeric_limits<int>::min()}) - ends.begin());
    size_t next = edges.size();
    if (first < ends.size() && ends[first].first == last) {
      size_t& c = cursor[first];
      while (c < ends.size() && ends[c].first == last && used[static_cast<size_t>(ends[c].second)]) ++c;
      if (c < ends.size() && ends[c].first == last) next = static_cast<size_t>(ends[c].second);
    }
    if (next == edges.size()) {
      ring.push_back(ring.front());
      break;
    }
    used[next] = true;
    ring.push_back(edges[next].first == last ? edges[next].second : edges[next].first);
  }
  return ring;
}

arofcomplexM FenceScene::TraceSliceOutline() const {
  arofcomplexM outline;
  if (SliceTriangleCount < 1) return outline;
  const arp3d& P = Rows[0].Points;
  for (int v : TraceOutlineRing(Rows[0].Cells))
    if (v >= 0 && v < static_cast<int>(P.size())) outline.push_back({P[v].X, P[v].Y});
  return outline;
}

// The fence's rows made from a project's survey lines, checked bit for bit
// against rows built here the plain way: one small array per cell, one
// ribbon pair after the other, nothing reused between pairs or rows.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <set>
#include <utility>
#include <string>

#include "core/interpolation.h"
#include "core/number_text.h"
#include "core/project_state.h"
#include "fence/fence_scene.h"

namespace {

struct PlainColumn {
  double Position = 0.0, X = 0.0, Y = 0.0, Z = 0.0;
  arofdoubleM Depths;
  ararofdoubleM Values;
};

struct PlainRow {
  arofcomplexM Trace;
  int OwnCoordinates = 0;
  int ParamHigh = -1;
  arp3d Points;
  ararofintM Cells;
  arp3d Corners;
};

struct Settings {
  int Param = 0;
  bool Log = true;
  std::string MaxDepthText = "*";
  bool WithoutTopography = false;
};

PlainRow PlainLineRow(const ProfileData& profile, const linedata& line, const Settings& s) {
  const arStationData& all = profile.AllStations.vec();
  std::vector<PlainColumn> columns;
  for (size_t j = 0; j < line.StationIndices.size(); ++j) {
    const int i = line.StationIndices[j];
    if (i < 0 || i >= static_cast<int>(all.size())) continue;
    const StationData& st = all[i];
    PlainColumn c;
    c.Position = j < line.Positions.size() ? line.Positions[j] : st.Position;
    c.X = st.X;
    c.Y = st.Y;
    c.Z = st.Z;
    c.Depths = st.Depth;
    for (int k = 0; k < ParamKindCount; ++k)
      if (!st.Params[k].empty() && st.ParamActive[k]) c.Values.push_back(st.Params[k]);
    columns.push_back(c);
  }
  std::stable_sort(columns.begin(), columns.end(),
                   [](const PlainColumn& a, const PlainColumn& b) { return a.Position < b.Position; });
  for (PlainColumn& c : columns)
    if (!c.Depths.empty()) {
      const double top = c.Depths[0];
      for (double& d : c.Depths) d -= top;
    }
  PlainRow row;
  row.Trace = line.Trace;
  for (const PlainColumn& c : columns)
    if (c.Y != columns[0].Y || (c.X != columns[0].X && c.X != c.Position)) row.OwnCoordinates = 1;
  if (!columns.empty() && row.OwnCoordinates == 0 && row.Trace.empty())
    row.Trace = {{columns.front().Position, 0.0}, {columns.back().Position, 0.0}};
  for (const PlainColumn& c : columns) row.ParamHigh = std::max(row.ParamHigh, static_cast<int>(c.Values.size()) - 1);
  if (row.ParamHigh < s.Param) return row;

  const double maxDepth = [&] {
    const double v = StrToFloatOrMissing(s.MaxDepthText, true, 0.0, 100000.0);
    return v > 0.0 ? v : MissingValue;
  }();
  const double first = columns.front().Position, last = columns.back().Position;
  auto plan = [&](const PlainColumn& c) {
    if (row.OwnCoordinates == 1) return Complex{c.X, c.Y};
    return PointAlongTrace(row.Trace, last != first ? (c.Position - first) / (last - first) : 0.0);
  };
  auto profileOf = [&](const PlainColumn& c) {
    arofdoubleM v = c.Values[s.Param];
    if (s.Log)
      for (double& x : v) x = std::log(x);
    return BuildStepProfile(c.Depths, v);
  };
  int firstPair = -1, firstLevels = 0, lastPair = -1, lastLevels = 0;
  for (size_t w = 0; w + 1 < columns.size(); ++w) {
    const PlainColumn& a = columns[w];
    const PlainColumn& b = columns[w + 1];
    if (a.Depths.empty() || b.Depths.empty() || static_cast<int>(a.Values.size()) <= s.Param ||
        static_cast<int>(b.Values.size()) <= s.Param)
      continue;
    arofdoubleM F;
    for (double d : a.Depths) AddDistinctDepth(F, std::min(d, maxDepth));
    for (double d : b.Depths) AddDistinctDepth(F, std::min(d, maxDepth));
    for (size_t j = 0; j + 1 < a.Depths.size(); ++j)
      AddDistinctDepth(F, std::min((a.Depths[j] + a.Depths[j + 1]) / 2, maxDepth));
    for (size_t j = 0; j + 1 < b.Depths.size(); ++j)
      AddDistinctDepth(F, std::min((b.Depths[j] + b.Depths[j + 1]) / 2, maxDepth));
    std::sort(F.begin(), F.end());
    F.push_back(1.1 * F.back());
    const arofcomplexM pa = profileOf(a), pb = profileOf(b);
    const Complex xa = plan(a), xb = plan(b);
    auto point = [&](const Complex& xy, const PlainColumn& c, const arofcomplexM& p, double f, int top) {
      const double clipped = std::min(f, 1.1 * c.Depths.back());
      point3d q;
      q.X = xy.Re;
      q.Y = xy.Im;
      q.Z = s.WithoutTopography ? clipped : clipped - c.Z;
      q.SurfaceZ = -c.Z;
      q.Value = s.Log ? std::exp(InterpolatePoints(p, f)) : InterpolatePoints(p, clipped);
      q.SurfaceIndex = top;
      return q;
    };
    const int top = static_cast<int>(row.Points.size());
    for (size_t i = 0; i + 1 < F.size(); ++i) {
      const int base = static_cast<int>(row.Points.size());
      row.Points.push_back(point(xa, a, pa, F[i], top));
      row.Points.push_back(point(xb, b, pb, F[i], top + 1));
      row.Points.push_back(point(xb, b, pb, F[i + 1], top + 1));
      row.Points.push_back(point(xa, a, pa, F[i + 1], top));
      row.Cells.push_back({base, base + 1, base + 2, base + 3});
    }
    if (firstPair < 0) {
      firstPair = top;
      firstLevels = static_cast<int>(F.size());
    }
    lastPair = top;
    lastLevels = static_cast<int>(F.size());
  }
  if (firstPair < 0) return row;
  const arp3d& P = row.Points;
  row.Corners = {P[firstPair], P[lastPair + 1], P[lastPair + 4 * (lastLevels - 2) + 2],
                 P[firstPair + 4 * (firstLevels - 2) + 3]};
  return row;
}

bool SameBits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

void ExpectSamePoints(const arp3d& got, const arp3d& want, const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < got.size(); ++i) {
    const point3d& g = got[i];
    const point3d& w = want[i];
    ASSERT_TRUE(SameBits(g.X, w.X) && SameBits(g.Y, w.Y) && SameBits(g.Z, w.Z) && SameBits(g.SurfaceZ, w.SurfaceZ) &&
                SameBits(g.Value, w.Value) && g.SurfaceIndex == w.SurfaceIndex)
        << what << " point " << i << ": (" << g.X << ", " << g.Y << ", " << g.Z << ", " << g.Value << ") against ("
        << w.X << ", " << w.Y << ", " << w.Z << ", " << w.Value << ")";
  }
}

void ExpectSameRows(const FenceScene& scene, const po& project, const Settings& s, const std::string& what) {
  const alinedata& lines = project.Profile.Lines;
  ASSERT_EQ(scene.Rows.size(), lines.size() + 1) << what;
  for (size_t l = 0; l < lines.size(); ++l) {
    const std::string row = what + ", line " + std::to_string(l);
    const PlainRow want = PlainLineRow(project.Profile, lines[l], s);
    const fdata& got = scene.Rows[l + 1];
    EXPECT_EQ(got.Trace, want.Trace) << row;
    EXPECT_EQ(got.OwnCoordinates, want.OwnCoordinates) << row;
    EXPECT_EQ(got.ParamHigh, want.ParamHigh) << row;
    ExpectSamePoints(got.Points, want.Points, row);
    ExpectSamePoints(got.Corners, want.Corners, row + " corners");
    ASSERT_EQ(got.Cells.size(), want.Cells.size()) << row;
    for (size_t c = 0; c < want.Cells.size(); ++c) ASSERT_EQ(got.Cells[c], want.Cells[c]) << row << " cell " << c;
  }
}

StationData Station(double x, double y, double z, double top, const arofdoubleM& thickness, const arofdoubleM& rho,
                    const arofdoubleM& eta = {}) {
  StationData st;
  st.X = x;
  st.Y = y;
  st.Z = z;
  st.Position = x;
  double d = top;
  for (size_t k = 0; k < rho.size(); ++k) {
    st.Depth.push_back(d);
    if (k < thickness.size()) d += thickness[k];
  }
  st.Params[0] = rho;
  st.ParamActive[0] = true;
  if (!eta.empty()) {
    st.Params[1] = eta;
    st.ParamActive[1] = true;
  }
  return st;
}

// Three lines that take every road of the row making: stations out of order
// along a line, a station without a model, one without the second
// parameter, layer tops below the surface, stations off their line, a line
// with fewer positions than stations and with indices of no station, a
// second parameter carried but not active, a line of one station, a line
// through stations of two others.
po HandMadeProject() {
  po p;
  arStationData& all = p.Profile.AllStations.vec();
  // Line 0 along y = 0, listed out of order.
  all.push_back(Station(0, 0, 210, 0, {5, 20}, {100, 10, 500}, {0.1, 0.2, 0.1}));
  all.push_back(Station(40, 0, 205, 2, {3, 6, 30}, {80, 30, 5, 800}, {0.1, 0.3, 0.2, 0.1}));
  all.push_back(Station(20, 0, 208, 0, {10}, {120, 20}, {0.2, 0.1}));
  all.push_back(Station(60, 0, 201, 0, {}, {50}));  // a half-space alone, without the second parameter
  StationData bare = Station(80, 0, 200, 0, {}, {});
  bare.Depth.clear();
  bare.ParamActive[0] = false;
  all.push_back(bare);  // no model: breaks the ribbon
  all.push_back(Station(100, 0, 199, 0, {4, 4, 4, 4}, {10, 20, 30, 40, 50}, {0.1, 0.1, 0.1, 0.1, 0.1}));
  all.push_back(Station(120, 0, 198, 0, {4.02, 8, 100}, {15, 25, 35, 45}, {0.1, 0.1, 0.1, 0.1}));
  // Line 1: stations off a straight line, positions for the first two only.
  all.push_back(Station(0, 100, 190, 0, {7, 14}, {300, 30, 3}));
  all.push_back(Station(30, 104, 192, 0, {7, 14}, {200, 20, 2}));
  all.push_back(Station(60, 97, 194, 1, {9}, {150, 15}));
  all.push_back(Station(90, 101, 196, 0, {12, 12}, {100, 50, 25}));
  all.back().Params[1] = {0.1, 0.1, 0.1};  // carried, not active
  // Line 2: one station.
  all.push_back(Station(0, 200, 180, 0, {10}, {10, 100}));

  // Listed in the order 0, 40, 20, ...: the row sorts by position.
  linedata l0;
  l0.StationIndices = {0, 1, 2, 3, 4, 5, 6};
  l0.Positions = {0, 40, 20, 60, 80, 100, 120};
  l0.Trace = {{0, 0}, {120, 0}};
  linedata l1;
  l1.StationIndices = {7, 8, -1, 9, 99, 10};
  l1.Positions = {0, 30};
  l1.Trace = {{0, 100}, {90, 100}};
  linedata l2;
  l2.StationIndices = {11};
  // Line 3 crosses lines 0 and 1 through stations of theirs.
  linedata l3;
  l3.StationIndices = {5, 9};
  l3.Positions = {0, 98};
  p.Profile.Lines = {l0, l1, l2, l3};
  return p;
}

// Lines of stations with random layerings: 1 to 8 layers, tops below the
// surface, thicknesses over three decades, so that many levels merge within
// one percent and many do not.
po RandomProject(unsigned seed) {
  po p;
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  arStationData& all = p.Profile.AllStations.vec();
  for (int l = 0; l < 4; ++l) {
    linedata line;
    const int count = 5 + static_cast<int>(30 * u(rng));
    for (int i = 0; i < count; ++i) {
      const int layers = 1 + static_cast<int>(8 * u(rng));
      arofdoubleM thickness, rho, eta;
      for (int k = 0; k < layers; ++k) {
        if (k + 1 < layers) thickness.push_back(std::pow(10.0, 3 * u(rng)) / 10);
        rho.push_back(std::pow(10.0, 4 * u(rng)));
        eta.push_back(u(rng));
      }
      const double x = 25.0 * i + 5 * u(rng);
      all.push_back(Station(x, 300.0 * l + (l == 3 ? 10 * u(rng) : 0.0), 100 + 50 * u(rng), 3 * u(rng), thickness,
                            rho, u(rng) < 0.8 ? eta : arofdoubleM{}));
      line.StationIndices.push_back(static_cast<int>(all.size()) - 1);
      line.Positions.push_back(x);
    }
    if (l != 2) line.Trace = {{0, 300.0 * l}, {25.0 * count, 300.0 * l + 20}};
    p.Profile.Lines.push_back(line);
  }
  return p;
}

}  // namespace

TEST(FenceFromProject, RowsMatchThePlainBuildBitForBit) {
  // The rows as filled (first parameter, logarithmic), then rebuilt in place
  // for each setting: the rebuild reuses what the fill left.
  const Settings settings[] = {
      {0, true, "*", false}, {0, false, "*", false}, {1, false, "*", false},
      {0, true, "25", false}, {0, false, "8", true}, {1, false, "12", true},
  };
  for (const auto& [name, project] : {std::pair{std::string("hand-made"), HandMadeProject()},
                                      std::pair{std::string("random 1"), RandomProject(1)},
                                      std::pair{std::string("random 2"), RandomProject(2)}}) {
    po p = project;
    FenceScene scene;
    const int high = scene.FillFromProject(p);
    EXPECT_EQ(high, 1) << name;
    ExpectSameRows(scene, p, settings[0], name + ", filled");
    for (const Settings& s : settings) {
      scene.CurrentParam = s.Param;
      scene.LogScale[s.Param] = s.Log;
      scene.MaxDepthText = s.MaxDepthText;
      scene.WithoutTopography = s.WithoutTopography;
      for (int r = 1; r < static_cast<int>(scene.Rows.size()); ++r) scene.BuildRowGeometry(r);
      ExpectSameRows(scene, p, s,
                     name + ", parameter " + std::to_string(s.Param) + (s.Log ? " log" : " linear") + ", depth " +
                         s.MaxDepthText + (s.WithoutTopography ? ", no relief" : ""));
    }
  }
}

TEST(FenceFromProject, FillingAgainReplacesTheRows) {
  po first = RandomProject(3), second = HandMadeProject();
  FenceScene scene;
  scene.FillFromProject(first);
  scene.FillFromProject(second);
  ExpectSameRows(scene, second, Settings{}, "second fill");
}

namespace {

// The slice's cut points the plain way: every vertical cell edge of rows
// 1.. cut at the level, a place kept in a tree, a cut at a place met before
// dropped.
arp3d PlainSliceCuts(const FenceScene& scene, double level, bool depthMode) {
  const double c = depthMode ? level : -level;
  arp3d cuts;
  std::set<std::pair<double, double>> taken;
  for (size_t r = 1; r < scene.Rows.size(); ++r) {
    const fdata& row = scene.Rows[r];
    if (row.ParamHigh < 0) continue;
    for (size_t k = 0; k < row.Cells.size(); ++k) {
      const CellList::Cell cell = row.Cells[k];
      for (auto [ia, ib] : {std::pair{cell[0], cell[3]}, std::pair{cell[1], cell[2]}}) {
        const point3d& a = row.Points[ia];
        const point3d& b = row.Points[ib];
        const double topA = depthMode ? row.Points[a.SurfaceIndex].Z : 0.0;
        const double topB = depthMode ? row.Points[b.SurfaceIndex].Z : 0.0;
        const double z1 = a.Z - topA, z2 = b.Z - topB;
        if (!(z1 < c && c <= z2) || !taken.insert({a.X, a.Y}).second) continue;
        point3d p;
        p.X = a.X;
        p.Y = a.Y;
        p.Z = depthMode ? c + topA : c;
        p.Value = LinearInterpolate(c, z1, z2, a.Value, b.Value);
        cuts.push_back(p);
      }
    }
  }
  return cuts;
}

}  // namespace

TEST(FenceFromProject, SliceCutsMatchThePlainCutBitForBit) {
  struct Case {
    const char* name;
    po project;
    std::string level;
    bool depthMode;
  };
  const Case cases[] = {
      {"hand-made, elevation 195", HandMadeProject(), "195", false},
      {"hand-made, 6 m deep", HandMadeProject(), "6", true},
      {"random, elevation 120", RandomProject(4), "120", false},
      {"random, 2 m deep", RandomProject(5), "2", true},
  };
  for (const Case& k : cases) {
    po p = k.project;
    FenceScene scene;
    scene.FillFromProject(p);
    scene.SliceLevelText = k.level;
    scene.SliceDepthMode = k.depthMode;
    scene.BuildSlice();
    const arp3d want = PlainSliceCuts(scene, std::stod(k.level), k.depthMode);
    ASSERT_GE(want.size(), 3u) << k.name;
    const int n = scene.SliceCutCount();
    ASSERT_GE(scene.Rows[0].Points.size(), static_cast<size_t>(n) + 1) << k.name;
    ExpectSamePoints(arp3d(scene.Rows[0].Points.begin() + 1, scene.Rows[0].Points.begin() + 1 + n), want, k.name);
  }
}

#include "fence/fence_scene.h"

#include <algorithm>
#include <cmath>

#include "core/heap_pages.h"
#include "core/interpolation.h"
#include "core/number_text.h"
#include "core/project_state.h"
#include "sections/levels.h"
#include "sections/smooth_raster.h"

namespace {
constexpr double kUnsetLow = 1e10, kUnsetHigh = -1e10;
}

FenceScene::FenceScene() {
  LogScale.assign(ParamKindCount, 0);
  LogScale[0] = 1;
  ColorLimits.assign(ParamKindCount, Complex{kUnsetLow, kUnsetHigh});
  Palette.SetDefaultPalette();
  ClearRows();
  BuildPaletteBitmap();
}

void FenceScene::ClearRows() {
  ++Generation;
  const bool sliceOn = Rows.empty() || Rows[0].Visible;
  Rows.assign(1, fdata{});
  Rows[0].Visible = sliceOn;
  Rows[0].Kind = 0;
  SliceTriangleCount = 0;
}

int FenceScene::FillFromProject(po& project) {
  LogScale[0] = 1;
  LogScale[1] = 0;
  StoreCurrentLine(project);
  CurrentParam = 0;
  ClearRows();
  const ProfileData& profile = project.Profile;
  const arStationData& all = profile.AllStations.vec();
  Rows.reserve(profile.Lines.size() + 1);
  int high = -1;
  for (const linedata& line : profile.Lines) {
    fdata& row = Rows.emplace_back();
    row.Trace = line.Trace;
    row.Kind = 1;
    row.Visible = true;
    row.Columns.reserve(line.StationIndices.size());
    for (size_t j = 0; j < line.StationIndices.size(); ++j) {
      const int s = line.StationIndices[j];
      if (s < 0 || s >= static_cast<int>(all.size())) continue;
      const StationData& st = all[s];
      soundrec& c = row.Columns.emplace_back();
      c.Position = j < line.Positions.size() ? line.Positions[j] : st.Position;
      c.Z = st.Z;
      c.Depths = st.Depth;
      c.X = st.X;
      c.Y = st.Y;
      int carried = 0;
      for (int k = 0; k < ParamKindCount; ++k) carried += !st.Params[k].empty() && st.ParamActive[k];
      c.Values.reserve(carried);
      for (int k = 0; k < ParamKindCount; ++k)
        if (!st.Params[k].empty() && st.ParamActive[k]) c.Values.push_back(st.Params[k]);
      // The columns of a survey are tens of megabytes of small arrays: the
      // heap they grow is offered for huge pages before it is touched.
      OfferHeapForHugePages();
    }
    const int r = static_cast<int>(Rows.size()) - 1;
    PrepareRow(r);
    BuildRowGeometry(r);
    high = std::max(high, Rows[r].ParamHigh);
  }
  return high;
}

void FenceScene::PrepareRow(int r) {
  ++Generation;
  fdata& row = Rows[r];
  if (row.Kind == 1) {
    // Lines come in order along them: the sort (which moves every column
    // through a buffer as large as the row) is then not needed.
    auto along = [](const soundrec& a, const soundrec& b) { return a.Position < b.Position; };
    if (!std::is_sorted(row.Columns.begin(), row.Columns.end(), along))
      std::stable_sort(row.Columns.begin(), row.Columns.end(), along);
    for (soundrec& c : row.Columns) {
      if (c.Depths.empty()) continue;
      const double top = c.Depths[0];
      for (double& d : c.Depths) d -= top;
      c.Depths[0] = 0.0;
    }
    row.OwnCoordinates = 0;
    if (!row.Columns.empty()) {
      const soundrec& first = row.Columns[0];
      for (const soundrec& c : row.Columns)
        if (c.Y != first.Y || (c.X != first.X && c.X != c.Position)) row.OwnCoordinates = 1;
      if (row.OwnCoordinates == 0 && row.Trace.empty())
        row.Trace = {{row.Columns.front().Position, 0.0}, {row.Columns.back().Position, 0.0}};
    }
  } else {
    row.OwnCoordinates = 0;
    if (row.Trace.empty() && !row.NodeX.empty()) row.Trace = {{row.NodeX.front(), 0.0}, {row.NodeX.back(), 0.0}};
    row.NodeTopZ.assign(row.NodeX.size(), 0.0);
    if (row.Topography.size() >= 2)
      for (size_t i = 0; i < row.NodeX.size(); ++i) row.NodeTopZ[i] = InterpolatePoints(row.Topography, row.NodeX[i]);
    row.TopZ = row.NodeTopZ.empty() ? 0.0 : *std::max_element(row.NodeTopZ.begin(), row.NodeTopZ.end());
  }
  row.ParamHigh = -1;
}

void FenceScene::BuildRowGeometry(int r) {
  ++Generation;
  if (r <= 0 || r >= static_cast<int>(Rows.size())) return;
  if (Rows[r].Kind == 0)
    BuildSectionPanel(Rows[r]);
  else
    BuildColumnRibbons(Rows[r]);
}

void FenceScene::RebuildAll() {
  for (int r = 1; r < static_cast<int>(Rows.size()); ++r) BuildRowGeometry(r);
  BuildSlice();
}

int FenceScene::MaxParamHigh() const {
  int high = -1;
  for (size_t r = 1; r < Rows.size(); ++r) high = std::max(high, Rows[r].ParamHigh);
  return high;
}

double FenceScene::MaxDepth() const {
  // Accepted in (0, 100000]; "*" or anything else means no limit.
  const double v = StrToFloatOrMissing(MaxDepthText, true, 0.0, 100000.0);
  return v > 0.0 ? v : MissingValue;
}

void FenceScene::BuildSectionPanel(fdata& row) {
  row.Cells.clear();
  row.Points.clear();
  row.Corners.clear();
  row.ParamHigh = static_cast<int>(row.Values.size()) - 1;
  Rows[0].ParamHigh = std::max(Rows[0].ParamHigh, row.ParamHigh);
  if (row.ParamHigh < CurrentParam) return;
  const int nx = static_cast<int>(row.NodeX.size()), nz = static_cast<int>(row.NodeDepth.size());
  const ararofdoubleM& cells = row.Values[CurrentParam];
  // A file without a node grid (or without values) has nothing to stand up.
  if (nx < 2 || nz < 2 || cells.empty() || cells[0].empty() || row.NodeTopZ.size() != row.NodeX.size()) return;
  const bool log = CurrentLog();
  const int columns = static_cast<int>(cells.size());
  const int depthCells = static_cast<int>(cells[0].size());
  auto cell = [&](int i, int k) {
    i = std::clamp(i, 0, columns - 1);
    const arofdoubleM& col = cells[i];
    if (col.empty()) return MissingValue;
    k = std::clamp(k, 0, std::min(depthCells, static_cast<int>(col.size())) - 1);
    return col[k];
  };
  const double span = row.NodeX.back() - row.NodeX.front();
  row.Points.resize(static_cast<size_t>(nx) * nz);
  for (int i = 0; i < nx; ++i) {
    const double t = span != 0.0 ? (row.NodeX[i] - row.NodeX[0]) / span : 0.0;
    const Complex xy = PointAlongTrace(row.Trace, t);
    for (int k = 0; k < nz; ++k) {
      point3d& p = row.Points[static_cast<size_t>(i) * nz + k];
      p.X = xy.Re;
      p.Y = xy.Im;
      p.Z = SectionNodeZ(row, row.NodeTopZ[i], row.NodeDepth[k]);
      p.SurfaceZ = SectionNodeZ(row, row.NodeTopZ[i], row.NodeDepth[0]);
      p.SurfaceIndex = i * nz;
      const double around[4] = {cell(i - 1, k - 1), cell(i, k - 1), cell(i, k), cell(i - 1, k)};
      double sum = 0.0;
      for (double v : around) sum += log ? std::log(v) : v;
      p.Value = log ? std::exp(sum / 4.0) : sum / 4.0;
    }
  }
  row.Corners = {row.Points[0], row.Points[static_cast<size_t>(nx - 1) * nz],
                 row.Points[static_cast<size_t>(nx - 1) * nz + nz - 1], row.Points[nz - 1]};
  row.Cells.reserve(static_cast<size_t>(nx - 1) * (nz - 1), 4);
  for (int i = 0; i < nx - 1; ++i)
    for (int k = 0; k < nz - 1; ++k)
      row.Cells.push_back({i * nz + k, (i + 1) * nz + k, (i + 1) * nz + k + 1, i * nz + k + 1});
}

void FenceScene::BuildColumnRibbons(fdata& row) {
  int high = -1;
  for (const soundrec& c : row.Columns) high = std::max(high, static_cast<int>(c.Values.size()) - 1);
  row.ParamHigh = high;
  Rows[0].ParamHigh = std::max(Rows[0].ParamHigh, high);
  row.Cells.clear();
  row.Points.clear();
  row.Corners.clear();
  if (high < CurrentParam) return;
  const double M = MaxDepth();
  const bool log = CurrentLog();
  const int columns = static_cast<int>(row.Columns.size());
  const double firstPos = columns > 0 ? row.Columns.front().Position : 0.0;
  const double lastPos = columns > 0 ? row.Columns.back().Position : 0.0;
  auto planOf = [&](const soundrec& c) {
    if (row.OwnCoordinates == 1) return Complex{c.X, c.Y};
    return PointAlongTrace(row.Trace, lastPos != firstPos ? (c.Position - firstPos) / (lastPos - firstPos) : 0.0);
  };
  auto profileOf = [&](const soundrec& c) {
    arofdoubleM values = c.Values[CurrentParam];
    if (log)
      for (double& v : values) v = std::log(v);
    return BuildStepProfile(c.Depths, values);
  };
  // A column without a model, or without the shown parameter, breaks the ribbon.
  auto stands = [&](const soundrec& c) {
    return !c.Depths.empty() && static_cast<int>(c.Values.size()) > CurrentParam;
  };

  // First the levels of every pair (the depths and middles of both columns,
  // merged within 1 %, sorted, with one more below), all in one array: the
  // points and cells are then sized once and filled without moving.
  const int pairs = std::max(columns - 1, 0);
  arofdoubleM levels, F;
  arofintM firstLevel(pairs + 1, 0);
  for (int w = 0; w < pairs; ++w) {
    firstLevel[w] = static_cast<int>(levels.size());
    const soundrec& a = row.Columns[w];
    const soundrec& b = row.Columns[w + 1];
    if (!stands(a) || !stands(b)) continue;
    F.clear();
    for (double d : a.Depths) AddDistinctDepth(F, std::min(d, M));
    for (double d : b.Depths) AddDistinctDepth(F, std::min(d, M));
    for (size_t j = 0; j + 1 < a.Depths.size(); ++j) AddDistinctDepth(F, std::min((a.Depths[j] + a.Depths[j + 1]) / 2, M));
    for (size_t j = 0; j + 1 < b.Depths.size(); ++j) AddDistinctDepth(F, std::min((b.Depths[j] + b.Depths[j + 1]) / 2, M));
    std::sort(F.begin(), F.end());
    F.push_back(1.1 * F.back());
    levels.insert(levels.end(), F.begin(), F.end());
  }
  firstLevel[pairs] = static_cast<int>(levels.size());
  // Each pair has one interval fewer than levels.
  size_t intervals = 0;
  for (int w = 0; w < pairs; ++w)
    if (firstLevel[w + 1] > firstLevel[w]) intervals += static_cast<size_t>(firstLevel[w + 1] - firstLevel[w] - 1);
  row.Cells.reserve(intervals, 4);
  row.Points.reserve(4 * intervals);
  // The points of a survey's row are megabytes of fresh memory.
  OfferBlockForHugePages(row.Points.data(), row.Points.capacity() * sizeof(point3d));
  OfferHeapForHugePages();

  arofdoubleM Fa, Fb, Va, Vb;
  arofcomplexM pa, pb;
  int profiled = -1;  // the column whose profile pb holds
  int firstPair = -1, firstIntervals = 0, lastPair = -1, lastIntervals = 0;
  for (int w = 0; w < pairs; ++w) {
    const int count = firstLevel[w + 1] - firstLevel[w];
    if (count == 0) continue;
    const double* F = levels.data() + firstLevel[w];
    const soundrec& a = row.Columns[w];
    const soundrec& b = row.Columns[w + 1];
    // The right column of a pair is the left one of the next.
    if (profiled == w)
      std::swap(pa, pb);
    else
      pa = profileOf(a);
    pb = profileOf(b);
    profiled = w + 1;
    Fa.resize(count);
    Fb.resize(count);
    Va.resize(count);
    Vb.resize(count);
    for (int i = 0; i < count; ++i) {
      Fa[i] = std::min(F[i], 1.1 * a.Depths.back());
      Fb[i] = std::min(F[i], 1.1 * b.Depths.back());
      if (log) {
        Va[i] = std::exp(InterpolatePoints(pa, F[i]));
        Vb[i] = std::exp(InterpolatePoints(pb, F[i]));
      } else {
        Va[i] = InterpolatePoints(pa, Fa[i]);
        Vb[i] = InterpolatePoints(pb, Fb[i]);
      }
    }
    const Complex xa = planOf(a), xb = planOf(b);
    auto point = [&](const Complex& xy, const soundrec& c, double f, double v, int surface) {
      point3d p;
      p.X = xy.Re;
      p.Y = xy.Im;
      p.Z = WithoutTopography ? f : f - c.Z;
      p.SurfaceZ = -c.Z;
      p.Value = v;
      p.SurfaceIndex = surface;
      return p;
    };
    const int firstP1 = static_cast<int>(row.Points.size());
    const int firstP2 = firstP1 + 1;
    for (int i = 0; i + 1 < count; ++i) {
      const int base = static_cast<int>(row.Points.size());
      row.Points.push_back(point(xa, a, Fa[i], Va[i], firstP1));
      row.Points.push_back(point(xb, b, Fb[i], Vb[i], firstP2));
      row.Points.push_back(point(xb, b, Fb[i + 1], Vb[i + 1], firstP2));
      row.Points.push_back(point(xa, a, Fa[i + 1], Va[i + 1], firstP1));
      row.Cells.push_back({base, base + 1, base + 2, base + 3});
    }
    if (firstPair < 0) {
      firstPair = firstP1;
      firstIntervals = count - 1;
    }
    lastPair = firstP1;
    lastIntervals = count - 1;
  }
  if (firstPair < 0 || firstIntervals < 1) return;
  // Corners: the first pair's top and bottom left points, the last pair's
  // top and bottom right points.
  const arp3d& P = row.Points;
  row.Corners = {P[firstPair], P[lastPair + 1], P[lastPair + 4 * (lastIntervals - 1) + 2],
                 P[firstPair + 4 * (firstIntervals - 1) + 3]};
}

void FenceScene::ComputeBounds() {
  XMin = YMin = ZMin = 1e19;
  XMax = YMax = ZMax = -1e19;
  for (size_t r = 1; r < Rows.size(); ++r) {
    for (const Complex& v : Rows[r].Trace) {
      XMin = std::min(XMin, v.Re);
      XMax = std::max(XMax, v.Re);
      YMin = std::min(YMin, v.Im);
      YMax = std::max(YMax, v.Im);
    }
    for (const point3d& p : Rows[r].Points) {
      ZMin = std::min(ZMin, p.Z);
      ZMax = std::max(ZMax, p.Z);
    }
  }
  if (std::fabs(XMin - XMax) / (std::fabs(YMin - YMax) + 1e-7) < 0.05 && YMin != YMax) {
    const double w = 0.1 * std::fabs(YMax - YMin);
    XMin -= w;
    XMax += w;
  }
  if (std::fabs(YMin - YMax) / (std::fabs(XMin - XMax) + 1e-7) < 0.05 && XMin != XMax) {
    const double w = 0.1 * std::fabs(XMax - XMin);
    YMin -= w;
    YMax += w;
  }
}

// --- colours ---

void FenceScene::BuildPaletteBitmap() { ColorTable = Palette.GetColorTable(511); }

Complex FenceScene::CurrentLimits() const {
  if (CurrentParam < 0 || CurrentParam >= static_cast<int>(ColorLimits.size())) return {kUnsetLow, kUnsetHigh};
  return ColorLimits[CurrentParam];
}

bool FenceScene::CurrentLog() const {
  return CurrentParam >= 0 && CurrentParam < static_cast<int>(LogScale.size()) && LogScale[CurrentParam];
}

double FenceScene::RelativeValue(double v) const {
  const Complex l = CurrentLimits();
  if (CurrentLog()) return (std::log(v) - std::log(l.Re)) / (std::log(l.Im) - std::log(l.Re));
  return (v - l.Re) / (l.Im - l.Re);
}

arofintM FenceScene::ValueHistogram(int bins) const {
  if (bins < 1) return {};
  arofintM counts(bins, 0);
  for (size_t r = 1; r < Rows.size(); ++r)
    for (const point3d& p : Rows[r].Points) {
      // Values outside the colour range, and values a logarithmic scale
      // cannot place, fall in no bin.
      const double x = RelativeValue(p.Value);
      if (!(x >= 0.0 && x <= 1.0)) continue;
      ++counts[std::min(bins - 1, static_cast<int>(x * bins))];
    }
  return counts;
}

int FenceScene::ValueToColor(double v) const {
  if (ColorTable.empty()) return 0;
  const int last = static_cast<int>(ColorTable.size()) - 1;
  double r = RelativeValue(v);
  if (!std::isfinite(r)) r = 0.0;
  const double index = std::clamp(r * last, 0.0, static_cast<double>(last));
  return ColorTable[std::clamp(static_cast<int>(std::nearbyint(index)), 0, last)];
}

double FenceScene::ValueToTexCoord(double v) const {
  const Complex l = CurrentLimits();
  return TextureCoordinate(v, l.Re, l.Im, CurrentLog());
}

void FenceScene::UpdateColorLimits(int comboIndex) {
  if (CurrentParam < 0) return;
  if (CurrentParam >= static_cast<int>(ColorLimits.size()))
    ColorLimits.resize(CurrentParam + 1, Complex{kUnsetLow, kUnsetHigh});
  Complex& l = ColorLimits[CurrentParam];
  if (!(AutomaticColors || l.Re > 1e9)) return;
  double lo = kUnsetLow, hi = kUnsetHigh;
  for (size_t r = 1; r < Rows.size(); ++r)
    for (const point3d& p : Rows[r].Points) {
      if (!std::isfinite(p.Value) || p.Value == MissingValue) continue;
      lo = std::min(lo, p.Value);
      hi = std::max(hi, p.Value);
    }
  if (lo > hi) {
    l = {kUnsetLow, kUnsetHigh};
    return;
  }
  if (lo == hi) {
    lo /= 2.0;
    hi *= 2.0;
  }
  if (lo == hi) {
    if (comboIndex == 1) hi = 100.0;
    if (comboIndex == 3) hi = 1.0;
  }
  // A negative single value halves and doubles the wrong way round.
  if (lo > hi) std::swap(lo, hi);
  l = {lo, hi};
}

arofdoubleM FenceScene::ColorScaleLabels(int h, int t) const {
  const Complex l = CurrentLimits();
  const bool log = CurrentLog() && l.Re > 0.0;
  if (Palette.Stepped && Palette.SteppedAllowed)
    return ComputeLegendLabelValues(h, Palette.StepCount, t, l.Re, l.Im, log);
  const int n = std::min(std::max(static_cast<int>(std::nearbyint(h / (2.0 * std::max(t, 1)))), 2), 15);
  arofdoubleM values(n);
  for (int i = 0; i < n; ++i) {
    const double f = static_cast<double>(i) / (n - 1);
    values[i] = log ? std::exp(std::log(l.Re) + f * (std::log(l.Im) - std::log(l.Re))) : l.Re + f * (l.Im - l.Re);
  }
  return values;
}

void RoundLabelValues(arofdoubleM& values, double fraction, bool logarithmic) {
  // The same nice rounding as the section levels, within a fraction of the spacing.
  RoundLevels(values, logarithmic, fraction);
}

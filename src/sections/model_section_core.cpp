#include "sections/model_section_core.h"

#include <algorithm>
#include <cmath>

#include "core/atomic_file.h"
#include "core/export_progress.h"
#include "core/interpolation.h"
#include "core/layer_primitives.h"
#include "core/number_text.h"
#include "core/project_image.h"
#include "core/project_state.h"
#include "core/services.h"

namespace {

const arStationData& NoStations() {
  static const arStationData none;
  return none;
}

// Pixels and counts from values of a file (an imported model's coordinates,
// a relief) may lie far beyond int: clamped to a billion before the
// conversion, which leaves room for a difference of two of them.
int RoundHalfEven(double v) {
  constexpr double kFar = 1e9;
  return std::isnan(v) ? 0 : static_cast<int>(std::nearbyint(std::clamp(v, -kFar, kFar)));
}

// The value of layer k of a station's parameter, the last layer beyond its end.
double LayerValue(const StationData& st, int param, int k) {
  const arofdoubleM& v = st.Params[param];
  if (v.empty()) return MissingValue;
  return v[std::clamp(k, 0, static_cast<int>(v.size()) - 1)];
}

double SurfaceOf(const StationData& st) { return st.Depth.empty() ? st.TopDepth : st.Depth[0]; }

}  // namespace

int SectionPixels::XToPixel(double x) const { return RoundHalfEven(X(x)); }
int SectionPixels::DepthToPixel(double depth) const { return RoundHalfEven(Row(depth)); }

ModelSectionModel::ModelSectionModel() {
  Palette.SetDefaultPalette();
  Palette.BuildEvenColorTable(ColorTableSize);
}

const arStationData& ModelSectionModel::Stations() const {
  return Profile ? Profile->Stations.vec() : NoStations();
}

bool ModelSectionModel::Carries(int s) const {
  const arStationData& st = Stations();
  return s >= 0 && s < static_cast<int>(st.size()) && ParamIndex >= 0 && ParamIndex < ParamKindCount &&
         st[s].ParamActive[ParamIndex];
}

// --- layout ---

void ModelSectionModel::LayoutColumns(const std::vector<int>& carriers) {
  const arStationData& st = Stations();
  const double first = st.front().Position, last = st.back().Position;
  // Stations at one position (repeated soundings) share that position's
  // column side by side, in their order along the line, so that none hides
  // the others' models.
  std::vector<std::vector<int>> groups;
  for (int s : carriers) {
    if (groups.empty() || st[groups.back().front()].Position != st[s].Position) groups.emplace_back();
    groups.back().push_back(s);
  }
  const int m = static_cast<int>(groups.size());
  auto split = [&](const std::vector<int>& group, double left, double right) {
    const double w = (right - left) / static_cast<double>(group.size());
    for (size_t k = 0; k < group.size(); ++k)
      ColumnExtents[group[k]] = {left + w * static_cast<double>(k), left + w * static_cast<double>(k + 1)};
  };
  if (m == 1) {
    // One position: a column around it as wide as its model is deep (100 m
    // without layers), not a span that grows with the coordinate's size.
    const double p = st[groups[0].front()].Position;
    double depth = 0.0;
    for (int s : groups[0])
      if (st[s].Depth.size() >= 2) depth = std::max(depth, st[s].Depth.back() - st[s].Depth.front());
    const double half = depth > 0.0 && std::isfinite(depth) ? depth / 2.0 : 50.0;
    if (carriers.size() == st.size() || first == last)
      split(groups[0], p - half, p + half);
    else
      split(groups[0], first, last);
  } else {
    for (int i = 0; i < m; ++i) {
      const double p = st[groups[i].front()].Position;
      const double left = i == 0 ? first : (st[groups[i - 1].front()].Position + p) / 2.0;
      const double right = i == m - 1 ? last : (p + st[groups[i + 1].front()].Position) / 2.0;
      split(groups[i], left, right);
    }
  }
  if (DrawStyle == 0 && ColumnWidthPercent > 0.0 && ColumnWidthPercent < 100.0) {
    const double w =
        (ColumnExtents[carriers.back()].Im - ColumnExtents[carriers.front()].Re) / 100.0 * ColumnWidthPercent;
    for (size_t i = 0; i < st.size(); ++i) ColumnExtents[i] = {st[i].Position - w / 2.0, st[i].Position + w / 2.0};
    for (const std::vector<int>& g : groups)
      if (g.size() > 1) split(g, st[g.front()].Position - w / 2.0, st[g.front()].Position + w / 2.0);
  }
}

int ModelSectionModel::AddUniquePoint(arofcomplexM& points, Complex point) {
  for (size_t i = 0; i < points.size(); ++i)
    if (points[i].Re == point.Re) return static_cast<int>(i);
  points.push_back(point);
  return static_cast<int>(points.size()) - 1;
}

void ModelSectionModel::ComputeOutlines() {
  ColumnOutlines.assign(ColumnExtents.size(), {});
  for (size_t i = 0; i < ColumnExtents.size(); ++i) {
    const double l = ColumnExtents[i].Re, r = ColumnExtents[i].Im;
    arofcomplexM& o = ColumnOutlines[i];
    AddUniquePoint(o, {l, InterpolatePoints(SectionLines, l)});
    for (const Complex& p : SectionLines)
      if (l < p.Re && p.Re < r) AddUniquePoint(o, p);
    AddUniquePoint(o, {r, InterpolatePoints(SectionLines, r)});
  }
}

void ModelSectionModel::LayoutSection() {
  const arStationData& st = Stations();
  std::vector<int> carriers;
  for (int i = 0; i < static_cast<int>(st.size()); ++i)
    if (Carries(i)) carriers.push_back(i);
  ColumnExtents.assign(st.size(), {-1.0, -2.0});
  if (carriers.empty()) {
    Ready = false;
    return;
  }
  LayoutColumns(carriers);
  if (SectionLines.size() >= 2) ComputeOutlines();
  if (MaxDepth == MissingValue || !Ready) ComputeDepthRange();
  ComputeColorLimits();
  if (ColorMax == ColorMin) {
    // One value everywhere: a range around it, so that it takes a middle
    // colour rather than the lowest.
    const double v = ColorMin;
    if (v > 0.0 && LogScale) {
      ColorMin = v / std::sqrt(10.0);
      ColorMax = v * std::sqrt(10.0);
    } else if (v != 0.0) {
      ColorMin = v - 0.5 * std::abs(v);
      ColorMax = v + 0.5 * std::abs(v);
    } else {
      ColorMax = 10.0;
    }
  }
  // Also after widening: all values 0 give (0, 10) on a linear scale.
  if (ColorMin <= 0.0) LogScale = false;
  if (ColorMax > ParamMaxLimits[ParamIndex]) ColorMax = ParamMaxLimits[ParamIndex];
  if (ColorMin < ParamMinLimits[ParamIndex]) ColorMin = ParamMinLimits[ParamIndex];
  SectionLeft = ColumnExtents[carriers.front()].Re;
  SectionRight = ColumnExtents[carriers.back()].Im;
  Ready = true;
}

void ModelSectionModel::ComputeDepthRange() {
  if (!Profile) return;
  const arStationData& all = Profile->AllStations.vec().empty() ? Stations() : Profile->AllStations.vec();
  if (all.empty()) return;
  // A bottom kept at or above the top would leave nothing to draw: it is renewed.
  const double first = SurfaceOf(all.front());
  double top = first;
  for (const StationData& s : all) top = std::min(top, SurfaceOf(s));
  const bool newBottom = !HoldSettings || MaxDepth == MissingValue || !(MaxDepth > top);
  SectionTop = top;
  if (newBottom) {
    double bottom = first;
    for (const StationData& s : Stations())
      if (!s.Depth.empty()) bottom = std::max(bottom, s.Depth.back());
    MaxDepth = bottom;
  }
}

void ModelSectionModel::SortAscending(arofdoubleM& v) {
  for (size_t i = 0; i < v.size(); ++i) {
    size_t m = i;
    for (size_t j = i + 1; j < v.size(); ++j)
      if (v[j] < v[m]) m = j;
    std::swap(v[i], v[m]);
  }
}

void ModelSectionModel::ComputeColorLimits() {
  arofdoubleM values;
  const arStationData& st = Stations();
  for (int i = 0; i < static_cast<int>(st.size()); ++i)
    if (Carries(i))
      for (double v : st[i].Params[ParamIndex]) values.push_back(v);
  // A line of many stations and layers has many values: a library sort
  // keeps this n log n (numbers have one order, whatever sorts them).
  std::sort(values.begin(), values.end());
  // A value repeated by many layers (uniform start models along the line)
  // counts once: the quantiles leave out stray values, and a crowd of equal
  // layers is no sign that the values of one inverted model stray.
  values.erase(std::unique(values.begin(), values.end()), values.end());
  const int n = static_cast<int>(values.size());
  if (n == 0) {
    DataMin = DataMax = 0.0;
  } else {
    const int k = RoundHalfEven(0.02 * n);
    DataMin = values[k];
    DataMax = values[n - 1 - k];
    if (DataMin == DataMax) {
      DataMin = values.front();
      DataMax = values.back();
    }
    // The quantiles leave out stray layers, not whole models: a station whose
    // layers mostly lie outside them (a uniform start model beside inverted
    // ones) would take one end colour. Every model's median layer value stays
    // inside the range.
    for (int i = 0; i < static_cast<int>(st.size()); ++i) {
      if (!Carries(i) || st[i].Params[ParamIndex].empty()) continue;
      arofdoubleM own(st[i].Params[ParamIndex].begin(), st[i].Params[ParamIndex].end());
      std::nth_element(own.begin(), own.begin() + own.size() / 2, own.end());
      const double median = own[own.size() / 2];
      DataMin = std::min(DataMin, median);
      DataMax = std::max(DataMax, median);
    }
  }
  if (UserMin == MissingValue) LogScale = !ParamLinearScale[ParamIndex];
  const bool user = (UserMin > 0.0 || !LogScale) && UseUserLimits && UserMin < UserMax &&
                    UserMax != MissingValue && UserMax <= ParamMaxLimits[ParamIndex] &&
                    UserMin >= ParamMinLimits[ParamIndex];
  if (user) {
    ColorMin = std::max(UserMin, 0.0);
    ColorMax = std::max(UserMax, 0.0);
  } else {
    ColorMin = UserMin = std::max(DataMin, 0.0);
    ColorMax = UserMax = std::max(DataMax, 0.0);
  }
}

void ModelSectionModel::ComputeLevels() {
  if (NumLevels <= 0) return;
  const bool log = LogScale && ColorMin > 0.0;
  const double lo = log ? std::log(ColorMin) : ColorMin, hi = log ? std::log(ColorMax) : ColorMax;
  const int n = NumLevels;
  arofdoubleM v(n);
  for (int i = 0; i < n; ++i) {
    v[i] = lo + (hi - lo) * (i + 1) / (n + 1);
    if (log) v[i] = std::exp(v[i]);
  }
  const arofdoubleM u = v;
  for (int i = 0; i < n; ++i) {
    if (v[i] == 0.0) continue;
    // A single level has no neighbour: it is rounded within its own decade.
    const double s = n == 1 ? std::fabs(u[i]) : i + 1 < n ? u[i + 1] - u[i] : u[i] - u[i - 1];
    if (!(s > 0.0) || !std::isfinite(s)) continue;
    const double b = std::floor(std::min(std::log10(s), std::log10(std::fabs(u[i]))));
    const double p = std::pow(10.0, b);
    v[i] = std::nearbyint(v[i] / p) * p;
  }
  for (int i = 1; i + 1 < n; ++i)
    if (v[i - 1] < 0.0 && v[i + 1] > 0.0) v[i] = 0.0;
  Levels = v;
  LevelColors = Palette.GetContinuousColorTable(n);
}

int ModelSectionModel::LinkedPseudoSection(const std::array<int, 2>& kinds) const {
  if (ParamIndex < 0 || ParamIndex >= ParamKindCount) return -1;
  const int k = ParamDataKinds[ParamIndex];
  if (k == -1) return -1;
  for (int j = 0; j < 2; ++j)
    if (kinds[j] == k) return j;
  return -1;
}

arofintM ModelSectionModel::ValueHistogram(int bins) const {
  const bool log = LogScale;
  if (bins < 1 || !(ColorMax > ColorMin) || (log && !(ColorMin > 0))) return {};
  const double lo = log ? std::log10(ColorMin) : ColorMin, hi = log ? std::log10(ColorMax) : ColorMax;
  arofintM counts(bins, 0);
  const arStationData& st = Stations();
  for (int i = 0; i < static_cast<int>(st.size()); ++i) {
    if (!Carries(i)) continue;
    for (double v : st[i].Params[ParamIndex]) {
      if (IsMissing(v) || !std::isfinite(v) || (log && !(v > 0))) continue;
      const double x = std::clamp(log ? std::log10(v) : v, lo, hi);
      ++counts[std::clamp(RoundHalfEven((x - lo) * bins / (hi - lo)), 0, bins - 1)];
    }
  }
  return counts;
}

int ModelSectionModel::ValueToColor(double v) const {
  if (Palette.Stepped) {
    if (Levels.empty() || LevelColors.empty()) return 0;
    if (v <= Levels[0]) return LevelColors[0];
    if (v > Levels.back()) return LevelColors.back();
    for (size_t i = 0; i + 1 < Levels.size(); ++i)
      if (Levels[i] < v && v <= Levels[i + 1]) return i + 1 < LevelColors.size() ? LevelColors[i + 1] : 0;
    return 0;
  }
  const arofintM& table = Palette.ColorTable;
  if (table.empty()) return 0;
  const int h = static_cast<int>(table.size()) - 1;
  v = std::clamp(v, ColorMin, ColorMax);
  double f = LogScale ? std::log(v / ColorMin) / std::log(ColorMax / ColorMin)
                      : (v - ColorMin) / (ColorMax - ColorMin);
  if (!std::isfinite(f)) f = 0.0;
  return table[std::clamp(RoundHalfEven(h * f), 0, h)];
}

double ModelSectionModel::ValueToTexCoord(double v) const { return TextureCoordinate(v, ColorMin, ColorMax, LogScale); }

// --- smoothing grid ---

void ModelSectionModel::BuildSmoothGrid(ararofcomplexM& grid) const {
  const arStationData& S = Stations();
  grid.clear();
  if (S.empty() || ParamIndex < 0 || ParamIndex >= ParamKindCount) return;
  const double T = SectionTop, B = MaxDepth, H = B - T;
  if (!(H > 0.0)) return;
  int c = 0;
  for (const StationData& st : S)
    for (size_t j = 1; j < st.Depth.size(); ++j)
      if (T < st.Depth[j] && st.Depth[j] <= B) ++c;
  const int stations = static_cast<int>(S.size());
  const int N = 4 * ((c + stations - 1) / stations + 1);
  const int M = 3 * N;
  const bool log = !ParamLinearScale[ParamIndex];
  grid.assign(S.size(), arofcomplexM(N));
  for (int r = 0; r < stations; ++r) {
    std::vector<double> us;
    for (int i = std::max(0, r - 1); i <= std::min(stations - 1, r + 1); ++i) {
      const arofdoubleM& D = S[i].Depth;
      const double base = std::max(T, SurfaceOf(S[i]));
      for (size_t j = 0; j < D.size(); ++j) {
        const bool last = j + 1 == D.size();
        if (last && D[j] >= B) continue;
        const double bottom = last ? B : D[j + 1];
        const double th = std::fabs(D[j] - bottom);
        for (double d : {D[j] + th / 4.0, D[j] + 3.0 * th / 4.0})
          if (T <= d && d <= B) us.push_back((d - base) / H);
      }
    }
    arofcomplexM counts(M);
    for (int h = 0; h < M; ++h) {
      const double y = static_cast<double>(h) / (M - 1);
      int f = 0;
      for (double u : us) f += u < y ? 1 : 0;
      counts[h] = {static_cast<double>(f), y};
    }
    arofdoubleM rows(N);
    rows[0] = 0.0;
    rows[N - 1] = 1.0;
    for (int i = 1; i + 1 < N; ++i)
      rows[i] = InterpolatePoints(counts, static_cast<double>(i) / (N - 1) * counts[M - 1].Re);
    // Value samples of the station a quarter and three quarters into each layer.
    const StationData& st = S[r];
    const arofdoubleM& D = st.Depth;
    const double base = std::max(T, SurfaceOf(st));
    arofcomplexM samples;
    for (size_t i = 0; i < D.size(); ++i) {
      double th;
      if (i + 1 < D.size())
        th = D[i + 1] - D[i];
      else if (D[i] > B && i > 0)
        th = D[i] - D[i - 1];
      else
        th = D[i] < B ? B - D[i] : H;
      double v = LayerValue(st, ParamIndex, static_cast<int>(i));
      if (log) v = std::log(v);
      for (double d : {D[i] + th / 4.0, D[i] + 3.0 * th / 4.0}) samples.push_back({(d - base) / H, v});
    }
    for (int i = 0; i < N; ++i) {
      double v = InterpolatePoints(samples, rows[i]);
      if (log) v = std::exp(v);
      grid[r][i] = {base + H * rows[i], v};
    }
  }
}

// --- cells of the flat styles ---

bool ModelSectionModel::CellGeometry(const SectionPixels& map, int s, int k, CellShape& cell) const {
  cell = CellShape();
  const arStationData& S = Stations();
  if (DrawStyle > 1 || s < 0 || k < 0 || s >= static_cast<int>(S.size()) || !Carries(s)) return false;
  const StationData& st = S[s];
  const arofdoubleM& D = st.Depth;
  const arofdoubleM& values = st.Params[ParamIndex];
  if (k >= static_cast<int>(D.size()) || k >= static_cast<int>(values.size())) return false;
  if (s >= static_cast<int>(ColumnExtents.size())) return false;
  const int last = static_cast<int>(std::min(D.size(), values.size())) - 1;
  const bool lastLayer = k == last;
  cell.Value = values[k];
  cell.Color = ValueToColor(cell.Value);
  cell.DiffersAbove = k == 0 || ValueToColor(values[k - 1]) != cell.Color;
  cell.DiffersBelow = !lastLayer && ValueToColor(values[k + 1]) != cell.Color;
  const double colLeft = ColumnExtents[s].Re, colRight = ColumnExtents[s].Im;
  const double D0 = D[0];
  auto pt = [](double x, double y) { return Complex{x, y}; };
  if (DrawStyle == 0) {
    const int x1 = map.XToPixel(colLeft), x2 = map.XToPixel(colRight);
    const int y1 = map.DepthToPixel(D[k]), y2 = lastLayer ? map.Height : map.DepthToPixel(D[k + 1]);
    cell.Polygon = {pt(x1, y1), pt(x2, y1), pt(x2, y2), pt(x1, y2)};
    cell.TopEdge = {pt(x1, y1), pt(x2, y1)};
    cell.BottomEdge = {pt(x1, y2), pt(x2, y2)};
    cell.HasLabel = true;
    cell.LabelLeft = x1, cell.LabelTop = y1, cell.LabelRight = x2, cell.LabelBottom = y2;
    if (k == 0 || lastLayer) {
      const int ys = map.DepthToPixel(D0);
      cell.Surface = {pt(x1, ys), pt(x2, ys)};
    }
    return true;
  }
  if (SectionLines.size() < 2 || s >= static_cast<int>(ColumnOutlines.size())) {
    const int xl = map.XToPixel(colLeft), xs = map.XToPixel(st.Position), xr = map.XToPixel(colRight);
    const bool hasLeft = s > 0 && !S[s - 1].Depth.empty();
    const bool hasRight = s + 1 < static_cast<int>(S.size()) && !S[s + 1].Depth.empty();
    const double D0l = hasLeft ? S[s - 1].Depth[0] : D0, D0r = hasRight ? S[s + 1].Depth[0] : D0;
    // A boundary hung from the mean surface of the station and its neighbour.
    auto hung = [&](double d, bool haveNeighbour, double D0n) { return haveNeighbour ? d - D0 + (D0 + D0n) / 2.0 : d; };
    const int yl = map.DepthToPixel(hung(D[k], hasLeft, D0l));
    const int ys = map.DepthToPixel(D[k]);
    const int yr = map.DepthToPixel(hung(D[k], hasRight, D0r));
    int bl, bs, br;
    if (lastLayer) {
      bl = bs = br = map.Height;
    } else {
      bl = map.DepthToPixel(hung(D[k + 1], hasLeft, D0l));
      bs = map.DepthToPixel(D[k + 1]);
      br = map.DepthToPixel(hung(D[k + 1], hasRight, D0r));
    }
    cell.Polygon = {pt(xl, yl), pt(xs, ys), pt(xr - 1, yr), pt(xr - 1, br), pt(xs, bs), pt(xl, bl)};
    cell.TopEdge = {pt(xl, yl), pt(xs, ys), pt(xr, yr)};
    cell.BottomEdge = {pt(xl, bl), pt(xs, bs), pt(xr, br)};
    cell.HasLabel = true;
    cell.LabelLeft = xl, cell.LabelTop = yl, cell.LabelRight = xr, cell.LabelBottom = br;
    if (k == 0 || lastLayer)
      cell.Surface = {pt(xl, map.DepthToPixel((D0 + D0l) / 2.0)), pt(xs, map.DepthToPixel(D0)),
                      pt(xr, map.DepthToPixel((D0 + D0r) / 2.0))};
    return true;
  }
  const arofcomplexM& outline = ColumnOutlines[s];
  for (const Complex& p : outline)
    cell.Polygon.push_back(pt(map.XToPixel(p.Re), map.DepthToPixel(p.Im + D[k] - D0)));
  cell.TopEdge = cell.Polygon;
  for (auto it = outline.rbegin(); it != outline.rend(); ++it)
    cell.Polygon.push_back(
        pt(map.XToPixel(it->Re), map.DepthToPixel(lastLayer ? MaxDepth : it->Im + D[k + 1] - D0)));
  cell.BottomEdge.assign(cell.Polygon.begin() + static_cast<std::ptrdiff_t>(outline.size()), cell.Polygon.end());
  return true;
}

std::string CellLabelText(double v) {
  const double a = std::fabs(v);
  if (a > 10.0)
    v = std::nearbyint(v);
  else if (a > 1.0)
    v = std::nearbyint(v * 10.0) / 10.0;
  else if (a > 0.1)
    v = std::nearbyint(v * 100.0) / 100.0;
  else if (v > 0.0) {
    const double p = std::pow(10.0, std::floor(std::log10(v)));
    v = std::nearbyint(v / p) * p;
  }
  return FloatToStrFixed(v, 0, true);
}

// --- the smooth styles ---

void ModelSectionModel::RenderSmooth(const SectionPixels& map, PixelView& image) const {
  for (int y = 0; y < image.height; ++y) std::fill_n(image.Row(y), image.width, SectionTransparentPixel);
  if (Stations().size() < 2 || ParamIndex < 0 || ParamIndex >= ParamKindCount) return;
  TGradPalette palette = Palette;
  const std::vector<std::uint32_t> texels = PaletteTexels(palette.GetColorTable(ColorTableSize));
  if (DrawStyle == 2)
    RenderGridQuads(map, image, texels);
  else if (DrawStyle == 3)
    RenderLayerQuads(map, image, texels);
  else if (DrawStyle == 4)
    RenderMergedProfiles(map, image, texels);
}

void ModelSectionModel::RenderGridQuads(const SectionPixels& map, PixelView& image,
                                        const std::vector<std::uint32_t>& texels) const {
  ararofcomplexM g;
  BuildSmoothGrid(g);
  const arStationData& S = Stations();
  for (size_t s = 0; s + 1 < g.size(); ++s) {
    const double xa = map.X(S[s].Position), xb = map.X(S[s + 1].Position);
    const size_t n = std::min(g[s].size(), g[s + 1].size());
    for (size_t k = 0; k + 1 < n; ++k) {
      auto corner = [&](double x, const Complex& p) {
        return TexVertex{x, map.Row(p.Re), std::clamp(ValueToTexCoord(p.Im), 0.0, 1.0)};
      };
      const TexVertex q[4] = {corner(xa, g[s][k]), corner(xb, g[s + 1][k]), corner(xb, g[s + 1][k + 1]),
                              corner(xa, g[s][k + 1])};
      DrawQuadFan(image, q, texels);
    }
  }
}

void ModelSectionModel::RenderLayerQuads(const SectionPixels& map, PixelView& image,
                                         const std::vector<std::uint32_t>& texels) const {
  const arStationData& S = Stations();
  int m = 0;
  for (const StationData& st : S) m = std::max(m, static_cast<int>(st.Depth.size()) - 1);
  std::vector<arofdoubleM> depths(S.size());
  for (size_t s = 0; s < S.size(); ++s) {
    arofdoubleM& d = depths[s];
    d = S[s].Depth;
    if (d.empty()) d.push_back(S[s].TopDepth);
    d.resize(m + 2, d.back());
    if (d.back() < MaxDepth) d.back() = MaxDepth;
  }
  const std::uint32_t black = 0xFF000000u;
  for (size_t s = 0; s + 1 < S.size(); ++s) {
    const double xa = map.X(S[s].Position), xb = map.X(S[s + 1].Position);
    for (int j = 0; j <= m; ++j) {
      const double ta = ValueToTexCoord(LayerValue(S[s], ParamIndex, j));
      const double tb = ValueToTexCoord(LayerValue(S[s + 1], ParamIndex, j));
      const TexVertex q[4] = {{xa, map.Row(depths[s][j]), ta},
                              {xb, map.Row(depths[s + 1][j]), tb},
                              {xb, map.Row(depths[s + 1][j + 1]), tb},
                              {xa, map.Row(depths[s][j + 1]), ta}};
      DrawQuadPolygon(image, q, texels);
      if (DrawBorder) {
        DrawPixelLine(image, q[0].x, q[0].y, q[1].x, q[1].y, black);
        DrawPixelLine(image, q[3].x, q[3].y, q[2].x, q[2].y, black);
      }
    }
  }
}

void InsertProfileVertex(arofcomplexM& profile, Complex vertex, bool twice) {
  const double d = vertex.Re;
  for (const Complex& p : profile)
    if (p.Re == d) return;
  size_t at = profile.size();
  for (size_t i = 0; i + 1 < profile.size(); ++i)
    if (profile[i].Re < d && d < profile[i + 1].Re) {
      at = i + 1;
      break;
    }
  const double value = profile.empty() ? vertex.Im : at < profile.size() ? profile[at].Im : profile.back().Im;
  const auto pos = profile.begin() + static_cast<std::ptrdiff_t>(at);
  profile.insert(pos, twice ? 2 : 1, Complex{d, value});
}

void ModelSectionModel::RenderMergedProfiles(const SectionPixels& map, PixelView& image,
                                             const std::vector<std::uint32_t>& texels) const {
  const arStationData& S = Stations();
  // The step profile of a station, depths measured from its surface.
  auto stepProfile = [&](const StationData& st) {
    arofcomplexM p;
    const arofdoubleM& D = st.Depth;
    const double D0 = SurfaceOf(st);
    for (size_t k = 0; k < D.size(); ++k) {
      const double v = LayerValue(st, ParamIndex, static_cast<int>(k));
      double bottom;
      if (k + 1 < D.size())
        bottom = D[k + 1];
      else if (k > 0)
        bottom = D[k] + std::fabs(D[k] - D[k - 1]) / 3.0;
      else  // a half-space alone: a third of the way down to the bottom
        bottom = D[k] + std::max(std::fabs(MaxDepth - D[k]) / 3.0, 1.0);
      p.push_back({D[k] - D0, v});
      p.push_back({bottom - D0, v});
    }
    return p;
  };
  for (size_t s = 0; s + 1 < S.size(); ++s) {
    const arofcomplexM ps = stepProfile(S[s]), pn = stepProfile(S[s + 1]);
    if (ps.empty() || pn.empty()) continue;
    arofcomplexM L = ps, R = pn;
    for (size_t i = 0; i < pn.size(); ++i)
      InsertProfileVertex(L, pn[i], i + 1 < pn.size() && pn[i + 1].Re == pn[i].Re);
    for (size_t i = 0; i < ps.size(); ++i)
      InsertProfileVertex(R, ps[i], i + 1 < ps.size() && ps[i + 1].Re == ps[i].Re);
    const double D0s = SurfaceOf(S[s]), D0n = SurfaceOf(S[s + 1]);
    for (Complex& v : L) v.Re += D0s;
    for (Complex& v : R) v.Re += D0n;
    if (L.back().Re < MaxDepth) L.back().Re = MaxDepth;
    if (R.back().Re < MaxDepth) R.back().Re = MaxDepth;
    const double xa = map.X(S[s].Position), xb = map.X(S[s + 1].Position);
    const size_t n = std::min(L.size(), R.size());
    for (size_t i = 0; i + 1 < n; ++i) {
      if (!(std::min(R[i].Re, L[i].Re) < MaxDepth)) continue;
      const TexVertex q[4] = {{xa, map.Row(L[i].Re), ValueToTexCoord(L[i].Im)},
                              {xb, map.Row(R[i].Re), ValueToTexCoord(R[i].Im)},
                              {xb, map.Row(R[i + 1].Re), ValueToTexCoord(R[i + 1].Im)},
                              {xa, map.Row(L[i + 1].Re), ValueToTexCoord(L[i + 1].Im)}};
      DrawQuadFan(image, q, texels);
    }
  }
  if (!DrawBorder) return;
  const std::uint32_t black = 0xFF000000u;
  for (size_t s = 0; s < S.size(); ++s) {
    const arofdoubleM& D = S[s].Depth;
    if (D.empty()) continue;
    const double D0 = D[0], x = map.X(S[s].Position);
    for (size_t k = 1; k < D.size(); ++k) {
      std::vector<Complex> strip;
      if (s > 0)
        strip.push_back({map.X((S[s - 1].Position + S[s].Position) / 2.0),
                         map.Row((SurfaceOf(S[s - 1]) + D0) / 2.0 + (D[k] - D0))});
      strip.push_back({x, map.Row(D[k])});
      if (s + 1 < S.size())
        strip.push_back({map.X((S[s + 1].Position + S[s].Position) / 2.0),
                         map.Row((SurfaceOf(S[s + 1]) + D0) / 2.0 + (D[k] - D0))});
      for (size_t i = 0; i + 1 < strip.size(); ++i)
        DrawPixelLine(image, strip[i].Re, strip[i].Im, strip[i + 1].Re, strip[i + 1].Im, black);
    }
  }
}

bool ModelSectionModel::SmoothLabelBox(const SectionPixels& map, int s, int k, int& left, int& top, int& right,
                                       int& bottom) const {
  const arStationData& S = Stations();
  if (s < 0 || k < 0 || s >= static_cast<int>(S.size()) || !Carries(s)) return false;
  if (s >= static_cast<int>(ColumnExtents.size())) return false;
  const arofdoubleM& D = S[s].Depth;
  if (k >= static_cast<int>(D.size()) || k >= static_cast<int>(S[s].Params[ParamIndex].size())) return false;
  const double D0 = D[0];
  left = map.XToPixel(ColumnExtents[s].Re);
  right = map.XToPixel(ColumnExtents[s].Im);
  top = map.DepthToPixel(s > 0 ? D[k] - D0 + (SurfaceOf(S[s - 1]) + D0) / 2.0 : D[k]);
  if (k + 1 == static_cast<int>(D.size()))
    bottom = map.Height;
  else
    bottom = map.DepthToPixel(s + 1 < static_cast<int>(S.size()) ? D[k + 1] - D0 + (SurfaceOf(S[s + 1]) + D0) / 2.0
                                                                 : D[k + 1]);
  return true;
}

// --- relief shift of a background picture ---

std::vector<std::uint32_t> ModelSectionModel::ShiftPictureByRelief(const PixelView& picture, double left,
                                                                   double right, double top, double bottom,
                                                                   int& height) const {
  const int W = picture.width, H = picture.height;
  height = H;
  if (W <= 0 || H <= 0) return {};
  double span = 0.0;
  if (!ReliefDepths.empty()) {
    const auto [lo, hi] = std::minmax_element(ReliefDepths.begin(), ReliefDepths.end());
    span = std::fabs(*hi - *lo);
  }
  const double g = std::fabs((bottom - span) - top);  // the picture's own height in depth units
  const double grow = g > 0.0 ? span * H / g : 0.0;
  // A relief many times the picture's own height would ask for a huge picture: capped.
  height = H + std::clamp(RoundHalfEven(grow), 0, 20 * H);
  std::vector<std::uint32_t> out(static_cast<size_t>(W) * height, 0xFFFFFFFFu);
  for (int i = 0; i < W; ++i) {
    const double x = left + static_cast<double>(i) / W * std::fabs(right - left);
    const double z = ReliefPositions.empty() ? 0.0 : InterpolateTable(ReliefPositions, ReliefDepths, x);
    const int shift = g > 0.0 ? std::clamp(RoundHalfEven(H * z / g), 0, height - H) : 0;
    for (int r = 0; r < H; ++r) out[static_cast<size_t>(shift + r) * W + i] = picture.Row(r)[i];
  }
  return out;
}

// --- model interpolation ---

void InterpolateModels(po& P, int a, int b) {
  arStationData& S = P.Profile.Stations.vec();
  const int n = static_cast<int>(S.size());
  if (a < 0 || b >= n || a >= b) return;
  const StationData& A = S[a];
  const StationData& B = S[b];
  const int layers = static_cast<int>(std::max(A.Params[0].size(), B.Params[0].size()));
  if (layers == 0) return;
  for (int i = a + 1; i < b; ++i) {
    StationData& st = S[i];
    SetLayerCount(st, layers);
    for (int j = 0; j < ParamKindCount; ++j) {
      const bool log = !ParamLinearScale[j];
      for (int k = 0; k < layers; ++k) {
        double ya = LayerValue(A, j, k), yb = LayerValue(B, j, k);
        if (ya == MissingValue || yb == MissingValue) continue;
        if (log) {
          ya = std::log(ya);
          yb = std::log(yb);
        }
        double y = LinearInterpolate(st.Position, A.Position, B.Position, ya, yb);
        if (log) y = std::exp(y);
        st.Params[j][k] = y;
      }
    }
    for (int k = 0; k + 1 < layers; ++k) {
      const double t1 = k < static_cast<int>(A.Thickness.size()) ? A.Thickness[k] : 0.0;
      const double t2 = k < static_cast<int>(B.Thickness.size()) ? B.Thickness[k] : 0.0;
      st.Thickness[k] = t1 != 0.0 && t2 != 0.0 ? LinearInterpolate(st.Position, A.Position, B.Position, t1, t2)
                                               : std::max(t1, t2);
    }
    DepthsFromThicknesses(st);
    CurrentViews().RecalcStation(P, i, true, true, true, true);
  }
}

// --- text export ---

namespace {

std::string Number(double x, int d) { return x == MissingValue ? "*" : FloatToStrFixed(x, d, true); }

}  // namespace

bool ModelSectionTexts(const ProfileData& profile, std::string& table, std::string& blanking,
                       ExportProgress* progress) {
  table = "Xpr Z  X  Y ";
  for (int k = 0; k < ParamKindCount; ++k)
    table += (ParamLinearScale[k] ? std::string(" ") : std::string(" log_")) + ParamNames[k];
  table += "\r\n";
  arofcomplexM topOutline, bottomOutline;
  size_t done = 0;
  for (const StationData& st : profile.Stations) {
    if (done++ % 256 == 0 && !ExportStep(progress, done, profile.Stations.size())) return false;
    const int n = static_cast<int>(st.Params[0].size());
    const arofdoubleM& D = st.Depth;
    const arofdoubleM& T = st.Thickness;
    if (n == 0 || static_cast<int>(D.size()) < n) continue;
    auto thick = [&](int k) { return T.empty() ? 0.0 : T[std::min<size_t>(k, T.size() - 1)]; };
    auto line = [&](double z, int s) {
      table += Number(st.Position, 1);
      for (const std::string& field : {Number(z, 2), Number(st.X, 0), Number(st.Y, 0)}) {
        table += ' ';
        table += field;
      }
      for (int k = 0; k < ParamKindCount; ++k) {
        double v = LayerValue(st, k, s);
        if (!ParamLinearScale[k] && v != MissingValue) v = std::log10(v);
        table += ' ';
        table += Number(v, 2);
      }
      table += "\r\n";
    };
    for (int s = 0; s < n; ++s) {
      double z;
      if (s == 0) {
        z = st.Z;
        topOutline.push_back({st.Position, z});
      } else {
        const double m = std::min(thick(s - 1), thick(s));
        z = st.Z - (D[s] - D[0] + m / 4.0);
        if (s == n - 1) bottomOutline.push_back({st.Position, z});
      }
      line(z, s);
      if (s < n - 1) {
        const double m = std::min(thick(s), thick(s + 1));
        line(st.Z - (D[s + 1] - D[0] - m / 4.0), s);
      }
    }
  }
  blanking = std::to_string(topOutline.size() + bottomOutline.size()) + ",1\r\n";
  auto point = [&](const Complex& p) { blanking += FloatToStr23(p.Re) + "  " + FloatToStr23(p.Im) + "\r\n"; };
  for (const Complex& p : topOutline) point(p);
  for (auto it = bottomOutline.rbegin(); it != bottomOutline.rend(); ++it) point(*it);
  return true;
}

bool ExportModelSectionText(const std::string& fileName, const ProfileData& profile, std::string* message,
                            ExportProgress* progress) {
  std::string table, blanking;
  auto withExtension = [&](const char* ext) {
    const size_t slash = fileName.find_last_of("/\\");
    const size_t dot = fileName.find_last_of('.');
    const std::string stem =
        dot != std::string::npos && (slash == std::string::npos || dot > slash) ? fileName.substr(0, dot) : fileName;
    return stem + ext;
  };
  // The table is made in about the time it takes to write.
  if (progress) progress->Part(0, 60);
  if (!ModelSectionTexts(profile, table, blanking, progress)) {
    if (message) *message = ExportStoppedText(withExtension(".dat"));
    return false;
  }
  if (progress) progress->Part(60, 100);
  std::string said;
  const bool ok = WriteExportFiles({{withExtension(".dat"), table}, {withExtension(".bln"), blanking}}, said, progress);
  if (!ok && message) *message = said;
  return ok;
}

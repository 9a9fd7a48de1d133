#include "editors/imported_model2d.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/interpolation.h"
#include "core/missing_value.h"
#include "core/number_text.h"

namespace {

constexpr double kLowestEnd = 1e-6;
constexpr double kHighestEnd = 1e9;

double SignedDecade(double v) { return v == 0.0 ? -100.0 : std::ceil(std::log10(std::fabs(v))); }

}  // namespace

void CopyLayers(const alayers& source, alayers& target) {
  // The records hold only values: a copy shares nothing with its source.
  target = source;
}

ImportedModel2D::ImportedModel2D() {
  // Blue, green, yellow, red in the palette's own stepped form.
  Palette.Colors = {0xFF0000, 0x008000, 0x00FFFF, 0x0000FF};
  Palette.Positions.clear();
  Palette.NormalizePositions();
  RebuildColorTable();
}

void ImportedModel2D::RebuildColorTable() { Palette.GetColorTable(ColorSteps); }

void ImportedModel2D::SetMesh(const arofdoubleM& columns, const arofdoubleM& rows, const arofcomplexM* relief,
                              double defaultValue) {
  if (columns.empty()) return;
  HasRelief = false;
  ReliefX.clear();
  ReliefElevation.clear();
  if (relief)
    for (const Complex& p : *relief) {
      ReliefX.push_back(p.Re);
      ReliefElevation.push_back(p.Im);
    }
  if (Values.empty()) SetColorRange(defaultValue / 10.0, 10.0 * defaultValue);
  if (defaultValue != 0.0) DefaultValue = defaultValue;
  XMin = columns.front();
  XMax = columns.back();
  TopDepth = rows.empty() ? 0.0 : rows.front();
  XNodes = columns;
  ColumnCount = static_cast<int>(columns.size()) - 1;
  UpdateReliefDepths();
  BottomDepth = (rows.empty() ? 0.0 : rows.back()) + MaxReliefDepth;
  ZNodes = rows;
  RowCount = std::max(0, static_cast<int>(rows.size()) - 1);
  Values.assign(static_cast<size_t>(std::max(0, ColumnCount)), arofdoubleM(static_cast<size_t>(RowCount), DefaultValue));
  UpdateSignedLogScale();
}

void ImportedModel2D::UpdateReliefDepths() {
  ReliefDepth.assign(XNodes.size(), 0.0);
  MaxReliefDepth = 0.0;
  if (ReliefX.empty()) return;
  HasRelief = true;
  for (size_t i = 0; i < XNodes.size(); ++i)
    ReliefDepth[i] = ReferenceLevel - InterpolateTable(ReliefX, ReliefElevation, XNodes[i]);
  MaxReliefDepth = *std::max_element(ReliefDepth.begin(), ReliefDepth.end());
}

double ImportedModel2D::CellValue(int column, int row) const {
  if (column < 0 || row < 0 || static_cast<size_t>(column) >= Values.size() ||
      static_cast<size_t>(row) >= Values[column].size())
    return MissingValue;
  return Values[column][row];
}

double ImportedModel2D::NodeDepth(int i, int j) const {
  const double z = ZNodes[j];
  if (!HasRelief || static_cast<size_t>(i) >= ReliefDepth.size()) return z;
  const double r = ReliefDepth[i], R = MaxReliefDepth, last = ZNodes.back();
  // The top row follows the relief; Compression 1 flattens the bottom at R + last.
  const double stretched = last != 0.0 ? r + z * (1.0 + Compression * (R - r) / last) : r + z;
  return std::min(stretched, R + z);
}

void ImportedModel2D::FixLogMode() { LogMode = EffectiveLogMode(); }

double ImportedModel2D::Fraction(double x) const {
  const double lo = ColorMin, hi = ColorMax;
  double f = 0.0;
  switch (EffectiveLogMode()) {
    case 0:
      f = (x - lo) / (hi - lo);
      break;
    case 1:
      f = std::log(x / lo) / std::log(hi / lo);
      break;
    default: {
      const double a = SignedLog(lo, SignedLogScale), b = SignedLog(hi, SignedLogScale);
      f = (SignedLog(x, SignedLogScale) - a) / (b - a);
      break;
    }
  }
  // A range of no width maps every value to its start.
  return std::isfinite(f) ? f : 0.0;
}

int ImportedModel2D::ValueToColor(double value) const {
  const arofintM& table = Palette.ColorTable;
  if (table.empty()) return 0;
  const double x = std::clamp(value, std::min(ColorMin, ColorMax), std::max(ColorMin, ColorMax));
  const int n = static_cast<int>(table.size()) - 1;
  const int index = static_cast<int>(std::nearbyint(std::clamp(Fraction(x), 0.0, 1.0) * n));
  return table[std::clamp(index, 0, n)];
}

double ImportedModel2D::ValueToTexCoord(double value) const {
  const double f = Fraction(value);
  if (!(f >= 0.01)) return 0.01;
  return std::min(f, 0.99);
}

double ImportedModel2D::ContrastPercent(double a, double b) const {
  const double lo = std::min(ColorMin, ColorMax), hi = std::max(ColorMin, ColorMax);
  a = std::clamp(a, lo, hi);
  b = std::clamp(b, lo, hi);
  switch (EffectiveLogMode()) {
    case 0:
      return std::fabs(a - b) / std::max(1e-10, std::fabs(ColorMax - ColorMin)) * 100.0;
    case 1:
      return std::fabs(std::log(a / b)) / std::max(1e-10, std::fabs(std::log(ColorMax / ColorMin))) * 100.0;
    default: {
      const double s = SignedLogScale;
      return std::fabs(SignedLog(a, s) - SignedLog(b, s)) /
             std::max(1e-10, std::fabs(SignedLog(ColorMax, s) - SignedLog(ColorMin, s))) * 100.0;
    }
  }
}

void ImportedModel2D::SetColorRange(double minimum, double maximum) {
  if (!(minimum < maximum) || (LogMode == 1 && !(minimum > 0.0))) return;
  ColorMin = std::clamp(minimum, kLowestEnd, kHighestEnd);
  ColorMax = std::clamp(maximum, kLowestEnd, kHighestEnd);
}

arofdoubleM ImportedModel2D::ScaleValues() const {
  arofdoubleM values;
  if (LayeredMode) {
    for (const layer& l : Layers) values.insert(values.end(), l.Params[0].begin(), l.Params[0].end());
  } else {
    for (const arofdoubleM& column : Values) values.insert(values.end(), column.begin(), column.end());
  }
  return values;
}

void ImportedModel2D::AutomaticColorRange() {
  double lo = MissingValue, hi = -MissingValue;
  arofdoubleM values = ScaleValues();
  if (LayeredMode) {
    for (double v : values) {
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
  } else {
    if (values.empty()) return;
    std::sort(values.begin(), values.end());
    const int n = static_cast<int>(values.size());
    const int k = std::clamp(static_cast<int>(std::nearbyint(0.02 * n)), 0, n - 1);
    lo = values[k];
    hi = values[std::max(k, n - 1 - k)];
    if (lo == hi) {
      lo = values.front();
      hi = values.back();
    }
  }
  if (std::fabs(lo - hi) / (std::max(std::fabs(lo), std::fabs(hi)) + 1e-18) < 1e-8) {
    lo /= 10.0;
    hi *= 10.0;
  }
  ColorMin = lo;
  ColorMax = hi;
  UpdateSignedLogScale();
}

void ImportedModel2D::UpdateSignedLogScale() {
  SignedLogScale = std::pow(10.0, std::max(SignedDecade(ColorMax), SignedDecade(ColorMin)) - 3.0);
}

void ImportedModel2D::HistogramPalette(bool on) {
  if (!on) {
    Palette.Positions.clear();
    Palette.NormalizePositions();
    RebuildColorTable();
    HistogramColors = false;
    return;
  }
  // The transform of the scale; the signed logarithm in its own mode, so
  // that a range through zero is equalised too.
  const int mode = EffectiveLogMode();
  auto T = [&](double x) {
    if (mode == 0) return x;
    if (mode == 1) return std::log(x);
    return SignedLog(x, SignedLogScale);
  };
  const double lo = T(ColorMin), span = T(ColorMax) - lo;
  if (!(span > 0.0) || !std::isfinite(span)) return;
  constexpr int kBins = 25;
  arofcomplexM curve(kBins);  // (cumulative count, ordinate)
  for (int i = 0; i < kBins; ++i) curve[i] = {0.1 * i, lo + i * span / (kBins - 1)};
  for (double v : ScaleValues()) {
    if (!(v >= ColorMin && v <= ColorMax)) continue;
    const int b = std::clamp(static_cast<int>(std::nearbyint((T(v) - lo) / span * (kBins - 1))), 0, kBins - 1);
    for (int i = b; i < kBins; ++i) curve[i].Re += 1.0;
  }
  Palette.NormalizePositions();
  const int h = static_cast<int>(Palette.Positions.size()) - 1;
  for (int p = 1; p < h; ++p) {
    const double c = curve[0].Re + (curve[kBins - 1].Re - curve[0].Re) * p / h;
    const double y = InterpolatePoints(curve, c);
    Palette.Positions[p] = (y - lo) / span * 100.0;
  }
  RebuildColorTable();
  HistogramColors = true;
}

void ImportedModel2D::SetLogScale() {
  if (LogMode != 0) {
    LogMode = 0;
  } else {
    LogMode = 1;
    UpdateSignedLogScale();
  }
}

// --- smooth pictures ---

ararofdoubleM ImportedModel2D::NodeValues() const {
  ararofdoubleM nodes(static_cast<size_t>(ColumnCount) + 1, arofdoubleM(static_cast<size_t>(RowCount) + 1, 0.0));
  if (ColumnCount < 1 || RowCount < 1) return nodes;
  const int mode = EffectiveLogMode();
  auto forward = [&](double v) {
    if (mode == 0) return v;
    if (mode == 1) return std::log(v);
    return SignedLog(v, SignedLogScale);
  };
  auto back = [&](double v) {
    if (mode == 0) return v;
    if (mode == 1) return std::exp(v);
    return SignedLogInverse(v, SignedLogScale);
  };
  for (int i = 0; i <= ColumnCount; ++i)
    for (int j = 0; j <= RowCount; ++j) {
      double sum = 0.0;
      for (int di : {i - 1, i})
        for (int dj : {j - 1, j}) sum += forward(CellValue(std::clamp(di, 0, ColumnCount - 1), std::clamp(dj, 0, RowCount - 1)));
      nodes[i][j] = back(sum / 4.0);
    }
  return nodes;
}

namespace {

void ClearToTransparent(PixelView& image) {
  for (int y = 0; y < image.height; ++y)
    std::fill(image.Row(y), image.Row(y) + image.width, SectionTransparentPixel);
}

// The palette in table order: texel 0 is the colour of the range's start.
std::vector<std::uint32_t> TableTexels(const arofintM& table) {
  std::vector<std::uint32_t> texels(table.size());
  for (size_t i = 0; i < table.size(); ++i) texels[i] = OpaquePixel(table[i]);
  return texels;
}

}  // namespace

void ImportedModel2D::RenderSmoothCells(const SectionPixels& map, PixelView& image) const {
  ClearToTransparent(image);
  if (!Drawable()) return;
  const ararofdoubleM nodes = NodeValues();
  const std::vector<std::uint32_t> texels = TableTexels(Palette.ColorTable);
  auto vertex = [&](int i, int j) {
    return TexVertex{static_cast<double>(map.XToPixel(XNodes[i])),
                     static_cast<double>(map.DepthToPixel(NodeDepth(i, j))), ValueToTexCoord(nodes[i][j])};
  };
  for (int i = 0; i < ColumnCount; ++i)
    for (int j = 0; j < RowCount; ++j) {
      const TexVertex quad[4] = {vertex(i, j), vertex(i + 1, j), vertex(i + 1, j + 1), vertex(i, j + 1)};
      DrawQuadPolygon(image, quad, texels);
    }
}

double ImportedModel2D::LayerTop(int k, double a) const {
  if (k == 0) return InterpolateTable(XNodes, ReliefDepth, a);
  return InterpolatePoints(Layers[k].Points, a);
}

double ImportedModel2D::LayerBottom(int k, double a) const {
  if (k + 1 < static_cast<int>(Layers.size())) return InterpolatePoints(Layers[k + 1].Points, a);
  // The last layer reaches the mesh's bottom, and at least 100 below its top.
  return std::max(BottomDepth, LayerTop(k, a) + 100.0);
}

double ImportedModel2D::LayerValue(int k, double a) const {
  const arofdoubleM& v = Layers[k].Params[0];
  if (v.empty() || XNodes.empty()) return MissingValue;
  const bool logarithmic = LogMode != 0;
  arofdoubleM xs(v.size()), ys(v.size());
  const double x0 = XNodes.front(), x1 = XNodes.back();
  for (size_t m = 0; m < v.size(); ++m) {
    xs[m] = v.size() == 1 ? (x0 + x1) / 2.0 : x0 + (x1 - x0) * m / (v.size() - 1.0);
    ys[m] = logarithmic ? std::log(v[m]) : v[m];
  }
  const double y = InterpolateTable(xs, ys, a);
  return logarithmic ? std::exp(y) : y;
}

void ImportedModel2D::RenderLayers(const SectionPixels& map, PixelView& image) const {
  ClearToTransparent(image);
  if (XNodes.empty() || Layers.empty()) return;
  arofdoubleM xs;
  auto take = [&](double a) {
    if (a == MissingValue || !std::isfinite(a)) return;
    for (double t : xs)
      if (std::fabs(t - a) <= 1e-5) return;
    xs.push_back(a);
  };
  for (double a : XNodes) take(a);
  if (Layers.size() > 1)
    for (const Complex& p : Layers[1].Points) take(p.Re);
  std::sort(xs.begin(), xs.end());
  const std::vector<std::uint32_t> texels = TableTexels(Palette.ColorTable);
  for (int k = 0; k < static_cast<int>(Layers.size()); ++k) {
    for (size_t m = 0; m + 1 < xs.size(); ++m) {
      const double a = xs[m], b = xs[m + 1];
      const double ta = ValueToTexCoord(LayerValue(k, a)), tb = ValueToTexCoord(LayerValue(k, b));
      const TexVertex quad[4] = {{map.X(a), map.Row(LayerTop(k, a)), ta},
                                 {map.X(b), map.Row(LayerTop(k, b)), tb},
                                 {map.X(b), map.Row(LayerBottom(k, b)), tb},
                                 {map.X(a), map.Row(LayerBottom(k, a)), ta}};
      DrawQuadPolygon(image, quad, texels);
    }
  }
  constexpr std::uint32_t kBlackPixel = 0xFF000000u;
  for (int k = 0; k < static_cast<int>(Layers.size()); ++k)
    for (size_t m = 0; m + 1 < xs.size(); ++m)
      DrawPixelLine(image, map.X(xs[m]), map.Row(LayerTop(k, xs[m])), map.X(xs[m + 1]),
                    map.Row(LayerTop(k, xs[m + 1])), kBlackPixel);
}

std::vector<Model2DLabel> ImportedModel2D::LayerLabels(const SectionPixels& map, double axisBottom) const {
  std::vector<Model2DLabel> labels;
  const int count = static_cast<int>(Layers.size());
  for (int k = 0; k < count; ++k) {
    const arofdoubleM& v = Layers[k].Params[0];
    const int m = static_cast<int>(v.size());
    for (int p = 0; p < m; ++p) {
      const double a = m == 1 ? (XMin + XMax) / 2.0 : XMin + (XMax - XMin) * p / (m - 1.0);
      const double top = std::min(LayerTop(k, a), axisBottom);
      const double bottom = k + 1 < count ? std::min(LayerBottom(k, a), axisBottom) : axisBottom;
      Model2DLabel l;
      l.X = map.X(a);
      l.Y = map.Row((top + bottom) / 2.0);
      l.Text = FloatToStrFixed(v[p], 1, true);
      l.Align = m == 1 ? 0 : p == 0 ? -1 : p == m - 1 ? 1 : 0;
      labels.push_back(l);
    }
  }
  return labels;
}

// --- loading ---

std::string Model2DValueCaption(const std::string& name) {
  if (name == "vel") return "<font name=arial>V<font name=arial size=-3>m";
  if (name == "grav") return "<font name=symbol>s<font name=arial size=-3>m";
  if (name == "rho") return "<font name=symbol>r<font name=arial size=-3>m";
  if (name == "eta") return "<font name=symbol>h<font name=arial size=-3>m";
  if (name == "mag") return "<font name=symbol>c<font name=arial size=-3>m";
  return "<font name=arial>" + name + "<font name=arial size=-3>m";
}

arofcomplexM Mod2DOutline(const Mod2DGrid& g) {
  arofcomplexM outline = g.Cutting;
  for (Complex& c : outline) c.Im = -(c.Im + g.TopoShift);
  return outline;
}

arofcomplexM Mod2DReliefPoints(const Mod2DGrid& g) {
  arofcomplexM relief;
  const size_t n = std::min(g.XGrid.size(), g.TopoGrid.size());
  for (size_t i = 0; i < n; ++i) relief.push_back({g.XGrid[i], -g.TopoShift - g.TopoGrid[i]});
  return relief;
}

void LoadMod2DParameter(ImportedModel2D& m, const Mod2DGrid& g, int p) {
  m.LogMode = g.IsLog[p] ? 1 : 0;
  m.ShowMesh = false;
  m.ShowBorders = false;
  m.ValueCaption = Model2DValueCaption(g.ParamNames[p]);
  m.HistogramColors = false;
  m.SmoothMode = false;
  m.DefaultValue = 1.0;
  m.Compression = g.TopoC;
  m.ReferenceLevel = -g.TopoShift;
  const arofcomplexM relief = Mod2DReliefPoints(g);
  m.SetMesh(g.XGrid, g.ZGrid, relief.empty() ? nullptr : &relief, 1.0);
  m.ColorMin = g.Ranges[p].Re;
  m.ColorMax = g.Ranges[p].Im;
  for (int c = 0; c < m.ColumnCount; ++c)
    for (int r = 0; r < m.RowCount; ++r) m.Values[c][r] = g.Values[p][c][r];
  m.UpdateSignedLogScale();
  m.ViewOnly = true;
}

void LoadLayeredParameter(ImportedModel2D& m, const alayers& layers, double e, double b, int slot) {
  static const char* const kSlotNames[6] = {"rho", "eta", "mag", "grav", "vel", "vs"};
  m.LogMode = slot == 0 ? 1 : 0;
  m.ShowMesh = false;
  m.ShowBorders = false;
  m.ValueCaption = Model2DValueCaption(kSlotNames[std::clamp(slot, 0, 5)]);
  m.Palette.Stepped = false;
  m.RebuildColorTable();
  m.HistogramColors = false;
  m.SmoothMode = true;
  m.DefaultValue = 1.0;
  m.Compression = 0.0;
  m.ReferenceLevel = -e;
  CopyLayers(layers, m.Layers);
  for (layer& l : m.Layers) l.Params[0] = l.Params[slot];
  arofdoubleM columns;
  arofcomplexM relief;
  double deepest = 0.0;
  if (!layers.empty()) {
    for (const Complex& p : layers[0].Points) {
      columns.push_back(p.Re);
      relief.push_back({p.Re, -e - p.Im});
      deepest = std::max(deepest, p.Im);
    }
  }
  const arofdoubleM rows = {0.0, (b - deepest) / 2.0, b - deepest};
  m.SetMesh(columns, rows, relief.empty() ? nullptr : &relief, 1.0);
  m.LayeredMode = true;
  m.ViewOnly = true;
  m.AutomaticColorRange();
}

// --- colour bar scale ---

arofdoubleM LinearTicks(double length, double hi, double lo, double th) {
  if (hi == lo || !std::isfinite(hi) || !std::isfinite(lo)) return {};
  if (length <= 3.0 * th) return {(hi + lo) / 2.0};
  if (hi < lo) std::swap(hi, lo);
  struct Candidate {
    double step = 0.0, fill = 0.0;
    long long bottom = 0, count = 0;
  };
  auto evaluate = [&](double s) {
    Candidate c;
    c.step = s;
    const double top = std::floor((hi + s / 1e10) / s);
    const double bottom = std::ceil((lo - s / 1e10) / s);
    c.bottom = static_cast<long long>(bottom);
    c.count = static_cast<long long>(top - bottom + 1.0);
    c.fill = (static_cast<double>(c.count) + 1.0) * th / length;
    return c;
  };
  std::vector<Candidate> candidates;
  candidates.push_back(evaluate(std::pow(10.0, std::floor(std::log10(hi - lo)))));
  int best = 0;
  for (int i = 1; i <= 6; ++i) {
    const Candidate& previous = candidates[i - 1];
    const bool larger = previous.fill > 0.7;
    double s = 0.0;
    if (i % 2 == 1)
      s = larger ? previous.step * 2.0 : previous.step / 2.0;
    else
      s = larger ? candidates[i - 2].step * 10.0 : candidates[i - 2].step / 10.0;
    candidates.push_back(evaluate(s));
    if (std::fabs(candidates[i].fill - 0.7) < std::fabs(candidates[best].fill - 0.7)) best = i;
    if (std::fabs(candidates[best].fill - 0.7) <= 0.1 && candidates[i].count >= 2) break;
  }
  const Candidate& c = candidates[best];
  // Bounded so that a degenerate range cannot ask for an endless list.
  const long long n = std::clamp<long long>(c.count, 0, 10000);
  arofdoubleM ticks;
  double t = static_cast<double>(c.bottom) * c.step;
  for (long long k = 0; k < n; ++k) {
    ticks.push_back(t);
    t += c.step;
  }
  return ticks;
}

void SnapTicks(arofdoubleM& ticks, bool logarithmic, double tolerance) {
  const size_t n = ticks.size();
  if (n < 2) return;
  auto distance = [&](double a, double b) {
    return logarithmic ? std::fabs(std::log(a) - std::log(b)) : std::fabs(a - b);
  };
  arofdoubleM spacing(n);
  for (size_t i = 0; i < n; ++i) spacing[i] = i + 1 < n ? distance(ticks[i + 1], ticks[i]) : distance(ticks[i], ticks[i - 1]);
  for (size_t i = 0; i < n; ++i)
    for (int e = 10; e >= -10; --e) {
      const double p = std::pow(10.0, e);
      const double r = std::nearbyint(ticks[i] / p) * p;
      if (distance(ticks[i], r) < tolerance * spacing[i]) {
        ticks[i] = r;
        break;
      }
    }
}

std::string TickLabel(double value) {
  auto tidy = [](std::string s) {
    for (char& c : s) {
      if (c == ',') c = '.';
      if (c == 'E' || c == 'e') c = '^';
    }
    return s;
  };
  std::string general = tidy(FloatToStrGeneral(value, 15));
  if (general.size() <= 6) return general;
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.1E", value);
  std::string e = buffer;
  const size_t at = e.find('E');
  if (at == std::string::npos) return general;
  std::string mantissa = e.substr(0, at), exponent = e.substr(at + 1);
  const bool negative = !exponent.empty() && exponent[0] == '-';
  if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-')) exponent.erase(0, 1);
  while (exponent.size() > 1 && exponent[0] == '0') exponent.erase(0, 1);
  const std::string shortForm = tidy(mantissa + "E" + (negative ? "-" : "") + exponent);
  return shortForm.size() <= 6 ? shortForm : general;
}

/*
 * Builds a DXF text from one line's stations and writes it to a file. SectionDxfText turns
 * positions and elevations into drawing coordinates through two shared lambdas, then goes layer by
 * layer: it selects a layer and colour on one DxfWriter and emits shapes, so the order of those
 * calls decides where each shape lands. The column width and the text sizes follow from the
 * station spacing, and the colour bar and axes from the vertical range. ExportSectionDxf checks
 * the input, runs the builder and writes the text only if no stop was requested.
 */
#include "exchange/section_dxf.h"

#include <algorithm>
#include <cmath>

#include "core/atomic_file.h"
#include "core/interpolation.h"
#include "core/missing_value.h"
#include "core/number_text.h"
#include "exchange/dxf_writer.h"
#include "exchange/spreadsheet_report.h"
#include "sections/model_section_core.h"

namespace {

constexpr std::uint32_t kBlack = 0;

// With the default rounding mode, halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
double Rnd(double v) { return std::nearbyint(v); }

}  // namespace

std::string ValueLabelText(double Value) {
  if (Value > 2) return std::to_string(static_cast<long long>(Rnd(Value)));
  return FloatToStrFixed(Value, 0, true);
}

void AddUniquePoint(arofcomplexM& Points, const Complex& Point, double Tolerance) {
  if (Point.Re == MissingValue) return;
  for (const Complex& p : Points)
    if (std::fabs(p.Re - Point.Re) <= Tolerance && std::fabs(p.Im - Point.Im) <= Tolerance) return;
  Points.push_back(Point);
}

// The smaller magnitude of the level and of its gap to Next decides. For 0.25 and 0.3 the
// logarithms are about -0.6 and -1.3, and the floor of the smaller is -2, so 2 decimals; for 120
// and 150 the result is 0. Equal levels give log10(0), which is not finite, and so 0 decimals.
int LevelDecimals(double Level, double Next) {
  if (Level == 0) return 0;
  const double m = std::min(std::log10(std::fabs(Level)), std::log10(std::fabs(Next - Level)));
  if (!std::isfinite(m)) return 0;
  return std::max(0, static_cast<int>(-std::floor(m)));
}

std::string SectionDxfText(const SectionDxfInput& In, ExportProgress* Progress) {
  static const arStationData none;
  const arStationData& st = In.Stations ? *In.Stations : none;
  const double H = In.H, V = In.V, M = In.M;
  const double kx = 1000 * M * H, ky = 1000 * M * V;
  const auto cx = [&](double x) { return Rnd(x * kx); };
  // The sign is flipped, so y grows downwards in all the code below: subtracting from y moves a
  // shape up.
  const auto cy = [&](double e) { return -Rnd(e * ky); };
  DxfWriter dxf(0.001);
  for (const char* l : {"mesh", "labels", "box", "boreholes", "colorbar"}) dxf.AddLayer(l);

  const size_t n = st.size();
  // Column width, about a quarter of the station spacing: five stations from 0 to 100 give 100 /
  // 20 = 5. The absolute value allows for lines stored in descending order.
  const double w = n <= 1 ? 1.0 : std::fabs(st.front().Position - st.back().Position) / (4.0 * static_cast<double>(n));
  const int param = In.Section ? In.Section->ParamIndex : 0;
  // Elevation of the top of layer k; any k past the last depth gives the drawn base of the
  // half-space, 10 percent below the deepest boundary. With Z = 100 and depths 0, 10, 30 the
  // results are 100, 90, 70 and 67. Depth must not be empty, hence the checks in the loops.
  const auto boundary = [](const StationData& s, size_t k) {
    if (k < s.Depth.size()) return s.Z - (s.Depth[k] - s.Depth[0]);
    return s.Z - 1.1 * (s.Depth.back() - s.Depth[0]);
  };

  // Cells on the default layer.
  // The stations are gone through four times: each pass a quarter of the
  // progress.
  size_t done = 0;
  // Maps a quarter of the passes into the first 80 percent, so pass(25) covers 20 to 40;
  // ExportSectionDxf keeps the rest for writing. The counter must restart with each pass.
  const auto pass = [&](double from) {
    done = 0;
    if (Progress) Progress->Part(0.8 * from, 0.8 * (from + 25));
  };
  const auto step = [&] { return ExportStep(Progress, done++, st.size()); };

  dxf.SetLayer("0");
  double bottom = 1e19;
  pass(0);
  for (const StationData& s : st) {
    if (!step()) return {};
    if (s.Depth.empty()) continue;
    // The two arrays may differ in length; only layers that have both a depth and a value are
    // filled.
    const size_t layers = std::min(s.Depth.size(), s.Params[param].size());
    for (size_t k = 0; k < layers; ++k) {
      const double top = boundary(s, k), low = boundary(s, k + 1 < s.Depth.size() ? k + 1 : s.Depth.size());
      dxf.SetColor(In.Section ? static_cast<std::uint32_t>(In.Section->ValueToColor(s.Params[param][k])) : 0xffffff);
      dxf.Fill({{cx(s.Position - w / 2), cy(top)},
                {cx(s.Position + w / 2), cy(top)},
                {cx(s.Position + w / 2), cy(low)},
                {cx(s.Position - w / 2), cy(low)}});
    }
    // Collects the lowest base of all columns, which the outline later uses as its flat lower
    // edge.
    bottom = std::min(bottom, boundary(s, s.Depth.size()));
  }

  // Boundaries, station lines, markers and titles.
  dxf.SetLayer("mesh");
  dxf.SetColor(kBlack);
  const double font = Rnd(w / 8 * kx);
  pass(25);
  for (const StationData& s : st) {
    if (!step()) return {};
    if (s.Depth.empty()) continue;
    for (size_t k = 0; k < s.Depth.size(); ++k)
      dxf.Line(cx(s.Position - w / 2), cy(boundary(s, k)), cx(s.Position + w / 2), cy(boundary(s, k)));
    dxf.Line(cx(s.Position), cy(s.Z), cx(s.Position), cy(boundary(s, s.Depth.size())));
    const double baseY = cy(s.Z + w / 10);
    // A triangle with its tip on the station's surface and its base w / 10 higher.
    dxf.Polyline({{cx(s.Position), cy(s.Z)}, {cx(s.Position - w / 20), baseY}, {cx(s.Position + w / 20), baseY}},
                 true);
    const double th = font;  // the height of "11"
    dxf.Text(cx(s.Position) - DxfWriter::TextWidth(s.Title, font) / 2, cy(s.Z) - 2 * th, font, s.Title);
  }

  // Values at the top of every layer.
  dxf.SetLayer("labels");
  pass(50);
  for (const StationData& s : st) {
    if (!step()) return {};
    // The first parameter decides how many labels there are; the others only add to a label where
    // they are active and have a value for that layer.
    for (size_t k = 0; k < s.Depth.size() && k < s.Params[0].size(); ++k) {
      std::string text = ValueLabelText(s.Params[0][k]);
      for (int p = 1; p < ParamKindCount; ++p)
        if (s.ParamActive[p] && k < s.Params[p].size()) text += ", " + ValueLabelText(s.Params[p][k]);
      dxf.Text(cx(s.Position) - DxfWriter::TextWidth(text, font) / 2, cy(boundary(s, k)), font, text);
    }
  }

  // The outline.
  dxf.SetLayer("box");
  if (n > 0) {
    arofcomplexM box;
    // The upper edge follows the surface through the stations in their stored order, with half a
    // column added at both ends.
    box.push_back({cx(st.front().Position - w / 2), cy(st.front().Z)});
    for (const StationData& s : st) box.push_back({cx(s.Position), cy(s.Z)});
    box.push_back({cx(st.back().Position + w / 2), cy(st.back().Z)});
    box.push_back({cx(st.back().Position + w / 2), cy(bottom)});
    box.push_back({cx(st.front().Position - w / 2), cy(bottom)});
    dxf.Polyline(box, true);
  }

  // Boreholes of the line between the first and the last station.
  dxf.SetLayer("boreholes");
  if (In.Boreholes && n > 0) {
    arofcomplexM surface;
    pass(75);
    for (const StationData& s : st) {
      if (!step()) return {};
      AddUniquePoint(surface, {s.Position, s.Z}, 1e-5);
    }
    // Puts the surface points in ascending position whichever way the line is stored, before the
    // borehole tops are interpolated from them.
    std::sort(surface.begin(), surface.end(), [](const Complex& a, const Complex& b) { return a.Re < b.Re; });
    const double lo = std::min(st.front().Position, st.back().Position);
    const double hi = std::max(st.front().Position, st.back().Position);
    for (const carotagedata& b : *In.Boreholes) {
      if (b.LineIndex != In.CurrentLine || b.Kind == 0 || b.Position < lo || b.Position > hi) continue;
      const double top = InterpolatePoints(surface, b.Position);
      // Points are taken in pairs, the two depths bounding one layer, measured down from the
      // interpolated surface. An unpaired last point is ignored.
      for (size_t i = 0; i + 1 < b.LogPoints.size(); i += 2) {
        const double t = top - b.LogPoints[i].Re, u = top - b.LogPoints[i + 1].Re;
        const arofcomplexM corners = {
            {cx(b.GraphLeft), cy(t)}, {cx(b.GraphRight), cy(t)}, {cx(b.GraphRight), cy(u)}, {cx(b.GraphLeft), cy(u)}};
        // Each layer in its own colour (as the column on the section shows
        // it; indexed like the step points), then its black outline.
        if (!b.LayerColor.empty()) {
          const int color = b.LayerColor[std::min(i, b.LayerColor.size() - 1)];
          // A colour outside the 24-bit range means no fill; the outline is still drawn.
          if (color >= 0 && color <= 0xffffff) {
            dxf.SetColor(static_cast<std::uint32_t>(color));
            dxf.Fill(corners);
          }
        }
        dxf.SetColor(kBlack);
        dxf.Polyline(corners, true);
      }
    }
  }

  // Colour bar and axes.
  dxf.SetLayer("colorbar");
  // The bar is as tall as the section's vertical range at the drawing scale. Its width S is an
  // integer division: R = 1000 gives 50.
  const long R = std::lround(std::fabs(In.TopElevation - In.BottomElevation) * ky);
  const long S = R / 20;
  const arofintM colors = In.Section ? In.Section->LevelColors : arofintM{};
  const arofdoubleM& levels = In.Section ? In.Section->Levels : arofdoubleM{};
  const long nc = static_cast<long>(colors.size());
  // The axes are inside this block too, so without colours or a vertical range neither they nor
  // the bar are drawn.
  if (nc > 0 && R > 0) {
    const double x0 = Rnd(kx * In.HorizontalMax) + 4 * S;
    const double y0 = cy(In.TopElevation);
    const double box = static_cast<double>(R) / static_cast<double>(nc);
    const double barFont = Rnd(box / 4);
    for (long j = 0; j < nc; ++j) {
      // Colours run in reverse, the last one at the top of the bar.
      dxf.SetColor(static_cast<std::uint32_t>(colors[nc - 1 - j]));
      dxf.Fill({{x0, y0 + j * box}, {x0 + S, y0 + j * box}, {x0 + S, y0 + (j + 1) * box}, {x0, y0 + (j + 1) * box}});
    }
    dxf.SetColor(kBlack);
    for (long j = 1; j < nc; ++j) {
      const double y = y0 + j * box;
      dxf.Line(x0 + S, y, x0 + S + S / 10, y);
      // The tick lies on the upper edge of box j, whose colour has this same index. With five
      // colours, j = 1 labels level 3 and j = 4 labels level 0.
      const long li = nc - 1 - j;
      if (li < 0 || li >= static_cast<long>(levels.size())) continue;
      const double level = levels[li];
      // The last level is compared with the one before it; a single level is compared with itself
      // and gets no decimals.
      const double next = li + 1 < static_cast<long>(levels.size()) ? levels[li + 1]
                          : li > 0                                ? levels[li - 1]
                                                                  : level;
      dxf.Text(x0 + S + 2 * (S / 10), y - 0.8 * barFont, barFont,
               FloatToStrFixed(level, LevelDecimals(level, next), false));
    }
    dxf.Polyline({{x0, y0}, {x0 + S, y0}, {x0 + S, y0 + R}, {x0, y0 + R}}, true);

    const double axisFont = Rnd(box / 8);
    const double T = static_cast<double>(R) / 40;
    const double top = y0;
    // The horizontal axis runs 4 T above the section's top, with ticks and texts rising from it.
    for (const SectionAxisLabel& l : In.HorizontalLabels) {
      const double x = l.Value * kx;
      dxf.Line(x, top - 4 * T, x, top - 5 * T);
      dxf.Text(x - DxfWriter::TextWidth(l.Text, axisFont) / 2, top - 5 * T - axisFont, axisFont, l.Text);
    }
    dxf.Line(In.HorizontalMin * kx, top - 4 * T, In.HorizontalMax * kx, top - 4 * T);
    if (n > 0) {
      const double left = cx(st.front().Position - w / 2);
      for (const SectionAxisLabel& l : In.VerticalLabels) {
        const double y = cy(l.Value);
        dxf.Line(left, y, left - T, y);
        dxf.Text(left - T - DxfWriter::TextWidth(l.Text, axisFont), y - axisFont / 2, axisFont, l.Text);
      }
      dxf.Line(left, cy(In.TopElevation), left, cy(In.BottomElevation));
    }
  }
  return dxf.Result();
}

bool ExportSectionDxf(const std::string& FileName, const SectionDxfInput& In, std::string& Written,
                      std::string& Message, ExportProgress* Progress) {
  // Set before any check, so the caller has the final name even when the export fails.
  Written = WithExtension(FileName, ".dxf");
  if (!In.Stations || In.Stations->empty()) {
    Message = "The current line has no stations";
    return false;
  }
  if (Progress) Progress->Part(0, 80);
  const std::string text = SectionDxfText(In, Progress);
  // The stop is read from the progress, and must be tested before writing, since a stopped build
  // returns an empty text that would otherwise be written as the drawing.
  if (Progress && Progress->Stopped()) {
    Message = ExportStoppedText(Written);
    return false;
  }
  if (Progress) Progress->Part(80, 100);
  return WriteExportFile(Written, text, Message, Progress);
}

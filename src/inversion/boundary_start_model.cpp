/*
 * Rebuilds the layer models of a line's stations from boundary depths, read from a text table or
 * cut from polylines. The table path makes default models whose thicknesses are the differences of
 * the nearest point's depths. The polyline path divides each station's column into units, averages
 * the old parameters over them, optionally smooths along the line, changes the geometry as the
 * mode asks and spreads the unit values onto the resulting layers. The old values must therefore
 * be read before the geometry changes. Both paths invalidate the responses and announce the new
 * models once at the end.
 */
#include "inversion/boundary_start_model.h"

#include <algorithm>
#include <cmath>

#include "core/atomic_file.h"
#include "core/interpolation.h"
#include "core/layer_primitives.h"
#include "core/model_resampling.h"
#include "core/number_text.h"
#include "core/services.h"
#include "core/settings.h"
#include "core/text_lines.h"
#include "inversion/start_model.h"

namespace {

// Least distance of a cut from the station top and from the cut above it, in the unit of the
// depths.
constexpr double MinSeparation = 0.5;
constexpr int MaxHorizons = 49;

void UsualStartModel(StationData& s, int layers) {
  AutoStartModel(s, ForwardModelDefaultDivideType, ForwardModelDefaultParamType,
                 ForwardModelDefaultDimensionIndex, layers, ForwardModelDefaultThicknessKoeff,
                 ForwardModelDefaultParamKoeff);
}

// The thicknesses of the built model from a list of boundaries.
void ThicknessesFromBoundaries(StationData& s, const arofdoubleM& b) {
  // Only differences count, so the depth of the first boundary itself is not kept: 10, 25, 60 give
  // 15 and 35.
  for (size_t j = 0; j < s.Thickness.size() && j + 1 < b.size(); ++j)
    s.Thickness[j] = std::fabs(b[j + 1] - b[j]);
  DepthsFromThicknesses(s);
}

// The station's layer tops below its top plus a bottom one finite layer
// thickness below its deepest boundary.
arofdoubleM OwnGrid(const StationData& s) {
  // Tops at 100, 110 and 130, a station top at 100 and a last thickness of 20 give 0, 10, 30, 50.
  // The extra entry is the bottom that ResampleLayerValues expects after the layer tops.
  arofdoubleM g;
  for (double d : s.Depth) g.push_back(d - s.TopDepth);
  const double last = s.Thickness.empty() ? 0.0 : s.Thickness.back();
  g.push_back((s.Depth.empty() ? s.TopDepth : s.Depth.back()) + last - s.TopDepth);
  return g;
}

// The logarithmic form is the geometric mean and needs positive values: 10, 100, 1000 give 100,
// where the plain mean is 370.
double Mean3(double a, double b, double c, bool log) {
  return log ? std::exp((std::log(a) + std::log(b) + std::log(c)) / 3) : (a + b + c) / 3;
}

}  // namespace

void ResampleLayerValues(const arofdoubleM& Values, const arofdoubleM& Depths, const arofdoubleM& NewDepths,
                         arofdoubleM& Result, bool LogMean) {
  arofdoubleM targets = NewDepths;
  ResampleLayered(Values, Depths, targets, Result, LogMean, 1e-7);
}

void SmoothProfilesAlongLine(const ararofdoubleM& Profiles, bool LogMean, ararofdoubleM& Result) {
  const size_t n = Profiles.size();
  // Result is emptied before Profiles is read, so the two must be different objects.
  Result.assign(n, arofdoubleM{});
  for (size_t i = 0; i < n; ++i) {
    const arofdoubleM& cur = Profiles[i];
    // Neighbours come from the unsmoothed input, so the order of the stations has no influence.
    // Values are matched by index, not by depth, and an end station enters its own mean twice.
    const arofdoubleM& prev = i > 0 && Profiles[i - 1].size() == cur.size() ? Profiles[i - 1] : cur;
    const arofdoubleM& next = i + 1 < n && Profiles[i + 1].size() == cur.size() ? Profiles[i + 1] : cur;
    Result[i].resize(cur.size());
    for (size_t j = 0; j < cur.size(); ++j) Result[i][j] = Mean3(prev[j], cur[j], next[j], LogMean);
  }
}

bool ReadBoundariesFile(const std::string& FileName, std::vector<BoundaryPoint>& Points, bool& HasX,
                        bool& HasY) {
  std::string text;
  if (!ReadWholeFile(FileName, text)) return false;
  const arofstrM lines = SplitTextLines(text);
  if (lines.empty()) return false;
  const arofstrM header = StrToStrArrayNoEmpty(LowerText(lines[0]), 0);
  // A false return, here or above, leaves Points, HasX and HasY as the caller passed them.
  if (LowerText(lines[0]).find("hor") == std::string::npos) return false;
  int xc = -1, yc = -1;
  std::vector<size_t> horizons;
  for (size_t w = 0; w < header.size(); ++w) {
    if (xc < 0 && header[w] == "x") xc = static_cast<int>(w);
    if (yc < 0 && header[w] == "y") yc = static_cast<int>(w);
    if (header[w].find("hor") != std::string::npos && horizons.size() < MaxHorizons) horizons.push_back(w);
  }
  HasX = xc >= 0;
  HasY = yc >= 0;
  Points.clear();
  for (size_t i = 1; i < lines.size(); ++i) {
    const arofstrM words = StrToStrArrayNoEmpty(LowerText(lines[i]), 0);
    if (words.size() < 5) continue;
    auto number = [&](size_t w) {
      // A line shorter than the header gives missing values for its absent columns.
      return w < words.size() ? StrToFloatOrMissing(words[w], false, 0, 0) : MissingValue;
    };
    BoundaryPoint p;
    if (xc >= 0) p.X = number(static_cast<size_t>(xc));
    if (yc >= 0) p.Y = number(static_cast<size_t>(yc));
    for (size_t w : horizons) {
      const double d = number(w);
      // Missing horizons leave no gap, so an index in Depths does not tell the column it came
      // from.
      if (d != MissingValue) p.Depths.push_back(std::fabs(d));
    }
    Points.push_back(p);
  }
  return true;
}

void LoadBoundariesFile(const std::string& FileName, po& P) {
  std::vector<BoundaryPoint> points;
  bool hasX = false, hasY = false;
  if (!ReadBoundariesFile(FileName, points, hasX, hasY) || !hasX || points.empty()) return;
  StationArray& st = P.Profile.Stations;
  for (size_t i = 0; i < st.size(); ++i) {
    StationData& s = st[i];
    size_t best = 0;
    double nearest = 1e30;
    for (size_t k = 0; k < points.size(); ++k) {
      const double d =
          hasY ? std::hypot(points[k].X - s.X, points[k].Y - s.Y) : std::fabs(points[k].X - s.Position);
      // Of equally near points the first in the file wins.
      if (d < nearest) {
        nearest = d;
        best = k;
      }
    }
    arofdoubleM depths = points[best].Depths;
    // When the nearest point has no depths the station keeps its model; the next nearest is not
    // tried.
    if (depths.empty()) continue;
    std::sort(depths.begin(), depths.end());
    // As many layers as depths: the first depth is the top of the first layer, the last one the
    // top of the open bottom layer.
    UsualStartModel(s, static_cast<int>(depths.size()));
    ThicknessesFromBoundaries(s, depths);
    s.ResponseValid = false;
  }
  CurrentViews().ModelsReplaced(P);
}

bool ModelFromBoundaries(int Mode, bool Smooth, const std::vector<arofcomplexM>& Boundaries, po& P) {
  if (Boundaries.empty()) return false;
  StationArray& st = P.Profile.Stations;
  const size_t n = st.size();
  std::vector<arofdoubleM> cuts(n);
  // 1. Cuts of the polylines through each station's column.
  for (const auto& line : Boundaries) {
    if (line.size() < 2) continue;
    const size_t lastSeg = line.size() - 2;
    for (size_t i = 0; i < n; ++i) {
      const double pos = st[i].Position;
      for (size_t j = 0; j + 1 < line.size(); ++j) {
        const Complex a = line[j], b = line[j + 1];
        // Both ends are included, so a station exactly at a vertex is cut by both adjoining
        // segments; step 2 removes the repeated depth.
        bool counts = std::min(a.Re, b.Re) <= pos && pos <= std::max(a.Re, b.Re);
        // The end stations also take a polyline that stops between them and
        // their neighbour, extrapolated.
        if (i == 0 && n > 1) {
          // With stations at 0 and 100 and a polyline from 40 to 300, no segment spans the station
          // at 0, so the first one is extended back to it. Testing both polyline ends makes this
          // work for either drawing direction.
          const double next = st[1].Position;
          if (j == 0 && next > line.front().Re) counts = true;
          if (j == lastSeg && next > line.back().Re) counts = true;
        }
        if (i + 1 == n && n > 1) {
          const double prev = st[n - 2].Position;
          if (j == 0 && prev < line.front().Re) counts = true;
          if (j == lastSeg && prev < line.back().Re) counts = true;
        }
        if (!counts) continue;
        const double v = LinearInterpolate(pos, a.Re, b.Re, a.Im, b.Im);
        if (v - st[i].TopDepth > MinSeparation) cuts[i].push_back(v);
      }
    }
  }
  // 2. Sorted; a cut too close below the one above goes (deepest first).
  for (auto& c : cuts) {
    std::sort(c.begin(), c.end());
    for (bool removed = true; removed;) {
      removed = false;
      // Each removal restarts the scan from the bottom, and the order matters: 10, 10.3, 10.6
      // loses 10.6, then 10.3, and leaves 10. A scan from the top would keep 10 and 10.6.
      for (size_t k = c.size(); k-- > 1;) {
        if (c[k] - c[k - 1] < MinSeparation) {
          c.erase(c.begin() + static_cast<long>(k));
          removed = true;
          break;
        }
      }
    }
  }
  // 3. Mode 0: a station without cuts takes the nearest polyline end.
  if (Mode == 0) {
    for (size_t i = 0; i < n; ++i) {
      if (!cuts[i].empty()) continue;
      const double pos = st[i].Position;
      double nearest = 1e30, depth = MissingValue;
      for (const auto& line : Boundaries) {
        if (line.size() < 2) continue;
        const Complex ends[2][2] = {{line[0], line[1]}, {line.back(), line[line.size() - 2]}};
        for (const auto& e : ends) {
          const double d = std::fabs(e[0].Re - pos);
          const double v = LinearInterpolate(pos, e[0].Re, e[1].Re, e[0].Im, e[1].Im);
          // The end segment is extended to the station, and an end whose extended depth is too
          // close to the top or above it is passed over for a farther one. If none qualifies, the
          // station stays without cuts.
          if (d < nearest && v - st[i].TopDepth > MinSeparation) {
            nearest = d;
            depth = v;
          }
        }
      }
      if (depth != MissingValue) cuts[i].push_back(depth);
    }
  }
  // 4. Unit grids below each station's top.
  std::vector<arofdoubleM> units(n);
  for (size_t i = 0; i < n; ++i) {
    const StationData& s = st[i];
    const double last = s.Thickness.empty() ? 0.0 : s.Thickness.back();
    arofdoubleM& g = units[i];
    g.push_back(0.0);
    for (double c : cuts[i]) g.push_back(c - s.TopDepth);
    double bottom = OwnGrid(s).back();
    // With a top at 100 and cuts at 110 and 140, an own bottom of 60 gives 0, 10, 40, 60. An own
    // bottom of 30 would lie above the deepest cut, so the last thickness is added below that cut
    // instead.
    if (!cuts[i].empty() && g.back() > bottom) bottom = g.back() + last;
    g.push_back(bottom);
  }
  // 5. and 6. Unit values, optionally smoothed along the line.
  std::array<ararofdoubleM, ParamKindCount> values;
  for (int k = 0; k < ParamKindCount; ++k) {
    values[k].resize(n);
    // All stations are resampled before the smoothing, which needs the neighbours' values, and
    // before step 7 replaces the layers read here.
    for (size_t i = 0; i < n; ++i)
      ResampleLayerValues(st[i].Params[k], OwnGrid(st[i]), units[i], values[k][i], !ParamLinearScale[k]);
    if (Smooth) {
      ararofdoubleM smoothed;
      SmoothProfilesAlongLine(values[k], !ParamLinearScale[k], smoothed);
      values[k] = std::move(smoothed);
    }
  }
  // 7. Geometry; 8. values back onto each station's layers.
  for (size_t i = 0; i < n; ++i) {
    StationData& s = st[i];
    // More than two entries means at least one cut. Units 0, 10, 40, 60 become three layers with
    // thicknesses 10 and 30, the last one open. Mode 2, and mode 0 without cuts, keep the
    // station's layers.
    if (Mode == 0 && units[i].size() > 2) {
      UsualStartModel(s, static_cast<int>(units[i].size() - 1));
      ThicknessesFromBoundaries(s, units[i]);
    } else if (Mode == 1) {
      UsualStartModel(s, ForwardModelDefaultLayerNumb);
    }
    // Taken again because the geometry may just have changed. With unchanged layers, those inside
    // one unit all receive that unit's mean.
    const arofdoubleM own = OwnGrid(s);
    for (int k = 0; k < ParamKindCount; ++k) {
      arofdoubleM r;
      ResampleLayerValues(values[k][i], units[i], own, r, !ParamLinearScale[k]);
      // A result of another length is not stored, so the parameter keeps the values it has.
      if (r.size() == s.Params[k].size()) s.Params[k] = r;
    }
    s.ResponseValid = false;
  }
  CurrentViews().ModelsReplaced(P);
  return true;
}

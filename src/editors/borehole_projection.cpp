#include "editors/borehole_projection.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "core/missing_value.h"
#include "core/number_text.h"
#include "core/text_lines.h"

namespace {

double Dist(Complex a, Complex b) { return std::hypot(a.Re - b.Re, a.Im - b.Im); }

// True when c lies strictly between a and b, or a == b (the coordinate is not
// changed by the extension).
bool Between(double c, double a, double b) { return a == b || (std::min(a, b) < c && c < std::max(a, b)); }

// The plan polylines of the profile: each line's trace, or without lines one
// through the stations in their order.
std::vector<arofcomplexM> Polylines(const ProfileData& profile) {
  std::vector<arofcomplexM> result;
  for (const linedata& l : profile.Lines) result.push_back(l.Trace);
  if (profile.Lines.empty()) {
    arofcomplexM p;
    for (size_t i = 0; i < profile.Stations.size(); ++i) p.push_back({profile.Stations[i].X, profile.Stations[i].Y});
    result.push_back(p);
  }
  return result;
}

// The first station of line j (of the master set), or of the working set
// without lines; null when there is none.
const StationData* FirstStation(const ProfileData& profile, int j) {
  if (profile.Lines.empty()) return profile.Stations.size() > 0 ? &profile.Stations[0] : nullptr;
  if (j < 0 || j >= static_cast<int>(profile.Lines.size()) || profile.Lines[j].StationIndices.empty())
    return nullptr;
  const int s = profile.Lines[j].StationIndices[0];
  if (s < 0 || s >= static_cast<int>(profile.AllStations.size())) return nullptr;
  return &profile.AllStations[s];
}

}  // namespace

double PointLineDistance(Complex p, Complex a, Complex b) {
  const double len = std::hypot(b.Re - a.Re, b.Im - a.Im);
  if (len == 0) return Dist(p, a);
  return std::fabs((p.Re - a.Re) * (b.Im - a.Im) - (p.Im - a.Im) * (b.Re - a.Re)) / len;
}

void PerpendicularFoot(Complex p, Complex a, Complex b, Complex& f) {
  const double dx = b.Re - a.Re, dy = b.Im - a.Im;
  const double q = dx * dx + dy * dy;
  if (q == 0) {
    f = a;
    return;
  }
  const double d = dx * p.Re + dy * p.Im, e = a.Re * dy - a.Im * dx;
  f = {(dx * d + dy * e) / q, (dy * d - dx * e) / q};
}

double SegmentDistance(const arofcomplexM& polyline, int i, Complex p, Complex& foot, int& side) {
  const int n = static_cast<int>(polyline.size());
  side = 1;
  if (i < 0 || i + 1 >= n) return 1e99;
  Complex a = polyline[i], b = polyline[i + 1];
  const double len = Dist(a, b);
  if (len == 0) return 1e99;
  const double ux = (b.Re - a.Re) / len, uy = (b.Im - a.Im) / len;
  const Complex a0 = a;
  if (i == 0) a = {a.Re - 100000 * ux, a.Im - 100000 * uy};
  if (i == n - 2) b = {b.Re + 100000 * ux, b.Im + 100000 * uy};
  PerpendicularFoot(p, a, b, foot);
  if (i == 0 && Between(foot.Re, a0.Re, a.Re) && Between(foot.Im, a0.Im, a.Im)) side = -1;
  double result;
  if (foot.Re < std::min(a.Re, b.Re) - 1e-7 || foot.Re > std::max(a.Re, b.Re) + 1e-7 ||
      foot.Im < std::min(a.Im, b.Im) - 1e-7 || foot.Im > std::max(a.Im, b.Im) + 1e-7)
    result = 1e99;
  else
    result = PointLineDistance(p, a, b);
  if (std::fabs(foot.Im) < 0.01) foot.Im = 0;
  return result;
}

void ProjectPointOnPolyline(const arofcomplexM& polyline, double x, double y, double& distance,
                            double& chainage) {
  const Complex p{x, y};
  distance = 1e100;
  chainage = 0;
  double cumulative = 0;
  for (int i = 0; i + 1 < static_cast<int>(polyline.size()); ++i) {
    Complex f;
    int side = 1;
    const double d = SegmentDistance(polyline, i, p, f, side);
    if (d < distance) {
      distance = d;
      chainage = cumulative + side * Dist(f, polyline[i]);
    }
    cumulative += Dist(polyline[i], polyline[i + 1]);
  }
  if (distance > 1e98) {
    // The foot fell off every segment (the outside of a bend): the nearest vertex.
    double along = 0;
    for (size_t i = 0; i < polyline.size(); ++i) {
      if (i > 0) along += Dist(polyline[i - 1], polyline[i]);
      const double d = Dist(p, polyline[i]);
      if (d < distance) {
        distance = d;
        chainage = along;
      }
    }
  }
  if (std::fabs(chainage) < 1e-5) chainage = 0;
}

void PointAtChainage(const arofcomplexM& polyline, double chainage, Complex& point) {
  if (polyline.empty()) return;
  point = polyline[0];
  double total = 0;
  for (size_t i = 1; i < polyline.size(); ++i) total += Dist(polyline[i - 1], polyline[i]);
  if (total <= 0) return;
  const double t = chainage / total;
  double c = 0;
  for (size_t i = 0; i + 1 < polyline.size(); ++i) {
    const double g = c + Dist(polyline[i], polyline[i + 1]) / total;
    // Beyond the end the last segment is extended.
    if (t <= g + 1e-7 || i + 2 == polyline.size()) {
      const double w = g > c ? (t - c) / (g - c) : 0.0;
      point = {polyline[i].Re + w * (polyline[i + 1].Re - polyline[i].Re),
               polyline[i].Im + w * (polyline[i + 1].Im - polyline[i].Im)};
      return;
    }
    c = g;
  }
}

void AddUniquePosition(arofcomplexM& points, Complex point) {
  for (const Complex& p : points)
    if (std::fabs(p.Re - point.Re) < 1e-5) return;
  points.push_back(point);
}

void ProjectBoreholeOnLines(arcar& boreholes, const ProfileData& profile) {
  if (boreholes.empty()) return;
  const std::vector<arofcomplexM> polylines = Polylines(profile);
  const bool hasLines = !profile.Lines.empty();
  bool coords = std::all_of(boreholes.begin(), boreholes.end(),
                            [](const carotagedata& b) { return !IsMissing(b.X) && !IsMissing(b.Y); });
  const bool anyPosition =
      std::any_of(boreholes.begin(), boreholes.end(), [](const carotagedata& b) { return !IsMissing(b.Position); });
  bool usable = false;
  for (const arofcomplexM& p : polylines) usable = usable || p.size() >= 2;
  if (!usable) coords = false;
  if (coords && anyPosition) {
    const Complex first{boreholes[0].X, boreholes[0].Y};
    const bool allSame = std::all_of(boreholes.begin(), boreholes.end(), [&](const carotagedata& b) {
      return b.X == first.Re && b.Y == first.Im;
    });
    bool spanning = false;
    for (const arofcomplexM& p : polylines) {
      if (p.size() < 2) continue;
      const double L = Dist(p.front(), p.back());
      const Complex mid{(p.front().Re + p.back().Re) / 2, (p.front().Im + p.back().Im) / 2};
      double mean = 0;
      for (const carotagedata& b : boreholes) mean += Dist({b.X, b.Y}, mid);
      mean /= static_cast<double>(boreholes.size());
      if (10 * L > mean) spanning = true;
    }
    coords = !allSame && spanning;
  }
  if (coords) {
    for (carotagedata& b : boreholes) {
      double best = 1e10, chainage = 0;
      int line = -1;
      for (int j = 0; j < static_cast<int>(polylines.size()); ++j) {
        if (polylines[j].size() < 2) continue;
        double d = 0, c = 0;
        ProjectPointOnPolyline(polylines[j], b.X, b.Y, d, c);
        if (d < best) best = d, chainage = c, line = j;
      }
      if (line < 0) continue;
      double shift = 0;
      if (const StationData* s = FirstStation(profile, line)) {
        double d = 0, c0 = 0;
        ProjectPointOnPolyline(polylines[line], s->X, s->Y, d, c0);
        shift = s->Position - c0;
      }
      b.LineIndex = hasLines ? line : -1;
      b.Position = chainage + shift;
    }
    return;
  }
  const int nPolylines = static_cast<int>(polylines.size());
  const bool byStation = profile.Lines.size() >= 2 &&
                         std::all_of(boreholes.begin(), boreholes.end(), [&](const carotagedata& b) {
                           return b.LineIndex >= 0 && b.LineIndex < nPolylines;
                         });
  if (byStation) {
    for (carotagedata& b : boreholes) {
      const linedata& l = profile.Lines[b.LineIndex];
      if (b.StationIndex < 0 || b.StationIndex >= static_cast<int>(l.StationIndices.size())) continue;
      const int s = l.StationIndices[b.StationIndex];
      if (s < 0 || s >= static_cast<int>(profile.AllStations.size())) continue;
      b.Position = profile.AllStations[s].Position;
      b.X = profile.AllStations[s].X;
      b.Y = profile.AllStations[s].Y;
    }
    return;
  }
  if (!anyPosition) return;
  const int current = std::max(profile.CurrentLine, 0);
  const arofcomplexM& trace = polylines[std::min(current, nPolylines - 1)];
  for (carotagedata& b : boreholes) {
    Complex p{b.X, b.Y};
    if (trace.size() >= 2 && !IsMissing(b.Position)) PointAtChainage(trace, b.Position, p);
    b.X = p.Re;
    b.Y = p.Im;
    b.LineIndex = hasLines ? current : -1;
  }
}

void PlaceBoreholesOnMap(arcar& boreholes, const ProfileData& profile) {
  const std::vector<arofcomplexM> polylines = Polylines(profile);
  const int n = static_cast<int>(polylines.size());
  for (carotagedata& b : boreholes) {
    if ((!IsMissing(b.X) && !IsMissing(b.Y)) || IsMissing(b.Position) || n == 0) continue;
    const int line = b.LineIndex >= 0 && b.LineIndex < n ? b.LineIndex : std::clamp(profile.CurrentLine, 0, n - 1);
    const arofcomplexM& trace = polylines[line];
    if (trace.size() < 2) continue;
    double shift = 0;
    if (const StationData* s = FirstStation(profile, line)) {
      double d = 0, c0 = 0;
      ProjectPointOnPolyline(trace, s->X, s->Y, d, c0);
      shift = s->Position - c0;
    }
    Complex p = trace[0];
    PointAtChainage(trace, b.Position - shift, p);
    b.X = p.Re;
    b.Y = p.Im;
  }
}

bool LoadBoreholesFromMod1D(const std::string& fileName, arcar& boreholes, const ProfileData& profile,
                            const ParameterChooser& choose, std::string* error) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) {
    if (error) *error = "Cannot open " + fileName;
    return false;
  }
  std::stringstream buffer;
  buffer << in.rdbuf();
  arofstrM lines = SplitTextLines(buffer.str());
  for (std::string& l : lines) l = LowerText(l);

  struct Parameter {
    const char* name;
    std::vector<const char*> keys;
  };
  const std::vector<Parameter> parameters = {{"Vs", {"par_vs"}},          {"Vp", {"par_vp"}},
                                             {"rho", {"par_rho", "par_ro"}}, {"eta", {"par_eta", "par_etha"}},
                                             {"grav", {"par_grav"}},       {"mag", {"par_mag"}}};
  const auto matches = [](const std::string& l, const Parameter& p) {
    if (l.find("range") != std::string::npos) return false;
    for (const char* k : p.keys)
      if (l.find(k) != std::string::npos) return true;
    return false;
  };
  std::vector<int> present;
  for (int k = 0; k < static_cast<int>(parameters.size()); ++k)
    for (const std::string& l : lines)
      if (matches(l, parameters[k])) {
        present.push_back(k);
        break;
      }
  if (present.empty()) return true;
  int chosen = present[0];
  if (present.size() > 1) {
    arofstrM offered;
    for (int k : present) offered.push_back(parameters[k].name);
    const int pick = choose ? choose(offered) : 0;
    if (pick < 0 || pick >= static_cast<int>(present.size())) return true;
    chosen = present[pick];
  }
  ClearBoreholes(boreholes);

  size_t i = 0;
  double factor = 1;
  for (; i < lines.size() && lines[i].find("sounding_number") == std::string::npos; ++i)
    if (lines[i].find("units") != std::string::npos && lines[i].find("km") != std::string::npos) factor = 1000;
  if (i >= lines.size()) return true;
  while (i < lines.size() && lines[i].find("title") == std::string::npos) ++i;
  const bool rho = parameters[chosen].name == std::string("rho");
  const bool eta = parameters[chosen].name == std::string("eta");
  while (i < lines.size()) {
    ++i;  // past the "title" line
    arofdoubleM position, xyz, values, thick;
    for (; i < lines.size() && lines[i].find("title") == std::string::npos; ++i) {
      const std::string& l = lines[i];
      if (l.find("line_pos") != std::string::npos)
        position = StrToFloatArray(l, 0);
      else if (l.find("_xyz") != std::string::npos)
        xyz = StrToFloatArray(l, 0);
      else if (l.find("par_thick") != std::string::npos)
        thick = StrToFloatArray(l, 0);
      else if (matches(l, parameters[chosen]))
        values = StrToFloatArray(l, 0);
    }
    if (position.empty() || values.empty() || values.size() != thick.size() + 1) continue;
    carotagedata b;
    b.Position = position[0] * factor;
    b.X = xyz.size() >= 1 ? xyz[0] * factor : MissingValue;
    b.Y = xyz.size() >= 2 ? xyz[1] * factor : MissingValue;
    b.GraphWidth = 1;
    b.Kind = rho || eta ? 3 : 1;
    b.DataIndex = rho ? 0 : eta ? 1 : 2;
    b.Norming = 0;
    b.CurveColor = 0;
    b.LogScale = rho;
    double top = 0;
    for (size_t k = 0; k < values.size(); ++k) {
      const double bottom = k < thick.size() ? top + thick[k] * factor : 1.1 * top;
      b.LogPoints.push_back({top, values[k]});
      b.LogPoints.push_back({bottom, values[k]});
      top = bottom;
    }
    b.PlotPoints = b.LogPoints;
    b.LayerColor.assign(values.size(), 0);
    b.LayerPattern.assign(values.size(), 0);
    b.LayerText.assign(b.LogPoints.size(), std::string());
    for (size_t k = 1; k < b.LogPoints.size(); k += 2) b.Depth.push_back(b.LogPoints[k].Re);
    boreholes.push_back(std::move(b));
  }
  PrepareLoggingCurves(boreholes);
  ProjectBoreholeOnLines(boreholes, profile);
  return true;
}

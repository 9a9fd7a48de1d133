#include "maps/station_coordinates.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "core/number_text.h"
#include "core/project_image.h"
#include "core/utm.h"

namespace {

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

double Two(double v) { return std::nearbyint(v * 100.0) / 100.0; }

}  // namespace

int ReadCoordinatesText(const std::string& Text, ar3& Points) {
  int used = 0;
  size_t start = 0;
  while (start <= Text.size()) {
    size_t end = Text.find('\n', start);
    if (end == std::string::npos) end = Text.size();
    std::string line = Lower(Text.substr(start, end - start));
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const arofdoubleM nums = StrToFloatArray(line, 0);
    for (p3& p : Points) {
      const std::string name = Lower(p.Name);
      if (name.empty() || line.find(name) == std::string::npos) continue;
      if (nums.size() < 2) continue;
      p.X = nums[0];
      p.Y = nums[1];
      if (nums.size() >= 3) p.Z = nums[2];
      ++used;
      break;
    }
    if (end == Text.size()) break;
  }
  return used;
}

void LonLatToUtmPoints(ar3& Points) {
  for (p3& p : Points) {
    const UtmPoint u = LatLonToUtmZone(p.Y, p.X);
    p.X = Two(u.Easting);
    p.Y = Two(u.Northing);
    UtmZone = u.Zone;
  }
}

bool ShiftToUtm(ar3& Points, int Current, double Lon, double Lat, bool Km) {
  if (Current < 0 || Current >= static_cast<int>(Points.size())) return false;
  const UtmPoint u = LatLonToUtmZone(Lat, Lon);
  UtmZone = u.Zone;
  const double f = Km ? 1000.0 : 1.0;
  const double E = u.Easting / f, N = u.Northing / f;
  const double x0 = Points[Current].X, y0 = Points[Current].Y;
  for (p3& p : Points) {
    p.X = Two(E + p.X - x0);
    p.Y = Two(N + p.Y - y0);
  }
  return true;
}

void FillIncrement(ar3& Points, int Row, int Column, double Increment) {
  for (size_t i = static_cast<size_t>(std::max(0, Row + 1)); i < Points.size(); ++i) {
    if (Column == 1) Points[i].X = Two(Points[i - 1].X + Increment);
    if (Column == 2) Points[i].Y = Two(Points[i - 1].Y + Increment);
  }
}

std::vector<bool> DuplicatePositions(const ar3& Points) {
  std::vector<bool> dup(Points.size(), false);
  for (size_t i = 0; i < Points.size(); ++i)
    for (size_t j = 0; j < Points.size(); ++j)
      if (i != j && Points[i].X == Points[j].X && Points[i].Y == Points[j].Y) dup[i] = true;
  return dup;
}

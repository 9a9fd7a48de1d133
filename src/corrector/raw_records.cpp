#include "corrector/raw_records.h"

#include <algorithm>
#include <cmath>

namespace corrector {

arofcomplexM LoopGeometry(double sx, double sy, double rxType, double offsetX, double offsetY) {
  arofcomplexM g(20);
  g[0] = {3.0, rxType};
  SetLoopSideX(g, sx);
  SetLoopSideY(g, sy);
  g[10] = {offsetX, offsetY};
  return g;
}

void SetLoopSideX(arofcomplexM& g, double side) {
  if (g.size() < 20) g.resize(20);
  g[1].Re = -side / 2;
  g[2].Re = side / 2;
  g[3].Re = side / 2;
  g[4].Re = -side / 2;
}

void SetLoopSideY(arofcomplexM& g, double side) {
  if (g.size() < 20) g.resize(20);
  g[1].Im = -side / 2;
  g[2].Im = -side / 2;
  g[3].Im = side / 2;
  g[4].Im = side / 2;
}

double LoopSideX(const arofcomplexM& g) { return g.size() > 2 ? std::fabs(g[1].Re - g[2].Re) : 0.0; }
double LoopSideY(const arofcomplexM& g) { return g.size() > 3 ? std::fabs(g[1].Im - g[3].Im) : 0.0; }

std::string BareFileName(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

int DecadeSpan(double High, double Low, int Least) {
  const double d = std::log10(High / Low);
  if (!std::isfinite(d)) return Least;
  return std::max(Least, static_cast<int>(std::nearbyint(std::min(d, 650.0))));
}

}  // namespace corrector

#include "forward/app_res_filter.h"

#include <cmath>

#include "core/interpolation.h"


arofdoubleM RefineGrid(const arofdoubleM& Values, int Steps) {
  const size_t n = Values.size();
  if (n == 0 || Steps < 1) return Values;
  arofdoubleM out;
  out.reserve(Steps * (n - 1) + 1);
  for (size_t i = 0; i + 1 < n; ++i)
    for (int j = 0; j < Steps; ++j) out.push_back(Values[i] + (Values[i + 1] - Values[i]) * j / Steps);
  out.push_back(Values[n - 1]);
  return out;
}

void PrepareAppResFilterTables() {
  aresfilter& f = AresFilter;
  arofdoubleM lnRho(f.Resistivities.size());
  for (size_t l = 0; l < lnRho.size(); ++l) lnRho[l] = std::log(f.Resistivities[l]);
  f.LnGrid = RefineGrid(lnRho, 5);
  const size_t entries = f.Responses.size();
  f.Tables.assign(entries, {});
  f.Scales.assign(entries, {});
  const size_t nr = lnRho.size();
  for (size_t e = 0; e < entries; ++e) {
    const ararararofdoubleM::value_type& resp = f.Responses[e];
    // The Akima spline needs five points; every resistivity needs its response.
    if (resp.empty() || resp.size() < nr || nr < 5) continue;
    const size_t R = resp[0].size();
    arararofdoubleM& table = f.Tables[e];
    ararofdoubleM& scales = f.Scales[e];
    table.assign(R, {});
    scales.assign(R, {});
    arofdoubleM y(nr), z(nr);
    for (size_t r = 0; r < R; ++r) {
      const size_t C = resp[0][r].size();
      table[r].assign(C, arofdoubleM(f.LnGrid.size(), 0.0));
      scales[r].assign(C, 1.0);
      for (size_t c = 0; c < C; ++c) {
        double sumLn = 0.0;
        int nonZero = 0;
        for (size_t l = 0; l < nr; ++l) {
          y[l] = r < resp[l].size() && c < resp[l][r].size() ? resp[l][r][c] : 0.0;
          if (y[l] != 0.0) {
            sumLn += std::log(std::fabs(y[l]));
            ++nonZero;
          }
        }
        const double s = nonZero > 0 ? std::exp(sumLn / nonZero) / 1000 : 1.0;
        scales[r][c] = s;
        for (size_t l = 0; l < nr; ++l) z[l] = SignedLog(y[l], s);
        AkimaSpline spline;
        BuildAkimaSpline(lnRho, z, static_cast<int>(nr), spline);
        for (size_t k = 0; k < f.LnGrid.size(); ++k) table[r][c][k] = SplineTableValue(spline, f.LnGrid[k]);
      }
    }
  }
}

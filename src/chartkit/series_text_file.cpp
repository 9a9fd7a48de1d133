#include "chartkit/series_text_file.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "chartkit/style_text.h"

std::string PairsText(const std::vector<double>& xs, const std::vector<double>& ys) {
  std::string out;
  for (size_t i = 0; i < xs.size() && i < ys.size(); ++i)
    out += StyleRealText(xs[i]) + "\t" + StyleRealText(ys[i]) + "\r\n";
  return out;
}

std::string RealText23(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.14E", v);  // d.ddddddddddddddE+xx
  std::string s = buf;
  const auto e = s.find('E');
  if (e == std::string::npos) return s;  // inf or nan
  std::string mant = s.substr(0, e);
  const char sign = s[e + 1];
  const int exp = std::abs(std::atoi(s.c_str() + e + 2));
  char ex[16];
  std::snprintf(ex, sizeof ex, "E%c%04d", sign, exp);
  if (mant[0] != '-') mant = " " + mant;
  return mant + ex;
}

bool WriteSeriesTextFile(const std::string& path, const std::vector<double>& xs,
                         const std::vector<double>& ys) {
  const std::string tmp = path + ".tmp";
  {
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    if (!f) return false;
    f << "X\tY\r\n";
    for (size_t i = 0; i < xs.size() && i < ys.size(); ++i)
      f << RealText23(xs[i]) << "\t" << RealText23(ys[i]) << "\r\n";
    if (!f.flush()) {
      std::remove(tmp.c_str());
      return false;
    }
  }
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    std::remove(tmp.c_str());
    return false;
  }
  return true;
}

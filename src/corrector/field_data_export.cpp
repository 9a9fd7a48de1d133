#include "corrector/field_data_export.h"

#include <algorithm>
#include <cmath>

#include "core/atomic_file.h"
#include "core/interpolation.h"
#include "core/number_text.h"

namespace corrector {

void SetTimeWindowFromEdits(CorrectorState& s) {
  const double lo = StrToFloatOrMissing(s.ExportMinText, false, 0, 0);
  const double hi = StrToFloatOrMissing(s.ExportMaxText, false, 0, 0);
  s.TimeWindowMin = lo == MissingValue ? -1e30 : lo / 1.01;
  s.TimeWindowMax = hi == MissingValue ? 1e30 : hi * 1.01;
}

bool ComputeOutputTimes(CorrectorState& s) {
  s.OutputTimes.clear();
  const int n = s.ExportCount;
  if (n < 2 || !(s.TimeWindowMin > 0) || !(s.TimeWindowMax > s.TimeWindowMin) || s.TimeWindowMax >= 1e30) return false;
  const double a = std::log(s.TimeWindowMin), b = std::log(s.TimeWindowMax);
  for (int i = 0; i < n; ++i) s.OutputTimes.push_back(std::exp(a + (b - a) * i / (n - 1)));
  return true;
}

bool ChooseExportGates(const CorrectorState& s, int station, int a, arofdoubleM& times, arofdoubleM& values,
                       arofdoubleM& weights) {
  times.clear();
  values.clear();
  weights.clear();
  if (station < 0 || station >= static_cast<int>(s.CorrStations.size())) return false;
  const stat& st = s.CorrStations[station];
  const int c = a / 2;
  arofdoubleM ct, cv, cw;
  double last = -100;
  for (const avsentry& e : st.Gates)
    if (e.Fitted[a] != MissingValue && e.Time > last) {
      ct.push_back(e.Time);
      cv.push_back(e.Fitted[a]);
      cw.push_back(e.Weights[a]);
      last = e.Time;
    }
  if (!s.InterpolateExport) {
    for (size_t i = 0; i < ct.size(); ++i)
      if (ct[i] >= s.TimeWindowMin && ct[i] <= s.TimeWindowMax) {
        times.push_back(ct[i]);
        values.push_back(cv[i]);
        weights.push_back(cw[i]);
      }
    return times.size() >= 2;
  }
  if (ct.size() <= 5 || ct.front() <= 0) return false;
  double scale = c < static_cast<int>(s.ReferenceLevels.size()) ? s.ReferenceLevels[c] : 0.0;
  if (!(scale > 0)) scale = 1.0;  // a level of 0 would make every value infinite
  arofdoubleM u, sv;
  for (size_t i = 0; i < ct.size(); ++i) {
    u.push_back(-std::log(ct[i]));
    sv.push_back(SignedLog(cv[i], scale));
  }
  AkimaSpline values_spline, weights_spline;
  BuildAkimaSpline(u, sv, static_cast<int>(u.size()), values_spline);
  BuildAkimaSpline(u, cw, static_cast<int>(u.size()), weights_spline);
  const double umin = *std::min_element(u.begin(), u.end()), umax = *std::max_element(u.begin(), u.end());
  for (double T : s.OutputTimes) {
    const double x = -std::log(T);
    if (x < umin || x > umax) continue;
    times.push_back(T);
    values.push_back(SignedLogInverse(SplineTableValue(values_spline, x), scale));
    weights.push_back(SplineTableValue(weights_spline, x));
  }
  return times.size() >= 2;
}

namespace {

std::string N(double v) { return FloatToStr23(v); }

struct Gates {
  arofdoubleM t, v, w;
};

void SweepBlock(std::string& out, double pulse, double ramp, const Gates& g) {
  out += "1 !number of sweep\n";
  out += "1 !sweep1 Pulse 0 - step, 1 - finite, 2 - user\n";
  out += N(pulse) + " " + N(pulse) + " " + N(ramp) + " 0 !tpulse, tpause, ramp front, rmp back (sec)\n";
  out += std::to_string(g.t.size()) + " !number of points\n";
  out += "#  t(sec) sweep  U(uV) weight\n";
  for (size_t i = 0; i < g.t.size(); ++i)
    out += std::to_string(i + 1) + " " + N(g.t[i]) + " 1 " + N(g.v[i]) + " " + N(g.w[i]) + "\n";
}

const char* kNodes = "!XY nodes of loop/line or center XY and dircos of dipoles";

}  // namespace

std::string FieldDataText(CorrectorState& s, int* exported) {
  if (s.InterpolateExport) ComputeOutputTimes(s);
  std::string body;
  int count = 0;
  for (int i = 0; i < static_cast<int>(s.CorrStations.size()); ++i) {
    const stat& st = s.CorrStations[i];
    // Components in the order Z, Y, X: the first that can be exported keeps
    // its gates for a coincident loop's one receiver.
    Gates comp[3];
    bool ok[3] = {false, false, false};
    for (int c : {2, 1, 0}) ok[c] = ChooseExportGates(s, i, 2 * c, comp[c].t, comp[c].v, comp[c].w);
    if (!ok[0] && !ok[1] && !ok[2]) continue;
    ++count;
    double pulse = 0, rampSum = 0;
    int rampCount = 0;
    for (const avsentry& e : st.Gates) {
      pulse = std::max(pulse, e.Pulse);
      if (e.Time >= s.TimeWindowMin && e.Time <= s.TimeWindowMax) {
        rampSum += e.Ramp;
        ++rampCount;
      }
    }
    const double ramp = rampCount > 0 ? rampSum / rampCount : 0.0;
    arofcomplexM g = st.Geometry;
    if (g.size() < 20) g.resize(20);
    body += " title: " + st.Name + "\n";
    body += N(st.X) + " " + N(st.Y) + " " + N(st.Z) + " !XYZ coordinates\n";
    body += "3 !type of transmitter/Loop\n";
    body += " 0  0  0 !center of transmitter, XYZ\n";
    std::string corners;
    for (int k = 1; k <= 4; ++k) corners += N(g[k].Re) + " " + N(g[k].Im) + (k < 4 ? " " : "");
    body += corners + "  " + kNodes + "\n";
    if (s.CorrArrayType == ArrayCoincident) {
      const int first = ok[2] ? 2 : ok[1] ? 1 : 0;
      body += "1 0 !numer of receivers\n";
      body += "2 !type of receiver/Loop\n";
      body += "0 0 0 !center of receiver, XYZ\n";
      body += corners + " " + N(g[1].Re) + " " + N(g[1].Im) + "  " + kNodes + "\n";
      SweepBlock(body, pulse, ramp, comp[first]);
      continue;
    }
    body += std::to_string(ok[0] + ok[1] + ok[2]) + " 0 !numer of receivers\n";
    const bool fixed = s.CorrArrayType == ArrayFixed;
    for (int c : {2, 0, 1}) {
      if (!ok[c]) continue;
      body += c == 2 ? "3 !type of receiver/Loop\n" : "4 !type of receiver/Loop\n";
      if (fixed) {
        const std::string xy = N(g[10].Re) + " " + N(g[10].Im);
        body += xy + " 0 !center of receiver, XYZ\n";
        if (c == 2)
          body += xy + " " + kNodes + "\n";
        else if (c == 0)
          body += xy + " 1 0  " + kNodes + "\n";
        else
          body += xy + " 0 1  " + kNodes + "\n";
      } else {
        body += "0 0 0 !center of receiver, XYZ\n";
        if (c == 2)
          body += std::string("0 0 ") + kNodes + "\n";
        else if (c == 0)
          body += std::string("0 0 1 0 ") + kNodes + "\n";
        else
          body += std::string("0 0 0 1 ") + kNodes + "\n";
      }
      SweepBlock(body, pulse, ramp, comp[c]);
    }
  }
  if (exported) *exported = count;
  if (count == 0) return {};
  std::string out = s.BFieldData == 1 ? "qorvtem3.0 bfield\n" : "qorvtem3.0\n";
  out += std::to_string(count) + " !number of sounging\n";
  return out + body;
}

bool ExportFieldData(const std::string& path, CorrectorState& s, std::string* message) {
  if (s.InterpolateExport && !ComputeOutputTimes(s)) {
    if (message) *message = "The export window and the number of times give no output times";
    return false;
  }
  const std::string text = FieldDataText(s);
  if (text.empty()) {
    if (message) *message = "No processed station to export";
    return false;
  }
  return WriteFileAtomically(path, text, message);
}

}  // namespace corrector

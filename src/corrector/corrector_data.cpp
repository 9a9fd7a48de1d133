#include "corrector/corrector_data.h"

#include <algorithm>
#include <cmath>

#include "core/number_text.h"
#include "corrector/corrector_resistivity.h"

namespace corrector {

avsentry::avsentry() {
  Values.fill(MissingValue);
  Fitted.fill(MissingValue);
  Weights.fill(1.0);
  Errors.fill(0.0);
  Marks.fill(0.0);
}

double StationMoment(const arofcomplexM& geometry, int arrayType) {
  const double a = LoopSideX(geometry) * LoopSideY(geometry);
  return arrayType == ArrayCoincident ? a * a : a;
}

double SmoothnessLambda(int position) {
  return std::exp(std::log(0.1) + (std::log(10.0) - std::log(0.1)) * position / 10.0);
}

namespace {

bool SameTimes(const datarec& a, const datarec& b) {
  if (a.Samples.size() != b.Samples.size()) return false;
  for (size_t i = 0; i < a.Samples.size(); ++i)
    if (a.Samples[i].Re != b.Samples[i].Re) return false;
  return true;
}

double At(const arofdoubleM& sorted, double fraction) {
  return sorted[static_cast<size_t>(std::nearbyint(fraction * static_cast<double>(sorted.size() - 1)))];
}

}  // namespace

bool OpenRawRecords(CorrectorState& s, arofdatarec records, int arrayType, int bFieldData) {
  CorrectorState n = s;
  n.CorrStations.clear();
  n.FileNames.clear();
  n.CurrentStation = -1;
  n.ReferenceStation = -1;
  n.ReferenceLevels.assign(3, 0.0);
  n.BFieldData = bFieldData;
  n.CorrArrayType = arrayType;
  const bool dbdt = bFieldData == 0;

  std::stable_sort(records.begin(), records.end(), [](const datarec& a, const datarec& b) {
    if (a.Station != b.Station) return a.Station < b.Station;
    if (a.Component != b.Component) return a.Component < b.Component;
    return a.Pulse < b.Pulse;
  });
  for (datarec& r : records)
    std::stable_sort(r.Samples.begin(), r.Samples.end(), [](const Complex& a, const Complex& b) { return a.Re < b.Re; });

  // One station per distinct station number that has an active record.
  arofintM numbers;
  auto stationIndex = [&numbers](int number) {
    return static_cast<int>(std::find(numbers.begin(), numbers.end(), number) - numbers.begin());
  };
  for (const datarec& r : records) {
    if (!r.Active || r.Station == static_cast<int>(MissingValue)) continue;
    if (stationIndex(r.Station) == static_cast<int>(numbers.size())) numbers.push_back(r.Station);
    if (std::find(n.FileNames.begin(), n.FileNames.end(), r.FileName) == n.FileNames.end())
      n.FileNames.push_back(r.FileName);
  }
  if (numbers.empty()) return false;
  n.CorrStations.resize(numbers.size());
  arofintM stackCounter(numbers.size(), -1);
  std::vector<char> used(records.size());
  for (size_t i = 0; i < records.size(); ++i)
    used[i] = !records[i].Active || records[i].Station == static_cast<int>(MissingValue);
  arofdoubleM distinctTimes;

  for (size_t i = 0; i < records.size(); ++i) {
    if (used[i]) continue;
    const datarec& r = records[i];
    const int si = stationIndex(r.Station);
    stat& st = n.CorrStations[si];
    std::vector<size_t> partners;
    for (int comp = 0; comp < 3; ++comp) {
      if (comp == r.Component) continue;
      for (size_t p = i + 1; p < records.size(); ++p) {
        const datarec& q = records[p];
        if (!used[p] && q.Station == r.Station && q.Pulse == r.Pulse && q.Component == comp && SameTimes(q, r)) {
          partners.push_back(p);
          used[p] = 1;
          break;
        }
      }
    }
    used[i] = 1;
    int& j = stackCounter[si];
    st.Stacks = j == -1 ? 1 : std::max(st.Stacks, j + 2);
    st.X = r.X;
    st.Y = r.Y;
    st.Z = r.Z;
    st.Name = r.Name;
    st.Geometry = r.Geometry;
    st.PointType = 0;
    st.Moment = StationMoment(r.Geometry, arrayType);
    ++j;
    const int fileIndex =
        static_cast<int>(std::find(n.FileNames.begin(), n.FileNames.end(), r.FileName) - n.FileNames.begin());
    for (size_t k = 0; k < r.Samples.size(); ++k) {
      avsentry e;
      e.Time = r.Samples[k].Re;
      e.Pulse = r.Pulse;
      e.Ramp = r.Ramp;
      e.Current = r.Current;
      e.Stack = j;
      e.FileIndex = fileIndex;
      auto fill = [&](const datarec& from) {
        const int c = std::clamp(from.Component, 0, 6);
        const double v = from.Samples[k].Im;
        e.Values[2 * c] = v;
        e.Values[2 * c + 1] = ApparentResistivity(dbdt, v, e.Time, st.Moment, from.Pulse);
      };
      fill(r);
      for (size_t p : partners) fill(records[p]);
      st.Gates.push_back(e);
      if (std::none_of(distinctTimes.begin(), distinctTimes.end(),
                       [&](double t) { return std::fabs(t - e.Time) <= 1e-10; }))
        distinctTimes.push_back(e.Time);
    }
  }

  NormalizeToMaxPulse(n);

  // Reference levels (the scale of the signed logarithm) and the decade count.
  int decades = 3;
  for (int c = 0; c < 3; ++c) {
    arofdoubleM values;
    for (const stat& st : n.CorrStations)
      for (const avsentry& e : st.Gates)
        if (e.Values[2 * c] != MissingValue && std::isfinite(e.Values[2 * c])) values.push_back(std::fabs(e.Values[2 * c]));
    n.ComponentEnabled[c] = !values.empty();
    if (values.empty()) continue;
    n.CurrentComponent = c;
    std::sort(values.begin(), values.end());
    const double q5 = At(values, 0.05), q95 = At(values, 0.95);
    if (q5 > 0 && q95 > 0) decades = std::max(DecadeSpan(q95, q5, 3), decades);
    n.ReferenceLevels[c] = At(values, 0.1);
    if (c == 2) n.ReferenceLevels[2] = q5;
  }
  n.SignalDecades = decades;

  // A station made of several files is named after them.
  for (stat& st : n.CorrStations) {
    arofintM files;
    for (const avsentry& e : st.Gates)
      if (std::find(files.begin(), files.end(), e.FileIndex) == files.end()) files.push_back(e.FileIndex);
    if (files.size() > 1) {
      st.Name.clear();
      for (int f : files) st.Name += n.FileNames[f] + " ";
    }
  }

  if (!distinctTimes.empty()) {
    n.ExportMinText = FloatToStrGeneral(*std::min_element(distinctTimes.begin(), distinctTimes.end()), 6);
    n.ExportMaxText = FloatToStrGeneral(*std::max_element(distinctTimes.begin(), distinctTimes.end()), 6);
  }
  n.ExportCount = static_cast<int>(distinctTimes.size());
  n.ComponentCount = 6;
  ComputeStationPositions(n.CorrStations);
  n.CurrentStation = 0;
  if (n.CorrStations.size() < 2) n.ProcessingMode = 0;
  s = std::move(n);
  return true;
}

void ComputeStationPositions(arofstat& st) {
  const size_t n = st.size();
  if (n == 0) return;
  if (n == 1) {
    st[0].Position = 0;
    return;
  }
  if (n == 2) {
    st[0].Position = 0;
    st[1].Position = std::hypot(st[1].X - st[0].X, st[1].Y - st[0].Y);
    return;
  }
  double minX = st[0].X, maxX = minX, minY = st[0].Y, maxY = minY;
  for (const stat& s : st) {
    minX = std::min(minX, s.X);
    maxX = std::max(maxX, s.X);
    minY = std::min(minY, s.Y);
    maxY = std::max(maxY, s.Y);
  }
  const bool xDominant = std::fabs(maxX - minX) >= std::fabs(maxY - minY);
  // Fit v = a u + b with u the dominant coordinate.
  double su = 0, sv = 0, suv = 0, suu = 0;
  for (const stat& s : st) {
    const double u = xDominant ? s.X : s.Y, v = xDominant ? s.Y : s.X;
    su += u;
    sv += v;
    suv += u * v;
    suu += u * u;
  }
  const double dn = static_cast<double>(n);
  const double den = dn * suu - su * su;
  const double a = den != 0 ? (dn * suv - su * sv) / den : 0.0;
  const double b = (sv - a * su) / dn;
  const double u1 = xDominant ? minX : minY, u2 = xDominant ? maxX : maxY;
  const Complex A = xDominant ? Complex{u1, a * u1 + b} : Complex{a * u1 + b, u1};
  const Complex B = xDominant ? Complex{u2, a * u2 + b} : Complex{a * u2 + b, u2};
  std::stable_sort(st.begin(), st.end(),
                   [xDominant](const stat& p, const stat& q) { return xDominant ? p.X < q.X : p.Y < q.Y; });
  const double dx = B.Re - A.Re, dy = B.Im - A.Im, len2 = dx * dx + dy * dy;
  auto along = [&](const stat& s) { return len2 > 0 ? ((s.X - A.Re) * dx + (s.Y - A.Im) * dy) / len2 : 0.0; };
  const double first = along(st[0]);
  const double len = std::sqrt(len2);
  for (stat& s : st) s.Position = std::fabs(along(s) - first) * len;
}

}  // namespace corrector

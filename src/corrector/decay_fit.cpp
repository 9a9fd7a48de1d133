#include "corrector/decay_fit.h"

#include <algorithm>
#include <cmath>

#include "core/interpolation.h"
#include "core/linear_algebra.h"
#include "corrector/corrector_resistivity.h"

namespace corrector {

double NeighbourGap(const arofdoubleM& u, int i) {
  double up = -1, down = -1;
  for (size_t k = 0; k < u.size(); ++k) {
    const double d = u[k] - u[i];
    if (d > 0 && (up < 0 || d < up)) up = d;
    if (d < 0 && (down < 0 || -d < down)) down = -d;
  }
  if (up < 0 && down < 0) return 0;
  if (up < 0) return 2 * down;
  if (down < 0) return 2 * up;
  return up + down;
}

TrendFit FitRobustTrend(const arofdoubleM& u, const arofdoubleM& y, const arofdoubleM& w) {
  TrendFit q;
  const size_t n = u.size();
  if (n == 0) return q;
  q.u0 = u[0];
  arofdoubleM omega = w;
  for (int pass = 0; pass <= 20; ++pass) {
    const bool quadratic = pass >= 7;
    ararofdoubleM S(3, arofdoubleM(3, 0.0));
    arofdoubleM r(3, 0.0);
    for (size_t p = 0; p < n; ++p) {
      const double du = u[p] - q.u0;
      const double phi[3] = {du, 1.0, quadratic ? du * du : 0.0};
      const double w2 = omega[p] * omega[p], res = y[p] - q(u[p]);
      for (int i = 0; i < 3; ++i) {
        r[i] += w2 * res * phi[i];
        for (int j = 0; j < 3; ++j) S[i][j] += w2 * phi[i] * phi[j];
      }
    }
    arofdoubleM delta;
    SolveSVD(S, r, 1e-12, delta);
    if (delta.size() == 3 && std::all_of(delta.begin(), delta.end(), [](double d) { return std::isfinite(d); })) {
      q.a0 += delta[0];
      q.a1 += delta[1];
      q.a2 += delta[2];
    }
    double W = 0;
    for (size_t p = 0; p < n; ++p)
      if (w[p] != 0) {
        omega[p] = 1 / std::sqrt(std::fabs(y[p] - q(u[p])) + 0.001);
        W += omega[p];
      }
    if (W <= 0) break;
    for (size_t p = 0; p < n; ++p) omega[p] = w[p] != 0 ? static_cast<double>(n) * omega[p] / W * w[p] : 0.0;
  }
  return q;
}

double ChebyshevTerm(int j, double x) { return std::cos(j * std::acos(std::clamp(x, -1.0, 1.0))); }

double CurvatureRow(const arofdoubleM& x, int t, int j) {
  int idx[3] = {t, -1, -1};
  int taken = 1;
  for (size_t k = t + 1; k < x.size() && taken < 3; ++k)
    if (x[k] > x[idx[taken - 1]]) idx[taken++] = static_cast<int>(k);
  if (taken < 3) return 0;
  const double x0 = x[idx[0]], x1 = x[idx[1]], x2 = x[idx[2]];
  const double T0 = ChebyshevTerm(j, x0), T1 = ChebyshevTerm(j, x1), T2 = ChebyshevTerm(j, x2);
  return ((T2 - T1) / (x2 - x1) - (T1 - T0) / (x1 - x0)) * (x2 - x0);
}

arofdoubleM RobustWeights(const arofdoubleM& e, double eps) {
  const size_t n = e.size();
  arofdoubleM w(n, 0.0);
  double a = 0, V = 0;
  for (size_t k = 0; k < n; ++k)
    if (e[k] != 0) {
      w[k] = std::sqrt(1 / (e[k] + eps));
      a += 1;
      V += w[k];
    }
  if (a == 0 || V <= 0) return w;
  double T = 0, B = 0;
  for (size_t k = 0; k < n; ++k) {
    if (e[k] == 0) continue;
    w[k] = w[k] / V * a;
    T += std::sqrt(w[k]) * e[k];
    B += std::pow(w[k], 0.25) * std::sqrt(e[k]);
  }
  if (B <= 0) return w;
  const double ratio = T / B;
  for (size_t k = 0; k < n; ++k)
    if (e[k] != 0) w[k] = std::min(w[k], std::sqrt(w[k]) / e[k] * ratio);
  return w;
}

bool SolveLdl(const ararofdoubleM& A, const arofdoubleM& b, arofdoubleM& x) {
  const size_t m = b.size();
  ararofdoubleM L(m, arofdoubleM(m, 0.0));
  arofdoubleM D(m, 0.0);
  for (size_t j = 0; j < m; ++j) {
    double d = A[j][j];
    for (size_t k = 0; k < j; ++k) d -= L[j][k] * L[j][k] * D[k];
    if (d == 0 || !std::isfinite(d)) return false;
    D[j] = d;
    L[j][j] = 1;
    for (size_t i = j + 1; i < m; ++i) {
      double s = A[i][j];
      for (size_t k = 0; k < j; ++k) s -= L[i][k] * L[j][k] * D[k];
      L[i][j] = s / d;
    }
  }
  arofdoubleM z(m);
  for (size_t i = 0; i < m; ++i) {
    double s = b[i];
    for (size_t k = 0; k < i; ++k) s -= L[i][k] * z[k];
    z[i] = s;
  }
  x.assign(m, 0.0);
  for (size_t i = m; i-- > 0;) {
    double s = z[i] / D[i];
    for (size_t k = i + 1; k < m; ++k) s -= L[k][i] * x[k];
    x[i] = s;
  }
  return true;
}

arofdoubleM SolveDampedRobust(const ararofdoubleM& rows, const arofdoubleM& y, const arofdoubleM& w0, int dataRows,
                              arofdoubleM& c) {
  const size_t R = rows.size(), m = c.size(), n = static_cast<size_t>(dataRows);
  arofdoubleM omega = w0, h(R, 0.0), best(n, 0.0), e(R);
  auto model = [&] {
    for (size_t r = 0; r < R; ++r) {
      double s = 0;
      for (size_t j = 0; j < m; ++j) s += rows[r][j] * c[j];
      h[r] = s;
    }
  };
  model();
  double bestMisfit = 1e30, mu = 0, reference = 0;
  for (int i = 1;; ++i) {
    double misfit = 0;
    for (size_t r = 0; r < R; ++r) {
      e[r] = (h[r] - y[r]) * omega[r];
      if (r < n) misfit += e[r] * e[r];
    }
    if (misfit < bestMisfit) {
      bestMisfit = misfit;
      std::copy(h.begin(), h.begin() + static_cast<long>(n), best.begin());
    }
    ararofdoubleM A(m, arofdoubleM(m, 0.0));
    arofdoubleM b(m, 0.0);
    for (size_t r = 0; r < R; ++r) {
      const double w2 = omega[r] * omega[r];
      if (w2 == 0) continue;
      for (size_t j = 0; j < m; ++j) {
        b[j] += rows[r][j] * omega[r] * e[r];
        for (size_t l = 0; l <= j; ++l) A[j][l] += rows[r][j] * rows[r][l] * w2;
      }
    }
    for (size_t j = 0; j < m; ++j)
      for (size_t l = 0; l < j; ++l) A[l][j] = A[j][l];
    if (i == 1) {
      double logs = 0;
      for (size_t j = 0; j < m; ++j)
        if (A[j][j] > 0) logs += std::log(A[j][j]);
      mu = 10 * std::exp(logs / static_cast<double>(m));
    }
    for (size_t j = 0; j < m; ++j) A[j][j] += mu;
    if (i < 20) mu /= 1.5;
    arofdoubleM delta;
    if (!SolveLdl(A, b, delta)) break;
    for (size_t j = 0; j < m; ++j) c[j] -= delta[j];
    model();
    arofdoubleM res(n);
    for (size_t r = 0; r < n; ++r) res[r] = std::fabs(h[r] - y[r]) * w0[r];
    const arofdoubleM rw = RobustWeights(res, 0.01);
    for (size_t r = 0; r < n; ++r) omega[r] = rw[r] * w0[r];
    double step = 0;
    for (double d : delta) step += d * d;
    if (i == 1) reference = step;
    if (!(i < 30 && (i <= 10 || (reference > 0 && step / reference >= 1e-6)))) break;
  }
  return best;
}

arofdoubleM FitChebyshevCurve(const arofdoubleM& u, const arofdoubleM& y, const arofdoubleM& w, double lambda,
                              bool fullRange) {
  const int n = static_cast<int>(u.size());
  if (n == 0) return {};
  const double umin = *std::min_element(u.begin(), u.end()), umax = *std::max_element(u.begin(), u.end());
  arofdoubleM x(n, 0.0);
  for (int k = 0; k < n; ++k) {
    const double f = umax > umin ? (u[k] - umin) / (umax - umin) : 0.5;
    x[k] = fullRange ? f * 1.8 - 0.9 : f * 0.9 - 0.9;
  }
  const int m = std::clamp(n - 1, 4, 35);
  ararofdoubleM rows;
  arofdoubleM targets, weights;
  for (int k = 0; k < n; ++k) {
    arofdoubleM row(m);
    for (int j = 0; j < m; ++j) row[j] = ChebyshevTerm(j, x[k]);
    rows.push_back(std::move(row));
    targets.push_back(y[k]);
    weights.push_back(w[k]);
  }
  for (int t = 0; t + 2 < n; ++t) {
    arofdoubleM row(m);
    for (int j = 0; j < m; ++j) row[j] = CurvatureRow(x, t, j);
    rows.push_back(std::move(row));
    targets.push_back(0.0);
    weights.push_back(lambda);
  }
  arofdoubleM c(m, 0.0);
  return SolveDampedRobust(rows, targets, weights, n, c);
}

namespace {

bool Present(double v) { return v != MissingValue; }
double Sign(double v) { return v < 0 ? -1.0 : 1.0; }

}  // namespace

bool ProcessStation(CorrectorState& s, int station, bool signalMode, double lambda) {
  if (station < 0 || station >= static_cast<int>(s.CorrStations.size())) return false;
  stat& st = s.CorrStations[station];
  const int c = std::clamp(s.CurrentComponent, 0, 6);
  const int k = signalMode ? 2 * c : 2 * c + 1;
  const bool dbdt = s.BFieldData == 0;
  const stat* ref = s.UseReferenceSpline && s.ReferenceStation >= 0 &&
                            s.ReferenceStation < static_cast<int>(s.CorrStations.size())
                        ? &s.CorrStations[s.ReferenceStation]
                        : nullptr;
  // 1. The time range of the values that take part.
  double tmin = 1e30, tmax = -1e30;
  double signSum = 0;
  for (const avsentry& e : st.Gates)
    if (Present(e.Values[k]) && e.Marks[k] != 1) {
      tmin = std::min(tmin, e.Time);
      tmax = std::max(tmax, e.Time);
      if (Present(e.Values[2 * c])) signSum += Sign(e.Values[2 * c]) * std::pow(std::fabs(e.Values[2 * c]), 0.25);
    }
  if (ref)
    for (const avsentry& e : ref->Gates)
      if (Present(e.Fitted[k])) {
        tmin = std::min(tmin, e.Time);
        tmax = std::max(tmax, e.Time);
      }
  // 2. The points, in entry order, then the reference curve with triple weight.
  arofdoubleM t, y, w;
  for (const avsentry& e : st.Gates)
    if (Present(e.Values[k]) && e.Time >= tmin && e.Time <= tmax && e.Time > 0) {
      t.push_back(e.Time);
      y.push_back(e.Values[k]);
      w.push_back(e.Marks[k] == 1 ? 0.0 : 1.0);
      if (Present(e.Values[2 * c])) signSum += Sign(e.Values[2 * c]) * std::pow(std::fabs(e.Values[2 * c]), 0.25);
    }
  if (ref) {
    double last = -100;
    for (const avsentry& e : ref->Gates)
      if (Present(e.Fitted[k]) && e.Time > last && e.Time > 0) {
        t.push_back(e.Time);
        y.push_back(e.Fitted[k]);
        w.push_back(3.0);
        last = e.Time;
      }
  }
  // 3. The dominant sign of the signal, for the resistivity mode.
  const double dominant = signSum < 0 ? -1.0 : 1.0;
  for (avsentry& e : st.Gates) e.Fitted[2 * c] = e.Fitted[2 * c + 1] = MissingValue;
  const int n = static_cast<int>(t.size());
  if (std::count_if(w.begin(), w.end(), [](double v) { return v > 0; }) < 3) {
    EstimateGateErrors(s, 0, station);
    EstimateGateErrors(s, 1, station);
    return false;
  }
  // 5. Sign class and the scale of the signed logarithm.
  const bool allNeg = std::all_of(y.begin(), y.end(), [](double v) { return v < 0; });
  const bool allPos = std::all_of(y.begin(), y.end(), [](double v) { return v > 0; });
  const bool single = allNeg || allPos;
  const double g = allNeg ? -1.0 : 1.0;
  double sigma = s.ReferenceLevels.size() > static_cast<size_t>(c) ? s.ReferenceLevels[c] / 100 : 0.0;
  if (!(sigma > 0)) {
    // Without a reference level the signed logarithm needs some scale: a
    // hundredth of the largest magnitude keeps the small values apart.
    double big = 0;
    for (double v : y) big = std::max(big, std::fabs(v));
    sigma = big > 0 ? big / 100 : 1.0;
  }
  // 6. Transform.
  arofdoubleM u(n);
  for (int p = 0; p < n; ++p) {
    u[p] = std::log(t[p]);
    const double v = g * y[p];
    y[p] = single ? std::log(v) : SignedLog(v, sigma);
  }
  // 7. Spacing weights.
  arofdoubleM gaps(n);
  double gapSum = 0;
  for (int p = 0; p < n; ++p) gapSum += gaps[p] = NeighbourGap(u, p);
  if (gapSum > 0)
    for (int p = 0; p < n; ++p) w[p] *= gaps[p] * n / gapSum;
  // 8. The trend, in signal mode.
  TrendFit q;
  if (signalMode) {
    q = FitRobustTrend(u, y, w);
    for (int p = 0; p < n; ++p) y[p] -= q(u[p]);
  }
  // 9. and 10.
  arofdoubleM f = FitChebyshevCurve(u, y, w, lambda, signalMode);
  for (int p = 0; p < n; ++p) {
    if (signalMode) f[p] += q(u[p]);
    f[p] = g * (single ? std::exp(f[p]) : SignedLogInverse(f[p], sigma));
  }
  // 12. Every measured entry takes the fitted value of its time.
  for (avsentry& e : st.Gates) {
    if (!Present(e.Values[k])) continue;
    int found = -1;
    for (int p = 0; p < n; ++p)
      if (std::fabs(t[p] - e.Time) <= 1e-10) {
        found = p;
        break;
      }
    if (found < 0 || !std::isfinite(f[found])) continue;
    e.Fitted[k] = f[found];
    if (signalMode) {
      e.Fitted[2 * c + 1] = ApparentResistivity(dbdt, f[found], e.Time, st.Moment, st.Pulse);
    } else {
      const double v = SignalFromResistivity(dbdt, f[found], e.Time, st.Moment, st.Pulse);
      e.Fitted[2 * c] = v == MissingValue ? MissingValue : dominant * v;
    }
  }
  EstimateGateErrors(s, 0, station);
  EstimateGateErrors(s, 1, station);
  return true;
}

void EstimateGateErrors(CorrectorState& s, int kind, int station) {
  if (station < 0 || station >= static_cast<int>(s.CorrStations.size())) return;
  stat& st = s.CorrStations[station];
  const int c = std::clamp(s.CurrentComponent, 0, 6);
  const int k = 2 * c + kind;
  const size_t n = st.Gates.size();
  std::vector<char> used(n, 0);
  for (avsentry& e : st.Gates) e.Errors[k] = 0;
  arofdoubleM gateTimes, gateErrors;
  std::vector<std::pair<double, double>> known;
  auto difference = [kind](double fitted, double value) {
    if (kind == 0) return fitted - value;
    return std::log10(fitted) - std::log10(value);
  };
  for (size_t i = 0; i < n; ++i) {
    const avsentry& ei = st.Gates[i];
    if (used[i] || !Present(ei.Values[k]) || ei.Marks[k] != 0) continue;
    double sum = 0;
    int members = 0;
    for (size_t j = i; j < n; ++j) {
      const avsentry& ej = st.Gates[j];
      if (used[j] || ej.Time != ei.Time || !Present(ej.Values[k]) || ej.Marks[k] != 0) continue;
      used[j] = 1;
      if (!Present(ei.Fitted[k])) continue;
      if (kind == 1 && !(ei.Fitted[k] > 0 && ej.Values[k] > 0)) continue;
      const double d = difference(ei.Fitted[k], ej.Values[k]);
      sum += d * d;
      ++members;
    }
    const double err = members > 0 ? std::sqrt(sum / members) / std::pow(members, 0.25) : 0.0;
    gateTimes.push_back(ei.Time);
    gateErrors.push_back(err);
    if (err > 0) known.push_back({ei.Time, err});
  }
  // Gates without an error of their own take it from their neighbours in time.
  std::stable_sort(known.begin(), known.end());
  arofdoubleM kt, ke;
  for (const auto& [time, err] : known) {
    kt.push_back(time);
    ke.push_back(err);
  }
  for (size_t g = 0; g < gateErrors.size(); ++g)
    if (gateErrors[g] == 0 && !kt.empty()) gateErrors[g] = InterpolateTable(kt, ke, gateTimes[g]);
  if (s.SmoothErrorGates && !gateErrors.empty()) {
    const arofdoubleM copy = gateErrors;
    const size_t last = copy.size() - 1;
    for (size_t g = 0; g <= last; ++g) {
      const size_t next = std::min(g + 1, last), prev = g > 0 ? g - 1 : 0;
      if (gateTimes[next] >= gateTimes[g] && gateTimes[prev] <= gateTimes[g])
        gateErrors[g] = (copy[prev] + copy[g] + copy[next]) / 3;
    }
  }
  for (avsentry& e : st.Gates) {
    for (size_t g = 0; g < gateTimes.size(); ++g)
      if (gateTimes[g] == e.Time) {
        e.Errors[k] = gateErrors[g];
        break;
      }
    // The export weight falls with the resistivity error (in decades).
    if (kind == 1 && Present(e.Fitted[2 * c + 1]))
      e.Weights[2 * c] = s.ErrorWeightScale / (s.ErrorWeightScale + 2 * std::fabs(e.Errors[k]));
  }
}

void ProcessAllStations(CorrectorState& s, bool signalMode, double lambda,
                        const std::function<bool(int, int)>& afterStation) {
  const int count = static_cast<int>(s.CorrStations.size());
  for (int i = 0; i < count; ++i) {
    ProcessStation(s, i, signalMode, lambda);
    if (afterStation && afterStation(i + 1, count)) break;
  }
}

}  // namespace corrector

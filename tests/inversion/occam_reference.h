#pragma once

// An Occam reference for the smooth style: the smoothest model on the
// station's own layer grid (its thicknesses held) that fits the data to a
// chi-square of 1 at their errors in use (the file's errors, none below a
// floor), computed by ALGLIB's Levenberg-Marquardt (minlm, which shares no
// code with the station run) on the program's forward model. The roughness
// it minimises is the plain sum of squared differences of log10 rho between
// adjacent layers; its weight is found by bisection of its logarithm to a
// chi-square of 1. Each weight is solved from two starts (the solution of the
// neighbouring weight and a half-space at the window's mean apparent
// resistivity) and the better end kept, so that the reference is converged
// rather than where one descent stopped.

#include <algorithm>
#include <array>
#include <cstdio>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <libalglib/optimization.h>

#include "core/layer_primitives.h"
#include "core/progress_observer.h"
#include "core/settings.h"
#include "inversion/correlation_analysis.h"
#include "inversion/occam_weight.h"
#include "inversion/station_inversion.h"

// log10 of a station's resistivity at depth z below its top.
inline double Log10RhoAtDepth(const StationData& s, double z) {
  const auto& rho = s.Params[0];
  if (rho.empty()) return 0;
  double top = 0;
  for (size_t k = 0; k + 1 < rho.size() && k < s.Thickness.size(); ++k) {
    top += s.Thickness[k];
    if (z < top) return std::log10(rho[k]);
  }
  return std::log10(rho.back());
}

// The roughness of a model on a common depth grid: the sum of squared first
// differences of log10 rho at 40 depths from 1 to 60 m, evenly in the
// logarithm (the depths a 12.5 m loop sees at 5-200 us on the hb site), so
// that models of different layer grids compare alike.
inline double GridRoughness(const StationData& s) {
  double sum = 0, last = Log10RhoAtDepth(s, 1.0);
  for (int k = 1; k < 40; ++k) {
    const double v = Log10RhoAtDepth(s, std::pow(60.0, k / 39.0));
    sum += (v - last) * (v - last);
    last = v;
  }
  return sum;
}

// The smallest and largest apparent resistivity of the gates in use (those
// whose signal is present).
inline std::array<double, 2> ApparentRange(const StationData& s) {
  double lo = std::numeric_limits<double>::infinity(), hi = 0;
  for (size_t m = 0; m < s.Data[0].size() && m < s.Data[1].size(); ++m)
    for (size_t k = 0; k < s.Data[0][m].size() && k < s.Data[1][m].size(); ++k) {
      const double a = s.Data[0][m][k];
      if (s.Data[1][m][k] == MissingValue || a == MissingValue || !(a > 0)) continue;
      lo = std::min(lo, a);
      hi = std::max(hi, a);
    }
  return {lo, hi};
}

// The chi-square per point of the current station's fit at its errors in use
// (the file's, none below Floor, a fraction), from a fresh set-up.
inline double ChiSquareAtFloor(po& P, double Floor) {
  std::mt19937_64 rng(1);
  StationInversion p(P, rng);
  p.Components = {false, true};
  p.StartDepths = P.Profile.Stations[P.CurrentStation].Depth;
  if (!p.SetUp()) return std::numeric_limits<double>::infinity();
  p.ComputeWindowResponses(false);
  const StationData& st = P.Profile.Stations[P.CurrentStation];
  double sum = 0;
  int n = 0;
  for (const auto& dt : p.Data) {
    if (dt.Station != p.Current || dt.Kind > 1 || !(dt.BaseWeight > 0) || dt.RawObserved == 0) continue;
    const double e = PointRelativeError(PointWeight(st, dt), 100.0 * Floor);
    const double r = (dt.RawObserved - dt.RawCalculated) / std::fabs(dt.RawObserved) / e;
    sum += r * r;
    ++n;
  }
  return n ? sum / n : std::numeric_limits<double>::infinity();
}

struct OccamReferenceModel {
  arofdoubleM Rho;           // per layer, on the station's grid
  double Chi = 0;            // at the errors in use
  double Roughness = 0;      // GridRoughness
  double Weight = 0;         // of the roughness term at the end
  double RhoMin = 0, RhoMax = 0;
  bool Reached = false;      // a chi-square of 1 was reached
  int Responses = 0;         // forward computations spent
};

namespace occam_ref {

struct Context {
  StationInversion* p = nullptr;
  std::vector<size_t> data;  // the station's own points taken
  arofdoubleM error;         // their errors in use
  std::vector<size_t> pairs;  // resistivity entries j whose next entry is the layer below
  double mu = 0;
  int responses = 0;
  void Load(const alglib::real_1d_array& y) {
    std::vector<double> v(p->Params.size());
    for (size_t j = 0; j < v.size(); ++j) v[j] = y[j];
    p->SetFreeVector(v);
    p->ComputeWindowResponses(false);
    ++responses;
  }
  size_t Rows() const { return data.size() + pairs.size(); }
  void Residuals(alglib::real_1d_array& fi) const {
    const double norm = 1.0 / std::sqrt(static_cast<double>(data.size()));
    for (size_t i = 0; i < data.size(); ++i) {
      const InversionDatum& dt = p->Data[data[i]];
      fi[i] = (dt.RawObserved - dt.RawCalculated) / std::fabs(dt.RawObserved) / error[i] * norm;
    }
    const double w = std::sqrt(mu);
    for (size_t r = 0; r < pairs.size(); ++r) {
      const size_t j = pairs[r];
      fi[data.size() + r] = w * (std::log10(p->Params[j + 1].Value) - std::log10(p->Params[j].Value));
    }
  }
};

inline double ChiOf(const Context& c) {
  double s = 0;
  for (size_t i = 0; i < c.data.size(); ++i) {
    const InversionDatum& dt = c.p->Data[c.data[i]];
    const double r = (dt.RawObserved - dt.RawCalculated) / std::fabs(dt.RawObserved) / c.error[i];
    s += r * r;
  }
  return c.data.empty() ? 0.0 : s / static_cast<double>(c.data.size());
}

inline double RoughOf(const Context& c) {
  double s = 0;
  for (size_t j : c.pairs) {
    const double d = std::log10(c.p->Params[j + 1].Value) - std::log10(c.p->Params[j].Value);
    s += d * d;
  }
  return s;
}

// Minimises chi-square + mu * roughness from y (free variables); returns the
// objective reached and leaves the solution in y.
inline double Solve(Context& c, std::vector<double>& y) {
  const size_t M = c.p->Params.size();
  alglib::real_1d_array a;
  a.setlength(static_cast<alglib::ae_int_t>(M));
  for (size_t j = 0; j < M; ++j) a[j] = y[j];
  auto fvec = [](const alglib::real_1d_array& x, alglib::real_1d_array& fi, void* ptr) {
    Context& c = *static_cast<Context*>(ptr);
    c.Load(x);
    c.Residuals(fi);
  };
  auto jac = [](const alglib::real_1d_array& x, alglib::real_1d_array& fi, alglib::real_2d_array& J, void* ptr) {
    Context& c = *static_cast<Context*>(ptr);
    c.Load(x);
    c.Residuals(fi);
    c.p->BuildJacobian();
    const size_t M = c.p->Params.size(), n = c.data.size();
    const double norm = 1.0 / std::sqrt(static_cast<double>(n));
    for (size_t i = 0; i < n; ++i) {
      const InversionDatum& dt = c.p->Data[c.data[i]];
      const double slope = DataTransformDerivative(dt.Scale, dt.RawCalculated);
      for (size_t j = 0; j < M; ++j) {
        const double dcalc = std::fabs(slope) > 0 ? c.p->J[j][c.data[i]] / slope : 0.0;
        J[i][j] = -dcalc / std::fabs(dt.RawObserved) / c.error[i] * norm;
      }
    }
    const double w = std::sqrt(c.mu);
    std::vector<double> dlog(M);
    for (size_t j = 0; j < M; ++j) {
      const InversionParameter& e = c.p->Params[j];
      dlog[j] = BoundedMapDerivative(e.Map, e.Value) / (e.Value * std::log(10.0));
    }
    for (size_t r = 0; r < c.pairs.size(); ++r)
      for (size_t j = 0; j < M; ++j) {
        const size_t q = c.pairs[r];
        J[n + r][j] = j == q + 1 ? w * dlog[j] : j == q ? -w * dlog[j] : 0.0;
      }
  };
  alglib::minlmstate state;
  alglib::minlmreport rep;
  alglib::minlmcreatevj(static_cast<alglib::ae_int_t>(c.Rows()), a, state);
  alglib::minlmsetcond(state, 1e-8, 200);
  alglib::minlmoptimize(state, fvec, jac, nullptr, &c);
  alglib::minlmresults(state, a, rep);
  for (size_t j = 0; j < M; ++j) y[j] = a[j];
  c.Load(a);
  return ChiOf(c) + c.mu * RoughOf(c);
}

}  // namespace occam_ref

// The Occam reference of the current station of P (its data window and layer
// grid as they are; resistivities only, no IP), at errors in use none below
// Floor (a fraction).
inline OccamReferenceModel OccamReference(po P, double Floor = 0.03) {
  OccamReferenceModel out;
  const std::array<bool, 6> keptInvert = DefaultInvert;
  DefaultInvert = {true, false, false, false, false, true};
  std::mt19937_64 rng(1);
  StationInversion p(P, rng);
  p.Components = {false, true};
  StationData& st = P.Profile.Stations[P.CurrentStation];
  p.StartDepths = st.Depth;
  const bool ok = p.SetUp();
  DefaultInvert = keptInvert;
  if (!ok) return out;
  occam_ref::Context c;
  c.p = &p;
  for (size_t k = 0; k < p.Data.size(); ++k) {
    const InversionDatum& dt = p.Data[k];
    if (dt.Station != p.Current || dt.Kind > 1 || !(dt.BaseWeight > 0) || dt.RawObserved == 0) continue;
    c.data.push_back(k);
    c.error.push_back(PointRelativeError(PointWeight(st, dt), 100.0 * Floor));
  }
  for (size_t j = 0; j + 1 < p.Params.size(); ++j)
    if (p.Params[j].Kind == 0 && p.Params[j + 1].Kind == 0 && p.Params[j + 1].Layer == p.Params[j].Layer + 1)
      c.pairs.push_back(j);
  const auto range = ApparentRange(st);
  const double mean = std::sqrt(range[0] * range[1]);
  const std::vector<double> own = p.GetFreeVector();
  std::vector<double> flat = own;
  for (size_t j = 0; j < flat.size(); ++j)
    if (p.Params[j].Kind == 0)
      flat[j] = BoundedMapForward(p.Params[j].Map, std::clamp(mean, p.Params[j].Min, p.Params[j].Max));
  // From very smooth down, each weight warm-started from the one before.
  std::vector<double> y = flat;
  double muAbove = 0, chi = 0;
  double mu = 100;
  bool found = false;
  // Each weight tried with its chi-square and solution, for the target of a
  // sounding the class cannot fit to its noise.
  struct Tried {
    double mu, chi;
    std::vector<double> y;
  };
  std::vector<Tried> tried;
  for (; mu >= 1e-7; mu /= 10) {
    c.mu = mu;
    occam_ref::Solve(c, y);
    chi = occam_ref::ChiOf(c);
    tried.push_back({mu, chi, y});
    if (chi <= 1.0) {
      found = true;
      break;
    }
    muAbove = mu;
  }
  if (!found && !tried.empty()) {
    // The continuation may stall above the closest fit the class reaches:
    // the smallest weight is solved again from the other starts and the best
    // kept, so that the target below rests on a converged closest fit.
    Tried& last = tried.back();
    c.mu = last.mu;
    for (const std::vector<double>* s : std::array<const std::vector<double>*, 2>{&flat, &own}) {
      std::vector<double> t = *s;
      occam_ref::Solve(c, t);
      const double ct = occam_ref::ChiOf(c);
      if (ct < last.chi) {
        last.chi = ct;
        last.y = t;
      }
    }
    if (last.chi <= 1.0) {
      found = true;
      mu = last.mu;
      y = last.y;
    }
  }
  double target = 1.0;
  if (!found && !tried.empty()) {
    // Occam's answer where the noise is out of reach: the smoothest model
    // that fits as well as the class allows, to within the slack the
    // program's weight choice leaves (kOccamBestFitSlack).
    double best = std::numeric_limits<double>::infinity();
    for (const Tried& t : tried) best = std::min(best, t.chi);
    target = kOccamBestFitSlack * best;
    size_t k = 0;
    while (k < tried.size() && !(tried[k].chi <= target)) ++k;
    if (k < tried.size()) {
      mu = tried[k].mu;
      y = tried[k].y;
      muAbove = k > 0 ? tried[k - 1].mu : 0.0;
    }
  }
  if (muAbove > 0 && (found || std::isfinite(target))) {
    // Bisection of log mu between the last weight above the target and the
    // first at or below it.
    double lo = mu, hi = muAbove;
    std::vector<double> good = y;
    for (int it = 0; it < 7; ++it) {
      c.mu = std::sqrt(lo * hi);
      std::vector<double> t = good;
      occam_ref::Solve(c, t);
      const double cm = occam_ref::ChiOf(c);
      if (cm <= target) {
        lo = c.mu;
        good = t;
      } else {
        hi = c.mu;
      }
    }
    mu = lo;
    y = good;
  }
  c.mu = mu;
  {
    std::vector<double> a = y, b = flat, d = own;
    const double fa = occam_ref::Solve(c, a), fb = occam_ref::Solve(c, b), fd = occam_ref::Solve(c, d);
    y = fa <= fb && fa <= fd ? a : fb <= fd ? b : d;
  }
  std::vector<double> v = y;
  p.SetFreeVector(v);
  p.ComputeWindowResponses(false);
  out.Chi = occam_ref::ChiOf(c);
  out.Reached = found;
  out.Weight = mu;
  for (const auto& e : p.Params)
    if (e.Kind == 0) out.Rho.push_back(e.Value);
  if (!out.Rho.empty()) {
    out.RhoMin = *std::min_element(out.Rho.begin(), out.Rho.end());
    out.RhoMax = *std::max_element(out.Rho.begin(), out.Rho.end());
  }
  StationData model = p.P.Profile.Stations[p.Current];
  out.Roughness = GridRoughness(model);
  out.Responses = c.responses;
  return out;
}

class LastStatusNote : public ProgressObserver {
 public:
  std::string Note;
  void Progress(int Panel, const std::string& Text) override {
    if (Panel == 5) Note = Text;
  }
};

// One smooth run of a sounding and its Occam reference.
struct SmoothRun {
  std::string Name;
  double Chi = 0, Roughness = 0, RhoMin = 0, RhoMax = 0;
  double AppMin = 0, AppMax = 0;
  std::string Note;  // what the status bar said last
  OccamReferenceModel Ref;
};

// The sounding Title of Survey, with only the gates from 5 to 200 us where
// Window is set, inverted as the program inverts it (the survey's settings;
// the import's start) and its Occam reference.
inline SmoothRun RunSmooth(const po& Survey, const std::string& Title, bool Window) {
  SmoothRun r;
  r.Name = Title + (Window ? " 5-200us" : " all gates");
  po P = Survey;
  int index = -1;
  for (size_t k = 0; k < P.Profile.Stations.size(); ++k)
    if (P.Profile.Stations[k].Title == Title) index = static_cast<int>(k);
  if (index < 0) return r;
  P.CurrentStation = index;
  StationData& s = P.Profile.Stations[index];
  if (Window)
    for (auto& curve : s.Data[1])
      for (size_t k = 0; k < curve.size() && k < P.Profile.Times.size(); ++k)
        if (P.Profile.Times[k] < 5e-6 || P.Profile.Times[k] > 200e-6) curve[k] = MissingValue;
  const auto range = ApparentRange(s);
  r.AppMin = range[0];
  r.AppMax = range[1];
  r.Ref = OccamReference(P);
  LastStatusNote note;
  ProgressObserver* kept = InstallThreadProgress(&note);
  Invert1D(s, {false, true}, P);
  InstallThreadProgress(kept);
  r.Note = note.Note;
  r.Chi = ChiSquareAtFloor(P, 0.03);
  r.Roughness = GridRoughness(s);
  r.RhoMin = *std::min_element(s.Params[0].begin(), s.Params[0].end());
  r.RhoMax = *std::max_element(s.Params[0].begin(), s.Params[0].end());
  return r;
}

// How a smooth run compares with Occam's:
// Fit: chi-square 0.5-1.5 at the errors in use, or, where the reference
//   cannot reach 1, no more than 1.25 times the best it reaches (where that
//   best lies within the range below);
// Smooth: a roughness within twice the reference's (and at least a
//   hundredth of a squared decade, a single step of a tenth of a decade);
// InRange: no resistivity beyond 30 times the range of the gates' apparent
//   resistivities;
// Said: where the reference cannot reach 1, the status bar says the data
//   cannot be fitted to their noise.
struct OccamVerdict {
  bool Fit = false, Smooth = false, InRange = false, Said = true;
  bool All() const { return Fit && Smooth && InRange && Said; }
};

inline OccamVerdict JudgeSmoothRun(const SmoothRun& r) {
  OccamVerdict v;
  // Where the best fit the model class reaches needs resistivities beyond
  // the range (a decay that changes sign, fitted without polarisation, is
  // best fitted by layers at the limits of 0.01 and more than 1e4 Ohm m),
  // that fit is no yardstick: the run is judged by its smoothness, its range
  // and what the status bar says.
  const bool refInRange = r.Ref.RhoMin >= r.AppMin / 30.0 && r.Ref.RhoMax <= r.AppMax * 30.0;
  v.Fit = r.Ref.Reached ? r.Chi >= 0.5 && r.Chi <= 1.5 : (!refInRange || r.Chi <= 1.25 * r.Ref.Chi);
  v.Said = r.Ref.Reached || r.Note.find("cannot fit the data to their noise") != std::string::npos;
  v.Smooth = r.Roughness <= std::max(2.0 * r.Ref.Roughness, 0.01);
  v.InRange = r.RhoMin >= r.AppMin / 30.0 && r.RhoMax <= r.AppMax * 30.0;
  return v;
}

inline std::string DescribeSmoothRun(const SmoothRun& r) {
  char text[600];
  std::snprintf(text, sizeof text,
                "%s: chi %.3g (reference %.3g%s), roughness %.3g (reference %.3g), rho %.3g - %.4g (reference %.3g - "
                "%.4g) for apparent %.3g - %.3g; note: %s",
                r.Name.c_str(), r.Chi, r.Ref.Chi, r.Ref.Reached ? "" : ", best reachable", r.Roughness,
                r.Ref.Roughness, r.RhoMin, r.RhoMax, r.Ref.RhoMin, r.Ref.RhoMax, r.AppMin, r.AppMax, r.Note.c_str());
  return text;
}

#include "inversion/quasi2d_inversion.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <xmmintrin.h>

#include "core/globals.h"
#include "core/interpolation.h"
#include "core/layer_primitives.h"
#include "core/number_text.h"
#include "core/progress_observer.h"
#include "core/services.h"
#include "core/settings.h"
#include "core/sort_stats.h"
#include "core/station_misfit.h"
#include "core/station_ops.h"
#include "core/undo.h"
#include "forward/forward_engine.h"
#include "forward/station_response.h"
#include "inversion/inversion_drivers.h"
#include "inversion/line_threads.h"
#include "inversion/quasi2d_smoothness.h"
#include "inversion/station_inversion.h"
#include "inversion/view_inputs.h"

arofintM Q2dStations;
int Q2dLayerCount = 0;
int Q2dCellCount = 0;
std::vector<Q2dDataPoint> Q2dData;
std::vector<Q2dParameter> Q2dParams;
std::array<BoundedMap, 4> Q2dMaps;
SparseMatrix Q2dColumns;
arofdoubleM Q2dColumnScale;
double Q2dDataScale = 1.0;
arofdoubleM Q2dStationScale;
arofdoubleM Q2dSoundingFactor;
double Q2dEps = 0.01;
bool Q2dUseColumnScaling = true;
double Q2dLambda = 0.0;
arofintM Q2dKinds;

namespace {

// The status text shown while window messages are processed.
std::string statusText;
void PumpMessages() { CurrentProgress().Progress(5, statusText); }
// The status text with the count of stations computed in the current pass
// ("Iteration 3, station 40 of 100").
void ShowStationCount(int Done, int Count) {
  CurrentProgress().Progress(5, statusText + ", station " + std::to_string(std::min(Done + 1, Count)) +
                                    " of " + std::to_string(Count));
}

// Used data components: the signal only in the time domain, both in the
// frequency domain.
int FirstComponent() { return TimeDomain ? 1 : 0; }

double ValueAt(const CurveSet& c, int l, int m, int k) {
  if (m >= static_cast<int>(c[l].size()) || k >= static_cast<int>(c[l][m].size())) return MissingValue;
  return c[l][m][k];
}

// A transform that takes the logarithm of the value (no room for a zero).
double ScaleOf(int Station) {
  return Station >= 0 && Station < static_cast<int>(Q2dStationScale.size()) ? Q2dStationScale[Station]
                                                                            : Q2dDataScale;
}
bool LogarithmicTransform(int Component, int Station) {
  return Component == 0 || (TimeDomain && ScaleOf(Station) == 0.0);
}

// The signed-log scale of one reading of a decay that changes sign: the
// sounding's scale, but never below a hundredth of the reading itself, the
// scale the station inversion gives it. Below its scale the signed logarithm
// is a plain logarithm with a sign, so that with a scale far below the
// readings (one sounding of a survey got 1e-24) every gate of the wrong sign
// is a residual of tens of decades, which no layered model closes: a
// least-squares fit then drives the late response of the sounding towards
// zero and its misfit far beyond what its own inversion leaves.
double PointScale(int Component, int Station, double Observed) {
  const double scale = ScaleOf(Station);
  if (!TimeDomain || Component != 1 || scale == 0.0 || MinLogDecade > 0) return scale;
  return std::max(scale, 0.01 * std::fabs(Observed));
}

// Calls Body(component, receiver, channel, value, weight) for every used point
// of the station, in data order.
template <class F>
void ForEachUsedPoint(const StationData& st, F Body) {
  for (int c = FirstComponent(); c <= 1; ++c)
    for (int m = 0; m < static_cast<int>(st.Data[c].size()); ++m)
      for (int k = 0; k < static_cast<int>(st.Data[c][m].size()); ++k) {
        const double v = st.Data[c][m][k], w = ValueAt(st.Weights, c, m, k);
        if (v == MissingValue || w == MissingValue || !(w > 0)) continue;
        Body(c, m, k, v, w);
      }
}

StationData& StationAt(po& P, int s) { return P.Profile.Stations[Q2dStations[s]]; }
const StationData& StationAt(const po& P, int s) { return P.Profile.Stations[Q2dStations[s]]; }

bool Bounded(const Q2dParameter& p) { return p.FreeMin != 0.0 || p.FreeMax != 0.0; }

double ModelValueOf(const Q2dParameter& p, double Free) {
  double v = BoundedMapInverse(Q2dMaps[p.Kind], Free);
  if ((p.ValueMin != 0.0 || p.ValueMax != 0.0) && p.ValueMin <= p.ValueMax)
    v = std::clamp(v, p.ValueMin, p.ValueMax);
  return v;
}

bool LogScaleKind(int Kind) { return Kind == 0 || Kind == 2; }

// The bounds a layer value may take: the cell's own limits when it has any,
// else the kind's hard limits - the bounds the station inversion gives the
// same value, so that a line run can reach every model the stations reach
// alone (a run held to the narrower default range left a conductor below
// 1 ohm-m, which the stations fit alone, pinned at the bound and misfit by
// several times). A logarithmic kind keeps a positive lower bound.
std::pair<double, double> ValueBoundsOf(const StationData& st, int Kind, int Layer) {
  const arofcomplexM& limits = st.ParamLimits[Kind];
  const Complex lim = Layer < static_cast<int>(limits.size()) ? limits[Layer] : Complex{};
  double lo = ParamMinLimits[Kind], hi = ParamMaxLimits[Kind];
  if (lim.Re != 0.0 || lim.Im != 0.0) {
    lo = lim.Re;
    hi = lim.Im;
  }
  if (LogScaleKind(Kind) && !(lo > 0)) lo = std::max(ParamMinLimits[Kind], 1e-4 * std::fabs(hi));
  return {lo, std::max(lo, hi)};
}

bool StopNow() { return StopRequested || CurrentProgress().StopPolled(); }

// The same grid: equal layer counts and equal depths below the top (to a
// rounding tolerance: depths rebuilt from another top differ in the last bits).
bool SameLayerGrid(const StationData& a, const StationData& b, int N) {
  if (a.Depth.size() != b.Depth.size() || static_cast<int>(a.Depth.size()) != N ||
      a.Thickness.size() + 1 != a.Depth.size() || a.Thickness.size() != b.Thickness.size())
    return false;
  for (const auto& p : b.Params)
    if (static_cast<int>(p.size()) != N) return false;
  for (size_t i = 0; i < a.Depth.size(); ++i) {
    const double da = a.Depth[i] - a.Depth[0], db = b.Depth[i] - b.Depth[0];
    if (std::fabs(da - db) > 1e-9 * std::max(1.0, std::fabs(da))) return false;
  }
  return true;
}

void TakeFirstStationGrid(const StationData& first, StationData& st) {
  st.Thickness = first.Thickness;
  DepthsFromThicknesses(st);
  st.Params = first.Params;
  st.ParamLimits = first.ParamLimits;
  st.ParamRange = first.ParamRange;
  st.ParamFixed = first.ParamFixed;
  st.ThicknessFixed = first.ThicknessFixed;
  st.ThicknessLimits = first.ThicknessLimits;
  st.ThicknessRange = first.ThicknessRange;
  st.DepthFixed = first.DepthFixed;
  st.DepthLimits.assign(st.Depth.size(), Complex{0, 0});
  st.DepthRange.assign(st.Depth.size(), Complex{0, 0});
  st.ResponseValid = false;
}

// The objective of the models whose responses the data points hold.
double ObjectiveOfCurrentData() {
  for (auto& p : Q2dParams) p.SavedReference = p.Reference;
  if (ReferenceModelKind == 0)
    UpdateQ2dMedianReference();
  else if (ReferenceModelKind == 2)
    for (auto& p : Q2dParams) p.Reference = p.IterationStart;
  const double result = SmoothingFactor * Q2dModelNorm() + Q2dDataMisfit();
  for (auto& p : Q2dParams) p.Reference = p.SavedReference;
  return result;
}

// Each data point's calculated value from its station's curves.
void TakeStationResponses(const po& P) {
  for (auto& d : Q2dData) {
    const StationData& st = StationAt(P, d.Station);
    const double calc = ValueAt(st.Calc, d.Component, d.Receiver, d.Channel);
    d.CalculatedT = calc == MissingValue ? d.ObservedT : Q2dTransform(d.Component, calc, d.Scale);
    d.Calculated = ValueAt(st.CalcReIm, d.Component, d.Receiver, d.Channel);
  }
}

// Each station's response on the line-run threads, each thread taking the
// next station not yet begun: a station that lands on another thread than
// last time has its geometry prepared again there (a small cost against the
// whole pass waiting for one thread that the machine's other work slowed
// down, as a fixed station-to-thread split did). The window thread meanwhile
// shows how far it got and lets messages run. With Keep, each
// station as it is afterwards - all but its set-up, which holds the
// modeller's work data - is copied into Keep, so that the damping search can
// go back to the models of its best candidate without computing them again.
void ForwardStations(po& P, std::vector<StationData>* Keep) {
  const int S = static_cast<int>(Q2dStations.size());
  if (Keep != nullptr) Keep->resize(S);
  std::atomic<int> done{0};
  RunLineJobs(
      S,
      [&](int s) {
        StationData& st = StationAt(P, s);
        StationForwardResponse(st, false, false, false, P);
        if (Keep != nullptr) {
          multireceiver setup = std::move(st.Setup);
          (*Keep)[s] = st;
          st.Setup = std::move(setup);
        }
        done.fetch_add(1);
      },
      [&] {
        ShowStationCount(done.load(), S);
        return true;
      },
      false);
  TakeStationResponses(P);
}

// One run of InvertPseudo2D with the gradients of its current iteration.
class Q2dRun {
 public:
  explicit Q2dRun(po& P) : P_(P) {}

  void Iterate() {
    WriteQ2dModels(P_);
    Q2dForward(P_);
    // Each sounding's pull is bounded from the start, so that the first (and
    // largest) step is not chosen for an odd sounding.
    Q2dCapOutlierSoundings(true);
    double mu = SmoothingFactor;
    for (int i = 1;; ++i) {
      statusText = "Iteration " + std::to_string(i);
      // 1.
      if (!BuildQ2dJacobian(P_)) break;
      PumpMessages();
      // 2., 3.
      if (ReferenceModelKind == 0)
        UpdateQ2dMedianReference();
      else if (ReferenceModelKind == 2)
        for (auto& p : Q2dParams) p.Reference = p.Previous;
      for (auto& p : Q2dParams) p.IterationStart = p.Free;
      // 4., 5.
      const arofdoubleM h = Q2dJtJDiagonal();
      if (Q2dUseColumnScaling) {
        if (i == 1) {
          Q2dColumnScale.assign(Q2dParams.size(), 1.0);
          for (size_t j = 0; j < Q2dParams.size(); ++j)
            if (Q2dParams[j].Kind <= 1 && h[j] != 0.0) Q2dColumnScale[j] = std::pow(h[j], -0.25);
        }
        for (int j = 0; j < Q2dColumns.RowCount(); ++j) Q2dColumns.ScaleRow(j, Q2dColumnScale[j]);
      }
      // 6.
      gData_ = Q2dDataGradient();
      gReg_ = Q2dSmoothingGradient();
      // 7.
      if (Optimization) {
        double hi = -1e30, lo = 1e30;
        for (int j = 0; j < Q2dCellCount; ++j) {
          hi = std::max(hi, h[j]);
          if (h[j] > 0) lo = std::min(lo, h[j]);
        }
        // Without any positive diagonal (no sensitivity) the range is fixed.
        if (!(hi > 0)) {
          lo = 1e-5;
          hi = 0.1;
        } else {
          lo = std::max(lo, 1e-6 * hi);
          hi = 2 * hi;
        }
        // From the third iteration on the search stays near the damping the
        // last one chose (a fifth of it to three times it), as the station
        // inversion does: five candidates over the whole range of the
        // diagonal lie some forty times apart, so that the best of them was
        // often far from the best damping and the run crept along with
        // over-damped steps until the iteration limit.
        if (i > 2 && lastLambda_ > 0) {
          lo = 0.2 * lastLambda_;
          hi = 3.0 * lastLambda_;
        }
        // The objective of the iteration's start model, under this
        // iteration's weights and reference: a step is taken only when it
        // lowers it.
        const double start = ObjectiveOfCurrentData();
        if (!SearchDamping(i == 1 ? 10 : 5, std::log(hi), std::log(lo), start) && !StopNow()) {
          // No damping lowers the objective any more (by more than a
          // thousandth): the run ends with the best model.
          break;
        }
      } else {
        SolveStep(std::log(std::max(mu, 1e-300)));
        mu /= 1.2;
      }
      // 8.
      if (StopNow()) break;
      // 9., 10.
      for (auto& p : Q2dParams) p.Previous = p.IterationStart;
      // With robust weights off the points keep their own weights, as in
      // the station inversion. (Reweighting every point against the current
      // residuals took the gates a model still far from the fit had not yet
      // reached for outliers and lowered their pull, so that a sounding
      // that fits alone stayed at twice its misfit on the line.)
      if (RobustWeights) Q2dReweightRobust();
      Q2dCapOutlierSoundings(false);
      // 11. Only the models changed: the sections and curves of the models
      // are redrawn; the pseudo-sections, which show the observed data, are
      // refilled once at the end (refilling them here gave the same picture
      // at the cost of a triangulation and contouring per iteration). With
      // the stations computed on every core an iteration takes a fraction of
      // a second, and redrawing after each one cost the window more than the
      // run itself: the models are redrawn at most every kRedrawInterval.
      UpdateMisfits();
      const auto now = std::chrono::steady_clock::now();
      if (now - lastRedraw_ >= kRedrawInterval) {
        CurrentViews().RefreshSections(P_);
        lastRedraw_ = now;
      }
      statusText = "Iteration " + std::to_string(i) + ": " + FloatToStrFixed(MeanMisfit(), 2, true) + " %";
      PumpMessages();
      if (i >= MaxIterations) break;
    }
  }

  void UpdateMisfits() {
    for (int s = 0; s < static_cast<int>(Q2dStations.size()); ++s) StationMisfit(StationAt(P_, s));
  }

  void RefreshViews(bool WithData) {
    UpdateMisfits();
    CurrentViews().RefreshSections(P_);
    if (WithData) CurrentViews().RefreshCurves(P_);
  }

 private:
  double MeanMisfit() const {
    double sum = 0;
    int n = 0;
    for (int s = 0; s < static_cast<int>(Q2dStations.size()); ++s) {
      const double m = StationAt(P_, s).Misfit;
      if (m == MissingValue) continue;
      sum += m;
      ++n;
    }
    return n > 0 ? sum / n : 0.0;
  }

  // The right-hand side of the damped system: the same for every damping.
  arofdoubleM RightHandSide() const {
    arofdoubleM b = gData_;
    VectorAxpy(b, -0.5 * SmoothingFactor, gReg_);
    return b;
  }

  // The solution of the damped system of damping Lambda (column-scaled).
  static arofdoubleM SolveSystem(const arofdoubleM& b, double Lambda) {
    const LinearOperator A = [Lambda](const arofdoubleM& v, arofdoubleM& y) {
      ApplyQ2dNormalOperator(v, Lambda, y);
    };
    return SolveBiCGStabBest(A, b, 50, 1e-8);
  }

  // The objective of the model of damping exp(LogLambda); NaN when a stop
  // arrived after the solve (the stations then keep the iteration's start).
  double SolveStep(double LogLambda) {
    return TakeStep(LogLambda, SolveSystem(RightHandSide(), std::exp(LogLambda)));
  }

  // Moves the free values by the solution y of the system of damping
  // exp(LogLambda) from the iteration's start and returns the objective of
  // the new models.
  double TakeStep(double LogLambda, const arofdoubleM& y, std::vector<StationData>* Keep = nullptr) {
    Q2dLambda = std::exp(LogLambda);
    if (StopNow()) return std::nan("");
    for (size_t j = 0; j < Q2dParams.size(); ++j) {
      Q2dParameter& p = Q2dParams[j];
      double d = y[j] * (Q2dUseColumnScaling ? Q2dColumnScale[j] : 1.0);
      if (!std::isfinite(d) || p.Fixed) d = 0.0;
      p.Free = p.IterationStart + d;
      if (Bounded(p)) p.Free = std::clamp(p.Free, p.FreeMin, std::max(p.FreeMin, p.FreeMax));
    }
    WriteQ2dModels(P_);
    ForwardStations(P_, Keep);
    return ObjectiveOfCurrentData();
  }

  // The logarithm of candidate i's damping, i = 0 .. Count-1 from LogLo up.
  static double CandidateLogLambda(int i, int Count, double LogHi, double LogLo) {
    return LogLo + (LogHi - LogLo) * i / std::max(Count - 1, 1);
  }

  // The solutions of every candidate's system, by candidate. The systems
  // differ only in their damping, so they are solved side by side on the
  // line-run threads (the largest damping first, the order in which they are
  // tried); each solve is the same sequence of operations on any thread, under
  // the calling thread's floating-point modes, so the steps are the ones a
  // solve on the calling thread gives. A stop leaves the candidates not yet
  // begun empty.
  std::vector<arofdoubleM> SolveCandidates(int Count, double LogHi, double LogLo) {
    const arofdoubleM b = RightHandSide();
    PrepareQ2dSmoothingOperator();
    const unsigned int modes = _mm_getcsr();
    std::vector<arofdoubleM> steps(Count);
    RunLineJobs(
        Count,
        [&](int k) {
          const int i = Count - 1 - k;
          const unsigned int kept = _mm_getcsr();
          _mm_setcsr(modes);
          steps[i] = SolveSystem(b, std::exp(CandidateLogLambda(i, Count, LogHi, LogLo)));
          _mm_setcsr(kept);
        },
        [] {
          PumpMessages();
          return !StopNow();
        });
    return steps;
  }

  // Progress: the start objective lowered by more than a thousandth (a
  // smaller gain is rounding, not progress).
  static bool Progresses(double Objective, double Start) { return Objective < Start * (1.0 - 1e-3); }

  void BackToIterationStart() {
    for (auto& p : Q2dParams) p.Free = p.IterationStart;
    WriteQ2dModels(P_);
    Q2dForward(P_);
  }

  // Candidates from the largest damping down; the stations end with the best
  // one evaluated (also when a stop cut the search short), or with the
  // iteration's start model when no candidate lowers Start (a step that
  // raises the objective is never taken). False when the search made no
  // progress.
  bool SearchDamping(int Count, double LogHi, double LogLo, double Start) {
    double best = 1e40, bestObjective = 1e300;
    arofdoubleM bestFree;
    bool lastIsBest = false, evaluated = false;
    const std::vector<arofdoubleM> steps = SolveCandidates(Count, LogHi, LogLo);
    for (int i = Count - 1; i >= 0; --i) {
      PumpMessages();
      if (StopNow() || steps[i].empty()) break;
      const double logLambda = CandidateLogLambda(i, Count, LogHi, LogLo);
      const double objective = TakeStep(logLambda, steps[i], &candidate_);
      if (std::isnan(objective) && StopNow()) break;
      evaluated = true;
      const double phi = std::log(std::max(objective, 1e-30));
      lastIsBest = phi < best;
      if (lastIsBest) {
        best = phi;
        bestObjective = objective;
        lastLambda_ = std::exp(logLambda);
        bestFree.resize(Q2dParams.size());
        for (size_t j = 0; j < Q2dParams.size(); ++j) bestFree[j] = Q2dParams[j].Free;
        std::swap(best_, candidate_);
      }
    }
    if (evaluated && !bestFree.empty() && !(bestObjective < Start)) {
      BackToIterationStart();
      return false;
    }
    const bool progress = !evaluated || Progresses(bestObjective, Start);
    if (lastIsBest || !evaluated) return progress;
    // Back to the winner, whose stations were kept as its forward left them,
    // or to the iteration's start when no candidate gave a number.
    for (size_t j = 0; j < Q2dParams.size(); ++j)
      Q2dParams[j].Free = bestFree.empty() ? Q2dParams[j].IterationStart : bestFree[j];
    if (bestFree.empty()) {
      WriteQ2dModels(P_);
      Q2dForward(P_);
    } else {
      for (size_t s = 0; s < Q2dStations.size(); ++s) {
        StationData& st = StationAt(P_, static_cast<int>(s));
        // A forward in the time domain copies the first curve into the
        // real-part curve before it makes that curve's apparent
        // resistivities anew, so computing the winner again would leave
        // there the curve of the candidate evaluated last: the station
        // keeps that copy as the computation would.
        ararofdoubleM lastFirst;
        const bool keepFirst = TimeDomain && !InvertReIm;
        if (keepFirst) lastFirst = std::move(st.Calc[0]);
        multireceiver setup = std::move(st.Setup);
        st = std::move(best_[s]);
        st.Setup = std::move(setup);
        if (keepFirst) st.CalcReIm[0] = std::move(lastFirst);
      }
      WriteQ2dModels(P_);
      TakeStationResponses(P_);
    }
    return progress && !bestFree.empty();
  }

  static constexpr auto kRedrawInterval = std::chrono::milliseconds(400);
  po& P_;
  arofdoubleM gData_, gReg_;
  // The stations after the forward of the candidate being evaluated, and
  // after that of the search's best candidate so far.
  std::vector<StationData> candidate_, best_;
  double lastLambda_ = 0.0;  // the damping of the last search's best candidate
  std::chrono::steady_clock::time_point lastRedraw_ = std::chrono::steady_clock::now();
};

}  // namespace

double Q2dTransform(int Component, double v) { return Q2dTransform(Component, v, Q2dDataScale); }

double Q2dTransform(int Component, double v, double Scale) {
  if (TimeDomain) {
    if (Scale == 0.0) return std::log(std::fabs(v));
    return SignedLog(DataMadePositive ? std::fabs(v) : v, Scale);
  }
  if (Component == 0) return std::log(std::fabs(v));
  return NegatePhase ? std::fabs(v) : v;
}

double Q2dTransformDerivative(int Component, double v) {
  return Q2dTransformDerivative(Component, v, Q2dDataScale);
}

double Q2dTransformDerivative(int Component, double v, double Scale) {
  const double sign = v < 0 ? -1.0 : 1.0;
  if (TimeDomain) {
    if (Scale == 0.0) return 1.0 / v;
    const double s = DataMadePositive ? sign : 1.0;
    return s / ((std::fabs(v) / Scale + 1.0) * Scale * 2.3026);
  }
  if (Component == 0) return 1.0 / v;
  return NegatePhase ? sign : 1.0;
}

double ChooseQ2dDataScale(double Threshold, const po& P) {
  arofintM all(Q2dStations.size());
  for (size_t s = 0; s < all.size(); ++s) all[s] = static_cast<int>(s);
  return ChooseQ2dDataScale(Threshold, all, P);
}

double ChooseQ2dDataScale(double Threshold, const arofintM& Stations, const po& P) {
  arofdoubleM v, t;
  const arofdoubleM& times = P.Profile.Times;
  for (int s : Stations)
    ForEachUsedPoint(StationAt(P, s), [&](int c, int, int k, double value, double) {
      if (c != 1) return;
      v.push_back(value);
      t.push_back(k < static_cast<int>(times.size()) ? times[k] : 0.0);
    });
  auto negative = [](double x) { return x < 0; };
  const size_t neg = std::count_if(v.begin(), v.end(), negative);
  if (v.size() <= 1 || neg == 0 || neg == v.size()) return 0.0;
  // Mean of the (up to) four largest distinct magnitudes.
  double f0 = 0.0, below = std::numeric_limits<double>::infinity();
  int taken = 0;
  for (; taken < 4; ++taken) {
    double m = -1.0;
    for (double x : v)
      if (std::fabs(x) < below) m = std::max(m, std::fabs(x));
    if (m < 0) break;
    f0 += m;
    below = m;
  }
  f0 /= taken;
  // The smallest scale at which the jumps across a sign change do not yet
  // outweigh the jumps between gates of one sign. Without any consecutive
  // pair of opposite signs every scale passes; with no pair of equal signs
  // none does. When none passes, the largest candidate (the most nearly
  // linear transform) is kept.
  double result = f0;
  for (int k = 0; k < 100; ++k) {
    const double F = f0 / std::pow(2.0, k);
    double S = 0, D = 0;
    int same = 0, opposite = 0;
    for (size_t l = 0; l + 1 < v.size(); ++l) {
      if (!(t[l] < t[l + 1])) continue;
      const double jump = std::fabs(SignedLog(v[l], F) - SignedLog(v[l + 1], F));
      if ((v[l] < 0) == (v[l + 1] < 0)) {
        S += jump;
        ++same;
      } else {
        D += jump;
        ++opposite;
      }
    }
    bool passes;
    if (opposite == 0)
      passes = true;
    else if (same == 0)
      passes = false;
    else
      passes = std::fabs((S / opposite) / (D / same)) > Threshold;
    if (passes) result = F;
  }
  return result;
}

void BuildQ2dData(const po& P) {
  Q2dData.clear();
  for (int s = 0; s < static_cast<int>(Q2dStations.size()); ++s)
    ForEachUsedPoint(StationAt(P, s), [&](int c, int m, int k, double v, double w) {
      // ln 0 has no value: a zero is not used where the transform is a logarithm.
      if (v == 0.0 && LogarithmicTransform(c, s)) return;
      Q2dDataPoint d;
      d.Scale = PointScale(c, s, v);
      d.ObservedT = Q2dTransform(c, v, d.Scale);
      d.BaseWeight = d.Weight = w;
      d.CalculatedT = d.ObservedT;
      d.Calculated = MissingValue;
      d.Component = c;
      d.Receiver = m;
      d.Channel = k;
      d.Station = s;
      Q2dData.push_back(d);
    });
}

void BuildQ2dParams(const po& P) {
  Q2dParams.clear();
  const int N = Q2dLayerCount;
  for (int kind : Q2dKinds)
    for (int s = 0; s < static_cast<int>(Q2dStations.size()); ++s) {
      const StationData& st = StationAt(P, s);
      for (int k = 0; k < N; ++k) {
        Q2dParameter p;
        p.Kind = kind;
        p.Layer = k;
        p.Station = s;
        const double value = st.Params[kind][k];
        p.Free = BoundedMapForward(Q2dMaps[kind], value);
        std::tie(p.ValueMin, p.ValueMax) = ValueBoundsOf(st, kind, k);
        p.FreeMin = BoundedMapForward(Q2dMaps[kind], p.ValueMin);
        p.FreeMax = BoundedMapForward(Q2dMaps[kind], p.ValueMax);
        p.Free = std::clamp(p.Free, p.FreeMin, std::max(p.FreeMin, p.FreeMax));
        p.Fixed = k < static_cast<int>(st.ParamFixed[kind].size()) && st.ParamFixed[kind][k];
        p.Value = p.Fixed ? value : ModelValueOf(p, p.Free);
        p.Reference = p.Previous = p.IterationStart = p.Free;
        Q2dParams.push_back(p);
      }
    }
}

void PrepareQ2d(po& P) {
  auto& stations = P.Profile.Stations;
  const int n = static_cast<int>(stations.size());
  // 1.
  Q2dStations.resize(n);
  for (int s = 0; s < n; ++s) Q2dStations[s] = s;
  Q2dLayerCount = n > 0 ? static_cast<int>(stations[0].Params[0].size()) : 0;
  // A first model whose arrays disagree on the layer count gives no grid to
  // share: nothing is inverted.
  if (n > 0 && !SameLayerGrid(stations[0], stations[0], Q2dLayerCount)) Q2dLayerCount = 0;
  Q2dCellCount = n * Q2dLayerCount;
  // 2.
  for (int s = 1; s < n && Q2dLayerCount > 0; ++s)
    if (!SameLayerGrid(stations[0], stations[s], Q2dLayerCount))
      TakeFirstStationGrid(stations[0], stations[s]);
  // 3. Permeability has no map: it is not inverted here. The smoothness
  // term compares free values across cells, so each kind has one map, over
  // all bounds its cells have; each value is then held within its own.
  Q2dKinds.clear();
  for (int kind = 0; kind < 4; ++kind) {
    if (DefaultInvert[kind]) Q2dKinds.push_back(kind);
    double lo = 0, hi = 0;
    bool any = false;
    for (int s = 0; s < n && Q2dLayerCount > 0; ++s)
      for (int k = 0; k < Q2dLayerCount; ++k) {
        const auto [a, b] = ValueBoundsOf(stations[s], kind, k);
        lo = any ? std::min(lo, a) : a;
        hi = any ? std::max(hi, b) : b;
        any = true;
      }
    if (!any) std::tie(lo, hi) = std::pair{ParamMinLimits[kind], ParamMaxLimits[kind]};
    BoundedMapSetup(Q2dMaps[kind], LogScaleKind(kind), lo, hi, 0.9);
  }
  // 4.
  // Each sounding's decay chooses its own transform: a sounding whose
  // readings change sign gets a signed-log scale from its own readings, the
  // others keep the plain logarithm. (One scale for the whole line, chosen
  // because one sounding changes sign, squeezed the late gates of every
  // other sounding of the line and spoiled their fit.) Q2dDataScale is the
  // largest of them.
  Q2dDataScale = 0.0;
  Q2dStationScale.assign(Q2dStations.size(), 0.0);
  if (TimeDomain)
    for (size_t s = 0; s < Q2dStations.size(); ++s) {
      Q2dStationScale[s] =
          MinLogDecade > 0 ? MinLogDecade : ChooseQ2dDataScale(0.9, {static_cast<int>(s)}, P);
      Q2dDataScale = std::max(Q2dDataScale, Q2dStationScale[s]);
    }
  // 5.
  BuildQ2dData(P);
  BuildQ2dParams(P);
  Q2dColumns = SparseMatrix{};
  Q2dColumnScale.assign(Q2dParams.size(), 1.0);
  BuildQ2dSmoothness(P);
  RelaxQ2dSmoothnessAtBoundaries(WindowInputs.Boundaries, P);
}

void UpdateQ2dMedianReference() {
  for (int kind : Q2dKinds) {
    arofdoubleM values;
    for (const auto& p : Q2dParams)
      if (p.Kind == kind) values.push_back(p.Free);
    const double m = Median(values);
    for (auto& p : Q2dParams)
      if (p.Kind == kind) p.Reference = m;
  }
}

void WriteQ2dModels(po& P) {
  for (auto& p : Q2dParams) {
    if (p.Fixed) continue;
    p.Value = ModelValueOf(p, p.Free);
    StationAt(P, p.Station).Params[p.Kind][p.Layer] = p.Value;
  }
}

void Q2dForward(po& P) { ForwardStations(P, nullptr); }

bool BuildQ2dJacobian(po& P) {
  const int S = static_cast<int>(Q2dStations.size()), N = Q2dLayerCount;
  const size_t n = P.Profile.Times.size();
  std::vector<std::vector<SparseEntry>> rows(Q2dParams.size());
  // Data are ordered by station: the first point of each station.
  arofintM first(S + 1, static_cast<int>(Q2dData.size()));
  for (int d = static_cast<int>(Q2dData.size()) - 1; d >= 0; --d) first[Q2dData[d].Station] = d;
  for (int s = S - 1; s >= 0; --s) first[s] = std::min(first[s], first[s + 1]);
  const double unit = TimeDomain ? 1e6 : 1.0;
  // Each station's sensitivities fill only its own parameters' rows, so the
  // stations run on the line-run threads, each thread taking the next station
  // not yet begun; a stop skips the stations not yet begun.
  std::atomic<int> done{0};
  std::atomic<bool> stopped{false};
  RunLineJobs(
      S,
      [&](int s) {
        if (StopRequested.load()) {
          stopped = true;
          return;
        }
        StationData& st = StationAt(P, s);
        arararofdoubleM sens;
        StationSensitivities(st, st, P, sens);
        for (int k = 0; k < N; ++k)
          for (int d = first[s]; d < first[s + 1]; ++d) {
            const Q2dDataPoint& pt = Q2dData[d];
            if (pt.Calculated == MissingValue) continue;
            const size_t index = TimeDomain ? n * pt.Receiver + pt.Channel
                                            : 2 * n * pt.Receiver + n * pt.Component + pt.Channel;
            const double common =
                Q2dTransformDerivative(pt.Component, pt.Calculated, pt.Scale) * pt.Weight * unit;
            for (size_t r = 0; r < Q2dKinds.size(); ++r) {
              const int kind = Q2dKinds[r];
              const size_t j = r * Q2dCellCount + static_cast<size_t>(s) * N + k;
              const Q2dParameter& p = Q2dParams[j];
              if (p.Fixed || static_cast<size_t>(kind) >= sens.size() ||
                  static_cast<size_t>(k) >= sens[kind].size() || index >= sens[kind][k].size())
                continue;
              const double sv = sens[kind][k][index];
              if (sv == MissingValue) continue;
              const double value = BoundedMapDerivative(Q2dMaps[kind], p.Value) * sv * common;
              if (std::isfinite(value)) rows[j].push_back({d, value});
            }
          }
        done.fetch_add(1);
      },
      [&] {
        ShowStationCount(done.load(), S);
        return !StopNow();
      },
      false);
  if (stopped || StopNow()) return false;
  Q2dColumns = SparseFromRows(rows, static_cast<int>(Q2dData.size()));
  return true;
}

arofdoubleM Q2dDataGradient() {
  arofdoubleM g(Q2dColumns.RowCount(), 0.0);
  for (int i = 0; i < Q2dColumns.RowCount(); ++i)
    for (int e = Q2dColumns.RowStart[i]; e < Q2dColumns.RowStart[i + 1]; ++e) {
      const Q2dDataPoint& d = Q2dData[Q2dColumns.Columns[e]];
      g[i] += Q2dColumns.Values[e] * (d.ObservedT - d.CalculatedT) * d.Weight;
    }
  return g;
}

arofdoubleM Q2dJtJDiagonal() {
  arofdoubleM h(Q2dColumns.RowCount(), 0.0);
  for (int i = 0; i < Q2dColumns.RowCount(); ++i)
    for (int e = Q2dColumns.RowStart[i]; e < Q2dColumns.RowStart[i + 1]; ++e)
      h[i] += Q2dColumns.Values[e] * Q2dColumns.Values[e];
  return h;
}

void ApplyQ2dNormalOperator(const arofdoubleM& v, double Lambda, arofdoubleM& y) {
  thread_local arofdoubleM Jv;
  Q2dColumns.MultiplyTransposed(v, Jv);
  Q2dColumns.Multiply(Jv, y);
  ApplyQ2dSmoothing(v, Lambda, y);
}

double Q2dDataMisfit() {
  double sum = 0, weights = 0;
  for (const auto& d : Q2dData) {
    const double r = (d.ObservedT - d.CalculatedT) * d.Weight;
    sum += r * r;
    weights += d.Weight;
  }
  return weights > 0 ? sum / weights : 0.0;
}

double Q2dObjective(po& P) {
  Q2dForward(P);
  return ObjectiveOfCurrentData();
}

void Q2dReweightRobust() {
  // Each point is judged against the residuals of its own sounding and
  // component, as the station inversion judges it, and against the current
  // residuals only: the robust weights are made anew from the base weights
  // each time. (Judged against the whole line, and lowered for good, every
  // gate of a sounding the run had not yet fitted, such as one far more
  // conductive than its neighbours, looked like an outlier: its weights fell
  // in every iteration, and the sounding stayed far from its fit.) The
  // factor of a sounding's outlier cap is kept; the cap judges the sounding
  // again afterwards.
  const size_t n = Q2dData.size();
  const size_t S = Q2dStations.size();
  const auto factor = [&](int station) {
    return Q2dSoundingFactor.size() == S && station >= 0 && static_cast<size_t>(station) < S &&
                   Q2dSoundingFactor[station] > 0
               ? Q2dSoundingFactor[station]
               : 1.0;
  };
  // The points come in the order station, component, receiver, channel:
  // each sounding's component is one run of them.
  size_t first = 0;
  while (first < n) {
    size_t last = first + 1;
    while (last < n && Q2dData[last].Station == Q2dData[first].Station &&
           Q2dData[last].Component == Q2dData[first].Component)
      ++last;
    double S1 = 0, S2 = 0;
    for (size_t d = first; d < last; ++d) {
      const Q2dDataPoint& p = Q2dData[d];
      const double e = std::fabs(p.CalculatedT - p.ObservedT) * p.BaseWeight;
      S1 += std::sqrt(p.BaseWeight) * e;
      S2 += std::pow(p.BaseWeight, 0.25) * std::sqrt(e);
    }
    const double f = factor(Q2dData[first].Station);
    for (size_t d = first; d < last; ++d) {
      Q2dDataPoint& p = Q2dData[d];
      double w = p.BaseWeight;
      const double e = std::fabs(p.CalculatedT - p.ObservedT) * p.BaseWeight;
      if (e != 0 && S2 != 0) {
        const double b = std::sqrt(w) / e * (S1 / S2);
        if (w > b) w = b;
      }
      p.Weight = w * f;
    }
    first = last;
  }
}

void Q2dCapOutlierSoundings(bool WeightsRebuilt) {
  const size_t S = Q2dStations.size();
  if (WeightsRebuilt || Q2dSoundingFactor.size() != S) Q2dSoundingFactor.assign(S, 1.0);
  arofdoubleM sum(S, 0.0);
  arofintM count(S, 0);
  for (const auto& d : Q2dData) {
    if (d.Station < 0 || static_cast<size_t>(d.Station) >= S) continue;
    const double r = (d.ObservedT - d.CalculatedT) * d.Weight;
    sum[d.Station] += r * r;
    ++count[d.Station];
  }
  arofdoubleM share(S, 0.0), shares;
  for (size_t s = 0; s < S; ++s)
    if (count[s] > 0) {
      share[s] = sum[s] / count[s];
      shares.push_back(share[s]);
    }
  if (shares.size() < 3) return;
  const double bound = OutlierSoundingRatio * OutlierSoundingRatio * Median(shares);
  if (!(bound > 0) || !std::isfinite(bound)) return;
  arofdoubleM change(S, 1.0);
  bool any = false;
  for (size_t s = 0; s < S; ++s) {
    // The share without the factor the weights carry from last time.
    const double own = share[s] / (Q2dSoundingFactor[s] * Q2dSoundingFactor[s]);
    const double wanted = own > bound && std::isfinite(own) ? std::sqrt(bound / own) : 1.0;
    change[s] = wanted / Q2dSoundingFactor[s];
    Q2dSoundingFactor[s] = wanted;
    any = any || change[s] != 1.0;
  }
  // One pass over the points, not one per sounding.
  if (any)
    for (auto& d : Q2dData)
      if (d.Station >= 0 && static_cast<size_t>(d.Station) < S) d.Weight *= change[d.Station];
}

void InvertPseudo2D(po& P) {
  // 1. Thicknesses are never inverted here.
  StopRequested = false;
  statusText.clear();
  // One undo step for the whole line.
  UndoGroup step(P);
  const bool keptThickness = DefaultInvert[5];
  DefaultInvert[5] = false;
  // 2.
  PrepareQ2d(P);
  Q2dRun run(P);
  // 3., 4. Nothing to fit without two stations, a datum and a free value.
  if (Q2dStations.size() >= 2 && !Q2dData.empty() && !Q2dParams.empty()) run.Iterate();
  // 5.
  run.RefreshViews(true);
  PumpMessages();
  DefaultInvert[5] = keptThickness;
  LineRunReport report;
  report.Count = static_cast<int>(Q2dStations.size());
  report.Stopped = StopRequested.load();
  arofdoubleM misfits;
  for (int s = 0; s < report.Count; ++s) misfits.push_back(StationAt(P, s).Misfit);
  report.Done = report.Count;
  report.MedianMisfit = misfits.empty() ? 0.0 : Median(misfits);
  SetLastLineRun(report);
}

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "core/globals.h"
#include "core/interpolation.h"
#include "core/number_text.h"
#include "core/progress_observer.h"
#include "core/services.h"
#include "core/settings.h"
#include "core/station_misfit.h"
#include "core/station_ops.h"
#include "inversion/merge_layers.h"
#include "inversion/station_inversion.h"
#include "inversion/view_inputs.h"

double Inversion15DCorrelationFactor = 10.0;

namespace {

// Observed and calculated values are taken by magnitude when the data were
// made positive, or when the frequency-domain phase is negated.
bool AbsoluteData() { return DataMadePositive || (NegatePhase && !TimeDomain); }

template <class A>
bool Has(const A& a, size_t i) {
  return i < a.size();
}

double At(const CurveSet& c, int l, int m, int k) {
  if (!Has(c[l], m) || !Has(c[l][m], k)) return MissingValue;
  return c[l][m][k];
}

}  // namespace

double DataTransform(double Scale, double v) {
  if (Scale == 0.0) return std::log(std::fabs(v));
  if (AbsoluteData()) v = std::fabs(v);
  if (Scale > 0.0) return SignedLog(v, Scale);
  return InvertReIm ? v : v / 30.0;
}

double DataTransformDerivative(double Scale, double v) {
  if (Scale == 0.0) return 1.0 / v;
  const double num = AbsoluteData() ? (v >= 0.0 ? 1.0 : -1.0) : 1.0;
  if (Scale > 0.0) return num / ((std::fabs(v) / Scale + 1.0) * Scale * 2.3026);
  return InvertReIm ? num : num / 30.0;
}

double ModulusPhaseToReIm(int l, double Phase, double Modulus) {
  const double phi = Phase / 180.0 * std::numbers::pi;
  const double sc = (phi < -std::numbers::pi / 2 || phi > std::numbers::pi / 2) ? -1.0 : 1.0;
  const double ss = phi < 0 ? -1.0 : 1.0;
  return l == 0 ? -sc * Modulus * std::fabs(std::cos(phi)) : -ss * Modulus * std::fabs(std::sin(phi));
}

double ReImPointWeight(int l, double PhaseWeight, double Phase, double ModulusWeight, double Modulus,
                       std::mt19937_64& Rng) {
  double u1 = 0, l1 = 0, u2 = 0, l2 = 0;
  ErrorBarBounds(0, u1, l1, Modulus, ModulusWeight);
  const double f = std::log10(u1), gl = std::log10(l1), h = std::log10(Modulus);
  ErrorBarBounds(1, u2, l2, Phase, PhaseWeight);
  std::uniform_int_distribution<int> uni(0, 99999);
  auto signedDraw = [&]() {
    const double sign = uni(Rng) * 1e-5 >= 0.5 ? 1.0 : -1.0;
    const double v = uni(Rng) * 1e-5;
    return sign * std::log(1.0 - v) / std::log(1e-5);
  };
  constexpr int n = 10000;
  arofdoubleM samples(n);
  for (int i = 0; i < n; ++i) {
    double o;
    int guard = 0;
    do {
      o = h + signedDraw() * std::fabs(f - gl) * 8.0;
    } while (o == 0.0 && ++guard < 100);
    const double p = Phase + signedDraw() * std::fabs(u2 - l2) * 8.0;
    samples[i] = ModulusPhaseToReIm(l, p, std::pow(10.0, o));
  }
  double mean = 0;
  for (double v : samples) mean += v;
  mean /= n;
  double ss = 0;
  for (double v : samples) ss += (v - mean) * (v - mean);
  return 1.0 / (std::sqrt(ss / n) + 1.0);
}

StationInversion::StationInversion(po& p, std::mt19937_64& Rng)
    : P(p), Current(p.CurrentStation), rng_(Rng) {}

StationData& StationInversion::Cur() { return P.Profile.Stations[Current]; }
const StationData& StationInversion::Cur() const { return P.Profile.Stations[Current]; }

bool StationInversion::IsPointVisible(int Component, int Receiver, int Channel) const {
  if (P.ActiveModelChart == -1) return false;
  const CurveSet& v = WindowInputs.PointVisible;
  if (Component < 0 || Component > 1) return false;
  const double f = At(v, Component, Receiver, Channel);
  return f != MissingValue && f != 0.0;
}

bool StationInversion::SetUp() {
  StationData& st = Cur();
  Params.clear();
  Data.clear();
  const int n = static_cast<int>(st.Params[0].size());
  // 5. parameters of the current station
  for (int j = 0; j < ParamKindCount; ++j) {
    if (!DefaultInvert[j] || !st.ParamActive[j]) continue;
    for (int k = 0; k < n && k < static_cast<int>(st.Params[j].size()); ++k) {
      if (Has(st.ParamFixed[j], k) && st.ParamFixed[j][k]) continue;
      InversionParameter e;
      e.Kind = j;
      e.Layer = k;
      const Complex lim = Has(st.ParamLimits[j], k) ? st.ParamLimits[j][k] : Complex{};
      if (lim.Re == 0.0 && lim.Im == 0.0) {
        e.Min = ParamMinLimits[j];
        e.Max = ParamMaxLimits[j];
      } else {
        e.Min = lim.Re;
        e.Max = lim.Im;
      }
      e.Value = st.Params[j][k];
      Params.push_back(e);
    }
  }
  if (DefaultInvert[5]) {
    for (size_t k = 0; k < st.ThicknessFixed.size(); ++k) {
      InversionParameter e;
      e.Kind = 5;
      e.Layer = static_cast<int>(k);
      e.IsGeometry = true;
      if (InvertThicknesses) {
        if (st.ThicknessFixed[k] || !Has(st.Thickness, k)) continue;
        e.Value = st.Thickness[k];
        const Complex lim = Has(st.ThicknessLimits, k) ? st.ThicknessLimits[k] : Complex{};
        e.Min = lim.Re == 0.0 && lim.Im == 0.0 ? 0.1 : lim.Re;
        e.Max = lim.Re == 0.0 && lim.Im == 0.0 ? 500.0 : lim.Im;
      } else {
        if (!Has(st.Depth, k + 1) || (Has(st.DepthFixed, k + 1) && st.DepthFixed[k + 1])) continue;
        e.Value = st.Depth[k + 1] - st.Depth[0];
        const Complex lim = Has(st.DepthLimits, k + 1) ? st.DepthLimits[k + 1] : Complex{};
        e.Min = lim.Re == 0.0 && lim.Im == 0.0 ? 0.1 : lim.Re - st.Depth[0];
        e.Max = lim.Re == 0.0 && lim.Im == 0.0 ? 3000.0 : lim.Im - st.Depth[0];
      }
      Params.push_back(e);
    }
  }
  // Limits that leave no room (lower equal to upper) pin the value as a lock
  // does: such a value takes no part, since a bounded map of an empty range
  // would turn every step of the run into NaN and end it without a word.
  std::erase_if(Params, [](const InversionParameter& e) { return !(e.Max > e.Min); });
  for (auto& e : Params) {
    e.Value = std::clamp(e.Value, e.Min, e.Max);
    e.Station = Current;
    e.Link = -1;
  }
  // 6. smoothing links
  for (size_t i = 0; i < Params.size(); ++i) {
    auto linked = [&](size_t a, size_t b) {
      return Params[a].Kind == Params[b].Kind && Params[a].Kind != 5 &&
             std::abs(Params[a].Layer - Params[b].Layer) == 1;
    };
    Params[i].NoPrevious = i == 0 || !linked(i, i - 1);
    Params[i].NoNext = i + 1 == Params.size() || !linked(i, i + 1);
  }
  // 7. window
  const int w = Inversion15DEnabled && !OwnDataOnly ? Inversion15DWindowSize : 0;
  const int last = static_cast<int>(P.Profile.Stations.size()) - 1;
  Window.clear();
  for (int s = std::max(0, Current - w); s <= std::min(last, Current + w); ++s)
    if (s != Current) Window.push_back(s);
  Window.push_back(Current);
  // 8. correlation criteria
  Criteria = Inversion15DEnabled && Window.size() >= 2 && WindowInputs.CorrelationCriteria;
  if (Criteria) {
    const double f = StrToFloatOrMissing(WindowInputs.CorrelationFactorText, true, 0.0, 0.0);
    // An unreadable factor would weigh the criteria by 123456789; keep the
    // setting. The factor is the run's own: line-run workers set up stations
    // at the same time, and none of them may change what the others read.
    CorrelationFactor = f != MissingValue ? f : Inversion15DCorrelationFactor;
  }
  // 9. neighbour entries
  const size_t own = Params.size();
  for (size_t wi = 0; wi + 1 < Window.size(); ++wi) {
    for (size_t m = 0; m < own; ++m) {
      const InversionParameter& src = Params[m];
      if (!((src.Layer < Inversion15DLayers || Criteria) &&
            (Inversion15DThicknesses || src.Kind != 5 || Criteria)))
        continue;
      InversionParameter e = src;
      e.Station = Window[wi];
      // A neighbour that already holds its own fit starts from its own
      // values: with the shared layers of the station its residual is then
      // small, it is not taken for a sounding the model cannot fit, and the
      // window's pass begins close to its end.
      if (Rules.OwnFitsGiven) {
        const StationData& nb = P.Profile.Stations[Window[wi]];
        const arofdoubleM& from = src.Kind == 5 ? nb.Thickness : nb.Params[src.Kind];
        if (nb.Params[0].size() == st.Params[0].size() && Has(from, src.Layer) && src.Kind != 6 &&
            !(src.Kind == 5 && !InvertThicknesses))
          e.Value = std::clamp(from[src.Layer], e.Min, e.Max);
      }
      if (!Criteria) e.NoPrevious = e.NoNext = true;
      const bool link = !Criteria || (src.Kind < 5 && src.Layer >= Inversion15DLayers - 1) || src.Kind == 5;
      e.Link = link ? static_cast<int>(m) : -1;
      Params.push_back(e);
    }
  }
  FollowsSignReversal = std::any_of(Params.begin(), Params.end(), [](const auto& e) { return e.Kind == 1; });
  // 10. maps
  for (int j = 0; j < 5; ++j) KindMapSet[j] = false;
  for (int j = 0; j < 4; ++j) {
    const bool logScale = j == 0 || j == 2;
    if (InversionStyle == 1 || InversionStyle == 2) {
      double lo = 1e10, hi = -1e10;
      for (const auto& e : Params)
        if (e.Kind == j) {
          lo = std::min(lo, e.Min);
          hi = std::max(hi, e.Max);
        }
      if (lo > hi) continue;
      BoundedMap map;
      BoundedMapSetup(map, logScale, lo, hi);
      for (auto& e : Params)
        if (e.Kind == j) e.Map = map;
      KindMaps[j] = map;
      KindMapSet[j] = true;
    } else {
      for (auto& e : Params)
        if (e.Kind == j) {
          BoundedMapSetup(e.Map, logScale, e.Min, e.Max);
          KindMaps[j] = e.Map;
          KindMapSet[j] = true;
        }
    }
  }
  for (auto& e : Params)
    if (e.IsGeometry) BoundedMapSetup(e.Map, true, e.Min, e.Max);
  // 11. data, station by station
  const int times = static_cast<int>(P.Profile.Times.size());
  for (int s : Window) {
    StationData& sd = P.Profile.Stations[s];
    const double D = std::pow(std::abs(s - Current) + 1.0, Inversion15DWeightPower);
    const int receivers = static_cast<int>(std::max(sd.Data[0].size(), sd.Data[1].size()));
    auto K = [&](int m) {
      return Has(sd.Setup.Receivers, m) && sd.Setup.Receivers[m].RxType == RxHxy ? 0.3 : 1.0;
    };
    auto add = [&](InversionDatum dt) {
      dt.Weight = dt.BaseWeight;
      dt.Station = s;
      Data.push_back(dt);
    };
    if (InvertReIm && !TimeDomain) {
      const size_t first = Data.size();
      for (int l = 0; l < 2; ++l)
        for (int m = 0; m < receivers; ++m)
          for (int k = 0; k < times; ++k) {
            const double mod = At(sd.Data, 0, m, k), ph = At(sd.Data, 1, m, k);
            if (mod == MissingValue || ph == MissingValue) continue;
            InversionDatum dt;
            dt.Kind = l;
            dt.Receiver = m;
            dt.Channel = k;
            dt.RawObserved = ModulusPhaseToReIm(l, ph, mod);
            const double w0 = At(sd.Weights, 0, m, k), w1 = At(sd.Weights, 1, m, k);
            dt.BaseWeight =
                K(m) * (l == 0 ? 3.0 : 1.0) *
                ReImPointWeight(l, w1 == MissingValue ? 1 : w1, ph, w0 == MissingValue ? 1 : w0, mod, rng_) /
                D;
            if (MenuChecks.InvertVisibleData && (!IsPointVisible(0, m, k) || !IsPointVisible(1, m, k)))
              dt.BaseWeight = 0;
            if (l == 0 && ph > 90) dt.BaseWeight *= 0.1;
            add(dt);
          }
      double sum = 0;
      int count = 0;
      for (size_t i = first; i < Data.size(); ++i)
        if (Data[i].RawObserved != 0.0) {
          sum += std::log(std::fabs(Data[i].RawObserved));
          ++count;
        }
      const double scale = LinearPhase ? -1.0 : (count > 0 ? 2.0 * std::exp(sum / count) : 1.0);
      for (auto& dt : Data) {
        dt.Scale = scale;
        dt.Observed = DataTransform(scale, dt.RawObserved);
      }
    } else {
      std::array<bool, 2> comp = Components;
      for (int l = 0; l < 2; ++l) {
        if (!comp[l]) continue;
        for (int m = 0; m < receivers; ++m)
          for (int k = 0; k < times; ++k) {
            const double v = At(sd.Data, l, m, k), wt = At(sd.Weights, l, m, k);
            if (v == MissingValue || wt == MissingValue || !(wt > 0)) continue;
            InversionDatum dt;
            dt.Kind = l;
            dt.Receiver = m;
            dt.Channel = k;
            dt.RawObserved = v;
            double pw = wt;
            if (!TimeDomain && l == 1 && !LinearPhase) {
              double up = 0, lo = 0;
              ErrorBarBounds(1, up, lo, v, wt);
              const double e = std::fabs(DataTransform(10, DataErrorLevel));
              pw = e / (e + std::fabs(DataTransform(10, up) - DataTransform(10, lo)));
            }
            dt.BaseWeight = K(m) * pw / D;
            if (MenuChecks.InvertVisibleData && !IsPointVisible(l, m, k)) dt.BaseWeight = 0;
            if (TimeDomain) {
              dt.Scale = MinLogDecade > 0 ? MinLogDecade : 0.01 * std::fabs(v);
              if (DataMadePositive) dt.Scale = 0;
              // A zero signal has no place on a logarithmic scale (ln 0).
              if (dt.Scale == 0 && v == 0) continue;
            } else {
              if (l == 1 && v > 90) dt.BaseWeight = 0.1;
              dt.Scale = l == 0 ? 0.0 : (LinearPhase ? -1.0 : 10.0);
            }
            dt.Observed = DataTransform(dt.Scale, v);
            add(dt);
          }
      }
    }
    auto shiftEntry = [&]() {
      InversionParameter e;
      e.Kind = 6;
      e.Layer = -1;
      e.Value = 0;
      e.Min = -5;
      e.Max = 5;
      e.Station = s;
      Params.push_back(e);
      return static_cast<int>(Params.size()) - 1;
    };
    if (JointInversionVES && !sd.Ves.empty()) {
      const int shift = Inversion15DShiftReduce ? shiftEntry() : -1;
      for (size_t r = 0; r < sd.Ves.size(); ++r) {
        const VesRecord& rec = sd.Ves[r];
        if (rec.RhoObserved == MissingValue || !(rec.RhoObserved > 0)) continue;
        InversionDatum dt;
        dt.Kind = 5;
        dt.Channel = static_cast<int>(r);
        dt.BaseWeight = rec.Weight / D;
        dt.Scale = 0;
        dt.RawObserved = rec.RhoObserved;
        dt.Observed = std::log(rec.RhoObserved);
        dt.ShiftParameter = shift;
        add(dt);
      }
    }
    if (JointInversionMT && !sd.Mt.empty()) {
      const int shift = Inversion15DShiftReduce ? shiftEntry() : -1;
      for (size_t r = 0; r < sd.Mt.size(); ++r) {
        const MtRecord& rec = sd.Mt[r];
        if (rec.RhoObserved == MissingValue || !(rec.RhoObserved > 0)) continue;
        InversionDatum dt;
        dt.Kind = 6;
        dt.Channel = static_cast<int>(r);
        dt.BaseWeight = rec.Weight / D;
        if (MenuChecks.InvertVisibleData && !WindowInputs.MtSeriesVisible[0]) dt.BaseWeight = 0;
        dt.RawObserved = rec.RhoObserved;
        dt.Observed = std::log(rec.RhoObserved);
        dt.ShiftParameter = shift;
        add(dt);
      }
      for (size_t r = 0; r < sd.Mt.size(); ++r) {
        const MtRecord& rec = sd.Mt[r];
        if (rec.PhaseObserved == MissingValue) continue;
        InversionDatum dt;
        dt.Kind = 7;
        dt.Channel = static_cast<int>(r);
        dt.BaseWeight = 5.0 * rec.Weight / D;
        if (MenuChecks.InvertVisibleData && !WindowInputs.MtSeriesVisible[2]) dt.BaseWeight = 0;
        dt.Scale = -1;
        dt.RawObserved = rec.PhaseObserved;
        dt.Observed = DataTransform(-1, rec.PhaseObserved);
        add(dt);
      }
    }
  }
  return !Data.empty() && !Params.empty();
}

bool StationInversion::Stop() {
  if (CurrentProgress().StopPolled() || StopRequested) Stopped = true;
  return Stopped;
}

void StationInversion::Run(std::array<bool, 2> Comp) {
  // 1.-4.
  InversionBusy = true;
  RememberedSmoothing = SmoothingFactor;
  StationData& st = Cur();
  BoundaryDepth.clear();
  if (BoundaryEditMode)
    for (const auto& line : WindowInputs.Boundaries) {
      double f = MissingValue;
      if (line.size() >= 2 && st.Position >= line.front().Re && st.Position <= line.back().Re)
        f = InterpolatePoints(line, st.Position) - st.TopDepth;
      BoundaryDepth.push_back(f);
    }
  BoundaryMatch.assign(BoundaryDepth.size(), -1);
  BoundaryWeight.assign(BoundaryDepth.size(), 1.0);
  for (int l = 0; l < 2; ++l)
    if (!st.ComponentUsed[l]) Comp[l] = false;
  Components = Comp;
  const StationData startModel = st;
  bool window = false;
  for (;;) {
    // A 1.5D window starts from the station's fit to its own data. The
    // window's guard against a neighbour the shared model cannot fit judges
    // each neighbour's residual against the station's: begun from a start
    // model, the station's residual is still large, so a neighbour whose
    // lower layers differ is not held back, pulls the shared model towards
    // a compromise, and the station's residual stays large with it; from the
    // station's own fit such a neighbour is recognised at once. A single
    // iteration asked for stays a single update.
    window = Inversion15DEnabled && Inversion15DWindowSize > 0 && P.Profile.Stations.size() > 1;
    if (window && MaxIterations > 1 && !Rules.OwnFitsGiven) {
      StartDepths = Cur().Depth;
      OwnDataOnly = true;
      const bool any = SetUp();
      OwnDataOnly = false;
      const int responses = StationResponses, jacobians = Jacobians;
      if (any) Iterate();
      SmoothingFactor = RememberedSmoothing;
      if (Stopped) break;
      Rules.OwnResponses = StationResponses - responses;
      Rules.OwnSensitivities = Jacobians - jacobians;
    }
    // In a line run the window's pass costs at most what the station's own
    // fit did: it starts from that fit and only has to reconcile the shared
    // layers with the neighbours' data.
    if ((window || Rules.TieToNeighbours) && Rules.BoundWindowCost) {
      WindowResponseBudget = std::max(1, Rules.OwnResponses);
      WindowSensitivityBudget = std::max(1, Rules.OwnSensitivities);
    }
    StartDepths = Cur().Depth;
    // A tied pass fits the station's own data: its neighbours enter through
    // the tie to their models, which costs no forward computation of theirs.
    OwnDataOnly = Rules.TieToNeighbours && Rules.OwnFitsGiven;
    if (!SetUp()) {
      SmoothingFactor = RememberedSmoothing;
      InversionBusy = false;
      return;
    }
    Iterate();
    // 26. restore the setting; layer reduction with a restart
    SmoothingFactor = RememberedSmoothing;
    if (!Stopped && (RobustModelNorm || InversionStyle == 2) && MenuChecks.MinimizeLayers) {
      const size_t before = Cur().Params[0].size();
      MergeSimilarLayers(Current, 0, std::sqrt(FocusingThreshold) / 3.0, P);
      if (Cur().Params[0].size() != before) {
        CurrentViews().RecalcStation(P, Current, true, false, true, true);
        continue;
      }
    }
    break;
  }
  const bool polarisationPaths = TrustRegionSteps && Optimization && !Stopped && FollowsSignReversal && !window &&
                                 MaxIterations > 1 && !Rules.HeldRefit;
  if (polarisationPaths && UsesBoundedSolver())
    BoundedPolarisationRun(startModel);
  else if (polarisationPaths)
    PolarisationAfterResistivity(startModel);
  // A few-layer fit left above the noise (in a corner of its limits, or in
  // one of several minima) is tried again from other starts.
  if (FewLayerOtherStarts && !Stopped && !window && MaxIterations > 1 && !Rules.HeldRefit && !Rules.StopAtNoise &&
      UsesBoundedSolver())
    TryOtherStarts(startModel);
  // The fit kept, where the cap cut its path off while it was still gaining,
  // runs once more for the iterations asked for, as a click on "Run
  // inversion" would: on a seeded sample of the hb table 4 more of 40 runs
  // ended within 1.25 times the lowest fit found (the sign-reversing
  // sounding of the IP tests from a half-space of 10 Ohm m: chi-square 0.74
  // per point at its 2 % noise instead of 9.6), for about a tenth more
  // forward computations on runs with the Cole-Cole values free.
  // The smooth and focused styles take it too where the fit is still above
  // the noise: their smoothing weight settles only as the fit does, and on
  // the hb soundings the cap of 20 iterations cut 18 of 20 runs still
  // gaining, most above the noise (L10 with all gates at a chi-square of
  // 1.77 where the second round ends at 0.99, the Occam reference at 1.00).
  // A fit at the noise already has what the run is for.
  const bool regularised = InversionStyle == 1 || InversionStyle == 2;
  if (!Stopped && StillGaining && !window && MaxIterations > 1 && !Rules.HeldRefit && !Rules.StopAtNoise &&
      (UsesBoundedSolver() || (regularised && !(ChiSquareInUse() <= 1.0)))) {
    StartDepths = Cur().Depth;
    if (SetUp()) {
      Iterate();
      SmoothingFactor = RememberedSmoothing;
    }
  }
  InversionBusy = false;
  // 27.
  StationMisfit(Cur());
  if (ShowInversionIterations) CurrentViews().RecalcStation(P, Current, true, false, true, true);
  // A value held at its limit means the data asked for more than the limits
  // allow (or do not see it at all): the user is told, not left to find it.
  LimitNote = ParameterLimitNote(ValuesAtLimits());
  CapNote = StillGaining && !Stopped ? IterationCapNote(MaxIterations) : std::string();
  // Every run ends on a note of how it ended, never on its last progress
  // line: the fit's misfit, and whether it reached the noise of the data.
  double chi = std::numeric_limits<double>::infinity();
  // A line run reports its stations in its own summary: the extra forward
  // computation of this chi-square would be spent on a note nobody reads.
  if (!window && !Stopped && !Rules.HeldRefit && !Rules.LineRun) {
    // A fresh set-up of the model the run ends with, taken back after: the
    // run's own lists (a shift's value among them) stay as the run left them.
    const Snapshot kept = Keep();
    const arofdoubleM keptDepths = StartDepths;
    StartDepths = Cur().Depth;
    if (SetUp()) {
      ComputeWindowResponses(false);
      chi = ChiSquareInUse();
    }
    Restore(kept);
    StartDepths = keptDepths;
  }
  std::string note = ClosingNote(Cur().Misfit, chi, Stopped);
  if (!LimitNote.empty()) note += ". " + LimitNote;
  if (!CapNote.empty()) note += ". " + CapNote;
  if (StartKept && !Stopped) note += ". " + StartKeptNote();
  if (!NoiseNote.empty()) note += ". " + NoiseNote;
  Closing = note;
  // A run the user stopped ends where the user stopped it: the status bar
  // keeps its last line. The equivalence analysis's re-fits leave the status
  // bar to the analysis's own progress.
  if (!Stopped && !Rules.HeldRefit) CurrentProgress().Progress(5, note);
}

double StationInversion::DataObjectiveOfStation() {
  StartDepths = Cur().Depth;
  if (!SetUp()) return std::numeric_limits<double>::infinity();
  ComputeWindowResponses(false);
  return DataObjective();
}

void StationInversion::PolarisationAfterResistivity(const StationData& Start) {
  // A run with the Cole-Cole values free may end worse than the run without
  // them from the same start, although a chargeability of 0 is open to it:
  // from a start that polarises every layer the path can settle among
  // polarisable models while the resistivities alone would fit better. So
  // the run is made a second time the way an interpreter would make it:
  // first the resistivities and the geometry with the chargeabilities at 0
  // and the Cole-Cole values held, then the Cole-Cole values freed from
  // that fit. The second path never ends worse than the fit without
  // polarisation (a run never ends worse than its start); the station keeps
  // the better of the two paths, and the second where the data cannot tell
  // them apart.
  StationData& st = Cur();
  const StationData direct = st;
  // What the status bar says of the run is said of the path kept.
  const bool directGaining = StillGaining, directKept = StartKept;
  const int directIterations = Iteration;
  st = Start;
  const double startObjective = DataObjectiveOfStation();
  st = direct;
  const double directObjective = DataObjectiveOfStation();
  int points = 0;
  const double directChi = ChiSquareAtErrors(&points);
  const size_t n = Start.Params[0].size();
  st = Start;
  const ParamFlags5 fixed = st.ParamFixed;
  for (size_t k = 0; k < n && k < st.Params[1].size(); ++k)
    if (!(k < fixed[1].size() && fixed[1][k])) st.Params[1][k] = 0.0;
  for (int kind = 1; kind <= 3; ++kind) st.ParamFixed[kind].assign(n, true);
  for (int pass = 0; pass < 2 && !Stopped; ++pass) {
    if (pass == 1) st.ParamFixed = fixed;
    StartDepths = st.Depth;
    if (!SetUp()) break;
    Iterate();
    SmoothingFactor = RememberedSmoothing;
  }
  st.ParamFixed = fixed;
  const double twoStep = Stopped ? std::numeric_limits<double>::infinity() : DataObjectiveOfStation();
  // The path that brought the polarisation in only where the data asked for
  // it is kept unless the direct one fits measurably better: by a total
  // chi-square of 1 or more at the data's errors. Where both fit alike, the
  // direct path has often thrown a time constant or an exponent the data
  // cannot see to its limit.
  const double twoStepChi = Stopped ? std::numeric_limits<double>::infinity() : ChiSquareAtErrors();
  const bool alike = std::isfinite(directChi) && std::isfinite(twoStepChi) &&
                     points * (twoStepChi - directChi) < 1.0 && twoStep <= startObjective;
  if (!(twoStep < directObjective) && !alike) {
    st = direct;
    StillGaining = directGaining;
    StartKept = directKept;
    Iteration = directIterations;
  }
  StartDepths = st.Depth;
  SetUp();
}

StationRunCost Invert1D(StationData& Station, std::array<bool, 2> Components, po& P, std::mt19937_64* Rng,
                        const LineRunRules& Rules) {
  if (P.CurrentStation < 0 || P.CurrentStation >= static_cast<int>(P.Profile.Stations.size())) return {};
  if (&Station != &P.Profile.Stations[P.CurrentStation]) return {};
  std::mt19937_64 fallback(RandomSeed);
  StationInversion inv(P, Rng ? *Rng : fallback);
  inv.Rules = Rules;
  inv.Run(Components);
  return {inv.StationResponses, inv.Jacobians, inv.Closing};
}

#pragma once

// The few-layer (standard style) table of the hb survey: soundings x time
// windows x start models x Cole-Cole values free or not, each run against the
// best of several converged least-squares fits of the same model class. The
// test runs a seeded sample of it, bench_few_layer_table the whole table.

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "converged_fit.h"
#include "core/globals.h"
#include "core/layer_primitives.h"
#include "core/progress_observer.h"
#include "core/settings.h"
#include "graphite_survey.h"
#include "inversion/station_inversion.h"

namespace few_layer_table {

// Soundings the station runs used to leave far above the converged fit, and
// four they always fitted.
inline const char* const kSoundings[] = {"P03", "P04-25", "P05-25", "P07", "P08", "L14",
                                          "L15", "L15-1",  "L01",    "L05", "L10", "P01"};

struct Window {
  const char* name;
  double from, to;  // seconds; 0 and 1 keep every gate
};
inline const Window kWindows[] = {{"all", 0, 1}, {"5-200us", 5e-6, 200e-6}, {"2-100us", 2e-6, 100e-6},
                                  {"10-500us", 10e-6, 500e-6}};

struct Start {
  const char* name;
  std::vector<double> rho, h;  // empty rho: the import's start
};
// Half-spaces on layers whose thickness grows by a factor 2 (four layers)
// or 1.6 (eight) from 10 and 4 m.
inline const Start kStarts[] = {
    {"import", {}, {}},
    {"six 30", {30, 30, 30, 30, 30, 30}, {5, 7.5, 11, 17, 25}},
    {"4x3", {3, 3, 3, 3}, {10, 20, 40}},
    {"4x100", {100, 100, 100, 100}, {10, 20, 40}},
    {"4x1000", {1000, 1000, 1000, 1000}, {10, 20, 40}},
    {"8x3", std::vector<double>(8, 3.0), {4, 6.4, 10.2, 16.4, 26.2, 41.9, 67.1}},
    {"8x100", std::vector<double>(8, 100.0), {4, 6.4, 10.2, 16.4, 26.2, 41.9, 67.1}},
    {"8x1000", std::vector<double>(8, 1000.0), {4, 6.4, 10.2, 16.4, 26.2, 41.9, 67.1}},
    {"three", {100, 20, 300}, {10, 30}},
};

struct Case {
  int sounding, window, start;
  bool ip;
  std::string Name() const {
    return std::string(kSoundings[sounding]) + " " + kWindows[window].name + " " + kStarts[start].name +
           (ip ? " ip" : "");
  }
};

inline std::vector<Case> AllCases() {
  std::vector<Case> all;
  for (int s = 0; s < static_cast<int>(std::size(kSoundings)); ++s)
    for (int w = 0; w < static_cast<int>(std::size(kWindows)); ++w)
      for (int st = 0; st < static_cast<int>(std::size(kStarts)); ++st)
        for (bool ip : {false, true}) all.push_back({s, w, st, ip});
  return all;
}

// Cole-Cole values free in every layer from chargeability 10 %, time
// constant 0.1 ms, exponent 0.5; or none.
inline void SetColeCole(StationData& s, bool free) {
  const size_t n = s.Params[0].size();
  const double start[4] = {0, 10.0, 1e-4, 0.5};
  for (int k = 1; k <= 3; ++k) {
    s.ParamActive[k] = free;
    s.Params[k].assign(n, free ? start[k] : (k == 1 ? 0.0 : start[k]));
    s.ParamFixed[k].assign(n, false);
    s.ParamLimits[k].assign(n, Complex{});
    s.ParamRange[k].assign(n, Complex{});
  }
}

inline void SetLayers(StationData& s, const std::vector<double>& rho, const std::vector<double>& h) {
  SetLayerCount(s, static_cast<int>(rho.size()));
  s.Params[0] = rho;
  s.Thickness = h;
  DepthsFromThicknesses(s);
}

// Makes the case's sounding P's current station, in its window, from its
// start; false where the survey has no such sounding.
inline bool SelectCase(po& P, const Case& c) {
  int index = -1;
  for (size_t k = 0; k < P.Profile.Stations.size(); ++k)
    if (P.Profile.Stations[k].Title == kSoundings[c.sounding]) index = static_cast<int>(k);
  if (index < 0) return false;
  P.CurrentStation = index;
  StationData& s = P.Profile.Stations[index];
  const Window& w = kWindows[c.window];
  for (auto& curve : s.Data[1])
    for (size_t k = 0; k < curve.size() && k < P.Profile.Times.size(); ++k)
      if (P.Profile.Times[k] < w.from || P.Profile.Times[k] > w.to) curve[k] = MissingValue;
  const Start& st = kStarts[c.start];
  if (!st.rho.empty()) SetLayers(s, st.rho, st.h);
  SetColeCole(s, c.ip);
  return true;
}

// The settings of the table: standard style, resistivities, Cole-Cole values
// and thicknesses free.
inline void TableSettings() {
  InversionStyle = 0;
  for (int k = 0; k <= 3; ++k) DefaultInvert[k] = true;
  DefaultInvert[5] = true;
}

// The last status text of a run and its iteration lines.
class LastNote : public ProgressObserver {
 public:
  std::string Note;
  int Iterations = 0;
  void Progress(int Panel, const std::string& Text) override {
    if (Panel != 5) return;
    Note = Text;
    if (Text.rfind("Iteration ", 0) == 0 && Text.size() > 10 && std::isdigit(static_cast<unsigned char>(Text[10])))
      ++Iterations;
  }
};

struct Row {
  std::string name;
  double start = 0, end = 0;  // data objective of a fresh set-up
  double reference = 0;       // the best converged fit
  double ownStart = 0;        // the converged fit from the run's own start alone
  int iterations = 0;
  long responses = 0, sensitivities = 0;
  std::string note;
  bool Within(double factor = 1.25) const { return end <= factor * reference; }
  // The run's closing note says it ended above the noise and names the misfit.
  bool Noted() const {
    return note.find("above the noise") != std::string::npos && note.find("misfit") != std::string::npos;
  }
};

inline double ObjectiveOf(po& P) {
  std::mt19937_64 rng(1);
  StationInversion probe(P, rng);
  probe.Components = {false, true};
  probe.StartDepths = P.Profile.Stations[P.CurrentStation].Depth;
  if (!probe.SetUp()) return 0;
  probe.ComputeWindowResponses(false);
  return probe.DataObjective();
}

// The reference of a run: the best of converged least-squares fits (ALGLIB's
// minlm, restarted until a restart gains less than 0.1 %) from the run's
// start, from a half-space of 100 Ohm m on the start's layers, and from where
// the run ended; every one in the run's model class (its layers, its free
// values and bounds).
inline double BestReference(const po& Start, const po& End, double* FromOwnStart = nullptr) {
  po a = Start;
  const double own = ConvergedReference(a, 50).Objective;
  po b = Start;
  StationData& s = b.Profile.Stations[b.CurrentStation];
  s.Params[0].assign(s.Params[0].size(), 100.0);
  const double half = ConvergedReference(b, 50).Objective;
  po c = End;
  const double fromEnd = ConvergedReference(c, 50).Objective;
  if (FromOwnStart) *FromOwnStart = own;
  return std::min({own, half, fromEnd});
}

// One row: the station run as the "Run inversion" button makes it on the
// case, and its reference.
inline Row RunCase(const po& Survey, const Case& c) {
  Row r;
  r.name = c.Name();
  po P = Survey;
  if (!SelectCase(P, c)) return r;
  const po start = P;
  r.start = ObjectiveOf(P);
  LastNote note;
  ProgressObserver* kept = InstallThreadProgress(&note);
  const StationRunCost cost = Invert1D(P.Profile.Stations[P.CurrentStation], {false, true}, P);
  InstallThreadProgress(kept);
  r.iterations = note.Iterations;
  r.responses = cost.Responses;
  r.sensitivities = cost.Sensitivities;
  r.note = note.Note;
  r.end = ObjectiveOf(P);
  r.reference = std::getenv("QORV_TABLE_NOREF") ? r.end : BestReference(start, P, &r.ownStart);
  return r;
}

// A seeded sample of Count cases of the table.
inline std::vector<Case> Sample(int Count, std::uint64_t Seed) {
  std::vector<Case> all = AllCases();
  std::mt19937_64 rng(Seed);
  std::shuffle(all.begin(), all.end(), rng);
  all.resize(std::min<size_t>(all.size(), static_cast<size_t>(Count)));
  return all;
}

}  // namespace few_layer_table

// The station run (without smoothing) on measured soundings and on
// synthetic ones, from several starts, against a converged least-squares fit of the same forward from the
// same start (ConvergedReference): where a run ends, with the Cole-Cole
// values free, and how that compares with the run of the same start
// without them.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <random>
#include <string>
#include <thread>

#include <vector>

#include "graphite_survey.h"
#include "inversion/inversion_drivers.h"
#include "inversion/station_inversion.h"
#include "converged_fit.h"
#include "inversion_fixture.h"
#include "ip_fixture.h"
#include "run_threads.h"

namespace {

thread_local long tForwardCalls = 0;

void CountingEngine(StationData& s, const ararofdoubleM& mask, const ProfileData& prof, ararofcomplexM& R) {
  ++tForwardCalls;
  EngineModeller(s, mask, prof, R);
}

class IterationCount : public ProgressObserver {
 public:
  int Iterations = 0;
  bool CutOff = false;  // the run said the cap ended it while it still gained
  std::string Note;     // the last status text
  void Progress(int Panel, const std::string& Text) override {
    if (Panel == 5) Note = Text;
    if (Panel == 5 && Text.rfind("Iteration", 0) == 0) ++Iterations;
    if (Panel == 5 && Text.find("reached while the fit was still improving") != std::string::npos) CutOff = true;
  }
};

// How one station run from one start ended.
struct RunEnd {
  double Objective = 0;  // the data part, N - 1 normalised, of a fresh set-up
  double Chi = 0;        // chi-square per point at the data's errors
  double Floored = 0;    // the same with no error below 3 % (FlooredChiSquare)
  double Start = 0;      // the data part of the start model
  int Iterations = 0;
  long Forward = 0;
  bool CutOff = false;  // ended by the iteration cap while still gaining, and said so
  std::string Note;     // what the status bar said last
};

// The data part of the objective of the current station of P as a fresh
// set-up reckons it, and its chi-square at its errors.
void Judge(po& P, RunEnd& r) {
  std::mt19937_64 rng(1);
  StationInversion probe(P, rng);
  probe.Components = {false, true};
  probe.StartDepths = P.Profile.Stations[P.CurrentStation].Depth;
  if (!probe.SetUp()) return;
  probe.ComputeWindowResponses(false);
  r.Objective = probe.DataObjective();
  r.Chi = probe.ChiSquareAtErrors();
  r.Floored = FlooredChiSquare(probe);
}

// Runs the current station of P, which keeps the run's end.
RunEnd RunStationOn(po& P) {
  RunEnd start;
  Judge(P, start);
  IterationCount count;
  ProgressObserver* kept = InstallThreadProgress(&count);
  tForwardCalls = 0;
  StationData& s = P.Profile.Stations[P.CurrentStation];
  Invert1D(s, {false, true}, P);
  RunEnd r;
  r.Start = start.Objective;
  r.Forward = tForwardCalls;
  r.Iterations = count.Iterations;
  r.CutOff = count.CutOff;
  r.Note = count.Note;
  InstallThreadProgress(kept);
  Judge(P, r);
  return r;
}

RunEnd RunStation(po P) { return RunStationOn(P); }

// A run the iteration cap cut off while it still gained says so in the status
// bar, which invites another click: each goes on from where the last ended.
// At most this many further clicks (200 more iterations at the default cap).
constexpr int kMoreClicks = 10;

RunEnd ClickWhileCutOff(po& P, const RunEnd& first, int& clicks) {
  RunEnd end = first;
  clicks = 0;
  while (end.CutOff && clicks < kMoreClicks) {
    const RunEnd next = RunStationOn(P);
    end.Objective = next.Objective;
    end.Chi = next.Chi;
    end.Floored = next.Floored;
    end.CutOff = next.CutOff;
    end.Iterations += next.Iterations;
    end.Forward += next.Forward;
    ++clicks;
  }
  return end;
}

// Runs f(i) for i in [0, n) on a few threads.
template <class F>
void ForEachInParallel(int n, F f) {
  const char* env = std::getenv("QORV_TABLE_THREADS");
  const int threads = env ? std::max(1, std::atoi(env)) : std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 4);
  RunOnThreads(threads, n, f);
}

void SetColeCole(StationData& s, bool free) {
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

struct TableRow {
  std::string name;
  RunEnd ip, plain;
  RunEnd continued;  // ip, clicked on while the status bar said the cap cut it off
  int clicks = 0;
  ConvergedFit reference;
};

// A run ends at the converged fit of its start where its data chi-square
// (errors of at least 3 %) is within 1.25 times the reference's, or at the
// noise (at most 1), or its objective within 1.25 times the reference's.
bool AtTheConvergedFit(const RunEnd& e, const ConvergedFit& ref) {
  return e.Floored <= 1.0 || e.Floored <= 1.25 * ref.Chi || e.Objective <= 1.25 * ref.Objective;
}

// Every run ends at the converged fit of its start (or is cut off by the cap,
// says so, and gets there when clicked on); a run with the Cole-Cole values
// free ends no worse than the run of the same start without them (a
// chargeability of 0 is open to it); no run ends worse than its start.
void ExpectRowsEndWell(const std::vector<TableRow>& rows) {
  for (const TableRow& r : rows) {
    // At the default cap every run ends at the converged fit of its start,
    // or says that the cap cut it off and gets there when clicked on.
    EXPECT_TRUE(AtTheConvergedFit(r.ip, r.reference) || (r.ip.CutOff && AtTheConvergedFit(r.continued, r.reference)))
        << r.name << ": objective " << r.ip.Objective << ", chi-square " << r.ip.Floored << (r.ip.CutOff ? " (cut off; " : " (")
        << r.clicks << " clicks more: " << r.continued.Objective << ", " << r.continued.Floored << "); reference "
        << r.reference.Objective << ", " << r.reference.Chi;
    EXPECT_LE(r.ip.Objective, r.ip.Start) << r.name;
    EXPECT_LE(r.plain.Objective, r.plain.Start) << r.name;
    EXPECT_LE(r.ip.Objective, r.plain.Objective * (1 + 1e-9))
        << r.name << ": with IP " << r.ip.Objective << ", without " << r.plain.Objective;
  }
  if (std::getenv("QORV_TABLE_VERBOSE")) {
    for (const TableRow& r : rows)
      std::printf("%-28s ip %10.4g (chi %8.3g, 3%% %8.3g, %2d it, %5ld fw%s)  no-ip %10.4g (%2d it, %5ld fw)  ref %10.4g (3%% %8.3g, %3d it, %5d fw)\n",
                  r.name.c_str(), r.ip.Objective, r.ip.Chi, r.ip.Floored, r.ip.Iterations, r.ip.Forward,
                  r.ip.CutOff ? ", cut off" : "", r.plain.Objective,
                  r.plain.Iterations, r.plain.Forward, r.reference.Objective, r.reference.Chi, r.reference.Iterations,
                  r.reference.Responses);
    for (const TableRow& r : rows)
      if (r.ip.Note.find("At a parameter limit") != std::string::npos) std::printf("  %s: %s\n", r.name.c_str(), r.ip.Note.c_str());
    for (const TableRow& r : rows)
      if (r.clicks > 0)
        std::printf("  %s clicked on %d more times: %.4g (3%% %.3g), %d iterations, %ld forward computations in all\n",
                    r.name.c_str(), r.clicks, r.continued.Objective, r.continued.Floored, r.continued.Iterations,
                    r.continued.Forward);
  }
  if (std::getenv("QORV_TABLE_VERBOSE")) {
    std::vector<double> ratios;
    for (const TableRow& r : rows)
      if (r.reference.Objective > 0) ratios.push_back(r.ip.Objective / r.reference.Objective);
    if (!ratios.empty()) {
      std::sort(ratios.begin(), ratios.end());
      const size_t n = ratios.size();
      const double median = n % 2 ? ratios[n / 2] : 0.5 * (ratios[n / 2 - 1] + ratios[n / 2]);
      const auto close = std::count_if(ratios.begin(), ratios.end(), [](double v) { return v <= 1.25; });
      std::printf("within 1.25 times the reference: %ld of %zu; median ratio %.3f\n", static_cast<long>(close), n,
                  median);
      long met = 0;
      for (const TableRow& r : rows)
        if (AtTheConvergedFit(r.ip, r.reference))
          ++met;
        else
          std::printf("  above: %s (3%% chi %.3g, reference %.3g)\n", r.name.c_str(), r.ip.Floored, r.reference.Chi);
      std::printf("within 1.25 times the reference or at the noise (3 %% floor): %ld of %zu\n", met, rows.size());
    }
  }
}

struct GraphiteCase {
  std::string title;
  bool window;     // the gates from 5 to 200 us only
  bool sixLayers;  // six layers of 30 Ohm m instead of the import's start
};

// Makes the sounding of the case P's current station, in its window and
// from its start; false where the survey has no such sounding.
bool SelectCase(po& P, const GraphiteCase& c) {
  int index = -1;
  for (size_t k = 0; k < P.Profile.Stations.size(); ++k)
    if (P.Profile.Stations[k].Title == c.title) index = static_cast<int>(k);
  if (index < 0) return false;
  P.CurrentStation = index;
  StationData& s = P.Profile.Stations[index];
  if (c.window)
    for (auto& curve : s.Data[1])
      for (size_t k = 0; k < curve.size() && k < P.Profile.Times.size(); ++k)
        if (P.Profile.Times[k] < 5e-6 || P.Profile.Times[k] > 200e-6) curve[k] = MissingValue;
  if (c.sixLayers) {
    SetLayerCount(s, 6);
    s.Params[0].assign(6, 30.0);
    s.Thickness = {5, 7.5, 11, 17, 25};
    DepthsFromThicknesses(s);
  }
  return true;
}

class StationFitTableTest : public InversionTest {
 protected:
  void SetUp() override {
    InversionTest::SetUp();
    InstallStationModeller(&CountingEngine);
    TrustRegionSteps = true;
  }
  void TearDown() override {
    TrustRegionSteps = true;
    GeodesicAcceleration = true;
    FewLayerOtherStarts = true;
    TrustRegionWalk = true;
    TrustRegionFirstGrid = true;
    FirstStepReach = 0.8;
    InversionTest::TearDown();
  }
};

TEST_F(StationFitTableTest, GraphiteSoundingsEndAtTheConvergedFitOfTheirStart) {
  if (!std::filesystem::exists(GraphiteSurveyFile())) GTEST_SKIP() << "no survey file at " << GraphiteSurveyFile();
  FilterLength = 180;
  if (OpenGraphiteSurveyAt("P08") < 0) FAIL() << "the survey did not open";
  // A plain least-squares fit is the yardstick of a fit without smoothing
  // only: the smooth style the import sets stops at the noise of the data
  // with the smoothest model that fits there, and is judged against an Occam
  // reference (OccamSmoothTest). The table keeps the import's style (its
  // bounded maps and damping) with a smoothing weight of 0.
  SmoothingFactor = 0;
  for (int k = 0; k <= 3; ++k) DefaultInvert[k] = true;
  DefaultInvert[5] = true;
  const po survey = Project;
  // Soundings the station run used to leave far above the converged fit,
  // and four it always fitted.
  const char* titles[] = {"P03", "P04-25", "P05-25", "P07", "P08", "L14", "L15", "L15-1",
                          "L01", "L05", "L10", "P01"};
  std::vector<GraphiteCase> cases;
  const char* only = std::getenv("QORV_TABLE_ONLY");
  if (const char* m = std::getenv("QORV_TABLE_MAXIT")) MaxIterations = std::atoi(m);
  if (const char* m = std::getenv("QORV_TABLE_STYLE")) InversionStyle = std::atoi(m);
  if (std::getenv("QORV_TABLE_NOWALK")) TrustRegionWalk = false;
  if (std::getenv("QORV_TABLE_NOACCEL")) GeodesicAcceleration = false;
  if (const char* r = std::getenv("QORV_TABLE_REACH")) FirstStepReach = std::atof(r);
  if (std::getenv("QORV_TABLE_MINPACK_START")) TrustRegionFirstGrid = false;
  // The damping grid's figures, for comparison (the test's checks are those
  // of the trust region).
  if (std::getenv("QORV_TABLE_GRID")) TrustRegionSteps = false;
  for (const char* t : titles)
    for (bool w : {false, true})
      for (bool six : {false, true})
        if (!only || std::string(only).find(std::string(",") + t + ",") != std::string::npos) cases.push_back({t, w, six});
  std::vector<TableRow> rows(cases.size());
  ForEachInParallel(static_cast<int>(cases.size()), [&](int i) {
    const GraphiteCase& c = cases[i];
    po P = survey;
    if (!SelectCase(P, c)) return;
    StationData& s = P.Profile.Stations[P.CurrentStation];
    TableRow& row = rows[i];
    row.name = c.title + std::string(c.window ? " 5-200us" : " full") + (c.sixLayers ? " six" : " import");
    SetColeCole(s, false);
    row.plain = RunStation(P);
    SetColeCole(s, true);
    po run = P;
    row.ip = RunStationOn(run);
    row.reference = ConvergedReference(P);
    // Clicked on only where the first run is not at the converged fit: the
    // clicks cost up to ten runs.
    row.continued = AtTheConvergedFit(row.ip, row.reference) ? row.ip : ClickWhileCutOff(run, row.ip, row.clicks);
  });
  ExpectRowsEndWell(rows);
}

// With the damping grid as the step control (the 1.5D windows' and tied
// passes'; TrustRegionSteps off), soundings on which the grid stalls
// far above the noise within a few iterations (its ends: P08 1.15 after 10
// iterations, L15 0.0185 and L15-1 0.0182 after 6) go on to a close fit
// (measured 1.0e-3, 1.1e-5 and 1.9e-5; a converged least-squares fit of the
// same start reaches 3.0e-4, 4.6e-6 and 9.0e-6). The bounds sit ten times or
// more above what is reached and far below where the grid ends.
TEST_F(StationFitTableTest, SoundingsTheGridStallsOnGoOnToACloseFit) {
  if (!std::filesystem::exists(GraphiteSurveyFile())) GTEST_SKIP() << "no survey file at " << GraphiteSurveyFile();
  TrustRegionSteps = false;
  FilterLength = 180;
  if (OpenGraphiteSurveyAt("P08") < 0) FAIL() << "the survey did not open";
  SmoothingFactor = 0;  // against a close fit: no smoothing (see above)
  for (int k = 0; k <= 3; ++k) DefaultInvert[k] = true;
  DefaultInvert[5] = true;
  const po survey = Project;
  struct Row {
    GraphiteCase c;
    double bound;
  };
  const Row table[] = {
      {{"P08", true, true}, 1e-2},
      {{"L15", true, true}, 1e-4},
      {{"L15-1", true, true}, 3e-3},
  };
  std::vector<RunEnd> ends(std::size(table));
  ForEachInParallel(static_cast<int>(std::size(table)), [&](int i) {
    po P = survey;
    if (!SelectCase(P, table[i].c)) return;
    SetColeCole(P.Profile.Stations[P.CurrentStation], true);
    ends[i] = RunStation(P);
  });
  for (size_t i = 0; i < std::size(table); ++i) {
    EXPECT_GT(ends[i].Iterations, 0) << table[i].c.title;
    EXPECT_LT(ends[i].Objective, table[i].bound) << table[i].c.title;
  }
}

}  // namespace


namespace {

// A loop sounding of the model by the program's own forward engine (with
// Cole-Cole terms where the model has chargeabilities), with 2 % Gaussian
// noise of the seed.
StationData SyntheticSounding(const IpModel& m, unsigned seed) {
  StationData s = m.eta.empty() ? MakeSounding({m.rho, m.h}, true) : MakeIpSounding(m);
  std::mt19937_64 rng(seed);
  std::normal_distribution<double> noise(0.0, 0.02);
  for (auto& row : s.Data[1])
    for (double& v : row) v *= 1.0 + noise(rng);
  return s;
}

TEST_F(StationFitTableTest, SyntheticSoundingsWithAndWithoutPolarisationEndWell) {
  TimeDomain = true;
  MakeGrid(true);
  const IpModel truths[] = {
      {{100, 10, 1000}, {}, {}, {}, {20, 40}},
      {{200, 1000}, {40, 0}, {3e-4, 1e-4}, {0.7, 0.5}, {40}},
      {{300, 30, 500}, {0, 25, 0}, {1e-4, 5e-4, 1e-4}, {0.5, 0.6, 0.5}, {20, 40}},
  };
  const LayeredModel starts[] = {{{100, 100, 100}, {15, 30}}, {{50, 50, 50, 50}, {10, 20, 40}}};
  for (int k = 0; k <= 3; ++k) DefaultInvert[k] = true;
  DefaultInvert[5] = true;
  if (std::getenv("QORV_TABLE_GRID")) TrustRegionSteps = false;
  std::vector<TableRow> rows;
  for (size_t t = 0; t < std::size(truths); ++t)
    for (size_t k = 0; k < std::size(starts); ++k)
      for (unsigned seed : {1u, 2u}) {
        Project = po{};
        MakeGrid(true);
        StationData s = SyntheticSounding(truths[t], seed);
        SetModel(s, starts[k]);
        Project.Profile.Stations.push_back(s);
        Project.CurrentStation = 0;
        TableRow row;
        row.name = "truth " + std::to_string(t) + " start " + std::to_string(k) + " seed " + std::to_string(seed);
        SetColeCole(Project.Profile.Stations[0], false);
        row.plain = RunStation(Project);
        SetColeCole(Project.Profile.Stations[0], true);
        po run = Project;
        row.ip = RunStationOn(run);
        row.reference = ConvergedReference(Project);
        row.continued = AtTheConvergedFit(row.ip, row.reference) ? row.ip : ClickWhileCutOff(run, row.ip, row.clicks);
        rows.push_back(row);
      }
  ExpectRowsEndWell(rows);
}

}  // namespace

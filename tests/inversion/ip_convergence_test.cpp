// Station runs against a plain least-squares fit of the same forward from the
// same start: induced-polarization fits within the default iteration count,
// the note when the iteration cap cuts a run short, values of the wrong sign
// in a model class that cannot follow a sign reversal, and the early stop of
// a line run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/prompt.h"
#include "forward/forward_engine.h"
#include "import/import_dispatcher.h"
#include "inversion/line_threads.h"
#include "inversion/inversion_drivers.h"
#include "inversion/station_inversion.h"
#include "graphite_survey.h"
#include "ip_fixture.h"
#include "plain_fit.h"

namespace {

struct IpCase {
  const char* name;
  IpModel truth, start;
  bool ipEverywhere;  // Cole-Cole free in every layer, else in the first only
};

// A neutral start of n layers: 100 Ohm m, 10 % chargeability, 0.1 ms, 0.5,
// boundaries every 15 m.
IpModel NeutralStart(size_t n) {
  IpModel m;
  for (size_t i = 0; i < n; ++i) {
    m.rho.push_back(100);
    m.eta.push_back(10);
    m.tau.push_back(1e-4);
    m.c.push_back(0.5);
    if (i + 1 < n) m.h.push_back(15.0 * static_cast<double>(i + 1));
  }
  return m;
}

// The references are the objectives (data part, N - 1 normalised, as the run
// reckons it) that PlainLevenbergMarquardt reaches in 400 iterations from the
// same start on the same data, computed when the test runs.
const IpCase kCases[] = {
    {"sign-reversing, IP in the top layer",
     {{200, 1000}, {40, 0}, {3e-4, 1e-4}, {0.7, 0.5}, {40}},
     {{500, 500}, {10, 0}, {1e-3, 1e-3}, {0.5, 0.5}, {40}},
     false},
    {"three layers, chargeable conductor",
     {{300, 30, 500}, {0, 25, 0}, {1e-4, 5e-4, 1e-4}, {0.5, 0.6, 0.5}, {20, 40}},
     {{100, 100, 100}, {10, 10, 10}, {1e-4, 1e-4, 1e-4}, {0.5, 0.5, 0.5}, {15, 30}},
     true},
    {"four layers, strongly chargeable top",
     {{500, 100, 20, 300}, {60, 0, 0, 0}, {1e-4, 1e-4, 1e-4, 1e-4}, {0.8, 0.5, 0.5, 0.5}, {10, 30, 50}},
     {{100, 100, 100, 100}, {10, 10, 10, 10}, {1e-4, 1e-4, 1e-4, 1e-4}, {0.5, 0.5, 0.5, 0.5}, {10, 20, 40}},
     true},
    {"five layers, two chargeable",
     {{502, 28.1, 404, 51.6, 357},
      {0, 5.99, 14, 7.58, 26.1},
      {0.000709, 0.000235, 1.37e-05, 1.38e-05, 1.81e-05},
      {0.426, 0.627, 0.799, 0.532, 0.483},
      {16.8, 58.4, 38.3, 31.9}},
     NeutralStart(5),
     true},
    {"five layers, chargeable conductive top",
     {{11.9, 237, 36.3, 76.9, 14.9},
      {35.4, 0, 0, 0, 0},
      {1.52e-05, 2.75e-05, 3.68e-05, 0.000489, 3.41e-05},
      {0.348, 0.326, 0.45, 0.512, 0.666},
      {16.5, 38.6, 17.4, 49.4}},
     NeutralStart(5),
     true},
    {"five layers, weakly chargeable top and bottom",
     {{129, 432, 549, 324, 371},
      {7.24, 0, 0, 0, 8.22},
      {2.93e-05, 6.1e-05, 2.41e-05, 0.000646, 0.000131},
      {0.64, 0.691, 0.758, 0.635, 0.645},
      {25.7, 45.4, 50.4, 25.6}},
     NeutralStart(5),
     true},
};

class IpConvergenceTest : public InversionTest {
 protected:
  void Prepare(const IpCase& c) {
    TimeDomain = true;
    MakeGrid(true);
    StationData s = MakeIpSounding(c.truth);
    AddNoise(s);
    SetIpModel(s, c.start);
    const size_t n = c.start.rho.size();
    if (!c.ipEverywhere)
      for (int k = 1; k <= 3; ++k) {
        s.ParamFixed[k].assign(n, true);
        s.ParamFixed[k][0] = false;
      }
    for (int k = 0; k <= 3; ++k) DefaultInvert[k] = true;
    DefaultInvert[5] = true;
    StationData& st = Install(s);
    StationForwardResponse(st, false, true, false);
  }
};

TEST_F(IpConvergenceTest, DISABLED_PrintPlainReferences) {
  for (const IpCase& c : kCases) {
    TearDown();
    SetUp();
    Prepare(c);
    const double start = DataObjectiveNow();
    const PlainFit f = PlainLevenbergMarquardt(400);
    std::printf("%-48s start %.6g plain %.6g (%d iterations)\n", c.name, start, f.Objective, f.Iterations);
  }
}

class StatusRecorder : public ProgressObserver {
 public:
  std::vector<std::string> Texts;
  void Progress(int Panel, const std::string& Text) override {
    if (Panel == 5) Texts.push_back(Text);
  }
};

// The run the toolbar makes, with the default settings (20 iterations),
// reaches within 20 % of the converged plain fit.
TEST_F(IpConvergenceTest, IpFitsReachTheConvergedMisfitWithinTheDefaultIterations) {
  for (const IpCase& c : kCases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    Prepare(c);
    const double reference = PlainFitReference(400);
    StatusRecorder status;
    InstallProgress(&status);
    StationData& st = Project.Profile.Stations[0];
    InvertOneStation(st, st);
    InstallProgress(nullptr);
    const double reached = DataObjectiveNow();
    EXPECT_LE(reached, 1.2 * reference);
    EXPECT_TRUE(Finite(st));
  }
}

// Three iterations cannot fit the sign-reversing sounding: the status bar
// says the cap, not the fit, ended the run. A run that settles before the
// cap says nothing of the kind.
TEST_F(IpConvergenceTest, ARunCutOffByTheIterationCapWhileGainingSaysSo) {
  struct Case {
    const char* name;
    int iterations;
    bool note;
  } cases[] = {{"three iterations", 3, true}, {"the default twenty", 20, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TearDown();
    SetUp();
    Prepare(kCases[0]);
    MaxIterations = k.iterations;
    StatusRecorder status;
    InstallProgress(&status);
    StationData& st = Project.Profile.Stations[0];
    std::mt19937_64 rng(1);
    StationInversion inv(Project, rng);
    inv.Run({false, true});
    InstallProgress(nullptr);
    ASSERT_FALSE(status.Texts.empty());
    const std::string expected = "Iteration limit " + std::to_string(k.iterations) +
                                 " reached while the fit was still improving";
    EXPECT_EQ(status.Texts.back().find(expected) != std::string::npos, k.note) << status.Texts.back();
    EXPECT_EQ(inv.CapNote.empty(), !k.note);
    // Without the note the fit has settled: at the noise, where the solver
    // may go on with gains too small to tell until the cap.
    if (!k.note) {
      EXPECT_LT(inv.ChiSquareAtErrors(), 1.0) << "the run settled at the noise";
    }
    EXPECT_TRUE(Finite(st));
  }
}

// The sum of squared differences of the signed logarithms (scale 1 % of the
// observed value) of observed and calculated decays over N - 1, reckoned
// here from the station's curves: the misfit of a plain residual.
double PlainSignedLogMisfit(const StationData& s) {
  double sum = 0;
  int n = 0;
  for (size_t k = 0; k < s.Data[1][0].size(); ++k) {
    const double o = s.Data[1][0][k], c = s.Calc[1][0][k];
    if (o == MissingValue || c == MissingValue || o == 0) continue;
    const double S = 0.01 * std::fabs(o);
    auto T = [S](double v) { return std::copysign(std::log10(1 + std::fabs(v) / S), v); };
    sum += (T(o) - T(c)) * (T(o) - T(c));
    ++n;
  }
  return n > 1 ? sum / (n - 1) : sum;
}

// A sign-reversing sounding inverted with resistivities and thicknesses
// alone: the model class cannot follow the reversal, and a run that scored
// a wrong-sign value as a vanished signal was free to predict large
// responses of the wrong sign, ending worse than it began. Judged by a plain
// residual reckoned here, the run ends no worse than its start and within
// 2 % of the plain fit of the same model class (which minimises that
// residual on the run's own parameters and weights).
TEST_F(IpConvergenceTest, AWrongSignCostsByItsDistanceWhereTheModelCannotReverse) {
  TimeDomain = true;
  MakeGrid(true);
  StationData s = MakeIpSounding({{200, 1000}, {40, 0}, {3e-4, 1e-4}, {0.7, 0.5}, {40}});
  AddNoise(s);
  ASSERT_EQ(SignChanges(s.Data[1][0]), 1);
  SetModel(s, {{100, 100, 100}, {15, 30}});
  for (int k = 1; k <= 3; ++k) s.ParamActive[k] = false;
  StationData& st = Install(s);
  StationForwardResponse(st, false, true, false);
  const double start = PlainSignedLogMisfit(st);
  const po kept = Project;
  PlainLevenbergMarquardt(400);
  StationForwardResponse(Project.Profile.Stations[0], false, true, false);
  const double plain = PlainSignedLogMisfit(Project.Profile.Stations[0]);
  Project = kept;
  StationData& run = Project.Profile.Stations[0];
  InvertOneStation(run, run);
  StationForwardResponse(run, false, true, false);
  const double reached = PlainSignedLogMisfit(run);
  EXPECT_LE(reached, start);
  EXPECT_LE(reached, 1.02 * plain) << "start " << start << ", plain fit " << plain;
}

// Sounding P08 of the graphite survey changes sign; the line runs invert it
// without IP, from the start model the import makes. The run ends no worse
// than the plain fit of the same model class from the same start
// (PlainLevenbergMarquardt in 400 iterations, computed when the test runs).
TEST_F(IpConvergenceTest, FieldSoundingP08WithoutIpEndsNoWorseThanAPlainFit) {
  const std::string file = GraphiteSurveyFile();
  if (!std::filesystem::exists(file)) GTEST_SKIP() << "no survey file at " << file;
  const int index = OpenGraphiteSurveyAt("P08");
  ASSERT_GE(index, 0);
  StationData& st = Project.Profile.Stations[index];
  ASSERT_GT(SignChanges(st.Data[1][0]), 0);
  DefaultInvert[5] = true;
  StationForwardResponse(st, false, true, false);
  const double start = DataObjectiveNow();
  const double plain = PlainFitReference(400);
  // The reference restored the project: the station is taken afresh.
  StationData& run = Project.Profile.Stations[index];
  InvertOneStation(run, run);
  const double reached = DataObjectiveNow();
  EXPECT_LT(reached, start);
  EXPECT_LE(reached, plain * 1.01) << "plain fit " << plain;
  EXPECT_TRUE(Finite(run));
}

// A line of soundings with 2 % noise: each station stops once the fit no
// longer gains, with the misfit it reaches when every station runs all its
// iterations, at a fraction of the forward computations.
TEST_F(IpConvergenceTest, ALineRunStopsEachStationAtTheNoise) {
  TimeDomain = true;
  MakeGrid(true);
  AddNoisyLine(Project.Profile, 6);
  Project.CurrentStation = 0;
  ErrorAlarmLevel = 1e9;
  SetLineRunThreads(1);
  const po start = Project;
  auto run = [&](double stopGain, std::uint64_t& responses) {
    Project = start;
    const double kept = StationStopGain;
    StationStopGain = stopGain;
    // The full run also leaves out the line runs' stop at the noise.
    LineRunNoiseStop = stopGain >= 0;
    const std::uint64_t r0 = ForwardResponseCount() + SensitivityResponseCount();
    InvertStationRange(0, 5, true);
    responses = ForwardResponseCount() + SensitivityResponseCount() - r0;
    StationStopGain = kept;
    LineRunNoiseStop = true;
    return Project;
  };
  std::uint64_t early = 0, full = 0;
  const po stopped = run(StationStopGain, early);
  const po all = run(-1.0, full);
  for (size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_LE(stopped.Profile.Stations[i].Misfit, all.Profile.Stations[i].Misfit * 1.02 + 0.01);
    EXPECT_LT(stopped.Profile.Stations[i].Misfit, 3.0);
  }
  EXPECT_LT(static_cast<double>(early), 0.8 * static_cast<double>(full));
  SetLineRunThreads(0);
}

}  // namespace

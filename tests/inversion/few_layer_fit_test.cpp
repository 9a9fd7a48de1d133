// The few-layer (standard style) station run: a seeded sample of the hb
// table against the best of several converged fits, synthetic
// sign-reversing soundings from half-space starts, and the note a run ends on.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/number_text.h"
#include "few_layer_table.h"
#include "inversion/inversion_drivers.h"
#include "inversion_fixture.h"
#include "ip_fixture.h"
#include "run_threads.h"

namespace {

class FewLayerFitTest : public InversionTest {
 protected:
  void TearDown() override {
    FewLayerSolver = false;
    FewLayerOtherStarts = true;
    InversionTest::TearDown();
  }
};

// A seeded sample of the table (soundings x windows x starts x IP; the whole
// table is bench_few_layer_table's): every run ends within 1.25 times the
// best converged fit of its model class, or its closing note says that it
// ended above the noise and names its misfit; none ends worse than its start.
TEST_F(FewLayerFitTest, HbSampleEndsAtTheBestConvergedFitOrSaysSo) {
  if (!std::filesystem::exists(GraphiteSurveyFile())) GTEST_SKIP() << "no survey file at " << GraphiteSurveyFile();
  FilterLength = 180;
  if (OpenGraphiteSurveyAt("P08") < 0) FAIL() << "the survey did not open";
  few_layer_table::TableSettings();
  const po survey = Project;
  const std::vector<few_layer_table::Case> cases = few_layer_table::Sample(4, 20261218);
  std::vector<few_layer_table::Row> rows(cases.size());
  RunOnThreads(2, static_cast<int>(cases.size()), [&](int i) { rows[i] = few_layer_table::RunCase(survey, cases[i]); });
  for (const auto& r : rows) {
    if (std::getenv("QORV_TABLE_VERBOSE"))
      std::printf("%-28s start %10.4g end %10.4g reference %10.4g (own start %10.4g) %3d it %5ld fw  %s\n",
                  r.name.c_str(), r.start, r.end, r.reference, r.ownStart, r.iterations, r.responses,
                  r.note.c_str());
    EXPECT_TRUE(r.Within() || r.Noted()) << r.name << ": " << r.end << " against " << r.reference << "; " << r.note;
    EXPECT_LE(r.end, r.start * (1 + 1e-9)) << r.name;
  }
}

// A sign-reversing IP sounding (three layers 100 / 10 / 1000 Ohm m, 20 and
// 30 m; Cole-Cole terms in the top layer: m 0.2, tau 1 ms, c 0.5; 2 %
// seeded noise, the program's own forward) from three-layer half-spaces, with
// the Cole-Cole values free in the top layer. Within the default 20
// iterations the run does not reach the noise from these starts (chi-square
// per point at 2 % errors of 13 to 1900): it ends saying so, with its
// misfit, instead of on its last progress line.
TEST_F(FewLayerFitTest, SignReversingSoundingEndsAtTheNoiseOrSaysSo) {
  TimeDomain = true;
  MakeGrid(true);
  for (int k = 0; k <= 3; ++k) DefaultInvert[k] = true;
  DefaultInvert[5] = true;
  const IpModel truth{{100, 10, 1000}, {20, 0, 0}, {1e-3, 1e-4, 1e-4}, {0.5, 0.5, 0.5}, {20, 30}};
  struct Row {
    double rho;
    unsigned seed;
    bool atNoise;
  };
  const Row table[] = {{10, 1, false}, {100, 1, false}, {1000, 2, false}};
  for (const Row& row : table) {
    Project = po{};
    MakeGrid(true);
    StationData s = MakeIpSounding(truth);
    ASSERT_GT(SignChanges(s.Data[1][0]), 0) << "the synthetic sounding does not change sign";
    std::mt19937_64 rng(row.seed);
    std::normal_distribution<double> noise(0.0, 0.02);
    for (auto& curve : s.Data[1])
      for (double& v : curve) v *= 1.0 + noise(rng);
    SetIpModel(s, {{row.rho, row.rho, row.rho}, {10, 0, 0}, {1e-4, 1e-4, 1e-4}, {0.5, 0.5, 0.5}, {15, 30}});
    // The Cole-Cole values of the lower layers are held.
    for (int k = 1; k <= 3; ++k) s.ParamFixed[k] = {false, true, true};
    Project.Profile.Stations.push_back(s);
    Project.CurrentStation = 0;
    const StationRunCost cost = Invert1D(Project.Profile.Stations[0], {false, true}, Project);
    std::mt19937_64 probeRng(1);
    StationInversion probe(Project, probeRng);
    probe.Components = {false, true};
    probe.StartDepths = Project.Profile.Stations[0].Depth;
    ASSERT_TRUE(probe.SetUp());
    probe.ComputeWindowResponses(false);
    const double chi = FlooredChiSquare(probe, 0.02);
    if (row.atNoise) {
      EXPECT_LT(chi, 1.5) << "half-space of " << row.rho << " Ohm m";
    }
    if (!(chi < 1.5)) {
      EXPECT_EQ(cost.Note.rfind("Inversion done: misfit ", 0), 0u) << cost.Note;
      EXPECT_NE(cost.Note.find(", above the noise of the data: chi-square "), std::string::npos) << cost.Note;
    }
  }
}

// A single-station run ends on its closing note, not on its last progress
// line: a run cut off after one iteration far above its noise says so, its
// misfit and what to try; a finished run names the misfit the station shows.
TEST_F(FewLayerFitTest, RunEndsOnItsClosingNote) {
  StartTimeDomainLine();
  Project.Profile.Stations.push_back(MakeSounding(kThreeLayerTruth, true));
  StationData& s = Project.Profile.Stations[0];
  std::mt19937_64 rng(3);
  std::normal_distribution<double> noise(0.0, 0.02);
  for (auto& curve : s.Data[1])
    for (double& v : curve) v *= 1.0 + noise(rng);
  SetModel(s, kUniformStart);
  Project.CurrentStation = 0;
  few_layer_table::LastNote note;
  InstallProgress(&note);
  MaxIterations = 1;
  InvertOneStation(s, s, Project);
  EXPECT_EQ(note.Note.rfind("Inversion done: misfit ", 0), 0u) << note.Note;
  EXPECT_NE(note.Note.find(", above the noise of the data: chi-square "), std::string::npos) << note.Note;
  EXPECT_NE(note.Note.find("Try another start model, the global search or more iterations"), std::string::npos)
      << note.Note;
  MaxIterations = 30;
  InvertOneStation(s, s, Project);
  EXPECT_EQ(note.Note.rfind("Inversion done", 0), 0u) << note.Note;
  EXPECT_NE(note.Note.find("misfit " + FloatToStrFixed(s.Misfit, 2, true) + " %"), std::string::npos) << note.Note;
  InstallProgress(nullptr);
}

}  // namespace

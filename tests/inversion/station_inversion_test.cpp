/*
 * Inverts synthetic soundings computed from a known layered model and checks the model, misfit,
 * settings and undo state that result. The tests share one order of calls: build the grid, make
 * the sounding, give it a start model, then install it in the shared Project. InvertOneStation
 * works on one installed station, whereas InvertStationRange walks along the line and puts its
 * questions to the installed prompt. Table-driven tests reset the fixture between cases.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "inversion/inversion_drivers.h"
#include "inversion/station_inversion.h"
#include "inversion_fixture.h"

namespace {

// Deterministic +-2 % noise.
void AddAlternatingNoise(StationData& s) {
  // The factor depends on the index within a row, so neighbours of 100 and 100 become 102 and 98.
  // Being multiplicative, the noise keeps the sign of the data.
  for (auto& row : s.Data[1])
    for (size_t k = 0; k < row.size(); ++k) row[k] *= 1.0 + 0.02 * (k % 2 == 0 ? 1 : -1);
}

using StationInversionTest = InversionTest;

TEST_F(StationInversionTest, RecoversThreeLayerModel) {
  struct Case {
    const char* name;
    bool timeDomain;
    bool noise;
    double maxMisfit;
    LayeredModel start;
  } cases[] = {
      {"time domain", true, false, 0.5, kUniformStart},
      {"time domain, 2 % noise", true, true, 3.0, kUniformStart},
      // From the thin-layered half-space the damped path of the dipole data
      // ends in the conductive-basement minimum (misfit about 20); a start
      // with the layers twice as thick reaches the truth.
      {"frequency domain", false, false, 0.5, {{50, 50, 50}, {20, 40}}},
  };
  for (const Case& c : cases) {
    // GoogleTest runs SetUp and TearDown once around the whole test body, so each case closes the
    // previous round and opens a new one. Without this pair, settings changed by one case could
    // carry over to the next.
    TearDown();
    SetUp();
    TimeDomain = c.timeDomain;
    MakeGrid(c.timeDomain);
    StationData s = MakeSounding(kThreeLayerTruth, c.timeDomain);
    if (c.noise) AddAlternatingNoise(s);
    SetModel(s, c.start);
    StationData& st = Install(s);
    InvertOneStation(st, st);
    EXPECT_LT(st.Misfit, c.maxMisfit) << c.name;
    if (c.noise) {
      // A layered response is too smooth to follow noise that alternates from sample to sample, so
      // the misfit must stay above the limit used for clean data. The recovered parameters are not
      // compared for this case.
      EXPECT_GT(st.Misfit, 0.5) << c.name;
      continue;
    }
    EXPECT_NEAR(st.Params[0][0] / 100, 1.0, 0.05) << c.name;
    EXPECT_NEAR(st.Params[0][2] / 1000, 1.0, 0.05) << c.name;
    // A thin conductive layer is resolved mainly by its thickness divided by its resistivity: 40 m
    // at 10 Ohm m and 20 m at 5 Ohm m both give 4. The test therefore accepts a ratio from 3.6 to
    // 4.4 and fixes neither value.
    EXPECT_NEAR(st.Thickness[1] / st.Params[0][1] / 4.0, 1.0, 0.1) << c.name;
    EXPECT_FALSE(InversionBusy);
  }
}

TEST_F(StationInversionTest, StopAfterFirstIterationLeavesValidModelAndUndoRestoresStart) {
  MakeGrid(true);
  StationData s = MakeSounding(kThreeLayerTruth, true);
  SetModel(s, kUniformStart);
  StationData& st = Install(s);
  // The snapshot has to be taken before the run, because the undo step below must lead back to the
  // start model.
  UndoPush(Project);
  StopAtFirstReport stop;
  InstallProgress(&stop);
  InvertOneStation(st, st);
  EXPECT_EQ(stop.Reports, 1);
  EXPECT_TRUE(Finite(st));
  EXPECT_EQ(st.Depth.size(), 3u);
  // The third depth is the sum of the first two thicknesses, that is, the top of the third layer.
  // A stopped run must leave both arrays in step.
  EXPECT_NEAR(st.Depth[2], st.Thickness[0] + st.Thickness[1], 1e-9);
  EXPECT_NE(st.Params[0], kUniformStart.rho);
  UndoStep(Project, -1);
  EXPECT_EQ(Project.Profile.Stations[0].Params[0], kUniformStart.rho);
  EXPECT_EQ(Project.Profile.Stations[0].Thickness, kUniformStart.h);
  EXPECT_DOUBLE_EQ(SmoothingFactor, 0.01);
}

TEST_F(StationInversionTest, StylesAndOptionsFinishAndLowerTheMisfit) {
  struct Case {
    int style;
    bool optimization;
    bool merge;
  } cases[] = {{0, true, false},  {1, true, false},  {2, true, false},
               {0, false, false}, {1, false, false}, {2, true, true}};
  MakeGrid(true);
  StationData base = MakeSounding(kThreeLayerTruth, true);
  // A start model of many thin layers for the merging case.
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    MakeGrid(true);
    InversionStyle = c.style;
    Optimization = c.optimization;
    MaxIterations = 3;
    MenuChecks.MinimizeLayers = c.merge;
    StationData s = base;
    if (c.merge)
      SetModel(s, {{50, 50, 50, 50, 50, 50}, {5, 7, 10, 14, 20}});
    else
      SetModel(s, kUniformStart);
    StationData& st = Install(s);
    // Evaluates the start model so that its misfit is known before the run. With MaxIterations at
    // 3 the test asks for progress, not for convergence.
    StationForwardResponse(st, false, true, false);
    const double before = st.Misfit;
    InvertOneStation(st, st);
    EXPECT_TRUE(Finite(st)) << c.style;
    EXPECT_LT(st.Misfit, before) << "style " << c.style << " opt " << c.optimization;
    EXPECT_DOUBLE_EQ(SmoothingFactor, 0.01);
  }
}

TEST_F(StationInversionTest, OneAndAHalfDOfIdenticalStationsGivesTheOneDResult) {
  MakeGrid(true);
  StationData s = MakeSounding(kThreeLayerTruth, true);
  SetModel(s, kUniformStart);
  StationData& one = Install(s);
  InvertOneStation(one, one);
  // A copy, not a reference: Project is replaced just below, and the station it held goes with it.
  const StationData single = one;

  Project = po{};
  MakeGrid(true);
  Inversion15DEnabled = true;
  Install(s, 3);
  // The middle one of three identical stations has a neighbour on either side. As they carry the
  // same data, coupling them should hardly move the answer away from the single-station one.
  Project.CurrentStation = 1;
  StationData& mid = Project.Profile.Stations[1];
  InvertOneStation(mid, mid);
  EXPECT_LT(mid.Misfit, 0.5);
  EXPECT_NEAR(mid.Params[0][0] / single.Params[0][0], 1.0, 0.05);
  EXPECT_NEAR(mid.Params[0][2] / single.Params[0][2], 1.0, 0.05);
  EXPECT_NEAR(mid.Thickness[1] / mid.Params[0][1] / (single.Thickness[1] / single.Params[0][1]), 1.0, 0.1);
  // The neighbours' own models are never changed.
  EXPECT_EQ(Project.Profile.Stations[0].Params[0], kUniformStart.rho);
  EXPECT_EQ(Project.Profile.Stations[2].Params[0], kUniformStart.rho);
}

TEST_F(StationInversionTest, NothingToInvertLeavesTheModel) {
  MakeGrid(true);
  StationData s = MakeSounding(kThreeLayerTruth, true);
  SetModel(s, kUniformStart);
  // With these flags off the run has nothing to adjust. It must still come back with InversionBusy
  // cleared and the resistivities exactly equal to the start.
  DefaultInvert = {false, false, false, false, false, false};
  StationData& st = Install(s);
  InvertOneStation(st, st);
  EXPECT_EQ(st.Params[0], kUniformStart.rho);
  EXPECT_FALSE(InversionBusy);
}

TEST_F(StationInversionTest, RangeAsksAboutBigMisfitExceptAfterTheLast) {
  MakeGrid(true);
  StationData s = MakeSounding(kThreeLayerTruth, true);
  SetModel(s, kUniformStart);
  Install(s, 3);
  MaxIterations = 1;
  ErrorAlarmLevel = 0.0;  // every misfit is too big
  ScriptedPrompt prompt;
  InstallPrompt(&prompt);
  InvertStationRange(0, 2, true);
  EXPECT_EQ(prompt.Questions, 2);
  EXPECT_EQ(Project.CurrentStation, 2);
  prompt.Answer = false;
  prompt.Questions = 0;
  Project.CurrentStation = 0;
  InvertStationRange(0, 2, true);
  EXPECT_EQ(prompt.Questions, 1);
  EXPECT_EQ(Project.CurrentStation, 0);
}


// Answers the line run's question from a script (Yes when it runs out) and
// keeps every question asked.
class ScriptedRunPrompt : public Prompt {
 public:
  std::vector<RunAnswer> Answers;
  std::vector<std::string> Questions;
  RunAnswer AskYesToAllNo(const std::string& question) override {
    // Recording comes first, so the size is the one-based number of this question. With a single
    // scripted answer, question 1 takes Answers[0] and question 2, finding 2 > 1, gets Yes.
    Questions.push_back(question);
    if (Questions.size() > Answers.size()) return RunAnswer::Yes;
    return Answers[Questions.size() - 1];
  }
};

// The question at a poor station names it and says what the answers do;
// "Yes to all" lets the run go on to the end without asking again, No ends
// it at that station.
TEST_F(StationInversionTest, BigMisfitQuestionNamesTheStationAndCanBeSilenced) {
  using A = Prompt::RunAnswer;
  const struct {
    const char* name;
    std::vector<A> answers;
    // Four stations allow at most three questions, as none follows the last station. In the first
    // case two answers are scripted and the third question gets the default Yes.
    size_t questions;
    int lastStation;
    bool cancelled;
  } cases[] = {
      {"Yes at each station", {A::Yes, A::Yes}, 3, 3, false},
      {"Yes to all at the first", {A::YesToAll}, 1, 3, false},
      {"Yes, then Yes to all", {A::Yes, A::YesToAll}, 2, 3, false},
      {"No at the second", {A::Yes, A::No}, 2, 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    MakeGrid(true);
    StationData s = MakeSounding(kThreeLayerTruth, true);
    SetModel(s, kUniformStart);
    Install(s, 4);
    for (int i = 0; i < 4; ++i) Project.Profile.Stations[i].Title = "Pk" + std::to_string(100 + i);
    MaxIterations = 1;
    ErrorAlarmLevel = 0.0;  // every misfit is too big
    ScriptedRunPrompt prompt;
    prompt.Answers = c.answers;
    InstallPrompt(&prompt);
    const LineRunReport r = InvertStationRange(0, 3, true);
    ASSERT_EQ(prompt.Questions.size(), c.questions);
    EXPECT_EQ(Project.CurrentStation, c.lastStation);
    EXPECT_EQ(r.Cancelled, c.cancelled);
    // Done includes the station at which No was given: ending at index 1 counts two stations.
    EXPECT_EQ(r.Done, c.lastStation + 1);
    const std::string& first = prompt.Questions[0];
    EXPECT_EQ(first.rfind("Very big RMS error. Continue?\n", 0), 0u) << first;
    EXPECT_NE(first.find("Station Pk100 (1 of 4)"), std::string::npos) << first;
    EXPECT_NE(first.find("No ends the run here"), std::string::npos) << first;
    if (c.questions > 1) {
      EXPECT_NE(prompt.Questions[1].find("Station Pk101 (2 of 4)"), std::string::npos);
    }
  }
}

// Equal lower and upper limits leave a value no room to move: it is held as a
// locked one is, and the rest of the model is still fitted.
TEST_F(StationInversionTest, EqualLimitsHoldTheValueAndTheRestIsFitted) {
  struct Case {
    const char* name;
    bool thickness;
    int layer;
    double pinned;
  } cases[] = {
      {"resistivity of the top layer", false, 0, 100},
      {"resistivity at a value off the start", false, 2, 1000},
      {"thickness of the second layer", true, 1, 40},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    MakeGrid(true);
    StationData s = MakeSounding(kThreeLayerTruth, true);
    SetModel(s, kUniformStart);
    if (c.thickness) {
      s.Thickness[c.layer] = c.pinned;
      s.ThicknessLimits[c.layer] = {c.pinned, c.pinned};
    } else {
      s.Params[0][c.layer] = c.pinned;
      s.ParamLimits[0][c.layer] = {c.pinned, c.pinned};
    }
    StationData& st = Install(s);
    StationForwardResponse(st, false, true, false);
    const double before = st.Misfit;
    // A start that already fitted would make the fivefold drop asked for below meaningless; from
    // 10, for example, the misfit has to fall under 2.
    ASSERT_GT(before, 1.0) << c.name;
    InvertOneStation(st, st);
    EXPECT_EQ(c.thickness ? st.Thickness[c.layer] : st.Params[0][c.layer], c.pinned) << c.name;
    EXPECT_TRUE(std::isfinite(st.Misfit)) << c.name;
    EXPECT_LT(st.Misfit, before / 5) << c.name;
    for (double v : st.Params[0]) EXPECT_TRUE(std::isfinite(v)) << c.name;
  }
}

}  // namespace

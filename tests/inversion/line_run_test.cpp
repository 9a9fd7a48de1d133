// Line runs on several threads: the same bits as on one, the stop and the
// report.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "core/transform_weights.h"
#include "forward/forward_engine.h"
#include "inversion/inversion_drivers.h"
#include "inversion/line_threads.h"
#include "inversion/quasi2d_inversion.h"
#include "inversion_fixture.h"
#include "support/same_models.h"

namespace {

class LineRunTest : public InversionTest {
 protected:
  void SetUp() override {
    InversionTest::SetUp();
    ClearForwardModelCache();
    ClearHankelBasisCache();
    MakeGrid(true);
  }
  void TearDown() override {
    SetLineRunThreads(0);
    StopWorkerThreads();
    InversionTest::TearDown();
  }
  // A line of `count` soundings over a conductor that deepens along the
  // line, made by the program's forward with 2 % seeded noise; every station
  // starts from the same half-space-like model.
  void MakeLine(int count) {
    AddNoisyLine(Project.Profile, count);
    Project.CurrentStation = 0;
  }
};

// A line run gives the same models on four threads as on one, where the one
// thread computes through the program's modeller with its own worker pool.
TEST_F(LineRunTest, ParallelRunsGiveTheSerialBits) {
  struct Case {
    const char* name;
    int policy;
    bool oneAndHalfD;
    bool quasi2d;
  } cases[] = {
      {"station by station", 0, false, false},
      {"from the start station's model", 1, false, false},
      {"1.5D", 0, true, false},
      {"quasi-2D", 0, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    MakeLine(6);
    MaxIterations = 3;
    ErrorAlarmLevel = 1e9;
    ProfileInversionStyle = c.policy;
    Inversion15DEnabled = c.oneAndHalfD;
    const po start = Project;
    auto run = [&](int threads, int enginePool) {
      Project = start;
      SetLineRunThreads(threads);
      StartWorkerThreads(enginePool);
      if (c.quasi2d)
        InvertPseudo2D();
      else
        InvertStationRange(0, 5, true);
      StopWorkerThreads();
      return Project;
    };
    const po serial = run(1, 3);
    const po parallel = run(4, 1);
    EXPECT_TRUE(SameModels(serial, parallel));
    // Something was inverted at all.
    EXPECT_NE(serial.Profile.Stations[3].Params[0][1], start.Profile.Stations[3].Params[0][1]);
    EXPECT_EQ(parallel.CurrentStation, c.quasi2d ? 0 : 5);
  }
}

// Stops the run as the first station is installed. The stop comes from the
// install itself, not from the status line: a busy machine may finish every
// station before the window thread first shows a count.
class StopAtFirstInstall : public ViewServices {
 public:
  void RecalcStation(po&, int, bool, bool, bool, bool) override { StopRequested = true; }
};

// A stop keeps what was installed (each station whole, in line order) and
// leaves the rest of the line as it was; the report says so.
TEST_F(LineRunTest, AStoppedRunKeepsTheStationsItInstalled) {
  for (int threads : {1, 3}) {
    SCOPED_TRACE(threads);
    TearDown();
    SetUp();
    MakeLine(8);
    MaxIterations = 6;
    ErrorAlarmLevel = 1e9;
    SetLineRunThreads(threads);
    const po start = Project;
    StopAtFirstInstall stop;
    InstallViews(&stop);
    const LineRunReport r = InvertStationRange(0, 7, true);
    InstallViews(nullptr);
    EXPECT_TRUE(r.Stopped);
    EXPECT_FALSE(r.Cancelled);
    EXPECT_EQ(r.Count, 8);
    EXPECT_GE(r.Done, 1);
    EXPECT_LT(r.Done, 8);
    EXPECT_EQ(Project.CurrentStation, r.Done - 1);
    for (int i = r.Done; i < 8; ++i)
      EXPECT_EQ(Project.Profile.Stations[i].Params[0], start.Profile.Stations[i].Params[0]) << "station " << i;
    EXPECT_NE(Project.Profile.Stations[0].Params[0], start.Profile.Stations[0].Params[0]);
    EXPECT_EQ(LineRunSummaryText(r).rfind("Line run stopped: " + std::to_string(r.Done) + " of 8 stations", 0), 0u);
  }
}

// Changes the window thread's settings at the run's first status report,
// as a file opened or a menu would while the line-run threads compute.
class ChangeSettingsAtFirstReport : public ProgressObserver {
 public:
  int Reports = 0;
  void Progress(int, const std::string&) override {
    if (++Reports != 1) return;
    MaxIterations = 1;
    Optimization = !Optimization;
    InversionStyle = 1;
    SmoothingFactor = 10;
    DefaultInvert[5] = false;
  }
};

// The line-run threads compute every station with the settings the run
// began with: a change made on the window thread meanwhile reaches neither
// the stations under way nor those begun after it.
TEST_F(LineRunTest, SettingsChangedDuringARunLeaveItsModels) {
  const struct {
    const char* name;
    bool optimization;
    bool oneAndHalfD;
  } cases[] = {
      {"damping searched", true, false},
      {"fixed damping, 1.5D", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    // Long enough that the run outlasts the first poll of its progress.
    MakeLine(24);
    MaxIterations = 6;
    ErrorAlarmLevel = 1e9;
    Optimization = c.optimization;
    Inversion15DEnabled = c.oneAndHalfD;
    SetLineRunThreads(3);
    const po start = Project;
    InvertStationRange(0, 23, true);
    const po undisturbed = Project;

    Project = start;
    ChangeSettingsAtFirstReport change;
    InstallProgress(&change);
    const LineRunReport r = InvertStationRange(0, 23, true);
    InstallProgress(nullptr);
    ASSERT_GE(change.Reports, 1);
    EXPECT_EQ(r.Done, 24);
    EXPECT_TRUE(SameModels(undisturbed, Project));
    // The change stays the window thread's.
    EXPECT_EQ(MaxIterations, 1);
  }
}

}  // namespace

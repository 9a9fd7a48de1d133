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

namespace {

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Every model value, thickness, depth and misfit of the line, bit for bit.
::testing::AssertionResult SameModels(const po& a, const po& b) {
  if (a.Profile.Stations.size() != b.Profile.Stations.size())
    return ::testing::AssertionFailure() << "station counts differ";
  for (size_t i = 0; i < a.Profile.Stations.size(); ++i) {
    const StationData& x = a.Profile.Stations[i];
    const StationData& y = b.Profile.Stations[i];
    for (int k = 0; k < ParamKindCount; ++k) {
      if (x.Params[k].size() != y.Params[k].size()) return ::testing::AssertionFailure() << "layers of " << i;
      for (size_t l = 0; l < x.Params[k].size(); ++l)
        if (!SameBits(x.Params[k][l], y.Params[k][l]))
          return ::testing::AssertionFailure()
                 << "station " << i << " kind " << k << " layer " << l << ": " << x.Params[k][l] << " vs "
                 << y.Params[k][l];
    }
    if (x.Thickness.size() != y.Thickness.size()) return ::testing::AssertionFailure() << "thicknesses of " << i;
    for (size_t l = 0; l < x.Thickness.size(); ++l)
      if (!SameBits(x.Thickness[l], y.Thickness[l]))
        return ::testing::AssertionFailure() << "station " << i << " thickness " << l;
    if (!SameBits(x.Misfit, y.Misfit))
      return ::testing::AssertionFailure() << "station " << i << " misfit " << x.Misfit << " vs " << y.Misfit;
  }
  return ::testing::AssertionSuccess();
}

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

}  // namespace

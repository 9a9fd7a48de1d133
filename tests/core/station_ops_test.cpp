#include "core/station_ops.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/globals.h"

namespace {

class StationOps : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGlobalsToDefaults();
    Project = po{};
  }
  void TearDown() override {
    ResetGlobalsToDefaults();
    Project = po{};
  }
};

}  // namespace

TEST_F(StationOps, ErrorToWeightTable) {
  struct {
    bool absolute;
    double error, value, weight;
  } cases[] = {
      {false, 10, 5, 0.9},    // 0.5 absolute, v >= 2e
      {true, 2, 3, 0.375},    // v < 2e: v/(4e)
      {true, 0, 3, 1.0},      // no error
      {true, 1, 2, 0.5},      // the two branches meet
      {false, -10, -5, 0.9},  // signs do not matter
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(ErrorToWeight(c.absolute, c.error, c.value), c.weight);
}

TEST_F(StationOps, ErrorBarsHaveZeroLengthAtWeightOne) {
  for (bool td : {true, false}) {
    TimeDomain = td;
    for (int comp : {0, 1}) {
      double up = 0, lo = 0;
      ErrorBarBounds(comp, up, lo, 7.5, 1.0);
      EXPECT_EQ(up, 7.5);
      EXPECT_EQ(lo, 7.5);
    }
  }
}

TEST_F(StationOps, TimeDomainErrorBarIsLogSymmetric) {
  double up = 0, lo = 0;
  ErrorBarBounds(1, up, lo, 10.0, 0.5);
  EXPECT_GT(up, 10.0);
  EXPECT_NEAR(up * lo, 100.0, 1e-9);
  // A zero value cannot be scaled on a log axis: a bar of zero length.
  ErrorBarBounds(1, up, lo, 0.0, 0.5);
  EXPECT_EQ(up, 0.0);
  EXPECT_EQ(lo, 0.0);
}

TEST_F(StationOps, FrequencyDomainErrorBars) {
  TimeDomain = false;
  double up = 0, lo = 0;
  // Phase: g = min(1/(180/5+1), 0.5) = 1/37; half = (5*37 - 5)/2 = 90.
  ErrorBarBounds(1, up, lo, 10.0, 0.5);
  EXPECT_NEAR(up, 100.0, 1e-9);
  EXPECT_NEAR(lo, -80.0, 1e-9);
  // Module: g = min(1/5, 0.5) = 0.2; half = (5 - 1)/2 = 2 decades.
  ErrorBarBounds(0, up, lo, 10.0, 0.5);
  EXPECT_NEAR(up, 1000.0, 1e-9);
  EXPECT_NEAR(lo, 0.1, 1e-12);
}

TEST_F(StationOps, StandardTimeIndex) {
  // Every gate has a time of its own: 0.1335 s is the one after 0.1158 s.
  EXPECT_EQ(StandardTimeIndex(0.1335), 60);
  EXPECT_EQ(StandardTimeIndex(0.1158), 59);
  EXPECT_EQ(StandardTimeIndex(1.0), -1);
  EXPECT_EQ(StandardTimeIndex(2.5e-6), 0);
  EXPECT_EQ(StandardTimeIndex(0.8498625), 73);
}

TEST_F(StationOps, SortDoublesAscending) {
  arofdoubleM v = {3, -1, 2, 2, 0};
  SortDoublesAscending(v);
  EXPECT_EQ(v, (arofdoubleM{-1, 0, 2, 2, 3}));
}

namespace {

// A receiver with two sweeps (pulses 1 ms and 4 ms) whose gates share the time 1e-4.
multireceiver TwoSweepSetup() {
  multireceiver s;
  ABCDMNOPrecords rx;
  rx.Sweeps.resize(2);
  rx.Sweeps[0].Pulse = 1e-3;
  rx.Sweeps[1].Pulse = 4e-3;
  rx.Gates = {{1e-4, 1e-3, 0, 0}, {2e-4, 1e-3, 0, 0}, {1e-4, 4e-3, 0, 1}, {5e-4, 4e-3, 0, 1}};
  s.Receivers.push_back(rx);
  return s;
}

}  // namespace

TEST_F(StationOps, FindChannelSweepTable) {
  const multireceiver s = TwoSweepSetup();
  struct {
    const char* name;
    double key, time;
    int sweep, gate;
  } cases[] = {
      {"single gate at the time", -1, 5e-4, 2, 3},
      {"single gate, near time", -1, 2e-4 * (1 + 1e-7), 1, 1},
      {"shared time, key = second pulse", 4e-3, 1e-4, 2, 2},
      {"shared time, key = sweep number 2", 2, 1e-4, 2, 2},
      {"shared time, key = sweep number 1", 1, 1e-4, 1, 0},
      {"shared time, no key: first gate", -1, 1e-4, 1, 0},
      {"unknown time", -1, 9e-4, 1, -1},
  };
  for (const auto& c : cases) {
    int gate = -7;
    EXPECT_EQ(FindChannelSweep(s, 0, gate, c.key, c.time), c.sweep) << c.name;
    EXPECT_EQ(gate, c.gate) << c.name;
  }
  // The pulse-key match names the gate of that sweep, never the sweep's own index.
  multireceiver t = s;
  t.Receivers[0].Gates = {{3e-4, 1e-3, 0, 0}, {7e-4, 1e-3, 0, 0}, {1e-4, 1e-3, 0, 0}, {1e-4, 4e-3, 0, 1}};
  int gate = -7;
  EXPECT_EQ(FindChannelSweep(t, 0, gate, 4e-3, 1e-4), 2);
  EXPECT_EQ(gate, 3);

  multireceiver none;
  none.Receivers.resize(1);
  EXPECT_EQ(FindChannelSweep(none, 0, gate, -1, 1e-4), 0);
  TimeDomain = false;
  EXPECT_EQ(FindChannelSweep(s, 0, gate, -1, 1e-4), 1);
}

TEST_F(StationOps, BuildChannelSweeps) {
  Project.Profile.Times = {1e-4, 1e-4, 2e-4, 5e-4};
  Project.Profile.Currents = {1, 2, 1, 2};
  StationData st;
  st.Setup = TwoSweepSetup();
  st.Setup.Receivers.push_back(st.Setup.Receivers[0]);
  st.Setup.Receivers[1].Sweeps.resize(1);
  const double M = MissingValue;
  st.Data[1] = {{1, 2, M, 4}, {1, 2, 3, 4}};
  BuildChannelSweeps(st);
  EXPECT_EQ(st.Setup.Receivers[0].ChannelSweep, (arofintM{0, 1, 1}));
  EXPECT_TRUE(st.Setup.Receivers[1].ChannelSweep.empty());  // one sweep: no list
}

TEST_F(StationOps, CaptionsByDomain) {
  SetQuantityCaptions();
  EXPECT_EQ(DataKindNames[1], "Voltage");
  EXPECT_EQ(ParamDataKinds[0], 0);
  TimeDomain = false;
  SetQuantityCaptions();
  EXPECT_EQ(DataKindNames[0], "Module");
  EXPECT_EQ(DataKindShortNames[0], "a");
  EXPECT_EQ(ParamDataKinds[0], -1);
  Project.Profile.Stations.push_back(StationData{});
  Project.Profile.Stations[0].Setup.Mode = 99;
  SetQuantityCaptions();
  EXPECT_EQ(DataKindNames[0], "Apparent resistivity");
  EXPECT_EQ(DataKindColumnNames[1], "pha");
  EXPECT_FALSE(DataKindEditable[1]);
  ResetDataConfig();
}

TEST_F(StationOps, ComputeMask) {
  const double M = MissingValue;
  const ararofdoubleM first = {{5, M}, {M, M}};
  const ararofdoubleM second = {{M, M}, {M, 3}};
  ararofdoubleM mask;
  BuildComputeMask(0, first, second, mask);
  EXPECT_EQ(mask, first);
  BuildComputeMask(1, first, second, mask);
  EXPECT_EQ(mask, (ararofdoubleM{{1, 1}, {1, 1}}));
  TimeDomain = false;
  BuildComputeMask(0, first, second, mask);
  EXPECT_EQ(mask, (ararofdoubleM{{1, M}, {M, 1}}));
}

TEST_F(StationOps, PhaseAngleAndDisplayValue) {
  EXPECT_EQ(PhaseAngle(0, 0), 0.0);
  EXPECT_NEAR(PhaseAngle(1, -1), 3 * std::numbers::pi / 4, 1e-15);

  TimeDomain = false;
  Project.Profile.Times = {0.01};
  StationData st;
  st.Setup.Mode = 99;
  st.Setup.TxGeometry = {{0, 0}};
  ABCDMNOPrecords rx;
  rx.RxGeometry = {{30, 40}};
  st.Setup.Receivers.push_back(rx);
  Project.Profile.Stations.push_back(st);
  const double mu0 = 4e-7 * std::numbers::pi;
  EXPECT_NEAR(StationDisplayValue(0, 0, 0, 0, 2.0), std::numbers::pi * mu0 * 2500 / (2 * 2.0 * 0.01), 1e-15);
  EXPECT_EQ(StationDisplayValue(0, 1, 0, 0, 2.0), 2.0);  // mode 99: component 0 only
  EXPECT_EQ(StationDisplayValue(0, 0, 0, 0, MissingValue), MissingValue);
}

TEST_F(StationOps, LayerParameterOfCurrentStation) {
  StationData st;
  st.Params[2] = {0.1, 0.2};
  st.Thickness = {7};
  Project.Profile.Stations.push_back(st);
  Project.CurrentStation = 0;
  EXPECT_EQ(GetLayerParameter(2, 1), 0.2);
  EXPECT_EQ(GetLayerParameter(5, 0), 7.0);
  EXPECT_EQ(GetLayerParameter(6, 0), 0.0);
  SetLayerParameter(5, 0, 9);
  SetLayerParameter(7, 0, 9);  // other kinds do nothing
  EXPECT_EQ(Project.Profile.Stations[0].Thickness[0], 9.0);
}

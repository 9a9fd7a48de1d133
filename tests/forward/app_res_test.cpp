/*
 * Checks how RecalcAppRes turns signals into apparent resistivities, by table or by the late-time
 * formula, and how pseudo-depths follow from them. Table and station signals come from the same
 * analytic CentralLoopSignal, with the same radius and 1e6 factor, so the true resistivity is
 * known in advance. Index 1 of Data and Calc holds the signal and index 0 receives the
 * resistivity. A test that uses a table must set the project times, build the filter on those
 * times, and tie the station to it through AppResFilter.
 */
#include "forward/app_res.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/globals.h"
#include "core/interpolation.h"
#include "core/services.h"
#include "forward/app_res_filter.h"
#include "forward/late_time_resistivity.h"
#include "station_state_fixture.h"

namespace {

constexpr double kLoopRadius = 50.0;

// Both ends are included and the steps are equal in the logarithm. n must be at least 2, since n -
// 1 is the divisor.
arofdoubleM LogTimes(int n, double from, double to) {
  arofdoubleM t(n);
  for (int i = 0; i < n; ++i) t[i] = from * std::pow(to / from, i / double(n - 1));
  return t;
}

// One table entry of central-loop responses on the project's time grid.
void BuildSyntheticFilter(const arofdoubleM& times) {
  // Responses are nested as table, resistivity, receiver row, channel. The 50 resistivities run
  // from 0.01 to 1e5, each about 1.39 times the one before. PrepareAppResFilterTables has to come
  // last because it derives the lookup tables from these two fields.
  AresFilter = {};
  for (int p = 0; p < 50; ++p)
    AresFilter.Resistivities.push_back(std::exp(std::log(0.01) + (std::log(1e5) - std::log(0.01)) * p / 49));
  ararararofdoubleM::value_type entry;
  for (double rho : AresFilter.Resistivities) {
    arofdoubleM row;
    for (double t : times) row.push_back(1e6 * CentralLoopSignal(rho, t, kLoopRadius));
    entry.push_back({row});
  }
  AresFilter.Responses = {entry};
  PrepareAppResFilterTables();
}

StationData LoopStation(const arofdoubleM& times, double rho) {
  StationData s;
  ABCDMNOPrecords rx;
  rx.RxType = RxLoopHz;
  rx.DfDt = true;
  rx.RxSize = 1;
  // The area of a circle with the radius used for the signals, so that the late-time formula sees
  // the same transmitter.
  rx.TxSize = std::numbers::pi * kLoopRadius * kLoopRadius;
  rx.Sweeps.resize(1);
  s.Setup.TxType = TxLoop;
  s.Setup.Receivers = {rx};
  arofdoubleM sig;
  for (double t : times) sig.push_back(1e6 * CentralLoopSignal(rho, t, kLoopRadius));
  s.Data[1] = {sig};
  s.Data[0] = {arofdoubleM(times.size(), MissingValue)};
  s.Calc = s.Data;
  return s;
}

using AppRes = StationStateTest;

TEST_F(AppRes, RefineGridAndTableShapes) {
  // Each interval is split into five and the end point is kept: 3 nodes give 2 * 5 + 1 = 11
  // values, and the 50 table resistivities give 49 * 5 + 1 = 246.
  EXPECT_EQ(RefineGrid({0, 5, 10}, 5), (arofdoubleM{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  const arofdoubleM times = LogTimes(4, 1e-4, 1e-2);
  BuildSyntheticFilter(times);
  AresFilter.Responses[0][7][0][2] = 0;                       // one zero does not change the scale rule
  for (auto& rho : AresFilter.Responses[0]) rho[0][3] = 0.0;  // an all-zero column
  // The tables do not follow edits to Responses by themselves and must be derived again.
  PrepareAppResFilterTables();
  ASSERT_EQ(AresFilter.LnGrid.size(), 246u);
  EXPECT_DOUBLE_EQ(AresFilter.LnGrid.front(), std::log(0.01));
  EXPECT_NEAR(AresFilter.LnGrid.back(), std::log(1e5), 1e-12);
  ASSERT_EQ(AresFilter.Tables.size(), 1u);
  ASSERT_EQ(AresFilter.Tables[0].size(), 1u);
  ASSERT_EQ(AresFilter.Tables[0][0].size(), 4u);
  // Here the resistivity is the innermost index, after the channel, whereas in Responses it comes
  // before the receiver row.
  EXPECT_EQ(AresFilter.Tables[0][0][0].size(), 246u);
  // A column without any signal gets the neutral scale 1.
  EXPECT_EQ(AresFilter.Scales[0][0][3], 1.0);
  // The table reproduces SignedLog of the responses at the table resistivities (every fifth grid value).
  const double s = AresFilter.Scales[0][0][1];
  EXPECT_NEAR(AresFilter.Tables[0][0][1][5 * 20], SignedLog(AresFilter.Responses[0][20][0][1], s), 1e-12);
}

TEST_F(AppRes, HalfSpaceTableTransformGivesTrueResistivityAtEveryGate) {
  const arofdoubleM times = LogTimes(25, 1e-5, 1e-2);
  Project.Profile.Times = times;
  BuildSyntheticFilter(times);
  for (double rho : {3.0, 100.0, 2000.0}) {
    StationData s = LoopStation(times, rho);
    // 1000 ties the station to table 0, the only one built.
    s.AppResFilter = 1000;
    RecalcAppRes(true, s);
    // The flag selects the curve: true transforms Data, false transforms Calc. LoopStation makes
    // them equal, so both must give the same resistivity.
    RecalcAppRes(false, s);
    for (size_t j = 0; j < times.size(); ++j) {
      EXPECT_NEAR(s.Data[0][0][j] / rho, 1.0, 0.01) << rho << " t=" << times[j];
      EXPECT_NEAR(s.Calc[0][0][j] / rho, 1.0, 0.01) << rho << " t=" << times[j];
    }
  }
}

TEST_F(AppRes, BFieldModeMatchesTheIntegratedSignal) {
  const arofdoubleM times = LogTimes(25, 1e-5, 1e-2);
  Project.Profile.Times = times;
  BuildSyntheticFilter(times);
  // The station's signal is still the time derivative; only the transform changes, and the
  // tolerance widens to 2%.
  MenuChecks.ForBField = true;
  StationData s = LoopStation(times, 100.0);
  s.AppResFilter = 1000;
  RecalcAppRes(true, s);
  for (size_t j = 0; j < times.size(); ++j) EXPECT_NEAR(s.Data[0][0][j] / 100.0, 1.0, 0.02) << times[j];
}

TEST_F(AppRes, LateTimeFormulaAndDomains) {
  const arofdoubleM times = LogTimes(6, 1e-3, 1e-2);
  Project.Profile.Times = times;
  StationData s = LoopStation(times, 100.0);
  s.Data[1].push_back(s.Data[1][0]);  // a second receiver row: the rows follow Data[1]
  s.Setup.Receivers.push_back(s.Setup.Receivers[0]);
  RecalcAppRes(true, s);
  ASSERT_EQ(s.Data[0].size(), 2u);
  arofdoubleM expected;
  LateTimeApparentResistivity(s.Setup, 0, times, expected, 1.0, s.Data[1][0]);
  EXPECT_EQ(s.Data[0][0], expected);
  EXPECT_NEAR(s.Data[0][0].back() / 100.0, 1.0, 0.02);
  // Calculated curve from Calc[1].
  s.Calc[1][0][0] = MissingValue;
  RecalcAppRes(false, s);
  EXPECT_EQ(s.Calc[0][0][0], MissingValue);
  EXPECT_EQ(s.Calc[0][0][1], expected[1]);
  // A station tied to a table that does not exist falls back to the formula.
  s.AppResFilter = 1003;
  // Emptied so that the values compared below cannot be left over from the earlier call.
  s.Data[0] = {};
  RecalcAppRes(true, s);
  EXPECT_EQ(s.Data[0][0], expected);
  // Frequency domain without a table: nothing changes.
  TimeDomain = false;
  s.AppResFilter = 0;
  // Copied after the switches are set, so that any difference comes from the call alone.
  const StationData before = s;
  RecalcAppRes(true, s);
  EXPECT_EQ(s.Data[0], before.Data[0]);
  EXPECT_EQ(s.AppResData, before.AppResData);
}

TEST_F(AppRes, SweepsAreTransformedSeparately) {
  const arofdoubleM times = LogTimes(24, 1e-5, 1e-2);
  Project.Profile.Times = times;
  Project.Profile.Currents.assign(times.size(), 1.0);
  BuildSyntheticFilter(times);
  StationData s = LoopStation(times, 100.0);
  s.AppResFilter = 1000;
  ABCDMNOPrecords& rx = s.Setup.Receivers[0];
  rx.Sweeps.resize(2);
  // The last field assigns the channel to a sweep: the first 12 belong to sweep 0, the rest to
  // sweep 1.
  for (size_t j = 0; j < times.size(); ++j) rx.Gates.push_back({times[j], 0, 0, j < 12 ? 0 : 1});
  s.Data[1][0][5] = MissingValue;
  s.Data[0][0][5] = -7.0;  // a channel without observation is not touched
  RecalcAppRes(true, s);
  EXPECT_EQ(s.Data[0][0][5], -7.0);
  for (size_t j = 0; j < times.size(); ++j)
    if (j != 5) {
      EXPECT_NEAR(s.Data[0][0][j] / 100.0, 1.0, 0.01) << j;
    }
}

TEST_F(AppRes, PseudoDepths) {
  Project.Profile.Times = {1e-3, 4e-3};
  StationData s;
  s.Data[0] = {{100, 100}};
  ComputePseudoDepths(s);
  // 28 * sqrt(100 * 1e-3 * 1000) = 280; four times the time doubles the depth to 560.
  EXPECT_NEAR(s.PseudoDepth[0], 280.0, 1e-9);
  EXPECT_NEAR(s.PseudoDepth[1], 560.0, 1e-9);
  s.Data[0] = {{100, MissingValue, 100}};
  ComputePseudoDepths(s);
  // The exponent 4/3 is (2 + 0 + 2) / 3, the mean log10 of the three channels with the gap
  // entering as zero.
  EXPECT_NEAR(s.PseudoDepth[0], 28 * std::sqrt(std::pow(10.0, 4.0 / 3) * 1e-3 * 1000), 1e-9);
  s.Data[0] = {{}};
  ComputePseudoDepths(s);
  // With no channels to average, the depth must still be a finite number.
  EXPECT_TRUE(std::isfinite(s.PseudoDepth[0]));
}

}  // namespace

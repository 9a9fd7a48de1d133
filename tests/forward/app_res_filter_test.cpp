#include "forward/app_res_filter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "core/globals.h"
#include "core/progress_observer.h"
#include "core/services.h"
#include "forward/app_res.h"
#include "forward/station_response.h"
#include "station_state_fixture.h"

namespace {

// The modeller is installed as a plain function pointer and has no object to hold state, so its
// records live here. SetUp clears them between tests.
int ModellerCalls = 0;
arofdoubleM SeenLayerCounts, SeenTopResistivity;

// Responds with the half-space signal of the deepest layer's resistivity.
void HalfSpaceModeller(StationData& s, const ararofdoubleM& mask, const ProfileData& prof,
                       ararofcomplexM& R) {
  ++ModellerCalls;
  SeenLayerCounts.push_back(static_cast<double>(s.Params[0].size()));
  SeenTopResistivity.push_back(s.Params[0][0]);
  // One empty row per mask row; the inner loop then appends, so R ends up with the same shape as
  // the mask.
  R.assign(mask.size(), {});
  for (size_t k = 0; k < mask.size(); ++k)
    for (size_t j = 0; j < mask[k].size(); ++j)
      R[k].push_back(mask[k][j] == MissingValue
                         ? Complex{MissingValue, MissingValue}
                         : Complex{CentralLoopSignal(s.Params[0].back(), prof.Times[j]), 0});
}

class StopAfter : public ProgressObserver {
 public:
  explicit StopAfter(int polls) : left_(polls) {}
  void Progress(int Panel, const std::string& Text) override {
    panel = Panel;
    last = Text;
  }
  // The counter is tested before it is decremented: StopAfter(1) answers false to the first poll
  // and true to the second.
  bool StopPolled() override { return left_-- <= 0; }
  int panel = -1;
  std::string last;

 private:
  int left_;
};

// A two-layer station whose Params rows hold one value per layer, while Thickness has one entry
// fewer. Channels start as MissingValue, so a test that needs observations must fill them.
StationData LoopStation(double rxX, size_t channels) {
  StationData s;
  s.Params = ParamValues{{{30.0, 200.0}, {5.0, 7.0}, {0.1, 0.1}, {0.5, 0.5}, {1.0, 1.0}}};
  s.Thickness = {12.0};
  s.Depth = {0, 12};
  s.Setup.TxType = TxLoop;
  s.Setup.TxGeometry = {{-50, -50}, {50, -50}, {50, 50}, {-50, 50}, {-50, -50}};
  ABCDMNOPrecords rx;
  rx.RxType = RxHz;
  rx.DfDt = true;
  rx.RxGeometry = {{rxX, 0}};
  rx.Sweeps.resize(1);
  s.Setup.Receivers = {rx};
  for (int c = 0; c < 2; ++c) {
    s.Data[c].assign(1, arofdoubleM(channels, MissingValue));
    s.Calc[c] = s.Data[c];
  }
  s.ResponseValid = true;
  return s;
}

class AppResFilter : public StationStateTest {
 protected:
  void SetUp() override {
    StationStateTest::SetUp();
    ModellerCalls = 0;
    SeenLayerCounts.clear();
    SeenTopResistivity.clear();
    // Four times per decade, from 1e-5 to about 5.6e-3.
    for (int j = 0; j < 12; ++j) Project.Profile.Times.push_back(1e-5 * std::pow(10.0, j / 4.0));
  }
};

TEST_F(AppResFilter, OneEntryPerDistinctSetup) {
  InstallStationModeller(&HalfSpaceModeller);
  const size_t nc = Project.Profile.Times.size();
  StationArray& all = Project.Profile.AllStations;
  for (int i = 0; i < 3; ++i) all.push_back(LoopStation(0, nc));
  all[1].Setup.Receivers[0].Sweeps[0].Pulse = 0.02;  // pulse length is not compared
  all.push_back(LoopStation(10, nc));                // another receiver point
  all.push_back(LoopStation(0, nc));
  all[4].Setup.Receivers[0].Sweeps.resize(2);  // another number of sweeps
  StopAfter observer(1000);
  InstallProgress(&observer);
  EXPECT_TRUE(BuildAppResFilter(false));
  EXPECT_EQ(observer.panel, 5);
  EXPECT_EQ(observer.last, "Apparent resistivity filters calculation 100%");
  // The value is 1000 plus the table's index. Stations 0, 1, 2 share table 0, while the moved
  // receiver and the extra sweep each open a new one.
  const int want[] = {1000, 1000, 1000, 1001, 1002};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(all[i].AppResFilter, want[i]) << i;
  ASSERT_EQ(AresFilter.Responses.size(), 3u);
  // Three distinct setups times 50 resistivities; stations that share a setup cause no further
  // modelling.
  EXPECT_EQ(ModellerCalls, 3 * 50);
  EXPECT_EQ(AresFilter.Resistivities.size(), 50u);
  EXPECT_DOUBLE_EQ(AresFilter.Resistivities.front(), 0.01);
  EXPECT_NEAR(AresFilter.Resistivities.back(), 1e5, 1e-6);
  // The flag is cleared on stations that reuse a table as well as on those that opened one.
  for (const StationData& s : all) EXPECT_FALSE(s.ResponseValid);
  // The stations' models and curves are restored.
  EXPECT_EQ(all[0].Params[0], (arofdoubleM{30.0, 200.0}));
  EXPECT_EQ(all[0].Params[1], (arofdoubleM{5.0, 7.0}));
  EXPECT_EQ(all[0].Data[1][0][0], MissingValue);
  for (double n : SeenLayerCounts) EXPECT_EQ(n, 1.0);

  // Reloading the stored fields gives the same tables.
  const aresfilter built = AresFilter;
  // Only the resistivities and responses are kept; tables, scales and the log grid must all be
  // derivable from them. Exact equality is asked for because the same input goes through the same
  // arithmetic.
  AresFilter = {};
  AresFilter.Resistivities = built.Resistivities;
  AresFilter.Responses = built.Responses;
  PrepareAppResFilterTables();
  EXPECT_EQ(AresFilter.Tables, built.Tables);
  EXPECT_EQ(AresFilter.Scales, built.Scales);
  EXPECT_EQ(AresFilter.LnGrid, built.LnGrid);
}

TEST_F(AppResFilter, WaterTableKeepsTheFirstLayer) {
  InstallStationModeller(&HalfSpaceModeller);
  Project.Profile.AllStations.push_back(LoopStation(0, Project.Profile.Times.size()));
  BuildAppResFilter(true);
  ASSERT_EQ(ModellerCalls, 50);
  for (int i = 0; i < 50; ++i) {
    // With the argument true, the top layer stays at its own 30 and the layer below it carries the
    // varied resistivity, which is the one HalfSpaceModeller answers for.
    EXPECT_EQ(SeenLayerCounts[i], 2.0);
    EXPECT_EQ(SeenTopResistivity[i], 30.0);
  }
  // A one-layer station gets the half-space table.
  AresFilter = {};
  // Without this the 2.0 entries from the first build would fail the loop below.
  SeenLayerCounts.clear();
  StationData& s = Project.Profile.AllStations[0];
  s.Params = ParamValues{{{30.0}, {0.0}, {0.1}, {0.5}, {1.0}}};
  s.Thickness.clear();
  BuildAppResFilter(true);
  for (double n : SeenLayerCounts) EXPECT_EQ(n, 1.0);
}

TEST_F(AppResFilter, StoppedBuildLeavesAConsistentState) {
  InstallStationModeller(&HalfSpaceModeller);
  StationArray& all = Project.Profile.AllStations;
  all.push_back(LoopStation(0, Project.Profile.Times.size()));
  all.push_back(LoopStation(10, Project.Profile.Times.size()));
  // One poll is let through, so the first table is completed and the second is not. The station
  // left without a table must hold 0, not an index past the end of Tables.
  StopAfter observer(1);
  InstallProgress(&observer);
  EXPECT_FALSE(BuildAppResFilter(false));
  EXPECT_EQ(all[0].AppResFilter, 1000);
  EXPECT_EQ(all[1].AppResFilter, 0);
  EXPECT_EQ(AresFilter.Tables.size(), 1u);
}

// The real forward engine: a square loop with a central coil over 100 Ohm m.
TEST_F(AppResFilter, HalfSpaceApparentResistivityFromTheForwardEngine) {
  arofdoubleM& times = Project.Profile.Times;
  // Replaces the twelve times from SetUp with nine, three per decade, from 2e-5 to about 9.3e-3.
  times.clear();
  for (int j = 0; j < 9; ++j) times.push_back(2e-5 * std::pow(10.0, j / 3.0));
  StationData st = LoopStation(0, times.size());
  st.Params = ParamValues{{{100.0}, {0.0}, {0.0}, {1.0}, {1.0}}};
  st.Thickness.clear();
  st.Depth = {0};
  st.Data[1][0].assign(times.size(), 1.0);
  ComputeSourceReceiverSizes(st.Setup);
  StationForwardResponse(st, false, false, true);
  // The modelled curve becomes the observation, so the resistivity recovered from it should be the
  // 100 put into the model.
  st.Data[1] = st.Calc[1];
  Project.Profile.AllStations.push_back(st);
  // push_back stored a copy, so the results have to be read through this reference and not from
  // st. It stays valid because no station is added afterwards.
  StationData& s = Project.Profile.AllStations[0];
  RecalcAppRes(true, s);
  // The late-time formula is checked only at the last three times, from 2e-3 on. The table has to
  // hold at all nine, and within 1% instead of 2%.
  for (size_t j = times.size() - 3; j < times.size(); ++j)
    EXPECT_NEAR(s.Data[0][0][j] / 100.0, 1.0, 0.02) << "late-time formula, t = " << times[j];
  BuildAppResFilter(false);
  ASSERT_EQ(s.AppResFilter, 1000);
  RecalcAppRes(true, s);
  for (size_t j = 0; j < times.size(); ++j)
    EXPECT_NEAR(s.Data[0][0][j] / 100.0, 1.0, 0.01) << "table, t = " << times[j];
}

}  // namespace

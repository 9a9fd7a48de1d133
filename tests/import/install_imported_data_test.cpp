/*
 * Checks how freshly read data are brought into the shape the rest of the program works on. Most
 * tests fill P.Profile the way a reader would, call InstallImportedData and look at the sorted
 * channels, stations, depths and flags; the others call single steps such as SortedChannelOrder or
 * OrderReceivers directly. One channel order applies to times, data, weights and gates together,
 * so the samples use values that reveal their channel. The globals ReplaceProject and MenuChecks
 * steer the installation and must be set before it runs; the fixture resets them.
 */
#include "import/install_imported_data.h"

#include <gtest/gtest.h>

#include "core/borehole_records.h"
#include "import_test_support.h"

namespace {

class InstallTest : public ImportFixture {};

arofintM Ints(std::initializer_list<int> v) { return arofintM(v); }

}  // namespace

TEST(InstallChannelOrder, ByTimeOrByKeyThenTime) {
  struct Case {
    const char* what;
    arofdoubleM times, keys;
    bool useKeys;
    // Entry k is the old index of the channel that comes k-th. With keys 2, 1, 2, 1, key 1 holds
    // channels 1 (4 ms) and 3 (3 ms), giving 3, 1, and key 2 adds 0, 2. In the last case 1.0 and
    // 1.005 count as a repeated key, and the order 0, 1 is that of the keys, not of the times.
    arofintM order;
  } cases[] = {
      {"descending times", {3e-3, 2e-3, 1e-3}, {}, false, Ints({2, 1, 0})},
      {"equal times keep their order", {2e-3, 1e-3, 2e-3}, {}, false, Ints({1, 0, 2})},
      {"repeating keys: key first", {1e-3, 4e-3, 2e-3, 3e-3}, {2, 1, 2, 1}, true, Ints({3, 1, 0, 2})},
      {"distinct keys: time alone", {1e-3, 4e-3, 2e-3}, {3, 1, 2}, true, Ints({0, 2, 1})},
      {"keys present but not to be used", {1e-3, 4e-3, 2e-3, 3e-3}, {2, 1, 2, 1}, false, Ints({0, 2, 3, 1})},
      {"too few keys: time alone", {3e-3, 1e-3, 2e-3}, {1, 1}, true, Ints({1, 2, 0})},
      {"keys within 1 % group together", {2e-3, 1e-3}, {1.0, 1.005}, true, Ints({0, 1})},
  };
  for (const Case& c : cases) EXPECT_EQ(SortedChannelOrder(c.times, c.keys, c.useKeys), c.order) << c.what;
}

TEST(InstallChannelOrder, FindOrAddValueUsesTheToleranceAsFloor) {
  arofdoubleM groups;
  EXPECT_EQ(FindOrAddValue(groups, 0.0, 0.01), 0);
  // Near zero the tolerance itself is the scale: 5e-5 / 0.01 < 0.01 joins 0.
  EXPECT_EQ(FindOrAddValue(groups, 5e-5, 0.01), 0);
  // 0.001 / 0.01 = 0.1 is over the tolerance, so a new group is added and its index 1 returned.
  EXPECT_EQ(FindOrAddValue(groups, 1e-3, 0.01), 1);
  EXPECT_EQ(groups.size(), 2u);
}

TEST_F(InstallTest, ChannelsComeOutAscendingWithRowsWeightsAndGates) {
  ProfileData& prof = P.Profile;
  prof.Times = {3e-3, 1e-3, 2e-3};
  StationData s = MakeStation("a", 0, 3);
  s.Data[1][0] = {30, 10, 20};
  s.Weights[1][0] = {0.3, 0.1, 0.2};
  for (double t : prof.Times) s.Setup.Receivers[0].Gates.push_back({t, 0.01, 0, 0});
  prof.Stations.push_back(s);
  InstallImportedData(P);
  ASSERT_EQ(prof.Stations.size(), 1u);
  const StationData& r = prof.Stations[0];
  EXPECT_EQ(prof.Times, (arofdoubleM{1e-3, 2e-3, 3e-3}));
  EXPECT_EQ(r.Data[1][0], (arofdoubleM{10, 20, 30}));
  EXPECT_EQ(r.Weights[1][0], (arofdoubleM{0.1, 0.2, 0.3}));
  EXPECT_EQ(r.Setup.Receivers[0].Gates[0].Time, 1e-3);
  EXPECT_EQ(r.Setup.Receivers[0].Gates[2].Time, 3e-3);
  EXPECT_EQ(r.Calc[1][0], arofdoubleM(3, MissingValue));
  EXPECT_EQ(r.DataOrig[1], r.Data[1]);
  EXPECT_EQ(r.WeightsOrig[1], r.Weights[1]);
}

TEST_F(InstallTest, ShortRowsAndMissingWeightRowsDoNotBreakTheReindexing) {
  ProfileData& prof = P.Profile;
  prof.Times = {2e-3, 1e-3};
  StationData s = MakeStation("a", 0, 2, {RxHz, RxHz});
  s.Data[1][0] = {5};      // one value short
  s.Weights[1].resize(1);  // no weight row for the second receiver
  s.Data[1][1] = {7, 8};
  prof.Stations.push_back(s);
  InstallImportedData(P);
  const StationData& r = prof.Stations[0];
  // The lone 5 belongs to the first channel read, 2 ms, which now comes second; the 1 ms channel
  // never had a value.
  EXPECT_EQ(r.Data[1][0], (arofdoubleM{MissingValue, 5}));
  EXPECT_EQ(r.Data[1][1], (arofdoubleM{8, 7}));
  ASSERT_EQ(r.Weights[1].size(), 2u);
  EXPECT_EQ(r.Weights[1][1], (arofdoubleM{1.0, 1.0}));
}

// Channels already ascending (as this program writes them) leave full rows
// as they were; rows of another length are still brought to the grid's.
TEST_F(InstallTest, ChannelsAlreadyInOrderKeepFullRowsAndFitTheOthers) {
  struct Case {
    const char* what;
    arofdoubleM data, weights;
    // Missing readings are filled with MissingValue but missing weights with 1.0, and values
    // beyond the third channel are dropped.
    arofdoubleM wantData, wantWeights;
  } cases[] = {
      {"full rows", {10, 20, 30}, {0.1, 0.2, 0.3}, {10, 20, 30}, {0.1, 0.2, 0.3}},
      {"short data row", {10}, {0.1, 0.2, 0.3}, {10, MissingValue, MissingValue}, {0.1, 0.2, 0.3}},
      {"long rows are cut", {10, 20, 30, 40}, {0.1, 0.2, 0.3, 0.4}, {10, 20, 30}, {0.1, 0.2, 0.3}},
      {"no weight row", {10, 20, 30}, {}, {10, 20, 30}, {1.0, 1.0, 1.0}},
  };
  for (const Case& c : cases) {
    P = po{};
    ProfileData& prof = P.Profile;
    prof.Times = {1e-3, 2e-3, 3e-3};
    StationData s = MakeStation("a", 0, 3);
    s.Data[1][0] = c.data;
    s.Weights[1][0] = c.weights;
    for (double t : prof.Times) s.Setup.Receivers[0].Gates.push_back({t, 0.01, 0, 0});
    prof.Stations.push_back(s);
    InstallImportedData(P);
    const StationData& r = prof.Stations[0];
    EXPECT_EQ(prof.Times, (arofdoubleM{1e-3, 2e-3, 3e-3})) << c.what;
    EXPECT_EQ(r.Data[1][0], c.wantData) << c.what;
    EXPECT_EQ(r.Weights[1][0], c.wantWeights) << c.what;
    EXPECT_EQ(r.Calc[1][0], arofdoubleM(r.Data[1][0].size(), MissingValue)) << c.what;
    ASSERT_EQ(r.Setup.Receivers[0].Gates.size(), 3u) << c.what;
    EXPECT_EQ(r.Setup.Receivers[0].Gates[1].Time, 2e-3) << c.what;
    EXPECT_EQ(r.DataOrig[1], r.Data[1]) << c.what;
  }
}

TEST_F(InstallTest, HzReceiversMoveAheadWithTheirRows) {
  struct Case {
    // In the second case one Hz receiver goes to the front and the other stays last, so the result
    // is not grouped by type.
    std::vector<int> in, out;
  } cases[] = {
      {{RxExy, RxHz}, {RxHz, RxExy}},
      {{RxExy, RxExy, RxHz, RxHz}, {RxHz, RxExy, RxExy, RxHz}},
      {{RxHz, RxExy}, {RxHz, RxExy}},
  };
  for (const Case& c : cases) {
    StationData s = MakeStation("a", 0, 1, c.in);
    for (size_t j = 0; j < c.in.size(); ++j) {
      // The row holds its receiver's type, so after the move it can be checked against the
      // receiver it sits beside.
      s.Data[1][j] = {static_cast<double>(c.in[j])};
      s.Weights[0][j] = {static_cast<double>(j)};
    }
    OrderReceivers(s);
    for (size_t j = 0; j < c.out.size(); ++j) {
      EXPECT_EQ(s.Setup.Receivers[j].RxType, c.out[j]);
      EXPECT_EQ(s.Data[1][j][0], c.out[j]);  // the rows travel with their receiver
    }
  }
}

TEST_F(InstallTest, StationsWithoutLinesSortStablyByPosition) {
  ProfileData& prof = P.Profile;
  prof.Times = {1e-3};
  // All at one place: no line can be drawn, the positions of the reader count.
  const std::pair<const char*, double> read[] = {{"c", 30}, {"a1", 10}, {"a2", 10}, {"b", 20}};
  for (const auto& [t, pos] : read) {
    StationData s = MakeStation(t, 0, 1);
    // Replaces the 0 from MakeStation; a1 and a2 share 10 and so keep the order they were read in.
    s.Position = pos;
    s.Data[1][0] = {1.0};
    prof.Stations.push_back(s);
  }
  InstallImportedData(P);
  ASSERT_TRUE(prof.Lines.empty());
  const char* expect[] = {"a1", "a2", "b", "c"};
  ASSERT_EQ(prof.Stations.size(), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(prof.Stations[i].Title, expect[i]);
}

TEST_F(InstallTest, ElevationsBecomeDepthsBelowTheHighestStation) {
  ProfileData& prof = P.Profile;
  prof.Times = {1e-3};
  const double elevation[] = {100, 130, 90};
  for (int i = 0; i < 3; ++i) {
    StationData s = MakeStation("s" + std::to_string(i), 50.0 * i, 1);
    // The reader leaves an elevation in TopDepth. Installing moves it to Z and stores the distance
    // below the highest station instead: 100 becomes 130 - 100 = 30.
    s.TopDepth = elevation[i];
    s.Data[1][0] = {1.0};
    prof.Stations.push_back(s);
  }
  InstallImportedData(P);
  EXPECT_EQ(ReferenceElevation, 130);
  EXPECT_EQ(prof.MaxAltitude, 130);
  EXPECT_EQ(prof.MinAltitude, 90);
  EXPECT_EQ(prof.ElevationRange, 40);
  ASSERT_EQ(prof.Stations.size(), 3u);
  for (const StationData& s : prof.Stations) EXPECT_EQ(s.TopDepth, 130 - s.Z) << s.Title;
}

TEST_F(InstallTest, AddedDataKeepTheirElevationAndTheBoreholes) {
  Boreholes.resize(1);
  BoreholeFileName = "wells.bhd";
  ReplaceProject = false;
  ProfileData& prof = P.Profile;
  prof.Times = {1e-3};
  StationData s = MakeStation("s", 0, 1);
  s.Z = 40;
  s.TopDepth = 7;
  s.Data[1][0] = {1.0};
  prof.Stations.push_back(s);
  InstallImportedData(P);
  // With ReplaceProject false TopDepth is not taken for an elevation, or Z would now be 7.
  EXPECT_EQ(prof.Stations[0].Z, 40);
  EXPECT_EQ(Boreholes.size(), 1u);
  // The same project is installed again with just this flag changed, and that drops the boreholes.
  ReplaceProject = true;
  InstallImportedData(P);
  EXPECT_TRUE(Boreholes.empty());
  EXPECT_TRUE(BoreholeFileName.empty());
}

TEST_F(InstallTest, LabelTrimmingFromSharedPrefixAndSuffix) {
  struct Case {
    std::vector<std::string> titles;
    // The first number is the one-based place where titles begin to differ, trim the length of
    // their shared end minus one. L1-100m and L1-200m share "L1-" and "00m", giving 4 and 2; ab
    // and abc share no end, giving -1. A single title sets 1 and 0, whatever the case before left.
    int first, trim;
  } cases[] = {
      {{"st01a", "st02a", "st03a"}, 4, 0},
      {{"L1-100m", "L1-200m"}, 4, 2},
      {{"one"}, 1, 0},
      {{"ab", "abc"}, 3, -1},
  };
  for (const Case& c : cases) {
    arStationData st;
    for (const std::string& t : c.titles) {
      st.emplace_back();
      st.back().Title = t;
    }
    SetLabelTrimming(st);
    EXPECT_EQ(LabelFirstChar, c.first) << c.titles[0];
    EXPECT_EQ(LabelTrimChars, c.trim) << c.titles[0];
  }
}

TEST_F(InstallTest, AvailabilityFlagsAndStepSweeps) {
  ProfileData& prof = P.Profile;
  prof.Times = {1e-3, 2e-3};
  StationData s = MakeStation("a", 0, 2);
  // One reading in two channels is enough to mark the signal as present, while kind 0 stays
  // missing because the recording hook computes nothing.
  s.Data[1][0] = {1.0, MissingValue};
  // A pulse of zero length turns the finite pulse from MakeStation into a step.
  s.Setup.Receivers[0].Sweeps[0].Pulse = 0.0;
  prof.Stations.push_back(s);
  InstallImportedData(P);
  EXPECT_TRUE(prof.DataKindPresent[1]);
  EXPECT_FALSE(prof.DataKindPresent[0]);
  for (int k = 0; k < ParamKindCount; ++k) EXPECT_TRUE(prof.ParamFlags[k]);
  EXPECT_EQ(prof.Stations[0].Setup.Receivers[0].Sweeps[0].PulseType, PulseStep);
}

TEST_F(InstallTest, PositiveDataAtLoadKeepsTheSignedOriginalInTheHook) {
  struct Hooks : ImportHooks {
    double seen = 0;
    // Keeps the signal as it is at the time of the call, which shows that the resistivities are
    // computed before the sign is dropped.
    void RecalcAppRes(StationData& s, const po&) override { seen = s.Data[1][0][0]; }
  } hooks;
  InstallImportHooks(&hooks);
  MenuChecks.SetAbsoluteDataOnLoad = true;
  P.Profile.Times = {1e-3};
  StationData s = MakeStation("a", 0, 1);
  s.Data[1][0] = {-2.0};
  P.Profile.Stations.push_back(s);
  InstallImportedData(P);
  EXPECT_EQ(hooks.seen, -2.0);  // apparent resistivities come from the signed signal
  EXPECT_EQ(P.Profile.Stations[0].Data[1][0][0], 2.0);
  EXPECT_TRUE(DataMadePositive);
}

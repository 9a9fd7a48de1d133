#include "core/station_data.h"

#include <gtest/gtest.h>

TEST(ProfileDataRecord, WorkingSetIsTheMasterSetWithoutLines) {
  ProfileData p;
  EXPECT_TRUE(p.Stations.SharesWith(p.AllStations));
  EXPECT_EQ(p.CurrentLine, 0);
  p.Stations.push_back(StationData{});
  const std::string title = "A";
  p.Stations[0].Title = title;
  ASSERT_EQ(p.AllStations.size(), 1u);
  EXPECT_EQ(p.AllStations[0].Title, "A");
}

TEST(ProfileDataRecord, CopyKeepsTheLinkOrTheSeparation) {
  ProfileData linked;
  linked.AllStations.push_back(StationData{});
  ProfileData copy = linked;
  EXPECT_TRUE(copy.Stations.SharesWith(copy.AllStations));
  EXPECT_FALSE(copy.AllStations.SharesWith(linked.AllStations));
  copy.Stations[0].Title.append("changed");
  EXPECT_EQ(linked.AllStations[0].Title, "");

  ProfileData separate;
  separate.Stations = arStationData(2);
  ProfileData copy2 = separate;
  EXPECT_FALSE(copy2.Stations.SharesWith(copy2.AllStations));
  EXPECT_EQ(copy2.Stations.size(), 2u);
  EXPECT_EQ(copy2.AllStations.size(), 0u);

  // Moving (the swap of a freshly read state) keeps the link as well.
  ProfileData moved = std::move(copy);
  EXPECT_TRUE(moved.Stations.SharesWith(moved.AllStations));
}

TEST(ModelSlot, EmptyDepthMeansEmpty) {
  StationData s;
  EXPECT_TRUE(ModelSlotEmpty(s.Models[0]));
  s.Models[0].Depth = {0.0};
  EXPECT_FALSE(ModelSlotEmpty(s.Models[0]));
}

// The stored models of a station behave as six values of the station: a copy
// owns its own slots, and an assignment (of a station without stored models
// as well) leaves exactly the source's slots.
TEST(ModelSlot, CopiesAndAssignmentsCarryTheSlotsByValue) {
  StationData with;
  with.Models[2].Name = "kept";
  with.Models[2].Depth = {0.0, 10.0};
  const StationData without;

  struct Case {
    const char* what;
    const StationData& from;
    bool targetHadModels;
  };
  const Case cases[] = {
      {"copy of stored models into a station without", with, false},
      {"copy of stored models over others", with, true},
      {"no models over stored ones", without, true},
      {"no models into a station without", without, false},
  };
  for (const Case& c : cases) {
    StationData target;
    if (c.targetHadModels) {
      target.Models[0].Depth = {0.0};
      target.Models[2].Name = "old";
    }
    target = c.from;
    for (size_t k = 0; k < ModelSlots::size(); ++k) {
      const StationData& t = target;
      EXPECT_EQ(t.Models[k].Name, c.from.Models[k].Name) << c.what << " slot " << k;
      EXPECT_EQ(t.Models[k].Depth, c.from.Models[k].Depth) << c.what << " slot " << k;
    }
    // The copy is independent of its source.
    target.Models[2].Name = "changed";
    EXPECT_NE(c.from.Models[2].Name, "changed") << c.what;
  }
  StationData copied(with);
  copied.Models[2].Depth.push_back(20.0);
  EXPECT_EQ(with.Models[2].Depth.size(), 2u);
  const StationData& readOnly = without;
  for (const modrec& m : readOnly.Models) EXPECT_TRUE(ModelSlotEmpty(m));
}

// A receiver's work data behave as members of the receiver: a copy owns its
// own, an assignment leaves exactly the source's (none clears them), and a
// reference taken into the target before an assignment stays valid.
TEST(ReceiverWorkData, CopiesAndAssignmentsCarryTheWorkDataByValue) {
  ABCDMNOPrecords with;
  with.Work->NodeVectors = {{{3.0, 4.0}}};
  with.Work->Response = {{1.0, -1.0}, {2.0, 0.5}};
  with.Work->Sens[5] = {{{7.0, 0.0}}};
  const ABCDMNOPrecords without;

  struct Case {
    const char* what;
    const ABCDMNOPrecords& from;
    bool targetHadWork;
  };
  const Case cases[] = {
      {"work data into a receiver without", with, false},
      {"work data over others", with, true},
      {"no work data over some", without, true},
      {"no work data into a receiver without", without, false},
  };
  for (const Case& c : cases) {
    ABCDMNOPrecords target;
    const ararofcomplexM* before = nullptr;
    if (c.targetHadWork) {
      target.Work->NodeVectors = {{{9.0, 9.0}}, {{8.0, 8.0}}};
      target.Work->TxOrder = {5};
      before = &target.Work->NodeVectors;
    }
    target = c.from;
    const ABCDMNOPrecords& t = target;
    EXPECT_EQ(t.Work->NodeVectors.size(), c.from.Work->NodeVectors.size()) << c.what;
    if (!t.Work->NodeVectors.empty()) {
      EXPECT_EQ(t.Work->NodeVectors[0][0].Re, 3.0) << c.what;
    }
    EXPECT_EQ(t.Work->Response.size(), c.from.Work->Response.size()) << c.what;
    EXPECT_EQ(t.Work->Sens[5].size(), c.from.Work->Sens[5].size()) << c.what;
    EXPECT_TRUE(t.Work->TxOrder.empty()) << c.what;
    if (before) {
      EXPECT_EQ(before, &t.Work->NodeVectors) << c.what;
    }
    // The copy is independent of its source.
    target.Work->Response.assign(5, Complex{});
    EXPECT_NE(c.from.Work->Response.size(), 5u) << c.what;
  }
  ABCDMNOPrecords copied(with);
  copied.Work->NodeVectors[0][0].Re = -1.0;
  EXPECT_EQ(with.Work->NodeVectors[0][0].Re, 3.0);
  // A receiver without work data reads as empty work data.
  EXPECT_TRUE(without.Work->NodeVectors.empty());
  EXPECT_TRUE(without.Work->Sens[0].empty());
}

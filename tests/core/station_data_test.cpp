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

/*
 * Tests the default services behind the core: building a circular loop, switching the current
 * station and installing imported data. The last two work on shared globals, so their tests set
 * these first and restore them at the end.
 */
#include "core/services.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/globals.h"

TEST(CircleLoop, ElevenPointsClosedReversedAndShifted) {
  arofcomplexM nodes;
  MakeCircleLoop(4, {100, 50}, nodes, 10);
  ASSERT_EQ(nodes.size(), 11u);
  EXPECT_EQ(nodes.front(), nodes.back());
  EXPECT_EQ(nodes.front(), (Complex{90, 50}));  // (-r, 0) closes the reversed list
  // Reversed: the lower half comes first, ending at (r, 0).
  EXPECT_EQ(nodes[5], (Complex{110, 50}));
  // Below the centre's 50, hence on the lower half.
  EXPECT_LT(nodes[1].Im, 50);
  for (const Complex& c : nodes) EXPECT_NEAR(std::hypot(c.Re - 100, c.Im - 50), 10, 1e-12);
  // x of the first upper point: r * 2 * 0.5 / 4 - r = -7.5.
  EXPECT_DOUBLE_EQ(nodes[9].Re, 92.5);
}

TEST(DefaultViews, ShowStationRules) {
  ResetGlobalsToDefaults();
  po p;
  p.Profile.Stations = arStationData(3);
  ViewServices& v = CurrentViews();
  v.ShowStation(p, 2, false);
  EXPECT_EQ(p.CurrentStation, 2);
  v.ShowStation(p, 3, true);  // past the last station
  v.ShowStation(p, -1, true);
  // Neither 3 nor -1 is a valid index for three stations, so the selection stays at 2.
  EXPECT_EQ(p.CurrentStation, 2);
  // Index 0 is valid, so the busy flag alone must block the switch.
  InversionBusy = true;
  v.ShowStation(p, 0, true);
  EXPECT_EQ(p.CurrentStation, 2);
  ResetGlobalsToDefaults();
}

TEST(DefaultImport, ReplacingTakesElevationFromTopDepth) {
  ResetGlobalsToDefaults();
  po p;
  StationData s;
  s.TopDepth = 42;
  s.Setup.Prepared = true;
  s.Setup.TxType = TxLoop;
  s.Setup.TxGeometry = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
  s.Setup.Receivers.resize(1);
  s.Setup.Receivers[0].RxType = RxHz;
  p.Profile.Stations.push_back(s);
  ReplaceProject = true;
  CurrentImport().InstallImportedData(p);
  ReplaceProject = false;
  EXPECT_EQ(p.Profile.Stations[0].Z, 42);
  EXPECT_FALSE(p.Profile.Stations[0].Setup.Prepared);
  // The 10 by 10 square loop encloses 100.
  EXPECT_EQ(p.Profile.Stations[0].Setup.Receivers[0].TxSize, 100);
  EXPECT_EQ(DataKindNames[1], "Voltage");
  ResetDataConfig();
}

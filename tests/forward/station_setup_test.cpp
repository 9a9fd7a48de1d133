/*
 * Checks the editing of a station's set-up, from typed table rows and text fields to the stations
 * of the project. The Store functions read a page into a working copy and leave it alone when a
 * table is refused; ApplySetupToStation and ApplySetupToAll then carry that copy into the global
 * Project. Stations start out marked as calculated, so a lost ResponseValid flag shows which of
 * them were changed. The fixture empties Project before and after each test.
 */
#include "forward/station_setup.h"

#include <gtest/gtest.h>

#include "core/globals.h"
#include "core/number_text.h"
#include "core/scripted_prompt.h"

namespace {

// Pads the table with empty rows up to its fixed size, as a partly filled page would be, so the
// Store functions have to skip blanks. A list longer than the size would be cut off.
PointTableText Rows(const arofcomplexM& points, size_t size = 32) {
  PointTableText t;
  for (const Complex& p : points) t.push_back({FloatToStrFixed(p.Re, 2, true), FloatToStrFixed(p.Im, 2, true)});
  t.resize(size);
  return t;
}

// A stored loop repeats its first corner at the end, so a square takes five points. This form
// matters when loops are compared with each other.
const arofcomplexM kLoop50 = {{-25, -25}, {25, -25}, {25, 25}, {-25, 25}, {-25, -25}};
const arofcomplexM kLoop100 = {{-50, -50}, {50, -50}, {50, 50}, {-50, 50}, {-50, -50}};
// The corners as typed into the table (the closing corner is not shown).
const arofcomplexM kCorners100 = {{-50, -50}, {50, -50}, {50, 50}, {-50, 50}};

// A loop sounding: the station's loop, one Hz coil at the centre with two sweeps.
StationData LoopStation(const arofcomplexM& loop, double x) {
  StationData s;
  s.X = x;
  s.Y = 2000;
  s.Title = "st";
  s.Setup.TxType = s.Setup.TxTypeSaved = TxLoop;
  s.Setup.TxGeometry = loop;
  ABCDMNOPrecords r;
  r.RxType = RxHz;
  // A point receiver is stored as its centre twice, the same closed form that a one-point
  // transmitter gets.
  r.RxGeometry = {{0, 0}, {0, 0}};
  timerecord a, b;
  a.PulseType = b.PulseType = PulseFinite;
  a.Pulse = 0.01;
  b.Pulse = 0.02;
  a.Pause = b.Pause = 0.01;
  // The two sweeps differ in pulse length and polarity, so a value written to the wrong sweep
  // shows up.
  a.Unipolar = false;
  b.Unipolar = true;
  r.Sweeps = {a, b};
  r.Gates = {{1e-5, 0.01, 0, 0}, {2e-5, 0.02, 0, 1}};
  s.Setup.Receivers = {r};
  // Both flags start true because the tests look for them being cleared.
  s.ResponseValid = true;
  s.Setup.Prepared = true;
  return s;
}

class StationSetupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Project = po{};
    TimeDomain = true;
  }
  void TearDown() override { Project = po{}; }
  // Stations with the given loops; the first is current.
  void MakeProject(const std::vector<arofcomplexM>& loops) {
    // X is 1000 times the index, which identifies a station and shows whether survey values have
    // spread to it.
    for (size_t i = 0; i < loops.size(); ++i) Project.Profile.AllStations.push_back(LoopStation(loops[i], 1000.0 * i));
    Project.CurrentStation = 0;
  }
  static StationData WorkingCopy() {
    // Edits made to this copy stay out of the project until one of the Apply functions is called.
    StationData w;
    CopySetup(Project.Profile.Stations[Project.CurrentStation], w);
    return w;
  }
};

// A table is checked before anything is stored. A loop needs four corners and a dipole a second
// row of direction cosines: 0.6 and 0.8 pass because their squares add up to 1, while 1.2 is
// refused.
TEST_F(StationSetupTest, TransmitterTablesByType) {
  struct Case {
    const char* name;
    int type;
    arofcomplexM rows;
    bool stored;
    arofcomplexM points;  // stored points
    size_t shown;         // rows shown again
  } cases[] = {
      {"loop of four corners closes", TxLoop, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true,
       {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, 4},
      {"loop of three refused", TxLoop, {{0, 0}, {10, 0}, {10, 10}}, false, {}, 0},
      {"VMD closes its one point", TxVMD, {{3, 4}}, true, {{3, 4}, {3, 4}}, 1},
      {"HED with unit cosines", TxHED, {{1, 2}, {0.6, 0.8}}, true, {{1, 2}, {0.6, 0.8}}, 2},
      {"HED cosines above one refused", TxHED, {{1, 2}, {0.5, 1.2}}, false, {}, 0},
      {"HMD needs two points", TxHMD, {{1, 2}}, false, {}, 0},
      {"line of two", TxLine, {{0, 0}, {100, 0}}, true, {{0, 0}, {100, 0}}, 2},
  };
  for (const Case& c : cases) {
    StationData w = LoopStation(kLoop50, 0);
    // The elevation -7 is stored as 7, and another test stores "4" as 4, so the sign of the typed
    // number is dropped.
    const bool ok = StoreTransmitter(w, 0, c.type, Rows(c.rows), "-7");
    EXPECT_EQ(ok, c.stored) << c.name;
    if (!c.stored) {
      // Nothing of the page is stored: points, type and elevation stay.
      EXPECT_EQ(w.Setup.TxGeometry, kLoop50) << c.name;
      EXPECT_EQ(w.Setup.TxType, TxLoop) << c.name;
      EXPECT_EQ(w.Setup.TxElevation, 0) << c.name;
      continue;
    }
    EXPECT_EQ(w.Setup.TxGeometry, c.points) << c.name;
    EXPECT_EQ(w.Setup.TxType, c.type) << c.name;
    EXPECT_EQ(w.Setup.TxTypeSaved, c.type) << c.name;
    EXPECT_EQ(w.Setup.TxElevation, 7) << c.name;
    // The closing point is left out when the table is shown again, so a loop stored as five points
    // shows four rows.
    EXPECT_EQ(ShownTransmitterPoints(w, 0).size(), c.shown) << c.name;
  }
}

TEST_F(StationSetupTest, ReceiverWithItsOwnTransmitterTakesThePoints) {
  StationData w = LoopStation(kLoop50, 0);
  // Once a receiver has transmitter points of its own, the page shows and changes those, and the
  // station's common loop stays as it is.
  w.Setup.Receivers[0].TxGeometry = {{0, 0}, {1, 0}};
  w.Setup.Receivers[0].TxType = TxLine;
  EXPECT_EQ(ShownTransmitterType(w, 0), TxLine);
  ASSERT_TRUE(StoreTransmitter(w, 0, TxLine, Rows({{5, 5}, {6, 6}}), "x"));
  EXPECT_EQ(w.Setup.Receivers[0].TxGeometry, (arofcomplexM{{5, 5}, {6, 6}}));
  EXPECT_EQ(w.Setup.TxGeometry, kLoop50);
  EXPECT_EQ(w.Setup.TxElevation, 0);  // an elevation that is no number keeps the old one
}

TEST_F(StationSetupTest, ReceiverTablesByType) {
  struct Case {
    const char* name;
    int type;
    arofcomplexM rows;
    bool stored;
    size_t points;
  } cases[] = {
      {"Hz closes its centre", RxHz, {{1, 1}}, true, 2},
      {"Exy with unit cosines", RxExy, {{0, 0}, {1, 0}}, true, 2},
      {"Hxy cosines above one", RxHxy, {{0, 0}, {1.5, 0}}, false, 0},
      {"Line Exy of one point", RxLineExy, {{0, 0}}, false, 0},
      {"Loop Hz of four", RxLoopHz, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, true, 5},
  };
  for (const Case& c : cases) {
    StationData w = LoopStation(kLoop50, 0);
    // The fields are the type, the elevation, the multiplier and the time-derivative switch. Like
    // the transmitter's, the elevation loses its sign: -3 is stored as 3.
    const ReceiverFields f{c.type, "-3", "2.5", true};
    EXPECT_EQ(StoreReceiver(w, 0, Rows(c.rows), f), c.stored) << c.name;
    const ABCDMNOPrecords& r = w.Setup.Receivers[0];
    // Type and factor must both be unchanged, so a refused table also holds back the fields typed
    // beside it.
    if (!c.stored) {
      EXPECT_EQ(r.RxType, RxHz) << c.name;
      EXPECT_EQ(r.Factor, 1) << c.name;
      continue;
    }
    EXPECT_EQ(r.RxType, c.type) << c.name;
    EXPECT_EQ(r.RxGeometry.size(), c.points) << c.name;
    EXPECT_EQ(w.Setup.RxElevation, 3) << c.name;
    EXPECT_EQ(r.Factor, 2.5) << c.name;
    EXPECT_TRUE(r.DfDt) << c.name;
  }
  StationData w = LoopStation(kLoop50, 0);
  ASSERT_TRUE(StoreReceiver(w, 0, Rows({{0, 0}, {1, 0}, {1, 1}, {0, 1}}), {RxLoopHz, "0", "", false}));
  EXPECT_EQ(ShownReceiverPoints(w, 0).size(), 4u);
  EXPECT_EQ(w.Setup.Receivers[0].Factor, 1);  // an empty multiplier keeps the old one
}

// Only the first point, the centre, is copied to the other dipole receivers. Their second point
// holds direction cosines and has to stay.
TEST_F(StationSetupTest, SameCentreCopiesToTheOtherDipoleReceivers) {
  StationData w = LoopStation(kLoop50, 0);
  ABCDMNOPrecords exy = w.Setup.Receivers[0];
  exy.RxType = RxExy;
  exy.RxGeometry = {{0, 0}, {1, 0}};
  ABCDMNOPrecords line = exy;
  line.RxType = RxLineExy;
  w.Setup.Receivers.push_back(exy);
  w.Setup.Receivers.push_back(line);
  // All three receivers start at (0, 0). A station with a single receiver has nothing to share a
  // centre with, so the last check expects false.
  EXPECT_TRUE(SameCentreAtStart(w));
  // Column 1 sets x and column 2 sets y. The text "abc" is no number, so y keeps its 0.
  CopyCentreToOtherReceivers(w, 0, 1, "12");
  CopyCentreToOtherReceivers(w, 0, 2, "abc");
  EXPECT_EQ(w.Setup.Receivers[1].RxGeometry[0], (Complex{12, 0}));
  EXPECT_EQ(w.Setup.Receivers[2].RxGeometry[0], (Complex{0, 0}));  // a line is no dipole
  EXPECT_FALSE(SameCentreAtStart(LoopStation(kLoop50, 0)));
}

// Times are typed in microseconds and stored in seconds, so "20000" becomes 0.02. Each field is
// judged by itself: one that is out of range or no number keeps its old value while the others are
// stored.
TEST_F(StationSetupTest, TimeModeFieldsAndTheirBounds) {
  StationData w = LoopStation(kLoop50, 0);
  w.Setup.Receivers.push_back(w.Setup.Receivers[0]);
  w.Setup.Receivers[1].Sweeps.resize(1);  // the second receiver has no second sweep
  TimeModeFields f{PulseFinite, "20000", "2e9", "-40", "abc", 3, true};
  StoreTimeMode(w, 0, 1, f);
  const timerecord& t = w.Setup.Receivers[0].Sweeps[1];
  EXPECT_DOUBLE_EQ(t.Pulse, 0.02);
  EXPECT_DOUBLE_EQ(t.Pause, 0.01);       // above 1e9 us: kept
  EXPECT_DOUBLE_EQ(t.RampFront, -4e-5);  // negative front ramps are allowed
  EXPECT_DOUBLE_EQ(t.RampBack, 0);       // no number: kept
  EXPECT_EQ(t.Pulses, 3);
  EXPECT_TRUE(t.Unipolar);
  EXPECT_DOUBLE_EQ(w.Setup.Receivers[0].Sweeps[0].Pulse, 0.01);  // other sweeps untouched
  // A receiver without the edited sweep is skipped; no sweep is created for it.
  ASSERT_EQ(w.Setup.Receivers[1].Sweeps.size(), 1u);
  f.RampBack = "2e6";
  f.Pulse = "5";
  StoreTimeMode(w, 0, 0, f);
  EXPECT_DOUBLE_EQ(w.Setup.Receivers[1].Sweeps[0].Pulse, 5e-6);  // every receiver with that sweep
  EXPECT_DOUBLE_EQ(w.Setup.Receivers[1].Sweeps[0].RampBack, 0);  // above 1e6 us: kept
}

TEST_F(StationSetupTest, LeavingAUserShapeAsksFirst) {
  struct Case {
    bool answer;
    int type;
  } cases[] = {{false, PulseUserDefined}, {true, PulseStep}};
  for (const Case& c : cases) {
    QueuedPrompt prompt;
    // The queue holds a single answer for two receivers, so the question must come once for the
    // whole sweep and its answer must count for both.
    prompt.answers = {c.answer};
    StationData w = LoopStation(kLoop50, 0);
    w.Setup.Receivers.push_back(w.Setup.Receivers[0]);
    for (auto& r : w.Setup.Receivers) {
      r.Sweeps[0].PulseType = PulseUserDefined;
      r.Sweeps[0].UserShape = {{-1e-4, 1}, {0, 0}};
    }
    StoreTimeMode(w, 0, 0, {PulseStep, "1", "1", "0", "0", 1, false});
    ASSERT_EQ(prompt.asked, std::vector<std::string>{"Do You want to discard pulse shape?"});
    for (const auto& r : w.Setup.Receivers) EXPECT_EQ(r.Sweeps[0].PulseType, c.type);
    // Even when the user agrees to discard the shape, only the pulse type changes and the drawn
    // points remain.
    EXPECT_EQ(w.Setup.Receivers[0].Sweeps[0].UserShape.size(), 2u);
  }
}

TEST_F(StationSetupTest, SurveyTakesChangedNumbersOnly) {
  StationData w = LoopStation(kLoop50, 1000.4);
  w.Z = 100;
  w.TopDepth = 5;
  // X shows as "1000.4"; an unchanged text keeps the exact value.
  StoreSurvey(w, {SurveyNumberText(w.X), "abc", "90", "new"});
  EXPECT_DOUBLE_EQ(w.X, 1000.4);
  EXPECT_EQ(w.Y, 2000);
  EXPECT_EQ(w.Z, 90);
  // Z falls from 100 to 90, so 10 is added to the old top depth of 5.
  EXPECT_EQ(w.TopDepth, 15);  // the top moves down by the elevation lost
  EXPECT_EQ(w.Title, "new");
  StoreSurvey(w, {"1500", "2500", "90", ""});
  EXPECT_EQ(w.X, 1500);
  EXPECT_EQ(w.Y, 2500);
  // The elevation is again 90, so the top must not move a second time.
  EXPECT_EQ(w.TopDepth, 15);
}

TEST_F(StationSetupTest, ApplyToTheCurrentStationInvalidatesItsResponse) {
  MakeProject({kLoop50, kLoop50});
  StationData w = WorkingCopy();
  ASSERT_TRUE(StoreTransmitter(w, 0, TxLoop, Rows(kCorners100), "0"));
  ApplySetupToStation(Project, w);
  const StationData& s = Project.Profile.Stations[0];
  EXPECT_EQ(s.Setup.TxGeometry, kLoop100);
  EXPECT_FALSE(s.ResponseValid);
  // The set-up has to be prepared again, because what was prepared belongs to the old loop.
  EXPECT_FALSE(s.Setup.Prepared);
  // The size is worked out again from the new corners: a square with sides of 100 has an area of
  // 10000.
  EXPECT_DOUBLE_EQ(s.Setup.Receivers[0].TxSize, 10000);
  EXPECT_TRUE(Project.Profile.Stations[1].ResponseValid);
  EXPECT_EQ(Project.Profile.Stations[1].Setup.TxGeometry, kLoop50);
}

// Every page is edited in each case, but only the page named in the case may reach the other
// stations. The current station takes the whole working copy, except on the survey page, where
// nothing is applied and the count is 0.
TEST_F(StationSetupTest, ApplyToAllByPage) {
  struct Case {
    const char* name;
    SetupPage page;
    int count;  // stations that took part
  } cases[] = {{"survey does nothing", SetupPage::Survey, 0},
               {"transmitter: stations with the same loop only", SetupPage::Transmitter, 2},
               {"receiver", SetupPage::Receiver, 3},
               {"time mode", SetupPage::TimeMode, 3}};
  for (const Case& c : cases) {
    Project = po{};
    MakeProject({kLoop50, kLoop50, kLoop100});
    // Moves the third station's receiver away from the current one's old position, so its geometry
    // must survive the receiver case.
    Project.Profile.AllStations[2].Setup.Receivers[0].RxGeometry = {{5, 5}, {5, 5}};
    const StationData before = Project.Profile.AllStations[2];
    // The unedited copy is kept because other stations are compared with the state before the
    // edit. The edited loop would match none of them.
    const StationData loaded = WorkingCopy();
    StationData w = loaded;
    w.X = 77;
    ASSERT_TRUE(StoreTransmitter(w, 0, TxLoop, Rows({{0, 0}, {10, 0}, {10, 10}, {0, 10}}), "4"));
    ASSERT_TRUE(StoreReceiver(w, 0, Rows({{1, 1}}), {RxHz, "9", "3", true}));
    StoreTimeMode(w, 0, 1, {PulseFinite, "500", "600", "10", "20", 2, false});
    const ApplyToAllInputs in{c.page, 0, true, true};
    EXPECT_EQ(ApplySetupToAll(Project, w, loaded, in), c.count) << c.name;
    const auto& st = Project.Profile.AllStations;
    if (c.page == SetupPage::Survey) {
      EXPECT_EQ(st[0].X, 0) << c.name;
      continue;
    }
    // The current station has the whole working copy.
    EXPECT_EQ(st[0].X, 77) << c.name;
    EXPECT_EQ(st[0].Setup.TxGeometry.size(), 5u) << c.name;
    EXPECT_FALSE(st[0].ResponseValid) << c.name;
    const ABCDMNOPrecords& r1 = st[1].Setup.Receivers[0];
    const ABCDMNOPrecords& r2 = st[2].Setup.Receivers[0];
    EXPECT_EQ(st[1].X, 1000) << c.name;  // the survey page never spreads
    switch (c.page) {
      case SetupPage::Transmitter:
        EXPECT_EQ(st[1].Setup.TxGeometry, st[0].Setup.TxGeometry) << c.name;
        EXPECT_EQ(st[1].Setup.TxElevation, 4) << c.name;
        EXPECT_FALSE(st[1].ResponseValid) << c.name;
        // Another loop: left completely as it was.
        EXPECT_EQ(st[2].Setup.TxGeometry, kLoop100) << c.name;
        EXPECT_TRUE(st[2].ResponseValid) << c.name;
        // The multiplier 3 was typed on the receiver page, so applying the transmitter page must
        // not carry it along.
        EXPECT_EQ(r1.Factor, 1) << c.name;
        break;
      case SetupPage::Receiver:
        EXPECT_EQ(st[1].Setup.RxElevation, 9) << c.name;
        EXPECT_EQ(st[2].Setup.RxElevation, 9) << c.name;
        EXPECT_EQ(r1.Factor, 3) << c.name;
        EXPECT_EQ(r2.Factor, 3) << c.name;
        EXPECT_TRUE(r2.DfDt) << c.name;
        // Geometry only where the receiver sat where the current one was.
        EXPECT_EQ(r1.RxGeometry, (arofcomplexM{{1, 1}, {1, 1}})) << c.name;
        EXPECT_EQ(r2.RxGeometry, before.Setup.Receivers[0].RxGeometry) << c.name;
        EXPECT_EQ(st[1].Setup.TxGeometry, kLoop50) << c.name;
        // The response is lost even though this receiver kept its geometry, because its elevation,
        // multiplier and derivative switch have changed.
        EXPECT_FALSE(st[2].ResponseValid) << c.name;
        break;
      case SetupPage::TimeMode:
        for (const ABCDMNOPrecords* r : {&r1, &r2}) {
          EXPECT_DOUBLE_EQ(r->Sweeps[1].Pulse, 5e-4) << c.name;
          EXPECT_DOUBLE_EQ(r->Sweeps[1].RampFront, 1e-5) << c.name;
          EXPECT_EQ(r->Sweeps[1].Pulses, 2) << c.name;
          // The page was stored with false, so true here proves that polarity is not spread with
          // the other sweep values.
          EXPECT_TRUE(r->Sweeps[1].Unipolar) << c.name;  // each keeps its own
          EXPECT_DOUBLE_EQ(r->Sweeps[0].Pulse, 0.01) << c.name;
        }
        EXPECT_EQ(r1.Factor, 1) << c.name;
        break;
      case SetupPage::Survey:
        break;
    }
  }
}

TEST_F(StationSetupTest, ApplyToAllReachesStationsOfOtherLines) {
  MakeProject({kLoop50, kLoop50, kLoop50});
  // Line 0 holds stations 0 and 2, line 1 station 1; line 0 is worked on.
  Project.Profile.Lines.resize(2);
  Project.Profile.Lines[0].StationIndices = {2, 0};
  Project.Profile.Lines[1].StationIndices = {1};
  // The line lists its stations in reverse, so position 1 in the line is station 0 of the project.
  // Mixing up the two numberings would change the wrong station.
  Project.Profile.Stations = arStationData{Project.Profile.AllStations[2], Project.Profile.AllStations[0]};
  Project.CurrentStation = 1;  // master station 0
  const StationData loaded = WorkingCopy();
  StationData w = loaded;
  ASSERT_TRUE(StoreTransmitter(w, 0, TxLoop, Rows(kCorners100), "0"));
  // The count of 3 includes station 1, which lies on the line that is not being worked on.
  EXPECT_EQ(ApplySetupToAll(Project, w, loaded, {SetupPage::Transmitter, 0, false, false}), 3);
  for (const StationData& s : Project.Profile.AllStations) EXPECT_EQ(s.Setup.TxGeometry, kLoop100);
  // The line's station list was filled separately from AllStations, so both must show the new
  // loop.
  for (const StationData& s : Project.Profile.Stations) {
    EXPECT_EQ(s.Setup.TxGeometry, kLoop100);
    EXPECT_FALSE(s.ResponseValid);
  }
}

// Depths are measured from the highest station. With a maximum of 120, the station at 100 gets a
// top depth of 20 and its boundaries move from {0, 10} to {20, 30}, while the highest station
// itself gets 0.
TEST_F(StationSetupTest, ClosingRebuildsTheLineElevations) {
  MakeProject({kLoop50, kLoop50, kLoop50});
  const double z[] = {100, 120, 90};
  for (int i = 0; i < 3; ++i) {
    StationData& s = Project.Profile.Stations[i];
    s.Z = z[i];
    s.Thickness = {10};
    s.Depth = {0, 10};
  }
  RebuildLineElevations(Project);
  const ProfileData& p = Project.Profile;
  EXPECT_EQ(p.MinAltitude, 90);
  EXPECT_EQ(p.MaxAltitude, 120);
  EXPECT_EQ(p.ElevationRange, 30);
  EXPECT_EQ(ReferenceElevation, 120);
  EXPECT_EQ(p.Stations[0].TopDepth, 20);
  EXPECT_EQ(p.Stations[0].Depth, (arofdoubleM{20, 30}));
  EXPECT_EQ(p.Stations[1].TopDepth, 0);
  EXPECT_EQ(p.Stations[2].TopDepth, 30);
}

TEST_F(StationSetupTest, LocalCoordinatesFromTheReceiverPoints) {
  arStationData st;
  for (double x : {1000.0, 1100.0, 1200.0}) st.push_back(LoopStation(kLoop50, x));
  EXPECT_TRUE(LocalCoordinatesInUse(st));  // receivers at (0, 0): relative to the stations
  // Receivers now sit at the stations' own survey coordinates, so their points are absolute and no
  // longer local.
  for (StationData& s : st) s.Setup.Receivers[0].RxGeometry = {{s.X, s.Y}, {s.X, s.Y}};
  EXPECT_FALSE(LocalCoordinatesInUse(st));
}

// The copy takes position, elevation, title-page values and the whole set-up down to the drawn
// pulse shapes, but neither layers nor observed data.
TEST_F(StationSetupTest, CopySetupCarriesTheSetUpOnly) {
  StationData s = LoopStation(kLoop50, 5);
  s.Setup.Receivers[0].Sweeps[0].UserShape = {{-1e-4, 1}, {0, 0}};
  s.Params[0] = {10, 20};
  s.Data[1] = {{1, 2}};
  s.Z = 3;
  s.TopDepth = 4;
  StationData w;
  CopySetup(s, w);
  EXPECT_EQ(w.X, 5);
  EXPECT_EQ(w.Z, 3);
  EXPECT_EQ(w.TopDepth, 4);
  EXPECT_EQ(w.Setup.TxGeometry, kLoop50);
  ASSERT_EQ(w.Setup.Receivers.size(), 1u);
  EXPECT_EQ(w.Setup.Receivers[0].Sweeps[0].UserShape, s.Setup.Receivers[0].Sweeps[0].UserShape);
  EXPECT_EQ(w.Setup.Receivers[0].Gates.size(), 2u);
  // These stay empty although the source has both, so a working copy must not be used in place of
  // a full station.
  EXPECT_TRUE(w.Params[0].empty());
  EXPECT_TRUE(w.Data[1].empty());
}

}  // namespace

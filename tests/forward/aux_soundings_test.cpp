#include "forward/aux_soundings.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/temp_folder.h"

namespace {

// Stations at 0, 100, ..., (n-1)*100 m along the line; the first is current.
void MakeLine(int n) {
  Project = po{};
  for (int i = 0; i < n; ++i) {
    StationData s;
    s.Position = 100.0 * i;
    Project.Profile.AllStations.push_back(s);
  }
  Project.CurrentStation = 0;
}

class AuxSoundingsTest : public ::testing::Test {
 protected:
  void TearDown() override { Project = po{}; }
};

TEST_F(AuxSoundingsTest, KeywordValuesKeepTheirPlaces) {
  EXPECT_EQ(ParseKeywordValues("ab/2 5 x 2,5"), (arofdoubleM{5, MissingValue, 2.5}));
  // A trailing blank makes an empty last word, which is no number.
  EXPECT_EQ(ParseKeywordValues("mn 1 2  "), (arofdoubleM{1, 2, MissingValue}));
  EXPECT_TRUE(ParseKeywordValues("app.res").empty());
}

TEST_F(AuxSoundingsTest, VesSoundingsByTheRules) {
  struct Case {
    const char* name;
    const char* text;
    size_t soundings;
    double position;
    arofdoubleM halfAB, mn, rho;
  } cases[] = {
      {"no pos line: one sounding without position", "AB/2 5 10 20\nApp.Res 10 20 30\n", 1, MissingValue,
       {5, 10, 20}, {5.0 / 3, 5.0 / 3, 5.0 / 3}, {10, 20, 30}},
      {"full AB lengths are halved", "pos 150\nab 10 20 40\nro_a 1 2 3\nmn 1 1 2\n", 1, 150, {5, 10, 20},
       {1, 1, 2}, {1, 2, 3}},
      {"MN list of another length dropped", "pos 1\nab/2 3 6 9\nro_a 1 2 3\nmn 1 1\n", 1, 1, {3, 6, 9},
       {1, 1, 1}, {1, 2, 3}},
      {"comma decimals, CRLF", "pos 2,5\r\nab/2 1,5 3\r\nro_a 7 8\r\n", 1, 2.5, {1.5, 3}, {0.5, 0.5}, {7, 8}},
      {"one AB/2 value: not kept", "pos 1\nab/2 5\nro_a 1 2\n", 0, 0, {}, {}, {}},
      {"one resistivity: not kept", "pos 1\nab/2 5 10\nro_a 1\n", 0, 0, {}, {}, {}},
      {"a later line of the same keyword wins", "ab/2 1 2\nab/2 3 6\nro_a 1 2\n", 1, MissingValue, {3, 6},
       {1, 1}, {1, 2}},
  };
  for (const Case& c : cases) {
    const SoundingList list = ParseVesText(c.text);
    ASSERT_EQ(list.size(), c.soundings) << c.name;
    if (list.empty()) continue;
    EXPECT_EQ(list[0].Position, c.position) << c.name;
    EXPECT_EQ(list[0].Abscissa, c.halfAB) << c.name;
    ASSERT_EQ(list[0].Third.size(), c.mn.size()) << c.name;
    for (size_t j = 0; j < c.mn.size(); ++j) EXPECT_DOUBLE_EQ(list[0].Third[j], c.mn[j]) << c.name;
    EXPECT_EQ(list[0].RhoA, c.rho) << c.name;
  }
}

TEST_F(AuxSoundingsTest, VesPointsAreCentredOnTheStation) {
  const SoundingList list = ParseVesText("ab/2 6 12 24 48\nro_a 10 20 30\n");
  ASSERT_EQ(list.size(), 1u);
  const vesdata p = VesPointsOf(list[0]);
  ASSERT_EQ(p.size(), 4u);
  EXPECT_EQ(p[1].PosA, -12);
  EXPECT_EQ(p[1].PosB, 12);
  EXPECT_EQ(p[1].PosM, -1);  // MN = smallest AB/2 / 3
  EXPECT_EQ(p[1].PosN, 1);
  EXPECT_EQ(p[1].RhoObserved, 20);
  EXPECT_EQ(p[3].RhoObserved, MissingValue);  // more spreads than resistivities
  EXPECT_EQ(p[3].PosN, 1);
  EXPECT_EQ(p[0].RhoCalc, MissingValue);
  EXPECT_EQ(p[0].Weight, 1);
}

TEST_F(AuxSoundingsTest, MtSoundingsByTheRules) {
  const SoundingList list = ParseMtText(
      "pos 1.5\nfrq 10 100\nro_a 50 60\nphase 40 45\n"
      "pos 2\nperiod 1 0.1 10\nro_a 1 2 3 4\n"
      "pos 3\nfreq 1 2\nro_a 5\n"
      "pos 4\nper 0.5 2\napp.res 7\n");
  // The second has more resistivities than periods; the third spells "freq".
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].Position, 1500);
  EXPECT_EQ(list[0].Abscissa, (arofdoubleM{0.1, 0.01}));
  const mtdata p = MtPointsOf(list[0]);
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[0].RhoObserved, 50);
  EXPECT_EQ(p[0].PhaseObserved, 40);
  const mtdata q = MtPointsOf(list[1]);
  ASSERT_EQ(q.size(), 2u);
  EXPECT_EQ(q[1].RhoObserved, MissingValue);
  EXPECT_EQ(q[1].PhaseObserved, MissingValue);
  EXPECT_EQ(q[0].Weight, 1);
}

TEST_F(AuxSoundingsTest, ConfirmationMovesAndDropsSoundings) {
  SoundingList list = ParseVesText(
      "pos 10\nab/2 1 2\nro_a 1 1\npos 20\nab/2 1 2\nro_a 2 2\npos 30\nab/2 1 2\nro_a 3 3\n");
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(SoundingPositionText(10), "10");
  EXPECT_EQ(SoundingPositionText(12.345), "12.345");
  EXPECT_EQ(SoundingPositionText(MissingValue), "*");
  ApplyConfirmation(list, {"10", "*", "250"}, {false, true, true});
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].Position, 20);  // "*" keeps the old position
  EXPECT_EQ(list[1].Position, 250);
  EXPECT_EQ(list[1].RhoA[0], 3);
}

TEST_F(AuxSoundingsTest, SoundingsGoToTheNearestStation) {
  MakeLine(4);
  Project.CurrentStation = 2;
  SoundingList list = ParseVesText(
      "pos 140\nab/2 1 2\nro_a 1 1\n"
      "pos 160\nab/2 1 2\nro_a 2 2\n"
      "pos 9999\nab/2 1 2\nro_a 3 3\n");
  list.push_back(ParseVesText("ab/2 10 20\nro_a 4 4\n")[0]);
  EXPECT_EQ(AssignVesSoundings(Project, list), 4);
  const auto& st = Project.Profile.Stations;
  EXPECT_EQ(st[0].Ves.size(), 0u);
  EXPECT_EQ(st[1].Ves[0].RhoObserved, 1);
  EXPECT_EQ(st[3].Ves[0].RhoObserved, 3);  // beyond the end: the last station
  // 160 m is nearest to station 2, but the sounding without position goes to
  // the current station, which is station 2 as well: the later one wins.
  EXPECT_EQ(st[2].Ves[0].RhoObserved, 4);
  EXPECT_GT(st[2].Ves[0].GeomFactor, 0);  // prepared for the forward model
}

TEST_F(AuxSoundingsTest, WithSurveyLinesTheMasterStationGetsThePointsToo) {
  MakeLine(3);
  Project.Profile.Lines.resize(1);
  Project.Profile.Lines[0].StationIndices = {2, 1};
  Project.Profile.Stations = arStationData{Project.Profile.AllStations[2], Project.Profile.AllStations[1]};
  Project.Profile.Stations[0].Position = 0;
  Project.Profile.Stations[1].Position = 100;
  EXPECT_EQ(AssignMtSoundings(Project, ParseMtText("pos 0.09\nper 1 0.1\nro_a 5 6\n")), 1);
  ASSERT_EQ(Project.Profile.Stations[1].Mt.size(), 2u);
  EXPECT_EQ(Project.Profile.Stations[1].Mt[0].Period, 0.1);  // sorted by period
  EXPECT_EQ(Project.Profile.AllStations[1].Mt.size(), 2u);
  EXPECT_TRUE(Project.Profile.AllStations[2].Mt.empty());
}

TEST_F(AuxSoundingsTest, MdfBlocksByTheRules) {
  const std::string mdf =
      "0.1 1 10\n"
      "{\nheader\n0.101\nro_a 10 20 30 40\nphi 40 45 50\nw 1 1 1\n}\n"  // station 1
      "{\nheader\n0.12\nro_a 1 2 3\n}\n"  // station 1 holds a nearer block: station 2
      "{\nheader\nno number\n0.0\nro_a 7 8\n}\n"  // position on the next line
      "{\nheader\n0.3\nro_a 9 9 9\n";  // not closed
  MakeLine(4);
  EXPECT_EQ(PlaceMdfText(Project, mdf, "a.MDF"), 3);
  const auto& st = Project.Profile.Stations;
  ASSERT_EQ(st[1].Mt.size(), 3u);
  EXPECT_EQ(st[1].Mt[2].Period, 10);
  EXPECT_EQ(st[1].Mt[0].RhoObserved, 10);
  EXPECT_EQ(st[1].Mt[1].PhaseObserved, 45);
  ASSERT_EQ(st[2].Mt.size(), 3u);
  EXPECT_EQ(st[2].Mt[0].RhoObserved, 1);
  ASSERT_EQ(st[0].Mt.size(), 3u);
  EXPECT_EQ(st[0].Mt[2].RhoObserved, MissingValue);  // words beyond the line's end
  EXPECT_EQ(st[0].Mt[0].PhaseObserved, MissingValue);  // no "phi" line
  EXPECT_TRUE(st[3].Mt.empty());
  // An M2D file has one header line fewer after "{".
  MakeLine(4);
  EXPECT_EQ(PlaceMdfText(Project, "0.1 1\n{\n0.2\nro_a 1 2\n}\n", "b.m2d"), 1);
  EXPECT_EQ(Project.Profile.Stations[2].Mt.size(), 2u);
  MakeLine(4);
  EXPECT_EQ(PlaceMdfText(Project, "0.1 1\n{\n0.2\nro_a 1 2\n}\n", "b.mdf"), 0);
  // A single period is no MT curve.
  EXPECT_EQ(PlaceMdfText(Project, "0.1\n{\n0.2\nro_a 1\n}\n", "b.m2d"), 0);
  // A block never replaces a nearer one: with one station the farther block is dropped.
  MakeLine(1);
  EXPECT_EQ(PlaceMdfText(Project, "1 2\n{\n0.001\nro_a 1 1\n}\n{\n0.002\nro_a 2 2\n}\n", "c.m2d"), 1);
  EXPECT_EQ(Project.Profile.Stations[0].Mt[0].RhoObserved, 1);
}

TEST_F(AuxSoundingsTest, AStationPassedOverKeepsItsChanceForALaterBlock) {
  MakeLine(3);
  // The first block lies between stations 0 and 1, nearer to 1; the second
  // lies before station 0 and belongs to it, although station 0 was looked
  // at, and passed over, for the first block.
  EXPECT_EQ(PlaceMdfText(Project, "1 2\n{\n0.06\nro_a 1 1\n}\n{\n-0.065\nro_a 2 2\n}\n", "x.m2d"), 2);
  ASSERT_EQ(Project.Profile.Stations[1].Mt.size(), 2u);
  EXPECT_EQ(Project.Profile.Stations[1].Mt[0].RhoObserved, 1);
  ASSERT_EQ(Project.Profile.Stations[0].Mt.size(), 2u);
  EXPECT_EQ(Project.Profile.Stations[0].Mt[0].RhoObserved, 2);
  EXPECT_TRUE(Project.Profile.Stations[2].Mt.empty());
}

TEST_F(AuxSoundingsTest, FilesWithoutSoundingsAreRefusedByName) {
  TempFolder dir;
  dir.Write("empty.txt", "nothing here\n");
  MakeLine(2);
  struct Case {
    const char* name;
    std::string file;
    std::function<bool(std::string&)> read;
  } cases[] = {
      {"VES", dir.File("empty.txt"),
       [&](std::string& m) { SoundingList l; return ReadVesSoundings(dir.File("empty.txt"), l, m); }},
      {"MT", dir.File("empty.txt"),
       [&](std::string& m) { SoundingList l; return ReadMtSoundings(dir.File("empty.txt"), l, m); }},
      {"MDF", dir.File("empty.txt"), [&](std::string& m) { return LoadMdfData(Project, dir.File("empty.txt"), m); }},
      {"missing file", dir.File("none.mdf"), [&](std::string& m) { return LoadMdfData(Project, dir.File("none.mdf"), m); }},
  };
  for (const Case& c : cases) {
    std::string message;
    EXPECT_FALSE(c.read(message)) << c.name;
    EXPECT_NE(message.find(c.file), std::string::npos) << c.name << ": " << message;
  }
  for (size_t i = 0; i < 2; ++i) EXPECT_TRUE(Project.Profile.Stations[i].Mt.empty());
}

}  // namespace

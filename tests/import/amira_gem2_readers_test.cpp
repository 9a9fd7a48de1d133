// The GEM-2 table export and the AMIRA layout (frequency- and time-domain):
// hand-written files checked station by station, the settings the user
// chooses, and files they must refuse.
#include <cmath>
#include <deque>
#include <numbers>

#include "core/ares_filter.h"
#include "core/number_text.h"
#include "core/project_image.h"
#include "core/station_ops.h"
#include "import/amira_tem_reader.h"
#include "import/frequency_conventions.h"
#include "import/frequency_extra_readers.h"
#include "import/reader_kit.h"
#include "core/utm.h"
#include "reader_fixtures.h"

namespace {

constexpr double kDeg = 180.0 / std::numbers::pi;

// Answers the settings dialog from fields that a test sets beforehand. Ask first keeps a copy of
// what the importer offered, then overwrites the choices, so a test can check both the offer and
// the effect of the answer. Returning false plays the Cancel button.
class Settings : public GemSettingsAsker {
 public:
  bool answer = true;
  std::string line = "All", step = "10", height = "1.5", factor = "1";
  bool phase = true, negate = false;
  int configuration = 0;
  Tgemfrm shown;
  bool Ask(Tgemfrm& d) override {
    // The copy must come before the assignments below, or shown would hold the scripted answers in
    // place of the importer's own proposals.
    shown = d;
    d.ComboBox1 = line;
    d.Edit1 = step;
    d.Edit2 = height;
    d.Edit3 = factor;
    d.CheckBox1 = phase;
    d.CheckBox2 = negate;
    d.ComboBox2 = configuration;
    return answer;
  }
};

class Gem2CsvTest : public ReaderFixture {
 protected:
  void SetUp() override {
    ReaderFixture::SetUp();
    ResetGemSettings();
    // The importer is given the address of a member of this fixture, so TearDown has to uninstall
    // it before the fixture is destroyed. The settings are reset on both sides, which keeps one
    // test's choices out of the next.
    InstallGemSettingsAsker(&settings);
  }
  void TearDown() override {
    InstallGemSettingsAsker(nullptr);
    ResetGemSettings();
    ReaderFixture::TearDown();
  }
  Settings settings;
};

TEST_F(Gem2CsvTest, StationsOfEveryLine) {
  ASSERT_TRUE(ReadWith(ImportGem2Csv, {dir.File("g.csv", kGem2Csv)})) << message;
  // The dialog offered the file's lines and "All", the spacing of the instrument.
  EXPECT_EQ(settings.shown.ComboBox1Items, (arofstrM{"l1", "l2", "All"}));
  EXPECT_TRUE(settings.shown.ComboBox1Enabled);
  EXPECT_EQ(settings.shown.Edit4, "1.658");
  const ProfileData& p = P.Profile;
  // Frequencies from the highest down: periods increasing.
  EXPECT_TIMES(p.Times, {1 / 5325.0, 1 / 1525.0, 1 / 475.0});
  EXPECT_FALSE(TimeDomain);
  EXPECT_FALSE(p.HasCurrents);
  ASSERT_EQ(p.Stations.size(), 3u);
  struct Expect {
    double x, y, position;
    double f, I, Q;  // ppm; MissingValue: no value at f
  };
  const Expect cases[] = {
      {100, 200, 0, 5325, 30, 40},  {100, 200, 0, 475, 10, 20}, {101, 200, 10, 1525, 51, 61},
      {300, 400, 20, 5325, MissingValue, 4}, {300, 400, 20, 475, 1, 2},
  };
  size_t k = 0;
  for (const Expect& c : cases) {
    SCOPED_TRACE(std::to_string(c.position) + " at " + std::to_string(c.f));
    // The scripted step is 10, so positions 0, 10 and 20 belong to stations 0, 1 and 2. Changing
    // the step in Settings breaks this index.
    k = static_cast<size_t>(c.position / 10);
    const StationData& s = p.Stations[k];
    EXPECT_EQ(s.X, c.x);
    EXPECT_EQ(s.Y, c.y);
    EXPECT_EQ(s.Position, c.position);
    EXPECT_EQ(s.Title, std::to_string(k + 1));
    EXPECT_EQ(s.Setup.Mode, 99);
    EXPECT_EQ(s.Setup.TxElevation, 1.5);
    EXPECT_EQ(s.Setup.TxType, TxVMD);
    EXPECT_EQ(s.Setup.Receivers[0].RxGeometry, (arofcomplexM{{1.658, 0}}));
    // Channels are ordered by period and not by the file's columns, so the channel is looked up by
    // its frequency.
    const size_t j = ChannelOfFrequency(p, c.f);
    // One missing part is enough to lose both values: the row has a quadrature of 4 at 5325 Hz but
    // no in-phase part, so neither amplitude nor phase can be formed.
    if (c.I == MissingValue) {
      EXPECT_EQ(s.Data[0][0][j], MissingValue);
      EXPECT_EQ(s.Data[1][0][j], MissingValue);
      continue;
    }
    // Parts per million become a plain ratio: 30 and 40 give 50 ppm, stored as 5e-5, with a phase
    // of atan(40 / 30) = 53.13 degrees.
    EXPECT_NEAR(s.Data[0][0][j], std::hypot(c.I, c.Q) / 1e6, 1e-15);
    EXPECT_NEAR(s.Data[1][0][j], std::atan(c.Q / c.I) * kDeg, 1e-9);
  }
}

TEST_F(Gem2CsvTest, ChoicesOfTheDialog) {
  // One line chosen: its rows only, positions counted over them; the phase
  // negated; the factor applied.
  settings.line = "l2";
  settings.negate = true;
  settings.factor = "2";
  settings.configuration = 1;
  ASSERT_TRUE(ReadWith(ImportGem2Csv, {dir.File("g.csv", kGem2Csv)})) << message;
  ASSERT_EQ(P.Profile.Stations.size(), 1u);
  const StationData& s = P.Profile.Stations[0];
  // The same station lies at 20 when all lines are read; with only its own line chosen the count
  // starts again at 0.
  EXPECT_EQ(s.Position, 0);
  EXPECT_EQ(s.Setup.TxType, TxHMD);
  const size_t j = ChannelOfFrequency(P.Profile, 475);
  // The readings 1 and 2 give hypot 2.236 ppm, doubled by the factor to 4.47e-6.
  EXPECT_NEAR(s.Data[0][0][j], 2 * std::hypot(1, 2) / 1e6, 1e-15);
  EXPECT_NEAR(s.Data[1][0][j], -std::atan(2.0) * kDeg, 1e-9);

  // Conductivity columns, phase not included: the quadrature part from the
  // conductivity (mode 98); no line column: one item, disabled.
  const std::string cond = Crlf({"X Y c_1000hz_ms/m c_10000hz_ms/m line_no", "5 6 10 20 1", "7 8 x 30 1"});
  // Only the project is renewed here. The settings keep the factor 2, the negation and the
  // configuration from the first half unless they are set again below.
  P = po{};
  settings.phase = false;
  settings.line = "Line";
  ASSERT_TRUE(ReadWith(ImportGem2Csv, {dir.File("c.txt", cond)})) << message;
  EXPECT_EQ(settings.shown.ComboBox1Items, arofstrM{"Line"});
  EXPECT_FALSE(settings.shown.ComboBox1Enabled);
  ASSERT_EQ(P.Profile.Stations.size(), 2u);
  const StationData& c = P.Profile.Stations[0];
  EXPECT_EQ(c.Setup.Mode, 98);
  const size_t k = ChannelOfFrequency(P.Profile, 10000);
  // The expected value is the plain conversion at the 1.658 m spacing, without the factor 2 that
  // is still set. Data[1] stays missing because no phase can come from conductivity alone.
  EXPECT_NEAR(c.Data[0][0][k], QuadratureFromConductivity(20, 10000, 1.658), 1e-15);
  EXPECT_EQ(c.Data[1][0][k], MissingValue);
  // The cell "x" is not a number, so this one channel is missing, while the station is kept for
  // its 30 mS/m at the other frequency.
  EXPECT_EQ(P.Profile.Stations[1].Data[0][0][ChannelOfFrequency(P.Profile, 1000)], MissingValue);
}

TEST_F(Gem2CsvTest, GeographicPositionsBecomeUtm) {
  const std::string geo = Crlf({"Latitude\tLongitude\tLine\tI_900\tQ_900", "55.7\t9.7\tA\t1\t2", "55.8\t9.8\tA\t3\t4"});
  ASSERT_TRUE(ReadWith(ImportGem2Csv, {dir.File("geo.csv", geo)})) << message;
  ASSERT_EQ(P.Profile.Stations.size(), 2u);
  // The test converts the second position itself and compares the coordinates. Longitude 9.8 lies
  // in zone 32, which spans 6 to 12 degrees east, and the reader leaves that number in the global
  // UtmZone.
  const UtmPoint u = LatLonToUtmZone(55.8, 9.8);
  EXPECT_NEAR(P.Profile.Stations[1].X, u.Easting, 1e-6);
  EXPECT_NEAR(P.Profile.Stations[1].Y, u.Northing, 1e-6);
  EXPECT_EQ(UtmZone, 32);
}

TEST_F(Gem2CsvTest, RefusedFilesAndCancelledDialog) {
  const struct {
    const char* what;
    std::string text;
    bool cancel;
  } cases[] = {
      {"no header", "1,2,3\n4,5,6\n", false},
      {"no data columns", "x,y,line\n1,2,a\n", false},
      {"no rows", "x,y,line,i_900,q_900\n", false},
      {"cancelled", kGem2Csv, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The last case uses the same text that reads well in the first test, so only the refused
    // dialog can make it fail.
    settings.answer = !c.cancel;
    P = po{};
    EXPECT_FALSE(ReadWith(ImportGem2Csv, {dir.File("bad.csv", c.text)}));
  }
  int kind = -1;
  double f = 0;
  // The prefix gives the kind, 1 for q, and the digits give the frequency, with the hz ending
  // allowed. A prefix with no digits after it, as in "i_", is not a data column.
  EXPECT_TRUE(ParseGem2ColumnName("q_5325hz", kind, f));
  EXPECT_EQ(kind, 1);
  EXPECT_EQ(f, 5325);
  EXPECT_FALSE(ParseGem2ColumnName("line", kind, f));
  EXPECT_FALSE(ParseGem2ColumnName("i_", kind, f));
}

class AmiraFemTest : public ReaderFixture {};

TEST_F(AmiraFemTest, StationsOfAHandWrittenFile) {
  ASSERT_TRUE(ReadWith(ImportAmiraFem, {dir.File("a.fem", kAmiraFem)})) << message;
  const ProfileData& p = P.Profile;
  // Here the lowest frequency comes first and the periods fall, the reverse of the order that the
  // GEM-2 reader gives.
  EXPECT_TIMES(p.Times, {1 / 900.0, 1 / 7200.0});
  ASSERT_EQ(p.Stations.size(), 2u);
  const StationData& a = p.Stations[0];
  // The UTM columns, not east and north.
  EXPECT_EQ(a.X, 500100);
  EXPECT_EQ(a.Y, 6000200);
  EXPECT_EQ(a.TopDepth, 12);
  EXPECT_EQ(a.Title, "1");
  EXPECT_EQ(a.Setup.Mode, 99);
  EXPECT_EQ(a.Setup.TxType, TxHMD);
  // Transmitter and receiver sit at -5 and 5, so the station point is midway between coils 10 m
  // apart. For a horizontal dipole the second entry is a direction, (1, 0) along x, and not a
  // second point.
  EXPECT_EQ(a.Setup.TxGeometry, (arofcomplexM{{-5, 0}, {1, 0}}));
  EXPECT_EQ(a.Setup.Receivers[0].RxType, RxHxy);
  EXPECT_EQ(a.Setup.Receivers[0].RxGeometry, (arofcomplexM{{5, 0}, {1, 0}}));
  EXPECT_EQ(a.Setup.TxElevation, 30);
  EXPECT_EQ(a.Setup.RxElevation, 30.5);
  // A quadrature of 0: phase 0 with a positive in-phase part, 180 with a negative one.
  EXPECT_NEAR(a.Data[0][0][0], 1e-4, 1e-18);
  EXPECT_NEAR(a.Data[1][0][0], 0, 1e-12);
  EXPECT_NEAR(a.Data[0][0][1], 5e-5, 1e-18);
  EXPECT_NEAR(a.Data[1][0][1], 180, 1e-12);
  const StationData& b = p.Stations[1];
  EXPECT_NEAR(b.Data[0][0][0], 5e-5, 1e-18);
  // The readings 30 and 40 ppm give the amplitude 5e-5 and 53.13 degrees. The two-argument
  // arctangent fits the 180 degrees of station 1, which a plain ratio of the parts would turn into
  // 0.
  EXPECT_NEAR(b.Data[1][0][0], std::atan2(40, 30) * kDeg, 1e-9);
  // Without its in-phase part a reading has neither amplitude nor phase.
  EXPECT_EQ(b.Data[0][0][1], MissingValue);
  EXPECT_EQ(b.Data[1][0][1], MissingValue);
  EXPECT_FALSE(TimeDomain);
}

TEST_F(AmiraFemTest, VerticalDipolesAndRefusals) {
  // There are no UTM columns in this text, so the station takes its coordinates from EAST and
  // NORTH.
  const std::string z = Crlf({"SEP 8", "FREQ 1000I 1000Q", "EAST NORTH DTM 1000I 1000Q A B C D E F",
                              "1 2 3 4 5 6 7 8 9 10 11"});
  ASSERT_TRUE(ReadWith(ImportAmiraFem, {dir.File("z.fem", z)})) << message;
  const StationData& s = P.Profile.Stations[0];
  EXPECT_EQ(s.Setup.TxType, TxVMD);
  // SEP 8 puts the coils at -4 and 4. A vertical dipole has no horizontal direction, so the second
  // entry repeats the position.
  EXPECT_EQ(s.Setup.TxGeometry, (arofcomplexM{{-4, 0}, {-4, 0}}));
  EXPECT_EQ(s.Setup.Receivers[0].RxType, RxHz);
  EXPECT_EQ(s.Setup.Receivers[0].RxGeometry, (arofcomplexM{{4, 0}}));
  EXPECT_EQ(s.X, 1);
  EXPECT_EQ(s.Y, 2);
  // The three texts lack, in turn, the row of column names, the FREQ line, and the quadrature
  // column that must pair with 1000I.
  for (const std::string& bad : {std::string("FREQ 1000I 1000Q\n1 2 3\n"), std::string("EAST NORTH\n1 2 3 4 5 6 7 8 9 10 11\n"),
                                std::string("FREQ 1000I\nEAST NORTH 1000I\n1 2 3\n")}) {
    P = po{};
    EXPECT_FALSE(ReadWith(ImportAmiraFem, {dir.File("bad.fem", bad)})) << bad;
  }
}

// Plays the AMIRA settings window: it records the proposal, counts how often it was asked, and
// then sets the component and repeat choices. In the tests below, repeats 1 drops repeated
// readings and 2 averages them; components 1 combines x, y and z into an amplitude and 4 keeps the
// vertical one.
class ScriptedAmira : public AmiraSettingsAsker {
 public:
  int components = 0, repeats = 1;
  Tamfrm shown;
  int asked = 0;
  bool confirm = true;
  bool Ask(Tamfrm& d) override {
    ++asked;
    shown = d;
    d.ComboBox3 = components;
    d.ComboBox4 = repeats;
    return confirm;
  }
};

class AmiraTemTest : public ReaderFixture {
 protected:
  void SetUp() override {
    ReaderFixture::SetUp();
    ResetAmiraSettings();
    InstallAmiraSettingsAsker(&amira);
  }
  void TearDown() override {
    InstallAmiraSettingsAsker(nullptr);
    ResetAmiraSettings();
    ReaderFixture::TearDown();
  }
  ScriptedAmira amira;
};

// A downhole survey: its receiver lies inside the earth, where no response
// is computed. The file is refused with the reason before the settings
// window shows, whether the header's configuration or a depth column
// tells it; a surface survey of the same layout still reads.
TEST_F(AmiraTemTest, DownholeSurveysAreRefusedWithTheReason) {
  // Takes the text by value, so the shared sample stays unchanged. The sample must contain the
  // exact FIXED_LOOP line, because replace throws when find returns npos.
  const auto with = [](std::string from, const std::string& to) {
    const std::string what = "CONFIG: FIXED_LOOP";
    from.replace(from.find(what), what.size(), to);
    return from;
  };
  std::string depthColumn = kAmiraTem;
  // Only the column name changes here and the header still says FIXED_LOOP, so the refusal has to
  // come from the column alone.
  depthColumn.replace(depthColumn.find("ELEV"), 4, "DEPTH");
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"configuration", with(kAmiraTem, "CONFIG: DOWNHOLE")},
      {"configuration written short", with(kAmiraTem, "CONFIG:DHEM")},
      {"depth column", depthColumn},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    P = po{};
    amira.asked = 0;
    EXPECT_FALSE(ReadWith(ImportAmiraTem, {dir.File("dh.tem", c.text)}));
    EXPECT_NE(message.find("downhole"), std::string::npos) << message;
    EXPECT_NE(message.find("cannot interpret"), std::string::npos) << message;
    // A count of 0 shows that the refusal came before the settings window; the counter is cleared
    // for each case above.
    EXPECT_EQ(amira.asked, 0);
    EXPECT_TRUE(P.Profile.Stations.empty());
  }
  P = po{};
  EXPECT_TRUE(ReadWith(ImportAmiraTem, {dir.File("a.tem", with(kAmiraTem, "CONFIG: IN_LOOP"))})) << message;
}

TEST_F(AmiraTemTest, FixedLoopStationsWithRepeatsRemoved) {
  ASSERT_TRUE(ReadWith(ImportAmiraTem, {dir.File("a.tem", kAmiraTem)})) << message;
  EXPECT_EQ(amira.asked, 1);
  // The header set the units before the window showed.
  EXPECT_EQ(amira.shown.ComboBox1, 2);  // nano
  EXPECT_EQ(amira.shown.ComboBox2, 1);  // uSec
  EXPECT_FALSE(amira.shown.CheckBox1);  // already per ampere
  EXPECT_TRUE(amira.shown.CheckBox3);
  const ProfileData& p = P.Profile;
  // Gate centres between the edges, in seconds.
  EXPECT_TIMES(p.Times, {15e-6, 30e-6, 60e-6});
  ASSERT_EQ(p.Stations.size(), 2u);
  const StationData& a = p.Stations[0];
  EXPECT_EQ(a.Title, "st1");
  EXPECT_EQ(a.X, 1000);
  EXPECT_EQ(a.TopDepth, 50);
  // The sample gives no loop vertices, so the loop is a 100 by 100 m square at the origin,
  // although the station is at (1000, 2000).
  EXPECT_EQ(a.Setup.TxGeometry, CentredRectangle(0, 0, 100, 100));
  ASSERT_EQ(a.Setup.Receivers.size(), 2u);  // the repeated vertical reading removed
  const ABCDMNOPrecords& z = a.Setup.Receivers[0];
  const ABCDMNOPrecords& x = a.Setup.Receivers[1];
  EXPECT_EQ(z.RxType, RxHz);
  // A vertical receiver repeats its position in the second entry, while the horizontal one below
  // stores the direction (1, 0) there.
  EXPECT_EQ(z.RxGeometry, (arofcomplexM{{1000, 2000}, {1000, 2000}}));
  EXPECT_EQ(x.RxType, RxHxy);
  EXPECT_EQ(x.RxGeometry, (arofcomplexM{{1000, 2000}, {1, 0}}));
  ASSERT_EQ(z.Gates.size(), 3u);
  // A width of 20 us around the centre at 60 us puts the edges of the last gate at 50 and 70 us.
  EXPECT_NEAR(z.Gates[2].Window, 20e-6, 1e-18);
  // Time-domain readings are indexed as Data[1][receiver][gate], so there is one row for each
  // receiver left after the repeats are handled.
  ASSERT_EQ(a.Data[1].size(), 2u);
  EXPECT_NEAR(a.Data[1][0][0], 0.1, 1e-15);  // 100 nV/A in uV/A
  EXPECT_NEAR(a.Data[1][1][2], 0.002, 1e-15);
  EXPECT_EQ(p.Stations[1].Data[1][0][2], MissingValue);
  EXPECT_TRUE(TimeDomain);
}

TEST_F(AmiraTemTest, AveragedRepeatsAndTheAmplitudeOfThreeComponents) {
  amira.repeats = 2;  // average
  ASSERT_TRUE(ReadWith(ImportAmiraTem, {dir.File("a.tem", kAmiraTem)})) << message;
  const StationData& a = P.Profile.Stations[0];
  ASSERT_EQ(a.Setup.Receivers.size(), 2u);
  // The 0.1 that remains when repeats are removed becomes 0.105 once the repeated reading is
  // averaged in.
  EXPECT_NEAR(a.Data[1][0][0], 0.105, 1e-15);
  EXPECT_NEAR(a.Data[1][0][2], 0.026, 1e-15);
  EXPECT_NEAR(a.Data[1][1][0], 0.010, 1e-15);

  // Station 1 has all three components and station 2 only z, and both must be kept when the
  // amplitude is chosen. The unit is already uV/A, so the numbers reach the data unscaled.
  const std::string xyz = Crlf({"CONFIG: IN_LOOP", "TIMES(ms) 0.1 0.2", "LOOPSIDE 40", "UNITS: (uV/A)",
                                "STN COMPONENT CH1 CH2", "1 x 3 1", "1 y 4 2", "1 z 12 2", "2 z 5 1"});
  P = po{};
  amira.components = 1;  // XYZ: the amplitude
  amira.repeats = 1;
  ASSERT_TRUE(ReadWith(ImportAmiraTem, {dir.File("xyz.tem", xyz)})) << message;
  EXPECT_TIMES(P.Profile.Times, {1e-4, 2e-4});
  ASSERT_EQ(P.Profile.Stations.size(), 2u);
  const StationData& s = P.Profile.Stations[0];
  EXPECT_EQ(s.Setup.Mode, 1);
  ASSERT_EQ(s.Data[1].size(), 1u);
  // The amplitude is the root of the summed squares: 3, 4 and 12 give 13 at the first time, and 1,
  // 2 and 2 give 3 at the second.
  EXPECT_NEAR(s.Data[1][0][0], 13, 1e-12);
  EXPECT_NEAR(s.Data[1][0][1], 3, 1e-12);

  // Only the vertical component: the other rows are left out.
  P = po{};
  amira.components = 4;
  ASSERT_TRUE(ReadWith(ImportAmiraTem, {dir.File("xyz.tem", xyz)})) << message;
  EXPECT_NEAR(P.Profile.Stations[0].Data[1][0][0], 12, 1e-12);
  EXPECT_EQ(P.Profile.Stations[0].Setup.Receivers.size(), 1u);
}

TEST_F(AmiraTemTest, TimeUnitsWaveformAndRefusals) {
  // Times without a unit: milliseconds unless the first is tiny; a half-sine
  // current of 25 Hz.
  const std::string ms = Crlf({"TIMES 0.05 0.1", "FREQ: 25", "HSIN", "CH1 CH2", "1 2"});
  ASSERT_TRUE(ReadWith(ImportAmiraTem, {dir.File("ms.tem", ms)})) << message;
  EXPECT_EQ(amira.shown.ComboBox2, 2);
  EXPECT_TIMES(P.Profile.Times, {5e-5, 1e-4});
  const timerecord& w = P.Profile.Stations[0].Setup.Receivers[0].Sweeps[0];
  EXPECT_EQ(w.PulseType, PulseUserDefined);
  // At 25 Hz the period is 0.04 s, and the pulse takes a quarter of it, 0.01 s.
  EXPECT_DOUBLE_EQ(w.Pulse, 0.01);
  ASSERT_EQ(w.UserShape.size(), 11u);
  // In each shape point Re is the time and Im the current. Point 5 of 0 to 10 is the middle of the
  // pulse, 0.005 s before its end, where the half-sine peaks at 1; at point 10 it is back to 0.
  EXPECT_NEAR(w.UserShape[5].Re, -0.005, 1e-15);
  EXPECT_NEAR(w.UserShape[5].Im, 1, 1e-15);
  EXPECT_NEAR(w.UserShape[10].Im, 0, 1e-15);

  P = po{};
  // Starts again from the default settings, so that the unit checked below follows from this
  // file's tiny first time, 0.00005 read as seconds, and not from the read before.
  ResetAmiraSettings();
  ASSERT_TRUE(ReadWith(ImportAmiraTem, {dir.File("s.tem", Crlf({"TIMES 0.00005 0.0001", "CH1 CH2", "1 2"}))}));
  EXPECT_EQ(amira.shown.ComboBox2, 3);

  // Cancel in the settings window reads nothing.
  P = po{};
  amira.confirm = false;
  EXPECT_FALSE(ReadWith(ImportAmiraTem, {dir.File("c.tem", ms)}));
  EXPECT_EQ(message, ReaderCancelledText);  // which the dispatcher does not report
  EXPECT_TRUE(P.Profile.Stations.empty());
  amira.confirm = true;

  // Refused in turn: times without channel names, channel names without times, a row with no
  // number in it, and an empty text.
  for (const std::string& bad : {std::string("TIMES 1 2\n1 2\n"), std::string("CH1 CH2\n1 2\n"),
                                std::string("TIMES 1 2\nCH1 CH2\n* *\n"), std::string("")}) {
    P = po{};
    EXPECT_FALSE(ReadWith(ImportAmiraTem, {dir.File("bad.tem", bad)})) << bad;
  }
}

}  // namespace

namespace {

// A fixed-loop file must carry its loop: without vertices the reader takes
// a loop at the origin, and says so, naming the file and the first station.
TEST_F(AmiraTemTest, AFixedLoopWithoutItsVerticesIsToldToTheUser) {
  // The corners span 900 to 1100 and 1900 to 2100, a 200 m square centred on the first station.
  // The sample is joined from its TIMES line onward, which leaves its own CONFIG line out.
  const std::string withLoop = Crlf({"CONFIG: FIXED_LOOP", "LV1X: 900 LV1Y: 1900", "LV2X: 1100 LV2Y: 1900",
                                     "LV3X: 1100 LV3Y: 2100", "LV4X: 900 LV4Y: 2100"}) +
                               kAmiraTem.substr(kAmiraTem.find("TIMES"));
  const std::string inLoop = Crlf({"CONFIG: IN_LOOP"}) + kAmiraTem.substr(kAmiraTem.find("TIMES"));
  // Names a default loop file that the test does not create, so the reader has to fall back on the
  // loop at the origin and say why.
  const std::string manual = Crlf({"CONFIG: FIXED_LOOP", "LOOP: MANUAL DEFAULT_LOOP"}) +
                             kAmiraTem.substr(kAmiraTem.find("TIMES"));
  const struct {
    const char* name;
    std::string text;
    bool told;
    const char* says;
  } cases[] = {
      {"no vertices", kAmiraTem, true, "a.tem: the fixed-loop file gives no transmitter loop"},
      {"vertices", withLoop, false, ""},
      {"in-loop", inLoop, false, ""},
      {"default loop file missing", manual, true, "no default_loop.tx beside it"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    P = po{};
    prompt.messages.clear();
    ASSERT_TRUE(ReadWith(ImportAmiraTem, {dir.File("a.tem", c.text)})) << message;
    if (!c.told) {
      // The streamed text is evaluated only when the check fails, that is when the list is not
      // empty, so front() is never called on an empty list.
      EXPECT_TRUE(prompt.messages.empty()) << prompt.messages.front();
      continue;
    }
    // One message is expected for the whole file, although it holds two stations.
    ASSERT_EQ(prompt.messages.size(), 1u);
    EXPECT_NE(prompt.messages[0].find(c.says), std::string::npos) << prompt.messages[0];
    // From the origin to (1000, 2000) is hypot(1000, 2000) = 2236 m.
    EXPECT_NE(prompt.messages[0].find("2236 m from station st1"), std::string::npos) << prompt.messages[0];
  }
}

// A fixed loop given in map coordinates beside stations in local metres lies
// thousands of kilometres away, where no model gives a response: the user is
// asked, with the distance, whether the loop goes to the stations' centre.
TEST_F(AmiraTemTest, AFixedLoopFarFromItsStationsIsToldWithItsDistance) {
  // Writes a header with a 200 m square loop around (x, y) and joins it to the sample from the
  // TIMES line on. The corners run round the square in order, since the vertex numbers define its
  // outline.
  auto loopAt = [](double x, double y) {
    auto n = [](double v) { return FloatToStrFixed(v, 0, false); };
    std::string head = "CONFIG: FIXED_LOOP\r\n";
    const double corners[4][2] = {{x - 100, y - 100}, {x + 100, y - 100}, {x + 100, y + 100}, {x - 100, y + 100}};
    for (int k = 0; k < 4; ++k) {
      const std::string v = std::to_string(k + 1);
      head += "LV" + v + "X: " + n(corners[k][0]) + " LV" + v + "Y: " + n(corners[k][1]) + "\r\n";
    }
    return head + kAmiraTem.substr(kAmiraTem.find("TIMES"));
  };
  // The file's stations lie at (1000, 2000) and (1100, 2000).
  const double cx = 1050, cy = 2000;
  const std::string far = "6118.4 km";  // from (500000, 6100000)
  // Ties the literal above to its inputs: if the stations or the loop centre are edited, this
  // stops the test before the question text is compared with an outdated distance.
  ASSERT_EQ(FloatToStrFixed(std::hypot(500000 - cx, 6100000 - cy) / 1000, 1, false), "6118.4");
  const struct {
    const char* name;
    std::string text;
    // One answer is queued for the question about the loop; the queue is empty where no such
    // question may come. The last case lies hypot(450, 600) = 750 m from the centre, under four
    // loop sides, and must pass unasked.
    std::deque<bool> answers;
    bool asked;
    double loopX, loopY;  // the loop's centre afterwards
  } cases[] = {
      {"UTM loop, moved", loopAt(500000, 6100000), {true}, true, cx, cy},
      {"UTM loop, kept as read", loopAt(500000, 6100000), {false}, true, 500000, 6100000},
      {"loop among the stations", loopAt(1000, 2000), {}, false, 1000, 2000},
      {"loop a few sides away", loopAt(1500, 2600), {}, false, 1500, 2600},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    P = po{};
    prompt.questions.clear();
    prompt.messages.clear();
    prompt.answers = c.answers;
    ASSERT_TRUE(ReadWith(ImportAmiraTem, {dir.File("f.tem", c.text)})) << message;
    // Other questions may be asked during a read, so only those that mention the loop are counted.
    std::vector<std::string> asked;
    for (const std::string& q : prompt.questions)
      if (q.find("transmitter loop") != std::string::npos) asked.push_back(q);
    ASSERT_EQ(asked.size(), c.asked ? 1u : 0u);
    if (c.asked) {
      EXPECT_NE(asked[0].find("f.tem"), std::string::npos) << asked[0];
      EXPECT_NE(asked[0].find(far), std::string::npos) << asked[0];
      EXPECT_NE(asked[0].find("Station parameters"), std::string::npos) << asked[0];
    }
    ASSERT_FALSE(P.Profile.Stations.empty());
    for (const StationData& s : P.Profile.Stations) {
      const arofcomplexM& loop = s.Setup.TxGeometry;
      // The outline is closed, so its fifth point repeats the first. The mean below takes the
      // first four only, as counting that corner twice would shift the centre.
      ASSERT_EQ(loop.size(), 5u);
      double x = 0, y = 0;
      for (size_t k = 0; k < 4; ++k) x += loop[k].Re / 4, y += loop[k].Im / 4;
      // The loop is compared for every station, since each one carries its own copy of the
      // geometry.
      EXPECT_NEAR(x, c.loopX, 1e-6) << s.Title;
      EXPECT_NEAR(y, c.loopY, 1e-6) << s.Title;
    }
  }
}

}  // namespace

// The TEM notepad's records and files: the default point, the list and
// table operations, the text database and its round trip, and the hand-over
// field-data file as the program reads it.
#include <cmath>

#include "core/field_data_file.h"
#include "core/missing_value.h"
#include "core/number_text.h"
#include "core/project_state.h"
#include "exchange/tem_notepad.h"
#include "exchange_fixture.h"
#include "import/import_dispatcher.h"

namespace {

datasheet PointWithRows(std::initializer_list<std::array<const char*, 3>> rows) {
  datasheet p = FirstNotepadPoint();
  int r = 0;
  for (const auto& row : rows) {
    for (int c = 0; c < 3; ++c) p.Columns[c][r] = row[c];
    ++r;
  }
  return p;
}

TEST(TemNotepad, DefaultPointAndLoops) {
  const datasheet p = FirstNotepadPoint();
  EXPECT_EQ(p.Name, "name1");
  EXPECT_EQ(NotepadDataUnits[p.DataUnits], std::string("uV/A"));
  EXPECT_EQ(NotepadTimeUnits[p.TimeUnits], std::string("uS"));
  EXPECT_EQ(p.Setup.TxType, TxLoop);
  EXPECT_EQ(p.Setup.TxGeometry, (arofcomplexM{{-25, -25}, {25, -25}, {25, 25}, {-25, 25}}));
  ASSERT_EQ(p.Setup.Receivers.size(), 1u);
  EXPECT_EQ(p.Setup.Receivers[0].RxType, RxHz);
  EXPECT_EQ(p.Setup.Receivers[0].Sweeps.size(), 1u);
  arofcomplexM n;
  SquareLoopNodes(100, n);
  EXPECT_EQ(n, (arofcomplexM{{-50, -50}, {50, -50}, {50, 50}, {-50, 50}}));
  SquareLoopNodes(0, n);
  EXPECT_TRUE(n.empty());
  SquareLoopNodes(MissingValue, n);
  EXPECT_TRUE(n.empty());
  CircleLoopNodes(4, {0, 0}, n, 50);
  ASSERT_EQ(n.size(), 10u);
  // Reversed: the lower half first, the left point last.
  EXPECT_NEAR(n.back().Re, -50, 1e-12);
  EXPECT_NEAR(n[4].Re, 50, 1e-12);
  for (const Complex& c : n) EXPECT_NEAR(std::hypot(c.Re, c.Im), 50, 1e-9);
}

TEST(TemNotepad, PointsAndSweeps) {
  datasheets pts;
  int current = 0;
  NotepadAddPoint(pts, current);
  for (int i = 0; i < 3; ++i) NotepadAddPoint(pts, current);
  for (int i = 0; i < 4; ++i) pts[i].Name = "p" + std::to_string(i + 1);
  pts[1].Columns[0][0] = "10";
  pts[1].Columns[2][0] = "5";
  current = 1;
  NotepadAddPoint(pts, current);
  ASSERT_EQ(pts.size(), 5u);
  EXPECT_EQ(current, 2);
  const char* order[5] = {"p1", "p2", "name3", "p4", "p3"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(pts[i].Name, order[i]) << i;
  EXPECT_EQ(pts[2].Columns[0][0], "10");  // times stay, values go
  EXPECT_EQ(pts[2].Columns[2][0], "");
  current = 4;
  ASSERT_TRUE(NotepadDeletePoint(pts, current));
  EXPECT_EQ(current, 3);
  datasheets one(1);
  current = 0;
  EXPECT_FALSE(NotepadDeletePoint(one, current));

  datasheet p = PointWithRows({{"1", "1", "5"}, {"2", "2", "6"}, {"3", "3", "7"}});
  NotepadAddSweep(p);
  NotepadAddSweep(p);
  p.Setup.Receivers[0].Sweeps[1].Pulse = 2;
  p.Setup.Receivers[0].Sweeps[2].Pulse = 3;
  ASSERT_TRUE(NotepadDeleteSweep(p, 0));
  EXPECT_EQ(p.Setup.Receivers[0].Sweeps.size(), 2u);
  EXPECT_EQ(p.Setup.Receivers[0].Sweeps[0].Pulse, 2);
  EXPECT_EQ(p.Columns[1][1], "2");
  EXPECT_EQ(p.Columns[1][2], "2");  // the third sweep's rows now name the last one
  ASSERT_TRUE(NotepadDeleteSweep(p, 1));
  EXPECT_FALSE(NotepadDeleteSweep(p, 0));

  NotepadInsertRow(p, 1);
  EXPECT_EQ(p.Columns[0][1], "");
  EXPECT_EQ(p.Columns[0][2], "2");
  NotepadDeleteRow(p, 0);
  EXPECT_EQ(p.Columns[0][0], "");
  EXPECT_EQ(p.Columns[0][1], "2");
}

TEST(TemNotepad, TableEntriesAndChartSamples) {
  const struct {
    int column;
    const char* text;
    bool accepted;
  } entries[] = {{1, "1e-8", true}, {1, "1e-9", false}, {1, "1e6", true}, {1, "x", false},
                 {2, "2", true},    {2, "3", false},    {2, "0", false},  {2, "1.5", false},
                 {3, "-1e6", true}, {3, "1e6", true},   {3, "2e6", false}};
  for (const auto& e : entries) EXPECT_EQ(AcceptTableEntry(e.column, e.text, 2), e.accepted) << e.column << e.text;
  const datasheet p = PointWithRows({{"3", "2", "1"}, {"1", "2", "2"}, {"2", "1", "3"}, {"0.5", "", "4"}, {"4", "1", ""}});
  const std::vector<adata> s = CollectSamples(p);
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[0].Row, 2);  // sweep 1 first, then sweep 2 by time
  EXPECT_EQ(s[1].Row, 1);
  EXPECT_EQ(s[2].Row, 0);
}

TEST(TemNotepad, DatabaseOfTheDefaultNotepad) {
  const std::string text = NotepadDatabaseText({FirstNotepadPoint()});
  const arofstrM lines = StrToStrArray(text, 0);
  const std::string one = FloatToStr23(1);
  EXPECT_EQ(text.substr(0, 2), "1\n");
  EXPECT_NE(text.find("\n " + one + " " + one + " " + one + " 1 uS\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n-25 -25 25 -25 25 25 -25 25\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nname1\n"), std::string::npos);
}

TEST(TemNotepad, DatabaseRoundTripKeepsEveryPoint) {
  datasheets pts = {FirstNotepadPoint(), FirstNotepadPoint()};
  datasheet& a = pts[0];
  a.X = 10.5;
  a.Y = -3;
  a.Z = 120;
  a.Name = "first sounding";
  a.Columns[0][0] = "20";
  a.Columns[1][0] = "1";
  a.Columns[2][0] = "123.5";
  a.Columns[0][98] = "1000";
  a.Columns[2][98] = "-0.25";
  datasheet& b = pts[1];
  b.Name = "second";
  b.TimeUnits = 2;  // "mS": kept by the database
  b.DataUnits = 6;
  b.Current = 12;
  b.TxArea = 3;
  b.RxArea = 40;
  b.Setup.TxType = TxLine;
  b.Setup.TxGeometry = {{0, 0}, {100, 0}};
  b.Setup.TxElevation = 2;
  b.Setup.Receivers[0].RxType = RxLoopHz;
  b.Setup.Receivers[0].RxGeometry = {{1, 1}, {2, 1}, {2, 2}, {1, 2}};
  b.Setup.RxElevation = 1;
  NotepadAddSweep(b);
  timerecord& s = b.Setup.Receivers[0].Sweeps[1];
  s.PulseType = 1;
  s.Pulse = 20;
  s.Pause = 60;
  s.Pulses = 2;
  s.Unipolar = true;
  s.RampFront = 0.5;
  s.RampBack = 0.25;
  TempFolder dir;
  std::string message;
  ASSERT_TRUE(SaveNotepadDatabase(dir.File("db.txt"), pts, message)) << message;
  datasheets back = {FirstNotepadPoint()};
  back[0].TimeUnits = 0;
  ASSERT_TRUE(LoadNotepadDatabase(dir.File("db.txt"), back, message)) << message;
  ASSERT_EQ(back.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const datasheet& p = pts[i];
    const datasheet& q = back[i];
    EXPECT_EQ(q.X, p.X);
    EXPECT_EQ(q.Y, p.Y);
    EXPECT_EQ(q.Z, p.Z);
    EXPECT_EQ(q.Name, p.Name);
    EXPECT_EQ(q.DataUnits, p.DataUnits);
    EXPECT_EQ(q.TimeUnits, p.TimeUnits);
    EXPECT_EQ(q.Current, p.Current);
    EXPECT_EQ(q.TxArea, p.TxArea);
    EXPECT_EQ(q.RxArea, p.RxArea);
    EXPECT_EQ(q.Setup.TxType, p.Setup.TxType);
    EXPECT_EQ(q.Setup.TxGeometry, p.Setup.TxGeometry);
    EXPECT_EQ(q.Setup.TxElevation, p.Setup.TxElevation);
    EXPECT_EQ(q.Setup.RxElevation, p.Setup.RxElevation);
    EXPECT_EQ(q.Setup.Receivers[0].RxType, p.Setup.Receivers[0].RxType);
    EXPECT_EQ(q.Setup.Receivers[0].RxGeometry, p.Setup.Receivers[0].RxGeometry);
    ASSERT_EQ(q.Setup.Receivers[0].Sweeps.size(), p.Setup.Receivers[0].Sweeps.size());
    for (size_t k = 0; k < q.Setup.Receivers[0].Sweeps.size(); ++k) {
      const timerecord& x = p.Setup.Receivers[0].Sweeps[k];
      const timerecord& y = q.Setup.Receivers[0].Sweeps[k];
      EXPECT_EQ(y.PulseType, x.PulseType);
      EXPECT_EQ(y.Pulse, x.Pulse);
      EXPECT_EQ(y.Pause, x.Pause);
      EXPECT_EQ(y.Pulses, x.Pulses);
      EXPECT_EQ(y.Unipolar, x.Unipolar);
      EXPECT_EQ(y.RampFront, x.RampFront);
      EXPECT_EQ(y.RampBack, x.RampBack);
    }
    for (int c = 0; c < 3; ++c)
      for (int r = 0; r < NotepadRows; ++r)
        EXPECT_EQ(StrToFloatOrMissing(q.Columns[c][r], true, 0, 0), StrToFloatOrMissing(p.Columns[c][r], true, 0, 0))
            << c << "," << r;
  }
}

TEST(TemNotepad, DamagedDatabasesAreRefused) {
  datasheets pts = {FirstNotepadPoint(), FirstNotepadPoint()};
  const std::string text = NotepadDatabaseText(pts);
  const datasheets old = {FirstNotepadPoint()};
  int refused = 0;
  for (size_t cut = 0; cut < text.size(); cut += 7) {
    datasheets out = old;
    std::string m;
    if (!ParseNotepadDatabase(text.substr(0, cut), "db.txt", old, out, m)) {
      ++refused;
      EXPECT_EQ(out.size(), 1u);
      EXPECT_NE(m.find("db.txt"), std::string::npos) << m;
    }
  }
  EXPECT_GT(refused, 100);
  datasheets out;
  std::string m;
  EXPECT_FALSE(ParseNotepadDatabase("99999999\n", "db.txt", old, out, m));
  std::string badType = text;
  badType.replace(badType.find("\n3 "), 3, "\n9 ");
  EXPECT_FALSE(ParseNotepadDatabase(badType, "db.txt", old, out, m));
  EXPECT_NE(m.find("transmitter type"), std::string::npos) << m;
}

TEST(TemNotepad, HandOverValuesTimesAndCentres) {
  datasheet p = PointWithRows({{"20", "1", "5"}, {"30", "", "6"}, {"40", "1", ""}, {"50", "7", "8"}});
  p.DataUnits = 6;  // "mV"
  p.Current = 10;
  p.RxArea = 2;
  p.Setup.TxGeometry = {{100, 100}, {150, 100}, {150, 150}, {100, 150}};
  EXPECT_DOUBLE_EQ(NotepadDataFactor(p), 50);  // 5 mV give 250 uV/A
  const std::string text = NotepadFieldDataText({p});
  EXPECT_NE(text.find(FloatToStr23(125) + " " + FloatToStr23(125) + " " + FloatToStr23(0) +
                      " !center of transmitter, XYZ"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("3 !number of points\n"), std::string::npos);
  EXPECT_NE(text.find("1  2.00000000000000E-0005 1  " + FloatToStr23(250) + "  1\n"), std::string::npos) << text;
  // An empty sweep cell gives sweep 1; a row without a value is left out.
  EXPECT_NE(text.find("2  3.00000000000000E-0005 1  "), std::string::npos) << text;
  EXPECT_EQ(text.find("4.00000000000000E-0005"), std::string::npos);

  // Dipole areas count for dipoles only; the current only for unnormalised units.
  datasheet d = FirstNotepadPoint();
  d.Setup.TxType = TxVMD;
  d.TxArea = 4;
  d.RxArea = 5;
  d.DataUnits = 2;  // "mV/A"
  d.Current = 100;
  EXPECT_DOUBLE_EQ(NotepadDataFactor(d), 1000.0 / 4 / 5);
  d.Setup.Receivers[0].RxType = RxLoopHz;
  EXPECT_DOUBLE_EQ(NotepadDataFactor(d), 1000.0 / 4);
}

TEST(TemNotepad, HandOverFileOpensAsFieldData) {
  datasheets pts = {PointWithRows({{"10", "1", "400"}, {"100", "1", "20"}, {"1000", "1", "0.5"}}),
                    PointWithRows({{"10", "1", "300"}, {"100", "2", "30"}})};
  pts[0].X = 100;
  pts[0].Name = "a";
  pts[1].X = 200;
  pts[1].Name = "b";
  pts[1].TimeUnits = 2;
  NotepadAddSweep(pts[1]);
  pts[1].Setup.Receivers[0].Sweeps[1].PulseType = 1;
  pts[1].Setup.Receivers[0].Sweeps[1].Pulse = 20;
  TempFolder dir;
  std::string message;
  ASSERT_TRUE(WriteNotepadFieldData(dir.File("tempd.tdf"), pts, message)) << message;
  po P;
  ImportRequest q;
  q.FileName = dir.File("tempd.tdf");
  q.Files = {q.FileName};
  q.TempFolder = dir.Path();
  ASSERT_TRUE(ImportDataFile(q, P));
  const arStationData& st = P.Profile.AllStations.vec();
  ASSERT_EQ(st.size(), 2u);
  EXPECT_EQ(st[0].Title, "a");
  EXPECT_EQ(st[1].X, 200);
  // Every value arrives at its time in seconds.
  auto valueAt = [&](const StationData& s, double t) {
    for (size_t j = 0; j < P.Profile.Times.size(); ++j)
      if (std::fabs(P.Profile.Times[j] / t - 1) < 1e-9 && s.Data[1][0][j] != MissingValue) return s.Data[1][0][j];
    return MissingValue;
  };
  EXPECT_DOUBLE_EQ(valueAt(st[0], 1e-5), 400);
  EXPECT_DOUBLE_EQ(valueAt(st[0], 1e-3), 0.5);
  EXPECT_DOUBLE_EQ(valueAt(st[1], 1e-2), 300);  // 10 mS
  EXPECT_DOUBLE_EQ(valueAt(st[1], 1e-1), 30);
  ASSERT_EQ(st[1].Setup.Receivers[0].Sweeps.size(), 2u);
  EXPECT_DOUBLE_EQ(st[1].Setup.Receivers[0].Sweeps[1].Pulse, 0.02);
}

}  // namespace

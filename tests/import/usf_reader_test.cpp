// The USF reader: hand-written soundings checked gate by gate, the
// processing question of the instrument's exporter, and the real files of a
// field line.
#include <cmath>
#include <fstream>
#include <iomanip>
#include <sstream>

#include "core/decay_smoothing.h"
#include "core/progress_observer.h"
#include "core/project_image.h"
#include "import/reader_kit.h"
#include "core/station_ops.h"
#include "import/usf_reader.h"
#include "core/utm.h"
#include "reader_fixtures.h"

namespace {

class ScriptedProcessing : public UsfProcessingAsker {
 public:
  UsfProcessing answer = UsfProcessing::Averaging;
  int asked = 0;
  UsfProcessing Ask() override {
    ++asked;
    return answer;
  }
};

class UsfTest : public ReaderFixture {
 protected:
  void SetUp() override {
    ReaderFixture::SetUp();
    InstallUsfProcessingAsker(&processing);
  }
  void TearDown() override {
    InstallUsfProcessingAsker(nullptr);
    ReaderFixture::TearDown();
  }
  // The channel of a time and sweep key; the channel count when none.
  size_t Channel(double t, double key) const {
    const ProfileData& p = P.Profile;
    for (size_t j = 0; j < p.Times.size(); ++j)
      if (std::fabs(p.Times[j] - t) < 1e-9 * t && p.Currents[j] == key) return j;
    return p.Times.size();
  }
  double Value(size_t station, double t, double key) const {
    const size_t j = Channel(t, key);
    const StationData& s = P.Profile.Stations[station];
    return j < s.Data[1][0].size() ? s.Data[1][0][j] : MissingValue;
  }
  double Weight(size_t station, double t, double key) const {
    const size_t j = Channel(t, key);
    return P.Profile.Stations[station].Weights[1][0][j];
  }
  ScriptedProcessing processing;
};

TEST_F(UsfTest, TwoSoundingsGateByGate) {
  ASSERT_TRUE(ReadWith(ImportUsf, {dir.File("two.usf", kUsfTwo)})) << message;
  const ProfileData& p = P.Profile;
  ASSERT_EQ(p.Stations.size(), 2u);
  EXPECT_TRUE(p.HasCurrents);
  // Channels: time and sweep key, the second sounding's slow sweep apart.
  ASSERT_EQ(p.Times.size(), 5u);
  struct Expect {
    size_t station;
    double t, key, value, weight;
  };
  const double nv = 0.001 / 2;  // nV/m2 at 2 A
  const Expect cases[] = {
      {0, 1e-5, 1, 4000 * nv, ErrorToWeight(false, 5, 4000)},  // shifted by the time delay
      {0, 4e-5, 1, 2000 * nv, ErrorToWeight(false, 2, 3000)},  // two readings: their mean, the last error
      {0, 1e-5, 2, MissingValue, 1},                           // the other sounding's sweep
      {1, 1e-5, 1, 50, 1},                                     // uV/A, coincident: no area divides
      {1, 2e-5, 1, 30, 1},
      {1, 1e-5, 2, 70, 1},  // equal time, other sweep: its own channel
      {1, 8e-5, 2, 7, 1},
      {1, 4e-5, 1, MissingValue, 1},
  };
  for (const Expect& c : cases) {
    SCOPED_TRACE(std::to_string(c.station) + " at " + std::to_string(c.t) + " key " + std::to_string(c.key));
    ASSERT_LT(Channel(c.t, c.key), p.Times.size());
    if (c.value == MissingValue)
      EXPECT_EQ(Value(c.station, c.t, c.key), MissingValue);
    else
      EXPECT_NEAR(Value(c.station, c.t, c.key), c.value, 1e-12 * std::fabs(c.value));
    EXPECT_NEAR(Weight(c.station, c.t, c.key), c.weight, 1e-12);
  }
  // The masked gate (2e-5 after the shift) has no value.
  EXPECT_EQ(Value(0, 2e-5, 1), MissingValue);
  EXPECT_EQ(Value(1, 2e-5, 1), 30);

  const StationData& a = p.Stations[0];
  EXPECT_EQ(a.Title, "a1");
  EXPECT_EQ(a.X, 1000);
  EXPECT_EQ(a.Y, 2000);
  EXPECT_EQ(a.Position, 1000);
  EXPECT_EQ(a.TopDepth, 55);
  EXPECT_EQ(a.Setup.TxType, TxLoop);
  EXPECT_EQ(a.Setup.TxGeometry, CentredRectangle(0, 0, 40, 40));
  const ABCDMNOPrecords& ra = a.Setup.Receivers[0];
  EXPECT_EQ(ra.RxType, RxHz);
  EXPECT_EQ(ra.RxGeometry, (arofcomplexM{{0, 0}, {0, 0}}));
  EXPECT_TRUE(ra.DfDt);
  ASSERT_EQ(ra.Sweeps.size(), 1u);
  EXPECT_EQ(ra.Sweeps[0].PulseType, PulseFinite);
  EXPECT_DOUBLE_EQ(ra.Sweeps[0].Pulse, 0.01);
  EXPECT_DOUBLE_EQ(ra.Sweeps[0].RampFront, 5e-6);
  ASSERT_EQ(ra.Gates.size(), 2u);
  EXPECT_DOUBLE_EQ(ra.Gates[0].Time, 1e-5);
  EXPECT_DOUBLE_EQ(ra.Gates[1].Time, 4e-5);

  const StationData& b = p.Stations[1];
  EXPECT_EQ(b.Title, "two.usf");
  EXPECT_EQ(b.Position, 1100);
  EXPECT_EQ(b.TopDepth, 0);
  const ABCDMNOPrecords& rb = b.Setup.Receivers[0];
  EXPECT_EQ(rb.RxType, RxLoopHz);
  EXPECT_EQ(rb.RxGeometry, CentredRectangle(0, 0, 20, 20));
  ASSERT_EQ(rb.Sweeps.size(), 2u);
  EXPECT_DOUBLE_EQ(rb.Sweeps[0].Pulse, 0.01);
  EXPECT_DOUBLE_EQ(rb.Sweeps[1].Pulse, 0.04);
  ASSERT_EQ(rb.Gates.size(), 4u);
  EXPECT_EQ(rb.Gates[2].Sweep, 1);
  EXPECT_EQ(processing.asked, 0);  // not the instrument's exporter
}

// One sounding of a fixed loop with its receiver outside, written around the
// lines a case adds to the header (Extra) and the rows (Rows).
std::string FixedLoop(const std::string& extra, const std::string& rows, const std::string& columns = "TIME VOLTAGE") {
  return "//SOUNDINGS: 1\n/ARRAY: FIXED LOOP\n/LOOP_SIZE: 10 20\n/COIL_LOCATION: 30, 5\n/FREQUENCY: 25\n" + extra +
         columns + "\n" + rows;
}

TEST_F(UsfTest, HeaderKeysAndUnits) {
  struct Case {
    const char* what;
    std::string text;
    double t, value;  // MissingValue: no channel at t
  };
  const Case cases[] = {
      {"uV/m2 per ampere", FixedLoop("/VOLTAGE_UNITS: UV/M2\n/CURRENT: 4\n", "1e-4 8 1\n"), 1e-4, 2},
      {"V/A per coil area", FixedLoop("/VOLTAGE_UNITS: V/A\n/COIL_SIZE: 100\n", "1e-4 2e-6 1\n"), 1e-4, 0.02},
      {"mV/m2 without a current divides by nothing", FixedLoop("/VOLTAGE_UNITS: MV/M2\n", "1e-4 3 1\n"), 1e-4, 3000},
      {"no units: as written", FixedLoop("", "1e-4 3 1\n"), 1e-4, 3},
      {"field shift factor", FixedLoop("/FIELD_SHIFT_FACTOR: 1.5\n", "1e-4 2 1\n"), 1e-4, 3},
      {"a dummy current is no current", FixedLoop("/DUMMY: 9999\n/VOLTAGE_UNITS: V/M2\n/CURRENT: 9999\n", "1e-4 2e-6 1\n"),
       1e-4, 2},
      // The gate at the delay is gone; the next one moves to its time.
      {"time delay", FixedLoop("/TIME_DELAY: -1e-4\n", "1e-4 5 1\n2e-4 4 1\n"), 1e-4, 4},
      {"zero current: skipped", FixedLoop("/CURRENT: 0\n", "1e-4 5 1\n2e-4 4 1\n"), 1e-4, MissingValue},
      {"a row ending in CR LF", FixedLoop("", "1e-4 5 1\r\n"), 1e-4, 5},
      {"gate centre, not its edges",
       FixedLoop("", "1e-4, 5, 1, 0.9e-4, 1.1e-4\n", "TIME, VOLTAGE, QUALITY, TIMEOPEN, TIMECLOSE"), 1e-4, 5},
      // A later unit line decides both divisions: readings already per
      // ampere are not divided by the current again.
      {"units per ampere after units per square metre",
       FixedLoop("/VOLTAGE_UNITS: UV/M2\n/CURRENT: 4\n", "1e-4 8 1\n/VOLTAGE_UNITS: UV/AM2\n2e-4 8 1\n"), 2e-4, 8},
      {"a dummy coil area divides nothing",
       FixedLoop("/DUMMY: 9999\n/VOLTAGE_UNITS: V/A\n/COIL_SIZE: 9999\n", "1e-4 2e-6 1\n"), 1e-4, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    P = po{};
    const bool ok = ReadWith(ImportUsf, {dir.File("case.usf", c.text)});
    if (c.value == MissingValue && !ok) continue;
    ASSERT_TRUE(ok) << message;
    const size_t j = Channel(c.t, 1);
    if (c.value == MissingValue) {
      EXPECT_EQ(j, P.Profile.Times.size());
      continue;
    }
    ASSERT_LT(j, P.Profile.Times.size());
    EXPECT_NEAR(P.Profile.Stations[0].Data[1][0][j], c.value, 1e-12 * c.value);
  }
}

TEST_F(UsfTest, LayoutOfTheLoopsAndRepeatedReadings) {
  // A fixed loop: the receiver at its coil location; a section block with
  // another loop size reads nothing.
  ASSERT_TRUE(ReadWith(ImportUsf, {dir.File("f.usf", FixedLoop("", "1e-4 5 1\n/LOOP_SIZE: 50 50\n2e-4 4 1\n"))}));
  const StationData& f = P.Profile.Stations[0];
  EXPECT_EQ(f.Setup.TxGeometry, CentredRectangle(0, 0, 10, 20));
  EXPECT_EQ(f.Setup.Receivers[0].RxGeometry, (arofcomplexM{{30, 5}, {30, 5}}));
  EXPECT_EQ(P.Profile.Times.size(), 1u);

  // A channel read 250 times keeps 200 readings, the last slot the 250th.
  std::string rows;
  arofdoubleM kept;
  for (int k = 1; k <= 250; ++k) {
    rows += "1e-4 " + std::to_string(k) + " 1\n";
    if (k < 200) kept.push_back(k);
  }
  kept.push_back(250);
  P = po{};
  ASSERT_TRUE(ReadWith(ImportUsf, {dir.File("r.usf", FixedLoop("", rows))}));
  double rel = 0;
  const double stacked = StackReadings(kept, rel);
  EXPECT_DOUBLE_EQ(P.Profile.Stations[0].Data[1][0][0], stacked);
  EXPECT_DOUBLE_EQ(P.Profile.Stations[0].Weights[1][0][0], ErrorToWeight(false, rel, stacked));

  // A segmented loop takes its corners; the next sounding names no layout
  // and is a fixed loop again, not a leftover segmented one.
  const std::string two =
      "//SOUNDINGS: 2\n/ARRAY: SEGMENTED LOOP\n/NO_TX_CORNER: 3\n/TX_CORNER: 1 0 0\n/TX_CORNER: 2 10 0\n"
      "/TX_CORNER: 3 0 10\n/FREQUENCY: 25\nTIME VOLTAGE\n1e-4 5 1\n/SOUNDING_NUMBER: 2\n/ARRAY: LOOP\n"
      "/LOOP_SIZE: 8 8\n/FREQUENCY: 25\nTIME VOLTAGE\n1e-4 5 1\n";
  P = po{};
  ASSERT_TRUE(ReadWith(ImportUsf, {dir.File("s.usf", two)})) << message;
  ASSERT_EQ(P.Profile.Stations.size(), 2u);
  EXPECT_EQ(P.Profile.Stations[0].Setup.TxGeometry, (arofcomplexM{{0, 0}, {10, 0}, {0, 10}}));
  EXPECT_EQ(P.Profile.Stations[1].Setup.TxGeometry, CentredRectangle(0, 0, 8, 8));
}

TEST(UsfStacking, TrimmedMeanAndItsError) {
  double rel = 0;
  EXPECT_EQ(StackReadings({2, 4}, rel), 3);
  EXPECT_EQ(rel, 1.0);
  EXPECT_EQ(StackReadings({2, MissingValue}, rel), 2);
  // Five readings, one far off: the trimmed mean drops it; the error is the
  // spread of all five about that mean.
  const arofdoubleM v = {10, 10, 10, 10, 100};
  const double m = StackReadings(v, rel);
  EXPECT_DOUBLE_EQ(m, 10);
  EXPECT_NEAR(rel, std::sqrt(8100.0 / 5) / std::sqrt(5.0) / 10 * 100, 1e-9);
}

// The instrument's exporter: three readings per gate in two sweeps with a
// common time, and the question answered each way.
std::string Exported(double offset) {
  std::ostringstream o;
  o << std::setprecision(17);
  o << "//Data from TEMcompany instrument\n//SOUNDINGS: 1\n/ARRAY: FIXED LOOP\n/LOOP_SIZE: 10 10\n"
       "/FREQUENCY: 25\nTIME VOLTAGE\n";
  const double times[] = {1e-4, 2e-4, 4e-4, 8e-4};
  for (int r = 0; r < 3; ++r)
    for (double t : times) o << t << ' ' << offset * std::pow(t, -1.5) * (1 + 0.05 * r) << " 1\n";
  o << "/FREQUENCY: 12.5\n";
  for (int r = 0; r < 3; ++r)
    for (double t : {4e-4, 8e-4, 1.6e-3}) o << t << ' ' << 1.2 * offset * std::pow(t, -1.5) * (1 + 0.05 * r) << " 1\n";
  return o.str();
}

TEST_F(UsfTest, ProcessingChoicesOfTheExporter) {
  const std::string a = dir.File("a.usf", Exported(1e-6)), b = dir.File("b.usf", Exported(2e-6));
  // Averaging: the stacked value of each gate's readings.
  processing.answer = UsfProcessing::Averaging;
  ASSERT_TRUE(ReadWith(ImportUsf, {a, b})) << message;
  EXPECT_EQ(processing.asked, 1);  // once for the two files
  ASSERT_EQ(P.Profile.Stations.size(), 2u);
  double rel = 0;
  const double t = 4e-4, base = 1e-6 * std::pow(t, -1.5);
  EXPECT_DOUBLE_EQ(Value(0, t, 1), StackReadings({base, base * 1.05, base * 1.1}, rel));
  const double averaged1 = Value(0, t, 1), averaged2 = Value(0, t, 2);

  // Deep processing per sweep: each sweep its own smooth decay, so the
  // common time keeps two values; with shifts one decay over both sweeps
  // gives both channels of that time one value.
  P = po{};
  processing.asked = 0;
  processing.answer = UsfProcessing::Deep;
  struct : ProgressObserver {
    std::vector<std::string> texts;
    void Progress(int panel, const std::string& text) override {
      if (panel == 5) texts.push_back(text);
    }
  } progress;
  InstallProgress(&progress);
  ASSERT_TRUE(ReadWith(ImportUsf, {a}));
  InstallProgress(nullptr);
  EXPECT_EQ(processing.asked, 1);
  // One smoothing per sweep, each reported in the status bar.
  EXPECT_EQ(progress.texts, (std::vector<std::string>{"Station 1 processed", "Station 1 processed"}));
  const double deep1 = Value(0, t, 1), deep2 = Value(0, t, 2);
  EXPECT_NE(deep1, averaged1);
  EXPECT_NE(deep1, deep2);
  for (double v : {deep1, deep2}) EXPECT_GT(v, 0);
  EXPECT_NEAR(deep1, averaged1, 0.2 * averaged1);
  EXPECT_NEAR(deep2, averaged2, 0.2 * averaged2);

  P = po{};
  processing.answer = UsfProcessing::DeepWithShifts;
  ASSERT_TRUE(ReadWith(ImportUsf, {a}));
  EXPECT_EQ(Value(0, t, 1), Value(0, t, 2));
  EXPECT_NE(Value(0, t, 1), MissingValue);
  EXPECT_NE(Value(0, 1e-4, 1), MissingValue);
  EXPECT_NE(Value(0, 1.6e-3, 2), MissingValue);
}

TEST_F(UsfTest, DamagedOrForeignFilesAreRefused) {
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"no soundings line", "/ARRAY: FIXED LOOP\n/LOOP_SIZE: 10 10\nTIME VOLTAGE\n1e-4 5 1\n"},
      {"no array line", "//SOUNDINGS: 1\n/LOOP_SIZE: 10 10\nTIME VOLTAGE\n1e-4 5 1\n"},
      {"cut before the rows", "//SOUNDINGS: 1\n/ARRAY: FIXED LOOP\n/LOOP_SIZE: 10 10\n"},
      {"no loop size", "//SOUNDINGS: 1\n/ARRAY: FIXED LOOP\nTIME VOLTAGE\n1e-4 5 1\n"},
      {"huge corner count", "//SOUNDINGS: 1\n/ARRAY: SEGMENTED LOOP\n/NO_TX_CORNER: 1e12\nTIME VOLTAGE\n1e-4 5 1\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    P = po{};
    EXPECT_FALSE(ReadWith(ImportUsf, {dir.File("bad.usf", c.text)}));
    EXPECT_NE(message.find("bad.usf"), std::string::npos) << message;
  }
}

// The real files of a field line: one sounding each, two sweeps, positions
// in longitude and latitude.
TEST_F(UsfTest, RealFieldLineOpens) {
  SKIP_WITHOUT_REALDATA();
  const std::string file = RealData("usf/L001_S001_2025_0108_104414.usf");
  ASSERT_TRUE(ReadWith(ImportUsf, {file})) << message;
  const ProfileData& p = P.Profile;
  ASSERT_EQ(p.Stations.size(), 1u);
  const StationData& s = p.Stations[0];
  EXPECT_EQ(s.Title, "line001_001");
  // /LOCATION 9.6844043 E, 55.7266860 N, 45 m: UTM zone 32.
  const UtmPoint utm = LatLonToUtmZone(55.7266860, 9.6844043);
  EXPECT_EQ(UtmZone, 32);
  EXPECT_NEAR(s.X, utm.Easting, 1e-6);
  EXPECT_NEAR(s.Y, utm.Northing, 1e-6);
  EXPECT_EQ(s.TopDepth, 45);
  // The 3 x 3 m loop and the receiver 13 m from its centre, both moved to
  // the sounding's place.
  const arofcomplexM& tx = s.Setup.TxGeometry;
  ASSERT_EQ(tx.size(), 5u);
  EXPECT_NEAR(tx[2].Re - tx[0].Re, 3, 1e-6);
  EXPECT_NEAR(tx[2].Im - tx[0].Im, 3, 1e-6);
  const ABCDMNOPrecords& rx = s.Setup.Receivers[0];
  EXPECT_NEAR(rx.RxGeometry[0].Re - (tx[0].Re + 1.5), -13, 1e-6);
  EXPECT_NEAR(rx.RxGeometry[0].Im - (tx[0].Im + 1.5), 0, 1e-6);
  // Two sweeps at the stated frequencies; the ramps give their shapes.
  ASSERT_EQ(rx.Sweeps.size(), 2u);
  EXPECT_NEAR(rx.Sweeps[0].Pulse, 1 / (4 * 2109.70), 1e-12);
  EXPECT_NEAR(rx.Sweeps[1].Pulse, 1 / (4 * 217.39), 1e-12);
  for (const timerecord& w : rx.Sweeps) {
    EXPECT_EQ(w.PulseType, PulseUserDefined);
    ASSERT_FALSE(w.UserShape.empty());
    EXPECT_EQ(w.UserShape.back().Im, 0);
  }
  EXPECT_DOUBLE_EQ(rx.Sweeps[0].RampFront, 4e-6);
  EXPECT_DOUBLE_EQ(rx.Sweeps[1].RampFront, 5e-6);

  // Every row of the file: a gate of its sweep at TIME + TIME_DELAY with
  // VOLTAGE in uV/(A m2) times the sweep's field shift factor (the values
  // are already per ampere: the currents 1 and 10.11 A divide nothing).
  // The column line names QUALITY, which the reader takes as the mask
  // column (a column named "mask", or else "quality"), and a row whose mask
  // is 0 is skipped: the instrument's rejected readings do not enter the
  // data. The second sweep's last six rows have QUALITY 0, so its 22 rows
  // give 16 gates.
  std::ifstream in(file);
  std::string line;
  int sweep = 0, rows = 0, kept = 0;
  const double shift[] = {0.95, 1.02}, delay[] = {-3e-7, 0};
  while (std::getline(in, line)) {
    if (line.find("/SWEEP_NUMBER") != std::string::npos) ++sweep;
    std::istringstream row(BlankOut(line, ","));
    double t, v, err, quality;
    if (line.find('/') != std::string::npos || !(row >> t >> v >> err >> quality)) continue;
    ++rows;
    const double key = sweep;
    const double time = t + delay[sweep - 1];
    if (quality == 0) {
      EXPECT_EQ(Value(0, time, key), MissingValue);
      continue;
    }
    ++kept;
    EXPECT_NEAR(Value(0, time, key), v * 1e6 * shift[sweep - 1], 1e-12 * v * 1e6) << line;
    EXPECT_NEAR(Weight(0, time, key), ErrorToWeight(false, err, v), 1e-12) << line;
  }
  EXPECT_EQ(sweep, 2);
  EXPECT_EQ(rows, 6 + 22);
  EXPECT_EQ(kept, 6 + 16);
  int gates[2] = {0, 0};
  for (const tttkrecord& g : rx.Gates) {
    ASSERT_TRUE(g.Sweep == 0 || g.Sweep == 1);
    ++gates[g.Sweep];
  }
  EXPECT_EQ(gates[0], 6);
  EXPECT_EQ(gates[1], 16);
  EXPECT_EQ(p.Times.size(), 22u);
}

TEST_F(UsfTest, RealFilesOfOneLineOpenTogether) {
  SKIP_WITHOUT_REALDATA();
  const arofstrM files = {RealData("usf/L001_S001_2025_0108_104414.usf"),
                          RealData("usf/L001_S002_2025_0108_104614.usf"),
                          RealData("usf/L001_S005_2025_0108_094849.usf")};
  ASSERT_TRUE(ReadWith(ImportUsf, files)) << message;
  ASSERT_EQ(P.Profile.Stations.size(), 3u);
  for (const StationData& s : P.Profile.Stations) {
    EXPECT_EQ(s.Setup.Receivers[0].Sweeps.size(), 2u) << s.Title;
    EXPECT_GT(s.X, 500000);
    EXPECT_GT(s.Y, 6000000);
  }
}

}  // namespace

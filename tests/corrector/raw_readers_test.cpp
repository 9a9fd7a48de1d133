#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/temp_folder.h"
#include "corrector/raw_import.h"
#include "corrector/raw_readers.h"

using namespace corrector;

namespace {

void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

const char* kUsfHead =
    "//USF: Universal Sounding Format\r\n"
    "//SOUNDINGS: 1\r\n"
    "//DUMMY: -9999\r\n"
    "/ARRAY: CENTRAL LOOP\r\n"
    "/LOOP_SIZE: 40, 20\r\n"
    "/COIL_SIZE: 100\r\n"
    "/LOCATION: 500.0, 7000.0, 12\r\n"
    "/SOUNDING_NAME: St 7\r\n";

}  // namespace

TEST(UsfRawReader, BlocksUnitsAndSkippedCurrent) {
  TempFolder dir;
  const std::string text = std::string(kUsfHead) +
                           "/VOLTAGE_UNITS: MV/A\r\n"
                           "/FREQUENCY: 25\r\n"
                           "/CURRENT: 0\r\n"
                           "/POINTS: 2\r\n"
                           "TIME, VOLTAGE\r\n"
                           "1e-4, 5\r\n"
                           "2e-4, 6\r\n"
                           // A block with current 0 used its lines; this header is parsed again.
                           "/CURRENT: 2\r\n"
                           "/RAMP_TIME: 4e-6\r\n"
                           "/RAMP_TIME_ON: 9\r\n"
                           "/TIME_DELAY: 1e-6\r\n"
                           "/POINTS: 3\r\n"
                           "time, vx\r\n"
                           "1e-4, 5\r\n"
                           "2e-4, -9999\r\n"
                           "3e-4, 7\r\n"
                           "4e-4, 8\r\n";
  Write(dir.File("line 3.usf"), text);
  arofdatarec alre(3);  // replaced
  int arrayType = -1;
  std::string message;
  ASSERT_TRUE(ReadUsfFiles({dir.File("line 3.usf")}, alre, arrayType, &message)) << message;
  EXPECT_EQ(arrayType, ArrayCentral);
  ASSERT_EQ(alre.size(), 1u);
  const datarec& r = alre[0];
  EXPECT_EQ(r.Name, "st 7 ");
  EXPECT_EQ(r.FileName, "line 3");
  EXPECT_EQ(r.Component, CompX);
  EXPECT_EQ(r.X, 500);
  EXPECT_EQ(r.Y, 7000);
  EXPECT_EQ(r.Z, 12);
  EXPECT_EQ(r.RxArea, 100);
  EXPECT_EQ(r.Current, 2);
  EXPECT_DOUBLE_EQ(r.Pulse, 0.01);  // 25 Hz
  EXPECT_EQ(r.Ramp, 4e-6);
  EXPECT_EQ(r.Geometry[0].Re, 3.0);
  EXPECT_EQ(r.Geometry[0].Im, 3.0);
  EXPECT_EQ(r.Geometry[1].Re, -20);
  EXPECT_EQ(r.Geometry[3].Im, 10);
  EXPECT_EQ(r.Geometry[10].Re, 0);
  // Millivolts per ampere on a central loop: x 1000 / RxArea; the dummy value is
  // left out; three lines read, the fourth is past "points".
  ASSERT_EQ(r.Samples.size(), 2u);
  EXPECT_DOUBLE_EQ(r.Samples[0].Re, 1e-4 + 1e-6);
  EXPECT_DOUBLE_EQ(r.Samples[0].Im, 5 * 1000.0 / 100);
  EXPECT_DOUBLE_EQ(r.Samples[1].Im, 7 * 1000.0 / 100);
  EXPECT_FALSE(r.Active);
}

TEST(UsfRawReader, UnitTable) {
  struct Case {
    const char* unit;
    const char* array;
    double expected;
  };
  const Case cases[] = {{"mV/m2", "CENTRAL", 3 * 1000.0 / 2}, {"MV/A", "CENTRAL", 3 * 1000.0 / 100},
                        {"mV/A", "COINCIDENT", 3 * 1000.0},  {"uV/AM2", "FIXED", 3},
                        {"nV/m2", "CENTRAL", 3 * 0.001 / 2}, {"V/AMP", "CENTRAL", 3 * 1e6 / 100},
                        {"furlongs", "CENTRAL", 3e6}};
  TempFolder dir;
  for (const Case& c : cases) {
    Write(dir.File("u.usf"), std::string("/SOUNDINGS\n/ARRAY: ") + c.array + "\n/COIL_SIZE: 100\n/VOLTAGE_UNITS: " +
                                 c.unit + "\n/CURRENT: 2\ntime voltage\n0.001 3\n/END\n");
    arofdatarec alre;
    int type = 0;
    ASSERT_TRUE(ReadUsfFiles({dir.File("u.usf")}, alre, type));
    ASSERT_EQ(alre.size(), 1u) << c.unit;
    ASSERT_EQ(alre[0].Samples.size(), 1u) << c.unit;
    EXPECT_DOUBLE_EQ(alre[0].Samples[0].Im, c.expected) << c.unit << " " << c.array;
    EXPECT_EQ(alre[0].Name, "u1");
  }
}

TEST(UsfRawReader, RealFilesLoadAndGroup) {
  const std::filesystem::path folder = std::filesystem::path(QORV_REALDATA_DIR) / "usf";
  if (!std::filesystem::exists(folder)) GTEST_SKIP() << "no real USF files in " << folder;
  arofstrM files;
  for (const char* f : {"L001_S001_2025_0108_104414.usf", "L001_S002_2025_0108_104614.usf",
                        "L001_S005_2025_0108_094849.usf"})
    files.push_back((folder / f).string());
  RawImportState s;
  std::string message;
  ASSERT_TRUE(ImportRawFiles(s, files, FormatUsf, &message)) << message;
  EXPECT_EQ(s.ImportArrayType, ArrayFixed);
  ASSERT_EQ(s.alre.size(), 6u);  // two sweeps per file
  const datarec& first = s.alre[0];
  EXPECT_EQ(first.Name, "line001_001 ");
  // Longitude and latitude become UTM metres of zone 32 (GeoConvert -u gives
  // 32n 542985 6175873 for this position).
  EXPECT_EQ(s.UtmZone, 32);
  EXPECT_NEAR(first.X, 542985, 1);
  EXPECT_NEAR(first.Y, 6175873, 1);
  EXPECT_NEAR(std::hypot(s.alre[2].X - first.X, s.alre[2].Y - first.Y), 12, 3);  // 1.9e-5 deg lon, 9.9e-5 lat
  EXPECT_EQ(first.Z, 45);
  EXPECT_EQ(first.Geometry[0].Im, 3.0);
  EXPECT_EQ(first.Geometry[10].Re, -13);  // fixed loop: the coil's offset
  EXPECT_EQ(first.Geometry[2].Re, 1.5);
  // The pulse is the last turn-on of the transmitter ramp: 200 us and 1.6 ms.
  EXPECT_NEAR(first.Pulse, 2e-4, 1e-12);
  EXPECT_NEAR(s.alre[1].Pulse, 1.6e-3, 1e-12);
  ASSERT_EQ(first.Samples.size(), 6u);
  ASSERT_EQ(s.alre[1].Samples.size(), 22u);
  // The gate time is the TIME column with the time delay; V/(A m2) times 1e6 and the shift factor.
  EXPECT_NEAR(first.Samples[0].Re, 1.09820e-05 - 3e-7, 1e-15);
  EXPECT_NEAR(first.Samples[0].Im, 3.85493e-07 * 1e6 * 0.95, 1e-9);
  EXPECT_NEAR(s.alre[1].Samples[0].Im, 6.58992e-08 * 1e6 * 1.02, 1e-9);
  // Three positions, three stations; both sweeps of a file in one station.
  EXPECT_EQ(s.alre[0].Station, s.alre[1].Station);
  EXPECT_NE(s.alre[1].Station, s.alre[2].Station);
  EXPECT_EQ(s.alre[2].Station, 1);
  EXPECT_EQ(s.alre[5].Station, 2);
  for (const datarec& r : s.alre) EXPECT_TRUE(r.Active);
}

TEST(UsfRawReader, OddEpsgAndPositionsAreRead) {
  // EPSG codes beyond int, and geographic positions that are no angles.
  const char* cases[] = {"/EPSG: 1e300\r\n", "/EPSG: -1e300\r\n",
                         "/EPSG: 4326\r\n/LOCATION: 1e300, 1e300, 0\r\n"};
  for (const char* extra : cases) {
    TempFolder dir;
    Write(dir.File("a.usf"), std::string(kUsfHead) + extra +
                                 "/CURRENT: 2\r\n/POINTS: 1\r\nTIME, VOLTAGE\r\n1e-4, 5\r\n");
    arofdatarec alre;
    int arrayType = -1;
    std::string message;
    EXPECT_TRUE(ReadUsfFiles({dir.File("a.usf")}, alre, arrayType, &message)) << extra << message;
    EXPECT_EQ(alre.size(), 1u) << extra;
  }
}

TEST(RawImport, DecayScaleOfValuesSpanningEveryDouble) {
  // 1e-300 to 1e300 overflow the ratio of the decays' spread; a NaN value has none.
  for (const double high : {1e300, std::nan(""), HUGE_VAL}) {
    RawImportState s;
    s.alre.resize(1);
    s.alre[0].Samples = {{1e-5, 1e-300}, {2e-5, high}, {3e-5, 1e-300}};
    PrepareRawRecords(s);
    EXPECT_GE(s.DecayDecades, 3) << high;
    EXPECT_LE(s.DecayDecades, 650) << high;
  }
}

TEST(UsfRawReader, FileWithoutSoundingsOrUnreadableIsRefused) {
  TempFolder dir;
  Write(dir.File("plain.txt"), "time voltage\n1 2\n");
  RawImportState s;
  s.alre.resize(2);
  std::string message;
  EXPECT_FALSE(ImportRawFiles(s, {dir.File("plain.txt")}, FormatUsf, &message));
  EXPECT_NE(message.find("plain.txt"), std::string::npos);
  EXPECT_FALSE(ImportRawFiles(s, {dir.File("missing.usf")}, FormatUsf, &message));
  EXPECT_NE(message.find("missing.usf"), std::string::npos);
  EXPECT_EQ(s.alre.size(), 2u);
}

namespace {

// A BEM file: header and 2N float samples (first channel, then second).
std::string BemFile(int pulseMs, const std::vector<float>& samples, float current = 2.0f, float area = 400,
                    float rxArea = 50, float div1 = 1, float div2 = 2) {
  std::string b(64, '\0');
  auto put = [&](size_t at, const void* p, size_t n) { std::memcpy(b.data() + at, p, n); };
  const int16_t pulse = static_cast<int16_t>(pulseMs), n = static_cast<int16_t>(samples.size() / 2);
  put(18, &pulse, 2);
  put(22, &n, 2);
  const float header[] = {current, 300.0f, 100.0f, area, rxArea, div1, div2};
  put(28, header, sizeof header);
  for (float v : samples) b.append(reinterpret_cast<const char*>(&v), 4);
  return b;
}

}  // namespace

TEST(BemRawReader, HeaderScalingAndNoJoin) {
  TempFolder dir;
  // Two channels that agree nowhere within 0.5: no join, first channel kept.
  std::vector<float> samples;
  for (int i = 0; i < 12; ++i) samples.push_back(1000.0f / (i + 1));
  for (int i = 0; i < 12; ++i) samples.push_back(-5.0f * (i + 1));
  Write(dir.File("b1.bem"), BemFile(1, samples));
  datarec r;
  std::string message;
  ASSERT_TRUE(ReadBemFile(dir.File("b1.bem"), r, &message)) << message;
  EXPECT_EQ(r.X, 100);
  EXPECT_EQ(r.Y, 300);
  EXPECT_EQ(r.RxArea, 50);
  EXPECT_EQ(r.Pulse, 0.001);
  EXPECT_EQ(r.Geometry[2].Re, 10);  // side sqrt(400)
  EXPECT_EQ(r.Name, "b1");
  // Gates up to the pulse length: 2.5 .. 992.5 us; k = 11 limits to 12 samples.
  ASSERT_EQ(r.Samples.size(), 12u);
  const double scale = 1.0 / 2 * 1e6 / 1 / 2;
  for (size_t s = 0; s < r.Samples.size(); ++s) {
    EXPECT_DOUBLE_EQ(r.Samples[s].Re, BemGateTimes()[s]);
    EXPECT_NEAR(r.Samples[s].Im, 1000.0f / (s + 1) * scale, 1e-3);
  }
}

TEST(BemRawReader, ChannelsJoinAndPulseEndsTheRecord) {
  TempFolder dir;
  // Second channel = first channel two places on, plus 10: joined with Q = N.
  std::vector<float> a(20);
  for (int i = 0; i < 20; ++i) a[i] = 2000.0f / (i + 1);
  std::vector<float> samples(a.begin(), a.end());
  for (int i = 0; i < 20; ++i) samples.push_back(a[i] + 10);
  Write(dir.File("join.bem"), BemFile(100, samples, 1, 100, 1, 1, 1));
  datarec r;
  ASSERT_TRUE(ReadBemFile(dir.File("join.bem"), r));
  ASSERT_EQ(r.Samples.size(), 20u);  // k = 19
  // d = 10e6 is added to the first channel; from i* on the second channel is used.
  EXPECT_NEAR(r.Samples[0].Im, (a[0] + 10) * 1e6, 1);
  // A short pulse cuts the record: 0.02 ms allows gates 2.5 and 12.5 us only.
  Write(dir.File("short.bem"), BemFile(0, samples, 1, 100, 1, 1, 1));
  ASSERT_TRUE(ReadBemFile(dir.File("short.bem"), r));
  EXPECT_TRUE(r.Samples.empty());
}

TEST(BemRawReader, DamagedFilesAreRefused) {
  TempFolder dir;
  Write(dir.File("tiny.bem"), std::string(20, '\0'));
  Write(dir.File("nocurrent.bem"), BemFile(1, {1, 2, 3, 4}, 0));
  Write(dir.File("good.bem"), BemFile(1, {1, 2, 3, 4}));
  arofdatarec alre(1);
  int type = 5;
  std::string message;
  EXPECT_FALSE(ReadBemFiles({dir.File("good.bem"), dir.File("tiny.bem")}, alre, type, &message));
  EXPECT_NE(message.find("tiny.bem"), std::string::npos);
  EXPECT_FALSE(ReadBemFiles({dir.File("nocurrent.bem")}, alre, type, &message));
  EXPECT_NE(message.find("nocurrent.bem"), std::string::npos);
  EXPECT_EQ(alre.size(), 1u);
  EXPECT_EQ(type, 5);
  ASSERT_TRUE(ReadBemFiles({dir.File("good.bem"), dir.File("good.bem")}, alre, type, &message));
  EXPECT_EQ(alre.size(), 2u);
  EXPECT_EQ(type, 0);
}

namespace {

std::string Words(int first, int count, const std::string& word) {
  std::string s;
  for (int i = 0; i < count; ++i) s += " " + (first + i == 3 ? std::string("..4") : word);
  return s;
}

}  // namespace

TEST(Gx7RawReader, TwentyAndThirtyGateRecords) {
  TempFolder dir;
  // Header: 30-gate mode, loop 100 x 50, receiver area 200.
  std::string text = "comment: first survey\n";
  text += "HDR RXA\n";
  text += "x 30 a b c d 100 50 e f 200\n";
  // A 30-gate record with "l": ten gates here, twenty on the line after next.
  text += "OPR 00150E 00200NZ a b l 1 ST12\n";
  std::string data = "d";
  for (int k = 1; k <= 10; ++k) data.append(" ").append(std::to_string(k));
  data += " 1 2 3.5\n";  // word 11 the ramp, word 13 the current
  text += data;
  text += "skipped\n";
  std::string later = "e";
  for (int k = 11; k <= 30; ++k) later.append(" ").append(std::to_string(k));
  later += "\n";
  text += later;
  // A 20-gate record ("u") with a value "..4".
  text += "OPR 00300E 00200NX a b u 0 ST13\n";
  text += "d" + Words(1, 20, "8") + " 2 x 4\n";
  text += "one\n";
  text += "two\n";
  Write(dir.File("survey.gx7"), text);
  arofdatarec alre;
  int type = 0;
  std::string message;
  ASSERT_TRUE(ReadGx7Files({dir.File("survey.gx7")}, alre, type, &message)) << message;
  EXPECT_EQ(type, 2);
  ASSERT_EQ(alre.size(), 2u);
  ararofdoubleM t20, t30;
  BuildGx7GateTables(t20, t30);
  const datarec& a = alre[0];
  EXPECT_EQ(a.X, 150);
  EXPECT_EQ(a.Y, 200);
  EXPECT_EQ(a.Component, CompZ);
  EXPECT_EQ(a.Name, "ST12");
  EXPECT_EQ(a.Comment, " first survey");
  EXPECT_EQ(a.RxArea, 200);
  EXPECT_EQ(a.Geometry[2].Re, 50);
  EXPECT_EQ(a.Geometry[3].Im, 25);
  EXPECT_DOUBLE_EQ(a.Pulse, 1 / 2.5 / 4);
  EXPECT_EQ(a.Current, 3.5);
  ASSERT_EQ(a.Samples.size(), 30u);
  const double gain = 2 * 52.1;
  for (int k = 0; k < 30; ++k) {
    EXPECT_DOUBLE_EQ(a.Samples[k].Re, t30[2][k]);
    const double word = k < 10 ? k + 1 : k + 1;
    EXPECT_NEAR(a.Samples[k].Im, word / 3.5 / 200 / gain * 1000, 1e-12) << k;
  }
  const datarec& b = alre[1];
  EXPECT_EQ(b.Component, CompX);
  EXPECT_EQ(b.Current, 4);
  EXPECT_EQ(b.Ramp, 0.002);
  ASSERT_EQ(b.Samples.size(), 20u);
  EXPECT_DOUBLE_EQ(b.Samples[0].Re, t20[0][0]);
  EXPECT_NEAR(b.Samples[2].Im, 0.4 / 4 / 200 / 52.1 * 1000, 1e-12);  // "..4"
  EXPECT_NEAR(b.Samples[0].Im, 8 / 4.0 / 200 / 52.1 * 1000, 1e-12);
}

TEST(Gx7RawReader, CutFileIsRefused) {
  TempFolder dir;
  Write(dir.File("cut.gx7"), "HDR RXA\nx 20 a b c d 100 50 e f 200\nOPR 00150E 00200NZ a b u 1 ST12\n");
  arofdatarec alre(4);
  int type = 0;
  std::string message;
  EXPECT_FALSE(ReadGx7Files({dir.File("cut.gx7")}, alre, type, &message));
  EXPECT_NE(message.find("cut.gx7"), std::string::npos);
  EXPECT_EQ(alre.size(), 4u);
}

TEST(RawImport, GroupingSortingAndEdits) {
  arofdatarec r(5);
  const double xs[] = {0, 0.09, 0.2, 5, 0.0};
  for (int i = 0; i < 5; ++i) {
    r[i].X = xs[i];
    r[i].Name = "n" + std::to_string(i % 2);
    r[i].Geometry = LoopGeometry(10, 10, 3);
  }
  GroupByPosition(r);
  // 0.09 m apart join, 0.11 m (0.2 - 0.09) apart do not.
  EXPECT_EQ(r[0].Station, 0);
  EXPECT_EQ(r[1].Station, 0);
  EXPECT_EQ(r[2].Station, 1);
  EXPECT_EQ(r[3].Station, 2);
  EXPECT_EQ(r[4].Station, 0);
  GroupByName(r);
  EXPECT_EQ(r[0].Station, 0);
  EXPECT_EQ(r[1].Station, 1);
  EXPECT_EQ(r[2].Station, 0);
  // Rows 3 and 5 (records 2 and 4) selected: one new station; renumbered in order.
  GroupByPosition(r);
  RenumberSelected(r, {2, 4});
  EXPECT_EQ(r[0].Station, 0);
  EXPECT_EQ(r[1].Station, 0);
  EXPECT_EQ(r[2].Station, 1);
  EXPECT_EQ(r[3].Station, 2);
  EXPECT_EQ(r[4].Station, 1);
  // Only the current station's records change without "apply to all".
  ApplySetupEdit(r, 2, false, SetupSideX, 40);
  EXPECT_EQ(r[2].Geometry[2].Re, 20);
  EXPECT_EQ(r[4].Geometry[1].Re, -20);
  EXPECT_EQ(r[0].Geometry[2].Re, 5);
  ApplySetupEdit(r, 0, true, SetupY, MissingValue);
  for (const datarec& d : r) EXPECT_EQ(d.Y, MissingValue);
  // "Sort by ind": stations together, ordered by X.
  SortRawRecords(r, SortByInd);
  EXPECT_EQ(r[0].Station, 0);
  EXPECT_LE(r[0].X, r[1].X);
  EXPECT_EQ(r[2].Station, 1);
  EXPECT_EQ(r[4].Station, 2);
}

TEST(RawImport, CommentTails) {
  arofdatarec r(3);
  r[0].Comment = "abcdefghijklmnopX";  // 17 characters, the last two shared
  r[1].Comment = "X";
  r[2].Comment = "0123456789abcdopX";
  StripCommentTails(r);
  EXPECT_EQ(r[0].Comment, "abcdefghijklmn");
  EXPECT_EQ(r[1].Comment, "X");
  EXPECT_EQ(r[2].Comment, "0123456789abcd");
  arofdatarec q(1);
  q[0].Comment = "fourteen chars";
  StripCommentTails(q);
  EXPECT_EQ(q[0].Comment, "fourteen char");
}

TEST(RawImport, TheRealUsfFileIsReadAsUsfOrTheReasonIsGiven) {
  const std::string file = std::string(QORV_REALDATA_DIR) + "/usf/L001_S001_2025_0108_104414.usf";
  if (!std::filesystem::exists(file)) GTEST_SKIP() << "real instrument files not found at " << QORV_REALDATA_DIR;
  // The extension decides, whichever filter the open dialog showed.
  for (int filter : {FormatGx7, FormatBem, FormatUsf, FormatWorkFile}) EXPECT_EQ(RawFormatForFile(file, filter), FormatUsf);
  EXPECT_EQ(RawFormatForFile("/data/a.b/line", FormatBem), FormatBem);
  EXPECT_EQ(RawFormatForFile("/data/L1.GX7", FormatUsf), FormatGx7);

  RawImportState s;
  std::string message;
  ASSERT_TRUE(ImportRawFiles(s, {file}, FormatUsf, &message)) << message;
  // Two sweeps of 6 and 22 gates: two records of one station.
  ASSERT_EQ(s.alre.size(), 2u);
  EXPECT_EQ(s.alre[0].Samples.size(), 6u);
  EXPECT_EQ(s.alre[1].Samples.size(), 22u);
  EXPECT_EQ(s.alre[0].Station, s.alre[1].Station);
  EXPECT_NEAR(s.alre[0].Samples[0].Re, 1.09820e-05 - 3e-7, 1e-12);  // gate time with the sweep's delay
  EXPECT_DOUBLE_EQ(s.alre[1].Current, 10.11);

  // Read as another format it gives no records, and says so.
  for (int other : {FormatGx7, FormatBem}) {
    RawImportState t;
    message.clear();
    EXPECT_FALSE(ImportRawFiles(t, {file}, other, &message)) << other;
    EXPECT_FALSE(message.empty()) << other;
    EXPECT_TRUE(t.alre.empty());
  }
}

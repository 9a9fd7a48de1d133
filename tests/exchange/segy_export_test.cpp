// The SEG-Y export of a line's models: the file's layout byte by byte, the
// samples in the air, on boundaries and below, and a standard reader's view.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/missing_value.h"
#include "exchange/segy_export.h"
#include "exchange_fixture.h"

namespace {

int I16(const std::string& b, size_t at) {
  return static_cast<std::int16_t>(static_cast<std::uint8_t>(b[at]) | (static_cast<std::uint8_t>(b[at + 1]) << 8));
}
std::int32_t I32(const std::string& b, size_t at) {
  std::uint32_t u = 0;
  for (int i = 3; i >= 0; --i) u = (u << 8) | static_cast<std::uint8_t>(b[at + i]);
  return static_cast<std::int32_t>(u);
}
float F32(const std::string& b, size_t at) {
  const std::uint32_t u = static_cast<std::uint32_t>(I32(b, at));
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

// Three stations whose models reach 10, 20 and 30 m below the line's top.
arStationData ThreeStations() {
  return {LayeredStation(10, {0, 5, 10}, {100, 10, 1000}), LayeredStation(20, {0, 20}, {50, 5}),
          LayeredStation(30, {0, 10, 30}, {30, 300, 3})};
}

TEST(SegyExport, LayoutOfThreeStations) {
  std::string bytes, message;
  ASSERT_TRUE(BuildSegy(ThreeStations(), {}, bytes, message)) << message;
  ASSERT_EQ(bytes.size(), 4692u);  // 3600 + 3 * (240 + 4 * 31)
  EXPECT_EQ(I16(bytes, 3212), 3);
  EXPECT_EQ(I32(bytes, 3216), 1000);
  EXPECT_EQ(I16(bytes, 3220), 31);
  EXPECT_EQ(I16(bytes, 3224), 5);
  for (size_t i = 0; i < 3200; ++i) ASSERT_EQ(bytes[i], 0) << i;
  // The byte-order constant in the file's own (little-endian) order, and
  // revision 2.0 as two single bytes.
  EXPECT_EQ(bytes.substr(3296, 4), std::string("\x04\x03\x02\x01", 4));
  EXPECT_EQ(bytes[3500], 2);
  EXPECT_EQ(bytes[3501], 0);
  for (int k = 0; k < 3; ++k) {
    const size_t t = 3600 + k * 364;
    EXPECT_EQ(I32(bytes, t + 8), k + 1);
    EXPECT_EQ(I16(bytes, t + 68), 1);
    EXPECT_EQ(I16(bytes, t + 70), 1);
    EXPECT_EQ(I32(bytes, t + 80), 10 * (k + 1));  // the position along the line
    EXPECT_EQ(I32(bytes, t + 84), 0);
    EXPECT_EQ(I16(bytes, t + 114), 31);
    EXPECT_EQ(I32(bytes, t + 116), 1000);
  }
  // Station 1: 100 down to 5 m (a boundary takes the upper layer), 10 to
  // 10 m, then the half-space.
  const size_t s0 = 3600 + 240;
  EXPECT_EQ(F32(bytes, s0 + 4 * 0), 100.0f);
  EXPECT_EQ(F32(bytes, s0 + 4 * 5), 100.0f);
  EXPECT_EQ(F32(bytes, s0 + 4 * 6), 10.0f);
  EXPECT_EQ(F32(bytes, s0 + 4 * 10), 10.0f);
  EXPECT_EQ(F32(bytes, s0 + 4 * 11), 1000.0f);
  EXPECT_EQ(F32(bytes, s0 + 4 * 30), 1000.0f);
}

TEST(SegyExport, LowerStationsStartInTheAir) {
  const StationData low = LayeredStation(0, {0, 10}, {100, 20}, 5);
  const struct {
    int j;
    double value;
  } samples[] = {{0, 0}, {4, 0}, {5, 100}, {15, 100}, {16, 20}, {40, 20}};
  for (const auto& s : samples) EXPECT_EQ(SampleValue(low, 0, s.j, 1.0), s.value) << s.j;
  EXPECT_EQ(TraceSampleCount(low, 1.0), 15);
  EXPECT_EQ(TraceSampleCount(low, 0.5), 30);
}

TEST(SegyExport, OptionsStepLogarithmsAndCoordinates) {
  // The second station is shallower: its half-space fills the deeper samples.
  arStationData st = {LayeredStation(12.6, {0, 4}, {100, 10}), LayeredStation(20, {0, 2}, {100, 10})};
  st[1].Params[1] = {0, 0.5};
  SegyOptions o;
  o.Step = 0.5;
  o.Logarithms = true;
  o.XYCoordinates = true;
  std::string b, m;
  ASSERT_TRUE(BuildSegy(st, o, b, m)) << m;
  EXPECT_EQ(I32(b, 3216), 500);
  EXPECT_EQ(I32(b, 3600 + 116), 500);
  EXPECT_EQ(I32(b, 3600 + 80), 1013);  // X 1012.6 rounded
  EXPECT_EQ(I32(b, 3600 + 84), 1987);  // Y 1987.4 rounded
  EXPECT_FLOAT_EQ(F32(b, 3840), 2.0f);
  o.Param = 1;
  ASSERT_TRUE(BuildSegy(st, o, b, m));
  EXPECT_EQ(F32(b, 3840), 0.0f);  // a 0 stays 0
  const size_t second = 3600 + (240 + 4 * 9) + 240;
  EXPECT_EQ(F32(b, second), 0.0f);
  EXPECT_FLOAT_EQ(F32(b, second + 4 * 6), static_cast<float>(std::log10(0.5)));
}

TEST(SegyExport, RefusesStepsAndCountsItCannotWrite) {
  std::string b, m;
  for (double step : {0.0, -1.0, MissingValue, std::nan("")}) {
    SegyOptions o;
    o.Step = step;
    EXPECT_FALSE(BuildSegy(ThreeStations(), o, b, m)) << step;
    EXPECT_FALSE(m.empty());
  }
  SegyOptions fine;
  fine.Step = 0.0001;  // 300000 samples do not fit the 16-bit count
  EXPECT_FALSE(BuildSegy(ThreeStations(), fine, b, m));
}

TEST(SegyExport, OverwritesALongerFileAndAStandardReaderReadsIt) {
  TempFolder dir;
  dir.Write("line.sgy", std::string(10000, 'x'));
  std::string m;
  ASSERT_TRUE(WriteSegy(dir.File("line.sgy"), ThreeStations(), {}, m)) << m;
  EXPECT_EQ(dir.Read("line.sgy").size(), 4692u);
  SKIP_WITHOUT_PYTHON_MODULE("segyio");
  const std::string out = RunPython(
      "import sys, segyio\n"
      "with segyio.open(sys.argv[1], ignore_geometry=True, endian='little') as f:\n"
      "    print(f.tracecount, len(f.samples), segyio.tools.dt(f), f.trace[0][0], f.trace[2][30])\n",
      dir.File("line.sgy"), dir);
  EXPECT_EQ(out, "3 31 1000.0 100.0 300.0\n");  // 30 m is a boundary: the upper layer
}

// A reader that goes by the binary header, as revision 2 asks, finds the byte
// order in the file itself instead of being told it, and the standard reader
// then reads the file in that order with every header field in range.
TEST(SegyExport, AStandardReaderFindsTheByteOrderInTheHeader) {
  TempFolder dir;
  std::string m;
  ASSERT_TRUE(WriteSegy(dir.File("line.sgy"), ThreeStations(), {}, m)) << m;
  SKIP_WITHOUT_PYTHON_MODULE("segyio");
  const std::string out = RunPython(
      "import sys, struct, segyio\n"
      "raw = open(sys.argv[1], 'rb').read()\n"
      "order = {0x01020304: 'big', 0x04030201: 'little'}[struct.unpack('>I', raw[3296:3300])[0]]\n"
      "major, minor = raw[3500], raw[3501]\n"
      "with segyio.open(sys.argv[1], ignore_geometry=True, endian=order) as f:\n"
      "    print(order, major, minor, int(f.format), f.bin[segyio.BinField.Samples], f.tracecount,\n"
      "          f.header[1][segyio.TraceField.FieldRecord], f.trace[1][0])\n",
      dir.File("line.sgy"), dir);
  EXPECT_EQ(out, "little 2 0 5 31 3 2 50.0\n");
}

}  // namespace

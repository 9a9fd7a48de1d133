// The SEG-Y export of a line's models: the file's layout byte by byte, the
// samples in the air, on boundaries and below, and a standard reader's view.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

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
  // The text header begins with the first card image, "C 1" in EBCDIC.
  EXPECT_EQ(bytes.substr(0, 3), std::string("\xC3\x40\xF1", 3));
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

// A reader written from the standard's byte layout (revision 2), knowing
// nothing of this writer: the byte order comes from the constant 16909060 at
// bytes 3297-3300 (1-based), the counts from the binary header (the wide
// revision-2 fields where set), and every trace must be there whole.
struct StandardSegy {
  bool little = false;
  std::string text;  // the 40 card images, EBCDIC turned into ASCII
  int major = -1, minor = -1, fixedLength = -1, extendedHeaders = -1, format = -1;
  std::int64_t samples = 0;
  double interval = 0;
  std::vector<std::vector<float>> traces;
  std::vector<std::int32_t> traceNumbers;
  std::string error;
};

// Code page 037 for the characters a text header may hold.
char FromEbcdic(unsigned char c) {
  static const std::string upper = "ABCDEFGHI", upper2 = "JKLMNOPQR", upper3 = "STUVWXYZ";
  if (c >= 0xF0 && c <= 0xF9) return static_cast<char>('0' + (c - 0xF0));
  if (c >= 0xC1 && c <= 0xC9) return upper[c - 0xC1];
  if (c >= 0xD1 && c <= 0xD9) return upper2[c - 0xD1];
  if (c >= 0xE2 && c <= 0xE9) return upper3[c - 0xE2];
  const std::pair<unsigned char, char> others[] = {{0x40, ' '}, {0x4B, '.'}, {0x4D, '('}, {0x4E, '+'}, {0x5D, ')'},
                                                   {0x5E, ';'}, {0x60, '-'}, {0x61, '/'}, {0x6B, ','}, {0x6D, '_'},
                                                   {0x7A, ':'}, {0x7D, '\''}, {0x7E, '='}};
  for (const auto& [e, a] : others)
    if (e == c) return a;
  return '?';
}

StandardSegy ReadByTheStandard(const std::string& b) {
  StandardSegy r;
  if (b.size() < 3600) {
    r.error = "shorter than the file headers";
    return r;
  }
  const auto byte = [&](size_t at) { return static_cast<std::uint64_t>(static_cast<std::uint8_t>(b[at])); };
  const auto uint = [&](size_t at, int width) {
    std::uint64_t v = 0;
    for (int i = 0; i < width; ++i)
      v |= byte(at + static_cast<size_t>(r.little ? i : width - 1 - i)) << (8 * i);
    return v;
  };
  const std::uint64_t asBig = byte(3296) << 24 | byte(3297) << 16 | byte(3298) << 8 | byte(3299);
  if (asBig == 0x01020304) {
    r.little = false;
  } else if (asBig == 0x04030201) {
    r.little = true;
  } else {
    r.error = "no byte-order constant";
    return r;
  }
  for (size_t i = 0; i < 3200; ++i) r.text += FromEbcdic(static_cast<unsigned char>(b[i]));
  r.major = static_cast<int>(byte(3500));
  r.minor = static_cast<int>(byte(3501));
  r.fixedLength = static_cast<int>(uint(3502, 2));
  r.extendedHeaders = static_cast<int>(static_cast<std::int16_t>(uint(3504, 2)));
  r.format = static_cast<int>(uint(3224, 2));
  r.samples = static_cast<std::int64_t>(uint(3220, 2));
  if (const std::uint64_t wide = uint(3268, 4)) r.samples = static_cast<std::int64_t>(wide);
  r.interval = static_cast<double>(uint(3216, 2));
  if (const std::uint64_t bits = uint(3272, 8)) std::memcpy(&r.interval, &bits, 8);
  std::uint64_t first = uint(3520, 8);
  if (first == 0) first = 3600 + 3200 * static_cast<std::uint64_t>(std::max(r.extendedHeaders, 0));
  const std::uint64_t traceBytes = 240 + 4 * static_cast<std::uint64_t>(r.samples);
  if (r.format != 5 || r.fixedLength != 1 || first > b.size() || (b.size() - first) % traceBytes != 0) {
    r.error = "traces do not fill the file";
    return r;
  }
  const std::uint64_t count = (b.size() - first) / traceBytes;
  if (const std::uint64_t stated = uint(3512, 8); stated != 0 && stated != count) {
    r.error = "trace count inconsistent with file size";
    return r;
  }
  for (std::uint64_t k = 0; k < count; ++k) {
    const size_t t = first + k * traceBytes;
    if (static_cast<std::int64_t>(uint(t + 114, 2)) != r.samples) {
      r.error = "a trace of another length";
      return r;
    }
    r.traceNumbers.push_back(static_cast<std::int32_t>(uint(t, 4)));
    std::vector<float> trace;
    for (std::int64_t j = 0; j < r.samples; ++j) {
      const auto bits = static_cast<std::uint32_t>(uint(t + 240 + 4 * static_cast<size_t>(j), 4));
      float f;
      std::memcpy(&f, &bits, 4);
      trace.push_back(f);
    }
    r.traces.push_back(trace);
  }
  return r;
}

TEST(SegyExport, AReaderOfTheStandardsLayoutReadsTheWholeFile) {
  TempFolder dir;
  std::string m;
  ASSERT_TRUE(WriteSegy(dir.File("line.sgy"), ThreeStations(), {}, m)) << m;
  const StandardSegy r = ReadByTheStandard(dir.Read("line.sgy"));
  ASSERT_EQ(r.error, "");
  EXPECT_TRUE(r.little);
  EXPECT_EQ(r.major, 2);
  EXPECT_EQ(r.minor, 0);
  EXPECT_EQ(r.extendedHeaders, 0);
  EXPECT_EQ(r.samples, 31);
  EXPECT_EQ(r.interval, 1000.0);
  ASSERT_EQ(r.traces.size(), 3u);
  EXPECT_EQ(r.traceNumbers, (std::vector<std::int32_t>{1, 2, 3}));
  // Models reaching 10, 20 and 30 m: the upper layer on a boundary, the
  // half-space below the deepest one.
  EXPECT_EQ(r.traces[0][5], 100.0f);
  EXPECT_EQ(r.traces[0][6], 10.0f);
  EXPECT_EQ(r.traces[0][30], 1000.0f);
  EXPECT_EQ(r.traces[1][0], 50.0f);
  EXPECT_EQ(r.traces[2][30], 300.0f);
  // Forty card images, the first naming the section, the last two those
  // revision 2 asks for.
  ASSERT_EQ(r.text.size(), 3200u);
  EXPECT_EQ(r.text.substr(0, 4), "C 1 ");
  EXPECT_NE(r.text.substr(0, 400).find("RESISTIVITY"), std::string::npos) << r.text.substr(0, 400);
  EXPECT_EQ(r.text.substr(38 * 80, 16), "C39 SEG Y REV2.0");
  EXPECT_EQ(r.text.substr(39 * 80, 22), "C40 END TEXTUAL HEADER");
  EXPECT_EQ(r.text.find('?'), std::string::npos) << r.text;

  // A step of 100 m: the interval 100000 overflows the 16-bit field, and
  // the wide field carries it.
  SegyOptions coarse;
  coarse.Step = 100;
  std::string bytes;
  ASSERT_TRUE(BuildSegy(ThreeStations(), coarse, bytes, m)) << m;
  const StandardSegy c = ReadByTheStandard(bytes);
  ASSERT_EQ(c.error, "");
  EXPECT_EQ(c.interval, 100000.0);
  EXPECT_EQ(c.samples, 1);
  EXPECT_EQ(c.traces.size(), 3u);
}

}  // namespace

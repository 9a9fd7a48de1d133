/*
 * Builds small SEG-Y files in memory and checks how they are decoded into traces and then drawn as
 * a grey picture. SegyBuilder lays down the file headers when constructed, and AddTrace then
 * appends traces in file order. The resulting bytes go to ReadSegyTraces, or through a temporary
 * file to LoadSegyPicture. Other cases feed single words to the float conversion, or hand-made
 * traces straight to SegyTracesToPicture. The builder does not check its input, which lets the
 * damaged cases give headers that disagree with the data.
 */
#include "sections/segy.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/temp_folder.h"

namespace {

// Copies the bits rather than converting the number, so the expected values can be compared as
// floats. memcpy does this without breaking the aliasing rules.
float AsFloat(std::uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

std::uint32_t FloatBits(float f) {
  std::uint32_t w;
  std::memcpy(&w, &f, sizeof w);
  return w;
}

// A SEG-Y file built byte by byte: the binary header's sample count and
// format, then traces of 240-byte headers and their sample words.
class SegyBuilder {
 public:
  // The first 3600 bytes are the 3200-byte text header and the 400-byte binary header. Only the
  // sample count and the format code are filled in; the rest stays zero.
  SegyBuilder(int format, int headerSamples, bool bigEndian) : format_(format), big_(bigEndian) {
    bytes_.assign(3600, '\0');
    Put16(3220, headerSamples);
    Put16(3224, format);
  }
  // Samples as words (4 bytes, or 2 for format 3); traceSamples goes into the trace header.
  void AddTrace(const std::vector<std::uint32_t>& words, int traceSamples) {
    // The offset is taken before the append, so it marks the start of the new trace header. The
    // sample count then lies 114 bytes into it.
    const size_t at = bytes_.size();
    bytes_.append(240, '\0');
    Put16(at + 114, traceSamples);
    for (std::uint32_t w : words) {
      const size_t p = bytes_.size();
      if (format_ == 3) {
        bytes_.append(2, '\0');
        Put16(p, static_cast<int>(w));
      } else {
        bytes_.append(4, '\0');
        Put32(p, w);
      }
    }
  }
  std::string& Bytes() { return bytes_; }

 private:
  void Put16(size_t at, int v) {
    // The cast keeps the low 16 bits, so -5 is stored as 0xFFFB in two's complement.
    const auto u = static_cast<std::uint16_t>(v);
    bytes_[at + (big_ ? 0 : 1)] = static_cast<char>(u >> 8);
    bytes_[at + (big_ ? 1 : 0)] = static_cast<char>(u & 255);
  }
  void Put32(size_t at, std::uint32_t w) {
    // Step i = 0 takes the most significant byte, which lands first in a big-endian file and last,
    // at offset 3, in a little-endian one.
    for (int i = 0; i < 4; ++i) bytes_[at + (big_ ? i : 3 - i)] = static_cast<char>((w >> (24 - 8 * i)) & 255);
  }
  int format_;
  bool big_;
  std::string bytes_;
};

}  // namespace

TEST(SegyIbmFloat, KnownWords) {
  // An IBM word holds a sign bit, a power of 16 offset by 64, and a 24-bit fraction. For
  // 0x42640000 the power is 0x42 - 64 = 2 and the fraction 0x64 / 256 = 0.390625, giving 0.390625
  // * 256 = 100.
  const struct {
    std::uint32_t ibm;
    float value;
  } cases[] = {{0x41100000u, 1.0f},  {0x42640000u, 100.0f}, {0xC276A000u, -118.625f},
               {0x00000000u, 0.0f},  {0x40800000u, 0.5f},   {0xC1100000u, -1.0f},
               {0x3F100000u, 1.0f / 256.0f}};
  for (const auto& c : cases) {
    EXPECT_EQ(AsFloat(IbmToIeee(c.ibm)), c.value) << std::hex << c.ibm;
    // The swapped word stands for one loaded in the wrong byte order; the reader must swap it back
    // before converting from IBM.
    EXPECT_EQ(SegyReadFloat(ByteSwap32(c.ibm), true, true), c.value) << std::hex << c.ibm;
  }
  // Beyond the single range: the largest single, and 0 below it.
  EXPECT_EQ(AsFloat(IbmToIeee(0x7FFFFFFFu)), 3.40282347e38f);
  // The power is -64 and the fraction 1/16, so the value is 16 to the -65, far below the smallest
  // single.
  EXPECT_EQ(AsFloat(IbmToIeee(0x00100000u)), 0.0f);
  // A zero fraction with an exponent is zero.
  EXPECT_EQ(AsFloat(IbmToIeee(0x41000000u)), 0.0f);
}

TEST(SegyReader, BigEndianIbmFileReadsBack) {
  SegyBuilder b(1, 3, true);
  b.AddTrace({0x41100000u, 0x42640000u, 0xC276A000u}, 3);
  b.AddTrace({0x40800000u, 0x00000000u, 0x41100000u}, 0);  // 0: the binary header's count
  ararofdoubleM traces;
  std::string message;
  ASSERT_TRUE(ReadSegyTraces(b.Bytes(), traces, &message)) << message;
  ASSERT_EQ(traces.size(), 2u);
  EXPECT_EQ(traces[0], (arofdoubleM{1.0, 100.0, -118.625}));
  EXPECT_EQ(traces[1], (arofdoubleM{0.5, 0.0, 1.0}));
}

TEST(SegyReader, LittleEndianFormatsReadWithoutSwapping) {
  // The reader gets no byte order from the caller and has to find it from the bytes. Two traces
  // are written each time because a file with one trace is refused.
  SegyBuilder ieee(5, 2, false);
  ieee.AddTrace({FloatBits(2.5f), FloatBits(-3.0f)}, 2);
  ieee.AddTrace({FloatBits(7.0f), FloatBits(0.25f)}, 2);
  ararofdoubleM traces;
  ASSERT_TRUE(ReadSegyTraces(ieee.Bytes(), traces));
  EXPECT_EQ(traces[1], (arofdoubleM{7.0, 0.25}));

  SegyBuilder shorts(3, 2, false);
  // The word 0xFFFB must be sign-extended when read, or it would come back as 65531.
  shorts.AddTrace({static_cast<std::uint32_t>(-5 & 0xFFFF), 12}, 2);
  shorts.AddTrace({1, 2}, 2);
  ASSERT_TRUE(ReadSegyTraces(shorts.Bytes(), traces));
  EXPECT_EQ(traces[0], (arofdoubleM{-5.0, 12.0}));

  SegyBuilder ints(2, 2, true);
  // -70000 does not fit in 16 bits, so reading too few bytes would show up here.
  ints.AddTrace({static_cast<std::uint32_t>(-70000), 3}, 2);
  ints.AddTrace({4, 5}, 2);
  ASSERT_TRUE(ReadSegyTraces(ints.Bytes(), traces));
  EXPECT_EQ(traces[0], (arofdoubleM{-70000.0, 3.0}));
}

TEST(SegyReader, DamagedFilesAreRefused) {
  // The lambda returns a copy, since its plain return type drops the reference from Bytes(). Each
  // case can therefore damage its own file. One trace takes 240 + 4 * 4 = 256 bytes, the whole
  // file 3600 + 3 * 256 = 4368.
  auto valid = [] {
    SegyBuilder b(1, 4, true);
    for (int t = 0; t < 3; ++t) b.AddTrace({0x41100000u, 0x41100000u, 0x41100000u, 0x41100000u}, 4);
    return b.Bytes();
  };
  ararofdoubleM traces;
  ASSERT_TRUE(ReadSegyTraces(valid(), traces));
  struct Case {
    const char* what;
    std::string bytes;
  };
  std::vector<Case> cases;
  std::string truncated = valid();
  // Leaves the last trace 10 of its 16 sample bytes.
  truncated.resize(truncated.size() - 6);
  cases.push_back({"last trace cut short", truncated});
  cases.push_back({"only the headers", valid().substr(0, 3700)});
  std::string inflated = valid();
  inflated[3600 + 114] = static_cast<char>(0x75);  // 30000+ samples in the first trace
  cases.push_back({"trace count beyond the file", inflated});
  std::string huge = valid();
  huge[3600 + 114] = huge[3600 + 115] = 0;  // the trace defers to the binary header ...
  // The count becomes 0x7F04 = 32516, or 130064 bytes of samples in a file of 4368.
  huge[3220] = 0x7F;                        // ... which claims 32000+ samples
  cases.push_back({"binary header count beyond the file", huge});
  std::string format = valid();
  format[3225] = 4;
  cases.push_back({"unsupported format", format});
  SegyBuilder unequal(1, 2, true);
  unequal.AddTrace({0x41100000u, 0x41100000u}, 2);
  unequal.AddTrace({0x41100000u, 0x41100000u, 0x41100000u}, 3);
  unequal.AddTrace({0x41100000u, 0x41100000u}, 2);
  cases.push_back({"traces of unequal length", unequal.Bytes()});
  SegyBuilder single(1, 2, true);
  single.AddTrace({0x41100000u, 0x41100000u}, 2);
  cases.push_back({"a single trace", single.Bytes()});
  for (const Case& c : cases) {
    std::string message;
    // Filled beforehand, so that the check for empty traces proves that a refused file clears the
    // old result.
    traces = {{1.0}};
    EXPECT_FALSE(ReadSegyTraces(c.bytes, traces, &message)) << c.what;
    EXPECT_FALSE(message.empty()) << c.what;
    EXPECT_TRUE(traces.empty()) << c.what;
  }
}

TEST(SegyPicture, SizeFollowsTraceAndSampleCounts) {
  const struct {
    // The sizes fit (n - 1) * step + 1, with the step the whole part of 199 / (n - 1). For 100
    // traces that is 199 / 99 = 2, so 99 * 2 + 1 = 199; for 3 samples 199 / 2 = 99, so 2 * 99 + 1
    // = 199.
    int traces, samples, width, height;
  } cases[] = {
      {100, 2, 199, 200},   // sx 2; two samples spread by 199
      {101, 2, 101, 200},   // sx 1
      {300, 401, 200, 400}, // averaged into 200 traces of 400 samples, sx = sy = 1
      {2, 3, 200, 199},
  };
  for (const auto& c : cases) {
    ararofdoubleM traces(c.traces, arofdoubleM(c.samples));
    for (int j = 0; j < c.traces; ++j)
      for (int k = 0; k < c.samples; ++k) traces[j][k] = j + k;
    const SegyPicture p = SegyTracesToPicture(traces);
    EXPECT_EQ(p.Width, c.width) << c.traces << " x " << c.samples;
    EXPECT_EQ(p.Height, c.height) << c.traces << " x " << c.samples;
    EXPECT_EQ(p.Grey.size(), static_cast<size_t>(c.width) * c.height);
  }
}

TEST(SegyPicture, LowValuesDarkHighValuesLight) {
  // Values rising along the samples: the top row dark, the bottom row light,
  // the box average of 401 samples keeps the trend.
  ararofdoubleM traces(3, arofdoubleM(401));
  for (auto& t : traces)
    for (int k = 0; k < 401; ++k) t[k] = k;
  const SegyPicture p = SegyTracesToPicture(traces);
  ASSERT_EQ(p.Height, 400);
  EXPECT_EQ(p.Grey[0], 0);
  // Rows are stored one after another from the top, so this is the first pixel of the bottom row.
  EXPECT_EQ(p.Grey[static_cast<size_t>(p.Height - 1) * p.Width], 255);
  EXPECT_LT(p.Grey[static_cast<size_t>(100) * p.Width], p.Grey[static_cast<size_t>(300) * p.Width]);
  // A flat section is mid grey.
  const SegyPicture flat = SegyTracesToPicture(ararofdoubleM(2, arofdoubleM(2, 5.0)));
  EXPECT_EQ(flat.Grey[0], 128);
}

TEST(SegyPicture, OneHugeSampleAmongSmallOnesIsWhite) {
  // 3e38 against a spread of 1e-30 is far beyond any int once scaled to grey.
  ararofdoubleM traces(60, arofdoubleM(2, 0.0));
  for (int j = 0; j < 60; ++j) traces[j][1] = 1e-30 * j;
  // The extremes sit in opposite corners of the section, so they must appear as the last and first
  // pixels. The scaled value has to be limited before it becomes an integer, because converting an
  // out-of-range float is undefined.
  traces[59][1] = 3e38;
  traces[0][0] = -3e38;
  const SegyPicture p = SegyTracesToPicture(traces);
  ASSERT_FALSE(p.Grey.empty());
  EXPECT_EQ(p.Grey.back(), 255);
  EXPECT_EQ(p.Grey.front(), 0);
}

TEST(SegyPicture, FileWrittenByTheTestLoads) {
  TempFolder dir;
  SegyBuilder b(1, 2, true);
  b.AddTrace({0x41100000u, 0x42640000u}, 2);
  b.AddTrace({0x41100000u, 0x42640000u}, 2);
  dir.Write("a.sgy", b.Bytes());
  SegyPicture p;
  std::string message;
  ASSERT_TRUE(LoadSegyPicture(dir.File("a.sgy"), p, &message)) << message;
  // Two traces are one step of 199 apart, hence 200 pixels. The top row comes from the sample 1.0
  // and the bottom row from 100.0.
  EXPECT_EQ(p.Width, 200);
  EXPECT_EQ(p.Grey.front(), 0);
  EXPECT_EQ(p.Grey.back(), 255);
  EXPECT_FALSE(LoadSegyPicture(dir.File("missing.sgy"), p, &message));
}

// Every real instrument file that the text readers take, read with its own
// reader: the station and channel counts and a few readings copied by hand
// from the file's text say what is read; a digest of every field the reader
// sets (taken before the readers' number conversion and station making were
// sped up) says that nothing else changed, bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/project_state.h"
#include "import/frequency_conventions.h"
#include "import/frequency_readers.h"
#include "import/skytem_reader.h"
#include "import/temfast_reader.h"
#include "import/usf_reader.h"
#include "import_test_support.h"
#include "project_digest.h"
#include "reader_fixtures.h"
#include "reader_test_support.h"

namespace {

using RealReader = bool (*)(const ImportRequest&, po&, std::string&);

// A reading at a known place: the station (in file order) and its title,
// the channel time and, for readers that key their channels by sweep, the
// key (-1: any).
struct KnownReading {
  size_t station;
  const char* title;
  double time;
  double key;
  double value;
};

struct RealFile {
  const char* file;
  RealReader read;
  size_t stations;
  size_t channels;
  std::vector<KnownReading> readings;
  std::uint64_t digest;
};

class RealFileDigest : public ImportFixture {
 protected:
  void SetUp() override {
    ImportFixture::SetUp();
    ResetGemSettings();
  }
  void TearDown() override {
    ResetGemSettings();
    ImportFixture::TearDown();
  }
  bool Read(const RealFile& f, po& target, std::string& message) {
    ImportRequest q;
    q.FileName = RealData(f.file);
    q.Files = {q.FileName};
    q.TempFolder = dir.Dir();
    q.Ask = &prompt;
    return f.read(q, target, message);
  }
};

TEST_F(RealFileDigest, TimeDomainFilesReadAsTheirTextSays) {
  SKIP_WITHOUT_REALDATA();
  // Signals: TEM-FAST E/I in V/A and USF voltages in V/(A m2) are kept in
  // uV; USF gates sit at TIME + TIME_DELAY, scaled by FIELD_SHIFT_FACTOR
  // (sweep 1: -3e-7 s and 0.95, sweep 2: 0 and 1.02), and rows of QUALITY 0
  // are left out. SkyTEM gates LM_Z_G01[9..25] and HM_Z_G01[10..37] are
  // channels 0..16 and 17..44, their values scaled as value / 1e6 * 337.
  const RealFile files[] = {
      {"temfast48/20220525_salzlacken_txt.tem",
       ImportTemFast,
       2,
       37,
       // first row of the first sounding; last row of the second
       {{0, "TEM_P2_1", 4.06e-6, -1, 1.187e6}, {1, "TEM_P2_1", 3826.1e-6, -1, 21.78}},
       10889588242701744625u},
      {"temfast48/20210714-sbl_txt.tem",
       ImportTemFast,
       3,
       20,
       {{0, "L001", 5.07e-6, -1, 3.079e5}, {2, "L003", 238.83e-6, -1, 62.42}},
       8554888163355611169u},
      {"temfast48/20221109-hb_txt.tem",
       ImportTemFast,
       30,
       36,
       {{0, "L01", 4.06e-6, -1, 4.691e4},
        {0, "L01", 7.08e-6, -1, 8.556e3},
        {29, "P08", 1913.1e-6, -1, 8.564}},
       10200514625323773730u},
      {"usf/L001_S001_2025_0108_104414.usf",
       ImportUsf,
       1,
       22,
       {{0, "line001_001", 1.09820e-05 - 3e-7, 1, 3.85493e-07 * 1e6 * 0.95},
        {0, "line001_001", 6.25700e-04, 2, 9.44831e-11 * 1e6 * 1.02}},
       11900974491236631421u},
      {"usf/L001_S002_2025_0108_104614.usf",
       ImportUsf,
       1,
       24,
       {{0, "line001_002", 1.09820e-05 - 3e-7, 1, 3.82625e-07 * 1e6 * 0.95},
        {0, "line001_002", 9.74995e-04, 2, 9.26304e-11 * 1e6 * 1.02}},
       4911086716275672220u},
      {"usf/L001_S005_2025_0108_094849.usf",
       ImportUsf,
       1,
       26,
       {{0, "line001_005", 1.09820e-05 - 3e-7, 1, 3.50440e-06 * 1e6 * 0.95},
        {0, "line001_005", 1.51928e-03, 2, -4.79627e-11 * 1e6 * 1.02}},
       9614568959147499745u},
      {"skytem/2022.02.test.xyz",
       ImportSkyTem,
       2,
       SkyTemChannels,
       {{0, "", SkyTemGateTime(0), -1, 9.27379e+01 / 1e6 * 337.0},
        {0, "", SkyTemGateTime(1), -1, 8.18947e+01 / 1e6 * 337.0},
        {1, "", SkyTemGateTime(17), -1, 5.73620e+01 / 1e6 * 337.0}},
       8528374106104788061u},
  };
  for (const RealFile& f : files) {
    SCOPED_TRACE(f.file);
    po target;
    std::string message;
    ASSERT_TRUE(Read(f, target, message)) << message;
    const ProfileData& p = target.Profile;
    ASSERT_EQ(p.Stations.size(), f.stations);
    EXPECT_EQ(p.Times.size(), f.channels);
    for (const StationData& s : p.Stations) {
      ASSERT_EQ(s.Data[1].size(), 1u) << s.Title;
      EXPECT_EQ(s.Data[1][0].size(), f.channels) << s.Title;
      size_t gates = 0;
      for (const ABCDMNOPrecords& rx : s.Setup.Receivers) gates += rx.Gates.size();
      EXPECT_EQ(gates, f.channels) << s.Title;
    }
    for (const KnownReading& k : f.readings) {
      const StationData& s = p.Stations[k.station];
      EXPECT_EQ(s.Title, k.title);
      EXPECT_DOUBLE_EQ(SignalAt(target, s, k.time, 0, k.key), k.value) << k.title << " at " << k.time;
    }
    EXPECT_EQ(ProjectDigest(target), f.digest);
  }
}

TEST_F(RealFileDigest, SkyTemSoundingsKeepTheirPlacesAndHeights) {
  SKIP_WITHOUT_REALDATA();
  po target;
  std::string message;
  ASSERT_TRUE(Read({"skytem/2022.02.test.xyz", ImportSkyTem, 2, SkyTemChannels, {}, 0}, target, message))
      << message;
  ASSERT_EQ(target.Profile.Stations.size(), 2u);
  // E_UTM32N, N_UTM32N, Alt and Height of the two rows.
  const struct {
    double x, y, alt, height, lastHigh;
  } rows[] = {{615963.6, 6569873.8, 106.0, 92.6, 5.29794e-03},
              {615944.2, 6569889.3, 105.4, 92.0, 8.41254e-03}};
  for (size_t k = 0; k < 2; ++k) {
    const StationData& s = target.Profile.Stations[k];
    EXPECT_EQ(s.X, rows[k].x);
    EXPECT_EQ(s.Y, rows[k].y);
    EXPECT_EQ(s.Z, rows[k].alt);
    EXPECT_EQ(s.Setup.TxElevation, rows[k].height);
    EXPECT_EQ(s.Setup.RxElevation, rows[k].height + 2.0);
    // HM_Z_G01[35], the file's last gate but two of the high moment: channel 42.
    EXPECT_DOUBLE_EQ(s.Data[1][0][42], rows[k].lastHigh / 1e6 * 337.0);
  }
}

TEST_F(RealFileDigest, GroundTwoCoilProfileReadsAsItsTextSays) {
  SKIP_WITHOUT_REALDATA();
  po target;
  std::string message;
  ASSERT_TRUE(
      Read({"ix1d_frequency/groundbasedMaxMin_example.xyz", ImportIx1dFrq, 115, 10, {}, 0}, target, message))
      << message;
  const ProfileData& p = target.Profile;
  ASSERT_EQ(p.Stations.size(), 115u);
  ASSERT_EQ(p.Times.size(), 10u);
  // Rows 1 and 115 (X, Y, then in-phase and quadrature in percent at 110,
  // 220, ... Hz): amplitude and phase of each frequency.
  const struct {
    size_t station;
    double x, y, f, I, Q;
  } known[] = {
      {0, 2, -25, 110, 4.98, 3.03},
      {0, 2, -25, 56320, -51.62, -13.32},
      {114, 2, 1115, 110, 12.11, 4.97},
      {114, 2, 1115, 14080, -0.66, -87.77},
  };
  for (const auto& k : known) {
    const StationData& s = p.Stations[k.station];
    SCOPED_TRACE(k.f);
    EXPECT_EQ(s.X, k.x);
    EXPECT_EQ(s.Y, k.y);
    const size_t ch = ChannelOfFrequency(p, k.f);
    ASSERT_LT(ch, 10u);
    EXPECT_DOUBLE_EQ(s.Data[0][0][ch], std::hypot(k.I / 100, k.Q / 100));
    EXPECT_NEAR(s.Data[1][0][ch], std::atan2(k.Q, k.I) * 180 / M_PI, 1e-12);
  }
  EXPECT_EQ(ProjectDigest(target), 4739844116692716934u);
}

}  // namespace

// The binary ".bem" decays: header fields, the splice of the two halves,
// saturated gates, the locations table and the stations made, and files cut
// short or of an odd length.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/services.h"
#include "core/station_ops.h"
#include "import/bem_reader.h"
#include "import/reader_kit.h"
#include "import/curve_selection.h"
#include "reader_fixtures.h"

namespace {

class Locations : public BemLocationsAsker {
 public:
  ar3 shown;
  std::function<void(ar3&)> edit;
  void Ask(ar3& p) override {
    shown = p;
    if (edit) edit(p);
  }
};

class CountingSelector : public CurveSelectorAsker {
 public:
  std::vector<std::string> titles;
  bool answer = true;
  bool Ask(CurveSelection& s) override {
    titles.push_back(s.Title);
    return answer;
  }
};

class BemTest : public ReaderFixture {
 protected:
  void SetUp() override {
    ReaderFixture::SetUp();
    InstallBemLocationsAsker(&locations);
    InstallCurveSelectorAsker(&selector);
  }
  void TearDown() override {
    InstallBemLocationsAsker(nullptr);
    InstallCurveSelectorAsker(nullptr);
    ReaderFixture::TearDown();
  }
  std::string Write(const std::string& name, const BemFile& f) { return dir.File(name, f.Bytes()); }
  Locations locations;
  CountingSelector selector;
};

TEST_F(BemTest, OneDecayFileGateByGate) {
  BemFile f;
  f.samples = BemDecay(0.5);
  ASSERT_TRUE(ReadWith(ImportBem, {Write("a.bem", f)})) << message;
  ASSERT_EQ(locations.shown.size(), 1u);
  EXPECT_EQ(locations.shown[0].Name, "a");
  // Every group is shown, also one of a single file.
  ASSERT_EQ(selector.titles.size(), 1u);
  EXPECT_EQ(selector.titles[0], "Station XY:100 50, pulse: 10, size: 100");
  ASSERT_EQ(P.Profile.Stations.size(), 1u);
  const StationData& s = P.Profile.Stations[0];
  EXPECT_EQ(s.Title, "a");
  EXPECT_EQ(s.X, 100);
  EXPECT_EQ(s.Y, 50);
  EXPECT_EQ(s.Setup.TxGeometry, CentredRectangle(0, 0, 10, 10));
  const ABCDMNOPrecords& rx = s.Setup.Receivers[0];
  // A 2 x 2 m coil in a 10 x 10 m loop: a point at the centre, per its area.
  EXPECT_EQ(rx.RxType, RxHz);
  ASSERT_EQ(rx.Sweeps.size(), 1u);
  EXPECT_DOUBLE_EQ(rx.Sweeps[0].Pulse, 0.01);
  // 20 gates (the samples of one half), at the standard times and widths.
  ASSERT_EQ(rx.Gates.size(), 20u);
  EXPECT_EQ(rx.Gates[19].Time, StandardTimes[19]);
  EXPECT_EQ(rx.Gates[19].Window, StandardWindows[19]);
  for (int k : {0, 5, 19}) {
    const double sample = static_cast<double>(static_cast<float>(0.5 / (1 + k)));
    EXPECT_NEAR(SignalAt(P, s, StandardTimes[static_cast<size_t>(k)]), sample / 2 * 1e6 / 1 / 2 / 4, 1e-9) << k;
  }
  EXPECT_EQ(P.Profile.ProjectInfo[6], "AIE-2");
}

TEST_F(BemTest, InstrumentNameGoesIntoAShortInformationList) {
  for (size_t entries : {size_t{0}, size_t{4}}) {
    P.Profile.ProjectInfo.assign(entries, "kept");
    BemFile f;
    f.samples = BemDecay(0.5);
    ASSERT_TRUE(ReadWith(ImportBem, {Write("a.bem", f)})) << message;
    ASSERT_EQ(P.Profile.ProjectInfo.size(), 7u);
    EXPECT_EQ(P.Profile.ProjectInfo[6], "AIE-2");
  }
}

TEST_F(BemTest, FilesGroupIntoStationsBySiteAndLoops) {
  BemFile a, b, c, d;
  a.samples = b.samples = c.samples = d.samples = BemDecay(0.5);
  b.timeBase = 20;     // another sweep of the same station
  c.rxArea = 100;      // another receiver: another station; the loop itself
  d.samples = BemDecay(0.25);  // a repeat of a: merged in the selector
  ASSERT_TRUE(ReadWith(ImportBem, {Write("a.bem", a), Write("b.bem", b), Write("c.bem", c), Write("d.bem", d),
                                   dir.File("notes.txt", "not a decay")}))
      << message;
  ASSERT_EQ(P.Profile.Stations.size(), 2u);
  const ABCDMNOPrecords& first = P.Profile.Stations[0].Setup.Receivers[0];
  EXPECT_EQ(first.Sweeps.size(), 2u);
  const ABCDMNOPrecords& loop = P.Profile.Stations[1].Setup.Receivers[0];
  EXPECT_EQ(loop.RxType, RxLoopHz);
  EXPECT_EQ(loop.RxGeometry.size(), 4u);
  EXPECT_EQ(selector.titles.size(), 3u);  // a with d, b, c
  // The merged record: between the two readings of its group.
  const double v = SignalAt(P, P.Profile.Stations[0], StandardTimes[0], 0, 1);
  EXPECT_GT(v, 0.25 / 2 * 1e6 / 2 / 4);
  EXPECT_LT(v, 0.5 / 2 * 1e6 / 2 / 4);

  // The table drops an unchecked file and renames the station.
  P = po{};
  locations.edit = [](ar3& p) {
    p[0].Name = "site A";
    p[1].Selected = false;
  };
  ASSERT_TRUE(ReadWith(ImportBem, {Write("a.bem", a), Write("b.bem", b)}));
  ASSERT_EQ(P.Profile.Stations.size(), 1u);
  EXPECT_EQ(P.Profile.Stations[0].Title, "site A");
  EXPECT_EQ(P.Profile.Stations[0].Setup.Receivers[0].Sweeps.size(), 1u);
}

TEST_F(BemTest, SaturatedGatesAndPositiveData) {
  // Gate 3 saturated in both records (levels over 0.95 of the range 10):
  // it goes from both. Gate 6 saturated in the record of the smaller range
  // only: it takes the magnitude of the other's reading, keeping its sign.
  BemFile a, b;
  a.samples = BemDecay(0.5);
  b.samples = BemDecay(0.5);
  b.g = 3;  // range 100
  b.timeBase = a.timeBase;
  for (BemFile* f : {&a, &b}) f->samples[3] = f->samples[23] = 9.8f;
  b.samples[3] = b.samples[23] = 98;
  a.samples[6] = a.samples[26] = -9.9f;
  b.samples[6] = b.samples[26] = 3;
  gx7 ra, rb;
  ASSERT_TRUE(ReadBemFile(Write("a.bem", a), ra));
  EXPECT_NEAR(ra.Levels[6], 0.99, 1e-6);
  EXPECT_NEAR(ra.Range, 10 / 2.0, 1e-12);
  MenuChecks.SetAbsoluteDataOnLoad = true;
  ASSERT_TRUE(ReadBemFile(Write("a.bem", a), ra));
  EXPECT_GT(ra.Decay[6].Im, 0);
  MenuChecks.SetAbsoluteDataOnLoad = false;

  a.x = b.x = 7;
  ASSERT_TRUE(ReadWith(ImportBem, {Write("a.bem", a), Write("b.bem", b)})) << message;
  ASSERT_EQ(P.Profile.Stations.size(), 1u);
  // The one record left after the merge has lost gate 3: 19 gates.
  EXPECT_EQ(P.Profile.Stations[0].Setup.Receivers[0].Gates.size(), 19u);
}

TEST_F(BemTest, OddShortAndDamagedFilesAreReadSafely) {
  BemFile f;
  f.samples = BemDecay(0.5);
  // Two stray bytes at the end, and a file cut inside its samples.
  std::string odd = f.Bytes() + "xy";
  ASSERT_TRUE(ReadWith(ImportBem, {dir.File("odd.bem", odd)})) << message;
  EXPECT_EQ(P.Profile.Stations[0].Setup.Receivers[0].Gates.size(), 20u);
  std::string cut = f.Bytes();
  cut.resize(64 + 4 * 13 + 3);
  P = po{};
  ASSERT_TRUE(ReadWith(ImportBem, {dir.File("cut.bem", cut)})) << message;
  EXPECT_LE(P.Profile.Stations[0].Setup.Receivers[0].Gates.size(), 7u);
  // A header cut short, an inflated sample count, no current: refused or
  // read within the file; never past its end.
  BemFile big = f;
  std::string inflated = big.Bytes();
  const int16_t huge = 32767;
  std::memcpy(&inflated[22], &huge, 2);
  BemFile none = f;
  none.current = 0;
  for (const auto& [name, bytes, ok] : {std::tuple{"short.bem", f.Bytes().substr(0, 40), false},
                                         std::tuple{"inflated.bem", inflated, true},
                                         std::tuple{"none.bem", none.Bytes(), false}}) {
    SCOPED_TRACE(name);
    P = po{};
    EXPECT_EQ(ReadWith(ImportBem, {dir.File(name, bytes)}), ok);
    if (!ok) {
      EXPECT_NE(message.find(name), std::string::npos) << message;
    }
  }
  // Random damage ends cleanly.
  std::mt19937_64 rng(131);
  const std::string intact = f.Bytes();
  for (int k = 0; k < 60; ++k) {
    std::string d = intact;
    std::uniform_int_distribution<size_t> at(0, d.size() - 1);
    for (int j = 0; j < 4; ++j) d[at(rng)] = static_cast<char>(rng());
    if (k % 3 == 0) d.resize(at(rng));
    P = po{};
    EXPECT_NO_THROW(ReadWith(ImportBem, {dir.File("damaged.bem", d)}));
  }
}

}  // namespace

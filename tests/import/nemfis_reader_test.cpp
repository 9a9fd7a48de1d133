// The Nemfis reader: profiles of hand-written ".nempr" files, the value and
// phase blocks under each kind and normalisation, coordinate files, and the
// files it refuses.
#include <cmath>

#include "core/ares_filter.h"
#include "core/project_image.h"
#include "import/frequency_readers.h"
#include "reader_fixtures.h"

namespace {

// A ".nempr" text of three frequencies (100, 1000, 10000 Hz) and four
// stations with the given fifth line and value blocks.
std::string Nempr(const std::string& head, const std::vector<std::string>& first,
                  const std::vector<std::string>& second = {}) {
  std::string s = "title\n1 2\n50\n100\n" + head + "\n3\n100 1.5 2.5\n1000 1.6 2.6\n10000 1.7 2.7\n0 10 20 30\n";
  for (const std::string& l : first) s += l + "\n";
  if (!second.empty()) {
    s += "**\n";
    for (const std::string& l : second) s += l + "\n";
  }
  return s;
}

const std::vector<std::string> kBlock = {"0.1 0.2 0.3 0.4", "1.1 1.2 1.3 1.4", "2.1 2.2 2.3 2.4"};

// Answers the height box and the lat/lon question.
class HeightPrompt : public ScriptedImportPrompt {
 public:
  std::deque<std::string> heights;
  int asked = 0;
  std::optional<std::string> InputText(const std::string& caption, const std::string&,
                                       const std::string& initial) override {
    EXPECT_EQ(caption, "Set survey height");
    EXPECT_EQ(initial, "0");
    ++asked;
    if (heights.empty()) return std::nullopt;
    const std::string h = heights.front();
    heights.pop_front();
    return h;
  }
};

class NemfisReaderTest : public ReaderFixture {
 protected:
  bool Read(const arofstrM& files) { return ReadWith(ImportNemfis, files, true, &ask); }
  const StationData& St(size_t j) const { return P.Profile.Stations[j]; }
  HeightPrompt ask;
};

TEST_F(NemfisReaderTest, ProfileOfAmplitudesAndPhases) {
  ask.heights = {"30"};
  FilterLength = 100;
  ASSERT_TRUE(Read({dir.File("p.nempr", kNemfis)})) << message;
  const ProfileData& prof = P.Profile;
  // The frequency lines fill the channels from the last one back.
  EXPECT_TIMES(prof.Times, {1e-4, 1e-3, 1e-2});
  ASSERT_EQ(prof.Stations.size(), 4u);
  EXPECT_EQ(FemNormFactors[0], (arofdoubleM{1.7, 1.6, 1.5}));
  EXPECT_EQ(FemNormFactors[1], (arofdoubleM{2.7, 2.6, 2.5}));
  EXPECT_EQ(FemNormalizationMode, 1);
  EXPECT_EQ(ResponsePartMode, 0);
  EXPECT_EQ(FilterLength, 180);
  EXPECT_FALSE(TimeDomain);
  EXPECT_FALSE(prof.HasCurrents);
  struct Expect {
    double x;
    arofdoubleM amplitude, phase;
  };
  // Value line k fills channel k of every station, in the file's station order.
  const Expect table[] = {{0, {0.1, 1.1, 2.1}, {-5, 10, -30}},
                          {10, {0.2, 1.2, 2.2}, {-6, 20, -20}},
                          {20, {0.3, 1.3, 2.3}, {-7, 30, -25}},
                          {30, {0.4, 1.4, 2.4}, {-8, 40, -15}}};
  for (size_t j = 0; j < 4; ++j) {
    SCOPED_TRACE(j);
    const StationData& s = St(j);
    EXPECT_EQ(s.Title, std::to_string(j + 1));
    EXPECT_EQ(s.X, table[j].x);
    EXPECT_EQ(s.Y, 0);
    EXPECT_EQ(s.Data[0][0], table[j].amplitude);
    EXPECT_EQ(s.Data[1][0], table[j].phase);
    EXPECT_TRUE(s.ComponentUsed[0] && s.ComponentUsed[1]);
    const multireceiver& su = s.Setup;
    EXPECT_EQ(su.Mode, 5);
    EXPECT_EQ(su.TxType, TxVMD);
    EXPECT_EQ(su.TxElevation, 30);
    EXPECT_EQ(su.RxElevation, 30);
    ASSERT_EQ(su.Receivers.size(), 2u);
    EXPECT_EQ(su.Receivers[0].RxType, RxHz);
    EXPECT_EQ(su.Receivers[0].RxGeometry, (arofcomplexM{{50, 0}}));
    EXPECT_EQ(su.Receivers[1].RxGeometry, (arofcomplexM{{100, 0}}));
    EXPECT_EQ(su.Receivers[1].Times.size(), 3u);
    for (bool a : s.ParamActive) EXPECT_TRUE(a);
  }
}

TEST_F(NemfisReaderTest, BlocksByKindAndNormalisation) {
  struct Case {
    const char* head;
    bool phases;
    arofdoubleM amplitude0, phase0;  // station 1
  };
  const double M = MissingValue;
  const Case cases[] = {
      // Kind 0: amplitudes, the phase block negated under normalisation 0.
      {"0 0 0", true, {0.1, 1.1, 2.1}, {-1, -2, -3}},
      {"0 0 2", true, {0.1, 1.1, 2.1}, {1, 2, 3}},
      // Kind 3 stores its first block as phases: negated (0), as written (1), not at all (2).
      {"3 0 0", false, {M, M, M}, {-0.1, -1.1, -2.1}},
      {"3 0 1", false, {M, M, M}, {0.1, 1.1, 2.1}},
      {"3", false, {M, M, M}, {M, M, M}},
      {"3", true, {M, M, M}, {1, 2, 3}},
  };
  const std::vector<std::string> phases = {"1 1 1 1", "2 2 2 2", "3 3 3 3"};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.head) + (c.phases ? " with phases" : ""));
    P = po{};
    const bool ok = Read({dir.File("k.nempr", Nempr(c.head, kBlock, c.phases ? phases : std::vector<std::string>{}))});
    ASSERT_TRUE(ok) << message;
    EXPECT_EQ(St(0).Data[0][0], c.amplitude0);
    EXPECT_EQ(St(0).Data[1][0], c.phase0);
  }
  EXPECT_EQ(FemNormalizationMode, 2);  // one or two numbers on line 5 give 2
}

TEST_F(NemfisReaderTest, PhasesInTheOtherSenseAreTurned) {
  // Normalisation 0: a mean below -120 moves the phases by -180.
  ASSERT_TRUE(Read({dir.File("a.nempr", Nempr("0 0 0", kBlock, {"150 5 5 5", "150 5 5 5", "150 5 5 5"}))}));
  EXPECT_EQ(St(0).Data[1][0], (arofdoubleM{-330, -330, -330}));
  EXPECT_EQ(St(1).Data[1][0], (arofdoubleM{-5, -5, -5}));
  // Normalisation 1: a mean below -10 changes the sign; -5 stays.
  ASSERT_TRUE(Read({dir.File("b.nempr", Nempr("0 0 1", kBlock, {"-20 -5 0 0", "-20 -5 0 0", "-20 -5 0 0"}))}));
  EXPECT_EQ(St(0).Data[1][0], (arofdoubleM{20, 20, 20}));
  EXPECT_EQ(St(1).Data[1][0], (arofdoubleM{-5, -5, -5}));
}

TEST_F(NemfisReaderTest, CoordinateFilesArePairedWithTheStations) {
  const std::string coords = dir.File("xy.dat", "x y z\n100 200 5\n110 200 6\nheader again\n120 200\n");
  ask.answers = {false};
  ASSERT_TRUE(Read({dir.File("p.nempr", kNemfis), coords})) << message;
  EXPECT_EQ(ask.questions, (std::vector<std::string>{"Convert lat/lon to X/Y?"}));
  const double expect[4][3] = {{100, 200, 5}, {110, 200, 0}, {120, 200, 0}, {30, 0, 0}};
  for (size_t j = 0; j < 4; ++j) {
    EXPECT_EQ(St(j).X, expect[j][0]) << j;
    EXPECT_EQ(St(j).Y, expect[j][1]) << j;
    EXPECT_EQ(St(j).Z, expect[j][2]) << j;
  }
  // Latitudes and longitudes become UTM metres of the first point's zone.
  ask.answers = {true};
  P = po{};
  ASSERT_TRUE(Read({dir.File("p.nempr", kNemfis), dir.File("ll.dat", "9 45 10\n9.001 45 11\n")})) << message;
  EXPECT_EQ(UtmZone, 32);
  EXPECT_NEAR(St(0).X, 500000, 1e-6);  // 9 E is the zone's central meridian
  EXPECT_NEAR(St(0).Y, 0.9996 * 4984944.38, 1.0);  // k0 times the meridian arc to 45 N
  EXPECT_EQ(St(1).Z, 11);
}

TEST_F(NemfisReaderTest, HeightIsAskedOnceForTheSelection) {
  ask.heights = {"12"};
  ASSERT_TRUE(Read({dir.File("a.nempr", kNemfis), dir.File("b.nempr", Nempr("0 0 1", kBlock))})) << message;
  EXPECT_EQ(ask.asked, 1);
  EXPECT_EQ(St(0).Setup.TxElevation, 12);
  // The last file's stations are the project's.
  EXPECT_EQ(St(0).Data[1][0], (arofdoubleM{MissingValue, MissingValue, MissingValue}));
}

TEST_F(NemfisReaderTest, RefusedFilesLeaveTheSettingsAlone) {
  FilterLength = 100;
  FemNormalizationMode = 2;
  const struct {
    const char* name;
    std::string text;
  } bad[] = {
      {"kind.nempr", Nempr("5 0 1", kBlock)},
      {"short.nempr", Nempr("0 0 1", {"0.1 0.2 0.3 0.4", "1.1 1.2"})},
      {"cut.nempr", Nempr("0 0 1", {"0.1 0.2 0.3 0.4"})},
      {"nofreq.nempr", "t\n1\n50\n100\n0 0 1\n0\n1 2 3\n"},
      {"count.nempr", "t\n1\n50\n100\n0 0 1\n99999999\n1 2 3\n"},
  };
  for (const auto& b : bad) {
    SCOPED_TRACE(b.name);
    P = po{};
    EXPECT_FALSE(Read({dir.File(b.name, b.text)}));
    EXPECT_NE(message.find(b.name), std::string::npos) << message;
    EXPECT_EQ(FilterLength, 100);
    EXPECT_EQ(FemNormalizationMode, 2);
  }
  // Coordinates alone make no station; a height that is no number is refused.
  EXPECT_FALSE(Read({dir.File("xy.dat", "1 2 3\n")}));
  ask.heights = {"high"};
  EXPECT_FALSE(Read({dir.File("p.nempr", kNemfis)}));
}

TEST_F(NemfisReaderTest, OpensThroughTheDispatcherAndSurvivesTheFieldDataFile) {
  ASSERT_TRUE(ImportFiles(134, {dir.File("p.nempr", kNemfis)}));
  ASSERT_EQ(P.Profile.AllStations.size(), 4u);
  const std::string tdf = dir.Path("written.tdf");
  std::string m;
  ASSERT_TRUE(WriteTdfFile(tdf, P, true, &m)) << m;
  po second;
  ImportRequest q;
  q.FileName = tdf;
  q.Files = {tdf};
  q.TempFolder = dir.Dir();
  ASSERT_TRUE(ImportDataFile(q, second));
  ASSERT_EQ(second.Profile.AllStations.size(), 4u);
  for (size_t j = 0; j < 4; ++j) {
    const StationData& a = P.Profile.AllStations[j];
    const StationData& b = second.Profile.AllStations[j];
    EXPECT_EQ(a.Title, b.Title);
    EXPECT_EQ(a.X, b.X);
    for (int c = 0; c < 2; ++c)
      for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(b.Data[c][0][k], a.Data[c][0][k], 1e-3) << j << " " << c << " " << k;
  }
}

}  // namespace

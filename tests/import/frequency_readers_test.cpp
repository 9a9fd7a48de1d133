// The frequency-domain readers and what they share: the conductivity
// conversion, the settings the dialog hands over, the stations read from hand-
// written files and from a real export.
#include <cmath>

#include "core/ares_filter.h"
#include "import/frequency_conventions.h"
#include "import/frequency_readers.h"
#include "reader_fixtures.h"

namespace {

TEST(FrequencyConventions, QuadratureFromConductivityAndBack) {
  struct Case {
    double sigma, f, s, q;
  };
  const Case cases[] = {
      {10, 10000, 1, 1.9739e-4},
      {10, 10000, 2, 4 * 1.9739e-4},     // the square of the spacing
      {20, 5000, 1, 1.9739e-4},          // sigma and f enter as a product
      {-10, 10000, 1, 1.9739e-4},        // a magnitude
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sigma);
    const double q = QuadratureFromConductivity(c.sigma, c.f, c.s);
    EXPECT_NEAR(q, c.q, 5e-9 * c.s * c.s);
    EXPECT_NEAR(ConductivityFromQuadrature(q, c.f, c.s), std::fabs(c.sigma), 1e-9);
  }
}

TEST(FrequencyConventions, ColumnNamesAndHeaderNumbers) {
  struct Case {
    const char* name;
    double f;
  };
  const Case names[] = {{"110hz_i", 110}, {"56320hz_q", 56320}, {"900", 900}, {"_q900", 900},
                        {"elev", MissingValue}, {"x", MissingValue}, {"abc_i", MissingValue}};
  for (const Case& c : names) EXPECT_EQ(Ix1dFrequencyFromName(c.name), c.f) << c.name;
  EXPECT_EQ(LastNumberOfLine("/coil separation:50.0 metres"), 50.0);
  EXPECT_EQ(LastNumberOfLine("separation 12 then 7.5m"), 7.5);
  EXPECT_EQ(LastNumberOfLine("no number here"), MissingValue);
  EXPECT_EQ(LineToNumbers("1 word\t3"), (arofdoubleM{1, MissingValue, 3}));
}

// The dialog as a user fills it, recording what it was shown.
class ScriptedSettings : public GemSettingsAsker {
 public:
  bool answer = true;
  std::string units = "Percent", height = "1";
  int configuration = 0;
  bool positive = false, phase = true;
  Tgemfrm shown;
  bool Ask(Tgemfrm& d) override {
    shown = d;
    d.ComboBox1 = units;
    d.Edit2 = height;
    d.ComboBox2 = configuration;
    d.CheckBox2 = positive;
    d.CheckBox1 = phase;
    return answer;
  }
};

class Ix1dFrqTest : public ReaderFixture {
 protected:
  void SetUp() override {
    ReaderFixture::SetUp();
    ResetGemSettings();
    InstallGemSettingsAsker(&settings);
  }
  void TearDown() override {
    InstallGemSettingsAsker(nullptr);
    ResetGemSettings();
    ReaderFixture::TearDown();
  }
  bool Read(const std::string& text) { return ReadWith(ImportIx1dFrq, {dir.File("f.xyz", text)}); }
  ScriptedSettings settings;
};

TEST_F(Ix1dFrqTest, StationsOfAHandWrittenExport) {
  settings.height = "2.5";
  ASSERT_TRUE(Read(kIx1dFrq)) << message;
  // The dialog offered the file's separation and its own units.
  EXPECT_EQ(settings.shown.Edit4, "40");
  EXPECT_EQ(settings.shown.Label1, "Units");
  EXPECT_EQ(settings.shown.ComboBox1Items, (arofstrM{"Percent", "PPM"}));
  EXPECT_FALSE(settings.shown.StepAndFactorShown);
  EXPECT_EQ(GemSettings().Label1, "Select line");
  EXPECT_EQ(GemSettings().CheckBox2Caption, "Phase mul  (-1)");
  EXPECT_TRUE(GemSettings().StepAndFactorShown);

  const ProfileData& prof = P.Profile;
  EXPECT_TIMES(prof.Times, {1.0 / 900, 1.0 / 3600});
  EXPECT_FALSE(TimeDomain);
  EXPECT_FALSE(NegatePhase);
  struct Expect {
    double x, elev, a0, p0, a1, p1;
  };
  const double M = MissingValue;
  const double deg = 180.0 / M_PI;
  const Expect expect[] = {
      {100, 12.5, 0.05, std::atan2(4, 3) * deg, 0.1, std::atan2(-8, -6) * deg},
      {110, 13, M, M, 0.1, 0},  // I = Q = 0 gives nothing
      {140, 15, std::hypot(0.01, 0.01), 135, M, M},
  };
  // The short row and the row without an in-phase value make no station.
  ASSERT_EQ(prof.Stations.size(), std::size(expect));
  for (size_t i = 0; i < std::size(expect); ++i) {
    SCOPED_TRACE(i);
    const StationData& s = prof.Stations[i];
    const Expect& e = expect[i];
    EXPECT_EQ(s.Title, std::to_string(i + 1));
    EXPECT_EQ(s.X, e.x);
    EXPECT_EQ(s.Y, 200);
    EXPECT_EQ(s.TopDepth, e.elev);
    EXPECT_EQ(s.Setup.Mode, 99);
    EXPECT_EQ(s.Setup.TxType, TxVMD);
    EXPECT_EQ(s.Setup.TxElevation, 2.5);
    EXPECT_EQ(s.Setup.RxElevation, 2.5);
    ASSERT_EQ(s.Setup.Receivers.size(), 1u);
    EXPECT_EQ(s.Setup.Receivers[0].RxType, RxHz);
    EXPECT_EQ(s.Setup.Receivers[0].RxGeometry[0].Re, 40);
    const double want[2][2] = {{e.a0, e.a1}, {e.p0, e.p1}};
    for (int c = 0; c < 2; ++c)
      for (int k = 0; k < 2; ++k) {
        const double v = s.Data[c][0][k], w = want[c][k];
        if (w == M)
          EXPECT_EQ(v, M) << c << k;
        else
          EXPECT_NEAR(v, w, 1e-12 * (1 + std::fabs(w))) << c << k;
      }
  }
}

TEST_F(Ix1dFrqTest, UnitsPhaseChoicesAndConfiguration) {
  struct Case {
    const char* units;
    bool positive, phase;
    int configuration;
    double amplitude, phase0;
  };
  const double deg = 180.0 / M_PI;
  const Case cases[] = {
      {"Percent", false, true, 0, 0.05, std::atan2(4, 3) * deg},
      {"PPM", false, true, 0, 5e-6, std::atan2(4, 3) * deg},
      {"Percent", true, true, 1, 0.05, std::atan(4.0 / 3.0) * deg},
      {"Percent", false, false, 0, 0.05, MissingValue},
  };
  const std::string text = Crlf({"x elev 10_i 10_q", "1 2 3 4 9 9"});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.units) + (c.positive ? " positive" : "") + (c.phase ? "" : " no phase"));
    settings.units = c.units;
    settings.positive = c.positive;
    settings.phase = c.phase;
    settings.configuration = c.configuration;
    ASSERT_TRUE(Read(text)) << message;
    const StationData& s = P.Profile.Stations[0];
    EXPECT_EQ(s.Position, 1);  // one coordinate column is the position
    EXPECT_NEAR(s.Data[0][0][0], c.amplitude, 1e-15);
    if (c.phase0 == MissingValue)
      EXPECT_EQ(s.Data[1][0][0], MissingValue);
    else
      EXPECT_NEAR(s.Data[1][0][0], c.phase0, 1e-12);
    EXPECT_EQ(NegatePhase, c.positive);
    EXPECT_EQ(s.Setup.TxType, c.configuration == 1 ? TxHMD : TxVMD);
    EXPECT_EQ(s.Setup.Receivers[0].RxType, c.configuration == 1 ? RxHxy : RxHz);
    // The default separation when the header gives none.
    EXPECT_EQ(settings.shown.Edit4, "25");
  }
}

TEST_F(Ix1dFrqTest, RefusedFilesAndCancelledDialog) {
  struct Case {
    const char* what;
    std::string text;
  };
  const Case cases[] = {
      {"column line below the ninth line", Crlf({"a", "b", "c", "d", "e", "f", "g", "h", "i", "x y 10_i 10_q",
                                                 "1 2 3 4 5 6"})},
      {"column line last", Crlf({"separation 10", "x y 10_i 10_q"})},
      {"no usable row", Crlf({"x y 10_i 10_q", "1 2 3", "1 2 * 4 5 6"})},
      {"empty", ""},
  };
  for (const Case& c : cases) EXPECT_FALSE(Read(c.text)) << c.what;
  settings.answer = false;
  EXPECT_FALSE(Read(kIx1dFrq));
  EXPECT_EQ(GemSettings().Label1, "Select line");
  EXPECT_EQ(GemSettings().CheckBox2Caption, "Phase mul  (-1)");
  EXPECT_TRUE(GemSettings().StepAndFactorShown);
}

TEST_F(Ix1dFrqTest, RealProfileOpens) {
  SKIP_WITHOUT_REALDATA();
  ASSERT_TRUE(ImportFiles(138, {RealData("ix1d_frequency/groundbasedMaxMin_example.xyz")}));
  const ProfileData& prof = P.Profile;
  ASSERT_EQ(prof.AllStations.size(), 115u);
  const double freqs[] = {110, 220, 440, 880, 1760, 3520, 7040, 14080, 28160, 56320};
  ASSERT_EQ(prof.Times.size(), 10u);
  size_t channel[10];
  for (size_t k = 0; k < 10; ++k) {
    channel[k] = ChannelOfFrequency(prof, freqs[k]);
    ASSERT_LT(channel[k], 10u) << freqs[k];
  }
  EXPECT_EQ(settings.shown.Edit4, "50");
  // The first and last rows of the file, in percent (in-phase, quadrature per frequency).
  struct Row {
    size_t station;
    double x, y;
    double iq[20];
  };
  const Row rows[] = {
      {0, 2, -25, {4.98, 3.03, 6.17, 4.63, 9.6, 7.41, 16.17, 8.52, 27.28, 2.35, 34.55, -23.15, 9.85, -60.56, -60.19,
                   -65.52, -76.03, -27.77, -51.62, -13.32}},
      {114, 2, 1115, {12.11, 4.97, 14.88, 3.57, 15.9, 4.01, 19.04, 4.99, 24.54, 5.92, 35.6, -5.27, 42.31, -36.95,
                      -0.66, -87.77, -71, -65.39, -59.08, -21.91}},
  };
  for (const Row& r : rows) {
    const StationData& s = prof.AllStations[r.station];
    EXPECT_EQ(s.X, r.x);
    EXPECT_EQ(s.Y, r.y);
    EXPECT_EQ(s.Setup.Receivers[0].RxGeometry[0].Re, 50);
    for (size_t k = 0; k < 10; ++k) {
      const double I = r.iq[2 * k] / 100, Q = r.iq[2 * k + 1] / 100;
      EXPECT_NEAR(s.Data[0][0][channel[k]], std::hypot(I, Q), 1e-12) << k;
      EXPECT_NEAR(s.Data[1][0][channel[k]], std::atan2(Q, I) * 180 / M_PI, 1e-9) << k;
    }
  }
}

}  // namespace

namespace {

class Gem2aTest : public ReaderFixture {
 protected:
  bool Read(const std::string& text, bool quadratureOnly) {
    prompt.answers = {quadratureOnly};
    return ReadWith(ImportGem2a, {dir.File("g.dat", text)}, true, &prompt);
  }
};

TEST_F(Gem2aTest, CoplanarAndCoaxialPairsStationByStation) {
  const double M = MissingValue;
  const double deg = 180.0 / M_PI;
  struct Expect {
    bool quadratureOnly;
    size_t station;
    double x, position, height;
    double data[2][2][2];  // component, receiver, channel (8250, 1530 Hz)
  };
  const Expect expect[] = {
      {false, 0, 500000, 0, 30,
       {{{5e-4, 5e-5}, {1e-4, 1e-5}}, {{std::atan(4.0 / 3) * deg, -std::atan(4.0 / 3) * deg},
                                      {-std::atan(4.0 / 3) * deg, std::atan(8.0 / 6) * deg}}}},
      {false, 1, 500010, 10, 31, {{{std::hypot(150e-6, 200e-6), M}, {M, 13e-6}}, {{std::atan(200.0 / 150) * deg, M},
                                                                                 {M, -std::atan(5.0 / 12) * deg}}}},
      {true, 0, 500000, 0, 30, {{{4e-4, 4e-5}, {8e-5, 8e-6}}, {{M, M}, {M, M}}}},
      {true, 1, 500010, 10, 31, {{{2e-4, 0}, {5e-5, 5e-6}}, {{M, M}, {M, M}}}},
  };
  for (const Expect& e : expect) {
    SCOPED_TRACE(std::to_string(e.station) + (e.quadratureOnly ? " quadrature only" : ""));
    ASSERT_TRUE(Read(kGem2a, e.quadratureOnly)) << message;
    EXPECT_EQ(prompt.questions.back(), "Use only quadrature data?");
    // The repeated place and the short row add no station; periods keep the column order.
    ASSERT_EQ(P.Profile.Stations.size(), 2u);
    EXPECT_TIMES(P.Profile.Times, {1.0 / 8250, 1.0 / 1530});
    EXPECT_FALSE(TimeDomain);
    const StationData& s = P.Profile.Stations[e.station];
    EXPECT_EQ(s.X, e.x);
    EXPECT_EQ(s.Y, 6000000);
    EXPECT_EQ(s.Position, e.position);
    EXPECT_EQ(s.Setup.TxElevation, e.height);
    EXPECT_EQ(s.Setup.Mode, e.quadratureOnly ? 98 : 99);
    EXPECT_EQ(s.ComponentUsed[1], !e.quadratureOnly);
    EXPECT_EQ(s.Setup.TxType, TxVMD);
    ASSERT_EQ(s.Setup.Receivers.size(), 2u);
    EXPECT_EQ(s.Setup.Receivers[0].RxType, RxHz);
    EXPECT_EQ(s.Setup.Receivers[0].RxGeometry[0].Re, 6.5);
    EXPECT_EQ(s.Setup.Receivers[1].RxType, RxHxy);
    EXPECT_EQ(s.Setup.Receivers[1].TxType, TxHMD);
    for (int c = 0; c < 2; ++c)
      for (int r = 0; r < 2; ++r)
        for (int k = 0; k < 2; ++k) {
          const double v = s.Data[c][r][k], w = e.data[c][r][k];
          if (w == M)
            EXPECT_EQ(v, M) << c << r << k;
          else
            EXPECT_NEAR(v, w, 1e-12 * (1 + std::fabs(w))) << c << r << k;
        }
  }
}

TEST_F(Gem2aTest, CoaxialOnlyAndRefusedFiles) {
  ASSERT_TRUE(Read(Crlf({"X_ Y_ DEM/m BHEIGHT CXI900_ppm CXQ900_ppm", "1 2 3 4 100 200 7"}), false)) << message;
  const StationData& s = P.Profile.Stations[0];
  EXPECT_EQ(s.Setup.TxType, TxHMD);
  ASSERT_EQ(s.Setup.Receivers.size(), 1u);
  EXPECT_EQ(s.Setup.Receivers[0].RxType, RxHxy);
  EXPECT_TRUE(s.Setup.Receivers[0].TxGeometry.empty());
  struct Case {
    const char* what;
    std::string text;
  };
  const Case cases[] = {
      {"no header", Crlf({"1 2 3 4 5 6 7 8"})},
      {"no channel", Crlf({"X_ Y_ DEM/m BHEIGHT", "1 2 3 4 5 6 7 8"})},
      {"no row", Crlf({"X_ Y_ DEM/m BHEIGHT CPI900_ppm CPQ900_ppm", "1 2 3"})},
  };
  for (const Case& c : cases) EXPECT_FALSE(Read(c.text, false)) << c.what;
}

}  // namespace

namespace {

class CmdXyzTest : public ReaderFixture {
 protected:
  bool Read(const std::string& text) { return ReadWith(ImportCmdXyz, {dir.File("c.xyz", text)}); }
  static double Q(double sigma, double f, double s) { return QuadratureFromConductivity(sigma, f, s); }
};

TEST_F(CmdXyzTest, PositionalColumnsStationByStation) {
  ASSERT_TRUE(Read(kCmdXyz)) << message;
  EXPECT_TIMES(P.Profile.Times, {1.0 / 30000, 1.0 / 10000});
  EXPECT_FALSE(TimeDomain);
  ASSERT_EQ(P.Profile.Stations.size(), 2u);
  struct Rx {
    int type, ownTx;  // ownTx: -1 none
    double spacing;
    size_t channel;
    double q;
  };
  struct Expect {
    double x, y, elev;
    int tx;
    std::vector<Rx> rx;
  };
  const Expect expect[] = {
      {200, 100, 5, TxVMD,
       {{RxHz, -1, 0.32, 0, Q(10, 30000, 0.32)},
        {RxHz, -1, 0.71, 0, Q(20, 30000, 0.71)},
        {RxHxy, TxHMD, 0.71, 0, Q(15, 30000, 0.71)},
        {RxHxy, TxHMD, 1.18, 1, Q(30, 10000, 1.18)}}},
      {200, 101, 6, TxHMD, {{RxHxy, -1, 0.32, 0, Q(1, 30000, 0.32)}}},
  };
  for (size_t i = 0; i < std::size(expect); ++i) {
    SCOPED_TRACE(i);
    const StationData& s = P.Profile.Stations[i];
    const Expect& e = expect[i];
    EXPECT_EQ(s.X, e.x);
    EXPECT_EQ(s.Y, e.y);
    EXPECT_EQ(s.TopDepth, e.elev);
    EXPECT_EQ(s.Setup.Mode, 98);
    EXPECT_EQ(s.Setup.TxElevation, 0.15);
    EXPECT_EQ(s.Setup.TxType, e.tx);
    EXPECT_FALSE(s.ComponentUsed[1]);
    ASSERT_EQ(s.Setup.Receivers.size(), e.rx.size());
    for (size_t k = 0; k < e.rx.size(); ++k) {
      const ABCDMNOPrecords& rx = s.Setup.Receivers[k];
      EXPECT_EQ(rx.RxType, e.rx[k].type) << k;
      EXPECT_EQ(rx.RxGeometry[0].Re, e.rx[k].spacing) << k;
      if (e.rx[k].ownTx < 0)
        EXPECT_TRUE(rx.TxGeometry.empty()) << k;
      else
        EXPECT_EQ(rx.TxType, e.rx[k].ownTx) << k;
      for (size_t c = 0; c < 2; ++c) {
        const double v = s.Data[0][k][c];
        if (c == e.rx[k].channel)
          EXPECT_NEAR(v, e.rx[k].q, 1e-15) << k;
        else
          EXPECT_EQ(v, MissingValue) << k << c;
        EXPECT_EQ(s.Data[1][k][c], MissingValue);
      }
    }
  }
}

TEST_F(CmdXyzTest, NamedColumnsAndRefusals) {
  size_t si = 9;
  EXPECT_EQ(ParseCmdColumnName("cond.(0.71ml)", {0.32, 0.71}, si), 4);
  EXPECT_EQ(si, 1u);
  EXPECT_EQ(ParseCmdColumnName("cond.(0.33mh)", {0.32, 0.71}, si), 0);  // within 5 %
  EXPECT_EQ(si, 0u);
  EXPECT_EQ(ParseCmdColumnName("cond.(0.9ml)", {0.32, 0.71}, si), -1);
  EXPECT_EQ(ParseCmdColumnName("cond.1", {0.32, 0.71}, si), -1);

  ASSERT_TRUE(Read(Crlf({"spacings: 0.32 0.71", "freq: 30000 10000", "height vmd: 0.2",
                         "North East Elev Cond.(0.32mH) Cond.(0.71mH) Cond.(0.32mL) Cond.(0.9mL)",
                         "100 200 5 10 0 20 30"})))
      << message;
  ASSERT_EQ(P.Profile.Stations.size(), 1u);
  const StationData& s = P.Profile.Stations[0];
  EXPECT_EQ(s.Setup.TxType, TxVMD);
  ASSERT_EQ(s.Setup.Receivers.size(), 2u);  // the 0.9 m column matches no spacing
  EXPECT_EQ(s.Setup.Receivers[0].RxType, RxHz);
  EXPECT_TRUE(s.Setup.Receivers[0].TxGeometry.empty());
  EXPECT_EQ(s.Setup.Receivers[1].RxType, RxHxy);
  EXPECT_EQ(s.Setup.Receivers[1].TxType, TxHMD);
  EXPECT_NEAR(s.Data[0][1][0], Q(20, 30000, 0.32), 1e-15);

  struct Case {
    const char* what;
    std::string text;
  };
  const Case cases[] = {
      {"no column line", Crlf({"spacing 1", "freq 1000", "1 2 3 4 5"})},
      {"no reading", Crlf({"spacing 1", "freq 1000", "north east elev c1 c2", "1 2 3 0 0"})},
      {"empty", ""},
  };
  for (const Case& c : cases) EXPECT_FALSE(Read(c.text)) << c.what;
}

}  // namespace

namespace {

class FrequencyRoundTrip : public ImportFixture {};

// Import, write the field-data file, read it again: the same stations, the
// amplitudes to the digits the file keeps and the phases to 1e-4 degree.
TEST_F(FrequencyRoundTrip, ImportWriteAndReadBackGiveTheSameStations) {
  struct Case {
    int code;
    const char* file;
    std::string text;
  };
  const Case cases[] = {{138, "f.xyz", kIx1dFrq}, {299, "g.dat", kGem2a}, {199, "c.xyz", kCmdXyz}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ASSERT_TRUE(ImportFiles(c.code, {dir.File(c.file, c.text)}));
    po first = P;
    const std::string tdf = dir.Path("written.tdf");
    std::string message;
    ASSERT_TRUE(WriteTdfFile(tdf, first, true, &message)) << message;
    P = po{};
    ASSERT_TRUE(ImportFiles(0, {tdf}));
    EXPECT_FALSE(TimeDomain);
    const ProfileData &a = first.Profile, &b = P.Profile;
    ASSERT_EQ(a.AllStations.size(), b.AllStations.size());
    ASSERT_EQ(a.Times.size(), b.Times.size());
    for (size_t j = 0; j < a.Times.size(); ++j) EXPECT_NEAR(b.Times[j], a.Times[j], 1e-9 * a.Times[j]);
    for (size_t i = 0; i < a.AllStations.size(); ++i) {
      const StationData &s = a.AllStations[i], &t = b.AllStations[i];
      EXPECT_EQ(s.X, t.X);
      EXPECT_EQ(s.Y, t.Y);
      EXPECT_EQ(s.Setup.Mode, t.Setup.Mode);
      EXPECT_EQ(s.Setup.TxType, t.Setup.TxType);
      ASSERT_EQ(s.Setup.Receivers.size(), t.Setup.Receivers.size());
      for (size_t r = 0; r < s.Setup.Receivers.size(); ++r) {
        EXPECT_EQ(s.Setup.Receivers[r].RxType, t.Setup.Receivers[r].RxType);
        for (size_t k = 0; k < a.Times.size(); ++k) {
          const double amp = s.Data[0][r][k], phase = s.Data[1][r][k];
          if (amp == MissingValue)
            EXPECT_EQ(t.Data[0][r][k], MissingValue) << i << r << k;
          else
            EXPECT_NEAR(t.Data[0][r][k], amp, 5e-4 * amp) << i << r << k;
          if (phase == MissingValue)
            EXPECT_EQ(t.Data[1][r][k], MissingValue) << i << r << k;
          else
            EXPECT_NEAR(t.Data[1][r][k], phase, 1e-4) << i << r << k;
        }
      }
    }
  }
}

}  // namespace

/*
 * Checks two readers that turn text tables into stations. ImportEquator asks for a window size and
 * averages that many rows into one station, while ImportOrg makes a station from a table row and
 * the decay file it names. TableReaderTest puts its own WindowPrompt in place, so a test sets
 * ask.answer before it calls Read and then looks at P and message. The ORG tests also count the
 * .tdf files in the test's folder afterwards, since none may stay behind.
 */
#include "import/table_readers.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "reader_fixtures.h"

namespace {

// Answers the window question with a scripted text.
class WindowPrompt : public ScriptedImportPrompt {
 public:
  // No value stands for a cancelled question, which refuses the import; a text that is no number
  // still counts as an answer and is accepted.
  std::optional<std::string> answer = "1";
  std::vector<std::string> captions;
  std::optional<std::string> InputText(const std::string& caption, const std::string& label,
                                       const std::string& initial) override {
    captions.push_back(caption + "|" + label + "|" + initial);
    return answer;
  }
};


class TableReaderTest : public ReaderFixture {
 protected:
  // Installed after the base set-up so that ask is the prompt in force; Read also passes it in the
  // request.
  void SetUp() override {
    ReaderFixture::SetUp();
    InstallPrompt(&ask);
  }
  bool Read(ReaderFunction reader, const std::string& file) { return ReadWith(reader, {file}, true, &ask); }
  WindowPrompt ask;
};

TEST_F(TableReaderTest, EquatorWindowsAreAveragedOverPresentValues) {
  ask.answer = "2";
  ASSERT_TRUE(Read(ImportEquator, dir.File("eq.txt", kEquator))) << message;
  EXPECT_EQ(ask.captions, (std::vector<std::string>{"Set numb of sounding in window|1..20|1"}));
  const ProfileData& prof = P.Profile;
  ASSERT_EQ(prof.Stations.size(), 2u);  // three rows in windows of two
  ASSERT_EQ(prof.Times.size(), 14u);
  EXPECT_EQ(prof.Times[13], 0.003985);
  const StationData& a = prof.Stations[0];
  EXPECT_EQ(a.Setup.Mode, 6);
  EXPECT_EQ(a.Setup.TxGeometry.size(), 13u);
  EXPECT_EQ(a.Setup.TxElevation, 36.0);
  EXPECT_EQ(a.Setup.RxElevation, 31.0);
  EXPECT_EQ(a.TopDepth, 101.0);
  EXPECT_EQ(a.X, 0.0);
  ASSERT_EQ(a.Setup.Receivers.size(), 3u);
  EXPECT_EQ(a.Setup.Receivers[0].RxType, RxHz);
  EXPECT_EQ(a.Setup.Receivers[0].RxGeometry, (arofcomplexM{{20, 0}, {20, 0}}));
  EXPECT_EQ(a.Setup.Receivers[2].RxGeometry, (arofcomplexM{{20, 0}, {0, 1}}));
  EXPECT_FALSE(a.Setup.Receivers[1].DfDt);
  const timerecord& sw = a.Setup.Receivers[0].Sweeps[0];
  ASSERT_EQ(sw.UserShape.size(), 10u);
  EXPECT_NEAR(sw.UserShape[0].Re, -0.0019, 1e-15);
  EXPECT_NEAR(sw.UserShape[0].Im, 0.0, 1e-15);
  EXPECT_NEAR(sw.UserShape[9].Re, 0.0, 1e-15);
  // The points follow half a sine wave: point i lies at i/9 of it, so both ends are 0 and point 4
  // is cos(80 - 90 degrees), about 0.985.
  EXPECT_NEAR(sw.UserShape[4].Im, std::cos(4.0 / 9 * std::numbers::pi - std::numbers::pi / 2), 1e-15);
  // "bz[" columns are the field; "x" in the second row is missing, not 0.
  EXPECT_DOUBLE_EQ(a.Data[1][0][0], 2.0);
  EXPECT_DOUBLE_EQ(a.Data[1][0][1], 2.0);
  EXPECT_EQ(a.Data[1][0][2], MissingValue);
  // Conductivities are averaged before the reciprocal is taken, which differs from averaging
  // resistivities: 0.01 and 0.03 average to 0.02 and give 50, while 100 and 33.3 would average to
  // 66.7.
  EXPECT_DOUBLE_EQ(a.Data[0][0][0], 50.0);  // 1 / mean conductivity
  const StationData& b = prof.Stations[1];
  EXPECT_EQ(b.Setup.Receivers[1].RxGeometry, (arofcomplexM{{40, 0}, {1, 0}}));
  EXPECT_DOUBLE_EQ(b.Data[1][0][1], 6.0);
  EXPECT_DOUBLE_EQ(b.Data[0][0][1], 20.0);

  // An answer that is no number makes the whole file one window.
  ask.answer = "many";
  P = po{};
  ASSERT_TRUE(Read(ImportEquator, dir.File("eq.txt", kEquator))) << message;
  EXPECT_EQ(P.Profile.Stations.size(), 1u);
  EXPECT_DOUBLE_EQ(P.Profile.Stations[0].Data[1][0][0], 3.0);
}

TEST_F(TableReaderTest, EquatorRefusals) {
  ask.answer = std::nullopt;  // the question cancelled
  EXPECT_FALSE(Read(ImportEquator, dir.File("eq.txt", kEquator)));
  ask.answer = "1";
  EXPECT_FALSE(Read(ImportEquator, dir.File("nohead.txt", Crlf({"1 2 3 4 5 6 7 8 9"}))));
  EXPECT_FALSE(Read(ImportEquator, dir.File("norows.txt", Crlf({"x dbz[0]", "1 2"}))));
  // The divisor is the count of present values: (1 + 3) / 2, not / 3. With none present the result
  // is missing rather than a division by zero.
  EXPECT_DOUBLE_EQ(MeanOfPresent({1, MissingValue, 3}), 2.0);
  EXPECT_EQ(MeanOfPresent({MissingValue}), MissingValue);
}

// ---- ORG ----



TEST_F(TableReaderTest, OrgTableBecomesLineReceiverStations) {
  // The table names st1.dat but the decays lie in st1.prn: the reader looks under the other
  // extension, and the station keeps the table's name as its title.
  dir.File("st1.prn", kOrgDecay);
  dir.File("st2.prn", kOrgDecay);
  // The strings behind the c_str() pointers must live until Crlf has copied them, which holds
  // while the OrgRow calls stay inside this one expression.
  const std::string table = dir.File(
      "table.txt", Crlf({kOrgHeader, OrgRow("st1.dat", 100).c_str(), "a row of other width", OrgRow("st2.dat", 110).c_str(),
                         OrgRow("st3.dat", 120).c_str()}));
  ASSERT_TRUE(Read(ImportOrg, table)) << message;
  const ProfileData& prof = P.Profile;
  ASSERT_EQ(prof.Stations.size(), 2u);  // st3 has no decay file
  // The decay's gate means (s); its first row is not written.
  EXPECT_TIMES(prof.Times, arofdoubleM{2.0, 3.5});
  const StationData& a = prof.Stations[0];
  EXPECT_EQ(a.Title, "st1.dat");
  EXPECT_EQ(a.X, 100.0);
  EXPECT_EQ(a.Y, 200.0);
  EXPECT_EQ(a.TopLayer, (arofdoubleM{5, 0.3}));
  EXPECT_EQ(a.Setup.TxType, TxLine);
  EXPECT_EQ(a.Setup.TxGeometry, (arofcomplexM{{0, 0}, {1000, 0}}));
  ASSERT_EQ(a.Setup.Receivers.size(), 6u);
  EXPECT_EQ(a.Setup.Mode, 65);
  for (size_t j = 0; j < 6; ++j) {
    const ABCDMNOPrecords& rx = a.Setup.Receivers[j];
    EXPECT_EQ(rx.RxType, RxLineExy);
    EXPECT_EQ(rx.RxGeometry, (arofcomplexM{{10.0 * (j + 1), 0}, {10.0 * (j + 2), 0}}));
    ASSERT_EQ(rx.Sweeps.size(), 1u);
    EXPECT_EQ(rx.Sweeps[0].PulseType, PulseFinite);
    EXPECT_EQ(rx.Sweeps[0].Pulse, 4.0);  // the largest gate mean 3.5 rounds up to 4
    // Volts become microvolts; weights from the errors.
    EXPECT_NEAR(a.Data[1][j][0], 1.0 * (j + 1), 1e-9);
    EXPECT_NEAR(a.Data[1][j][1], 0.5 * (j + 1), 1e-9);
    // The weight is 1 - error / (value + 1e-9), taken in volts: receiver 0 gives 1 - 1e-8 /
    // 1.001e-6, about 0.990.
    EXPECT_NEAR(a.Weights[1][j][0], 1 - 1e-8 * (j + 1) / (1e-6 * (j + 1) + 1e-9), 1e-12);
    EXPECT_NEAR(rx.Gates[1].Window, 1.0, 1e-12);
  }
  // The work file is gone, whatever its name was.
  size_t tdf = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.Dir())) tdf += e.path().extension() == ".tdf";
  EXPECT_EQ(tdf, 0u);
}

// Rows naming one decay file over and over make the same field data again
// for each: a few read, thousands far beyond the files' size are refused.
TEST_F(TableReaderTest, OrgRowsRepeatingOneDecayFileAreBoundedBySize) {
  dir.File("st1.prn", kOrgDecay);
  const struct {
    int rows;
    bool read;
  } cases[] = {{20, true}, {3000, false}};
  for (const auto& c : cases) {
    std::string text = std::string(kOrgHeader) + "\r\n";
    // Two spellings of one path alternate, so a bound that compared names as written would take
    // them for two files.
    for (int r = 0; r < c.rows; ++r) text += OrgRow(r % 2 ? "st1.dat" : "./st1.dat", 100 + r) + "\r\n";
    P = po{};
    message.clear();
    EXPECT_EQ(Read(ImportOrg, dir.File("table.txt", text)), c.read) << c.rows;
    if (c.read) {
      EXPECT_EQ(P.Profile.Stations.size(), static_cast<size_t>(c.rows));
    } else {
      EXPECT_NE(message.find("decay files"), std::string::npos) << message;
    }
  }
  // Counted after the refused read as well, so a refusal also has to leave no work file.
  size_t tdf = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.Dir())) tdf += e.path().extension() == ".tdf";
  EXPECT_EQ(tdf, 0u);
}

TEST_F(TableReaderTest, OrgWithoutDecayFilesWritesNothing) {
  const std::string table = dir.File("table.txt", Crlf({kOrgHeader, OrgRow("st9.dat", 100).c_str()}));
  EXPECT_FALSE(Read(ImportOrg, table));
  // An empty table is refused too, and the count below covers both refusals.
  EXPECT_FALSE(Read(ImportOrg, dir.File("empty.txt", "")));
  size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.Dir())) files += e.path().extension() == ".tdf";
  EXPECT_EQ(files, 0u);
}

}  // namespace
